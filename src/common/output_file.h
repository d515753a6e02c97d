// A file written under a temporary name beside its target and put in place
// only when it is complete: a write that fails or is abandoned leaves the
// target as it was (an older file of that name stays whole, a new one does
// not appear half-written).
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brivona {

// A file that could not be created, written or put in place. The message is
// Italian and names the file.
class OutputFileError : public std::runtime_error {
public:
    OutputFileError(const std::string& path, const std::string& detail);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class OutputFile {
public:
    // Creates the temporary file (target + ".tmp") in the target's folder.
    explicit OutputFile(std::string path);
    ~OutputFile();  // not committed: the temporary file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const void* data, size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    // Flushes, closes and renames the temporary file over the target.
    void commit();
    // Closes and removes the temporary file; the target is left alone.
    void abandon();

    const std::string& path() const { return path_; }
    bool committed() const { return committed_; }

private:
    std::string path_, temp_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace brivona
