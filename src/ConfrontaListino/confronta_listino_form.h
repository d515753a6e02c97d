// The price-list comparison: the articles of one supplier in the legacy
// article master (ANAMAG.DB under "DirectoryDiLavoro") that the Fendor price
// list (LISTINO of IBDatabase3, parameter "Directory listino FENDOR") lacks,
// and their addition to it with the net purchase price converted by an
// exchange rate.
#pragma once

#include <functional>
#include <string>

#include "legacy/legacy.h"
#include "session/session_window.h"

namespace brivona {

class TConfrontaListinoForm : public LinkModuleToolWindow {
public:
    explicit TConfrontaListinoForm(TDataModuleListiniF& moduloListini);

    // Kept from the user parameter ("1" when empty); not used by the commands.
    std::string MagazzinoCorrente;

    // "Confronta": lists the supplier's articles the price list lacks.
    void ButtonConfrontaClick();
    // "Importa mancanti": adds them to the price list.
    void ButtonAggClick();

protected:
    virtual void creaControlli();

private:
    // The supplier's articles of ANAMAG.DB, one call of `each` per record, on
    // QueryAnamag; false (with the message shown) when the table cannot be read.
    bool perArticolo(const std::string& supplier, const std::function<void(legacy::Query&)>& each);
    // IBDatabase3 must be open; otherwise the parameter to set is named.
    bool listinoAperto();
    // Whether LISTINO has a row with this code under this supplier.
    bool inListino(const std::string& code, const std::string& supplier);

    legacy::Query QueryAnamag;
};

}  // namespace brivona
