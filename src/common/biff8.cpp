/*
 * Writes a BIFF8 .xls workbook without holding it in memory. The constructor opens a spool file
 * beside the target and starts the first sheet with its header row. Each addRow encodes cells as
 * records into a buffer, which is spilled to the spool, and starts a new sheet with its own header
 * row when rowsPerSheet is reached. finish() closes the last sheet and calls assemble(), which
 * measures every sheet, builds the workbook globals with their sheet offsets, and copies
 * everything into a compound file (header, Workbook stream, directory, allocation table) through
 * OutputFile. addRow after finish throws, and the destructor always removes the spool.
 */
#include "common/biff8.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "common/output_file.h"

namespace brivona::xls {

namespace {

// --- little-endian record building -------------------------------------------------

class Bytes {
public:
    void u8(std::uint8_t v) { data_.push_back(static_cast<char>(v)); }
    // Low byte first: 0x0809 is appended as the bytes 0x09, 0x08.
    void u16(std::uint16_t v) {
        const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
        data_.append(b, 2);
    }
    void u32(std::uint32_t v) {
        const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
        data_.append(b, 4);
    }
    // The IEEE bit pattern is copied with memcpy and written as two 32-bit halves, low half first,
    // which gives the eight little-endian bytes a NUMBER record holds.
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
        u32(static_cast<std::uint32_t>(bits >> 32));
    }
    void raw(std::string_view s) { data_.append(s); }
    void zeros(size_t n) { data_.append(n, '\0'); }
    // A record: type, length, then the body.
    void record(std::uint16_t type, const Bytes& body) {
        // The length field is 16 bits; the bodies built in this file stay small, the largest being
        // a LABEL of 6 + 3 + 255 × 2 = 519 bytes.
        u16(type);
        u16(static_cast<std::uint16_t>(body.size()));
        data_.append(body.data_);
    }
    // A record with an empty body, only type and a zero length, which is how EOF is written.
    void record(std::uint16_t type) { record(type, Bytes{}); }
    size_t size() const { return data_.size(); }
    const std::string& str() const { return data_; }
    void clear() { data_.clear(); }

private:
    std::string data_;
};

// Record types (BIFF8).
enum : std::uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodepage = 0x0042,
    kWindow1 = 0x003D,
    kDatemode = 0x0022,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundsheet = 0x0085,
    kDefcolwidth = 0x0055,
    kColinfo = 0x007D,
    kDimensions = 0x0200,
    kLabel = 0x0204,
    kRk = 0x027E,
    kNumber = 0x0203,
    kWindow2 = 0x023E,
};

// XF indexes: 0..14 style formats, 15 the default cell format (Arial),
// 16 the header cells (bold Arial, font 5: font index 4 does not exist).
constexpr std::uint16_t kXfDetail = 15;
constexpr std::uint16_t kXfHeader = 16;

// The BOF body shared by the globals and every worksheet; only the kind word differs between them.
Bytes bof(std::uint16_t kind) {
    Bytes b;
    b.u16(0x0600);  // BIFF8
    b.u16(kind);    // 0x0005 workbook globals, 0x0010 worksheet
    b.u16(0x0DBB);  // build
    b.u16(0x07CC);  // year
    b.u32(0x00000041);
    b.u32(0x00000006);
    return b;
}

Bytes font(bool bold) {
    Bytes b;
    b.u16(200);     // 10 points, in twentieths
    b.u16(bold ? 0x0001 : 0);  // bit 0: bold (readers of the older formats look here), no italic
    b.u16(0x7FFF);  // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0);  // no super/subscript
    b.u8(0);   // no underline
    b.u8(2);   // swiss family
    b.u8(0);   // ANSI character set
    b.u8(0);
    const std::string_view name = "Arial";
    // The name is a short string with a one-byte length, so it must stay under 256 bytes.
    b.u8(static_cast<std::uint8_t>(name.size()));
    b.u8(0);  // 8-bit characters
    b.raw(name);
    return b;
}

// The caller's attribute flag byte is written as given; globals passes 0, 0xF4 or 0x08.
Bytes xf(std::uint16_t fontIndex, bool style, std::uint8_t usedAttributes) {
    Bytes b;
    b.u16(fontIndex);
    b.u16(0);                        // "General" number format
    b.u16(style ? 0xFFF5 : 0x0001);  // locked; style XF without parent / cell XF of style 0
    b.u8(0x20);                      // bottom aligned
    b.u8(0);
    b.u8(0);
    b.u8(usedAttributes);
    b.u32(0);       // no borders
    b.u32(0);       // no fill
    b.u16(0x20C0);  // default pattern colours
    return b;
}

