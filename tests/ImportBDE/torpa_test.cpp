// The Torpa page on real Paradox tables, a real company database and a real
// second archive: the birthplace and reference-amount rules, the family of
// the second archive, treatment plans (whole or not at all, not twice), and a
// second archive that is not there, the statement an invoice leaves in
// errore.sql. Customers and invoices are replayed by the scenario files of
// tests/scenarios/torpa.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ImportBDE/torpa.h"
#include "common/text.h"
#include "support/import_workspace.h"
#include "support/tempdir.h"

using namespace brivona;
using namespace brivona::importbde::torpa;
using namespace brivona::test;

namespace {

// Checks the Torpa import in two layers. TorpaRules calls the helpers birthplaceOf,
// referenceAmount and negated directly on literal cases. The Torpa fixture points the page's
// working directory at a torpa folder of the legacy archive, builds a second archive database,
// presses the page's buttons and then reads the second archive, the company database, the log,
// errore.sql and the run summary. Tables go in under torpa/standard/<folder>, so each test writes
// only the ones its button reads, and later presses in a test see the rows of earlier ones.
TEST(TorpaRules, BirthplaceOfTaxCode) {
    using K = Birthplace::Kind;
    // Each case pairs a tax code with the kind expected and its cadastral code, which is empty in
    // every case whose kind is not Abroad.
    const struct {
        const char* code;
        K kind;
        const char* cadastral;
    } cases[] = {
        {"RSSMRA80A01H501U", K::Italy, ""},        // born in Rome
        {"MLLHNS75C12Z112K", K::Abroad, "Z112"},   // born in Germany
        {"mllhns75c12z112k", K::Abroad, "Z112"},   // upper-cased first
        {"01234567890", K::Italy, ""},             // a VAT number
        {"Z123X", K::Abroad, "Z123"},              // five characters: the first is read
        {"AB12", K::TooShort, ""},                 // too short for the position
        {"Z", K::TooShort, ""},
        {"", K::Italy, ""},                        // no tax code at all
    };
    for (const auto& c : cases) {
        const Birthplace b = birthplaceOf(c.code);
        // Streaming the code into each failure tells the cases apart, since they all share one
        // test.
        EXPECT_EQ(b.kind, c.kind) << c.code;
        EXPECT_EQ(b.cadastral, c.cadastral) << c.code;
    }
}

TEST(TorpaRules, ReferenceAmountAndItsNegative) {
    // The amount is the text after "E.", with the thousands dot dropped and the decimal comma
    // turned into a point, so "1.250,50" gives 1250.50. A missing space or a trailing space is
    // allowed, and a word, nothing, or no "E." gives no value.
    const struct {
        const char* description;
        std::optional<std::string> amount;
    } cases[] = {
        {"FT N. 12 DEL 01/02/2010 E. 1.250,50", "1250.50"},
        {"FT N. 3 DEL 05/05/2011 E.80", "80"},
        {"FT N. 3 DEL 05/05/2011 E. -12,5 ", "-12.5"},
        {"FT N. 3 DEL 05/05/2011 E. dodici", std::nullopt},
        {"FT N. 3 DEL 05/05/2011", std::nullopt},  // no amount at all
        {"FT N. 3 E. ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(referenceAmount(c.description), c.amount) << c.description;
    // negated drops a leading minus, turns a leading plus into a minus, and otherwise prefixes
    // one.
    EXPECT_EQ(negated("1250.50"), "-1250.50");
    EXPECT_EQ(negated("-12.5"), "12.5");
    EXPECT_EQ(negated("+3"), "-3");
}

// The workspace with a Torpa folder under the legacy archive and a second
// archive made from schema/second_archive.sql.
class Torpa : public ImportWorkspace {
protected:
    void SetUp() override {
        // The base SetUp runs first so host and legacyDir() are ready. The archive parameter is
        // set only once the database file exists, and the last test clears it again.
        ImportWorkspace::SetUp();
        host.setParam(1, "Directory di lavoro Torpa", legacyDir() + "torpa/");
        makeDatabase(archive(), "second_archive");
        host.setParam(1, "Archivio Vastrel", archive());
    }
    std::string archive() const { return host.file("vastrel.fdb"); }
    // Folders are relative to torpa/standard under the working directory set in SetUp, where the
    // page finds its tables.
    void writeTorpa(const std::string& folder, const legacy::FixtureTable& t) {
        writeLegacy("torpa/standard/" + folder, t);
    }
    // Reads the second archive file rather than the company database that rows() and value()
    // query.
    Rows archiveRows(const std::string& sql) { return queryRows(archive(), sql); }
    const RunSummary& summary() { return ui.runSummaries().back(); }
};

// --- Executed treatments, instalments, services -------------------------------

TEST_F(Torpa, ArchiveFamilyCopiesEachTableWithItsForms) {
    // Each case names the page button, the legacy folder with its field specs and records, and a
    // query on the second archive with the rows it must return. The three cases run one after
    // another in the same workspace, each writing its own table.
    const struct {
        const char* button;
        const char* folder;
        std::vector<std::string> fields;
        Rows records;
        const char* query;
        Rows expected;
    } cases[] = {
        {"ButtonTorpaImportEseguito",
         "ESEGUITO",
         {"CodicePaziente A10", "DataPrestazione D", "CodicePrestazione A10", "Dente A5", "PrezzoPrestazione N",
          "Quantita N", "NomePrestazione A40", "CicloDiCura A10", "LivelloTariffa A5", "DataAppuntamento D",
          "OraAppuntamento T", "CodicePreventivo A10", "OraInizio T", "OraFine T", "NPoltrona A5",
          "MinutiDottore S", "MinutiAssistente S", "CodiceOperatore A10", "NotePrestazione A80", "EsisteNota L",
          "Valuta A5"},
         {{"7", "05/03/2010", "DETR", "36", "80,5", "1", "Detartrasi dell'arcata", "C1", "1", "", "09:30:00", "",
           "09:30:00", "10:00:00", "2", "30", "", "OP1", "", "True", "EUR"},
          {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
         "SELECT CODICEPAZIENTE, DATAPRESTAZIONE, PREZZOPRESTAZIONE, NOMEPRESTAZIONE, DATAAPPUNTAMENTO, "
         "ORAINIZIO, MINUTIASSISTENTE, ESISTENOTA FROM T_ESEGUITO ORDER BY ID",
         // The patient code keeps its form; an empty one is the empty text, never NULL.
         {{"7", "05/03/2010", "80,5", "Detartrasi dell´arcata", NUL, "09:30:00", NUL, "1"},
          {"", NUL, NUL, NUL, NUL, NUL, NUL, NUL}}},
        {"ButtonTorpaImportRate",
         "RATE",
         {"CodiceCliente A10", "DataRata D", "NumeroRata S", "PianoPagamento A10", "Pagato L", "NumeroParcella A10",
          "MotivoRata A40", "CicloDiCura A10", "StatoCicloDiCura A10", "CodiceInternoParcella A10", "TipoPiano A10",
          "Note A40"},
         {{"0012", "31/01/2011", "1", "P1", "False", "", "Acconto", "", "", "", "", ""}},
         "SELECT CODICECLIENTE, DATARATA, NUMERORATA, PAGATO, MOTIVORATA FROM T_RATE",
         {{"0012", "31/01/2011", "1", "0", "Acconto"}}},
        {"ButtonTorpaImportPrestazioni",
         "PRESTAZ",
         {"Codice A10", "DataUltimoAggiornamento D", "CodiceOperatorePrincipale A10", "GruppoPrestazione A10",
          "NomePrestazione A40", "NumeroSedute S", "NumeroOperazioni S", "PrezzoBase N", "Prezzo1 N", "Prezzo2 N",
          "Prezzo3 N", "TempoTotPrestazPers S", "TempoTotPrestaz S", "OdoOrto A5", "Simbolo A10", "Ord S"},
         {{"IMPL", "", "OP1", "CHIR", "Impianto", "3", "", "1200", "1100,5", "", "", "", "90", "O", "", "4"}},
         "SELECT CODICE, DATAULTIMOAGGIORNAMENTO, PREZZOBASE, PREZZO1, TEMPOTOTPRESTAZ, ORD FROM T_PRESTAZ",
         {{"IMPL", NUL, "1200", "1100,5", "90", "4"}}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE tags any failure with the button, since the three cases share one test.
        SCOPED_TRACE(c.button);
        std::vector<std::string> fields = c.fields;
        writeTorpa(c.folder, legacyTable(std::string(c.folder) + ".DB", fields, c.records));
        press(c.button);
        // In ESEGUITO the apostrophe of the name comes out as the accent shown, an empty date or
        // number becomes NULL and EsisteNota True becomes 1. RATE keeps the leading zeros of 0012
        // and turns Pagato False into 0.
        EXPECT_EQ(archiveRows(c.query), c.expected);
        EXPECT_TRUE(ui.shown("Elaborazione completata"));
        EXPECT_TRUE(summary().completed);
        // Written must equal every legacy record, the all-empty ESEGUITO one included, so it is 2
        // there.
        EXPECT_EQ(summary().written, static_cast<long long>(c.records.size()));
    }
}

TEST_F(Torpa, ArchiveFamilyLogsARefusedRecordAndKeepsTheOthers) {
    // Every field is text here, so NumeroRata "due" reaches the insert and is refused by the
    // database rather than by the legacy read.
    const std::vector<std::string> fields = {"CodiceCliente A10", "DataRata A10", "NumeroRata A10",
                                             "PianoPagamento A10", "Pagato A5", "NumeroParcella A10",
                                             "MotivoRata A40", "CicloDiCura A10", "StatoCicloDiCura A10",
                                             "CodiceInternoParcella A10", "TipoPiano A10", "Note A40"};
    writeTorpa("RATE", legacyTable("RATE.DB", fields,
                                   {{"1", "31/01/2011", "1", "", "", "", "", "", "", "", "", ""},
                                    {"2", "31/01/2011", "due", "", "", "", "", "", "", "", "", ""}}));
    press("ButtonTorpaImportRate");
    // The first record is written. The second is logged with its INSERT and the refused value on a
    // line of its own, counted as rejected, and the run still completes.
    EXPECT_EQ(archiveRows("SELECT CODICECLIENTE FROM T_RATE"), (Rows{{"1"}}));
    EXPECT_TRUE(logHas("Errore interno: INSERT INTO T_RATE(ID, CODICECLIENTE"));
    EXPECT_TRUE(logHasLine("'due',"));
    EXPECT_EQ(summary().rejected, 1);
    EXPECT_TRUE(summary().completed);
}

TEST_F(Torpa, ArchiveFamilyStopsBeforeWritingOnAMissingTableOrField) {
    // With no PRESTAZ table at all, the run logs it, warns that it cannot start and leaves the
    // summary not completed.
    press("ButtonTorpaImportPrestazioni");
    EXPECT_TRUE(logHasLine("La tabella PRESTAZ non è stata trovata"));
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages().back().kind, MessageKind::Warning);
    EXPECT_EQ(ui.messages().back().text, "Impossibile avviare l'elaborazione");
    EXPECT_FALSE(summary().completed);

    // A table with only Codice: the missing DataUltimoAggiornamento is logged and, although record
    // X exists, nothing reaches T_PRESTAZ, so the fields are checked before any write.
    writeTorpa("PRESTAZ", legacyTable("PRESTAZ.DB", {"Codice A10"}, {{"X"}}));
    press("ButtonTorpaImportPrestazioni");
    EXPECT_TRUE(logHasLine("Il campo DataUltimoAggiornamento non è presente nella tabella PRESTAZ"));
    EXPECT_EQ(archiveRows("SELECT COUNT(*) FROM T_PRESTAZ"), (Rows{{"0"}}));
}

// --- Invoices --------------------------------------------------------------------------

// An invoice row that is not written leaves its statement in errore.sql of
// the current folder, values rendered in, replacing the one before: a
// reference to an earlier invoice whose amount cannot be read (the row with
// the text found in place of the amount), a row the database refuses.
TEST_F(Torpa, AnInvoiceRowNotWrittenLeavesItsStatementInErroreSql) {
    // One invoice, number 3 of 20/01/2011 with internal code 103, whose single row each case
    // replaces.
    writeTorpa("FATTURE", legacyTable("FATTURE.DB",
                                      {"DataDocumento D key", "NumeroDocumento I key", "CodiceInterno I key",
                                       "CodiceCliente I", "TotaleImponibile $", "PercIva N", "TotaleImposta $",
                                       "Bollo $", "TotaleDocumento $", "Note A60", "PercRitAcc N", "TotaleRitAcc $",
                                       "TotaleDaPagare $", "Registrata L", "Stampata L", "ScontoIncondiz $",
                                       "PCognome A40", "PNome A40", "PIndirizzo A40", "PCap A5", "PLocalita A40",
                                       "PProvincia A2"},
                                      {{"20/01/2011", "3", "103", "8", "50", "", "", "", "50", "", "", "", "", "",
                                        "", "", "", "", "", "", "", ""}}));
    // The first case refers to invoice 9 with "saldo" where the amount belongs, so the statement
    // holds the description up to "E" and "saldo" as a separate value. The second has the quantity
    // "tre", which the database refuses.
    const struct {
        const char* quantity;
        const char* description;
        std::vector<std::string> saved;  // in errore.sql
    } cases[] = {
        {"", "FT N. 9 DEL 01/01/2011 E. saldo",
         {"INSERT INTO RIGHE (CODICEFATTURA, NRIGA, QUANTITA, DESCRIZIONE,", "'FT N. 9 DEL 01/01/2011 E',",
          "'saldo',"}},
        {"tre", "Impianto", {"INSERT INTO RIGHE (CODICEFATTURA, NRIGA, QUANTITA, DESCRIZIONE,", "'tre',"}},
    };
    // errore.sql is written in the current directory, so the run is pressed from a temporary one.
    TempDir cwd;
    const auto previous = std::filesystem::current_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        writeTorpa("FATTURE/RIGHEF",
                   legacyTable("RIGHEF.DB",
                               {"CodiceInterno I key", "NRiga S key", "Quantita A20", "Descrizione A60",
                                "PrezzoUnitario $", "PrezzoTotale $"},
                               {{"103", "1", c.quantity, c.description, "", "50"}}));
        ui.clearRecords();
        std::filesystem::current_path(cwd.path());
        press("Button36");
        // The previous directory comes back right after the press, before any ASSERT below can end
        // the test with the directory still changed.
        std::filesystem::current_path(previous);
        EXPECT_TRUE(ui.shown("Impossibile aggiungere riga"));
        EXPECT_TRUE(logHasLine("Fattura 3 del 20/01/2011 non importata"));
        // Either way the invoice goes in whole or not at all, so neither FATTURE nor RIGHE gets a
        // row.
        EXPECT_EQ(value("SELECT COUNT(*) FROM FATTURE"), "0");
        EXPECT_EQ(value("SELECT COUNT(*) FROM RIGHE"), "0");

        std::ifstream in(cwd.file("errore.sql"), std::ios::binary);
        ASSERT_TRUE(in) << "no errore.sql";
        std::stringstream text;
        text << in.rdbuf();
        // Lines are split on newline and a trailing carriage return is dropped so the expected
        // lines match. The CRLF check after the loop still requires Windows line ends.
        std::vector<std::string> lines = split(text.str(), '\n');
        for (auto& l : lines)
            if (!l.empty() && l.back() == '\r') l.pop_back();
        for (const auto& line : c.saved)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << text.str();
        EXPECT_NE(text.str().find("\r\n"), std::string::npos);
        // Removing the file makes the next case prove that its own run wrote it.
        std::filesystem::remove(cwd.file("errore.sql"));
    }
}

// --- Treatment plans ----------------------------------------------------------------

legacy::FixtureTable plans(const Rows& records) {
    // Plan headers for COMMESS, whose CodiceInterno joins them to the RIGHEC rows built by
    // planRows.
    return legacyTable("COMMESS.DB",
                       {"DataDocumento D key", "NumeroDocumento I key", "CodiceInterno I key", "CodiceCliente A10",
                        "TotalePrezzoBase N", "TotaleDocumento N", "StatoDocumento A10", "Note A40",
                        "DurataPiano A10", "PeriodControlli A10"},
                       records);
}
// Plan rows keyed by the plan's CodiceInterno and the row number.
legacy::FixtureTable planRows(const Rows& records) {
    return legacyTable("RIGHEC.DB",
                       {"CodiceInterno I key", "NRiga S key", "Quantita N", "Dente A20", "CodicePrestazione A10",
                        "CodiceOperatore A10", "Descrizione A40", "PrezzoBase N", "LivelloTariffa A5",
                        "PrezzoUnitario N", "PrezzoTotale N", "CodiceGruppo A10", "Urgente L"},
                       records);
}

TEST_F(Torpa, TreatmentPlansGoInWholeOnceAndTheirRangeHonoursDates) {
    // Three plans: 100 on 10/01, 200 on 20/01 and 300 on 15/02/2011. The end date 31/01/2011 set
    // below leaves the third out of the first run.
    writeTorpa("COMMESS", plans({{"10/01/2011", "1", "100", "7", "500", "450", "APERTO", "Piano d'urto", "6", "3"},
                                 {"20/01/2011", "2", "200", "1234567", "", "", "", "", "", ""},
                                 {"15/02/2011", "3", "300", "8", "", "", "", "", "", ""}}));
    writeTorpa("COMMESS/RIGHEC",
               planRows({{"100", "1", "1", "36", "IMPL", "OP1", "Impianto", "500", "1", "450", "450", "", "True"},
                         {"100", "2", "2", "", "", "", "Controllo", "", "", "", "", "", ""},
                         // The second plan's row cannot be written: its tooth is too long for DENTE.
                         {"200", "1", "1", "DENTE-TROPPO-LUNGO", "", "", "", "", "", "", "", "", ""}}));
    form().controls().setText("EditDataFineDocTorpa", "31/01/2011");
    press("ButtonTorpaImportCommesse");
    // Plan 1 becomes PREFATT 1. Customer 7 is padded to 00007, TotaleDocumento 450 becomes the
    // total, and the note's apostrophe comes out as the accent shown.
    EXPECT_EQ(archiveRows("SELECT ID, DATAFATTURA, NFATTURA, CODICECLIENTE, TOTALEFATTURA, NOTE FROM PREFATT"),
              (Rows{{"1", "10/01/2011", "1", "00007", "450", "Piano d´urto"}}));
    // Urgente True becomes 1, and the second row's empty flag stays NULL.
    EXPECT_EQ(archiveRows("SELECT IDFATTURA, NRIGA, QUANTITA, DESCRIZIONE, URGENTE FROM PRERIGH ORDER BY NRIGA"),
              (Rows{{"1", "1", "1", "Impianto", "1"}, {"1", "2", "2", "Controllo", NUL}}));
    EXPECT_TRUE(logHasLine("Impossibile aggiungere riga"));
    EXPECT_TRUE(logHasLine("Commessa 2 del 20/01/2011 non importata"));
    EXPECT_TRUE(ui.shown("Impossibile aggiungere riga"));
    EXPECT_TRUE(ui.shown("Importazione completata"));
    // Written counts plan 1 and its two rows, which makes 3.
    EXPECT_EQ(summary().written, 3);
    EXPECT_EQ(summary().rejected, 2);  // the plan and its row
    EXPECT_TRUE(summary().completed);

    // Again, without a range: the plan already there is not imported twice,
    // the third one goes in.
    form().controls().setText("EditDataFineDocTorpa", "");
    // With no end date all three plans are read. Plan 1 is found already there and logged, and
    // plan 3 goes in after it with customer 00008.
    press("ButtonTorpaImportCommesse");
    EXPECT_TRUE(logHasLine("Commessa 1 del 10/01/2011 già presente: non importata"));
    EXPECT_EQ(archiveRows("SELECT NFATTURA, CODICECLIENTE FROM PREFATT ORDER BY ID"),
              (Rows{{"1", "00007"}, {"3", "00008"}}));
}

TEST_F(Torpa, WithoutTheSecondArchiveNothingIsReadOrWritten) {
    // An empty archive parameter must stop both the plan import and an archive-family import,
    // although their tables exist.
    host.setParam(1, "Archivio Vastrel", "");
    writeTorpa("COMMESS", plans({{"10/01/2011", "1", "100", "7", "", "", "", "", "", ""}}));
    writeTorpa("COMMESS/RIGHEC", planRows({}));
    writeTorpa("RATE", legacyTable("RATE.DB", {"CodiceCliente A10"}, {{"1"}}));
    for (const char* button : {"ButtonTorpaImportCommesse", "ButtonTorpaImportRate"}) {
        press(button);
        EXPECT_TRUE(ui.shown("Archivio di destinazione non collegato: impostare il parametro \"Archivio Vastrel\" (o "
                             "\"Archivio arcst\") nel brivouser"))
            << button;
        EXPECT_TRUE(ui.errorShown());
        EXPECT_FALSE(summary().completed);
        // A read count of 0 shows the check comes before any legacy record is read.
        EXPECT_EQ(summary().read, 0);
    }
}

}  // namespace
