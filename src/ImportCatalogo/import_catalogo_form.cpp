#include "ImportCatalogo/import_catalogo_form.h"

namespace brivona {

TImportCatalogoForm::TImportCatalogoForm(TDataModuleListiniF& moduloListini)
    : LinkModuleToolWindow(moduloListini, "ImportCatalogoForm", 870, 640) {
    creaControlli();
    setCaption(captionWithUser("Import Catalogo"));
}

void TImportCatalogoForm::creaControlli() {
    auto& c = controls();
    c.addLabel("LabelRiepilogo", "Riepilogo:", "");
    c.addMemo("MemoRiepilogo", "", "", true);
    c.addProgressBar("BarraProgresso", "", "");
    c.setVisible("BarraProgresso", false);
    c.addButton("ButtonChiudi", "&Chiudi", "", [this] { ButtonChiudiClick(); });
}

}  // namespace brivona
