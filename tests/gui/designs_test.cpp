// The layouts the smaller tool windows are designed with, registered as their
// builders will register them (one call per control, beside / below where the
// design puts a control next to another), shown at their design sizes: every
// row stands together and nothing is cut, and the few placements the designs
// name (close button bottom right, a hint under its field, pairs of import and
// reset buttons) come out as designed.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>

#include "common/scripted_ui.h"
#include "common/toolwindow.h"
#include "gui/view.h"
#include "layout_checks.h"

using namespace brivona;
using namespace brivona::test;

namespace {

// Creates the QApplication on first use and leaves it alive. argc and argv are static because
// QApplication requires them to stay valid for its whole lifetime.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

// A tool window titled "Prova" whose width and height are set to the design size given by the
// test.
class Design : public TToolWindow {
public:
    Design(Ui& ui, int w, int h) : TToolWindow(ui, "Prova") {
        width = w;
        height = h;
    }
};

// The window and the view built on it. at returns a control's rectangle in the view's coordinates.
struct Shown {
    std::unique_ptr<Design> window;
    // Declared after window, so it is destroyed first; it was built from *window.
    std::unique_ptr<gui::ToolWindowView> view;
    QRect at(const std::string& name) const { return rectIn(view->widget(name), view.get()); }
};

// Runs build on the window's controls before the view exists, so the view is built from a complete
// design. It then shows the view and checks that it opened at exactly w by h.
Shown show(Ui& ui, int w, int h, const std::function<void(Controls&)>& build) {
    ensureApplication();
    Shown s;
    s.window = std::make_unique<Design>(ui, w, h);
    build(s.window->controls());
    s.view = std::make_unique<gui::ToolWindowView>(*s.window);
    s.view->show();
    // Several passes let layout work posted during show run before any geometry is read.
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    EXPECT_EQ(s.view->size(), QSize(w, h));
    return s;
}

void noop() {}

}  // namespace

// Eleven import buttons, each with its reset beside it. The summary label, memo and a hidden
// progress bar follow, then the close button.
TEST(Designs, CatalogueImportPairsOfButtons) {
    ScriptedUi ui;
    const char* names[] = {"Catalogo", "Categorie", "Famiglie", "Alternativi", "Comparazioni", "Componenti",
                           "Dati",     "Dati Linea 2", "Marche", "Modelli", "Versioni"};
    auto s = show(ui, 870, 640, [&](Controls& c) {
        for (int i = 0; i < 11; ++i) {
            const std::string n = std::to_string(i + 1);
            c.addButton("ButtonImport" + n, std::string("Import ") + names[i], "", noop);
            // beside names the control this one sits to the right of, here the import with the
            // same number.
            c.addButton("ButtonAzzera" + n, std::string("Azzera ") + names[i], beside("ButtonImport" + n), noop);
        }
        c.addLabel("LabelRiepilogo", "Riepilogo:", "");
        c.addMemo("MemoRiepilogo", "", "", true);
        c.addProgressBar("BarraProgresso", "", "");
        // Hidden from the start; the layout must still fit the visible rows.
        c.setVisible("BarraProgresso", false);
        c.addButton("ButtonChiudi", "&Chiudi", "", noop);
    });
    checkShown(*s.window, *s.view, "catalogo");
    // The imports in one column, each reset beside its import.
    EXPECT_EQ(s.at("ButtonImport1").left(), s.at("ButtonImport11").left());
    EXPECT_EQ(s.at("ButtonAzzera1").left(), s.at("ButtonAzzera11").left());
    EXPECT_LT(s.at("ButtonImport1").bottom(), s.at("ButtonImport2").top());
    // The close button bottom right, under the summary.
    EXPECT_GT(s.at("ButtonChiudi").top(), s.at("MemoRiepilogo").bottom());
    // The right edge within 30 pixels of the 870-pixel width counts as bottom right.
    EXPECT_GT(s.at("ButtonChiudi").right(), 870 - 30);
}

