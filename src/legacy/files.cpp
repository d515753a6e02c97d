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
    if (fd < 0)
        throw Error("Impossibile aprire il file " + what + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error("Impossibile aprire il file " + what + ": non è un file");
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
        throw Error("Il file " + what_ + " è troncato o danneggiato");
    auto* p = static_cast<char*>(out);
    while (n > 0) {
        const ssize_t r = ::pread(fd_, p, n, off_t(offset));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Error("Errore di lettura del file " + what_ + ": " + std::strerror(errno));
        }
        if (r == 0) throw Error("Il file " + what_ + " è troncato");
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
    if (want < 0x58) throw Error("Il file " + what + " non è una tabella Paradox (troppo corto)");
    header_ = parseHeader(head, file_.size(), what);
}

BlockInfo DataFile::readBlock(int number, std::vector<unsigned char>& buf) const {
    const Header& h = header_;
    if (number < 1 || number > h.fileBlocks)
        throw Error("Il file " + file_.what() + " è danneggiato (blocco " +
                    std::to_string(number) + " inesistente)");
    buf.resize(std::size_t(h.blockSize));
    file_.read(blockOffset(number), buf.data(), buf.size());
    BlockInfo info;
    info.number = number;
    info.next = le16(buf.data());
    info.prev = le16(buf.data() + 2);
    const int add = std::int16_t(le16(buf.data() + 4));
    if (add < 0) {
        info.count = 0;
    } else {
        info.count = add / h.recordSize + 1;
        if (info.count * h.recordSize > h.blockSize - kBlockHeader)
            throw Error("Il file " + file_.what() + " è danneggiato (blocco " +
                        std::to_string(number) + " con troppi record)");
    }
    if (info.next > h.fileBlocks)
        throw Error("Il file " + file_.what() + " è danneggiato (catena dei blocchi)");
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
    if (head[0] != 0) throw Error("Il file " + what + " non è un file memo Paradox valido");
}

