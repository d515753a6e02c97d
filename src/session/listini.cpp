#include "session/listini.h"

namespace brivona {

TDataModuleListiniF::TDataModuleListiniF(TTabXForm& session)
    : Transazione2(session.IBDatabase1), session_(session) {
    if (Transazione2.active()) Transazione2.commit();
    Transazione2.setDatabase(session_.IBDatabase1);
    Transazione2.setParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    // Starting needs a connected IBDatabase1: the database error otherwise
    // (isc_bad_db_handle, as the client reports a transaction on no attachment).
    if (!session_.IBDatabase1.connected())
        throw fb::Error("invalid database handle (no active connection)", -904, {335544324});
    Transazione2.start();
    magazzinoCorrente_ = session_.CaricaParametro("MagazzinoCorrente");
    if (magazzinoCorrente_.empty()) magazzinoCorrente_ = "0";
}

TDataModuleListiniF::~TDataModuleListiniF() {
    try {
        if (Transazione2.active() && session_.IBDatabase1.connected()) Transazione2.commit();
    } catch (...) {
        // The connection's default end; a failure leaves nothing to report.
    }
}

}  // namespace brivona
