/*
 * Imports customers and suppliers from the legacy archive and provides their resets. Customers go
 * through a column list matched to legacy fields by name, plus three columns filled per record
 * from OpzioniClienti. Suppliers go through a fixed INSERT head whose 67 values come from legacy
 * field positions. Both imports accept an optional start code, parsed once by codiceIniziale and
 * tested per record by passaCodiceIniziale; both return unfinished as soon as a code is not a
 * whole number. Customers are all-or-nothing, since any rejected row abandons the run after the
 * walk. Suppliers skip rejected rows and finish after the walk.
 */
#include "ImportBDE/clienti_fornitori.h"

#include <array>

#include "ImportBDE/anagrafiche.h"
#include "ImportBDE/column_map.h"
#include "ImportBDE/helpers.h"
#include "common/format.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {

namespace {

// A customer column: a legacy field by name in a form, and whether the column
// list breaks after it.
struct Colonna : ColumnMap {
    // Builds a column read from a legacy field by name; aCapo sets the inherited lineBreak flag
    // that breaks the column list after this column.
    Colonna(const char* colonna, const char* campo, FormaValore forma, bool aCapo = false)
        : ColumnMap(colonna, Source::Field, forma, campo) {
        lineBreak = aCapo;
    }
    // Used for the three columns that have no legacy field; the table gives them Source::Supplied.
    Colonna(const char* colonna, Source fonte, FormaValore forma) : ColumnMap(colonna, fonte, forma) {}
};

// The form names of this table.
struct F {
    // Short aliases so each row of the table below names its form briefly; for example,
    // SempreTesto is ChiaveAccentata and TestoLibero is TestoAccentato.
    static constexpr auto SempreTesto = FormaValore::ChiaveAccentata;
    static constexpr auto Testo = FormaValore::Testo;
    static constexpr auto TestoLibero = FormaValore::TestoAccentato;
    static constexpr auto NumeroPunto = FormaValore::NumeroPunto;
    static constexpr auto DataMeseGiorno = FormaValore::DataMeseGiorno;
};

// Both the Colonna table and the ColumnMaps built from it are function-local statics: they are
// built on the first call and reused by every later customer import.
const ColumnMaps& colonneClienti() {
    static const std::vector<Colonna> tabella = {
        {"CODICE", "Codice", F::SempreTesto},
        {"CONTO", "Conto", F::TestoLibero},
        {"RAGSOC", "RagSoc", F::TestoLibero, true},
        {"DESCRIZIONESINTETICA", "DescrizioneSintetica", F::TestoLibero},
        {"NATURAGIURIDICA", "NaturaGiuridica", F::TestoLibero},
        {"INDIRIZZO", "Indirizzo", F::TestoLibero},
        {"CAP", "Cap", F::TestoLibero},
        {"CITTA", "Citta", F::TestoLibero},
        {"PROVINCIA", "Provincia", F::TestoLibero},
        {"NAZIONE", "Nazione", F::TestoLibero},
        {"CODICEPAESE", "CodicePaese", F::TestoLibero},
        {"TIPOPAESE", "TipoPaese", F::Testo, true},
        {"TELEFONO1", "Telefono1", F::TestoLibero},
        {"TELEFONO2", "Telefono2", F::TestoLibero},
        {"FAX", "Fax", F::TestoLibero},
        {"PI", "Pi", F::TestoLibero},
        {"CF", "Cf", F::TestoLibero},
        {"PIESTERA", "PiEstera", F::TestoLibero, true},
        {"CODICEPAGAMENTO", "CodicePagamento", F::Testo},
        {"CODICEBANCA", "CodiceBanca", F::Testo},
        {"AGENTE", "Agente", F::Testo},
        {"TIPOPREZZO", "TipoPrezzo", F::Testo},
        {"PERCSCONTO", "PercSconto", F::NumeroPunto, true},
        {"ALLEGATOIVA", "AllegatoIva", F::Testo},
        {"MODELLO101", "Modello101", F::Testo},
        {"NUMPROTLETTESIVA", "NumProtLettEsIva", F::Testo},
        {"DATALETTESIVA", "DataLettEsIva", F::DataMeseGiorno},
        {"NUMPROTINTLETTESIVA", "NumProtIntLettEsIva", F::Testo},
        {"DATAREGLETTESIVA", "DataRegLettEsIva", F::DataMeseGiorno, true},
        {"TIPOIVA", "TipoIva", F::Testo},
        {"CODIVAABITUALE", "CodIvaAbituale", F::Testo},
        {"SPESEINCASSO", "SpeseIncasso", F::Testo},
        {"NOTE", "Note", F::TestoLibero},
        {"NUMEROFATTURE", "NumeroFatture", F::Testo},
        {"SALDO", "Saldo", F::NumeroPunto},
        {"CONTROPARTITAABITUALE", "ControPartitaAbituale", F::TestoLibero},
        {"DATAULTIMOAGGIORNAMENTO", "DataUltimoAggiornamento", F::DataMeseGiorno, true},
        {"DESCRIZIONEBANCA", "DescrizioneBanca", F::TestoLibero},
        {"CODICEBANCAABI", "CodiceBancaABI", F::TestoLibero},
        {"CODICESPORTELLOCAB", "CodiceSportelloCAB", F::TestoLibero},
        {"NCONTOCORRENTE", "NContoCorrente", F::TestoLibero},
        {"CLASSIFICAZIONE1", "Classificazione1", F::TestoLibero},
        {"CLASSIFICAZIONE2", "Classificazione2", F::TestoLibero, true},
        {"DRAGSOC1", "DRagSoc1", F::TestoLibero},
        {"DINDIRIZZO1", "DIndirizzo1", F::TestoLibero},
        {"DCAP1", "DCap1", F::TestoLibero},
        {"DCITTA1", "DCitta1", F::TestoLibero},
        {"DPROVINCIA1", "DProvincia1", F::TestoLibero},
        {"DNAZIONE1", "DNazione1", F::TestoLibero},
        {"DCODICEPAESE1", "CodicePaese1", F::TestoLibero},
        {"DTIPOPAESE1", "DTipoPaese1", F::TestoLibero, true},
        {"DRAGSOC2", "DRagSoc2", F::TestoLibero},
        {"DINDIRIZZO2", "DIndirizzo2", F::TestoLibero},
        {"DCAP2", "DCap2", F::TestoLibero},
        {"DCITTA2", "DCitta2", F::TestoLibero},
        {"DPROVINCIA2", "DProvincia2", F::TestoLibero},
        {"DNAZIONE2", "DNazione2", F::TestoLibero},
        {"DCODICEPAESE2", "CodicePaese2", F::TestoLibero},
        {"DTIPOPAESE2", "DTipoPaese2", F::TestoLibero, true},
        {"VETTOREABITUALE", "VettoreAbituale", F::TestoLibero},
        {"INFO1", "Info1", F::TestoLibero},
        {"INFO2", "Info2", F::NumeroPunto},
        {"INFO3", "Info3", F::Testo},
        {"INFO4", "Info4", F::Testo},
        {"INFO5", "Info5", F::Testo},
        {"INFO6", "Info6", F::NumeroPunto},
        {"INFO7", "Info7", F::NumeroPunto},
        {"INFO8", "Info8", F::NumeroPunto, true},
        {"INFO9", "Info9", F::TestoLibero},
        {"INFO10", "Info10", F::TestoLibero},
        {"INFO11", "Info11", F::TestoLibero},
        {"INFO12", "Info12", F::TestoLibero},
        {"INFO13", "Info13", F::TestoLibero},
        {"CIN", "Cin", F::Testo, true},
        {"EMAIL", "EMail", F::TestoLibero},
        {"CODICEIBAN", "CodiceIBAN", F::TestoLibero},
        {"MAILFATTURAZIONE", "MailFatturazione", F::TestoLibero},
        {"MAILORDINI", "MailOrdini", F::TestoLibero, true},
        // Supplied by the command from its options.
        {"ZONA", Source::Supplied, F::TestoLibero},
        {"SEGNALAZIONE", Source::Supplied, F::Testo},
        {"TESTOSEGNALAZIONE", Source::Supplied, F::TestoLibero},
    };
    static const ColumnMaps c(tabella.begin(), tabella.end());
    return c;
}

// The supplier statement up to its values and, per column, the legacy field
// position it takes.
constexpr const char* kInsertFornitori =
    "INSERT INTO FORNITO (CODICE, CONTO, RAGSOC, DESCRIZIONESINTETICA, NATURAGIURIDICA, INDIRIZZO, CAP, CITTA, "
    "PROVINCIA, NAZIONE, CODICEPAESE, TIPOPAESE, TELEFONO1, TELEFONO2, FAX, PI, CF, PIESTERA,\n"
    "CODICEPAGAMENTO, CODICEBANCA, ALLEGATOIVA, MODELLO102, CODIVAABITUALE, NUMEROFATTURE, SALDO, "
    "CONTROPARTITAABITUALE, DATAULTIMOAGGIORNAMENTO, DESCRIZIONEBANCA, CODICEBANCAABI, CODICESPORTELLOCAB, \n"
    "NCONTOCORRENTE, ESISTERITENUTAACC, CLASSIFICAZIONE1, CLASSIFICAZIONE2, DRAGSOC1, DINDIRIZZO1, DCAP1, DCITTA1, "
    "DPROVINCIA1, DNAZIONE1, DCODICEPAESE1,DTIPOPAESE1, DRAGSOC2, DINDIRIZZO2, DCAP2, DCITTA2,\n"
    "DPROVINCIA2, DNAZIONE2, DCODICEPAESE2, DTIPOPAESE2, NOTE, INFO1, INFO2, INFO3, INFO4, INFO5, INFO6, INFO7, "
    "INFO8, INFO9, INFO10, INFO11, CIN, EMAIL, CODICEIBAN, MAILFATTURAZIONE, MAILORDINI) VALUES(";
// Must equal both the number of columns in kInsertFornitori and the number of positions
// posizioniFornitori writes: 24 + 1 + 41 + 1 = 67.
constexpr int kColonneFornitori = 67;
// The last legacy position, and the only one not given the converted form.
constexpr int kPosizioneMailOrdini = 80;  // written without the date test

constexpr std::array<int, kColonneFornitori> posizioniFornitori() {
    std::array<int, kColonneFornitori> p{};
    int k = 0;
    for (int i = 0; i <= 23; ++i) p[k++] = i;  // CODICE .. NUMEROFATTURE
    p[k++] = 31;                               // SALDO
    for (int i = 39; i <= 79; ++i) p[k++] = i;  // CONTROPARTITAABITUALE .. MAILFATTURAZIONE
    p[k++] = kPosizioneMailOrdini;             // MAILORDINI
    return p;
}
constexpr auto kPosizioniFornitori = posizioniFornitori();
// If the four runs above filled fewer than 67 slots, the last slot would stay 0 and this assertion
// would fail at compile time.
static_assert(kPosizioniFornitori.back() == kPosizioneMailOrdini);

// Each position a converted value (a date field through ReturnSQLDate, any
// other as free text); MAILORDINI as free text without the date test. A
// position the legacy table does not have reads as empty.
ColumnMaps colonneFornitori() {
    // Column names are left empty; the column list comes from the kInsertFornitori head, and
    // values are matched to it by order.
    ColumnMaps c;
    for (int p : kPosizioniFornitori) {
        c.push_back(ColumnMap("", Source::Position,
                              p == kPosizioneMailOrdini ? FormaValore::TestoAccentato : FormaValore::Convertito)
                        .at(p));
    }
    return c;
}

InsertWriter writerFornitori() {
    // Returned by value, so each supplier import builds its own column list; onMissing(Empty)
    // covers positions past the table's last field.
    return InsertWriter("FORNITO", colonneFornitori(), InsertOptions().withHead(kInsertFornitori).onMissing(MissingField::Empty));
}

// The start code as a number; nullopt when the field is empty. False (after
// the message) when it is not a whole number.
bool codiceIniziale(RunHost& host, const std::string& testo, std::optional<long long>& valore) {
    // Cleared first, so an empty or failed parse never leaves a value from an earlier call.
    valore.reset();
    // Empty text means there is no start code, so every record will pass.
    if (testo.empty()) return true;
    // The text goes through TogliZeriIniziali before textToInt; a nullopt result falls through to
    // the message.
    valore = textToInt(TogliZeriIniziali(testo));
    if (valore) return true;
    // The message is both logged and shown, and the caller returns before the legacy table is
    // opened.
    const std::string msg = messaggioNonIntero("Il codice di partenza", testo);
    host.logAppend(msg);
    host.ui().error(msg);
    return false;
}

// Whether a legacy record passes the start code; nullopt (after the message)
// when its code is not a whole number.
std::optional<bool> passaCodiceIniziale(RunHost& host, const std::optional<long long>& iniziale,
                                         const std::string& codice, std::string_view cosa) {
    // Without a start code every record passes and its code is not parsed at all, so codes that
    // are not numbers are accepted.
    if (!iniziale) return true;
    auto n = textToInt(codice);
    // Records whose code is below the start are skipped; with start 150, "149" gives false while
    // "150" and "151" give true.
    if (n) return *n >= *iniziale;
    // A code that is not a whole number yields nullopt, and both imports then return at once.
    const std::string msg = messaggioNonIntero(cosa, codice);
    host.logAppend(msg);
    host.ui().error(msg);
    return std::nullopt;
}

}  // namespace

