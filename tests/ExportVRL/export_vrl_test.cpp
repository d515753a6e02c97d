// The delivery-note export as the entry point opens it, on a company
// database made from schema/ with a few delivery notes: checks, summaries
// (CSV byte for byte, spreadsheet read back with xlrd), the overwrite
// question, settings, and the PDFs of the document library read back with
// pdftotext.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ExportVRL/export_vrl.h"
#include "ExportVRL/export_vrl_form.h"
#include "ExportVRL/support.h"
#include "common/format.h"
#include "common/scripted_ui.h"
#include "entry/launch.h"
#include "support/fbtest.h"

using namespace brivona;
using namespace brivona::test;
namespace fs = std::filesystem;

namespace {

// Fixture that fills the company database with three series, two ports, two customers and four
// delivery notes; only notes 1 and 2 match the usual request, since note 3 is on another day and
// note 4 in another series. The window launches on first use through form().
class ExportVrl : public ::testing::Test {
protected:
    void SetUp() override {
        // Two series of type DDT and one of type FT; the combo must list only the DDT ones.
        exec("INSERT INTO LINEE (NOME, TIPO) VALUES ('BOLLE', 'DDT')");
        exec("INSERT INTO LINEE (NOME, TIPO) VALUES ('ALTRE', 'DDT')");
        exec("INSERT INTO LINEE (NOME, TIPO) VALUES ('FATTURE', 'FT')");
        exec("INSERT INTO PORTO (CODICE, DESCRIZIONE) VALUES ('F', 'Franco destino')");
        exec("INSERT INTO PORTO (CODICE, DESCRIZIONE) VALUES ('A', 'Assegnato')");
        // Customer 00042 has a full address; 00007 has no street and no postal code, which the CSV
        // rows show as empty fields.
        exec("INSERT INTO CLIENTI (CODICE, RAGSOC, INDIRIZZO, CAP, CITTA, PROVINCIA) VALUES "
             "('00042', 'Rossi Mario S.r.l.', 'Via Roma 1', '06012', 'Città di Castello', 'PERUGIA')");
        exec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA, PROVINCIA) VALUES "
             "('00007', 'Bianchi & Figli', 'Forlì', 'FC')");
        note(1, "BOLLE", "2024-03-07", "000123/P", "00042", "F");
        // Number "0000" gives an empty partner number, so its NBOL field is empty in the expected
        // CSV.
        note(2, "BOLLE", "2024-03-07", "0000", "00007", "A");
        note(3, "BOLLE", "2024-03-08", "000124/P", "00042", "F");  // another day
        note(4, "ALTRE", "2024-03-07", "9", "00042", "F");         // another series
        // Lines out of order; one without article, one with an empty one.
        line(1, 3, "ART-C", "1");
        line(1, 1, "ART-A", "2.5");
        // Rows 4 (empty code) and 5 (NULL code) of note 1 never appear in the expected CSV, which
        // holds only ART-A, ART-B and ART-C for that note.
        line(1, 4, "", "3");
        line(1, 2, "ART-B", "10");
        line(1, 5, std::nullopt, "3");
        line(2, 2, "ART-E", "4");
        line(2, 1, "ART-D", "1");
        line(3, 1, "ART-X", "1");
        line(4, 1, "ART-Y", "1");
        // Export root; the day's files go into year, month and day folders beneath it, as day()
        // shows.
        out = host.dir() + "export";
        fs::create_directories(out);
    }
    void TearDown() override { close(); }

    // Parameters are bound, in order, to the statement's "?" placeholders.
    void exec(const std::string& sql, const fb::Params& p = {}) { execSql(host.companyDb(), sql, p); }
    // Customer and port codes must match rows inserted above for the exported names and port
    // descriptions to appear; the transport reason is always 'Vendita'.
    void note(int id, const char* linea, const char* date, const char* number, const char* customer, const char* porto) {
        exec("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, PORTO, CAUSALETRASPORTO) "
             "VALUES (?, ?, ?, ?, ?, ?, 'Vendita')",
             {std::to_string(id), linea, date, number, customer, porto});
    }
    // Unit price is fixed at 2, so IMPORTO is twice the quantity: "2.5" gives std::to_string(5.0),
    // "5.000000". A missing article is bound as std::nullopt and its description uses "-".
    void line(int doc, int n, std::optional<std::string> article, const char* qty) {
        exec("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE, "
             "PREZZOUNITARIO, IMPORTO) VALUES (?, ?, ?, ?, ?, 2, ?)",
             {std::to_string(doc), std::to_string(n), article, "Articolo " + article.value_or("-"), std::string(qty),
              std::to_string(2 * std::stod(qty))});
    }

    // Launches on first use, so a test can change data or close and reopen to read saved settings;
    // it throws because ASSERT cannot be used in a function that returns a value.
    TExportVRLForm& form() {
        if (!window) {
            window = launchTool(ToolKind::ExportVRL, 1, 0, ui);
            if (!window) throw std::runtime_error("launch failed");
        }
        return dynamic_cast<TExportVRLForm&>(*window);
    }
    void set(const std::string& control, const std::string& value) { form().controls().setValue(control, value); }
    // The usual request: 07/03/2024, BOLLE, the export folder, "riepilogo".
    void fill(bool xls, bool csv, bool pdf) {
        set("EditGiorno", "07/03/2024");
        set("ComboLinea", "BOLLE");
        set("EditDirectory", out);
        set("EditNomeFile", "riepilogo");
        set("CheckXLS", xls ? "1" : "0");
        set("CheckCSV", csv ? "1" : "0");
        set("CheckPDF", pdf ? "1" : "0");
    }
    // The form is obtained before clearing, so records made while launching are dropped as well.
    void press(const std::string& command) {
        TExportVRLForm& f = form();
        ui.clearRecords();
        ASSERT_EQ(f.run(command), RunStatus::Done) << command;
    }
    void close() {
        if (window) window->close();
        window.reset();
    }
    std::string day() const { return out + "/2024/03/07/"; }
    // Copies a document library into the host directory under the name the tool looks for; the
    // failure test passes BRIVONA_NOENTRY instead.
    void installLibrary(const std::string& from = BRIVONA_DOCF) {
        fs::copy_file(from, host.dir() + "libDocF.so", fs::copy_options::overwrite_existing);
    }
    // Keeps only message texts; the kinds are checked through ui.messages() directly.
    std::vector<std::string> messages() const {
        std::vector<std::string> m;
        for (const auto& x : ui.messages()) m.push_back(x.text);
        return m;
    }

    TestHost host;
    ScriptedUi ui;
    std::unique_ptr<TToolWindow> window;
    std::string out;
};

