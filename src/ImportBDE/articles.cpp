#include "ImportBDE/articles.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "contract/value_forms.h"
#include "common/format.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

// The packaging and delivery attributes of the Mirtel article master, in the
// order their tags follow the note.
constexpr std::array<std::string_view, 13> kMirtelTags = {
    "PzPerImballo",      "NCtPerStrato",   "NStratiPerPallet",     "CtPerPallet",    "PesoImballo",
    "DimensioniImballo", "AltezzaMaxPallet", "TempiDiConsegna",    "MinimoConsegnaValore",
    "MinimoConsegnaMerce", "ScontoFineAnno", "ResoMerceScontoPerc", "Immagine"};

// One column of the article tables: a legacy field by name in a form, and
// whether the column list breaks after it.
ColumnMap field(const char* column, const char* name, ValueForm form, bool lineBreak = false) {
    const ColumnMap c(column, Source::Field, form, name);
    return lineBreak ? c.breakAfter() : c;
}
ColumnMap generator(const char* column, const char* name) {
    return ColumnMap(column, Source::Generator, ValueForm::Text, name);
}
ColumnMap literal(const char* column, const char* text) {
    return ColumnMap(column, Source::Literal, ValueForm::Text, text);
}

constexpr auto AlwaysText = ValueForm::KeyAccented;  // free text, never NULL: an empty field gives ''
constexpr auto Text = ValueForm::Text;                // the text as read (numbers: the run's ".")
constexpr auto FreeText = ValueForm::FreeText;        // apostrophes turned into the acute accent
constexpr auto SqlDate = ValueForm::SqlDate;          // dd/mm/yyyy through ReturnSQLDate

const ColumnMaps& baseArticleColumns() {
    static const ColumnMaps c = {
        generator("ID", "IDANAMAGCOUNTER"),
        field("CODICE", "Codice", AlwaysText),
        field("ESTENSIONE", "EstensioneCodice", FreeText),
        field("CODICE2", "CodiceArticolo2", FreeText),
        field("TIPOARTICOLO", "TipoArticolo", FreeText),
        field("DESCRIZIONE1", "Descrizione", FreeText),
        field("CLASSIFICAZIONE1", "Classificazione1", FreeText),
        field("CLASSIFICAZIONE2", "Classificazione2", FreeText),
        field("CLASSIFICAZIONE3", "Classificazione3", FreeText),
        field("CLASSIFICAZIONE4", "Classificazione4", FreeText, true),
        literal("CLASSIFICAZIONE5", "NULL"),
        field("UDM", "UDM", Text),
        field("CODIVA", "CodiceIva", Text),
        field("FORNITORE", "FornitorePrincipale", Text),
        field("PREZZOLISTINOFORNITORE", "PrezzoListinoFornitore", Text),
        field("SCONTO1", "PercSconto1", Text),
        field("SCONTO2", "PercSconto2", Text),
        field("SCONTO3", "PercSconto3", Text),
        field("PREZZOACQUISTONETTO", "PrezzoAcquistoNetto", Text),
        field("PERCONERI", "PercOneri", Text),
        field("NETTOPIUONERI", "NettoPiuOneri", Text, true),
        field("PERCRICARICOVENDITA", "PercRicaricoVendita", Text),
        field("PREZZOVENDITA", "PrezzoVendita", Text),
        field("CODICEPRECEDENTE", "CodicePrecedente", Text),
        field("ESTCODICEPRECEDENTE", "EstCodicePrecedente", Text),
        field("CODICESOSTITUENTE", "CodiceSostituente", Text),
        field("ESTCODICESOSTITUENTE", "EstCodiceSostituente", Text, true),
        field("NOTE", "Note", FreeText),
        field("INFO1", "Info1", FreeText),
        field("INFO2", "Info2", FreeText),
        field("INFO3", "Info3", FreeText),
        field("INFO4", "Info4", FreeText),
        field("DATACREAZIONE", "DataCreazione", SqlDate),
        field("DATAULTIMAMODIFICA", "DataUltimoAggiornamento", SqlDate),
        field("PESO", "Peso", Text),
    };
    return c;
}

