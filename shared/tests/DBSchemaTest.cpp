// Creation and seeding of VelDB.db: a fresh database checked table by table,
// the industry-dependent seeds, the views, re-running on an existing or
// damaged database, and rolling back a failed run.
#include <gtest/gtest.h>

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <iconv.h>
#include <json/json.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CppSQLite3U.h"
#include "DBSchema.h"
#include "VelTest.h"

namespace {

using vel::db::SchemaOptions;
using vel::db::SchemaReport;

// Converts to UTF-8, the form in which the tests write their expected texts and in which failures
// are printed.
std::string U8(const CString& s) { return s.ToUtf8(); }

// Each test starts with an empty VelDB.db on a plain connection, without the adapter. No schema
// exists until the test calls Create(), so a test can first put obstacles or old tables in place.
// The helpers let CppSQLite3Exception pass, so a broken statement fails the test unless it is
// expected.
class DBSchemaTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The base class goes first because Path() points into the folder it prepares.
        ProgramFolderTest::SetUp();
        m_db = std::make_unique<CppSQLite3DB>();
        m_db->open(CString(Path("VelDB.db")));
    }
    void TearDown() override
    {
        // The connection is closed before the base class finishes with the folder, so nothing
        // holds the file open any longer.
        m_db.reset();
        ProgramFolderTest::TearDown();
    }

    // Runs creation and seeding with only the industry set and the other options at their
    // defaults. It may be called again on the same database; the report then tells what that run
    // alone added. A failing run throws, which TryCreateTablesAndSeeds would turn into false.
    SchemaReport Create(const wchar_t* industry = L"")
    {
        SchemaOptions o;
        o.industry = industry;
        return vel::db::CreateTablesAndSeeds(*m_db, o);
    }
    // Only the first column of the first row comes back, so checks over several columns or rows
    // pack them into one text with || or group_concat.
    std::string Str(const std::string& sql) { return U8(m_db->execScalarStr(CString(sql))); }
    int Int(const std::string& sql) { return m_db->execScalar(CString(sql)); }
    void Exec(const std::string& sql) { m_db->execDML(CString(sql)); }

    // Every row of every table and view, as text: to see that a run changed nothing.
    std::string Dump()
    {
        std::string out;
        // The fixed order makes two dumps comparable, and the stored SQL puts changes of a
        // definition into the dump as well as changes of rows. Names beginning with sqlite_ belong
        // to the engine and are left out.
        CppSQLite3Query names = m_db->execQuery(
            L"SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name;");
        std::vector<std::string> tables;
        for (; !names.eof(); names.nextRow()) {
            out += U8(names.getStringField(0)) + "|" + U8(names.getStringField(1)) + "\n";
            tables.push_back(U8(names.getStringField(0)));
        }
        // The names are collected and this query is closed first; the tables are read only
        // afterwards, with queries of their own.
        names.finalize();
        for (const auto& t : tables) {
            // sqlite_master lists indexes too. They have no rows to select, so only their
            // definition line stays in the dump.
            if (Int("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table','view') AND name='" + t + "'") == 0)
                continue;
            CppSQLite3Query q = m_db->execQuery(CString("SELECT * FROM " + t + ";"));
            for (; !q.eof(); q.nextRow()) {
                // The separator and the "<null>" mark keep different rows from giving the same
                // text: without them "a" next to "bc" would equal "ab" next to "c", and NULL would
                // equal an empty text.
                for (int i = 0; i < q.numFields(); ++i)
                    out += U8(q.getStringField(i, L"<null>")) + "\x1f";
                out += "\n";
            }
        }
        return out;
    }

    // name -> (declared type, default, not null, primary key) of a table's columns.
    struct ColumnInfo {
        std::string type, dflt;
        int notnull = 0, pk = 0;
    };
    std::map<std::string, ColumnInfo> Columns(const std::string& table)
    {
        std::map<std::string, ColumnInfo> cols;
        CppSQLite3Query q = m_db->execQuery(CString("PRAGMA table_info(" + table + ");"));
        for (; !q.eof(); q.nextRow())
            cols[U8(q.getStringField(L"name"))] = {U8(q.getStringField(L"type")),
                                                  U8(q.getStringField(L"dflt_value", L"<none>")),
                                                  q.getIntField(L"notnull"), q.getIntField(L"pk")};
        q.finalize();
        return cols;
    }

    std::unique_ptr<CppSQLite3DB> m_db;
};

TEST_F(DBSchemaTest, FreshDatabaseHasEveryTableAndBothViews)
{
    SchemaReport r = Create();
    // The report and TableNames() must agree on 91. A table added to the schema changes both
    // numbers here, the total of 97 below and the 90 in ViewsWaitForTheSchemaVersion.
    EXPECT_EQ(r.tablesCreated.size(), 91u);
    EXPECT_EQ(vel::db::TableNames().size(), 91u);
    // The schema's tables, and the words of product searches with the five tables of their trigram index.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), 97);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM sqlite_master WHERE type='view'"), 2);
    for (const auto& name : vel::db::TableNames())
        EXPECT_TRUE(m_db->tableExists(name)) << U8(name);
    for (const char* v : {"V_FUNCRPRI", "V_PRODLISTEX"})
        EXPECT_EQ(Int(std::string("SELECT COUNT(*) FROM sqlite_master WHERE type='view' AND name='") + v + "'"), 1) << v;
    // Creation order: the first table, and the four made after the views.
    EXPECT_EQ(U8(vel::db::TableNames().front()), "S_VelApp");
    // Index 87 is the 88th name, which leaves the places 87 to 90 for the four late tables. The
    // order of TableNames() is thus part of what is tested.
    EXPECT_EQ(U8(vel::db::TableNames()[87]), "S_Bill2BillLog");
    EXPECT_EQ(U8(vel::db::TableNames().back()), "T_CloudProd");
}

