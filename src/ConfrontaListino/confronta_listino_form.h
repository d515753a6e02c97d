// The price-list comparison: the articles of one supplier in the legacy
// article master that a price-list database lacks, and their addition.
#pragma once

#include "session/session_window.h"

namespace brivona {

class TConfrontaListinoForm : public LinkModuleToolWindow {
public:
    explicit TConfrontaListinoForm(TDataModuleListiniF& moduloListini);

protected:
    virtual void creaControlli();
};

}  // namespace brivona
