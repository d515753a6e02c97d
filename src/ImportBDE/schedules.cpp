// Commands of the import workspace: payment schedules and chart of accounts.
//
// "Import Scad. Cli.", "Import Scad. For." and "Import PConti" are checked
// imports (contract/run.h): the print selections, then the schedules, or the
// accounts, each record bound in its own types, records without their key
// fields or already present skipped with a line, one commit at the end.
// "Azzera e importa ScadCli" is the older copy of the customer schedules:
// emptied and copied again, stopping (rolled back) at the first error.
#include <algorithm>
#include <string>
#include <vector>

#include "contract/column_map.h"
#include "ImportBDE/commands.h"
#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "contract/run.h"
#include "common/format.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

// Shorthand for a column read from the legacy field of the same name and kept in that field's own
// type; nearly every column below uses it, so only the exceptions stand out.
ColumnMap native(const char* column) { return ColumnMap(column, Source::Field, ValueForm::Native); }

// The print selections (INTSCAC, INTSCAF): the columns in statement order;
// the flags are 0 when the legacy value is null.
ColumnMaps selectionColumns(const std::string& generator) {
    // The list order is the order of the INSERT's columns and of its values. Only ID is not read
    // from the legacy record: it comes from the generator that the family passes in.
    return {
        ColumnMap("ID", Source::Generator, ValueForm::Text, generator),
        native("TITOLO"),
        native("DATASTAMPA"),
        native("DATASCADENZAINIZIALE"),
        native("DATASCADENZAFINALE"),
        native("CODICEBANCA"),
        native("CODICECLIFOR"),
        native("CODICEPAGAMENTO"),
        native("CODICETIPOPAGAMENTO"),
        native("TIPOREPORT").orZero(),
        native("CODICENSBANCA"),
        native("SELEZIONE").orZero(),
        native("SELEZIONE1").orZero(),
        native("DATADOCUMENTOINIZIALE"),
        native("DATADOCUMENTOFINALE"),
        native("ORDINAMENTO").orZero(),
    };
}

// The schedules (SCADCLI, SCADFOR); the supplier schedules have no
// CODICEPERSONAALTERNATIVO. A field the legacy table lacks is NULL.
ColumnMaps scheduleColumns(bool customers) {
    // LINEADOCUMENTO is not read from the legacy table but written as the literal 'NO LINEA'. The
    // document duplicate test in importSchedules matches on this same literal, so the two must
    // change together.
    ColumnMaps c = {
        native("DATADOCUMENTO"),
        native("NUMERODOCUMENTO"),
        ColumnMap("LINEADOCUMENTO", Source::Literal, ValueForm::Text, "'NO LINEA'"),
        native("NUMERORATA"),
        native("CODICEPERSONA"),
        native("TOTALERATE"),
        native("DATASCADENZA"),
        native("CODICEINTERNO"),
        native("CODICEPAGAMENTO"),
        native("TIPOPAGAMENTO"),
        native("IMPORTORATA"),
        native("IMPORTODOCUMENTO"),
        native("CODICEBANCAAPPOGGIO"),
        native("DESCRIZIONEBANCA"),
        native("CODICEBANCAABI"),
        native("CODICESPORTELLOCAB"),
        native("NCONTOCORRENTE"),
        native("NOTE"),
        native("EMESSARICHIESTAPAGAMENTO").orZero(),
        native("PAGATO").orZero(),
        native("CODICENSBANCA"),
        native("CONTABILIZZATO").orZero(),
        native("TIPODOC").orZero(),
        native("RAGGRUPPATO").orZero(),
        native("CODICEINTRAGGRUPP"),
        native("CIN"),
        native("CODICEIBAN"),
    };
    // Appended last, so the customers' list is the suppliers' list plus one column: 27 columns for
    // SCADFOR and 28 for SCADCLI.
    if (customers) c.push_back(native("CODICEPERSONAALTERNATIVO"));
    return c;
}

// The chart of accounts: PROGRDARE, TOTALEAPDARE and TOTALEAPAVERE are 0
// when null, every other column NULL.
ColumnMaps accountColumns() {
    // The same list supplies both the column names of the UPDATE OR INSERT head built in
    // importAccounts and the values, so names and values always line up.
    return {
        native("CODICE"),        native("MASTRO"),      native("CONTO"),
        native("SOTTOCONTO"),    native("DESCRIZIONE"), native("NATURA"),
        native("TIPO"),          native("DATAULTIMOAGGIORNAMENTO"),
        native("PROGRDARE").orZero(),
        native("PROGRAVERE"),
        native("TOTALEAPDARE").orZero(),
        native("TOTALEAPAVERE").orZero(),
        native("SALDOAPERTURADARE"),
        native("SALDOAPERTURAAVERE"),
    };
}

