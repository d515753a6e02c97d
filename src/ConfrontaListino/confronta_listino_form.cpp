#include "ConfrontaListino/confronta_listino_form.h"

namespace brivona {

TConfrontaListinoForm::TConfrontaListinoForm(TDataModuleListiniF& moduloListini)
    : LinkModuleToolWindow(moduloListini, "Confronta listino", 728, 403) {
    creaControlli();
    setCaption(captionWithUser("Confronta anamag con listino "));
}

void TConfrontaListinoForm::creaControlli() {
    auto& c = controls();
    c.addMemo("MemoLog", "", "");
    c.addButton("ButtonChiudi", "Chiudi", "", [this] { ButtonChiudiClick(); });
}

}  // namespace brivona
