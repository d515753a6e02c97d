// The delivery-note export for the partner firm: CSV and spreadsheet
// summaries and one PDF per delivery note of a day and series.
#pragma once

#include "common/toolwindow.h"
#include "session/tabx.h"

namespace brivona {

class TExportVRLForm : public TToolWindow {
public:
    explicit TExportVRLForm(TTabXForm& sessione);
    ~TExportVRLForm() override;

    TTabXForm& Sessione;

    void ButtonChiudiClick() { close(); }

protected:
    virtual void creaControlli();
};

}  // namespace brivona