// offset is the position of the sheet's BOF within the Workbook stream; sheetName keeps names to
// 25 bytes plus the number, well within the one-byte length.
Bytes boundsheet(std::uint32_t offset, const std::string& name) {
    Bytes b;
    b.u32(offset);
    b.u16(0);  // visible worksheet
    b.u8(static_cast<std::uint8_t>(name.size()));
    b.u8(0);
    b.raw(name);
    return b;
}

// The workbook globals; the sheet offsets are positions in the stream.
std::string globals(const std::vector<std::string>& names, const std::vector<std::uint32_t>& offsets) {
    // Called twice by assemble, first with zero offsets to measure it and then with the real ones;
    // each offset is a fixed 32-bit field, so the size is the same both times.
    Bytes s;
    s.record(kBof, bof(0x0005));
    {
        Bytes b;
        b.u16(1200);  // UTF-16
        s.record(kCodepage, b);
    }
    {
        Bytes b;
        b.u16(0x0168);
        b.u16(0x001E);
        b.u16(0x3A5C);
        b.u16(0x23BE);
        b.u16(0x0038);
        b.u16(0);  // active sheet
        b.u16(0);  // first visible tab
        b.u16(1);  // selected sheets
        b.u16(0x0258);
        s.record(kWindow1, b);
    }
    {
        Bytes b;
        b.u16(0);  // 1900 date system
        s.record(kDatemode, b);
    }
    // The four plain fonts take indexes 0..3; with 4 skipped, the bold one is the font that XF 16
    // refers to as 5.
    for (int i = 0; i < 4; ++i) s.record(kFont, font(false));
    s.record(kFont, font(true));  // index 5
    // The order of these records is what gives XFs their indexes: XF 0, XF 1..14, then kXfDetail
    // with font 0 and kXfHeader with font 5.
    s.record(kXf, xf(0, true, 0));
    for (int i = 1; i < 15; ++i) s.record(kXf, xf(0, true, 0xF4));
    s.record(kXf, xf(0, false, 0));
    s.record(kXf, xf(5, false, 0x08));
    {
        Bytes b;
        b.u16(0x8000);  // built-in style of XF 0
        b.u8(0);        // "Normal"
        b.u8(0xFF);
        s.record(kStyle, b);
    }
    // One BOUNDSHEET per sheet in sheet order, offsets[i] pairing with names[i], so both vectors
    // must have the same length.
    for (size_t i = 0; i < names.size(); ++i) s.record(kBoundsheet, boundsheet(offsets[i], names[i]));
    s.record(kEof);
    return s.str();
}

// --- text ------------------------------------------------------------------------------

// UTF-8 to UTF-16 code units, at most `limit` of them (a pair is never cut);
// a byte that is not valid UTF-8 reads as U+FFFD.
void toUtf16(std::string_view s, size_t limit, size_t& characters, std::u16string& out) {
    // characters counts code points taken, so a surrogate pair adds 2 units but 1 character; the
    // caller uses that count for the column width.
    out.clear();
    characters = 0;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        size_t n = 1;
        // The lead byte sets the sequence length: 0xC3 gives n = 2, 0xE2 gives 3 and 0xF0 gives 4;
        // a continuation byte or 0xF8..0xFF as lead keeps n = 1 and U+FFFD.
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4;
        }
        if (n > 1) {
            bool ok = i + n <= s.size();
            // 0x7F >> n keeps the payload bits of the lead byte: for n = 2 the mask is 0x1F, so
            // 0xC3 gives 3, and continuation 0xA9 then gives 3 << 6 | 0x29 = 0xE9.
            char32_t v = c & (0x7F >> n);
            for (size_t k = 1; ok && k < n; ++k) {
                const unsigned char d = static_cast<unsigned char>(s[i + k]);
                if ((d & 0xC0) != 0x80) ok = false;
                v = (v << 6) | (d & 0x3F);
            }
            // A truncated sequence, a bad continuation byte, a value above U+10FFFF or a surrogate
            // code point rejects the whole sequence; only the lead byte is consumed, as U+FFFD,
            // and decoding resumes at the next byte.
            if (ok && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                cp = v;
            } else {
                n = 1;
            }
        }
        // The limit is checked before anything is written, so a pair that would not fit ends the
        // conversion instead of being split.
        const size_t units = cp > 0xFFFF ? 2 : 1;
        if (out.size() + units > limit) break;
        if (units == 2) {
            // Example: U+1F600 gives v = 0xF600, high unit 0xD800 + 0x3D = 0xD83D and low unit
            // 0xDC00 + 0x200 = 0xDE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        ++characters;
        i += n;
    }
}

