/*
 * Checks the lists that selectors show (customers, units, accounts, users, cards, products) and
 * the store of product pictures, against a database built by the real schema code. A test seeds
 * rows, asks CVelGetSelData for a list and compares the text rows, whose fields are split by a
 * bar. Several lists are cached for the whole process, so the tests clear a cache when they want a
 * fresh read and change the database behind it when they want to prove that it was used. The
 * picture tests follow an image between its file and its row in T_UserPicture.
 */
#include <gtest/gtest.h>

#include "CppSQLite3U.h"
#include "DBSchema.h"
#include "FileSystem.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelProdRows.h"
#include "VelImageOprate.h"
#include "VelTest.h"

namespace {

// A VelDB.db made by the real schema creation, seeded by each test.
class ListsTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        db.open(CString(Path("VelDB.db")));
        // The options keep their defaults; the schema code also adds seed rows, which is why tests
        // delete from a table before filling it.
        vel::db::SchemaOptions options;
        vel::db::CreateTablesAndSeeds(db, options);
        // The caches are reached through static functions and outlive a test, so rows of an
        // earlier test's database would otherwise be served here.
        for (auto clear : {CVelGetSelData::ClearCustList, CVelGetSelData::ClearSupList, CVelGetSelData::ClearProdList,
                           CVelGetSelData::ClearPurProdList, CVelGetSelData::ClearVipCard})
            clear();
        // These shared values steer the product list: the first turns the counting of open orders
        // on, the others ask for two decimals, so a stock of 3 shows as 3.00.
        CUtil::CreateMemoryMapping(L"_PRODLIST_ORDER", L"1");
        CUtil::CreateMemoryMapping(L"_COUNTDOT", L"2");
        CUtil::CreateMemoryMapping(L"_PRICEDOT", L"2");
    }
    void TearDown() override
    {
        db.close();
        ProgramFolderTest::TearDown();
    }
    // UTF-8 strings let a whole list be compared with literals in one check.
    std::vector<std::string> Rows(const CStringArray& a)
    {
        std::vector<std::string> v;
        for (INT_PTR i = 0; i < a.GetSize(); ++i)
            v.push_back(a.GetAt(i).ToUtf8());
        return v;
    }
    CppSQLite3DB db;
};

using Strings = std::vector<std::string>;

TEST_F(ListsTest, CustomersAndSuppliersComeFromTheirCaches)
{
    // Three rows must stay out of the customer list: C3 is deleted, C4 is disabled and S1 has type
    // 2, a supplier.
    db.execDML(L"delete from T_Customer;"
               L"insert into T_Customer(CustCode,CustName,SearchCode,Tel,CustType,IsDelete,IsDisable,VipCard) values"
               L" ('C2','乙','b','222',1,0,0,'V2'), ('C1','甲','a','111',1,0,0,''), ('C3','丙','c','',1,1,0,''),"
               L" ('C4','丁','d','',1,0,1,''), ('S1','供','g','9',2,0,0,'')");
    CStringArray rows;
    // The last argument 1 asks for the leading "all" row, and that row is counted: 1 + 甲 + 乙 = 3.
    EXPECT_EQ(CVelGetSelData::GetCustList(&db, rows, nullptr, 1), 3u);
    EXPECT_EQ(Rows(rows), (Strings{"全部客户||||", "甲|111|a||C1", "乙|222|b|V2|C2"}));
    db.execDML(L"insert into T_Customer(CustCode,CustName,SearchCode,CustType) values ('C5','戊','e',1)");
    // A return of 1 marks an answer from the cache and is not the number of rows. The three rows
    // include the leading row the cache was filled with, although this call passes 0.
    EXPECT_EQ(CVelGetSelData::GetCustList(&db, rows, L"", 0), 1u) << "served from the cache";
    EXPECT_EQ(rows.GetSize(), 3);
    CVelGetSelData::ClearCustList();
    // Read anew and without the leading row, the list has 甲, 乙 and the new 戊, again three.
    EXPECT_EQ(CVelGetSelData::GetCustList(&db, rows, nullptr, 0), 3u);

    // The supplier filter has a cache of its own: the customer rows cached just before are not
    // handed out.
    EXPECT_EQ(CVelGetSelData::GetCustList(&db, rows, L" And CustType=2 ", 1), 2u);
    EXPECT_EQ(Rows(rows), (Strings{"全部供应商||||", "供|9|g||S1"}));
    db.execDML(L"insert into T_Customer(CustCode,CustName,SearchCode,CustType) values ('S2','商','h',2)");
    // The filter is recognised without its outer blanks, and the new S2 is absent because the
    // cache answers.
    EXPECT_EQ(CVelGetSelData::GetCustList(&db, rows, L"And CustType=2", 1), 1u);
    // Here 1 is a real count, the one supplier with Tel 9. Had this result been stored, the next
    // call would find one row instead of two.
    EXPECT_EQ(CVelGetSelData::GetCustList(&db, rows, L" And CustType=2 And Tel='9'", 0), 1u);
    EXPECT_EQ(CVelGetSelData::GetCustList(&db, rows, L" And CustType=2 ", 0), 1u) << "a longer filter stores nothing";
    EXPECT_EQ(rows.GetSize(), 2);
}

