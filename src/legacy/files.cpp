#include "legacy/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/text.h"

namespace brivona::legacy::px {

// ---------------------------------------------------------------- RawFile

RawFile::~RawFile() { close(); }

void RawFile::open(const std::string& path, const std::string& what) {
    close();
    what_ = what;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        throw Error(e == ENOENT ? ErrorKind::Missing : ErrorKind::Io,
                    "Impossibile aprire il file " + what + ": " + std::strerror(e), std::strerror(e));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(ErrorKind::Missing, "Impossibile aprire il file " + what + ": non è un file", "non è un file");
    }
    fd_ = fd;
    size_ = std::uint64_t(st.st_size);
}

void RawFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

void RawFile::read(std::uint64_t offset, void* out, std::size_t n) const {
    if (fd_ < 0) throw Error("File " + what_ + " non aperto");
    if (offset > size_ || n > size_ - offset)
        throw Error(ErrorKind::Damaged, "Il file " + what_ + " è troncato o danneggiato", "file troncato");
    auto* p = static_cast<char*>(out);
    while (n > 0) {
        const ssize_t r = ::pread(fd_, p, n, off_t(offset));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Error(ErrorKind::Io, "Errore di lettura del file " + what_ + ": " + std::strerror(errno),
                        std::strerror(errno));
        }
        if (r == 0) throw Error(ErrorKind::Damaged, "Il file " + what_ + " è troncato", "file troncato");
        p += r;
        n -= std::size_t(r);
        offset += std::uint64_t(r);
    }
}

// ---------------------------------------------------------------- DataFile

void DataFile::open(const std::string& path, const std::string& what) {
    file_.open(path, what);
    path_ = path;
    const std::size_t want = std::size_t(std::min<std::uint64_t>(file_.size(), 0x10000));
    std::string head(want, '\0');
    file_.read(0, head.data(), want);
    if (want < 0x58)
        throw Error(ErrorKind::Damaged, "Il file " + what + " non è una tabella Paradox (troppo corto)",
                    "file troppo corto");
    header_ = parseHeader(head, file_.size(), what);
}

BlockInfo DataFile::readBlock(int number, std::vector<unsigned char>& buf) const {
    const Header& h = header_;
    auto damaged = [&](const std::string& why) {
        return Error(ErrorKind::Damaged,
                     "Il file " + file_.what() + " è danneggiato (blocco " + std::to_string(number) + ": " + why + ")",
                     "blocco " + std::to_string(number) + ": " + why);
    };
    if (number < 1 || number > h.fileBlocks) throw damaged("inesistente");
    buf.resize(std::size_t(h.blockSize));
    // The last block of the file may be stored short: read what is there and
    // check below that the block's records are all inside it.
    const std::uint64_t at = blockOffset(number);
    const std::uint64_t present = std::min<std::uint64_t>(std::uint64_t(h.blockSize), file_.size() - std::min(file_.size(), at));
    if (present < std::uint64_t(kBlockHeader)) throw damaged("troncato");
    file_.read(at, buf.data(), std::size_t(present));
    if (present < buf.size()) std::fill(buf.begin() + std::ptrdiff_t(present), buf.end(), 0);
    BlockInfo info;
    info.number = number;
    info.next = le16(buf.data());
    info.prev = le16(buf.data() + 2);
    const int add = std::int16_t(le16(buf.data() + 4));
    if (add < 0) {
        info.count = 0;
    } else {
        info.count = add / h.recordSize + 1;
        if (info.count * h.recordSize > h.blockSize - kBlockHeader) throw damaged("troppi record");
        if (std::uint64_t(kBlockHeader) + std::uint64_t(info.count) * std::uint64_t(h.recordSize) > present)
            throw damaged("troncato, record mancanti");
    }
    if (info.next > h.fileBlocks) throw damaged("catena dei blocchi");
    return info;
}

// ---------------------------------------------------------------- memo files

namespace {
constexpr int kMbBlock = 4096;
constexpr int kSubUnit = 16;
constexpr int kSubEntries = 64;
constexpr int kSubThreshold = 2048;
constexpr int kSubDataStart = 12 + kSubEntries * 5;  // after the pointer array
}  // namespace

