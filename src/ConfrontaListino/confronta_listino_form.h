// The price-list comparison: the articles of one supplier in the legacy
// article master that a price-list database lacks, and their addition.
#pragma once

#include "common/toolwindow.h"
#include "session/listini.h"
#include "session/tabx.h"

namespace brivona {

class TConfrontaListinoForm : public TToolWindow {
public:
    explicit TConfrontaListinoForm(TDataModuleListiniF& moduloListini);
    ~TConfrontaListinoForm() override;

    TDataModuleListiniF& ModuloListini;
    TTabXForm& Sessione;

    void ButtonChiudiClick() { close(); }

protected:
    virtual void creaControlli();
};

}  // namespace brivona
