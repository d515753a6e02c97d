#include "IntegrazioniImportBDE/integr_import_bde_form.h"

namespace brivona {

TIntegrImportBDEForm::TIntegrImportBDEForm(TDataModuleListiniF& moduloListini)
    : LinkModuleToolWindow(moduloListini, "Integrazioni import BDE", 800, 600) {
    creaControlli();
    setCaption(captionWithUser("Integrazioni import BDE"));
}

void TIntegrImportBDEForm::creaControlli() {
    auto& c = controls();
    c.addMemo("MemoLog", "", "");
    c.addButton("ButtonChiudi", "Chiudi", "", [this] { ButtonChiudiClick(); });
}

}  // namespace brivona