void ImportaClienti(RunHost& host, const OpzioniClienti& opzioni) {
    // The customer import keeps the library's decimal separator (its numbers
    // get "." value by value); the run restores the one it found at its end.
    const char separatore = formatSettings().decimalSeparator;
    TolerantImport run(host);
    formatSettings().decimalSeparator = separatore;

    std::optional<long long> iniziale;
    // A bad start code ends the import before the legacy table is opened.
    if (!codiceIniziale(host, opzioni.codiceIniziale, iniziale)) return;

    legacy::Table tabella;
    if (!run.openLegacy(tabella, legacyFolder(run.session(), "CLIENTI"), "CLIENTI.DB", "CLIENTI")) {
        // Failing to open the table shows this warning, and no finish follows.
        host.ui().warning("Impossibile avviare l'elaborazione");
        return;
    }
    const auto totale = tabella.recordCount();
    std::vector<int> codice;
    // Only Codice is required; any other field missing from the table reads as empty through
    // onMissing below.
    if (!findFields(host, tabella, "CLIENTI", {"Codice"}, codice)) return;
    // A field the legacy table lacks reads as empty.
    InsertWriter riga("CLIENTI", colonneClienti(), InsertOptions().onMissing(MissingField::Empty));
    riga.bindTable(tabella);
    // Info12 and Classificazione1 are optional: fieldIndex gives a negative index when a field is
    // absent, and campo then returns an empty string.
    const int info12 = tabella.fieldIndex("Info12");
    const int class1 = tabella.fieldIndex("Classificazione1");
    auto campo = [&](int i) { return i < 0 ? std::string() : tabella.text(i); };

    int rifiutati = 0;
    long long letti = 0;
    for (tabella.first(); !tabella.eof(); tabella.next()) {
        auto passa = passaCodiceIniziale(host, iniziale, tabella.text(codice[0]), "Il codice cliente");
        if (!passa) return;  // rolled back: nothing of this run stays
        if (*passa) {
            // With the option off, ZONA gets an empty Supplied; with it on, the legacy Info12
            // text.
            const Supplied zona = opzioni.info12SuZona ? Supplied{campo(info12)} : Supplied{};
            const std::string classe = opzioni.class1InSegnalazione ? campo(class1) : std::string();
            // SEGNALAZIONE is "1" only when the Classificazione1 option is on and its text is
            // non-empty; that same text goes to TESTOSEGNALAZIONE.
            const Supplied segnalazione = classe.empty() ? Supplied{} : Supplied{"1"};
            // The three supplied values fill ZONA, SEGNALAZIONE and TESTOSEGNALAZIONE in the order
            // those Supplied rows close colonneClienti, so reordering either side misbinds them. A
            // failed row is only counted and the walk continues, so every rejection is logged
            // before the decision below.
            if (!run.execute(riga, riga.values(tabella, {zona, segnalazione, classe}))) ++rifiutati;
        }
        // Progress counts every record read, including those skipped by the start code.
        run.progress(++letti, totale);
    }
    if (rifiutati > 0) {
        // Any rejection abandons the whole run; the message reads "1 cliente rifiutato" for one
        // and, for example, "3 clienti rifiutati" for three.
        run.abandon();
        const std::string msg = "Importazione clienti non completata: " + std::to_string(rifiutati) +
                                (rifiutati == 1 ? " cliente rifiutato" : " clienti rifiutati") +
                                " (vedere il registro). Nessun cliente è stato salvato.";
        host.logAppend(msg);
        host.ui().error(msg);
        return;
    }
    run.finish("Elaborazione completata");
}

