// The sale-bill list's line queries read a line's product code, item values,
// unit and type from the product tables. On a small shop with item products,
// gone products and items, units and extension texts, each query returns the
// rows the statements built on the product list view returned.
#include "CustomerBLL.h"
#include "DBAdapterFixture.h"
#include "DBSchema.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace vel::testing {
namespace {

// The three line queries compared here: ByText is GetSaleItemListQ, which looks for the product as
// text; ById is GetSaleItemListQByID, which takes a product id and an item id; Cost is
// GetSaleItemCostListQ.
enum class SaleLinesKind { ByText, ById, Cost };

// The line statements as they were when they joined the product list view.
CString SaleLinesViewSql(SaleLinesKind kind)
{
    // The cost statement differs in several places: cost and bonus are totals of the line, card
    // lines stay in, DeductCount is absent, and the owing and keyword filters are narrower.
    const bool cost = kind == SaleLinesKind::Cost;
    // Parameters: ?1 and ?2 the dates, ?3 customer, ?4 product, ?5 keyword, ?6 owing, ?7 customer
    // kind, ?8 user, and ?9 the item id, by id alone. An empty text or 0 switches its filter off,
    // apart from the dates.
    CString s = L"SELECT T.*, EX.* FROM (SELECT B.SaleID, B.DiscountAmount, B.Copies, B.OweAmount, B.GetAmount, "
                L"B.RecBillGetAmount, B.BillCode, B.ClientBillCode, B.BillDate, B.IsSystem, B.CompanyCode, B.CompanyName, "
                L"B.SendAddr, B.Remark, B.UserName, IFNULL(F.CompanySaleType, 1) AS CompanyType, E.Tel AS Tel, "
                L"E.VipTypeName AS CustTypeName, A.SaleCode, A.SaleContent AS ProdName, A.SaleSearchCode, ";
    // The cost list gives the line's total: cost 30 with a shown count of 2 gives 60, where the
    // other two lists give 30.
    s += cost ? L"A.SaleCost * A.SaleShowCount AS SaleCost, A.Bonus * A.SaleShowCount AS Bonus, " : L"A.SaleCost, A.Bonus, ";
    s += L"A.ProdSNOFlag, A.ProdSNO, ";
    if (!cost) s += L"A.DeductCount, ";
    // The inner join with the view drops a line whose product and item pair is not in it. Price
    // and amount are multiplied by the bill's rate: with 0.9, an amount of 100 is listed as 90.
    s += L"A.Coefficient, A.SaleCount AS ItemCount, A.SaleShowCount AS ItemShowCount, A.SalePrice AS ItemPrice, "
         L"A.SaleShowPrice AS ItemShowPrice, A.Remark AS ItemRemark, A.SaleItemID, A.SalePicture, C.ProdCode, C.SKUVal, "
         L"C.UnitName, C.ProdTypeName, D.UnitName AS ShowUnitName, "
         L"A.SaleDiscountRate * 100.0 * B.DiscountRate AS ItemDiscount, A.SaleDiscountPrice * B.DiscountRate AS ItemDisPrice, "
         L"A.SaleAmount * B.DiscountRate AS ItemDisAmount "
         L"FROM T_SaleList A INNER JOIN T_Sale B ON A.SaleID = B.SaleID "
         L"INNER JOIN V_PRODLISTEX C ON A.SaleCode = C.ProdID AND A.SaleItemID = C.ProdItemID "
         L"LEFT JOIN T_Unit D ON A.SaleShowUnitCode = D.UnitID LEFT JOIN T_Customer E ON B.CompanyCode = E.CustCode "
         L"LEFT JOIN T_CustomerPriceSet F ON E.CustCode = F.CompanyCode "
         L"WHERE B.IsSystem = 0 AND B.BillDate >= ?1 AND B.BillDate <= ?2";
    // 1792 is 1024 + 512 + 256, so a line with any of these bits is left out. The line seeded with
    // 512 is therefore in the cost list alone.
    if (!cost) s += L" AND (A.ProdSNOFlag & 1792) = 0";
    // A bill without an extension row stays in, with NULL texts that match no keyword.
    s += L") T LEFT JOIN T_BillExtend EX ON T.BillCode = EX.BillID WHERE 1=1 "
         L"AND (?3 = '' OR T.CompanyName LIKE '%' || ?3 || '%' OR T.CompanyCode LIKE '%' || ?3 || '%') ";
    // By id, product and item must both match, and an empty ?4 makes ?9 meaningless. The other
    // kinds look for the text in the line's name, the product code and the item values.
    if (kind == SaleLinesKind::ById)
        s += L"AND (?4 = '' OR (T.SaleCode = ?4 AND T.SaleItemID = ?9)) ";
    else
        s += L"AND (?4 = '' OR T.ProdName LIKE '%' || ?4 || '%' OR T.ProdCode LIKE '%' || ?4 || '%' "
             L"OR T.SKUVal LIKE '%' || ?4 || '%') ";
    // The two conditions part on a negative amount: it counts as owing in the line lists but not
    // in the cost list.
    s += cost ? L"AND (?6 = 0 OR T.OweAmount > 0) " : L"AND (?6 = 0 OR T.OweAmount <> 0) ";
    s += L"AND (?7 = 0 OR T.CompanyType = ?7) AND (?8 = '' OR T.UserName = ?8) AND (?5 = ''";
    std::vector<const wchar_t*> columns;
    // The cost list does not look for the keyword in product code, item values or name, so "6902"
    // finds nothing there.
    if (cost)
        columns = {L"T.BillCode"};
    else
        columns = {L"T.BillCode", L"T.SKUVal", L"T.ProdCode", L"T.ProdName"};
    for (const wchar_t* c : {L"T.ClientBillCode", L"T.ProdSNO", L"T.Remark", L"T.ItemRemark"}) columns.push_back(c);
    // The list by id does not search the delivery address.
    if (kind != SaleLinesKind::ById) columns.push_back(L"T.SendAddr");
    for (const wchar_t* c : {L"EX.Text1", L"EX.Text2", L"EX.Text3", L"EX.Text4", L"EX.Text5", L"EX.Text6"})
        columns.push_back(c);
    // The bracket opened above starts with the test for an empty keyword, so each column can be
    // added with a leading OR.
    for (const wchar_t* c : columns) s += CString(L" OR ") + c + L" LIKE '%' || ?5 || '%'";
    s += L") ORDER BY T.BillDate DESC, T.BillCode DESC";
    return s;
}

// The statements the engine was asked to run while tracing.
std::vector<std::string> g_saleLinesRun;

// For SQLITE_TRACE_STMT the third argument is the prepared statement. sqlite3_sql gives its text
// with the placeholders still in it, which is what QueryPlan can be given later.
int SaleLinesTrace(unsigned, void*, void* stmt, void*)
{
    if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))) g_saleLinesRun.emplace_back(sql);
    return 0;
}

