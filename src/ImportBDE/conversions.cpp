// Commands of the import workspace: the page "Altro", one-off conversions
// of an existing company.
//
// "Conversione formattazione codice clienti" widens the customer codes of
// the current width with zeros in front, in every column of the company
// database, of the statistics database and of the legacy archive that holds
// one. Before anything changes, a customer whose widened code is already
// another customer's stops the conversion: the two would become one. Each
// database converts all its columns or none of them, and the two are
// committed together; the legacy tables follow only then, and a legacy
// table that fails midway is put back from the copy of its files taken
// before it was touched.
//
// "Converti campo NOTE agenda" turns CONTATT.NOTE into a text blob and puts
// the agenda's columns in their fixed order.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "ImportBDE/commands.h"
#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "contract/run.h"
#include "common/format.h"
#include "common/paths.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "common/settings.h"
#include "session/location.h"
#include "session/tabx.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

namespace fs = std::filesystem;

enum class Archive { Company, Statistics };

struct CodeColumn {
    Archive archive;
    const char* table;
    const char* column;
    const char* extra;  // a further condition, from this list only
};

const CodeColumn kCodeColumns[] = {
    {Archive::Company, "ANAMAG", "CLIENTE", ""},
    {Archive::Company, "CLIENTI", "CODICE", ""},
    {Archive::Company, "CLIENTI", "INTESTATARIOFATTURA", ""},
    {Archive::Company, "CLIENTI", "ALTROSOGGETTO", ""},
    {Archive::Company, "CLIOBIETTIVIANN", "CLIENTE", ""},
    {Archive::Company, "CLIOBIETTIVICAT", "CLIENTE", ""},
    {Archive::Company, "CONTATT", "CODICECLIFOR", ""},
    {Archive::Company, "CORRISP", "CODICECLIENTE", ""},
    {Archive::Company, "CORRISP", "CODICEINTESTATARIOFATT", "AND(CODICECLIENTE IS NOT NULL)"},
    {Archive::Company, "DDT", "CODICECLIENTE", ""},
    {Archive::Company, "DDT", "CODICEINTESTATARIOFATT", "AND(CODICECLIENTE IS NOT NULL)"},
    {Archive::Company, "DDTCAR", "CODICECLIENTE", ""},
    {Archive::Company, "DDTCAR", "CODICEINTESTATARIOFATT", "AND(CODICECLIENTE IS NOT NULL)"},
    {Archive::Company, "DOCESTERNICOLL", "CODICECLIENTE", ""},
    {Archive::Company, "ECCESCL", "CODICECLIENTE", ""},
    {Archive::Company, "ECCEZIONI", "CODICECLIENTE", ""},
    {Archive::Company, "FATTURE", "CODICECLIENTE", ""},
    {Archive::Company, "FATTURECAR", "CODICECLIENTE", ""},
    {Archive::Company, "IMPPOSTA", "CLIENTEGENERICO", ""},
    {Archive::Company, "LOGORDLOGISTICA", "CODICECLIENTE", ""},
    {Archive::Company, "MOVMAG", "CODICECLIENTE", ""},
    {Archive::Company, "MOVORD", "CODICECLIENTE", ""},
    {Archive::Company, "ORDC", "CODICECLIENTE", ""},
    {Archive::Company, "ORDC", "CODICEINTESTATARIOFATT", ""},
    {Archive::Company, "PARTITECONT", "CODICECLIENTE", ""},
    {Archive::Company, "PROVVAGE", "CLIENTE", ""},
    {Archive::Company, "PS_ORDINI", "CODCLI", ""},
    {Archive::Company, "SPEINFO", "CODICECLIENTE", ""},
    {Archive::Company, "STCONT", "CODICECLIFOR", ""},
    {Archive::Company, "STOMAILFATT", "CODICECLIENTE", ""},
    {Archive::Company, "TRANSCAD", "CODICECLIENTE", ""},
    {Archive::Statistics, "DATIRATING", "CODICECLIENTE", ""},
    {Archive::Statistics, "OBIETTIVIFT", "CODCLIENTE", ""},
    {Archive::Statistics, "STATFT", "CLIENTE", ""},
    {Archive::Statistics, "STATVEN", "CLIENTE", ""},
    {Archive::Statistics, "STOMAILFATT", "CODCLI", ""},
};

