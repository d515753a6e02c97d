/*
 * Sets up the window of the post-import integrations and dispatches its command buttons to
 * integrazioni::Integrations. The constructor builds the controls, reads the current warehouse,
 * then calls Inizializzazione, which fills ComboBoxLinea, so the controls must exist first. Each
 * command button except Button9 gets a new Integrations from integrations(), runs one command and
 * passes its RunSummary to ended, which only stores it. The two table-name helpers forward to the
 * free functions on IBTransaction1.
 */
#include "IntegrazioniImportBDE/integr_import_bde_form.h"

namespace brivona {

using integrazioni::Abbinamento;
using integrazioni::Movimenti;

TIntegrImportBDEForm::TIntegrImportBDEForm(TDataModuleListiniF& moduloListini)
    : LinkModuleToolWindow(moduloListini, "Integrazioni import BDE", 800, 600) {
    creaControlli();
    MagazzinoCorrente = Sessione.CaricaParametro("MagazzinoCorrente");
    // An unset or empty parameter falls back to warehouse "1".
    if (MagazzinoCorrente.empty()) MagazzinoCorrente = "1";
    // Must follow creaControlli: it writes the line names into ComboBoxLinea.
    Inizializzazione();
}

TIntegrImportBDEForm::~TIntegrImportBDEForm() = default;

void TIntegrImportBDEForm::Inizializzazione() {
    setCaption("Integrazioni import BDE - Utente: " + Sessione.GetNomeUser() + " - Ditta: " + Sessione.Ditta());
    ApertaDaIngresso = false;
    std::vector<std::string> linee;
    // Lines are listed by name from LINEE on the main transaction. The chosen text becomes the
    // line that every command filters on.
    fb::Statement q(Sessione.IBTransaction1, "SELECT NOME FROM LINEE ORDER BY NOME");
    q.execute();
    while (q.next()) linee.push_back(q.asString(0));
    controls().setItems("ComboBoxLinea", std::move(linee));
}

std::string TIntegrImportBDEForm::GetNomeTabella(const std::string& linea) {
    // Empty when the line is unknown or its TIPO has no document family.
    return integrazioni::GetNomeTabella(Sessione.IBTransaction1, linea);
}

std::string TIntegrImportBDEForm::GetNomeTabellaRighe(const std::string& linea) {
    return integrazioni::GetNomeTabellaRighe(Sessione.IBTransaction1, linea);
}

void TIntegrImportBDEForm::creaControlli() {
    auto& c = controls();
    c.addDateEdit("EditDataInizio", "Data inizio", "");
    c.addDateEdit("EditDataFine", "Data fine", "");
    c.addComboBox("ComboBoxLinea", "Linea", "");
    c.addGroup("GroupBoxMovMag", "Genera ID su MOVMAG", "");
    c.addButton("ButtonGeneraMovMag", "Genera", "GroupBoxMovMag", [this] { ButtonGeneraMovMagClick(); });
    c.addGroup("GroupBoxMovOrd", "Genera ID su MOVORD", "");
    c.addButton("ButtonGeneraMovOrd", "Genera", "GroupBoxMovOrd", [this] { ButtonGeneraMovOrdClick(); });
    c.addGroup("GroupBoxNRigaMovMag", "Genera NRIGA su MOVMAG", "");
    c.addButton("ButtonGeneraNRigaMovMag", "Genera", "GroupBoxNRigaMovMag", [this] { ButtonGeneraNRigaMovMagClick(); });
    c.addGroup("GroupBoxNRigaMovOrd", "Genera NRIGA su MOVORD", "");
    c.addButton("ButtonGeneraNRigaMovOrd", "Genera", "GroupBoxNRigaMovOrd", [this] { ButtonGeneraNRigaMovOrdClick(); });
    c.addButton("ButtonRiportaMovOrdMancanti", "Riporta", "GroupBoxNRigaMovOrd",
                [this] { ButtonRiportaMovOrdMancantiClick(); });
    // Button9 sits beside the Riporta button and only shows what Riporta does; it changes no data.
    c.addButton("Button9", "?", beside("ButtonRiportaMovOrdMancanti"), [this] { Button9Click(); });
    c.addGroup("GroupBoxProdFiniti", "Genera NRIGA su MOVORD prodotti finiti", "");
    c.addButton("ButtonGeneraNRIGAMovOrdProdFiniti", "Genera", "GroupBoxProdFiniti",
                [this] { ButtonGeneraNRIGAMovOrdProdFinitiClick(); });
    c.addGroup("GroupBoxProvvAge", "Integra provvigioni agenti", "");
    c.addButton("ButtonGeneraProvvAge", "Genera", "GroupBoxProvvAge", [this] { ButtonGeneraProvvAgeClick(); });
    c.addLabel("LabelProvvAge", "Se si vuole riassegnare l'agente,\ntoglierlo dalle righe documenti", "GroupBoxProvvAge");
    c.addGroup("GroupBoxRiassegna", "Riassegna prezzi", "");
    c.addButton("ButtonRiassegna", "Riassegna", "GroupBoxRiassegna", [this] { ButtonRiassegnaClick(); });
    c.addLabel("LabelFase1", "Fase 1: analisi", "");
    c.addProgressBar("ProgressBar1", "", "");
    c.addLabel("LabelFase2", "Fase 2: aggiornamento", "");
    c.addProgressBar("ProgressBar2", "", "");
    c.addMemo("MemoLog", "", "");
    c.addButton("ButtonChiudi", "Chiudi", "", [this] { ButtonChiudiClick(); });
}

void TIntegrImportBDEForm::Button9Click() {
    ui().information("Aggiunge automaticamente tutti gli IDNRIGADOC mancanti (stessi articoli, stessa quantità e prezzo)");
}

// The NRIGA buttons below differ only in table and matching mode. Unica needs exactly one matching
// row. PrimaLibera (Riporta) takes the first row not yet referenced. ProdottoFinito matches rows
// whose description starts with "***" and the article code.
void TIntegrImportBDEForm::ButtonGeneraMovMagClick() { ended(integrations().generaId(Movimenti::MovMag)); }
void TIntegrImportBDEForm::ButtonGeneraMovOrdClick() { ended(integrations().generaId(Movimenti::MovOrd)); }
void TIntegrImportBDEForm::ButtonGeneraNRigaMovMagClick() {
    ended(integrations().generaNRiga(Movimenti::MovMag, Abbinamento::Unica));
}
void TIntegrImportBDEForm::ButtonGeneraNRigaMovOrdClick() {
    ended(integrations().generaNRiga(Movimenti::MovOrd, Abbinamento::Unica));
}
void TIntegrImportBDEForm::ButtonRiportaMovOrdMancantiClick() {
    ended(integrations().generaNRiga(Movimenti::MovOrd, Abbinamento::PrimaLibera));
}
void TIntegrImportBDEForm::ButtonGeneraNRIGAMovOrdProdFinitiClick() {
    ended(integrations().generaNRiga(Movimenti::MovOrd, Abbinamento::ProdottoFinito));
}
void TIntegrImportBDEForm::ButtonGeneraProvvAgeClick() { ended(integrations().provvigioniAgenti()); }
void TIntegrImportBDEForm::ButtonRiassegnaClick() { ended(integrations().riassegnaPrezzi()); }

void TIntegrImportBDEForm::ended(const integrazioni::RunSummary& summary) {
    // Nothing is reported to the Ui here; the summary is only kept for lastSummary().
    lastSummary_ = summary;
}

}  // namespace brivona
