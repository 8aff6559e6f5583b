// The sales profit work table: what a sale line becomes in it, the cost it
// is priced at, whose lines a salesperson's fill keeps, and the grouped
// profit report read from it.
#include "DBAdapterFixture.h"
#include "ProfitRows.h"
#include "RptCenterBLL.h"
#include "SqlEscape.h"
#include "Util.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

class ProfitTableTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        AddTeaAndShirt(db());
        db().ExecDML(L"INSERT INTO T_User(ID,UserName) VALUES(11,'小王'),(12,'小李')");
    }
    double Num(const CString& sql) { return std::wcstod(Scalar(sql).GetString(), nullptr); }
    // The profit report's rows of May 2024 by a way of grouping: key, sale, cost, profit.
    static std::vector<std::wstring> ProfitReportRows(const wchar_t* mode, const wchar_t* keyword)
    {
        CppSQLite3Query q = CRptCenterBLL::GetSaleProfitList(L"2024-05-01", L"2024-05-31", mode, keyword);
        std::vector<std::wstring> rows;
        const CString m = mode;
        for (; !q.eof(); q.nextRow()) {
            const CString key = m == L"CUST"   ? CString(q.getStringField(L"CustName"))
                                : m == L"BILL" ? CString(q.getStringField(L"BillCode")) + L" " +
                                                     q.getStringField(L"CustName") + L" " + q.getStringField(L"BillDate")
                                : m == L"PROD" ? CString(q.getStringField(L"ProdCode")) + L" " + q.getStringField(L"ProdName")
                                               : CString(q.getStringField(L"ProdTypeFullName"));
            CString row;
            row.Format(L"%s|%.2f|%.2f|%.2f", key.GetString(), q.getFloatField(L"SaleAmount"),
                       q.getFloatField(L"CostAmount"), q.getFloatField(L"Profit"));
            rows.push_back(row.GetString());
        }
        return rows;
    }
    CString CostOf(const wchar_t* bill)
    {
        CString sql;
        sql.Format(L"SELECT printf('%%.2f',CostPrice) FROM T_SaleProfitData WHERE BillCode='%s'", bill);
        return Scalar(sql);
    }
};

TEST_F(ProfitTableTest, ALineCarriesTheBillDiscountCopiesAndExtension)
{
    AddSale(db(), {L"X1", L"2024-05-03", L"顾客甲", L"P1", L"", 3, 50, 100, 0.9, 2, 4, 1});
    db().ExecDML(L"INSERT INTO T_BillExtend(BillID,CurName,ExRate,PaymentTime,Text1,Num2) "
                 L"VALUES('X1','美元',6.5,15,'批A',7.5)");
    AddSale(db(), {L"X2", L"2024-05-04", L"顾客乙", L"P2", L"", 1, 20, 20});
    // Outside the period, and a system line: neither enters the table.
    AddSale(db(), {L"X3", L"2024-06-01", L"顾客乙", L"P2", L"", 1, 20, 20});
    AddSale(db(), {L"X4", L"2024-05-05", L"顾客乙", L"P2", L"", 1, 20, 20, 1, 1, 0, 0, 1, 1});

    ASSERT_EQ(1, CRptCenterBLL::FillSaleProfitData(L"2024-05-01", L"2024-05-31", L""));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_SaleProfitData"));
    EXPECT_EQ(CString(L"6.00|180.00|45.00|绿茶|A01|个|食品->饮料|美元|15|批A||7.50|0.00"),
              Scalar(L"SELECT printf('%.2f|%.2f|%.2f|',ProdCount,SaleAmount,SalePrice)||ProdName||'|'||ProdCode||'|'"
                     L"||UnitName||'|'||ProdTypeFullName||'|'||CurName||'|'||PaymentTime||'|'||Text1||'|'||Text2||'|'"
                     L"||printf('%.2f|%.2f',Num2,Num3) FROM T_SaleProfitData WHERE BillCode='X1'"));
    // No extension row: empty texts and zeros.
    EXPECT_EQ(CString(L"||0.00"), Scalar(L"SELECT CurName||'|'||Text1||'|'||printf('%.2f',Num1) FROM "
                                         L"T_SaleProfitData WHERE BillCode='X2'"));
}

TEST_F(ProfitTableTest, EachLineIsPricedAtTheCostThatAppliedOnItsDate)
{
    AddCost(db(), L"P1", L"", L"2024-05-10", 6);
    AddCost(db(), L"P1", L"", L"2024-05-20", 7);
    AddCost(db(), L"P1", L"", L"2024-05-20", 8); // same date, later change
    AddCost(db(), L"P1", L"I9", L"2024-05-01", 99); // another item of the product
    // A change without a price tells nothing: the first change after it answers.
    Exec(L"INSERT INTO T_ProdCost(ChangeDate,ProdID,ProdItemID,Price) VALUES ('2024-05-05','P9','',NULL)");
    AddCost(db(), L"P9", L"", L"2024-05-25", 4);
    struct Case {
        const wchar_t* bill;
        const wchar_t* date;
        const wchar_t* prod;
        const wchar_t* cost;
    } cases[] = {
        {L"B1", L"2024-05-02", L"P1", L"6.00"}, // before the first change: the first change
        {L"B2", L"2024-05-10", L"P1", L"6.00"}, // on the day of a change
        {L"B3", L"2024-05-15", L"P1", L"6.00"},
        {L"B4", L"2024-05-20", L"P1", L"8.00"}, // two changes that day: the later one
        {L"B5", L"2024-05-30", L"P1", L"8.00"},
        {L"B6", L"2024-05-30", L"P2", L"0.00"}, // no cost history
        {L"B7", L"2024-05-12", L"P9", L"4.00"}, // the change before has no price
    };
    for (const Case& c : cases) AddSale(db(), {c.bill, c.date, L"顾客甲", c.prod, L"", 1, 10, 10, 1, 1, 3, 0.5});

    for (const wchar_t* setting : {L"0", L""}) {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", setting);
        ASSERT_EQ(1, CRptCenterBLL::FillSaleProfitData(L"2024-05-01", L"2024-05-31", L""));
        for (const Case& c : cases) {
            EXPECT_EQ(CString(c.cost), CostOf(c.bill)) << c.bill;
            CString one;
            one.Format(L"%.2f", CRptCenterBLL::GetCostPriceAtDate(c.prod, L"", c.date));
            EXPECT_EQ(CString(c.cost), one) << c.bill;
        }
    }
    // Costs entered at sale time: the line's cost and commission stand.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"1");
    ASSERT_EQ(1, CRptCenterBLL::FillSaleProfitData(L"2024-05-01", L"2024-05-31", L""));
    for (const Case& c : cases) EXPECT_EQ(CString(L"3.50"), CostOf(c.bill)) << c.bill;
}

