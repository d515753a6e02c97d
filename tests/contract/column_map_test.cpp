// The column maps and their writers: the statement texts the log shows, and
// the values of a record of a real Paradox table.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "contract/column_map.h"
#include "common/format.h"
#include "legacy/fixture.h"
#include "legacy/legacy.h"
#include "support/tempdir.h"

using namespace brivona;
using namespace brivona::contract;

namespace {

using F = ValueForm;

// Each case builds a statement and compares its exact text. Compact puts VALUES on its own line
// with the placeholders inline. The default layout puts one value per line. withHead writes the
// given head verbatim in place of the generated column list. ValueLinesClose puts the closing
// parenthesis on a line of its own. UpdateWriter writes the SET rows, then the WHERE rows joined
// by AND.
TEST(ColumnMapText, EveryLayoutAsItsFamilyWritesIt) {
    const ColumnMaps two = {ColumnMap("CODICE", Source::Field, F::Key),
                            ColumnMap("DESCRIZIONE", Source::Field, F::FreeText)};
    // In the expected text, the Generator row becomes gen_id(IDANAMAGCOUNTER,1) instead of a
    // placeholder. The Literal row writes its text NULL as it stands. The Field and Supplied rows
    // each become "?". breakAfter on CODICE puts the line break after "CODICE," in the column
    // list.
    const ColumnMaps master = {ColumnMap("ID", Source::Generator, F::Text, "IDANAMAGCOUNTER"),
                               ColumnMap("CODICE", Source::Field, F::KeyAccented, "Codice").breakAfter(),
                               ColumnMap("CLASSIFICAZIONE5", Source::Literal, F::Text, "NULL"),
                               ColumnMap("MAGAZZINO", Source::Supplied, F::Key)};
    struct Case {
        std::string sql, expected;
    };
    // The DDT rows have empty column names; they take ID and NUMEROFATTURA from the head by
    // position, as the next test checks.
    const std::vector<Case> cases = {
        {InsertWriter("ASPETTO", two, InsertOptions().laidOut(Layout::Compact)).sql(),
         "INSERT INTO ASPETTO(CODICE,DESCRIZIONE)\nVALUES(?,?)"},
        {InsertWriter("ANAMAG", master).sql(),
         "INSERT INTO ANAMAG(ID,CODICE,\nCLASSIFICAZIONE5,MAGAZZINO) VALUES(\n"
         "gen_id(IDANAMAGCOUNTER,1),\n?,\nNULL,\n?)"},
        {InsertWriter("ZONE", two, InsertOptions().withHead("INSERT INTO ZONE (CODICE,\nDESCRIZIONE) VALUES(")).sql(),
         "INSERT INTO ZONE (CODICE,\nDESCRIZIONE) VALUES(\n?,\n?)"},
        {InsertWriter("DDT", {ColumnMap("", Source::Supplied, F::Key), ColumnMap("", Source::Position, F::Text).at(2)},
                      InsertOptions()
                          .laidOut(Layout::ValueLinesClose)
                          .withHead("INSERT INTO DDT (ID,\nNUMEROFATTURA) VALUES("))
             .sql(),
         "INSERT INTO DDT (ID,\nNUMEROFATTURA) VALUES(\n?,\n?\n)"},
        {UpdateWriter("ANAMAG", {ColumnMap("CLASSIFICAZIONE5", Source::Field, F::FreeText)},
                      {ColumnMap("CODICE", Source::Field, F::KeyAccented),
                       ColumnMap("ESTENSIONE", Source::Field, F::KeyAccented).nullAsEmpty()})
             .sql(),
         "UPDATE ANAMAG SET \nCLASSIFICAZIONE5 = ? \nWHERE CODICE=? AND COALESCE(ESTENSIONE,'')=? "},
    };
    // Each case's built text must equal its expected text exactly, newlines included.
    for (const auto& c : cases) EXPECT_EQ(c.sql, c.expected);
}

// A head given to InsertWriter is matched against the rows by position. A row with no name takes
// the head's name. A head with too few names, or one that names a named row differently, throws
// std::logic_error at construction.
TEST(ColumnMapText, AHeadMustNameTheRowsColumns) {
    const ColumnMaps two = {ColumnMap("CODICE", Source::Field, F::Key), ColumnMap("", Source::Field, F::Text, "X")};
    // The nameless row takes the head's name.
    const InsertWriter named("T", two, InsertOptions().withHead("INSERT INTO T (CODICE, NOME) VALUES("));
    // Index 1 is the second, nameless row, which now carries the head's second name.
    EXPECT_EQ(named.columns()[1].column, "NOME");
    // The head names one column for two rows, so the count does not match.
    EXPECT_THROW(InsertWriter("T", two, InsertOptions().withHead("INSERT INTO T (CODICE) VALUES(")), std::logic_error);
    // The head's CODE differs from the first row's own name CODICE.
    EXPECT_THROW(InsertWriter("T", two, InsertOptions().withHead("INSERT INTO T (CODE, NOME) VALUES(")),
                 std::logic_error);
    // Names that reach the text are identifiers.
    EXPECT_THROW(InsertWriter("T; DROP TABLE X", two), std::logic_error);
    // A Generator row's argument is written into gen_id(...) in the text, so it is checked as an
    // identifier too.
    EXPECT_THROW(InsertWriter("T", {ColumnMap("A", Source::Generator, F::Text, "G,1); --")}), std::logic_error);
}

// A legacy table of one record: a code, a date, a logical, a free text, a
// document type, a number.
class ColumnMapValues : public ::testing::Test {
protected:
    // The format settings are applied first, before the row with its comma decimal and
    // day/month/year date is written and read back. Fields go in order, so position 0 is Codice, 1
    // Data, 2 Flag, 3 Note, 4 Tipo and 5 Num; the Position rows below index by this order.
    void SetUp() override {
        applyLibraryFormatSettings();
        legacy::FixtureTable t;
        t.file = "REC.DB";
        for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
                 {"Codice", "A10"}, {"Data", "D"}, {"Flag", "L"}, {"Note", "A30"}, {"Tipo", "A12"}, {"Num", "N"}})
            t.fields.push_back(legacy::parseFieldType(name, type));
        // The code and the note hold an apostrophe, and the note keeps leading and trailing
        // spaces, so each form's handling of both shows in the values.
        t.rows = {{"F'1", "05/03/2007", "True", "  dell'Orto ", "FORNITORE", "12,5"}};
        legacy::writeFixtureTable(dir.path().string(), t);
        table.open(dir.path().string(), "REC.DB");
    }
    // dir is declared before table, so table is destroyed first and the directory is removed only
    // after the table is gone.
    test::TempDir dir;
    legacy::Table table;
};

