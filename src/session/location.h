// The database-location procedure: opens a Firebird database given a folder
// and a file name, using the "dati.ini" beside the database to learn how this
// workstation reaches it (server and alias, UNC path, the server that shares
// the folder, or a server and drive letter typed by the operator), and creates
// the database empty when it cannot be opened.
//
// Names are built in the system's own form ("SRV:D:\archivi\archivio.fdb",
// "\\SRV\dati\archivio.fdb", "Z:\archivi\archivio.fdb"); `firebirdName` turns
// one into the string this platform hands to Firebird.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ui.h"
#include "firebird/firebird.h"

namespace brivona {

enum class EsitoTentativo { Fallito, Aperto, Creato };

// One connection attempt on a name in the system's form: open it, or create
// the database there when it cannot be opened. Credentials are already set on
// the connection.
using TentativoFn = std::function<EsitoTentativo(fb::Database& db, const std::string& nome)>;

struct OpzioniApertura {
    // Empty: `connettiOCrea`. Tests pass a function that records the names tried.
    TentativoFn tentativo;
    // Where the "dati.ini" of a folder lives. Empty: `percorsoDatiIni`. Tests
    // map folders this machine cannot reach (UNC, drive letters) to local ones.
    std::function<std::string(const std::string& cartella)> datiIni;
    // Receives the name of the last attempt (the name the connection keeps).
    std::string* ultimoNome = nullptr;
    // The folder against which an empty or relative folder is taken. Empty:
    // the host folder (where the host application runs), never the process's
    // current folder.
    std::string cartellaBase;
    // Receives why the database could not be opened: one entry per failed
    // attempt or malformed value, each an Italian sentence and a detail line
    // (Firebird's text). The caller shows them after its own message.
    std::vector<std::string>* cause = nullptr;
};

// The procedure: true when `db` is connected at the end. Empty `fileName`
// means "archivio.fdb"; empty user / password select the default credentials.
// An empty or relative folder is taken in the host folder. Messages and the
// server question go through `ui`; a database created is named in the
// message that says so. A value of dati.ini (or a server name typed in the
// server question) with control characters is malformed: nothing is tried
// with it, and the answer is false.
bool ApriDatabase(fb::Database& db, const std::string& folder, const std::string& fileName,
                  const std::string& user, const std::string& password, Ui& ui,
                  const OpzioniApertura& opzioni = {});

// The native path of folder + "dati.ini", the file looked up ignoring case.
// An empty or relative folder is taken in `base` (empty: the host folder), the
// same folder against which the bare "archivio.fdb" of an empty folder is
// opened. A folder this platform cannot reach (a server name, a UNC path, a
// Windows drive on a POSIX system) has no readable ini: the result is empty.
std::string percorsoDatiIni(const std::string& cartella, const std::string& base = {});

// An empty or relative local folder taken in `base` (empty: the host folder);
// any other folder (absolute, UNC, drive letter, server name) as it is.
std::string cartellaAssoluta(const std::string& cartella, const std::string& base = {});

// The Firebird connection string for a name in the system's form: a server
// name ("SRV:path", "host/port:path") is passed on as it is, the path being
// the server's business; a local path gets the platform's separators. Empty
// optional when the name is a place this platform cannot reach (a Windows
// drive letter or a UNC path on a POSIX system).
std::optional<std::string> firebirdName(const std::string& nome);

// True when the name starts with a server ("SRV:", "host/3050:").
bool haServer(const std::string& nome);

// The default attempt: connect; on failure create the database with page size
// 4096, SQL dialect 3 (which leaves it connected). When it fails, `errore`
// (if given) receives the error that explains it: the connection's, or the
// creation's when the database simply did not exist.
EsitoTentativo connettiOCrea(fb::Database& db, const std::string& nome,
                             std::optional<fb::Error>* errore = nullptr);

// Connects to a name in the system's form, without creating anything.
// Throws fb::Error (also for a name this platform cannot reach).
void connettiNome(fb::Database& db, const std::string& nome);

}  // namespace brivona
