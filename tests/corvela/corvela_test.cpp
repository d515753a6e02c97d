// The "Corvela" page: invoices read over ODBC (Debian's SQLite ODBC driver on
// a SQLite file holding a "fatture" table) into FTPENTRIX of a real company
// database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ImportBDE/corvela.h"
#include "support/import_workspace.h"
#include "odbc/sqlite_source.h"

using namespace brivona;
using namespace brivona::importbde;
using namespace brivona::contract;
using namespace brivona::test;

namespace {

// The source table with SQL Server's column types.
const char* const kFatture =
    "CREATE TABLE fatture (NumFat VARCHAR(20), NotaDiAccredito BIT, Eliminata BIT, Proforma BIT, "
    "RegIva VARCHAR(10), AziendaOperativa VARCHAR(10), NumPrest VARCHAR(20), Data DATETIME, Ora DATETIME, "
    "IdAnagrafica VARCHAR(36), RagSoc VARCHAR(80), Nome VARCHAR(40), NumeroUSL VARCHAR(16), "
    "CodiceTEAM VARCHAR(30), CodFisc VARCHAR(16), Indirizzo VARCHAR(50), Cap VARCHAR(8), Citta VARCHAR(30), "
    "Provincia VARCHAR(2), Telefono VARCHAR(50), TotaleEsamiPagamento DECIMAL(15,3), "
    "TotaleEsamiConvenzione DECIMAL(15,3), TotaleQuotaFissa DECIMAL(15,3), Sconto DECIMAL(15,3), "
    "MotivoSconto VARCHAR(50), Imponibile DECIMAL(15,3), Trasporto DECIMAL(15,3), ENPAB DECIMAL(15,3), "
    "Bollo DECIMAL(15,3), TotaleFattura DECIMAL(15,3), ImportoIncassato DECIMAL(15,3), Flg_Pagato BIT, "
    "Annotazioni VARCHAR(255), Demo BIT, ForzaEsportazione BIT, Operatore VARCHAR(25), PagataConPos BIT, "
    "NonPagata BIT, ModalitaDiPagamento INT, TestoAssegno VARCHAR(100), DataStampa DATETIME, "
    "OperatoreStampa VARCHAR(40), DataInvioMail DATETIME, OperatoreInvioMail VARCHAR(40), "
    "NoBolloTicket BIT, DataPagamento DATETIME, IdConvenzione INT, Extra VARCHAR(10));";

// One invoice: the columns given, every other NULL.
std::string fattura(const std::vector<std::pair<std::string, std::string>>& valori) {
    // Values are pasted as SQL text verbatim, so callers quote strings themselves and double inner
    // apostrophes, as in 'dell''Orto'.
    std::string cols, vals;
    for (const auto& [c, v] : valori) {
        cols += (cols.empty() ? "" : ",") + c;
        vals += (vals.empty() ? "" : ",") + v;
    }
    return "INSERT INTO fatture (" + cols + ") VALUES (" + vals + ");";
}

// The semicolon and brace test the braced quoting of the connection string, and the text is
// searched for in every shown line.
const std::string kPassword = "pa;ss}w0rd";

class Corvela : public brivona::test::ImportWorkspace {
protected:
    // The base workspace is set up first. Then the SQLite file with the fatture table is created,
    // and BRIVONA_CORVELA_ODBC is pointed at it. setting is optional, so later tests can replace
    // it with another connection.
    void SetUp() override {
        ImportWorkspace::SetUp();
        source = host.dir() + "corvela.sqlite";
        sqliteExec(source, kFatture);
        setting.emplace("BRIVONA_CORVELA_ODBC", sqliteOdbcSetting(source));
    }
    void add(const std::string& sql) { sqliteExec(source, sql); }
    // All four connection controls are filled on the Corvela form. An empty password is passed by
    // the missing-table test.
    void fields(const std::string& password = kPassword) {
        auto& c = form(ToolKind::ImportCorvela).controls();
        c.setText("EditCorvelaServerName", "SRV\\SQLEXPRESS");
        c.setText("EditCorvelaDBName", "Pentrix");
        c.setText("EditCorvelaUser", "sa");
        c.setText("EditCorvelaPassword", password);
    }
    void importa() { press("ButtonCorvelaImportFatture"); }
    // Nothing shown or logged carries the password.
    void expectNoPassword() {
        for (const auto& l : ui.lines()) EXPECT_EQ(l.find(kPassword), std::string::npos) << l;
    }
    std::string ft(const std::string& column, const std::string& numFat) {
        return value("SELECT " + column + " FROM FTPENTRIX WHERE NUMFAT='" + numFat + "'");
    }

