// The delivery-note export for the partner firm: CSV and spreadsheet
// summaries and one PDF per delivery note of a day and series.
#pragma once

#include "ExportVRL/export_vrl.h"
#include "session/session_window.h"

namespace brivona {

class TExportVRLForm : public SessionToolWindow {
public:
    explicit TExportVRLForm(TTabXForm& sessione);
    ~TExportVRLForm() override;


    void ButtonEsportaClick();
    // Saves the six settings, then closes (the only way they are kept).
    void ButtonChiudiClick();
    void ButtonDirectoryClick();
    // Put the focus on their field: the view's business.
    void ButtonGiornoClick() {}
    void ButtonLineaClick() {}
    void ButtonNomeFileClick() {}

    // Counts and outcome of the last "Esporta".
    const exportvrl::Outcome& lastOutcome() const { return lastOutcome_; }

protected:
    virtual void creaControlli();

private:
    exportvrl::Outcome lastOutcome_;
};

}  // namespace brivona