// The selections, schedules and accounts share the same layout, missing-field rule and logical
// format; the accounts only add their own head on top of these.
InsertOptions checkedOptions() {
    return InsertOptions().laidOut(Layout::ValueLines).onMissing(MissingField::Empty).logicalsAsDigits();
}

// Wraps a value in double quotes for the log lines, so an empty or space-padded value is still
// visible; for example, ABC becomes "ABC".
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The value of a legacy field bound in its own type.
fb::Param nativeValue(legacy::Table& table, int field) {
    // The field's declared type picks the value form, and the field's text is converted to it, so
    // the duplicate queries bind a parameter in the legacy field's type rather than its text.
    return sqlValue(formForField(ValueForm::Native, table.fieldInfo(field).type), table.text(field));
}

// True when the count query finds one row or more.
bool present(Run& run, const std::string& sql, const fb::Params& params) {
    // The statement is closed before returning, whether or not a row was found, so the same SQL
    // can run again for the next record. No row, or a count of 0, gives false.
    fb::Statement& st = run.statement(sql);
    st.execute(params);
    const bool found = st.next() && st.asInt64(0) > 0;
    st.close();
    return found;
}

// One family of schedules: customers or suppliers.
struct ScheduleFamily {
    // Chooses whether the customer-only column is written and whether CodicePersona joins the
    // required fields and the document duplicate test.
    bool customers;
    // Put into every phase title and message of the family.
    const char* who;  // "clienti" / "fornitori"
    const char* selectionFolder;  // STAMPE\INTSCAC
    const char* selectionTable;   // INTSCAC
    // Name of the generator that fills the ID column of the selections.
    const char* selectionGenerator;
    // Used as the table name in SQL, as the legacy .DB file name and as the folder key passed to
    // legacyFolder.
    const char* scheduleTable;    // SCADCLI (also its folder)
    // Generator that restartSequence restarts after the schedules phase.
    const char* sequence;
};

// The two families differ only in these names and the flag, so one pair of phase functions serves
// both.
const ScheduleFamily kCustomers{true, "clienti", "STAMPE\\INTSCAC", "INTSCAC", "IDINTSCACCOUNTER", "SCADCLI",
                                "CODICEINTERNOSCADCLICOUNTER"};
const ScheduleFamily kSuppliers{false, "fornitori", "STAMPE\\INTSCAF", "INTSCAF", "IDINTSCAFCOUNTER", "SCADFOR",
                                "CODICEINTERNOSCADFORCOUNTER"};

// The fields a phase's rules read; a table without one of them is not read.
bool ruleFields(CheckedImport& run, legacy::Table& table, const std::string& name,
                const std::vector<std::string_view>& fields, std::vector<int>& indexes) {
    // findFields fills indexes in the same order as fields. On failure the run is abandoned here,
    // so the caller only has to return false.
    if (findFields(run.host(), table, name, fields, indexes)) return true;
    run.abandon();
    return false;
}

// Phase 1: the saved print selections.
bool importSelections(CheckedImport& run, const ScheduleFamily& f) {
    const std::string who = f.who;
    legacy::Table table;
    // When the legacy table cannot be opened, this returns false, and importScheduleFamily then
    // does not attempt the schedules phase.
    if (!run.beginPhase("Acquisizione interrogazioni scadenze " + who, table,
                        legacyFolder(run.session(), f.selectionFolder), std::string(f.selectionTable) + ".DB",
                        "Impossibile connettersi alla tabella delle interrogazioni scadenze " + who + ":"))
        return false;
    std::vector<int> fields;
    // Titolo is the only field the rules read: it is tested for emptiness and is the key of the
    // duplicate test.
    if (!ruleFields(run, table, f.selectionTable, {"Titolo"}, fields)) return false;
    InsertWriter writer(f.selectionTable, selectionColumns(f.selectionGenerator), checkedOptions());
    writer.bindTable(table);
    // A selection whose TITOLO already exists in the target is skipped, not updated.
    const std::string exists = std::string("SELECT\n  COUNT(*) AS TOT\nFROM\n  ") + f.selectionTable +
                               "\nWHERE\n  TITOLO=?";
    for (table.first(); !table.eof(); table.next()) {
        run.nextRecord(table);
        const std::string title = table.text(fields[0]);
        // An empty title is skipped before the query, so no empty key is ever bound.
        if (title.empty()) {
            run.skip("Trovato record senza titolo");
            continue;
        }
        if (present(run, exists, {nativeValue(table, fields[0])})) {
            run.skip("Record con titolo " + quoted(title) + " già presente");
            continue;
        }
        // The result of execute is not checked: after a failed insert, the loop goes on with the
        // next record.
        run.execute(writer, writer.values(table), "Importazione record con titolo " + quoted(title) + " fallita:");
    }
    // The phase ends normally even when records were skipped or refused; the commit is left to
    // importScheduleFamily.
    run.endPhase("Acquisizione interrogazioni scadenze " + who + " terminata");
    return true;
}

