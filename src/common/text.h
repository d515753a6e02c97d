// Small text utilities shared by every layer (UTF-8 inside).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivona {

std::string trim(std::string_view s);
std::string trimRight(std::string_view s);
std::string toUpper(std::string_view s);  // ASCII letters only
std::string toLower(std::string_view s);  // ASCII letters only
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
std::string replaceAll(std::string s, std::string_view from, std::string_view to);
std::vector<std::string> split(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);

// Code pages, converted with the C library's iconv (every single- and
// multi-byte code page it knows: 437, 850, 865, 866, 1251, 1252, 936 ...).
// Characters the target cannot hold, and bytes that are not valid in the
// source, become '?'. A code page iconv does not know throws
// std::invalid_argument ("Code page N non supportata"): check first with
// codePageSupported.
std::string cp1252ToUtf8(std::string_view bytes);
std::string utf8ToCp1252(std::string_view utf8);
std::string codePageToUtf8(std::string_view bytes, int codePage);
std::string utf8ToCodePage(std::string_view utf8, int codePage);
bool codePageSupported(int codePage);

// Number of characters (code points) of a UTF-8 text, and its first n characters.
size_t utf8Length(std::string_view s);
std::string utf8Left(std::string_view s, size_t characters);

// The acute accent that replaces apostrophes in free text ("´", U+00B4).
inline constexpr std::string_view kAcuteAccent = "\xC2\xB4";
// Every apostrophe turned into the acute accent.
std::string apostrophesToAcute(std::string_view s);

// Splits an argument line as a shell would: blanks separate, double or single
// quotes group, a backslash outside single quotes takes the next character as
// it is. Nothing is expanded. Empty optional when a quote is left open.
std::optional<std::vector<std::string>> splitArguments(const std::string& line);

}  // namespace brivona
