// The customer code remapping: plans six-character customer codes and
// applies them to the company database and the legacy accounting tables.
#pragma once

#include "CliNum/remap.h"
#include "session/session_window.h"

namespace brivona {

class TCliNumForm : public SessionToolWindow {
public:
    explicit TCliNumForm(TTabXForm& sessione);


    void ButtonAnalizzaClick() { ended(clinum::analyse(*this, Sessione)); }
    void ButtonRimappaClick() { ended(clinum::remap(*this, Sessione)); }

    // Counts of the last command run, for its summary.
    const clinum::RunCounts& lastRun() const { return lastRun_; }

protected:
    virtual void creaControlli();

private:
    // Keeps the run's figures and reports them to the Ui.
    void ended(const clinum::RunCounts& counts) {
        lastRun_ = counts;
        if (counts.started) ui().runEnded(counts.figures());
    }
    clinum::RunCounts lastRun_;
};

}  // namespace brivona
