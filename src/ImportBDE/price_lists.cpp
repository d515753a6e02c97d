// "Listone" of "Pagina 1": the supplier price list kept in the price-list
// archive (connection 2, parameter "Directory listino"). "Import Listone"
// merges the PX price list (connection 3, "Directory listino PX") into it,
// "Import Listone PX" copies the legacy LISTINO.DB into it, "Azzera Listone"
// empties it. Both imports are tolerant imports that write on connection 2
// and commit its transaction.
//
// An entry is identified by CODICE and CODICEFORN. The merge looks an entry
// up, updates it and inserts it with the same key values (the free-text form
// of the source codes, an empty code matching a NULL one), so running it
// again updates what the first run inserted instead of adding it twice.
#include <optional>
#include <string>
#include <vector>

#include "contract/column_map.h"
#include "ImportBDE/commands.h"
#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "contract/statement_cursor.h"
#include "common/text.h"
#include "legacy/legacy.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

constexpr auto A = ValueForm::FreeText;
// Numbers are bound as they are read: the column keeps the decimals its
// scale holds (PRLISTINO 12.3456, CAMBIO 1.123456).
constexpr auto N = ValueForm::NumberDot;
constexpr auto T = ValueForm::FreeTextTrimmed;

// The columns of LISTINO that the merge copies, by the source's column of
// the same name, in the order of the statement, with the form of each in a
// new entry and in the update of an entry already there. A new entry gets
// its texts trimmed; an update writes the notes, the infos and the
// classifications as they are read, and NULL for an empty description.
// CODICEART3 is written only when an entry is new: an entry already there
// keeps its own.
struct MergeColumn {
    const char* column;
    ValueForm onInsert;
    std::optional<ValueForm> onUpdate;
};
const std::vector<MergeColumn> kMergeColumns = {
    {"CODICEART2", A, A},
    {"CODICEART3", A, std::nullopt},
    {"DESCRIZIONE", ValueForm::KeyAccented, A},
    {"PRLISTINO", N, N},
    {"SCONTO1", N, N},
    {"SCONTO2", N, N},
    {"SCONTO3", N, N},
    {"PRACQNETTO", N, N},
    {"PERCONERI", N, N},
    {"NETPIUONER", N, N},
    {"PERCRICVEN", N, N},
    {"PREZZOVEN", N, N},
    {"NOTE", T, ValueForm::Text},
    {"INFO1", T, ValueForm::Text},
    {"INFO2", T, ValueForm::Text},
    {"INFO3", T, ValueForm::Text},
    {"INFO4", N, N},
    {"INFO5", N, N},
    {"INFO6", N, N},
    {"CLASSIFICAZIONE1", T, ValueForm::Text},
    {"CLASSIFICAZIONE2", T, ValueForm::Text},
    {"CLASSIFICAZIONE3", T, ValueForm::Text},
    {"CLASSIFICAZIONE4", T, ValueForm::Text},
    {"CLASSIFICAZIONE5", T, ValueForm::Text},
    {"CLASSIFICAZIONE6", A, ValueForm::Text},
};

const char* const kCountEntry =
    "SELECT COALESCE(COUNT(*),0) TOT FROM LISTINO WHERE COALESCE(CODICE,'')=? AND COALESCE(CODICEFORN,'')=? ";

// The price-list database `n` must be open; otherwise the parameter to set is
// named. A command starts on a fresh snapshot of it: every command ends its
// own work there, so what is still open is only a read of an earlier one.
bool connected(TFormImport& form, int n, const std::string& parameter) {
    if (form.Sessione.database(n).connected()) {
        fb::Transaction& tr = n == 2 ? form.Sessione.IBTransaction2 : form.Sessione.IBTransaction3;
        if (tr.active()) tr.commit();
        return true;
    }
    form.ui().error("Archivio listino non aperto: impostare il parametro \"" + parameter + "\" nel brivouser.");
    return false;
}

// The key value the look-up, the update and the insert all use for a code.
std::string keyValue(const std::string& text) { return SostituisciApici(text); }

void endRead(fb::Transaction& tr) {
    try {
        if (tr.active()) tr.commit();
    } catch (const fb::Error&) {
        // A read-only use: nothing to keep.
    }
}

