/*
 * Checks how CUtil works out the current user and looks users up by name, and how it turns SKU
 * JSON into display text. The user tests run on a small database with two hand-made tables, and
 * each stage adds rows that change the answer of the next call. The SKU tests need no database:
 * they feed tables of JSON, broken input included, to the formatting calls and compare the text.
 */
#include "Util.h"

#include "CppSQLite3U.h"
#include "VelTest.h"

#include <gtest/gtest.h>

using vel::testing::ProgramFolderTest;

namespace {

class UserTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The base runs first here and last in TearDown, so the database is opened after its
        // set-up and closed before its clean-up.
        ProgramFolderTest::SetUp();
        db.open(CString(Path("VelDB.db")));
        db.execDML(L"create table S_SysSetting(SetType text, SetVal text)");
        db.execDML(L"create table T_user(ID integer, UserName text)");
    }
    void TearDown() override
    {
        db.close();
        ProgramFolderTest::TearDown();
    }
    CppSQLite3DB db;
};

TEST_F(UserTest, CurrentUserFallsBackToTheOwner)
{
    // Neither -1 nor an empty name is expected below, so the first call must write both. With both
    // tables empty it gives 1 and 老板.
    int id = -1;
    CString name;
    CUtil::GetCurrentUser(&db, id, name);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(name, L"老板");

    db.execDML(L"insert into T_user values(1, '管理员')");
    CUtil::GetCurrentUser(&db, id, name);
    EXPECT_EQ(name, L"管理员");

    // CurLogin holds the id as text: '5' picks the T_user row with ID 5.
    db.execDML(L"insert into T_user values(5, '店员')");
    db.execDML(L"insert into S_SysSetting values('CurLogin', '5')");
    CUtil::GetCurrentUser(&db, id, name);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(name, L"店员");

    // The CurLogin row stays but its value is null. That gives id 0, not the 1 of a missing row,
    // and the name falls back to 老板.
    db.execDML(L"update S_SysSetting set SetVal=null");
    CUtil::GetCurrentUser(&db, id, name);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(name, L"老板");
}

TEST_F(UserTest, UserIdByNameWithQuotesStaysOneLiteral)
{
    db.execDML(L"insert into T_user values(3, 'O''Neil')");
    db.execDML(L"insert into T_user values(4, '张三')");
    struct Case { const wchar_t* name; int id; int found; };
    const Case cases[] = {
        {L"O'Neil", 3, 1},
        {L"张三", 4, 1},
        {L"nobody", 99, 0},
        {L"x' or '1'='1", 99, 0},
        {L"'; drop table T_user; --", 99, 0},
    };
    for (const Case& c : cases) {
        // 99 belongs to no user, so finding it again after a failed lookup shows that the id was
        // left alone.
        int id = 99;
        CString name = c.name;
        EXPECT_EQ(CUtil::GetUserID(&db, id, name), c.found) << name;
        EXPECT_EQ(id, c.id) << name;
    }
    EXPECT_TRUE(db.tableExists(L"T_user"));

    // Here the name is an output too. Nobody is logged in and there is no user 1, so the fallback
    // pair comes back.
    int id = 99;
    CString empty;
    CUtil::GetUserID(&db, id, empty);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(empty, L"老板") << "an empty name asks for the current user";
}

TEST(SkuValues, ListedTitlesInOrder)
{
    // The order of titles decides the order of the values: 尺码 stands first in the second JSON, yet
    // 蓝 comes before XL.
    CStringArray titles;
    titles.Add(L"颜色");
    titles.Add(L"尺码");
    struct Case { const wchar_t* json; const wchar_t* plain; const wchar_t* titled; };
    const Case cases[] = {
        {L"{\"颜色\":\"红\"}", L"红;", L"颜色红;"},
        {L"{\"尺码\":\"XL\",\"颜色\":\"蓝\"}", L"蓝;XL;", L"颜色蓝;尺码XL;"},
        {L"{\"颜色\":\"\",\"尺码\":\"M\"}", L"M;", L"颜色;尺码M;"},
        {L"{\"颜色\":1.5}", L"1.5;", L"颜色1.5;"},                   // no longer stops the caller
        {L"{\"颜色\":[\"红\",\"蓝\"]}", L"[\"红\",\"蓝\"];", L"颜色[\"红\",\"蓝\"];"},
        {L"{\"颜色\":{\"a\":1}}", L"{\"a\":1};", L"颜色{\"a\":1};"},
        {L"{\"颜色\":3,\"尺码\":true}", L"3;true;", L"颜色3;尺码true;"},
        {L"{\"颜色\":null}", L"", L"颜色;"},
        {L"", L"", L""},
        {L"not json", L"", L""},
        {L"[1,2]", L"", L""},
    };
    for (const Case& c : cases) {
        // Mode 0 gives values only and drops empty ones; mode 1 puts the title before each value
        // and keeps the title of an empty one.
        EXPECT_EQ(CUtil::GetProdSKUVal(titles, c.json, 0), c.plain) << CString(c.json);
        EXPECT_EQ(CUtil::GetProdSKUVal(titles, c.json, 1), c.titled) << CString(c.json);
    }
}

TEST(SkuValues, EightOutputsByTitle)
{
    CString v[8];
    // The old text shows that a title without a value clears its output. Nine titles meet eight
    // outputs, so "nine" lands nowhere.
    for (auto& s : v) s = L"old";
    CUtil::GetSKUPropValByTitle(L"{\"t1\":\"a\",\"t3\":2.25,\"t9\":\"nine\",\"t8\":\"h\"}",
                                L"t1|t2|t3|t4|t5|t6|t7|t8|t9", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    const wchar_t* expected[8] = {L"a", L"", L"2.25", L"", L"", L"", L"", L"h"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], expected[i]) << i;

    for (auto& s : v) s = L"old";
    CUtil::GetSKUPropValByTitle(L"broken{", L"t1", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    for (auto& s : v) EXPECT_EQ(s, L"");
}

TEST(SkuValues, QuickValuesAndOneByName)
{
    struct Case { const wchar_t* json; const wchar_t* values; };
    const Case cases[] = {
        {L"{\"颜色\":\"红\",\"尺码\":\"XL\"}", L"红;XL"},
        {L"{\"颜色\":\"\"}", L""},
        {L"{\"颜色\":\"\",\"尺码\":\"M\"}", L"M"},
        {L"", L""},
        {L"{\"a\":\"unterminated", L""},
    };
    // Unlike GetProdSKUVal, this takes no titles, follows the JSON's own order and puts no
    // semicolon after the last value.
    for (const Case& c : cases) EXPECT_EQ(CUtil::GetProdSKUValSpeed(c.json), c.values) << CString(c.json);

    EXPECT_EQ(CUtil::GetSKUValBySKUName(L"尺码", L"{\"尺码\":\"XL\"}"), L"XL");
    EXPECT_EQ(CUtil::GetSKUValBySKUName(L"颜色", L"{\"尺码\":\"XL\"}"), L"");
    EXPECT_EQ(CUtil::GetSKUValBySKUName(L"尺码", L"{\"尺码\":0.5}"), L"0.5");
    EXPECT_EQ(CUtil::GetSKUValBySKUName(L"尺码", L"xx"), L"");
    EXPECT_EQ(CUtil::GetSKUValBySKUName(L"尺码", L""), L"");
}

} // namespace
