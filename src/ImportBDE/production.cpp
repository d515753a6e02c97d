// "Pagina 3": the production data of a company. Nine commands, one routine:
// each empties its target, copies its source into it and, where the target
// has one, sets its generator to the highest copied key plus one. What
// differs from one command to the next is a row of targets(): the button and
// its note, the target and its statement, the columns with the source field
// and value form of each, the source (a legacy table, or a kit table of the
// company database of the same structure on connection 3, parameter
// "Directory listino PX"), the generator and its key, and the detail table
// a header carries along (the production history).
//
// The reset, the opening of the source and the generator step are essential:
// when one fails the whole command is rolled back at once and says so
// (ResetCopyImport). A refused row is logged and the copy goes on.
#include <optional>
#include <string>
#include <vector>

#include "contract/column_map.h"
#include "ImportBDE/commands.h"
#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "contract/statement_cursor.h"
#include "legacy/legacy.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

constexpr auto A = ValueForm::FreeText;       // apostrophes turned into "´"; NULL when empty
constexpr auto T = ValueForm::Text;           // as read; NULL when empty
constexpr auto K = ValueForm::Key;            // as read, always
constexpr auto N = ValueForm::NumberDot;      // "," turned into "."; NULL when empty
constexpr auto D = ValueForm::DateMonthFirst; // mm/dd/yyyy; NULL when empty
constexpr auto E = ValueForm::ExtensionCode;  // free text, "0" when empty

// A column and the source field it takes (by default the column's own name;
// legacy field names are matched whatever their case).
ColumnMap col(const char* column, ValueForm form, const char* field = "") {
    return ColumnMap(column, Source::Field, form, field);
}

// The detail rows a header carries along: a legacy table limited, on its
// primary index, to the header's code.
struct Detail {
    const char* folder;
    const char* name;
    const char* headerField;  // the header's field whose value is the range
    const char* table;
    const char* head;
    ColumnMaps columns;
};

struct Target {
    const char* button;
    const char* caption;
    const char* note;
    bool kitGroup;        // in the group "Import per kit"
    const char* table;    // target, and kit source of the same name
    const char* head;     // the statement up to its first value
    const char* folder;   // legacy folder under "DirectoryDiLavoro"; nullptr: kit table on connection 3
    const char* name;     // legacy table (file name + ".DB"); kit tables: the column they are read in order of
    ColumnMaps columns;
    const char* generator;  // nullptr: no generator step
    const char* key;
    std::optional<Detail> detail;
};

