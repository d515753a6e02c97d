// TEditData: the date field that completes dd/mm/yyyy while the user types.
// The rule lives here, free of any toolkit; the Qt widget applies it on every
// key release.
#pragma once

#include <string>

namespace brivona {

struct EditDataResult {
    bool handled = false;  // false: the key never completes, leave the field alone
    std::string text;      // the field's text afterwards
    int selStart = 0;      // selection (characters); selLength 0 = caret at selStart
    int selLength = 0;
};

// Key codes as the field receives them on release (3, backspace 8, left 37,
// right 39 and delete 46 never complete).
namespace editdata_keys {
inline constexpr int Cancel = 3;
inline constexpr int Backspace = 8;
inline constexpr int Left = 37;
inline constexpr int Right = 39;
inline constexpr int Delete = 46;
}  // namespace editdata_keys

// Applies the completion to the text as it is after the key's standard
// handling. On an error the text is unchanged and the faulty part selected:
// a day outside 1..31 selects everything, a month outside 1..12 the three
// characters from the fourth, a year that is not a number the three from the
// seventh. Otherwise the (possibly completed) text with the caret at its end.
EditDataResult completaData(const std::string& text, int keyCode);

}  // namespace brivona
