// Page "Tabelle": the code-table transfers. One routine copies any code table
// of the legacy archive into its company-database table; what differs from one
// table to the next (step text, legacy folder and file, target, reset or
// must-be-empty, and the column map of its statement) is a row of families().
//
// Values are bound, never pasted: codes and plain values arrive exactly as the
// legacy archive holds them (a code with an apostrophe is stored as it is),
// while free text still has every apostrophe turned into "´".
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "contract/column_map.h"
#include "ImportBDE/commands.h"
#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "common/format.h"
#include "common/text.h"
#include "legacy/legacy.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

// The columns of a code table: a legacy field (by default the column's own
// name) in one of the value forms, named by the family's marks.
constexpr auto Key = ValueForm::Key;             // the text, also when empty (never NULL)
constexpr auto KeyA = ValueForm::KeyAccented;    // as Key, apostrophes turned into "´"
constexpr auto Plain = ValueForm::Text;          // the text; NULL when empty
constexpr auto A = ValueForm::FreeText;          // as Plain, apostrophes turned into "´"
constexpr auto N = ValueForm::NumberDot;         // as Plain, "," turned into "."
constexpr auto D = ValueForm::DateMonthFirst;    // the date, month first (mm/dd/yyyy); NULL when empty
constexpr auto S = ValueForm::SqlDate;           // the dd/mm/yyyy text through ReturnSQLDate; NULL when empty

// Lets each family list its columns as brace initialisers, e.g. {"CODICE", Key}; the third
// argument names a legacy field spelled differently from the column, as in {"EMISSIONERIBA",
// Plain, "EmissioneRiBa"}.
struct CodeColumn : ColumnMap {
    CodeColumn(const char* column, ValueForm form = Plain, const char* field = "")
        : ColumnMap(column, Source::Field, form, field) {}
    // Wraps a ready ColumnMap, such as the Info8 lookup, so it can sit in the same list as the
    // field columns.
    CodeColumn(ColumnMap c) : ColumnMap(std::move(c)) {}
};
// The supplier's Info8 from the legacy FORNITO, looked up by the record's Codice.
const ColumnMap Info8("CAUSALERITENUTA", Source::Lookup, A, "Codice");

// Empty deletes every row of the target before copying; MustBeEmpty counts the rows and refuses to
// copy into a target that already holds any.
enum class Reset { Empty, MustBeEmpty };

// Riversa takes all of its table-specific behaviour from one of these, and
// registerCodeTableCommands takes the button from it.
struct Family {
    // Control name of the button registered for this family.
    const char* button;
    // Text shown on that button.
    const char* caption;
    const char* step;        // step text of the progress dialog
    const char* folder;      // under "LavoroDir"
    const char* file;        // legacy table file
    const char* table;       // target table
    const char* legacyName;  // name in "Riversamento tabella X in corso..." and in the missing-table line
    Reset reset;
    std::vector<CodeColumn> columns;  // in statement order
    bool createWhenMissing = false;   // FRASIN: created when missing
    bool decimalPoint = false;        // FORNRA: decimal separator "." for the run
};

// Short names used in the rows of families().
constexpr auto Empty = Reset::Empty;
constexpr auto MustBeEmpty = Reset::MustBeEmpty;

const std::vector<CodeColumn> kCodeDescription = {{"CODICE", Key}, {"DESCRIZIONE", A}};

