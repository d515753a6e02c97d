// The DDL of the host's databases (schema/*.sql), embedded at build time so
// that the installed tools create databases without the source tree.
#pragma once

#include <string_view>

namespace brivona {

// The text of schema/<name>.sql ("user", "company", ...); empty when there is
// no such file.
std::string_view schemaSql(std::string_view name);

}  // namespace brivona