// Changes without a price or a date, a sale time on a change's day, and
// products whose id and item run together: the fill prices each line as
// the one-statement look-up does, and the report sums those costs.
TEST_F(ProfitTableTest, TheFillPricesAsTheCostStatementDoes)
{
    Exec(L"INSERT INTO T_ProdCost(ID,ChangeDate,ProdID,ProdItemID,Price) VALUES"
         L"(1,'2024-05-10','P1','',6),(2,'2024-05-20','P1','',NULL),(3,'2024-05-25','P1','',9),"
         L"(4,'2024-05-25','P1','',NULL),(5,'2024-05-05','P2','I1',4),(6,NULL,'P2','I1',100),"
         L"(7,'2024-05-01','P12','',50),(8,'2024-05-15','P3','',NULL)");
    const struct {
        const wchar_t* bill;
        const wchar_t* date;
        const wchar_t* prod;
        const wchar_t* item;
        const wchar_t* cost;
    } cases[] = {
        {L"N1", L"2024-05-12", L"P1", L"", L"6.00"},
        {L"N2", L"2024-05-21", L"P1", L"", L"9.00"},          // the change before has no price: the next one
        {L"N3", L"2024-05-20 10:30:00", L"P1", L"", L"9.00"}, // later that day than the priceless change
        {L"N4", L"2024-05-26", L"P1", L"", L"0.00"},          // the day's last change has no price, none after
        {L"N5", L"2024-05-01", L"P2", L"I1", L"4.00"},        // a change without a date never counts
        {L"N6", L"2024-05-09", L"P1", L"2", L"0.00"},         // not P12's history
        {L"N7", L"2024-05-16", L"P3", L"", L"0.00"},
        {L"N8", L"2024-05-02", L"P12", L"", L"50.00"},
    };
    for (const auto& c : cases) AddSale(db(), {c.bill, c.date, L"顾客甲", c.prod, c.item, 1, 10, 10, 1, 1, 3, 0.5});
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0");

    ASSERT_EQ(1, CRptCenterBLL::FillSaleProfitData(L"2024-05-01", L"2024-05-31", L""));
    for (const auto& c : cases) EXPECT_EQ(CString(c.cost), CostOf(c.bill)) << c.bill;
    const CString filled = Scalar(L"SELECT group_concat(CostPrice,'|') FROM (SELECT CostPrice FROM T_SaleProfitData "
                                  L"ORDER BY BillCode)");
    Exec(CRptCenterBLL::SaleProfitCostSql());
    EXPECT_EQ(filled, Scalar(L"SELECT group_concat(CostPrice,'|') FROM (SELECT CostPrice FROM T_SaleProfitData "
                             L"ORDER BY BillCode)"));

    CppSQLite3Query q = CRptCenterBLL::GetSaleProfitList(L"2024-05-01", L"2024-05-31", L"CUST", L"");
    ASSERT_FALSE(q.eof());
    EXPECT_DOUBLE_EQ(78, q.getFloatField(L"CostAmount"));
    EXPECT_DOUBLE_EQ(2, q.getFloatField(L"Profit"));
}

// A report asked for while another one's rows are still being read (its
// summed rows are rewritten meanwhile) gives the same rows to both.
TEST_F(ProfitTableTest, AReportWhileAnotherIsReadGivesTheSameRows)
{
    AddCost(db(), L"P1", L"", L"2024-01-01", 6);
    AddCost(db(), L"P2", L"", L"2024-05-04", 30);
    AddSale(db(), {L"K1", L"2024-05-03", L"顾客甲", L"P1", L"", 3, 10, 30});
    AddSale(db(), {L"K2", L"2024-05-03", L"顾客乙", L"P2", L"", 1, 50, 50});
    AddSale(db(), {L"K3", L"2024-05-05", L"顾客乙", L"P2", L"", 2, 50, 100});
    auto rows = [](CppSQLite3Query& q) {
        std::vector<std::wstring> out;
        for (; !q.eof(); q.nextRow()) {
            CString row;
            row.Format(L"%s|%.2f|%.2f|%.2f", q.getStringField(L"BillCode"), q.getFloatField(L"SaleAmount"),
                       q.getFloatField(L"CostAmount"), q.getFloatField(L"Profit"));
            out.push_back(row.GetString());
        }
        return out;
    };
    const std::vector<std::wstring> expected = {L"K3|100.00|60.00|40.00", L"K2|50.00|30.00|20.00",
                                                L"K1|30.00|18.00|12.00"};
    CppSQLite3Query first = CRptCenterBLL::GetSaleProfitList(L"2024-05-01", L"2024-05-31", L"BILL", L"");
    ASSERT_FALSE(first.eof());
    CppSQLite3Query second = CRptCenterBLL::GetSaleProfitList(L"2024-05-01", L"2024-05-31", L"BILL", L"");
    EXPECT_EQ(expected, rows(second));
    EXPECT_EQ(expected, rows(first));
}

// A product the shop no longer lists still has its sales counted, with
// empty product columns, in the profit report and the product commission.
TEST_F(ProfitTableTest, ProductsTheShopNoLongerListsKeepTheirRows)
{
    AddCost(db(), L"P1", L"", L"2024-01-01", 6);
    AddSale(db(), {L"K1", L"2024-05-03", L"顾客甲", L"P1", L"", 3, 10, 30, 1, 1, 0, 0, 11});
    AddSale(db(), {L"K2", L"2024-05-04", L"顾客乙", L"P9", L"", 2, 20, 40, 1, 1, 0, 0, 11});
    const struct {
        const wchar_t* mode;
        std::vector<std::wstring> rows;
    } cases[] = {
        {L"PROD", {L"P9||40.00|0.00|40.00", L"P1|A01|30.00|18.00|12.00"}},
        {L"PRODTYPE", {L"||40.00|0.00|40.00", L"|食品->饮料|30.00|18.00|12.00"}},
    };
    for (const auto& c : cases) {
        CppSQLite3Query q = CRptCenterBLL::GetSaleProfitList(L"2024-05-01", L"2024-05-31", c.mode, L"");
        std::vector<std::wstring> rows;
        for (; !q.eof(); q.nextRow()) {
            CString row;
            row.Format(L"%s|%s|%.2f|%.2f|%.2f", q.getStringField(L"ProdID", L""),
                       CString(c.mode) == L"PROD" ? q.getStringField(L"ProdCode", L"")
                                                 : q.getStringField(L"ProdTypeFullName", L""),
                       q.getFloatField(L"SaleAmount"), q.getFloatField(L"CostAmount"), q.getFloatField(L"Profit"));
            rows.push_back(row.GetString());
        }
        EXPECT_EQ(c.rows, rows) << c.mode;
    }
    CppSQLite3Query q = CRptCenterBLL::GetEmpProdPerformList(L"2024-05-01", L"2024-05-31", L"小王");
    std::vector<std::wstring> rows;
    for (; !q.eof(); q.nextRow()) {
        CString row;
        row.Format(L"%s|%s|%s|%.2f", q.getStringField(L"UserName", L""), q.getStringField(L"ProdName", L""),
                   q.getStringField(L"ProdCode", L""), q.getFloatField(L"Amount"));
        rows.push_back(row.GetString());
    }
    EXPECT_EQ((std::vector<std::wstring>{L"小王|||40.00", L"小王|绿茶|A01|30.00"}), rows);
}

// The work table's rows as one statement joins them: the lines of the
// period with their bill (a line whose bill is gone has no row), the
// product view, the category and the bill's extension rows.
CString JoinedFillSql(const wchar_t* user, const wchar_t* cost)
{
    CString columns, values, one;
    for (const wchar_t* kind : {L"Text", L"Num"})
        for (int i = 1; i <= 20; ++i) {
            one.Format(L",%s%d", kind, i);
            columns += one;
            one.Format(L",IFNULL(EXT.%s%d,'%s')", kind, i, CString(kind) == L"Num" ? L"0" : L"");
            values += one;
        }
    CString filter = L" 1=1 ";
    if (*user) filter.Format(L" C.UserID IN (SELECT ID FROM T_User WHERE UserName='%s') ", SqlEscape(user).GetString());
    CString sql;
    sql.Format(
        L"INSERT INTO T_SaleProfitData(BillDate,BillCode,CustName,ProdID,ProdItemID,ProdCode,ProdName,SKUVal,"
        L"ProdCount,UnitName,SalePrice,SaleAmount,CostPrice,ProdTypeID,ProdTypeName,ProdTypeFullName,CurName,ExRate,"
        L"PaymentTime%s) SELECT A.SaleDate,A.SaleBillCode,A.CompanyName,A.SaleCode,A.SaleItemID,B.ProdCode,"
        L"A.SaleContent,B.SKUVal,A.SaleCount*A.Copies,B.UnitName,A.SaleDiscountPrice*C.DiscountRate,"
        L"A.SaleAmount*C.DiscountRate*A.Copies,%s,B.TypeID,P.ProdTypeName,P.Remark,"
        L"IFNULL(EXT.CurName,''),IFNULL(EXT.ExRate,''),IFNULL(EXT.PaymentTime,'')%s"
        L" FROM T_SaleList AS A JOIN T_Sale AS C ON A.SaleBillCode = C.BillCode"
        L" LEFT JOIN V_PRODLISTEX AS B ON A.SaleCode=B.ProdID AND A.SaleItemID=B.ProdItemID"
        L" LEFT JOIN T_ProdType AS P ON B.TypeID = P.ProdTypeID"
        L" LEFT JOIN T_BillExtend AS EXT ON C.BillCode=EXT.BillID"
        L" WHERE %s AND A.SaleDate>='2024-05-01' AND A.SaleDate<'2024-06-01' AND A.IsSystem =0",
        columns.GetString(), cost, values.GetString(), filter.GetString());
    return sql;
}

