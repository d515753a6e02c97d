#include "common/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace brivona {

namespace {
constexpr size_t kBuffer = 1 << 18;

std::string systemError(int code) { return std::generic_category().message(code); }
}  // namespace

OutputFileError::OutputFileError(const std::string& path, const std::string& detail)
    : std::runtime_error("Impossibile scrivere il file " + path + (detail.empty() ? "" : ": " + detail)),
      path_(path) {}

OutputFile::OutputFile(std::string path) : path_(std::move(path)), temp_(path_ + ".tmp") {
    file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) throw OutputFileError(path_, systemError(errno));
    std::setvbuf(file_, nullptr, _IOFBF, kBuffer);
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::write(const void* data, size_t size) {
    if (!file_) throw OutputFileError(path_, "file già chiuso");
    if (size && std::fwrite(data, 1, size, file_) != size) {
        const int code = errno;
        abandon();
        throw OutputFileError(path_, systemError(code));
    }
}

void OutputFile::commit() {
    if (committed_) return;
    if (!file_) throw OutputFileError(path_, "file già chiuso");
    int code = 0;
    if (std::fflush(file_) != 0) code = errno;
    if (std::fclose(file_) != 0 && code == 0) code = errno;
    file_ = nullptr;
    if (code != 0) {
        std::remove(temp_.c_str());
        throw OutputFileError(path_, systemError(code));
    }
    std::error_code ec;
    std::filesystem::rename(temp_, path_, ec);
    if (ec) {
        std::remove(temp_.c_str());
        throw OutputFileError(path_, ec.message());
    }
    committed_ = true;
}

void OutputFile::abandon() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(temp_.c_str());
}

}  // namespace brivona