std::string MemoFile::read(const unsigned char* leader, int length) const {
    const unsigned char* tail = leader + length - kBlobLeaderTail;
    const std::uint32_t where = le32(tail);
    const std::uint32_t size = le32(tail + 4);
    const int prefix = length - kBlobLeaderTail;
    if (size == 0) return {};
    if (where == 0) {
        if (size > std::uint32_t(prefix))
            throw Error("Campo memo danneggiato (dati oltre il record e nessun file memo)");
        return std::string(reinterpret_cast<const char*>(leader), size);
    }
    if (!file_.isOpen()) throw Error("File memo (.MB) della tabella non trovato");
    const std::uint64_t block = where & 0xFFFFFF00u;
    const int index = int(where & 0xFF);
    if (size > 64u * 1024 * 1024) throw Error("Campo memo danneggiato (lunghezza non valida)");
    unsigned char h[12];
    file_.read(block, h, sizeof h);
    std::string out(size, '\0');
    if (index == 0xFF) {
        if (h[0] != 2) throw Error("File memo " + file_.what() + " danneggiato (tipo di blocco)");
        const std::uint64_t room = std::uint64_t(le16(h + 1)) * kMbBlock;
        if (room < 9 || size > room - 9)
            throw Error("File memo " + file_.what() + " danneggiato (lunghezza)");
        file_.read(block + 9, out.data(), size);
        return out;
    }
    if (h[0] != 3 || index >= kSubEntries)
        throw Error("File memo " + file_.what() + " danneggiato (blocco condiviso)");
    unsigned char e[5];
    file_.read(block + 12 + std::uint64_t(index) * 5, e, 5);
    const std::uint32_t off = std::uint32_t(e[0]) * kSubUnit;
    const std::uint32_t units = e[1];
    if (off == 0 || units == 0 || size > units * kSubUnit || off + size > kMbBlock)
        throw Error("File memo " + file_.what() + " danneggiato (voce del blocco)");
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

void appendKey(std::string& out, const FieldDesc& f, const unsigned char* record, bool caseless) {
    const char* p = reinterpret_cast<const char*>(record + f.offset);
    if (caseless && f.info.type == FieldType::Alpha) {
        for (int i = 0; i < f.length; ++i) {
            char c = p[i];
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            out.push_back(c);
        }
    } else {
        out.append(p, std::size_t(f.length));
    }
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
        if (blocks_ >= 0xFFFF) throw Error("Tabella troppo grande");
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

// A .PX / .Ynn file over the blocks of a data file: one entry per block with
// the key of its first record, its block number and its record count.
void writeBlockIndex(const std::string& path, int fileType, const std::vector<FieldDesc>& keys,
                     const std::vector<std::string>& firsts, const std::vector<int>& counts,
                     int blockSize, int codePage, const std::string& tableName) {
    std::vector<FieldDesc> kf = keys;
    const int keySize = layoutFields(kf);
    const int recordSize = keySize + 6;
    HeaderSpec layout;
    layout.fileType = fileType;
    layout.blockSize = blockSize;
    layout.withNames = false;
    layout.fields = kf;
    layout.codePage = codePage;
    layout.tableName = tableName;
    layout.recordSizeOverride = recordSize;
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

struct SecondaryEntries {
    std::string arena;
    struct Entry {
        std::uint32_t offset;
        std::uint32_t keyLen;
        std::uint32_t pkLen;
        std::uint32_t block;
        std::uint32_t seq;
    };
    std::vector<Entry> entries;
};

// Writes .Xnn/.Ynn of one index from the (key, primary key, block) entries.
void writeOneIndex(const TableDef& def, const IndexDef& index, SecondaryEntries& se,
                   std::vector<std::pair<std::string, std::string>>& renames) {
    std::stable_sort(se.entries.begin(), se.entries.end(), [&](const auto& a, const auto& b) {
        const int c = std::memcmp(se.arena.data() + a.offset, se.arena.data() + b.offset,
                                  std::min(a.keyLen, b.keyLen));
        if (c != 0) return c < 0;
        return a.seq < b.seq;
    });
    std::vector<FieldDesc> xf;
    for (int f : index.fields) xf.push_back(def.fields[std::size_t(f)]);
    const std::size_t indexFieldCount = xf.size();
    for (int i = 0; i < def.keyFields; ++i) xf.push_back(def.fields[std::size_t(i)]);
    xf.push_back(makeField("Hint", FieldType::Short, 0));
    const int recordSize = layoutFields(xf);

    HeaderSpec layout;
    layout.fileType = index.composite ? CompositeX : SecondaryX;
    layout.blockSize = def.blockSize;
    layout.fields = xf;
    layout.primaryKeyFields = int(xf.size()) - 1;
    layout.indexFieldNumber = index.composite ? 0 : index.fields.at(0) + 1;
    layout.codePage = def.codePage;
    layout.tableName = index.composite ? index.name : tableNameOf(def.path);
    const std::string probe = buildHeader(layout);
    const std::string base = baseWithoutExtension(def.path);
    const std::string xPath = base + "." + indexExtension(index, 'X');
    const std::string yPath = base + "." + indexExtension(index, 'Y');
    BlockWriter w(xPath + ".tmp~", int(probe.size()), def.blockSize, recordSize);
    std::string rec(std::size_t(recordSize), '\0');
    for (const auto& e : se.entries) {
        std::memcpy(rec.data(), se.arena.data() + e.offset, e.keyLen + e.pkLen);
        encodeInt(reinterpret_cast<unsigned char*>(rec.data()) + recordSize - 2, 2, e.block);
        w.add(rec);
    }
    layout.numRecords = w.records();
    layout.fileBlocks = w.blocks();
    w.finish(buildHeader(layout));
    std::vector<std::string> firsts = w.firsts();
    std::vector<int> counts = w.counts();
    std::vector<FieldDesc> keys(xf.begin(), xf.end() - 1);
    layoutFields(keys);
    (void)indexFieldCount;
    writeBlockIndex(yPath + ".tmp~", index.composite ? CompositeY : SecondaryY, keys, firsts,
                    counts, def.blockSize, def.codePage, layout.tableName);
    renames.emplace_back(xPath + ".tmp~", xPath);
    renames.emplace_back(yPath + ".tmp~", yPath);
}

void addEntry(SecondaryEntries& se, const TableDef& def, const IndexDef& index,
              const unsigned char* record, int block, std::uint32_t seq) {
    SecondaryEntries::Entry e{};
    e.offset = std::uint32_t(se.arena.size());
    for (int f : index.fields) se.arena.append(reinterpret_cast<const char*>(record) +
                                                    def.fields[std::size_t(f)].offset,
                                                std::size_t(def.fields[std::size_t(f)].length));
    e.keyLen = std::uint32_t(se.arena.size() - e.offset);
    for (int i = 0; i < def.keyFields; ++i)
        se.arena.append(reinterpret_cast<const char*>(record) + def.fields[std::size_t(i)].offset,
                        std::size_t(def.fields[std::size_t(i)].length));
    e.pkLen = std::uint32_t(se.arena.size() - e.offset - e.keyLen);
    e.block = std::uint32_t(block);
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
    std::vector<FieldDesc> fields = def.fields;
    const int recordSize = layoutFields(fields);
    TableDef d = def;
    d.fields = fields;
    HeaderSpec layout;
    layout.fileType = def.keyFields > 0 ? KeyedData : UnkeyedData;
    layout.blockSize = def.blockSize;
    layout.fields = fields;
    layout.primaryKeyFields = def.keyFields;
    layout.codePage = def.codePage;
    layout.autoInc = def.autoInc;
    layout.tableName = tableNameOf(def.path);
    layout.numRecords = recordCount;
    const std::string probe = buildHeader(layout);

    std::vector<std::pair<std::string, std::string>> renames;
    try {
        std::vector<SecondaryEntries> sec(def.indexes.size());
        BlockWriter w(def.path + ".tmp~", int(probe.size()), def.blockSize, recordSize);
        std::string rec;
        std::uint32_t seq = 0;
        while (next(rec)) {
            if (rec.size() != std::size_t(recordSize)) throw Error("Record di lunghezza errata");
            const int block = w.add(rec);
            const auto* r = reinterpret_cast<const unsigned char*>(rec.data());
            for (std::size_t i = 0; i < def.indexes.size(); ++i)
                addEntry(sec[i], d, def.indexes[i], r, block, seq);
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
            writeBlockIndex(pxPath + ".tmp~", PrimaryIndex, keys, firsts, counts, def.blockSize,
                            def.codePage, tableNameOf(def.path));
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
    std::vector<unsigned char> buf;
    int block = h.firstBlock;
    std::uint32_t seq = 0;
    for (int guard = 0; block != 0; ++guard) {
        if (guard > h.fileBlocks) throw Error("Il file " + data.path() + " è danneggiato (catena dei blocchi)");
        const BlockInfo info = data.readBlock(block, buf);
        for (int s = 0; s < info.count; ++s) {
            const unsigned char* r = buf.data() + kBlockHeader + s * h.recordSize;
            for (std::size_t i = 0; i < which.size(); ++i) addEntry(sec[i], def, which[i], r, block, seq);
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
