/*
 * Checks the in-memory table MemTabX: which fields make an entry's key, how kind, name and text
 * are cut to fixed widths, and how the number, date, level and user fields are parsed from text.
 * Each test builds a fresh table. The helpers add and getV fill only the four key and value
 * columns and read the text of the first entry with a name.
 */
#include <gtest/gtest.h>

#include <array>

#include "session/tabx.h"

using namespace brivona;

namespace {

// Inserisci takes, in order, kind, name, number, text, date, memo, level 1, level 2 and user. The
// third test shows this order. Here only kind, name, text and user vary; the other fields are
// passed empty.
void add(MemTabX& t, const std::string& tipo, const std::string& nome, const std::string& testo,
         const std::string& utente) {
    t.Inserisci(tipo, nome, "", testo, "", "", "", "", utente);
}

// An empty result means either no entry has the name or the entry's text is empty. The cases tell
// these apart only by the entry count.
std::string getV(const MemTabX& t, const std::string& nome) {
    const MemTabXEntry* e = t.first(nome);
    return e ? e->Testo : std::string();
}

}  // namespace

// The cases show how keys work. Kind, name and user together form the key. Kind and name compare
// case-sensitively. User compares as a number, so "1" and " 1" are one key, while an empty user is
// a key of its own. An update keeps the entry where it was, so "empty user is its own key" reads
// "c".
TEST(MemTabX, EntriesAreIdentifiedByKindNameAndUser) {
    struct Case {
        const char* what;
        std::vector<std::array<std::string, 4>> inserts;  // tipo, nome, testo, utente
        std::string lookup;
        std::string expected;
        // Counts every entry after all inserts. A repeated key shows as an unchanged count, not as
        // an extra entry.
        size_t entries;
    } cases[] = {
        {"never inserted", {{"SFT", "Archivio", "a.fdb", "1"}}, "Archivo", "", 1},
        {"empty value present", {{"SFT", "Archivio", "", "1"}}, "Archivio", "", 1},
        {"same key twice keeps one with the second value",
         {{"SFT", "Archivio", "primo", "1"}, {"SFT", "Archivio", "secondo", "1"}}, "Archivio", "secondo", 1},
        {"different user keeps two, the first inserted is read",
         {{"SFT", "Archivio", "primo", "1"}, {"SFT", "Archivio", "secondo", "2"}}, "Archivio", "primo", 2},
        {"different kind keeps two", {{"SFT", "X", "s", "1"}, {"TBX", "X", "t", "1"}}, "X", "s", 2},
        {"names are case-sensitive", {{"SFT", "archivio", "minuscolo", "1"}}, "Archivio", "", 1},
        {"kind compared case-sensitively", {{"SFT", "X", "a", "1"}, {"sft", "X", "b", "1"}}, "X", "a", 2},
        {"user as text of the same number", {{"SFT", "X", "a", "1"}, {"SFT", "X", "b", " 1"}}, "X", "b", 1},
        {"empty user is its own key", {{"SFT", "X", "a", ""}, {"SFT", "X", "b", "1"}, {"SFT", "X", "c", ""}},
         "X", "c", 2},
    };
    // A new table for each case, so no case sees another case's keys.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemTabX t;
        for (const auto& [tipo, nome, testo, utente] : c.inserts) add(t, tipo, nome, testo, utente);
        // In the "different user" case the result is "primo": first returns the earliest entry
        // with the name, whatever its user.
        EXPECT_EQ(getV(t, c.lookup), c.expected);
        EXPECT_EQ(t.entries().size(), c.entries);
    }
}

// Text width is 1024 characters, kind 10 and name 64.
TEST(MemTabX, TextsAreCutToTheirFieldsByCharacters) {
    MemTabX t;
    // Values are kept whole up to the width of the user database's value
    // column (paths longer than the old 128 characters included); a longer
    // one is cut and marked as cut.
    const std::string intero(1024, 'x');
    // 1100 characters are cut to the first 1024 and flagged as cut. Exactly 1024 characters stay
    // whole and unflagged, so the limit itself is allowed.
    const std::string lungo(1100, 'x');
    std::string accentato;
    // 1030 two-byte characters come back as 1024 of them, not 1024 bytes. The cut counts
    // characters and falls between them.
    for (int i = 0; i < 1030; ++i) accentato += "à";
    add(t, "SFT", "Intero", intero, "1");
    add(t, "SFT", "Lungo", lungo, "1");
    add(t, "SFT", "Accenti", accentato, "1");
    // A kind of 14 characters becomes its first 10, "TIPOMOLTOL". A name of 70 characters becomes
    // its first 64.
    add(t, "TIPOMOLTOLUNGO", std::string(70, 'N'), "v", "1");
    EXPECT_EQ(getV(t, "Intero"), intero);
    EXPECT_FALSE(t.first("Intero")->TestoTroncato);
    EXPECT_EQ(getV(t, "Lungo"), lungo.substr(0, 1024));
    EXPECT_TRUE(t.first("Lungo")->TestoTroncato);
    std::string atteso;
    for (int i = 0; i < 1024; ++i) atteso += "à";
    EXPECT_EQ(getV(t, "Accenti"), atteso);
    EXPECT_TRUE(t.first("Accenti")->TestoTroncato);
    const MemTabXEntry& e = t.entries().back();
    EXPECT_EQ(e.Tipo, "TIPOMOLTOL");
    EXPECT_EQ(e.Nome, std::string(64, 'N'));
    // The cut name is the key: the same long name inserted again updates it.
    add(t, "TIPOMOLTOLUNGO", std::string(80, 'N'), "w", "1");
    EXPECT_EQ(t.entries().size(), 4u);
    EXPECT_EQ(t.entries().back().Testo, "w");
}

// Entry A parses each field: "25/03/2007" is read as day/month/year. Entry B's fields do not parse
// and stay empty: an empty number, the text "abc", 70000 (beyond 16 bits) and user "x".
TEST(MemTabX, NumericAndDateFieldsTakeTextOrStayEmpty) {
    MemTabX t;
    t.Inserisci("SFT", "A", "12", "t", "25/03/2007", "memo", "3", "", "7");
    t.Inserisci("SFT", "B", "", "t", "", "", "abc", "70000", "x");
    const auto& a = t.entries()[0];
    EXPECT_EQ(a.Numero, 12);
    ASSERT_TRUE(a.Data);
    EXPECT_EQ(*a.Data, (Date{2007, 3, 25}));
    EXPECT_EQ(a.Memo, "memo");
    EXPECT_EQ(a.Livello1, 3);
    EXPECT_FALSE(a.Livello2);
    EXPECT_EQ(a.Utente, 7);
    const auto& b = t.entries()[1];
    EXPECT_FALSE(b.Numero);
    EXPECT_FALSE(b.Data);
    EXPECT_FALSE(b.Livello1);  // not a number
    EXPECT_FALSE(b.Livello2);  // outside 16 bits
    EXPECT_FALSE(b.Utente);
    // Codice grows with each insertion, so A, inserted first, has the smaller code.
    EXPECT_LT(a.Codice, b.Codice);
}