TEST_F(ListsTest, PlainListsHaveTheirFirstRowsAndFields)
{
    // Each table gets a row that must not show, such as unit 3 and account A3 with Status 1. The
    // customer code K'1 holds a quote to test how it is put into the SQL.
    db.execDML(L"delete from T_Unit; insert into T_Unit(UnitID,UnitName,Status) values (2,'箱',0),(1,'个',0),(3,'旧',1);"
               L"delete from T_Account; insert into T_Account(AccID,AccName,Status,IsDefault,CurID) values"
               L" ('A1','现金',0,0,'RMB'),('A2','银行',0,1,'USD'),('A3','停用',1,0,'RMB');"
               L"delete from T_Customer; insert into T_Customer(CustCode,CustName,SearchCode,CurID) values ('K''1','客','k','RMB');"
               L"delete from T_Currency; insert into T_Currency(CurID,CurName,CurCode,ExRate,Decimal,IsBase,IsDisable) values"
               L" ('USD','美元','$',7.123456,4,0,0),('RMB','人民币','¥',1,2,1,0);"
               L"delete from T_Project; insert into T_Project(ProjectName,ID,ProjectType,AccountType,IsDisable,IsDelete) values"
               L" ('房租',1,3,'支出',0,0),('利息',2,3,'收入',0,0)");
    CStringArray rows;
    EXPECT_EQ(CVelGetSelData::GetProdUnitList(&db, rows, nullptr, 1), 3u);
    EXPECT_EQ(Rows(rows), (Strings{"|||", "个|1||", "箱|2||"}));
    // The default account A2 comes before A1, although it was stored after it.
    CVelGetSelData::GetAccountList(&db, rows, 1, L"");
    EXPECT_EQ(Rows(rows), (Strings{"所有账户|||", "银行|A2||", "现金|A1||"}));
    // The customer's currency narrows the accounts: K'1 uses RMB, so only A1 is left. An unknown
    // customer, as in the next call, narrows nothing.
    CVelGetSelData::GetAccountList(&db, rows, 0, L"K'1");
    EXPECT_EQ(Rows(rows), (Strings{"现金|A1||"})) << "the customer's currency, code quoted";
    CVelGetSelData::GetAccountList(&db, rows, 0, L"nobody");
    EXPECT_EQ(rows.GetSize(), 2);
    CVelGetSelData::GetAccountListByCurr(&db, rows, 0, L"USD");
    EXPECT_EQ(Rows(rows), (Strings{"银行|A2||"}));
    // The base currency leads, and each rate is rounded to its own Decimal: 7.123456 with 4 gives
    // 7.1235, and 1 with 2 gives 1.00.
    CVelGetSelData::GetCurrencyList(&db, rows);
    EXPECT_EQ(Rows(rows), (Strings{"人民币|¥|1.00|RMB", "美元|$|7.1235|USD"}));
    // GetProjectList adds to the array without emptying it, so two calls leave the same two rows
    // twice. 利息 is missing because it is income and the call asks for expenses.
    rows.RemoveAll();
    CVelGetSelData::GetProjectList(&db, rows, 0, 1);
    CVelGetSelData::GetProjectList(&db, rows, 0, 1);
    EXPECT_EQ(Rows(rows), (Strings{"|||", "房租|1||", "|||", "房租|1||"}));

    // A filter that SQLite rejects does not throw out of the call: the error goes to the log and
    // only the leading row remains, hence 1.
    EXPECT_EQ(CVelGetSelData::GetProdUnitList(&db, rows, L" AND nosuchcolumn=1", 1), 1u);
    EXPECT_NE(vel::testing::ReadTextFile(Path("log1.txt")).find(L"GetProdUnitList ERROR :"), std::wstring::npos);
}