TEST_F(DBSchemaTest, TablesHaveTheirColumns)
{
    Create();
    // Column counts, and columns whose names are easy to get wrong.
    struct Case {
        const char* table;
        size_t count;
        std::vector<const char*> some;
    };
    // The count catches a column that was added or lost, the names catch a changed spelling. The
    // names are looked up in a std::map, which tells capitals from small letters although SQL does
    // not, so "appMD5" in place of "AppMD5" would fail here while queries went on working.
    const Case cases[] = {
        {"S_VelApp", 27, {"expanPropt", "AppDicPrice", "appGroupRemark", "AppMD5"}},
        {"S_Func", 17, {"FuncFlag", "ProdType", "SmallIco"}},
        {"S_SysSetting", 3, {"SetType", "SetVal", "SetDesp"}},
        {"T_User", 21, {"IsFirstUse", "EmployeeNo", "LastUpdateDate"}},
        {"T_CloudUser", 27, {"Bussiness", "UserInfoMD5", "SysGUID"}},
        {"T_Customer", 41, {"InitBalAmount", "TaxRate", "PaymentTime", "IsBoth"}},
        {"T_Prod", 29, {"HightStock", "ProdSup", "IsIMEI"}},
        {"T_ProdItem", 27, {"ProdItemCode", "SKUVal"}},
        {"T_ProdSKU", 11, {"SKUVal0", "SKUVal7"}},
        {"T_Sale", 33, {"RecBillGetAmount", "TotalBonus", "BizStatus", "ClientBillCode"}},
        {"T_SaleList", 35, {"SaleItemID", "DeductCount", "ProdSNOFlag"}},
        {"T_PurOrderMain", 28, {"PayBillGetAmount", "MD5"}},
        {"T_SaleOrderItem", 39, {"PurItemID", "RecCount"}},
        {"T_ReceiptsMain", 22, {"RecCode", "FreeAmount"}},
        {"T_Receipts", 26, {"SrcBillFileKey", "AmountType"}},
        {"T_Currency", 12, {"Decimal", "IsBase"}},
        {"T_VipCard", 23, {"InitPassWord", "LeaveAmount"}},
        {"T_VipCardOptList", 24, {"IsTongji", "OptID"}},
        {"T_CSRecords", 32, {"CallbackID", "DoUserID", "NextDays"}},
        {"T_BillExtend", 48, {"Text20", "Num20", "PaymentTime", "ExRate"}},
        {"T_BillListExtend", 23, {"BillListExID", "SecUnitName", "SKUVal7"}},
        {"T_SaleProfitData", 61, {"ProdTypeFullName", "Text20", "Num20"}},
        {"T_CloudOrderItem", 33, {"OrderKey", "LeaveAmount"}},
        {"T_RptList", 7, {"RptSetVal", "PrinterName", "BottomMargin"}},
        {"S_Bill2BillLog", 5, {"FromID", "ExBillType"}},
    };
    for (const auto& c : cases) {
        auto cols = Columns(c.table);
        EXPECT_EQ(cols.size(), c.count) << c.table;
        // EXPECT lets the loop go on, so one run names every missing column of every table.
        for (const char* name : c.some)
            EXPECT_TRUE(cols.count(name)) << c.table << "." << name;
    }
}

TEST_F(DBSchemaTest, DeclaredTypesAndDefaultsAreKept)
{
    Create();
    struct Case {
        const char* table;
        const char* column;
        const char* type;
        const char* dflt;
        int notnull, pk;
    };
    // The last two numbers are notnull and pk. The pairs cover the kinds of declaration in use:
    // quoted text defaults, numeric defaults with their trailing zeros, columns without a default,
    // keys that are NOT NULL and NOT NULL columns that are no key.
    const Case cases[] = {
        {"S_Func", "ProdType", "nvarchar(200)", "'*'", 0, 0},
        {"S_Func", "ParentCode", "nchar(10)", "<none>", 0, 0},
        {"S_SysSetting", "SetType", "VARCHAR(30)", "<none>", 1, 1},
        {"T_Customer", "CustCode", "nvarchar", "<none>", 1, 0},
        {"T_Customer", "TaxRate", "numeric(10,5)", "0.17", 0, 0},
        {"T_Customer", "Sex", "int", "<none>", 0, 0},
        {"T_SaleList", "SalePrice", "decimal(18,5)", "0", 0, 0},
        {"T_Sale", "DiscountRate", "NUMERIC(10,6)", "1.00", 0, 0},
        {"T_BillExtendSet", "DataType", "nvarchar(30)", "'文本'", 0, 0},
        {"T_Account", "AccID", "INTEGER", "<none>", 1, 0},
        {"T_Project", "ID", "INTEGER", "<none>", 1, 0},
        {"T_BonusSetting", "TypeID", "INTEGER", "<none>", 1, 1},
        {"T_UserPicture", "Picture", "BLOB", "<none>", 0, 0},
        {"T_SMS_Template", "SMSID", "INTEGER", "<none>", 1, 1},
        {"T_VipCardOptList", "IsTongji", "INTEGER", "1", 0, 0},
        {"T_Currency", "ExRate", "NUMERIC(10,5)", "1.0000", 0, 0},
        {"T_TempPosBill", "BillItem", "VARCHAR(1000)", "<none>", 0, 0},
    };
    for (const auto& c : cases) {
        auto cols = Columns(c.table);
        // This has to stop the test: cols[...] below would insert an empty ColumnInfo for a
        // missing name, and the checks after it would compare against that.
        ASSERT_TRUE(cols.count(c.column)) << c.table << "." << c.column;
        const auto& info = cols[c.column];
        // The engine reports some types in capitals; the stored statement keeps them as written.
        EXPECT_TRUE(CString(info.type.c_str()).CompareNoCase(CString(c.type)) == 0) << c.table << "." << c.column;
        // Looks for the column name, one space and the type in the stored CREATE statement, for
        // example "SalePrice decimal(18,5)". instr tells capitals from small letters, so this is
        // the exact check beside the looser one above. A second space or a line break between name
        // and type would fail it.
        EXPECT_EQ(Int(std::string("SELECT instr(sql, '") + c.column + " " + c.type + "') > 0 FROM sqlite_master WHERE name='" +
                      c.table + "'"),
                  1)
            << c.table << "." << c.column;
        EXPECT_EQ(info.dflt, c.dflt) << c.table << "." << c.column;
        EXPECT_EQ(info.notnull, c.notnull) << c.table << "." << c.column;
        // Only membership in the key is compared, because pk holds a position and can be greater
        // than 1 in a key of several columns.
        EXPECT_EQ(info.pk != 0, c.pk != 0) << c.table << "." << c.column;
    }
    // Defaults as the business code meets them: rows inserted without the column.
    Exec("INSERT INTO T_Customer(CustCode,CustName,SearchCode) VALUES ('c','c','c')");
    EXPECT_EQ(Str("SELECT TaxRate FROM T_Customer WHERE CustCode='c'"), "0.17");
    Exec("INSERT INTO T_Currency(CurID) VALUES ('x')");
    EXPECT_EQ(Int("SELECT Decimal FROM T_Currency WHERE CurID='x'"), 5);
    // The default is written 1.0000, but a column of NUMERIC affinity stores a whole number as an
    // integer, so it reads back as "1".
    EXPECT_EQ(Str("SELECT ExRate FROM T_Currency WHERE CurID='x'"), "1");
    Exec("INSERT INTO T_VipCardOptList(OptID,ShopName) VALUES ('o','s')");
    EXPECT_EQ(Int("SELECT IsTongji FROM T_VipCardOptList WHERE OptID='o'"), 1);
    Exec("INSERT INTO T_RptList(FuncName,RptName,RptTName) VALUES ('F','N','T')");
    // Joining with || gives NULL as soon as one part is NULL, so "0/0" proves that both margins
    // have their default.
    EXPECT_EQ(Str("SELECT RightMargin || '/' || BottomMargin FROM T_RptList WHERE RptName='N'"), "0/0");
}