// "Import Listone".
void mergePriceList(TFormImport& form) {
    if (!connected(form, 2, "Directory listino") || !connected(form, 3, "Directory listino PX")) return;
    fb::Transaction& source = form.Sessione.IBTransaction3;
    TolerantImport run(form, form.Sessione.IBTransaction2);

    ColumnMaps insert = {ColumnMap("ID", Source::Generator, ValueForm::Text, "CONTATOREIDLISTINO"),
                         ColumnMap("CODICE", Source::Field, A), ColumnMap("CODICEFORN", Source::Field, A)};
    ColumnMaps set;
    for (const auto& c : kMergeColumns) {
        insert.emplace_back(c.column, Source::Field, c.onInsert);
        if (c.onUpdate) set.emplace_back(c.column, Source::Field, *c.onUpdate);
    }
    insert[2].lineBreak = true;
    ColumnMaps where = {ColumnMap("CODICE", Source::Field, ValueForm::KeyAccented).nullAsEmpty(),
                        ColumnMap("CODICEFORN", Source::Field, ValueForm::KeyAccented).nullAsEmpty()};
    InsertWriter inserter("LISTINO", insert, InsertOptions().onMissing(MissingField::Stop));
    UpdateWriter updater("LISTINO", set, where, MissingField::Stop);

    try {
        long long total = 0;
        {
            fb::Statement count(source, "SELECT COUNT(*) FROM LISTINO");
            count.execute();
            if (count.next()) total = count.asInt64(0);
            count.close();
        }
        StatementCursor rows(source, "SELECT * FROM LISTINO");
        if (!inserter.bindTable(rows, form, "LISTINO") || !updater.bindTable(rows, form, "LISTINO")) {
            rows.close();
            endRead(source);
            return;
        }
        const int code = rows.fieldIndex("CODICE");
        const int supplier = rows.fieldIndex("CODICEFORN");
        long long done = 0;
        for (; !rows.eof(); rows.next()) {
            run.recordRead();
            fb::Statement& lookup = run.statement(kCountEntry);
            lookup.execute({keyValue(rows.text(code)), keyValue(rows.text(supplier))});
            const bool present = lookup.next() && lookup.asInt64(0) != 0;
            lookup.close();
            if (present)
                run.execute(updater, updater.values(rows));
            else
                run.execute(inserter, inserter.values(rows));
            run.progress(++done, total);
        }
        rows.close();
    } catch (const fb::Error& e) {
        run.abandon();
        form.logAppend("Errore sui listini: " + e.text());
        endRead(source);
        form.ui().error("Elaborazione fallita");
        return;
    }
    endRead(source);
    run.finish();
}

// "Import Listone PX": LISTINO.DB by field position.
void copyLegacyPriceList(TFormImport& form) {
    if (!connected(form, 2, "Directory listino")) return;
    TolerantImport run(form, form.Sessione.IBTransaction2);
    legacy::Table& table = form.TableBDE;
    if (!run.openLegacy(table, legacyFolder(form.Sessione, "LISTINO"), "LISTINO.DB", "LISTINO")) return;

    // Fields 0-2 codes, 3 and 4 the description, 5-16 prices and the
    // currency (numbers when the field is a floating-point one, trimmed text
    // otherwise), 17 the notes.
    auto numeric = [&](int p) {
        if (p >= table.fieldCount()) return false;
        const auto t = table.fieldInfo(p).type;
        return t == legacy::FieldType::Number || t == legacy::FieldType::Currency || t == legacy::FieldType::BCD;
    };
    ColumnMaps columns = {ColumnMap("ID", Source::Generator, ValueForm::Text, "CONTATOREIDLISTINO"),
                          ColumnMap("CODICE", Source::Position, A).at(0),
                          ColumnMap("CODICEFORN", Source::Position, A).at(1),
                          ColumnMap("CODICEART2", Source::Position, A).at(2),
                          ColumnMap("DESCRIZIONE", Source::Supplied, ValueForm::KeyAccented)};
    const char* const prices[] = {"PREZZOINVALUTA", "CODICEVALUTA", "CAMBIO",     "PRLISTINO",
                                  "SCONTO1",        "SCONTO2",      "SCONTO3",    "PRACQNETTO",
                                  "PERCONERI",      "NETPIUONER",   "PERCRICVEN", "PREZZOVEN"};
    for (int i = 0; i < 12; ++i)
        columns.push_back(ColumnMap(prices[i], Source::Position, numeric(5 + i) ? N : T).at(5 + i));
    columns.push_back(ColumnMap("NOTE", Source::Position, ValueForm::Text).at(17));
    InsertWriter writer("LISTINO", columns,
                        InsertOptions()
                            .withHead("INSERT INTO LISTINO (ID, CODICE, CODICEFORN, CODICEART2, \n"
                                      "DESCRIZIONE, PREZZOINVALUTA, CODICEVALUTA, CAMBIO, PRLISTINO, SCONTO1, "
                                      "SCONTO2, SCONTO3, PRACQNETTO, PERCONERI, NETPIUONER, PERCRICVEN, "
                                      "PREZZOVEN, NOTE\n) VALUES(")
                            .onMissing(MissingField::Stop));
    if (!writer.bindTable(table, form, "LISTINO")) return;

    const long long total = table.recordCount();
    long long done = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        // "<part 1> <part 2>", trimmed, apostrophes turned into "´", its first 50 characters.
        const std::string description = utf8Left(trim(table.text(3) + " " + table.text(4)), 50);
        run.executeRecord(writer, table, {description});
        run.progress(++done, total);
    }
    const long long added = run.summary().written;
    run.finish("Importazione completata: " + std::to_string(added) + " righe aggiunte al listino");
}

// "Azzera Listone".
void resetPriceList(TFormImport& form) {
    if (!connected(form, 2, "Directory listino")) return;
    TolerantImport run(form, form.Sessione.IBTransaction2);
    if (run.execute("DELETE FROM LISTINO", {}))
        run.finish("Azzeramento completato");
    else
        form.ui().error("Elaborazione fallita");
}

}  // namespace

void registerPriceListCommands(TFormImport& form) {
    auto& c = form.controls();
    c.addButton("ButtonImpListone", "Import Listone", "TabSheet1", [&form] { mergePriceList(form); });
    c.addButton("ButtonImportListonePX", "Import Listone PX", "TabSheet1", [&form] { copyLegacyPriceList(form); });
    c.addButton("ButtonAzzListino", "Azzera Listone", "TabSheet1", [&form] { resetPriceList(form); });
}

}  // namespace brivona::importbde
