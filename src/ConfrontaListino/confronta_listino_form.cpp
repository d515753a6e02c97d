#include "ConfrontaListino/confronta_listino_form.h"

namespace brivona {

TConfrontaListinoForm::TConfrontaListinoForm(TDataModuleListiniF& moduloListini)
    : TToolWindow(moduloListini.Sessione().ui(), "Confronta listino"),
      ModuloListini(moduloListini),
      Sessione(moduloListini.Sessione()) {
    width = 728;
    height = 403;
    creaControlli();
    setCaption("Confronta anamag con listino  - Utente: " + Sessione.GetNomeUser() + " - Ditta: " + Sessione.Ditta());
    ApertaDaIngresso = false;
}

TConfrontaListinoForm::~TConfrontaListinoForm() = default;

void TConfrontaListinoForm::creaControlli() {
    auto& c = controls();
    c.addMemo("MemoLog", "", "");
    c.addButton("ButtonChiudi", "Chiudi", "", [this] { ButtonChiudiClick(); });
}

}  // namespace brivona