// The data has a line for each way a sale line can meet the product tables, so a query that treats
// one of them differently from the view returns other rows.
class SaleListLinesTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        // Bills 1 and 2 lie in May, bill 3 in June, and bill 4 is an opening bill with IsSystem 1.
        // Three lines of bill 1 have a match in the view: P1, and P2 with I1 and I2. In bill 2 it
        // is P3 with I3, P4 and P5, plus the P1 line with flag 512 for the cost list. That makes
        // the 6 and 7 rows expected without filters.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,VipTypeName) VALUES "
             L"(1,'K1','张三','zs','138','金卡'),(1,'K2','李四','ls','139','');"
             L"INSERT INTO T_CustomerPriceSet(CompanyCode,CompanySaleType) VALUES ('K2',2);"
             L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('u1','瓶'),('u2','箱');"
             L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName) VALUES ('t1','饮料');"
             L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('s1','颜色','红,蓝',1),('s1','颜色','红',0);"
             // A plain product, an item product, one whose SKUID is '0' but has
             // an item row, an item product without items, one whose unit and
             // type are gone.
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,UnitID,TypeID,SKUID) VALUES "
             L"('P1','6901','绿茶','u1','t1',''),('P2','6902','T恤','u1','t1','s1'),"
             L"('P3','6903','毛巾','u2','t1','0'),('P4','6904','袜子','u1','t1','s1'),"
             L"('P5','6905','雨伞','u7','t9',NULL);"
             L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal) VALUES "
             L"('P2','I1','6902-R','红'),('P2','I2','6902-B','蓝'),('P3','I3','6903-A','大');"
             L"INSERT INTO T_Sale(SaleID,BillCode,ClientBillCode,CompanyCode,CompanyName,DiscountAmount,DiscountRate,Copies,"
             L"GetAmount,OweAmount,BillDate,IsSystem,Remark,SendAddr,UserName) VALUES "
             L"(1,'XSD1','L1','K1','张三',100,0.9,1,60,40,'2024-05-10',0,'加急','东街','店员'),"
             L"(2,'XSD2','','K2','李四',50,1,1,50,0,'2024-05-12',0,'','','老板'),"
             L"(3,'XSD3','','K1','张三',20,1,1,20,0,'2024-06-01',0,'','','店员'),"
             L"(4,'QCXSD1','','K1','张三',80,1,1,0,80,'2024-05-01',1,'','','店员');"
             L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
             L"SaleSearchCode,ProdSNOFlag,ProdSNO,SaleShowUnitCode,SaleCount,SaleShowCount,SalePrice,SaleShowPrice,"
             L"SaleDiscountPrice,SaleAmount,SaleCost,Bonus,Remark) VALUES "
             L"(1,'XSD1','K1','张三','P1','','绿茶','lc','0','','u2',12,1,3,36,3,36,2,1,''),"
             L"(1,'XSD1','K1','张三','P2','I1','T恤','tx','0','SN-9','u1',1,1,50,50,45,45,30,0,'送货'),"
             L"(1,'XSD1','K1','张三','P2','I2','T恤','tx','0','','u1',2,2,50,50,50,100,30,0,''),"
             L"(1,'XSD1','K1','张三','P2','I8','T恤','tx','0','','u1',1,1,50,50,50,50,30,0,''),"
             L"(1,'XSD1','K1','张三','P2','','T恤','tx','0','','u1',1,1,50,50,50,50,30,0,''),"
             L"(1,'XSD1','K1','张三','P9','','已删','ys','0','','u1',1,1,9,9,9,9,5,0,''),"
             L"(2,'XSD2','K2','李四','P3','I3','毛巾','mj','0','','u2',1,1,8,8,8,8,4,0,''),"
             L"(2,'XSD2','K2','李四','P3','','毛巾','mj','0','','u2',1,1,8,8,8,8,4,0,''),"
             L"(2,'XSD2','K2','李四','P4','','袜子','wz','0','','',3,3,5,5,5,15,2,0,''),"
             L"(2,'XSD2','K2','李四','P5','','雨伞','ys','0','','',1,1,30,30,30,30,20,0,''),"
             L"(2,'XSD2','K2','李四','P1','X','绿茶','lc','0','','u1',1,1,3,3,3,3,2,0,''),"
             L"(2,'XSD2','K2','李四','P1','','绿茶','lc','512','','u1',1,1,3,3,3,3,2,0,''),"
             L"(3,'XSD3','K1','张三','P1','','绿茶','lc','0','','u1',1,1,3,3,3,3,2,0,''),"
             L"(4,'QCXSD1','K1','张三','P1','','绿茶','lc','0','','u1',1,1,3,3,3,3,2,0,'');"
             L"INSERT INTO T_BillExtend(BillID,Text1,Text2) VALUES ('XSD1','门店自提','');");
    }
};

