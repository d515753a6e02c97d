// The Firebird access layer against real embedded databases (and one private
// server for the remote path).
#include "firebird/firebird.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <memory>

#include "common/format.h"
#include "support/fbserver.h"
#include "support/tempdir.h"

namespace brivona::fb {
namespace {

using test::TempDir;

// Schema built once into the template and committed statement by statement. The column types cover
// each conversion tested below. The unique index on CODE gives the duplicate-key case. GEN_ITEMS
// feeds generatorValue. ADD_UP has two inputs and two outputs, while BUMP has neither.
const char* const kSchema[] = {
    "CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(20), DESCR VARCHAR(60), "
    "QTY NUMERIC(15,5), PRICE NUMERIC(15,2), DOC_DATE DATE, AT_TIME TIME, STAMP TIMESTAMP, "
    "NOTE BLOB SUB_TYPE TEXT, FIXED CHAR(10), RATE DOUBLE PRECISION, SMALL SMALLINT, BIG BIGINT)",
    "CREATE UNIQUE INDEX ITEMS_CODE ON ITEMS (CODE)",
    "CREATE GENERATOR GEN_ITEMS",
    "CREATE PROCEDURE ADD_UP (A INTEGER, B NUMERIC(15,2)) RETURNS (TOTAL NUMERIC(15,2), LABEL VARCHAR(20)) "
    "AS BEGIN TOTAL = A + B; LABEL = 'somma ' || A; END",
    "CREATE PROCEDURE BUMP AS BEGIN UPDATE ITEMS SET SMALL = COALESCE(SMALL, 0) + 1; END",
};

// One company-like database, made once, copied for every test.
class FirebirdTest : public ::testing::Test {
protected:
    // Builds the template once for the whole suite. Each DDL statement is committed before the
    // next runs, so the table and generator exist when the later procedures that use them are
    // created.
    static void SetUpTestSuite() {
        templateDir_ = std::make_unique<TempDir>("brivona-fbtemplate");
        Database db;
        CreateOptions options;
        // Forced writes are turned off for the template; the first test reads 0 for
        // MON$FORCED_WRITES on the copy, against 1 on a database created with default options.
        options.forcedWrites = false;
        db.create(templateDir_->file("template.fdb"), options);
        for (const char* ddl : kSchema) {
            db.execute(ddl);
            db.defaultTransaction().commit();
        }
        // The two seed rows (ID 1 code A1, ID 2 code A2) are what later tests count and look up.
        // They reach the file through disconnect, which a later test shows commits the pending
        // work.
        db.execute("INSERT INTO ITEMS (ID, CODE, DESCR) VALUES (1, 'A1', 'primo')");
        db.execute("INSERT INTO ITEMS (ID, CODE, DESCR) VALUES (2, 'A2', 'secondo')");
        db.disconnect();
    }
    static void TearDownTestSuite() { templateDir_.reset(); }

    // Each test works on its own copy of the template in its own directory, so no test sees
    // another's writes. std::filesystem::copy_file throws if the target already exists.
    void SetUp() override {
        path_ = dir_.file("company.fdb");
        std::filesystem::copy_file(templateDir_->file("template.fdb"), path_);
        db_.connect(path_);
    }

    // An independent Transaction with the session's parameters.
    static std::vector<std::string> sessionTpb() { return {"isc_tpb_concurrency", "isc_tpb_nowait"}; }