// The sequence of the internal codes goes on past the highest code of the
// run and the highest stored, so that it never hands out a code that exists.
// Restarted in a transaction of its own: its failure is logged and leaves
// the imported rows alone.
void restartSequence(CheckedImport& run, const ScheduleFamily& f, long long highestOfRun) {
    // Starts from the run's highest numeric code. When nothing was imported and the table is
    // empty, MAX is NULL and the restart value stays 0.
    long long highest = highestOfRun;
    try {
        // The maximum is read through the run's statement, but the restart runs and commits in a
        // transaction of its own on the session's database. For example, run codes up to 120 and a
        // stored maximum of 150 give a restart with 150.
        fb::Statement& st = run.statement(std::string("SELECT MAX(CODICEINTERNO) FROM ") + f.scheduleTable);
        st.execute();
        if (st.next() && !st.isNull(0)) highest = std::max<long long>(highest, st.asInt64(0));
        st.close();
        fb::Transaction tr(run.session().IBDatabase1, {"isc_tpb_concurrency", "isc_tpb_nowait"});
        fb::Statement restart(tr, std::string("ALTER SEQUENCE ") + f.sequence + " RESTART WITH " +
                                      std::to_string(highest));
        restart.execute();
        tr.commit();
    } catch (const fb::Error& e) {
        run.host().logAppend(std::string("Errore durante l'aggiornamento del generatore ") + f.sequence + ":");
        run.host().logAppend(e.text());
    }
}

// Phase 2: the schedules.
bool importSchedules(CheckedImport& run, const ScheduleFamily& f) {
    const std::string who = f.who;
    const std::string name = f.scheduleTable;
    legacy::Table table;
    if (!run.beginPhase("Acquisizione scadenze " + who, table, legacyFolder(run.session(), name), name + ".DB",
                        "Impossibile connettersi alla tabella delle scadenze " + who + ":"))
        return false;
    // Four names for customers and five for suppliers. The enum below gives their positions in
    // fld, so Person is valid only when f.customers is false.
    std::vector<std::string_view> names = {"CodiceInterno", "DataDocumento", "NumeroDocumento", "NumeroRata"};
    if (!f.customers) names.push_back("CodicePersona");
    std::vector<int> fld;
    if (!ruleFields(run, table, name, names, fld)) return false;
    enum { Code, Date, Number, Instalment, Person };

    InsertWriter writer(name, scheduleColumns(f.customers), checkedOptions());
    writer.bindTable(table);
    const std::string codeExists = "SELECT\n  COUNT(*) AS TOT\nFROM\n  " + name + "\nWHERE\n  CODICEINTERNO=?";
    // Suppliers also match CODICEPERSONA. The parameters are pushed later in the same order as
    // these placeholders: date, number, instalment, then person.
    std::string documentExists = "SELECT\n  COUNT(*) AS TOT\nFROM\n  " + name +
                                 "\nWHERE\n  DATADOCUMENTO=?\n  AND\n  NUMERODOCUMENTO=?\n  AND\n"
                                 "  LINEADOCUMENTO='NO LINEA'\n  AND\n  NUMERORATA=?";
    if (!f.customers) documentExists += "\n  AND\n  CODICEPERSONA=?";

    // Highest numeric CodiceInterno of this run. It is raised before the insert is tried, so a
    // record whose insert is refused still counts, while skipped records never do.
    long long highest = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.nextRecord(table);
        const std::string code = table.text(fld[Code]);
        // The checks run in a fixed order, and the first missing key decides the log line.
        // CodiceInterno is tested by empty text, the other keys by NULL.
        if (code.empty()) {
            run.skip("Trovato record senza CodiceInterno");
            continue;
        }
        if (table.isNull(fld[Date])) {
            run.skip("Trovato record senza DataDocumento");
            continue;
        }
        if (table.isNull(fld[Number])) {
            run.skip("Trovato record senza NumeroDocumento");
            continue;
        }
        if (table.isNull(fld[Instalment])) {
            run.skip("Trovato record senza NumeroRata");
            continue;
        }
        if (!f.customers && table.isNull(fld[Person])) {
            run.skip("Trovato record senza CodicePersona");
            continue;
        }
        // There are two duplicate tests: first by internal code, then by document and instalment.
        // A record that passes the first can still be skipped by the second.
        if (present(run, codeExists, {nativeValue(table, fld[Code])})) {
            run.skip("Record con CodiceInterno " + quoted(code) + " già presente");
            continue;
        }
        fb::Params document = {nativeValue(table, fld[Date]), nativeValue(table, fld[Number]),
                               nativeValue(table, fld[Instalment])};
        if (!f.customers) document.push_back(nativeValue(table, fld[Person]));
        if (present(run, documentExists, document)) {
            std::string line = "Record con Data doc.: " + quoted(table.text(fld[Date])) +
                               ", N° Doc.: " + quoted(table.text(fld[Number]));
            if (f.customers)
                line += " e N° rata: " + quoted(table.text(fld[Instalment]));
            else
                line += ", N° rata: " + quoted(table.text(fld[Instalment])) +
                        " e Cod. Pers.: " + quoted(table.text(fld[Person]));
            run.skip(line + " già presente");
            continue;
        }
        // A code that is not an integer is still imported but does not move the sequence; for
        // example, codes 7, 12 and A3 leave highest at 12.
        if (auto n = textToInt(code)) highest = std::max<long long>(highest, *n);
        run.execute(writer, writer.values(table),
                    "Importazione record con CodiceInterno " + quoted(code) + " fallita:");
    }
    // Called once per phase with this run's highest code, even when no record was imported.
    restartSequence(run, f, highest);
    run.endPhase("Acquisizione scadenze " + who + " terminata");
    return true;
}