struct LegacyCodeField {
    const char* folder;
    const char* file;
    const char* field;
};

const LegacyCodeField kLegacyCodeFields[] = {
    {"PNOTA", "PNOTA.DB", "CodiceCliente"},
    {"SCADCLI", "SCADCLI.DB", "CodicePersona"},
    {"SCADCLIO", "SCADCLIO.DB", "CodicePersona"},
    {"STAMPE\\INTSCAC", "INTSCAC.DB", "CodiceCliFor"},
};

// The runs of the page: the figures, the completion and the rollback of the
// run conventions, on the session's transaction or on one the command gives.
class MaintenanceRun : public Run {
public:
    using Run::Run;
    bool complete(bool retaining = true) { return commit(retaining); }

    // Executes `sql` on `tr`. On the run's own transaction the rows it
    // changes are counted as written. A statement the database refuses is
    // counted as rejected and reported with its lines and the database's
    // text; false, with `failedLines` and `errorText` filled.
    bool update(fb::Transaction& tr, const std::string& sql, const fb::Params& params,
                std::vector<std::string>& failedLines, std::string& errorText) {
        if (&tr == &transaction()) return tryExecute(sql, params, failedLines, &errorText);
        std::optional<fb::Statement> st;
        try {
            st.emplace(tr, sql);
            st->execute(params);
            return true;
        } catch (const fb::Error& e) {
            errorText = e.text();
            failedLines = statementLines(st ? &*st : nullptr, sql, params);
            rejected(failedLines, e);
            return false;
        }
    }
};

// A transaction of the command that is rolled back on every way out but
// its commit (a transaction left active would be committed when it goes).
class OwnTransaction {
public:
    explicit OwnTransaction(fb::Database& db) : tr_(db, {"isc_tpb_concurrency", "isc_tpb_nowait"}) {}
    ~OwnTransaction() {
        try {
            if (tr_.active()) tr_.rollback();
        } catch (const fb::Error&) {
        }
    }
    OwnTransaction(const OwnTransaction&) = delete;
    OwnTransaction& operator=(const OwnTransaction&) = delete;
    fb::Transaction& operator*() { return tr_; }

private:
    fb::Transaction tr_;
};

enum class Outcome { Converted, Skipped, Failed };

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// How one customer-code conversion runs: the widths and the prefix.
struct Widths {
    int current = 4, next = 4;
    std::string prefix() const { return next > current ? std::string(std::size_t(next - current), '0') : ""; }
};

// The tables and columns a database has ("TABLE.COLUMN"), read once per run.
std::set<std::string> relationFields(fb::Database& db) {
    std::set<std::string> out;
    fb::Transaction tr(db, {"isc_tpb_concurrency", "isc_tpb_nowait", "isc_tpb_read"});
    {
        fb::Statement st(tr, "SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS");
        st.execute();
        while (st.next()) {
            out.insert(st.asString(0));
            out.insert(st.asString(0) + "." + st.asString(1));
        }
    }
    tr.commit();
    return out;
}

// The customers whose code, widened, would be the code of another customer:
// (code, widened code), in code order. Nothing when the company has no
// customer table.
std::vector<std::pair<std::string, std::string>> codeCollisions(fb::Transaction& tr,
                                                                const std::set<std::string>& names,
                                                                const Widths& w) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!names.count("CLIENTI.CODICE")) return out;
    fb::Statement st(tr,
                     "SELECT A.CODICE, CAST(? AS VARCHAR(10))||A.CODICE\nFROM CLIENTI A\n"
                     "WHERE (CHAR_LENGTH(A.CODICE)=?)\n"
                     "AND EXISTS(SELECT 1 FROM CLIENTI B WHERE B.CODICE=CAST(? AS VARCHAR(10))||A.CODICE)\n"
                     "ORDER BY A.CODICE");
    st.execute({w.prefix(), std::to_string(w.current), w.prefix()});
    while (st.next()) out.emplace_back(st.asString(0), st.asString(1));
    return out;
}