    // Shared by every test of the suite; TearDownTestSuite resets it, destroying the TempDir that
    // holds the template.
    static std::unique_ptr<TempDir> templateDir_;
    TempDir dir_;
    std::string path_;
    // Declared after dir_, so it is destroyed first: the attachment closes before the TempDir
    // holding its file goes.
    Database db_;
};

std::unique_ptr<TempDir> FirebirdTest::templateDir_;

// A database made with default options is checked through the monitoring tables: dialect 3,
// 4096-byte pages, forced writes on, WIN1252 as the default character set, while the attachment
// itself uses UTF8.
TEST_F(FirebirdTest, CreatedDatabaseIsDialect3Win1252WithUtf8Connection) {
    TempDir dir;
    Database db;
    db.create(dir.file("new.fdb"));
    EXPECT_TRUE(db.connected());
    EXPECT_EQ(db.queryText("SELECT MON$SQL_DIALECT FROM MON$DATABASE"), "3");
    EXPECT_EQ(db.queryText("SELECT MON$PAGE_SIZE FROM MON$DATABASE"), "4096");
    EXPECT_EQ(db.queryText("SELECT MON$FORCED_WRITES FROM MON$DATABASE"), "1");
    EXPECT_EQ(db_.queryText("SELECT MON$FORCED_WRITES FROM MON$DATABASE"), "0");  // created without
    EXPECT_EQ(db.queryText("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), "WIN1252");
    EXPECT_EQ(db.queryText("SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A "
                           "JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID "
                           "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
              "UTF8");
}

// The text has 23 characters, and five of them are outside ASCII. OCTET_LENGTH reads 23 rather
// than 28, which is what it would read if each of those five took two bytes.
TEST_F(FirebirdTest, AccentsAndAcuteAccentRoundTripThroughWin1252Columns) {
    const std::string text = "Perché più città ´ così";  // all in Windows-1252
    // FIXED is CHAR(10), yet "più" comes back without its padding: asString drops the trailing
    // blanks.
    db_.execute("UPDATE ITEMS SET DESCR = ?, NOTE = ?, FIXED = ? WHERE ID = 1", {text, text, "più"});
    Statement st(db_.defaultTransaction(), "SELECT DESCR, NOTE, FIXED, OCTET_LENGTH(DESCR) FROM ITEMS WHERE ID = 1");
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.asString("DESCR"), text);
    EXPECT_EQ(st.asString("NOTE"), text);
    EXPECT_EQ(st.asString("FIXED"), "più");
    // Stored one byte a character: the column really is WIN1252.
    EXPECT_EQ(st.asInt64(3), 23);
}

// One row of the conversion table: the column written, the bound text (nullopt binds NULL), the
// text asString must give and the typed value value() must give.
struct Conversion {
    const char* column;
    Param input;
    std::string text;  // asString with the library's settings
    Value value;
};

TEST_F(FirebirdTest, BoundTextIsConvertedAsTheSameLiteral) {
    // The expected texts below (comma decimal separator, day/month/year dates) are what asString
    // returns after this call.
    applyLibraryFormatSettings();
    const Conversion cases[] = {
        {"QTY", "12.5", "12,5", 12.5},
        {"QTY", "-0.05", "-0,05", -0.05},
        {"QTY", "7", "7", 7.0},
        {"PRICE", "12.50", "12,5", 12.5},
        {"PRICE", "1234567.89", "1234567,89", 1234567.89},
        {"DOC_DATE", "2007-03-25", "25/03/2007", Date{2007, 3, 25}},
        {"AT_TIME", "08:05:09", "08:05:09", TimeOfDay{8, 5, 9, 0}},
        {"STAMP", "2007-03-25 14:30:05", "25/03/2007 14:30:05", Timestamp{{2007, 3, 25}, {14, 30, 5, 0}}},
        {"STAMP", "2007-03-25 00:00:00", "25/03/2007", Timestamp{{2007, 3, 25}, {}}},
        {"SMALL", "42", "42", std::int64_t{42}},
        {"BIG", "9000000000", "9000000000", std::int64_t{9000000000}},
        {"RATE", "0.1", "0,1", 0.1},
        {"FIXED", "ab", "ab", std::string("ab        ")},
        {"CODE", "X'Y", "X'Y", std::string("X'Y")},
        {"NOTE", "nota su un blob", "nota su un blob", std::string("nota su un blob")},
        {"DESCR", std::nullopt, "", std::monostate{}},
        {"DOC_DATE", std::nullopt, "", std::monostate{}},
    };
    // Each case writes and reads row 1 through the default transaction, so the read sees the
    // uncommitted update. PRICE "12.50" reads back as "12,5": the scale does not keep the trailing
    // zero. A midnight STAMP shows the date alone. FIXED "ab" reads as "ab" but its value keeps
    // the eight padding blanks.
    for (const Conversion& c : cases) {
        // Names the column and the input, with NULL for an unset Param, so a failure says which
        // case broke.
        SCOPED_TRACE(std::string(c.column) + " <- " + c.input.value_or("NULL"));
        std::string column = c.column;
        db_.execute("UPDATE ITEMS SET " + column + " = ? WHERE ID = 1", {c.input});
        Statement st(db_.defaultTransaction(), "SELECT " + column + " FROM ITEMS WHERE ID = 1");
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.asString(0), c.text);
        EXPECT_EQ(st.value(0), c.value);
        // isNull agrees with whether a value was bound: only the two nullopt inputs give NULL.
        EXPECT_EQ(st.isNull(0), !c.input.has_value());
    }
}

TEST_F(FirebirdTest, NumbersFollowTheCurrentDecimalSeparator) {
    db_.execute("UPDATE ITEMS SET QTY = ?, RATE = ? WHERE ID = 1", {"3.25", "2.5"});
    Statement st(db_.defaultTransaction(), "SELECT QTY, RATE FROM ITEMS WHERE ID = 1");
    st.execute();
    ASSERT_TRUE(st.next());
    {
        // The row was fetched once; the dot scope and then the comma scope give "3.25" and "3,25"
        // from the same row, so the separator is applied when asString formats, not when the row
        // is fetched.
        DecimalSeparatorScope dot('.');
        EXPECT_EQ(st.asString(0), "3.25");
        EXPECT_EQ(st.asString(1), "2.5");
    }
    DecimalSeparatorScope comma(',');
    EXPECT_EQ(st.asString(0), "3,25");
    // asDouble gives 3.25 whatever separator is in force.
    EXPECT_DOUBLE_EQ(st.asDouble(0), 3.25);
    EXPECT_EQ(st.asInt64(1), 3);  // rounded
}

// Each input is bound as text. The server refuses it, and the Error must be flagged as a
// conversion error, contain that phrase and not be taken for a lock conflict.
TEST_F(FirebirdTest, TextTheServerCannotConvertIsAConversionError) {
    const std::pair<const char*, const char*> cases[] = {
        {"DOC_DATE", "2007-13-45"}, {"DOC_DATE", "25/03/2007x"}, {"QTY", "abc"}, {"SMALL", "1,5,6"}, {"STAMP", "ieri"}};
    for (const auto& [column, input] : cases) {
        SCOPED_TRACE(std::string(column) + " <- " + input);
        try {
            db_.execute("UPDATE ITEMS SET " + std::string(column) + " = ? WHERE ID = 1", {input});
            // Reached only when execute returned without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.isConversionError()) << e.text();
            EXPECT_NE(e.text().find("conversion error"), std::string::npos) << e.text();
            EXPECT_FALSE(e.isLockConflict());
        }
    }
}

// A key its column cannot hold matches no row, in a select and after the
// WHERE of an update or a delete; the same value where it is written (an
// insert, an update's SET) is still refused by the database.
TEST_F(FirebirdTest, KeysTheirColumnCannotHoldMatchNothing) {
    // fits is what Statement::fits reports for the key; finds is whether lookupText returns a row.
    struct Case {
        const char* column;
        const char* key;
        bool fits;
        bool finds;  // a row of the table has it
    };
    // "A1" padded with blanks still fits and finds row 1. The twenty accented letters fit
    // VARCHAR(20), so width is counted in characters, yet match no row. "1e3" fits SMALL as 1000
    // but no row holds it. PRICE takes "12.5" but not "12,5". February 31st and 2011-02-29 do not
    // fit, while 2012-02-29 does.
    const Case cases[] = {
        {"CODE", "A1", true, true},
        {"CODE", "A234567890123456789012345", false, false},  // 25 characters in a VARCHAR(20)
        {"CODE", "A1                        ", true, true},   // blanks beyond the width are dropped
        {"CODE", "àèìòùàèìòùàèìòùàèìòù", true, false},
        {"FIXED", "12345678901", false, false},
        {"ID", "1", true, true},
        {"ID", " 2 ", true, true},
        {"ID", "A1", false, false},  // letters for a number
        {"ID", "99999999999", false, false},  // beyond an INTEGER
        {"SMALL", "1e3", true, false},
        {"PRICE", "12.5", true, false},
        {"PRICE", "12,5", false, false},
        {"DOC_DATE", "2010-02-28", true, false},
        {"DOC_DATE", "2010-02-31", false, false},
        {"DOC_DATE", "", false, false},
        {"DOC_DATE", "00/00/0000", false, false},
        {"DOC_DATE", "28.02.2010", true, false},
        {"STAMP", "2012-02-29 10:00:00", true, false},
        {"STAMP", "2011-02-29 10:00:00", false, false},
        {"DOC_DATE", "TODAY", true, false},  // words are the server's to judge
    };
    // One transaction for every case, rolled back at the end, so the DESCR = 'x' updates on
    // matched rows are discarded.
    Transaction tr(db_, sessionTpb());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = '" + c.key + "'");
        Statement select(tr, std::string("SELECT ID FROM ITEMS WHERE ") + c.column + " = ?");
        // execute never throws for a key its column cannot hold; only then is the empty result
        // checked, since a fitting key may match.
        EXPECT_NO_THROW(select.execute({c.key}));
        EXPECT_EQ(select.fits({c.key}), c.fits);
        if (!c.fits) {
            EXPECT_FALSE(select.next());
        }
        // lookupText runs the statement again with the key and returns a value only when a row
        // comes back.
        EXPECT_EQ(lookupText(select, {c.key}).has_value(), c.finds);
        Statement update(tr, std::string("UPDATE ITEMS SET DESCR = ? WHERE ") + c.column + " = ?");
        // firstKeyParameter is the zero-based index of the first parameter past the written ones.
        // Here DESCR = ? is index 0 and the key is index 1. For the two-value insert below it is
        // 2, the parameter count, because no parameter is a key. In the SET statement the
        // subquery's CODE <> ? is index 1.
        EXPECT_EQ(update.firstKeyParameter(), 1);
        EXPECT_NO_THROW(update.execute({"x", c.key}));
        if (!c.fits) {
            EXPECT_EQ(update.rowsAffected(), 0);
        }
        // ID > 100 keeps the delete off the seed rows even when the key matches one.
        Statement remove(tr, std::string("DELETE FROM ITEMS WHERE ") + c.column + " = ? AND ID > 100");
        EXPECT_NO_THROW(remove.execute({c.key}));
    }
    // Written values are not keys.
    Statement insert(tr, "INSERT INTO ITEMS (ID, CODE) VALUES (?, ?)");
    EXPECT_EQ(insert.firstKeyParameter(), 2);
    // The same 25 characters that matched nothing as a key throw when written into CODE.
    EXPECT_THROW(insert.execute({"5", "A234567890123456789012345"}), Error);
    Statement set(tr, "UPDATE ITEMS SET CODE = ? WHERE ID = (SELECT MIN(ID) FROM ITEMS WHERE CODE <> ?)");
    EXPECT_EQ(set.firstKeyParameter(), 1);
    EXPECT_THROW(set.execute({"A234567890123456789012345", "A1"}), Error);
    tr.rollback();
}

// big grows in 14-byte steps ("è" takes two bytes in UTF-8) until it reaches at least 100000
// bytes: 7143 steps give 100002 bytes, far past any VARCHAR.
TEST_F(FirebirdTest, TextLongerThanAVarcharGoesIntoABlobParameter) {
    std::string big;
    while (big.size() < 100000) big += "riga è lunga ";
    db_.execute("UPDATE ITEMS SET NOTE = ? WHERE ID = 2", {big});
    db_.execute("UPDATE ITEMS SET NOTE = ? WHERE ID = 1", {"breve"});  // the same statement shape again
    // ORDER BY ID reads row 1 first, so the short value comes before the long one.
    Statement st(db_.defaultTransaction(), "SELECT NOTE FROM ITEMS ORDER BY ID");
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.asString(0), "breve");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.asString(0), big);
}