// Every column but the id, as its kind and exact value (a real's bits), in
// the order of the ids.
std::vector<std::string> ExactRows(sqlite3* db)
{
    std::vector<std::string> rows;
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT * FROM T_SaleProfitData ORDER BY ID", -1, &s, nullptr));
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::string row;
        for (int c = 1; c < sqlite3_column_count(s); ++c) {
            const int type = sqlite3_column_type(s, c);
            row += "|" + std::to_string(type) + ":";
            if (type == SQLITE_INTEGER) {
                row += std::to_string(sqlite3_column_int64(s, c));
            } else if (type == SQLITE_FLOAT) {
                const double d = sqlite3_column_double(s, c);
                uint64_t bits = 0;
                std::memcpy(&bits, &d, sizeof bits);
                row += std::to_string(d) + "#" + std::to_string(bits);
            } else if (type != SQLITE_NULL) {
                const void* p = type == SQLITE_BLOB ? sqlite3_column_blob(s, c) : sqlite3_column_text(s, c);
                row.append(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s, c)));
            }
        }
        rows.push_back(row);
    }
    sqlite3_finalize(s);
    return rows;
}

// The fill writes, value for value and in order, what the joined statement
// writes: none for lines without bill or with a blob for a bill code; lines without product
// or item, a product whose id and item run together as another's, an
// item's own code, a category with two rows, a bill with two extension
// rows (odd numbers among them) and bills with none, texts with quotes,
// awkward discounts, each cost setting and salesperson.
TEST_F(ProfitTableTest, TheFillWritesTheJoinedStatementsRows)
{
    AddType(db(), L"T3", L"杂货", L"杂货");
    AddType(db(), L"T3", L"杂货二", L"杂货->二");
    AddProduct(db(), L"0042", L"C42a", L"零零四二", L"T3");
    AddProduct(db(), L"42", L"C42b", L"四二");
    AddProduct(db(), L"Q1", L"Q01", L"Q一", L"T2");
    Exec(L"UPDATE T_Prod SET SKUID='S1' WHERE ProdID IN ('P2','Q1')");
    Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal) VALUES('P2','I1','B01-1','红'),"
         L"('Q1','2','Q01-2','大')");
    Exec(L"INSERT INTO T_User(ID,UserName) VALUES(13,'O''Neil')");
    AddCost(db(), L"P1", L"", L"2024-05-04", 6);
    AddCost(db(), L"P1", L"", L"2024-05-04", 8);
    AddCost(db(), L"P2", L"I1", L"2024-05-10", 25.5);
    AddSale(db(), {L"K1", L"2024-05-01", L"顾客甲", L"P1", L"", 3, 10, 30, 0.9, 2, 4, 1, 11});
    AddSale(db(), {L"K1", L"2024-05-01", L"顾客甲", L"0042", L"", 1, 20.1, 20.1, 0.9, 2, 0, 0, 11});
    AddSale(db(), {L"K2", L"2024-05-04", L"O'Neil", L"P2", L"I1", 2.5, 10.1, 25.25, 1.0 / 3, 1, 1.5, 0, 13});
    AddSale(db(), {L"K2", L"2024-05-04", L"O'Neil", L"Q12", L"", 1, 7, 7, 1.0 / 3, 1, 0, 0, 13});
    AddSale(db(), {L"K2", L"2024-05-04", L"O'Neil", L"Q1", L"2", 1, 7, 7, 1.0 / 3, 1, 0, 0, 13});
    AddSale(db(), {L"K3", L"2024-05-05", L"顾客乙", L"P1", L"", 1, 45, 45, 0.95, 1, 2, 0, 11});
    AddSale(db(), {L"K3", L"2024-05-05", L"顾客乙", L"42", L"", 4, 5, 20, 0.95, 1, 0, 0, 11});
    AddSale(db(), {L"K4", L"2024-05-06", L"顾客丙", L"P9", L"", 2, 10, 20, 1, 1, 0, 0, 12});
    AddSale(db(), {L"K4", L"2024-05-31 10:00:00", L"顾客丙", L"P1", L"", 1, 10, 10, 1, 1, 0, 0, 12});
    AddSale(db(), {L"K5", L"2024-05-06", L"顾客丁", L"P1", L"", 1, 10, 10, 1, 1, 0, 0, 11, 1});
    AddSale(db(), {L"K6", L"2024-06-01", L"顾客丁", L"P1", L"", 1, 10, 10, 1, 1, 0, 0, 11});
    Exec(L"INSERT INTO T_SaleList(SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,SaleDate,"
         L"SaleCount,SaleAmount,SaleDiscountPrice,Copies,IsSystem) VALUES"
         L"('GONE','x','顾客戊','P1','','绿茶','2024-05-07',1,10,10,1,0),"
         L"(CAST('K1' AS BLOB),'x','顾客甲','P1','','绿茶','2024-05-07',1,10,10,1,0),"
         L"('K3','x','顾客乙','P2',NULL,'衬衫','2024-05-02',1,12.25,12.25,1,0),"
         L"('K3','x','顾客乙','P1','','绿茶','2024-05-31',2,10,10,3,0)");
    Exec(L"INSERT INTO T_BillExtend(BillID,CurName,ExRate,PaymentTime,Text1,Text20,Num1,Num20) VALUES"
         L"('K3','美元',6.5,15,'批A','z',7.5,'3'),('K3','欧元',NULL,NULL,NULL,'',NULL,'x'),"
         L"('K4',NULL,NULL,NULL,'t',NULL,NULL,NULL),('GONE','镑',1,1,'g','g',1,1)");

    sqlite3* h = db().m_db.getHandle();
    const struct {
        const wchar_t* setting;
        const wchar_t* cost;
    } settings[] = {{L"0", L"vel_cost_at(A.SaleCode,A.SaleItemID,A.SaleDate)"}, {L"1", L"(A.SaleCost + A.Bonus)"}};
    const struct {
        const wchar_t* user;
        size_t rows;
    } users[] = {{L"", 18}, {L"小王", 13}, {L"O'Neil", 3}, {L"无此人", 0}};
    // The joined tables read on the fill's own connection, or on another
    // while the last fill is deleted.
    for (const char* readers : {"1", "2"})
        for (const auto& setting : settings)
            for (const auto& user : users) {
                ::setenv("VEL_REPORT_READERS", readers, 1);
                CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", setting.setting);
                ASSERT_EQ(1, CRptCenterBLL::FillSaleProfitData(L"2024-05-01", L"2024-05-31", user.user));
                ::unsetenv("VEL_REPORT_READERS");
                const std::vector<std::string> filled = ExactRows(h);
                Exec(L"DELETE FROM T_SaleProfitData");
                Exec(JoinedFillSql(user.user, setting.cost));
                EXPECT_EQ(ExactRows(h), filled) << readers << " " << setting.setting << " " << CString(user.user);
                EXPECT_EQ(user.rows, filled.size()) << readers << " " << setting.setting << " " << CString(user.user);
            }
}