// NormalizzaCampoDB: one column of a Firebird table, on `tr`, which the
// command commits or rolls back with the other columns of its database.
Outcome NormalizzaCampoDB(RunHost& host, MaintenanceRun& run, fb::Transaction& tr, const std::set<std::string>& names,
                          const CodeColumn& c, const Widths& w) {
    const std::string table = c.table, column = c.column, extra = c.extra;
    host.logAppend("Analisi tabella " + quoted(table) + ", campo " + quoted(column));
    if (!names.count(table)) {
        host.logAppend("Tabella non trovata");
        return Outcome::Skipped;
    }
    if (!names.count(table + "." + column)) {
        host.logAppend("Campo non trovato");
        return Outcome::Skipped;
    }
    const std::string where = "WHERE (" + column + " IS NOT NULL)\nAND(CHAR_LENGTH(" + column + ")=?)" +
                              (extra.empty() ? "" : "\n" + extra);
    long long count = 0;
    {
        fb::Statement st(tr, "SELECT COUNT(*) AS TOT\nFROM " + table + "\n" + where);
        st.execute({std::to_string(w.current)});
        count = st.next() ? st.asInt64(0) : 0;
    }
    if (count == 0) {
        host.logAppend("Non sono stati rilevati record da normalizzare");
        return Outcome::Skipped;
    }
    // The rows of the company database are the run's records.
    if (&tr == &run.transaction())
        for (long long i = 0; i < count; ++i) run.recordRead();
    const std::string update = "UPDATE " + table + " SET\n" + column + "=CAST(? AS VARCHAR(10))||" + column + "\n" + where;
    std::vector<std::string> lines;
    std::string error;
    if (!run.update(tr, update, {w.prefix(), std::to_string(w.current)}, lines, error)) {
        host.ui().error("Errore interno durante la normalizzazione");
        host.logAppend(error);
        for (const auto& line : lines) host.logAppend(line);
        return Outcome::Failed;
    }
    host.logAppend("Normalizzati " + std::to_string(count) + " record");
    return Outcome::Converted;
}

// --- Legacy tables --------------------------------------------------------------

// The files of a legacy table: every file of its folder with its name's stem.
std::vector<fs::path> tableFiles(const fs::path& folder, const std::string& file) {
    const std::string stem = toUpper(fs::path(file).stem().string());
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && toUpper(e.path().stem().string()) == stem) out.push_back(e.path());
    return out;
}

// A copy of a legacy table's files taken before it is edited. restore()
// puts them back (each written beside its original as a temporary file,
// then renamed over it) and removes what the edits added; the copy is
// removed when the object goes.
class TableCopy {
public:
    TableCopy(const fs::path& folder, const std::string& file) : folder_(folder), file_(file) {
        copy_ = folder / ("~" + toUpper(fs::path(file).stem().string()) + ".normalizza");
        fs::remove_all(copy_);
        fs::create_directory(copy_);
        for (const auto& f : tableFiles(folder, file)) fs::copy_file(f, copy_ / f.filename());
    }
    ~TableCopy() {
        std::error_code ec;
        fs::remove_all(copy_, ec);
    }
    TableCopy(const TableCopy&) = delete;
    TableCopy& operator=(const TableCopy&) = delete;

    void restore() {
        std::vector<std::string> kept;
        for (const auto& e : fs::directory_iterator(copy_)) {
            const fs::path target = folder_ / e.path().filename();
            const fs::path temporary = folder_ / (e.path().filename().string() + ".tmp");
            fs::copy_file(e.path(), temporary, fs::copy_options::overwrite_existing);
            fs::rename(temporary, target);
            kept.push_back(e.path().filename().string());
        }
        for (const auto& f : tableFiles(folder_, file_))
            if (std::find(kept.begin(), kept.end(), f.filename().string()) == kept.end()) fs::remove(f);
    }

private:
    fs::path folder_, copy_;
    std::string file_;
};

// Where a record is: its primary key, or its number in a table without one.
struct Locator {
    std::vector<legacy::Value> key;
    std::int64_t recNo = 0;
};

bool relocate(legacy::Table& table, const Locator& where) {
    if (!where.key.empty()) return table.findKey(where.key);
    table.first();
    while (!table.eof() && table.recNo() < where.recNo) table.next();
    return !table.eof() && table.recNo() == where.recNo;
}