// One prepared insert is executed three times with values of growing length and with NULLs. A
// wrong number of values throws. A value one character past the column throws a truncation error.
TEST_F(FirebirdTest, PreparedOnceExecutedPerRowWithGrowingValues) {
    Statement ins(db_.defaultTransaction(), "INSERT INTO ITEMS (ID, CODE, DESCR) VALUES (?, ?, ?)");
    EXPECT_EQ(ins.parameterCount(), 3);
    EXPECT_FALSE(ins.isSelect());
    const std::string longText(60, 'x');
    ins.execute({"10", "C10", "a"});
    EXPECT_EQ(ins.rowsAffected(), 1);
    ins.execute({"11", "C11", longText});
    ins.execute({"12", std::nullopt, std::nullopt});
    EXPECT_THROW(ins.execute({"13", "C13"}), Error);  // wrong number of values
    Statement upd(db_.defaultTransaction(), "UPDATE ITEMS SET SMALL = 1 WHERE ID >= ?");
    upd.execute({"10"});
    // Rows 10, 11 and 12 all have ID >= 10, so three rows are updated.
    EXPECT_EQ(upd.rowsAffected(), 3);
    EXPECT_EQ(db_.queryText("SELECT DESCR FROM ITEMS WHERE ID = 11"), longText);
    EXPECT_EQ(db_.queryText("SELECT COUNT(*) FROM ITEMS WHERE ID = 12 AND CODE IS NULL"), "1");
    try {
        // The 61st character does not fit VARCHAR(60).
        ins.execute({"14", "C14", longText + "y"});
        ADD_FAILURE() << "61 characters into VARCHAR(60)";
    } catch (const Error& e) {
        EXPECT_NE(e.text().find("truncation"), std::string::npos) << e.text();
    }
}