TEST_F(ListsTest, UsersAndMemberCardsWithoutPasswords)
{
    db.execDML(L"delete from T_User; insert into T_User(ID,UserName,Tel,IsUser,IsDelete) values"
               L" (1,'老板','1',1,0),(2,'店员','2',0,0),(3,'离职','3',0,1);"
               L"delete from T_VipCard; insert into T_VipCard(CardID,CustCode,CustName,CardNo,ShopName,CardName,LeaveAmount,"
               L"InitPassWord,Status) values ('K1','C1','张三','0002','店','金卡','100','secret',0),"
               L"('K2','C2','李四','0001','店','银卡','5','123456',2)");
    CStringArray rows;
    // Without a filter the deleted user 3 is left out.
    CVelGetSelData::GetUser(&db, rows, nullptr, 0);
    EXPECT_EQ(rows.GetSize(), 2);
    // The caller's where clause takes the place of the usual condition, so even the deleted user
    // can be fetched by id.
    CVelGetSelData::GetUser(&db, rows, L" where ID=3", 0);
    EXPECT_EQ(Rows(rows), (Strings{"离职||3|3"}));
    // Only 店员, whose IsUser is 0, is listed as an employee, after the blank leading row.
    CVelGetSelData::GetEmp(&db, rows, nullptr, 1);
    EXPECT_EQ(Rows(rows), (Strings{"|||", "店员||2|2"}));
    CVelGetSelData::GetVipCardList(&db, rows);
    // Card K2 has Status 2 and is not offered.
    ASSERT_EQ(rows.GetSize(), 1);
    EXPECT_EQ(rows.GetAt(0).Find(L"secret"), -1);
    // No seeded column holds "zs": it is made from the name 张三, as its pinyin initials.
    EXPECT_EQ(Rows(rows)[0], "0002|金卡|||100|张三||zs|K1");
}

class ProdListsTest : public ListsTest {
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        // P1 has no SKU, P2 is off sale with Status 0, and P3 has one item, I1, whose prices and
        // stock differ from those of P3 itself. A test can therefore tell which of the two a field
        // came from.
        db.execDML(L"delete from T_Prod; delete from T_ProdItem; delete from T_SKU;"
                   L"insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,SalePrice,InPrice,CurStock,Status,SKUID,TypeFlag)"
                   L" values ('P1','P01','衬衫','cs',12.5,8,3,1,'',0),('P2','P02','停售','ts',1,1,0,0,'',0),"
                   L" ('P3','P03','帽子','mz',5,2,1,1,'SK',0);"
                   L"insert into T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal,SalePrice,InPrice,CurStock,Status,SearchCode)"
                   L" values ('P3','I1','P03-1','{\"颜色\":\"红色\"}',6,2.5,4,1,'');"
                   L"insert into T_SKU(SKUID,SKUName,SKUVal,Type) values ('SK','颜色','颜色',1);");
    }
    // Splits one row at the bars. Tests then address fields by position: 5 is stock, 6 open
    // orders, 8 and 9 prices, 12 the picture, 13 the item id and 14 the product id.
    std::vector<std::string> Fields(const CString& row)
    {
        CStringArray f;
        CUtil::splitString(row, '|', f);
        return Rows(f);
    }
};

