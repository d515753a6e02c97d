// The customer code remapping: plans six-character customer codes and
// applies them to the company database and the legacy accounting tables.
#pragma once

#include "session/session_window.h"

namespace brivona {

class TCliNumForm : public SessionToolWindow {
public:
    explicit TCliNumForm(TTabXForm& sessione);

protected:
    virtual void creaControlli();
};

}  // namespace brivona
