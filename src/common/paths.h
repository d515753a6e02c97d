// Paths: the host folder, translation of the system's "\"-separated folder
// names to the platform, and case-insensitive file look-up.
#pragma once

#include <string>
#include <string_view>

namespace brivona {

// $BRIVONA_HOST_DIR when set, else the folder of the running executable;
// always with a trailing separator.
std::string hostFolder();

// "\" (and "/") separators to the platform's.
std::string toNativePath(std::string_view path);

// The existing file or folder whose path matches `path` ignoring the case of
// each component; the translated path itself when nothing matches.
std::string resolvePath(std::string_view path);

bool fileExists(std::string_view path);    // after resolvePath
bool folderExists(std::string_view path);  // after resolvePath

// Ensures a trailing separator ("\" kept as the system writes it).
std::string withTrailingBackslash(std::string_view folder);

}  // namespace brivona