// A fill asked for again keeps the rows it wrote (their ids stay) while
// nothing changed; after any change that reaches its rows, made by this
// connection or committed by another, it writes what a fill made anew writes.
TEST_F(ProfitTableTest, AFillAskedForAgainKeepsItsRowsOnlyWhileNothingChanged)
{
    AddType(db(), L"T3", L"杂货", L"杂货");
    AddCost(db(), L"P1", L"", L"2024-05-02", 6);
    AddSale(db(), {L"K1", L"2024-05-03", L"顾客甲", L"P1", L"", 3, 10, 30, 0.9, 2, 4, 1, 11});
    AddSale(db(), {L"K2", L"2024-05-04", L"顾客乙", L"P2", L"", 1, 50, 50, 1, 1, 20, 0, 12});
    Exec(L"INSERT INTO T_BillExtend(BillID,CurName,Text1) VALUES('K1','美元','批A')");
    // A return, a bill without discount rate, a member card sold and a
    // line whose bill is gone.
    AddSale(db(), {L"R1", L"2024-05-06", L"顾客甲", L"P1", L"", -1, 10, -10, 1, 1, 6});
    AddSale(db(), {L"N1", L"2024-05-07", L"顾客丙", L"P2", L"", 1, 40, 40, 1, 1, 20});
    Exec(L"UPDATE T_Sale SET DiscountRate=NULL WHERE BillCode='N1'");
    Exec(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,Status)"
         L" VALUES('V1','C01','次卡','','T1','111','',256,'1')");
    AddSale(db(), {L"M1", L"2024-05-08", L"顾客乙", L"V1", L"", 1, 100, 100});
    Exec(L"INSERT INTO T_SaleList(SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,SaleDate,"
         L"SaleCount,SaleAmount,SaleDiscountPrice,Copies,IsSystem) VALUES('GONE','x','顾客戊','P1','','绿茶',"
         L"'2024-05-09',1,10,10,1,0)");
    sqlite3* h = db().m_db.getHandle();
    const std::string file = sqlite3_db_filename(h, "main");
    ASSERT_FALSE(file.empty());
    auto fill = [&](const wchar_t* end = L"2024-05-31", const wchar_t* user = L"") {
        EXPECT_EQ(1, CRptCenterBLL::FillSaleProfitData(L"2024-05-01", end, user));
        return ExactRows(h);
    };
    // The first fill writes what the one joined statement writes: each kind
    // of line once, the one without its bill not at all.
    {
        const std::vector<std::string> filled = fill();
        EXPECT_EQ(5u, filled.size());
        Exec(L"DELETE FROM T_SaleProfitData");
        Exec(JoinedFillSql(L"", L"vel_cost_at(A.SaleCode,A.SaleItemID,A.SaleDate)"));
        EXPECT_EQ(ExactRows(h), filled);
    }
    const CString ids = L"SELECT group_concat(ID) FROM T_SaleProfitData";
    // Committed by another connection to the shop's file.
    auto elsewhere = [&](const char* sql) {
        sqlite3* other = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &other));
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(other, sql, nullptr, nullptr, nullptr)) << sqlite3_errmsg(other);
        sqlite3_close(other);
    };
    const struct {
        const char* what;
        std::function<void()> change;
        const wchar_t* end = L"2024-05-31";
        const wchar_t* user = L"";
        bool sameRows = false; // a fill made anew writes the rows the table had
    } cases[] = {
        {"a line added", [&] { AddSale(db(), {L"K3", L"2024-05-05", L"顾客丙", L"P2", L"", 2, 50, 100}); }},
        {"a bill's discount", [&] { Exec(L"UPDATE T_Sale SET DiscountRate=0.5 WHERE BillCode='K2'"); }},
        {"a product's code", [&] { Exec(L"UPDATE T_Prod SET ProdCode='A02' WHERE ProdID='P1'"); }},
        {"a category's name", [&] { Exec(L"UPDATE T_ProdType SET ProdTypeName='茶' WHERE ProdTypeID='T1'"); }},
        {"a bill's extension", [&] { Exec(L"UPDATE T_BillExtend SET Text1='批B' WHERE BillID='K1'"); }},
        {"a cost change", [&] { AddCost(db(), L"P1", L"", L"2024-05-03", 7); }},
        {"the cost setting", [&] { CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"1"); }},
        {"a line changed elsewhere", [&] { elsewhere("UPDATE T_SaleList SET SaleAmount=31 WHERE SaleBillCode='K1'"); }},
        {"a bill gone elsewhere", [&] { elsewhere("DELETE FROM T_Sale WHERE BillCode='K2'"); }},
        {"the work table's rows", [&] { Exec(L"DELETE FROM T_SaleProfitData WHERE BillCode='K1'"); }, L"2024-05-31",
         L"", true},
        // Last: the cases before all ask for the same fill.
        {"another range", [] {}, L"2024-05-03"},
        {"another salesperson", [] {}, L"2024-05-31", L"小李"},
    };
    std::vector<std::string> last = fill();
    const wchar_t *lastEnd = L"2024-05-31", *lastUser = L"";
    for (const auto& c : cases) {
        // The rows as they stand, kept when the same fill is asked for again.
        const CString before = Scalar(ids);
        EXPECT_EQ(last, fill(lastEnd, lastUser)) << c.what;
        EXPECT_EQ(before, Scalar(ids)) << c.what;
        c.change();
        const std::vector<std::string> filled = fill(c.end, c.user);
        if (!c.sameRows) EXPECT_NE(last, filled) << c.what;
        // What a fill made anew writes.
        Exec(L"DELETE FROM T_SaleProfitData");
        last = fill(c.end, c.user);
        lastEnd = c.end;
        lastUser = c.user;
        EXPECT_EQ(last, filled) << c.what;
    }
}

TEST_F(ProfitTableTest, TheCostLookUpIsServedByTheCostIndex)
{
    const CString plan = QueryPlan(CRptCenterBLL::SaleProfitCostSql());
    EXPECT_NE(-1, plan.Find(L"PROD_COST_BASISINDEX (ProdID=? AND ProdItemID=? AND ChangeDate<?)")) << plan.ToUtf8();
    EXPECT_NE(-1, plan.Find(L"PROD_COST_BASISINDEX (ProdID=? AND ProdItemID=? AND ChangeDate>?)")) << plan.ToUtf8();
    EXPECT_EQ(-1, plan.Find(L"SCAN C")) << plan.ToUtf8();
}

TEST_F(ProfitTableTest, ASalespersonsFillKeepsTheLinesOfTheirBills)
{
    AddSale(db(), {L"W1", L"2024-05-03", L"顾客甲", L"P1", L"", 1, 10, 10, 1, 1, 0, 0, 11});
    AddSale(db(), {L"W2", L"2024-05-04", L"顾客甲", L"P2", L"", 2, 10, 20, 1, 1, 0, 0, 12});
    AddSale(db(), {L"W3", L"2024-05-05", L"顾客乙", L"P2", L"", 3, 10, 30, 1, 1, 0, 0, 11});
    const struct {
        const wchar_t* user;
        const wchar_t* bills;
    } cases[] = {{L"小王", L"W1,W3"}, {L"小李", L"W2"}, {L"", L"W1,W2,W3"}, {L"无此人", L""}, {L"O'Neil", L""}};
    for (const auto& c : cases) {
        ASSERT_EQ(1, CRptCenterBLL::FillSaleProfitData(L"2024-05-01", L"2024-05-31", c.user)) << c.user;
        EXPECT_EQ(CString(c.bills),
                  Scalar(L"SELECT IFNULL(group_concat(BillCode),'') FROM (SELECT BillCode FROM T_SaleProfitData "
                         L"ORDER BY BillCode)"))
            << c.user;
    }
}

TEST_F(ProfitTableTest, AFailingFillIsLoggedAndLeavesNothingBehind)
{
    AddSale(db(), {L"F1", L"2024-05-03", L"顾客甲", L"P1", L"", 1, 10, 10});
    ASSERT_EQ(1, CRptCenterBLL::FillSaleProfitData(L"2024-05-01", L"2024-05-31", L""));
    Exec(L"DROP TABLE T_ProdCost");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0");
    EXPECT_EQ(0, CRptCenterBLL::FillSaleProfitData(L"2024-05-01", L"2024-05-31", L""));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleProfitData"));
    EXPECT_NE(std::wstring::npos, LogText().find(L"sql=UPDATE T_SaleProfitData SET CostPrice")) << LogText();
    EXPECT_NE(std::wstring::npos, LogText().find(L";err:")) << LogText();
}

