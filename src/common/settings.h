// Settings of the library that come from the environment, with the values the
// host product ships as defaults. Secrets live here only.
#pragma once

#include <string>

namespace brivona {

struct Credentials {
    std::string user;
    std::string password;
};

// Default credentials of every Firebird connection the library opens:
// $BRIVONA_DB_USER / $BRIVONA_DB_PASSWORD, else the product's defaults.
Credentials defaultCredentials();

}  // namespace brivona