// Each field is labelled by a button beside it. "Senza estensione" is placed below its field, and
// the three options and the export and close pair follow.
TEST(Designs, DeliveryNoteExportFieldsLabelledByButtons) {
    ScriptedUi ui;
    auto s = show(ui, 602, 312, [&](Controls& c) {
        c.addButton("ButtonGiorno", "Giorno", "", noop);
        c.addDateEdit("EditGiorno", "", beside("ButtonGiorno"));
        c.addButton("ButtonLinea", "Linea DDT", "", noop);
        c.addComboBox("ComboLinea", "", beside("ButtonLinea"), {"DDT", "DDT2"});
        c.addButton("ButtonDirectory", "&Directory export", "", noop);
        c.addEdit("EditDirectory", "", beside("ButtonDirectory"));
        c.addButton("ButtonNomeFile", "Nome file", "", noop);
        c.addEdit("EditNomeFile", "", beside("ButtonNomeFile"));
        c.addLabel("LabelSenzaEstensione", "Senza estensione", below("EditNomeFile"));
        c.addCheckBox("CheckXLS", "Genera riepilogo excel", "");
        c.addCheckBox("CheckCSV", "Genera riepilogo CSV", "");
        c.addCheckBox("CheckPDF", "Genera PDF", "");
        c.addButton("ButtonEsporta", "Esporta", "", noop);
        c.addButton("ButtonChiudi", "Chiudi", beside("ButtonEsporta"), noop);
    });
    checkShown(*s.window, *s.view, "export-vrl");
    // The fields in one column, the hint under its field, the options under the fields.
    EXPECT_EQ(s.at("EditGiorno").left(), s.at("EditNomeFile").left());
    EXPECT_EQ(s.at("LabelSenzaEstensione").left(), s.at("EditNomeFile").left());
    EXPECT_GT(s.at("LabelSenzaEstensione").top(), s.at("EditNomeFile").bottom());
    // The options line up with the fields, not with the buttons at the left margin.
    EXPECT_EQ(s.at("CheckXLS").left(), s.at("EditNomeFile").left());
    EXPECT_GT(s.at("ButtonChiudi").right(), 602 - 30);
    EXPECT_GT(s.at("ButtonChiudi").top(), s.at("CheckPDF").bottom());
}

// Seven groups, each holding its buttons, given by naming the group as the placement. In the NRIGA
// MOVORD group, Riporta and "?" are chained beside Genera. The date fields, combo, two progress
// bars, log and close button sit outside the groups.
TEST(Designs, IntegrationsGroupsSideBySide) {
    ScriptedUi ui;
    auto s = show(ui, 800, 600, [&](Controls& c) {
        c.addDateEdit("EditDataInizio", "Data inizio", "");
        c.addDateEdit("EditDataFine", "Data fine", beside("EditDataInizio"));
        c.addComboBox("ComboBoxLinea", "Linea", "", {"DDT"});
        const char* groups[][2] = {{"GroupIdMovMag", "Genera ID su MOVMAG"},
                                   {"GroupIdMovOrd", "Genera ID su MOVORD"},
                                   {"GroupNRigaMovMag", "Genera NRIGA su MOVMAG"},
                                   {"GroupNRigaMovOrd", "Genera NRIGA su MOVORD"},
                                   {"GroupProdFiniti", "Genera NRIGA su MOVORD prodotti finiti"},
                                   {"GroupProvvigioni", "Integra provvigioni agenti"},
                                   {"GroupRiassegna", "Riassegna prezzi"}};
        for (const auto& g : groups) c.addGroup(g[0], g[1], "");
        c.addButton("ButtonGeneraMovMag", "Genera", "GroupIdMovMag", noop);
        c.addButton("ButtonGeneraMovOrd", "Genera", "GroupIdMovOrd", noop);
        c.addButton("ButtonGeneraNRigaMovMag", "Genera", "GroupNRigaMovMag", noop);
        c.addButton("ButtonGeneraNRigaMovOrd", "Genera", "GroupNRigaMovOrd", noop);
        c.addButton("ButtonRiportaMovOrdMancanti", "Riporta", beside("ButtonGeneraNRigaMovOrd"), noop);
        c.addButton("Button9", "?", beside("ButtonRiportaMovOrdMancanti"), noop);
        c.addButton("ButtonGeneraNRIGAMovOrdProdFiniti", "Genera", "GroupProdFiniti", noop);
        c.addButton("ButtonGeneraProvvAge", "Genera", "GroupProvvigioni", noop);
        c.addLabel("LabelProvvigioni", "Se si vuole riassegnare l'agente,\ntoglierlo dalle righe documenti",
                   beside("ButtonGeneraProvvAge"));
        c.addButton("ButtonRiassegna", "Riassegna", "GroupRiassegna", noop);
        c.addProgressBar("ProgressBar1", "Fase 1: analisi", "");
        c.addProgressBar("ProgressBar2", "Fase 2: aggiornamento", "");
        c.addMemo("MemoLog", "", "");
        c.addButton("ButtonChiudi", "Chiudi", "", noop);
    });
    checkShown(*s.window, *s.view, "integrazioni");
    // The groups go side by side rather than down past the log.
    EXPECT_NE(s.at("GroupIdMovMag").left(), s.at("GroupRiassegna").left());
    EXPECT_GT(s.at("ProgressBar1").top(), s.at("GroupRiassegna").bottom());
    EXPECT_GT(s.at("ButtonChiudi").top(), s.at("MemoLog").bottom());
}

