// Helpers of the legacy engine tests: a temporary folder and fixture writing.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "legacy/fixture.h"
#include "legacy/legacy.h"

namespace brivona::legacy::test {

class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("legacy-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string str() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Writes the tables of a description into the folder.
inline void makeTables(const TempFolder& dir, const std::string& description) {
    for (const auto& t : parseFixtureDescription(description)) writeFixtureTable(dir.str(), t);
}

// Every record of the current order as "v1|v2|..." in text form.
inline std::vector<std::string> rows(Cursor& c) {
    std::vector<std::string> out;
    for (c.first(); !c.eof(); c.next()) {
        std::string line;
        for (int i = 0; i < c.fieldCount(); ++i) line += (i ? "|" : "") + c.field(i).asText();
        out.push_back(line);
    }
    return out;
}

// One column of every record of the current order.
inline std::vector<std::string> column(Cursor& c, const std::string& name) {
    std::vector<std::string> out;
    for (c.first(); !c.eof(); c.next()) out.push_back(c.field(name).asText());
    return out;
}

}  // namespace brivona::legacy::test