void MemoFile::open(const std::string& path, const std::string& what) {
    file_.open(path, what);
    unsigned char head[3];
    file_.read(0, head, 3);
    if (head[0] != 0) {
        file_.close();
        throw Error(ErrorKind::Damaged, "Il file " + what + " non è un file memo Paradox valido",
                    "intestazione del file memo");
    }
}

std::string MemoFile::read(const unsigned char* leader, int length) const {
    const unsigned char* tail = leader + length - kBlobLeaderTail;
    const std::uint32_t where = le32(tail);
    const std::uint32_t size = le32(tail + 4);
    const int prefix = length - kBlobLeaderTail;
    if (size == 0) return {};
    if (where == 0) {
        if (size > std::uint32_t(prefix))
            throw Error(ErrorKind::Damaged, "Campo memo danneggiato (dati oltre il record e nessun file memo)");
        return std::string(reinterpret_cast<const char*>(leader), size);
    }
    if (!broken_.empty()) throw Error(ErrorKind::Damaged, broken_, broken_);
    if (!file_.isOpen())
        throw Error(ErrorKind::Missing, "File memo (.MB) della tabella non trovato", "file memo mancante");
    const std::uint64_t block = where & 0xFFFFFF00u;
    const int index = int(where & 0xFF);
    if (size > 64u * 1024 * 1024) throw Error(ErrorKind::Damaged, "Campo memo danneggiato (lunghezza non valida)");
    unsigned char h[12];
    file_.read(block, h, sizeof h);
    std::string out(size, '\0');
    if (index == 0xFF) {
        if (h[0] != 2) throw Error(ErrorKind::Damaged, "File memo " + file_.what() + " danneggiato (tipo di blocco)");
        const std::uint64_t room = std::uint64_t(le16(h + 1)) * kMbBlock;
        if (room < 9 || size > room - 9)
            throw Error(ErrorKind::Damaged, "File memo " + file_.what() + " danneggiato (lunghezza)");
        file_.read(block + 9, out.data(), size);
        return out;
    }
    if (h[0] != 3 || index >= kSubEntries)
        throw Error(ErrorKind::Damaged, "File memo " + file_.what() + " danneggiato (blocco condiviso)");
    unsigned char e[5];
    file_.read(block + 12 + std::uint64_t(index) * 5, e, 5);
    const std::uint32_t off = std::uint32_t(e[0]) * kSubUnit;
    const std::uint32_t units = e[1];
    if (off == 0 || units == 0 || size > units * kSubUnit || off + size > kMbBlock)
        throw Error(ErrorKind::Damaged, "File memo " + file_.what() + " danneggiato (voce del blocco)");
    file_.read(block + off, out.data(), size);
    return out;
}

MemoWriter::MemoWriter() {
    out_.assign(kMbBlock, '\0');
    auto* b = reinterpret_cast<unsigned char*>(out_.data());
    b[0] = 0;
    put16(b + 1, 1);
    put16(b + 11, 0x1000);
    put16(b + 13, 0x1000);
    b[16] = 0x10;
    put16(b + 17, kSubEntries);
    put16(b + 19, kSubThreshold);
}

