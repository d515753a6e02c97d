/*
 * Turns the binary parts of a Paradox file into engine values and back: field type codes and their
 * storage sizes, sort orders and their collation weights, the file header, and the byte forms of
 * integers, doubles and BCD numbers. parseHeader validates a header and rebuilds each field's
 * offset, length and name. buildHeader writes the same layout in reverse, unless a template header
 * is given, in which case patchHeader only rewrites its counts. The constant tables kTypes and
 * kSortOrders serve lookups in both directions. Text in headers uses the same code page rule on
 * read (textCodePage) and on write, so names read back as they were written.
 */
#include "legacy/pxformat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/format.h"
#include "common/text.h"

namespace brivona::legacy::px {

namespace {

// One row per Paradox type code: the engine's FieldType and the bytes the field takes in a record.
struct TypeRow {
    std::uint8_t code;
    FieldType type;
    int fixedSize;  // 0 = declared size
};

// Every FieldType enumerator has exactly one row, so the lookups below work both by code and by
// type. BCD always takes 17 bytes, whatever its size byte says.
constexpr TypeRow kTypes[] = {
    {tAlpha, FieldType::Alpha, 0},       {tDate, FieldType::Date, 4},
    {tShort, FieldType::Short, 2},       {tLong, FieldType::Long, 4},
    {tCurrency, FieldType::Currency, 8}, {tNumber, FieldType::Number, 8},
    {tLogical, FieldType::Logical, 1},   {tMemo, FieldType::Memo, 0},
    {tBlob, FieldType::Blob, 0},         {tFmtMemo, FieldType::FmtMemo, 0},
    {tOLE, FieldType::OLE, 0},           {tGraphic, FieldType::Graphic, 0},
    {tTime, FieldType::Time, 4},         {tTimestamp, FieldType::Timestamp, 8},
    {tAutoInc, FieldType::AutoInc, 4},   {tBCD, FieldType::BCD, 17},
    {tBytes, FieldType::Bytes, 0},
};

// Throws a Damaged error. The short detail goes both into the readable message and into reason(),
// for the log.
[[noreturn]] void corrupt(const std::string& what, const std::string& detail) {
    throw Error(ErrorKind::Damaged, "Il file " + what + " non è una tabella Paradox valida (" + detail + ")",
                detail);
}

// Sort order names as they appear in a header's text tail, paired with the id byte stored at
// offset 0x29.
constexpr SortOrder kSortOrders[] = {
    {"ascii", 0x00},    {"ANSII850", 0x11}, {"DBWINUS0", 0x4C}, {"intl", 0xB7},
    {"nordan", 0x82},   {"nordan40", 0xE6}, {"swedfin", 0xF0},
};

// Field names and other header text: ASCII as it is, the rest through the
// table's code page when it is one we can convert.
std::string headerText(std::string_view bytes, int codePage) {
    // When the code page cannot be converted, each byte at or above 0x80 becomes '?', so the
    // result stays valid ASCII.
    if (codePageSupported(codePage)) return codePageToUtf8(bytes, codePage);
    std::string out(bytes);
    for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return out;
}

}  // namespace

// The file types whose header carries field names, field numbers and a sort order name after the
// table name. parseHeader and buildHeader both branch on this.
bool isDataFileType(int t) {
    return t == KeyedData || t == UnkeyedData || t == SecondaryX || t == SecondaryXInc ||
           t == CompositeX || t == CompositeXInc;
}

// Code page used for header text when the header itself stores none: the BRIVONA_LEGACY_CODEPAGE
// environment variable, otherwise 850.
int legacyDefaultCodePage() {
    const char* v = std::getenv("BRIVONA_LEGACY_CODEPAGE");
    if (v && *v) {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        // The whole value must be a decimal number from 1 to 99999. For example "1252" gives 1252,
        // while "1252x", "0" or "" fall back to 850.
        if (end && *end == '\0' && n > 0 && n < 100000) return int(n);
    }
    return 850;
}

// parseHeader fills codePage only for data files of version 5 or later, so older files and index
// files always use the default.
int textCodePage(const Header& h) { return h.codePage > 0 ? h.codePage : legacyDefaultCodePage(); }

namespace {

// Base letter of the accented Latin letters of U+00C0..U+017F (0 = none).
char baseLetter(std::uint32_t cp) {
    // The table is indexed by code point minus 0xC0. A '\0' entry means the character has no base
    // letter.
    static const char latin1[] =  // U+00C0 .. U+00FF
        "AAAAAAACEEEEIIII" "DNOOOOO\0OUUUUYTS" "aaaaaaaceeeeiiii" "dnooooo\0ouuuuyty";
    if (cp >= 0xC0 && cp <= 0xFF) return latin1[cp - 0xC0];
    static const char extA[] =  // U+0100 .. U+017F
        "AaAaAaCcCcCcCcDd" "DdEeEeEeEeEeGgGg" "GgGgHhHhIiIiIiIi" "IiIiJjKkkLlLlLlL"
        "lLlNnNnNnnNnOoOo" "OoOoRrRrRrSsSsSs" "SsTtTtTtUuUuUuUu" "UuUuWwYyYZzZzZzs";
    if (cp >= 0x100 && cp <= 0x17F) return extA[cp - 0x100];
    // ASCII returns itself. Any code point beyond U+017F has no base letter.
    if (cp < 0x80) return char(cp);
    return 0;
}

// Decodes only 1- to 3-byte UTF-8 sequences, without checking the continuation bytes. Empty input,
// a 4-byte lead byte or a cut-off sequence gives 0, which baseLetter maps to no letter.
std::uint32_t firstCodePoint(const std::string& utf8) {
    if (utf8.empty()) return 0;
    const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
    if (u[0] < 0x80) return u[0];
    if ((u[0] >> 5) == 6 && utf8.size() >= 2) return ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
    if ((u[0] >> 4) == 14 && utf8.size() >= 3)
        return ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
    return 0;
}

}  // namespace

// Builds one weight per byte value. Sort order id 0 compares bytes as they are. Any other order
// gives letters their uppercase base letter as weight. For example, 'a' (0x61) weighs 'A' (0x41),
// so 'a' and 'A' compare equal. A high byte that decodes to an accented E weighs 'E'. Digits,
// punctuation and unconvertible bytes keep their own value.
Collation makeCollation(int sortOrderId, int codePage) {
    Collation c;
    c.binary = sortOrderId == 0;
    for (int i = 0; i < 256; ++i) c.weight[i] = std::uint8_t(i);
    if (c.binary) return c;
    const bool convertible = codePageSupported(codePage);
    for (int i = 0; i < 256; ++i) {
        char letter = 0;
        if (i < 0x80) {
            letter = char(i);
        } else if (convertible) {
            const char byte = char(i);
            // Each byte is decoded alone, so only single-byte code pages give useful letters here.
            letter = baseLetter(firstCodePoint(codePageToUtf8(std::string_view(&byte, 1), codePage)));
        }
        if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
        if (letter >= 'A' && letter <= 'Z') c.weight[i] = std::uint8_t(letter);
    }
    return c;
}

// The match is case-insensitive. An unknown name gives nullptr, which buildHeader reports as an
// error.
const SortOrder* sortOrderByName(std::string_view name) {
    for (const auto& o : kSortOrders)
        if (equalsIgnoreCase(o.name, name)) return &o;
    return nullptr;
}

const SortOrder* sortOrderById(int id) {
    for (const auto& o : kSortOrders)
        if (o.id == id) return &o;
    return nullptr;
}

// Returns false for an unknown code and leaves `type` untouched. parseHeader treats that as
// corruption.
bool typeFromCode(std::uint8_t code, FieldType& type) {
    for (const auto& r : kTypes)
        if (r.code == code) {
            type = r.type;
            return true;
        }
    return false;
}

std::uint8_t codeFromType(FieldType type) {
    for (const auto& r : kTypes)
        if (r.type == type) return r.code;
    return tAlpha;
}

// A code missing from kTypes falls back to the size byte.
int storageSize(std::uint8_t code, int sizeByte) {
    for (const auto& r : kTypes)
        if (r.code == code) return r.fixedSize ? r.fixedSize : sizeByte;
    return sizeByte;
}

bool isBlobType(FieldType type) {
    return type == FieldType::Memo || type == FieldType::FmtMemo || type == FieldType::Blob ||
           type == FieldType::OLE || type == FieldType::Graphic;
}

// Returns a descriptor with its length filled in but its offset left at zero. layoutFields assigns
// offsets once the whole field list is known.
FieldDesc makeField(const std::string& name, FieldType type, int size) {
    FieldDesc f;
    f.info.name = name;
    f.info.type = type;
    f.code = codeFromType(type);
    switch (type) {
        case FieldType::Alpha:
        case FieldType::Bytes:
            f.sizeByte = size;
            f.info.size = size;
            break;
        case FieldType::Memo:
        case FieldType::FmtMemo:
        case FieldType::Blob:
        case FieldType::OLE:
        case FieldType::Graphic:
            // declared size = bytes of text kept in the record; the leader adds 10
            f.sizeByte = size + kBlobLeaderTail;
            f.info.size = size;
            break;
        // For BCD the size byte holds the number of decimals, while storageSize keeps the length
        // at 17. For example, "#2" gives sizeByte 2 and length 17.
        case FieldType::BCD:
            f.sizeByte = size;
            f.info.size = size;
            break;
        // Fixed-size types take their size from kTypes and report a declared size of 0. For
        // example, Number gets sizeByte 8, length 8 and info.size 0.
        default:
            f.sizeByte = storageSize(f.code, 0);
            f.info.size = 0;
    }
    f.length = storageSize(f.code, f.sizeByte);
    return f;
}

// Lays the fields out back to back in list order and returns their total length. For example, A20,
// N and #2 get offsets 0, 20 and 28, with a total of 45.
int layoutFields(std::vector<FieldDesc>& fields) {
    int offset = 0;
    for (auto& f : fields) {
        f.length = storageSize(f.code, f.sizeByte);
        f.offset = offset;
        offset += f.length;
    }
    return offset;
}

// `bytes` must hold at least the whole header. `fileSize` is the size of the whole file, used to
// check that the declared blocks are present.
Header parseHeader(std::string_view bytes, std::uint64_t fileSize, const std::string& what) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 0x58) corrupt(what, "intestazione troncata");
    Header h;
    h.recordSize = le16(b + 0);
    h.headerSize = le16(b + 2);
    h.fileType = b[4];
    const int maxTable = b[5];
    h.numRecords = le32(b + 6);
    h.fileBlocks = le16(b + 0x0C);
    h.firstBlock = le16(b + 0x0E);
    h.lastBlock = le16(b + 0x10);
    h.indexFieldNumber = b[0x15];
    h.numFields = std::int16_t(le16(b + 0x21));
    h.primaryKeyFields = std::int16_t(le16(b + 0x23));
    h.sortOrder = b[0x29];
    h.fileVersion = b[0x39];
    h.autoInc = std::int32_t(le32(b + 0x49));
    h.auxPasswords = b[0x3D];

    if (h.fileType > CompositeXInc) corrupt(what, "tipo di file sconosciuto");
    // Byte 5 is the block size in KiB, and only these values are accepted.
    if (!(maxTable >= 1 && maxTable <= 4) && maxTable != 8 && maxTable != 16 && maxTable != 32)
        corrupt(what, "dimensione dei blocchi non valida");
    h.blockSize = maxTable * 1024;
    if (h.fileVersion < 3 || h.fileVersion > 12) corrupt(what, "versione sconosciuta");
    if (h.headerSize < 0x58) corrupt(what, "dimensione dell'intestazione non valida");
    if (h.numFields < 1 || h.numFields > 255) corrupt(what, "numero di campi non valido");
    if (h.primaryKeyFields < 0 || h.primaryKeyFields > h.numFields)
        corrupt(what, "numero di campi chiave non valido");
    // A record must fit in one block after the block header.
    if (h.recordSize < 1 || h.recordSize > h.blockSize - kBlockHeader)
        corrupt(what, "dimensione del record non valida");
    // The header must be complete. The next check requires every block but the last to be whole,
    // plus the last one's header. For example, with a 0x800-byte header, 3 blocks of 4096 bytes
    // need at least 0x800 + 2*4096 + kBlockHeader bytes.
    if (fileSize < std::uint64_t(h.headerSize) || bytes.size() < std::size_t(h.headerSize))
        throw Error(ErrorKind::Damaged, "Il file " + what + " è troncato (intestazione incompleta)",
                    "intestazione incompleta");
    // The last block may be stored short (the desktop engine does not always
    // pad it): only its block header must be there; its records are checked
    // when the block is read.
    if (h.fileBlocks > 0 && std::uint64_t(h.headerSize) + std::uint64_t(h.fileBlocks - 1) * h.blockSize +
                                    kBlockHeader > fileSize)
        throw Error(ErrorKind::Damaged, "Il file " + what + " è troncato (blocchi mancanti)", "blocchi mancanti");
    if (h.firstBlock > h.fileBlocks) corrupt(what, "primo blocco fuori dal file");

    const bool dataFile = isDataFileType(h.fileType);
    // Data files of version 5 or later have an extended header. It stores the code page and
    // encryption at its own offsets, and the field descriptors start at 0x78 instead of 0x58.
    const bool v4 = h.fileVersion >= 5 && dataFile;
    if (v4) {
        h.codePage = le16(b + 0x6A);
        h.encryption = le32(b + 0x5C);
    } else if (le32(b + 0x25) != 0xFF00FF00u) {
        h.encryption = le32(b + 0x25);
    }
    h.raw.assign(bytes.data(), std::size_t(h.headerSize));
    std::size_t pos = v4 ? 0x78 : 0x58;
    const std::size_t limit = std::size_t(h.headerSize);
    auto need = [&](std::size_t n) {
        if (pos + n > limit) corrupt(what, "intestazione troncata");
    };
    // Each field descriptor is two bytes: a type code and a size byte.
    need(std::size_t(h.numFields) * 2);
    int sum = 0;
    for (int i = 0; i < h.numFields; ++i) {
        FieldDesc f;
        f.code = b[pos + 2 * i];
        f.sizeByte = b[pos + 2 * i + 1];
        if (!typeFromCode(f.code, f.info.type)) corrupt(what, "tipo di campo sconosciuto");
        f.length = storageSize(f.code, f.sizeByte);
        if (f.length < 1) corrupt(what, "campo di lunghezza nulla");
        if (isBlobType(f.info.type)) {
            // A blob field's size byte includes the leader. The declared size is what remains for
            // the text kept in the record.
            if (f.sizeByte < kBlobLeaderTail) corrupt(what, "campo memo troppo corto");
            f.info.size = f.sizeByte - kBlobLeaderTail;
        } else if (f.info.type == FieldType::Alpha || f.info.type == FieldType::Bytes ||
                   f.info.type == FieldType::BCD) {
            f.info.size = f.sizeByte;
        }
        if (f.info.type == FieldType::BCD && f.sizeByte > 32) corrupt(what, "decimali BCD");
        f.offset = sum;
        sum += f.length;
        h.fields.push_back(f);
    }
    pos += std::size_t(h.numFields) * 2;
    // Records of these index file types hold 6 bytes beyond their fields. buildHeader callers
    // supply those through recordSizeOverride.
    const int extra = (h.fileType == PrimaryIndex || h.fileType == SecondaryY ||
                       h.fileType == CompositeY) ? 6 : 0;
    // The layout rebuilt from the descriptors must match the declared record size exactly.
    // Otherwise every field offset would be wrong.
    if (sum + extra != h.recordSize) corrupt(what, "lunghezza del record incoerente");

    need(4);
    // Data files also carry 4 bytes per field here, which are skipped.
    pos += 4;  // table name pointer
    if (dataFile) {
        need(std::size_t(h.numFields) * 4);
        pos += std::size_t(h.numFields) * 4;
    }
    // The table name field has a fixed width, wider for version 12. The name ends at the first NUL
    // or at that width.
    const std::size_t nameLen = h.fileVersion >= 12 ? kTableNameV7 : kTableNameV4;
    need(nameLen);
    {
        const char* n = bytes.data() + pos;
        std::size_t len = 0;
        while (len < nameLen && n[len]) ++len;
        h.tableName.assign(n, len);
    }
    pos += nameLen;
    if (dataFile) {
        const int cp = textCodePage(h);
        for (auto& f : h.fields) {
            std::size_t len = 0;
            while (pos + len < limit && bytes[pos + len]) ++len;
            // A field name must end with a NUL inside the header. A name that runs up to the
            // header's end is rejected.
            if (pos + len >= limit) corrupt(what, "nomi dei campi troncati");
            f.info.name = headerText(bytes.substr(pos, len), cp);
            pos += len + 1;
        }
        // field numbers, sort order name, index name: read when present
        if (pos + std::size_t(h.numFields) * 2 <= limit) {
            // This tail is optional: a header too short to hold the field numbers skips it
            // entirely and leaves the three parts empty.
            for (int i = 0; i < h.numFields; ++i) h.fieldNumbers.push_back(le16(b + pos + 2 * std::size_t(i)));
            pos += std::size_t(h.numFields) * 2;
            auto asciiz = [&](std::string& out) {
                std::size_t len = 0;
                while (pos + len < limit && bytes[pos + len]) ++len;
                out = headerText(bytes.substr(pos, len), cp);
                // pos is capped at the header end, so a name without its NUL ends the tail without
                // an error.
                pos = std::min(limit, pos + len + 1);
            };
            asciiz(h.sortOrderName);
            // Only composite secondary index files store an index name.
            if (h.fileType == CompositeX || h.fileType == CompositeXInc) asciiz(h.indexName);
        }
    }
    return h;
}