// NormalizzaCampoParadox: one field of a legacy table.
// A text field narrower than the new width would cut the codes: the line
// that says so, or "" when the field can hold them.
std::string narrowField(const legacy::Table& table, int field, const LegacyCodeField& l, const Widths& w) {
    const legacy::FieldInfo& info = table.fieldInfo(field);
    if (info.type != legacy::FieldType::Alpha || info.size >= w.next) return {};
    return "Il campo " + std::string(l.field) + " di " + l.file + " contiene al massimo " + std::to_string(info.size) +
           " caratteri: impossibile portare i codici a " + std::to_string(w.next);
}

// The legacy fields too narrow for the new width, one line each; a table
// that cannot be read here is left to its own conversion, which says why.
std::vector<std::string> narrowLegacyFields(RunHost& host, const Widths& w) {
    std::vector<std::string> out;
    for (const LegacyCodeField& l : kLegacyCodeFields) {
        const std::string folder = workFolder(host.session(), l.folder);
        if (!folderExists(folder) || !legacy::Table::exists(folder, l.file)) continue;
        legacy::Table table;
        try {
            table.open(folder, l.file);
            const int field = table.fieldIndex(l.field);
            if (field >= 0)
                if (std::string line = narrowField(table, field, l, w); !line.empty()) out.push_back(line);
        } catch (const legacy::Error&) {
        }
        table.close();
    }
    legacy::releaseUnusedConnections();
    return out;
}

Outcome NormalizzaCampoParadox(RunHost& host, const LegacyCodeField& l, const Widths& w) {
    const std::string folder = workFolder(host.session(), l.folder);
    host.logAppend("Analisi tabella " + quoted(l.file) + " in " + quoted(folder) + ", campo " + quoted(l.field));
    if (!folderExists(folder)) {
        host.logAppend("Percorso non trovato");
        return Outcome::Skipped;
    }
    if (!legacy::Table::exists(folder, l.file)) {
        host.logAppend("Tabella inesistente");
        return Outcome::Skipped;
    }
    legacy::Table table;
    int field = -1;
    std::vector<Locator> records;
    try {
        table.open(folder, l.file);
        field = table.fieldIndex(l.field);
        if (field < 0) {
            host.logAppend("Campo non trovato");
            return Outcome::Skipped;
        }
        if (std::string line = narrowField(table, field, l, w); !line.empty()) {
            host.logAppend(line);
            return Outcome::Failed;
        }
        // The records to change, found first: a key field that changes moves its record.
        const int keys = table.keyed() ? table.primaryKeyFieldCount() : 0;
        for (table.first(); !table.eof(); table.next()) {
            if (table.isNull(field)) continue;
            const std::size_t length = utf8Length(table.text(field));
            if (length != std::size_t(w.current) || length == std::size_t(w.next)) continue;
            Locator at;
            for (int k = 0; k < keys; ++k) at.key.push_back(table.value(k));
            at.recNo = table.recNo();
            records.push_back(std::move(at));
        }
    } catch (const legacy::Error& e) {
        table.close();
        host.logAppend("Impossibile connettersi alla tabella:");
        host.logAppend(e.what());
        return Outcome::Failed;
    }
    if (records.empty()) {
        host.logAppend("Non sono stati rilevati record da normalizzare");
        return Outcome::Skipped;
    }

    const fs::path nativeFolder = resolvePath(toNativePath(folder));
    std::optional<TableCopy> copy;
    try {
        copy.emplace(nativeFolder, l.file);
    } catch (const fs::filesystem_error& e) {
        host.logAppend("Impossibile copiare la tabella prima della normalizzazione:");
        host.logAppend(e.what());
        return Outcome::Failed;
    }
    table.deferIndexMaintenance(true);
    for (const Locator& at : records) {
        try {
            if (!relocate(table, at)) throw legacy::Error("record non più presente");
            const std::string value = w.prefix() + table.text(field);
            table.edit();
            table.field(field).setText(value);
            table.post();
        } catch (const legacy::Error& e) {
            if (table.editing()) table.cancel();
            table.close();
            legacy::releaseUnusedConnections();
            host.logAppend("Impossibile modificare il record n° " + std::to_string(at.recNo) + ":");
            host.logAppend(e.what());
            try {
                copy->restore();
                host.logAppend("Tabella ripristinata com'era prima della normalizzazione");
            } catch (const fs::filesystem_error& r) {
                host.logAppend("Impossibile ripristinare la tabella: " + std::string(r.what()));
                host.ui().error("Impossibile ripristinare la tabella " + std::string(l.file) +
                                ": la copia è in " + nativeFolder.string());
            }
            return Outcome::Failed;
        }
    }
    try {
        table.flushIndexes();
        table.close();
    } catch (const legacy::Error& e) {
        table.close();
        host.logAppend("Impossibile aggiornare gli indici della tabella:");
        host.logAppend(e.what());
        legacy::releaseUnusedConnections();
        copy->restore();
        host.logAppend("Tabella ripristinata com'era prima della normalizzazione");
        return Outcome::Failed;
    }
    legacy::releaseUnusedConnections();
    host.logAppend("Normalizzati " + std::to_string(records.size()) + " record");
    return Outcome::Converted;
}