void importScheduleFamily(RunHost& host, const ScheduleFamily& f) {
    // Both phases share this run, so the selections and the schedules end with the same finish.
    CheckedImport run(host);
    try {
        // When either phase returns false, the function returns without calling finish.
        if (!importSelections(run, f) || !importSchedules(run, f)) return;
    } catch (const legacy::Error& e) {
        run.abandon();
        host.setProgress(0);
        host.logAppend(e.what());
        host.ui().error("Elaborazione interrotta");
        return;
    }
    // Unused legacy connections are released only when finish succeeds.
    if (run.finish()) legacy::releaseUnusedConnections();
}

void importAccounts(RunHost& host) {
    CheckedImport run(host);
    legacy::Table table;
    try {
        if (!run.beginPhase("Acquisizione pconti", table, legacyFolder(run.session(), "PCONTI"), "PCONTI.DB",
                            "Impossibile connettersi alla tabella pconti:"))
            return;
        std::vector<int> fields;
        // Codice is read only to name the record in the failure message.
        if (!ruleFields(run, table, "PCONTI", {"Codice"}, fields)) return;
        const ColumnMaps columns = accountColumns();
        std::string head = "UPDATE OR INSERT INTO PCONTI(";
        // Builds the head from the same column list as the values, giving UPDATE OR INSERT INTO
        // PCONTI(CODICE,MASTRO,...,SALDOAPERTURAAVERE) VALUES(. An account whose primary key
        // already exists is updated in place, so this phase makes no duplicate test.
        for (size_t i = 0; i < columns.size(); ++i) head += (i ? "," : "") + columns[i].column;
        head += ") VALUES(";
        InsertWriter writer("PCONTI", columns, checkedOptions().withHead(head));
        writer.bindTable(table);
        // No record is skipped, and a refused insert does not stop the loop.
        for (table.first(); !table.eof(); table.next()) {
            run.nextRecord(table);
            run.execute(writer, writer.values(table),
                        "Importazione record con titolo " + quoted(table.text(fields[0])) + " fallita:");
        }
        run.endPhase("Acquisizione pconti terminata");
    } catch (const legacy::Error& e) {
        run.abandon();
        host.setProgress(0);
        host.logAppend(e.what());
        host.ui().error("Elaborazione interrotta");
        return;
    }
    if (run.finish()) legacy::releaseUnusedConnections();
}