TEST_F(DBSchemaTest, UniqueIndexesRefuseDuplicates)
{
    Create();
    // Each of these repeats the key of a seeded row, so already the first insert must fail. They
    // depend on the seeds: a changed code there has to be changed here too.
    const char* dup[] = {
        "INSERT INTO S_AppDll(AppDllCode) VALUES ('PKHGL01')",
        "INSERT INTO T_Privilege(Code) VALUES ('0101')",
        "INSERT INTO S_SysSetting(SetType) VALUES ('CurLogin')",
        "INSERT INTO T_BaseData(BaseName,BaseType) VALUES ('朋友',2)",
        "INSERT INTO T_Unit(UnitID) VALUES ('111')",
    };
    for (const char* sql : dup)
        EXPECT_THROW(Exec(sql), CppSQLite3Exception) << sql;
    // Pairs that must not repeat: the second insert of each fails.
    const char* twice[] = {
        "INSERT INTO T_Sale(BillCode) VALUES ('XS1')",
        "INSERT INTO T_Purchase(BillCode) VALUES ('JH1')",
        "INSERT INTO T_SaleOrderMain(BillCode) VALUES ('SO1')",
        "INSERT INTO T_PurOrderMain(BillCode) VALUES ('PO1')",
        "INSERT INTO T_ReqStore(FileKey) VALUES ('k')",
        "INSERT INTO T_ReceiptsMain(RecCode,BillID) VALUES ('r',1)",
        "INSERT INTO T_ProdItem(ProdID,ProdItemID) VALUES ('p','i')",
        "INSERT INTO T_ProdSecPrice(ProdID) VALUES ('p')",
        "INSERT INTO T_SKUFilter(SKUName,SKUVal) VALUES ('颜色','红')",
    };
    for (const char* sql : twice) {
        // The first insert stands outside EXPECT_THROW and must succeed. That shows that the
        // second one fails because of the repeated key and not because of a missing column or a
        // value the table refuses.
        Exec(sql);
        EXPECT_THROW(Exec(sql), CppSQLite3Exception) << sql;
    }
    // Lines may repeat a receipt number (one per account).
    Exec("INSERT INTO T_Receipts(RecCode,BillID) VALUES ('r',1)");
    // The counterpart to T_ReceiptsMain above, where the same pair of RecCode and BillID may stand
    // only once.
    EXPECT_NO_THROW(Exec("INSERT INTO T_Receipts(RecCode,BillID) VALUES ('r',1)"));
    // The index on T_Coupons is checked by its definition: CouponNo has to come before BillCode.
    // Indexes the engine makes by itself for a key have no SQL text, so LIKE cannot match them.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND tbl_name='T_Coupons' AND sql LIKE '%CouponNo%BillCode%'"), 1);
}

TEST_F(DBSchemaTest, SeedCountsOfEveryTable)
{
    Create();
    // Lists only the tables that receive rows. Any other name from TableNames() is expected to be
    // empty, so a seed for a further table fails the test until it is entered here.
    const std::map<std::string, int> seeded = {
        {"S_AppDll", 9},       {"S_Func", 70},          {"S_RelFunc", 10},       {"S_ShortCut", 2},
        {"S_SysSetting", 4},   {"T_Customer", 2},       {"T_BaseData", 9},       {"T_Contact", 1},
        {"T_ContactGroup", 2}, {"T_ProdType", 2},       {"T_Unit", 9},           {"T_SKU", 1},
        {"T_CustData", 19},    {"T_Account", 1},        {"T_SMS_Template", 2},   {"T_User", 2},
        {"T_Privilege", 231},  {"T_User_Privilege", 171}, {"T_CloudUser", 1},    {"T_ShopInfo", 1},
        {"T_VipLevelSet", 2},  {"T_RptList", 42},       {"T_RptDefine", 462},    {"T_Project", 21},
        {"T_BillExtendSet", 40}, {"T_Currency", 8},
    };
    for (const auto& name : vel::db::TableNames()) {
        std::string t = U8(name);
        int expected = seeded.count(t) ? seeded.at(t) : 0;
        EXPECT_EQ(Int("SELECT COUNT(*) FROM " + t), expected) << t;
    }
}

