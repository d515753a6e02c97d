// The post-import integrations: document references and line numbers of
// imported movements, agents' commissions, price reassignment.
#pragma once

#include "session/session_window.h"

namespace brivona {

class TIntegrImportBDEForm : public LinkModuleToolWindow {
public:
    explicit TIntegrImportBDEForm(TDataModuleListiniF& moduloListini);

protected:
    virtual void creaControlli();
};

}  // namespace brivona