// The unquoted alias Codice is reported as CODICE. Lookup by name ignores case, but it sees only
// the alias: the underlying name CODE gives -1, and an unknown name in asString throws.
TEST_F(FirebirdTest, ColumnsAreFoundByAliasWhateverTheCase) {
    Statement st(db_.defaultTransaction(), "SELECT ID, CODE AS Codice, DESCR FROM ITEMS ORDER BY ID");
    EXPECT_TRUE(st.isSelect());
    ASSERT_EQ(st.columnCount(), 3);
    EXPECT_EQ(st.columnName(1), "CODICE");
    EXPECT_EQ(st.columnIndex("codice"), 1);
    EXPECT_EQ(st.columnIndex("CODE"), -1);
    st.execute();
    std::vector<std::string> codes;
    while (st.next()) codes.push_back(st.asString("Codice"));
    EXPECT_EQ(codes, (std::vector<std::string>{"A1", "A2"}));
    EXPECT_THROW(st.asString("NOPE"), Error);
    // After the last row, next keeps returning false.
    EXPECT_FALSE(st.next());
}

// The '?' inside a literal is not a parameter, so there are three of them. rendered quotes each
// bound value, numbers included ('5'), doubles embedded quotes, and writes NULL bare.
TEST_F(FirebirdTest, RenderedShowsValuesOutsideLiterals) {
    Statement st(db_.defaultTransaction(), "UPDATE ITEMS SET DESCR = ?, CODE = '?' WHERE ID = ? AND DOC_DATE = ?");
    EXPECT_EQ(st.parameterCount(), 3);
    EXPECT_EQ(st.rendered({"l'uno", "5", std::nullopt}),
              "UPDATE ITEMS SET DESCR = 'l''uno', CODE = '?' WHERE ID = '5' AND DOC_DATE = NULL");
}