// The Kalvexord article master: code, extension and the supplier's code
// always quoted (an empty one gives an empty text), its own classification
// and type in CLASSIFICAZIONE1/2, the discount category in INFO1, the
// creation date the moment of the import.
const ColumnMaps& kalvexordArticleColumns() {
    static const ColumnMaps c = {
        generator("ID", "IDANAMAGCOUNTER"),
        field("CODICE", "Codice", AlwaysText),
        field("ESTENSIONE", "EstensioneCodice", AlwaysText),
        field("CODICE2", "CodiceArtForn", AlwaysText),
        literal("TIPOARTICOLO", "NULL"),
        field("DESCRIZIONE1", "PrimaDescrizione", FreeText),
        field("DESCRIZIONE2", "SecondaDescrizione", FreeText),
        field("CLASSIFICAZIONE1", "Classificazione", FreeText),
        field("CLASSIFICAZIONE2", "TipoArticolo", FreeText),
        literal("CLASSIFICAZIONE3", "NULL"),
        literal("CLASSIFICAZIONE4", "NULL").breakAfter(),
        literal("CLASSIFICAZIONE5", "NULL"),
        field("UDM", "UnitaDiMisura", Text),
        field("CODIVA", "CodIva", Text),
        field("FORNITORE", "FornitorePrincipale", Text),
        field("PREZZOLISTINOFORNITORE", "PrezzoListinoFornitore", Text),
        field("SCONTO1", "PercSconto1", Text),
        field("SCONTO2", "PercSconto2", Text),
        literal("SCONTO3", "NULL"),
        field("PREZZOACQUISTONETTO", "PrezzoAcquistoNetto", Text),
        field("PERCONERI", "PercOneri", Text),
        field("NETTOPIUONERI", "NettoPiuOneri", Text, true),
        field("PERCRICARICOVENDITA", "PercRicaricoVendita", Text),
        field("PREZZOVENDITA", "PrezzoVendita", Text),
        field("CODICEPRECEDENTE", "CodicePrecedente", Text),
        field("ESTCODICEPRECEDENTE", "EstCodicePrecedente", Text),
        field("CODICESOSTITUENTE", "CodiceSostituente", Text),
        field("ESTCODICESOSTITUENTE", "EstCodiceSostituente", Text, true),
        field("NOTE", "Note", FreeText),
        field("INFO1", "CategoriaDiSconto", FreeText),
        literal("INFO2", "NULL"),
        literal("INFO3", "NULL"),
        literal("INFO4", "NULL"),
        literal("DATACREAZIONE", "'NOW'"),
        field("DATAULTIMAMODIFICA", "DataVariazionePrezzi", SqlDate),
        field("PESO", "PesoInKg", Text),
    };
    return c;
}

// The Kalvexord progress row: the figures in their own order, each NULL when
// empty. PROGMAG needs an opening: the current year's (0), as "Import Anamag".
const ColumnMaps& kalvexordProgressColumns() {
    static const ColumnMaps c = {
        generator("ID", "IDPROGMAGCOUNTER"),
        ColumnMap("MAGAZZINO", Source::Supplied, ValueForm::Key),
        literal("IDAPERTURA", "0"),
        field("CODICE", "Codice", AlwaysText),
        field("ESTENSIONE", "EstensioneCodice", AlwaysText),
        field("QUANTITAPRESENTE", "QuantitaPresente", FreeText),
        field("GIACENZAINIZIALE", "GiacenzaIniziale", FreeText, true),
        field("PREZZOMEDIOINIZIALE", "PrezzoMedioIniziale", FreeText),
        field("PREZZOMEDIO", "PrezzoMedio", FreeText),
        field("ORDINICLI", "OrdiniDaCli", FreeText),
        field("ORDINIFOR", "OrdiniAFor", FreeText, true),
        field("QACQUISTATA", "QAcquistata", FreeText),
        field("QVENDUTA", "QVenduta", FreeText),
        field("QALTRICARICHI", "QAltriCarichi", FreeText),
        field("QALTRISCARICHI", "QAltriScarichi", FreeText),
        field("SCORTAMINIMA", "ScortaMinima", FreeText),
        field("UBICAZIONE", "Ubicazione", FreeText),
    };
    return c;
}

ColumnMap& columnNamed(ColumnMaps& c, std::string_view name) {
    return *std::find_if(c.begin(), c.end(), [&](const ColumnMap& x) { return x.column == name; });
}

}  // namespace

const ColumnMaps& articleColumns(ArticleProfile profile) {
    static const ColumnMaps mirtel = [] {
        ColumnMaps c = baseArticleColumns();
        ColumnMap& note = columnNamed(c, "NOTE");
        note = ColumnMap("NOTE", Source::Tagged, FreeText, "Note").tagged(kMirtelTags);
        return c;
    }();
    static const ColumnMaps belvoro3 = [] {
        ColumnMaps c = baseArticleColumns();
        columnNamed(c, "CLASSIFICAZIONE5") = field("CLASSIFICAZIONE5", "PresidioSanitario", FreeText);
        auto afterInfo4 = std::find_if(c.begin(), c.end(), [](const ColumnMap& x) { return x.column == "INFO4"; }) + 1;
        c.insert(afterInfo4, {field("INFO5", "ProdottoAntiparassitario", FreeText),
                             field("INFO6", "GruppoMerceologico", FreeText)});
        return c;
    }();
    switch (profile) {
        case ArticleProfile::Mirtel: return mirtel;
        case ArticleProfile::Belvoro3: return belvoro3;
        case ArticleProfile::Kalvexord: return kalvexordArticleColumns();
        case ArticleProfile::Base: break;
    }
    return baseArticleColumns();
}