// Takes the header by value and returns the changed copy. Only the record and block counts and the
// related block numbers are rewritten, so everything else in a header read from an existing table
// survives.
std::string patchHeader(std::string header, std::uint32_t numRecords, int fileBlocks) {
    auto* b = reinterpret_cast<unsigned char*>(header.data());
    put32(b + 6, numRecords);
    put16(b + 0x0A, unsigned(fileBlocks));
    put16(b + 0x0C, unsigned(fileBlocks));
    // Blocks written whole form one run, 1 through fileBlocks. An empty file has first block 0.
    put16(b + 0x0E, fileBlocks > 0 ? 1 : 0);
    put16(b + 0x10, unsigned(fileBlocks));
    put16(b + 0x3A, unsigned(fileBlocks));  // follows the block count in the desktop engine's files
    put16(b + 0x4D, 0);                     // no free blocks in a file written whole
    return header;
}

std::string buildHeader(const HeaderSpec& layout) {
    // A template header wins over every other field of the spec except the two counts.
    if (!layout.templateHeader.empty())
        return patchHeader(layout.templateHeader, layout.numRecords, layout.fileBlocks);
    const bool dataFile = isDataFileType(layout.fileType);
    const int version = layout.fileVersion;
    if (version < 3 || version > 12) throw Error("Versione di tabella non valida: " + std::to_string(version));
    const bool v4 = version >= 5 && dataFile;
    const SortOrder* order = sortOrderByName(layout.sortOrder);
    if (!order) throw Error("Ordinamento sconosciuto: " + layout.sortOrder);
    std::vector<FieldDesc> fields = layout.fields;
    int recordSize = layoutFields(fields);
    // A non-zero override replaces the size computed from the fields.
    if (layout.recordSizeOverride) recordSize = layout.recordSizeOverride;
    const std::size_t nameLen = version >= 12 ? kTableNameV7 : kTableNameV4;
    // Same rule as textCodePage on read: only extended headers store their code page. Every other
    // header is written in the default code page so that it reads back correctly.
    const int textCp = v4 ? layout.codePage : legacyDefaultCodePage();
    std::string names;
    for (const auto& f : fields) {
        names += utf8ToCodePage(f.info.name, textCp);
        names.push_back('\0');
    }
    std::string tail;  // field numbers, sort order, index name
    if (dataFile) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // When field numbers are not given, they default to 1, 2, 3 and so on.
            const int n = i < layout.fieldNumbers.size() ? layout.fieldNumbers[i] : int(i + 1);
            tail.push_back(char(n & 0xFF));
            tail.push_back(char((n >> 8) & 0xFF));
        }
        tail += order->name;
        tail.push_back('\0');
        if (!layout.indexName.empty()) {
            tail += utf8ToCodePage(layout.indexName, textCp);
            tail.push_back('\0');
        }
    }
    std::size_t need = (v4 ? 0x78 : 0x58) + fields.size() * 2 + 4 + nameLen;
    if (dataFile) need += fields.size() * 4 + names.size() + tail.size();
    // The header size is need rounded up to a multiple of 0x800. For example, a need of 0x900
    // gives 0x1000.
    std::size_t headerSize = 0x800;
    while (headerSize < need) headerSize += 0x800;
    // The size is stored in 16 bits, and 0xF800 is the largest multiple of 0x800 below 0x10000.
    if (headerSize > 0xF800) throw Error("Intestazione della tabella troppo grande");

    std::string out(headerSize, '\0');
    auto* b = reinterpret_cast<unsigned char*>(out.data());
    put16(b + 0, unsigned(recordSize));
    put16(b + 2, unsigned(headerSize));
    b[4] = std::uint8_t(layout.fileType);
    // The block size is not checked here. It must be a size parseHeader accepts, or the written
    // file will not open.
    b[5] = std::uint8_t(layout.blockSize / 1024);
    put32(b + 6, layout.numRecords);
    put16(b + 0x0A, unsigned(layout.fileBlocks));
    put16(b + 0x0C, unsigned(layout.fileBlocks));
    put16(b + 0x0E, layout.fileBlocks > 0 ? 1 : 0);
    put16(b + 0x10, unsigned(layout.fileBlocks));
    b[0x15] = std::uint8_t(layout.indexFieldNumber);
    put16(b + 0x21, unsigned(fields.size()));
    put16(b + 0x23, unsigned(layout.primaryKeyFields));
    // Extended headers get the marker that parseHeader skips when looking for encryption. Older
    // headers get 0.
    put32(b + 0x25, v4 ? 0xFF00FF00u : 0u);
    b[0x29] = order->id;
    b[0x39] = std::uint8_t(version);
    put16(b + 0x3A, unsigned(layout.fileBlocks));
    b[0x3E] = 0x0F;
    b[0x3F] = 0x1F;
    put32(b + 0x49, std::uint32_t(layout.autoInc));
    std::size_t pos = 0x58;
    if (v4) {
        put16(b + 0x58, 0x0100u | unsigned(version));
        put16(b + 0x5A, 0x0100u | unsigned(version));
        put16(b + 0x64, unsigned(fields.size() + 1));
        put16(b + 0x6A, unsigned(layout.codePage));
        pos = 0x78;
    }
    for (const auto& f : fields) {
        b[pos++] = f.code;
        b[pos++] = std::uint8_t(f.sizeByte);
    }
    pos += 4;  // table name pointer (meaningful only in memory)
    if (dataFile) pos += fields.size() * 4;
    // The name is cut to one byte short of its field width, so the zero-filled buffer always
    // leaves a terminating NUL.
    const std::string tn = layout.tableName.substr(0, nameLen - 1);
    std::memcpy(b + pos, tn.data(), tn.size());
    pos += nameLen;
    if (dataFile) {
        std::memcpy(b + pos, names.data(), names.size());
        pos += names.size();
        std::memcpy(b + pos, tail.data(), tail.size());
    }
    return out;
}