// Both transactions run on db_ with concurrency and nowait. reader is started before the insert,
// so its snapshot has 2 rows. The writer sees its own insert, 3 rows; the reader keeps seeing 2
// even after the writer commits.
TEST_F(FirebirdTest, TwoTransactionsOnOneAttachment) {
    Transaction writer(db_, sessionTpb());
    Transaction reader(db_, sessionTpb());
    reader.start();  // snapshot taken before the insert
    Statement(writer, "INSERT INTO ITEMS (ID, CODE) VALUES (?, ?)").execute({"3", "A3"});
    auto count = [](Transaction& tr) {
        Statement st(tr, "SELECT COUNT(*) FROM ITEMS");
        st.execute();
        st.next();
        return st.asInt64(0);
    };
    EXPECT_EQ(count(writer), 3);
    EXPECT_EQ(count(reader), 2);
    writer.commit();
    EXPECT_FALSE(writer.active());
    EXPECT_EQ(count(reader), 2);  // concurrency: still its snapshot
    reader.commit();
    // Once reader is committed, the next statement on it runs in a new snapshot that includes the
    // insert.
    EXPECT_EQ(count(reader), 3);
}

// A second attachment to the same file. theirs still reads "primo" while mine's update is
// uncommitted, and its own update of that row fails as a lock conflict.
TEST_F(FirebirdTest, SecondConnectionSeesCommittedDataAndFailsAtOnceOnALockedRow) {
    Database other;
    other.connect(path_);
    Transaction mine(db_, sessionTpb());
    Transaction theirs(other, sessionTpb());

    Statement(mine, "UPDATE ITEMS SET DESCR = ? WHERE ID = 1").execute({"mio"});
    auto descr = [](Transaction& tr) {
        Statement st(tr, "SELECT DESCR FROM ITEMS WHERE ID = 1");
        st.execute();
        st.next();
        return st.asString(0);
    };
    EXPECT_EQ(descr(theirs), "primo");

    // With isc_tpb_nowait the conflict must be reported at once; the one-second bound would catch
    // a wait for the lock.
    auto started = std::chrono::steady_clock::now();
    try {
        Statement(theirs, "UPDATE ITEMS SET DESCR = ? WHERE ID = 1").execute({"loro"});
        ADD_FAILURE() << "update of a locked row accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.text();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));

    mine.commit();
    // Committing ends theirs' old snapshot, so its next read sees the committed "mio".
    theirs.commit();  // a new snapshot
    EXPECT_EQ(descr(theirs), "mio");
}

// After commitRetaining the transaction stays active and the open cursor still yields row 2. A
// separate attachment reads SMALL = 5, so the update really was committed.
TEST_F(FirebirdTest, CommitRetainingKeepsTheCursorOpen) {
    Transaction tr(db_, sessionTpb());
    Statement sel(tr, "SELECT ID FROM ITEMS ORDER BY ID");
    sel.execute();
    ASSERT_TRUE(sel.next());
    Statement(tr, "UPDATE ITEMS SET SMALL = 5 WHERE ID = 1").execute();
    tr.commitRetaining();
    EXPECT_TRUE(tr.active());
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.asInt64(0), 2);
    Database other;
    other.connect(path_);
    EXPECT_EQ(other.queryText("SELECT SMALL FROM ITEMS WHERE ID = 1"), "5");
}