void MemoWriter::put(unsigned char* leader, int length, const std::string& data) {
    const int prefix = length - kBlobLeaderTail;
    unsigned char* tail = leader + prefix;
    std::memset(leader, 0, std::size_t(length));
    if (data.empty()) return;
    std::memcpy(leader, data.data(), std::min<std::size_t>(data.size(), std::size_t(prefix)));
    put32(tail + 4, std::uint32_t(data.size()));
    put16(tail + 8, 1);
    if (data.size() <= std::size_t(prefix)) return;  // whole value in the record

    auto b = [&] { return reinterpret_cast<unsigned char*>(out_.data()); };
    if (data.size() < std::size_t(kSubThreshold)) {
        const int units = int((data.size() + kSubUnit - 1) / kSubUnit);
        if (subBlock_ < 0 || subEntries_ >= kSubEntries ||
            subUsed_ + units > kMbBlock / kSubUnit) {
            subBlock_ = long(out_.size());
            out_.append(kMbBlock, '\0');
            b()[subBlock_] = 3;
            put16(b() + subBlock_ + 1, 1);
            subEntries_ = 0;
            subUsed_ = (kSubDataStart + kSubUnit - 1) / kSubUnit;
            ++blocks_;
        }
        unsigned char* e = b() + subBlock_ + 12 + subEntries_ * 5;
        e[0] = std::uint8_t(subUsed_);
        e[1] = std::uint8_t(units);
        put16(e + 2, 1);
        e[4] = std::uint8_t(data.size() % kSubUnit);
        std::memcpy(b() + subBlock_ + subUsed_ * kSubUnit, data.data(), data.size());
        put32(tail, std::uint32_t(subBlock_) | std::uint32_t(subEntries_));
        ++subEntries_;
        subUsed_ += units;
    } else {
        const std::size_t chunks = (data.size() + 9 + kMbBlock - 1) / kMbBlock;
        const long at = long(out_.size());
        out_.append(chunks * kMbBlock, '\0');
        b()[at] = 2;
        put16(b() + at + 1, unsigned(chunks));
        put32(b() + at + 3, std::uint32_t(data.size()));
        put16(b() + at + 7, 1);
        std::memcpy(b() + at + 9, data.data(), data.size());
        put32(tail, std::uint32_t(at) | 0xFFu);
        blocks_ += int(chunks);
    }
    put16(b() + 1, unsigned(blocks_));
}

// ---------------------------------------------------------------- writing

std::string indexExtension(const IndexDef& index, char letter) {
    char buf[8];
    if (index.composite)
        std::snprintf(buf, sizeof buf, "%cG%X", letter, index.number & 0xF);
    else
        std::snprintf(buf, sizeof buf, "%c%02X", letter, (index.fields.at(0) + 1) & 0xFF);
    return buf;
}

bool validBlockSize(int bytes) {
    return bytes == 1024 || bytes == 2048 || bytes == 3072 || bytes == 4096 || bytes == 8192 ||
           bytes == 16384 || bytes == 32768;
}

Collation TableDef::collation() const {
    if (!dbHeader.empty()) return makeCollation(static_cast<unsigned char>(dbHeader[0x29]), codePage);
    const SortOrder* o = sortOrderByName(sortOrder);
    return makeCollation(o ? o->id : 0, codePage);
}

void appendKey(std::string& out, const FieldDesc& f, const unsigned char* record, const Collation& order,
               bool descending) {
    const unsigned char* p = record + f.offset;
    const std::size_t at = out.size();
    if (!order.binary && f.info.type == FieldType::Alpha) {
        for (int i = 0; i < f.length; ++i) out.push_back(char(order.weight[p[i]]));
    } else {
        out.append(reinterpret_cast<const char*>(p), std::size_t(f.length));
    }
    if (descending)
        for (std::size_t i = at; i < out.size(); ++i) out[i] = char(~static_cast<unsigned char>(out[i]));
}

void writeWholeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw Error("Impossibile scrivere il file " + path + ": " + std::strerror(errno));
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool flushed = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    std::fclose(f);
    if (!ok || !flushed) {
        std::remove(path.c_str());
        throw Error("Errore di scrittura del file " + path);
    }
}