void ImportaFornitori(RunHost& host, const std::string& codiceInizialeTesto) {
    // The run is started before the start code is checked; a bad code then returns without finish.
    TolerantImport run(host);
    std::optional<long long> iniziale;
    if (!codiceIniziale(host, codiceInizialeTesto, iniziale)) return;

    legacy::Table tabella;
    if (!run.openLegacy(tabella, legacyFolder(run.session(), "FORNITO"), "FORNITO.DB", "FORNITO")) return;
    const auto totale = tabella.recordCount();
    // fieldCount guards the read of field 0 below: a table with no fields gives every record an
    // empty code.
    const int campi = tabella.fieldCount();
    InsertWriter riga = writerFornitori();
    riga.bindTable(tabella);
    long long letti = 0;
    for (tabella.first(); !tabella.eof(); tabella.next()) {
        // The supplier code is taken by position 0, not by field name.
        const std::string codice = campi > 0 ? tabella.text(0) : std::string();
        auto passa = passaCodiceIniziale(host, iniziale, codice, "Il codice fornitore");
        if (!passa) return;
        // The execute result is ignored: a rejected supplier is skipped and the walk goes on to
        // the single finish.
        if (*passa) run.execute(riga, riga.values(tabella));
        run.progress(++letti, totale);
    }
    run.finish();
}

// Both resets pass a one-statement list to Azzera.
void AzzeraClienti(RunHost& host) { Azzera(host, {"DELETE FROM CLIENTI"}); }
void AzzeraFornitori(RunHost& host) { Azzera(host, {"DELETE FROM FORNITO"}); }

}  // namespace brivona::importbde