// Analizza, Rimappa and Chiudi are chained on one row. A hidden progress bar, the grid and the
// summary follow below.
TEST(Designs, RemappingButtonBarOnTop) {
    ScriptedUi ui;
    auto s = show(ui, 800, 600, [&](Controls& c) {
        c.addButton("ButtonAnalizza", "&Analizza", "", noop);
        c.addButton("ButtonRimappa", "&Rimappa", beside("ButtonAnalizza"), noop);
        c.addButton("ButtonChiudi", "&Chiudi", beside("ButtonRimappa"), noop);
        c.addProgressBar("BarraProgresso", "", "");
        c.setVisible("BarraProgresso", false);
        c.addGrid("GridCliNum", "", "", {"VECCHIOCODICE", "NUOVOCODICE", "VECCHIOCONTO", "NUOVOCONTO", "CONVERTITO"});
        c.addLabel("LabelRiepilogo", "Riepilogo:", "");
        c.addMemo("MemoRiepilogo", "", "", true);
    });
    checkShown(*s.window, *s.view, "cli-num");
    // Analizza and Rimappa on the left, Chiudi on the right, all above the grid.
    EXPECT_LT(s.at("ButtonAnalizza").left(), 30);
    EXPECT_LT(s.at("ButtonRimappa").left(), 800 / 2);
    EXPECT_GT(s.at("ButtonChiudi").right(), 800 - 30);
    EXPECT_LT(s.at("ButtonChiudi").bottom(), s.at("GridCliNum").top());
    // The grid takes the room; the summary keeps a few lines.
    EXPECT_GT(s.at("GridCliNum").height(), s.at("MemoRiepilogo").height());
}

// Confronta, the missing-items label and Chiudi share the top row. Three buttons each label the
// field beside them, and two memos take the rest.
TEST(Designs, PriceListComparisonFields) {
    ScriptedUi ui;
    auto s = show(ui, 728, 403, [&](Controls& c) {
        c.addButton("ButtonConfronta", "Confronta", "", noop);
        c.addLabel("LabelMancanti", "Articoli mancanti: 12", beside("ButtonConfronta"));
        c.addButton("ButtonChiudi", "Chiudi", beside("LabelMancanti"), noop);
        c.addButton("ButtonAgg", "Importa mancanti", "", noop);
        c.addCheckBox("CheckBoxSoloForn", "Solo articoli con fornitore principale", "", true);
        c.addButton("ButtonCodForn", "Cod. Fornitore", "");
        c.addEdit("EditCodForn", "", beside("ButtonCodForn"));
        c.addButton("ButtonCodValuta", "Cod. valuta", "");
        c.addEdit("EditCodValuta", "", beside("ButtonCodValuta"));
        c.addButton("ButtonCambio", "Cambio", "");
        c.addEdit("EditCambio", "", beside("ButtonCambio"));
        c.addMemo("MemoCSV", "", "");
        c.addMemo("MemoLog", "", "");
    });
    checkShown(*s.window, *s.view, "confronta-listino");
    EXPECT_GT(s.at("ButtonChiudi").right(), 728 - 30);
    // Chiudi stays on the top row, above the import button that starts the next one.
    EXPECT_LT(s.at("ButtonChiudi").bottom(), s.at("ButtonAgg").top());
    EXPECT_EQ(s.at("EditCodForn").left(), s.at("EditCambio").left());
    // Both memos must keep more than 40 pixels of height in the 403-pixel window.
    EXPECT_GT(s.at("MemoCSV").height(), 40);
    EXPECT_GT(s.at("MemoLog").height(), 40);
}

// Button1 is placed beside ButtonAzzera inside GroupImport before ButtonAzzera exists. It stays
// hidden until its anchor is added while the window is shown.
TEST(Designs, ControlsAddedOrHiddenWhileShown) {
    ScriptedUi ui;
    auto s = show(ui, 600, 300, [&](Controls& c) {
        c.addGroup("GroupImport", "Import", "");
        c.addButton("ButtonImport", "Import Anamag", "GroupImport", noop);
        c.addButton("Button1", "?", beside("ButtonAzzera", "GroupImport"), noop);  // its reset comes later
        c.addButton("ButtonChiudi", "Chiudi", "", noop);
    });
    EXPECT_FALSE(s.view->widget("Button1")->isVisible());
    Controls& c = s.window->controls();
    // Added after the view is built; the layout must pick it up and now order Import, Azzera and
    // Button1 from left to right.
    c.addButton("ButtonAzzera", "Azzera Anamag", beside("ButtonImport"), noop);
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    checkShown(*s.window, *s.view, "aggiunti");
    EXPECT_TRUE(s.view->widget("Button1")->isVisible());
    EXPECT_LT(s.at("ButtonImport").right(), s.at("ButtonAzzera").left());
    EXPECT_LT(s.at("ButtonAzzera").right(), s.at("Button1").left());
    // A group box whose controls are all hidden goes too.
    for (const char* name : {"ButtonImport", "ButtonAzzera", "Button1"}) c.setVisible(name, false);
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    EXPECT_FALSE(s.view->widget("GroupImport")->isVisible());
}
