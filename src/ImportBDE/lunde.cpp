/*
 * Builds a catalogue from a CSV of articles in three commands: models into CLASSIFICAZIONE3,
 * variants into CLASSIFICAZIONE4, and articles into ANAMAG with one row per size of the STD41_1/2
 * grid. Each command opens a CsvRun on the host. It then hands walk a callback that receives the
 * Article readArticle parses from each data line and answers false to stop. Variants are looked up
 * through their model and articles through both, so rows from the earlier commands must exist for
 * the later ones. Look-ups go through first, which keeps "not found" apart from a failed
 * statement.
 */
#include "ImportBDE/lunde.h"

#include <memory>
#include <set>
#include <utility>

#include "contract/column_map.h"
#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "ImportBDE/partner_csv.h"
#include "common/delimited_text.h"
#include "common/text.h"
#include "services/data_modules.h"

namespace brivona::importbde::lunde {
using namespace brivona::contract;

namespace {

// The grid code both selects the sizes in TAGLIEOPERATIVE and is written as CLASSIFICAZIONE5 of
// every article.
constexpr const char* kGrid = "STD41_1/2";
constexpr size_t kTitleLength = 15;

const std::string kModel = "SELECT CODICE FROM CLASSIFICAZIONE3 WHERE DESCRIZIONE=? AND CODICECOLLEGAMENTO=?";
const std::string kVariantCount =
    "SELECT COALESCE(COUNT(*),0) TOT FROM CLASSIFICAZIONE4 WHERE DESCRIZIONE1=? AND CODICECOLLEGAMENTO=?";
const std::string kVariant = "SELECT DESCRIZIONE FROM CLASSIFICAZIONE4 WHERE DESCRIZIONE1=? AND CODICECOLLEGAMENTO=?";

// Characters [from, from + count) of a text, by characters (from 0).
std::string middle(std::string_view s, size_t from, size_t count) {
    // Counts characters, not bytes: the first `from` characters are read only to learn their byte
    // length, then `count` characters are taken after them.
    const std::string head = utf8Left(s, from);
    return utf8Left(s.substr(head.size()), count);
}

fb::Param key(const std::string& text) { return sqlValue(ValueForm::Key, text); }
fb::Param freeText(const std::string& text) { return sqlValue(ValueForm::KeyAccented, text); }

// The next code of a classification: the highest numeric code + 1, 1 for a
// table without one. Codes are text; the highest is taken by value.
long long nextCode(CsvRun& run, const std::string& table) {
    // Only codes of 1 to 9 digits take part, so the cast cannot fail on text codes. With codes
    // "7", "12" and "A3" the highest by value is 12 (text order would give "7"), and the result is
    // 13. With no numeric code MAX is NULL, and the result is 1.
    fb::Statement& st = run.statement("SELECT MAX(CAST(CODICE AS INTEGER)) M FROM " + table +
                                      " WHERE CODICE SIMILAR TO '[0-9]{1,9}'");
    st.execute({});
    const long long highest = st.next() && !st.isNull(0) ? st.asInt64(0) : 0;
    st.close();
    return highest + 1;
}

enum class Found { Row, None, Failed };

// The first column of the first row of a look-up. A lost database ends the run.
Found first(CsvRun& run, const std::string& sql, const fb::Params& params, std::string& out) {
    try {
        fb::Statement& st = run.statement(sql);
        st.execute(params);
        const bool row = st.next();
        if (row) out = st.asString(0);
        st.close();
        return row ? Found::Row : Found::None;
    } catch (const fb::Error& e) {
        // A non-fatal error becomes Failed so the caller can skip just the line; a fatal one
        // abandons the run and is rethrown.
        if (e.isFatal()) {
            run.abandon();
            throw;
        }
        return Found::Failed;
    }
}

void logAll(RunHost& host, const std::vector<std::string>& lines) {
    for (const auto& l : lines) host.logAppend(l);
}

// A failed statement: the command's line, the statement, the database's reason.
void logFailed(RunHost& host, const std::string& heading, const std::vector<std::string>& lines,
               const std::string& error) {
    host.logAppend(heading);
    logAll(host, lines);
    if (!error.empty()) host.logAppend("Errore del database: " + error);
}

// Ends a run that cannot start or go on: the line in the log, the error box.
void stop(CsvRun& run, RunHost& host, const std::string& message) {
    run.abandon();
    host.logAppend(message);
    host.ui().error(message);
}

// Walks the lines of the file after the first one; `each` gets the article
// of every line that is not blank and answers false to stop. A line that
// cannot be read is logged and skipped. False when the file cannot be read
// or `each` stopped.
template <class Each>
bool walk(CsvRun& run, RunHost& host, const std::string& path, Each each) {
    if (trim(path).empty()) {
        stop(run, host, "Nessun file csv scelto: premere prima \"File csv\"");
        return false;
    }
    try {
        DelimitedTextReader file(path);
        file.next();  // the column header
        while (file.next()) {
            // Readable blank lines are skipped without counting as read; an unreadable line counts
            // as read and as rejected, and the walk goes on.
            if (file.readable() && file.blank()) continue;
            run.recordRead();
            run.progress(file.bytesRead(), file.fileSize());
            // Events are processed on every line, so the window can show progress and respond
            // during a long file.
            host.ui().processEvents();
            if (!file.readable()) {
                host.logAppend(file.problem() + ": riga saltata");
                run.recordRejected();
                continue;
            }
            if (!each(readArticle(file.field(1), file.field(2), file.field(3), file.field(4), file.field(6))))
                return false;
        }
    } catch (const DelimitedTextError& e) {
        stop(run, host, e.what());
        return false;
    }
    return true;
}

// The model of an article, looked up by name and season class.
Found modelOf(CsvRun& run, const Article& a, std::string& model, fb::Params& query) {
    // The parameters are returned through query as well, so a caller can log the look-up exactly
    // as it ran.
    query = {key(a.modelName), key(a.seasonClass)};
    return first(run, kModel, query, model);
}

std::string fourDigits(long long n) {
    // 7 gives "0007"; a number of four or more digits stays as it is.
    std::string s = std::to_string(n);
    while (s.size() < 4) s = "0" + s;
    return s;
}

}  // namespace

Article readArticle(std::string_view f1, std::string_view f2, std::string_view f3, std::string_view f4,
                    std::string_view f6) {
    struct Marker {
        std::string_view text;
        const char* seasonClass;
        size_t variantFrom;  // from the marker's start
    };
    // Markers are tried in this order and the first one found wins. variantFrom is the marker's
    // length plus one, so the variant starts one character after the marker.
    static constexpr Marker kMarkers[] = {{"-SS15", "9", 6}, {"-I14", "8", 5}, {"-VNTG", "13", 6}};

    Article a;
    a.code = std::string(f1);
    a.description = std::string(f3);
    const bool footwear = toLower(f6).find("scarpe") != std::string::npos;
    size_t at = std::string::npos, variantFrom = 0;
    for (const auto& m : kMarkers) {
        at = a.code.find(m.text);
        if (at != std::string::npos) {
            a.seasonClass = m.seasonClass;
            variantFrom = m.variantFrom;
            break;
        }
    }
    // A code without a marker gets class 7 when field 6 contains "scarpe" in any case; otherwise
    // the class stays empty, and the commands reject the line.
    if (a.seasonClass.empty() && footwear) a.seasonClass = "7";
    a.modelName = middle(a.code, 1, 3) + toUpper(f2);

    // Worked example: code "A123RED-SS15-01" finds "-SS15" at 7. That gives class "9", variant
    // "01" from position 13, and colour "RED" from characters 4 to 6. The model name is "123"
    // followed by field 2 in upper case.
    std::string variant = at != std::string::npos && at + variantFrom < a.code.size()
                              ? a.code.substr(at + variantFrom)
                              : std::string();
    // Field 4 is added only when the code gave a variant or the article is footwear. A footwear
    // line without a marker therefore has just field 4 as its variant, cut to 40 characters.
    if (!variant.empty() || footwear) variant = trim(utf8Left(variant + " " + std::string(f4), 40));
    a.variant = apostrophesToAcute(variant);
    // A marker at position 4 or earlier leaves the colour empty.
    if (at != std::string::npos && at > 4) a.colour = a.code.substr(4, at - 4);
    return a;
}

Season season(const std::string& seasonClass) {
    // Each season class maps to the prefix of the article code and to the value written as
    // CLASSIFICAZIONE2; an unknown class gives an empty Season.
    if (seasonClass == "9") return {"PEE0", "EE"};
    if (seasonClass == "8") return {"AID0", "ID"};
    if (seasonClass == "13") return {"VNTG", "VN"};
    if (seasonClass == "7") return {"PED0", "ED"};
    return {};
}

void chooseFile(TFormImport& form) {
    const auto path = form.ui().chooseFile("Apri", kCsvFileFilter);
    if (path) form.controls().setText("EditCSVLunde", *path);
}

void deriveModels(RunHost& host, const std::string& path) {
    CsvRun run(host);
    // The next code is read once, then counted up locally for each line.
    long long next = nextCode(run, "CLASSIFICAZIONE3");
    std::set<std::pair<std::string, std::string>> created;
    const std::string insert =
        "INSERT INTO CLASSIFICAZIONE3(CODICE,DESCRIZIONE,DESCRIZIONE1,CODICECOLLEGAMENTO) VALUES(?,?,?,?)";
    const bool whole = walk(run, host, path, [&](const Article& a) {
        if (a.seasonClass.empty()) {
            host.logAppend("Modello non riconosciuto per l'articolo " + a.code);
            run.recordRejected();
            return true;
        }
        // A model and season pair created earlier in this run is not inserted again. A pair whose
        // insert failed is not recorded, so a later line with the same pair tries again.
        if (created.count({a.modelName, a.seasonClass})) return true;
        const fb::Params values = {key(std::to_string(next)), key(a.modelName), freeText(utf8Left(a.description, 40)),
                                   key(a.seasonClass)};
        std::vector<std::string> lines;
        std::string error;
        if (run.execute(insert, values, lines, error))
            created.insert({a.modelName, a.seasonClass});
        else
            logFailed(host, "Impossibile aggiungere nuovo modello", lines, error);
        // The code advances after every attempt, failed or not, so the next line never reuses a
        // code just tried.
        ++next;
        return true;
    });
    if (whole) run.finish("Operazione completata");
}

void deriveVariants(RunHost& host, const std::string& path) {
    CsvRun run(host);
    long long next = nextCode(run, "CLASSIFICAZIONE4");
    const std::string insert =
        "INSERT INTO CLASSIFICAZIONE4(CODICE,DESCRIZIONE,DESCRIZIONE1,CODICECOLLEGAMENTO) VALUES(?,?,?,?)";
    const bool whole = walk(run, host, path, [&](const Article& a) {
        auto leftOut = [&](const std::vector<std::string>& lines) {
            logAll(host, lines);
            run.recordRejected();
            return true;
        };
        if (a.variant.empty() || a.seasonClass.empty())
            return leftOut({"Variante non riconosciuto per l'articolo " + a.code});
        std::string model;
        fb::Params query;
        switch (modelOf(run, a, model, query)) {
            case Found::Row: break;
            case Found::None: {
                std::vector<std::string> lines = {"Impossibile trovare modello per l'articolo " + a.code};
                for (const auto& l : run.lines(kModel, query)) lines.push_back(l);
                lines.push_back("Impossibile aggiungere nuova variante");
                return leftOut(lines);
            }
            case Found::Failed: return leftOut({"Impossibile aggiungere nuova variante"});
        }
        std::string count;
        if (first(run, kVariantCount, {key(a.variant), key(model)}, count) != Found::Row)
            return leftOut({"Impossibile aggiungere nuova variante"});
        // A variant already present for this model is left alone and not counted as rejected.
        if (count != "0") return true;

        // DESCRIZIONE holds the same number on four digits (7 gives "0007"). That is the value
        // kVariant reads back as the variant code for the article code.
        const fb::Params values = {key(std::to_string(next)), key(fourDigits(next)), key(a.variant), key(model)};
        std::vector<std::string> lines;
        std::string error;
        if (!run.execute(insert, values, lines, error))
            logFailed(host, "Impossibile aggiungere nuovo modello da articolo " + a.code, lines, error);
        ++next;
        return true;
    });
    if (whole) run.finish("Operazione completata");
}

void deriveArticles(RunHost& host, const std::string& path, const std::string& title) {
    CsvRun run(host);
    std::vector<std::string> sizes;
    try {
        // Sizes come in NRIGA order, which is also the order in which each line's ANAMAG rows are
        // written.
        fb::Statement& grid = run.statement("SELECT DESCRIZIONE2 FROM TAGLIEOPERATIVE WHERE CODICE=? ORDER BY NRIGA");
        grid.execute({std::string(kGrid)});
        while (grid.next()) sizes.push_back(grid.asString(0));
        grid.close();
    } catch (const fb::Error& e) {
        if (e.isFatal()) throw;
        stop(run, host, "Impossibile leggere la griglia taglie " + std::string(kGrid) + " da TAGLIEOPERATIVE: " + e.text());
        return;
    }
    // With no sizes no article could be written, so the run stops before the file is read.
    if (sizes.empty()) {
        stop(run, host,
             "La griglia taglie " + std::string(kGrid) + " non è presente in TAGLIEOPERATIVE: nessun articolo creato");
        return;
    }
    std::unique_ptr<TDataModuleDocF> services;
    try {
        // The document services are built per run on the run's session; their warehouse module
        // draws the third codes below.
        services = std::make_unique<TDataModuleDocF>(run.session());
    } catch (const std::exception& e) {
        stop(run, host, std::string("Impossibile avviare i servizi documenti: ") + e.what());
        return;
    }
    TDataModuleMagF& warehouse = services->DataModuleMag();

    // The Supplied columns take, in this order, the nine values passed to articles.values below:
    // CODICE, ESTENSIONE, CODICE3, DESCRIZIONE1, CLASSIFICAZIONE2, 3 and 4, INFO1 and
    // CODICEPRECEDENTE. The two lists must change together.
    InsertWriter articles(
        "ANAMAG",
        {
            ColumnMap("ID", Source::Generator, ValueForm::Key, "IDANAMAGCOUNTER"),
            ColumnMap("CODICE", Source::Supplied, ValueForm::Key),
            ColumnMap("ESTENSIONE", Source::Supplied, ValueForm::Key),
            ColumnMap("CODICE3", Source::Supplied, ValueForm::Key),
            ColumnMap("DESCRIZIONE1", Source::Supplied, ValueForm::KeyAccented),
            ColumnMap("CLASSIFICAZIONE1", Source::Constant, ValueForm::Key, "ST"),
            ColumnMap("CLASSIFICAZIONE2", Source::Supplied, ValueForm::Key),
            ColumnMap("CLASSIFICAZIONE3", Source::Supplied, ValueForm::Key),
            ColumnMap("CLASSIFICAZIONE4", Source::Supplied, ValueForm::Key),
            ColumnMap("CLASSIFICAZIONE5", Source::Constant, ValueForm::Key, kGrid),
            ColumnMap("INFO1", Source::Supplied, ValueForm::Key),
            ColumnMap("CODICEPRECEDENTE", Source::Supplied, ValueForm::Key),
            ColumnMap("DATACREAZIONE", Source::Literal, ValueForm::Key, "'NOW'"),
            ColumnMap("DATAULTIMAMODIFICA", Source::Literal, ValueForm::Key, "'NOW'"),
        });
    const std::string importTitle = utf8Left(title, kTitleLength);

    const bool whole = walk(run, host, path, [&](const Article& a) {
        auto leftOut = [&](const std::vector<std::string>& lines) {
            logAll(host, lines);
            run.recordRejected();
            return true;
        };
        if (a.variant.empty() || a.seasonClass.empty())
            return leftOut({"Variante non riconosciuto per l'articolo " + a.code});
        std::string model;
        fb::Params query;
        switch (modelOf(run, a, model, query)) {
            case Found::Row: break;
            case Found::None: {
                std::vector<std::string> lines = {"Impossibile trovare modello per l'articolo " + a.code,
                                                  "Impossibile trovar variante"};
                for (const auto& l : run.lines(kVariant, {key(a.variant), key(model)})) lines.push_back(l);
                return leftOut(lines);
            }
            case Found::Failed: return leftOut({"Impossibile aggiungere nuova variante"});
        }
        std::string variantCode;
        const fb::Params variantQuery = {key(a.variant), key(model)};
        switch (first(run, kVariant, variantQuery, variantCode)) {
            case Found::Row: break;
            case Found::None: return leftOut({"Impossibile trovare variante " + a.variant});
            case Found::Failed: {
                std::vector<std::string> lines = {"Impossibile trovar variante"};
                for (const auto& l : run.lines(kVariant, variantQuery)) lines.push_back(l);
                return leftOut(lines);
            }
        }

        // Class "9", model "123ABC" and variant code "0007" give "STDPEE0123ABC0007".
        const Season s = season(a.seasonClass);
        const std::string code = "STD" + s.prefix + a.modelName + variantCode;
        // Every line starts without a third code: one that cannot be made is
        // left empty, never taken from the line before.
        std::string code3;
        try {
            // The difference between the registered-code counts before and after the draw is added
            // to the rows the run has written.
            const long long registered = warehouse.CodiciRegistrati();
            if (auto generated = warehouse.GeneraCodice3RandomDaCodice1(code)) code3 = *generated;
            // A code drawn is a RANDOMCODE row written (and committed at once).
            run.countWritten(warehouse.CodiciRegistrati() - registered);
        } catch (const fb::Error& e) {
            if (e.isFatal()) {
                run.abandon();
                throw;
            }
            // A non-fatal database error or exhausted codes skip only this line; a fatal error
            // abandons the run.
            return leftOut({"Impossibile generare il terzo codice per l'articolo " + a.code + ": " + e.text()});
        } catch (const CodiciEsauritiError& e) {
            return leftOut({"Impossibile generare il terzo codice per l'articolo " + a.code + ": " + e.what()});
        }
        // Cut to 50 characters; the trim drops the leading blank left by an empty colour.
        const std::string description = trim(utf8Left(a.colour + " " + a.description + " " + a.variant, 50));

        bool wrote = false;
        const long long rejectedBefore = run.summary().rejected;
        // One ANAMAG row per size, with the size as ESTENSIONE. A refused size is logged, and the
        // remaining sizes are still tried.
        for (const auto& size : sizes) {
            const fb::Params& values = articles.values(
                {code, size, code3, description, s.code, a.modelName, variantCode, importTitle, a.code});
            std::vector<std::string> lines;
            std::string error;
            if (run.execute(articles, values, lines, error))
                wrote = true;
            else
                logFailed(host, "Impossibile aggiungere nuovo articolo in anamag ", lines, error);
        }
        // A line whose sizes the database refused is one rejected record.
        run.rejectedOnce(rejectedBefore);
        // The articles of a line are committed together: a run that stops
        // keeps those of the lines already done.
        return !wrote || run.commitSoFar();
    });
    // finish runs only when the walk reached the end of the file; a walk that stopped leaves the
    // run unfinished.
    if (whole) run.finish("Operazione completata");
}

}  // namespace brivona::importbde::lunde