    std::string source;
    std::optional<EnvVar> setting;
};

// Each value is wrapped in braces, and a brace inside is doubled: a;b}c becomes {a;b}}c}. An empty
// password leaves PWD out entirely.
TEST(CorvelaConnectionString, BracesEveryValueAndLeavesAnEmptyPasswordOut) {
    const CorvelaFields f{"SRV\\SQLEXPRESS", "Pentrix", "sa", "a;b}c"};
    EXPECT_EQ(corvelaConnectionString("Driver=FreeTDS;ClientCharset=UTF-8", f),
              "Driver=FreeTDS;ClientCharset=UTF-8;Server={SRV\\SQLEXPRESS};Database={Pentrix};UID={sa};PWD={a;b}}c}");
    EXPECT_EQ(corvelaConnectionString("Driver=SQLite3;Database=/d/f.sqlite", {"s", "d", "u", ""}),
              "Driver=SQLite3;Database=/d/f.sqlite;Server={s};Database={d};UID={u}");
    // With the variable set to no value, the setting falls back to kCorvelaOdbcDefault.
    EnvVar none("BRIVONA_CORVELA_ODBC", std::nullopt);
    EXPECT_EQ(corvelaOdbcSetting(), kCorvelaOdbcDefault);
}

TEST(CorvelaFlag, OnlyTrueIsOne) {
    // Only the exact text True gives "1"; lowercase true, "1" and "" all give "0".
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {"True", "1"}, {"False", "0"}, {"", "0"}, {"true", "0"}, {"1", "0"}})
        EXPECT_EQ(flagCorvela(text), expected) << text;
}

