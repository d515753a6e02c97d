// The PDF of a delivery note on libharu: A4 portrait, Helvetica in the
// Windows Western encoding. The first page carries the header, the customer,
// the destination and the transport; the lines follow in a table whose
// heading repeats on every page; the totals, the notes and the signatures
// close the last page.
#include <hpdf.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/output_file.h"
#include "common/text.h"
#include "docf/delivery_note.h"

namespace brivona::docf {

namespace {

constexpr float kPageWidth = 595.28f, kPageHeight = 841.89f;
constexpr float kMargin = 36.0f;
// The right margin's x: 595.28 - 36 = 559.28 points.
constexpr float kRight = kPageWidth - kMargin;
constexpr float kRowHeight = 14.0f;
constexpr float kBottom = 60.0f;       // lowest line of a table row
constexpr float kClosingSpace = 75.0f;  // totals, notes and signatures under the last row

// The first error libharu reports, kept until check() turns it into an exception.
struct Failure {
    HPDF_STATUS code = HPDF_OK;
    HPDF_STATUS detail = 0;
};

void onError(HPDF_STATUS code, HPDF_STATUS detail, void* data) {
    auto* f = static_cast<Failure*>(data);
    // Only the first error is kept; later ones do not overwrite it.
    if (f->code == HPDF_OK) {
        f->code = code;
        f->detail = detail;
    }
}

// An empty optional prints as a blank cell, never as "0".
std::string amount(const std::optional<double>& v) { return v ? formatFloat("#,##0.00", *v) : std::string(); }
std::string quantity(const std::optional<double>& v) { return v ? formatFloat("#,##0.###", *v) : std::string(); }
std::string date(const std::optional<Date>& d) { return d ? dateToText(*d) : std::string(); }

// The PDF document and the drawing primitives the layout uses.
class Canvas {
public:
    // failure_ is declared before doc_, so it exists when HPDF_New receives its address for
    // onError.
    Canvas() : doc_(HPDF_New(onError, &failure_)) {
        // Throwing from the constructor skips the destructor, so HPDF_Free never receives a null
        // document.
        if (!doc_) throw std::runtime_error("impossibile creare il documento PDF");
        HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
        regular_ = HPDF_GetFont(doc_, "Helvetica", "WinAnsiEncoding");
        bold_ = HPDF_GetFont(doc_, "Helvetica-Bold", "WinAnsiEncoding");
        // Checked after the font lookups, so a missing font throws here.
        check();
    }
    // Copying is deleted, so two canvases never free the same document.
    ~Canvas() { HPDF_Free(doc_); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void info(const std::string& title, const std::string& author) {
        // Converted to Windows-1252 like the page text.
        HPDF_SetInfoAttr(doc_, HPDF_INFO_TITLE, utf8ToCp1252(title).c_str());
        HPDF_SetInfoAttr(doc_, HPDF_INFO_AUTHOR, utf8ToCp1252(author).c_str());
        HPDF_SetInfoAttr(doc_, HPDF_INFO_CREATOR, "Brivona DocF");
    }

    void newPage() {
        page_ = HPDF_AddPage(doc_);
        // Every page is kept, so footers can be drawn on each once the count is known.
        pages_.push_back(page_);
        HPDF_Page_SetSize(page_, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        HPDF_Page_SetLineWidth(page_, 0.6f);
        check();
    }

    int pages() const { return static_cast<int>(pages_.size()); }
    // i must lie in 0..pages()-1.
    void usePage(int i) { page_ = pages_[static_cast<size_t>(i)]; }

    float width(const std::string& cp1252, float size, bool bold) {
        // The font is set first because TextWidth measures with the page's current font; the text
        // must already be Windows-1252.
        HPDF_Page_SetFontAndSize(page_, bold ? bold_ : regular_, size);
        return HPDF_Page_TextWidth(page_, cp1252.c_str());
    }

    // Text (UTF-8) at x, y; cut with "..." to fit `maxWidth` when given;
    // aligned right on x when `right`.
    void text(float x, float y, const std::string& utf8, float size = 9, bool bold = false, float maxWidth = 0,
              bool right = false) {
        // Converted first, so measuring and drawing use the same bytes.
        std::string s = utf8ToCp1252(utf8);
        if (s.empty()) return;
        if (maxWidth > 0 && width(s, size, bold) > maxWidth) {
            const std::string ellipsis = "\x85";
            while (!s.empty() && width(s + ellipsis, size, bold) > maxWidth) s.pop_back();
            s += ellipsis;
        }
        // Measured after cutting, so right alignment uses the drawn width: w = 30 at x = 100
        // starts at 70.
        const float w = width(s, size, bold);
        HPDF_Page_BeginText(page_);
        HPDF_Page_SetFontAndSize(page_, bold ? bold_ : regular_, size);
        HPDF_Page_TextOut(page_, right ? x - w : x, y, s.c_str());
        HPDF_Page_EndText(page_);
    }

    void box(float x, float y, float w, float h, bool shaded = false) {
        if (shaded) {
            // Filled grey and stroked, then the fill is reset to black so later text is not grey.
            HPDF_Page_SetGrayFill(page_, 0.9f);
            HPDF_Page_Rectangle(page_, x, y, w, h);
            HPDF_Page_FillStroke(page_);
            HPDF_Page_SetGrayFill(page_, 0.0f);
        } else {
            HPDF_Page_Rectangle(page_, x, y, w, h);
            HPDF_Page_Stroke(page_);
        }
    }

    void line(float x1, float y1, float x2, float y2) {
        HPDF_Page_MoveTo(page_, x1, y1);
        HPDF_Page_LineTo(page_, x2, y2);
        HPDF_Page_Stroke(page_);
    }

    // The whole document as bytes.
    std::string bytes() {
        // Writes the document into libharu's memory stream; check raises any error from writing.
        HPDF_SaveToStream(doc_);
        check();
        std::string out;
        std::vector<HPDF_BYTE> chunk(1 << 16);
        // Rewinds the stream so reading starts at its first byte.
        HPDF_ResetStream(doc_);
        for (;;) {
            HPDF_UINT32 size = static_cast<HPDF_UINT32>(chunk.size());
            // size goes in as the chunk's capacity and comes back as the bytes read; they are
            // appended before the status test, so the final chunk read at end of stream is kept.
            const HPDF_STATUS st = HPDF_ReadFromStream(doc_, chunk.data(), &size);
            out.append(reinterpret_cast<const char*>(chunk.data()), size);
            if (st == HPDF_STREAM_EOF) break;
            if (st != HPDF_OK) {
                // Raises the recorded libharu error when there is one, otherwise the generic
                // message below.
                check();
                throw std::runtime_error("lettura del documento PDF non riuscita");
            }
        }
        return out;
    }

    void check() {
        // The failure is not cleared, so every later check throws again.
        if (failure_.code == HPDF_OK) return;
        char buf[64];
        std::snprintf(buf, sizeof buf, "errore della libreria PDF 0x%04X (%u)", static_cast<unsigned>(failure_.code),
                      static_cast<unsigned>(failure_.detail));
        throw std::runtime_error(buf);
    }

private:
    Failure failure_;
    HPDF_Doc doc_;
    HPDF_Font regular_ = nullptr, bold_ = nullptr;
    HPDF_Page page_ = nullptr;
    std::vector<HPDF_Page> pages_;
};

// Columns of the lines table: heading, left edge, width, aligned right.
struct Column {
    const char* heading;
    float x, width;
    bool right;
};
// Left edges add up from the margin: 80 + 215 + 30 + 60 + 55 + 32 + 51.28 = 523.28 = kRight -
// kMargin. The order matches lineCells.
const Column kColumns[] = {
    {"Codice", kMargin, 80, false},         {"Descrizione", kMargin + 80, 215, false},
    {"U.M.", kMargin + 295, 30, false},     {"Quantità", kMargin + 325, 60, true},
    {"Prezzo", kMargin + 385, 55, true},    {"Sc. %", kMargin + 440, 32, true},
    {"Importo", kMargin + 472, 51.28f, true},
};

std::vector<std::string> lineCells(const DeliveryNoteLine& l) {
    // A missing or zero discount leaves its cell blank.
    return {l.article,        l.description,    l.unit, quantity(l.quantity), amount(l.price),
            l.discount && *l.discount != 0 ? quantity(l.discount) : std::string(), amount(l.amount)};
}

void tableHeading(Canvas& c, float y) {
    // The shaded band runs from y - 4 to y + 10, so the heading baseline sits 4 points above its
    // bottom.
    c.box(kMargin, y - 4, kRight - kMargin, kRowHeight, true);
    for (const Column& col : kColumns)
        c.text(col.right ? col.x + col.width - 3 : col.x + 3, y, col.heading, 8, true, 0, col.right);
}

// A labelled field of the transport grid.
void field(Canvas& c, float x, float y, float w, const char* label, const std::string& value) {
    // A 26-point box: small label near the top, the value near the bottom cut to the box width
    // minus 6.
    c.box(x, y, w, 26);
    c.text(x + 3, y + 17, label, 6.5f);
    c.text(x + 3, y + 5, value, 9, false, w - 6);
}

std::string joinNonEmpty(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (const auto& p : parts) {
        // Empty parts are skipped so no separator doubles: {"", "Milano", "(MI)"} gives "Milano
        // (MI)".
        if (p.empty()) continue;
        if (!out.empty()) out += sep;
        out += p;
    }
    return out;
}

// Header, customer, destination and transport; returns where the table starts.
float firstPageHead(Canvas& c, const DeliveryNote& n) {
    float y = kPageHeight - kMargin - 14;
    // The company name is cut at 260 points so it stays clear of the title aligned on the right.
    c.text(kMargin, y, n.company, 14, true, 260);
    c.text(kRight, y, "DOCUMENTO DI TRASPORTO", 14, true, 0, true);
    y -= 18;
    c.text(kRight, y, "N. " + n.number + " del " + date(n.date), 11, true, 0, true);
    y -= 13;
    if (!n.series.empty()) c.text(kRight, y, "Serie " + n.series, 8, false, 0, true);

    // Customer and destination.
    y -= 18;
    // Two boxes of (523.28 - 10) / 2 = 256.64 points with a 10-point gap.
    const float boxTop = y, boxHeight = 78, half = (kRight - kMargin - 10) / 2;
    c.box(kMargin, boxTop - boxHeight, half, boxHeight);
    c.box(kMargin + half + 10, boxTop - boxHeight, half, boxHeight);
    c.text(kMargin + 4, boxTop - 11, "Destinatario", 7, true);
    c.text(kMargin + half + 14, boxTop - 11, "Luogo di destinazione", 7, true);
    auto place = [](const std::string& postCode, const std::string& city, const std::string& province) {
        return joinNonEmpty({postCode, city, province.empty() ? "" : "(" + province + ")"}, " ");
    };
    const std::vector<std::string> customer = {
        n.customerName, n.customerAddress, place(n.customerPostCode, n.customerCity, n.customerProvince),
        joinNonEmpty({n.customerCode.empty() ? "" : "Cod. " + n.customerCode,
                      n.customerVat.empty() ? "" : "P.IVA " + n.customerVat},
                     "  ")};
    std::vector<std::string> dest = {n.destName, n.destAddress, place(n.destPostCode, n.destCity, n.destProvince)};
    // With every destination part empty the box reads "Come destinatario".
    if (joinNonEmpty(dest, "").empty()) dest = {"Come destinatario"};
    // Lines run 12 points apart from 26 below the box top, so the fourth sits 62 down inside the
    // 78-point box; the first is bold at 10 points.
    for (size_t i = 0; i < customer.size(); ++i)
        c.text(kMargin + 4, boxTop - 26 - 12 * float(i), customer[i], i == 0 ? 10 : 9, i == 0, half - 8);
    for (size_t i = 0; i < dest.size(); ++i)
        c.text(kMargin + half + 14, boxTop - 26 - 12 * float(i), dest[i], i == 0 ? 10 : 9, i == 0, half - 8);

    // Transport.
    y = boxTop - boxHeight - 34;
    // Four fields of 523.28 / 4 = 130.82 points per grid row.
    const float w = (kRight - kMargin) / 4;
    field(c, kMargin, y, w, "Causale del trasporto", n.reason);
    field(c, kMargin + w, y, w, "Porto", n.carriage);
    field(c, kMargin + 2 * w, y, w, "Trasporto a cura", n.transportBy);
    field(c, kMargin + 3 * w, y, w, "Vettore", n.carrier);
    y -= 26;
    field(c, kMargin, y, w, "Aspetto dei beni", n.goodsAspect);
    field(c, kMargin + w, y, w, "Colli", quantity(n.packages));
    field(c, kMargin + 2 * w, y, w, "Peso (kg)", quantity(n.weight));
    field(c, kMargin + 3 * w, y, w, "Inizio trasporto", date(n.transportStart));
    // The table heading's baseline is 24 points under the grid's bottom row.
    return y - 24;
}

void footer(Canvas& c, const DeliveryNote& n, int page, int pages) {
    // At y = 30, below kBottom, so a footer never meets a table row.
    c.text(kMargin, 30, "DDT N. " + n.number + " del " + date(n.date), 7);
    c.text(kRight, 30, "Pagina " + std::to_string(page) + " di " + std::to_string(pages), 7, false, 0, true);
}

// Totals, notes and signatures under the last row.
void closing(Canvas& c, const DeliveryNote& n, float y) {
    double totalQuantity = 0, totalAmount = 0;
    bool anyAmount = false;
    for (const auto& l : n.lines) {
        // A missing quantity counts as 0.
        totalQuantity += l.quantity.value_or(0);
        if (l.amount) {
            totalAmount += *l.amount;
            anyAmount = true;
        }
    }
    std::optional<double> taxable = n.taxable;
    // The note's own taxable total wins; the sum of line amounts stands in only when at least one
    // line has an amount, otherwise no taxable total is printed.
    if (!taxable && anyAmount) taxable = totalAmount;
    c.line(kMargin, y + 10, kRight, y + 10);
    y -= 6;
    c.text(kMargin + 3, y, "Righe: " + std::to_string(n.lines.size()), 9);
    // Ends on the Quantità column's right edge: 36 + 325 + 60 - 3 = 418.
    c.text(kColumns[3].x + kColumns[3].width - 3, y, "Totale quantità  " + quantity(totalQuantity), 9, true, 0, true);
    if (taxable) c.text(kRight - 3, y, "Totale imponibile  " + amount(taxable), 9, true, 0, true);
    y -= 22;
    if (!n.notes.empty()) {
        c.text(kMargin, y, "Note:", 8, true);
        c.text(kMargin + 30, y, n.notes, 8, false, kRight - kMargin - 30);
        y -= 18;
    }
    // Three signature boxes of (523.28 - 20) / 3 ≈ 167.76 points, 10 apart.
    const float w = (kRight - kMargin - 20) / 3;
    const char* const signatures[] = {"Firma del conducente", "Firma del vettore", "Firma del destinatario"};
    for (int i = 0; i < 3; ++i) {
        const float x = kMargin + float(i) * (w + 10);
        c.box(x, y - 40, w, 40);
        c.text(x + 3, y - 9, signatures[i], 6.5f);
    }
}

}  // namespace

void writeDeliveryNotePdf(const DeliveryNote& note, const std::string& path) {
    Canvas c;
    c.info("DDT " + note.number, note.company);

    // Later pages start their table where the first page's header starts.
    const float otherTop = kPageHeight - kMargin - 14;
    c.newPage();
    float y = firstPageHead(c, note);
    tableHeading(c, y);
    // The first row's baseline is 16 points under the heading's.
    y -= kRowHeight + 2;
    for (const auto& line : note.lines) {
        // Checked before each row is drawn, so no row starts below kBottom, and each new page
        // repeats the heading.
        if (y < kBottom) {  // next page, heading repeated
            c.newPage();
            y = otherTop;
            tableHeading(c, y);
            y -= kRowHeight + 2;
        }
        const auto cells = lineCells(line);
        for (size_t i = 0; i < cells.size(); ++i) {
            const Column& col = kColumns[i];
            c.text(col.right ? col.x + col.width - 3 : col.x + 3, y, cells[i], 8.5f, false, col.width - 6,
                   col.right);
        }
        y -= kRowHeight;
    }
    // The closing needs 75 points under the last row; when they are not there it goes on a fresh
    // page.
    if (y < kBottom + kClosingSpace) {
        c.newPage();
        y = otherTop;
    }
    closing(c, note, y);
    // Footers once the number of pages is known.
    for (int p = 0; p < c.pages(); ++p) {
        c.usePage(p);
        footer(c, note, p + 1, c.pages());
    }
    // Errors raised while drawing surface here, before any output is produced.
    c.check();

    const std::string bytes = c.bytes();
    // The output file is opened only once the whole PDF is in memory, so a drawing or saving
    // failure never touches the file.
    OutputFile out(path);
    out.write(bytes);
    out.commit();
}

}  // namespace brivona::docf
