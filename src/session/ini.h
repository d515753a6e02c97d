// A small reader/writer of Windows-style ini files (the "dati.ini" beside each
// database). Section and key names are matched ignoring case, as the Windows
// profile functions do; keys may contain blanks ("Nome Server"). Writing keeps
// every other line of the file as it was, and the file's line endings (CRLF
// for a new file, so the file stays readable by Windows workstations).
#pragma once

#include <string>
#include <vector>

namespace brivona {

class IniFile {
public:
    // Loads `path` (native path); a missing or unreadable file is an empty one.
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    // The value of key in section, blanks around removed (and one pair of
    // enclosing double quotes); `fallback` when the key is absent.
    std::string read(const std::string& section, const std::string& key,
                     const std::string& fallback = {}) const;
    // Sets key in section, adding the section or the key when missing, and
    // saves the file at once. False when the file cannot be written.
    bool write(const std::string& section, const std::string& key, const std::string& value);

private:
    bool save() const;
    // Index of the "[section]" line, or npos.
    size_t findSection(const std::string& section) const;

    std::string path_;
    std::vector<std::string> lines_;  // without line endings
    std::string eol_ = "\r\n";
    bool finalEol_ = true;
};

}  // namespace brivona