// Expected CSV for the usual request, compared byte for byte: CRLF line ends, ";" separators, a
// header, then note "0000" before note 000123/P, each note's lines by row number and the quantity
// 2.5 written as "2,5".
const char* const kExpectedCsv =
    "Mag;Nzbol;Nbol;Datbol;Conto;RagSoc;Citt\xE0;Prov;Porto;Notestampa;Articolo;Qta;Price;Cauboll\r\n"
    "16;P;;07/03/2024;1.06.01.00007;Bianchi & Figli;Forl\xEC;FC;Assegnato;;ART-D;1;;1\r\n"
    "16;P;;07/03/2024;1.06.01.00007;Bianchi & Figli;Forl\xEC;FC;Assegnato;;ART-E;4;;1\r\n"
    "16;P;123;07/03/2024;1.06.01.00042;Rossi Mario S.r.l.;Citt\xE0 di Castello;PERUGIA;Franco destino;;ART-A;2,5;;1\r\n"
    "16;P;123;07/03/2024;1.06.01.00042;Rossi Mario S.r.l.;Citt\xE0 di Castello;PERUGIA;Franco destino;;ART-B;10;;1\r\n"
    "16;P;123;07/03/2024;1.06.01.00042;Rossi Mario S.r.l.;Citt\xE0 di Castello;PERUGIA;Franco destino;;ART-C;1;;1\r\n";

}  // namespace

