// The catalogue import: copies the product catalogue of an older catalogue
// database into the catalogue tables of the company database.
#pragma once

#include "session/session_window.h"

namespace brivona {

class TImportCatalogoForm : public LinkModuleToolWindow {
public:
    explicit TImportCatalogoForm(TDataModuleListiniF& moduloListini);

protected:
    virtual void creaControlli();
};

}  // namespace brivona