TEST_F(ProdListsTest, RowsShowSkuCodeStockAndPrices)
{
    CStringArray rows;
    // P2 is off sale, so two rows remain; they come in search code order, cs before mz.
    ASSERT_EQ(CVelGetSelData::GetProdList(&db, rows, nullptr, 0), 2u);
    std::vector<std::string> a = Fields(rows.GetAt(0)), b = Fields(rows.GetAt(1));
    ASSERT_EQ(a.size(), 16u);
    EXPECT_EQ(a[0], "衬衫");
    EXPECT_EQ(a[1], "P01");
    EXPECT_EQ(a[5], "3.00");
    EXPECT_EQ(a[6], "");
    EXPECT_EQ(a[8], "12.50");
    // The last argument 0 means that the user may not see purchase prices: the field stays in its
    // place but holds a star.
    EXPECT_EQ(a[9], "*");
    EXPECT_EQ(a[12], "\\images\\ProdDeft.jpg");
    EXPECT_EQ(a[14], "P1");
    // A product with items shows the item's SKU text and item code, and the item's price: 6.00,
    // not the 5 of P3.
    EXPECT_EQ(b[1], "红色;P03-1");
    EXPECT_EQ(b[8], "6.00");
    EXPECT_EQ(b[13], "I1");

    // A product item with a picture file shows that file.
    SHCreateDirectoryEx(nullptr, CUtil::GetPicturePath(), nullptr);
    // The file is named after the item id I1. P1 has no such file and keeps the default picture.
    vel::testing::WriteFileBytes(vel::NativePath(CUtil::GetPicturePath() + L"I1.jpg"), "jpeg");
    // A filter of one blank leaves no product out, and the answer already shows the file stored
    // after the first read.
    CVelGetSelData::GetProdList(&db, rows, L" ", 0);
    EXPECT_EQ(Fields(rows.GetAt(1))[12], "\\userPicFolder\\I1.jpg");
    EXPECT_EQ(Fields(rows.GetAt(0))[12], "\\images\\ProdDeft.jpg");

    // The purchase list swaps the prices: field 8 is the purchase price 8.00 and field 9 the sale
    // price 12.50. Nothing is masked here, though the last argument is 0.
    CVelGetSelData::GetPurProdList(&db, rows, nullptr, 0);
    a = Fields(rows.GetAt(0));
    EXPECT_EQ(a[8], "8.00");
    EXPECT_EQ(a[9], "12.50");
}

// A name, code, search code or SKU text holding the row's separators shifts
// no field: each shows as the product editor would store it.
TEST_F(ProdListsTest, SeparatorsInAProductsTextsMoveNoField)
{
    // The bars and tildes go into the name, the code, the search code and the SKU value, the free
    // texts that end up in a row.
    db.execDML(L"update T_Prod set ProdName='A|B~C', ProdCode='P|01', SearchCode='c~s' where ProdID='P1';"
               L"update T_ProdItem set SKUVal='{\"颜色\":\"红|蓝~\"}' where ProdItemID='I1'");
    CVelGetSelData::ClearProdList();
    CStringArray rows;
    CVelGetSelData::GetProdList(&db, rows, nullptr, 0);
    ASSERT_EQ(rows.GetSize(), 2);
    // A bar left in a text would add a field, making 17, and a tilde must not appear in a row at
    // all.
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
        EXPECT_EQ(rows.GetAt(i).Find(L'~'), -1) << i;
        EXPECT_EQ(Fields(rows.GetAt(i)).size(), 16u) << i;
    }
    std::vector<std::string> p1, p3;
    // Rows are told apart by the product id in field 14, not by position, because the update
    // changes a search code and the rows are sorted by it.
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
        std::vector<std::string> f = Fields(rows.GetAt(i));
        (f[14] == "P1" ? p1 : p3) = f;
    }
    ASSERT_FALSE(p1.empty());
    ASSERT_FALSE(p3.empty());
    // A bar becomes its full-width form and a tilde becomes a star, so the text stays readable and
    // the count of fields stays right.
    EXPECT_EQ(p1[0], "A｜B*C");
    EXPECT_EQ(p1[1], "P｜01");
    EXPECT_EQ(p1[2], "c*s");
    EXPECT_EQ(p1[5], "3.00");
    EXPECT_EQ(p3[1], "红｜蓝*;P03-1");
    EXPECT_EQ(p3[13], "I1");
}