// The vector is a function-local static, so its elements keep their addresses for the program's
// life; the button callbacks capture each Family by reference. The trailing fields are positional:
// only the FRASIN row sets createWhenMissing, and only the FORNRA row sets decimalPoint. FORNRA
// also reads from folder FORNRA rather than INITAB and is the only row with a Lookup column. The
// CASE row writes into CASEFORN.
const std::vector<Family>& families() {
    static const std::vector<Family> f = {
        {"ButtonImpAgenti", "Agenti", "Riversamento Agenti", "INITAB\\AGENTI", "AGENTI.DB", "AGENTI", "AGENTI", Empty,
         {{"CODICE", Key}, {"DESCRIZIONE", A}, {"RAGSOC", A}, {"INDIRIZZO", A}, {"CAP", A}, {"CITTA", A},
          {"PROVINCIA", A}, {"PROVVIGIONE", N}, {"ZONA1"}, {"ZONA2"}, {"ZONA3"}, {"RAGGRUPPAMENTO"}}},
        {"ButtonImpAspetto", "Aspetto", "Riversamento Aspetto", "INITAB\\ASPETTO", "ASPETTO.DB", "ASPETTO", "ASPETTO",
         Empty, kCodeDescription},
        {"ButtonImpBanche", "Banche", "Riversamento Banche", "INITAB\\BANCHE", "BANCHE.DB", "BANCHE", "BANCHE", Empty,
         {{"CODICE", Key}, {"DESCRIZIONE", A}, {"CONTO", A}, {"EMISSIONERIBA", Plain, "EmissioneRiBa"},
          {"CODICEBANCAABI", Plain, "CodiceBancaABI"}, {"CODICESPORTELLOCAB", Plain, "CodiceSportelloCAB"},
          {"AGENZIA", A}, {"CHIAVEAZIENDADISUPPORTO"}, {"CODICEINDIVIDUALE"}, {"CAUSALERIBA", Plain, "CausaleRiBa"},
          {"PROVINCIA"}, {"NUMEROAUTORIZZAZIONE"}, {"DATAAUTORIZZAZIONE", D}, {"NSBANCA"}, {"NSNUMCONTOCORRENTE"},
          {"CODICENSBANCACOLL", N}, {"CODICECIN"}, {"DESCRIZIONEESTESA", A}, {"IBAN"}}},
        {"ButtonImpCauOrd", "CauOrd", "Riversamento CauOrd", "INITAB\\CAUORD", "CAUORD.DB", "CAUORD", "CAUORD", MustBeEmpty,
         {{"CODICE", Key}, {"DESCRIZIONE", A}, {"INCORDCLICONQORD", N}, {"INCORDFORCONQORD", N},
          {"DECORDCLICONQEV", N}, {"DECORDFORCONQEV", N}, {"PROPONIPREZZOACQVEND"}, {"PERSONA"}}},
        {"ButtonImpCauTras", "CauTras", "Riversamento CauTras", "INITAB\\CAUTRAS", "CAUTRAS.DB", "CAUTRAS", "CAUTRAS",
         Empty,
         {{"CODICE", Key}, {"DESCRIZIONE", A}, {"CAUMAG", A}, {"CAUSALEDANONFATTURARE"}, {"OMETTIPREZZIINSTAMPA"},
          {"DISABILITARICSTAMPAPREZ"}, {"SCARICAMAGDOPOSTAMPA"}, {"CONFERMASCARICOMAG"}, {"ATTIVAASSULTIMOPRACQ"},
          {"AMMAZZAPREZZI"}, {"CARICOACQUISTO"}}},
        {"ButtonImpClass1", "Class1", "Riversamento Class1", "INITAB\\CLASSIF1", "CLASSIF1.DB", "CLASS1", "CLASS1",
         Empty, kCodeDescription},
        {"ButtonImpClass2", "Class2", "Riversamento Class2", "INITAB\\CLASSIF2", "CLASSIF2.DB", "CLASS2", "CLASS2",
         Empty, kCodeDescription},
        {"ButtonImpCodIva", "CodIva", "Riversamento CODIVA", "INITAB\\CODIVA", "CODIVA.DB", "CODIVA", "CODIVA", Empty,
         {{"CODICE", Key}, {"TIPOIVA"}, {"ALIQUOTA", N}, {"DESCRIZIONERIDOTTA", A}, {"DESCRIZIONEESTESA", A},
          {"PERCINDETRAIBILITA", N}, {"CODICEIVAVENTILAZIONE"}, {"GESTIONEPLAFOND"}, {"ESPORTAZIONECEE"}}},
        {"ButtonImpDivise", "Divise", "Riversamento Divise", "INITAB\\DIVISE", "DIVISE.DB", "DIVISE", "DIVISE", Empty,
         {{"CODICE", Key}, {"DESCRIZIONE", A}, {"CAMBIO", N}, {"DATAULTIMOAGGIORNAMENTO", D}, {"CAMBIO2", N}}},
        {"ButtonImpLinee", "Linee", "Riversamento Linee", "INITAB\\LINEE", "LINEE.DB", "LINEE", "LINEE", MustBeEmpty,
         {{"NOME", KeyA}, {"TIPO", A}, {"ESTENSIONENUMERAZIONE", A}, {"NOTE", A}, {"CAUSALEBASE", A},
          {"REPORT1", A}, {"REPORT2", A}, {"REPORT3", A}, {"INFO1", N}, {"INFO2", N}, {"INFO3", N},
          {"RIFINFATT", A}}},
        {"ButtonImpNatGiu", "NatGiu", "Riversamento NatGiu", "INITAB\\NATGIU", "NATGIU.DB", "NATGIU", "NATGIU", Empty,
         {{"CODICE", KeyA}, {"DESCRIZIONE", A}, {"TIPOPERSONA"}}},
        {"ButtonImpOperator", "Operator", "Riversamento Operator", "INITAB\\OPERATOR", "OPERATOR.DB", "OPERATOR",
         "OPERATOR", Empty, kCodeDescription},
        {"ButtonImpPagament", "Pagament", "Riversamento Pagament", "INITAB\\PAGAMENT", "PAGAMENT.DB", "PAGAMENT",
         "PAGAMENT", Empty,
         {{"CODICE", Key}, {"DESCRIZIONE", A}, {"PERCSCONTOSULPAGAMENTO", N}, {"TIPOPAGAMENTO"},
          {"INCASSOAUTOMATICOFATTURA"}, {"PAGAMENTOACCONTO"}, {"DECORRENZA"}, {"GIORNODECORRENZA"}, {"NUMERORATE"},
          {"IVASUPRIMARATA"}, {"PRIMARATASOLOIVA"}, {"ROTTISUPRIMARATA"}, {"ARROTONDAMENTORATEALIRE", N},
          {"DIFFGGRATA1DADECORR"}, {"INTERVALLOMESITRARATE"}, {"VALOREMINIMORATA", N}, {"MESEESCLUSO1"},
          {"TIPOESCLUSIONE1"}, {"GIORNOPOSTICIPO1"}, {"MESEESCLUSO2"}, {"TIPOESCLUSIONE2"}, {"GIORNOPOSTICIPO2"},
          {"MESEESCLUSO3"}, {"TIPOESCLUSIONE3"}, {"GIORNOPOSTICIPO3"}, {"SPESEBANCARIE", N},
          {"RICHIEDENCONTOCORRENTE"}}},
        {"ButtonImpPartenz", "Partenz", "Riversamento Partenz", "INITAB\\PARTENZ", "PARTENZ.DB", "PARTENZ", "PARTENZ",
         Empty, {{"CODICE", Key}, {"DESCRIZIONE", A}, {"INDIRIZZO", A}, {"LOCALITA", A}}},
        {"ButtonImpPorto", "Porto", "Riversamento Porto", "INITAB\\PORTO", "PORTO.DB", "PORTO", "PORTO", Empty,
         {{"CODICE", Key}, {"DESCRIZIONE", A}, {"TIPODOCUMENTO", A}}},
        {"ButtonImpSpeseIn", "SpeseIn", "Riversamento SpeseIn", "INITAB\\SPESEIN", "SPESEIN.DB", "SPESEIN", "SPESEIN",
         Empty, kCodeDescription},
        {"ButtonImpTipiDoc", "TipiDoc", "Riversamento TipiDoc", "INITAB\\TIPIDOC", "TIPIDOC.DB", "TIPIDOC", "TIPIDOC",
         MustBeEmpty,
         {{"TIPODOCUMENTO", KeyA}, {"DESCRIZIONE", A}, {"FATTURANOTACREDITO"},
          {"CAUSALECONTABILE", Plain, "CausaleContabilizzazione"}, {"SPESEBANCARIEDA"}, {"SPESEBANCARIECONTO", A},
          {"SPESETRASPORTODA"}, {"SPESETRASPORTOCONTO", A}, {"SPESEIMBALLODA"}, {"SPESEIMBALLOCONTO", A},
          {"ARTICOLO15ADA"}, {"ARTICOLO15ACONTO", A}, {"ARTICOLO15BDA"}, {"ARTICOLO15BCONTO", A},
          {"RITENUTADACCDA", Plain, "RitenutaDAccDA"}, {"RITENUTADACCCONTO", A}, {"CAUSALEGIROCASSAEFFETTI"},
          {"DESCRIZIONEGIROCASSAEFF", A, "DescrizionegiroCassaEff"}, {"AUTONDOC"}, {"AUTOSEPARATORENUMDATA", A},
          {"AUTODATADOC"}, {"AUTOSEPARATOREDATASCAD", A}, {"AUTODATASCAD"}, {"CAUMAG", A},
          {"SCSUTOTMERCEDA", Plain, "ScSuTotMerceDA"}, {"SCSUTOTMERCECONTO", A}}},
        {"ButtonImpTipiIVA", "TipiIVA", "Riversamento TIPIIVA", "INITAB\\TIPIIVA", "TIPIIVA.DB", "TIPIIVA", "TIPIIVA",
         Empty, kCodeDescription},
        {"ButtonImpTipiPr", "TipiPr", "Riversamento TIPIPR", "INITAB\\TIPIPR", "TIPIPR.DB", "TIPIPR", "TIPIPR", MustBeEmpty,
         kCodeDescription},
        {"ButtonTipiPag", "TipiPag", "Riversamento TIPIPAG", "INITAB\\TIPIPAG", "TIPIPAG.DB", "TIPIPAG", "TIPIPAG",
         Empty, {{"CODICE", Key}, {"DESCRIZIONE", A}, {"TIPODOCUMENTO", A}, {"REGOLE", A}}},
        {"ButtonImpVettori", "Vettori", "Riversamento Vettori", "INITAB\\VETTORI", "VETTORI.DB", "VETTORI", "VETTORI",
         Empty,
         {{"CODICE", Key}, {"DESCRIZIONE", A}, {"DESCRIZIONE1", A}, {"DESCRIZIONE2", A}, {"IMPORTOSPESE", N}}},
        {"ButtonImpZone", "Zone", "Riversamento Zone", "INITAB\\ZONE", "ZONE.DB", "ZONE", "ZONE", Empty,
         {{"CODICE", Key}, {"DESCRIZIONE", A}, {"AGENTE"}}},
        {"ButtonImpClassF1", "ClassF1", "Riversamento ClassF1", "INITAB\\CLASSFF1", "CLASSFF1.DB", "CLASSF1", "CLASSF1",
         Empty, kCodeDescription},
        {"ButtonImpClassF2", "ClassF2", "Riversamento ClassF2", "INITAB\\CLASSFF2", "CLASSFF2.DB", "CLASSF2", "CLASSF2",
         Empty, kCodeDescription},
        {"ButtonImpCase", "Case", "Riversamento Case", "INITAB\\CASE", "CASE.DB", "CASEFORN", "CASE", Empty,
         {{"CODICEFORNITORE", KeyA}, {"CASA", A}}},
        {"ButtonImportFrasi", "Frasi", "Riversamento Frasi", "INITAB\\FRASI", "FRASI.DB", "FRASI", "FRASI", Empty,
         {{"CODICE", KeyA}, {"TITOLO", KeyA}, {"MEMOFRASI", A}}},
        {"ButtonImportFrasiN", "FrasiN", "Riversamento FrasiN", "INITAB\\FRASIN", "FRASIN.DB", "FRASIN", "FRASIN",
         Empty, {{"CODICE", KeyA}, {"TITOLO", KeyA}, {"TESTO", A}}, true},
        {"ButtonImportRitenuteForn", "Acquisisci dati ritenute d'acconto fornitori",
         "Riversamento Ritenute d'acconto fornitori", "FORNRA", "FORNRA.DB", "FORNRA", "FORNRA", Empty,
         {{"CODICE", KeyA}, {"DATADINASCITA", S}, {"SESSO"}, {"CITTADINASCITA", A}, {"PROVINCIADINASCITA", A},
          {"INDIRIZZODOMFISC", A}, {"CAPDOMFISC", A}, {"CITTADOMFISC", A}, {"PROVINCIADOMFISC", A},
          {"PERCIMPONIBILE"}, Info8},
         false, true},
    };
    return f;
}