const std::vector<Target>& targets() {
    static const std::vector<Target> t = {
        {"ButtonImportDISTLAV", "Import DISTLAV", "Verrà azzerata la tabella DISTLAV e relativo generatore", false,
         "DISTLAV",
         "INSERT INTO DISTLAV (ID,CODICEARTICOLO,\nESTENSIONECODICE,SEQUENZA,CODICELAVORAZIONE,\n"
         "NOTE,UTENSILI,CHECKFINE) VALUES(",
         "ANAMAG\\DISTLAV", "DISTLAV",
         {col("ID", A, "CodiceInterno"), col("CODICEARTICOLO", A, "CodiceArticolo"), col("ESTENSIONECODICE", A),
          col("SEQUENZA", A), col("CODICELAVORAZIONE", A), col("NOTE", A), col("UTENSILI", A), col("CHECKFINE", A)},
         "IDDISTLAVCOUNTER", "ID", std::nullopt},
        {"ButtonImportDISTART", "Import DISTART", "Verrà azzerata la tabella DISTART", false, "DISTART",
         "INSERT INTO DISTART (IDDISTLAV,SEQUENZA,\nCODICECOMPONENTE,ESTENSIONECODICECOMP,QUANTITA) VALUES(",
         "ANAMAG\\DISTLAV\\DISTART", "DISTART",
         {col("IDDISTLAV", A, "CodiceLavorazione"), col("SEQUENZA", A), col("CODICECOMPONENTE", A),
          col("ESTENSIONECODICECOMP", A), col("QUANTITA", N)},
         nullptr, nullptr, std::nullopt},
        {"ButtonImportLAVORAZ", "Import LAVORAZ", "Verrà azzerata la tabella LAVORAZ e relativo generatore", false,
         "LAVORAZ", "INSERT INTO LAVORAZ (CODICE,DESCRIZIONE,\nCENTRODICOSTO) VALUES(", "INITAB\\LAVORAZ", "LAVORAZ",
         {col("CODICE", A), col("DESCRIZIONE", A), col("CENTRODICOSTO", A, "CentroDiCosto")}, "CODICELAVORAZCOUNTER",
         "CODICE", std::nullopt},
        {"ButtonImportCDCOSTO", "Import CDCOSTO", "Verrà azzerata la tabella CDCOSTO e relativo generatore", false,
         "CDCOSTO", "INSERT INTO CDCOSTO (CODICE,DESCRIZIONE) VALUES(", "INITAB\\CDCOSTO", "CDCOSTO",
         {col("CODICE", A), col("DESCRIZIONE", A)}, "CODICECDCOSTOCOUNTER", "CODICE", std::nullopt},
        {"ButtonImportDISTINT", "Import DISTINT", "Verrà azzerata la tabella DISTINT", false, "DISTINT",
         "INSERT INTO DISTINT (CODICEARTICOLO,ESTENSIONECODICE,NRIGA,\n"
         "CODICECOMPONENTE,ESTENSIONECODICECOMP,QUANTITACOMPONENTE,DESCRIZIONECOMPONENTE,PREZZO) VALUES(",
         "ANAMAG\\DISTINT", "DISTINT",
         {col("CODICEARTICOLO", A), col("ESTENSIONECODICE", E), col("NRIGA", A, "NRiga"), col("CODICECOMPONENTE", A),
          col("ESTENSIONECODICECOMP", A), col("QUANTITACOMPONENTE", N), col("DESCRIZIONECOMPONENTE", A),
          col("PREZZO", N)},
         nullptr, nullptr, std::nullopt},
        {"ButtonImportAnaSerMag", "Import ANASERMAG", "Verrà azzerata la tabella ANASERMAG e relativo generatore", true,
         "ANASERMAG",
         "INSERT INTO ANASERMAG(CODICESERIALE,\nCODICEARTICOLO,ESTENSIONECODICE,STATUS,\n"
         "TIPOCREAZIONE,DATACREAZIONE,TIPOARTICOLO,\nPRESENTE,CODICEKIT,PREZZOACQUISTO,\n"
         "CODICEELABCREAZ,CODICEELABSCAR,RIFLCREAZIONE,\nRIFLSCARICAMENTO) VALUES(",
         nullptr, "CODICESERIALE",
         {col("CODICESERIALE", K), col("CODICEARTICOLO", A), col("ESTENSIONECODICE", A), col("STATUS", T),
          col("TIPOCREAZIONE", A), col("DATACREAZIONE", D), col("TIPOARTICOLO", T), col("PRESENTE", T),
          col("CODICEKIT", A), col("PREZZOACQUISTO", N), col("CODICEELABCREAZ", T), col("CODICEELABSCAR", T),
          col("RIFLCREAZIONE", T), col("RIFLSCARICAMENTO", T)},
         "CODICEANASERMAGCOUNTER", "CODICESERIALE", std::nullopt},
        {"ButtonImportMovSerMag", "Import MOVSERMAG", "Verrà azzerata la tabella MOVSERMAG e relativo generatore", true,
         "MOVSERMAG",
         "INSERT INTO MOVSERMAG(CODICEMOVIMENTO,\nCODICESERIALE,CAUSALE,DATA,NOMEOPERAZIONE,\n"
         "CODICEPERSONA,IMPORTO,CODMOVAGGREGATO) VALUES(",
         nullptr, "CODICEMOVIMENTO",
         {col("CODICEMOVIMENTO", K), col("CODICESERIALE", T), col("CAUSALE", T), col("DATA", D),
          col("NOMEOPERAZIONE", T), col("CODICEPERSONA", T), col("IMPORTO", N), col("CODMOVAGGREGATO", T)},
         "CODICEMOVSERMAGCOUNTER", "CODICEMOVIMENTO", std::nullopt},
        {"ButtonImportStoKit", "Import STOKIT", "Verrà azzerata la tabella STOKIT e relativo generatore", true, "STOKIT",
         "INSERT INTO STOKIT(CODICE,DATA,TIPO,DATASERGIAC,\nSTATUS,TOTCOMPCREATI,TOTKITCREATI,\n"
         "TOTCOMPMOVIMENTATI,CORREGGIIMPORTI) VALUES(",
         nullptr, "CODICE",
         {col("CODICE", K), col("DATA", D), col("TIPO", T), col("DATASERGIAC", D), col("STATUS", T),
          col("TOTCOMPCREATI", T), col("TOTKITCREATI", T), col("TOTCOMPMOVIMENTATI", T), col("CORREGGIIMPORTI", T)},
         "CODICESTOKITCOUNTER", "CODICE", std::nullopt},
        // The quantities of the rows are written as the numbers they are,
        // whatever the decimal separator of the moment.
        {"ButtonImportStoProduz", "Import STOPRODUZ",
         "Verrà azzerata la tabella STOPRODUZ e relativo generatore.\n"
         "Verrà azzerata anche la tabella RSTOPRODUZ e reimportata.",
         true, "STOPRODUZ", "INSERT INTO STOPRODUZ(CODICE,DATA,TITOLO,STATUS)\nVALUES(", "STOPRODUZ", "STOPRODUZ",
         {col("CODICE", K), col("DATA", D), col("TITOLO", A), col("STATUS", T)}, "CODICESTOPRODUZCOUNTER", "CODICE",
         Detail{"STOPRODUZ\\RSTOPRODUZ", "RSTOPRODUZ", "Codice", "RSTOPRODUZ",
                "INSERT INTO RSTOPRODUZ(CODICEPRODUZ,NRIGA,\nARTICOLO,ESTENSIONE,QUANTITARICHIESTA,\n"
                "QUANTITAPRODOTTA) VALUES(",
                {col("CODICEPRODUZ", K), col("NRIGA", K), col("ARTICOLO", A), col("ESTENSIONE", T),
                 col("QUANTITARICHIESTA", N), col("QUANTITAPRODOTTA", N)}}},
    };
    return t;
}

