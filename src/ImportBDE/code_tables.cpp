// Page "Tabelle": the code-table transfers. One routine copies any code table
// of the legacy archive into its company-database table; what differs from one
// table to the next (step text, legacy folder and file, target, reset or
// must-be-empty, and the column map of its statement) is a row of membri().
//
// Values are bound, never pasted: codes and plain values arrive exactly as the
// legacy archive holds them (a code with an apostrophe is stored as it is),
// while free text still has every apostrophe turned into "´".
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "ImportBDE/column_map.h"
#include "ImportBDE/commands.h"
#include "ImportBDE/form_import.h"
#include "ImportBDE/helpers.h"
#include "common/format.h"
#include "common/text.h"
#include "legacy/legacy.h"

namespace brivona::importbde {

namespace {

// The columns of a code table: a legacy field (by default the column's own
// name) in one of the value forms.
constexpr auto Chiave = FormaValore::Chiave;          // the text, also when empty (never NULL)
constexpr auto ChiaveA = FormaValore::ChiaveAccentata;  // as Chiave, apostrophes turned into "´"
constexpr auto Semplice = FormaValore::Testo;         // the text; NULL when empty
constexpr auto A = FormaValore::TestoAccentato;        // as Semplice, apostrophes turned into "´"
constexpr auto N = FormaValore::NumeroPunto;           // as Semplice, "," turned into "."
constexpr auto D = FormaValore::DataMeseGiorno;        // the date, month first (mm/dd/yyyy); NULL when empty
constexpr auto S = FormaValore::DataSQL;               // the dd/mm/yyyy text through ReturnSQLDate; NULL when empty

struct Colonna : ColumnMap {
    Colonna(const char* colonna, FormaValore forma = Semplice, const char* campo = "")
        : ColumnMap(colonna, Source::Field, forma, campo) {}
    Colonna(ColumnMap c) : ColumnMap(std::move(c)) {}
};
// The supplier's Info8 from the legacy FORNITO, looked up by the record's Codice.
const ColumnMap Info8("CAUSALERITENUTA", Source::Lookup, A, "Codice");

enum class Azzeramento { Svuota, DeveEssereVuota };

struct Membro {
    const char* bottone;
    const char* titolo;
    const char* passo;         // step text of the progress dialog
    const char* cartella;      // under "LavoroDir"
    const char* file;          // legacy table file
    const char* tabella;       // target table
    const char* nomeLegacy;    // name in "Riversamento tabella X in corso..." and in the missing-table line
    Azzeramento azzeramento;
    std::vector<Colonna> colonne;  // in statement order
    bool creaSeManca = false;      // FRASIN: created when missing
    bool separatorePunto = false;  // FORNRA: decimal separator "." for the run
};

constexpr auto Svuota = Azzeramento::Svuota;
constexpr auto Vuota = Azzeramento::DeveEssereVuota;

const std::vector<Colonna> kCodiceDescrizione = {{"CODICE", Chiave}, {"DESCRIZIONE", A}};

const std::vector<Membro>& membri() {
    static const std::vector<Membro> m = {
        {"ButtonImpAgenti", "Agenti", "Riversamento Agenti", "INITAB\\AGENTI", "AGENTI.DB", "AGENTI", "AGENTI", Svuota,
         {{"CODICE", Chiave}, {"DESCRIZIONE", A}, {"RAGSOC", A}, {"INDIRIZZO", A}, {"CAP", A}, {"CITTA", A},
          {"PROVINCIA", A}, {"PROVVIGIONE", N}, {"ZONA1"}, {"ZONA2"}, {"ZONA3"}, {"RAGGRUPPAMENTO"}}},
        {"ButtonImpAspetto", "Aspetto", "Riversamento Aspetto", "INITAB\\ASPETTO", "ASPETTO.DB", "ASPETTO", "ASPETTO",
         Svuota, kCodiceDescrizione},
        {"ButtonImpBanche", "Banche", "Riversamento Banche", "INITAB\\BANCHE", "BANCHE.DB", "BANCHE", "BANCHE", Svuota,
         {{"CODICE", Chiave}, {"DESCRIZIONE", A}, {"CONTO", A}, {"EMISSIONERIBA", Semplice, "EmissioneRiBa"},
          {"CODICEBANCAABI", Semplice, "CodiceBancaABI"}, {"CODICESPORTELLOCAB", Semplice, "CodiceSportelloCAB"},
          {"AGENZIA", A}, {"CHIAVEAZIENDADISUPPORTO"}, {"CODICEINDIVIDUALE"}, {"CAUSALERIBA", Semplice, "CausaleRiBa"},
          {"PROVINCIA"}, {"NUMEROAUTORIZZAZIONE"}, {"DATAAUTORIZZAZIONE", D}, {"NSBANCA"}, {"NSNUMCONTOCORRENTE"},
          {"CODICENSBANCACOLL", N}, {"CODICECIN"}, {"DESCRIZIONEESTESA", A}, {"IBAN"}}},
        {"ButtonImpCauOrd", "CauOrd", "Riversamento CauOrd", "INITAB\\CAUORD", "CAUORD.DB", "CAUORD", "CAUORD", Vuota,
         {{"CODICE", Chiave}, {"DESCRIZIONE", A}, {"INCORDCLICONQORD", N}, {"INCORDFORCONQORD", N},
          {"DECORDCLICONQEV", N}, {"DECORDFORCONQEV", N}, {"PROPONIPREZZOACQVEND"}, {"PERSONA"}}},
        {"ButtonImpCauTras", "CauTras", "Riversamento CauTras", "INITAB\\CAUTRAS", "CAUTRAS.DB", "CAUTRAS", "CAUTRAS",
         Svuota,
         {{"CODICE", Chiave}, {"DESCRIZIONE", A}, {"CAUMAG", A}, {"CAUSALEDANONFATTURARE"}, {"OMETTIPREZZIINSTAMPA"},
          {"DISABILITARICSTAMPAPREZ"}, {"SCARICAMAGDOPOSTAMPA"}, {"CONFERMASCARICOMAG"}, {"ATTIVAASSULTIMOPRACQ"},
          {"AMMAZZAPREZZI"}, {"CARICOACQUISTO"}}},
        {"ButtonImpClass1", "Class1", "Riversamento Class1", "INITAB\\CLASSIF1", "CLASSIF1.DB", "CLASS1", "CLASS1",
         Svuota, kCodiceDescrizione},
        {"ButtonImpClass2", "Class2", "Riversamento Class2", "INITAB\\CLASSIF2", "CLASSIF2.DB", "CLASS2", "CLASS2",
         Svuota, kCodiceDescrizione},
        {"ButtonImpCodIva", "CodIva", "Riversamento CODIVA", "INITAB\\CODIVA", "CODIVA.DB", "CODIVA", "CODIVA", Svuota,
         {{"CODICE", Chiave}, {"TIPOIVA"}, {"ALIQUOTA", N}, {"DESCRIZIONERIDOTTA", A}, {"DESCRIZIONEESTESA", A},
          {"PERCINDETRAIBILITA", N}, {"CODICEIVAVENTILAZIONE"}, {"GESTIONEPLAFOND"}, {"ESPORTAZIONECEE"}}},
        {"ButtonImpDivise", "Divise", "Riversamento Divise", "INITAB\\DIVISE", "DIVISE.DB", "DIVISE", "DIVISE", Svuota,
         {{"CODICE", Chiave}, {"DESCRIZIONE", A}, {"CAMBIO", N}, {"DATAULTIMOAGGIORNAMENTO", D}, {"CAMBIO2", N}}},
        {"ButtonImpLinee", "Linee", "Riversamento Linee", "INITAB\\LINEE", "LINEE.DB", "LINEE", "LINEE", Vuota,
         {{"NOME", ChiaveA}, {"TIPO", A}, {"ESTENSIONENUMERAZIONE", A}, {"NOTE", A}, {"CAUSALEBASE", A},
          {"REPORT1", A}, {"REPORT2", A}, {"REPORT3", A}, {"INFO1", N}, {"INFO2", N}, {"INFO3", N},
          {"RIFINFATT", A}}},
        {"ButtonImpNatGiu", "NatGiu", "Riversamento NatGiu", "INITAB\\NATGIU", "NATGIU.DB", "NATGIU", "NATGIU", Svuota,
         {{"CODICE", ChiaveA}, {"DESCRIZIONE", A}, {"TIPOPERSONA"}}},
        {"ButtonImpOperator", "Operator", "Riversamento Operator", "INITAB\\OPERATOR", "OPERATOR.DB", "OPERATOR",
         "OPERATOR", Svuota, kCodiceDescrizione},
        {"ButtonImpPagament", "Pagament", "Riversamento Pagament", "INITAB\\PAGAMENT", "PAGAMENT.DB", "PAGAMENT",
         "PAGAMENT", Svuota,
         {{"CODICE", Chiave}, {"DESCRIZIONE", A}, {"PERCSCONTOSULPAGAMENTO", N}, {"TIPOPAGAMENTO"},
          {"INCASSOAUTOMATICOFATTURA"}, {"PAGAMENTOACCONTO"}, {"DECORRENZA"}, {"GIORNODECORRENZA"}, {"NUMERORATE"},
          {"IVASUPRIMARATA"}, {"PRIMARATASOLOIVA"}, {"ROTTISUPRIMARATA"}, {"ARROTONDAMENTORATEALIRE", N},
          {"DIFFGGRATA1DADECORR"}, {"INTERVALLOMESITRARATE"}, {"VALOREMINIMORATA", N}, {"MESEESCLUSO1"},
          {"TIPOESCLUSIONE1"}, {"GIORNOPOSTICIPO1"}, {"MESEESCLUSO2"}, {"TIPOESCLUSIONE2"}, {"GIORNOPOSTICIPO2"},
          {"MESEESCLUSO3"}, {"TIPOESCLUSIONE3"}, {"GIORNOPOSTICIPO3"}, {"SPESEBANCARIE", N},
          {"RICHIEDENCONTOCORRENTE"}}},
        {"ButtonImpPartenz", "Partenz", "Riversamento Partenz", "INITAB\\PARTENZ", "PARTENZ.DB", "PARTENZ", "PARTENZ",
         Svuota, {{"CODICE", Chiave}, {"DESCRIZIONE", A}, {"INDIRIZZO", A}, {"LOCALITA", A}}},
        {"ButtonImpPorto", "Porto", "Riversamento Porto", "INITAB\\PORTO", "PORTO.DB", "PORTO", "PORTO", Svuota,
         {{"CODICE", Chiave}, {"DESCRIZIONE", A}, {"TIPODOCUMENTO", A}}},
        {"ButtonImpSpeseIn", "SpeseIn", "Riversamento SpeseIn", "INITAB\\SPESEIN", "SPESEIN.DB", "SPESEIN", "SPESEIN",
         Svuota, kCodiceDescrizione},
        {"ButtonImpTipiDoc", "TipiDoc", "Riversamento TipiDoc", "INITAB\\TIPIDOC", "TIPIDOC.DB", "TIPIDOC", "TIPIDOC",
         Vuota,
         {{"TIPODOCUMENTO", ChiaveA}, {"DESCRIZIONE", A}, {"FATTURANOTACREDITO"},
          {"CAUSALECONTABILE", Semplice, "CausaleContabilizzazione"}, {"SPESEBANCARIEDA"}, {"SPESEBANCARIECONTO", A},
          {"SPESETRASPORTODA"}, {"SPESETRASPORTOCONTO", A}, {"SPESEIMBALLODA"}, {"SPESEIMBALLOCONTO", A},
          {"ARTICOLO15ADA"}, {"ARTICOLO15ACONTO", A}, {"ARTICOLO15BDA"}, {"ARTICOLO15BCONTO", A},
          {"RITENUTADACCDA", Semplice, "RitenutaDAccDA"}, {"RITENUTADACCCONTO", A}, {"CAUSALEGIROCASSAEFFETTI"},
          {"DESCRIZIONEGIROCASSAEFF", A, "DescrizionegiroCassaEff"}, {"AUTONDOC"}, {"AUTOSEPARATORENUMDATA", A},
          {"AUTODATADOC"}, {"AUTOSEPARATOREDATASCAD", A}, {"AUTODATASCAD"}, {"CAUMAG", A},
          {"SCSUTOTMERCEDA", Semplice, "ScSuTotMerceDA"}, {"SCSUTOTMERCECONTO", A}}},
        {"ButtonImpTipiIVA", "TipiIVA", "Riversamento TIPIIVA", "INITAB\\TIPIIVA", "TIPIIVA.DB", "TIPIIVA", "TIPIIVA",
         Svuota, kCodiceDescrizione},
        {"ButtonImpTipiPr", "TipiPr", "Riversamento TIPIPR", "INITAB\\TIPIPR", "TIPIPR.DB", "TIPIPR", "TIPIPR", Vuota,
         kCodiceDescrizione},
        {"ButtonTipiPag", "TipiPag", "Riversamento TIPIPAG", "INITAB\\TIPIPAG", "TIPIPAG.DB", "TIPIPAG", "TIPIPAG",
         Svuota, {{"CODICE", Chiave}, {"DESCRIZIONE", A}, {"TIPODOCUMENTO", A}, {"REGOLE", A}}},
        {"ButtonImpVettori", "Vettori", "Riversamento Vettori", "INITAB\\VETTORI", "VETTORI.DB", "VETTORI", "VETTORI",
         Svuota,
         {{"CODICE", Chiave}, {"DESCRIZIONE", A}, {"DESCRIZIONE1", A}, {"DESCRIZIONE2", A}, {"IMPORTOSPESE", N}}},
        {"ButtonImpZone", "Zone", "Riversamento Zone", "INITAB\\ZONE", "ZONE.DB", "ZONE", "ZONE", Svuota,
         {{"CODICE", Chiave}, {"DESCRIZIONE", A}, {"AGENTE"}}},
        {"ButtonImpClassF1", "ClassF1", "Riversamento ClassF1", "INITAB\\CLASSFF1", "CLASSFF1.DB", "CLASSF1", "CLASSF1",
         Svuota, kCodiceDescrizione},
        {"ButtonImpClassF2", "ClassF2", "Riversamento ClassF2", "INITAB\\CLASSFF2", "CLASSFF2.DB", "CLASSF2", "CLASSF2",
         Svuota, kCodiceDescrizione},
        {"ButtonImpCase", "Case", "Riversamento Case", "INITAB\\CASE", "CASE.DB", "CASEFORN", "CASE", Svuota,
         {{"CODICEFORNITORE", ChiaveA}, {"CASA", A}}},
        {"ButtonImportFrasi", "Frasi", "Riversamento Frasi", "INITAB\\FRASI", "FRASI.DB", "FRASI", "FRASI", Svuota,
         {{"CODICE", ChiaveA}, {"TITOLO", ChiaveA}, {"MEMOFRASI", A}}},
        {"ButtonImportFrasiN", "FrasiN", "Riversamento FrasiN", "INITAB\\FRASIN", "FRASIN.DB", "FRASIN", "FRASIN",
         Svuota, {{"CODICE", ChiaveA}, {"TITOLO", ChiaveA}, {"TESTO", A}}, true},
        {"ButtonImportRitenuteForn", "Acquisisci dati ritenute d'acconto fornitori",
         "Riversamento Ritenute d'acconto fornitori", "FORNRA", "FORNRA.DB", "FORNRA", "FORNRA", Svuota,
         {{"CODICE", ChiaveA}, {"DATADINASCITA", S}, {"SESSO"}, {"CITTADINASCITA", A}, {"PROVINCIADINASCITA", A},
          {"INDIRIZZODOMFISC", A}, {"CAPDOMFISC", A}, {"CITTADOMFISC", A}, {"PROVINCIADOMFISC", A},
          {"PERCIMPONIBILE"}, Info8},
         false, true},
    };
    return m;
}

const char* const kNotaTabelle =
    "Azzeramento automatico per le tabelle: AGENTI, ASPETTO, BANCHE, CAUTRAS, CLASS1, CLASS2, CLASSF1, CLASSF2, "
    "CODIVA, DIVISE, NATGIU,  OPERATOR, PAGAMENT, PARTENZ, PORTO, SPESEIN, TIPIIVA, VETTORI, ZONE, Acquisisci dati "
    "ritenute d'acconto fornitori, FRASI, FRASIN";

const char* const kCreaFrasiN =
    "CREATE TABLE FRASIN(\n"
    "CODICE Integer NOT NULL PRIMARY KEY,\n"
    "TITOLO Varchar(10),\n"
    "TESTO Blob sub_type 1)";

// Info8 of every supplier of the legacy FORNITO, by code (the first one wins).
bool caricaInfo8(TFormImport& form, Transfer& run, std::map<std::string, std::string>& out) {
    legacy::Table& fornito = form.TableBDE2;
    if (!run.openLegacy(fornito, legacyFolder(form.Sessione, "FORNITO"), "FORNITO.DB", "FORNITO")) return false;
    for (fornito.first(); !fornito.eof(); fornito.next())
        out.emplace(fornito.field("Codice").asText(), fornito.field("Info8").asText());
    fornito.close();
    return true;
}

// FRASIN is created when the company database does not have it yet; a
// creation that fails is ignored (the reset then reports what is wrong).
void creaSeManca(Transfer& run, const Membro& m) {
    fb::Transaction& tr = run.transaction();
    try {
        fb::Statement c(tr, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=?");
        c.execute({std::string(m.tabella)});
        const bool esiste = c.next() && c.asInt64(0) > 0;
        c.close();
        if (esiste) return;
        fb::Statement(tr, kCreaFrasiN).execute();
        tr.commitRetaining();
    } catch (const fb::Error&) {
        try {
            if (tr.active()) tr.rollbackRetaining();
        } catch (const fb::Error&) {
        }
    }
}

// The transfer of one member; true when every row went in and was committed.
bool riversa(TFormImport& form, const Membro& m) {
    Transfer run(form, m.passo);
    if (!run.started()) return false;
    std::optional<DecimalSeparatorScope> separatore;
    if (m.separatorePunto) separatore.emplace('.');
    const std::string tabella = m.tabella;

    if (m.azzeramento == Azzeramento::DeveEssereVuota) {
        const std::string conta = "SELECT COALESCE(COUNT(*),0) C FROM " + tabella;
        if (!run.execute(conta, {})) return false;
        fb::Statement& st = run.statement(conta);
        const long long righe = st.next() ? st.asInt64(0) : 0;
        st.close();
        if (righe >= 1) {
            const std::string testo = "Tabella " + tabella + " non vuota. Azzerare prima la tabella per eseguire l'import";
            run.stop(testo);
            form.ui().error(testo);
            return false;
        }
    } else {
        if (m.creaSeManca) creaSeManca(run, m);
        form.logAppend("Azzeramento tabella " + tabella);
        if (!run.execute("DELETE FROM " + tabella, {})) return false;
    }

    form.logAppend("Riversamento tabella " + std::string(m.nomeLegacy) + " in corso...");
    run.dialogProgress(0, 1);
    legacy::Table& sorgente = form.TableBDE;
    const std::string nomeFile = m.file;
    const std::string nomeTabellaLegacy = nomeFile.substr(0, nomeFile.find('.'));
    struct Chiusura {
        legacy::Table& t;
        ~Chiusura() {
            t.close();
            legacy::releaseUnusedConnections();
        }
    } chiusura{sorgente};
    if (!run.openLegacy(sorgente, lavoroFolder(form.Sessione, m.cartella), m.file, nomeTabellaLegacy)) {
        run.stop();
        return false;
    }

    InsertWriter insert(m.tabella, {m.colonne.begin(), m.colonne.end()}, InsertOptions().laidOut(Layout::Compact));
    insert.bindTable(sorgente);
    std::map<std::string, std::string> info8;
    long long totale = 0, fatti = 0;
    try {
        const bool conInfo8 = std::any_of(m.colonne.begin(), m.colonne.end(),
                                          [](const ColumnMap& c) { return c.source == Source::Lookup; });
        if (conInfo8) {
            if (!caricaInfo8(form, run, info8)) {
                run.stop();
                return false;
            }
            insert.setLookup([&info8](const std::string& codice) {
                const auto it = info8.find(codice);
                return it == info8.end() ? std::string() : it->second;
            });
        }
        totale = sorgente.recordCount();
        for (sorgente.first(); !sorgente.eof();) {
            const bool annulla = run.cancelRequested();
            if (!run.execute(insert, insert.values(sorgente))) return false;
            ++fatti;
            sorgente.next();
            run.dialogProgress(fatti, totale);
            if (annulla) {
                run.stop();
                return false;
            }
        }
    } catch (const legacy::Error& e) {
        run.stop("Errore nella lettura della tabella " + nomeTabellaLegacy + ": " + e.what());
        form.ui().error("Elaborazione fallita");
        return false;
    }

    form.logAppend("Riversamento dati " + tabella + " completato: importati " + std::to_string(totale) + " record.");
    form.logAppend("");
    return run.finish();
}

}  // namespace

void registerCodeTableCommands(TFormImport& form) {
    auto& c = form.controls();
    c.addLabel("Label14", kNotaTabelle, "TabSheet3");
    for (const Membro& m : membri()) c.addButton(m.bottone, m.titolo, "TabSheet3", [&form, &m] { riversa(form, m); });
}

}  // namespace brivona::importbde