void replaceFile(const std::string& tmp, const std::string& final) {
    if (std::rename(tmp.c_str(), final.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw Error("Impossibile sostituire il file " + final + ": " + std::strerror(errno));
    }
}

namespace {

std::string baseWithoutExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

std::string tableNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Streams fixed-size records into data blocks of a file being written.
class BlockWriter {
public:
    BlockWriter(const std::string& path, int headerBytes, int blockSize, int recordSize)
        : path_(path), blockSize_(blockSize), recordSize_(recordSize),
          perBlock_((blockSize - kBlockHeader) / recordSize) {
        if (perBlock_ < 1) throw Error("Record troppo lungo per i blocchi della tabella");
        f_ = std::fopen(path.c_str(), "wb");
        if (!f_) throw Error("Impossibile scrivere il file " + path + ": " + std::strerror(errno));
        std::string zeros(std::size_t(headerBytes), '\0');
        write(zeros);  // the header comes last, when the counts are known
        headerBytes_ = headerBytes;
        block_.assign(std::size_t(blockSize), '\0');
    }
    ~BlockWriter() {
        if (f_) {
            std::fclose(f_);
            std::remove(path_.c_str());
        }
    }
    // Returns the block number the record went into.
    int add(const std::string& record, std::string* firstKeyOut = nullptr) {
        (void)firstKeyOut;
        if (inBlock_ == perBlock_) flush(false);
        std::memcpy(block_.data() + kBlockHeader + inBlock_ * recordSize_, record.data(),
                    std::size_t(recordSize_));
        if (inBlock_ == 0) firsts_.push_back(record);
        ++inBlock_;
        ++records_;
        return blocks_ + 1;
    }
    // Finishes the data area; firsts()/counts() describe the blocks.
    void finish(const std::string& header) {
        if (inBlock_ > 0) flush(true);
        if (std::fseek(f_, 0, SEEK_SET) != 0) fail();
        if (header.size() != std::size_t(headerBytes_)) throw Error("Intestazione incoerente");
        write(header);
        if (std::fflush(f_) != 0 || ::fsync(fileno(f_)) != 0) fail();
        std::fclose(f_);
        f_ = nullptr;
    }
    int blocks() const { return blocks_ + (inBlock_ > 0 ? 1 : 0); }
    std::uint32_t records() const { return records_; }
    const std::vector<std::string>& firsts() const { return firsts_; }
    const std::vector<int>& counts() const { return counts_; }

private:
    void flush(bool last) {
        auto* b = reinterpret_cast<unsigned char*>(block_.data());
        const int number = blocks_ + 1;
        put16(b, last ? 0 : unsigned(number + 1));
        put16(b + 2, unsigned(number - 1));
        put16(b + 4, unsigned((inBlock_ - 1) * recordSize_));
        write(block_);
        counts_.push_back(inBlock_);
        ++blocks_;
        if (blocks_ >= 0xFFFF)
            throw Error(ErrorKind::Unsupported,
                        "Tabella troppo grande: il formato ammette al più 65.535 blocchi (" + path_ +
                            "); usare blocchi più grandi",
                        "più di 65.535 blocchi");
        inBlock_ = 0;
        std::fill(block_.begin(), block_.end(), '\0');
    }
    void write(const std::string& bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) fail();
    }
    [[noreturn]] void fail() {
        throw Error("Errore di scrittura del file " + path_ + ": " + std::strerror(errno));
    }

    std::string path_;
    std::FILE* f_ = nullptr;
    int blockSize_;
    int recordSize_;
    int perBlock_;
    int headerBytes_ = 0;
    std::string block_;
    int inBlock_ = 0;
    int blocks_ = 0;
    std::uint32_t records_ = 0;
    std::vector<std::string> firsts_;  // first record of each block
    std::vector<int> counts_;
};

// What every file of a table shares in its header.
struct Common {
    int codePage;
    int fileVersion;
    std::string sortOrder;
};

Common commonOf(const TableDef& def) {
    Common c{def.codePage, def.fileVersion, def.sortOrder};
    if (!def.dbHeader.empty()) {
        c.fileVersion = static_cast<unsigned char>(def.dbHeader[0x39]);
        // the header itself is kept; the name only matters for new files
        if (const SortOrder* o = sortOrderById(static_cast<unsigned char>(def.dbHeader[0x29]))) c.sortOrder = o->name;
    }
    return c;
}

// A .PX / .Ynn file over the blocks of a data file: one entry per block with
// the key of its first record, its block number and its record count.
void writeBlockIndex(const std::string& path, int fileType, const std::vector<FieldDesc>& keys,
                     const std::vector<std::string>& firsts, const std::vector<int>& counts,
                     int blockSize, const Common& common, const std::string& tableName,
                     const std::string& templateHeader) {
    std::vector<FieldDesc> kf = keys;
    const int keySize = layoutFields(kf);
    const int recordSize = keySize + 6;
    HeaderSpec layout;
    layout.fileType = fileType;
    layout.blockSize = blockSize;
    layout.withNames = false;
    layout.fields = kf;
    layout.codePage = common.codePage;
    layout.fileVersion = common.fileVersion;
    layout.sortOrder = common.sortOrder;
    layout.tableName = tableName;
    layout.recordSizeOverride = recordSize;
    layout.templateHeader = templateHeader;
    const std::string probe = buildHeader(layout);
    BlockWriter w(path, int(probe.size()), blockSize, recordSize);
    std::string rec(std::size_t(recordSize), '\0');
    for (std::size_t i = 0; i < firsts.size(); ++i) {
        std::string key;
        for (const auto& f : keys) key.append(firsts[i], std::size_t(f.offset), std::size_t(f.length));
        std::memcpy(rec.data(), key.data(), key.size());
        auto* r = reinterpret_cast<unsigned char*>(rec.data()) + keySize;
        encodeInt(r, 2, std::int64_t(i + 1));
        encodeInt(r + 2, 2, counts[i]);
        encodeInt(r + 4, 2, 0);
        w.add(rec);
    }
    layout.numRecords = w.records();
    layout.fileBlocks = w.blocks();
    w.finish(buildHeader(layout));
}

// Entries of a secondary index being built: its collation key (for the
// order) and the bytes of its record in the index file.
struct SecondaryEntries {
    std::string arena;
    struct Entry {
        std::uint32_t offset;  // sort key, then the record bytes
        std::uint32_t keyLen;
        std::uint32_t recLen;
        std::uint32_t seq;
    };
    std::vector<Entry> entries;
};

// Fields of an index file: the index fields, then the table's key fields and
// "Blk Num" (keyed table) or "Tup No", "Blk Num", "Tup Offset" (unkeyed).
std::vector<FieldDesc> indexFileFields(const TableDef& def, const IndexDef& index) {
    std::vector<FieldDesc> xf;
    for (int f : index.fields) xf.push_back(def.fields[std::size_t(f)]);
    if (def.keyFields > 0) {
        for (int i = 0; i < def.keyFields; ++i) xf.push_back(def.fields[std::size_t(i)]);
        xf.push_back(makeField("Blk Num", FieldType::Short, 0));
    } else {
        xf.push_back(makeField("Tup No", FieldType::Long, 0));
        xf.push_back(makeField("Blk Num", FieldType::Short, 0));
        xf.push_back(makeField("Tup Offset", FieldType::Short, 0));
    }
    layoutFields(xf);
    return xf;
}

// Writes .Xnn/.Ynn (.XGn/.YGn) of one index from its entries.
void writeOneIndex(const TableDef& def, const IndexDef& index, SecondaryEntries& se,
                   std::vector<std::pair<std::string, std::string>>& renames) {
    std::stable_sort(se.entries.begin(), se.entries.end(), [&](const auto& a, const auto& b) {
        const int c = std::memcmp(se.arena.data() + a.offset, se.arena.data() + b.offset,
                                  std::min(a.keyLen, b.keyLen));
        if (c != 0) return c < 0;
        return a.seq < b.seq;
    });
    std::vector<FieldDesc> xf = indexFileFields(def, index);
    const int recordSize = layoutFields(xf);
    const Common common = commonOf(def);
    const std::string base = baseWithoutExtension(def.path);
    const std::string xPath = base + "." + indexExtension(index, 'X');
    const std::string yPath = base + "." + indexExtension(index, 'Y');

    HeaderSpec layout;
    layout.fileType = index.composite ? CompositeXInc : SecondaryXInc;
    layout.blockSize = def.blockSize;
    layout.fields = xf;
    layout.primaryKeyFields = int(xf.size()) - 1;
    layout.indexFieldNumber = index.fields.at(0) + 1;
    layout.codePage = common.codePage;
    layout.fileVersion = common.fileVersion;
    layout.sortOrder = common.sortOrder;
    // the file-name slot holds the file's own name; an .XGn keeps the
    // index's name after the sort order
    layout.tableName = tableNameOf(xPath);
    if (index.composite) layout.indexName = index.name;
    for (std::size_t i = 0; i < xf.size(); ++i)
        layout.fieldNumbers.push_back(i < index.fields.size()
                                          ? (index.fields[i] + 1) | (index.isDescending(i) ? 0x8000 : 0)
                                          : int(i + 1));
    layout.templateHeader = index.xHeader;
    const std::string probe = buildHeader(layout);
    BlockWriter w(xPath + ".tmp~", int(probe.size()), def.blockSize, recordSize);
    for (const auto& e : se.entries)
        w.add(std::string(se.arena.data() + e.offset + e.keyLen, e.recLen));
    layout.numRecords = w.records();
    layout.fileBlocks = w.blocks();
    std::string header = buildHeader(layout);
    if (index.xHeader.empty()) {
        bool anyDescending = false;
        for (std::size_t i = 0; i < index.fields.size(); ++i) anyDescending = anyDescending || index.isDescending(i);
        header[0x55] = char(anyDescending ? 0x11 : 0x01);  // direction of the index
    }
    w.finish(header);
    std::vector<std::string> firsts = w.firsts();
    std::vector<int> counts = w.counts();
    std::vector<FieldDesc> keys(xf.begin(), xf.end() - 1);
    layoutFields(keys);
    writeBlockIndex(yPath + ".tmp~", index.composite ? CompositeY : SecondaryY, keys, firsts, counts,
                    index.yBlockSize ? index.yBlockSize : def.blockSize, common, tableNameOf(yPath),
                    index.yHeader);
    renames.emplace_back(xPath + ".tmp~", xPath);
    renames.emplace_back(yPath + ".tmp~", yPath);
}

void addEntry(SecondaryEntries& se, const TableDef& def, const IndexDef& index, const Collation& order,
              const unsigned char* record, int block, int slot, std::uint32_t seq) {
    SecondaryEntries::Entry e{};
    e.offset = std::uint32_t(se.arena.size());
    for (std::size_t i = 0; i < index.fields.size(); ++i)
        appendKey(se.arena, def.fields[std::size_t(index.fields[i])], record, order, index.isDescending(i));
    for (int i = 0; i < def.keyFields; ++i) appendKey(se.arena, def.fields[std::size_t(i)], record, order);
    e.keyLen = std::uint32_t(se.arena.size() - e.offset);
    const std::size_t recStart = se.arena.size();
    for (int f : index.fields)
        se.arena.append(reinterpret_cast<const char*>(record) + def.fields[std::size_t(f)].offset,
                        std::size_t(def.fields[std::size_t(f)].length));
    unsigned char tail[8];
    if (def.keyFields > 0) {
        for (int i = 0; i < def.keyFields; ++i)
            se.arena.append(reinterpret_cast<const char*>(record) + def.fields[std::size_t(i)].offset,
                            std::size_t(def.fields[std::size_t(i)].length));
        encodeInt(tail, 2, block & 0x7FFF);
        se.arena.append(reinterpret_cast<const char*>(tail), 2);
    } else {
        encodeInt(tail, 4, std::int64_t(seq) + 1);
        encodeInt(tail + 4, 2, block & 0x7FFF);
        se.arena.append(reinterpret_cast<const char*>(tail), 6);
        encodeInt(tail, 2, slot);
        se.arena.append(reinterpret_cast<const char*>(tail), 2);
    }
    e.recLen = std::uint32_t(se.arena.size() - recStart);
    e.seq = seq;
    se.entries.push_back(e);
}

void renameAll(std::vector<std::pair<std::string, std::string>>& renames) {
    for (const auto& [tmp, final] : renames) replaceFile(tmp, final);
    renames.clear();
}

void removeAll(const std::vector<std::pair<std::string, std::string>>& renames) {
    for (const auto& r : renames) std::remove(r.first.c_str());
}

}  // namespace

