// The report centre's look-ups of the database: the descendants of a
// category, whatever its name holds, and the function list as JSON rows.
#include "DBAdapterFixture.h"

#include <json/json.h>

#include <algorithm>

namespace vel::testing {
namespace {

// Gives the look-up tests two helpers: one plants categories in the fixture's database, the other
// takes an id list apart so that it can be compared whatever the order of its items.
class LookupTest : public DBAdapterTest {
protected:
    // The arguments come as id, parent, name, path while the columns want id, name, parent, path,
    // so the bound list swaps the middle two. Binding lets values such as O'Neil and K'1 in
    // without escaping.
    void AddType(const wchar_t* id, const wchar_t* parent, const wchar_t* name, const wchar_t* path)
    {
        db().ExecBound(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID,SortID,Remark) "
                       L"VALUES(0,?,?,?,1,?)",
                       {CString(id), CString(name), CString(parent), CString(path)});
    }
    // The quoted items of the list, sorted.
    static std::vector<CString> Items(const CString& list)
    {
        std::vector<CString> out;
        int start = 0;
        bool quoted = false;
        for (int i = 0; i < list.GetLength(); ++i) {
            // A doubled quote inside an item flips the flag twice and leaves it as it was, so
            // 'K''1','K2' splits into 'K''1' and 'K2'.
            if (list[i] == L'\'') quoted = !quoted;
            if (list[i] == L',' && !quoted) {
                out.push_back(list.Mid(start, i - start));
                start = i + 1;
            }
        }
        // The last item has no comma after it and is added here; an empty list must give no items
        // rather than one empty item.
        if (!list.IsEmpty()) out.push_back(list.Mid(start));
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(LookupTest, DescendantsOfACategoryAtEveryDepthAndNothingElse)
{
    // A three-level tree, and neighbours whose names a pattern would take
    // for it: "%" and "_" match anything, "'" ends a literal, and a pattern
    // ignores the case of letters.
    AddType(L"A", L"0", L"日用", L"日用");
    AddType(L"A1", L"A", L"洗护", L"日用->洗护");
    AddType(L"A11", L"A1", L"洗发", L"日用->洗护->洗发");
    AddType(L"A2", L"A", L"纸品", L"日用->纸品");
    // The name begins with that of A, so a plain prefix match would take B and B1 for descendants
    // of A; only the "->" after the name tells them apart.
    AddType(L"B", L"0", L"日用品", L"日用品");
    AddType(L"B1", L"B", L"杯", L"日用品->杯");
    AddType(L"P", L"0", L"100%", L"100%");
    AddType(L"P1", L"P", L"赠品", L"100%->赠品");
    AddType(L"Q", L"0", L"100元区", L"100元区");
    AddType(L"Q1", L"Q", L"礼品", L"100元区->礼品");
    AddType(L"U", L"0", L"A_B", L"A_B");
    AddType(L"U1", L"U", L"子", L"A_B->子");
    AddType(L"V", L"0", L"AXB", L"AXB");
    AddType(L"V1", L"V", L"子", L"AXB->子");
    AddType(L"N", L"0", L"O'Neil", L"O'Neil");
    AddType(L"N1", L"N", L"帽", L"O'Neil->帽");
    AddType(L"L", L"0", L"abc", L"abc");
    // ParentID says L, but the path starts with ABC and not abc. The case for L expects this row
    // to be left out, so the path decides, letter case included.
    AddType(L"L1", L"L", L"大写", L"ABC->大写");
    AddType(L"K'1", L"0", L"引号", L"引号");
    AddType(L"K2", L"K'1", L"下级", L"引号->下级");
    // The answer holds the category itself, even when the id is unknown; the top parent "0" gives
    // an empty list.
    struct Case {
        const wchar_t* id;
        std::vector<const wchar_t*> expected; // quoted, sorted
    } cases[] = {
        {L"A", {L"'A'", L"'A1'", L"'A11'", L"'A2'"}},
        {L"A1", {L"'A1'", L"'A11'"}},
        {L"A11", {L"'A11'"}},
        {L"P", {L"'P'", L"'P1'"}},
        {L"U", {L"'U'", L"'U1'"}},
        {L"N", {L"'N'", L"'N1'"}},
        {L"L", {L"'L'"}},
        {L"K'1", {L"'K''1'", L"'K2'"}},
        {L"NOSUCH", {L"'NOSUCH'"}},
        {L"0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.id).ToUtf8());
        const CString list = db().GetSubProdTypeIDs(c.id);
        std::vector<CString> expected(c.expected.begin(), c.expected.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, Items(list)) << list.ToUtf8();
        if (list.IsEmpty()) continue;
        // The list stands as an IN (...) list of exactly those categories.
        CString sql;
        // The list goes in as it stands because its items are already SQL literals: 'K''1' reads
        // as K'1.
        sql.Format(L"SELECT COUNT(*) FROM T_ProdType WHERE ProdTypeID IN (%s)", list.GetString());
        // The unknown id is listed but has no row in the table, so its count is 0 and not 1.
        const int known = CString(c.id) == L"NOSUCH" ? 0 : static_cast<int>(expected.size());
        EXPECT_EQ(known, Count(sql));
    }
    EXPECT_EQ(std::wstring::npos, LogText().find(L"Error")) << "no statement failed";
}

TEST_F(LookupTest, TheFunctionListAsRowsForTheAdministratorAndForAClerk)
{
    const int all = Count(L"SELECT COUNT(*) FROM V_FUNCRPRI");
    ASSERT_GT(all, 10);
    ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Privilege WHERE Code='0107'"));
    SetValue(L"_CURLOGIN", L"1");
    SetValue(L"_ISADMIN", L"1");
    Json::Value rows = db().GetFuncJsonList();
    ASSERT_TRUE(rows.isArray());
    ASSERT_EQ(all, static_cast<int>(rows.size()));
    for (const Json::Value& r : rows) EXPECT_EQ("1", r["IsEnable"].asString()) << r["FuncCode"].asString();
    // In SortID order, as the main program's list.
    CppSQLite3Query q = db().GetFuncList();
    for (const Json::Value& r : rows) {
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(CString(r["FuncCode"].asString().c_str()), q.getStringField(L"FuncCode", L""));
        q.nextRow();
    }

    SetValue(L"_CURLOGIN", L"5");
    SetValue(L"_ISADMIN", L"0");
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (5,'0107'),(6,'0109')");
    rows = db().GetFuncJsonList();
    ASSERT_EQ(all, static_cast<int>(rows.size()));
    int held = 0;
    for (const Json::Value& r : rows) {
        const std::string code = r["FuncCode"].asString();
        const std::string enable = r["IsEnable"].asString();
        // For a clerk IsEnable carries the code of the privilege held, not the "1" the
        // administrator gets, and is empty where the privilege is not held.
        if (code == "FKHXSBB01") EXPECT_EQ("0107", enable);
        if (code == "FHPXSBB01") EXPECT_EQ("", enable) << "another user's privilege";
        held += enable.empty() ? 0 : 1;
        // Reading a missing key of a const Json::Value also yields an empty string, so presence
        // has to be asked for separately.
        for (const char* key : {"FuncName", "AppDllCode", "FuncType", "ParentCode", "PrivCode", "IsPrivCode"})
            EXPECT_TRUE(r.isMember(key)) << key;
    }
    // Only the rows guarded by 0107 may be enabled; one more would mean a right leaked in from
    // user 6 or from nowhere.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM V_FUNCRPRI WHERE PrivCode='0107'"), held);
}

} // namespace
} // namespace vel::testing
