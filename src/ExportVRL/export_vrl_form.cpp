#include "ExportVRL/export_vrl_form.h"

namespace brivona {

TExportVRLForm::TExportVRLForm(TTabXForm& sessione)
    : TToolWindow(sessione.ui(), "Export VRL"), Sessione(sessione) {
    width = 602;
    height = 312;
    alwaysReleaseOnClose = true;
    creaControlli();
    setCaption("Export VRL - Utente: " + Sessione.GetNomeUser() + " - Ditta: " + Sessione.Ditta());
}

TExportVRLForm::~TExportVRLForm() = default;

void TExportVRLForm::creaControlli() {
    auto& c = controls();
    c.addButton("ButtonChiudi", "Chiudi", "", [this] { ButtonChiudiClick(); });
}

}  // namespace brivona