TEST_F(DBSchemaTest, TellingSeedRows)
{
    Create();
    // The queries pack several values into one text. In "1:老板:LB:111" the last three digits are
    // IsAdmin, IsUser and IsFirstUse, each 1; "1现金10" is AccID 1, the name 现金, IsDefault 1 and
    // CurAmount 0. A NULL in a || chain makes the whole chain NULL, so a match also proves that
    // each part is set. Where the order of rows matters, group_concat reads from a sorted
    // subquery.
    const std::pair<const char*, const char*> cases[] = {
        // modules and the function tree
        {"SELECT group_concat(AppDllCode) FROM (SELECT AppDllCode FROM S_AppDll ORDER BY ID)",
         "PVELCLIENT,PKHGL01,PGYSGL01,PKCGL01,PZHZJ01,PLDGL01,PYGGL01,PGNFK01,PRPTCENTER"},
        {"SELECT FilePath || '|' || FileName || '|' || Version FROM S_AppDll WHERE AppDllCode='PRPTCENTER'",
         "Plugin\\Vel.RptCenter|VelRptCenter.dll|2.0.0.0"},
        {"SELECT COUNT(*) FROM S_Func WHERE ParentCode='FKHGL01' AND FuncType='2'", "20"},
        {"SELECT COUNT(*) FROM S_Func WHERE ParentCode='FKHGL01'", "27"},
        {"SELECT COUNT(DISTINCT FuncCode) FROM S_Func", "70"},
        {"SELECT PrivCode FROM S_Func WHERE FuncCode='FYYTX'", "0103"},
        {"SELECT ID || '|' || FuncName FROM S_Func WHERE FuncCode='FYGYJTJPROD01'", "70|产品销售业绩"},
        {"SELECT BigIco || '|' || SmallIco FROM S_Func WHERE FuncCode='FKHGL01'",
         "images\\appicons\\客户_B.png|images\\appicons\\客户_S.png"},
        {"SELECT SmallIco FROM S_Func WHERE FuncCode='FFEIDLB'", "images\\appicons\\云订单S.png"},
        {"SELECT BigIco FROM S_Func WHERE FuncCode='mob'", "images\\appicons\\数据同步.png"},
        {"SELECT CreateDate || '/' || UpdateDate FROM S_Func WHERE FuncCode='FKHPJ'", "2014-05-01/2012-05-01"},
        {"SELECT ProdType || '|' || FuncFlag || '|' || Status FROM S_Func WHERE FuncCode='SYNC'", "*||1"},
        {"SELECT group_concat(RelFuncCode) FROM (SELECT RelFuncCode FROM S_RelFunc WHERE FuncCode='FZHZJ01')", "smq,printer"},
        {"SELECT SetVal FROM S_SysSetting WHERE SetType='APPDBCURVER'", "56"},
        // users and privileges
        {"SELECT group_concat(ID || ':' || UserName || ':' || EmployeeNo || ':' || IsAdmin || IsUser || IsFirstUse) FROM T_User",
         "1:老板:LB:111,2:店员:YG:011"},
        {"SELECT COUNT(*) FROM T_User WHERE Password IS NOT NULL", "0"},
        {"SELECT COUNT(DISTINCT Code) FROM T_Privilege", "231"},
        {"SELECT ID || '|' || Code FROM T_Privilege WHERE ID IN (1, 231) ORDER BY ID DESC LIMIT 1", "231|050503"},
        {"SELECT IsLeaf FROM T_Privilege WHERE Code='0607'", "1"},
        {"SELECT ParentCode || '|' || Level || '|' || OrderID FROM T_Privilege WHERE Code='010001'", "0110|3|109501"},
        {"SELECT ParentCode || '|' || OrderID FROM T_Privilege WHERE Code='011002'", "0111|111002"},
        {"SELECT OrderID FROM T_Privilege WHERE Code='0110'", "109500"},
        {"SELECT OrderID FROM T_Privilege WHERE Code='010109'", "101012"},
        {"SELECT OrderID FROM T_Privilege WHERE Code='030702'", "307004"},
        {"SELECT OrderID || '|' || IsLeaf FROM T_Privilege WHERE Code='99'", "990000|0"},
        {"SELECT OrderID || '|' || IsLeaf FROM T_Privilege WHERE Code='9903'", "993000|1"},
        {"SELECT OrderID || '|' || IsLeaf FROM T_Privilege WHERE Code='0301'", "301000|0"},
        {"SELECT OrderID || '|' || IsLeaf || '|' || ParentCode FROM T_Privilege WHERE Code='030213'", "302009|1|0302"},
        {"SELECT COUNT(*) FROM T_User_Privilege WHERE UserID=1", "0"},
        {"SELECT COUNT(*) FROM T_User_Privilege WHERE PrivCode IN ('010302','0105','0106')", "3"},
        {"SELECT COUNT(*) FROM T_User_Privilege WHERE PrivCode IN ('010404','9903','060701','050103')", "0"},
        {"SELECT group_concat(PrivCode) FROM (SELECT PrivCode FROM T_User_Privilege ORDER BY rowid LIMIT 6)",
         "01,02,03,04,05,06"},
        // partners and base data
        {"SELECT CustCode || '|' || CustName || '|' || IsDisable || '|' || CurID FROM T_Customer WHERE ID=2",
         "sysmrkh|默认客户|1|d6e0b5daab6546948ef7019caa4109ee"},
        {"SELECT CustName FROM T_Customer WHERE ID=1", "Dorvane"},
        {"SELECT group_concat(BaseName) FROM (SELECT BaseName FROM T_BaseData WHERE IsSystem=1 ORDER BY ID)", "客户,供应商"},
        {"SELECT group_concat(BaseTypeID || BaseTypeName) FROM T_ContactGroup WHERE ContactID=1", "3客户,5朋友"},
        {"SELECT C.CompanyName FROM T_Contact C JOIN T_Customer U ON U.CustCode=C.CompanyCode WHERE C.ID=1", "Dorvane"},
        {"SELECT group_concat(LevelType || LevelName || Discount || Conversion) FROM T_VipLevelSet", "1普通客户11,2普通供应商11"},
        // products
        {"SELECT group_concat(UnitID || UnitName) FROM (SELECT * FROM T_Unit ORDER BY SortID)",
         "111个,112包,113件,114瓶,115打,116箱,117米,118市斤,119公斤"},
        {"SELECT group_concat(TypeType || ':' || ProdTypeID || ':' || ParentID) FROM T_ProdType", "0:121:0,1:900:0"},
        // money
        {"SELECT AccID || AccName || IsDefault || CurAmount FROM T_Account", "1现金10"},
        {"SELECT ProjectName || '|' || ProjectType || '|' || AccountType FROM T_Project WHERE ID=19", "手动调整|0|收支"},
        {"SELECT COUNT(*) FROM T_Project WHERE SearchCode='LXZC'", "2"},
        {"SELECT group_concat(CurCode) FROM T_Currency WHERE IsBase=1", "CNY"},
        {"SELECT LENGTH(CurID) FROM T_Currency WHERE CurCode='EUR'", "31"},
        {"SELECT ExRate FROM T_Currency WHERE CurCode='GBP'", "10.13633"},
        // reports
        {"SELECT COUNT(*) FROM T_RptList WHERE FuncName='FKHXSD02'", "4"},
        {"SELECT COUNT(*) FROM T_RptList WHERE FuncName='FKDDMB'", "7"},
        {"SELECT COUNT(*) FROM T_RptDefine WHERE RptTName='B_PRODSALERPT'", "19"},
        {"SELECT COUNT(*) FROM T_RptDefine WHERE RptTName='B_SALEBILL'", "87"},
        {"SELECT RptColName || RptColValType FROM T_RptDefine WHERE RptTName='B_SALEBILL' AND RptColCode='CompanyOweAmount'", "客户总欠款金额"},
        {"SELECT COUNT(*) FROM T_RptList L WHERE NOT EXISTS (SELECT 1 FROM T_RptDefine D WHERE D.RptTName=L.RptTName)", "2"},
        {"SELECT RptColValType FROM T_RptDefine WHERE RptTName='B_PRODSALERPT' AND RptColCode='ProdCount'", "数量"},
        // bill extension set-up
        {"SELECT COUNT(DISTINCT ExtendID) || '|' || COUNT(DISTINCT CreateDate) FROM T_BillExtendSet", "40|1"},
        {"SELECT group_concat(FieldKey) FROM (SELECT FieldKey FROM T_BillExtendSet WHERE IsShow=1 ORDER BY ID)", "Text1,Text11,Num1"},
        {"SELECT group_concat(FieldKey || Caption || DataType || DecimalDot) FROM T_BillExtendSet WHERE IsFee=1", "Num1其他费用小数2"},
        {"SELECT COUNT(*) FROM T_BillExtendSet WHERE ListIndex <> 10 * ID", "0"},
        {"SELECT FieldKey || Caption || PageType || DataType FROM T_BillExtendSet WHERE ListIndex=400", "Num20数字203小数"},
        {"SELECT FieldKey || Caption || PageType FROM T_BillExtendSet WHERE ListIndex=120", "Text12文本122"},
        // cloud row and shop card
        {"SELECT IsCurrent || UserType || Level FROM T_CloudUser", "110"},
        {"SELECT COUNT(*) FROM T_ShopInfo WHERE ShopName=''", "1"},
    };
    // The query itself is the failure message, since many expected texts are too short to tell
    // which case they belong to.
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(Str(sql), expected) << sql;

    // The values from here on differ from run to run, so only their form is checked. SysGUID is
    // written in small letters with hyphens in groups of 8, 4, 4, 4 and 12.
    std::string guid = Str("SELECT SysGUID FROM T_CloudUser");
    EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << guid;
    // Unlike SysGUID this key has no hyphens, and its length is not fixed: from 1 to 32
    // hexadecimal digits in small letters are accepted.
    std::string extendId = Str("SELECT ExtendID FROM T_BillExtendSet WHERE ID=1");
    EXPECT_TRUE(std::regex_match(extendId, std::regex("[0-9a-f]{1,32}"))) << extendId;
    // regex_match has to cover the whole text, so a fraction of a second or a time zone after the
    // seconds would fail.
    std::string created = Str("SELECT CreateDate FROM T_Customer WHERE ID=1");
    EXPECT_TRUE(std::regex_match(created, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"))) << created;
}

TEST_F(DBSchemaTest, RecordSheetTemplatesAreJson)
{
    Create();
    CppSQLite3Query q = m_db->execQuery(L"SELECT DataName, DataType, DataVal FROM T_CustData ORDER BY ID");
    int rows = 0;
    std::vector<std::string> firstEntries;
    for (; !q.eof(); q.nextRow(), ++rows) {
        Json::Value v;
        std::string text = U8(q.getStringField(2));
        // Both of these stop the test, because the lines after them index into the parsed value
        // and rely on contents being an array.
        ASSERT_TRUE(Json::Reader().parse(text, v)) << text;
        ASSERT_TRUE(v["contents"].isArray()) << text;
        // At least three entries per template also means that contents[0], read at the end of the
        // loop, exists in each row that passes.
        EXPECT_GE(v["contents"].size(), 3u) << text;
        EXPECT_LE(v["contents"].size(), 6u) << text;
        EXPECT_EQ(v["Size"].asString(), "38011400");
        // These three kinds are all that the templates may use; a new kind of entry has to be
        // added here.
        for (const auto& e : v["contents"]) {
            std::string type = e["type"].asString();
            EXPECT_TRUE(type == "checkbox" || type == "static" || type == "edit") << text;
        }
        // Keeps the first entry of each template as "name=value". A preset value shows after the
        // sign, as in "油性=0"; an empty one leaves the text ending in "=", as in "清淡=".
        firstEntries.push_back(v["contents"][0]["name"].asString() + "=" + v["contents"][0]["values"].asString());
    }
    q.finalize();
    EXPECT_EQ(rows, 19);
    // The places follow the order by ID: 0 is the first template, 7 the eighth and 18 the last of
    // the 19.
    EXPECT_EQ(firstEntries[0], "油性=0");
    EXPECT_EQ(firstEntries[7], "清淡=");
    EXPECT_EQ(firstEntries[18], "手脚冰凉=");
    // The medication line: a static label that shows its own text, then an edit.
    Json::Value med;
    Json::Reader().parse(Str("SELECT DataVal FROM T_CustData WHERE DataType='服用药物:'"), med);
    // The third and fourth entries belong together: the static one carries its label in values,
    // and the edit after it takes the input.
    EXPECT_EQ(med["contents"][2]["type"].asString(), "static");
    EXPECT_EQ(med["contents"][2]["values"].asString(), "经期(天)");
    EXPECT_EQ(med["contents"][3]["type"].asString(), "edit");
    // Ten of the 19 templates have an empty DataType; the others are told apart by it, like the
    // medication line above.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM T_CustData WHERE CustID='0' AND CreateDate='2013-05-20' AND DataType=''"), 10);
}

// Turns GBK bytes into UTF-8 for the comparison with the literals. Bytes that are not GBK give
// "<invalid>", which equals none of the expected texts.
std::string FromGbk(const std::string& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "GBK");
    // Two bytes of GBK become at most three in UTF-8 and one ASCII byte stays one, so twice the
    // input is enough. For two Chinese characters that is 4 bytes in, 6 out and a buffer of 12.
    std::string out(bytes.size() * 2 + 4, '\0');
    // iconv takes its input through a pointer to non-const char, although it does not write to the
    // bytes.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size(), outLeft = out.size();
    char* o = out.data();
    // iconv moves both pointers forward and counts both rests down, so after the call outLeft is
    // the unused part of the buffer.
    size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return "<invalid>";
    // Cuts off the unused rest. With a buffer of 12 and outLeft 6, six bytes of text remain.
    out.resize(out.size() - outLeft);
    return out;
}

TEST_F(DBSchemaTest, TextTemplatesDecodeFromBase64AndGbk)
{
    Create();
    const std::pair<const char*, const char*> cases[] = {
        {"生日祝福1", "尊敬的会员朋友您好！在您生日来临之际，我代表【空白1】全体员工，为您送上最真挚的祝福：祝您身体健康，阖家幸福！"},
        {"客户关怀1", "尊敬的会员朋友您好！在【空白1】来临之际，我司将于【空白2】在【空白3】举行【空白4】，热诚欢迎您的光临！垂询电话【空白5】。"},
    };
    // Two steps lead back to the text: Base64 gives GBK bytes, and FromGbk gives the UTF-8 of the
    // literal. The marks 【空白1】 and so on are part of the stored text and are compared with it.
    for (const auto& [title, text] : cases) {
        std::string encoded = Str(std::string("SELECT Content FROM T_SMS_Template WHERE IsAudit=1 AND Title='") + title + "'");
        std::string raw;
        // With true as its second argument the source pumps the whole text through while it is
        // being constructed, so raw is filled when the statement ends. Crypto++ filters own what
        // is attached to them, hence new without delete.
        CryptoPP::StringSource(encoded, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(raw)));
        EXPECT_EQ(FromGbk(raw), text) << title;
    }
}

