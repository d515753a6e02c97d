#include <gtest/gtest.h>

#include "common/editdata.h"

using namespace brivona;

namespace {

// Virtual key of a typed character, as the field receives it on release.
int keyOf(char c) {
    if (c == '.') return 190;
    if (c == '/') return 191;
    if (c == '-') return 189;
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    return c;
}

struct Typed {
    std::string text;
    int selStart = 0, selLength = 0;
};

// Types the keys one by one ('\b' backspace, '<' left, '>' right, '~' delete),
// applying each key's standard editing and then the completion.
Typed type(const std::string& keys) {
    Typed t;
    for (char k : keys) {
        int code;
        if (k == '\b') {
            if (!t.text.empty()) t.text.pop_back();
            code = editdata_keys::Backspace;
        } else if (k == '<') {
            code = editdata_keys::Left;
        } else if (k == '>') {
            code = editdata_keys::Right;
        } else if (k == '~') {
            code = editdata_keys::Delete;
        } else {
            // Typing replaces a selection, as a line edit does.
            if (t.selLength > 0) t.text.erase(size_t(t.selStart), size_t(t.selLength));
            t.text += k;
            code = keyOf(k);
        }
        const EditDataResult r = completaData(t.text, code);
        if (!r.handled) continue;
        t.text = r.text;
        t.selStart = r.selStart;
        t.selLength = r.selLength;
    }
    return t;
}

}  // namespace

TEST(EditData, CompletesWhileTyping) {
    struct Case {
        const char* keys;
        const char* text;
        int selStart, selLength;
    } cases[] = {
        {"7/", "07/", 3, 0},           // the day read from its digit
        {"7.", "07/", 3, 0},           // any other key after a digit
        {"7a", "07/", 3, 0},
        {"07", "07/", 3, 0},
        {"31", "31/", 3, 0},
        {"32", "32", 0, 2},            // day out of range: all selected, unchanged
        {"00", "00", 0, 2},
        {"ab", "ab", 0, 2},            // no digit reads as 0
        {"0703", "07/03/", 6, 0},
        {"0712", "07/12/", 6, 0},
        {"073/", "07/03/", 6, 0},
        {"0734", "07/34", 3, 3},       // month refused, month part selected
        {"0700", "07/00", 3, 3},
        {"070324", "07/03/2024", 10, 0},
        {"070387", "07/03/1987", 10, 0},
        {"070349", "07/03/2049", 10, 0},
        {"070350", "07/03/1950", 10, 0},
        {"070319", "07/03/19", 8, 0},  // a four-digit year being typed
        {"070320", "07/03/20", 8, 0},
        {"07031987", "07/03/1987", 10, 0},
        {"07032024", "07/03/2024", 10, 0},
        {"0703x1", "07/03/x1", 6, 3},  // year not a number
        {"0703-1", "07/03/-1", 6, 3},  // a sign is not a year
    };
    for (const auto& c : cases) {
        const Typed t = type(c.keys);
        EXPECT_EQ(t.text, c.text) << c.keys;
        EXPECT_EQ(t.selStart, c.selStart) << c.keys;
        EXPECT_EQ(t.selLength, c.selLength) << c.keys;
    }
}

TEST(EditData, EditingKeysNeverComplete) {
    // Erasing the added slash leaves the day alone, so it can be retyped.
    EXPECT_EQ(type("07\b").text, "07");
    EXPECT_EQ(type("0703\b").text, "07/03");
    for (int key : {editdata_keys::Cancel, editdata_keys::Backspace, editdata_keys::Left, editdata_keys::Right,
                    editdata_keys::Delete})
        EXPECT_FALSE(completaData("07", key).handled) << key;
    EXPECT_TRUE(completaData("07", 190).handled);
}

TEST(EditData, OtherLengthsOnlyMoveTheCaretToTheEnd) {
    for (const char* text : {"", "1", "07/0", "07/03/2", "07/03/2024"}) {
        const EditDataResult r = completaData(text, '5');
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(r.text, text);
        EXPECT_EQ(r.selStart, int(std::string(text).size()));
        EXPECT_EQ(r.selLength, 0);
    }
}
