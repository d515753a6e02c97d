// Inside the legacy engine: the byte layout of Paradox files (headers, field
// encodings, data blocks). Shared by the reader, the writer and the tools.
#pragma once

#include <cstdint>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/legacy.h"

namespace brivona::legacy::px {

// fileType byte of the common header.
enum FileType : std::uint8_t {
    KeyedData = 0,
    PrimaryIndex = 1,
    UnkeyedData = 2,
    SecondaryX = 3,
    SecondaryY = 4,
    SecondaryXInc = 5,
    CompositeX = 6,
    CompositeY = 7,
    CompositeXInc = 8,
};

// Field type codes.
enum TypeCode : std::uint8_t {
    tAlpha = 0x01, tDate = 0x02, tShort = 0x03, tLong = 0x04, tCurrency = 0x05,
    tNumber = 0x06, tLogical = 0x09, tMemo = 0x0C, tBlob = 0x0D, tFmtMemo = 0x0E,
    tOLE = 0x0F, tGraphic = 0x10, tTime = 0x14, tTimestamp = 0x15, tAutoInc = 0x16,
    tBCD = 0x17, tBytes = 0x18,
};

constexpr int kBlockHeader = 6;     // next, previous, offset of the last record
constexpr int kBlobLeaderTail = 10; // MB offset (4), length (4), modification (2)
constexpr int kTableNameV7 = 261;
constexpr int kTableNameV4 = 79;

bool typeFromCode(std::uint8_t code, FieldType& type);
std::uint8_t codeFromType(FieldType type);
// Bytes the field takes in a record, from its code and header size byte.
int storageSize(std::uint8_t code, int sizeByte);
bool isBlobType(FieldType type);

struct FieldDesc {
    FieldInfo info;
    std::uint8_t code = 0;
    int sizeByte = 0;  // as in the header
    int length = 0;    // bytes in the record
    int offset = 0;    // in the record
};

// Code page of tables whose header carries none (versions 3.0 and 3.5, or a
// zero in the header): $BRIVONA_LEGACY_CODEPAGE, else 850 (the Italian DOS
// code page).
int legacyDefaultCodePage();

// Sort orders the writer knows by name (the id byte at 0x29 and the name
// after the field numbers); the reader takes any. "ascii" (0) is the binary
// order, every other one the international dictionary order.
struct SortOrder {
    const char* name;
    std::uint8_t id;
};
const SortOrder* sortOrderByName(std::string_view name);
const SortOrder* sortOrderById(int id);

struct Header {
    int recordSize = 0;
    int headerSize = 0;
    int fileType = 0;
    int blockSize = 0;
    std::uint32_t numRecords = 0;
    int fileBlocks = 0;
    int firstBlock = 0;
    int lastBlock = 0;
    int indexFieldNumber = 0;
    int numFields = 0;
    int primaryKeyFields = 0;
    int sortOrder = 0;
    int fileVersion = 0;
    std::int32_t autoInc = 0;
    int codePage = 0;            // as in the header (0: none)
    std::uint32_t encryption = 0;  // scrambling key; 0 when not protected
    int auxPasswords = 0;
    std::string tableName;  // raw bytes up to the first zero
    std::vector<FieldDesc> fields;
    // After the field names (data and .Xnn/.XGn files): the field numbers
    // (for a secondary index, the table's field numbers of the index fields,
    // bit 0x8000 = descending), the sort order name and, in an .XGn, the
    // index's own name.
    std::vector<int> fieldNumbers;
    std::string sortOrderName;
    std::string indexName;
    std::string raw;  // the header bytes as read, kept when the file is rewritten
};

// Parses the header of a .DB / .Xnn / .XGn (with field names) or a .PX /
// .Ynn (names left empty). `bytes` is the beginning of the file (at least
// headerSize bytes when available); `fileSize` is checked against the blocks
// (the last block may be stored short: its records are checked when read).
// Throws Error with `what` (the file name) in the text.
Header parseHeader(std::string_view bytes, std::uint64_t fileSize, const std::string& what);

// The code page the table's text is in (header or legacyDefaultCodePage()).
int textCodePage(const Header& h);
bool isDataFileType(int fileType);

// What the writer puts in a header.
struct HeaderSpec {
    int fileType = KeyedData;
    int fileVersion = 12;           // 3 .. 12 (header layout of that version)
    std::string sortOrder = "ascii";  // a name sortOrderByName knows
    std::string indexName;          // .XGn: the index's own name
    std::vector<int> fieldNumbers;  // written after the names (default 1..n)
    // When set, the header of the file being rewritten: every byte is kept
    // but the counts and block numbers of the new content.
    std::string templateHeader;
    int blockSize = 4096;
    std::uint32_t numRecords = 0;
    int fileBlocks = 0;
    int primaryKeyFields = 0;
    int indexFieldNumber = 0;
    int codePage = 1252;
    std::int32_t autoInc = 0;
    bool withNames = true;  // .DB and .Xnn: names; .PX and .Ynn: none
    std::string tableName;
    std::vector<FieldDesc> fields;
    int recordSizeOverride = 0;  // .PX: key fields + 6
};
std::string buildHeader(const HeaderSpec& layout);
// The template header with the counts of the new content patched in.
std::string patchHeader(std::string header, std::uint32_t numRecords, int fileBlocks);
// Fills offsets and lengths of the fields; returns the record size.
int layoutFields(std::vector<FieldDesc>& fields);
FieldDesc makeField(const std::string& name, FieldType type, int size);

// Order of key bytes under a table's sort order: keys are compared byte by
// byte through `weight`. The binary ("ascii") order keeps every byte; the
// international orders fold case and accents of letters (à, À and A weigh
// the same; bytes decoded through the table's code page).
struct Collation {
    unsigned char weight[256];
    bool binary = true;
};
Collation makeCollation(int sortOrderId, int codePage);

// Little-endian helpers for header bytes.
inline std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline void put16(unsigned char* p, unsigned v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }
inline void put32(unsigned char* p, std::uint32_t v) {
    p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = (v >> 24) & 0xFF;
}

// Field value coding (big-endian, sign bit flipped; all-zero bytes = null).
bool allZero(const unsigned char* p, int n);
std::int64_t decodeInt(const unsigned char* p, int n);
void encodeInt(unsigned char* p, int n, std::int64_t v);
double decodeDouble(const unsigned char* p);
void encodeDouble(unsigned char* p, double v);
double decodeBcd(const unsigned char* p, int decimals);
// A BCD value whose first byte has neither the sign nor the flag bit: blank.
inline bool bcdBlank(const unsigned char* p) { return (p[0] & 0xC0) == 0; }
void encodeBcd(unsigned char* p, int decimals, double v);

// Days of a date field: day 1 = 01/01/0001. Timestamps are milliseconds from
// the same origin (day 1 at 86,400,000), times milliseconds after midnight.
constexpr double kMsPerDay = 86400000.0;

}  // namespace brivona::legacy::px
