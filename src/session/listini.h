// The link module handed by the entry point to the tool windows that take one:
// it carries the session and keeps a second transaction of its own on the
// company database.
#pragma once

#include <string>

#include "firebird/firebird.h"
#include "session/tabx.h"

namespace brivona {

class TDataModuleListiniF {
public:
    // Keeps the session, starts Transazione2 (concurrency + nowait) on
    // IBDatabase1 and reads the user parameter "MagazzinoCorrente" ("0" when
    // empty). Throws fb::Error when IBDatabase1 is not connected.
    explicit TDataModuleListiniF(TTabXForm& session);
    // Ends Transazione2 by the connection's default action (commit).
    ~TDataModuleListiniF();
    TDataModuleListiniF(const TDataModuleListiniF&) = delete;
    TDataModuleListiniF& operator=(const TDataModuleListiniF&) = delete;

    TTabXForm& Sessione() const { return session_; }
    const std::string& MagazzinoCorrente() const { return magazzinoCorrente_; }

    // Transaction of its own on IBDatabase1 (QueryAux2 runs here); QueryAux1
    // and StoProc1 run on the session's IBTransaction1.
    fb::Transaction Transazione2;
    fb::Transaction& TransazioneAux1() const { return session_.IBTransaction1; }

private:
    TTabXForm& session_;
    std::string magazzinoCorrente_;
};

}  // namespace brivona
