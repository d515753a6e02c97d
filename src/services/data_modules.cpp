/*
 * Implements the two data modules. The warehouse module reads its settings once at creation,
 * prices an article through a stored procedure on its own freshly restarted transaction, and draws
 * random codes that it registers in RANDOMCODE. The document module owns a warehouse module and
 * uses its warehouse, opening and decimals for article look-ups and line amounts. Each statement
 * is held in a std::optional member, prepared on first use, reused afterwards, and reset in the
 * destructors. Reads that need the latest committed data restart Transazione2 first; the other
 * reads go through the session's IBTransaction1.
 */
#include "services/data_modules.h"

#include <chrono>

#include "common/format.h"
#include "common/helpers.h"

namespace brivona {

namespace {

// Transaction parameters shared by both modules: a concurrency (snapshot) transaction that fails
// at once on a lock conflict instead of waiting.
const std::vector<std::string> kTpb = {"isc_tpb_concurrency", "isc_tpb_nowait"};

// Any active transaction is rolled back before it is rebound to the database and parameters, so
// start() never runs on a transaction that is still open.
void avviaTransazione2(fb::Transaction& tr, fb::Database& db) {
    if (tr.active()) tr.rollback();
    tr.setDatabase(db);
    tr.setParams(kTpb);
    tr.start();
}

// Executes the statement (prepared on first use) and returns the first column
// of its first row, or empty text when there is no row.
std::string primoTesto(std::optional<fb::Statement>& st, fb::Transaction& tr, const char* sql,
                       const fb::Params& params) {
    // Prepared only on the first call; later calls reuse the statement and ignore `sql`, so each
    // optional must always be paired with the same text.
    if (!st) st.emplace(tr, sql);
    // An absent value becomes empty text, so the caller cannot tell a missing row from an empty
    // value.
    return fb::lookupText(*st, params).value_or(std::string());
}

// The two variants differ in SQL text, so each keeps its own prepared statement; the per-user one
// binds the session's user number as text.
std::string valoreTabX(std::optional<fb::Statement>& tutti, std::optional<fb::Statement>& utente, TTabXForm& s,
                       const std::string& nome, bool perUtente) {
    if (perUtente)
        return primoTesto(utente, s.IBTransaction1, "SELECT TESTO FROM TABX\nWHERE (NOME=?)\nAND(UTENTE=?)",
                          {nome, std::to_string(s.GetNumUser())});
    return primoTesto(tutti, s.IBTransaction1, "SELECT TESTO FROM TABX\nWHERE (NOME=?)", {nome});
}

// Substitutes the default when a setting is empty, e.g. an empty "MagazzinoCorrente" becomes "0".
std::string oppure(std::string value, const char* fallback) { return value.empty() ? fallback : value; }

// Exactly 36 symbols (indexes 0..35), matching the range drawn in CreaCodiceRandom.
const char kAlfabeto[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

// --- TDataModuleMagF ------------------------------------------------------------

TDataModuleMagF::TDataModuleMagF(TTabXForm& sessione)
    : Transazione2(sessione.IBDatabase1, kTpb), sessione_(sessione) {
    // Transazione2 is started before any setting is read, so an unconnected database fails the
    // creation first.
    avviaTransazione2(Transazione2, sessione.IBDatabase1);
    magazzino_ = oppure(sessione.CaricaParametro("MagazzinoCorrente"), "0");
    apertura_ = oppure(ValoreTabX("IDAperturaCorrente", false), "0");
    const std::string decimali = ValoreTabX("Decimali", false);
    if (!decimali.empty()) {
        // Only whole numbers 0..9 are accepted: "3" gives 3 decimals, while "12" or "abc" throws
        // and the module is not created; an empty value keeps the default 2.
        auto n = textToInt(decimali);
        if (!n || *n < 0 || *n > 9)
            throw std::runtime_error("'" + decimali + "' non è un valore valido per Decimali");
        decimali_ = static_cast<int>(*n);
    }
    modello_ = oppure(ValoreTabX("ModelloPersonalizzazioni", false), "BASE");
    abilitaFasce_ = ValoreTabX("DocAbilitaFasce", false) == "1";
    promoVeloci_ = ValoreTabX("DocAbilitaFascePromoVeloci", false) == "1";
    // The seed mixes random_device bits in the upper half with the steady clock count.
    std::random_device device;
    random_.seed((static_cast<std::uint64_t>(device()) << 32) ^
                 static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

TDataModuleMagF::~TDataModuleMagF() {
    // Statements first, then the transaction ends by the default action (commit).
    stoProc1_.reset();
    // The comma operator resets each statement in turn, left to right.
    tabx_.reset(), tabxUtente_.reset(), cliente_.reset(), codiceUsato_.reset(), registraCodice_.reset(),
        codice3_.reset();
}

std::string TDataModuleMagF::ValoreTabX(const std::string& nome, bool perUtente) {
    return valoreTabX(tabx_, tabxUtente_, sessione_, nome, perUtente);
}

// The database and parameters set at creation are kept; only the snapshot is renewed, so later
// reads see rows others committed meanwhile.
void TDataModuleMagF::RiavviaTransazione2() {
    if (Transazione2.active()) Transazione2.rollback();
    Transazione2.start();
}

void TDataModuleMagF::sceltaProcedura() {
    // Set before the query runs, so the choice is attempted once per module.
    proceduraScelta_ = true;
    fb::Statement q(sessione_.IBTransaction1,
                    "SELECT *\nFROM RDB$PROCEDURES\nWHERE RDB$PROCEDURE_NAME='TROVAPREZZICONSCONTIAGE'");
    q.execute();
    const bool conAgente = q.next();
    q.close();
    // Three outcomes: no agent procedure gives TROVAPREZZICONSCONTI; with it, the promo setting
    // picks the PV variant, otherwise TROVAPREZZICONSCONTIAGE.
    procedura_ = !conAgente     ? "TROVAPREZZICONSCONTI"
                 : promoVeloci_ ? "TROVAPREZZICONSCONTIAGEPV"
                                : "TROVAPREZZICONSCONTIAGE";
}

bool TDataModuleMagF::PrezzoArticolo(const std::string& cliente, const std::string& data,
                                     const std::string& quantita, const std::string& agente, TArticolo& a) {
    // The free-goods fields are reset before any early return, so a false result always leaves
    // them at "none".
    a.OmaSoglia = a.OmaQuantita = a.OmaMultipli = -1;
    a.OmaCodice.clear();
    a.OmaEstensione.clear();
    if (!abilitaFasce_ || cliente.empty()) return false;

    double q = 1;
    // Any text textToFloat parses replaces the default 1; empty, "0" or unparsable text keeps 1.
    if (!quantita.empty() && quantita != "0") {
        if (auto v = textToFloat(quantita)) q = *v;
    }

    // The customer's band, else that of the customer its invoices go to.
    std::string fascia = "0";
    if (!cliente_)
        cliente_.emplace(sessione_.IBTransaction1, "SELECT TIPOPREZZO,INTESTATARIOFATTURA FROM CLIENTI\nWHERE CODICE=?");
    std::string intestatario;
    cliente_->execute({cliente});
    if (cliente_->next()) {
        intestatario = cliente_->asString(1);
        if (!cliente_->asString(0).empty()) fascia = cliente_->asString(0);
    }
    cliente_->close();
    // Example: customer C1 has an empty band and invoices to C2 with band "3", so fascia becomes
    // "3"; an unknown customer leaves fascia "0".
    if (fascia == "0" && !intestatario.empty()) {
        cliente_->execute({intestatario});
        if (cliente_->next() && !cliente_->asString(0).empty()) fascia = cliente_->asString(0);
        cliente_->close();
    }

    if (!proceduraScelta_) sceltaProcedura();

    // From here every std::exception, including a procedure that cannot be created, turns into a
    // false result.
    try {
        RiavviaTransazione2();
        // The procedure object is built once under the chosen name and only its inputs change on
        // later calls.
        if (!stoProc1_) stoProc1_ = std::make_unique<fb::StoredProcedure>(Transazione2, procedura_);
        fb::StoredProcedure& p = *stoProc1_;
        // The PV variant takes the customer itself instead of the band.
        if (procedura_ == "TROVAPREZZICONSCONTIAGEPV")
            p.setInput("CLIENTE", cliente);
        else
            p.setInput("FASCIA", fascia);
        p.setInput("ARTICOLO", a.Codice);
        // An article without extension is passed as extension "0".
        p.setInput("ESTENSIONE", a.Estensione.empty() ? std::string("0") : a.Estensione);
        p.setInput("QUANTITA", floatToText(q, '.'));
        p.setInput("DATA", data);
        // Only the two agent variants take AGENTE; an empty agent is sent as "-1".
        if (procedura_ != "TROVAPREZZICONSCONTI") p.setInput("AGENTE", agente.empty() ? std::string("-1") : agente);
        p.execute();

        // Prices, discounts and commission are all rounded to decimali_.
        a.PrezzoVendita = Arrotonda(decimali_, p.outputDouble("PREZZONETTO"));
        a.Sconto1 = Arrotonda(decimali_, p.outputDouble("SCONTOUNO"));
        a.Sconto2 = Arrotonda(decimali_, p.outputDouble("SCONTODUE"));
        a.Sconto3 = Arrotonda(decimali_, p.outputDouble("SCONTOTRE"));
        a.Provvigione = Arrotonda(decimali_, p.outputDouble("PROVVIGIONE"));
        // An output is copied only when the procedure declares it and it is not NULL; otherwise
        // the field keeps the -1 or empty value set at the top. The cast truncates toward zero.
        auto intero = [&](const char* name, int& field) {
            if (p.hasOutput(name) && !p.outputIsNull(name)) field = static_cast<int>(p.outputDouble(name));
        };
        auto testo = [&](const char* name, std::string& field) {
            if (p.hasOutput(name) && !p.outputIsNull(name)) field = p.outputText(name);
        };
        intero("OMA_SOGLIA", a.OmaSoglia);
        testo("OMA_CODICE", a.OmaCodice);
        testo("OMA_ESTENSIONE", a.OmaEstensione);
        intero("OMA_QUANTITA", a.OmaQuantita);
        intero("OMA_MULTIPLI", a.OmaMultipli);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string TDataModuleMagF::CreaCodiceRandom(int n) {
    // Uniform over the 36 symbols; a length of 5 allows 36^5 = 60,466,176 codes, and n <= 0 yields
    // an empty code.
    std::uniform_int_distribution<int> pick(0, 35);
    std::string code;
    for (int i = 0; i < n; ++i) code += kAlfabeto[pick(random_)];
    return code;
}

std::string TDataModuleMagF::GeneraCodiceRandom(int n) {
    for (int tentativo = 0; tentativo < kMaxEstrazioni; ++tentativo) {
        const std::string code = CreaCodiceRandom(n);
        if (!codiceUsato_) codiceUsato_.emplace(Transazione2, "SELECT ID FROM RANDOMCODE WHERE CODICE=?");
        // The check runs on Transazione2; a code registered by another user between this check and
        // the insert shows up below as a unique violation.
        codiceUsato_->execute({code});
        const bool usato = codiceUsato_->next();
        codiceUsato_->close();
        if (usato) continue;
        try {
            const std::string id = sessione_.ValoreGeneratore("IDRANDOMCODE");
            if (!registraCodice_) registraCodice_.emplace(Transazione2, "INSERT INTO RANDOMCODE(ID,CODICE)VALUES(?,?)");
            registraCodice_->execute({id, code});
            // commitRetaining makes the row visible to others while keeping the transaction
            // context, so the statements prepared on it stay usable; the counter grows only after
            // the commit.
            Transazione2.commitRetaining();
            ++codiciRegistrati_;
        } catch (const fb::Error& e) {
            // A failing rollback is ignored so that the original error decides what happens next.
            try {
                Transazione2.rollbackRetaining();
            } catch (const fb::Error&) {
            }
            // Registered meanwhile by another user: draw again.
            if (e.isUniqueViolation()) continue;
            // For any other error the message is shown and the code is still returned, although
            // its row was rolled back.
            sessione_.ui().error("Errore interno durante l'inserimento del RANDOMCODE");
        }
        return code;
    }
    // Reached only when all kMaxEstrazioni draws hit codes already in use.
    throw CodiciEsauritiError("Impossibile generare un codice univoco di " + std::to_string(n) +
                              " caratteri: dopo " + std::to_string(kMaxEstrazioni) +
                              " estrazioni tutti i codici sono già in uso");
}

std::optional<std::string> TDataModuleMagF::GeneraCodice3RandomDaCodice1(const std::string& codiceArticolo) {
    if (modello_ != "VESK2012") {
        sessione_.ui().warning("Attenzione: personalizzazione GeneraCodice3Random non trovata");
        return std::nullopt;
    }
    // An existing non-empty CODICE3 is returned as it is, with no RANDOMCODE registration.
    const std::string esistente =
        primoTesto(codice3_, sessione_.IBTransaction1,
                   "SELECT CODICE3 FROM ANAMAG WHERE CODICE=? AND COALESCE(CODICE3,'')<>''", {codiceArticolo});
    if (!esistente.empty()) return esistente;
    return GeneraCodiceRandom(5);
}

// --- TDataModuleDocF ------------------------------------------------------------

TDataModuleDocF::TDataModuleDocF(TTabXForm& sessione)
    : Transazione2(sessione.IBDatabase1, kTpb), sessione_(sessione) {
    avviaTransazione2(Transazione2, sessione.IBDatabase1);
    // The warehouse module opens its own Transazione2, separate from this module's.
    mag_ = std::make_unique<TDataModuleMagF>(sessione);
    for (const char* nome : {"UltimaLineaDDT", "UltimaLineaDDTCar", "UltimaLineaFT", "UltimaLineaFTCar",
                             "UltimaLineaORDF", "UltimaLineaORDC", "UltimaLineaCorrisp"}) {
        const std::string linea = sessione.CaricaParametro(nome);
        impostazioni_[nome] = linea;
        // `nome + 11` skips "UltimaLinea" (11 characters), so "UltimaLineaDDT" stores its default
        // type under "TipoDocDefaultDDT".
        impostazioni_[std::string("TipoDocDefault") + (nome + 11)] = TipoDocDefaultLinea(linea);
    }
    for (const char* nome : {"ModelloPersonalizzazioni", "AbilitaSegnEcc", "AbilitaTagSpecialiDistinte",
                             "DescrStdArticoliComposti", "CodCompNulloInDistinta", "EstCompNulloInDistinta",
                             "ControlloTestoDoc1", "ClassificazionePerZonaAgente"})
        impostazioni_[nome] = ValoreTabX(nome, false);
    controlloTestoDoc1_ = impostazioni_["ControlloTestoDoc1"] == "1";
    const std::string classe = impostazioni_["ClassificazionePerZonaAgente"];
    // An invalid value does not fail the creation: the message is kept and thrown by
    // RicavaAgenteZona; an empty value keeps classification 1.
    if (!classe.empty()) {
        auto n = textToInt(classe);
        if (!n || *n < 1 || *n > 6)
            erroreClassificazioneAgente_ =
                "'" + classe + "' non è un valore valido per ClassificazionePerZonaAgente (da 1 a 6)";
        else
            classificazioneAgente_ = static_cast<int>(*n);
    }
}

TDataModuleDocF::~TDataModuleDocF() {
    // The warehouse module is released first, ending its own transaction before this module's
    // statements are reset.
    mag_.reset();
    tabx_.reset(), tabxUtente_.reset(), tipoDoc_.reset(), articolo_.reset(), articoloSenzaEst_.reset(),
        classe_.reset(), classeSenzaEst_.reset(), zona_.reset(), agente_.reset();
}

std::string TDataModuleDocF::ValoreTabX(const std::string& nome, bool perUtente) {
    return valoreTabX(tabx_, tabxUtente_, sessione_, nome, perUtente);
}

std::string TDataModuleDocF::TipoDocDefaultLinea(const std::string& linea) {
    // An empty line returns at once without querying LINEE.
    if (linea.empty()) return {};
    return primoTesto(tipoDoc_, sessione_.IBTransaction1, "SELECT TIPODOCDEF FROM LINEE\nWHERE NOME=?", {linea});
}

bool TDataModuleDocF::DecodificaArticolo(TArticolo& a, std::string& messaggio) {
    messaggio.clear();
    // Only the fields this look-up fills are cleared; the free-goods fields are left as the caller
    // set them.
    a.Codice2.clear(), a.Descrizione1.clear(), a.Descrizione2.clear(), a.Udm.clear(), a.Note.clear();
    a.CodIva = 0;
    a.PrezzoListinoFornitore = a.Sconto1 = a.Sconto2 = a.Sconto3 = a.PrezzoAcquistoNetto = a.PrezzoVendita = 0;
    a.Provvigione = 0;
    a.Bloccato = false;
    a.QuantitaPresente = 0;

    // Restarted so the article and its stock are read from a fresh snapshot.
    if (Transazione2.active()) Transazione2.rollback();
    Transazione2.start();
    // The stock conditions sit in the ON clause, so an article without a PROGMAG row still returns
    // its master data; NULL extensions are matched with IS NULL because '=' never matches NULL.
    // Parameters: warehouse, opening, code, then extension when present.
    static const std::string head =
        "SELECT A.CODICE2,A.DESCRIZIONE1,A.DESCRIZIONE2,A.UDM,A.CODIVA,\n"
        "A.PREZZOLISTINOFORNITORE,A.SCONTO1,A.SCONTO2,A.SCONTO3,\n"
        "A.PREZZOACQUISTONETTO,A.PREZZOVENDITA,A.NOTE,A.STATUS,\n"
        "B.QUANTITAPRESENTE\n"
        "FROM ANAMAG A LEFT JOIN PROGMAG B ON\n"
        "(A.CODICE=B.CODICE)\n"
        "AND((A.ESTENSIONE=B.ESTENSIONE)\n"
        "OR((A.ESTENSIONE IS NULL)AND(B.ESTENSIONE IS NULL)))\n"
        "AND(B.MAGAZZINO=?)\n"
        "AND(B.IDAPERTURA=?)\n"
        "WHERE (A.CODICE=?)\n";
    const TDataModuleMagF& m = *mag_;
    fb::Statement* q;
    // Two statements because the extension filter differs in SQL text.
    if (a.Estensione.empty()) {
        if (!articoloSenzaEst_) articoloSenzaEst_.emplace(Transazione2, head + "AND(A.ESTENSIONE IS NULL)");
        q = &*articoloSenzaEst_;
        q->execute({m.MagazzinoCorrente(), m.AperturaCorrente(), a.Codice});
    } else {
        if (!articolo_) articolo_.emplace(Transazione2, head + "AND(A.ESTENSIONE=?)");
        q = &*articolo_;
        q->execute({m.MagazzinoCorrente(), m.AperturaCorrente(), a.Codice, a.Estensione});
    }
    if (!q->next()) {
        q->close();
        if (controlloTestoDoc1_) messaggio = "Articolo inesistente";
        return false;
    }
    a.Codice2 = q->asString(0);
    a.Descrizione1 = q->asString(1);
    a.Descrizione2 = q->asString(2);
    a.Udm = q->asString(3);
    // A CODIVA that is not a number becomes 0.
    a.CodIva = static_cast<int>(textToInt(q->asString(4)).value_or(0));
    a.PrezzoListinoFornitore = q->asDouble(5);
    a.Sconto1 = q->asDouble(6);
    a.Sconto2 = q->asDouble(7);
    a.Sconto3 = q->asDouble(8);
    a.PrezzoAcquistoNetto = q->asDouble(9);
    a.PrezzoVendita = q->asDouble(10);
    a.Note = q->asString(11);
    // STATUS "1" marks the article as blocked.
    a.Bloccato = q->asString(12) == "1";
    a.QuantitaPresente = q->asDouble(13);
    q->close();
    return true;
}

double TDataModuleDocF::ImportoRigaDDT(double p, double q, double s1, double s2, double s3) const {
    // Discounts compound: s1=10, s2=5, s3=0 gives s = 10 + 5·90/100 = 14.5; with p=100, q=2 the
    // amount is 200 − 29 = 171.
    double s = s1 + s2 * (100 - s1) / 100;
    s = s + s3 * (100 - s) / 100;
    return Arrotonda(mag_->Decimali(), p * q - p * q * s / 100);
}

void TDataModuleDocF::RicavaAgenteZona(const std::string& articolo, const std::string& estensione,
                                       const std::string& cliente, std::string& agente) {
    agente.clear();
    if (!erroreClassificazioneAgente_.empty()) throw std::runtime_error(erroreClassificazioneAgente_);
    // classificazioneAgente_ only ever holds 1..6, so the composed table and column names are
    // built from a single digit.
    const std::string n = std::to_string(classificazioneAgente_);  // 1..6: a fixed table name
    const std::string head = "SELECT B.CODICE\nFROM ANAMAG A LEFT JOIN CLASSIFICAZIONE" + n + " B ON\n(A.CLASSIFICAZIONE" +
                             n + "=B.DESCRIZIONE)\nWHERE (A.CODICE=?)\n";
    std::string classe;
    // The statement text is fixed at first preparation; this is consistent because the
    // classification number never changes after creation.
    if (estensione.empty())
        classe = primoTesto(classeSenzaEst_, sessione_.IBTransaction1, (head + "AND(A.ESTENSIONE IS NULL)").c_str(),
                            {articolo});
    else
        classe = primoTesto(classe_, sessione_.IBTransaction1, (head + "AND(A.ESTENSIONE=?)").c_str(),
                            {articolo, estensione});
    const std::string zona = primoTesto(zona_, sessione_.IBTransaction1,
                                        "SELECT B.CODICE\nFROM CLIENTI A LEFT JOIN ZONE B ON\n(A.ZONA=B.DESCRIZIONE)\n"
                                        "WHERE (A.CODICE=?)",
                                        {cliente});
    // Without a classification or a zone the agent stays empty, as cleared at the start.
    if (classe.empty() || zona.empty()) return;
    agente = primoTesto(agente_, sessione_.IBTransaction1,
                        "SELECT AGENTE\nFROM CLASSZONAAGE\nWHERE (CLASSIFICAZIONE=?)\nAND (ZONA=?)", {classe, zona});
}

}  // namespace brivona
