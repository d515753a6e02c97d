#include "ExportVRL/export_vrl_form.h"

namespace brivona {

TExportVRLForm::TExportVRLForm(TTabXForm& sessione) : SessionToolWindow(sessione, "Export VRL", 602, 312) {
    alwaysReleaseOnClose = true;
    creaControlli();
    setCaption(captionWithUser("Export VRL"));
}

void TExportVRLForm::creaControlli() {
    auto& c = controls();
    c.addButton("ButtonChiudi", "Chiudi", "", [this] { ButtonChiudiClick(); });
}

}  // namespace brivona