TEST_F(DBSchemaTest, IndustryChoosesCategoriesAndTemplate)
{
    // The industry changes two seeds. EYE adds the categories 122, 123 and 124 and has its own
    // attributes; FUZ keeps the usual categories and changes only the attributes; the other values
    // give the default for both.
    struct Case {
        const wchar_t* industry;
        const char* categories;
        const char* attributes;
    };
    const Case cases[] = {
        {L"EYE", "121,122,123,124,900", "S球镜|C柱镜|AX轴位"},
        {L"FUZ", "121,900", "颜色|尺码"},
        {L"", "121,900", "规格|型号"},
        {L"eye", "121,900", "规格|型号"}, // the codes compare exactly
        {L"BEAUTY", "121,900", "规格|型号"},
    };
    for (const auto& c : cases) {
        // Each industry needs a new file, because seeding leaves rows that are already stored as
        // they are. The connection must go before the file is removed, as an open file cannot be
        // deleted on Windows.
        m_db.reset();
        std::remove(Path("VelDB.db").c_str());
        m_db = std::make_unique<CppSQLite3DB>();
        m_db->open(CString(Path("VelDB.db")));
        Create(c.industry);
        // Sorted by rowid, so the order in which the categories were inserted is compared too.
        EXPECT_EQ(Str("SELECT group_concat(ProdTypeID) FROM (SELECT ProdTypeID FROM T_ProdType ORDER BY rowid)"), c.categories)
            << U8(c.industry);
        EXPECT_EQ(Str("SELECT SKUVal FROM T_SKU WHERE SKUID='DFT100' AND Type=1 AND SKUName='默认行业模版'"), c.attributes)
            << U8(c.industry);
    }
}

