/*
 * Builds the catalogue import window and routes its buttons to catalogo::CatalogueCopy. The
 * constructor lays out one Import/Azzera pair per entry of catalogueTables(). Each click handler
 * calls importTable or resetTable with its 1-based number. Those make a new CatalogueCopy that
 * reads on IBTransaction2 and writes on IBTransaction1, run it, and hand its summary to ended.
 */
#include "ImportCatalogo/import_catalogo_form.h"

namespace brivona {

TImportCatalogoForm::TImportCatalogoForm(TDataModuleListiniF& moduloListini)
    : LinkModuleToolWindow(moduloListini, "ImportCatalogoForm", 870, 640) {
    creaControlli();
    setCaption(captionWithUser("Import Catalogo"));
}

void TImportCatalogoForm::creaControlli() {
    auto& c = controls();
    // The pairs of buttons: import on the left, reset on the right.
    using Handler = void (TImportCatalogoForm::*)();
    // The loop below indexes these arrays by table position, so catalogueTables() may hold at most
    // eleven entries, one per handler here.
    static const Handler imports[] = {
        &TImportCatalogoForm::ButtonImport1Click, &TImportCatalogoForm::ButtonImport2Click,
        &TImportCatalogoForm::ButtonImport3Click, &TImportCatalogoForm::ButtonImport4Click,
        &TImportCatalogoForm::ButtonImport5Click, &TImportCatalogoForm::ButtonImport6Click,
        &TImportCatalogoForm::ButtonImport7Click, &TImportCatalogoForm::ButtonImport8Click,
        &TImportCatalogoForm::ButtonImport9Click, &TImportCatalogoForm::ButtonImport10Click,
        &TImportCatalogoForm::ButtonImport11Click};
    static const Handler resets[] = {
        &TImportCatalogoForm::ButtonAzzera1Click, &TImportCatalogoForm::ButtonAzzera2Click,
        &TImportCatalogoForm::ButtonAzzera3Click, &TImportCatalogoForm::ButtonAzzera4Click,
        &TImportCatalogoForm::ButtonAzzera5Click, &TImportCatalogoForm::ButtonAzzera6Click,
        &TImportCatalogoForm::ButtonAzzera7Click, &TImportCatalogoForm::ButtonAzzera8Click,
        &TImportCatalogoForm::ButtonAzzera9Click, &TImportCatalogoForm::ButtonAzzera10Click,
        &TImportCatalogoForm::ButtonAzzera11Click};
    const auto& tables = catalogo::catalogueTables();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        // Each lambda captures its member pointer by value, so a click runs the handler of its own
        // table. For example, the third pass names ButtonImport3, and its click calls
        // ButtonImport3Click, which runs importTable(3).
        c.addButton("ButtonImport" + n, "Import " + tables[i].name, "", [this, h = imports[i]] { (this->*h)(); });
        c.addButton("ButtonAzzera" + n, "Azzera " + tables[i].name, "", [this, h = resets[i]] { (this->*h)(); });
    }
    c.addLabel("LabelRiepilogo", "Riepilogo:", "");
    c.addMemo("MemoRiepilogo", "", "", true);
    c.addProgressBar("BarraProgresso", "", "");
    // Starts hidden, so no bar shows before a run.
    c.setVisible("BarraProgresso", false);
    c.addButton("ButtonChiudi", "&Chiudi", "", [this] { ButtonChiudiClick(); });
}

void TImportCatalogoForm::importTable(int number) {
    // A new copy per click, so its shownPercent_ starts again at -1 for each run. at() turns a
    // number outside 1..size() into std::out_of_range, and number 1 selects element 0.
    catalogo::CatalogueCopy copy(*this, Sessione.IBTransaction2, Sessione.IBTransaction1);
    ended(copy.import(catalogo::catalogueTables().at(static_cast<std::size_t>(number - 1))));
}

void TImportCatalogoForm::resetTable(int number) {
    catalogo::CatalogueCopy copy(*this, Sessione.IBTransaction2, Sessione.IBTransaction1);
    ended(copy.reset(catalogo::catalogueTables().at(static_cast<std::size_t>(number - 1))));
}

void TImportCatalogoForm::ended(const catalogo::RunSummary& summary) {
    // Every run is kept, including one that never started (empty table or answered No).
    // Ui::runEnded hears only runs that ended Completed or Failed.
    lastSummary_ = summary;
    if (summary.ran()) ui().runEnded(summary.figures());
}

}  // namespace brivona
