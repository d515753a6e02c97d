#include "ImportBDE/anagrafiche.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "ImportBDE/helpers.h"
#include "common/format.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {

namespace {

// The packaging and delivery attributes of the Mirtel article master, in the
// order their tags follow the note.
constexpr std::array<std::string_view, 13> kTagMirtel = {
    "PzPerImballo",      "NCtPerStrato",   "NStratiPerPallet",     "CtPerPallet",    "PesoImballo",
    "DimensioniImballo", "AltezzaMaxPallet", "TempiDiConsegna",    "MinimoConsegnaValore",
    "MinimoConsegnaMerce", "ScontoFineAnno", "ResoMerceScontoPerc", "Immagine"};

// One column of the article tables: a legacy field by name in a form, and
// whether the column list breaks after it.
ColumnMap campo(const char* colonna, const char* nome, FormaValore forma, bool aCapo = false) {
    const ColumnMap c(colonna, Source::Field, forma, nome);
    return aCapo ? c.breakAfter() : c;
}
ColumnMap generatore(const char* colonna, const char* nome) {
    return ColumnMap(colonna, Source::Generator, FormaValore::Testo, nome);
}
ColumnMap sql(const char* colonna, const char* testo) { return ColumnMap(colonna, Source::Literal, FormaValore::Testo, testo); }

constexpr auto SempreTesto = FormaValore::ChiaveAccentata;  // free text, never NULL: an empty field gives ''
constexpr auto Testo = FormaValore::Testo;                  // the text as read (numbers: the run's ".")
constexpr auto TestoLibero = FormaValore::TestoAccentato;   // apostrophes turned into the acute accent
constexpr auto Data = FormaValore::DataSQL;                 // dd/mm/yyyy through ReturnSQLDate

const ColumnMaps& colonneAnamagBase() {
    static const ColumnMaps c = {
        generatore("ID", "IDANAMAGCOUNTER"),
        campo("CODICE", "Codice", SempreTesto),
        campo("ESTENSIONE", "EstensioneCodice", TestoLibero),
        campo("CODICE2", "CodiceArticolo2", TestoLibero),
        campo("TIPOARTICOLO", "TipoArticolo", TestoLibero),
        campo("DESCRIZIONE1", "Descrizione", TestoLibero),
        campo("CLASSIFICAZIONE1", "Classificazione1", TestoLibero),
        campo("CLASSIFICAZIONE2", "Classificazione2", TestoLibero),
        campo("CLASSIFICAZIONE3", "Classificazione3", TestoLibero),
        campo("CLASSIFICAZIONE4", "Classificazione4", TestoLibero, true),
        sql("CLASSIFICAZIONE5", "NULL"),
        campo("UDM", "UDM", Testo),
        campo("CODIVA", "CodiceIva", Testo),
        campo("FORNITORE", "FornitorePrincipale", Testo),
        campo("PREZZOLISTINOFORNITORE", "PrezzoListinoFornitore", Testo),
        campo("SCONTO1", "PercSconto1", Testo),
        campo("SCONTO2", "PercSconto2", Testo),
        campo("SCONTO3", "PercSconto3", Testo),
        campo("PREZZOACQUISTONETTO", "PrezzoAcquistoNetto", Testo),
        campo("PERCONERI", "PercOneri", Testo),
        campo("NETTOPIUONERI", "NettoPiuOneri", Testo, true),
        campo("PERCRICARICOVENDITA", "PercRicaricoVendita", Testo),
        campo("PREZZOVENDITA", "PrezzoVendita", Testo),
        campo("CODICEPRECEDENTE", "CodicePrecedente", Testo),
        campo("ESTCODICEPRECEDENTE", "EstCodicePrecedente", Testo),
        campo("CODICESOSTITUENTE", "CodiceSostituente", Testo),
        campo("ESTCODICESOSTITUENTE", "EstCodiceSostituente", Testo, true),
        campo("NOTE", "Note", TestoLibero),
        campo("INFO1", "Info1", TestoLibero),
        campo("INFO2", "Info2", TestoLibero),
        campo("INFO3", "Info3", TestoLibero),
        campo("INFO4", "Info4", TestoLibero),
        campo("DATACREAZIONE", "DataCreazione", Data),
        campo("DATAULTIMAMODIFICA", "DataUltimoAggiornamento", Data),
        campo("PESO", "Peso", Testo),
    };
    return c;
}

ColumnMap& colonna(ColumnMaps& c, std::string_view nome) {
    return *std::find_if(c.begin(), c.end(), [&](const ColumnMap& x) { return x.column == nome; });
}

}  // namespace

const ColumnMaps& colonneAnamag(ProfiloAnamag profilo) {
    static const ColumnMaps mirtel = [] {
        ColumnMaps c = colonneAnamagBase();
        ColumnMap& note = colonna(c, "NOTE");
        note = ColumnMap("NOTE", Source::Tagged, TestoLibero, "Note").tagged(kTagMirtel);
        return c;
    }();
    static const ColumnMaps belvoro3 = [] {
        ColumnMaps c = colonneAnamagBase();
        colonna(c, "CLASSIFICAZIONE5") = campo("CLASSIFICAZIONE5", "PresidioSanitario", TestoLibero);
        auto dopoInfo4 = std::find_if(c.begin(), c.end(), [](const ColumnMap& x) { return x.column == "INFO4"; }) + 1;
        c.insert(dopoInfo4, {campo("INFO5", "ProdottoAntiparassitario", TestoLibero),
                             campo("INFO6", "GruppoMerceologico", TestoLibero)});
        return c;
    }();
    switch (profilo) {
        case ProfiloAnamag::Mirtel: return mirtel;
        case ProfiloAnamag::Belvoro3: return belvoro3;
        case ProfiloAnamag::Base: break;
    }
    return colonneAnamagBase();
}

