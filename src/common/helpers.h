// Small text and number helpers shared by the imports, the integrations and
// the other tools.
#pragma once

#include <string>
#include <string_view>

#include "common/datetime.h"

namespace brivona {

// The text cut to `width` characters when longer, else padded on the left
// with "0" up to `width`.
std::string RiempiZeri(std::string_view text, int width);

// Only the digits and the current decimal separator of the text, read as a
// number; 0 when that is not a number. Never negative (a minus is dropped).
double ValoreNumerico(std::string_view text);

// Rounds to `decimals` (0..9) decimals, halves away from zero with the bias
// 0.5000001, and reads the result back through its text so that no binary
// residue is left beyond the decimals.
double Arrotonda(int decimals, double value);

// Field `n` (from 1) of a text split on `separator`; empty when n <= 0 or the
// field is missing. Blanks removed when asked.
std::string EstraiCampo(std::string_view text, int n, std::string_view separator, bool senzaSpazi = false);

// The text without blanks (code 32).
std::string TogliSpazi(std::string_view text);

// 'mm/dd/yyyy' with the apostrophes: the date literal of date comparisons.
std::string DataSQL(const Date& date);

}  // namespace brivona