void writeTable(const TableDef& def, const std::function<bool(std::string& record)>& next,
                std::uint32_t recordCount) {
    if (!validBlockSize(def.blockSize))
        throw Error("Dimensione dei blocchi non valida: " + std::to_string(def.blockSize));
    std::vector<FieldDesc> fields = def.fields;
    const int recordSize = layoutFields(fields);
    TableDef d = def;
    d.fields = fields;
    const Common common = commonOf(def);
    const Collation order = def.collation();
    HeaderSpec layout;
    layout.fileType = def.keyFields > 0 ? KeyedData : UnkeyedData;
    layout.blockSize = def.blockSize;
    layout.fields = fields;
    layout.primaryKeyFields = def.keyFields;
    layout.codePage = common.codePage;
    layout.fileVersion = common.fileVersion;
    layout.sortOrder = common.sortOrder;
    layout.autoInc = def.autoInc;
    layout.tableName = tableNameOf(def.path);
    layout.numRecords = recordCount;
    layout.templateHeader = def.dbHeader;
    const std::string probe = buildHeader(layout);

    std::vector<std::pair<std::string, std::string>> renames;
    try {
        std::vector<SecondaryEntries> sec(def.indexes.size());
        BlockWriter w(def.path + ".tmp~", int(probe.size()), def.blockSize, recordSize);
        std::string rec;
        std::uint32_t seq = 0;
        const int perBlock = (def.blockSize - kBlockHeader) / recordSize;
        while (next(rec)) {
            if (rec.size() != std::size_t(recordSize)) throw Error("Record di lunghezza errata");
            const int block = w.add(rec);
            const auto* r = reinterpret_cast<const unsigned char*>(rec.data());
            const int slot = perBlock > 0 ? int((w.records() - 1) % std::uint32_t(perBlock)) : 0;
            for (std::size_t i = 0; i < def.indexes.size(); ++i)
                addEntry(sec[i], d, def.indexes[i], order, r, block, slot * recordSize, seq);
            ++seq;
        }
        layout.numRecords = w.records();
        layout.fileBlocks = w.blocks();
        w.finish(buildHeader(layout));
        std::vector<std::string> firsts = w.firsts();
        std::vector<int> counts = w.counts();
        renames.emplace_back(def.path + ".tmp~", def.path);
        const std::string base = baseWithoutExtension(def.path);
        const std::string ext = def.path.size() > base.size() + 1 ? def.path.substr(base.size() + 1) : "DB";
        const bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext[0]));
        if (def.keyFields > 0) {
            std::vector<FieldDesc> keys(fields.begin(), fields.begin() + def.keyFields);
            const std::string pxPath = base + (lower ? ".px" : ".PX");
            writeBlockIndex(pxPath + ".tmp~", PrimaryIndex, keys, firsts, counts,
                            def.pxBlockSize ? def.pxBlockSize : def.blockSize, common, tableNameOf(def.path),
                            def.pxHeader);
            renames.emplace_back(pxPath + ".tmp~", pxPath);
        }
        for (std::size_t i = 0; i < def.indexes.size(); ++i)
            writeOneIndex(d, def.indexes[i], sec[i], renames);
        renameAll(renames);
    } catch (...) {
        removeAll(renames);
        throw;
    }
}