// Closes the legacy readers of a command on every way out.
struct ClosingReaders {
    std::vector<legacy::Table*> tables;
    ~ClosingReaders() {
        for (auto* t : tables) t->close();
        legacy::releaseUnusedConnections();
    }
};

// Ends the read of the kit source on connection 3 (nothing was written there).
struct EndingRead {
    fb::Transaction& tr;
    ~EndingRead() {
        try {
            if (tr.active()) tr.commit();
        } catch (const fb::Error&) {
        }
    }
};

// One record through `writer`: a value that cannot be read is logged with
// the statement like a refused row.
void copyRecord(ResetCopyImport& run, InsertWriter& writer, legacy::Cursor& record) {
    run.recordRead();
    std::string readingError;
    const fb::Params& values = writer.values(record, {}, &readingError);
    if (readingError.empty()) {
        run.row(writer, values);
        return;
    }
    run.host().logAppend("Errore interno: " + readingError);
    run.recordRejected();
}

// The generator step: the highest copied key plus one.
bool setGenerator(ResetCopyImport& run, const Target& t) {
    if (!t.generator) return true;
    const std::string table = t.table, key = t.key, generator = t.generator;
    const auto next = run.essentialNumber("SELECT (COALESCE(MAX(" + key + "),0)+1) TOT FROM " + table);
    return next && run.essential("SET GENERATOR " + generator + " TO " + std::to_string(*next));
}

InsertOptions optionsOf(const char* head) { return InsertOptions().withHead(head).onMissing(MissingField::Stop); }