// Gives true for n <= 0.
bool allZero(const unsigned char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// Integers are stored big-endian with the sign bit flipped, so byte order follows numeric order. n
// must be from 1 to 8. For example, 80 05 in 2 bytes decodes to 5, and 7F FF decodes to -1.
std::int64_t decodeInt(const unsigned char* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    const std::uint64_t sign = std::uint64_t(1) << (8 * n - 1);
    // After the flip, a set top bit means a negative value. The high bytes are then filled with
    // ones.
    v ^= sign;
    // sign-extend from n bytes
    if (v & sign) v |= ~((sign << 1) - 1);
    return std::int64_t(v);
}

// Inverse of decodeInt. For example, 5 in 2 bytes gives 0x8005, stored as 80 05. Values out of the
// n-byte range keep only their low bytes.
void encodeInt(unsigned char* p, int n, std::int64_t value) {
    std::uint64_t v = std::uint64_t(value);
    v ^= std::uint64_t(1) << (8 * n - 1);
    for (int i = n - 1; i >= 0; --i) {
        p[i] = std::uint8_t(v & 0xFF);
        v >>= 8;
    }
}

// Doubles are stored big-endian: positive ones with the sign bit set, negative ones with every bit
// inverted. Plain byte comparison then orders them numerically. A clear top bit marks a stored
// negative value.
double decodeDouble(const unsigned char* p) {
    unsigned char q[8];
    if (p[0] & 0x80) {
        std::memcpy(q, p, 8);
        q[0] &= 0x7F;
    } else {
        for (int i = 0; i < 8; ++i) q[i] = std::uint8_t(~p[i]);
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | q[i];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Example: 1.0 (3FF0...) is stored as BF F0 00..., and -1.0 (BFF0...) is stored as 40 0F FF ...
// FF.
void encodeDouble(unsigned char* p, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 7; i >= 0; --i) {
        p[i] = std::uint8_t(bits & 0xFF);
        bits >>= 8;
    }
    if (p[0] & 0x80) {
        for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(~p[i]);
    } else {
        p[0] |= 0x80;
    }
}

// Byte 0 holds the sign in its top bit (set = positive) and the decimals in its low 6 bits. Those
// decimals are ignored here in favour of the parameter. The next 16 bytes hold 32 digits, two per
// byte.
double decodeBcd(const unsigned char* p, int decimals) {
    const bool negative = !(p[0] & 0x80);
    double v = 0;
    for (int i = 1; i < 17; ++i) {
        int hi = p[i] >> 4, lo = p[i] & 0x0F;
        if (negative) {
            hi = 15 - hi;
            lo = 15 - lo;
        }
        // A negative value stores each digit d as 15 - d. Any nibble above 9 is read as 9.
        v = v * 100 + std::min(hi, 9) * 10 + std::min(lo, 9);
    }
    // Example with 2 decimals: digits ending in 12 50 give 1250, divided by 100, which is 12.5.
    v /= std::pow(10.0, decimals);
    return negative ? -v : v;
}

// Inverse of decodeBcd. Example: 12.5 with 2 decimals gives 1250, padded to 32 digits, so the last
// two bytes are 0x12 0x50 and byte 0 is 0xC2. For -12.5 they become 0xED 0xAF and 0x42.
void encodeBcd(unsigned char* p, int decimals, double value) {
    std::memset(p, 0, 17);
    const bool negative = value < 0;
    // 32 digits with `decimals` after the point
    if (!std::isfinite(value)) throw Error("Valore BCD non valido: " + floatToText(value));
    char digits[400];
    // Fixed format with precision 0 rounds the scaled value to an integer, so extra decimals are
    // rounded away.
    const auto r = std::to_chars(digits, digits + sizeof digits, std::fabs(value) * std::pow(10.0, decimals),
                                 std::chars_format::fixed, 0);
    std::string d(digits, r.ptr);
    // More than 32 digits cannot be stored. The value is rejected rather than cut.
    if (d.size() > 32) throw Error("Valore BCD troppo grande");
    // Left-padding with '0' makes the string exactly 32 digits, two per data byte.
    d = std::string(32 - d.size(), '0') + d;
    for (int i = 0; i < 16; ++i) {
        int hi = d[2 * i] - '0', lo = d[2 * i + 1] - '0';
        if (negative) {
            hi = 15 - hi;
            lo = 15 - lo;
        }
        p[1 + i] = std::uint8_t((hi << 4) | lo);
    }
    // The sign bit plus the decimals in the low 6 bits. Positive values get the top bit, so they
    // sort above negative ones.
    p[0] = std::uint8_t((negative ? 0x40 : 0xC0) | (decimals & 0x3F));
}

}  // namespace brivona::legacy::px