// Placed as Label14 on TabSheet3 by registerCodeTableCommands.
const char* const kTablesNote =
    "Azzeramento automatico per le tabelle: AGENTI, ASPETTO, BANCHE, CAUTRAS, CLASS1, CLASS2, CLASSF1, CLASSF2, "
    "CODIVA, DIVISE, NATGIU,  OPERATOR, PAGAMENT, PARTENZ, PORTO, SPESEIN, TIPIIVA, VETTORI, ZONE, Acquisisci dati "
    "ritenute d'acconto fornitori, FRASI, FRASIN";

// Executed by createWhenMissing whatever the family's table; the FRASIN row is the only one that
// enables that step.
const char* const kCreateFrasiN =
    "CREATE TABLE FRASIN(\n"
    "CODICE Integer NOT NULL PRIMARY KEY,\n"
    "TITOLO Varchar(10),\n"
    "TESTO Blob sub_type 1)";

// Info8 of every supplier of the legacy FORNITO, by code (the first one wins).
bool loadInfo8(TFormImport& form, Transfer& run, std::map<std::string, std::string>& out) {
    // Uses TableBDE2 rather than TableBDE, so FORNITO can be read while Riversa holds the source
    // table open.
    legacy::Table& suppliers = form.TableBDE2;
    // On an open failure nothing is read; false then makes Riversa stop the run.
    if (!run.openLegacy(suppliers, legacyFolder(form.Sessione, "FORNITO"), "FORNITO.DB", "FORNITO")) return false;
    // What is wrong with FORNITO is said of FORNITO, not of the table in transfer.
    std::vector<int> fields;
    bool ok = findFields(form, suppliers, "FORNITO", {"Codice", "Info8"}, fields);
    try {
        // Including ok in the loop condition skips the reading when a field was missing, yet the
        // table is still closed below.
        for (suppliers.first(); ok && !suppliers.eof(); suppliers.next())
            out.emplace(suppliers.text(fields[0]), suppliers.text(fields[1]));
    } catch (const legacy::Error& e) {
        // A read error is logged and shown here, and the false result makes Riversa stop the run.
        form.logAppend("Errore nella lettura della tabella FORNITO: " + std::string(e.what()));
        form.ui().error("Elaborazione fallita");
        ok = false;
    }
    suppliers.close();
    return ok;
}