// The last fill's rows go without their pages being wiped (they copy lines
// the shop keeps anyway); the connection's own wiping is back after, for
// the sale fill and the purchase fill alike.
TEST_F(ProfitTableTest, EmptyingTheLastFillLeavesTheConnectionsSecureDeleteAsItWas)
{
    AddSale(db(), {L"S1", L"2024-05-03", L"顾客甲", L"P1", L"", 1, 10, 10});
    AddSale(db(), {L"S2", L"2024-05-04", L"顾客乙", L"P2", L"", 2, 20, 40});
    for (const wchar_t* setting : {L"1", L"0"}) {
        Exec(CString(L"PRAGMA main.secure_delete=") + setting);
        ASSERT_EQ(1, CRptCenterBLL::FillSaleProfitData(L"2024-05-01", L"2024-05-31", L""));
        ASSERT_EQ(1, CRptCenterBLL::FillSaleProfitData(L"2024-05-01", L"2024-05-03", L""));
        EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SaleProfitData")) << setting;
        EXPECT_EQ(CString(setting), Scalar(L"PRAGMA main.secure_delete")) << setting;
        ASSERT_EQ(1, CRptCenterBLL::FillPurchaseProfitData(L"2024-05-01", L"2024-05-31"));
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleProfitData WHERE BillCode IN ('S1','S2')")) << setting;
        EXPECT_EQ(CString(setting), Scalar(L"PRAGMA main.secure_delete")) << setting;
    }
}

