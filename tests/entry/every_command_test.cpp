// Every command of every tool, run as the runner runs it, on one hostile
// archive: the legacy tables of the scenario files with extra records whose
// texts fill their fields (longer than most columns they go to) with
// apostrophes and accented letters, impossible dates in the date fields,
// each command run twice, declined and cancelled. After each run the company
// database is compared with the figures the run reported.
//
// Nothing here names a command on its own: the commands come from the tool
// descriptors and each window's registry, so a command added later is
// checked without a test of its own, or fails this test until it is listed
// below with the reason it cannot be run here.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/scripted_ui.h"
#include "common/settings.h"
#include "common/text.h"
#include "entry/launch.h"
#include "firebird/firebird.h"
#include "legacy/fixture.h"
#include "support/fbtest.h"
#include "support/scenario.h"

namespace fs = std::filesystem;
using namespace brivona;
using namespace brivona::test;

namespace {

// --- the commands this check does not run ------------------------------------------

struct Excused {
    const char* tool;
    const char* command;
    const char* reason;
};

// Commands whose source cannot be built here (yet).
const Excused kExcused[] = {
    {"import-bde", "ButtonConnettiPentrix", "needs an SQL Server reached over ODBC"},
    {"import-corvela", "ButtonConnettiPentrix", "needs an SQL Server reached over ODBC"},
    {"import-bde", "ButtonCorvelaImportFatture", "needs the Corvela invoices over ODBC"},
    {"import-corvela", "ButtonCorvelaImportFatture", "needs the Corvela invoices over ODBC"},
};

// The invariants.
constexpr const char* kRawError = "raw engine error";
constexpr const char* kFigures = "figures agree with the database";
constexpr const char* kRejectedAboveRead = "rejected not above read";
constexpr const char* kErrorCompleted = "error box without completed summary";
constexpr const char* kFailedLeftRows = "failed run leaves nothing";
constexpr const char* kOrphanProgmag = "no PROGMAG without ANAMAG";
constexpr const char* kDuplicates = "second run adds no duplicates";
constexpr const char* kNotRun = "command runs";

struct KnownFailure {
    const char* tool;
    const char* command;
    const char* invariant;
    const char* reason;
};

// Commands that break an invariant today, each with the reason. Remove a
// line when its command is fixed: the test fails while a line names an
// invariant its command no longer breaks.
const std::vector<KnownFailure> kKnownFailures = {
    // Not faults of the commands: CLI_NUM is made by "Analizza" itself, so
    // the check has no trigger on it and sees only its row count, not the
    // plan rows rewritten (Analizza) or marked done (Rimappa).
    {"cli-num", "ButtonAnalizza", kFigures, "CLI_NUM has no trigger of the check: rows rewritten are not seen"},
    {"cli-num", "ButtonRimappa", kFigures, "CLI_NUM has no trigger of the check: plan rows updated are not seen"},
};

// --- the hostile archive -------------------------------------------------------------

const char* const kBadTexts[] = {"Sant'Àgata dé Gòti è", "D'Ìo"};
const char* const kBadDates[] = {"31/02/2010", "00/00/0000"};

// A text of exactly `size` characters made of `seed` repeated.
std::string filled(const std::string& seed, int size) {
    std::string out;
    while (static_cast<int>(utf8Length(out)) < size) out += seed;
    return utf8Left(out, static_cast<size_t>(size));
}

// Two records more: every Alpha field (keys included) filled to its length
// with the first bad text, or the second bad text cut to the field's length;
// other fields copied from the table's first record.
void addHostileRecords(legacy::FixtureTable& t) {
    if (t.rows.empty() || t.fields.empty()) return;
    std::set<std::vector<std::string>> keys;
    auto keyOf = [&](const std::vector<std::string>& r) {
        std::vector<std::string> k;
        for (size_t i = 0; i < t.fields.size() && t.fields[i].key; ++i) k.push_back(toUpper(r[i]));
        return k;
    };
    for (const auto& r : t.rows) keys.insert(keyOf(r));
    const std::vector<std::string> first = t.rows.front();
    for (int variant = 0; variant < 2; ++variant) {
        std::vector<std::string> r = first;
        for (size_t i = 0; i < t.fields.size(); ++i) {
            if (t.fields[i].type != legacy::FieldType::Alpha) continue;
            const int size = t.fields[i].size;
            r[i] = variant == 0 ? filled(kBadTexts[0], size) : utf8Left(kBadTexts[1], static_cast<size_t>(size));
        }
        if (keys.insert(keyOf(r)).second) t.rows.push_back(std::move(r));
    }
}

// What the scenario files give a command: the controls they set and the
// files they choose for it.
struct CommandInput {
    std::vector<std::pair<std::string, std::string>> sets;
    std::vector<std::string> files;
};

struct Archive {
    std::map<std::string, legacy::FixtureTable> tables;  // by upper-case path
    std::vector<std::string> sql;
    std::map<std::string, std::string> params;
    std::map<std::string, ScenarioStep> texts;           // by name
    std::map<std::string, CommandInput> inputs;          // by "tool command"
};

std::string substitute(std::string s, const std::string& host, const std::string& legacyDir) {
    s = replaceAll(s, "{host}", host);
    return replaceAll(s, "{legacy}", legacyDir);
}

// The richest description of each legacy table met in the scenario files (most
// fields, then most records), every INSERT they run first, every parameter
// they set and, per command, the controls set and files chosen by its runs.
Archive readScenarios(const std::string& host, const std::string& legacyDir) {
    Archive a;
    for (const auto& path : scenarioFiles(BRIVONA_SCENARIOS)) {
        const Scenario sc = parseScenario(path);
        for (const auto& step : sc.steps) {
            switch (step.kind) {
                case ScenarioStep::Kind::Legacy:
                    for (auto& t : legacy::parseFixtureDescription(step.text)) {
                        const std::string key = toUpper(t.file);
                        auto it = a.tables.find(key);
                        if (it == a.tables.end() || t.fields.size() > it->second.fields.size() ||
                            (t.fields.size() == it->second.fields.size() && t.rows.size() > it->second.rows.size()))
                            a.tables[key] = std::move(t);
                    }
                    break;
                case ScenarioStep::Kind::Sql:
                    if (startsWith(toUpper(trim(step.text)), "INSERT"))
                        a.sql.push_back(substitute(step.text, host, legacyDir));
                    break;
                case ScenarioStep::Kind::Param:
                    if (auto eq = step.text.find('='); eq != std::string::npos)
                        a.params.emplace(step.text.substr(0, eq), substitute(step.text.substr(eq + 1), host, legacyDir));
                    break;
                case ScenarioStep::Kind::Text: a.texts.emplace(step.text, step); break;
                case ScenarioStep::Kind::Run: {
                    const auto args = brivona::test::splitArguments(substitute(step.text, host, legacyDir));
                    if (args.empty() || startsWith(args[0], "-")) break;
                    CommandInput in;
                    std::vector<std::string> commands;
                    for (size_t i = 1; i < args.size(); ++i) {
                        if (args[i] == "--set" && i + 1 < args.size()) {
                            const std::string v = args[++i];
                            if (auto eq = v.find('='); eq != std::string::npos)
                                in.sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
                        } else if (args[i] == "--file" && i + 1 < args.size()) {
                            in.files.push_back(args[++i]);
                        } else if (args[i] == "--answer" || args[i] == "--user") {
                            ++i;
                        } else if (!startsWith(args[i], "-")) {
                            commands.push_back(args[i]);
                        }
                    }
                    for (const auto& c : commands) {
                        CommandInput& into = a.inputs[args[0] + " " + c];
                        for (const auto& s : in.sets) {
                            std::erase_if(into.sets, [&](const auto& o) { return o.first == s.first; });
                            into.sets.push_back(s);
                        }
                        if (into.files.empty()) into.files = in.files;
                    }
                    break;
                }
                default: break;
            }
        }
    }
    return a;
}

// --- what the company database shows ---------------------------------------------------

// The table that keeps one row per row written in a company table, filled by
// a trigger on each table of the template: committed rows of it are the
// rows a command really changed, inserts, updates and deletes alike.
constexpr const char* kWritesTable = "CHECK_WRITES";

// TABX holds the windows' settings, saved as a command starts: not rows of a run.
bool counted(const std::string& table) { return table != kWritesTable && table != "TABX"; }

struct NaturalKey {
    const char* table;
    const char* columns;
};
// Rows an import must not bring in twice.
const NaturalKey kNaturalKeys[] = {
    {"ANAMAG", "CODICE, ESTENSIONE"},
    {"PROGMAG", "MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE"},
    {"DDT", "LINEA, DATADOCUMENTO, NDOCUMENTO"},
    {"FATTURE", "LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO"},
    {"ORDC", "LINEA, DATADOCUMENTO, NDOCUMENTO"},
    {"ORDF", "LINEA, DATADOCUMENTO, NDOCUMENTO"},
    {"DDTCAR", "LINEA, DATADOCUMENTO, NDOCUMENTO"},
    {"FATTURECAR", "LINEA, DATADOCUMENTO, NDOCUMENTO"},
    {"CORRISP", "LINEA, DATADOCUMENTO, NDOCUMENTO"},
    {"RIGHEDDT", "CODICEDOCUMENTO, NRIGA"},
    {"RIGHE", "CODICEFATTURA, NRIGA"},
    {"RIGHEORDC", "CODICEDOCUMENTO, NRIGA"},
    {"RIGHEORDF", "CODICEDOCUMENTO, NRIGA"},
};

struct Snapshot {
    std::map<std::string, long long> rows;    // per table
    std::map<std::string, long long> writes;  // committed rows of kWritesTable per table
    long long orphans = 0;                    // PROGMAG rows without their article
    std::map<std::string, long long> duplicated;  // natural keys held by more than one row
};

fb::Database& attach(fb::Database& db, const std::string& path) {
    const Credentials c = defaultCredentials();
    db.setCredentials(c.user, c.password);
    db.connect(path);
    return db;
}

std::vector<std::pair<std::string, long long>> pairs(fb::Transaction& tr, const std::string& sql) {
    std::vector<std::pair<std::string, long long>> out;
    fb::Statement st(tr, sql);
    st.execute();
    while (st.next()) out.emplace_back(trim(st.asString(0)), std::stoll(st.asString(1)));
    return out;
}

// Read on an attachment of its own, so only committed work shows.
Snapshot snapshot(fb::Database& db) {
    Snapshot s;
    {
        fb::Transaction tr(db, {"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait", "isc_tpb_read"});
        std::vector<std::string> tables;
        {
            fb::Statement st(tr,
                             "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                             "AND RDB$VIEW_BLR IS NULL ORDER BY 1");
            st.execute();
            while (st.next()) tables.push_back(st.asString(0));
        }
        std::string counts;
        for (const auto& t : tables) {
            if (!counted(t)) continue;
            counts += (counts.empty() ? "" : " UNION ALL ") + std::string("SELECT '") + t + "', COUNT(*) FROM \"" + t +
                      "\"";
        }
        for (const auto& [t, n] : pairs(tr, counts)) s.rows[t] = n;
        for (const auto& [t, n] : pairs(tr, std::string("SELECT TBL, COUNT(*) FROM ") + kWritesTable + " GROUP BY TBL"))
            if (counted(t)) s.writes[t] = n;
        if (s.rows.count("PROGMAG") && s.rows.count("ANAMAG"))
            s.orphans = pairs(tr,
                              "SELECT 'x', COUNT(*) FROM PROGMAG P WHERE NOT EXISTS (SELECT 1 FROM ANAMAG A "
                              "WHERE A.CODICE = P.CODICE AND COALESCE(A.ESTENSIONE, '') = COALESCE(P.ESTENSIONE, ''))")[0]
                            .second;
        for (const auto& k : kNaturalKeys) {
            if (!s.rows.count(k.table)) continue;
            s.duplicated[k.table] = pairs(tr, std::string("SELECT 'x', COUNT(*) FROM (SELECT 1 AS ONE FROM ") + k.table +
                                                  " GROUP BY " + k.columns + " HAVING COUNT(*) > 1)")[0]
                                        .second;
        }
        tr.commit();
    }
    return s;
}

// Rows changed between two snapshots: the rows written as the triggers saw
// them, and for a table without a trigger (made by a command) its change in
// row count.
struct Change {
    long long rows = 0;
    std::string detail;  // "ANAMAG 3, PROGMAG 3"
};

Change changeBetween(const Snapshot& before, const Snapshot& after) {
    Change c;
    auto add = [&](const std::string& table, long long n) {
        if (n == 0) return;
        c.rows += n;
        c.detail += (c.detail.empty() ? "" : ", ") + table + " " + std::to_string(n);
    };
    for (const auto& [table, rows] : after.rows) {
        const auto w0 = before.writes.find(table);
        const auto w1 = after.writes.find(table);
        const long long written = (w1 == after.writes.end() ? 0 : w1->second) - (w0 == before.writes.end() ? 0 : w0->second);
        const auto r0 = before.rows.find(table);
        const long long delta = rows - (r0 == before.rows.end() ? 0 : r0->second);
        add(table, written != 0 ? written : std::llabs(delta));
    }
    for (const auto& [table, rows] : before.rows)
        if (!after.rows.count(table)) add(table + " (dropped)", rows);
    return c;
}

// One row of kWritesTable per row a statement changes, on every table of the database.
void addWriteTriggers(const std::string& path) {
    execSql(path, std::string("CREATE TABLE ") + kWritesTable + " (TBL VARCHAR(63), OP CHAR(1))");
    std::vector<std::string> tables;
    for (const auto& r : queryRows(path,
                                   "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                   "AND RDB$VIEW_BLR IS NULL"))
        if (r[0] != kWritesTable) tables.push_back(r[0]);
    fb::Database db;
    attach(db, path);
    {
        fb::Transaction tr(db);
        int n = 0;
        for (const auto& t : tables) {
            fb::Statement st(tr, "CREATE TRIGGER CHECK_WRITES_" + std::to_string(++n) + " FOR \"" + t +
                                     "\" AFTER INSERT OR UPDATE OR DELETE POSITION 32000 AS BEGIN INSERT INTO " +
                                     kWritesTable + " (TBL, OP) VALUES ('" + t +
                                     "', CASE WHEN INSERTING THEN 'I' WHEN UPDATING THEN 'U' ELSE 'D' END); END");
            st.execute();
        }
        tr.commit();
    }
    db.disconnect();
}

// --- running the commands ------------------------------------------------------------------

// One run of a command and how it ended.
struct Pass {
    std::string name;
    bool yes = true;
    int cancelAtPump = 0;
    const char* date = nullptr;  // every date field set to this first
};

const Pass kPasses[] = {
    {"first run", true, 0, nullptr},
    {"second run", true, 0, nullptr},
    {"declined", false, 0, nullptr},
    {"cancelled", true, 1, nullptr},
    {std::string("date ") + kBadDates[0], true, 0, kBadDates[0]},
    {std::string("date ") + kBadDates[1], true, 0, kBadDates[1]},
};

const char* const kRawErrors[] = {"Dynamic SQL Error", "conversion error", "string right truncation",
                                  "arithmetic exception"};

struct Broken {
    std::string invariant;
    std::string detail;  // pass and the line that shows it
};

// The commands of one tool, in the order of its window, on one copy of the
// template: each command's runs are checked against what they changed.
class ToolCheck {
public:
    ToolCheck(const ToolDescriptor& tool, std::string db, const std::map<std::string, CommandInput>& inputs)
        : tool_(tool), db_(std::move(db)), inputs_(inputs) {
        attach(watch_, db_);
    }
    ~ToolCheck() {
        if (window_ && !window_->closed()) window_->close();
        window_.reset();
        watch_.disconnect();
    }

    // False when the tool could not be launched.
    bool launch() {
        ParameterOverrides overrides{{"Archivio", db_}};
        window_ = launchTool(tool_.kind, 1, 0, ui_, nullptr, nullptr, &overrides);
        dates_.clear();
        if (!window_) return false;
        for (const Control* c : window_->controls().all())
            if (c->kind == ControlKind::DateEdit) dates_[c->name] = c->text;
        return true;
    }

    // What the command's first run reported (for the report file).
    const std::string& firstRun() const { return firstRun_; }
    std::vector<std::string> commandNames() const { return window_->controls().commandNames(); }
    std::string closeButton() const { return window_->closeButton; }

    std::vector<Broken> check(const std::string& command) {
        broken_.clear();
        firstRun_ = "not run";
        if ((!window_ || window_->closed()) && !launch()) {
            broken(kNotRun, "launch", "the tool could not be launched");
            return broken_;
        }
        const auto in = inputs_.find(std::string(tool_.command) + " " + command);
        const CommandInput* input = in == inputs_.end() ? nullptr : &in->second;
        Snapshot before = snapshot(watch_);
        std::optional<Snapshot> afterFirst;
        bool openedDialog = false;
        for (const Pass& p : kPasses) {
            if (p.cancelAtPump && !openedDialog) continue;
            if (p.date && dates_.empty()) continue;
            ui_.clearRecords();
            ui_.setAnswerAllYes(p.yes);
            ui_.cancelAtPump(p.cancelAtPump);
            const int dialogs = ui_.infoOpenCount();
            try {
                if (input)
                    for (const auto& [control, value] : input->sets) window_->controls().setValue(control, value);
                for (const auto& [control, value] : dates_) window_->controls().setValue(control, p.date ? p.date : value);
            } catch (const std::exception&) {
            }
            if (input)
                for (const auto& f : input->files) ui_.queueFile(f);
            const RunStatus status = window_->run(command);
            if (status != RunStatus::Done && status != RunStatus::Closed) {
                broken(kNotRun, p.name, "the window did not run it (status " + std::to_string(int(status)) + ")");
                break;
            }
            openedDialog = openedDialog || ui_.infoOpenCount() > dialogs;
            const Snapshot after = snapshot(watch_);
            check(p, before, after);
            if (p.name == "first run") {
                afterFirst = after;
                firstRun_ = ui_.runSummaries().empty() ? "no summary" : "read " + std::to_string(ui_.runSummaries()[0].read);
            }
            if (p.name == "second run" && afterFirst)
                for (const auto& [table, n] : after.duplicated)
                    if (n > afterFirst->duplicated[table])
                        broken(kDuplicates, p.name,
                               table + ": " + std::to_string(n) + " natural keys held twice, " +
                                   std::to_string(afterFirst->duplicated[table]) + " after the first run");
            before = after;
            if (status == RunStatus::Closed || window_->closed()) break;
        }
        return broken_;
    }

private:
    void broken(const char* invariant, const std::string& pass, const std::string& line) {
        for (const auto& b : broken_)
            if (b.invariant == invariant) return;  // the first occurrence is enough
        broken_.push_back({invariant, pass + ": " + line});
    }

    void check(const Pass& p, const Snapshot& before, const Snapshot& after) {
        // The database's own text may follow a record the run refused and
        // counted (the checked import logs it, as its convention says); in a
        // message box, or in a run that counted no refused record, it is a
        // record-level problem surfacing as a raw engine error.
        bool counted = false;
        for (const auto& r : ui_.runSummaries()) counted = counted || r.rejected > 0;
        for (const auto& line : ui_.lines()) {
            const bool box = line.rfind("[error]", 0) == 0 || line.rfind("[warning]", 0) == 0 ||
                             line.rfind("[information]", 0) == 0;
            for (const char* raw : kRawErrors)
                if (toLower(line).find(toLower(raw)) != std::string::npos && (box || !counted))
                    broken(kRawError, p.name, line);
        }

        RunSummary total;
        total.completed = true;
        const auto& runs = ui_.runSummaries();
        for (const auto& r : runs) {
            total.read += r.read;
            total.written += r.written;
            total.rejected += r.rejected;
            total.completed = total.completed && r.completed;
            if (!r.completed && r.written != 0)
                broken(kFailedLeftRows, p.name, "a failed run reports scritti " + std::to_string(r.written));
        }
        const std::string summary =
            runs.empty() ? "no summary"
                         : "letti " + std::to_string(total.read) + ", scritti " + std::to_string(total.written) +
                               ", scartati " + std::to_string(total.rejected) + ", esito " +
                               (total.completed ? "completato" : "fallito");
        const Change change = changeBetween(before, after);
        if (!runs.empty() && change.rows != 0 &&
            std::none_of(runs.begin(), runs.end(), [](const RunSummary& r) { return r.completed; }))
            broken(kFailedLeftRows, p.name, summary + " but the database changed: " + change.detail);
        else if (change.rows != total.written)
            broken(kFigures, p.name,
                   summary + "; the database shows " + std::to_string(change.rows) + " rows changed" +
                       (change.detail.empty() ? "" : " (" + change.detail + ")"));
        if (total.rejected > total.read) broken(kRejectedAboveRead, p.name, summary);
        for (const auto& m : ui_.messages())
            if (m.kind == MessageKind::Error && !runs.empty() && total.completed) {
                broken(kErrorCompleted, p.name, "[error] " + m.text + " and " + summary);
                break;
            }
        if (after.orphans > before.orphans)
            broken(kOrphanProgmag, p.name, std::to_string(after.orphans) + " PROGMAG rows without their article");
    }

    const ToolDescriptor& tool_;
    std::string db_;
    const std::map<std::string, CommandInput>& inputs_;
    fb::Database watch_;  // reads what is committed
    ScriptedUi ui_;       // outlives every window of the tool
    std::unique_ptr<TToolWindow> window_;
    std::map<std::string, std::string> dates_;  // date fields and their values at launch
    std::vector<Broken> broken_;
    std::string firstRun_;
};

}  // namespace

TEST(EveryCommand, KeepsTheRunContractOnHostileInput) {
    TestHost host;
    const std::string legacyDir = host.dir() + "legacy/";
    Archive archive = readScenarios(host.dir(), legacyDir);

    // The legacy archive: every table once, with its hostile records.
    for (auto& [path, table] : archive.tables) {
        addHostileRecords(table);
        const fs::path file(table.file);
        const std::string folder = legacyDir + file.parent_path().string();
        fs::create_directories(folder);
        legacy::FixtureTable t = table;
        t.file = file.filename().string();
        try {
            legacy::writeFixtureTable(folder, t);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "legacy table " << table.file << ": " << e.what();
        }
    }
    // The partners' files the scenario runs choose (lock files left out: a
    // table held by the desktop program is a case of its own).
    for (const auto& [name, text] : archive.texts) {
        if (endsWith(toUpper(name), ".LCK")) continue;
        fs::create_directories(fs::path(host.file(name)).parent_path());
        std::ofstream out(host.file(name), std::ios::binary);
        for (const auto& line : text.content) out << (text.utf8 ? line : utf8ToCp1252(line)) << "\r\n";
    }
    host.setParam(1, "Directory di lavoro", legacyDir);
    for (const auto& [name, value] : archive.params)
        if (name != "Directory di lavoro") host.setParam(1, name, value);
    const std::string catalogue = host.file("dati/catalogo.fdb");
    makeDatabase(catalogue, "catalogue");
    host.setParam(1, "Catalogo Origine", catalogue);

    // The template every command starts from: the scenarios' rows, then the triggers.
    const std::string templateDb = host.companyDb();
    for (const auto& sql : archive.sql) {
        try {
            execSql(templateDb, sql);
        } catch (const std::exception&) {  // a row two scenarios both insert
        }
    }
    addWriteTriggers(templateDb);
    // Hundreds of short runs: the databases of the check write without
    // waiting for the disk at every commit.
    for (const std::string& db : {templateDb, host.userDb(), catalogue})
        EXPECT_EQ(std::system(("gfix -write async -user SYSDBA '" + db + "' >/dev/null 2>&1").c_str()), 0) << db;

    std::set<std::pair<std::string, std::string>> seen;
    std::map<std::pair<std::string, std::string>, std::vector<Broken>> failures;
    int checked = 0;
    std::string firstRuns;
    fs::create_directories(host.file("runs"));
    for (const ToolDescriptor& tool : tools()) {
        const std::string db = host.file("runs/" + std::string(tool.command) + ".fdb");
        fs::copy_file(templateDb, db);
        ToolCheck check(tool, db, archive.inputs);
        ASSERT_TRUE(check.launch()) << tool.command << " could not be launched";
        // The close commands last: each one ends the window.
        std::vector<std::string> commands, closing;
        for (const auto& c : check.commandNames()) (c == check.closeButton() ? closing : commands).push_back(c);
        commands.insert(commands.end(), closing.begin(), closing.end());
        for (const auto& command : commands) {
            seen.insert({tool.command, command});
            if (std::any_of(std::begin(kExcused), std::end(kExcused), [&](const Excused& e) {
                    return tool.command == std::string(e.tool) && command == e.command;
                }))
                continue;
            const auto start = std::chrono::steady_clock::now();
            failures[{tool.command, command}] = check.check(command);
            firstRuns += std::string(tool.command) + " " + command + ": " + check.firstRun() + "\n";
            ++checked;
            if (std::getenv("BRIVONA_EVERY_COMMAND_REPORT"))
                std::fprintf(stderr, "%s %s %lld ms\n", tool.command, command.c_str(),
                             static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::chrono::steady_clock::now() - start)
                                                        .count()));
        }
    }

    // Every exception names a command that exists.
    for (const auto& e : kExcused)
        EXPECT_TRUE(seen.count({e.tool, e.command})) << "excused command no longer exists: " << e.tool << " " << e.command;

    // Today's failures against the list of known ones, both ways.
    std::string report;
    for (const auto& [key, broken] : failures) {
        for (const auto& b : broken) {
            report += key.first + " " + key.second + " | " + b.invariant + " | " + b.detail + "\n";
            const bool known = std::any_of(kKnownFailures.begin(), kKnownFailures.end(), [&](const KnownFailure& k) {
                return key.first == k.tool && key.second == k.command && b.invariant == k.invariant;
            });
            EXPECT_TRUE(known) << key.first << " " << key.second << " breaks \"" << b.invariant << "\"\n  " << b.detail;
        }
    }
    for (const auto& k : kKnownFailures) {
        const auto it = failures.find({k.tool, k.command});
        const bool still = it != failures.end() && std::any_of(it->second.begin(), it->second.end(),
                                                               [&](const Broken& b) { return b.invariant == k.invariant; });
        EXPECT_TRUE(still) << k.tool << " " << k.command << " no longer breaks \"" << k.invariant
                           << "\": remove it from kKnownFailures";
    }
    if (const char* out = std::getenv("BRIVONA_EVERY_COMMAND_REPORT")) std::ofstream(out) << report << "\n" << firstRuns;
    std::printf("%d commands checked, %zu excused\n", checked, std::size(kExcused));
}