TEST_F(DBSchemaTest, FunctionViewJoinsModulesAndPrivileges)
{
    Create();
    // One row for each of the 70 seeded functions: those without a module or a known privilege
    // stay in the view, and a module or privilege that matched twice would raise the number.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM V_FUNCRPRI"), 70);
    // AppDllPath is the module's folder and file name joined by a backslash, and NULL for a
    // function without a module, as FYYCS01 shows. A missing privilege gives an empty text
    // instead; the brackets make "[]" differ from a NULL, which would have swallowed them.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT AppDllPath FROM V_FUNCRPRI WHERE FuncCode='FKHGL01'", "Plugin\\Vel.Customer\\VelCustomer.dll"},
        {"SELECT IFNULL(AppDllPath,'<null>') FROM V_FUNCRPRI WHERE FuncCode='FYYCS01'", "<null>"},
        {"SELECT IsPrivCode FROM V_FUNCRPRI WHERE FuncCode='FSKUSET'", "030105"},
        {"SELECT '[' || IsPrivCode || ']' FROM V_FUNCRPRI WHERE FuncCode='FKHCZSQ'", "[]"},
        {"SELECT FuncName || SortID || PrivCode || ProdType FROM V_FUNCRPRI WHERE FuncCode='FBONUSSET'", "提成设置50504*"},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(Str(sql), expected) << sql;
    // A privilege code that is not in the catalogue shows as ''.
    Exec("UPDATE S_Func SET PrivCode='7777' WHERE FuncCode='FKHGL01'");
    EXPECT_EQ(Str("SELECT '[' || IsPrivCode || ']' FROM V_FUNCRPRI WHERE FuncCode='FKHGL01'"), "[]");
    // Names and order of the view's columns are both fixed here, so a column put in the middle
    // fails the test just as a renamed one does.
    CppSQLite3Query q = m_db->execQuery(L"SELECT * FROM V_FUNCRPRI LIMIT 1");
    std::string names;
    for (int i = 0; i < q.numFields(); ++i)
        names += U8(q.fieldName(i)) + ",";
    EXPECT_EQ(names, "FuncName,FuncCode,AppDllCode,ProdType,FuncType,FuncStyle,FuncDesp,ParentCode,FuncFlag,BigIco,"
                     "SmallIco,Status,PrivCode,SortID,AppDllPath,IsPrivCode,");
}

TEST_F(DBSchemaTest, ProductViewHasOneRowPerSellableItem)
{
    Create();
    // The products cover the ways SKUID can stand: P1 has it empty, P2 has the template DFT100 and
    // three items, P3 has the same template but no items, and P4 has '0'.
    Exec("INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,SalePrice,CurStock,TypeFlag) "
         "VALUES ('P1','6901','水杯','sb','121','111','',9.5,3,1)");
    Exec("INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,SalePrice,TypeFlag) "
         "VALUES ('P2','','T恤','tx','121','113','DFT100',50,2)");
    // Item 1 to 3 get the prices 41, 42 and 43 and the stocks 1, 2 and 3, all different from P2's
    // own price of 50, so a value taken from the product instead of the item would show.
    for (int i = 1; i <= 3; ++i)
        Exec("INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SearchCode,SKUVal,SalePrice,CurStock,TypeFlag) "
             "VALUES ('P2','I" + std::to_string(i) + "','C" + std::to_string(i) + "','hs" + std::to_string(i) +
             "','{\"规格\":\"" + std::to_string(i) + "\"}'," + std::to_string(40 + i) + "," + std::to_string(i) + ",4)");
    Exec("INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID) VALUES ('P3','X3','帽子','mz','121','111','DFT100')");
    Exec("INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID) VALUES ('P4','6904','毛巾','mj','121','111','0')");

    // P1 gives one row, P2 one for each of its three items, P3 and P4 one each: 1 + 3 + 1 + 1 = 6.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM V_PRODLISTEX"), 6);
    // For an item the view takes code, price, stock and picture key from T_ProdItem, puts the
    // product's search code before the item's (tx and hs1 give txhs1) and combines the flags 2 and
    // 4 to 6. SKUValName comes from the template DFT100. P3 shows an empty code although X3 is
    // stored, because its template has no item yet; P4 keeps 6904, so a SKUID of '0' counts as
    // having no template.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT ProdItemID || '|' || ProdCode || '|' || SalePrice || '|' || CurStock || '|' || Img || '|' || UnitName || '|' || ProdTypeName || '|' || ProdTypeFullName "
         "FROM V_PRODLISTEX WHERE ProdID='P1'",
         "|6901|9.5|3|P1|个|默认类别|默认类别"},
        {"SELECT group_concat(ProdCode || ':' || SearchCode || ':' || SalePrice || ':' || CurStock || ':' || TypeFlag || ':' || Img) "
         "FROM (SELECT * FROM V_PRODLISTEX WHERE ProdID='P2' ORDER BY ProdItemID)",
         "C1:txhs1:41:1:6:I1,C2:txhs2:42:2:6:I2,C3:txhs3:43:3:6:I3"},
        {"SELECT SKUValName || '|' || SKUVal FROM V_PRODLISTEX WHERE ProdItemID='I2'", "规格|型号|{\"规格\":\"2\"}"},
        {"SELECT '[' || ProdItemID || '][' || ProdCode || ']' FROM V_PRODLISTEX WHERE ProdID='P3'", "[][]"},
        {"SELECT ProdCode FROM V_PRODLISTEX WHERE ProdID='P4'", "6904"},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(Str(sql), expected) << sql;
}

