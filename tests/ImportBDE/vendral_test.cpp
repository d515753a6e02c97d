// The "Vendral" page on real Paradox tables and a real embedded company
// database: VAT codes, the invoices of the two configured series with their
// discount row and vehicle note, quotes and receipts at their fixed places,
// documents that go in whole or not at all, the vehicle register and the
// vehicle code of invoices, articles and movements.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ImportBDE/vendral.h"
#include "common/format.h"
#include "common/text.h"
#include "support/import_workspace.h"

using namespace brivona;
using namespace brivona::importbde;
using namespace brivona::contract;
using namespace brivona::test;

namespace {

// The header layout of the dealer's documents: the fields read by name, and
// at 14-20 payment and bank, 48-50 the totals, 54 printed, 56-57 registered
// and paid (read by position).
const LegacyLayout kHeader = {
    {"DataDocumento", "D"},   {"NDocumento", "I"},      {"Codice", "I"},          {"CodiceCliente", "A10"},
    {"TipoDocumento", "A12"}, {"Note", "A100"},         {"TotaleMerce", "$"},     {"ImportoScontoSuTot", "$"},
    {"ScontoPercSuTot", "N"}, {"Sconto", "$"},          {"AliquotaSconto", "N"},  {"SpeseIncasso", "$"},
    {"BolloTratta", "$"},     {"CodiceVeicolo", "A10"}, {"Pagamento", "A10"},     {"DecorrenzaPagamento", "A5"},
    {"CodiceBanca", "A10"},   {"Banca", "A40"},         {"CodiceBancaABI", "A5"}, {"CodiceSportelloCAB", "A5"},
    {"NContoCorrente", "A20"}, {"Imponibile1", "$"},    {"Imponibile2", "$"},     {"Imponibile3", "$"},
    {"Imponibile4", "$"},     {"Imponibile5", "$"},     {"Aliquota1", "N"},       {"Aliquota2", "N"},
    {"Aliquota3", "N"},       {"Aliquota4", "N"},       {"Aliquota5", "N"},       {"Imposta1", "$"},
    {"Imposta2", "$"},        {"Imposta3", "$"},        {"Imposta4", "$"},        {"Imposta5", "$"},
    {"TrasportoACuraDel", "A20"}, {"DataInizioTrasp", "D"}, {"OraInizioTrasp", "T"}, {"AspettoBeni", "A30"},
    {"NumeroColli", "A5"},    {"DataInizioGaranzia", "D"}, {"NCommessa", "A10"},  {"Marca", "A15"},
    {"Modello", "A15"},       {"Versione", "A15"},      {"Targa", "A15"},         {"Telaio", "A20"},
    {"TotaleImponibile", "$"}, {"TotaleIva", "$"},      {"TotaleDocumento", "$"}, {"TipoMotore", "A15"},
    {"Chilometri", "I"},      {"Info", "A20"},          {"Stampato", "L"},        {"Spare", "A5"},
    {"Registrato", "L"},      {"Pagato", "L"},
};
// Rows: header key, row number, 2-9 as the row columns, 10 the VAT rate.
// Sconto is text here, so that a row can carry a value the database refuses.
const LegacyLayout kRows = {
    {"Codice", "I"},     {"NRiga", "S"},       {"Quantita", "N"}, {"UDM", "A3"},
    {"CodiceArticolo", "A20"}, {"CodiceArticoloCliFor", "A20"}, {"Descrizione", "A60"},
    {"Prezzo", "$"},     {"Sconto", "A10"},    {"Importo", "$"},  {"Iva", "N"},
};

// Builds Vendral legacy tables from name-keyed records and drives the Vendral page. doc() and
// line() make records for the header and row layouts, and headerTable() and rowsTable() turn them
// into Paradox tables. The fixture's linee(), series() and settings() write the LINEE register, a
// series' header and row tables, and the page's VAT, series and vehicle-data fields. Each test
// presses buttons and reads the company database, the log, the messages and, through errorFile(),
// errore.sql. The tests check that a document goes in with all its rows or not at all, that
// repeated imports log and skip what is there, and that the decimal separator is a comma after a
// run.
legacy::FixtureTable headerTable(const std::string& file, const std::vector<Record>& records) {
    legacy::FixtureTable t = legacyTable(file, fieldSpecs(kHeader, 3), recordsByName(kHeader, records));
    t.indexes.push_back({"NDocumento", {"NDocumento"}});
    return t;
}
legacy::FixtureTable rowsTable(const std::string& file, const std::vector<Record>& records) {
    return legacyTable(file, fieldSpecs(kRows, 2), recordsByName(kRows, records));
}
// The date, number and code are set after the extras, so they overwrite the same names given in
// others.
Record doc(const std::string& date, int number, int code, Record others = {}) {
    others["DataDocumento"] = date;
    others["NDocumento"] = std::to_string(number);
    others["Codice"] = std::to_string(code);
    return others;
}
// Same rule for rows: Codice ties the row to its header's Codice, and the named values overwrite
// any in others.
Record line(int code, int number, const std::string& article, const std::string& quantity,
            const std::string& price, const std::string& amount, const std::string& rate, Record others = {}) {
    others["Codice"] = std::to_string(code);
    others["NRiga"] = std::to_string(number);
    others["CodiceArticolo"] = article;
    others["Quantita"] = quantity;
    others["Prezzo"] = price;
    others["Importo"] = amount;
    others["Iva"] = rate;
    return others;
}

std::string errorFile() {
    // The file is read as raw bytes, so CRLF and one-byte characters reach the checks unchanged. A
    // missing file gives empty text.
    std::ifstream in(kVendralErrorFile, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Vendral : public ImportWorkspace {
protected:
    void SetUp() override {
        ImportWorkspace::SetUp();
        // Deleting the file before each test means any later check on its text sees only a
        // statement that this test's runs refused.
        std::filesystem::remove(kVendralErrorFile);
    }
    // The VAT settings 22 -> 22, 10 -> 10, 4 -> 04, and the series VENDITE
    // (target FTV: FATT.STD. -> FS, NOTA ACCR. -> NC) and SERVIZI (target FTS).
    void settings() {
        auto& c = form().controls();
        const std::vector<std::pair<std::string, std::string>> values = {
            {"EditIva1Vendral", "22"},       {"EditCodIva1Vendral", "22"},
            {"EditIva2Vendral", "10"},       {"EditCodIva2Vendral", "10"},
            {"EditIva3Vendral", "4"},        {"EditCodIva3Vendral", "04"},
            {"EditLinea1Vendral", "VENDITE"}, {"EditLinea1FBVendral", "FTV"},
            {"EditTipoDocFtStandardVendral", "FS"}, {"EditTipoDocNotaCreditoVendral", "NC"},
            {"EditLinea2Vendral", "SERVIZI"}, {"EditLinea2FBVendral", "FTS"},
            {"MemoDatiVeicoloDaPassareVendral", "Marca\n  Targa \n\nTelaio"},
        };
        // The memo's spaces and blank line are tolerated. In the first invoice test the note gets
        // only "Marca: ABC", because Targa and Telaio are empty there.
        for (const auto& [name, value] : values) c.setText(name, value);
    }
    // LINEE with the FT series given (name, folder).
    void linee(const std::vector<std::pair<std::string, std::string>>& series) {
        Rows r;
        for (const auto& [name, folder] : series) r.push_back({name, "FT", folder + "\\", folder + "\\RIGHE\\", "R" + name});
        writeLegacy("INITAB/LINEE",
                    legacyTable("LINEE.DB", {"Nome A40 key", "Tipo A40", "Path A40", "PathRighe A40", "NomeRighe A40"},
                                r));
    }
    void series(const std::string& name, const std::vector<Record>& headers, const std::vector<Record>& rows) {
        // The header goes to <name>.DB in folder <name> and the rows to R<name>.DB in
        // <name>/RIGHE, the paths linee() registers.
        writeLegacy(name, headerTable(name + ".DB", headers));
        writeLegacy(name + "/RIGHE", rowsTable("R" + name + ".DB", rows));
    }
};

// --- VAT codes -----------------------------------------------------------------------

TEST(VendralVat, RatesBecomeTheirCodesInOrderElseZero) {
    VendralSettings s;
    s.rates = {"22", "10", "4"};
    s.vatCodes = {"22", "10", "04"};
    // Rates compare as exact text: 5 matches no rate and gives 0, and so do the empty text, 4,0
    // and " 4".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"22", "22"}, {"10", "10"}, {"4", "04"}, {"5", "0"}, {"", "0"}, {"4,0", "0"}, {" 4", "0"}};
    for (const auto& [rate, code] : cases) EXPECT_EQ(DecodificaCodIVAVendral(s, rate), code) << rate;
    // With duplicate rates the first position wins, and an empty rate matches the empty text.
    s.rates = {"4", "4", ""};
    s.vatCodes = {"A", "B", "C"};
    EXPECT_EQ(DecodificaCodIVAVendral(s, "4"), "A");  // the first match wins
    EXPECT_EQ(DecodificaCodIVAVendral(s, ""), "C");
}

// --- Invoices --------------------------------------------------------------------------

TEST_F(Vendral, InvoicesGetTheirSeriesVatCodesDiscountRowAndVehicleNote) {
    // LINEE knows VENDITE and ALTRE while the page configures VENDITE and SERVIZI. ALTRE's
    // document and its ORFANA row are not imported, and the log holds only the line naming ALTRE.
    linee({{"VENDITE", "VENDITE"}, {"ALTRE", "ALTRE"}});
    // Invoice 10 has rows 1, 2 and 5 and a discount of 10 at rate 22. Invoice 20 is a credit note
    // with the same discount and no rows. Invoices 30 and 40 have types the settings do not map.
    series("VENDITE",
           {doc("10/01/2024", 1, 10,
                {{"CodiceCliente", "C001"}, {"TipoDocumento", "FATT.STD."}, {"Note", "Tagliando dell'auto"},
                 {"TotaleMerce", "200"}, {"ImportoScontoSuTot", "10,5"}, {"Sconto", "10"}, {"AliquotaSconto", "22"},
                 {"CodiceVeicolo", "V1"}, {"Imponibile1", "190"}, {"Aliquota1", "22"}, {"Imposta1", "41,8"},
                 {"Imponibile2", "0"}, {"Aliquota2", "10"}, {"Imposta2", "0"}, {"Marca", "ABC"}, {"Telaio", ""},
                 {"TotaleDocumento", "231,8"}, {"Stampato", "True"}, {"Registrato", "False"}, {"NumeroColli", "2"}}),
            doc("11/01/2024", 2, 20, {{"TipoDocumento", "NOTA ACCR."}, {"Sconto", "10"}}),
            doc("12/01/2024", 3, 30, {{"TipoDocumento", "FATT.XXX"}}),
            doc("14/01/2024", 4, 40, {{"TipoDocumento", "FATT.AUT."}})},
           {line(10, 1, "A1", "1", "100", "100", "22"), line(10, 2, "", "", "0", "0", "22", {{"Descrizione", "Testo"}}),
            line(10, 5, "A5", "2", "45", "90", "4"), line(30, 1, "A3", "1", "10", "10", "5")});
    series("ALTRE", {doc("13/01/2024", 1, 1)}, {line(1, 1, "ORFANA", "1", "1", "1", "22")});
    settings();
    press("ButtonImportFattureVendral");

    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(ui.log(), std::vector<std::string>{"Linea ALTRE non trovata"});
    // Invoice 1: TOTALEMERCE 210,5 is TotaleMerce 200 plus ImportoScontoSuTot 10,5, and NETTOMERCE
    // is the 200. Slot 2, with a taxable of 0, stays all NULL. The note gains CRLF and "Marca:
    // ABC", Stampato True and Registrato False give 1 and 0, and FATT.XXX becomes SCONOSC.
    EXPECT_EQ(rows("SELECT LINEA, NDOCUMENTO, TIPODOCUMENTO, CODICECLIENTE, TOTALEMERCE, NETTOMERCE, IMPONIBILE1, "
                   "CODIVA1, IMPOSTA1, IMPONIBILE2, CODIVA2, IMPOSTA2, NOTE, STAMPATO, REGISTRATO, SCARICATO, "
                   "FATTURAGENERATADAPROCEST, CODICEVEICOLO, COLLI FROM FATTURE ORDER BY ID"),
              (Rows{{"FTV", "1", "FS", "C001", "210,5", "200", "190", "22", "41,8", NUL, NUL, NUL,
                     "Tagliando dell\xC2\xB4" "auto\r\nMarca: ABC", "1", "0", "0", "1", "V1", "2"},
                    {"FTV", "2", "NC", "", NUL, NUL, NUL, NUL, NUL, NUL, NUL, NUL, NUL, NUL, NUL, "0", "1", NUL, NUL},
                    {"FTV", "3", "SCONOSC", "", NUL, NUL, NUL, NUL, NUL, NUL, NUL, NUL, NUL, NUL, NUL, "0", "1", NUL,
                     NUL},
                    // A known type name whose type the page leaves empty takes it empty.
                    {"FTV", "4", "", "", NUL, NUL, NUL, NUL, NUL, NUL, NUL, NUL, NUL, NUL, NUL, "0", "1", NUL, NUL}}));
    // Rows 1, 2, 5 and a discount of 10: the discount row is number 6; an
    // invoice without rows gets number 2. Description rows and unknown rates.
    EXPECT_EQ(rows("SELECT F.NDOCUMENTO, R.NRIGA, R.QUANTITA, R.CODICEARTICOLO, R.DESCRIZIONE, R.PREZZOUNITARIO, "
                   "R.IMPORTO, R.CODIVA FROM RIGHE R JOIN FATTURE F ON F.ID = R.CODICEFATTURA "
                   "ORDER BY F.ID, R.NRIGA"),
              (Rows{{"1", "1", "1", "A1", NUL, "100", "100", "22"},
                    {"1", "2", NUL, NUL, "Testo", "0", "0", NUL},
                    {"1", "5", "2", "A5", NUL, "45", "90", "04"},
                    {"1", "6", "1", NUL, "SCONTO INCONDIZIONATO", "-10", "-10", "22"},
                    {"2", "2", "1", NUL, "SCONTO INCONDIZIONATO", "-10", "-10", "0"},
                    {"3", "1", "1", "A3", NUL, "10", "10", "0"}}));
    // The series the page does not configure leaves nothing, rows included.
    EXPECT_EQ(value("SELECT COUNT(*) FROM RIGHE WHERE CODICEARTICOLO = 'ORFANA'"), "0");
    // In the rows expected above, the discount row has quantity 1, price and amount -10 and the
    // code of AliquotaSconto 22, or 0 for invoice 2, which has none. Text row 2 keeps no quantity,
    // article or VAT code, and rate 5 of invoice 3 maps to 0.
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_EQ(ui.runSummaries()[0].rejected, 1);
    // The run leaves the decimal separator at a comma.
    EXPECT_EQ(formatSettings().decimalSeparator, ',');
}

TEST_F(Vendral, ARefusedStatementLeavesNothingOfItsDocument) {
    linee({{"VENDITE", "VENDITE"}});
    // Document 1's second row carries "molto" as discount and document 2's header carries "tre" as
    // parcels, and the database refuses both. Document 3 has nothing refused.
    series("VENDITE",
           {doc("10/01/2024", 1, 10, {{"Sconto", "5"}}),
            doc("11/01/2024", 2, 20, {{"NumeroColli", "tre"}, {"Note", "Nota dell'auto"}}),
            doc("12/01/2024", 3, 30)},
           {line(10, 1, "A1", "1", "10", "10", "22"), line(10, 2, "A2", "1", "10", "10", "22", {{"Sconto", "molto"}}),
            line(20, 1, "B1", "1", "10", "10", "22"), line(30, 1, "C1", "1", "10", "10", "22")});
    settings();
    press("ButtonImportFattureVendral");

    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_TRUE(ui.shown("Impossibile aggiungere riga"));
    EXPECT_TRUE(ui.shown("Impossibile salvare fattura"));
    // Only document 3 and its row C1 remain. Document 1's row A1 and document 2's row B1 go with
    // their documents.
    EXPECT_EQ(rows("SELECT NDOCUMENTO FROM FATTURE"), (Rows{{"3"}}));
    EXPECT_EQ(rows("SELECT CODICEARTICOLO FROM RIGHE"), (Rows{{"C1"}}));
    EXPECT_TRUE(logHasLine("Documento 1 della serie VENDITE non importato: righe con errori")) << join(ui.log(), "\n");
    EXPECT_TRUE(logHasLine("'tre',"));
    // The last statement refused is in errore.sql, values rendered in.
    const std::string saved = errorFile();
    // The file starts with document 2's FATTURE insert, the statement refused last, with CRLF
    // after each value line.
    EXPECT_TRUE(startsWith(saved, "INSERT INTO FATTURE (ID, LINEA,")) << saved;
    EXPECT_NE(saved.find("'tre',\r\n"), std::string::npos) << saved;
    // A Windows text file, as every other tool writes it: the acute accent is one byte.
    EXPECT_NE(saved.find("'Nota dell\xB4" "auto"), std::string::npos) << saved;
}

TEST_F(Vendral, VehicleDataNamingAMissingFieldEndsTheRunRolledBack) {
    linee({{"VENDITE", "VENDITE"}});
    series("VENDITE", {doc("10/01/2024", 1, 10)}, {line(10, 1, "A1", "1", "10", "10", "22")});
    settings();
    // Colore is not a header field, so the run ends in an error with nothing left written.
    form().controls().setText("MemoDatiVeicoloDaPassareVendral", "Marca\nColore");
    press("ButtonImportFattureVendral");
    EXPECT_TRUE(ui.errorShown());
    EXPECT_FALSE(ui.shown("Importazione completata"));
    EXPECT_FALSE(form().Sessione.IBTransaction1.active());  // rolled back, nothing left pending
    EXPECT_EQ(value("SELECT COUNT(*) FROM FATTURE"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM RIGHE"), "0");
    // The separator is back to a comma even after the error.
    EXPECT_EQ(formatSettings().decimalSeparator, ',');
}

TEST_F(Vendral, ProponiDefaultFillsTheVehicleDataList) {
    // The memo's own text is replaced by the ten default field names, not added to.
    form().controls().setText("MemoDatiVeicoloDaPassareVendral", "X");
    press("ButtonDatiVeicoloDaPassareProponi");
    EXPECT_EQ(form().controlText("MemoDatiVeicoloDaPassareVendral"),
              "CodiceVeicolo\nDataInizioGaranzia\nNCommessa\nMarca\nModello\nVersione\nTarga\nTelaio\nTipoMotore\n"
              "Chilometri");
}

// --- Vehicles and their invoices ------------------------------------------------------------

const LegacyLayout kVehicles = {
    {"CodiceVeicolo", "A10"}, {"CodiceCliente", "A10"}, {"RagSoc", "A40"}, {"Marca", "A15"}, {"Modello", "A15"},
    {"Versione", "A15"}, {"Targa", "A15"}, {"Telaio", "A20"}, {"DataImmatricolazione", "D"}, {"DataAcquisto", "D"},
    {"CodiceAssistenza", "A5"}, {"Note", "M40"}, {"TipoMotore", "A15"}, {"Colore", "A15"}, {"VetturaNuova", "L"},
    {"VetturaImportazione", "L"}, {"CodiceContratto", "A10"}, {"Garantita", "L"}, {"DataInizioGaranzia", "D"},
    {"DurataGaranzia", "I"}, {"UltimaFatt", "D"}, {"UltimaRic", "D"}, {"Info1", "A20"}, {"Info2", "A20"},
    {"Info3", "A20"}, {"Info4", "A20"}, {"Info5", "A20"}, {"PDFLibretto", "A80"}, {"UltimaRevInt", "D"},
    {"UltimaRevEst", "D"}, {"ScadRevMan", "D"},
};

TEST_F(Vendral, VehiclesAreCreatedImportedOnceAndLinkedToTheirInvoices) {
    // VEICOLI is dropped first, and the rows read after the press show that the import creates it.
    exec("DROP TABLE VEICOLI");
    writeLegacy("VEICOLI",
                legacyTable("VEICOLI.DB", fieldSpecs(kVehicles, 1),
                            recordsByName(kVehicles, {{{"CodiceVeicolo", "V1"},
                                                       {"CodiceCliente", "C001"},
                                                       {"RagSoc", "Bar dell'Angolo"},
                                                       {"Targa", "AB123CD"},
                                                       {"DataImmatricolazione", "05/03/2019"},
                                                       {"Note", "Gomme nuove"},
                                                       {"VetturaNuova", "True"},
                                                       {"VetturaImportazione", "False"},
                                                       {"DurataGaranzia", "24"}},
                                                      {{"CodiceVeicolo", "V2"}, {"Targa", "EF456GH"}}})));
    press("ButtonVendralImportVeicoli");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(ui.log(), std::vector<std::string>{});
    // For V1 the apostrophe in RagSoc comes out as the accent shown, VetturaNuova True and
    // VetturaImportazione False give 1 and 0, and the unset Garantita stays NULL. V2 sets only its
    // plate.
    EXPECT_EQ(rows("SELECT CODICEVEICOLO, RAGSOC, TARGA, DATAIMMATRICOLAZIONE, NOTE, VETTURANUOVA, "
                   "VETTURAIMPORTAZIONE, GARANTITA, DURATAGARANZIA FROM VEICOLI ORDER BY 1"),
              (Rows{{"V1", "Bar dell\xC2\xB4" "Angolo", "AB123CD", "05/03/2019", "Gomme nuove", "1", "0", NUL, "24"},
                    {"V2", NUL, "EF456GH", NUL, NUL, NUL, NUL, NUL, NUL}}));

    // Once more: every record refused by the key, the first run's rows stay.
    exec("UPDATE VEICOLI SET TARGA = 'XX' WHERE CODICEVEICOLO = 'V2'");
    press("ButtonVendralImportVeicoli");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    // The plate changed just before shows the second run does not overwrite. Both records are
    // refused by the key, the first is logged with its INSERT, and the summary list holds this
    // run's alone.
    EXPECT_TRUE(startsWith(ui.log().front(), "Errore interno: INSERT INTO VEICOLI (CODICEVEICOLO,"));
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_EQ(ui.runSummaries()[0].rejected, 2);
    EXPECT_EQ(value("SELECT TARGA FROM VEICOLI WHERE CODICEVEICOLO = 'V2'"), "XX");

    // Invoices carry the vehicle code; "Ribalta" writes it again into the
    // invoices already imported, matched by series, date and number.
    linee({{"VENDITE", "VENDITE"}, {"ALTRE", "ALTRE"}});
    // VENDITE invoice 1 carries V1 and invoice 2 no vehicle. ALTRE is not configured on the page,
    // so its V2 invoice is not imported and the join returns only invoice 1.
    series("VENDITE", {doc("10/01/2024", 1, 10, {{"CodiceVeicolo", "V1"}}), doc("11/01/2024", 2, 20)}, {});
    series("ALTRE", {doc("10/01/2024", 1, 10, {{"CodiceVeicolo", "V2"}})}, {});
    settings();
    press("ButtonImportFattureVendral");
    EXPECT_EQ(rows("SELECT F.NDOCUMENTO, V.TARGA FROM FATTURE F JOIN VEICOLI V ON V.CODICEVEICOLO = F.CODICEVEICOLO"),
              (Rows{{"1", "AB123CD"}}));
    exec("UPDATE FATTURE SET CODICEVEICOLO = NULL");
    // With the codes cleared and legacy invoice 1 now on V2, Ribalta writes V2 into invoice 1 and
    // the empty legacy code into invoice 2 as empty text, not NULL.
    series("VENDITE", {doc("10/01/2024", 1, 10, {{"CodiceVeicolo", "V2"}}), doc("11/01/2024", 2, 20)}, {});
    press("ButtonRibaltaCodVeicoloFattVendral");
    EXPECT_TRUE(ui.shown("Operazione completata"));
    EXPECT_EQ(rows("SELECT NDOCUMENTO, CODICEVEICOLO FROM FATTURE ORDER BY ID"), (Rows{{"1", "V2"}, {"2", ""}}));
}

// --- Quotes and receipts -------------------------------------------------------------------------

TEST_F(Vendral, QuotesAndReceiptsTakeTheirPageSettings) {
    // One quote, number 7 with total 122 and discount 2, has its rows in prevent/RIGOC01. Receipts
    // are in RICEVUTE/RICEVUTE with rows in RICEVUTE/RIGHE1, and VAT receipts are in RIC-IVA with
    // rows in RIC-IVA/RIGHF.
    writeLegacy("prevent", headerTable("prevent.DB", {doc("10/01/2024", 7, 1,
                                                          {{"CodiceCliente", "C9"}, {"TotaleDocumento", "122"},
                                                           {"Sconto", "2"}, {"Marca", "ZZ"}, {"Stampato", "True"}})}));
    writeLegacy("prevent/RIGOC01",
                rowsTable("RIGOC01.DB", {line(1, 1, "Q1", "1", "100", "100", "22"),
                                         line(1, 2, "Q2", "1", "20", "20", "22", {{"Sconto", "nulla"}})}));
    writeLegacy("RICEVUTE/RICEVUTE",
                headerTable("RICEVUTE.DB", {doc("11/01/2024", 1, 1,
                                                {{"TipoDocumento", "RIC"}, {"TotaleImponibile", "100"},
                                                 {"TotaleDocumento", "122"}, {"Registrato", "True"},
                                                 {"CodiceVeicolo", "V1"}})}));
    writeLegacy("RICEVUTE/RIGHE1", rowsTable("RIGHE1.DB", {line(1, 1, "R1", "1", "100", "100", "22")}));
    writeLegacy("RIC-IVA", headerTable("RIC-IVA.DB", {doc("12/01/2024", 1, 1, {{"TipoDocumento", "RIC"}})}));
    writeLegacy("RIC-IVA/RIGHF", rowsTable("RIGHF.DB", {line(1, 3, "I1", "2", "5", "10", "10")}));
    settings();
    auto& c = form().controls();
    c.setText("EditLineaFBPreventivi", "PRE");
    c.setText("EditLineaFBRicevute", "RIC");
    c.setText("EditLineaFBRicIva", "RIV");
    c.setText("EditTipoDocFBRicIva", "RICF");

    // A refused quote row only leaves errore.sql: no message; the quote goes whole or not at all.
    press("ButtonImportPreventiviVendral");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_FALSE(ui.shown("Impossibile aggiungere riga"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM ORDC"), "0");
    EXPECT_NE(errorFile().find("'nulla',"), std::string::npos);
    // Rewriting the rows without the refused one lets the quote in.
    writeLegacy("prevent/RIGOC01", rowsTable("RIGOC01.DB", {line(1, 1, "Q1", "1", "100", "100", "22")}));
    press("ButtonImportPreventiviVendral");
    // TotaleDocumento 122 fills TOTALEIMPONIBILE. The type is empty because neither the page nor
    // the legacy record gives one, and Marca gives the note "Marca: ZZ".
    EXPECT_EQ(rows("SELECT LINEA, NDOCUMENTO, TIPODOCUMENTO, CODICECLIENTE, TOTALEIMPONIBILE, NOTE, STAMPATO, "
                   "SCARICATO FROM ORDC"),
              (Rows{{"PRE", "7", "", "C9", "122", "Marca: ZZ", "1", "0"}}));
    // The discount of 2 becomes row 2 with price -2 and code 0, since the header has no
    // AliquotaSconto.
    EXPECT_EQ(rows("SELECT NRIGA, QUANTITAINCIFRE, CODICEARTICOLO, PREZZOUNITARIO, CODIVA FROM RIGHEORDC ORDER BY NRIGA"),
              (Rows{{"1", "1", "Q1", "100", "22"}, {"2", "1", NUL, "-2", "0"}}));

    // Receipts: the legacy type when the page's is empty; VAT receipts the page's.
    press("ButtonImportRicevuteVendral");
    press("ButtonImportRicIvaVendral");
    // Receipt 1 keeps its legacy type RIC, Registrato True gives FATTURATO 1 and its vehicle
    // passes. The VAT receipt takes the page's RIV and RICF and, with nothing else set, NULL
    // totals.
    EXPECT_EQ(rows("SELECT LINEA, TIPODOCUMENTO, TOTALEIMPONIBILE, TOTALEIVATO, FATTURATO, CODICEVEICOLO FROM CORRISP "
                   "ORDER BY ID"),
              (Rows{{"RIC", "RIC", "100", "122", "1", "V1"}, {"RIV", "RICF", NUL, NUL, NUL, NUL}}));
    EXPECT_EQ(rows("SELECT C.LINEA, R.NRIGA, R.CODICEARTICOLO, R.CODIVA FROM RCORRISP R "
                   "JOIN CORRISP C ON C.ID = R.CODICEDOCUMENTO ORDER BY C.ID"),
              (Rows{{"RIC", "1", "R1", "22"}, {"RIV", "3", "I1", "10"}}));
    // Once more: the receipt is already there (series, date and number) and stays as it is.
    c.setText("EditTipoDocFBRicevute", "RICF");
    // A page type set now does not touch the receipt already imported: it is logged, counted as
    // rejected and keeps RIC.
    press("ButtonImportRicevuteVendral");
    EXPECT_TRUE(logHasLine("Ricevuta 1 del 11/01/2024 della serie RIC già presente: non importata"))
        << join(ui.log(), "\n");
    EXPECT_EQ(rows("SELECT ID, TIPODOCUMENTO FROM CORRISP ORDER BY ID"), (Rows{{"1", "RIC"}, {"2", "RICF"}}));
    EXPECT_EQ(ui.runSummaries().back().rejected, 1);
    exec("DELETE FROM RCORRISP WHERE CODICEDOCUMENTO = 1");
    exec("DELETE FROM CORRISP WHERE ID = 1");
    // With receipt 1 and its rows deleted, the same receipt goes in again with the page's RICF
    // under identifier 3, so identifier 1 is not handed out again.
    press("ButtonImportRicevuteVendral");
    EXPECT_EQ(value("SELECT TIPODOCUMENTO FROM CORRISP WHERE ID = 3"), "RICF");
}

// Tables at the wrong place: their message, an error, nothing written, the
// separator back to ",".
TEST_F(Vendral, MissingTablesEndTheRunWithTheirMessage) {
    // Each button must log its own table as missing. The quote header sits in a folder named
    // PREVENTIVI rather than prevent, so it is not found either.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ButtonImportPreventiviVendral", "La tabella prevent non è stata trovata"},
        {"ButtonImportRicevuteVendral", "La tabella RICEVUTE non è stata trovata"},
        {"ButtonImportRicIvaVendral", "La tabella RIC-IVA non è stata trovata"},
        {"ButtonImportAnamagVendral", "La tabella MAG non è stata trovata"},
        {"ButtonImportMovmagVendral", "La tabella MOVMAG non è stata trovata"},
        {"ButtonVendralImportVeicoli", "La tabella VEICOLI non è stata trovata"},
    };
    writeLegacy("PREVENTIVI", headerTable("prevent.DB", {doc("10/01/2024", 1, 1)}));
    for (const auto& [button, message] : cases) {
        press(button);
        EXPECT_TRUE(logHasLine(message)) << button << ": " << join(ui.log(), "\n");
        // The separator is a comma again after each failed run.
        EXPECT_EQ(formatSettings().decimalSeparator, ',') << button;
    }
    // Button35 shows the folder and file names the quote tables must have.
    press("Button35");
    EXPECT_TRUE(ui.shown("Rinominare la cartella e il file della tabella con il nome corretto\nNome cartella: prevent\n"
                         "Nome file tabella preventivi: prevent\\prevent.db\nNome cartella righe: prevent\\RIGOC01\n"
                         "Nome file tabella righe preventivi: prevent\\RIGOC01\\RIGOC01.db"));
}

// --- Articles and movements ----------------------------------------------------------------------

TEST_F(Vendral, ArticlesAndMovementsReferToTheSupplierCode) {
    const LegacyLayout mag = {
        {"CodiceInterno", "A10"}, {"CodiceFornitore", "A20"}, {"Descrizione", "A40"}, {"UDM", "A3"},
        {"PrezzoListino", "$"}, {"PrezzoAcquisto", "$"}, {"Sconto", "N"}, {"Fornitore", "A6"}, {"Iva", "A3"},
        {"Classificazione", "A20"}, {"Note", "A60"}, {"NuovoCodiceFornitore", "A20"}, {"ArticoloSostituito", "A20"},
        {"Quantita", "N"}, {"ScortaMinima", "N"}, {"PrezzoMedio", "$"}, {"UltimoPrezzoAcquisto", "$"},
        {"UltimaDataAcquisto", "D"}, {"PrezzoMedioIniziale", "$"}, {"GiacenzaIniziale", "N"},
    };
    // Three articles: 101 FILTRO-1 with price, quantity and date, SENZA without an internal code,
    // and 102 CANDELA with nothing else.
    writeLegacy("MAG", legacyTable("MAG.DB", fieldSpecs(mag),
                                   recordsByName(mag, {{{"CodiceInterno", "101"}, {"CodiceFornitore", "FILTRO-1"},
                                                        {"Descrizione", "Filtro dell'olio"}, {"PrezzoListino", "12,5"},
                                                        {"Quantita", "3"}, {"UltimaDataAcquisto", "05/03/2024"}},
                                                       {{"CodiceFornitore", "SENZA"}},
                                                       {{"CodiceInterno", "102"}, {"CodiceFornitore", "CANDELA"}}})));
    const LegacyLayout movmag = {{"CodiceInterno", "A10"}, {"Causale", "A5"}, {"Data", "D"},
                                 {"NomeOperazione", "A30"}, {"CodiceFornitore", "A20"}, {"Quantita", "N"},
                                 {"Prezzo", "$"}, {"DataRegistrazione", "D"}};
    // Three movements, the second of which, like SENZA, has no internal code.
    writeLegacy("MOVMAG", legacyTable("MOVMAG.DB", fieldSpecs(movmag),
                                      recordsByName(movmag, {{{"CodiceInterno", "1"}, {"Causale", "CAR"},
                                                              {"Data", "06/03/2024"}, {"NomeOperazione", "Carico"},
                                                              {"CodiceFornitore", "FILTRO-1"}, {"Quantita", "2"},
                                                              {"Prezzo", "12,5"}},
                                                             {{"Data", "07/03/2024"}, {"CodiceFornitore", "CANDELA"}},
                                                             {{"CodiceInterno", "2"}, {"Data", "08/03/2024"},
                                                              {"CodiceFornitore", "CANDELA"}}})));
    press("ButtonImportAnamagVendral");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    // The record without internal code: its article refused and logged, the run goes on.
    EXPECT_TRUE(startsWith(ui.log().front(), "Errore interno: INSERT INTO ANAMAG(ID,CODICE2,CODICE,")) << ui.log().front();
    // The internal code becomes both ID and CODICE2 and the supplier code becomes CODICE. The
    // apostrophe comes out as the accent shown, and unset fields as NULL.
    EXPECT_EQ(rows("SELECT ID, CODICE2, CODICE, DESCRIZIONE1, PREZZOLISTINOFORNITORE FROM ANAMAG ORDER BY ID"),
              (Rows{{"101", "101", "FILTRO-1", "Filtro dell\xC2\xB4" "olio", "12,5"}, {"102", "102", "CANDELA", NUL, NUL}}));
    // FILTRO-1's quantity 3 and last purchase date go to warehouse 1 with IDAPERTURA 0.
    EXPECT_EQ(rows("SELECT MAGAZZINO, IDAPERTURA, QUANTITAPRESENTE, ULTIMADATAACQUISTO FROM PROGMAG "
                   "WHERE CODICE = 'FILTRO-1'"),
              (Rows{{"1", "0", "3", "05/03/2024"}}));
    // The refused article leaves no warehouse figures behind.
    EXPECT_EQ(value("SELECT COUNT(*) FROM PROGMAG WHERE CODICE = 'SENZA'"), "0");

    press("ButtonImportMovmagVendral");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(ui.runSummaries().back().rejected, 1);  // no internal code, no identifier
    // Movements take their ID from the internal code and refer to the article by its supplier
    // code. The third record's empty cause and quantity give NULL, while its empty operation name
    // stays empty text.
    EXPECT_EQ(rows("SELECT M.ID, M.MAGAZZINO, M.CAUSALE, M.DATA, M.NOMEOPERAZIONE, M.QUANTITA, M.PREZZO, A.ID "
                   "FROM MOVMAG M JOIN ANAMAG A ON A.CODICE = M.CODICEARTICOLO ORDER BY M.ID"),
              (Rows{{"1", "1", "CAR", "06/03/2024", "Carico", "2", "12,5", "101"},
                    {"2", "1", NUL, "08/03/2024", "", NUL, NUL, "102"}}));
}

}  // namespace