// "Azzera e importa ScadCli": the customer schedules emptied and copied
// again as text values (apostrophes of free text as "´", dates month first,
// amounts with "."). Any failure rolls back the reset with the copy.
ColumnMaps resetColumns() {
    auto text = [](const char* c) { return ColumnMap(c, Source::Field, ValueForm::FreeText); };
    // Dates and amounts have their own text forms, and every other column is free text.
    return {
        ColumnMap("DATADOCUMENTO", Source::Field, ValueForm::DateMonthFirst),
        text("NUMERODOCUMENTO"), text("CODICEPERSONA"), text("NUMERORATA"), text("TOTALERATE"),
        ColumnMap("DATASCADENZA", Source::Field, ValueForm::DateMonthFirst),
        text("CODICEINTERNO"), text("CODICEPAGAMENTO"), text("TIPOPAGAMENTO"),
        ColumnMap("IMPORTORATA", Source::Field, ValueForm::NumberDot),
        ColumnMap("IMPORTODOCUMENTO", Source::Field, ValueForm::NumberDot),
        text("CODICEBANCAAPPOGGIO"), text("DESCRIZIONEBANCA"), text("CODICEBANCAABI"),
        text("CODICESPORTELLOCAB"), text("NCONTOCORRENTE"), text("NOTE"), text("EMESSARICHIESTAPAGAMENTO"),
        text("PAGATO"), text("CODICENSBANCA"), text("CONTABILIZZATO"), text("TIPODOC"), text("RAGGRUPPATO"),
        text("CODICEINTRAGGRUPP"), text("CIN"), text("CODICEIBAN"),
    };
}

// This fixed head is not built from resetColumns, so its 26 names must match that list position by
// position. LINEADOCUMENTO and CODICEPERSONAALTERNATIVO are absent from both.
const char* const kResetHead =
    "INSERT INTO SCADCLI(DATADOCUMENTO,NUMERODOCUMENTO,\n"
    "CODICEPERSONA,NUMERORATA,TOTALERATE,DATASCADENZA,\n"
    "CODICEINTERNO,CODICEPAGAMENTO,TIPOPAGAMENTO,IMPORTORATA,\n"
    "IMPORTODOCUMENTO,CODICEBANCAAPPOGGIO,DESCRIZIONEBANCA,\n"
    "CODICEBANCAABI,CODICESPORTELLOCAB,NCONTOCORRENTE,NOTE,\n"
    "EMESSARICHIESTAPAGAMENTO,PAGATO,CODICENSBANCA,CONTABILIZZATO,\n"
    "TIPODOC,RAGGRUPPATO,CODICEINTRAGGRUPP,CIN,CODICEIBAN) VALUES(";

void resetAndImportCustomerSchedules(RunHost& host) {
    StopAtFirstErrorImport run(host);
    // The '.' separator is held by this object for the whole command, so the NumberDot amounts are
    // written with a point.
    DecimalSeparatorScope separator('.');
    // The delete is the run's first statement. If it fails, nothing else is tried.
    if (!run.execute("DELETE FROM SCADCLI", {})) return;
    legacy::Table table;
    // The delete has already run, so a table that cannot be opened must abandon the run as well.
    if (!run.openLegacy(table, legacyFolder(run.session(), "SCADCLI"), "SCADCLI.DB", "SCADCLI")) {
        run.abandon();
        host.ui().warning("Impossibile avviare l'elaborazione");
        return;
    }
    InsertWriter writer("SCADCLI", resetColumns(),
                        InsertOptions().withHead(kResetHead).laidOut(Layout::Compact).onMissing(MissingField::Empty).logicalsAsDigits());
    try {
        writer.bindTable(table);
        // The total is read once, before the loop, for the progress bar; for example, progress(50,
        // 200) follows the fiftieth record written.
        const long long total = table.recordCount();
        long long done = 0;
        for (table.first(); !table.eof(); table.next()) {
            run.recordRead();
            // A refused insert returns at once, without finish and without a log line from this
            // function.
            if (!run.execute(writer, writer.values(table))) return;
            run.progress(++done, total);
        }
    } catch (const legacy::Error& e) {
        run.abandon();
        host.setProgress(0);
        host.logAppend(e.what());
        host.ui().error("Elaborazione fallita");
        return;
    }
    // The legacy table is closed before finish.
    table.close();
    if (run.finish("Elaborazione completata")) legacy::releaseUnusedConnections();
}

}  // namespace

// Each lambda captures the form by reference, so the form must outlive its buttons. The two
// schedule buttons differ only in the family they pass.
void registerScheduleCommands(TFormImport& form) {
    auto& c = form.controls();
    TFormImport& f = form;
    c.addButton("ButtonImportScadCli", "Import Scad. Cli.", "TabSheet11",
                [&f] { importScheduleFamily(f, kCustomers); });
    c.addButton("ButtonImportScadFor", "Import Scad. For.", "TabSheet11",
                [&f] { importScheduleFamily(f, kSuppliers); });
    c.addButton("ButtonImportPConti", "Import PConti", "TabSheet11", [&f] { importAccounts(f); });
    c.addButton("ButtonScadCli", "Azzera e importa ScadCli", "TabSheet2",
                [&f] { resetAndImportCustomerSchedules(f); });
}

}  // namespace brivona::importbde