// --- The commands ---------------------------------------------------------------

enum class StatisticsArchive { Connected, Missing, Unreachable };

// Connects IBDatabaseFBStat to the database "ArchivioStat" names, through
// the database-location procedure but never creating it: a conversion on a
// new empty database would convert nothing and say it went well. A local
// file that is not there (and no dati.ini beside it telling where it is)
// is not looked for any further.
StatisticsArchive connectStatisticsArchive(TFormImport& form, std::string& missing) {
    fb::Database& db = form.IBDatabaseFBStat;
    db.disconnect();
    const std::string database = form.Sessione.GetV("ArchivioStat");
    const auto sep = database.find_last_of("\\/:");
    const std::string folder = sep == std::string::npos ? std::string{} : database.substr(0, sep + 1);
    const std::string file = sep == std::string::npos ? database : database.substr(sep + 1);
    const std::string place = cartellaAssoluta(folder) + file;
    if (!haServer(place) && firebirdName(place) && !fileExists(*firebirdName(place)) &&
        !fileExists(percorsoDatiIni(folder))) {
        missing = resolvePath(*firebirdName(place));
        return StatisticsArchive::Missing;
    }
    OpzioniApertura options;
    options.tentativo = [](fb::Database& d, const std::string& name) {
        try {
            connettiNome(d, name);
            return EsitoTentativo::Aperto;
        } catch (const fb::Error&) {
            return EsitoTentativo::Fallito;
        }
    };
    const Credentials credentials = defaultCredentials();
    return ApriDatabase(db, folder, file, credentials.user, credentials.password, form.ui(), options)
               ? StatisticsArchive::Connected
               : StatisticsArchive::Unreachable;
}

