// The customer code remapping: plans six-character customer codes and
// applies them to the company database and the legacy accounting tables.
#pragma once

#include "CliNum/remap.h"
#include "session/session_window.h"

namespace brivona {

class TCliNumForm : public SessionToolWindow {
public:
    explicit TCliNumForm(TTabXForm& sessione);


    void ButtonAnalizzaClick() { lastRun_ = clinum::analyse(*this, Sessione); }
    void ButtonRimappaClick() { lastRun_ = clinum::remap(*this, Sessione); }

    // Counts of the last command run, for its summary.
    const clinum::RunCounts& lastRun() const { return lastRun_; }

protected:
    virtual void creaControlli();

private:
    clinum::RunCounts lastRun_;
};

}  // namespace brivona
