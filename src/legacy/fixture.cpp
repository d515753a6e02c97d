/*
 * Builds Paradox test tables from a plain-text description. parseFixtureDescription reads lines of
 * "table", "field", "index" and "row" commands into FixtureTable values, using parseFieldType for
 * each type code and splitRow/unescape for each row. writeFixtureTable then checks one table,
 * encodes its rows into raw records held in memory, sorts and checks keyed tables, and streams the
 * records to px::writeTable. It writes the .MB file itself when a blob field received a value.
 * Every failure is an Error naming the description line or the data row.
 */
#include "legacy/fixture.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "common/format.h"
#include "common/paths.h"
#include "common/text.h"
#include "legacy/files.h"
#include "legacy/values.h"

namespace fs = std::filesystem;

namespace brivona::legacy {

// The first character, in either case, picks the type, and the rest is a decimal size from 0 to
// 255: "A20" gives Alpha of size 20 and "#2" gives BCD of size 2.
FixtureField parseFieldType(const std::string& name, const std::string& code) {
    if (code.empty()) throw Error("Tipo mancante per il campo " + name);
    FixtureField f;
    f.name = name;
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    const char c = char(std::toupper(static_cast<unsigned char>(code[0])));
    const std::string rest = code.substr(1);
    int size = 0;
    if (!rest.empty()) {
        auto n = textToInt(rest);
        if (!n || *n < 0 || *n > 255) throw Error("Dimensione non valida per il campo " + name + ": " + code);
        size = int(*n);
    }
    switch (c) {
        case 'A': f.type = FieldType::Alpha; break;
        case 'D': f.type = FieldType::Date; break;
        case 'S': f.type = FieldType::Short; break;
        case 'I': f.type = FieldType::Long; break;
        case '+': f.type = FieldType::AutoInc; break;
        case 'N': f.type = FieldType::Number; break;
        case '$': f.type = FieldType::Currency; break;
        case '#': f.type = FieldType::BCD; break;
        case 'L': f.type = FieldType::Logical; break;
        case 'T': f.type = FieldType::Time; break;
        case '@': f.type = FieldType::Timestamp; break;
        case 'M': f.type = FieldType::Memo; break;
        case 'F': f.type = FieldType::FmtMemo; break;
        case 'B': f.type = FieldType::Blob; break;
        case 'O': f.type = FieldType::OLE; break;
        case 'G': f.type = FieldType::Graphic; break;
        case 'Y': f.type = FieldType::Bytes; break;
        default: throw Error("Tipo di campo sconosciuto per " + name + ": " + code);
    }
    // Alpha, Bytes and blob types need a size of at least 1, and blobs at most 240. BCD may omit
    // its size or go up to 32. Every other type must have no size, but "S0" still passes because a
    // size of 0 is never rejected.
    const bool sized = f.type == FieldType::Alpha || f.type == FieldType::Bytes || px::isBlobType(f.type);
    if (sized && size < 1) throw Error("Manca la dimensione del campo " + name + ": " + code);
    if (px::isBlobType(f.type) && size > 240) throw Error("Campo memo troppo lungo: " + name);
    if (f.type == FieldType::BCD && size > 32) throw Error("Troppi decimali per il campo " + name);
    if (!sized && f.type != FieldType::BCD && size) throw Error("Dimensione non ammessa per " + name + ": " + code);
    f.size = size;
    return f;
}

// Returns the full .DB path. All records are built in memory first, so sorting and the duplicate
// check see the whole table before anything is written.
std::string writeFixtureTable(const std::string& folder, const FixtureTable& t) {
    const std::string path = (fs::path(folder) / toNativePath(t.file)).string();
    if (t.fields.empty()) throw Error("La tabella " + t.file + " non ha campi");
    if (t.version < 3 || t.version > 12) throw Error("Versione non valida: " + std::to_string(t.version));
    // tables before 4.0 carry no code page: their text is in the default one
    const int codePage = t.version >= 5 ? t.codePage : px::legacyDefaultCodePage();
    if (!codePageSupported(codePage)) throw Error("Code page non supportata: " + std::to_string(codePage));
    // Blocks above 4096 bytes are accepted only for version 12 tables.
    if (!px::validBlockSize(t.blockSize) || (t.blockSize > 4096 && t.version < 12))
        throw Error("Dimensione dei blocchi non valida: " + std::to_string(t.blockSize));
    if (!px::sortOrderByName(t.sortOrder)) throw Error("Ordinamento sconosciuto: " + t.sortOrder);
    px::TableDef def;
    def.path = path;
    def.codePage = codePage;
    def.blockSize = t.blockSize;
    def.fileVersion = t.version;
    def.sortOrder = t.sortOrder;
    // Key fields must be a leading run: with K1 key, N, K2 key, the table throws at K2 because N
    // has already set keysDone.
    bool keysDone = false;
    for (const auto& f : t.fields) {
        if (f.key && keysDone) throw Error("I campi chiave devono essere i primi della tabella " + t.file);
        if (!f.key) keysDone = true;
        else ++def.keyFields;
        def.fields.push_back(px::makeField(f.name, f.type, f.size));
    }
    // layoutFields returns the record size, and a record must fit in one block after the block
    // header.
    const int recordSize = px::layoutFields(def.fields);
    if (recordSize > t.blockSize - px::kBlockHeader) throw Error("Record troppo lungo per la tabella " + t.file);
    // Composite indexes are numbered 0, 1, 2… in declaration order, so a 17th one throws.
    int composite = 0;
    for (const auto& ix : t.indexes) {
        px::IndexDef d;
        d.name = ix.name;
        for (const auto& fn : ix.fields) {
            int found = -1;
            // Field names match without regard to case. The loop does not stop, so when two fields
            // share a name the later one wins.
            for (std::size_t i = 0; i < t.fields.size(); ++i)
                if (equalsIgnoreCase(t.fields[i].name, fn)) found = int(i);
            if (found < 0) throw Error("Indice " + ix.name + ": campo sconosciuto " + fn);
            d.fields.push_back(found);
        }
        if (d.fields.empty()) throw Error("Indice " + ix.name + " senza campi");
        // The index's single descending flag is applied to every one of its fields.
        d.descending.assign(d.fields.size(), ix.descending);
        // An index on one field whose name equals that field's name is a plain single-field index.
        // Any other index, such as "ByCity = City" or one with two fields, is composite and takes
        // the next number.
        d.composite = d.fields.size() > 1 || !equalsIgnoreCase(ix.name, t.fields[std::size_t(d.fields[0])].name);
        if (d.composite) {
            if (composite > 15) throw Error("Troppi indici composti nella tabella " + t.file);
            d.number = composite++;
        }
        def.indexes.push_back(d);
    }

    // The scope object lives until the function returns, so every encodeField call below runs
    // under it.
    DecimalSeparatorScope comma(',');
    px::MemoWriter memo;
    bool hasBlob = false;
    std::vector<std::string> records;
    std::int64_t autoInc = 0;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const auto& row = t.rows[r];
        if (row.size() != t.fields.size())
            throw Error("Riga " + std::to_string(r + 1) + " della tabella " + t.file + ": " +
                        std::to_string(row.size()) + " valori invece di " + std::to_string(t.fields.size()));
        // Each record starts as zero bytes, so a Bytes cell left empty stays all zero.
        std::string rec(std::size_t(recordSize), '\0');
        auto* p = reinterpret_cast<unsigned char*>(rec.data());
        for (std::size_t i = 0; i < row.size(); ++i) {
            const px::FieldDesc& f = def.fields[i];
            try {
                if (px::isBlobType(f.info.type)) {
                    hasBlob = true;
                    // Only Memo and FmtMemo text is converted from UTF-8 to the table's code page.
                    // Blob, OLE and Graphic cells are stored byte for byte.
                    const bool text = f.info.type == FieldType::Memo || f.info.type == FieldType::FmtMemo;
                    memo.put(p + f.offset, f.length, text ? utf8ToCodePage(row[i], codePage) : row[i]);
                } else if (f.info.type == FieldType::Bytes) {
                    if (!row[i].empty()) encodeField(f, p, Bytes{row[i]}, codePage);
                } else if (f.info.type == FieldType::AutoInc && row[i].empty()) {
                    encodeField(f, p, autoInc + 1, codePage);
                    ++autoInc;
                } else {
                    encodeField(f, p, row[i], codePage);
                    if (f.info.type == FieldType::AutoInc)
                        autoInc = std::max(autoInc, px::decodeInt(p + f.offset, 4));
                }
            } catch (const Error& e) {
                throw Error("Riga " + std::to_string(r + 1) + " della tabella " + t.file + ": " + e.what());
            }
        }
        records.push_back(std::move(rec));
    }
    def.autoInc = std::int32_t(autoInc);
    // Keyed tables are ordered by the concatenated key bytes under the table's collation. After
    // sorting, equal neighbours mean a duplicate primary key, and the table is rejected. Each
    // comparison builds both keys again.
    if (def.keyFields > 0) {
        const px::Collation order = def.collation();
        auto key = [&](const std::string& rec) {
            std::string k;
            for (int i = 0; i < def.keyFields; ++i)
                px::appendKey(k, def.fields[std::size_t(i)], reinterpret_cast<const unsigned char*>(rec.data()),
                              order);
            return k;
        };
        std::stable_sort(records.begin(), records.end(),
                         [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
        for (std::size_t i = 1; i < records.size(); ++i)
            if (key(records[i]) == key(records[i - 1]))
                throw Error("Chiave duplicata nella tabella " + t.file);
    }
    fs::create_directories(fs::path(path).parent_path());
    std::size_t next = 0;
    // The callback copies out the sorted records one by one and returns false once next has passed
    // the last one, which gives writeTable the records in their final order.
    px::writeTable(def, [&](std::string& out) {
        if (next >= records.size()) return false;
        out = records[next++];
        return true;
    }, std::uint32_t(records.size()));
    // When the path has no '.', find_last_of returns npos and base is the whole path.
    const std::string base = path.substr(0, path.find_last_of('.'));
    const std::string mbPath = base + ".MB";
    // hasBlob is set only while encoding a row, so a table with blob fields but no rows gets no
    // .MB. The file is written beside its target and renamed into place.
    if (hasBlob) {
        px::writeWholeFile(mbPath + ".tmp~", memo.bytes());
        px::replaceFile(mbPath + ".tmp~", mbPath);
    }
    return path;
}

namespace {

std::string unescape(const std::string& s, std::size_t line) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size()) throw Error("Riga " + std::to_string(line) + ": '\\' finale");
        switch (s[i]) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '|': out += '|'; break;
            case '\\': out += '\\'; break;
            case 'x': {
                // After the 'x' there must be two more characters, so i + 2 has to be inside the
                // string.
                if (i + 2 >= s.size())
                    throw Error("Riga " + std::to_string(line) + ": \\x incompleto");
                const std::string hex = s.substr(i + 1, 2);
                if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                    !std::isxdigit(static_cast<unsigned char>(hex[1])))
                    throw Error("Riga " + std::to_string(line) + ": \\x non valido");
                out += char(std::stoi(hex, nullptr, 16));
                i += 2;
                break;
            }
            default:  // any other backslash is kept (folder names such as MOVORD\DDT)
                out += '\\';
                out += s[i];
        }
    }
    return out;
}