const ColumnMaps& progressColumns(ArticleProfile profile) {
    if (profile == ArticleProfile::Kalvexord) return kalvexordProgressColumns();
    static const ColumnMaps c = {
        generator("ID", "IDPROGMAGCOUNTER"),
        ColumnMap("MAGAZZINO", Source::Supplied, ValueForm::Key),
        literal("IDAPERTURA", "0"),
        field("CODICE", "Codice", AlwaysText),
        field("ESTENSIONE", "EstensioneCodice", AlwaysText),
        field("GIACENZAINIZIALE", "GiacenzaIniziale", Text),
        field("PREZZOMEDIOINIZIALE", "PrezzoMedioIniziale", Text),
        field("SCORTAMINIMA", "ScortaMinima", Text, true),
        field("QUANTITAPRESENTE", "QuantitaPresente", Text),
        field("PREZZOMEDIO", "PrezzoMedio", Text),
        field("ORDINIFOR", "OrdiniAFor", Text),
        field("ORDINICLI", "OrdiniDaCli", Text),
        field("QACQUISTATA", "QAcquistata", Text),
        field("QVENDUTA", "QVenduta", Text),
        field("QALTRICARICHI", "QAltriCarichi", Text),
        field("QALTRISCARICHI", "QAltriScarichi", Text, true),
        field("ULTIMADATAACQUISTO", "DataUltimoAcquisto", SqlDate),
        field("ULTIMOPREZZOACQUISTO", "UltimoPrezzoAcquisto", Text),
        field("UBICAZIONE", "Ubicazione", FreeText),
    };
    return c;
}

InsertWriter articleWriter(ArticleProfile profile) {
    return InsertWriter("ANAMAG", articleColumns(profile), InsertOptions().onMissing(MissingField::Stop));
}

InsertWriter progressWriter(ArticleProfile profile) {
    return InsertWriter("PROGMAG", progressColumns(profile), InsertOptions().onMissing(MissingField::Stop));
}

// --- shared pieces ---------------------------------------------------------------

std::string notWholeNumberMessage(std::string_view what, const std::string& value) {
    return std::string(what) + " \"" + value + "\" non è un numero intero: elaborazione non eseguita";
}

void resetTables(RunHost& host, std::initializer_list<const char*> statements) {
    TolerantImport run(host);
    for (const char* sql : statements) {
        if (!run.execute(sql, {})) {
            run.abandon();
            host.ui().error("Elaborazione fallita");
            return;
        }
    }
    run.finish("Azzeramento completato");
}

// --- the article master -----------------------------------------------------------

void importArticles(RunHost& host, const std::string& currentWarehouse, ArticleProfile profile) {
    TolerantImport run(host);
    // The warehouse reaches MAGAZZINO of every progress row: a whole number or nothing.
    const auto warehouse = textToInt(currentWarehouse);
    if (!warehouse) {
        const std::string msg = notWholeNumberMessage("Il magazzino corrente", currentWarehouse);
        host.logAppend(msg);
        host.ui().error(msg);
        return;
    }
    const Supplied warehouseText = std::to_string(*warehouse);
    // The Kalvexord import reports its figures in the log and moves its
    // progress with the articles written.
    const bool kalvexord = profile == ArticleProfile::Kalvexord;

    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "ANAMAG"), kalvexord ? "anamag.DB" : "ANAMAG.DB",
                        "ANAMAG"))
        return;
    const auto total = table.recordCount();

    InsertWriter article = articleWriter(profile);
    InsertWriter progress = progressWriter(profile);
    if (!article.bindTable(table, host, "ANAMAG") || !progress.bindTable(table, host, "ANAMAG")) return;

    // An article and its progress row are one unit: when the database
    // refuses either (a code already there), neither stays, so stock is
    // never counted for an article that is not in the master.
    long long done = 0, imported = 0;
    for (table.first(); !table.eof(); table.next()) {
        Unit unit(run);
        run.recordRead();
        run.executeRecord(article, table) && run.executeRecord(progress, table, {warehouseText});
        if (unit.end()) ++imported;
        ++done;
        run.progress(kalvexord ? imported : done, total);
    }
    if (kalvexord) {
        host.logAppend("Record importati: " + std::to_string(imported));
        host.logAppend("Record totali: " + std::to_string(total));
    }
    run.finish();
}

void resetArticles(RunHost& host) { resetTables(host, {"DELETE FROM ANAMAG", "DELETE FROM PROGMAG"}); }

void updateClassification5(RunHost& host) {
    TolerantImport run(host);
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "ANAMAG"), "ANAMAG.DB", "ANAMAG")) return;
    const auto total = table.recordCount();
    // An empty extension matches NULL or ''.
    UpdateWriter update("ANAMAG", {field("CLASSIFICAZIONE5", "PresidioSanitario", FreeText)},
                        {field("CODICE", "Codice", AlwaysText),
                         field("ESTENSIONE", "EstensioneCodice", AlwaysText).nullAsEmpty()},
                        MissingField::Stop);
    if (!update.bindTable(table, host, "ANAMAG")) return;

    long long done = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        run.executeRecord(update, table);
        run.progress(++done, total);
    }
    run.finish();
}

}  // namespace brivona::importbde
