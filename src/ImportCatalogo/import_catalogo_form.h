// The catalogue import: copies the product catalogue of an older catalogue
// database into the catalogue tables of the company database.
#pragma once

#include "ImportCatalogo/catalogue_copy.h"
#include "session/session_window.h"

namespace brivona {

class TImportCatalogoForm : public LinkModuleToolWindow {
public:
    explicit TImportCatalogoForm(TDataModuleListiniF& moduloListini);

    // One pair of buttons per catalogue table, in the order of
    // catalogo::catalogueTables(): "Import <name>" copies the source table,
    // "Azzera <name>" empties the target and rewinds its generator. The source
    // is read on QueryOrigine (IBDatabase2 / IBTransaction2), every statement
    // on the company database runs on QueryDestinazione (IBDatabase1 /
    // IBTransaction1).
    void ButtonImport1Click() { importTable(1); }
    void ButtonImport2Click() { importTable(2); }
    void ButtonImport3Click() { importTable(3); }
    void ButtonImport4Click() { importTable(4); }
    void ButtonImport5Click() { importTable(5); }
    void ButtonImport6Click() { importTable(6); }
    void ButtonImport7Click() { importTable(7); }
    void ButtonImport8Click() { importTable(8); }
    void ButtonImport9Click() { importTable(9); }
    void ButtonImport10Click() { importTable(10); }
    void ButtonImport11Click() { importTable(11); }
    void ButtonAzzera1Click() { resetTable(1); }
    void ButtonAzzera2Click() { resetTable(2); }
    void ButtonAzzera3Click() { resetTable(3); }
    void ButtonAzzera4Click() { resetTable(4); }
    void ButtonAzzera5Click() { resetTable(5); }
    void ButtonAzzera6Click() { resetTable(6); }
    void ButtonAzzera7Click() { resetTable(7); }
    void ButtonAzzera8Click() { resetTable(8); }
    void ButtonAzzera9Click() { resetTable(9); }
    void ButtonAzzera10Click() { resetTable(10); }
    void ButtonAzzera11Click() { resetTable(11); }

    // Counts and outcome of the last import or reset run in this window.
    const catalogo::RunSummary& lastSummary() const { return lastSummary_; }

protected:
    virtual void creaControlli();

private:
    void importTable(int number);  // 1-based, button order
    void resetTable(int number);
    // Keeps the run's figures and reports them to the Ui.
    void ended(const catalogo::RunSummary& summary);

    catalogo::RunSummary lastSummary_;
};

}  // namespace brivona
