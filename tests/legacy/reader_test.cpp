#include <gtest/gtest.h>

#include "common/format.h"
#include "legacy/legacy.h"
#include "support.h"

namespace brivona::legacy {
namespace {

using test::column;
using test::rows;
using test::TempFolder;

const char* kAllTypes = R"(
table TIPI.DB codepage 1252
field Codice A10 key
field Testo A20
field Data D
field Corto S
field Lungo I
field Numero N
field Valuta $
field Decimale #2
field Flag L
field Ora T
field Momento @
field Note M10
field Dati Y4
row B|Caffè´s|05/03/2007|-12|123456|12,5|0,1|-7,25|True|13:45:07|05/03/2007 08:09:10|corta|\x01\x02\x03\x04
row A||||||||||||
row C|x|31/12/1999|0|0|0|1234567,125|0|False|00:00:00|05/03/2007 00:00:00|una nota\ncon due righe e una \| barra lunga più del record|
)";

TEST(LegacyReader, TextFormsOfEveryTypeWithBothSeparators) {
    TempFolder dir;
    test::makeTables(dir, kAllTypes);
    Table t;
    t.open(dir.str(), "tipi.db");
    ASSERT_EQ(t.fieldCount(), 13);
    EXPECT_EQ(t.recordCount(), 3);
    {
        DecimalSeparatorScope comma(',');
        EXPECT_EQ(rows(t), (std::vector<std::string>{
                               "A||||||||||||",
                               "B|Caffè´s|05/03/2007|-12|123456|12,5|0,1|-7,25|True|13:45:07|05/03/2007 08:09:10|corta|\x01\x02\x03\x04",
                               "C|x|31/12/1999|0|0|0|1234567,125|0|False|00:00:00|05/03/2007|una nota\ncon due righe e una | barra lunga più del record|",
                           }));
    }
    DecimalSeparatorScope dot('.');
    t.first();
    t.next();
    EXPECT_EQ(t.field("numero").asText(), "12.5");
    EXPECT_EQ(t.field("Decimale").asText(), "-7.25");
    EXPECT_DOUBLE_EQ(t.field("Valuta").asNumber(), 0.1);
    EXPECT_EQ(t.field("Data").asDate(), (Date{2007, 3, 5}));
    EXPECT_EQ(t.field(2).type(), FieldType::Date);
    EXPECT_EQ(std::get<std::int64_t>(t.field("Corto").value()), -12);
    EXPECT_EQ(std::get<bool>(t.field("Flag").value()), true);
    EXPECT_FALSE(t.field("Data").isNull());
    t.first();
    EXPECT_TRUE(t.field("Data").isNull());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.field("Lungo").value()));
    EXPECT_EQ(t.field("Data").asDate(), Date{});
    EXPECT_TRUE(t.hasField("MOMENTO"));
    EXPECT_FALSE(t.hasField("Manca"));
    EXPECT_THROW(t.field("Manca"), Error);
}

}  // namespace
}  // namespace brivona::legacy