// For text that is not plain ASCII, toUtf16 applies this limit to UTF-16 units; the ASCII path
// compares it with bytes.
constexpr size_t kMaxLabel = 255;  // characters of a LABEL record

// Characters of a number as the cell shows it (for the column width).
size_t numberWidth(double v) {
    // %.15g prints up to 15 significant digits, and its length is the width estimate: 3.25 gives
    // "3.25", width 4.
    char buf[40];
    const int n = std::snprintf(buf, sizeof buf, "%.15g", v);
    return n > 0 ? static_cast<size_t>(n) : 1;
}

// Decimal digits of a non-negative value, never less than 1: 0 gives 1 and 1234 gives 4.
size_t digits(std::int64_t v) {
    size_t n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// An RK integer keeps 30 bits, the value shifted left by 2 with flag bits below, so the range is
// -536870912 .. 536870911.
bool fitsRk(std::int64_t v) { return v >= -(std::int64_t{1} << 29) && v < (std::int64_t{1} << 29); }

// --- compound file -----------------------------------------------------------------------

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kFree = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD,
                        kDifatSector = 0xFFFFFFFC;
// A smaller stream would belong in the mini stream; assemble pads Workbook to at least this size,
// so no mini allocation table is needed.
constexpr std::uint32_t kMiniStreamCutoff = 4096;
// 128 four-byte entries fill one 512-byte sector.
constexpr std::uint32_t kFatEntries = kSector / 4;  // 128
// The header lists the first 109 allocation-table sectors; any beyond that are listed in DIFAT
// sectors.
constexpr std::uint32_t kHeaderDifat = 109;

// A 128-byte entry: 32 zero-padded UTF-16 name units, then the name length in bytes including the
// terminator ("Workbook" gives (8 + 1) × 2 = 18), type, colour, no siblings, child, start sector
// and size.
Bytes directoryEntry(std::u16string_view name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                     std::uint32_t size) {
    Bytes b;
    for (size_t i = 0; i < 32; ++i) b.u16(i < name.size() ? static_cast<std::uint16_t>(name[i]) : 0);
    b.u16(name.empty() ? 0 : static_cast<std::uint16_t>((name.size() + 1) * 2));
    b.u8(type);
    b.u8(1);  // black
    b.u32(kFree);
    b.u32(kFree);
    b.u32(child);
    b.zeros(16);  // class id
    b.u32(0);     // state bits
    b.zeros(16);  // creation and modification times
    b.u32(start);
    b.u32(size);
    b.u32(0);
    return b;
}

}  // namespace

// --- the writer -------------------------------------------------------------------------

struct WorkbookWriter::Impl {
    struct Sheet {
        // spoolStart and spoolEnd bracket the sheet's cell records in the spool, measured by
        // position(), so bytes still in the buffer count too.
        long long spoolStart = 0, spoolEnd = 0;
        long long rows = 0;             // detail rows
        std::vector<size_t> widths;     // longest text of each column, in characters
    };

    std::string path;
    std::vector<std::string> header;
    WorkbookOptions options;
    std::string spoolPath;
    std::FILE* spool = nullptr;
    // Bytes actually written to the spool; it grows only after a full write.
    long long spoolSize = 0;
    std::vector<Sheet> sheets;
    long long totalRows = 0;
    bool finished = false;
    Bytes buffer;  // cell records not yet in the spool

    // The errno value becomes the message of an OutputFileError that names the target path, not
    // the spool.
    void fail(int code) { throw OutputFileError(path, std::generic_category().message(code)); }

