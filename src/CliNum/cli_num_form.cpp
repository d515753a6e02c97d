/*
 * Builds the remapping window: two command buttons wired to their handlers, a hidden progress bar,
 * the plan grid, the summary memo and a close button.
 */
#include "CliNum/cli_num_form.h"

namespace brivona {

TCliNumForm::TCliNumForm(TTabXForm& sessione) : SessionToolWindow(sessione, "Rimappa clienti", 800, 600) {
    alwaysReleaseOnClose = true;
    creaControlli();
    // Runs after creaControlli, because prepareWorkTable fills the GridCliNum grid and may show an
    // error box.
    clinum::prepareWorkTable(*this, Sessione);
}

void TCliNumForm::creaControlli() {
    auto& c = controls();
    c.addButton("ButtonAnalizza", "&Analizza", "", [this] { ButtonAnalizzaClick(); });
    c.addButton("ButtonRimappa", "&Rimappa", "", [this] { ButtonRimappaClick(); });
    c.addProgressBar("BarraProgresso", "", "");
    c.setVisible("BarraProgresso", false);
    c.addGrid("GridCliNum", "", "");
    c.addLabel("LabelRiepilogo", "Riepilogo:", "");
    c.addMemo("MemoRiepilogo", "", "", true);
    c.addButton("ButtonChiudi", "&Chiudi", "", [this] { ButtonChiudiClick(); });
}

}  // namespace brivona