const ColumnMaps& colonneProgmag() {
    static const ColumnMaps c = {
        generatore("ID", "IDPROGMAGCOUNTER"),
        ColumnMap("MAGAZZINO", Source::Supplied, FormaValore::Chiave),
        sql("IDAPERTURA", "0"),
        campo("CODICE", "Codice", SempreTesto),
        campo("ESTENSIONE", "EstensioneCodice", SempreTesto),
        campo("GIACENZAINIZIALE", "GiacenzaIniziale", Testo),
        campo("PREZZOMEDIOINIZIALE", "PrezzoMedioIniziale", Testo),
        campo("SCORTAMINIMA", "ScortaMinima", Testo, true),
        campo("QUANTITAPRESENTE", "QuantitaPresente", Testo),
        campo("PREZZOMEDIO", "PrezzoMedio", Testo),
        campo("ORDINIFOR", "OrdiniAFor", Testo),
        campo("ORDINICLI", "OrdiniDaCli", Testo),
        campo("QACQUISTATA", "QAcquistata", Testo),
        campo("QVENDUTA", "QVenduta", Testo),
        campo("QALTRICARICHI", "QAltriCarichi", Testo),
        campo("QALTRISCARICHI", "QAltriScarichi", Testo, true),
        campo("ULTIMADATAACQUISTO", "DataUltimoAcquisto", Data),
        campo("ULTIMOPREZZOACQUISTO", "UltimoPrezzoAcquisto", Testo),
        campo("UBICAZIONE", "Ubicazione", TestoLibero),
    };
    return c;
}

InsertWriter writerAnamag(ProfiloAnamag profilo) {
    return InsertWriter("ANAMAG", colonneAnamag(profilo), InsertOptions().onMissing(MissingField::Stop));
}

InsertWriter writerProgmag() { return InsertWriter("PROGMAG", colonneProgmag(), InsertOptions().onMissing(MissingField::Stop)); }

// --- shared pieces ---------------------------------------------------------------

std::string messaggioNonIntero(std::string_view cosa, const std::string& valore) {
    return std::string(cosa) + " \"" + valore + "\" non è un numero intero: elaborazione non eseguita";
}

void Azzera(RunHost& host, std::initializer_list<const char*> statements) {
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

void ImportaAnamag(RunHost& host, const std::string& magazzinoCorrente, ProfiloAnamag profilo) {
    TolerantImport run(host);
    // The warehouse reaches MAGAZZINO of every progress row: a whole number or nothing.
    const auto magazzino = textToInt(magazzinoCorrente);
    if (!magazzino) {
        const std::string msg = messaggioNonIntero("Il magazzino corrente", magazzinoCorrente);
        host.logAppend(msg);
        host.ui().error(msg);
        return;
    }
    const Supplied magazzinoTesto = std::to_string(*magazzino);

    legacy::Table tabella;
    if (!run.openLegacy(tabella, legacyFolder(run.session(), "ANAMAG"), "ANAMAG.DB", "ANAMAG")) return;
    const auto totale = tabella.recordCount();

    InsertWriter articolo = writerAnamag(profilo);
    InsertWriter progressivo = writerProgmag();
    if (!articolo.bindTable(tabella, host, "ANAMAG") || !progressivo.bindTable(tabella, host, "ANAMAG")) return;

    long long fatti = 0;
    for (tabella.first(); !tabella.eof(); tabella.next()) {
        run.execute(articolo, articolo.values(tabella));
        run.execute(progressivo, progressivo.values(tabella, {magazzinoTesto}));
        run.progress(++fatti, totale);
    }
    run.finish();
}

void AzzeraAnamag(RunHost& host) { Azzera(host, {"DELETE FROM ANAMAG", "DELETE FROM PROGMAG"}); }

void AggiornaClassificazione5(RunHost& host) {
    TolerantImport run(host);
    legacy::Table tabella;
    if (!run.openLegacy(tabella, legacyFolder(run.session(), "ANAMAG"), "ANAMAG.DB", "ANAMAG")) return;
    const auto totale = tabella.recordCount();
    // An empty extension matches NULL or ''.
    UpdateWriter update("ANAMAG", {campo("CLASSIFICAZIONE5", "PresidioSanitario", TestoLibero)},
                        {campo("CODICE", "Codice", SempreTesto),
                         campo("ESTENSIONE", "EstensioneCodice", SempreTesto).nullAsEmpty()},
                        MissingField::Stop);
    if (!update.bindTable(tabella, host, "ANAMAG")) return;

    long long fatti = 0;
    for (tabella.first(); !tabella.eof(); tabella.next()) {
        run.execute(update, update.values(tabella));
        run.progress(++fatti, totale);
    }
    run.finish();
}

}  // namespace brivona::importbde