    // A short write throws before spoolSize moves, so position() stays the spool offset of the
    // next byte.
    void flush() {
        if (!buffer.size()) return;
        if (std::fwrite(buffer.str().data(), 1, buffer.size(), spool) != buffer.size()) fail(errno);
        spoolSize += static_cast<long long>(buffer.size());
        buffer.clear();
    }
    long long position() const { return spoolSize + static_cast<long long>(buffer.size()); }

    // A cell record written straight into the buffer: type, length, row,
    // column, format.
    void cellHead(std::uint16_t type, size_t bodySize, std::uint16_t row, std::uint16_t col, std::uint16_t xfIndex) {
        buffer.u16(type);
        buffer.u16(static_cast<std::uint16_t>(bodySize));
        buffer.u16(row);
        buffer.u16(col);
        buffer.u16(xfIndex);
    }

    // An empty text writes no cell at all, which leaves the cell blank and the width unchanged.
    void text(std::uint16_t row, std::uint16_t col, std::uint16_t xfIndex, std::string_view s, size_t& width) {
        if (s.empty()) return;
        // Plain ASCII (the usual case): the bytes are the 8-bit characters.
        if (s.size() <= kMaxLabel &&
            std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            // The body is 6 for the head fields, 3 for the 16-bit count and the flag byte 0 (one
            // byte per character), then the characters: "abc" gives 12.
            cellHead(kLabel, 6 + 3 + s.size(), row, col, xfIndex);
            buffer.u16(static_cast<std::uint16_t>(s.size()));
            buffer.u8(0);
            buffer.raw(s);
            width = std::max(width, s.size());
            return;
        }
        // Other text is converted and cut at 255 UTF-16 units. If every unit is at most 0xFF it is
        // still stored one byte per unit, otherwise two bytes each with flag 1: "città" has 5
        // units, so its body is 6 + 3 + 5 = 14 bytes.
        size_t characters = 0;
        toUtf16(s, kMaxLabel, characters, units);
        if (units.empty()) return;
        const bool wide = std::any_of(units.begin(), units.end(), [](char16_t c) { return c > 0xFF; });
        cellHead(kLabel, 6 + 3 + units.size() * (wide ? 2 : 1), row, col, xfIndex);
        buffer.u16(static_cast<std::uint16_t>(units.size()));
        buffer.u8(wide ? 1 : 0);
        for (char16_t c : units) {
            if (wide)
                buffer.u16(static_cast<std::uint16_t>(c));
            else
                buffer.u8(static_cast<std::uint8_t>(c));
        }
        // The width is counted in characters, so a surrogate pair counts once.
        width = std::max(width, characters);
    }

    // A value outside the RK range is written as a NUMBER record holding a double.
    void integer(std::uint16_t row, std::uint16_t col, std::int64_t v, size_t& width) {
        if (!fitsRk(v)) return decimal(row, col, static_cast<double>(v), width);
        cellHead(kRk, 10, row, col, kXfDetail);
        // Bit 1 set marks an integer and bit 0 clear means the value is not scaled by 100: 5
        // becomes 0x16.
        buffer.u32(static_cast<std::uint32_t>((v << 2) | 0x02));
        // One extra character for the minus sign: -42 gives 1 + 2 = 3. The RK range keeps the
        // negation from overflowing.
        width = std::max(width, static_cast<size_t>(v < 0) + digits(v < 0 ? -v : v));
    }

    void number(std::uint16_t row, std::uint16_t col, double v, size_t& width) {
        // NaN and infinities produce no cell.
        if (!std::isfinite(v)) return;
        // A whole value goes to RK when it fits: 7.0 becomes an RK integer, while 7.5 and 1e9
        // become NUMBER records. The 1e15 bound is checked before the cast to int64.
        if (v == std::floor(v) && std::fabs(v) < 1e15 && fitsRk(static_cast<std::int64_t>(v)))
            return integer(row, col, static_cast<std::int64_t>(v), width);
        decimal(row, col, v, width);
    }

    // The body is 6 head bytes plus the 8-byte double.
    void decimal(std::uint16_t row, std::uint16_t col, double v, size_t& width) {
        cellHead(kNumber, 14, row, col, kXfDetail);
        buffer.f64(v);
        width = std::max(width, numberWidth(v));
    }

    // The buffer is reused across cells so that each non-ASCII text does not allocate afresh.
    std::u16string units;  // the text of the cell in hand