TEST(ExportVrlRules, PartnerNumberAndFolder) {
    struct Case {
        const char* ndocumento;
        const char* expected;
    } cases[] = {{"000123/P", "123"}, {"0000", ""}, {"", ""}, {"0/P0012", "12"}, {"A0001", "A0001"}, {"100", "100"},
                 {"12/P/P", "12"}};
    // Cases include an all-zero number becoming empty, a leading letter keeping its zeros
    // ("A0001") and repeated "/P" leaving "12".
    for (const auto& c : cases) EXPECT_EQ(exportvrl::partnerNumber(c.ndocumento), c.expected) << c.ndocumento;
    // Year, month and day are each followed by a backslash, even after a forward-slash base, and a
    // base already ending in a separator gets no second one.
    EXPECT_EQ(exportvrl::dayFolder("C:\\export", Date{2024, 3, 7}), "C:\\export\\2024\\03\\07\\");
    EXPECT_EQ(exportvrl::dayFolder("/srv/x/", Date{2024, 11, 21}), "/srv/x/2024\\11\\21\\");
    // Path parts, "." and "..", the empty name and control characters (newline, tab, DEL) are
    // rejected.
    for (const char* bad : {"../x", "a/b", "a\\b", "..", ".", "", "riepilogo\nbis", "tab\there", "del\x7f"})
        EXPECT_FALSE(exportvrl::plainFileName(bad)) << bad;
    // Dots inside or at the start of a name and an apostrophe are accepted.
    for (const char* good : {"riepilogo.2024", "x..y", "..riepilogo", "Riepilogo d'ufficio"})
        EXPECT_TRUE(exportvrl::plainFileName(good)) << good;

    // A CSV value never moves the columns after it nor breaks its line.
    struct CsvCase {
        const char* value;
        const char* written;
    } csvCases[] = {{"Rossi; Bianchi", "Rossi, Bianchi"}, {";;", ",,"}, {"Via Roma\r\nint. 3", "Via Roma  int. 3"},
                    {"riga\nnuova", "riga nuova"}, {"Bianchi & Figli", "Bianchi & Figli"}, {"2,5", "2,5"}, {"", ""}};
    // Each ";" becomes ",", and each CR or LF becomes one space, so "\r\n" gives two spaces.
    for (const auto& c : csvCases) EXPECT_EQ(exportvrl::csvValue(c.value), c.written) << c.value;
}

TEST_F(ExportVrl, WindowFromTheEntryPoint) {
    TExportVRLForm& f = form();
    EXPECT_EQ(f.caption(), "Export VRL - Utente: MARIO - Ditta: DITTA1");
    const Control& combo = f.controls().at("ComboLinea");
    // The series are sorted by name, and the FT series is left out.
    EXPECT_EQ(combo.items, (std::vector<std::string>{"ALTRE", "BOLLE"}));  // the DDT series only, by name
    EXPECT_EQ(combo.text, "");
    // The day defaults to today.
    EXPECT_EQ(f.controls().text("EditGiorno"), dateToText(Date::today()));
    for (const char* c : {"ButtonGiorno", "ButtonLinea", "ButtonDirectory", "ButtonNomeFile", "LabelSenzaEstensione",
                          "CheckXLS", "CheckCSV", "CheckPDF", "ButtonEsporta", "ButtonChiudi"})
        EXPECT_TRUE(f.controls().has(c)) << c;
    EXPECT_EQ(f.controls().at("ButtonDirectory").caption, "&Directory export");

    // The folder chooser.
    ui.queueFile(out + "/scelta");
    // The queued path is taken as the chosen folder; the second press has nothing queued and
    // counts as a cancel.
    press("ButtonDirectory");
    EXPECT_EQ(form().controls().text("EditDirectory"), out + "/scelta");
    press("ButtonDirectory");  // cancelled: unchanged
    EXPECT_EQ(form().controls().text("EditDirectory"), out + "/scelta");
}

// Each check stops the export before anything is written, in this order.
TEST_F(ExportVrl, ChecksInOrder) {
    struct Case {
        const char* control;
        const char* value;
        const char* message;
    } cases[] = {
        {"EditGiorno", "", "Impostare una data inizio"},
        {"EditGiorno", "31/02/2024", "La data impostata non è valida"},
        {"ComboLinea", "", "Impostare una linea"},
        {"EditDirectory", "", "Impostare una directory"},
        {"EditNomeFile", "", "Impostare un nome file"},
        {"EditNomeFile", "../riepilogo", "Il nome file non può contenere cartelle né caratteri di controllo: indicare solo il nome, senza \"/\" o \"\\\""},
        {"CheckCSV", "0", "Spuntare almento un tipo di export (CSV, XLS, PDF)"},
        {"EditDirectory", "/nonexistent-brivona-folder", "La directory impostata è inesistente"},
        {"EditGiorno", "09/03/2024", "Nessun DDT trovato nel giorno indicato"},
    };
    // Each case refills every field with the usual request before spoiling one, so no earlier case
    // leaks into the next; a refusal by a later check would show that an earlier one let the value
    // through.
    for (const auto& c : cases) {
        fill(false, true, false);
        if (std::string(c.control) == "ComboLinea")
            form().controls().setText("ComboLinea", "");
        else
            set(c.control, c.value);
        // Commands can be given by caption as well as by control name (ButtonEsporta).
        press("Esporta");
        // Exactly one message, the warning, so no confirmation was asked before refusing.
        EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.control << "=" << c.value;
        EXPECT_EQ(ui.messages().front().kind, MessageKind::Warning);
        // A refused export is a run that failed, not one that was declined;
        // a day without delivery notes is nothing to do: completed, nothing written.
        const bool nothingToDo = std::string(c.message) == "Nessun DDT trovato nel giorno indicato";
        // Only the day without delivery notes counts as completed.
        EXPECT_EQ(form().lastOutcome().completato, nothingToDo);
        ASSERT_EQ(ui.runSummaries().size(), 1u) << c.message;
        EXPECT_EQ(ui.runSummaries()[0].completed, nothingToDo) << c.message;
        EXPECT_EQ(ui.runSummaries()[0].written, 0) << c.message;
    }
    // No refused run creates even the year folder.
    EXPECT_FALSE(fs::exists(out + "/2024"));
}

