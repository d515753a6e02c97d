#include "common/settings.h"

#include <cstdlib>

namespace brivona {

namespace {
std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}
}  // namespace

Credentials defaultCredentials() {
    // The product's shipped defaults; a site overrides them in the environment.
    return {envOr("BRIVONA_DB_USER", "SYSDBA"), envOr("BRIVONA_DB_PASSWORD", "plovbirch")};
}

}  // namespace brivona