    // Each sheet opens with the header in row 0 in the bold XF, so detail rows start at row 1;
    // column widths start from the header texts plus one.
    void startSheet() {
        Sheet s;
        s.spoolStart = position();
        s.widths.assign(header.size(), 0);
        for (size_t c = 0; c < header.size(); ++c) {
            text(0, static_cast<std::uint16_t>(c), kXfHeader, header[c], s.widths[c]);
            s.widths[c] += 1;  // bold text is a little wider
        }
        sheets.push_back(std::move(s));
    }

    void endSheet() { sheets.back().spoolEnd = position(); }

    // The option name is cut to 25 bytes and followed by the 1-based number, so "Dati" gives
    // "Dati1", "Dati2".
    std::string sheetName(size_t i) const { return options.sheetName.substr(0, 25) + std::to_string(i + 1); }

    // The records of a sheet before its cells.
    std::string sheetHead(const Sheet& s) const {
        Bytes out;
        out.record(kBof, bof(0x0010));
        {
            Bytes b;
            b.u16(8);
            out.record(kDefcolwidth, b);
        }
        for (size_t c = 0; c < s.widths.size(); ++c) {
            Bytes b;
            b.u16(static_cast<std::uint16_t>(c));
            b.u16(static_cast<std::uint16_t>(c));
            // The width is in 1/256 of a character: the longest text plus two, capped at 255
            // characters, so 10 characters give 12 × 256 = 3072.
            b.u16(static_cast<std::uint16_t>(std::min<size_t>(255, s.widths[c] + 2) * 256));
            b.u16(kXfDetail);
            b.u16(0);
            b.u16(0);
            out.record(kColinfo, b);
        }
        // DIMENSIONS gives first row 0 and one past the last row; rows + 1 counts the header row,
        // followed by columns 0 .. header count.
        Bytes d;
        d.u32(0);
        d.u32(static_cast<std::uint32_t>(s.rows + 1));
        d.u16(0);
        d.u16(static_cast<std::uint16_t>(s.widths.size()));
        d.u16(0);
        out.record(kDimensions, d);
        return out.str();
    }

    static std::string sheetTail(bool first) {
        Bytes out;
        Bytes w;
        w.u16(first ? 0x06B6 : 0x00B6);  // grid, headers, zeros, outline; the first sheet selected and active
        w.u16(0);                        // top row
        w.u16(0);                        // left column
        w.u32(0x00000040);               // grid colour: automatic
        w.u16(0);                        // page break preview zoom: default
        w.u16(0);                        // normal zoom: default
        w.u32(0);
        out.record(kWindow2, w);
        out.record(kEof);
        return out.str();
    }

    void assemble();
};

WorkbookWriter::WorkbookWriter(std::string path, std::vector<std::string> header, WorkbookOptions options)
    : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.path = std::move(path);
    m.header = std::move(header);
    m.options = std::move(options);
    // A rowsPerSheet outside 1..65535 falls back to 65535, because detail rows are numbered
    // 1..rowsPerSheet in a 16-bit field.
    if (m.options.rowsPerSheet < 1 || m.options.rowsPerSheet > 65535) m.options.rowsPerSheet = 65535;
    // BIFF8 sheets have 256 columns; any further header names are dropped here, and addRow drops
    // their cells.
    if (m.header.size() > 256) m.header.resize(256);
    m.spoolPath = m.path + ".spool.tmp";
    m.spool = std::fopen(m.spoolPath.c_str(), "w+b");
    if (!m.spool) m.fail(errno);
    // The first sheet and its header row exist from the start, so a workbook finished without rows
    // still has one sheet with the header.
    m.startSheet();
}

// The spool is removed whether or not finish ran.
WorkbookWriter::~WorkbookWriter() {
    if (impl_->spool) std::fclose(impl_->spool);
    std::remove(impl_->spoolPath.c_str());
}

