// The delivery-note export of one day and one series: the checks, the folder
// of the day, the overwrite question, the spreadsheet and CSV summaries (one
// pass over the article-line query, both files put in place only when
// complete) and the PDFs of the document library, with the progress dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"
#include "common/ui.h"

namespace brivona {
class TTabXForm;
}

namespace brivona::exportvrl {

// What the window hands to the export: the values of its controls.
struct Request {
    std::string giorno;     // EditGiorno, dd/mm/yyyy
    std::string linea;      // ComboLinea
    std::string directory;  // EditDirectory
    std::string nomeFile;   // EditNomeFile, without extension
    bool xls = false, csv = false, pdf = false;
};

// Counts and outcome of one run of "Esporta", for the run summary: the
// delivery notes of the day read (letti), the files written and in place,
// summaries and PDFs (scritti: a file stays written when a later one fails),
// the delivery notes whose PDF was not written (scartati), and whether the
// export reached "Export effettuato".
struct Outcome {
    long long letti = 0;
    long long scartati = 0;
    bool completato = false;
    bool avviato = false;            // past its checks and confirmation: it reports its figures
    bool refused = false;            // stopped by a check (warning or error box): it reports a failed run
    std::vector<std::string> files;  // written, in order

    long long scritti() const { return static_cast<long long>(files.size()); }
    // Whether the run reports its figures: not when it was declined at a question.
    bool reports() const { return avviato || refused; }
    // The figures every tool reports when a run ends (Ui::runEnded).
    brivona::RunSummary figures() const { return {letti, scritti(), scartati, completato}; }
};

// The six company-wide settings of the window.
struct Settings {
    std::string linea, directory, nomeFile;
    bool xls = false, csv = false, pdf = false;
};
// Read from TABX (a missing value is empty / unchecked).
Settings loadSettings(TTabXForm& session);
// Written to TABX company-wide, exactly as typed (storeTabX, which commits).
void saveSettings(TTabXForm& session, const Settings& settings);
// The delivery-note series: LINEE of kind "DDT", by name.
std::vector<std::string> deliveryNoteSeries(TTabXForm& session);

// Runs "Esporta" (messages, questions and the progress dialog through `ui`).
Outcome run(TTabXForm& session, Ui& ui, const Request& request);

// The article-line query (bound values: the series, the day as yyyy-mm-dd).
const char* articleLinesSql();

// The text from its first character that is not "0"; empty when it has none.
std::string RemoveLeadingZeros(std::string_view text);
// The delivery-note number for the partner: "/P" removed, then leading zeros.
std::string partnerNumber(std::string_view ndocumento);
// The export folder of a day: directory, then yyyy\mm\dd\ (system form).
std::string dayFolder(const std::string& directory, const Date& day);
// A file name the operator may type: not empty, not "." or "..", no folder
// separator and no control character in it (dots inside a name are fine).
bool plainFileName(std::string_view name);
// A value as the CSV summary writes it: the file has no quoting, so a ";"
// becomes "," and a line break a blank, and no value moves the columns after it.
std::string csvValue(std::string_view value);

}  // namespace brivona::exportvrl
