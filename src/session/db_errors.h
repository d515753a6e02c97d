// Database errors as the person reads them: one Italian sentence that names
// the database and says what is wrong, then Firebird's own text as a detail
// line. The one place where a kind of database failure gets its words.
#pragma once

#include <exception>
#include <string>

#include "firebird/firebird.h"

namespace brivona {

// What is wrong, in one Italian sentence naming the database
// ("Il database "/dati/archivio.fdb" è aperto da un altro programma.");
// empty when the kind of error has no explanation of its own.
std::string causaErrore(const fb::Error& e);

// The lines that follow a documented message: the Italian cause (when there
// is one), then "Dettaglio: " and the error's own text on one line.
std::string dettaglioErrore(const std::exception& e);

// `messaggio` followed, on the next lines, by dettaglioErrore(e).
std::string conDettaglio(const std::string& messaggio, const std::exception& e);

// The message of a launch abandoned by an error (the user database or the
// company database cannot be used): what could not be opened, which
// database, what is wrong with it (not a user database, in use by another
// program, a missing table, ...), and Firebird's text as the detail line.
std::string messaggioLancioAbbandonato(const std::exception& e);

// A value echoed in a message: control characters made visible (\x00), cut
// to `massimo` characters with the length said when longer.
std::string valoreMostrato(const std::string& valore, std::size_t massimo = 60);

// True when the text holds a control character (code below 32, or 127):
// such a value in a path, a server name or a setting is malformed.
bool haCaratteriDiControllo(const std::string& testo);

}  // namespace brivona