void WorkbookWriter::addRow(std::span<const Cell> cells) {
    Impl& m = *impl_;
    if (m.finished) throw OutputFileError(m.path, "cartella di lavoro già chiusa");
    // A full sheet is closed and a new one started only when another row arrives, so the last
    // sheet is never empty.
    if (m.sheets.back().rows == m.options.rowsPerSheet) {
        m.endSheet();
        m.startSheet();
    }
    Impl::Sheet& s = m.sheets.back();
    const auto row = static_cast<std::uint16_t>(s.rows + 1);
    // Cells past the header's columns are ignored and missing ones stay blank; a cell holding none
    // of the three handled alternatives writes nothing.
    const size_t n = std::min(cells.size(), m.header.size());
    for (size_t c = 0; c < n; ++c) {
        const auto col = static_cast<std::uint16_t>(c);
        const Cell& cell = cells[c];
        if (const auto* t = std::get_if<std::string_view>(&cell))
            m.text(row, col, kXfDetail, *t, s.widths[c]);
        else if (const auto* i = std::get_if<std::int64_t>(&cell))
            m.integer(row, col, *i, s.widths[c]);
        else if (const auto* d = std::get_if<double>(&cell))
            m.number(row, col, *d, s.widths[c]);
    }
    ++s.rows;
    ++m.totalRows;
    // The buffer is spilled once it holds 256 KiB (1 << 18 bytes), which bounds memory whatever
    // the row count.
    if (m.buffer.size() >= (1u << 18)) m.flush();
}

// finished is set only after assemble returns.
void WorkbookWriter::finish() {
    Impl& m = *impl_;
    if (m.finished) return;
    m.endSheet();
    m.flush();
    // The spool must be flushed before assemble reads it back through the same FILE.
    if (std::fflush(m.spool) != 0) m.fail(errno);
    m.assemble();
    m.finished = true;
}

