#include "session/db_errors.h"

#include <cstdio>

#include "common/text.h"

namespace brivona {

namespace {

// The tables of the host's user database the session reads.
bool tabellaUtenti(const std::string& tabella) {
    return tabella == "UTENTI" || tabella == "TABPELMORA" || tabella == "BRIVOLOGFUNZ";
}

// " \"name\"" to follow "Il database" (nothing when the error does not say).
std::string nomeDatabase(const fb::Error& e) {
    return e.database().empty() ? std::string() : " \"" + e.database() + "\"";
}

// Firebird's text on one line (its lines already start with "-").
std::string unaRiga(const std::string& testo) {
    std::string riga;
    for (char c : testo) {
        if (c == '\r') continue;
        riga += c == '\n' ? ' ' : c;
    }
    return trim(riga);
}

}  // namespace

bool haCaratteriDiControllo(const std::string& testo) {
    for (char c : testo) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return true;
    }
    return false;
}

std::string valoreMostrato(const std::string& valore, std::size_t massimo) {
    std::string visibile;
    for (char c : valore) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            visibile += buf;
        } else {
            visibile += c;
        }
    }
    const std::size_t lunghezza = utf8Length(visibile);
    if (lunghezza <= massimo) return visibile;
    return utf8Left(visibile, massimo) + "… (" + std::to_string(utf8Length(valore)) + " caratteri)";
}

std::string causaErrore(const fb::Error& e) {
    const std::string db = nomeDatabase(e);
    switch (e.kind()) {
        case fb::ErrorKind::NotFound:
            return "Il database" + db + " non esiste (o non esiste la sua cartella).";
        case fb::ErrorKind::NotADatabase:
            return "Il file" + db + " non è un database Firebird utilizzabile.";
        case fb::ErrorKind::Locked:
            return "Il database" + db + " è aperto da un altro programma.";
        case fb::ErrorKind::NoWriteAccess:
            return "Il database" + db + " non si può modificare: il file o il disco è in sola lettura.";
        case fb::ErrorKind::ReadOnly:
            return "Il database" + db + " è in sola lettura e non accetta modifiche.";
        case fb::ErrorKind::DiskFull:
            return "Il disco del database" + db + " è pieno.";
        case fb::ErrorKind::Io:
            return "Errore di lettura o scrittura sul file del database" + db + ".";
        case fb::ErrorKind::Corrupt:
            return "Il file del database" + db + " è danneggiato: l'elaborazione si ferma senza salvare.";
        case fb::ErrorKind::ServerUnreachable:
            return "Il server del database" + db + " non risponde.";
        case fb::ErrorKind::ConnectionLost:
            return "La connessione al database" + db + " si è interrotta.";
        case fb::ErrorKind::Shutdown:
            return "Il database" + db + " è stato chiuso dal server (shutdown).";
        case fb::ErrorKind::Login:
            return "Nome utente o password non accettati per il database" + db + ".";
        case fb::ErrorKind::MissingTable: {
            const std::string tabella = e.missingTable();
            if (tabellaUtenti(tabella))
                return "Il database" + db + " non è un database utenti: manca la tabella " + tabella + ".";
            return "Nel database" + db + " manca la tabella " + tabella + ".";
        }
        case fb::ErrorKind::Truncation:
            return "Un valore è più lungo di quanto la colonna del database" + db + " possa contenere.";
        case fb::ErrorKind::LockConflict:
            return "I dati del database" + db + " sono bloccati da un altro programma che vi sta scrivendo.";
        case fb::ErrorKind::Other:
            break;
    }
    return {};
}

std::string dettaglioErrore(const std::exception& e) {
    std::string righe;
    std::string testo = e.what();
    if (const auto* fbe = dynamic_cast<const fb::Error*>(&e)) {
        righe = causaErrore(*fbe);
        testo = fbe->text();
    }
    const std::string dettaglio = unaRiga(testo);
    if (!dettaglio.empty()) {
        if (!righe.empty()) righe += "\n";
        righe += "Dettaglio: " + dettaglio;
    }
    return righe;
}

std::string conDettaglio(const std::string& messaggio, const std::exception& e) {
    const std::string dettaglio = dettaglioErrore(e);
    return dettaglio.empty() ? messaggio : messaggio + "\n" + dettaglio;
}

std::string messaggioLancioAbbandonato(const std::exception& e) {
    return conDettaglio("Impossibile aprire lo strumento.", e);
}

}  // namespace brivona
