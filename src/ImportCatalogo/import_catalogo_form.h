// The catalogue import: copies the product catalogue of an older catalogue
// database into the catalogue tables of the company database.
#pragma once

#include "common/toolwindow.h"
#include "session/listini.h"
#include "session/tabx.h"

namespace brivona {

class TImportCatalogoForm : public TToolWindow {
public:
    explicit TImportCatalogoForm(TDataModuleListiniF& moduloListini);
    ~TImportCatalogoForm() override;

    TDataModuleListiniF& ModuloListini;
    TTabXForm& Sessione;

    void ButtonChiudiClick() { close(); }

protected:
    virtual void creaControlli();
};

}  // namespace brivona