TEST_F(Corvela, ImportsEveryShapeOnceAndThenOnlyTheNewInvoice) {
    // F1 traces the conversions. Proforma NULL reads 0, yet Flg_Pagato NULL stays NULL.
    // AziendaOperativa's apostrophe becomes ´, while NumPrest keeps it. Data keeps only its date,
    // and Ora only its time. The unset NumeroUSL reads as an empty text. TOTALETICKET reads 12,5
    // here.
    add(fattura({{"NumFat", "'F1'"}, {"NotaDiAccredito", "1"}, {"Eliminata", "0"}, {"Proforma", "NULL"},
                 {"RegIva", "'A'"}, {"AziendaOperativa", "'Lab''1'"}, {"NumPrest", "'P''7'"},
                 {"Data", "'2007-03-05 10:20:30'"}, {"Ora", "'1899-12-30 10:20:30'"}, {"IdAnagrafica", "NULL"},
                 {"RagSoc", "'dell''Orto'"}, {"Nome", "'Mario'"}, {"Cap", "'20100'"},
                 {"TotaleQuotaFissa", "12.5"}, {"TotaleFattura", "1234.567"}, {"Flg_Pagato", "NULL"},
                 {"Demo", "1"}, {"ModalitaDiPagamento", "3"}, {"DataStampa", "'2007-03-05 10:20:30'"},
                 {"DataInvioMail", "'2007-03-06 00:00:00'"}, {"IdConvenzione", "7"}}));
    add(fattura({{"NumFat", "'F2'"}, {"Proforma", "1"}, {"Flg_Pagato", "0"}, {"Data", "'2008-12-31 00:00:00'"},
                 {"Ora", "'1899-12-30 00:00:00'"}, {"RagSoc", "'Rossi'"}}));
    fields();
    importa();
    // A clean run shows Fine and logs nothing.
    EXPECT_TRUE(ui.shown("Fine"));
    EXPECT_EQ(ui.log(), std::vector<std::string>{});
    EXPECT_EQ(value("SELECT COUNT(*) FROM FTPENTRIX"), "2");

    const Rows f1 = rows(
        "SELECT NOTADIACCREDITO, ELIMINATA, PROFORMA, REGIVA, AZIENDAOPERATIVA, NUMPREST, DATA, ORA, IDANAGRAFICA, "
        "RAGSOC, NOME, NUMEROUSL, TOTALETICKET, TOTALEQUOTAFISSA, TOTALEFATTURA, FLG_PAGATO, DEMO, "
        "FORZAESPORTAZIONE, MODALITADIPAGAMENTO, DATASTAMPA, DATAINVIOMAIL, DATAPAGAMENTO, IDCONVENZIONE, "
        "CONTABILIZZATA FROM FTPENTRIX WHERE NUMFAT='F1'");
    ASSERT_EQ(f1.size(), 1u);
    const std::vector<std::string> expected = {
        "1", "0", "0", "A", "Lab´1", "P'7", "05/03/2007", "10:20:30", NUL, "dell´Orto", "Mario",
        "",  // an empty non-null text column stays an empty text
        "12,5", "12,5", "1234,567", NUL, "1", NUL, "3", "05/03/2007 10:20:30", "06/03/2007", NUL, "7", "0"};
    ASSERT_EQ(f1[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(f1[0][i], expected[i]) << i;
    EXPECT_EQ(rows("SELECT PROFORMA, FLG_PAGATO, DATA, ORA FROM FTPENTRIX WHERE NUMFAT='F2'"),
              (Rows{{"1", "0", "31/12/2008", "00:00:00"}}));

    // The second run adds nothing.
    importa();
    EXPECT_TRUE(ui.shown("Fine"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM FTPENTRIX"), "2");

    // A new invoice is picked up alone; a copied one changed at the source stays as copied.
    add(fattura({{"NumFat", "'F3'"}, {"Data", "'2009-01-02 00:00:00'"}, {"RagSoc", "'Nuova'"}}));
    // F2 is already copied, so its new RagSoc is not carried over; only F3 is inserted.
    add("UPDATE fatture SET RagSoc='Cambiata' WHERE NumFat='F2';");
    importa();
    EXPECT_EQ(rows("SELECT NUMFAT, RAGSOC FROM FTPENTRIX ORDER BY NUMFAT"),
              (Rows{{"F1", "dell´Orto"}, {"F2", "Rossi"}, {"F3", "Nuova"}}));
    expectNoPassword();
}

TEST_F(Corvela, FailingInsertLogsStatementAndDatabaseErrorAndGoesOn) {
    const std::filesystem::path cwd = std::filesystem::current_path();
    // The working directory is moved to the host directory, where the test then reads debug.sql.
    // It is restored right after the import.
    std::filesystem::current_path(host.dir());
    // LUNGA fails at the database, DATA has a date that cannot be read, and BUONA between them is
    // the only one saved.
    add(fattura({{"NumFat", "'LUNGA'"}, {"Data", "'2007-03-05 00:00:00'"}, {"RagSoc", "'" + std::string(60, 'x') + "'"}}));
    add(fattura({{"NumFat", "'BUONA'"}, {"Data", "'2007-03-05 00:00:00'"}, {"RagSoc", "'Bianchi'"}}));
    add(fattura({{"NumFat", "'DATA'"}, {"Data", "'31/02/2007'"}, {"RagSoc", "'Verdi'"}}));
    fields();
    importa();
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(ui.shown("Fine"));
    EXPECT_EQ(rows("SELECT NUMFAT FROM FTPENTRIX"), (Rows{{"BUONA"}}));
    const auto log = ui.log();
    ASSERT_GE(log.size(), 4u);
    // The failed statement is logged line by line with its literal values after a heading line.
    EXPECT_EQ(log[0], "E' avvenuto un errore durante l'importazione di una fatture:");
    EXPECT_EQ(log[1], "INSERT INTO FTPENTRIX VALUES(");
    EXPECT_EQ(log[2], "'LUNGA',");
    EXPECT_TRUE(logHas("Errore del database: "));
    EXPECT_TRUE(logHas("Fattura DATA: data non leggibile"));

    std::ifstream debug(host.dir() + "debug.sql");
    std::stringstream text;
    text << debug.rdbuf();
    // debug.sql starts with the same statement, its lines ended by CRLF.
    EXPECT_EQ(text.str().rfind("INSERT INTO FTPENTRIX VALUES(\r\n'LUNGA',", 0), 0u) << text.str();
    expectNoPassword();
}

TEST_F(Corvela, CreatesTheTableWithItsColumnTypes) {
    // The import is run against an empty source table, and FTPENTRIX is still created.
    fields();
    importa();
    EXPECT_TRUE(ui.shown("Fine"));
    // Each column is joined to its field definition through RDB$FIELD_SOURCE and ordered by
    // position. COALESCE gives 0 where a type has no character length or scale.
    const Rows types = rows(
        "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, COALESCE(f.RDB$CHARACTER_LENGTH, 0), "
        "COALESCE(f.RDB$FIELD_SCALE, 0) FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
        "ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME='FTPENTRIX' "
        "ORDER BY rf.RDB$FIELD_POSITION");
    ASSERT_EQ(types.size(), 49u);
    // name, Firebird type code (37 VARCHAR, 7 SMALLINT, 8 INTEGER, 12 DATE, 13 TIME, 35 TIMESTAMP, 16 BIGINT-based DECIMAL)
    EXPECT_EQ(types[0], (std::vector<std::string>{"NUMFAT", "37", "20", "0"}));
    EXPECT_EQ(types[7], (std::vector<std::string>{"DATA", "12", "0", "0"}));
    EXPECT_EQ(types[8], (std::vector<std::string>{"ORA", "13", "0", "0"}));
    // A scale of -3 means three decimal places.
    EXPECT_EQ(types[22], (std::vector<std::string>{"TOTALETICKET", "16", "0", "-3"}));
    EXPECT_EQ(types[39], (std::vector<std::string>{"MODALITADIPAGAMENTO", "8", "0", "0"}));
    EXPECT_EQ(types[41], (std::vector<std::string>{"DATASTAMPA", "35", "0", "0"}));
    EXPECT_EQ(types[48], (std::vector<std::string>{"CONTABILIZZATA", "7", "0", "0"}));
    // The created table carries exactly one primary key constraint.
    EXPECT_EQ(value("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME='FTPENTRIX' "
                    "AND RDB$CONSTRAINT_TYPE='PRIMARY KEY'"),
              "1");
}

TEST_F(Corvela, ConnectionMessages) {
    fields();
    press("ButtonConnettiPentrix");
    EXPECT_TRUE(ui.shown("Connesso"));

    // A database that cannot be opened: the message with the driver's text.
    setting.reset();
    // The file lies in a directory that does not exist, so the connection fails. The message then
    // carries text after the fixed prefix.
    setting.emplace("BRIVONA_CORVELA_ODBC", sqliteOdbcSetting(host.dir() + "manca/nessuno.sqlite"));
    press("ButtonConnettiPentrix");
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(ui.messages()[0].text.rfind("There was an error connecting to the database. Error:\n", 0), 0u);
    EXPECT_GT(ui.messages()[0].text.size(), std::string("There was an error connecting to the database. Error:\n").size());

    // A driver that does not exist.
    setting.reset();
    // A driver name with no driver behind it still yields an Error message, and the password
    // appears nowhere.
    setting.emplace("BRIVONA_CORVELA_ODBC", "Driver=NessunDriver");
    press("ButtonConnettiPentrix");
    EXPECT_EQ(ui.messages().at(0).kind, MessageKind::Error);
    expectNoPassword();
}

TEST_F(Corvela, ReadFailureMidRunRollsBackAndSaysSo) {
    // The source stops answering at its third row (a run-time error of the
    // source database while the rows are fetched).
    add(fattura({{"NumFat", "'A1'"}, {"Data", "'2007-03-05 00:00:00'"}}));
    add(fattura({{"NumFat", "'A2'"}, {"Data", "'2007-03-05 00:00:00'"}}));
    add(fattura({{"NumFat", "'A3'"}, {"Data", "'2007-03-05 00:00:00'"}}));
    // For A3, abs of the smallest 64-bit integer overflows, so SQLite raises an error only when
    // that row is stepped.
    add("ALTER TABLE fatture RENAME TO fatture_dati;"
        "CREATE VIEW fatture AS SELECT *, CASE WHEN NumFat='A3' THEN abs(-9223372036854775807 - 1) END AS Guasto "
        "FROM fatture_dati;");
    // Rows stepped one by one (not read whole at the query), so the failure
    // comes after the first invoices were written.
    setting.reset();
    setting.emplace("BRIVONA_CORVELA_ODBC", sqliteOdbcSetting(source) + ";StepAPI=1");
    fields();
    importa();
    // Fine is not shown, and the last error says no invoice was saved.
    EXPECT_FALSE(ui.shown("Fine"));
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages().back().kind, MessageKind::Error);
    EXPECT_NE(ui.messages().back().text.find("nessuna fattura è stata salvata"), std::string::npos);

    // After close, A1 and A2, fetched before the failure, are not in FTPENTRIX either.
    close();
    EXPECT_EQ(value("SELECT COUNT(*) FROM FTPENTRIX"), "0");
}

TEST_F(Corvela, MissingSourceTableIsAnErrorBeforeAnyInsert) {
    add("DROP TABLE fatture;");
    // With the source table dropped, the import stops with a single error message that names
    // fatture.
    fields("");
    importa();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].kind, MessageKind::Error);
    EXPECT_NE(ui.messages()[0].text.find("fatture"), std::string::npos) << ui.messages()[0].text;
}

}  // namespace
