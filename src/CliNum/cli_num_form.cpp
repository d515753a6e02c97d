#include "CliNum/cli_num_form.h"

namespace brivona {

TCliNumForm::TCliNumForm(TTabXForm& sessione) : SessionToolWindow(sessione, "Rimappa clienti", 800, 600) {
    alwaysReleaseOnClose = true;
    creaControlli();
}

void TCliNumForm::creaControlli() {
    auto& c = controls();
    c.addProgressBar("BarraProgresso", "", "");
    c.setVisible("BarraProgresso", false);
    c.addGrid("GridCliNum", "", "");
    c.addLabel("LabelRiepilogo", "Riepilogo:", "");
    c.addMemo("MemoRiepilogo", "", "", true);
    c.addButton("ButtonChiudi", "&Chiudi", "", [this] { ButtonChiudiClick(); });
}

}  // namespace brivona
