/*
 * Checks how CJsonHelper turns text and query rows into JSON, and JSON back into text. Plain tests
 * cover the parser and the layout of written text. The QueryJsonTest fixture builds a small SQLite
 * table in its own folder, and its tests run queries over it and compare the rows as text or as
 * values. Rows arrive as texts even for the integer column, and a NULL column arrives as an empty
 * text.
 */
#include "JsonHelper.h"

#include "VelTest.h"

#include <gtest/gtest.h>

using vel::testing::ProgramFolderTest;

namespace {

TEST(JsonHelper, ParsingNeverFails)
{
    EXPECT_TRUE(CJsonHelper::ParseJsonData(L"").isNull());
    EXPECT_TRUE(CJsonHelper::ParseJsonData(L"not json {").isNull());
    EXPECT_TRUE(CJsonHelper::ParseJsonData(L"{\"a\":").isNull());
    Json::Value v = CJsonHelper::ParseJsonData(L"{\"名称\":\"张三\",\"n\":2}");
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(v["名称"].asString(), "张三");
    EXPECT_EQ(v["n"].asInt(), 2);

    // The two-argument form returns 1 or 0 and writes to the caller's value. Starting from 7 tells
    // the two failures apart: empty text leaves 7 in place, while broken text replaces it with
    // null.
    Json::Value out(7);
    EXPECT_EQ(CJsonHelper::ParseJsonData(L"", out), 0);
    EXPECT_EQ(out.asInt(), 7) << "an empty text leaves the value alone";
    EXPECT_EQ(CJsonHelper::ParseJsonData(L"[1,", out), 0);
    EXPECT_TRUE(out.isNull());
    EXPECT_EQ(CJsonHelper::ParseJsonData(L"[1,2]", out), 1);
    EXPECT_EQ(out.size(), 2u);
}

TEST(JsonHelper, SuiteTextLayout)
{
    struct Case { const wchar_t* in; const wchar_t* out; };
    // Members come out in name order, not input order. A line break follows each comma between
    // members or elements, and one ends the text; a comma inside a quoted string stays as it is.
    const Case cases[] = {
        {L"{ \"b\" : 1 , \"a\" : \"x\" }", L"{\"a\":\"x\",\r\n\"b\":1}\r\n"},
        {L"[1, 2, [3, 4]]", L"[1,\r\n2,\r\n[3,\r\n4]]\r\n"},
        {L"{\"s\":\"a,b \\\" ,c\"}", L"{\"s\":\"a,b \\\" ,c\"}\r\n"},
        {L"{\"名\":\"中文\"}", L"{\"名\":\"中文\"}\r\n"},
        {L"[]", L"[]\r\n"},
        {L"{}", L"{}\r\n"},
        {L"\"one\"", L"\"one\"\r\n"},
        {L"{\"t\":true,\"n\":null,\"d\":1.5}", L"{\"d\":1.5,\r\n\"n\":null,\r\n\"t\":true}\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(CJsonHelper::JsonValue2CString(CJsonHelper::ParseJsonData(c.in)), c.out) << CString(c.in);
    EXPECT_EQ(CJsonHelper::JsonValue2CString(Json::Value()), L"");
    EXPECT_EQ(CJsonHelper::CString2stdString(L"中a"), "\xE4\xB8\xAD" "a");
}

class QueryJsonTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        db.open(CString(Path("q.db")));
        db.execDML(L"create table T(ID integer, Name text, Note text)");
        db.execDML(L"insert into T values(1,'a',null)");
        db.execDML(L"insert into T values(2,'b','中,文')");
    }
    void TearDown() override
    {
        db.close();
        ProgramFolderTest::TearDown();
    }
    CppSQLite3DB db;
};

TEST_F(QueryJsonTest, RowsAsTextsOrderedByColumnName)
{
    EXPECT_EQ(CJsonHelper::Query2JsonString(db.execQuery(L"select Name, ID from T order by ID")),
              L"{\"FData\":[{\"ID\":\"1\",\r\n\"Name\":\"a\"},\r\n{\"ID\":\"2\",\r\n\"Name\":\"b\"}]}\r\n");
    EXPECT_EQ(CJsonHelper::Query2JsonString(db.execQuery(L"select * from T where ID=0")), L"{\"FData\":null}\r\n");
}

TEST_F(QueryJsonTest, RowsAsValues)
{
    Json::Value rows = CJsonHelper::Query2JsonVal(db.execQuery(L"select ID, Note from T order by ID"));
    ASSERT_TRUE(rows.isArray());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["ID"].asString(), "1");
    EXPECT_EQ(rows[0]["Note"].asString(), "") << "NULL becomes an empty text";
    EXPECT_EQ(rows[1]["Note"].asString(), "中,文");
    EXPECT_TRUE(CJsonHelper::Query2JsonVal(db.execQuery(L"select * from T where 0")).isNull());
}

TEST_F(QueryJsonTest, AdvancedQueryGivesItsRemainingRows)
{
    // Conversion starts at the query's current row instead of rewinding: two rows less the one
    // passed by nextRow leave only ID 2.
    CppSQLite3Query q = db.execQuery(L"select ID from T order by ID");
    q.nextRow();
    Json::Value rows = CJsonHelper::Query2JsonVal(std::move(q));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["ID"].asString(), "2");
}

} // namespace
