// The ODBC layer on a real driver: Debian's SQLite ODBC driver and a SQLite file.
#include <gtest/gtest.h>

#include "odbc/odbc.h"
#include "odbc/sqlite_source.h"
#include "support/tempdir.h"

using namespace brivona;
using namespace brivona::test;

TEST(OdbcConnectionString, EveryValueIsBraced) {
    struct Case {
        std::string value, expected;
    } cases[] = {
        {"plain", "PWD={plain}"},
        {"", "PWD={}"},
        {"a;b", "PWD={a;b}"},
        {"a}b", "PWD={a}}b}"},
        {"x;UID=sa}", "PWD={x;UID=sa}}}"},
        {"{}", "PWD={{}}}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(odbc::ConnectionString().add("PWD", c.value).text(), c.expected) << c.value;
    }
    EXPECT_EQ(odbc::ConnectionString().addRaw(" Driver=SQLite3;Database=/x.db; ").add("UID", "u").text(),
              "Driver=SQLite3;Database=/x.db;UID={u}");
    EXPECT_EQ(odbc::ConnectionString().addRaw("").add("UID", "u").text(), "UID={u}");
}

class OdbcSqlite : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.file("sorgente.sqlite");
        sqliteExec(file,
                   "CREATE TABLE t (Testo VARCHAR(20), Intero INT, Decimale DECIMAL(15,3), Reale FLOAT, "
                   "Logico BIT, Giorno DATE, Momento DATETIME);"
                   "INSERT INTO t VALUES ('dell''Orto à', 42, 12.5, 0.1, 1, '2007-03-05', '2007-03-05 10:20:30');"
                   "INSERT INTO t VALUES (NULL, NULL, NULL, NULL, 0, NULL, '2007-03-05 00:00:00');");
    }
    TempDir dir;
    std::string file;
    odbc::Environment env;
};

TEST_F(OdbcSqlite, ColumnsAsText) {
    odbc::Connection c(env);
    c.open(sqliteOdbcSetting(file));
    odbc::Statement s(c);
    s.execute("SELECT * FROM t");
    using K = odbc::ColumnKind;
    // The SQLite driver describes DECIMAL columns as text; the digits come the same.
    const std::vector<K> kinds = {K::Text, K::Integer, K::Text, K::Float, K::Bit, K::Date, K::Timestamp};
    ASSERT_EQ(s.columns().size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(s.columns()[i].kind, kinds[i]) << s.columns()[i].name;
    EXPECT_EQ(s.columnIndex("momento"), 6);
    EXPECT_EQ(s.columnIndex("Manca"), -1);

    ASSERT_TRUE(s.fetch());
    const std::vector<std::string> first = {"dell'Orto à", "42", "12.5", "0.1", "1", "2007-03-05",
                                            "2007-03-05 10:20:30"};
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(s.text(int(i)), first[i]) << i;
    ASSERT_TRUE(s.fetch());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.text(i), std::nullopt) << i;
    EXPECT_EQ(s.text(4), "0");
    EXPECT_EQ(s.text(6), "2007-03-05 00:00:00");
    EXPECT_FALSE(s.fetch());
}

TEST_F(OdbcSqlite, ErrorsCarrySqlStateAndDriverText) {
    odbc::Connection c(env);
    c.open(sqliteOdbcSetting(file));
    odbc::Statement s(c);
    try {
        s.execute("SELECT * FROM manca");
        FAIL() << "no error";
    } catch (const odbc::Error& e) {
        EXPECT_EQ(e.sqlState().size(), 5u);
        EXPECT_NE(e.driverText().find("manca"), std::string::npos) << e.driverText();
    }
}

TEST_F(OdbcSqlite, FailedConnectionIsScrubbedOfItsStringAndSecrets) {
    odbc::Connection c(env);
    const std::string secret = "pa;ss}word";
    const std::string text = "Driver=NessunDriver;PWD=" + odbc::braced(secret);
    try {
        c.open(text, {secret});
        FAIL() << "no error";
    } catch (const odbc::Error& e) {
        EXPECT_FALSE(e.sqlState().empty());
        EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos);
    }
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(c.scrub("x " + text + " y " + secret), "x *** y ***");
}
