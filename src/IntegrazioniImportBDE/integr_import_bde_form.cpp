#include "IntegrazioniImportBDE/integr_import_bde_form.h"

namespace brivona {

TIntegrImportBDEForm::TIntegrImportBDEForm(TDataModuleListiniF& moduloListini)
    : TToolWindow(moduloListini.Sessione().ui(), "Integrazioni import BDE"),
      ModuloListini(moduloListini),
      Sessione(moduloListini.Sessione()) {
    width = 800;
    height = 600;
    creaControlli();
    setCaption("Integrazioni import BDE - Utente: " + Sessione.GetNomeUser() + " - Ditta: " + Sessione.Ditta());
    ApertaDaIngresso = false;
}

TIntegrImportBDEForm::~TIntegrImportBDEForm() = default;

void TIntegrImportBDEForm::creaControlli() {
    auto& c = controls();
    c.addMemo("MemoLog", "", "");
    c.addButton("ButtonChiudi", "Chiudi", "", [this] { ButtonChiudiClick(); });
}

}  // namespace brivona
