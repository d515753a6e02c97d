/*
 * The window fills its controls from the company's delivery-note series and the saved settings,
 * turns their values into a Request on "Esporta" and keeps the Outcome, and writes the settings
 * back only on "Chiudi", just before closing.
 */
#include "ExportVRL/export_vrl_form.h"

#include <algorithm>

#include "common/format.h"
#include "common/paths.h"

namespace brivona {

TExportVRLForm::TExportVRLForm(TTabXForm& sessione) : SessionToolWindow(sessione, "Export VRL", 602, 312) {
    alwaysReleaseOnClose = true;
    // The controls are built before the caption is set, and the loaded settings fill them at
    // creation.
    creaControlli();
    setCaption(captionWithUser("Export VRL"));
}

TExportVRLForm::~TExportVRLForm() = default;

// The controls with their starting values: the series of the company, today,
// and the saved settings (a saved series no longer in the list selects none).
void TExportVRLForm::creaControlli() {
    auto& c = controls();
    const std::vector<std::string> linee = exportvrl::deliveryNoteSeries(Sessione);
    const exportvrl::Settings saved = exportvrl::loadSettings(Sessione);

    c.addButton("ButtonGiorno", "Giorno", "", [this] { ButtonGiornoClick(); });
    c.addDateEdit("EditGiorno", "", "", dateToText(Date::today()));
    c.addButton("ButtonLinea", "Linea DDT", "", [this] { ButtonLineaClick(); });
    c.addComboBox("ComboLinea", "", "", linee);
    if (std::find(linee.begin(), linee.end(), saved.linea) != linee.end()) c.setText("ComboLinea", saved.linea);
    c.addButton("ButtonDirectory", "&Directory export", "", [this] { ButtonDirectoryClick(); });
    c.addEdit("EditDirectory", "", "", saved.directory);
    c.addButton("ButtonNomeFile", "Nome file", "", [this] { ButtonNomeFileClick(); });
    c.addEdit("EditNomeFile", "", "", saved.nomeFile);
    c.addLabel("LabelSenzaEstensione", "Senza estensione", "");
    c.addCheckBox("CheckXLS", "Genera riepilogo excel", "", saved.xls);
    c.addCheckBox("CheckCSV", "Genera riepilogo CSV", "", saved.csv);
    c.addCheckBox("CheckPDF", "Genera PDF", "", saved.pdf);
    c.addButton("ButtonEsporta", "Esporta", "", [this] { ButtonEsportaClick(); });
    c.addButton("ButtonChiudi", "Chiudi", "", [this] { ButtonChiudiClick(); });
}

void TExportVRLForm::ButtonEsportaClick() {
    const auto& c = controls();
    exportvrl::Request r;
    r.giorno = c.text("EditGiorno");
    r.linea = c.text("ComboLinea");
    r.directory = c.text("EditDirectory");
    r.nomeFile = c.text("EditNomeFile");
    r.xls = c.checked("CheckXLS");
    r.csv = c.checked("CheckCSV");
    r.pdf = c.checked("CheckPDF");
    // Cleared first: if run throws, lastOutcome() shows an empty outcome rather than the previous
    // run's figures.
    lastOutcome_ = {};
    lastOutcome_ = exportvrl::run(Sessione, ui(), r);
    // A run declined at a confirmation question has neither avviato nor refused set, so it reports
    // nothing; a failed check still reports its failed figures.
    if (lastOutcome_.reports()) ui().runEnded(lastOutcome_.figures());
}

void TExportVRLForm::ButtonChiudiClick() {
    const auto& c = controls();
    exportvrl::Settings s;
    s.linea = c.text("ComboLinea");
    s.directory = c.text("EditDirectory");
    s.nomeFile = c.text("EditNomeFile");
    s.xls = c.checked("CheckXLS");
    s.csv = c.checked("CheckCSV");
    s.pdf = c.checked("CheckPDF");
    // Each value is stored exactly as it appears in its control, even an empty combo.
    exportvrl::saveSettings(Sessione, s);
    close();
}

void TExportVRLForm::ButtonDirectoryClick() {
    const std::string current = controls().text("EditDirectory");
    // The dialog opens at the typed folder when it exists, else at the host folder; a cancelled
    // choice leaves the field unchanged.
    const std::string start = !current.empty() && folderExists(current) ? current : hostFolder();
    if (auto chosen = ui().chooseFolder(start)) controls().setText("EditDirectory", *chosen);
}

}  // namespace brivona