// A backslash and the character after it are copied together, so "\|" does not split a cell.
// Unescaping happens per cell after splitting. The result always has at least one cell, and "a||b"
// gives three cells with an empty middle one.
std::vector<std::string> splitRow(const std::string& s, std::size_t line) {
    std::vector<std::string> parts;
    std::string cur;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            cur += s[i];
            cur += s[++i];
        } else if (s[i] == '|') {
            parts.push_back(unescape(cur, line));
            cur.clear();
        } else {
            cur += s[i];
        }
    }
    parts.push_back(unescape(cur, line));
    return parts;
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

// Blank lines and lines starting with '#' are skipped, a trailing '\r' is dropped, and the first
// word, lower-cased, is the command. "table" opens a new table, and every other command applies to
// the most recent one.
std::vector<FixtureTable> parseFixtureDescription(const std::string& text) {
    std::vector<FixtureTable> tables;
    std::istringstream in(text);
    std::string raw;
    std::size_t lineNo = 0;
    // fail always throws, reporting the number of the line being read.
    auto fail = [&](const std::string& why) -> void {
        throw Error("Descrizione, riga " + std::to_string(lineNo) + ": " + why);
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const auto sp = line.find_first_of(" \t");
        const std::string cmd = toLower(line.substr(0, sp));
        const std::string rest = sp == std::string::npos ? "" : trim(line.substr(sp + 1));
        if (cmd == "table") {
            const auto w = words(rest);
            if (w.empty()) fail("manca il nome della tabella");
            FixtureTable t;
            t.file = w[0];
            // After the file name come name/value pairs, for example "table CLIENTI.DB version 7
            // blocksize 2048 sortorder ascii". Every value except sortorder must be an integer.
            for (std::size_t i = 1; i < w.size(); i += 2) {
                if (i + 1 >= w.size()) fail("manca il valore di " + w[i]);
                if (equalsIgnoreCase(w[i], "sortorder")) {
                    t.sortOrder = w[i + 1];
                    continue;
                }
                auto n = textToInt(w[i + 1]);
                if (!n) fail("valore non numerico per " + w[i]);
                if (equalsIgnoreCase(w[i], "codepage")) t.codePage = int(*n);
                else if (equalsIgnoreCase(w[i], "blocksize")) t.blockSize = int(*n);
                else if (equalsIgnoreCase(w[i], "version")) t.version = int(*n);
                else fail("opzione sconosciuta " + w[i]);
            }
            tables.push_back(std::move(t));
            continue;
        }
        if (tables.empty()) fail("'" + cmd + "' prima di 'table'");
        FixtureTable& t = tables.back();
        if (cmd == "field") {
            const auto w = words(rest);
            if (w.size() < 2 || w.size() > 3) fail("atteso: field NOME TIPO [key]");
            if (w.size() == 3 && !equalsIgnoreCase(w[2], "key")) fail("atteso 'key' invece di " + w[2]);
            try {
                FixtureField f = parseFieldType(w[0], w[1]);
                f.key = w.size() == 3;
                t.fields.push_back(f);
            } catch (const Error& e) {
                fail(e.what());
            }
        } else if (cmd == "index") {
            FixtureIndex ix;
            const auto eq = rest.find('=');
            if (eq == std::string::npos) {
                ix.name = trim(rest);
                ix.fields = {ix.name};
            } else {
                ix.name = trim(rest.substr(0, eq));
                std::string list = rest.substr(eq + 1);
                if (auto paren = list.find('('); paren != std::string::npos) list = list.substr(0, paren);
                // "index NAME = F1,F2 descending"
                const auto words_ = words(list);
                if (!words_.empty() && equalsIgnoreCase(words_.back(), "descending")) {
                    ix.descending = true;
                    // rfind cuts the list at the last "descending" word, leaving only the
                    // comma-separated field names.
                    list = list.substr(0, list.rfind(words_.back()));
                }
                for (const auto& f : split(list, ',')) {
                    const std::string n = trim(f);
                    if (!n.empty()) ix.fields.push_back(n);
                }
            }
            if (ix.name.empty() || ix.fields.empty()) fail("indice senza nome o campi");
            t.indexes.push_back(ix);
        } else if (cmd == "row") {
            // The body is taken from the raw line, not the trimmed one, so spaces inside and at
            // the end of cells are kept. at + 3 skips the three letters of "row", and then one
            // space or tab is removed.
            const std::size_t at = raw.find_first_not_of(" \t");
            std::string body = raw.substr(at + 3);
            if (!body.empty() && (body[0] == ' ' || body[0] == '\t')) body.erase(0, 1);
            t.rows.push_back(splitRow(body, lineNo));
        } else {
            fail("comando sconosciuto '" + cmd + "'");
        }
    }
    return tables;
}

}  // namespace brivona::legacy