TEST_F(DBSchemaTest, SecondRunChangesNothing)
{
    int identities = 0;
    CString identity;
    SchemaOptions o;
    // Counts the calls and keeps the last value, so the test can tell both that the callback ran
    // once and that it received the same identity as the report.
    o.onNewIdentity = [&](const CString& id) { ++identities, identity = id; };
    SchemaReport first = vel::db::CreateTablesAndSeeds(*m_db, o);
    EXPECT_EQ(identities, 1);
    // The identity is 32 hexadecimal digits in small letters, without the hyphens that SysGUID
    // has.
    EXPECT_TRUE(std::regex_match(U8(identity), std::regex("[0-9a-f]{32}"))) << U8(identity);
    EXPECT_EQ(U8(first.newIdentity), U8(identity));
    EXPECT_EQ(first.viewsCreated.size(), 2u);

    std::string before = Dump();
    // The same options are used again, so the callback is still attached: a second identity would
    // raise the count to 2.
    SchemaReport second = vel::db::CreateTablesAndSeeds(*m_db, o);
    EXPECT_FALSE(second.Changed());
    EXPECT_TRUE(second.newIdentity.IsEmpty());
    EXPECT_EQ(identities, 1);
    // The dump is compared besides the report, so a change the report does not mention would be
    // seen as well.
    EXPECT_EQ(Dump(), before);
}

TEST_F(DBSchemaTest, StoredRowsAreNeverChanged)
{
    Create();
    // Three edited seeds must keep the user's values. The deleted unit and the deleted right of a
    // user must also stay away: T_Unit and T_User_Privilege are not refilled row by row, unlike
    // the tables in MissingPiecesComeBackAndNothingElse.
    Exec("UPDATE T_Unit SET UnitName='只' WHERE UnitID='111'");
    Exec("UPDATE T_Privilege SET Name='看' WHERE Code='010101'");
    Exec("UPDATE S_SysSetting SET SetVal='4' WHERE SetType='PriceDecimalDot'");
    Exec("DELETE FROM T_Unit WHERE UnitID='119'");
    Exec("DELETE FROM T_User_Privilege WHERE PrivCode='010302'");
    std::string before = Dump();
    Create();
    EXPECT_EQ(Dump(), before);
}

TEST_F(DBSchemaTest, MissingPiecesComeBackAndNothingElse)
{
    // Each case damages a complete database; the next run repairs exactly that.
    struct Case {
        // The SQL that does the damage; it also names the case in each failure message.
        const char* damage;
        const char* check;        // a query that answers the expected text after the repair
        const char* expected;
        std::vector<std::string> tables, views, columns;
        // Seed rows the repair is expected to insert, as counted by seedRowsAdded. Tables, views
        // and columns are reported separately and do not enter this number.
        int rows;
    };
    // A dropped table comes back with its seeds, 70 rows for S_Func and none for T_CloudProd. A
    // dropped column comes back without its old values: "done" in BizStatus is lost. Single rows
    // are refilled in T_Privilege, T_RptDefine, T_RptList and S_AppDll, but not in S_Func.
    // Restored privileges get new IDs above 231 in the order of the seed list, which is why 0607
    // stands before 010302.
    const Case cases[] = {
        {"DROP TABLE S_Func", "SELECT COUNT(*) FROM S_Func", "70", {"S_Func"}, {}, {}, 70},
        {"DROP TABLE T_CloudProd", "SELECT COUNT(*) FROM T_CloudProd", "0", {"T_CloudProd"}, {}, {}, 0},
        {"DROP VIEW V_PRODLISTEX", "SELECT COUNT(*) FROM V_PRODLISTEX", "0", {}, {"V_PRODLISTEX"}, {}, 0},
        {"ALTER TABLE T_Sale DROP COLUMN BizStatus", "SELECT BizStatus FROM T_Sale WHERE BillCode='XS-1'", "",
         {}, {}, {"T_Sale.BizStatus"}, 0},
        {"ALTER TABLE T_SaleList DROP COLUMN CompanyCode", "SELECT COUNT(CompanyCode) FROM T_SaleList", "0",
         {}, {}, {"T_SaleList.CompanyCode"}, 0},
        {"DELETE FROM T_Privilege WHERE Code IN ('010302','0607')",
         "SELECT group_concat(Code || Name) FROM (SELECT * FROM T_Privilege WHERE ID > 231 ORDER BY ID)", "0607操作日志,010302保存",
         {}, {}, {}, 2},
        {"DELETE FROM T_RptDefine WHERE RptColCode='ProdProperty' AND RptTName='B_PRODSALERPT'",
         "SELECT COUNT(*) FROM T_RptDefine WHERE RptTName='B_PRODSALERPT'", "19", {}, {}, {}, 1},
        {"DELETE FROM T_RptList WHERE RptName='EMS'", "SELECT FuncName || RptTName FROM T_RptList WHERE RptName='EMS'",
         "FKDDMBR_EXPRESSBILL", {}, {}, {}, 1},
        {"DELETE FROM S_AppDll WHERE AppDllCode='PYGGL01'", "SELECT FileName FROM S_AppDll WHERE AppDllCode='PYGGL01'",
         "VelEmployee.dll", {}, {}, {}, 1},
        // Switching the expiry-date function off removes its row; it stays removed.
        {"DELETE FROM S_Func WHERE FuncCode='FYXQYJ'", "SELECT COUNT(*) FROM S_Func", "69", {}, {}, {}, 0},
    };
    for (const auto& c : cases) {
        m_db.reset();
        std::remove(Path("VelDB.db").c_str());
        m_db = std::make_unique<CppSQLite3DB>();
        m_db->open(CString(Path("VelDB.db")));
        Create();
        // A row of the user's own that has to outlive each repair; its BizStatus also gives the
        // dropped column a value to lose.
        Exec("INSERT INTO T_Sale(BillCode,BizStatus) VALUES ('XS-1','done')");
        Exec(c.damage);
        // This report covers the repair alone, since the complete run before it has its own.
        SchemaReport r = Create();
        std::vector<std::string> tables, views, columns;
        for (const auto& t : r.tablesCreated) tables.push_back(U8(t));
        for (const auto& v : r.viewsCreated) views.push_back(U8(v));
        for (const auto& col : r.columnsAdded) columns.push_back(U8(col));
        // Whole lists are compared, so a table, view or column made without need fails the case
        // just as a missing one does.
        EXPECT_EQ(tables, c.tables) << c.damage;
        EXPECT_EQ(views, c.views) << c.damage;
        EXPECT_EQ(columns, c.columns) << c.damage;
        EXPECT_EQ(r.seedRowsAdded, c.rows) << c.damage;
        // A repair keeps the identity of the database and must not hand out another.
        EXPECT_TRUE(r.newIdentity.IsEmpty()) << c.damage;
        EXPECT_EQ(Str(c.check), c.expected) << c.damage;
        EXPECT_EQ(Int("SELECT COUNT(*) FROM T_Sale WHERE BillCode='XS-1'"), 1) << c.damage;
        // And the repaired database is complete: one more run finds nothing to do.
        EXPECT_FALSE(Create().Changed()) << c.damage;
    }
}