TEST_F(SaleListLinesTest, LinesAreTheRowsOfTheProductViewJoin)
{
    // rows is the number the view statement must return. Without it, two empty results would be
    // equal and a filter that finds nothing would go unnoticed.
    struct Case {
        SaleLinesKind kind;
        const wchar_t* cust;
        const wchar_t* prod; // product text, or product id
        const wchar_t* item;
        const wchar_t* key;
        int owe;
        int custKind;
        const wchar_t* user;
        size_t rows;
    } cases[] = {
        // Gone products, gone items, an item id on a plain product and an empty
        // one on a product with items leave no row; the other month, the
        // opening bill and (outside the cost list) a card line neither.
        {SaleLinesKind::ByText, L"", L"", L"", L"", 0, 0, L"", 6},
        {SaleLinesKind::Cost, L"", L"", L"", L"", 0, 0, L"", 7},
        {SaleLinesKind::ById, L"", L"", L"", L"", 0, 0, L"", 6},
        // An item's own code and values, the SKUID '0' product's own code.
        {SaleLinesKind::ByText, L"", L"6902-B", L"", L"", 0, 0, L"", 1},
        {SaleLinesKind::ByText, L"", L"红", L"", L"", 0, 0, L"", 1},
        {SaleLinesKind::ByText, L"", L"6903", L"", L"", 0, 0, L"", 1},
        {SaleLinesKind::ByText, L"", L"6903-A", L"", L"", 0, 0, L"", 0},
        {SaleLinesKind::Cost, L"", L"6902", L"", L"", 0, 0, L"", 2},
        {SaleLinesKind::ById, L"", L"P2", L"I2", L"", 0, 0, L"", 1},
        {SaleLinesKind::ById, L"", L"P3", L"I3", L"", 0, 0, L"", 1},
        {SaleLinesKind::ById, L"", L"P2", L"I8", L"", 0, 0, L"", 0},
        // The keyword over codes, item values, bill texts and extension texts.
        {SaleLinesKind::ByText, L"", L"", L"", L"6902", 0, 0, L"", 2},
        {SaleLinesKind::ByText, L"", L"", L"", L"蓝", 0, 0, L"", 1},
        {SaleLinesKind::ByText, L"", L"", L"", L"6904", 0, 0, L"", 0},
        {SaleLinesKind::ByText, L"", L"", L"", L"自提", 0, 0, L"", 3},
        {SaleLinesKind::ById, L"", L"", L"", L"SN-9", 0, 0, L"", 1},
        {SaleLinesKind::Cost, L"", L"", L"", L"东街", 0, 0, L"", 3},
        {SaleLinesKind::Cost, L"", L"", L"", L"6902", 0, 0, L"", 0},
        // Customer, owing, customer kind and salesperson.
        {SaleLinesKind::ByText, L"李", L"", L"", L"", 0, 0, L"", 3},
        {SaleLinesKind::ByText, L"", L"", L"", L"", 1, 0, L"", 3},
        {SaleLinesKind::Cost, L"", L"", L"", L"", 0, 2, L"", 4},
        {SaleLinesKind::ById, L"", L"", L"", L"", 0, 0, L"老板", 3},
    };
    CCustomerBLL bll;
    for (const Case& c : cases) {
        const CString label = CString(L"kind ") + std::to_wstring(static_cast<int>(c.kind)).c_str() + L" cust " +
                              c.cust + L" prod " + c.prod + L" key " + c.key;
        const CString start = L"2024-05-01", end = L"2024-05-31";
        CppSQLite3Query q;
        // prod is a text for two of the kinds and a product id for ById, which is also the one
        // kind that uses item.
        switch (c.kind) {
        case SaleLinesKind::ByText:
            q = bll.GetSaleItemListQ(start, end, c.cust, c.prod, c.key, c.owe, c.custKind, c.user);
            break;
        case SaleLinesKind::ById:
            q = bll.GetSaleItemListQByID(start, end, c.cust, c.prod, c.item, c.key, c.owe, c.custKind, c.user);
            break;
        case SaleLinesKind::Cost:
            q = bll.GetSaleItemCostListQ(start, end, c.cust, c.prod, c.key, c.owe, c.custKind, c.user);
            break;
        }
        const std::vector<std::wstring> got = AllRowsAsText(q);
        const CString sql = SaleLinesViewSql(c.kind), cust = c.cust, prod = c.prod, key = c.key, user = c.user,
                      item = c.item;
        // The view statement gets the same values in the order of its numbered parameters. ?9
        // occurs in the statement by id alone, so the others are given eight values.
        const std::vector<std::wstring> was = AllRowsAsText(
            c.kind == SaleLinesKind::ById
                ? db().QueryBound(sql, {start, end, cust, prod, key, c.owe, c.custKind, user, item})
                : db().QueryBound(sql, {start, end, cust, prod, key, c.owe, c.custKind, user}));
        // The count checks the seeded data and the view statement; the next line then compares
        // content and order.
        EXPECT_EQ(was.size(), c.rows) << label.ToUtf8();
        EXPECT_EQ(got, was) << label.ToUtf8();
    }
}