TEST_F(ProfitTableTest, TheProfitReportGroupsEachWayAndFiltersByKeyword)
{
    AddCost(db(), L"P1", L"", L"2024-01-01", 6);
    AddCost(db(), L"P2", L"", L"2024-01-01", 30);
    AddSale(db(), {L"K1", L"2024-05-03", L"顾客甲", L"P1", L"", 3, 10, 30});
    AddSale(db(), {L"K1", L"2024-05-03", L"顾客甲", L"P2", L"", 1, 50, 50});
    AddSale(db(), {L"K2", L"2024-05-04", L"顾客乙", L"P1", L"", 5, 10, 50});
    // Given away: no sale amount, cost only.
    AddSale(db(), {L"K3", L"2024-05-05", L"赠送户", L"P2", L"", 1, 0, 0});
    const struct {
        const wchar_t* mode;
        const wchar_t* keyword;
        std::vector<std::wstring> rows;
    } cases[] = {
        {L"CUST", L"", {L"顾客甲|80.00|48.00|32.00", L"顾客乙|50.00|30.00|20.00", L"赠送户|0.00|30.00|-30.00"}},
        {L"CUST", L"乙", {L"顾客乙|50.00|30.00|20.00"}},
        {L"BILL", L"K2", {L"K2 顾客乙 2024-05-04|50.00|30.00|20.00"}},
        {L"PROD", L"", {L"A01 绿茶|80.00|48.00|32.00", L"B01 衬衫|50.00|60.00|-10.00"}},
        {L"PROD", L"衬", {L"B01 衬衫|50.00|60.00|-10.00"}},
        {L"PRODTYPE", L"食品", {L"食品->饮料|80.00|48.00|32.00"}},
        {L"PRODTYPE", L"x'y", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rows, ProfitReportRows(c.mode, c.keyword)) << c.mode << " " << c.keyword;
}

// A member card sold is money taken in advance: the goods later paid from it
// are the sale with their cost. Counting the card too would show its whole
// price again as profit, so no way of grouping holds a card line.
TEST_F(ProfitTableTest, MemberCardsSoldAreNeitherSaleNorProfit)
{
    AddCost(db(), L"P1", L"", L"2024-01-01", 6);
    db().ExecDML(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,Status) VALUES"
                 L"('K1','C01','次卡','','T1','111','',256,'1'),('K2','C02','期限卡','','T1','111','',512,'1'),"
                 L"('K3','C03','储值卡','','T1','111','',1024,'1')");
    AddSale(db(), {L"V1", L"2024-05-03", L"顾客甲", L"K3", L"", 1, 100, 100});
    AddSale(db(), {L"V1", L"2024-05-03", L"顾客甲", L"K1", L"", 1, 50, 50});
    AddSale(db(), {L"V2", L"2024-05-04", L"顾客乙", L"K2", L"", 1, 80, 80});
    // The tea paid from the card.
    AddSale(db(), {L"V3", L"2024-05-05", L"顾客甲", L"P1", L"", 10, 10, 100});
    const struct {
        const wchar_t* mode;
        std::vector<std::wstring> rows;
    } cases[] = {
        {L"CUST", {L"顾客甲|100.00|60.00|40.00"}},
        {L"BILL", {L"V3 顾客甲 2024-05-05|100.00|60.00|40.00"}},
        {L"PROD", {L"A01 绿茶|100.00|60.00|40.00"}},
        {L"PRODTYPE", {L"食品->饮料|100.00|60.00|40.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(c.rows, ProfitReportRows(c.mode, L""));
        std::vector<std::wstring> shown;
        for (const CRptCenterBLL::SaleProfitRow& r :
             CRptCenterBLL::GetSaleProfitRows(L"2024-05-01", L"2024-05-31", c.mode, L"")) {
            CString row;
            row.Format(L"%.2f|%.2f|%.2f", r.sale, r.cost, r.profit);
            shown.push_back(row.GetString());
        }
        EXPECT_EQ(std::vector<std::wstring>(c.rows.size(), L"100.00|60.00|40.00"), shown);
    }
}

// The rows the page shows, made in memory, are the report statement's rows
// in its order, down to the cases a sum in memory could get wrong: ids of
// digits that differ only in leading zeros, a product the view lists twice
// (its category has two rows), one it no longer lists, a line without its
// bill or item, two cost changes on one date, equal amounts, and keywords
// with LIKE's wildcard and case.
// GetSaleProfitRows against the statement's rows, in the same order, to the
// last bit; the number of rows compared.
int ExpectStatementsRows(const wchar_t* begin, const wchar_t* end, const wchar_t* mode, const wchar_t* keyword)
{
    const std::vector<CRptCenterBLL::SaleProfitRow> rows = CRptCenterBLL::GetSaleProfitRows(begin, end, mode, keyword);
    CppSQLite3Query q = CRptCenterBLL::GetSaleProfitList(begin, end, mode, keyword);
    size_t n = 0;
    for (; !q.eof(); q.nextRow(), ++n) {
        EXPECT_LT(n, rows.size()) << mode << " " << keyword;
        if (n >= rows.size()) break;
        const CRptCenterBLL::SaleProfitRow& r = rows[n];
        auto text = [&](const wchar_t* f) { return CString(q.getStringField(f, L"")).ToUtf8(); };
        EXPECT_EQ(text(L"BillDate"), r.Text(CRptCenterBLL::SaleProfitRow::BillDate));
        EXPECT_EQ(text(L"BillCode"), r.Text(CRptCenterBLL::SaleProfitRow::BillCode));
        EXPECT_EQ(text(L"CustName"), r.Text(CRptCenterBLL::SaleProfitRow::CustName));
        EXPECT_EQ(text(L"ProdName"), r.Text(CRptCenterBLL::SaleProfitRow::ProdName)) << mode << " row " << n;
        EXPECT_EQ(text(L"ProdCode"), r.Text(CRptCenterBLL::SaleProfitRow::ProdCode)) << mode << " row " << n;
        EXPECT_EQ(text(L"SKUVal"), r.Text(CRptCenterBLL::SaleProfitRow::SKUVal));
        EXPECT_EQ(text(L"UnitName"), r.Text(CRptCenterBLL::SaleProfitRow::UnitName));
        EXPECT_EQ(text(L"ProdTypeFullName"), r.Text(CRptCenterBLL::SaleProfitRow::TypeFullName)) << mode << " " << keyword << " row " << n;
        EXPECT_EQ(q.getFloatField(L"ProdCount", 0), r.count) << mode << " " << keyword << " row " << n;
        EXPECT_EQ(q.getFloatField(L"SaleAmount", 0), r.sale) << mode << " " << keyword << " row " << n;
        EXPECT_EQ(q.getFloatField(L"CostAmount", 0), r.cost) << mode << " " << keyword << " row " << n;
        EXPECT_EQ(q.getFloatField(L"Profit", 0), r.profit) << mode << " " << keyword << " row " << n;
    }
    EXPECT_EQ(n, rows.size()) << mode << " " << keyword;
    return static_cast<int>(n);
}

TEST_F(ProfitTableTest, TheRowsMadeInMemoryAreTheStatementsRows)
{
    AddType(db(), L"T3", L"杂货", L"杂货");
    AddType(db(), L"T3", L"杂货二", L"杂货->二");
    AddProduct(db(), L"0042", L"C42a", L"零零四二", L"T3");
    AddProduct(db(), L"42", L"C42b", L"四二");
    AddCost(db(), L"0042", L"", L"2024-01-01", 7);
    AddCost(db(), L"42", L"", L"2024-01-01", 3);
    AddCost(db(), L"P1", L"", L"2024-05-04", 6);
    AddCost(db(), L"P1", L"", L"2024-05-04", 8); // the larger ID holds that day
    AddCost(db(), L"P2", L"I1", L"2024-05-10", 25.5);
    AddSale(db(), {L"K1", L"2024-05-03", L"顾客甲", L"P1", L"", 3, 10, 30, 0.9, 2});
    AddSale(db(), {L"K1", L"2024-05-03", L"顾客甲", L"0042", L"", 1, 20, 20, 0.9, 2});
    AddSale(db(), {L"K2", L"2024-05-04", L"顾客乙", L"P1", L"", 2.5, 10, 25});
    AddSale(db(), {L"K2", L"2024-05-04", L"顾客乙", L"42", L"", 4, 5, 20});
    AddSale(db(), {L"K3", L"2024-05-05", L"顾客丙", L"P2", L"I1", 1, 45, 45});
    AddSale(db(), {L"K3", L"2024-05-05", L"顾客丙", L"P9", L"", 2, 10, 20});
    AddSale(db(), {L"K4", L"2024-05-06", L"A_b", L"P2", L"", 1, 45, 45});
    AddSale(db(), {L"K5", L"2024-05-06", L"顾客丁", L"42", L"", 1, 25, 25});
    // A line whose bill is gone and one without item.
    Exec(L"INSERT INTO T_SaleList(SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,SaleDate,"
         L"SaleCount,SaleAmount,Copies,IsSystem) VALUES('GONE','x','顾客戊','P1','','绿茶','2024-05-07',1,10,1,0),"
         L"('K5','x','顾客丁','P2',NULL,'衬衫','2024-05-07',1,12.25,1,0)");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0");

    const wchar_t* const modes[] = {L"CUST", L"BILL", L"PROD", L"PRODTYPE"};
    const wchar_t* const keywords[] = {L"", L"乙", L"a_B", L"c42", L"杂货", L"K", L"无此"};
    int compared = 0;
    for (const wchar_t* mode : modes)
        for (const wchar_t* keyword : keywords) compared += ExpectStatementsRows(L"2024-05-01", L"2024-05-31", mode, keyword);
    EXPECT_GT(compared, 30);
    // The two digit ids stay two products at their own costs.
    const std::vector<CRptCenterBLL::SaleProfitRow> prod =
        CRptCenterBLL::GetSaleProfitRows(L"2024-05-01", L"2024-05-31", L"PROD", L"C42");
    ASSERT_EQ(2u, prod.size());
    // The view lists 0042 once per row of its category, and the report meets
    // each of those once per row again: four times 2 x 7.
    EXPECT_EQ("C42a", prod[0].Text(CRptCenterBLL::SaleProfitRow::ProdCode));
    EXPECT_DOUBLE_EQ(56, prod[0].cost);
    EXPECT_EQ("C42b", prod[1].Text(CRptCenterBLL::SaleProfitRow::ProdCode));
    EXPECT_DOUBLE_EQ(15, prod[1].cost);
}

// Rows of equal amounts keep the statement's order of their keys where the
// keys share a long start, differ past it only after many bytes, hold bytes
// above 0x7F or are the start of another; by category the items' sums, of
// reals, are added in that order too. Items changed once are priced at that
// change whatever the date, or at nothing when it has no price.
TEST_F(ProfitTableTest, EqualAmountsKeepTheOrderOfTheirKeys)
{
    AddType(db(), L"T3", L"杂货", L"杂货");
    const struct {
        const wchar_t* prod;
        const wchar_t* item;
        const wchar_t* cust;
        const wchar_t* bill;
        double amount;
    } lines[] = {
        {L"货品-000100000000B", L"", L"客户-0002", L"单-0001", 0.1},
        {L"货品-000100000000A", L"", L"客户-0001", L"单-0002", 0.1},
        {L"货品-0002", L"", L"客户-00010", L"单-0003", 0.1},
        {L"货品-000z", L"", L"客户-0001é", L"单-0004", 0.1},
        {L"货品-000é", L"", L"客户-0001z", L"单-0005", 0.1},
        {L"货品-000", L"", L"客户-000", L"单-000", 0.1},
        {L"货品-000", L"I2", L"客户-000", L"单-000", 0.2},
        {L"货品-000", L"I1", L"客户-0003", L"单-0006", 0.2},
        {L"货品-0001", L"", L"客户-0003", L"单-0006", 0.3},
        {L"货品-00010", L"", L"客户-0004", L"单-0007", 0.3},
        {L"货品-00000000000000000000000000041615", L"", L"客户-0005", L"单-0008", 0.3},
        {L"货品-0000000000000000000000000041615", L"", L"客户-0006", L"单-0009", 0.3},
        {L"货品-00000000000000000000000000041616", L"", L"客户-0007", L"单-0010", 0.3},
    };
    int day = 1;
    for (const auto& l : lines) {
        if (!*l.item) AddProduct(db(), l.prod, l.prod, l.prod, L"T3");
        CString date;
        date.Format(L"2024-05-%02d", day++ % 28 + 1);
        AddSale(db(), {l.bill, date, l.cust, l.prod, l.item, 1, l.amount, l.amount});
    }
    // Changed once: before, on and after the lines' dates, without a price,
    // with a price kept as text.
    AddCost(db(), L"货品-0002", L"", L"2024-01-01", 0.7);
    AddCost(db(), L"货品-0001", L"", L"2024-05-20", 0.3);
    AddCost(db(), L"货品-000z", L"", L"2024-05-05", 1.1);
    Exec(L"INSERT INTO T_ProdCost(ChangeDate,ProdID,ProdItemID,Price) VALUES('2024-05-01','货品-000é','',NULL),"
         L"('2024-05-02','货品-00010','','0.25')");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0");

    for (const wchar_t* mode : {L"CUST", L"BILL", L"PROD", L"PRODTYPE"})
        for (const wchar_t* keyword : {L"", L"000"}) {
            const int compared = ExpectStatementsRows(L"2024-05-01", L"2024-05-31", mode, keyword);
            if (*keyword == 0) EXPECT_LE(mode == CString(L"PRODTYPE") ? 1 : 10, compared) << mode;
        }
    const std::vector<CRptCenterBLL::SaleProfitRow> byProd =
        CRptCenterBLL::GetSaleProfitRows(L"2024-05-01", L"2024-05-31", L"PROD", L"");
    std::vector<std::string> codes;
    for (const auto& r : byProd) codes.emplace_back(r.Text(CRptCenterBLL::SaleProfitRow::ProdCode));
    // The amounts' order, then the bytes' (the last digit past 8 shared
    // bytes; a key before its continuations; é after z).
    ASSERT_EQ(13u, codes.size());
    EXPECT_EQ("货品-00000000000000000000000000041615", codes[0]);
    EXPECT_EQ("货品-00000000000000000000000000041616", codes[1]);
    EXPECT_EQ("货品-0000000000000000000000000041615", codes[2]);
    EXPECT_EQ("货品-0001", codes[3]);
    EXPECT_EQ("货品-00010", codes[4]);
    EXPECT_EQ("货品-000", codes[7]);
    EXPECT_EQ("货品-000100000000A", codes[8]);
    EXPECT_EQ("货品-000100000000B", codes[9]);
    EXPECT_EQ("货品-0002", codes[10]);
    EXPECT_EQ("货品-000z", codes[11]);
    EXPECT_EQ("货品-000é", codes[12]);
}

// The number of readers a report may use, for one test.
struct Readers {
    explicit Readers(const char* n) { ::setenv("VEL_REPORT_READERS", n, 1); }
    ~Readers() { ::unsetenv("VEL_REPORT_READERS"); }
};

// A year read by several threads at once gives the rows of one reader, to
// the last bit: groups whose lines fall in several runs of days (reals whose
// sum depends on the order they are added in), groups first met in a later
// run, columns that show a group's last line, lines without count, copies,
// bill, item or customer, and equal amounts.
// A year read by several readers on connections of their own: the pages
// the program's connection had cached are handed back before they start,
// not kept beside the readers' tables at the report's peak.
TEST_F(ProfitTableTest, ReadersStartWithTheProgramsCachedPagesHandedBack)
{
    AddSale(db(), {L"C1", L"2024-01-05", L"顾客甲", L"P1", L"", 1, 1, 1});
    AddSale(db(), {L"C2", L"2024-11-05", L"顾客乙", L"P2", L"", 1, 2, 2});
    // Read once, a table of a few megabytes stays in the connection's cache.
    Exec(L"CREATE TABLE Filler(T)");
    Exec(L"WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<2000)"
         L" INSERT INTO Filler SELECT randomblob(2000) FROM N");
    sqlite3* h = db().m_db.getHandle();
    auto cached = [h] {
        int used = 0, most = 0;
        sqlite3_db_status(h, SQLITE_DBSTATUS_CACHE_USED, &used, &most, 0);
        return used;
    };
    for (const wchar_t* mode : {L"PROD", L"CUST"}) {
        EXPECT_EQ(2000, Count(L"SELECT COUNT(length(T)) FROM Filler"));
        const int before = cached();
        ASSERT_GT(before, 3 * 1024 * 1024);
        ::setenv("VEL_REPORT_READERS", "2", 1);
        const std::vector<CRptCenterBLL::SaleProfitRow> rows =
            CRptCenterBLL::GetSaleProfitRows(L"2024-01-01", L"2024-12-31", mode, L"");
        ::unsetenv("VEL_REPORT_READERS");
        EXPECT_EQ(2u, rows.size()) << CString(mode);
        EXPECT_LT(cached(), before / 4) << CString(mode);
    }
}

TEST_F(ProfitTableTest, SeveralReadersGiveTheRowsOfOne)
{
    AddCost(db(), L"P1", L"", L"2024-01-01", 0.7);
    AddCost(db(), L"P1", L"", L"2024-07-01", 1.1);
    // 绿茶's category has two rows: the product view lists it twice.
    AddType(db(), L"T1", L"饮料二", L"食品->饮料二");
    // Three readers take the year in runs from January, May and September.
    AddSale(db(), {L"A1", L"2024-01-05", L"顾客甲", L"P1", L"", 1, 0.1, 0.1});
    AddSale(db(), {L"A2", L"2024-04-30", L"顾客乙", L"P2", L"", 3, 0.1, 0.3});
    AddSale(db(), {L"A3", L"2024-06-10", L"顾客甲", L"P1", L"", 1, 0.2, 0.2});
    AddSale(db(), {L"A3", L"2024-06-10", L"顾客甲", L"P2", L"", 1, 0.3, 0.3});
    AddSale(db(), {L"A4", L"2024-06-11", L"顾客丙", L"P1", L"", 2, 0.3, 0.6, 1, 1});
    AddSale(db(), {L"A5", L"2024-11-20", L"顾客甲", L"P1", L"", 1, 0.3, 0.3});
    AddSale(db(), {L"A7", L"2024-11-25", L"顾客丙", L"P1", L"", 1, 0.3, 0.3, 0.9, 3});
    AddSale(db(), {L"A6", L"2024-12-31", L"顾客乙", L"P2", L"", 1, 0.3, 0.3});
    // A bill whose lines are months apart, the later one under another name
    // and product text; lines without count, copies, bill, item or customer.
    Exec(L"INSERT INTO T_SaleList(SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,SaleDate,"
         L"SaleCount,SaleAmount,Copies,IsSystem) VALUES"
         L"('A2','x','顾客乙','P1','','绿茶','2024-04-30',1,0.7,1,0),"
         L"('A2','x','顾客乙二','P1','','绿茶(新)','2024-12-02',1,0.1,1,0),"
         L"('A4','x','顾客丙','P2','I1','衬衫','2024-06-11',NULL,0.25,1,0),"
         L"('A6','x','顾客乙','P2','I1','衬衫','2024-12-31 18:00:00',2,0.35,NULL,0),"
         L"('GONE','x','顾客丁','P9','','旧货','2024-10-01',1,5,1,0),"
         L"('A6','x',NULL,'P9',NULL,'旧货','2024-03-01',1,0.45,1,0),"
         L"('A6','x',NULL,'P9',NULL,'旧货','2024-08-30',1,0.15,1,0),"
         // A return, and integers whose sum no longer fits in 64 bits.
         L"('A6','x','顾客乙','P2','I1','衬衫','2024-12-30',-2,-0.35,1,0),"
         L"('A6','x','顾客丁','P9','','旧货','2024-02-01',1,4611686018427387904,1,0),"
         L"('A6','x','顾客丁','P9','','旧货','2024-06-01',-1,-3,1,0),"
         L"('A6','x','顾客丁','P9','','旧货','2024-09-01',1,4611686018427387904,1,0),"
         // Integers alone, the count first without a value.
         L"('A1','x','顾客戊','P9','','旧货','2024-01-20',NULL,5,1,0),"
         L"('A1','x','顾客戊','P9','','旧货','2024-10-20',2,7,1,0)");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0");

    using Row = CRptCenterBLL::SaleProfitRow;
    auto read = [](const char* readers, const wchar_t* mode, const wchar_t* keyword) {
        const Readers set(readers);
        return CRptCenterBLL::GetSaleProfitRows(L"2024-01-01", L"2024-12-31", mode, keyword);
    };
    const wchar_t* const modes[] = {L"CUST", L"BILL", L"PROD", L"PRODTYPE"};
    const wchar_t* const keywords[] = {L"", L"甲", L"A", L"茶"};
    for (const wchar_t* mode : modes)
        for (const wchar_t* keyword : keywords) {
            const std::vector<Row> one = read("1", mode, keyword);
            if (*keyword == 0) EXPECT_LT(2u, one.size()) << mode;
            for (const char* readers : {"2", "3", "4"}) {
                const std::vector<Row> several = read(readers, mode, keyword);
                ASSERT_EQ(one.size(), several.size()) << mode << " " << keyword << " " << readers;
                for (size_t n = 0; n < one.size(); ++n) {
                    const Row &a = one[n], &b = several[n];
                    for (int f = 0; f < Row::Fields; ++f)
                        EXPECT_EQ(a.Text(Row::Field(f)), b.Text(Row::Field(f)))
                            << mode << " " << keyword << " " << readers << " row " << n << " field " << f;
                    // Exactly equal, not within a cent.
                    EXPECT_EQ(a.count, b.count) << mode << " " << readers << " row " << n;
                    EXPECT_EQ(a.sale, b.sale) << mode << " " << readers << " row " << n;
                    EXPECT_EQ(a.cost, b.cost) << mode << " " << readers << " row " << n;
                    EXPECT_EQ(a.profit, b.profit) << mode << " " << readers << " row " << n;
                }
            }
        }

    // 顾客甲's amounts are added in the order of the sales: summed per run
    // first, the last bit would differ.
    const double inOrder = ((0.1 + 0.2) + 0.3) + 0.3;
    ASSERT_NE(inOrder, (0.1 + (0.2 + 0.3)) + 0.3);
    const std::vector<Row> byCust = read("3", L"CUST", L"甲");
    ASSERT_EQ(1u, byCust.size());
    EXPECT_EQ(inOrder, byCust[0].sale);
    const std::vector<Row> integers = read("3", L"CUST", L"戊");
    ASSERT_EQ(1u, integers.size());
    EXPECT_EQ(2, integers[0].count);
    EXPECT_EQ(12, integers[0].sale);
    // Columns outside the grouping come from the group's last line, read by
    // the last run.
    const std::vector<Row> byBill = read("3", L"BILL", L"A2");
    ASSERT_EQ(1u, byBill.size());
    EXPECT_EQ("2024-12-02", byBill[0].Text(Row::BillDate));
    EXPECT_EQ("顾客乙二", byBill[0].Text(Row::CustName));
    const std::vector<Row> byProd = read("3", L"PROD", L"A01");
    ASSERT_EQ(1u, byProd.size());
    EXPECT_EQ("绿茶(新)", byProd[0].Text(Row::ProdName));
    // Lines of the product before and after its cost changed; the view lists
    // it once per row of its category, and the report meets each of those
    // once per row again.
    EXPECT_DOUBLE_EQ(4 * (0.7 * (1 + 1 + 1 + 2) + 1.1 * (1 + 1 + 3)), byProd[0].cost);
}

// After a change the fill writes what a fill made anew writes, in the same
// order, and keeps the rows (and ids) of the days before the first day the
// change reached, whether the connection's own triggers tell that day or
// the days' digests are compared (read by one reader or by several).
TEST_F(ProfitTableTest, AChangeRewritesTheDaysFromTheFirstOneItReaches)
{
    AddCost(db(), L"P1", L"", L"2024-01-01", 6);
    AddSale(db(), {L"K1", L"2024-01-10", L"顾客甲", L"P1", L"", 3, 10, 30, 0.9, 2});
    AddSale(db(), {L"K2", L"2024-03-05", L"顾客乙", L"P2", L"", 1, 50, 50});
    AddSale(db(), {L"K3", L"2024-06-15", L"顾客甲", L"P1", L"", 2, 10, 20});
    AddSale(db(), {L"K3", L"2024-06-15", L"顾客甲", L"P2", L"", 1, 50, 50});
    AddSale(db(), {L"K4", L"2024-09-20 10:00:00", L"顾客丙", L"P2", L"", 1, 40, 40});
    AddSale(db(), {L"K5", L"2024-12-01", L"顾客乙", L"P1", L"", 1, 10, 10});
    Exec(L"INSERT INTO T_BillExtend(BillID,CurName,Text1) VALUES('K4','美元','批A')");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0");
    sqlite3* h = db().m_db.getHandle();
    auto fill = [&](const char* readers) {
        const Readers set(readers);
        EXPECT_EQ(1, CRptCenterBLL::FillSaleProfitData(L"2024-01-01", L"2024-12-31", L""));
    };
    // The ids of each day's rows.
    auto idsByDay = [&] {
        std::map<std::wstring, std::wstring> days;
        CppSQLite3Query q = db().ExecQuery(L"SELECT substr(BillDate,1,10),group_concat(ID) FROM (SELECT BillDate,ID "
                                           L"FROM T_SaleProfitData ORDER BY ID) GROUP BY 1");
        for (; !q.eof(); q.nextRow()) days[q.getStringField(0).GetString()] = q.getStringField(1).GetString();
        return days;
    };
    const wchar_t* const kAll = L"~"; // no day written again
    const struct {
        const char* what;
        std::function<void()> change;
        const wchar_t* first; // the first day written again; "" every day
    } cases[] = {
        {"a change no row reads", [&] { Exec(L"UPDATE T_User SET UserName='小王' WHERE ID=11"); }, kAll},
        {"a line's count", [&] { Exec(L"UPDATE T_SaleList SET SaleCount=5 WHERE SaleBillCode='K3' AND SaleCode='P2'"); },
         L"2024-06-15"},
        {"a sale on the last day", [&] { AddSale(db(), {L"K6", L"2024-12-01", L"顾客丙", L"P2", L"", 1, 50, 50}); },
         L"2024-12-01"},
        {"a sale on a new day", [&] { AddSale(db(), {L"K7", L"2024-12-20", L"顾客丙", L"P1", L"", 1, 10, 10}); },
         L"2024-12-20"},
        {"a bill's discount", [&] { Exec(L"UPDATE T_Sale SET DiscountRate=0.8 WHERE BillCode='K2'"); }, L"2024-03-05"},
        {"a product's code", [&] { Exec(L"UPDATE T_Prod SET ProdCode='B02' WHERE ProdID='P2'"); }, L"2024-03-05"},
        {"a bill's extension", [&] { Exec(L"UPDATE T_BillExtend SET Text1='批B' WHERE BillID='K4'"); }, L"2024-09-20"},
        {"a cost change", [&] { AddCost(db(), L"P1", L"", L"2024-07-01", 9); }, L"2024-12-01"},
        {"a category's name", [&] { Exec(L"UPDATE T_ProdType SET ProdTypeName='茶' WHERE ProdTypeID='T1'"); },
         L"2024-01-10"},
        {"a line moved to an earlier day",
         [&] { Exec(L"UPDATE T_SaleList SET SaleDate='2024-02-01 09:00:00' WHERE SaleBillCode='K5'"); }, L"2024-02-01"},
        {"a line gone", [&] { Exec(L"DELETE FROM T_SaleList WHERE SaleBillCode='K4'"); }, L"2024-09-20"},
        {"a bill gone", [&] { Exec(L"DELETE FROM T_Sale WHERE BillCode='K3'"); }, L"2024-06-15"},
        {"the work table's rows", [&] { Exec(L"DELETE FROM T_SaleProfitData WHERE BillCode='K5'"); }, L""},
    };
    fill("1");
    int n = 0;
    for (const auto& c : cases) {
        const char* readers = n++ % 2 ? "4" : "1";
        const std::map<std::wstring, std::wstring> before = idsByDay();
        c.change();
        fill(readers);
        const std::vector<std::string> filled = ExactRows(h);
        const std::map<std::wstring, std::wstring> after = idsByDay();
        for (const auto& [day, ids] : after) {
            const auto was = before.find(day);
            if (day < c.first)
                EXPECT_EQ(was == before.end() ? L"" : was->second, ids) << c.what << " " << CString(day.c_str());
            else if (was != before.end())
                EXPECT_NE(was->second, ids) << c.what << " " << CString(day.c_str());
        }
        // The days it wrote are noted as they are: a change that reaches no
        // row keeps them all.
        Exec(L"UPDATE T_User SET UserName=UserName WHERE ID=12");
        fill(readers);
        EXPECT_EQ(after, idsByDay()) << c.what << " " << readers;
        // What a fill made anew writes, in the same order.
        Exec(L"DELETE FROM T_SaleProfitData");
        fill("1");
        EXPECT_EQ(ExactRows(h), filled) << c.what << " " << readers;
    }
}

// Thousands of groups, each reader holding more than a block of them: the
// rows of one reader and of three are the statement's, by each way.
TEST_F(ProfitTableTest, ThousandsOfGroupsKeepTheStatementsRows)
{
    Exec(L"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<1799) "
         L"INSERT INTO T_Sale(SaleID,BillCode,BillType,CompanyCode,CompanyName,BillAmount,DiscountRate,GetAmount,"
         L"OweAmount,Copies,BillDate,IsSystem,UserID) SELECT NULL,'B'||i,0,'x','C'||(i%1300),0,"
         L"CASE WHEN i%4=0 THEN 0.9 ELSE 1 END,0,0,1,'2024-01-01',0,1 FROM n");
    Exec(L"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<4999) "
         L"INSERT INTO T_SaleList(SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,SaleDate,"
         L"SaleCount,SaleAmount,Copies,IsSystem) SELECT 'B'||(i%1800),'x','C'||(i%1300),printf('%06d',(i*7)%2600),"
         L"CASE WHEN i%11=0 THEN 'I1' ELSE '' END,'货'||(i%5),date('2024-01-01','+'||((i*37)%366)||' days'),"
         L"1+i%3,CASE WHEN i%2=0 THEN (i%9)*0.1 ELSE i%9 END,1,0 FROM n");
    Exec(L"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<2599) "
         L"INSERT INTO T_ProdCost(ChangeDate,ProdID,ProdItemID,Price) SELECT '2024-06-01',printf('%06d',i),'',"
         L"CASE WHEN i%10=0 THEN NULL ELSE 0.3+i%4 END FROM n WHERE i%3=0 "
         L"UNION ALL SELECT '2024-09-01',printf('%06d',i),'',1.7 FROM n WHERE i%6=0");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0");
    for (const char* readers : {"1", "3"}) {
        const Readers set(readers);
        for (const wchar_t* mode : {L"CUST", L"BILL", L"PROD", L"PRODTYPE"}) {
            const int compared = ExpectStatementsRows(L"2024-01-01", L"2024-12-31", mode, L"");
            EXPECT_LE(mode == CString(L"PRODTYPE") ? 1 : 1300, compared) << mode << " " << readers;
        }
    }
}

} // namespace
} // namespace vel::testing
