// The kit tables of "Pagina 3" ("Import per kit"): copied from a company
// database of the same structure on connection 3 ("Directory listino PX").
// The legacy commands of the page are replayed by tests/scenarios/production.
#include <gtest/gtest.h>

#include <string>

#include "support/import_workspace.h"

using namespace brivona;
using namespace brivona::test;

namespace {

class KitTables : public ImportWorkspace {
protected:
    void SetUp() override {
        ImportWorkspace::SetUp();
        // The source database must exist before connection 3 is pointed at it, since every kit
        // import reads its table from there.
        makeCompanyDatabase(source());
        host.setParam(1, "Directory listino PX", source());
    }
    std::string source() const { return host.file("kit/origine.fdb"); }
    // GEN_ID with a step of 0 reads the generator's current value without moving it, so checking a
    // counter does not change what later runs see.
    std::string generator(const std::string& name) {
        return value("SELECT GEN_ID(" + name + ", 0) FROM RDB$DATABASE");
    }
};

}  // namespace

TEST_F(KitTables, SerialNumbersAreCopiedInOrderAndTheGeneratorFollows) {
    execSql(source(),
            "INSERT INTO ANASERMAG (CODICESERIALE, CODICEARTICOLO, ESTENSIONECODICE, STATUS, DATACREAZIONE, "
            "PREZZOACQUISTO, CODICEKIT, RIFLCREAZIONE) VALUES (7, 'KIT''A', NULL, 'A', '2007-03-25', 12.5, 'K1', 'rif')");
    execSql(source(), "INSERT INTO ANASERMAG (CODICESERIALE, CODICEARTICOLO) VALUES (3, 'B')");
    // Serial 99 is missing from the expected rows after the import, so the copy replaces the
    // target table rather than adding to it.
    exec("INSERT INTO ANASERMAG (CODICESERIALE, CODICEARTICOLO) VALUES (99, 'VECCHIO')");

    press("ButtonImportAnaSerMag");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    // The doubled quote in 'KIT''A' is SQL escaping; the copied text carries "´" in its place, and
    // the date and decimal come back in the dd/mm/yyyy and comma forms that rows() returns.
    EXPECT_EQ(rows("SELECT CODICESERIALE, CODICEARTICOLO, STATUS, DATACREAZIONE, PREZZOACQUISTO, CODICEKIT, "
                   "RIFLCREAZIONE FROM ANASERMAG ORDER BY CODICESERIALE"),
              (Rows{{"3", "B", NUL, NUL, NUL, NUL, NUL}, {"7", "KIT´A", "A", "25/03/2007", "12,5", "K1", "rif"}}));
    // 8 is the highest copied serial, 7, plus one, even though the rows were inserted in the
    // source in the order 7, 3.
    EXPECT_EQ(generator("CODICEANASERMAGCOUNTER"), "8");
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_EQ(ui.runSummaries()[0].read, 2);
}

TEST_F(KitTables, AnEmptySourceEmptiesTheTargetAndSetsTheGeneratorTo1) {
    exec("INSERT INTO MOVSERMAG (CODICEMOVIMENTO, CAUSALE) VALUES (40, 'X')");
    // Even with the counter at 40, an empty source leaves the table empty and the generator at 1.
    exec("SET GENERATOR CODICEMOVSERMAGCOUNTER TO 40");
    press("ButtonImportMovSerMag");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM MOVSERMAG"), "0");
    EXPECT_EQ(generator("CODICEMOVSERMAGCOUNTER"), "1");
}

TEST_F(KitTables, KitRunsWithTheirDatesAndAMissingSourceTableRollsBack) {
    execSql(source(), "INSERT INTO STOKIT (CODICE, DATA, TIPO, DATASERGIAC, TOTKITCREATI) "
                      "VALUES (2, '2008-01-31', 'K', '2008-02-01', 4)");
    press("ButtonImportStoKit");
    EXPECT_EQ(rows("SELECT CODICE, DATA, TIPO, DATASERGIAC, TOTKITCREATI FROM STOKIT"),
              (Rows{{"2", "31/01/2008", "K", "01/02/2008", "4"}}));
    // The generator follows the one copied code, 2, and reads 3.
    EXPECT_EQ(generator("CODICESTOKITCOUNTER"), "3");

    // A source without the table: nothing of the run stays, and it says so.
    close();
    // The table is dropped from the source, so the next STOKIT run fails to find it.
    execSql(source(), "DROP TABLE STOKIT");
    press("ButtonImportStoKit");
    EXPECT_TRUE(ui.shown("Elaborazione fallita"));
    // Count 1: the row from the first run survives, so the failed run's changes to the target, its
    // emptying included, were rolled back.
    EXPECT_EQ(value("SELECT COUNT(*) FROM STOKIT"), "1");
}