TEST_F(ExportVrl, SummariesCsvBytesAndSpreadsheet) {
    fill(true, true, false);
    // Answers Yes to every question, the confirmation included.
    ui.setAnswerAllYes(true);
    press("Esporta");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Effettuare l'export?", "Export effettuato"}));
    EXPECT_EQ(ui.infoLabelHistory().front().first, "Inizializzazione export");
    EXPECT_EQ(ui.infoLabelHistory().back().first, "Export excel in corso . . .");
    // The progress window is closed again when the export ends.
    EXPECT_FALSE(ui.infoIsOpen());
    const exportvrl::Outcome& o = form().lastOutcome();
    EXPECT_TRUE(o.completato);
    // Figures count different things: letti counts notes 1 and 2, scritti counts the two files.
    EXPECT_EQ(o.letti, 2);    // the delivery notes of the day and series
    EXPECT_EQ(o.scritti(), 2);  // the files
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_EQ(ui.runSummaries()[0].written, 2);
    // The spreadsheet is listed before the CSV.
    EXPECT_EQ(o.files, (std::vector<std::string>{day() + "riepilogo.xls", day() + "riepilogo.csv"}));

    EXPECT_EQ(fileBytes(day() + "riepilogo.csv"), kExpectedCsv);

    const Xls x = readXls(day() + "riepilogo.xls");
    ASSERT_EQ(x.sheets, 1) << x.raw;
    const XlsSheet& s = x.sheet.at(0);
    EXPECT_EQ(s.rows, 6);
    EXPECT_EQ(s.cols, 14);
    const char* header[] = {"MAG", "NZBOL", "NBOL", "DATBOL", "CONTO", "RAGSOC", "CITTA",
                            "PROV", "PORTO", "NOTESTAMPA", "ARTICOLO", "QTA", "PRICE", "CAUBOLL"};
    for (int c = 0; c < 14; ++c) {
        // Header cells are text holding the column names in capitals, in bold Arial.
        EXPECT_EQ(s.cells.at({0, c}).value, "'" + std::string(header[c]) + "'");
        EXPECT_TRUE(s.cells.at({0, c}).bold);
        EXPECT_EQ(s.cells.at({0, c}).font, "Arial");
    }
    // Row 1: the note numbered 0000 (empty number); row 3: 000123/P, 2.5 pieces.
    struct Expect {
        int row, col, type;
        const char* value;
    } cells[] = {
        {1, 0, 2, "16.0"},   {1, 1, 1, "'P'"}, {1, 2, 0, "''"},  {1, 3, 1, "'07/03/2024'"},
        {1, 4, 1, "'1.06.01.00007'"}, {1, 6, 1, "'Forlì'"}, {1, 9, 0, "''"}, {1, 10, 1, "'ART-D'"},
        {1, 11, 2, "1.0"},   {1, 12, 0, "''"}, {1, 13, 1, "'1'"},
        {3, 2, 1, "'123'"},  {3, 5, 1, "'Rossi Mario S.r.l.'"}, {3, 6, 1, "'Città di Castello'"},
        {3, 7, 1, "'PE'"},   {3, 8, 1, "'Franco destino'"}, {3, 11, 2, "2.5"}, {4, 11, 2, "10.0"},
        {5, 10, 1, "'ART-C'"},
    };
    // Rows 1 to 5 follow the CSV order; the province is cut to "PE" here while the CSV keeps
    // "PERUGIA", and MAG and QTA are numbers while CAUBOLL is text. Type 0 cells are empty and get
    // no font check.
    for (const auto& e : cells) {
        const XlsCell& got = s.cells.at({e.row, e.col});
        EXPECT_EQ(got.type, e.type) << e.row << "," << e.col;
        EXPECT_EQ(got.value, e.value) << e.row << "," << e.col;
        if (e.type) {
            EXPECT_EQ(got.font, "Arial");
            EXPECT_FALSE(got.bold);
        }
    }
}

