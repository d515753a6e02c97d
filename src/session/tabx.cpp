#include "session/tabx.h"

#include <filesystem>
#include <stdexcept>

#include "common/format.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/text.h"
#include "session/db_errors.h"
#include "session/location.h"

namespace brivona {

namespace {

const char* const kCreateTabscript =
    "CREATE TABLE TABSCRIPT(\n"
    "PROGETTO VARCHAR(15) NOT NULL,\n"
    "SCRIPTFORM VARCHAR(15) NOT NULL,\n"
    "CONTESTO SMALLINT NOT NULL,\n"
    "UTENTE VARCHAR(15) NOT NULL,\n"
    "DESCRIZIONESITUAZIONE BLOB,\n"
    "SCRIPT BLOB,\n"
    "MODIFICATODAUTENTE SMALLINT,\n"
    "DATAULTIMAMODIFICA DATE,\n"
    "STATUS SMALLINT,\n"
    "CONSTRAINT ZEBTAB_CHIAVEPRIMARIA PRIMARY KEY (PROGETTO,SCRIPTFORM,CONTESTO,UTENTE));";

// A 16-bit field assigned from text: empty when the text is no whole number
// in range.
std::optional<int> smallInt(const std::string& text) {
    const auto v = textToInt(text);
    if (!v || *v < -32768 || *v > 32767) return std::nullopt;
    return static_cast<int>(*v);
}

// First column of the first row as text, "" when there is no row.
std::string primaColonna(fb::Transaction& tr, const std::string& sql, const fb::Params& params) {
    fb::Statement q(tr, sql);
    q.execute(params);
    std::string valore = q.next() ? q.asString(0) : std::string();
    q.close();
    return valore;
}

}  // namespace

// ---------------------------------------------------------------- MemTabX

void MemTabX::Inserisci(const std::string& tipo, const std::string& nome, const std::string& numero,
                        const std::string& testo, const std::string& data, const std::string& memo,
                        const std::string& livello1, const std::string& livello2, const std::string& utente) {
    const std::string t = utf8Left(tipo, 10);
    const std::string n = utf8Left(nome, 64);
    const std::optional<int> u = smallInt(utente);
    MemTabXEntry* entry = nullptr;
    for (auto& e : entries_)
        if (e.Tipo == t && e.Nome == n && e.Utente == u) {
            entry = &e;
            break;
        }
    if (!entry) {
        entries_.emplace_back();
        entry = &entries_.back();
        entry->Codice = next_++;
        entry->Tipo = t;
        entry->Nome = n;
        entry->Utente = u;
    }
    entry->Numero = textToInt(numero);
    entry->Testo = utf8Left(testo, kMemTabXTextWidth);
    entry->TestoTroncato = entry->Testo.size() != testo.size();
    entry->Data = textToDate(data);
    entry->Memo = memo;
    entry->Livello1 = smallInt(livello1);
    entry->Livello2 = smallInt(livello2);
}

const MemTabXEntry* MemTabX::first(const std::string& nome) const {
    for (const auto& e : entries_)
        if (e.Nome == nome) return &e;
    return nullptr;
}

// ---------------------------------------------------------------- TTabXForm

TTabXForm::TTabXForm(Ui& ui, int userStoreMode)
    : IBTransaction1(IBDatabase1, {"isc_tpb_concurrency", "isc_tpb_nowait"}),
      IBTransaction2(IBDatabase2),
      IBTransaction3(IBDatabase3),
      IBTransaction4(IBDatabase4),
      IBTransaction5(IBDatabase5),
      TransazioneUser(IBDatabaseUser),
      ui_(ui),
      mode_(userStoreMode) {
    // Every entry point builds its session with the user database (mode 0);
    // the ini-file store (1) and the store-less session (3) are not provided.
    if (mode_ != 0)
        throw std::invalid_argument("TTabXForm: modalità archivio utenti non gestita: " + std::to_string(mode_));

    hostFolder_ = hostFolder();
    SetVerde(hostFolder_ + toNativePath("Grafica\\Verde.bmp"));
    SetRosso(hostFolder_ + toNativePath("Grafica\\Rosso.bmp"));

    std::error_code ec;
    std::filesystem::create_directory(hostFolder_ + "user", ec);
    cartellaUtenti_ = hostFolder_ + "user/";
    OpzioniApertura opzioni;
    opzioni.ultimoNome = &nomeDbUtenti_;
    std::vector<std::string> cause;
    opzioni.cause = &cause;
    if (!ApriDatabase(IBDatabaseUser, cartellaUtenti_, "user.fdb", "", "", ui_, opzioni)) {
        cause.insert(cause.begin(), "Errore inizializzazione database utenti");
        ui_.error(join(cause, "\n"));
    }

    // The script table of the host, created when missing. This is the first
    // statement on the user database: a failed opening is retried here once
    // and raised when it fails again.
    apriDbUtenti();
    const bool esiste = !primaColonna(TransazioneUser,
                                      "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS\n"
                                      "WHERE RDB$RELATION_NAME='TABSCRIPT'",
                                      {})
                             .empty();
    if (!esiste) {
        try {
            {
                fb::Statement create(TransazioneUser, kCreateTabscript);
                create.execute();
            }
            TransazioneUser.commit();
        } catch (const fb::Error&) {
            try {
                if (TransazioneUser.active()) TransazioneUser.rollback();
            } catch (const fb::Error&) {
            }
            ui_.error("Errore interno di CREATE: impossibile creare la tabella TABSCRIPT");
        }
    }
    MemTabX.clear();
}

TTabXForm::~TTabXForm() {
    // Closing a connection commits what is still open on it.
    for (fb::Database* db : {&IBDatabase1, &IBDatabase2, &IBDatabase3, &IBDatabase4, &IBDatabase5, &IBDatabaseUser})
        db->disconnect();
}

void TTabXForm::apriDbUtenti() {
    if (IBDatabaseUser.connected()) return;
    const Credentials credenziali = defaultCredentials();
    IBDatabaseUser.setCredentials(credenziali.user, credenziali.password);
    connettiNome(IBDatabaseUser, nomeDbUtenti_.empty() ? cartellaUtenti_ + "user.fdb" : nomeDbUtenti_);
}

void TTabXForm::riavviaTransazioneUser() {
    if (TransazioneUser.active()) TransazioneUser.rollback();
    TransazioneUser.start();
}

void TTabXForm::chiudiTransazione1(bool conferma) {
    if (!IBTransaction1.active()) return;
    try {
        if (conferma) {
            IBTransaction1.commit();
            return;
        }
    } catch (const std::exception&) {
    }
    try {
        IBTransaction1.rollback();
    } catch (const std::exception&) {
        // The connection is gone: nothing of it can be kept either.
    }
}

void TTabXForm::commandStarting() {
    chiudiTransazione1(true);
    try {
        if (IBDatabase1.connected()) IBTransaction1.start();
    } catch (const std::exception&) {
        // The command's first statement tries again and reports the error.
    }
}

void TTabXForm::commandEnded(bool completed) { chiudiTransazione1(completed); }

void TTabXForm::SetUserPerNum(int n) {
    numUser_ = n;
    apriDbUtenti();
    const std::string numero = std::to_string(n);
    nomeUser_ = primaColonna(TransazioneUser, "SELECT NOMEUTENTE FROM UTENTI\nWHERE (CODICE=?)", {numero});
    pwdUser_ = primaColonna(TransazioneUser, "SELECT PWDUTENTE FROM UTENTI\nWHERE (NOMEUTENTE=?)", {nomeUser_});
    nomeUser_ = primaColonna(TransazioneUser, "SELECT NOMEUTENTE FROM UTENTI\nWHERE (CODICE=?)", {numero});
    // A fresh snapshot, so that the company is the latest committed one.
    riavviaTransazioneUser();
    ditta_ = primaColonna(TransazioneUser, "SELECT DITTA FROM UTENTI\nWHERE (NOMEUTENTE=?)", {nomeUser_});
}

std::string TTabXForm::CaricaParametro(const std::string& nome) {
    apriDbUtenti();
    return primaColonna(TransazioneUser,
                        "SELECT VALORE FROM TABPELMORA WHERE\n"
                        "(UTENTE=?)AND\n"
                        "(INTESTAZIONE=?)AND\n"
                        "(PARAMETRO=?)",
                        {std::to_string(numUser_), ditta_, nome});
}

void TTabXForm::Inserisci(const std::string& tipo, const std::string& nome, const std::string& numero,
                          const std::string& testo, const std::string& data, const std::string& memo,
                          const std::string& livello1, const std::string& livello2, const std::string& utente) {
    MemTabX.Inserisci(tipo, nome, numero, testo, data, memo, livello1, livello2, utente);
}

std::string TTabXForm::GetV(const std::string& nome) const {
    const MemTabXEntry* e = MemTabX.first(nome);
    return e ? e->Testo : std::string();
}

fb::Database& TTabXForm::database(int n) {
    switch (n) {
        case 1: return IBDatabase1;
        case 2: return IBDatabase2;
        case 3: return IBDatabase3;
        case 4: return IBDatabase4;
        case 5: return IBDatabase5;
        default: throw std::out_of_range("TTabXForm::database: connessione " + std::to_string(n));
    }
}

void TTabXForm::connetti(int n, const std::string& parametro) {
    const MemTabXEntry* voce = MemTabX.first(parametro);
    const std::string valore = voce ? voce->Testo : std::string();
    // A value the session could not keep whole, or one with control
    // characters, names some other place: never open (or create) it.
    std::string problema;
    if (voce && voce->TestoTroncato)
        problema = "Il valore del parametro \"" + parametro + "\" supera i " + std::to_string(kMemTabXTextWidth) +
                   " caratteri e non può essere usato: \"" + valoreMostrato(valore) + "\"";
    else if (haCaratteriDiControllo(valore))
        problema = "Il valore del parametro \"" + parametro + "\" contiene caratteri di controllo e non può essere usato: \"" +
                   valoreMostrato(valore) + "\"";
    if (!problema.empty()) {
        ui_.error("Errore apertura archivio\n" + problema);
        return;
    }
    // Folder (with its separator) and file name; a server prefix "SRV:" ends
    // in the folder as well.
    const size_t p = valore.find_last_of("\\/:");
    const std::string cartella = p == std::string::npos ? std::string() : valore.substr(0, p + 1);
    const std::string file = p == std::string::npos ? valore : valore.substr(p + 1);
    std::vector<std::string> cause;
    OpzioniApertura opzioni;
    opzioni.cause = &cause;
    if (!ApriDatabase(database(n), cartella, file, "", "", ui_, opzioni)) {
        cause.insert(cause.begin(), "Errore apertura archivio");
        ui_.error(join(cause, "\n"));
    }
}

void TTabXForm::ConnettiDatabase1(const std::string& parametro) { connetti(1, parametro); }
void TTabXForm::ConnettiDatabase2(const std::string& parametro) { connetti(2, parametro); }
void TTabXForm::ConnettiDatabase3(const std::string& parametro) { connetti(3, parametro); }
void TTabXForm::ConnettiDatabase4(const std::string& parametro) { connetti(4, parametro); }

std::string TTabXForm::ValoreTabX(const std::string& nome, bool perUtente) {
    std::string sql = "SELECT TESTO FROM TABX\nWHERE (NOME=?)";
    fb::Params params{nome};
    if (perUtente) {
        sql += "\nAND(UTENTE=?)";
        params.emplace_back(std::to_string(numUser_));
    }
    return primaColonna(IBTransaction1, sql, params);
}

bool TTabXForm::SettaValoreTabX(const std::string& nome, const std::string& valore, bool perUtente) {
    return storeTabX(nome, apostrophesToAcute(valore), perUtente);
}

bool TTabXForm::storeTabX(const std::string& nome, const std::string& testo, bool perUtente) {
    const std::string utente = std::to_string(numUser_);
    std::string condizione = "\nWHERE (NOME=?)";
    fb::Params chiave{nome};
    if (perUtente) {
        condizione += "\nAND(UTENTE=?)";
        chiave.emplace_back(utente);
    }
    // The read raises its error to the caller; the write answers false.
    bool esiste = false;
    {
        fb::Statement q(IBTransaction1, "SELECT * FROM TABX" + condizione);
        q.execute(chiave);
        esiste = q.next();
        q.close();
    }
    try {
        if (!esiste) {
            fb::Statement ins(IBTransaction1,
                              "INSERT INTO TABX (CODICE,NOME,TESTO,UTENTE) VALUES(\n"
                              "GEN_ID(CODICETABXCOUNTER,1),\n"
                              "?,\n"
                              "?,\n"
                              "?)");
            ins.execute({nome, fb::nullIfEmpty(testo), perUtente ? fb::Param(utente) : fb::Param()});
        } else {
            fb::Params params{testo};
            params.insert(params.end(), chiave.begin(), chiave.end());
            fb::Statement upd(IBTransaction1, "UPDATE TABX SET TESTO=?" + condizione);
            upd.execute(params);
        }
        IBTransaction1.commitRetaining();
        return true;
    } catch (const fb::Error&) {
        return false;
    }
}

std::string TTabXForm::ValoreGeneratore(const std::string& generatore) {
    if (!fb::isIdentifier(generatore))
        throw fb::Error("Nome di generatore non valido: " + generatore, -104, {});
    return std::to_string(fb::generatorValue(IBTransaction1, generatore, 1));
}

bool TTabXForm::ScritturaHandleDiApertura(long long idFinestra, long long handle) {
    try {
        apriDbUtenti();
        riavviaTransazioneUser();
        {
            fb::Statement upd(TransazioneUser, "UPDATE BRIVOLOGFUNZ SET HANDLEFINESTRA=?\nWHERE IDFINESTRA=?");
            upd.execute({std::to_string(handle), std::to_string(idFinestra)});
        }
        TransazioneUser.commitRetaining();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace brivona