void WorkbookWriter::Impl::assemble() {
    // Sizes first: the globals hold the position of every sheet.
    std::vector<std::string> names, heads;
    std::vector<long long> sizes;
    for (size_t i = 0; i < sheets.size(); ++i) {
        names.push_back(sheetName(i));
        heads.push_back(sheetHead(sheets[i]));
        sizes.push_back(static_cast<long long>(heads.back().size()) + (sheets[i].spoolEnd - sheets[i].spoolStart) +
                        static_cast<long long>(sheetTail(i == 0).size()));
    }
    // The offsets do not change the globals' size, so the first sheet starts right after a
    // measured copy.
    const size_t globalsSize = globals(names, std::vector<std::uint32_t>(names.size(), 0)).size();
    std::vector<std::uint32_t> offsets;
    long long at = static_cast<long long>(globalsSize);
    for (long long size : sizes) {
        offsets.push_back(static_cast<std::uint32_t>(at));
        at += size;
    }
    // BOUNDSHEET offsets are 32-bit, so the stream is capped at 2^31 - 1 bytes.
    if (at > 0x7FFFFFFFLL) throw OutputFileError(path, "cartella di lavoro troppo grande per il formato .xls");
    const std::string head = globals(names, offsets);

    // The compound file: header, the stream "Workbook" (at least the
    // mini-stream cutoff, so that it lives in ordinary sectors), one
    // directory sector, the allocation table and its extension.
    const auto streamSize = static_cast<std::uint32_t>(std::max<long long>(at, kMiniStreamCutoff));
    const std::uint32_t streamSectors = (streamSize + kSector - 1) / kSector;
    const std::uint32_t directorySector = streamSectors;
    // The FAT and DIFAT sizes depend on the total sector count, which includes them, so the loop
    // grows them until they hold: 300 stream sectors give a total of 302, needing 3 FAT sectors,
    // and with them 304 still needs 3.
    std::uint32_t fatSectors = 1, difatSectors = 0;
    for (;;) {
        const std::uint32_t total = streamSectors + 1 + fatSectors + difatSectors;
        const std::uint32_t needFat = (total + kFatEntries - 1) / kFatEntries;
        // Each DIFAT sector lists 127 FAT sectors and uses its last entry as a link: 200 FAT
        // sectors need (200 - 109 + 126) / 127 = 1.
        const std::uint32_t needDifat =
            needFat > kHeaderDifat ? (needFat - kHeaderDifat + kFatEntries - 2) / (kFatEntries - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors) break;
        fatSectors = std::max(fatSectors, needFat);
        difatSectors = std::max(difatSectors, needDifat);
    }
    // Sector layout: the stream from sector 0, then the directory, the FAT sectors and the DIFAT
    // sectors.
    const std::uint32_t firstFat = directorySector + 1;
    const std::uint32_t firstDifat = firstFat + fatSectors;
    const std::uint32_t totalSectors = firstDifat + difatSectors;

    OutputFile out(path);
    {
        // The header is exactly 512 bytes: the fields here, then the first 109 FAT sector numbers,
        // with unused ones marked free.
        Bytes h;
        h.raw(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
        h.zeros(16);
        h.u16(0x003E);
        h.u16(0x0003);
        h.u16(0xFFFE);
        h.u16(9);  // 512-byte sectors
        h.u16(6);  // 64-byte mini sectors
        h.zeros(6);
        h.u32(0);  // directory sectors (version 3: not counted)
        h.u32(fatSectors);
        h.u32(directorySector);
        h.u32(0);
        h.u32(kMiniStreamCutoff);
        h.u32(kEndOfChain);  // no mini allocation table
        h.u32(0);
        h.u32(difatSectors ? firstDifat : kEndOfChain);
        h.u32(difatSectors);
        for (std::uint32_t i = 0; i < kHeaderDifat; ++i) h.u32(i < fatSectors ? firstFat + i : kFree);
        out.write(h.str());
    }

    // The stream.
    out.write(head);
    // Each sheet is copied in the order its offset was computed: its head, its cell records read
    // back from the spool in 1 MiB chunks, then its tail.
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < sheets.size(); ++i) {
        out.write(heads[i]);
        if (std::fseek(spool, static_cast<long>(sheets[i].spoolStart), SEEK_SET) != 0) fail(errno);
        long long left = sheets[i].spoolEnd - sheets[i].spoolStart;
        while (left > 0) {
            const size_t want = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(chunk.size())));
            const size_t got = std::fread(chunk.data(), 1, want, spool);
            if (got != want) fail(std::ferror(spool) ? errno : EIO);
            out.write(chunk.data(), got);
            left -= static_cast<long long>(got);
        }
        out.write(sheetTail(i == 0));
    }
    // Zero bytes up to the end of the stream's last sector, so the directory lands exactly at
    // sector streamSectors.
    out.write(std::string(static_cast<size_t>(streamSectors) * kSector - static_cast<size_t>(at), '\0'));

    // Directory: the root and the stream "Workbook".
    {
        // One sector of four 128-byte entries: the root (type 5) with child entry 1, the Workbook
        // stream (type 2) from sector 0, and two empty entries.
        Bytes d;
        d.raw(directoryEntry(u"Root Entry", 5, 1, kEndOfChain, 0).str());
        d.raw(directoryEntry(u"Workbook", 2, kFree, 0, streamSize).str());
        d.raw(directoryEntry(u"", 0, kFree, 0, 0).str());
        d.raw(directoryEntry(u"", 0, kFree, 0, 0).str());
        out.write(d.str());
    }

    // Allocation table, one sector at a time.
    auto fatEntry = [&](std::uint32_t sector) -> std::uint32_t {
        if (sector < streamSectors) return sector + 1 == streamSectors ? kEndOfChain : sector + 1;
        if (sector == directorySector) return kEndOfChain;
        if (sector < firstDifat) return kFatSector;
        if (sector < totalSectors) return kDifatSector;
        return kFree;
    };
    for (std::uint32_t f = 0; f < fatSectors; ++f) {
        Bytes s;
        for (std::uint32_t e = 0; e < kFatEntries; ++e) s.u32(fatEntry(f * kFatEntries + e));
        out.write(s.str());
    }
    // Its extension: the allocation sectors beyond the header's 109.
    for (std::uint32_t k = 0; k < difatSectors; ++k) {
        Bytes s;
        // The 127 FAT sector numbers that follow the header's 109 and the earlier DIFAT sectors,
        // then the link to the next DIFAT sector or end of chain.
        for (std::uint32_t e = 0; e < kFatEntries - 1; ++e) {
            const std::uint32_t index = kHeaderDifat + k * (kFatEntries - 1) + e;
            s.u32(index < fatSectors ? firstFat + index : kFree);
        }
        s.u32(k + 1 < difatSectors ? firstDifat + k + 1 : kEndOfChain);
        out.write(s.str());
    }
    out.commit();
}

// Detail rows across all sheets, header rows not counted.
long long WorkbookWriter::rows() const { return impl_->totalRows; }
int WorkbookWriter::sheets() const { return static_cast<int>(impl_->sheets.size()); }
const std::string& WorkbookWriter::path() const { return impl_->path; }

}  // namespace brivona::xls
