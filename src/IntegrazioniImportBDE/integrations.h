// The commands of the integrations window (TIntegrImportBDEForm), each one a
// run of the contract (contract/run.h) on the session's main transaction,
// ended by one commit or, on any other way out, one rollback of all of it:
//  - document identifiers (RIFIDDOC) of warehouse / order movements, looked
//    up by line, number and date: one look-up per distinct document, one
//    update per document;
//  - line numbers (RIFNRIGADOC): movements are read in document order and
//    each document's rows are read once (one prepared query per document),
//    then every movement of that document is matched in memory on article,
//    extension, quantity and unit price (IMPORTO / quantity, within 0.01).
//    The work grows with movements + documents, never movements × rows;
//  - agents' commissions on delivery-note, invoice and customer-order rows
//    (a row that cannot be valued is logged by document and row, rejected,
//    and the run goes on);
//  - price reassignment of delivery notes and customer orders (a document
//    and its rows in whole or not at all: one that cannot be written is
//    logged, rejected and left as it was, and the run goes on).
// A run reports its figures when it ends: records read (movements, rows or
// documents), rows of the company database written, records rejected.
#pragma once

#include <optional>
#include <string>

#include "common/datetime.h"
#include "common/toolwindow.h"
#include "firebird/firebird.h"
#include "session/tabx.h"

namespace brivona::integrazioni {

enum class Outcome {
    NotRun,     // answered No to its question, or nothing to do: reported nothing
    Completed,  // committed
    Failed,     // refused (no line, wrong line), stopped (Cancel) or rolled back
};

// Counts of one command as it reported them: movements, rows or documents
// read, rows of the company database written, records left alone because
// nothing (or more than one thing) matched them or the database refused them.
struct RunSummary {
    long long read = 0;
    long long written = 0;
    long long rejected = 0;
    Outcome outcome = Outcome::NotRun;

    // The figures every tool reports when a run ends (Ui::runEnded); a run
    // that did not start reports none.
    bool ran() const { return outcome != Outcome::NotRun; }
    brivona::RunSummary figures() const {
        const bool completed = outcome == Outcome::Completed;
        return {read, completed ? written : 0, rejected, completed};
    }
};

enum class Movimenti { MovMag, MovOrd };

// How the line-number commands choose a document row for a movement.
enum class Abbinamento {
    Unica,          // "Genera NRIGA": the one matching row; none or several: logged
    PrimaLibera,    // "Riporta": the matching row of lowest NRIGA no order movement references yet
    ProdottoFinito, // "prodotti finiti": the description row "***" + article code
};

// Header / rows table of the document family of a line (LINEE.TIPO); empty
// for an unknown line or type.
std::string GetNomeTabella(fb::Transaction& tr, const std::string& linea);
std::string GetNomeTabellaRighe(fb::Transaction& tr, const std::string& linea);

class Integrations {
public:
    // Reads the window's EditDataInizio, EditDataFine and ComboBoxLinea and
    // writes to its MemoLog, ProgressBar1 and ProgressBar2.
    Integrations(TToolWindow& window, TTabXForm& session) : window_(window), session_(session) {}

    RunSummary generaId(Movimenti tabella);
    RunSummary generaNRiga(Movimenti tabella, Abbinamento abbinamento);
    RunSummary provvigioniAgenti();
    RunSummary riassegnaPrezzi();

private:
    struct Filter {
        std::string linea;
        std::optional<Date> dal, al;
    };
    // The selected line and dates; nullopt (after the message) when missing or wrong.
    std::optional<Filter> filter(const std::string& noLineMessage);
    std::string lineType(const std::string& linea);
    void log(const std::string& line) { window_.log(line); }
    void progress(const char* bar, long long done, long long total);

    TToolWindow& window_;
    TTabXForm& session_;
    int shown_[2] = {-1, -1};
};

}  // namespace brivona::integrazioni
