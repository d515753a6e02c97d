// The maintenance conversions of the page "Altro" on a real embedded company
// database, a real statistics database and real Paradox tables: which codes
// widen and what the run counts, a second run, missing tables, a failing
// column that leaves every database as it was, a statistics database that is
// not there, a legacy table put back as it was, and the agenda notes turned
// into a text blob.
#include <gtest/gtest.h>

#include <filesystem>

#include "legacy/legacy.h"
#include "support/import_workspace.h"

using namespace brivona;
using namespace brivona::test;

namespace {

class Conversions : public ImportWorkspace {
protected:
    void SetUp() override {
        ImportWorkspace::SetUp();
        statDb = host.dir() + "stat/stat.fdb";
        std::filesystem::create_directories(host.dir() + "stat");
        makeDatabase(statDb, "stat");
        host.setParam(1, "ArchivioStat", statDb);
        // The codes 0123, 123, 01234 and 000456 in the customers, the delivery notes (and an invoice
        // holder without customer, not converted there) and the sales statistics.
        std::string codes;
        int n = 0;
        for (const char* code : {"0123", "123", "01234", "000456"}) {
            if (n++) codes += " UNION ALL ";
            codes += "SELECT CAST('" + std::string(code) + "' AS VARCHAR(10)) AS C, " + std::to_string(n) +
                     " AS N FROM RDB$DATABASE";
        }
        exec("INSERT INTO CLIENTI(CODICE) SELECT C FROM (" + codes + ")");
        exec("INSERT INTO DDT(ID,CODICECLIENTE) SELECT N, C FROM (" + codes + ")");
        exec("INSERT INTO DDT(ID,CODICEINTESTATARIOFATT) VALUES(100,'0777')");
        execSql(statDb, "INSERT INTO STATVEN(ARTICOLO,CLIENTE) SELECT 'A', C FROM (" + codes + ")");
        writeLegacy("SCADCLI", legacyTable("SCADCLI.DB", {"CodiceInterno I key", "CodicePersona A6"},
                                           {{"1", "0123"}, {"2", "123"}, {"3", "01234"}, {"4", "000456"}, {"5", ""}}));
        // The code is the key here: converted records move.
        writeLegacy("STAMPE/INTSCAC", legacyTable("INTSCAC.DB", {"CodiceCliFor A10 key", "Titolo A20"},
                                                  {{"0001", "a"}, {"0123", "b"}, {"9999", "c"}}));
    }
    void convert(int from, int to) {
        TFormImport& f = form();
        f.controls().setNumber("SpinNRiempCarCorrente", from);
        f.controls().setNumber("SpinNRiempCarNuovo", to);
        ui.setAnswerAllYes(true);
        ui.clearRecords();
        f.run("ButtonConvertiCodCli");
    }
    Rows legacyColumn(const std::string& folder, const std::string& file, int field) {
        legacy::Table t;
        t.open(legacyDir() + folder, file);
        Rows out;
        for (t.first(); !t.eof(); t.next()) out.push_back({t.text(field)});
        return out;
    }

