// The post-import integrations: document references and line numbers of
// imported movements, agents' commissions, price reassignment.
#pragma once

#include "IntegrazioniImportBDE/integrations.h"
#include "session/session_window.h"

namespace brivona {

class TIntegrImportBDEForm : public LinkModuleToolWindow {
public:
    // Create1 + Inizializzazione: the session from the link module, the
    // current warehouse ("MagazzinoCorrente", "1" when empty), the caption,
    // the lines of LINEE in ComboBoxLinea.
    explicit TIntegrImportBDEForm(TDataModuleListiniF& moduloListini);
    ~TIntegrImportBDEForm() override;

    std::string MagazzinoCorrente;

    void Inizializzazione();
    std::string GetNomeTabella(const std::string& linea);
    std::string GetNomeTabellaRighe(const std::string& linea);

    void Button9Click();
    void ButtonGeneraMovMagClick();
    void ButtonGeneraMovOrdClick();
    void ButtonGeneraNRigaMovMagClick();
    void ButtonGeneraNRigaMovOrdClick();
    void ButtonRiportaMovOrdMancantiClick();
    void ButtonGeneraNRIGAMovOrdProdFinitiClick();
    void ButtonGeneraProvvAgeClick();
    void ButtonRiassegnaClick();

    // Counts and outcome of the last command run in this window.
    const integrazioni::RunSummary& lastSummary() const { return lastSummary_; }

protected:
    virtual void creaControlli();

private:
    integrazioni::Integrations integrations() { return integrazioni::Integrations(*this, Sessione); }
    // Keeps the figures the command's run reported to the Ui.
    void ended(const integrazioni::RunSummary& summary);
    integrazioni::RunSummary lastSummary_;
};

}  // namespace brivona