TEST_F(ProdListsTest, CacheNeverHandsPurchasePricesToAUserWithoutTheRight)
{
    CStringArray rows;
    // Fills the cache with rows that show purchase prices, the case that must not leak into the
    // next request.
    CVelGetSelData::GetProdList(&db, rows, nullptr, 1);
    EXPECT_EQ(Fields(rows.GetAt(0))[9], "8.00");
    EXPECT_EQ(CVelGetSelData::GetProdList(&db, rows, nullptr, 1), 1u) << "same choice: from the cache";
    // The choice differs from the cached one, so the list is built again with the price masked,
    // and these rows replace the cached ones.
    CVelGetSelData::GetProdList(&db, rows, nullptr, 0);
    EXPECT_EQ(Fields(rows.GetAt(0))[9], "*");
    // The new name is in the database only. Seeing the old one next proves that the cache
    // answered, and with the masked rows.
    db.execDML(L"update T_Prod set ProdName='改名' where ProdID='P1'");
    EXPECT_EQ(CVelGetSelData::GetProdList(&db, rows, nullptr, 0), 1u);
    EXPECT_EQ(Fields(rows.GetAt(0))[0], "衬衫");
    // The filter becomes part of the query's text, so it has to use the query's own table alias,
    // PEX. The result is one row, which would also be the cache's return value, so the size is
    // checked instead.
    CVelGetSelData::GetProdList(&db, rows, L" AND PEX.ProdID='P3'", 0);
    EXPECT_EQ(rows.GetSize(), 1) << "filtered rows";
    EXPECT_EQ(CVelGetSelData::GetProdList(&db, rows, nullptr, 0), 1u);
    EXPECT_EQ(rows.GetSize(), 2) << "the cache never holds filtered rows";
    CVelGetSelData::ClearProdList();
    CVelGetSelData::GetProdList(&db, rows, nullptr, 0);
    EXPECT_EQ(Fields(rows.GetAt(0))[0], "改名");
}

// The shared list a selector shows holds the rows GetProdList gives, under
// the same purchase-price rule, and is the cache's own rows, not a copy.
TEST_F(ProdListsTest, SharedRowsAreTheListsRowsUnderTheSamePriceRule)
{
    auto texts = [](const CVelProdRows& list) {
        std::vector<std::wstring> out(static_cast<size_t>(list.Size()));
        for (size_t i = 0; i < out.size(); ++i) list.Row(i, out[i]);
        return out;
    };
    // Clearing the cache before each read makes these the rows as the database gives them, the
    // yardstick for the cases below.
    auto listed = [this](int showInPrice) {
        CStringArray rows;
        CVelGetSelData::ClearProdList();
        CVelGetSelData::GetProdList(&db, rows, nullptr, showInPrice);
        std::vector<std::wstring> out;
        for (INT_PTR i = 0; i < rows.GetSize(); ++i) out.push_back(rows.GetAt(i).str());
        return out;
    };
    const std::vector<std::wstring> withIn = listed(1), withoutIn = listed(0);
    ASSERT_EQ(withoutIn.size(), 2u);
    // If both lists were equal, the cases below could not show a mixed-up price rule.
    ASSERT_NE(withIn, withoutIn);

    struct Case {
        const char* what;
        int filledWith; // -1: empty cache
        int asked;
    };
    // The cases cover an empty cache, one filled with the same choice, and one filled with the
    // opposite choice in both directions.
    for (const Case& c : {Case{"from the database", -1, 0}, Case{"from a cache of the same choice", 0, 0},
                          Case{"a cache with purchase prices never reaches a user without the right", 1, 0},
                          Case{"purchase prices asked of a cache without them", 0, 1}}) {
        SCOPED_TRACE(c.what);
        CVelGetSelData::ClearProdList();
        CStringArray rows;
        if (c.filledWith >= 0) CVelGetSelData::GetProdList(&db, rows, nullptr, c.filledWith);
        const std::shared_ptr<const CVelProdRows> shared = CVelGetSelData::GetProdRows(&db, c.asked);
        ASSERT_TRUE(shared);
        EXPECT_EQ(texts(*shared), c.asked ? withIn : withoutIn);
        // Pointers are compared, not texts. The list held in shared is still alive, so a newly
        // built one could not have its address.
        EXPECT_EQ(CVelGetSelData::GetProdRows(&db, c.asked), shared) << "the cached rows themselves";
        // GetProdRows leaves the cache filled for the choice asked, so the text list is then
        // served from it, which the 1 shows.
        EXPECT_EQ(CVelGetSelData::GetProdList(&db, rows, nullptr, c.asked), 1u) << "and the cache serves the list";
    }
}

