// The legacy archive import workspace (design caption "Import BDE"): pages of
// import and reset commands, the run log MemoLog, the progress bar
// ProgressDati and the close button. The same class serves the Corvela mode.
#pragma once

#include <string>

#include "common/toolwindow.h"
#include "session/listini.h"
#include "session/tabx.h"

namespace brivona {

class TFormImport : public TToolWindow {
public:
    // Mode text: empty, or "Corvela" (exact) for the reduced Corvela mode.
    TFormImport(const std::string& modoApertura, TDataModuleListiniF& moduloListini);
    ~TFormImport() override;

    TDataModuleListiniF& ModuloListini;
    TTabXForm& Sessione;
    std::string MagazzinoCorrente;  // "1" when the user parameter is empty
    std::string ModoApertura;

    void ButtonCloseClick() { close(); }

protected:
    // Builds the design content: pages, shared controls, buttons.
    virtual void creaControlli();
    void Inizializzazione();
    void FormShow() override;
    void FormClose() override;
};

}  // namespace brivona