TEST_F(FirebirdTest, RollbackRetainingDiscardsAndSavepointsUndoPartOfTheWork) {
    Transaction tr(db_, sessionTpb());
    Statement upd(tr, "UPDATE ITEMS SET SMALL = ? WHERE ID = 1");
    upd.execute({"1"});
    // The transaction stays active, and the default transaction finds no row with SMALL set, so
    // the update was discarded.
    tr.rollbackRetaining();
    EXPECT_TRUE(tr.active());
    EXPECT_EQ(db_.queryText("SELECT COUNT(*) FROM ITEMS WHERE SMALL IS NOT NULL"), "0");

    upd.execute({"2"});
    // SMALL is 2 when S1 is taken; the update to 3 is undone by rolling back to S1, so 2 is what
    // gets committed.
    tr.savepoint("S1");
    upd.execute({"3"});
    tr.rollbackToSavepoint("S1");
    tr.releaseSavepoint("S1");
    tr.commit();
    db_.defaultTransaction().commit();  // a fresh snapshot
    EXPECT_EQ(db_.queryText("SELECT SMALL FROM ITEMS WHERE ID = 1"), "2");
    // A savepoint name carrying other SQL is refused.
    EXPECT_THROW(tr.savepoint("S1; DROP TABLE ITEMS"), Error);
}

// Disconnecting commits tr's pending insert and leaves tr inactive. tr cannot start without a
// connection, and a second disconnect does nothing. After reconnecting, the same Statement and
// Transaction work again, and rollback discards row 21.
TEST_F(FirebirdTest, DisconnectCommitsAndTransactionsSurviveAReconnect) {
    Transaction tr(db_, sessionTpb());
    Statement ins(tr, "INSERT INTO ITEMS (ID, CODE) VALUES (?, ?)");
    ins.execute({"20", "B20"});
    db_.disconnect();
    EXPECT_FALSE(db_.connected());
    EXPECT_FALSE(tr.active());
    EXPECT_THROW(tr.start(), Error);
    db_.disconnect();  // harmless

    db_.connect(path_);
    EXPECT_EQ(db_.queryText("SELECT CODE FROM ITEMS WHERE ID = 20"), "B20");
    ins.execute({"21", "B21"});  // prepared again on the new attachment
    tr.rollback();
    EXPECT_EQ(db_.queryText("SELECT COUNT(*) FROM ITEMS WHERE ID = 21"), "0");
}

TEST_F(FirebirdTest, ConstraintAndObjectErrorsCarryFirebirdsOwnText) {
    try {
        // CODE A1 already exists and CODE has a unique index.
        db_.execute("INSERT INTO ITEMS (ID, CODE) VALUES (?, ?)", {"30", "A1"});
        ADD_FAILURE() << "duplicate accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.text();
        EXPECT_FALSE(e.isConversionError());
    }
    try {
        // The unknown table is reported when the Statement is constructed (prepared), before any
        // execute. The test expects sqlCode -204 and what() to equal text().
        Statement(db_.defaultTransaction(), "SELECT * FROM MISSING_TABLE");
        ADD_FAILURE() << "prepared";
    } catch (const Error& e) {
        EXPECT_NE(e.text().find("Table unknown"), std::string::npos) << e.text();
        EXPECT_NE(e.text().find("MISSING_TABLE"), std::string::npos) << e.text();
        EXPECT_EQ(e.sqlCode(), -204);
        EXPECT_STREQ(e.what(), e.text().c_str());
        EXPECT_FALSE(e.isUniqueViolation());
    }
}