TEST_F(ProdListsTest, OpenOrdersShowAsSignedCounts)
{
    // The field shows purchases minus sales: 5 in and 2 out gives "+ 3.00", the reverse "- 3.00",
    // and a balance of zero an empty field.
    struct Case {
        double in, out;
        const char* field;
    } cases[] = {{5, 2, "+ 3.00"}, {2, 5, "- 3.00"}, {4, 4, ""}};
    for (const Case& c : cases) {
        CString sql;
        // Old orders are deleted first so that the cases do not add up. The purchase item names
        // the product by its id P1 in the column ProdCode, while the product's own code is P01.
        sql.Format(L"delete from T_PurOrderMain; delete from T_PurOrderItem; delete from T_SaleOrderMain; delete from T_SaleOrderItem;"
                   L"insert into T_PurOrderMain(PurID,OrderStatus) values (1,3);"
                   L"insert into T_PurOrderItem(PurID,CompanyCode,ProdCode,ProdItemID,ProdCount) values (1,'x','P1','',%g);"
                   L"insert into T_SaleOrderMain(OrderID,OrderStatus) values (1,3);"
                   L"insert into T_SaleOrderItem(OrderID,CompanyCode,ProdID,ProdItemID,ProdCount) values (1,'x','P1','',%g);",
                   c.in, c.out);
        db.execDML(sql);
        // Rows already cached keep the order figures they were built with, so every case starts
        // from an empty cache.
        CVelGetSelData::ClearProdList();
        CStringArray rows;
        CVelGetSelData::GetProdList(&db, rows, nullptr, 0);
        ASSERT_EQ(rows.GetSize(), 2);
        EXPECT_EQ(Fields(rows.GetAt(0))[6], c.field);
    }
    CUtil::UpdateMemoryValue(L"_PRODLIST_ORDER", L"0");
    CVelGetSelData::ClearProdList();
    CStringArray rows;
    CVelGetSelData::GetProdList(&db, rows, nullptr, 0);
    EXPECT_EQ(Fields(rows.GetAt(0))[6], "");
}

TEST_F(ProdListsTest, RowsKeepEveryCharacterFromTheDatabaseThroughTheCache)
{
    // A name beyond the 16-bit range, text after ASCII, a byte that is no
    // UTF-8, a negative stock and a flag stored as a number.
    db.execDML(L"insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,SalePrice,InPrice,CurStock,Status,SKUID,TypeFlag,"
               L"Remark,ProdSup) values ('P4','A4','𠮷野家','zz1',3,1.5,-2,1,'',5,CAST(X'61FF62' AS TEXT),'abc供应商')");
    // The byte that is no UTF-8 comes out as the replacement character, EF BF BD. The literal is
    // split before the b because \xBD followed directly by b would be read as one longer hex
    // number.
    const Strings sale{"衬衫|P01|cs|P01||3.00|||12.50|*|||\\images\\ProdDeft.jpg||P1|0",
                       "帽子|红色;P03-1|mz|P03-1||4.00|||6.00|*|||\\images\\ProdDeft.jpg|I1|P3|0",
                       "𠮷野家|A4|zz1|A4||-2.00|||3.00|*|a\xEF\xBF\xBD" "b|abc供应商|\\images\\ProdDeft.jpg||P4|5"};
    // The same products in the same order; only fields 8 and 9 differ, holding the purchase and
    // the sale price.
    const Strings purchase{"衬衫|P01|cs|P01||3.00|||8.00|12.50|||\\images\\ProdDeft.jpg||P1|0",
                           "帽子|红色;P03-1|mz|P03-1||4.00|||2.50|6.00|||\\images\\ProdDeft.jpg|I1|P3|0",
                           "𠮷野家|A4|zz1|A4||-2.00|||1.50|3.00|a\xEF\xBF\xBD" "b|abc供应商|\\images\\ProdDeft.jpg||P4|5"};
    CStringArray rows;
    EXPECT_EQ(CVelGetSelData::GetProdList(&db, rows, nullptr, 0), 3u);
    EXPECT_EQ(Rows(rows), sale);
    EXPECT_EQ(CVelGetSelData::GetPurProdList(&db, rows, nullptr, 0), 3u);
    EXPECT_EQ(Rows(rows), purchase);

    // The cache, and a filtered read, fill an array that already holds more
    // and longer rows.
    for (auto* list : {&CVelGetSelData::GetProdList, &CVelGetSelData::GetPurProdList}) {
        const Strings& expected = list == &CVelGetSelData::GetProdList ? sale : purchase;
        CStringArray stale;
        // Five rows of 300 characters are more and longer than the three expected ones, so any old
        // row or leftover tail of text would show in the comparison.
        for (int i = 0; i < 5; ++i)
            stale.Add(CString(L'x', 300));
        EXPECT_EQ(list(&db, stale, nullptr, 0), 1u);
        EXPECT_EQ(Rows(stale), expected);
        stale.Add(CString(L'x', 300));
        // The filter drops P1, the first expected row, so the comparison starts at the second. The
        // 2 is a count of rows read from the database, not the cache's 1.
        EXPECT_EQ(list(&db, stale, L" AND PEX.ProdID<>'P1'", 0), 2u);
        EXPECT_EQ(Rows(stale), Strings(expected.begin() + 1, expected.end()));
    }
}

