// The work of the customer code remapping, apart from its window: the plan
// table CLI_NUM, "Analizza" (plans a six-character code, and a new account
// where needed, for every customer whose code is not six characters long) and
// "Rimappa" (applies the plan to the company database and to the legacy
// accounting tables PCONTI, PNOTA and PNOTAMOV).
//
// Rimappa applies each customer all or nothing across both stores: the
// company-database updates run first (not yet committed), then the legacy
// edits; when a legacy edit or the commit fails, the legacy records already
// changed for that customer get their old values back and the company work
// is rolled back, so the plan row stays to be retried by the next run.
#pragma once

#include <string>
#include <vector>

#include "common/ui.h"

namespace brivona {
class TTabXForm;
class TToolWindow;
}  // namespace brivona

namespace brivona::clinum {

// Controls of the window the commands write to.
inline constexpr const char* kProgressBar = "BarraProgresso";
inline constexpr const char* kGrid = "GridCliNum";
inline constexpr const char* kSummary = "MemoRiepilogo";

// Counts of one run of a command, for its summary.
struct RunCounts {
    long long read = 0;      // customers analysed / plan rows processed
    // Rows of the company database changed and committed: the plan rows
    // deleted and inserted (Analizza); the customer, delivery-note, invoice
    // and plan rows updated for each customer converted (Rimappa, which
    // commits customer by customer).
    long long written = 0;
    long long rejected = 0;  // customers that failed
    bool completed = false;  // the run reached its end and its work is committed
    bool started = false;    // past its confirmation: it reports its figures

    // The figures every tool reports when a run ends (Ui::runEnded).
    brivona::RunSummary figures() const { return {read, written, rejected, completed}; }
};

// Target length of a customer code and the first number of the counter.
inline constexpr int kCodeLength = 6;
inline constexpr long long kFirstNumber = 100001;

// Construction: creates CLI_NUM and its index when missing ("Errore interno:"
// on failure, construction goes on), then fills the grid with the plan.
void prepareWorkTable(TToolWindow& window, TTabXForm& session);

// QueryCliNum reopened: the grid gets the columns and rows of CLI_NUM in
// old-code order (null as empty text).
void refreshGrid(TToolWindow& window, TTabXForm& session);

// "Analizza" and "Rimappa", with their confirmations, progress, summary and
// messages.
RunCounts analyse(TToolWindow& window, TTabXForm& session);
RunCounts remap(TToolWindow& window, TTabXForm& session);

// Folders of the legacy accounting tables under "LavoroDir".
std::string chartFolder(const TTabXForm& session);     // PCONTI.DB
std::string journalFolder(const TTabXForm& session);   // PNOTA.DB
std::string linesFolder(const TTabXForm& session);     // PNOTAMOV.DB

}  // namespace brivona::clinum
