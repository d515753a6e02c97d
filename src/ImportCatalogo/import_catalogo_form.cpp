#include "ImportCatalogo/import_catalogo_form.h"

namespace brivona {

TImportCatalogoForm::TImportCatalogoForm(TDataModuleListiniF& moduloListini)
    : TToolWindow(moduloListini.Sessione().ui(), "ImportCatalogoForm"),
      ModuloListini(moduloListini),
      Sessione(moduloListini.Sessione()) {
    width = 870;
    height = 640;
    creaControlli();
    setCaption("Import Catalogo - Utente: " + Sessione.GetNomeUser() + " - Ditta: " + Sessione.Ditta());
    ApertaDaIngresso = false;
}

TImportCatalogoForm::~TImportCatalogoForm() = default;

void TImportCatalogoForm::creaControlli() {
    auto& c = controls();
    c.addLabel("LabelRiepilogo", "Riepilogo:", "");
    c.addMemo("MemoRiepilogo", "", "", true);
    c.addProgressBar("BarraProgresso", "", "");
    c.setVisible("BarraProgresso", false);
    c.addButton("ButtonChiudi", "&Chiudi", "", [this] { ButtonChiudiClick(); });
}

}  // namespace brivona
