// The partners' CSV imports on real files and a real embedded company
// database: Tarvo supplier orders (grouping per order key, value rules, the
// rollback of a failing line) and the Lunde models, variants and articles
// (generated codes, second runs, lines that are left out).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "ImportBDE/lunde.h"
#include "ImportBDE/tarvo.h"
#include "common/text.h"
#include "support/import_workspace.h"

using namespace brivona;
using namespace brivona::importbde;
using namespace brivona::contract;
using namespace brivona::test;

namespace {

// --- Tarvo --------------------------------------------------------------------

TEST(TarvoDecoders, ValueRules) {
    using namespace tarvo;
    // Each case carries a label, the decoder's result computed while the array is built, and the
    // expected value; the label is streamed on failure, so a wrong entry is named and not just
    // shown as two numbers.
    struct Number {
        const char* what;
        double got, expected;
    } numbers[] = {
        {"quantity in thousandths", DecodificaQuantitaTarvo("12.500"), 12.5},
        {"quantity NULL", DecodificaQuantitaTarvo("NULL"), 0},
        {"quantity empty", DecodificaQuantitaTarvo(" "), 0},
        {"price in hundred-thousandths", DecodificaImportoTarvo("250.000", 100000), 2.5},
        {"leading zero: as it is", DecodificaImportoTarvo("0.75", 10000), 0.75},
        {"amount in ten-thousandths", DecodificaImportoTarvo("1.234.5678", 10000), 1234.5678},
        {"amount NULL", DecodificaImportoTarvo("NULL", 10000), 0},
        {"discount sign removed", DecodificaScontoTarvo("-10"), 10},
        {"discount decimals", DecodificaScontoTarvo("12.5"), 12.5},
        {"discount NULL", DecodificaScontoTarvo("NULL"), 0},
    };
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so results such as 12.500 read as
    // thousandths (12500 / 1000 = 12.5) compare without a hand-picked tolerance.
    for (const auto& n : numbers) EXPECT_DOUBLE_EQ(n.got, n.expected) << n.what;
    // A comma is not a decimal separator for these decoders. The value throws NotANumber, unlike
    // "NULL" or a blank, which both decode to 0.
    EXPECT_THROW(DecodificaQuantitaTarvo("12,5"), NotANumber);
    EXPECT_THROW(DecodificaImportoTarvo("0,75", 10000), NotANumber);
    EXPECT_THROW(DecodificaScontoTarvo("abc"), NotANumber);

    // The VAT decoder returns text. For the codes it does not map, such as "0400", a two-character
    // code or an empty one, it returns the text "NULL" and not an empty string.
    const std::pair<const char*, const char*> vat[] = {
        {"2200", "22"}, {"1000", "10"}, {"XX17", "1017"}, {"0400", "NULL"}, {"22", "NULL"}, {"", "NULL"}};
    for (const auto& [in, out] : vat) EXPECT_EQ(DecodificaCodIvaTarvo(in), out) << in;

    // Matching is case-sensitive: "RB3f" maps to 739, while "RB3F" and "bo01" give 0, the same
    // result as an unknown or empty code.
    const std::pair<const char*, int> payment[] = {
        {"AB01", 1},    {"AB28", 28},   {"AB29", 0},     {"B012", 100},  {"BO01", 101},  {"BO22", 122},
        {"BO3", 230},   {"PKS4", 404},  {"RB11", 611},   {"RB21", 621},  {"RB3", 703},   {"RB30", 730},
        {"RB34", 734},  {"RB369", 735}, {"RB3f", 739},   {"RB3F", 0},    {"RD", 800},    {"RD18", 818},
        {"RDINS", 900}, {"SP180", 1180}, {"TR3", 1300},  {"XYZ", 0},     {"", 0},        {"bo01", 0},
    };
    for (const auto& [in, out] : payment) EXPECT_EQ(DecodificaCodPagamentoTarvo(in), out) << in;
}

// A line of the package's export: 210 fields, the given ones set.
std::string tarvoLine(const std::map<int, std::string>& fields) {
    // Fields are numbered from 1 and joined with ';', so a line always holds 209 separators and a
    // field missing from the map stays empty. For {{1,"A"},{3,"B"}} the line starts "A;;B" and
    // continues with empty fields up to 210.
    std::string s;
    for (int i = 1; i <= 210; ++i) {
        if (i > 1) s += ';';
        if (auto it = fields.find(i); it != fields.end()) s += it->second;
    }
    return s;
}

// An order row with its header fields; `others` overrides.
std::string orderRow(const std::string& key, const std::string& number, const std::string& article,
                     std::map<int, std::string> others = {}) {
    // The defaults make a complete order line, and the expectations below show where each field
    // lands. Field 6 is the series, 15 the number, 17 the date, 30 the party code and 33 the
    // payment code. Fields 184, 186 and 188 are article, description and unit. Field 199 is the
    // quantity, 201 the price and 208 the amount, each written with dots, and 207 is the VAT code.
    std::map<int, std::string> f = {
        {1, key},           {6, "OF"},        {15, number},      {17, "2024-03-05 10:20:00"},
        {30, "F001"},       {31, "0"},        {33, "BO01"},      {41, "NULL"},
        {184, article},     {186, "Articolo"}, {188, "PZ"},      {190, "NULL"},
        {199, "1.000"},     {201, "100.000"}, {202, "NULL"},     {207, "2200"},
        {208, "10.0000"},
    };
    // operator[] either replaces a default or adds a new field, so `others` can override any
    // default, the key and number included.
    for (auto& [k, v] : others) f[k] = v;
    return tarvoLine(f);
}

// Base for the Tarvo tests and for the Lunde fixture, which derives from it to reuse csv() and
// lastRun().
class CsvImports : public ImportWorkspace {
protected:
    // Writes a file of the host folder: `lines` joined with CRLF, in Windows-1252.
    std::string csv(const std::string& name, const std::vector<std::string>& lines, bool windows1252 = true) {
        // Every line, the last included, ends with CRLF. By default the text is converted from
        // UTF-8 to Windows-1252, and the expectations show accented letters such as the è of
        // "Caffè" read back intact; passing false writes the UTF-8 bytes unchanged.
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        const std::string path = host.file(name);
        // Binary mode keeps the CRLF from being translated a second time. The temporary stream is
        // destroyed, and so flushed and closed, at the end of this statement, before the path is
        // returned.
        std::ofstream(path, std::ios::binary) << (windows1252 ? utf8ToCp1252(text) : text);
        return path;
    }
    // Records of earlier runs are cleared so that the messages and lastRun() reflect this import
    // only, and the queued file answers the chooser the button opens. The ASSERT returns only from
    // this helper, so the calling test keeps running after a wrong run status.
    void importOrders(const std::string& path) {
        form();
        ui.clearRecords();
        ui.queueFile(path);
        ASSERT_EQ(form().run("ButtonTarvoImportOrdForn"), RunStatus::Done);
    }
    // When no run was recorded, this returns a default-constructed summary instead of calling
    // back() on an empty vector.
    RunSummary lastRun() const {
        return ui.runSummaries().empty() ? RunSummary{} : ui.runSummaries().back();
    }
};

TEST_F(CsvImports, TarvoOrdersGroupedPerKeyWithTheirRows) {
    // The first line is only a header. Neither it nor the blank line is counted, so read below is
    // 4, one per order line.
    const std::string header = tarvoLine({{1, "CHIAVE"}, {6, "SERIE"}});
    // Three headers result. K1/101 gathers two lines and K2/102 one, while K1/103 opens an order
    // of its own: the same key with another number is a separate order.
    const std::string path = csv(
        "ordini.csv",
        {header,
         orderRow("K1", "101", "ART'1", {{31, "1"}, {186, "Caffè"}, {190, "\"speciale\" d'orzo"},
                                        {199, "12.500"}, {201, "250.000"}, {208, "0.75"},
                                        {41, "0.00"}, {202, "-10"}}),
         orderRow("K1", "101", "ART2", {{207, "0400"}, {188, "NULL"}}),
         "",
         orderRow("K2", "102", "ART3", {{33, "XYZ"}, {31, ""}}),
         orderRow("K1", "103", "ART4", {{33, "NULL"}, {41, "5"}})});
    importOrders(path);

    EXPECT_TRUE(ui.shown("Finito"));
    // Field 31 "1" gives PORTO 7, while "0" and an empty field both give 6. Payment BO01 gives
    // 101, XYZ gives 0 and the text NULL leaves the column NULL. The timestamp 2024-03-05 10:20:00
    // becomes the date 05/03/2024.
    EXPECT_EQ(rows("SELECT ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, PORTO, CODICEPAGAMENTO FROM ORDF "
                   "ORDER BY ID"),
              (Rows{{"1", "OF", "05/03/2024", "101", "F001", "7", "101"},
                    {"2", "OF", "05/03/2024", "102", "F001", "6", "0"},
                    {"3", "OF", "05/03/2024", "103", "F001", "6", NUL}}));
    // NRIGA restarts at 1 in each order. The quantity 12.500 becomes 12,5 and the price 250.000
    // becomes 2,5 (250000 / 100000). The description is field 186, a space and field 190, so a
    // NULL 190 leaves "Articolo " with its trailing space. Apostrophes in code and description are
    // not stored as written, "-10" loses its sign, and VAT "0400" and unit NULL give NULL columns.
    EXPECT_EQ(rows("SELECT CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, UDM, QUANTITAINCIFRE, "
                   "PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA FROM RIGHEORDF ORDER BY CODICEDOCUMENTO, NRIGA"),
              (Rows{{"1", "1", "ART\xC2\xB4" "1", "Caffè \"speciale\" d\xC2\xB4orzo", "PZ", "12,5", "2,5", "10",
                     "0,75", "22"},
                    {"1", "2", "ART2", "Articolo ", NUL, "1", "1", NUL, "10", NUL},
                    {"2", "1", "ART3", "Articolo ", "PZ", "1", "1", NUL, "10", "22"},
                    {"3", "1", "ART4", "Articolo ", "PZ", "1", "1", "5", "10", "22"}}));
    const RunSummary s = lastRun();
    EXPECT_EQ(s.read, 4);
    // Written counts records, not lines: 3 headers plus 4 rows make 7, more than the 4 lines read.
    EXPECT_EQ(s.written, 7);
    EXPECT_EQ(s.rejected, 0);
    EXPECT_TRUE(s.completed);
}

TEST_F(CsvImports, TarvoLineThatDoesNotReadEndsTheRunRolledBack) {
    // Field 199 with a comma cannot be read as a quantity, and this line comes after one complete
    // order, K1/101.
    const std::string bad = orderRow("K2", "102", "ART3", {{199, "1,5"}});
    const std::string path =
        csv("ordini.csv", {"intestazione", orderRow("K1", "101", "ART1"), "", orderRow("K1", "101", "ART2"), bad,
                           orderRow("K3", "103", "ART4")});
    importOrders(path);

    EXPECT_FALSE(ui.shown("Finito"));
    EXPECT_TRUE(logHasLine("Errore interno: 3"));
    EXPECT_TRUE(logHasLine("Riga 5 del file: " + bad));
    EXPECT_TRUE(logHasLine("Il campo 199 non è un numero: 1,5"));
    const RunSummary s = lastRun();
    EXPECT_FALSE(s.completed);
    EXPECT_EQ(s.written, 0);
    // Nothing is left pending for a later commit: not even after the window closed.
    close();
    // K1/101 was complete before the bad line, yet neither its header nor its rows remain.
    EXPECT_EQ(value("SELECT COUNT(*) FROM ORDF"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM RIGHEORDF"), "0");
}

TEST_F(CsvImports, TarvoStatementRefusedAndChooserCancelled) {
    // An order number longer than its column: the header is refused.
    const std::string line = orderRow("K1", std::string(40, '9'), "ART1");
    importOrders(csv("ordini.csv", {"intestazione", line}));
    EXPECT_TRUE(logHasLine("Errore interno: 1"));
    EXPECT_TRUE(logHasLine("Riga 2 del file: " + line));
    EXPECT_TRUE(logHas("Errore del database: "));
    EXPECT_TRUE(logHas("INSERT INTO ORDF (ID, LINEA"));
    EXPECT_FALSE(lastRun().completed);
    EXPECT_EQ(value("SELECT COUNT(*) FROM RIGHEORDF"), "0");

    // No file chosen: nothing happens, no run.
    ui.clearRecords();
    // With no file queued the chooser returns nothing. The run still reports Done, but no summary
    // and no message are recorded.
    ASSERT_EQ(form().run("ButtonTarvoImportOrdForn"), RunStatus::Done);
    EXPECT_TRUE(ui.runSummaries().empty());
    EXPECT_TRUE(ui.messages().empty());
}

// A line ended by a lone carriage return is a line of its own in every
// partner file: nothing of the next line is lost in the last fields of the
// line before.
TEST_F(CsvImports, ALoneCarriageReturnEndsALine) {
    // The third order line ends with a bare CR. read counts 3 order lines and NRIGA 3 holds ART4,
    // which would not hold if the CR were taken as data.
    const std::string tarvo = host.file("ordini-cr.csv");
    std::ofstream(tarvo, std::ios::binary) << tarvoLine({{1, "CHIAVE"}}) << "\r\n"
                                           << orderRow("K1", "101", "ART1") << "\r\n"
                                           << orderRow("K1", "101", "ART3") << "\r"
                                           << orderRow("K1", "101", "ART4") << "\r\n";
    importOrders(tarvo);
    EXPECT_TRUE(ui.shown("Finito"));
    EXPECT_EQ(rows("SELECT NRIGA, CODICEARTICOLO FROM RIGHEORDF ORDER BY NRIGA"),
              (Rows{{"1", "ART1"}, {"2", "ART3"}, {"3", "ART4"}}));
    EXPECT_EQ(lastRun().read, 3);

    // Here every line, the header included, ends with a bare CR. Both article lines still become
    // models: MARGIACCA with season class 9 and SCASTIVALE with 7.
    const std::string lunde = host.file("lunde-cr.csv");
    std::ofstream(lunde, std::ios::binary) << "codice;modello;descrizione;taglia;x;categoria\r"
                                           << "AMAR1234-SS15-ROSSO;Giacca;Giacca lana;M;x;abbigliamento\r"
                                           << "BSCA5678;Stivale;Stivale;42;x;Scarpe uomo\r";
    // The Lunde buttons read the file path from EditCSVLunde rather than from a chooser; Button21
    // writes the models into CLASSIFICAZIONE3.
    form().controls().setText("EditCSVLunde", lunde);
    press("Button21");
    EXPECT_EQ(rows("SELECT DESCRIZIONE, CODICECOLLEGAMENTO FROM CLASSIFICAZIONE3 ORDER BY CODICE"),
              (Rows{{"MARGIACCA", "9"}, {"SCASTIVALE", "7"}}));
}

// --- Lunde --------------------------------------------------------------------

class Lunde : public CsvImports {
protected:
    // Each Lunde article is created once per size of the grid STD41_1/2, so these three sizes turn
    // three articles into nine ANAMAG rows later on. DESCRIZIONE2 becomes each row's ESTENSIONE.
    void SetUp() override {
        CsvImports::SetUp();
        const char* sizes[] = {"39", "40", "41 1/2"};
        for (int i = 0; i < 3; ++i)
            exec("INSERT INTO TAGLIEOPERATIVE (CODICE, NRIGA, DESCRIZIONE, DESCRIZIONE2) VALUES ('STD41_1/2', ?, ?, ?)",
                 {std::to_string(i + 1), std::string("Taglia ") + sizes[i], std::string(sizes[i])});
    }
    // Adds a customisation model record whose name is stored in TESTO and whose code is drawn from
    // CODICETABXCOUNTER. With "VESK2012" the articles get generated third codes; with "BASE" they
    // get none and a warning.
    void model(const std::string& name) {
        exec("INSERT INTO TABX (CODICE,NOME,TESTO) VALUES (GEN_ID(CODICETABXCOUNTER,1),'ModelloPersonalizzazioni',?)",
             {name});
    }
    std::string file() {
        // The explicit length 3 keeps the embedded NUL in the string; built from a plain const
        // char*, the string would stop at 'X'.
        const char nul[] = {'X', '\0', 'Y', 0};
        return csv("lunde.csv", {"codice;modello;descrizione;taglia;x;categoria",
                                 "AMAR1234-SS15-ROSSO;Giacca;Giacca lana;M;x;abbigliamento",
                                 "AMAR1234-SS15-BLU;Giacca;Giacca lana;L;x;abbigliamento",
                                 "",
                                 "BSCA5678;Stivale;Stivale dell'alpino;42;x;Scarpe uomo",
                                 "CXYZ9999;Nulla;Senza stagione;;x;varie",
                                 std::string(nul, 3) + ";riga rotta"});
    }
    void run(const std::string& button, const std::string& path) {
        form().controls().setText("EditCSVLunde", path);
        press(button);
    }
};

// readArticle takes code, model, description, size and category. For "AMAR1234-SS15-ROSSO" with
// "Giacca", the model name is MAR (from AMAR) plus the model in capitals, and the colour is the
// digits 1234. The variant is the part after the last dash followed by the size, and the SS15
// marker gives season class 9.
TEST(LundeLines, DerivedValues) {
    using lunde::readArticle;
    const auto a = readArticle("AMAR1234-SS15-ROSSO", "Giacca", "Giacca lana", "M", "abbigliamento");
    EXPECT_EQ(a.seasonClass, "9");
    EXPECT_EQ(a.modelName, "MARGIACCA");
    EXPECT_EQ(a.variant, "ROSSO M");
    EXPECT_EQ(a.colour, "1234");
    // I14 gives class 8. With an empty size the variant is the last part alone, and its apostrophe
    // is replaced as in the Tarvo fields.
    const auto w = readArticle("AWIN55-I14-VERDE'S", "x", "d", "", "");
    EXPECT_EQ(w.seasonClass, "8");
    EXPECT_EQ(w.variant, "VERDE\xC2\xB4S");
    EXPECT_EQ(w.colour, "55");
    EXPECT_EQ(readArticle("AVIN1-VNTG-X", "y", "d", "", "").seasonClass, "13");
    // Footwear without a season marker: class 7, the variant from field 4 alone.
    const auto f = readArticle("BSCA5678", "Stivale", "d", "42", "Scarpe uomo");
    EXPECT_EQ(f.seasonClass, "7");
    EXPECT_EQ(f.variant, "42");
    EXPECT_EQ(f.colour, "");
    // A code without a marker and a category that is not footwear get no class, and no variant or
    // model name either.
    const auto none = readArticle("C", "", "", "", "varie");
    EXPECT_EQ(none.seasonClass, "");
    EXPECT_EQ(none.variant, "");
    EXPECT_EQ(none.modelName, "");
    // season() maps a class to its prefix and short code. For class 7 both show up in the
    // generated article code STDPED0SCASTIVALE0003 below.
    EXPECT_EQ(lunde::season("7").prefix, "PED0");
    EXPECT_EQ(lunde::season("7").code, "ED");
    EXPECT_EQ(lunde::season("13").prefix, "VNTG");
}

TEST_F(Lunde, ModelsOncePerRunAndAgainOnASecondRun) {
    const std::string path = file();
    run("Button21", path);
    EXPECT_TRUE(ui.shown("Operazione completata"));
    EXPECT_TRUE(logHasLine("Modello non riconosciuto per l'articolo CXYZ9999"));
    EXPECT_TRUE(logHas("Riga 7 non leggibile: contiene caratteri che non sono testo"));
    // An empty table starts from code 1.
    EXPECT_EQ(rows("SELECT CODICE, DESCRIZIONE, DESCRIZIONE1, CODICECOLLEGAMENTO FROM CLASSIFICAZIONE3 ORDER BY 1"),
              (Rows{{"1", "MARGIACCA", "Giacca lana", "9"}, {"2", "SCASTIVALE", "Stivale dell\xC2\xB4" "alpino", "7"}}));
    EXPECT_EQ(lastRun().read, 5);
    EXPECT_EQ(lastRun().written, 2);
    EXPECT_EQ(lastRun().rejected, 2);

    // A second run creates the models once more, with new codes; past code 9
    // the next code is still taken by value.
    exec("INSERT INTO CLASSIFICAZIONE3 (CODICE, DESCRIZIONE) VALUES ('9', 'ALTRO')");
    run("Button21", path);
    EXPECT_EQ(rows("SELECT CODICE, DESCRIZIONE FROM CLASSIFICAZIONE3 WHERE CODICE <> '9' ORDER BY CAST(CODICE AS INTEGER)"),
              (Rows{{"1", "MARGIACCA"}, {"2", "SCASTIVALE"}, {"10", "MARGIACCA"}, {"11", "SCASTIVALE"}}));
    // With 9 taken, the second run used 10 and 11, and a third run must give 12 and 13. Compared
    // as text, "9" would stay the highest code and 10 would be chosen again.
    run("Button21", path);
    EXPECT_EQ(value("SELECT MAX(CAST(CODICE AS INTEGER)) FROM CLASSIFICAZIONE3"), "13");
}

TEST_F(Lunde, ModelsVariantsArticlesWithCodesUniqueAcrossTheCompany) {
    model("VESK2012");
    const std::string path = file();
    run("Button21", path);
    // Variant codes count from 1 across the file, with four-digit descriptions. CODICECOLLEGAMENTO
    // holds the model's code: 1 for MARGIACCA, 2 for SCASTIVALE.
    run("Button22", path);
    EXPECT_TRUE(logHasLine("Variante non riconosciuto per l'articolo CXYZ9999"));
    const Rows variants = {{"1", "0001", "ROSSO M", "1"}, {"2", "0002", "BLU L", "1"}, {"3", "0003", "42", "2"}};
    EXPECT_EQ(rows("SELECT CODICE, DESCRIZIONE, DESCRIZIONE1, CODICECOLLEGAMENTO FROM CLASSIFICAZIONE4 ORDER BY 1"),
              variants);
    // A variant already there for its model is not made again.
    run("Button22", path);
    EXPECT_EQ(rows("SELECT CODICE, DESCRIZIONE, DESCRIZIONE1, CODICECOLLEGAMENTO FROM CLASSIFICAZIONE4 ORDER BY 1"),
              variants);
    // The rerun finds all three variants already there and writes none.
    EXPECT_EQ(lastRun().written, 0);

    // The title is cut: INFO1 below keeps only "Importazione di", its first 15 characters.
    form().controls().setText("EditTitoloImportLunde", "Importazione di marzo 2024");
    run("Button23", path);
    EXPECT_TRUE(ui.shown("Operazione completata"));
    // There are nine rows, one per article and size. The code joins STD, the season prefix (PED0
    // for class 7), the model name and the variant code. DESCRIZIONE1 joins colour, description
    // and variant, so the boot, which has no colour, gets no leading space. CODICEPRECEDENTE keeps
    // the partner's code.
    EXPECT_EQ(rows("SELECT CODICE, ESTENSIONE, DESCRIZIONE1, CLASSIFICAZIONE1, CLASSIFICAZIONE2, CLASSIFICAZIONE3, "
                   "CLASSIFICAZIONE4, CLASSIFICAZIONE5, INFO1, CODICEPRECEDENTE FROM ANAMAG ORDER BY ID"),
              (Rows{{"STDPEE0MARGIACCA0001", "39", "1234 Giacca lana ROSSO M", "ST", "EE", "MARGIACCA", "0001",
                     "STD41_1/2", "Importazione di", "AMAR1234-SS15-ROSSO"},
                    {"STDPEE0MARGIACCA0001", "40", "1234 Giacca lana ROSSO M", "ST", "EE", "MARGIACCA", "0001",
                     "STD41_1/2", "Importazione di", "AMAR1234-SS15-ROSSO"},
                    {"STDPEE0MARGIACCA0001", "41 1/2", "1234 Giacca lana ROSSO M", "ST", "EE", "MARGIACCA", "0001",
                     "STD41_1/2", "Importazione di", "AMAR1234-SS15-ROSSO"},
                    {"STDPEE0MARGIACCA0002", "39", "1234 Giacca lana BLU L", "ST", "EE", "MARGIACCA", "0002",
                     "STD41_1/2", "Importazione di", "AMAR1234-SS15-BLU"},
                    {"STDPEE0MARGIACCA0002", "40", "1234 Giacca lana BLU L", "ST", "EE", "MARGIACCA", "0002",
                     "STD41_1/2", "Importazione di", "AMAR1234-SS15-BLU"},
                    {"STDPEE0MARGIACCA0002", "41 1/2", "1234 Giacca lana BLU L", "ST", "EE", "MARGIACCA", "0002",
                     "STD41_1/2", "Importazione di", "AMAR1234-SS15-BLU"},
                    {"STDPED0SCASTIVALE0003", "39", "Stivale dell\xC2\xB4" "alpino 42", "ST", "ED", "SCASTIVALE",
                     "0003", "STD41_1/2", "Importazione di", "BSCA5678"},
                    {"STDPED0SCASTIVALE0003", "40", "Stivale dell\xC2\xB4" "alpino 42", "ST", "ED", "SCASTIVALE",
                     "0003", "STD41_1/2", "Importazione di", "BSCA5678"},
                    {"STDPED0SCASTIVALE0003", "41 1/2", "Stivale dell\xC2\xB4" "alpino 42", "ST", "ED", "SCASTIVALE",
                     "0003", "STD41_1/2", "Importazione di", "BSCA5678"}}));
    // One third code per article, the same for its sizes, each its own and
    // registered among the company's codes.
    const Rows codes = rows("SELECT CODICE, COUNT(DISTINCT CODICE3), MIN(CODICE3) FROM ANAMAG GROUP BY CODICE");
    // There is one group per article code. Each group must hold a single CODICE3 of five
    // characters, and the three codes must all differ.
    ASSERT_EQ(codes.size(), 3u);
    std::set<std::string> distinct;
    for (const auto& r : codes) {
        EXPECT_EQ(r[1], "1") << r[0];
        EXPECT_EQ(r[2].size(), 5u) << r[0];
        distinct.insert(r[2]);
    }
    EXPECT_EQ(distinct.size(), 3u);
    // Each generated third code is also recorded in RANDOMCODE.
    EXPECT_EQ(value("SELECT COUNT(*) FROM RANDOMCODE WHERE CODICE IN (SELECT CODICE3 FROM ANAMAG)"), "3");

    // A second run tries again; the article master's key refuses every size.
    // A line is one record: its three refused sizes count it once, so no
    // more records are rejected than read.
    run("Button23", path);
    // ANAMAG's key refuses the three articles again, so the count stays 9. The 3 + 2 rejected are
    // those articles plus the two lines that cannot be read or matched.
    EXPECT_EQ(value("SELECT COUNT(*) FROM ANAMAG"), "9");
    EXPECT_TRUE(logHasLine("Impossibile aggiungere nuovo articolo in anamag "));
    EXPECT_EQ(lastRun().rejected, 3 + 2);
    EXPECT_LE(lastRun().rejected, lastRun().read);
}

TEST_F(Lunde, ThirdCodeNeverCarriedFromTheLineBefore) {
    // Without the customisation model no third code is made: every line
    // warns and writes its articles without one.
    model("BASE");
    const std::string path = file();
    run("Button21", path);
    run("Button22", path);
    run("Button23", path);
    int warnings = 0;
    for (const auto& m : ui.messages())
        if (m.text == "Attenzione: personalizzazione GeneraCodice3Random non trovata") ++warnings;
    EXPECT_EQ(warnings, 3);
    // COUNT(DISTINCT) skips NULLs, so a result of 1 with MAX "" means every row holds the empty
    // string: neither NULL nor a code left over from an earlier line.
    EXPECT_EQ(rows("SELECT COUNT(*), COUNT(DISTINCT CODICE3), MAX(CODICE3) FROM ANAMAG"), (Rows{{"9", "1", ""}}));
}

TEST_F(Lunde, MissingModelsGridAndFile) {
    const std::string path = file();
    // Variants before their models.
    run("Button22", path);
    EXPECT_TRUE(logHasLine("Impossibile trovare modello per l'articolo AMAR1234-SS15-ROSSO"));
    EXPECT_TRUE(logHasLine("Impossibile aggiungere nuova variante"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM CLASSIFICAZIONE4"), "0");

    // Articles without the size grid.
    exec("DELETE FROM TAGLIEOPERATIVE");
    // With the grid rows gone, article creation stops with a message that names the grid.
    run("Button23", path);
    EXPECT_TRUE(ui.shown("La griglia taglie STD41_1/2 non è presente in TAGLIEOPERATIVE: nessun articolo creato"));

    // A file that is not there: its error, before any write.
    run("Button21", host.file("manca.csv"));
    EXPECT_TRUE(ui.shown("Impossibile aprire il file " + host.file("manca.csv") + ": il file non esiste"));
    EXPECT_FALSE(lastRun().completed);
    EXPECT_EQ(value("SELECT COUNT(*) FROM CLASSIFICAZIONE3"), "0");

    // "File csv" puts the chosen file into EditCSVLunde.
    ui.queueFile(path);
    press("Button20");
    EXPECT_EQ(form().controlText("EditCSVLunde"), path);
}

}  // namespace