    std::string statDb;
};

TEST_F(Conversions, FourToSixWidensOnlyTheCodesOfFourCharactersEverywhere) {
    convert(4, 6);
    EXPECT_TRUE(ui.shown("Elaborazione completata"));
    EXPECT_TRUE(logHasLine("Inizio normalizzazione"));
    EXPECT_TRUE(logHasLine("Analisi tabella \"PS_ORDINI\", campo \"CODCLI\""));
    EXPECT_TRUE(logHasLine("Tabella non trovata"));
    EXPECT_TRUE(logHasLine("Normalizzazione terminata"));
    const Rows widened = {{"000123"}, {"000456"}, {"01234"}, {"123"}};
    EXPECT_EQ(rows("SELECT CODICE FROM CLIENTI ORDER BY CODICE"), widened);
    EXPECT_EQ(rows("SELECT CODICECLIENTE FROM DDT WHERE CODICECLIENTE IS NOT NULL ORDER BY 1"), widened);
    EXPECT_EQ(rows("SELECT CODICEINTESTATARIOFATT FROM DDT WHERE ID=100"), (Rows{{"0777"}}));
    EXPECT_EQ(queryRows(statDb, "SELECT CLIENTE FROM STATVEN ORDER BY 1"), widened);
    EXPECT_EQ(legacyColumn("SCADCLI", "SCADCLI.DB", 1), (Rows{{"000123"}, {"123"}, {"01234"}, {"000456"}, {""}}));
    EXPECT_EQ(legacyColumn("STAMPE/INTSCAC", "INTSCAC.DB", 0), (Rows{{"000001"}, {"000123"}, {"009999"}}));
    EXPECT_EQ(legacyColumn("STAMPE/INTSCAC", "INTSCAC.DB", 1), (Rows{{"a"}, {"b"}, {"c"}}));
    // The figures are rows of the company database (a customer, a delivery
    // note), not of the statistics database or the legacy tables.
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_EQ(ui.runSummaries()[0].read, 2);
    EXPECT_EQ(ui.runSummaries()[0].written, 2);
    EXPECT_EQ(ui.runSummaries()[0].rejected, 0);
    EXPECT_TRUE(ui.runSummaries()[0].completed);

    convert(4, 6);
    EXPECT_TRUE(logHasLine("Non sono stati rilevati record da normalizzare"));
    EXPECT_FALSE(logHas("Normalizzati "));
    EXPECT_EQ(rows("SELECT CODICE FROM CLIENTI ORDER BY CODICE"), widened);
}

TEST_F(Conversions, AFailingColumnLeavesEveryDatabaseAndTheLegacyTablesAsTheyWere) {
    // CLIENTI goes first and would go through; the delivery notes cannot take six characters.
    exec("ALTER TABLE DDT ADD CONSTRAINT CK_DDT_CLIENTE CHECK (CHAR_LENGTH(CODICECLIENTE) <= 5)");
    convert(4, 6);
    EXPECT_TRUE(ui.shown("Errore interno durante la normalizzazione"));
    EXPECT_FALSE(ui.shown("Elaborazione completata"));
    EXPECT_TRUE(logHasLine("Normalizzazione interrotta: nessun codice cliente è stato modificato"));
    const Rows untouched = {{"000456"}, {"0123"}, {"01234"}, {"123"}};
    EXPECT_EQ(rows("SELECT CODICE FROM CLIENTI ORDER BY CODICE"), untouched);
    EXPECT_EQ(rows("SELECT CODICECLIENTE FROM DDT WHERE CODICECLIENTE IS NOT NULL ORDER BY 1"), untouched);
    EXPECT_EQ(queryRows(statDb, "SELECT CLIENTE FROM STATVEN ORDER BY 1"), untouched);
    EXPECT_EQ(legacyColumn("SCADCLI", "SCADCLI.DB", 1)[0], (std::vector<std::string>{"0123"}));
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_FALSE(ui.runSummaries()[0].completed);
    EXPECT_EQ(ui.runSummaries()[0].written, 0);
    ASSERT_EQ(ui.rejectedRecords().size(), 1u);
    EXPECT_NE(ui.rejectedRecords()[0].error.find("CK_DDT_CLIENTE"), std::string::npos);

    // Without the constraint the same conversion goes through whole.
    exec("ALTER TABLE DDT DROP CONSTRAINT CK_DDT_CLIENTE");
    convert(4, 6);
    EXPECT_TRUE(ui.shown("Elaborazione completata"));
    EXPECT_EQ(rows("SELECT CODICECLIENTE FROM DDT WHERE CODICECLIENTE='000123'"), (Rows{{"000123"}}));
}

TEST_F(Conversions, AStatisticsDatabaseThatIsNotThereIsNamedAndNotCreated) {
    const std::string missing = host.dir() + "stat/altro.fdb";
    host.setParam(1, "ArchivioStat", missing);
    convert(4, 6);
    EXPECT_TRUE(ui.shown("Impossibile connettersi all'archivio stat: l'archivio " + missing + " non è stato trovato"));
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(value("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='0123'"), "1");
}

TEST_F(Conversions, ALegacyTableThatFailsMidwayIsPutBackAsItWas) {
    // 0123 would become 000123, a key the table has already.
    writeLegacy("STAMPE/INTSCAC", legacyTable("INTSCAC.DB", {"CodiceCliFor A10 key", "Titolo A20"},
                                              {{"000123", "x"}, {"0001", "a"}, {"0123", "b"}}));
    convert(4, 6);
    EXPECT_TRUE(logHas("Impossibile modificare il record n° "));
    EXPECT_TRUE(logHasLine("Tabella ripristinata com'era prima della normalizzazione"));
    EXPECT_TRUE(logHas("Colonne non convertite per errore: STAMPE\\INTSCAC\\INTSCAC.DB.CodiceCliFor"));
    EXPECT_EQ(legacyColumn("STAMPE/INTSCAC", "INTSCAC.DB", 0), (Rows{{"0001"}, {"000123"}, {"0123"}}));
    // The other legacy table went through; no copy is left behind.
    EXPECT_EQ(legacyColumn("SCADCLI", "SCADCLI.DB", 1)[0], (std::vector<std::string>{"000123"}));
    for (const auto& e : std::filesystem::directory_iterator(legacyDir() + "STAMPE/INTSCAC"))
        EXPECT_EQ(e.path().string().find("normalizza"), std::string::npos) << e.path();
}

TEST_F(Conversions, WidthsInTheWrongOrderChangeNothing) {
    convert(6, 6);
    EXPECT_TRUE(ui.shown("Attenzione: il N° riempimento caratteri nuovo non può essere minore o uguale al N° "
                         "riempimento caratteri corrente"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='0123'"), "1");
}

TEST_F(Conversions, AgendaNotesBecomeATextBlobInTheFixedColumnOrder) {
    exec("INSERT INTO CONTATT(CODICE,TITOLO,NOTE,CODICECLIFOR) VALUES(1,'Visita','Note dell''incontro','0123')");
    exec("ALTER TABLE CONTATT DROP CEF_NAZTURISTI");
    TFormImport& f = form();
    ui.clearRecords();
    f.run("Button33");
    EXPECT_TRUE(ui.shown("Finito"));
    EXPECT_TRUE(logHasLine("Campo CEF_NAZTURISTI non presente nella tabella CONTATT"));
    close();
    EXPECT_EQ(rows("SELECT NOTE, TITOLO FROM CONTATT"), (Rows{{"Note dell'incontro", "Visita"}}));
    EXPECT_EQ(rows("SELECT F.RDB$FIELD_POSITION, T.RDB$FIELD_TYPE, T.RDB$FIELD_SUB_TYPE FROM RDB$RELATION_FIELDS F "
                   "JOIN RDB$FIELDS T ON T.RDB$FIELD_NAME=F.RDB$FIELD_SOURCE "
                   "WHERE F.RDB$RELATION_NAME='CONTATT' AND F.RDB$FIELD_NAME='NOTE'"),
              (Rows{{"11", "261", "1"}}));
    EXPECT_EQ(value("SELECT RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='CONTATT' "
                    "AND RDB$FIELD_NAME='CEF_CITTAALTRINEGOZI'"),
              "63");
}

}  // namespace