TEST_F(ColumnMapValues, EachSourceAndForm) {
    // "Vuoto" names no field of the table, and in the expected values it adds nothing to the
    // tagged text.
    static constexpr std::array<std::string_view, 2> kTags = {"Tipo", "Vuoto"};
    // Fifteen rows give fourteen values, because the Generator row ID yields no parameter. The two
    // supplied values go to S1 and S2 in order, and S3 gets none, so it reads NULL. With Tipo
    // equal to FORNITORE, CLI (marked true) reads NULL and FOR (marked false) reads the accented
    // code.
    InsertWriter w("T",
                   {ColumnMap("CODICE", Source::Field, F::Key, "Codice"),
                    ColumnMap("CODICEA", Source::Field, F::KeyAccented, "codice"),  // names are case-blind
                    ColumnMap("DATA", Source::Position, F::Converted).at(1),
                    ColumnMap("NOTE", Source::Position, F::Converted).at(3),
                    ColumnMap("FLAG", Source::Field, F::Text, "Flag"),
                    ColumnMap("NUM", Source::Field, F::NumberDot, "Num"),
                    ColumnMap("ID", Source::Generator, F::Text, "G"),
                    ColumnMap("S1", Source::Supplied, F::FreeText),
                    ColumnMap("S2", Source::Supplied, F::Text),
                    ColumnMap("S3", Source::Supplied, F::Key),
                    ColumnMap("K", Source::Constant, F::Key, "OC"),
                    ColumnMap("CLI", Source::Position, F::KeyAccented).at(0).onlyWhen({4, "FORNITORE", true}),
                    ColumnMap("FOR", Source::Position, F::KeyAccented).at(0).onlyWhen({4, "FORNITORE", false}),
                    ColumnMap("L", Source::Lookup, F::FreeText, "Codice"),
                    ColumnMap("TAG", Source::Tagged, F::FreeText, "Note").tagged(kTags)});
    // The table is bound before values is called, as in every test here.
    w.bindTable(table);
    // Only the key F'1 finds a description; any other key gives an empty text.
    w.setLookup([](const std::string& key) { return key == "F'1" ? std::string("d'autore") : std::string(); });
    // A default-constructed fb::Param stands for NULL in the expected values.
    const fb::Param null;
    // Traced through the expected values: Key keeps F'1 while KeyAccented gives F´1. The date at
    // position 1 becomes 2007-03-05. NumberDot turns 12,5 into 12.5. The lookup's d'autore becomes
    // d´autore. The tagged note is trimmed and followed by <Tipo=FORNITORE>.
    EXPECT_EQ(w.values(table, {std::string("l'a"), std::nullopt}),
              (fb::Params{"F'1", "F\xC2\xB4" "1", "2007-03-05", "  dell\xC2\xB4Orto ", "True", "12.5",
                          "l\xC2\xB4" "a", null, null, "OC", null, "F\xC2\xB4" "1", "d\xC2\xB4" "autore",
                          "dell\xC2\xB4Orto <Tipo=FORNITORE>"}));
}