// The conversion of the databases is all or nothing: the company columns on
// one transaction, the statistics columns on another, both committed only
// when every column went through and nothing was refused before (a widened
// code that is already another customer's, a legacy field too narrow for
// the new width). The legacy tables follow once the databases are
// committed, each put back as it was when it fails.
void convertCustomerCodes(TFormImport& form) {
    RunHost& host = form;
    host.logClear();
    Widths w;
    w.current = form.controls().number("SpinNRiempCarCorrente");
    w.next = form.controls().number("SpinNRiempCarNuovo");
    if (w.current >= w.next) {
        host.ui().warning(
            "Attenzione: il N° riempimento caratteri nuovo non può essere minore o uguale al N° riempimento "
            "caratteri corrente");
        return;
    }
    form.IBDatabaseFBStat.disconnect();
    if (!form.Sessione.GetV("ArchivioStat").empty()) {
        std::string missing;
        switch (connectStatisticsArchive(form, missing)) {
            case StatisticsArchive::Connected: break;
            case StatisticsArchive::Missing:
                host.ui().error("Impossibile connettersi all'archivio stat: l'archivio " + missing +
                                " non è stato trovato");
                return;
            case StatisticsArchive::Unreachable:
                host.ui().error("Impossibile connettersi all'archivio stat");
                return;
        }
    }
    if (!host.ui().confirm("Avviare la formattazione del codice cliente su " + std::to_string(w.next) +
                           " caratteri?"))
        return;

    OwnTransaction company(form.Sessione.IBDatabase1);
    std::optional<OwnTransaction> statistics;
    if (form.IBDatabaseFBStat.connected()) statistics.emplace(form.IBDatabaseFBStat);
    MaintenanceRun run(host, *company);
    host.logAppend("Inizio normalizzazione");
    // Nothing of the databases is kept: the line that says so, the run
    // rolled back, and the error box when one has not been shown yet.
    auto interrupted = [&](const std::string& box) {
        run.abandon();
        if (statistics) (**statistics).rollback();
        host.setProgress(0);
        host.logAppend("Normalizzazione interrotta: nessun codice cliente è stato modificato");
        if (!box.empty()) host.ui().error(box);
    };

    std::vector<std::string> done, failed;
    const std::size_t total = std::size(kCodeColumns) + std::size(kLegacyCodeFields);
    std::size_t step = 0;
    try {
        const std::set<std::string> companyNames = relationFields(form.Sessione.IBDatabase1);
        const std::set<std::string> statisticsNames =
            statistics ? relationFields(form.IBDatabaseFBStat) : std::set<std::string>{};

        // Before anything changes.
        const auto collisions = codeCollisions(*company, companyNames, w);
        for (const auto& [code, widened] : collisions)
            host.logAppend("Il codice cliente " + quoted(code) + " diventerebbe " + quoted(widened) +
                           ", che è già il codice di un altro cliente");
        const std::vector<std::string> narrow = narrowLegacyFields(host, w);
        for (const auto& line : narrow) host.logAppend(line);
        if (!collisions.empty() || !narrow.empty()) {
            interrupted(!collisions.empty()
                            ? "Conversione non eseguita: alcuni codici clienti diventerebbero uguali a codici già "
                              "esistenti (vedere il log)"
                            : "Conversione non eseguita: campi dell'archivio legacy troppo corti per i nuovi codici "
                              "(vedere il log)");
            return;
        }

        for (const CodeColumn& c : kCodeColumns) {
            run.progress(static_cast<long long>(++step), static_cast<long long>(total));
            const bool inCompany = c.archive == Archive::Company;
            if (!inCompany && !statistics) continue;
            fb::Transaction& tr = inCompany ? *company : **statistics;
            const Outcome o = NormalizzaCampoDB(host, run, tr, inCompany ? companyNames : statisticsNames, c, w);
            if (o == Outcome::Converted) done.push_back(std::string(inCompany ? "" : "stat ") + c.table + "." + c.column);
            if (o == Outcome::Failed) {
                interrupted({});
                return;
            }
        }
    } catch (const fb::Error& e) {
        host.logAppend(e.text());
        interrupted("Errore interno durante la normalizzazione");
        return;
    }
    // The statistics first: when they cannot be kept, neither is the company.
    if (statistics) {
        try {
            (**statistics).commit();
        } catch (const fb::Error& e) {
            host.logAppend("Errore nella conferma dei dati dell'archivio stat: " + e.text());
            interrupted("Elaborazione fallita");
            return;
        }
    }
    if (!run.complete(false)) {
        // Rolled back and shown by the run; the statistics are committed already.
        host.logAppend("Normalizzazione interrotta");
        return;
    }

    for (const LegacyCodeField& l : kLegacyCodeFields) {
        run.progress(static_cast<long long>(++step), static_cast<long long>(total));
        const std::string name = std::string(l.folder) + "\\" + l.file + "." + l.field;
        const Outcome o = NormalizzaCampoParadox(host, l, w);
        if (o == Outcome::Converted) done.push_back(name);
        if (o == Outcome::Failed) {
            failed.push_back(name);
            run.recordRejected();
        }
    }
    host.logAppend("Colonne convertite: " + (done.empty() ? std::string("nessuna") : join(done, ", ")));
    if (!failed.empty()) host.logAppend("Colonne non convertite per errore: " + join(failed, ", "));
    host.setProgress(0);
    host.logAppend("Normalizzazione terminata");
    host.ui().information("Elaborazione completata");
}

