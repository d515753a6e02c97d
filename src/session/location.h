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
};

// The procedure: true when `db` is connected at the end. Empty `fileName`
// means "archivio.fdb"; empty user / password select the default credentials.
// Messages and the server question go through `ui`.
bool ApriDatabase(fb::Database& db, const std::string& folder, const std::string& fileName,
                  const std::string& user, const std::string& password, Ui& ui,
                  const OpzioniApertura& opzioni = {});

// The native path of folder + "dati.ini", the file looked up ignoring case.
// An empty folder means the bare "dati.ini", which lives in the process's
// current folder, the same folder against which the bare "archivio.fdb" of an
// empty folder is opened. A folder this platform cannot reach (a server
// name, a UNC path, a Windows drive on a POSIX system) has no readable ini:
// the result is empty.
std::string percorsoDatiIni(const std::string& cartella);

// The Firebird connection string for a name in the system's form: a server
// name ("SRV:path", "host/port:path") is passed on as it is, the path being
// the server's business; a local path gets the platform's separators. Empty
// optional when the name is a place this platform cannot reach (a Windows
// drive letter or a UNC path on a POSIX system).
std::optional<std::string> firebirdName(const std::string& nome);

// True when the name starts with a server ("SRV:", "host/3050:").
bool haServer(const std::string& nome);

// The default attempt: connect; on failure create the database with page size
// 4096, SQL dialect 3 (which leaves it connected).
EsitoTentativo connettiOCrea(fb::Database& db, const std::string& nome);

// Connects to a name in the system's form, without creating anything.
// Throws fb::Error (also for a name this platform cannot reach).
void connettiNome(fb::Database& db, const std::string& nome);

}  // namespace brivona