TEST_F(DBSchemaTest, ViewsWaitForTheSchemaVersion)
{
    // An old database: settings exist with a version below the views'.
    struct Case {
        const char* version;
        size_t views;
    };
    // The limit is 55: "54" and an empty version leave the views out, while "55" itself and "56"
    // get both.
    const Case cases[] = {{"54", 0}, {"", 0}, {"55", 2}, {"56", 2}};
    for (const auto& c : cases) {
        m_db.reset();
        std::remove(Path("VelDB.db").c_str());
        m_db = std::make_unique<CppSQLite3DB>();
        m_db->open(CString(Path("VelDB.db")));
        // Made by hand before the run, so that creation finds the table and leaves its one row
        // alone. On a fresh database the seed would set the version to 56 and the views would
        // always be made.
        Exec("CREATE TABLE S_SysSetting (SetType VARCHAR(30) primary key NOT NULL, SetVal VARCHAR(30) NULL DEFAULT '', "
             "SetDesp VARCHAR(30) NULL DEFAULT '')");
        Exec(std::string("INSERT INTO S_SysSetting(SetType,SetVal) VALUES ('APPDBCURVER','") + c.version + "')");
        SchemaReport r = Create();
        EXPECT_EQ(r.viewsCreated.size(), c.views) << c.version;
        EXPECT_EQ(Int("SELECT COUNT(*) FROM sqlite_master WHERE type='view'"), static_cast<int>(c.views)) << c.version;
        // S_SysSetting is already there, so 91 - 1 = 90 tables are new, with or without the views.
        EXPECT_EQ(r.tablesCreated.size(), 90u) << c.version;
        // The stored version is not overwritten by the seed of a table that already existed.
        EXPECT_EQ(Str("SELECT SetVal FROM S_SysSetting WHERE SetType='APPDBCURVER'"), c.version);
    }
    // The views step alone, once the version has been raised.
    Exec("UPDATE S_SysSetting SET SetVal='55' WHERE SetType='APPDBCURVER'");
    // The database of the last case, "56", is still open and has both views. With one dropped and
    // the version set to 55, the step has exactly one view to make and must pass over the other.
    Exec("DROP VIEW V_FUNCRPRI");
    SchemaOptions o;
    // CreateViews can be called by itself and answers the names of the views it made, not of those
    // it found.
    auto made = vel::db::CreateViews(*m_db, o);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(U8(made[0]), "V_FUNCRPRI");
}

TEST_F(DBSchemaTest, FailedRunLeavesNothingBehind)
{
    // An index name taken by another table makes the run fail in the middle,
    // after many tables have been created.
    Exec("CREATE TABLE Other (A INTEGER)");
    // Index names are unique within a whole SQLite database, not within one table, so UNIT_INDEX
    // cannot be created a second time.
    Exec("CREATE INDEX UNIT_INDEX ON Other(A)");
    // Goes on growing through all three runs below, so seen.back() has to be read right after the
    // run it is meant for, and seen.front() is the very first statement of the first run.
    std::vector<std::string> seen;
    SchemaOptions o;
    // Takes the place of direct execution: it has to run the statement itself and return the
    // result, because a hook that only noted the text would leave the database empty.
    o.execDML = [&](const CString& sql) {
        seen.push_back(U8(sql));
        return m_db->execDML(sql);
    };
    CString error;
    SchemaReport report;
    // This form answers false and puts the engine's message into error, while CreateTablesAndSeeds
    // below throws for the same obstacle.
    EXPECT_FALSE(vel::db::TryCreateTablesAndSeeds(*m_db, o, &report, &error));
    EXPECT_NE(U8(error).find("UNIT_INDEX"), std::string::npos) << U8(error);
    // Only Other is left: the tables made before the failing index went with the rollback, as
    // SQLite undoes CREATE TABLE like any other change.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM sqlite_master WHERE type='table'"), 1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('index','view') AND tbl_name <> 'Other'"), 0);
    ASSERT_FALSE(seen.empty());
    // The texts are compared to the last space. The first and last statements show that the whole
    // run, schema and seeds, lies in one transaction.
    EXPECT_EQ(seen.front(), " BEGIN  TRANSACTION ;");
    EXPECT_EQ(seen.back(), " ROLLBACK TRANSACTION ;");
    // This run must close its transaction as well. If it stayed open, the BEGIN of the successful
    // run below would fail, because SQLite does not nest transactions.
    EXPECT_THROW(vel::db::CreateTablesAndSeeds(*m_db, o), CppSQLite3Exception);

    // With the obstacle gone the same database is created whole.
    Exec("DROP TABLE Other");
    // Dropping Other has removed its index too, which frees the name. The full 91 tables are
    // reported again because nothing of the failed runs was kept.
    EXPECT_TRUE(vel::db::TryCreateTablesAndSeeds(*m_db, o, &report, &error));
    EXPECT_EQ(report.tablesCreated.size(), 91u);
    EXPECT_EQ(seen.back(), " COMMIT  TRANSACTION; ");
}

} // namespace
