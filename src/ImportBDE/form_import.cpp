#include "ImportBDE/form_import.h"

namespace brivona {

TFormImport::TFormImport(const std::string& modoApertura, TDataModuleListiniF& moduloListini)
    : TToolWindow(moduloListini.Sessione().ui(), "Import BDE"),
      ModuloListini(moduloListini),
      Sessione(moduloListini.Sessione()),
      ModoApertura(modoApertura) {
    width = 1071;
    height = 757;
    closeButton = "ButtonClose";
    creaControlli();
    MagazzinoCorrente = Sessione.CaricaParametro("MagazzinoCorrente");
    if (MagazzinoCorrente.empty()) MagazzinoCorrente = "1";
    Inizializzazione();
}

TFormImport::~TFormImport() = default;

void TFormImport::creaControlli() {
    auto& c = controls();
    c.addPageControl("PageControl1");
    c.addProgressBar("ProgressDati", "", "");
    c.addMemo("MemoLog", "", "");
    c.addButton("ButtonClose", "Chiudi", "", [this] { ButtonCloseClick(); });
}

void TFormImport::Inizializzazione() {
    setCaption("Import anamag BDE - Utente: " + Sessione.GetNomeUser() + " - Ditta: " + Sessione.Ditta());
    ApertaDaIngresso = false;
}

void TFormImport::FormShow() {
    // Page 0 active (in Corvela mode, the Corvela page).
    auto pages = controls().pages("PageControl1");
    if (!pages.empty()) controls().setActivePage(pages.front());
}

void TFormImport::FormClose() {}

}  // namespace brivona
