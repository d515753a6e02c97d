// The Sorvanta customer orders on real Paradox tables and a real embedded
// company database: a quote becomes one order with its rows under the new
// identifier, the page's line and type win over the legacy ones, a quote
// the database refuses goes nowhere while the others are imported.
#include <gtest/gtest.h>

#include "support/import_workspace.h"

using namespace brivona;
using namespace brivona::test;

namespace {

// Drives the Sorvanta customer-order import through its page. quotes() writes the PREVENT header
// table and its PREVENT/RIGPREV row table, and importOrders() fills the page's line and type,
// answers yes to every question, clears what the UI recorded and presses the import button. The
// tests then read the company database, the log and the run summary. The first test checks
// identifiers, copied fields and counts when one quote is refused. The second checks the refusals
// that come before anything is written.
class Sorvanta : public ImportWorkspace {
protected:
    // Headers and lines are text rows in the field order listed, and a line joins its header
    // through CodicePreventivo = Codice.
    void quotes(const Rows& headers, const Rows& lines) {
        writeLegacy("PREVENT", legacyTable("PREVENT.DB",
                                           {"Codice I key", "DataDocumento D", "NDocumento A10", "CodiceCliente A6",
                                            "Linea A5", "TipoDocumento A5", "Note A40", "Peso N", "Fatturato L"},
                                           headers));
        writeLegacy("PREVENT/RIGPREV",
                    legacyTable("RIGPREV.DB",
                                {"CodicePreventivo I key", "NRiga S key", "CodiceArticolo A20", "Descrizione A40",
                                 "QuantitaInCifre N", "PrezzoUnitario N", "CodIva A20"},
                                lines));
    }
    void importOrders(const std::string& linea, const std::string& tipo) {
        TFormImport& f = form();
        f.controls().setText("EditLineaOrdCSorv", linea);
        f.controls().setText("EditTipoDocOrdCSorv", tipo);
        ui.setAnswerAllYes(true);
        // Clearing the records here means shown() and messages() see only this press, which the
        // second test relies on since it presses three times.
        ui.clearRecords();
        f.run("ButtonImportOrdCSorvanta");
    }
};

TEST_F(Sorvanta, QuotesBecomeOrdersAndAFailingQuoteTakesOnlyItselfAway) {
    // With the generator at 10 the quotes take 11, 12 and 13 in order. The refused second quote
    // still uses 12, so the orders kept are 11 and 13.
    exec("SET GENERATOR IDORDCCOUNTER TO 10");
    // Quote 2's only row carries a VAT code longer than the field takes, so the database refuses
    // it. Quote 3 has no rows and is still imported.
    quotes({{"1", "05/03/2007", "P1", "C001", "VECC", "PREV", "Consegna all'ingresso", "2,5", "True"},
            {"2", "06/03/2007", "P2", "C002", "VECC", "PREV", "", "", ""},
            {"3", "07/03/2007", "P3", "C003", "VECC", "PREV", "", "", ""}},
           {{"1", "1", "ART1", "Vite", "3", "1,5", "22"},
            {"1", "2", "ART2", "Dado", "1", "", "22"},
            {"1", "3", "ART3", "Rondella", "10", "0,1", "22"},
            {"2", "1", "ART1", "Vite", "1", "1", "CODICE IVA TROPPO LUNGO"}});
    importOrders("ORD", "OC");

    EXPECT_TRUE(logHasLine("Errore interno durante il riversamento:"));
    // The expected 2 is the Codice of the refused quote.
    EXPECT_TRUE(logHasLine("Preventivi non importati: 2"));
    EXPECT_TRUE(ui.shown("Elaborazione completata"));
    // The page's ORD and OC replace the legacy VECC and PREV, Fatturato True becomes 1, and an
    // empty note, weight or flag becomes NULL.
    EXPECT_EQ(rows("SELECT ID, LINEA, TIPODOCUMENTO, NDOCUMENTO, DATADOCUMENTO, CODICECLIENTE, NOTE, PESO, FATTURATO "
                   "FROM ORDC ORDER BY ID"),
              (Rows{{"11", "ORD", "OC", "P1", "05/03/2007", "C001", "Consegna all'ingresso", "2,5", "1"},
                    {"13", "ORD", "OC", "P3", "07/03/2007", "C003", NUL, NUL, NUL}}));
    // Row 2's empty price stays NULL rather than zero.
    EXPECT_EQ(rows("SELECT CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, PREZZOUNITARIO FROM RIGHEORDC "
                   "ORDER BY NRIGA"),
              (Rows{{"11", "1", "ART1", "3", "1,5"}, {"11", "2", "ART2", "1", NUL}, {"11", "3", "ART3", "10", "0,1"}}));
    const RunSummary& s = ui.runSummaries().back();
    // Read counts 3 headers plus 4 rows, and written counts 2 headers plus 3 rows, because the
    // refused quote and its row are not written.
    EXPECT_EQ(s.read, 7);
    EXPECT_EQ(s.written, 5);
}

TEST_F(Sorvanta, TheLineAndTheTypeMustBeGivenAndTheTablesMustExist) {
    quotes({}, {});
    // Each of the first two presses leaves one required value empty in turn, while both tables
    // still exist.
    importOrders("", "OC");
    EXPECT_TRUE(ui.shown("Indicare la linea"));
    importOrders("ORD", "");
    EXPECT_TRUE(ui.shown("Indicare il tipo documento"));
    // With the row table gone the run warns, naming RIGPREV.DB, and writes no order although
    // PREVENT is still there.
    removeLegacy("PREVENT/RIGPREV");
    importOrders("ORD", "OC");
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages().back().kind, MessageKind::Warning);
    EXPECT_NE(ui.messages().back().text.find("RIGPREV.DB\" non trovata"), std::string::npos);
    EXPECT_EQ(value("SELECT COUNT(*) FROM ORDC"), "0");
}

}  // namespace