// Errors carry the database path and a kind. A missing table and a truncation are not fatal; a
// missing file (osError ENOENT) and a statement on a disconnected attachment are fatal.
TEST_F(FirebirdTest, ErrorsSayOnWhichDatabaseAndWhatKind) {
    try {
        Statement(db_.defaultTransaction(), "SELECT * FROM MISSING_TABLE");
        ADD_FAILURE() << "prepared";
    } catch (const Error& e) {
        EXPECT_EQ(e.database(), path_);
        EXPECT_EQ(e.kind(), ErrorKind::MissingTable);
        EXPECT_EQ(e.missingTable(), "MISSING_TABLE");
        EXPECT_FALSE(e.isFatal());
    }
    try {
        // 21 characters written into VARCHAR(20) is a Truncation, unlike the same overflow used as
        // a key, which just matches nothing.
        db_.execute("UPDATE ITEMS SET CODE = ? WHERE ID = 1", {std::string(21, 'c')});
        ADD_FAILURE() << "too long a value accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Truncation) << e.text();
        EXPECT_FALSE(e.isFatal());
    }
    const std::string missing = dir_.file("manca/x.fdb");
    try {
        Database other;
        other.connect(missing);
        ADD_FAILURE() << "connected";
    } catch (const Error& e) {
        EXPECT_EQ(e.database(), missing);
        EXPECT_EQ(e.osError(), ENOENT);
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        EXPECT_TRUE(e.isFatal());
    }
    // A statement on a connection that is gone: nothing more can be done.
    Transaction tr(db_, sessionTpb());
    // Prepared while connected; the disconnect that follows leaves it pointing at a closed
    // attachment.
    Statement st(tr, "SELECT COUNT(*) FROM ITEMS");
    db_.disconnect();
    try {
        st.execute();
        ADD_FAILURE() << "executed";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::ConnectionLost) << e.text();
        EXPECT_TRUE(e.isFatal());
        EXPECT_EQ(e.database(), path_);
    }
}