TEST_F(SaleListLinesTest, ProductColumnsComeFromTheIndexes)
{
    // With the tables' statistics, the product and item look-ups of a line need
    // not read the product's row.
    Exec(L"ANALYZE");
    // The product's code depends on SKUID: with a real one it is the item's code, otherwise the
    // product's own. P3 with '0' gives 6903 although it has an item row, and P5 with NULL also
    // falls to ELSE, since LENGTH(NULL) > 0 is not true.
    const CString plan = QueryPlan(L"SELECT CASE WHEN LENGTH(P.SKUID) > 0 AND P.SKUID <> '0' THEN IFNULL(I.ProdItemCode,'') "
                                   L"ELSE P.ProdCode END, I.SKUVal, P.UnitID, P.TypeID FROM T_SaleList A "
                                   L"INNER JOIN T_Prod P ON A.SaleCode = P.ProdID "
                                   L"LEFT JOIN T_ProdItem I ON P.ProdID = I.ProdID WHERE A.SaleItemID = IFNULL(I.ProdItemID,'')");
    // COVERING means that SQLite takes all the columns it needs from the index and does not read
    // the table's row.
    EXPECT_NE(plan.Find(L"COVERING INDEX PROD_LISTINDEX"), -1) << plan.ToUtf8();
    EXPECT_NE(plan.Find(L"COVERING INDEX PRODITEM_LISTINDEX"), -1) << plan.ToUtf8();
}

