// The reader of partners' delimited text files (the CSV files the imports
// read): one line at a time, never the whole file in memory.
//
// How these files are made:
//  - lines end with CRLF, LF or a lone CR (as some older programs still
//    write them); a last line without its end is read too;
//  - fields are split at every separator, exactly as EstraiCampo splits them:
//    there is no quoting, a double quote is data like any other character
//    (the partners' pages tell the user to remove the separator from
//    descriptions beforehand); fields are numbered from 1 and a missing field
//    is empty;
//  - the text is Windows-1252 unless the bytes say otherwise: a UTF-8 byte
//    order mark makes the file UTF-8; without one, the first line holding
//    bytes above 127 decides, UTF-8 when they form valid UTF-8, else
//    Windows-1252, and that choice holds for the rest of the file.
//
// A line that cannot be read (a NUL byte, bytes that are not valid UTF-8 in a
// UTF-8 file, a line beyond the length limit) is still returned, marked
// unreadable, with an Italian message naming its line number; the caller
// decides whether to skip it or to stop.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brivona {

enum class TextEncoding { Auto, Utf8, Windows1252 };

struct DelimitedTextOptions {
    char separator = ';';
    TextEncoding encoding = TextEncoding::Auto;
    // A longer line is unreadable (its bytes are not kept).
    size_t maxLineBytes = 4 * 1024 * 1024;
};

// The file cannot be opened or read; the text is the Italian message.
class DelimitedTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool validUtf8(std::string_view bytes);

class DelimitedTextReader {
public:
    // Opens the file; DelimitedTextError ("Impossibile aprire il file <path>: <motivo>").
    explicit DelimitedTextReader(const std::string& path, DelimitedTextOptions options = {});
    ~DelimitedTextReader();
    DelimitedTextReader(const DelimitedTextReader&) = delete;
    DelimitedTextReader& operator=(const DelimitedTextReader&) = delete;

    // The next line; false at the end of the file. DelimitedTextError when
    // the file cannot be read any further.
    bool next();

    // Number of the current line in the file, from 1.
    long long lineNumber() const { return lineNumber_; }
    bool readable() const { return problem_.empty(); }
    // "Riga N non leggibile: <motivo>" for an unreadable line, else empty.
    const std::string& problem() const { return problem_; }
    // The line as UTF-8 text, without its end (empty when unreadable).
    const std::string& text() const { return text_; }
    // Empty, or blanks only.
    bool blank() const;

    // Field n (from 1) of the line; empty when n is out of range.
    std::string_view field(int n) const;
    int fieldCount() const;

    // The encoding in force (Auto until a line decided it).
    TextEncoding encoding() const { return encoding_; }
    const std::string& path() const { return path_; }
    long long bytesRead() const { return bytesRead_; }
    long long fileSize() const { return fileSize_; }

    // Number of lines of a file (a last line without its end counts).
    // DelimitedTextError when it cannot be read.
    static long long countLines(const std::string& path);

private:
    bool readRaw();  // the next raw line into raw_; false at the end
    void decode();
    void split() const;

    std::string path_;
    DelimitedTextOptions options_;
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    size_t bufferPos_ = 0, bufferEnd_ = 0;
    bool eof_ = false;
    bool afterCr_ = false;  // the last line ended at a CR: an LF right after it is its end too
    long long bytesRead_ = 0, fileSize_ = 0;
    long long lineNumber_ = 0;
    TextEncoding encoding_ = TextEncoding::Auto;
    bool tooLong_ = false;
    std::string raw_, text_, problem_;
    mutable std::vector<size_t> starts_;  // field starts in text_, then text_.size() + 1
    mutable bool split_ = false;
};

}  // namespace brivona
