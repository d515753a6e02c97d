// The library's own process-wide text conventions for numbers and dates.
// Every conversion of the library (text <-> number, text <-> date) follows them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/datetime.h"

namespace brivona {

struct FormatSettings {
    char decimalSeparator = ',';
    char thousandSeparator = '.';
    char dateSeparator = '/';
    std::string shortDateFormat = "dd/MM/yyyy";
};

// The settings in force (one copy per process).
FormatSettings& formatSettings();

// What every entry point sets before anything else: "," / "." / dd/MM/yyyy.
void applyLibraryFormatSettings();

// Switches the decimal separator for a scope and restores the previous one on
// every path out of it (normal end, early return, exception).
class DecimalSeparatorScope {
public:
    explicit DecimalSeparatorScope(char separator);
    ~DecimalSeparatorScope();
    DecimalSeparatorScope(const DecimalSeparatorScope&) = delete;
    DecimalSeparatorScope& operator=(const DecimalSeparatorScope&) = delete;

private:
    char previous_;
};

// Number as the old engine printed it: shortest text up to 15 significant
// digits, current decimal separator, no thousands separator, "E" exponent
// outside the fixed range (1E20, 1E-7); NaN and infinities as "NAN", "INF", "-INF".
std::string floatToText(double value);
std::string floatToText(double value, char decimalSeparator);

// Text to number with the current decimal separator (blanks around allowed,
// no thousands separators). Empty optional when the text is not a number.
std::optional<double> textToFloat(std::string_view text);
std::optional<double> textToFloat(std::string_view text, char decimalSeparator);

// Whole number (optional sign, digits only, blanks around allowed).
std::optional<long long> textToInt(std::string_view text);

// Formats with a picture such as "###,##0", "#,##0.00", "0.000": "," marks
// thousands grouping and "." the decimal point in the picture; the output uses
// the current separators. NaN and infinities have no such form: they throw
// std::domain_error with an Italian message (nonFiniteMessage).
std::string formatFloat(std::string_view picture, double value);
std::string nonFiniteMessage(double value);

// Dates in the short date format (dd/MM/yyyy with the current date separator).
std::string dateToText(const Date& date);
// Accepts d/m/yyyy and dd/mm/yy (two-digit years: < 50 -> 20xx) with the
// current date separator; empty optional when not a valid date.
std::optional<Date> textToDate(std::string_view text);

}  // namespace brivona