TEST_F(ColumnMapValues, LogicalsAsDigits) {
    // Flag holds True, and with logicalsAsDigits the Converted value at position 2 is "1".
    InsertWriter digits("T", {ColumnMap("FLAG", Source::Position, F::Converted).at(2)},
                        InsertOptions().logicalsAsDigits());
    digits.bindTable(table);
    EXPECT_EQ(digits.values(table), (fb::Params{"1"}));
}

TEST_F(ColumnMapValues, MissingFields) {
    // Assente is not a field of the table, and position 40 lies past its six fields.
    const ColumnMaps rows = {ColumnMap("A", Source::Field, F::Text, "Codice"),
                             ColumnMap("B", Source::Field, F::Text, "Assente"),
                             ColumnMap("C", Source::Position, F::Converted).at(40)};
    // Empty: read as empty texts.
    InsertWriter empty("T", rows, InsertOptions().onMissing(MissingField::Empty));
    empty.bindTable(table);
    // With MissingField::Empty the two unread rows read as empty texts, and Text turns an empty
    // text into NULL.
    EXPECT_EQ(empty.values(table), (fb::Params{"F'1", std::nullopt, std::nullopt}));
    // Error: NULL and the first error kept, never thrown: the run refuses
    // to execute those values (the record is rejected, the run goes on).
    InsertWriter error("T", rows);
    error.bindTable(table);
    // The error text is read back from the writer through these just-read params.
    const fb::Params& unread = error.values(table);
    EXPECT_NE(error.valueError(unread).find("Assente"), std::string::npos);
    // Params with the gaps filled ("x" in the second slot) give no error text.
    EXPECT_EQ(error.valueError(fb::Params{"F'1", "x", std::nullopt}), "");
    std::string reading;
    // The out-parameter form returns the same NULL values and writes the reading error into
    // reading.
    EXPECT_EQ(error.values(table, {}, &reading), (fb::Params{"F'1", std::nullopt, std::nullopt}));
    EXPECT_NE(reading.find("Assente"), std::string::npos) << reading;
}

}  // namespace