TEST_F(ProdListsTest, RowsFollowSearchCodeCategoryAndSkuWithTiesInStoredOrder)
{
    // The rows sort by search code, then TypeID, then SKU text. Among those with search code b, Q4
    // leads with its null category, then come Q3, Q6 and Q9 of T1 as stored, then the items of
    // Q10, and Q1 of T2 last. In Q10 红 sorts before 蓝, and the two 蓝 items follow their ids, I1
    // before I2, although I2 was stored first. Q11 has Status 0 and is left out.
    db.execDML(L"delete from T_Prod; delete from T_ProdItem;"
               L"insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,Status,SKUID) values"
               L" ('Q1','Q1','n','b','T2',1,''), ('Q2','Q2','n','B','T1',1,''), ('Q3','Q3','n','b','T1',1,''),"
               L" ('Q4','Q4','n','b',NULL,1,''), ('Q5','Q5','n','ab','T9',1,''), ('Q6','Q6','n','b','T1',1,''),"
               L" ('Q7','Q7','n',NULL,'T1',1,''), ('Q8','Q8','n','张','T1',1,''), ('Q9','Q9','n','b','T1',1,''),"
               L" ('Q10','Q10','n','b','T1',1,'SK'), ('Q11','Q11','n','a','T1',0,'');"
               L"insert into T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal,Status,SearchCode) values"
               L" ('Q10','I2','c2','{\"颜色\":\"蓝\"}',1,''), ('Q10','I3','c3','{\"颜色\":\"红\"}',1,''),"
               L" ('Q10','I1','c1','{\"颜色\":\"蓝\"}',1,'')");
    // Byte order of the texts: NULL first, capitals before small letters, a
    // prefix before its longer texts, Chinese after ASCII; equal keys keep
    // the order the products were stored in, and a product's items the
    // order of their ids.
    const Strings order{"Q7/", "Q2/", "Q5/", "Q4/", "Q3/", "Q6/", "Q9/", "Q10/I3", "Q10/I1", "Q10/I2", "Q1/", "Q8/"};
    // The order must be the same whether or not open orders are counted, so both settings are run,
    // each from an empty cache.
    for (bool counting : {true, false}) {
        CUtil::UpdateMemoryValue(L"_PRODLIST_ORDER", counting ? L"1" : L"0");
        CVelGetSelData::ClearProdList();
        CStringArray rows;
        CVelGetSelData::GetProdList(&db, rows, nullptr, 0);
        Strings got;
        for (const CString& row : rows) {
            std::vector<std::string> f = Fields(row);
            // Product id and item id together name a row; a product without items ends in a bare
            // slash.
            got.push_back(f[14] + "/" + f[13]);
        }
        EXPECT_EQ(got, order) << "order counting " << counting;
    }
}

TEST_F(ListsTest, ProductRowsFromADatabaseKeptInUtf16)
{
    // Databases made by other programs may keep their text as UTF-16.
    CppSQLite3DB wide;
    wide.open(CString(Path("Utf16.db")));
    // SQLite takes a new encoding only while the database is still empty, so this must come before
    // the tables are created.
    wide.execDML(L"PRAGMA encoding='UTF-16le'");
    vel::db::CreateTablesAndSeeds(wide, {});
    // Without this check the test could pass on an ordinary UTF-8 database and prove nothing.
    ASSERT_EQ(wide.execScalarStr(L"PRAGMA encoding"), CString(L"UTF-16le"));
    wide.execDML(L"delete from T_Prod; insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,SalePrice,InPrice,CurStock,"
                 L"Status,SKUID,TypeFlag,Remark) values ('P1','P01','衬衫𠮷','cs',12.5,8,3,1,'',2,'备注')");
    CStringArray rows;
    // The last argument 1 shows the purchase price, 8.00. The name includes a character outside
    // the 16-bit range, which UTF-16 stores as a pair of units.
    CVelGetSelData::GetProdList(&wide, rows, L" ", 1);
    EXPECT_EQ(Rows(rows), (Strings{"衬衫𠮷|P01|cs|P01||3.00|||12.50|8.00|备注||\\images\\ProdDeft.jpg||P1|2"}));
    wide.close();
}