// FRASIN is created when the company database does not have it yet; a
// creation that fails is ignored (the reset then reports what is wrong).
void createWhenMissing(Transfer& run, const Family& f) {
    // Works inside the run's own transaction, so the new table is there for the DELETE that
    // Riversa issues next.
    fb::Transaction& tr = run.transaction();
    try {
        // Looks the target name up among the Firebird system relations; a count above zero means
        // the table already exists and nothing is created.
        fb::Statement c(tr, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=?");
        c.execute({std::string(f.table)});
        const bool exists = c.next() && c.asInt64(0) > 0;
        c.close();
        if (exists) return;
        fb::Statement(tr, kCreateFrasiN).execute();
        // commitRetaining commits the creation while keeping the transaction open for the rest of
        // the run.
        tr.commitRetaining();
    } catch (const fb::Error&) {
        // On a database error the work is rolled back with the transaction retained; an error from
        // that rollback is swallowed too, so no fb::Error leaves this function.
        try {
            if (tr.active()) tr.rollbackRetaining();
        } catch (const fb::Error&) {
        }
    }
}

// The transfer of one code table (the system's Riversa routine of that
// table); true when every row went in and was committed.
bool Riversa(TFormImport& form, const Family& f) {
    Transfer run(form, f.step);
    // If the run did not start, nothing is read, deleted or written.
    if (!run.started()) return false;
    std::optional<DecimalSeparatorScope> separator;
    // The optional holds the scope only for families with decimalPoint (FORNRA), and it lasts
    // until Riversa returns.
    if (f.decimalPoint) separator.emplace('.');
    const std::string table = f.table;

    if (f.reset == Reset::MustBeEmpty) {
        const std::string count = "SELECT COALESCE(COUNT(*),0) C FROM " + table;
        // The count is executed, then its single row is read through the statement run.statement
        // gives for the same text; no row counts as zero.
        if (!run.execute(count, {})) return false;
        fb::Statement& st = run.statement(count);
        const long long rows = st.next() ? st.asInt64(0) : 0;
        st.close();
        // A single existing row is enough: for example, a leftover row in TIPIDOC stops the run
        // with "Tabella TIPIDOC non vuota..." and nothing is copied.
        if (rows >= 1) {
            const std::string text = "Tabella " + table + " non vuota. Azzerare prima la tabella per eseguire l'import";
            run.stop(text);
            form.ui().error(text);
            return false;
        }
    } else {
        // The creation comes before the DELETE, so FRASIN exists when it is emptied.
        if (f.createWhenMissing) createWhenMissing(run, f);
        form.logAppend("Azzeramento tabella " + table);
        // A failed DELETE ends the transfer before the legacy table is opened.
        if (!run.execute("DELETE FROM " + table, {})) return false;
    }

    form.logAppend("Riversamento tabella " + std::string(f.legacyName) + " in corso...");
    run.dialogProgress(0, 1);
    legacy::Table& source = form.TableBDE;
    const std::string fileName = f.file;
    // The legacy table name is the file name up to its first dot: "CLASSIF1.DB" gives "CLASSIF1",
    // and a name without a dot is used whole.
    const std::string legacyTable = fileName.substr(0, fileName.find('.'));
    // Declared before the open, so every later return closes the source and releases unused
    // connections; this includes a failed open and the exception path.
    struct Closing {
        legacy::Table& t;
        ~Closing() {
            t.close();
            legacy::releaseUnusedConnections();
        }
    } closing{source};
    if (!run.openLegacy(source, workFolder(form.Sessione, f.folder), f.file, legacyTable)) {
        run.stop();
        return false;
    }

    InsertWriter insert(f.table, {f.columns.begin(), f.columns.end()}, InsertOptions().laidOut(Layout::Compact));
    insert.bindTable(source);
    std::map<std::string, std::string> info8;
    long long total = 0, done = 0;
    try {
        // Only a column with Source::Lookup (Info8, in the FORNRA row) triggers reading the legacy
        // FORNITO.
        const bool withInfo8 = std::any_of(f.columns.begin(), f.columns.end(),
                                           [](const ColumnMap& c) { return c.source == Source::Lookup; });
        if (withInfo8) {
            if (!loadInfo8(form, run, info8)) {
                run.stop();
                return false;
            }
            // The lambda captures info8 by reference; the map lives until Riversa returns, so
            // every insert sees it loaded. A code FORNITO lacks gives an empty CAUSALERITENUTA.
            insert.setLookup([&info8](const std::string& code) {
                const auto it = info8.find(code);
                return it == info8.end() ? std::string() : it->second;
            });
        }
        total = source.recordCount();
        for (source.first(); !source.eof();) {
            // The cancel request is sampled before the record is written, so the current record is
            // still inserted and counted before the run stops.
            const bool cancel = run.cancelRequested();
            run.recordRead();
            // The first failed INSERT ends the transfer, returning false without finish.
            if (!run.execute(insert, insert.values(source))) return false;
            ++done;
            source.next();
            run.dialogProgress(done, total);
            if (cancel) {
                run.stop();
                return false;
            }
        }
    } catch (const legacy::Error& e) {
        run.stop("Errore nella lettura della tabella " + legacyTable + ": " + e.what());
        form.ui().error("Elaborazione fallita");
        return false;
    }

    // done counts only the inserted rows, so a cancelled run or a failed INSERT never reaches this
    // line.
    form.logAppend("Riversamento dati " + table + " completato: importati " + std::to_string(done) + " record.");
    form.logAppend("");
    // Returns the result of finish, so a failing commit still reports false.
    return run.finish();
}

}  // namespace

void registerCodeTableCommands(TFormImport& form) {
    auto& c = form.controls();
    c.addLabel("Label14", kTablesNote, "TabSheet3");
    // Each callback captures the form and a reference into the static families() vector, so the
    // Family outlives the button; the click discards the bool that Riversa returns.
    for (const Family& f : families()) c.addButton(f.button, f.caption, "TabSheet3", [&form, &f] { Riversa(form, f); });
}

}  // namespace brivona::importbde
