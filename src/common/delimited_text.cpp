#include "common/delimited_text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/text.h"

namespace brivona {

namespace {

constexpr size_t kBufferSize = 1 << 20;

std::string reason(int code) {
    switch (code) {
        case ENOENT: return "il file non esiste";
        case EACCES:
        case EPERM: return "accesso negato";
        case EISDIR: return "è una cartella, non un file";
        default: return std::generic_category().message(code);
    }
}

bool hasHighBytes(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

}  // namespace

bool validUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        size_t len;
        unsigned cp;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (static_cast<size_t>(end - p) < len) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += len;
    }
    return true;
}

DelimitedTextReader::DelimitedTextReader(const std::string& path, DelimitedTextOptions options)
    : path_(path), options_(options), encoding_(options.encoding) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw DelimitedTextError("Impossibile aprire il file " + path + ": " + reason(EISDIR));
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) throw DelimitedTextError("Impossibile aprire il file " + path + ": " + reason(errno));
    const auto size = std::filesystem::file_size(path, ec);
    fileSize_ = ec ? 0 : static_cast<long long>(size);
    buffer_.resize(kBufferSize);
}

DelimitedTextReader::~DelimitedTextReader() {
    if (file_) std::fclose(file_);
}

// The first line end (LF or CR) in [p, p + n), or nullptr.
const char* findLineEnd(const char* p, size_t n) {
    for (const char* end = p + n; p < end; ++p)
        if (*p == '\n' || *p == '\r') return p;
    return nullptr;
}

bool DelimitedTextReader::readRaw() {
    raw_.clear();
    tooLong_ = false;
    bool any = false;
    for (;;) {
        if (bufferPos_ == bufferEnd_) {
            if (eof_) return any;
            bufferEnd_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
            bufferPos_ = 0;
            if (bufferEnd_ < buffer_.size()) {
                if (std::ferror(file_))
                    throw DelimitedTextError("Impossibile leggere il file " + path_ + ": " + reason(errno));
                eof_ = true;
            }
            if (bufferEnd_ == 0) return any;
        }
        // The LF of a CRLF whose CR ended the line before (it may stand at
        // the start of the next buffer).
        if (afterCr_) {
            afterCr_ = false;
            if (buffer_[bufferPos_] == '\n') {
                ++bufferPos_;
                ++bytesRead_;
                continue;
            }
        }
        any = true;
        const char* start = buffer_.data() + bufferPos_;
        const size_t avail = bufferEnd_ - bufferPos_;
        const char* end = findLineEnd(start, avail);
        const size_t take = end ? static_cast<size_t>(end - start) : avail;
        if (!tooLong_) {
            if (raw_.size() + take > options_.maxLineBytes) {
                tooLong_ = true;
                raw_.clear();
            } else {
                raw_.append(start, take);
            }
        }
        bufferPos_ += take + (end ? 1 : 0);
        bytesRead_ += static_cast<long long>(take + (end ? 1 : 0));
        if (end) {
            afterCr_ = *end == '\r';
            return true;
        }
    }
}

bool DelimitedTextReader::next() {
    split_ = false;
    text_.clear();
    problem_.clear();
    if (!readRaw()) return false;
    ++lineNumber_;
    if (lineNumber_ == 1) {
        if (startsWith(raw_, "\xEF\xBB\xBF")) {
            raw_.erase(0, 3);
            encoding_ = TextEncoding::Utf8;
        } else if (startsWith(raw_, "\xFF\xFE") || startsWith(raw_, "\xFE\xFF")) {
            throw DelimitedTextError("Impossibile leggere il file " + path_ +
                                     ": è scritto in UTF-16, salvarlo in UTF-8 o Windows-1252");
        }
    }
    decode();
    return true;
}

void DelimitedTextReader::decode() {
    const std::string where = "Riga " + std::to_string(lineNumber_) + " non leggibile: ";
    if (tooLong_) {
        problem_ = where + "più lunga di " + std::to_string(options_.maxLineBytes) + " byte";
        return;
    }
    if (std::memchr(raw_.data(), '\0', raw_.size())) {
        problem_ = where + "contiene caratteri che non sono testo (il file non è un CSV?)";
        return;
    }
    if (!hasHighBytes(raw_)) {
        text_.swap(raw_);
        return;
    }
    if (encoding_ == TextEncoding::Auto)
        encoding_ = validUtf8(raw_) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    if (encoding_ == TextEncoding::Utf8) {
        if (!validUtf8(raw_)) {
            problem_ = where + "non è testo UTF-8 valido (il file mescola codifiche diverse?)";
            return;
        }
        text_.swap(raw_);
        return;
    }
    text_ = cp1252ToUtf8(raw_);
}

bool DelimitedTextReader::blank() const { return trim(text_).empty(); }

void DelimitedTextReader::split() const {
    starts_.clear();
    starts_.push_back(0);
    const char sep = options_.separator;
    for (size_t i = 0; i < text_.size(); ++i)
        if (text_[i] == sep) starts_.push_back(i + 1);
    starts_.push_back(text_.size() + 1);
    split_ = true;
}

int DelimitedTextReader::fieldCount() const {
    if (!split_) split();
    return static_cast<int>(starts_.size()) - 1;
}

std::string_view DelimitedTextReader::field(int n) const {
    if (!split_) split();
    if (n < 1 || n >= static_cast<int>(starts_.size())) return {};
    const size_t b = starts_[size_t(n - 1)], e = starts_[size_t(n)] - 1;
    return std::string_view(text_).substr(b, e - b);
}

long long DelimitedTextReader::countLines(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw DelimitedTextError("Impossibile aprire il file " + path + ": " + reason(EISDIR));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw DelimitedTextError("Impossibile aprire il file " + path + ": " + reason(errno));
    std::vector<char> buffer(kBufferSize);
    // A line ends at LF, at CR, or at CRLF (one end); a last line without
    // its end counts too.
    long long lines = 0;
    char last = '\n';
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\r' || (c == '\n' && last != '\r')) ++lines;
            last = c;
        }
    }
    const bool failed = std::ferror(f);
    const int code = errno;
    std::fclose(f);
    if (failed) throw DelimitedTextError("Impossibile leggere il file " + path + ": " + reason(code));
    if (last != '\n' && last != '\r') ++lines;
    return lines;
}

}  // namespace brivona
