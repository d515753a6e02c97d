// The post-import integrations: document references and line numbers of
// imported movements, agents' commissions, price reassignment.
#pragma once

#include "common/toolwindow.h"
#include "session/listini.h"
#include "session/tabx.h"

namespace brivona {

class TIntegrImportBDEForm : public TToolWindow {
public:
    explicit TIntegrImportBDEForm(TDataModuleListiniF& moduloListini);
    ~TIntegrImportBDEForm() override;

    TDataModuleListiniF& ModuloListini;
    TTabXForm& Sessione;

    void ButtonChiudiClick() { close(); }

protected:
    virtual void creaControlli();
};

}  // namespace brivona
