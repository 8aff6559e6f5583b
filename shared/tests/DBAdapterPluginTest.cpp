// The plug-ins' look-ups: home-page functions by user, related apps,
// products for the purchase editors and importers, types and accounts.
#include "DBAdapterFixture.h"

#include <json/json.h>

namespace vel::testing {
namespace {

// The look-ups answer JSON rows, an open query or a plain value; each test seeds its own rows
// through Exec and then asks db().
class DBAdapterPluginTest : public DBAdapterTest {
protected:
    // Joins the rows in the order they came as "code=flag;", so one comparison covers which
    // functions are listed, their order and their flag. A null flag reads as empty text, as in
    // "XF2=;".
    static CString Funcs(const Json::Value& rows)
    {
        CString text;
        for (const Json::Value& r : rows)
            text += CString(r["FuncCode"].asString()) + L"=" + CString(r["IsEnable"].asString()) + L";";
        return text;
    }
};

TEST_F(DBAdapterPluginTest, FunctionListsForTheAdministratorAndForAUser)
{
    // XF1 and XF2 make the tile list, XF2 first because its SortID is 1. XF5 has FuncType 3 and
    // belongs to the reports. XF3 (Status -1), XF4 (FuncStyle 1) and XF6 (parent XOTH) must show
    // up in neither list.
    Exec(L"INSERT INTO S_Func(FuncName,FuncCode,PrivCode,FuncType,FuncStyle,ParentCode,Status,SortID) VALUES "
         L"('一','XF1','XP1','2','2','XPAR',1,2),('二','XF2','XP2','2','2','XPAR',1,1),"
         L"('停用','XF3','XP1','2','2','XPAR',-1,3),('别式','XF4','XP1','2','1','XPAR',1,4),"
         L"('报表','XF5','XP1','3','2','XPAR',1,5),('别处','XF6','XP1','2','2','XOTH',1,6);"
         L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (7,'XP1');"
         L"INSERT INTO T_Privilege(Code,Name,ParentCode,Level,OrderID,IsLeaf,Remark) VALUES "
         L"('XP1','一','',1,1,1,''),('XP2','二','',1,2,1,'');");
    // An empty login and the administrator get the flag 1. User 7 holds only XP1, so XF1 carries
    // that code and XF2 an empty flag; user 8 holds nothing, yet the rows are still listed.
    struct Case {
        const wchar_t* login;
        const wchar_t* admin;
        const wchar_t* tiles;
        const wchar_t* reports;
    } cases[] = {
        {L"", L"", L"XF2=1;XF1=1;", L"XF5=1;"},
        {L"1", L"1", L"XF2=1;XF1=1;", L"XF5=1;"},
        {L"7", L"0", L"XF2=;XF1=XP1;", L"XF5=XP1;"},
        {L"8", L"0", L"XF2=;XF1=;", L"XF5=;"},
    };
    for (const Case& c : cases) {
        SetValue(L"_CURLOGIN", c.login);
        SetValue(L"_ISADMIN", c.admin);
        EXPECT_EQ(Funcs(db().GetChildFuncItems(L"XPAR")), c.tiles) << CString(c.login);
        EXPECT_EQ(Funcs(db().GetChildRptItems(L"XPAR")), c.reports) << CString(c.login);
    }
    // Joined into the SQL, this text would match every parent; compared as one value it matches
    // none.
    EXPECT_EQ(Funcs(db().GetChildFuncItems(L"XPAR' OR '1'='1")), L"");

    Exec(L"INSERT INTO S_VelApp(AppName,AppCode) VALUES ('应用甲','XA1'),('应用乙','XA2');"
         L"INSERT INTO S_RelFunc(FuncCode,RelFuncCode) VALUES ('XF1','XA2');");
    const Json::Value apps = db().GetRelAppList(L"XF1");
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0]["AppName"].asString(), "应用乙");
}

TEST_F(DBAdapterPluginTest, ProductLookupsTakeTextsAsData)
{
    // The doubled quotes store C'1, A'B and 备用'金. X3's name holds the typographic ’ instead, and
    // its TypeFlag is 9 where X2 has 7.
    Exec(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeFlag) VALUES ('X1','C''1','A''B','ab',9),"
         L"('X2','C2','普通','pt',7),('X3','C3','甲’乙','jy',9);"
         L"INSERT INTO T_Unit(UnitID,UnitName) VALUES (91,'盒');"
         L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,InPrice) VALUES ('X2','1','91',12,30);"
         L"INSERT INTO T_Account(AccID,AccName) VALUES (77,'备用''金');");
    // Code alone, name alone or both can find a product, while three empty texts find nothing. X2
    // has no item row, so adding a SKU text turns its match into none.
    struct Case {
        const wchar_t* code;
        const wchar_t* name;
        const wchar_t* sku;
        const wchar_t* found; // ProdID, empty for none
    } cases[] = {
        {L"C'1", L"", L"", L"X1"},        {L"C'1", L"A'B", L"", L"X1"}, {L"", L"A'B", L"", L"X1"},
        {L"", L"普通", L"", L"X2"},       {L"x' OR '1'='1", L"", L"", L""}, {L"", L"x' OR '1'='1", L"", L""},
        {L"C2", L"普通", L"红'", L""},    {L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        CppSQLite3Query q = db().FindProdByCodeName(c.code, c.name, c.sku);
        EXPECT_EQ(q.eof() ? CString() : CString(q.getStringField(L"ProdID", L"")), c.found)
            << CString(c.code) << CString(c.name);
    }
    CppSQLite3Query byCode = db().GetProdByCode(L"C2");
    ASSERT_FALSE(byCode.eof());
    EXPECT_EQ(CString(byCode.getStringField(L"ProdName", L"")), L"普通");
    byCode.finalize();
    EXPECT_TRUE(db().GetProdByCode(L"x' OR '1'='1").eof());
    EXPECT_TRUE(db().GetProdByCode(L"").eof());

    // The name leads to UnitID 91, and from there to X2's T_MultiUnit row with MuUnitID '91' and
    // InPrice 30.
    CppSQLite3Query unit = db().GetMultiUnitByName(L"X2", L"盒");
    ASSERT_FALSE(unit.eof());
    EXPECT_DOUBLE_EQ(unit.getFloatField(L"InPrice", 0), 30);
    unit.finalize();

    // Names are cleaned as the product save cleans them.
    EXPECT_TRUE(db().IsSNOProdByName(L" 甲'乙 "));
    EXPECT_FALSE(db().IsSNOProdByName(L"普通"));
    EXPECT_FALSE(db().IsSNOProdByName(L""));
    EXPECT_EQ(db().GetAccountIDByName(L"备用'金"), 77);
    EXPECT_EQ(db().GetAccountIDByName(L"无"), 0);
}

TEST_F(DBAdapterPluginTest, ProductTypeIsCreatedOnce)
{
    const CString id = db().GetProdTypeIDByName(L"新类", 1, 9);
    ASSERT_FALSE(id.IsEmpty());
    // The stored type is found again whether the second argument is 1 or 0, and no second row is
    // made.
    EXPECT_EQ(db().GetProdTypeIDByName(L"新类", 1, 9), id);
    EXPECT_EQ(db().GetProdTypeIDByName(L"新类", 0, 9), id);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdType WHERE TypeType=9"), 1);
    EXPECT_EQ(db().GetProdTypeIDByName(L"", 0, 9), id);
    EXPECT_NE(db().GetProdTypeIDByName(L"新类", 0, 8), id);
}

} // namespace
} // namespace vel::testing
