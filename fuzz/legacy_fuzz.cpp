// Feeds arbitrary bytes to the reader as a table file: any input must end in
// records read or a brivona::legacy::Error, never a crash or a hang.
// The first byte chooses whether the rest also becomes a memo file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "legacy/legacy.h"

namespace {

const std::string& folder() {
    static const std::string dir = [] {
        const auto p = std::filesystem::temp_directory_path() / ("legacy-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return dir;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brivona::legacy;
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    const std::string dir = folder();
    std::size_t dbSize = size;
    std::filesystem::remove(dir + "/FUZZ.MB");
    if (mode & 1) {  // split: the tail is the memo file
        dbSize = size / 2;
        writeFile(dir + "/FUZZ.MB", data + dbSize, size - dbSize);
    }
    writeFile(dir + "/FUZZ.DB", data, dbSize);
    try {
        Table t;
        t.open(dir, "FUZZ.DB");
        int records = 0;
        for (t.first(); !t.eof() && records < 5000; t.next(), ++records) {
            for (int i = 0; i < t.fieldCount(); ++i) {
                try {
                    (void)t.text(i);
                    (void)t.value(i);
                } catch (const Error&) {
                }
            }
        }
        (void)t.recordCount();
        if (t.keyed() && t.fieldCount() > 0) {
            try {
                t.findKey({std::string("A")});
                t.setRange({std::string("A")}, {std::string("Z")});
                for (t.first(); !t.eof() && records < 10000; t.next(), ++records) {
                }
            } catch (const Error&) {
            }
        }
    } catch (const Error&) {
    }
    return 0;
}
