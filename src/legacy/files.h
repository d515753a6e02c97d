// Inside the legacy engine: file access (data files block by block, memo
// files) and the writer of whole tables.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "legacy/pxformat.h"

namespace brivona::legacy::px {

// A read-only file read with positioned reads; every read is bounds-checked.
class RawFile {
public:
    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    void open(const std::string& path, const std::string& what);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }
    // Reads exactly n bytes at offset or throws a "truncated" Error.
    void read(std::uint64_t offset, void* out, std::size_t n) const;
    const std::string& what() const { return what_; }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string what_;
};

struct BlockInfo {
    int number = 0;
    int next = 0;
    int prev = 0;
    int count = 0;  // records in the block
};

// A Paradox data file (.DB, .Xnn, .XGn).
class DataFile {
public:
    void open(const std::string& path, const std::string& what);
    void close() { file_.close(); }
    bool isOpen() const { return file_.isOpen(); }
    const Header& header() const { return header_; }
    const std::string& path() const { return path_; }
    // Reads block `number` (1-based) into buf (blockSize bytes).
    BlockInfo readBlock(int number, std::vector<unsigned char>& buf) const;
    std::uint64_t blockOffset(int number) const {
        return std::uint64_t(header_.headerSize) + std::uint64_t(number - 1) * header_.blockSize;
    }
    const RawFile& raw() const { return file_; }

private:
    RawFile file_;
    Header header_;
    std::string path_;
};

// Memo / BLOB file (.MB).
class MemoFile {
public:
    void open(const std::string& path, const std::string& what);
    // The table has a .MB file that cannot be used: every read of a value
    // kept there fails with this reason; values kept in the record still read.
    void setBroken(const std::string& why) { broken_ = why; }
    bool isOpen() const { return file_.isOpen(); }
    void close() { file_.close(); }
    // The data of a blob field from its record bytes (leader of `length` bytes).
    std::string read(const unsigned char* leader, int length) const;

private:
    RawFile file_;
    std::string broken_;
};

// Builds a .MB file: small blobs share suballocated blocks, large ones get
// blocks of their own.
class MemoWriter {
public:
    MemoWriter();
    // Stores data and fills the 10-byte tail of the leader (and its prefix).
    void put(unsigned char* leader, int length, const std::string& data);
    bool empty() const { return blocks_ == 1; }
    const std::string& bytes() const { return out_; }

private:
    std::string out_;
    int blocks_ = 1;
    long subBlock_ = -1;  // offset of the open suballocated block
    int subEntries_ = 0;
    int subUsed_ = 0;  // 16-byte units used in it
};

struct IndexDef {
    std::string name;
    std::vector<int> fields;  // field numbers (0-based) in the table
    std::vector<bool> descending;  // per index field (empty = all ascending)
    bool composite = false;
    int number = 0;           // n of .XGn / .YGn
    // Headers of the index files as found beside the table (kept when the
    // files are written again) and their block sizes (0 = the table's).
    std::string xHeader, yHeader;
    int yBlockSize = 0;
    bool isDescending(std::size_t i) const { return i < descending.size() && descending[i]; }
};

struct TableDef {
    std::string path;  // full path of the .DB
    std::vector<FieldDesc> fields;
    int keyFields = 0;
    int codePage = 1252;
    int blockSize = 4096;
    int fileVersion = 12;
    std::string sortOrder = "ascii";
    std::int32_t autoInc = 0;
    std::vector<IndexDef> indexes;
    // When the table is written again: its .DB and .PX headers as they were
    // (every byte kept but the counts) and the .PX block size (0 = the table's).
    std::string dbHeader, pxHeader;
    int pxBlockSize = 0;
    // Key order of the table's sort order (from the header being kept, or
    // from sortOrder and codePage).
    Collation collation() const;
};

// Block sizes the format allows: 1, 2, 3, 4 KB and (later versions) 8, 16, 32 KB.
bool validBlockSize(int bytes);

// Extensions of the files of a secondary index ("X05"/"Y05", "XG0"/"YG0").
std::string indexExtension(const IndexDef& index, char letter);

// Key bytes used for ordering: the bytes of the field, Alpha weighed through
// the collation, every byte complemented for a descending field.
void appendKey(std::string& out, const FieldDesc& f, const unsigned char* record, const Collation& order,
               bool descending = false);

// Writes the table (.DB, .PX when keyed, every secondary index) to temporary
// files and renames them into place. `next` yields the raw records in their
// final order (returns false at the end); records are not kept in memory, only
// (key, record) pairs for the secondary indexes. The .MB file is not touched.
void writeTable(const TableDef& def,
                const std::function<bool(std::string& record)>& next,
                std::uint32_t recordCount);
// Rewrites only the secondary index files, reading the table's data file.
void writeSecondaryIndexes(const TableDef& def, const DataFile& data,
                           const std::vector<IndexDef>& which);

// Rename into place (tmp -> final) of a file written beside it.
void replaceFile(const std::string& tmp, const std::string& final);
void writeWholeFile(const std::string& path, const std::string& bytes);

}  // namespace brivona::legacy::px