TEST_F(ExportVrl, OverwriteQuestionOnSecondRun) {
    fill(false, true, false);
    ui.setAnswerAllYes(true);
    press("Esporta");
    ASSERT_TRUE(fs::exists(day() + "riepilogo.csv"));
    // Replacing the content shows afterwards whether a declined run left the file alone.
    std::ofstream(day() + "riepilogo.csv") << "vecchio";
    ui.setAnswerAllYes(false);
    press("Esporta");  // unanswered: No
    EXPECT_EQ(messages(), (std::vector<std::string>{"Attenzione, dati già presenti: sovrascrivo?", "Export annullato"}));
    EXPECT_EQ(fileBytes(day() + "riepilogo.csv"), "vecchio");
    EXPECT_TRUE(ui.runSummaries().empty());  // declined: no figures
    ui.queueAnswer(Answer::Yes);
    press("Esporta");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Attenzione, dati già presenti: sovrascrivo?", "Export effettuato"}));
    EXPECT_EQ(fileBytes(day() + "riepilogo.csv"), kExpectedCsv);
    // The spreadsheet is not looked at when it is not asked for.
    fs::remove(day() + "riepilogo.csv");
    // Only the CSV is asked for, so this stray spreadsheet raises no overwrite question.
    std::ofstream(day() + "riepilogo.xls") << "x";
    press("Esporta");
    EXPECT_EQ(messages().front(), "Effettuare l'export?");

    // With only the PDFs asked, the expected PDF names are looked for.
    fs::remove(day() + "riepilogo.xls");
    // PDFs only and no library installed; with all-yes off the confirmation is declined, and
    // declining it adds no further message, unlike declining the overwrite question.
    fill(false, false, true);
    press("Esporta");
    EXPECT_EQ(messages(), std::vector<std::string>{"Effettuare l'export?"});
    // A file with the PDF name expected for note 000123/P is enough to raise the overwrite
    // question.
    std::ofstream(day() + "DDT2024_000123_P.pdf") << "x";
    press("Esporta");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Attenzione, dati già presenti: sovrascrivo?", "Export annullato"}));
}

TEST_F(ExportVrl, SettingsKeptOnlyThroughChiudi) {
    fill(true, false, true);
    // Closing as from the title bar saves nothing, so the reopened window shows the defaults.
    close();  // title bar: nothing saved
    EXPECT_EQ(form().controls().text("EditNomeFile"), "");
    EXPECT_FALSE(form().controls().checked("CheckPDF"));
    fill(true, false, true);
    // "Chiudi" saves the settings and then closes the window.
    press("Chiudi");
    EXPECT_TRUE(window->closed());
    window.reset();
    TExportVRLForm& f = form();
    EXPECT_EQ(f.controls().text("ComboLinea"), "BOLLE");
    EXPECT_EQ(f.controls().text("EditDirectory"), out);
    EXPECT_EQ(f.controls().text("EditNomeFile"), "riepilogo");
    EXPECT_TRUE(f.controls().checked("CheckXLS"));
    EXPECT_FALSE(f.controls().checked("CheckCSV"));
    EXPECT_TRUE(f.controls().checked("CheckPDF"));
    // Settings are stored in TABX under names starting with ExportVRL, here with a NULL UTENTE;
    // the unticked CSV box is stored as "0".
    EXPECT_EQ(querySql(host.companyDb(), "SELECT TESTO FROM TABX WHERE NOME='ExportVRLExportCSV' AND UTENTE IS NULL"),
              "0");
    // A saved series that no longer exists selects nothing.
    exec("DELETE FROM LINEE WHERE NOME='BOLLE'");
    // The title-bar close saves nothing but leaves the settings saved earlier by Chiudi, so only
    // the deleted series is lost.
    close();
    EXPECT_EQ(form().controls().text("ComboLinea"), "");
}


