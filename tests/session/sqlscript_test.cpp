#include <gtest/gtest.h>

#include "session/schema.h"
#include "session/sqlscript.h"

using namespace brivona;

TEST(SqlScript, SplitsStatementsAndSkipsIsqlCommands) {
    const char* script =
        "/* header; with a semicolon */\n"
        "SET SQL DIALECT 3;\n"
        "CREATE TABLE T (A VARCHAR(10) DEFAULT 'x;y', \"B;C\" INTEGER); -- comment; here\n"
        "INSERT INTO T (A) VALUES ('it''s;');\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P AS\nBEGIN\n  INSERT INTO T (A) VALUES ('p');\nEND^\n"
        "SET TERM ; ^\n"
        "commit;\n"
        "CREATE GENERATOR G;";
    const auto statements = splitSqlScript(script);
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0], "CREATE TABLE T (A VARCHAR(10) DEFAULT 'x;y', \"B;C\" INTEGER)");
    EXPECT_EQ(statements[1], "INSERT INTO T (A) VALUES ('it''s;')");
    EXPECT_EQ(statements[2], "CREATE PROCEDURE P AS\nBEGIN\n  INSERT INTO T (A) VALUES ('p');\nEND");
    EXPECT_EQ(statements[3], "CREATE GENERATOR G");
}

TEST(SqlScript, EmbeddedSchemasAreThoseOfTheSourceTree) {
    for (const char* name : {"user", "company"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(schemaSql(name).empty());
        EXPECT_FALSE(splitSqlScript(schemaSql(name)).empty());
    }
    EXPECT_TRUE(schemaSql("nessuno").empty());
}