void writeSecondaryIndexes(const TableDef& def, const DataFile& data,
                           const std::vector<IndexDef>& which) {
    if (which.empty()) return;
    std::vector<SecondaryEntries> sec(which.size());
    const Header& h = data.header();
    const Collation order = def.collation();
    std::vector<unsigned char> buf;
    int block = h.firstBlock;
    std::uint32_t seq = 0;
    for (int guard = 0; block != 0; ++guard) {
        if (guard > h.fileBlocks)
            throw Error(ErrorKind::Damaged, "Il file " + data.path() + " è danneggiato (catena dei blocchi)",
                        "catena dei blocchi");
        const BlockInfo info = data.readBlock(block, buf);
        for (int s = 0; s < info.count; ++s) {
            const unsigned char* r = buf.data() + kBlockHeader + s * h.recordSize;
            for (std::size_t i = 0; i < which.size(); ++i)
                addEntry(sec[i], def, which[i], order, r, block, s * h.recordSize, seq);
            ++seq;
        }
        block = info.next;
    }
    std::vector<std::pair<std::string, std::string>> renames;
    try {
        for (std::size_t i = 0; i < which.size(); ++i) writeOneIndex(def, which[i], sec[i], renames);
        renameAll(renames);
    } catch (...) {
        removeAll(renames);
        throw;
    }
}

}  // namespace brivona::legacy::px