// A folder and a file name with an apostrophe are saved and read back as
// typed, and the next export finds the folder.
TEST_F(ExportVrl, SettingsReadBackAsTyped) {
    // The apostrophe in the folder and file name must survive saving and reading back.
    const std::string folder = out + "/Documenti dell'ufficio";
    fs::create_directories(folder);
    fill(false, true, false);
    set("EditDirectory", folder);
    set("EditNomeFile", "riepilogo dell'anno");
    press("Chiudi");
    window.reset();
    EXPECT_EQ(form().controls().text("EditDirectory"), folder);
    EXPECT_EQ(form().controls().text("EditNomeFile"), "riepilogo dell'anno");
    set("EditGiorno", "07/03/2024");  // the day is not a setting
    ui.setAnswerAllYes(true);
    press("Esporta");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Effettuare l'export?", "Export effettuato"}));
    // Path built from the folder, the day folders and the file name plus ".csv".
    EXPECT_EQ(fileBytes(folder + "/2024/03/07/riepilogo dell'anno.csv"), kExpectedCsv);
}

// A ";" in a value stays inside its column; two notes whose PDFs would have
// the same name: the second is refused with a message, not written over the
// first, and counted.
TEST_F(ExportVrl, SemicolonsAndSameNamedPdfs) {
    installLibrary();
    exec("UPDATE CLIENTI SET RAGSOC='Rossi; Bianchi' WHERE CODICE='00007'");
    // Its number yields the same PDF name as note 000123/P.
    note(5, "BOLLE", "2024-03-07", "000123_P", "00007", "A");  // the PDF name of 000123/P
    line(5, 1, "ART-Z", "7");
    fill(false, true, true);
    ui.setAnswerAllYes(true);
    press("Esporta");

    // Splitting on '\n' leaves "\r" at each line's end and an empty last piece after the final
    // CRLF, hence the i + 1 bound below.
    const auto csvLines = split(fileBytes(day() + "riepilogo.csv"), '\n');
    ASSERT_GE(csvLines.size(), 7u);
    // Note 2's row with the customer's ";" turned into ",".
    EXPECT_EQ(csvLines[1], "16;P;;07/03/2024;1.06.01.00007;Rossi, Bianchi;Forl\xEC;FC;Assegnato;;ART-D;1;;1\r");
    for (size_t i = 0; i + 1 < csvLines.size(); ++i)
        EXPECT_EQ(split(csvLines[i], ';').size(), 14u) << csvLines[i];

    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Effettuare l'export?",
                              "Il PDF del DDT 000123_P non è stato generato: avrebbe lo stesso nome "
                              "(DDT2024_000123_P.pdf) di quello del DDT 000123/P",
                              "Export effettuato"}));
    // The PDF holds note 000123/P, so the first note kept its file.
    EXPECT_NE(pdfText(day() + "DDT2024_000123_P.pdf").find("N. 000123/P del"), std::string::npos);
    const exportvrl::Outcome& o = form().lastOutcome();
    // Notes 1, 2 and 5 read; the CSV and two PDFs written; note 5's PDF rejected.
    EXPECT_EQ(o.letti, 3);
    EXPECT_EQ(o.scritti(), 3);  // the CSV and two PDFs
    EXPECT_EQ(o.scartati, 1);
    EXPECT_TRUE(o.completato);
}

// A summary that cannot be written: the error names the file, nothing is
// reported as done, the older file stays whole.
TEST_F(ExportVrl, UnwritableSummaryStopsTheExport) {
    installLibrary();
    fill(true, true, true);
    fs::create_directories(day());
    std::ofstream(day() + "riepilogo.csv") << "vecchio";
    // A directory at the temporary name makes the spreadsheet unwritable.
    fs::create_directory(day() + "riepilogo.xls.tmp");  // the spreadsheet's temporary name is taken
    ui.setAnswerAllYes(true);
    press("Esporta");
    const auto m = messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(ui.messages()[1].kind, MessageKind::Error);
    // The error names the final file name, not the temporary one.
    EXPECT_NE(m[1].find("Impossibile scrivere il file " + day() + "riepilogo.xls"), std::string::npos) << m[1];
    EXPECT_FALSE(ui.shown("Export effettuato"));
    EXPECT_FALSE(form().lastOutcome().completato);
    // The old CSV keeps its content although the export was confirmed.
    EXPECT_EQ(fileBytes(day() + "riepilogo.csv"), "vecchio");
    EXPECT_FALSE(fs::exists(day() + "riepilogo.xls"));
    EXPECT_FALSE(fs::exists(day() + "DDT2024_0000.pdf"));  // the PDF stage did not run
    EXPECT_FALSE(ui.infoIsOpen());
}

