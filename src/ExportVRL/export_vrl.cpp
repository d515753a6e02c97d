#include "ExportVRL/export_vrl.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

#include "ExportVRL/document_library.h"
#include "common/biff8.h"
#include "common/format.h"
#include "common/output_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "docf/docf_api.h"
#include "firebird/firebird.h"
#include "session/tabx.h"

namespace brivona::exportvrl {

namespace {

// The delivery notes of a day and a series, in the order their PDFs are
// made, and their article lines with customer and delivery terms.
const char* const kDeliveryNotesSql =
    "SELECT ID,DATADOCUMENTO,NDOCUMENTO FROM DDT\n"
    "WHERE (LINEA=?)\n"
    "AND(DATADOCUMENTO=?)\n"
    "ORDER BY ID";
const char* const kArticleLinesSql =
    "SELECT D.ID,D.NDOCUMENTO,D.DATADOCUMENTO,D.CODICECLIENTE,\n"
    "C.RAGSOC,C.CITTA,C.PROVINCIA,R.CODICEARTICOLO,\n"
    "R.QUANTITAINCIFRE,P.DESCRIZIONE AS PORTODESCR\n"
    "FROM DDT D LEFT JOIN RIGHEDDT R ON\n"
    "(D.ID=R.CODICEDOCUMENTO)\n"
    "LEFT JOIN CLIENTI C ON\n"
    "(D.CODICECLIENTE=C.CODICE)\n"
    "LEFT JOIN PORTO P ON\n"
    "(D.PORTO=P.CODICE)\n"
    "WHERE (D.LINEA=?)\n"
    "AND(DATADOCUMENTO=?)\n"
    "AND(R.CODICEARTICOLO IS NOT NULL)\n"
    "AND(R.CODICEARTICOLO<>'')\n"
    "ORDER BY D.DATADOCUMENTO,D.NDOCUMENTO,R.NRIGA";
enum ArticleColumn { cId, cNumero, cData, cCliente, cRagSoc, cCitta, cProvincia, cArticolo, cQuantita, cPorto };

// The record of both summaries: CSV heading, spreadsheet field and its size
// (0: a number).
struct SummaryField {
    const char* csvHeading;
    const char* excelField;
    size_t size;
};
constexpr std::array<SummaryField, 14> kFields = {{
    {"Mag", "MAG", 0},
    {"Nzbol", "NZBOL", 1},
    {"Nbol", "NBOL", 8},
    {"Datbol", "DATBOL", 10},
    {"Conto", "CONTO", 20},
    {"RagSoc", "RAGSOC", 64},
    {"Città", "CITTA", 64},
    {"Prov", "PROV", 2},
    {"Porto", "PORTO", 64},
    {"Notestampa", "NOTESTAMPA", 64},
    {"Articolo", "ARTICOLO", 20},
    {"Qta", "QTA", 0},
    {"Price", "PRICE", 16},
    {"Cauboll", "CAUBOLL", 1},
}};
enum Field {
    fMag, fNzbol, fNbol, fDatbol, fConto, fRagSoc, fCitta,
    fProv, fPorto, fNote, fArticolo, fQta, fPrice, fCauboll
};
constexpr std::int64_t kMagazzino = 16;

// One record: the texts as the CSV writes them and the quantity.
struct Record {
    std::array<std::string, kFields.size()> text;
    std::optional<double> quantity;
};

void fillRecord(const fb::Statement& q, Record& r) {
    r.text[fMag] = std::to_string(kMagazzino);
    r.text[fNzbol] = "P";
    r.text[fNbol] = partnerNumber(q.asString(cNumero));
    const std::optional<Date> d = q.asDate(cData);
    char date[16] = "";
    if (d) std::snprintf(date, sizeof date, "%02d/%02d/%04d", d->day, d->month, d->year);
    r.text[fDatbol] = date;
    r.text[fConto] = "1.06.01." + q.asString(cCliente);
    r.text[fRagSoc] = q.asString(cRagSoc);
    r.text[fCitta] = q.asString(cCitta);
    r.text[fProv] = q.asString(cProvincia);
    r.text[fPorto] = q.asString(cPorto);
    r.text[fNote].clear();
    r.text[fArticolo] = q.asString(cArticolo);
    r.quantity = q.isNull(cQuantita) ? std::nullopt : std::optional<double>(q.asDouble(cQuantita));
    r.text[fQta] = q.asString(cQuantita);  // the library's decimal separator
    r.text[fPrice].clear();
    r.text[fCauboll] = "1";
}

}  // namespace

std::string csvValue(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c == ';') c = ',';
        else if (c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

namespace {

// The CSV: Windows-1252, lines ending with CR LF, values as they are but for
// what would break a line of a file without quoting (csvValue).
class CsvSummary {
public:
    explicit CsvSummary(const std::string& path) : file_(path) {
        std::string heading;
        for (const auto& f : kFields) {
            if (!heading.empty()) heading += ';';
            heading += f.csvHeading;
        }
        line(heading);
    }
    void add(const Record& r) {
        buffer_.clear();
        for (size_t i = 0; i < r.text.size(); ++i) {
            if (i) buffer_ += ';';
            buffer_ += csvValue(r.text[i]);
        }
        line(buffer_);
    }
    void commit() { file_.commit(); }

private:
    void line(const std::string& utf8) {
        file_.write(utf8ToCp1252(utf8));
        file_.write("\r\n");
    }
    OutputFile file_;
    std::string buffer_;
};

// The spreadsheet: field names as header, texts cut to their size, MAG and
// QTA as numbers (a quantity keeps its decimals).
class ExcelSummary {
public:
    explicit ExcelSummary(const std::string& path) : writer_(path, heading()) {}
    void add(const Record& r) {
        for (size_t i = 0; i < kFields.size(); ++i) {
            if (kFields[i].size == 0) continue;
            cut_[i] = utf8Left(r.text[i], kFields[i].size);
            cells_[i] = cut_[i].empty() ? xls::Cell{} : xls::Cell{std::string_view(cut_[i])};
        }
        cells_[fMag] = kMagazzino;
        cells_[fQta] = r.quantity ? xls::Cell{*r.quantity} : xls::Cell{};
        writer_.addRow(cells_);
    }
    void commit() { writer_.finish(); }

private:
    static std::vector<std::string> heading() {
        std::vector<std::string> h;
        for (const auto& f : kFields) h.push_back(f.excelField);
        return h;
    }
    xls::WorkbookWriter writer_;
    std::array<std::string, kFields.size()> cut_;
    std::array<xls::Cell, kFields.size()> cells_;
};

int percent(long long done, long long total) {
    return total <= 0 ? 0 : static_cast<int>(std::lround(double(done) * 100.0 / double(total)));
}

// The progress dialog, closed on every way out.
class ProgressDialog {
public:
    explicit ProgressDialog(Ui& ui) : ui_(ui) { ui_.infoOpen(); }
    ~ProgressDialog() { close(); }
    void close() {
        if (open_) ui_.infoClose();
        open_ = false;
    }

private:
    Ui& ui_;
    bool open_ = true;
};

// The library's messages for its failures, with the product's file name.
const std::string kDocName = "DocF.dll";

class ExportRun {
public:
    ExportRun(TTabXForm& session, Ui& ui, const Request& request) : s_(session), ui_(ui), r_(request) {}

    Outcome run() {
        if (!checks()) return out_;
        // A fresh snapshot: this window writes nothing in its transaction, so
        // ending it only lets the export see the delivery notes committed
        // since the window opened.
        if (s_.IBTransaction1.active()) s_.IBTransaction1.commit();
        try {
            body();
        } catch (...) {
            endTransaction();
            throw;
        }
        endTransaction();
        return out_;
    }

private:
    bool checks() {
        auto fail = [&](const char* text) { return refuse(text); };
        if (trim(r_.giorno).empty()) return fail("Impostare una data inizio");
        day_ = textToDate(r_.giorno);
        if (!day_ || !day_->valid()) return fail("La data impostata non è valida");
        if (r_.linea.empty()) return fail("Impostare una linea");
        if (r_.directory.empty()) return fail("Impostare una directory");
        if (r_.nomeFile.empty()) return fail("Impostare un nome file");
        if (!plainFileName(r_.nomeFile))
            return fail(
                "Il nome file non può contenere cartelle né caratteri di controllo: indicare solo il nome, senza \"/\" o \"\\\"");
        if (!r_.xls && !r_.csv && !r_.pdf) return fail("Spuntare almento un tipo di export (CSV, XLS, PDF)");
        if (!folderExists(r_.directory)) return fail("La directory impostata è inesistente");
        return true;
    }

    fb::Params dayParams() const { return {r_.linea, day_->iso()}; }

    void body() {
        // The delivery notes of the day.
        {
            fb::Statement q(s_.IBTransaction1, kDeliveryNotesSql);
            q.execute(dayParams());
            while (q.next()) {
                const std::optional<Date> d = q.asDate(1);
                notes_.push_back({q.asString(0), q.asString(2), docf::ddtPdfFileName(d ? d->year : 0, q.asString(2))});
            }
        }
        out_.letti = static_cast<long long>(notes_.size());
        if (notes_.empty()) {
            // Nothing to export that day is no failure: the run completed
            // with nothing written, and says so.
            out_.avviato = true;
            out_.completato = true;
            ui_.warning("Nessun DDT trovato nel giorno indicato");
            return;
        }

        // The folder of the day, each missing level created.
        folder_ = resolvePath(dayFolder(r_.directory, *day_));
        if (folder_.back() != '/') folder_ += '/';
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (ec || !folderExists(folder_)) {
            out_.refused = true;
            ui_.error("Impossibile creare la cartella " + folder_ + (ec ? ": " + ec.message() : ""));
            return;
        }
        const std::string xlsPath = folder_ + r_.nomeFile + ".xls";
        const std::string csvPath = folder_ + r_.nomeFile + ".csv";

        // Overwrite check: the summaries asked for, else the PDFs of the day.
        bool present = (r_.xls && fileExists(xlsPath)) || (r_.csv && fileExists(csvPath));
        for (size_t i = 0; !present && i < notes_.size(); ++i) present = fileExists(folder_ + notes_[i].pdfName);
        if (present) {
            if (!ui_.confirm("Attenzione, dati già presenti: sovrascrivo?")) {
                ui_.information("Export annullato");
                return;
            }
        } else if (!ui_.confirm("Effettuare l'export?")) {
            return;
        }

        out_.avviato = true;
        ProgressDialog dialog(ui_);
        dialog_ = &dialog;
        ui_.infoLabels("Inizializzazione export", "");
        ui_.processEvents();

        bool failed = false;
        if (r_.xls || r_.csv) failed = !summaries(xlsPath, csvPath);
        if (!failed && r_.pdf) failed = !pdfs();
        dialog.close();
        if (!failed) ui_.information("Export effettuato");
        out_.completato = !failed;
    }

    // A check that failed: its warning, and the run ends as failed.
    bool refuse(const std::string& text) {
        out_.refused = true;
        ui_.warning(text);
        return false;
    }

    // Both summaries in one pass over the article lines; each file is put in
    // place only when it is complete. False when a file could not be written
    // (the error was shown, naming it).
    bool summaries(const std::string& xlsPath, const std::string& csvPath) {
        try {
            std::optional<ExcelSummary> excel;
            std::optional<CsvSummary> csv;
            if (r_.xls) {
                ui_.infoLabels("Export excel in corso . . .", "");
                excel.emplace(xlsPath);
            }
            if (r_.csv) {
                ui_.processEvents();
                csv.emplace(csvPath);
            }
            fb::Statement q(s_.IBTransaction1, kArticleLinesSql);
            q.execute(dayParams());
            Record rec;
            long long lines = 0;
            while (q.next()) {
                fillRecord(q, rec);
                if (excel) excel->add(rec);
                if (csv) csv->add(rec);
                // Long days: let the window repaint now and then.
                if (++lines % 5000 == 0) ui_.processEvents();
            }
            if (excel) {
                excel->commit();
                out_.files.push_back(xlsPath);
            }
            if (csv) {
                csv->commit();
                out_.files.push_back(csvPath);
            }
            return true;
        } catch (const OutputFileError& e) {
            dialog_->close();
            ui_.error(e.what());
            return false;
        }
    }

    // One PDF per delivery note through the document library; "Annulla"
    // stops after the note in hand. False when the library is missing or
    // failed (the error was shown).
    bool pdfs() {
        ui_.infoLabels("Export PDF in corso . . .", "");
        ui_.infoProgress(0);
        const long long count = static_cast<long long>(notes_.size());
        DocumentLibrary library(hostFolder() + docf::kLibraryFile);
        if (library.status() != DocumentLibrary::Status::Loaded) {
            ui_.error(library.status() == DocumentLibrary::Status::Missing ? "Non trovato il file " + kDocName
                                                                           : "Errore nell'accesso a " + kDocName);
            out_.scartati = count;
            return false;
        }
        // The library writes into the folder with its own session.
        const std::string folder = withTrailingBackslash(folder_);
        // The PDF names written in this run (compared as a file system that
        // ignores case would): a second note with the same name would
        // overwrite the first.
        std::map<std::string, const Note*> written;
        long long done = 0, refused = 0;
        bool failed = false, callFailed = false;
        for (const auto& note : notes_) {
            if (ui_.infoCancelled()) break;
            ++done;
            ui_.infoProgress(percent(done, count));
            ui_.processEvents();
            const std::string key = toLower(note.pdfName);
            if (const auto same = written.find(key); same != written.end()) {
                ui_.warning("Il PDF del DDT " + note.number + " non è stato generato: avrebbe lo stesso nome (" +
                            note.pdfName + ") di quello del DDT " + same->second->number);
                ++refused;
                continue;
            }
            if (!library.GeneraPDFDDT(s_.GetNumUser(), note.id, folder)) {
                ui_.error("Errore nell'accesso a " + kDocName);
                failed = callFailed = true;
                break;
            }
            written.emplace(key, &note);
            if (fileExists(folder_ + note.pdfName))
                out_.files.push_back(folder_ + note.pdfName);
            else
                ++refused;  // the library said done, but its file is not there
        }
        if (!library.release()) {
            ui_.error("Errore nell'accesso a " + kDocName);
            failed = true;
        }
        // The notes whose PDF was not written: refused, or from the one
        // whose call failed on (a note left after "Annulla" is not counted).
        out_.scartati = refused + (callFailed ? count - done + 1 : 0);
        return !failed;
    }

    void endTransaction() {
        try {
            if (s_.IBTransaction1.active()) s_.IBTransaction1.commit();
        } catch (...) {
            // Only reads ran in it: nothing is lost.
        }
    }

    TTabXForm& s_;
    Ui& ui_;
    const Request& r_;
    std::optional<Date> day_;
    struct Note {
        std::string id;
        std::string number;   // NDOCUMENTO
        std::string pdfName;  // the name the document library writes
    };
    std::vector<Note> notes_;
    std::string folder_;
    ProgressDialog* dialog_ = nullptr;
    Outcome out_;
};

// The window's settings: company values and the controls they belong to.
struct SettingName {
    const char* name;
    std::string Settings::*text;
    bool Settings::*flag;
};
const SettingName kSettings[] = {
    {"ExportVRLLinea", &Settings::linea, nullptr},
    {"ExportVRLDirectory", &Settings::directory, nullptr},
    {"ExportVRLNomeFile", &Settings::nomeFile, nullptr},
    {"ExportVRLExportXLS", nullptr, &Settings::xls},
    {"ExportVRLExportCSV", nullptr, &Settings::csv},
    {"ExportVRLExportPDF", nullptr, &Settings::pdf},
};

}  // namespace

std::vector<std::string> deliveryNoteSeries(TTabXForm& session) {
    std::vector<std::string> names;
    fb::Statement q(session.IBTransaction1, "SELECT NOME FROM LINEE\nWHERE TIPO='DDT'\nORDER BY NOME");
    q.execute();
    while (q.next()) names.push_back(q.asString(0));
    return names;
}

Settings loadSettings(TTabXForm& session) {
    Settings s;
    for (const auto& n : kSettings) {
        const std::string v = session.ValoreTabX(n.name, false);
        if (n.text) s.*(n.text) = v;
        if (n.flag) s.*(n.flag) = v == "1";
    }
    return s;
}

void saveSettings(TTabXForm& session, const Settings& s) {
    // Stored as typed: a folder or file name with an apostrophe must name
    // the same folder or file when it is read back.
    for (const auto& n : kSettings)
        session.storeTabX(n.name, n.text ? s.*(n.text) : (s.*(n.flag) ? "1" : "0"), false);
}

const char* articleLinesSql() { return kArticleLinesSql; }

Outcome run(TTabXForm& session, Ui& ui, const Request& request) { return ExportRun(session, ui, request).run(); }

std::string RemoveLeadingZeros(std::string_view text) {
    const size_t p = text.find_first_not_of('0');
    return p == std::string_view::npos ? std::string() : std::string(text.substr(p));
}

std::string partnerNumber(std::string_view ndocumento) {
    return RemoveLeadingZeros(replaceAll(std::string(ndocumento), "/P", ""));
}

std::string dayFolder(const std::string& directory, const Date& day) {
    char tail[32];
    std::snprintf(tail, sizeof tail, "%04d\\%02d\\%02d\\", day.year, day.month, day.day);
    return withTrailingBackslash(directory) + tail;
}

bool plainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace brivona::exportvrl
