// The legacy archive import workspace (design caption "Import BDE"): pages of
// import and reset commands, the run log MemoLog, the progress bar
// ProgressDati and the close button. The same class serves the Corvela mode.
//
// The commands are not written here: each group of commands lives in its own
// source file and registers its buttons on the pages built by this class
// (ImportBDE/commands.h). The window offers them the shared fields, the legacy
// readers, the SQL components bound to the session's connections and the run
// conventions (it is the RunHost of contract/run.h).
#pragma once

#include <memory>
#include <string>

#include "contract/run.h"
#include "common/toolwindow.h"
#include "firebird/firebird.h"
#include "legacy/legacy.h"
#include "session/listini.h"
#include "session/tabx.h"

namespace brivona {
namespace importbde {
class CorvelaConnection;
}

// An SQL component of the window: the connection and the transaction its
// statements run on (bound by Inizializzazione, or by the command using it).
struct TQueryFB {
    fb::Database* Database = nullptr;
    fb::Transaction* Transaction = nullptr;

    void bind(fb::Database& database, fb::Transaction& transaction) {
        Database = &database;
        Transaction = &transaction;
    }
    bool bound() const { return Database && Transaction; }
    // A statement prepared on the component's transaction ("?" placeholders).
    // Throws fb::Error (std::logic_error when the component is not bound).
    fb::Statement prepare(const std::string& sql) const;
};

class TFormImport : public TToolWindow, public contract::RunHost {
public:
    // Mode text: empty, or "Corvela" (exact) for the reduced Corvela mode.
    TFormImport(const std::string& mode, TDataModuleListiniF& linkModule);
    ~TFormImport() override;

    TDataModuleListiniF& ModuloListini;
    TTabXForm& Sessione;
    std::string MagazzinoCorrente;  // "1" when the user parameter is empty
    std::string ModoApertura;

    // --- Non-visual components ---
    // Company database (connection 1, IBTransaction1): QueryFB1 is the
    // statement executor of every import and reset, QueryFB2 a second cursor
    // for look-ups, IBSQL1 the maintenance executor.
    TQueryFB QueryFB1, QueryFB2, IBSQL1;
    TQueryFB QueryListino;        // connection 2 ("DirectoryListino")
    TQueryFB QueryListinoFendor;  // connection 3 ("DirectoryListinoPX")
    TQueryFB QueryFB4;            // connection 4 ("ArchivioArcst" / "Archivio Vastrel")
    TQueryFB QueryArcst;          // bound to connection 4 by the commands that use it
    // The statistics database ("ArchivioStat"), a connection of the window's own.
    fb::Database IBDatabaseFBStat;
    fb::Transaction IBTransactionFBStat;
    TQueryFB QueryFBStat;
    // Legacy archive readers.
    legacy::Table TableBDE, TableBDE2;
    legacy::Query QueryBDE;
    legacy::Query QueryLinee;  // "SELECT * FROM LINEE.DB" on INITAB\LINEE
    // The Corvela server (ODBC), opened by "Connetti pentrix" (ImportBDE/corvela.h).
    std::shared_ptr<importbde::CorvelaConnection> ADOConnectionCorvela;

    // Disconnects IBDatabaseFBStat, then opens it on the database named by the
    // session parameter "ArchivioStat" (database-location procedure). True
    // when connected.
    bool connectStatistics();

    // Saved settings of the Corvela, Vendral and Torpa pages (company values).
    void SalvaParametri();
    void CaricaParametri();

    void ButtonCloseClick() { close(); }
    void ButtonConnettiPentrixClick();
    void ButtonCorvelaImportFattureClick();

    // Text of a named control (fields, check boxes "1"/"0", memo lines).
    std::string controlText(const std::string& control) const { return controls().text(control); }

    // --- RunHost ---
    TTabXForm& session() override { return Sessione; }
    Ui& ui() override { return TToolWindow::ui(); }
    void logAppend(const std::string& line) override { TToolWindow::logAppend("MemoLog", line); }
    void logClear() override { TToolWindow::logClear("MemoLog"); }
    void setProgress(int percent) override { TToolWindow::setProgress("ProgressDati", percent); }
    using TToolWindow::logAppend;
    using TToolWindow::logClear;
    using TToolWindow::setProgress;

    // The saved-setting keys and their controls, in saving order.
    struct SavedSetting {
        const char* key;
        const char* control;
    };
    static const std::vector<SavedSetting>& savedSettings();

protected:
    // Builds the design content: pages, shared controls, help buttons.
    virtual void createControls();
    // Every command group adds its buttons (ImportBDE/commands.h).
    void registerCommands();
    void Inizializzazione();
    void FormShow() override;
    void FormClose() override;
};

}  // namespace brivona