TEST_F(ExportVrl, PdfPerDeliveryNoteThroughTheDocumentLibrary) {
    installLibrary();
    fill(false, false, true);
    ui.setAnswerAllYes(true);
    // Keeps every progress value instead of only the last.
    ui.keepProgressHistory();
    press("Esporta");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Effettuare l'export?", "Export effettuato"}));
    EXPECT_EQ(ui.infoLabelHistory().back().first, "Export PDF in corso . . .");
    // Two notes: 0 at the start, then 50 and 100 after each one.
    EXPECT_EQ(ui.progressHistory(), (std::vector<int>{0, 50, 100}));
    // The PDFs are listed with note 000123/P first, the reverse of the CSV order.
    EXPECT_EQ(form().lastOutcome().files,
              (std::vector<std::string>{day() + "DDT2024_000123_P.pdf", day() + "DDT2024_0000.pdf"}));
    const std::string first = pdfText(day() + "DDT2024_000123_P.pdf");
    for (const char* t : {"DOCUMENTO DI TRASPORTO", "N. 000123/P del 07/03/2024", "Rossi Mario S.r.l.",
                          "Città di Castello", "Franco destino", "ART-A", "ART-B", "ART-C", "2,5", "DITTA1"})
        EXPECT_NE(first.find(t), std::string::npos) << t << "\n" << first;
    const std::string second = pdfText(day() + "DDT2024_0000.pdf");
    for (const char* t : {"N. 0000 del 07/03/2024", "Bianchi & Figli", "Forlì", "ART-D", "ART-E"})
        EXPECT_NE(second.find(t), std::string::npos) << t << "\n" << second;
    // Each PDF holds only its own note's lines.
    EXPECT_EQ(second.find("ART-A"), std::string::npos);
    // A second run asks before overwriting the PDFs.
    press("Esporta");
    EXPECT_EQ(messages().front(), "Attenzione, dati già presenti: sovrascrivo?");

    // A long delivery note goes on over a second page, no line lost.
    for (int n = 3; n <= 70; ++n) line(2, n, "LUNGA-" + std::to_string(n), "1");
    press("Esporta");
    const std::string longNote = pdfText(day() + "DDT2024_0000.pdf");
    for (const char* t : {"ART-D", "LUNGA-3", "LUNGA-40", "LUNGA-70", "Pagina 1 di 2", "Pagina 2 di 2", "Righe: 70"})
        EXPECT_NE(longNote.find(t), std::string::npos) << t << "\n" << longNote;

    // "Annulla" confirmed during the first delivery note: the loop stops
    // after it, and the export still ends with "Export effettuato".
    fs::remove_all(out + "/2024");
    ui.cancelAtPump(2);
    press("Esporta");
    EXPECT_EQ(messages().back(), "Export effettuato");
    EXPECT_TRUE(fs::exists(day() + "DDT2024_000123_P.pdf"));
    EXPECT_FALSE(fs::exists(day() + "DDT2024_0000.pdf"));
}

// A missing library, a library without the entry point, a call that fails:
// the Part's message, the summaries written stay, no "Export effettuato".
TEST_F(ExportVrl, DocumentLibraryFailures) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        const char* message;
    } cases[] = {
        {"missing", [] {}, "Non trovato il file DocF.dll"},
        {"no entry point", [&] { installLibrary(BRIVONA_NOENTRY); }, "Errore nell'accesso a DocF.dll"},
        {"failing call",
         [&] {
             installLibrary();
             // The library is present, but the archive parameter names a file that does not exist,
             // so the call itself fails.
             host.setParam(1, "Archivio", "/nonexistent-brivona-folder/archivio.fdb");
         },
         "Errore nell'accesso a DocF.dll"},
    };
    for (const auto& c : cases) {
        // Each case starts from a closed window, no library and no day folder.
        close();
        fs::remove(host.dir() + "libDocF.so");
        fs::remove_all(out + "/2024");
        form();  // launched before the library is set up
        c.setup();
        fill(false, true, true);
        ui.setAnswerAllYes(true);
        press("Esporta");
        EXPECT_EQ(messages(), (std::vector<std::string>{"Effettuare l'export?", c.message})) << c.what;
        EXPECT_EQ(ui.messages().back().kind, MessageKind::Error) << c.what;
        // The CSV written before the PDF stage stays on disk.
        EXPECT_TRUE(fs::exists(day() + "riepilogo.csv")) << c.what;
        EXPECT_FALSE(fs::exists(day() + "DDT2024_000123_P.pdf")) << c.what;
        EXPECT_FALSE(form().lastOutcome().completato) << c.what;
        // Both notes' PDFs count as rejected.
        EXPECT_EQ(form().lastOutcome().scartati, 2) << c.what;
    }
}

