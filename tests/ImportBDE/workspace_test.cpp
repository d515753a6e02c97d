// The import workspace itself: pages by mode, initial values, the LINEE line,
// help buttons and the saved settings.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "common/format.h"
#include "support/import_workspace.h"
#include "session/listini.h"

using namespace brivona;
using namespace brivona::test;

namespace {

class Workspace : public ImportWorkspace {};

// The fifteen pages in the order PageControl1 lists them, which is not numeric: TabSheet4 comes
// before TabSheet3. PagesByMode slices this list by position, so reordering it changes what each
// case expects.
const std::vector<std::string> kAllPages = {"TabSheet1",  "TabSheet2",  "TabSheet4",  "TabSheet3",  "TabSheet5",
                                            "TabSheet6",  "TabSheet7",  "TabSheet8",  "TabSheet9",  "TabSheet10",
                                            "TabSheet11", "TabSheet12", "TabSheet13", "TabSheet14", "TabSheet15"};

// Each mode text gets a form of its own. Only the exact text "Corvela" trims the pages, so the
// check is sensitive to case and to a trailing space. Every other text, the empty one included,
// leaves all fifteen.
TEST_F(Workspace, PagesByMode) {
    // From index 7 onwards: TabSheet8 to TabSheet15, eight pages, with the first seven dropped.
    const std::vector<std::string> corvela(kAllPages.begin() + 7, kAllPages.end());
    struct M {
        std::string mode;
        std::vector<std::string> pages;
    };
    for (const M& m : {M{"", kAllPages}, M{"Corvela", corvela}, M{"corvela", kAllPages}, M{"CORVELA ", kAllPages}}) {
        // Built as the launch builds it, with the mode text under test.
        TTabXForm session(ui);
        // User number 1, then an entry named "Archivio" on the company database and a connection
        // to it, all before the data module is built on this session.
        session.SetUserPerNum(1);
        session.Inserisci("SFT", "Archivio", "", host.companyDb(), "", "", "", "", "1");
        session.ConnettiDatabase1("Archivio");
        TDataModuleListiniF linkModule(session);
        TFormImport f(m.mode, linkModule);
        f.show();
        EXPECT_EQ(f.controls().pages("PageControl1"), m.pages) << "'" << m.mode << "'";
        // The active page is the first page left, so "Corvela" opens on TabSheet8 and the other
        // cases on TabSheet1.
        EXPECT_EQ(f.controls().activePage("PageControl1"), m.pages.front()) << "'" << m.mode << "'";
        // The controls of removed pages are gone with them; the others stay.
        EXPECT_EQ(f.controls().has("EditDataInizioDoc"), m.pages.size() == 15) << "'" << m.mode << "'";
        EXPECT_EQ(f.controls().has("ButtonImpPagament"), m.pages.size() == 15) << "'" << m.mode << "'";
        // These three are present in every case, so they sit on pages that no mode removes.
        EXPECT_TRUE(f.controls().has("EditCorvelaServerName"));
        EXPECT_TRUE(f.controls().has("SpinNRiempCarCorrente"));
        EXPECT_TRUE(f.controls().has("EditLineaFBFattureTorpa"));
        // Closing each form before the next case keeps every case on a window of its own.
        f.close();
    }
    // The entry point of the Corvela mode.
    form(ToolKind::ImportCorvela).show();
    // The Corvela tool opens on TabSheet8, the same first page as the exact "Corvela" case above.
    EXPECT_EQ(form().controls().pages("PageControl1").front(), "TabSheet8");
}

TEST_F(Workspace, Initialisation) {
    // Set before the form is first opened, so the Torpa working directory edit starts with this
    // value.
    host.setParam(1, "Directory di lavoro Torpa", "T:\\torpa\\");
    TFormImport& f = form();
    const Controls& c = f.controls();
    EXPECT_EQ(f.caption(), "Import anamag BDE - Utente: MARIO - Ditta: DITTA1");
    // No INITAB\LINEE in the archive: one line, the window still opens.
    EXPECT_EQ(ui.log(), std::vector<std::string>{"La tabella LINEE non è stata trovata"});
    // Defaults filled in on opening: today's date in dateToText form, then the fixed numbers 5, 1
    // and 99, and an empty start date.
    EXPECT_EQ(c.text("EditDataListini"), dateToText(Date::today()));
    EXPECT_EQ(c.text("EditIDPercorsoBase"), "5");
    EXPECT_EQ(c.text("EditMagazzino"), "1");
    EXPECT_EQ(c.text("EditIDApertura"), "99");
    EXPECT_EQ(c.text("EditDataInizioDoc"), "");
    EXPECT_FALSE(c.checked("CheckClientiInfo12Zona"));
    EXPECT_EQ(c.text("EditTorpaDirectoryLavoroTorpa"), "T:\\torpa\\");
    // The archive edit shows the company database and cannot be edited.
    EXPECT_EQ(c.text("EditTorpaArchivio"), host.companyDb());
    EXPECT_TRUE(c.at("EditTorpaArchivio").readOnly);
    // MagazzinoCorrente holds the same "1" that EditMagazzino shows.
    EXPECT_EQ(f.MagazzinoCorrente, "1");
    // A substring match: the caption only has to contain this text, including its two spaces after
    // the comma.
    EXPECT_NE(c.at("Label14").caption.find("NATGIU,  OPERATOR"), std::string::npos);

    // Help buttons: their text in a plain box, nothing else.
    for (const auto& [button, text] : std::vector<std::pair<std::string, std::string>>{
             {"Button4", "Impostare parametro \"Directory listino PX\" nel brivouser."},
             {"Button5", "Impostare parametro \"Directory listino PX\" nel brivouser."},
             {"Button8", "Azzerare prima listino"}}) {
        press(button);
        // ASSERT stops at the first button whose press shows no box or more than one, before
        // messages()[0] is read. Button4 and Button5 share the same text.
        ASSERT_EQ(ui.messages().size(), 1u) << button;
        EXPECT_EQ(ui.messages()[0].kind, MessageKind::Information) << button;
        EXPECT_EQ(ui.messages()[0].text, text) << button;
    }
}

TEST_F(Workspace, FillCharactersAndLinee) {
    // A one-row LINEE table in the legacy INITAB area, so opening the form finds it and the "not
    // found" line seen in Initialisation stays out of the log.
    writeLegacy("INITAB/LINEE", legacyTable("LINEE.DB", {"Nome A10 key"}, {{"BOLLE"}}));
    struct S {
        std::optional<std::string> value;
        int spin;
    };
    // Each case gives the TABX text, or none, and the value both spins must show. Missing,
    // non-numeric or empty text gives 4, "7" is used as it is, and "12" shows as 10.
    for (const S& s : {S{std::nullopt, 4}, S{"7", 7}, S{"abc", 4}, S{"", 4}, S{"12", 10}}) {
        // Emptying TABX each time leaves at most the one row inserted below.
        exec("DELETE FROM TABX");
        if (s.value)
            execSql(host.companyDb(),
                    "INSERT INTO TABX(CODICE,NOME,TESTO) VALUES(GEN_ID(CODICETABXCOUNTER,1),'CaratteriRiempimentoClienti',?)",
                    {*s.value});
        // Cleared before the form opens, so the empty-log check sees only this opening.
        ui.clearRecords();
        const Controls& c = form().controls();
        EXPECT_EQ(c.number("SpinNRiempCarCorrente"), s.spin) << s.value.value_or("<none>");
        EXPECT_EQ(c.number("SpinNRiempCarNuovo"), s.spin) << s.value.value_or("<none>");
        EXPECT_TRUE(ui.log().empty());
        // Closed so the next case opens a form that reads TABX again.
        close();
    }
}

// Settings typed into the form are written to TABX on close and read back on the next opening. The
// password is the exception: it is neither stored nor restored.
TEST_F(Workspace, SavedSettingsRoundTrip) {
    // A clear password left in TABX by an earlier version.
    exec("INSERT INTO TABX(CODICE,NOME,TESTO) VALUES(GEN_ID(CODICETABXCOUNTER,1),'CORVELADBPWD','vecchia')");
    {
        Controls& c = form().controls();
        EXPECT_EQ(c.text("EditCorvelaPassword"), "");  // never loaded from TABX
        c.setText("EditCorvelaServerName", "SRV\\SQLEXPRESS");
        c.setText("EditCorvelaUser", "sa");
        c.setText("EditCorvelaPassword", "S3greta!");
        c.setText("EditLinea1Vendral", "dell'Orto");
        // The line break must survive the round trip, as checked when the form opens again.
        c.setText("MemoDatiVeicoloDaPassareVendral", "Telaio\nTarga");
        // Saved under the name TORPATIPODOCFBPREVENTIVI, as the check below expects.
        c.setText("EditTipoDocFBFattureTorpa", "FT");
        close();  // saves
    }
    // Every TABX row after the save, in CODICE order.
    const Rows saved = rows("SELECT NOME, TESTO, UTENTE FROM TABX ORDER BY CODICE");
    std::map<std::string, std::string> byName;
    for (const auto& r : saved) {
        EXPECT_EQ(r[2], NUL) << r[0];  // company-wide
        byName[r[0]] = r[1];
        // No row, whatever its name, may hold the typed password.
        EXPECT_EQ(r[1].find("S3greta"), std::string::npos) << r[0];
    }
    EXPECT_EQ(byName["CORVELASERVERNAME"], "SRV\\SQLEXPRESS");
    // The stored text differs from the typed one at the apostrophe, and the reopened form shows
    // the stored text.
    EXPECT_EQ(byName["VENDRALLINEA1"], "dell\xC2\xB4Orto");
    EXPECT_EQ(byName["TORPATIPODOCFBPREVENTIVI"], "FT");
    EXPECT_EQ(byName["CORVELADBPWD"], "");  // the old clear copy is wiped
    // 31 distinct names, the CORVELADBPWD row inserted above among them. The map keeps one text
    // per name.
    EXPECT_EQ(byName.size(), 31u);

    // Opened again after the save, the form takes its texts from TABX.
    const Controls& c = form().controls();
    EXPECT_EQ(c.text("EditCorvelaServerName"), "SRV\\SQLEXPRESS");
    EXPECT_EQ(c.text("EditCorvelaUser"), "sa");
    EXPECT_EQ(c.text("EditCorvelaPassword"), "");
    EXPECT_EQ(c.text("EditLinea1Vendral"), "dell\xC2\xB4Orto");
    EXPECT_EQ(c.text("MemoDatiVeicoloDaPassareVendral"), "Telaio\nTarga");
    // A setting that was never typed comes back empty.
    EXPECT_EQ(c.text("EditIva1Vendral"), "");
}

}  // namespace