// A legacy table copied into its target, a header with its detail rows.
void copyLegacy(TFormImport& form, const Target& t) {
    ResetCopyImport run(form);
    TTabXForm& s = form.Sessione;
    ClosingReaders closing{{&form.TableBDE, &form.TableBDE2}};
    legacy::Table& source = form.TableBDE;
    legacy::Table& detail = form.TableBDE2;
    const std::string name = t.name;

    if (t.detail) {
        // The production history opens both tables before it empties anything.
        if (!run.openLegacy(source, legacyFolder(s, t.folder), name + ".DB", name) ||
            !run.openLegacy(detail, legacyFolder(s, t.detail->folder), std::string(t.detail->name) + ".DB",
                            t.detail->name)) {
            run.fail({});
            return;
        }
        if (!run.essential("DELETE FROM " + std::string(t.table))) return;
        if (!run.essential("DELETE FROM " + std::string(t.detail->table))) return;
    } else {
        if (!run.essential("DELETE FROM " + std::string(t.table))) return;
        if (!run.openLegacy(source, legacyFolder(s, t.folder), name + ".DB", name)) {
            run.fail({});
            return;
        }
    }

    InsertWriter writer(t.table, t.columns, optionsOf(t.head));
    if (!writer.bindTable(source, form, name)) return run.abandon();
    std::optional<InsertWriter> rows;
    int headerCode = -1;
    if (t.detail) {
        rows.emplace(t.detail->table, t.detail->columns, optionsOf(t.detail->head));
        if (!rows->bindTable(detail, form, t.detail->name)) return run.abandon();
        std::vector<int> index;
        if (!findFields(form, source, name, {t.detail->headerField}, index)) return run.abandon();
        headerCode = index[0];
    }

    try {
        const long long total = source.recordCount();
        long long done = 0;
        for (source.first(); !source.eof(); source.next()) {
            if (t.detail) run.progress(done, total);
            copyRecord(run, writer, source);
            if (t.detail) {
                detail.setRange({legacy::Value(source.text(headerCode))});
                for (detail.first(); !detail.eof(); detail.next()) copyRecord(run, *rows, detail);
            }
            ++done;
            if (!t.detail) run.progress(done, total);
        }
    } catch (const legacy::Error& e) {
        run.fail("Errore nella lettura della tabella " + name + ": " + e.what());
        return;
    }
    if (!setGenerator(run, t)) return;
    run.finish();
}

// A kit table of connection 3 copied into the company database.
void copyKitTable(TFormImport& form, const Target& t) {
    TTabXForm& s = form.Sessione;
    if (!s.IBDatabase3.connected()) {
        form.ui().error("Archivio di origine dei kit non aperto: impostare il parametro \"Directory listino PX\" nel "
                        "brivouser.");
        return;
    }
    if (s.IBTransaction3.active()) s.IBTransaction3.commit();  // a fresh snapshot of the source
    ResetCopyImport run(form);
    const std::string table = t.table;
    if (!run.essential("DELETE FROM " + table)) return;
    EndingRead ending{s.IBTransaction3};
    try {
        long long total = 0;
        {
            fb::Statement count(s.IBTransaction3, "SELECT COUNT(*) AS TOT FROM " + table);
            count.execute();
            if (count.next()) total = count.asInt64(0);
            count.close();
        }
        StatementCursor source(s.IBTransaction3, "SELECT * FROM " + table + " ORDER BY " + t.name);
        InsertWriter writer(t.table, t.columns, optionsOf(t.head));
        if (!writer.bindTable(source, form, table)) return run.abandon();
        long long done = 0;
        for (; !source.eof(); source.next()) {
            run.progress(++done, total);
            copyRecord(run, writer, source);
        }
        source.close();
    } catch (const fb::Error& e) {
        run.fail("Errore nella lettura della tabella " + table + " di origine: " + e.text());
        return;
    }
    if (!setGenerator(run, t)) return;
    run.finish();
}

void copy(TFormImport& form, const Target& t) {
    if (t.folder)
        copyLegacy(form, t);
    else
        copyKitTable(form, t);
}

}  // namespace

void registerProductionCommands(TFormImport& form) {
    auto& c = form.controls();
    for (const Target& t : targets()) {
        const std::string button = t.button;
        c.addButton(button, t.caption, t.kitGroup ? "GroupImportKit" : "TabSheet4", [&form, &t] { copy(form, t); });
        c.addLabel("Label" + button.substr(6), t.note, beside(button));
    }
}

}  // namespace brivona::importbde