// Headless, a refused export ends as failed (status 1), and the settings
// typed for it are not saved: the runner closes the window as from its title
// bar unless "Chiudi" is one of the commands.
TEST_F(ExportVrl, RunnerRefusedExport) {
    struct Case {
        const char* what;
        std::string sets;
        const char* warning;
        const char* end;
    } cases[] = {
        {"missing folder", "--set EditGiorno=07/03/2024 --set EditDirectory=/nonexistent-brivona-folder",
         "[warning] La directory impostata è inesistente\n", "esito fallito\nstatus 1\n"},
        {"invalid date", "--set EditGiorno=31/02/2024 --set EditDirectory=" + out,
         "[warning] La data impostata non è valida\n", "esito fallito\nstatus 1\n"},
        // Nothing to export that day: a completed run that wrote nothing.
        {"no delivery note", "--set EditGiorno=01/01/2024 --set EditDirectory=" + out,
         "[warning] Nessun DDT trovato nel giorno indicato\n", "esito completato\nstatus 0\n"},
    };
    for (const auto& c : cases) {
        // stderr is dropped and the shell appends the exit status, so the output holds only the
        // reported lines and the status.
        const std::string output = commandOutput(std::string(BRIVONA_TOOLS) + " --host-dir " + host.dir() +
                                                 " --user 1 export-vrl " + c.sets +
                                                 " --set ComboLinea=BOLLE --set EditNomeFile=riepilogo"
                                                 " --set CheckCSV=1 --yes Esporta 2>/dev/null; echo \"status $?\"");
        // Refused or empty, the run still prints its summary with zero figures.
        EXPECT_EQ(output, std::string(c.warning) + "[riepilogo] Esporta: letti 0, scritti 0, scartati 0, " + c.end)
            << c.what;
        // Without Chiudi among the commands, no ExportVRL setting is saved.
        EXPECT_EQ(querySql(host.companyDb(), "SELECT COUNT(*) FROM TABX WHERE NOME STARTING WITH 'ExportVRL'"), "0")
            << c.what;
    }
}

// The runner drives the window headless, by captions and control names.
TEST_F(ExportVrl, Runner) {
    installLibrary();
    // Commands run in order after the settings: Esporta, then ButtonChiudi, which saves the
    // settings.
    const std::string command = std::string(BRIVONA_TOOLS) + " --host-dir " + host.dir() +
                                " --user 1 export-vrl --set EditGiorno=07/03/2024 --set ComboLinea=BOLLE" +
                                " --set EditDirectory=" + out +
                                " --set EditNomeFile=riepilogo --set CheckCSV=1 --set CheckPDF=1 --yes Esporta"
                                " ButtonChiudi 2>/dev/null; echo \"status $?\"";
    const std::string output = commandOutput(command);
    EXPECT_NE(output.find("[confirmation] Effettuare l'export? -> yes\n[information] Export effettuato\n"),
              std::string::npos)
        << output;
    // Its figures, as every tool reports them: the delivery notes read, the
    // files written (the CSV and two PDFs).
    EXPECT_NE(output.find("[riepilogo] Esporta: letti 2, scritti 3, scartati 0, esito completato\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("status 0"), std::string::npos) << output;
    EXPECT_EQ(fileBytes(day() + "riepilogo.csv"), kExpectedCsv);
    EXPECT_TRUE(fs::exists(day() + "DDT2024_0000.pdf"));
    // The ticked PDF box is saved as "1" because ButtonChiudi ran.
    EXPECT_EQ(querySql(host.companyDb(), "SELECT TESTO FROM TABX WHERE NOME='ExportVRLExportPDF'"), "1");
}
