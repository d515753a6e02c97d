#include "session/location.h"

#include <algorithm>
#include <cctype>

#include "common/paths.h"
#include "common/settings.h"
#include "common/text.h"
#include "session/db_errors.h"
#include "session/ini.h"

namespace brivona {

namespace {

const char* const kSezione = "CONFIG";

bool isUnc(const std::string& nome) {
    return nome.size() >= 2 && ((nome[0] == '\\' && nome[1] == '\\') || (nome[0] == '/' && nome[1] == '/'));
}

bool hasDriveLetter(const std::string& nome) {
    return nome.size() >= 2 && std::isalpha(static_cast<unsigned char>(nome[0])) && nome[1] == ':';
}

// The share analysis of a UNC folder (\\host\share\rest).
struct Condivisione {
    bool stop = false;
    bool conNome = false;
    std::string cartella;  // the folder as the server sees it, "host:..."
};

Condivisione analizzaCondivisione(const std::string& cartellaUnc, const std::string& percorsoNelServer,
                                  Ui& ui) {
    Condivisione esito;
    std::string resto = cartellaUnc.substr(2);
    size_t p = resto.find('\\');
    const std::string host = resto.substr(0, p);
    resto = p == std::string::npos ? std::string() : resto.substr(p + 1);
    p = resto.find('\\');
    const std::string condivisione = resto.substr(0, p);
    if (utf8Length(condivisione) < 2) {
        // A share named by its drive letter: \\host\C\dati\ is host:C:\dati\.
        std::string percorso = resto;
        percorso.insert(p == std::string::npos ? percorso.size() : p, ":");
        esito.cartella = host + ":" + percorso;
        return esito;
    }
    esito.conNome = true;
    if (!percorsoNelServer.empty()) {
        esito.cartella = host + ":" + percorsoNelServer;
        return esito;
    }
    ui.information("Attenzione: il disco con gli archivi è stato condiviso in rete con un nome - " + condivisione +
                   " - e non con la lettera che lo identifica. Si consiglia di correggere la condivisione oppure "
                   "di correggere manualmente la sezione Percorso Nel Server nel file Dati.ini accanto al database");
    esito.stop = true;
    return esito;
}

// The keys of dati.ini the procedure reads.
const char* const kChiavi[] = {"Nome Server", "Alias", "PercorsoDatabase", "Percorso Nel Server",
                               "Lettera Disco Server"};

std::string valoreMalformato(const std::string& chiave, const std::string& valore, const std::string& dove) {
    return "La voce \"" + chiave + "\" " + dove + " contiene caratteri di controllo e non può essere usata: \"" +
           valoreMostrato(valore) + "\"";
}

// The server question: the server name and drive letter of dati.ini, or the
// operator's answer when dati.ini names no server (saved there). An answer
// with control characters is not saved and yields no server (`malformato`
// says why).
std::pair<std::string, std::string> domandaServer(IniFile& ini, Ui& ui, std::string& malformato) {
    std::string server = ini.read(kSezione, "Nome Server");
    std::string lettera = ini.read(kSezione, "Lettera Disco Server");
    if (!server.empty()) return {server, lettera};

    ui.information("Non trovato dati.ini");
    TwoFieldDialog dialogo;
    dialogo.caption = "Non trovato dati.ini";
    dialogo.label =
        "Inserire il nome del computer e la lettera della sua\n"
        "unità disco dove risulta ospitato (o sarà ospitato) il database";
    dialogo.fontName = "Arial";
    dialogo.fontSize = 8;
    dialogo.fontBold = false;
    dialogo.labelOffsetY = -10;
    dialogo.field1.clear();
    const auto risposta = ui.askTwoFields(dialogo);
    if (!risposta) return {};
    server = risposta->first;
    lettera = risposta->second;
    for (const auto& [chiave, valore] : {std::pair{"Nome Server", server}, std::pair{"Lettera Disco Server", lettera}})
        if (haCaratteriDiControllo(valore)) {
            malformato = valoreMalformato(chiave, valore, "scritta nella richiesta del server");
            return {};
        }
    ini.write(kSezione, "Nome Server", server);
    if (!lettera.empty()) ini.write(kSezione, "Lettera Disco Server", lettera);
    return {server, lettera};
}

}  // namespace

bool haServer(const std::string& nome) {
    if (nome.empty() || nome[0] == '/' || isUnc(nome) || hasDriveLetter(nome)) return false;
    const size_t colon = nome.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    // host, or host/port (host/service): letters, digits, '.', '-', '_'.
    const std::string prefix = nome.substr(0, colon);
    const size_t slash = prefix.find('/');
    auto hostChars = [](std::string_view s) {
        if (s.empty()) return false;
        for (char c : s)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
        return true;
    };
    if (slash == std::string::npos) return hostChars(prefix);
    return hostChars(std::string_view(prefix).substr(0, slash)) && hostChars(std::string_view(prefix).substr(slash + 1));
}

std::optional<std::string> firebirdName(const std::string& nome) {
    if (haServer(nome)) return nome;
#ifdef _WIN32
    return nome;
#else
    if (isUnc(nome) || hasDriveLetter(nome)) return std::nullopt;
    return toNativePath(nome);
#endif
}

std::string cartellaAssoluta(const std::string& cartella, const std::string& base) {
    const bool relativa = cartella.empty() || (!haServer(cartella) && !isUnc(cartella) && !hasDriveLetter(cartella) &&
                                               cartella[0] != '/' && cartella[0] != '\\');
    if (!relativa) return cartella;
    std::string radice = base.empty() ? hostFolder() : base;
    if (!radice.empty() && radice.back() != '/' && radice.back() != '\\') radice += '/';
    return radice + cartella;
}

std::string percorsoDatiIni(const std::string& cartella, const std::string& base) {
    const std::string assoluta = cartellaAssoluta(cartella, base);
    if (!firebirdName(assoluta) || haServer(assoluta)) return {};
    return resolvePath(toNativePath(assoluta + "dati.ini"));
}

void connettiNome(fb::Database& db, const std::string& nome) {
    const auto fbName = firebirdName(nome);
    if (!fbName)
        throw fb::Error("Percorso non raggiungibile da questo computer: " + nome, -902, {});
    db.connect(*fbName);
}

EsitoTentativo connettiOCrea(fb::Database& db, const std::string& nome, std::optional<fb::Error>* errore) {
    const auto fbName = firebirdName(nome);
    if (!fbName) {
        if (errore) errore->emplace("Percorso non raggiungibile da questo computer: " + nome, -902, std::vector<std::intptr_t>{});
        return EsitoTentativo::Fallito;
    }
    std::optional<fb::Error> apertura;
    try {
        db.connect(*fbName);
        return EsitoTentativo::Aperto;
    } catch (const fb::Error& e) {
        apertura = e;
    }
    try {
        fb::CreateOptions opzioni;
        opzioni.pageSize = 4096;
        opzioni.dialect = 3;
        db.create(*fbName, opzioni);
        return EsitoTentativo::Creato;
    } catch (const fb::Error& e) {
        // A database that was not there is explained by the creation's
        // failure; any other by the opening's.
        if (errore) *errore = apertura->kind() == fb::ErrorKind::NotFound ? e : *apertura;
        return EsitoTentativo::Fallito;
    }
}

bool ApriDatabase(fb::Database& db, const std::string& folder, const std::string& fileName,
                  const std::string& user, const std::string& password, Ui& ui,
                  const OpzioniApertura& opzioni) {
    const std::string file = fileName.empty() ? "archivio.fdb" : fileName;
    std::optional<fb::Error> errore;
    const TentativoFn tentativoFn =
        opzioni.tentativo ? opzioni.tentativo
                          : TentativoFn([&](fb::Database& d, const std::string& n) { return connettiOCrea(d, n, &errore); });
    Credentials credenziali = defaultCredentials();
    if (!user.empty()) credenziali.user = user;
    if (!password.empty()) credenziali.password = password;
    auto causa = [&](const std::string& testo) {
        if (opzioni.cause && !testo.empty() &&
            std::find(opzioni.cause->begin(), opzioni.cause->end(), testo) == opzioni.cause->end())
            opzioni.cause->push_back(testo);
    };

    // The connection attempt: with a server, the name becomes server + ":" +
    // name, its first character replaced by the server's drive letter.
    auto tenta = [&](const std::string& nome, const std::string& server, std::string lettera) {
        db.disconnect();
        db.setCredentials(credenziali.user, credenziali.password);
        std::string completo = nome;
        if (!server.empty()) {
            lettera = trim(lettera);
            if (!lettera.empty() && lettera.back() == ':') lettera.pop_back();
            if (!lettera.empty()) completo = lettera + (completo.empty() ? std::string() : completo.substr(1));
            completo = server + ":" + completo;
        }
        if (opzioni.ultimoNome) *opzioni.ultimoNome = completo;
        errore.reset();
        switch (tentativoFn(db, completo)) {
            case EsitoTentativo::Aperto: return true;
            case EsitoTentativo::Creato:
                ui.information("Effettuata creazione data base\nDatabase creato: " + firebirdName(completo).value_or(completo));
                return true;
            case EsitoTentativo::Fallito: break;
        }
        if (errore) causa(dettaglioErrore(*errore));
        return false;
    };

    // An empty or relative folder is the host's, as it was for the host's
    // own process; never the current folder of whoever started this one.
    const std::string cartellaData = cartellaAssoluta(folder, opzioni.cartellaBase);
    IniFile ini(opzioni.datiIni ? opzioni.datiIni(cartellaData) : percorsoDatiIni(cartellaData));

    // A value with control characters (a NUL cuts a name short) is
    // malformed: nothing is opened, let alone created, from it.
    for (const char* chiave : kChiavi) {
        const std::string valore = ini.read(kSezione, chiave);
        if (haCaratteriDiControllo(valore)) {
            causa(valoreMalformato(chiave, valore, "del file " + ini.path()));
            return false;
        }
    }

    // Attempt 1: server and alias.
    const std::string server = ini.read(kSezione, "Nome Server");
    const std::string alias = ini.read(kSezione, "Alias");
    if (!server.empty() && !alias.empty() && tenta(server + ":" + alias, {}, {})) return true;

    // Attempt 2: the folder as a share of the server; its result is final.
    const std::string percorsoDatabase = ini.read(kSezione, "PercorsoDatabase");
    if (!percorsoDatabase.empty()) {
        std::string nome = "\\\\" + server + "\\" + percorsoDatabase;
        if (nome.back() != '\\') nome += '\\';
        return tenta(nome + file, {}, {});
    }

    // A UNC folder is reached through the server that shares it. Only a
    // folder that starts with two backslashes counts as UNC: a doubled
    // backslash inside a local path is a slip of concatenation, not a share.
    std::string cartella = cartellaData;
    bool stop = false, conNome = false;
    if (startsWith(cartellaData, "\\\\")) {
        const Condivisione c = analizzaCondivisione(cartellaData, ini.read(kSezione, "Percorso Nel Server"), ui);
        stop = c.stop;
        conNome = c.conNome;
        if (!c.cartella.empty()) cartella = c.cartella;
    }

    // Attempt 3: the folder as given (or as the server sees it).
    bool esito = false;
    if (!stop) esito = tenta(cartella + file, {}, {});
    if (!stop && conNome && !esito) {
        ui.information(
            "Errore: nonostante le configurazioni, il particolare percorso di rete sta rendendo impossibile "
            "l'attivazione del database");
        stop = true;
    }

    // Attempt 4: the server that holds the folder, as dati.ini or the operator tells.
    if (!esito && !stop) {
        std::string malformato;
        const auto [nomeServer, lettera] = domandaServer(ini, ui, malformato);
        if (!malformato.empty()) {
            causa(malformato);
            return false;
        }
        if (!nomeServer.empty()) return tenta(cartella + file, nomeServer, lettera);
        ui.information("Apertura / creazione del database non riuscita!");
        return false;
    }
    return esito;
}

}  // namespace brivona
