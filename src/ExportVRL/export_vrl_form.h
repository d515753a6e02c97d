// The delivery-note export for the partner firm: CSV and spreadsheet
// summaries and one PDF per delivery note of a day and series.
#pragma once

#include "session/session_window.h"

namespace brivona {

class TExportVRLForm : public SessionToolWindow {
public:
    explicit TExportVRLForm(TTabXForm& sessione);

protected:
    virtual void creaControlli();
};

}  // namespace brivona