// File names reach Firebird as UTF-8 whatever the process locale: accented
// folders open and are created in the C locale, which the library leaves as
// it found it.
TEST(FirebirdNames, AccentedFoldersInTheCLocale) {
    // The C locale is set on purpose; the last line checks it is still "C" after the library has
    // run.
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    // The TempDir prefix holds an accent too, so every level of the path is non-ASCII.
    TempDir dir("città");
    const std::string folder = dir.path().string() + "/perché più/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "società.fdb";
    {
        Database db;
        CreateOptions options;
        options.forcedWrites = false;
        db.create(path, options);
        db.execute("CREATE TABLE T (A VARCHAR(10))");
        db.defaultTransaction().commit();
        db.execute("INSERT INTO T VALUES ('è')");
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    std::vector<std::string> names;
    // The folder must hold exactly one entry with the same accented name that was asked for.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"società.fdb"});
    Database again;
    again.connect(path);
    EXPECT_EQ(again.queryText("SELECT A FROM T"), "è");
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

// A name with a control character is refused: Firebird would cut it at a
// NUL and open (or create) another file.
TEST(FirebirdNames, NamesWithControlCharactersAreRefused) {
    // One name holds a NUL and the other a newline. Both are refused by create and by connect, and
    // the directory stays empty, so no file was made under the cut name "a".
    TempDir dir;
    const std::string cut = dir.file("a");
    for (const std::string& name : {cut + std::string(1, '\0') + "b.fdb", cut + "\nb.fdb"}) {
        Database db;
        EXPECT_THROW(db.create(name), Error);
        EXPECT_THROW(db.connect(name), Error);
        EXPECT_FALSE(db.connected());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(FirebirdTest, GeneratorsAndIdentifiers) {
    Transaction tr(db_, sessionTpb());
    // Each call advances GEN_ITEMS by its step, 1 when omitted, and the name is matched without
    // regard to case. From first, the next call gives first + 1 and a step of 10 gives first + 11.
    // A step of 0 reads first + 11 again without changing it. A name with extra SQL throws.
    std::int64_t first = generatorValue(tr, "GEN_ITEMS");
    EXPECT_EQ(generatorValue(tr, "gen_items"), first + 1);
    EXPECT_EQ(generatorValue(tr, "GEN_ITEMS", 10), first + 11);
    EXPECT_EQ(generatorValue(tr, "GEN_ITEMS", 0), first + 11);
    EXPECT_THROW(generatorValue(tr, "GEN_ITEMS, 1) FROM RDB$DATABASE --"), Error);

    // By these cases an identifier is non-empty ASCII starting with a letter, followed by letters,
    // digits, '_' or '$'; a leading underscore, a digit first, spaces, punctuation and "Ù" are
    // refused.
    const std::pair<const char*, bool> names[] = {
        {"ANAMAG", true}, {"gen_x1", true}, {"RDB$DATABASE", true}, {"A", true},
        {"", false},      {"1ABC", false},  {"_X", false},          {"A B", false},
        {"A;B", false},   {"A'B", false},   {"PIÙ", false},         {"A-B", false},
    };
    for (const auto& [name, ok] : names) EXPECT_EQ(isIdentifier(name), ok) << name;
}

// Names of procedures, inputs and outputs match without regard to case. Inputs can be set in any
// order, and an unknown input throws. A = 40 and B = 2.25 give TOTAL 42.25, shown as "42,25". A
// NULL A makes A + B, and so TOTAL, NULL.
TEST_F(FirebirdTest, StoredProcedureInputsAndOutputsByName) {
    Transaction tr(db_, sessionTpb());
    StoredProcedure sp(tr, "add_up");
    EXPECT_TRUE(sp.hasInput("A"));
    EXPECT_TRUE(sp.hasInput("b"));
    EXPECT_TRUE(sp.hasOutput("total"));
    EXPECT_TRUE(sp.hasOutput("LABEL"));
    EXPECT_FALSE(sp.hasOutput("A"));
    EXPECT_FALSE(sp.hasInput("TOTAL"));
    EXPECT_THROW(sp.setInput("C", "1"), Error);
    sp.setInput("B", "2.25");
    sp.setInput("A", "40");
    sp.execute();
    EXPECT_DOUBLE_EQ(sp.outputDouble("TOTAL"), 42.25);
    EXPECT_EQ(sp.outputText("total"), "42,25");
    EXPECT_EQ(sp.outputText("LABEL"), "somma 40");
    EXPECT_FALSE(sp.outputIsNull("LABEL"));
    EXPECT_THROW(sp.outputText("X"), Error);
    sp.setInput("A", std::nullopt);
    sp.execute();
    EXPECT_TRUE(sp.outputIsNull("TOTAL"));

    StoredProcedure bump(tr, "BUMP");  // no inputs, no outputs
    // Each run adds 1 to SMALL on both rows, starting from NULL treated as 0, so after two runs
    // each row has 2 and the sum is 4.
    bump.execute();
    bump.execute();
    Statement sum(tr, "SELECT SUM(SMALL) FROM ITEMS");
    sum.execute();
    ASSERT_TRUE(sum.next());
    EXPECT_EQ(sum.asInt64(0), 4);
    EXPECT_THROW(StoredProcedure(tr, "NO_SUCH_PROC"), Error);
    // A name that is not an identifier is refused.
    EXPECT_THROW(StoredProcedure(tr, "X(1)"), Error);
}

// Parameter names are checked when the Transaction is built. A read-only transaction refuses an
// update. Starting an active transaction or committing an inactive one throws. setParams replaces
// the whole list, which then holds 2 entries.
TEST_F(FirebirdTest, TransactionParametersAreChecked) {
    EXPECT_THROW(Transaction(db_, {"isc_tpb_concurrency", "isc_tpb_bogus"}), Error);
    Transaction tr(db_, {"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_read", "isc_tpb_wait"});
    tr.start();
    EXPECT_THROW(tr.start(), Error);
    EXPECT_THROW(Statement(tr, "UPDATE ITEMS SET SMALL = 1").execute(), Error);  // read only
    tr.commit();
    EXPECT_THROW(tr.commit(), Error);
    tr.setParams({"isc_tpb_consistency", "isc_tpb_write"});
    EXPECT_EQ(tr.params().size(), 2u);
    // Runs in a transaction started with the new write parameters, so the update is accepted.
    Statement(tr, "UPDATE ITEMS SET SMALL = 1").execute();
    tr.commit();
}

// Skipped when the private server cannot start. Creates and reopens a database through the
// server's connection string. MON$REMOTE_PROTOCOL reading TCPv4 shows the attachment really went
// over the network. A wrong password and a stopped server both make connect throw.
TEST(FirebirdServerTest, RoundTripThroughALocalServer) {
    test::FirebirdServer server;
    if (!server.start()) GTEST_SKIP() << server.error();
    TempDir dir;
    const std::string path = dir.file("remote.fdb");
    {
        Database db;
        db.setCredentials("SYSDBA", server.password());
        db.create(server.connectionString(path));
        db.execute("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))");
        db.defaultTransaction().commit();
        db.execute("INSERT INTO T VALUES (?, ?)", {"1", "città"});
        db.disconnect();
        db.connect(server.connectionString(path));
        EXPECT_EQ(db.queryText("SELECT NAME FROM T WHERE ID = ?", {"1"}), "città");
        EXPECT_EQ(db.queryText("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                               "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
                  "TCPv4");
    }
    Database wrong;
    wrong.setCredentials("SYSDBA", server.password() + "x");
    EXPECT_THROW(wrong.connect(server.connectionString(path)), Error);
    server.stop();
    Database gone;
    gone.setCredentials("SYSDBA", server.password());
    EXPECT_THROW(gone.connect(server.connectionString(path)), Error);
}

}  // namespace
}  // namespace brivona::fb
