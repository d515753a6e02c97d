#include "CliNum/cli_num_form.h"

namespace brivona {

TCliNumForm::TCliNumForm(TTabXForm& sessione)
    : TToolWindow(sessione.ui(), "Rimappa clienti"), Sessione(sessione) {
    width = 800;
    height = 600;
    alwaysReleaseOnClose = true;
    creaControlli();
    clinum::prepareWorkTable(*this, Sessione);
}

TCliNumForm::~TCliNumForm() = default;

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