// The agenda's columns in their fixed order.
const char* const kAgendaColumns[] = {
    "CODICE", "LINEA", "DATACONTATTO", "ORACONTATTO", "OPERATORE", "DESTINATARIO", "CLIFOR", "CODICECLIFOR",
    "CLASSIFICAZIONECONTATTO", "AZIONE", "TITOLO", "NOTE", "DATO1", "DATO2", "VALORE1", "VALORE2", "CHECK1",
    "CHECK2", "REFERENTE", "PRATICA", "OP1", "OP2", "RAGSOC", "MAIL", "STAMPA", "OPZIONI", "RECURRENCEINDEX",
    "RECURRENCEINFO", "SVEGLIADATA", "SVEGLIAMINUTI", "STATO", "ACTUALSTART", "ACTUALFINISH", "TIPO",
    "CODICEDESTPERRAGG", "COLORE", "INIZIOCONTATTO", "FINECONTATTO", "DATO3", "CEF_NOMENEGOZIO", "CEF_CITTA",
    "CEF_LOCATION", "CEF_COMPOSIZIONE_UOMO", "CEF_COMPOSIZIONE_DONNA", "CEF_COMPOSIZIONE_JUNIOR",
    "CEF_TIPOLOGIA_ABB", "CEF_TIPOLOGIA_CALZ", "CEF_TIPOLOGIA_ACC", "CEF_LINEETRAT_TIPO1", "CEF_LINEETRAT_TIPO2",
    "CEF_LINEETRAT_TIPO3", "CEF_TOPSHOP", "CEF_CLIENTEPRIMELINEE", "CEF_CLIENTERICERCA", "CEF_CLASSIFCLIENTE",
    "CEF_CLIENTEALTOZONA", "CEF_CLIENTEALTOZONANOTE", "CEF_RIFNAZ", "CEF_RIFINTERNAZ", "CEF_IMPORVOLORD",
    "CEF_STORICITACLI", "CEF_CLIENTELAFINALE", "CEF_NAZTURISTI", "CEF_NUMERONEGOZI", "CEF_CITTAALTRINEGOZI",
};

// Runs one statement in a transaction of its own (metadata changes are
// seen by the next one), committed; rows affected.
long long executeCommitted(fb::Database& db, const std::string& sql, const fb::Params& params = {}) {
    fb::Transaction tr(db, {"isc_tpb_concurrency", "isc_tpb_nowait"});
    fb::Statement st(tr, sql);
    st.execute(params);
    const long long rows = st.rowsAffected();
    tr.commit();
    return rows;
}

void convertAgendaNotes(TFormImport& form) {
    RunHost& host = form;
    fb::Database& db = form.Sessione.IBDatabase1;
    MaintenanceRun run(host);
    std::string sql;
    try {
        try {
            executeCommitted(db, sql = "ALTER TABLE CONTATT ADD NOTE2 Blob sub_type TEXT");
        } catch (const fb::Error&) {
            // The column is there already.
        }
        run.countWritten(executeCommitted(db, sql = "UPDATE CONTATT SET NOTE2=NOTE"));
        executeCommitted(db, sql = "ALTER TABLE CONTATT DROP NOTE");
        executeCommitted(db, sql = "ALTER TABLE CONTATT ALTER NOTE2 TO NOTE");
        // The columns the table has take the places of the fixed order; one it lacks is logged.
        const std::set<std::string> names = relationFields(db);
        int position = 0;
        for (const char* column : kAgendaColumns) {
            if (!names.count(std::string("CONTATT.") + column)) {
                host.logAppend(std::string("Campo ") + column + " non presente nella tabella CONTATT");
                continue;
            }
            executeCommitted(db, sql = std::string("ALTER TABLE CONTATT ALTER ") + column + " POSITION " +
                                       std::to_string(++position));
        }
    } catch (const fb::Error& e) {
        run.abandon();
        host.logAppend(sql);
        host.logAppend(e.text());
        host.ui().error(e.text());
        return;
    }
    run.complete();
    host.ui().information("Finito");
}

}  // namespace

void registerMaintenanceCommands(TFormImport& form) {
    auto& c = form.controls();
    TFormImport& f = form;
    c.addLabel("LabelBackupAltro", "Attenzione! Fare prima un backup dell'archivio", "TabSheet9");
    c.addButton("ButtonConvertiCodCli", "Conversione formattazione codice clienti", "TabSheet9",
                [&f] { convertCustomerCodes(f); });
    c.addButton("Button33", "Converti campo NOTE agenda", "TabSheet9", [&f] { convertAgendaNotes(f); });
}

}  // namespace brivona::importbde
