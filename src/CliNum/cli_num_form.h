// The customer code remapping: plans six-character customer codes and
// applies them to the company database and the legacy accounting tables.
#pragma once

#include "common/toolwindow.h"
#include "session/tabx.h"

namespace brivona {

class TCliNumForm : public TToolWindow {
public:
    explicit TCliNumForm(TTabXForm& sessione);
    ~TCliNumForm() override;

    TTabXForm& Sessione;

    void ButtonChiudiClick() { close(); }

protected:
    virtual void creaControlli();
};

}  // namespace brivona