// ---- the picture store ----

class PictureTest : public ListsTest {
protected:
    // A picture's file is its code plus .jpg in the picture folder, the same name that GetImage
    // returns without the folder.
    CString File(const wchar_t* code) { return CUtil::GetPicturePath() + code + L".jpg"; }
    void Put(const wchar_t* code, const std::string& bytes)
    {
        SHCreateDirectoryEx(nullptr, CUtil::GetPicturePath(), nullptr);
        vel::testing::WriteFileBytes(vel::NativePath(File(code)), bytes);
    }
};

TEST_F(PictureTest, StoredPictureComesBackWhenTheFileIsLost)
{
    // The length is passed because the fifth byte is zero: built from the pointer alone, the
    // string would stop after four bytes. The code C'01 holds a quote to test the SQL at the same
    // time.
    std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0 picture bytes \xFF\xD9", 26);
    Put(L"C'01", jpeg);
    int first = CVelImageOprate::SaveImage(&db, L"C'01");
    EXPECT_GT(first, 0);
    // Saving again gives a new positive number but replaces the stored row, so the count stays at
    // one.
    int second = CVelImageOprate::SaveImage(&db, L"C'01");
    EXPECT_NE(second, first);
    EXPECT_EQ(db.execScalar(L"select count(*) from T_UserPicture where PictureCode='C''01'"), 1);

    EXPECT_EQ(CVelImageOprate::GetImage(&db, L"C'01"), CString(L"C'01.jpg"));
    // With the file gone, GetImage has to write it again from the table, byte for byte.
    DeleteFile(File(L"C'01"));
    EXPECT_EQ(CVelImageOprate::GetImage(&db, L"C'01"), CString(L"C'01.jpg"));
    EXPECT_EQ(vel::testing::ReadFileBytes(vel::NativePath(File(L"C'01"))), jpeg);

    // Here the file exists but nothing is stored under the code. The empty answer shows that the
    // table decides, not the disk.
    Put(L"nobody", "x");
    EXPECT_EQ(CVelImageOprate::GetImage(&db, L"nobody"), CString());
}

TEST_F(PictureTest, MissingFileKeepsTheStoredPicture)
{
    Put(L"P1", "old picture");
    ASSERT_GT(CVelImageOprate::SaveImage(&db, L"P1"), 0);
    DeleteFile(File(L"P1"));
    // With no file to read, SaveImage returns 0 and must leave the earlier row alone; it may be
    // the only copy left, and the next call restores the file from it.
    EXPECT_EQ(CVelImageOprate::SaveImage(&db, L"P1"), 0);
    EXPECT_EQ(db.execScalar(L"select count(*) from T_UserPicture where PictureCode='P1'"), 1);
    CVelImageOprate::GetImage(&db, L"P1");
    EXPECT_EQ(vel::testing::ReadFileBytes(vel::NativePath(File(L"P1"))), "old picture");
}

TEST_F(PictureTest, Base64RoundTripAndDelete)
{
    std::string bytes;
    // Steps of 7 modulo 256 pass through every byte value within the first 256 bytes, zero
    // included, so the round trip tests them all.
    for (int i = 0; i < 300; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    Put(L"A", bytes);
    // The picture has not been saved to the table yet, so the text is made from the file alone. A
    // code without a file gives an empty string.
    CString b64 = CVelImageOprate::GetIamgeBase64(&db, L"A");
    EXPECT_FALSE(b64.IsEmpty());
    EXPECT_EQ(CVelImageOprate::GetIamgeBase64(&db, L"none"), CString());
    // For this call and DeleteImage 0 means success, whereas SaveImage returns a positive number
    // when it has stored something.
    EXPECT_EQ(CVelImageOprate::SaveBase64Image(&db, L"B", b64), 0);
    EXPECT_EQ(vel::testing::ReadFileBytes(vel::NativePath(File(L"B"))), bytes);
    CVelImageOprate::SaveImage(&db, L"A");
    EXPECT_EQ(CVelImageOprate::DeleteImage(&db, L"A"), 0);
    // No row is left after deleting A, so storing B from Base64 wrote only its file. Deleting A
    // removed its row and left its file in place.
    EXPECT_EQ(db.execScalar(L"select count(*) from T_UserPicture"), 0);
    EXPECT_TRUE(CUtil::FileIsExist(File(L"A")));
}

} // namespace