TEST_F(SaleListLinesTest, ABillsCustomerKindAndExtensionAreJoinedBeforeItsLines)
{
    // Looked up once per bill rather than once for each of its lines.
    CCustomerBLL bll;
    const CString start = L"2024-05-01", end = L"2024-05-31";
    // One pass for each of the three queries; the list is cleared so that the last statement
    // belongs to this pass.
    for (int kind = 0; kind < 3; ++kind) {
        g_saleLinesRun.clear();
        // Tracing is on just for the one call, so the statements of the set-up and of QueryPlan
        // are not collected.
        sqlite3_trace_v2(db().m_db.getHandle(), SQLITE_TRACE_STMT, SaleLinesTrace, nullptr);
        if (kind == 0) AllRowsAsText(bll.GetSaleItemListQ(start, end, L"", L"", L"", 0, 0, L""));
        if (kind == 1) AllRowsAsText(bll.GetSaleItemListQByID(start, end, L"", L"P2", L"I1", L"", 0, 0, L""));
        if (kind == 2) AllRowsAsText(bll.GetSaleItemCostListQ(start, end, L"", L"", L"", 0, 0, L""));
        // An empty event mask with a null callback ends the tracing.
        sqlite3_trace_v2(db().m_db.getHandle(), 0, nullptr, nullptr);
        ASSERT_FALSE(g_saleLinesRun.empty());
        // The call may run other statements first; the last one started is taken as the line
        // query.
        const CString plan = QueryPlan(CString(g_saleLinesRun.back().c_str()));
        // SQLite lists the tables of a join from the outermost loop inwards, so an earlier place
        // in the text means a look-up done less often.
        const int lines = plan.Find(L"SEARCH A USING");
        ASSERT_NE(lines, -1) << plan.ToUtf8();
        for (const wchar_t* bill : {L"SEARCH E USING", L"SEARCH F USING", L"SEARCH EX USING"}) {
            // Checked for itself, because a missing table gives -1, which would pass as being
            // before the lines.
            EXPECT_NE(plan.Find(bill), -1) << plan.ToUtf8();
            EXPECT_LT(plan.Find(bill), lines) << plan.ToUtf8();
        }
    }
}

TEST_F(SaleListLinesTest, AnOldDatabaseGetsTheListIndexes)
{
    // The order counts: the list of upgraded indexes is compared element by element.
    const std::vector<CString> indexes = {L"PROD_LISTINDEX", L"PRODITEM_LISTINDEX", L"CUST_CODEINDEX"};
    for (const CString& name : indexes) Exec(CString(L"DROP INDEX ") + name);
    // Opening an old database is imitated by dropping the indexes and creating the tables again,
    // which must report exactly these three.
    EXPECT_EQ(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded, indexes);
    const CString plan = QueryPlan(L"SELECT Tel FROM T_Sale B LEFT JOIN T_Customer E ON B.CompanyCode = E.CustCode");
    EXPECT_NE(plan.Find(L"CUST_CODEINDEX"), -1) << plan.ToUtf8();
    // A second call finds nothing missing, so an up-to-date database reports no upgrade.
    EXPECT_TRUE(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded.empty());
}

} // namespace
} // namespace vel::testing
