// The main program's sale-bill, quotation and sale-order rows, the stock
// roll-back of a sale bill, points, and the look-up by client bill code.
#include "DBAdapterFixture.h"

#include "CustomerBLL.h"
#include "Util.h"

#include <string>

namespace vel::testing {
namespace {

// Drives sale bills, quotations, orders and points through CCustomerBLL and reads the stored rows
// back with SQL, so the checks do not rest on return values alone. The tests start with customer
// C1, who has no points yet. Expected rows are strings joined with '|', which lets one query check
// several columns. Cases that share rows either have them reset first, as in the roll-back test,
// or build on one another in order, as in the points test.
class SaleRowsTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurScore,InitScore) VALUES "
             L"(1,'C1','张三','zs',0,0)");
    }
    // The one amount fills both amount arguments, and get and later are the two sums received, so
    // the debt to expect is whole copies times discount less both.
    CString Insert(CCustomerBLL& bll, const wchar_t* code, double copies, double discount, double get, double later)
    {
        return bll.InsertSaleBill(code, L"1", L"2024-03-05", L"C1", L"张三", L"老板", L"r", L"addr", L"店员", L"现金",
                                  L"顺丰", discount, discount, 1, get, later, copies, 0);
    }
};

TEST_F(SaleRowsTest, SaleHeadRowCarriesItsOriginAndDebt)
{
    SetValue(L"_ISCLIENT", L"1");
    SetValue(L"MACHNO", L"M2");
    CCustomerBLL bll;
    const CString id = Insert(bll, L"XSD'1", 2.7, 50, 30, 20);
    ASSERT_FALSE(id.IsEmpty());
    CString sql;
    // Format turns %% into %, so SQLite's printf gets '%.2f'. A NULL column would make the whole
    // joined string NULL, so a column left unset fails the comparison too.
    sql.Format(L"SELECT BillCode||'|'||printf('%%.2f',OweAmount)||'|'||Copies||'|'||UserID||'|'||EmpID||'|'||IsClient||'|'||"
               L"ClientBillCode||'|'||ClientNo FROM T_Sale WHERE SaleID=%s",
               id.GetString());
    // Copies are whole: 2 copies of 50 less 30 and 20 received.
    EXPECT_EQ(Scalar(sql), L"XSD'1|50.00|2|1|2|1|XSD'1|M2");
    EXPECT_NE(Insert(bll, L"XSD2", 1, 10, 0, 0), id);
}

// Stock must rise by copies times count less deduction: 2 times 3 less 1 is 5, so P1 goes from 10
// to 15. A sale line whose RowID names an order line also takes its count off that line and the
// order head: 4 sold bring 9 down to 5 and the status from 2 to 1.
TEST_F(SaleRowsTest, RollingBackGivesStockAndOrderCountsBack)
{
    Exec(L"INSERT INTO T_Prod(ProdID,TypeFlag,CurStock) VALUES ('P1',1,10),('SV',17,10);"
         L"INSERT INTO T_ProdItem(ProdItemID,ProdID,CurStock) VALUES ('I1','SV',4);"
         L"INSERT INTO T_SaleOrderMain(BillCode,RecCount,OrderStatus) VALUES ('XSDD-01',9,2);"
         L"INSERT INTO T_SaleOrderItem(BillCode,CompanyCode,RowID,RecCount,OrderStatus) VALUES ('XSDD-01','C1','XSDD-01-3',9,2);"
         L"INSERT INTO T_ProdStock(ProdID,BillCode,Count) VALUES ('P1','XSD1',-5),('P1','XSD2',-1);");
    struct Case {
        const char* name;
        const wchar_t* line; // values of (SaleCode,SaleItemID,Copies,SaleCount,DeductCount,RowID)
        const wchar_t* state; // P1 stock|SV stock|I1 stock|order line|order head
    } cases[] = {
        {"copies times count less deduction", L"'P1','',2,3,1,''", L"15|10|4|9/2|9/2"},
        {"service keeps no stock, its item does", L"'SV','I1',1,2,0,''", L"10|10|6|9/2|9/2"},
        {"order line counts go back", L"'P1','',1,4,0,'XSDD-01-3'", L"14|10|4|5/1|5/1"},
        {"nothing to give back leaves the order", L"'P1','',1,0,0,'XSDD-01-3'", L"10|10|4|9/2|9/2"},
    };
    for (const Case& c : cases) {
        // A roll-back changes these rows in place, so they are reset before each case. T_ProdStock
        // is not refilled; its rows are checked once after the loop.
        Exec(L"DELETE FROM T_SaleList; UPDATE T_Prod SET CurStock=10; UPDATE T_ProdItem SET CurStock=4; "
             L"UPDATE T_SaleOrderMain SET RecCount=9,OrderStatus=2; UPDATE T_SaleOrderItem SET RecCount=9,OrderStatus=2;");
        CString sql;
        sql.Format(L"INSERT INTO T_SaleList(SaleBillCode,CompanyCode,SaleCode,SaleItemID,Copies,SaleCount,DeductCount,"
                   L"RowID) VALUES ('XSD1','C1',%s)",
                   c.line);
        Exec(sql);
        CCustomerBLL().RollbackSaleBillStock(L"XSD1");
        // The last three inner selects have no WHERE and rely on their tables holding one row.
        // This text does not pass through Format, so its % signs stand single.
        EXPECT_EQ(Scalar(L"SELECT (SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdID='P1')||'|'||(SELECT "
                         L"printf('%g',CurStock) FROM T_Prod WHERE ProdID='SV')||'|'||(SELECT printf('%g',CurStock) FROM "
                         L"T_ProdItem)||'|'||(SELECT printf('%g/%d',RecCount,OrderStatus) FROM T_SaleOrderItem)||'|'||"
                         L"(SELECT printf('%g/%d',RecCount,OrderStatus) FROM T_SaleOrderMain)"),
                  c.state)
            << c.name;
    }
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE BillCode='XSD1'"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE BillCode='XSD2'"), 1);
}

// Points are whole: 99 at rate 10 gives 9, and 120 gives 12. Type 3 belongs to a bill and replaces
// that bill's earlier points, type 1 adds to CurScore, and type 2 goes to InitScore and leaves
// CurScore alone.
TEST_F(SaleRowsTest, PointsFollowTheRateAndTheirType)
{
    struct Case {
        const char* name;
        const wchar_t* cust;
        int type;
        double amount, points;
        const wchar_t* rate;
        int result;
        const wchar_t* scores; // CurScore|InitScore|rows
    };
    // The order matters, as the scores carry over from case to case: the bill's 12 and the
    // adjustment of 7 make 19, then the opening 30 adds a third row.
    const Case earned[] = {
        {"default customer earns nothing", L"默认客户", 3, 99, 0, L"10", 1, L"0|0|0"},
        {"a bill earns by the rate", L"张三", 3, 99, 0, L"10", 1, L"9|0|1"},
        {"the same bill again replaces its points", L"张三", 3, 120, 0, L"10", 1, L"12|0|1"},
        {"nothing at all", L"张三", 1, 0, 0, L"10", 0, L"12|0|1"},
        {"adjustment carries its points", L"张三", 1, 0, 7, L"10", 1, L"19|0|2"},
        {"opening points", L"张三", 2, 0, 30, L"10", 1, L"19|30|3"},
    };
    // The bill saved again earning nothing now keeps none of its old points.
    const Case replaced[] = {
        {"too little for a point", L"张三", 3, 5, 0, L"10", 0, L"7|30|2"},
        {"earning again", L"张三", 3, 120, 0, L"10", 1, L"19|30|3"},
        {"rate 0 gives no points", L"张三", 3, 500, 0, L"0", 0, L"7|30|2"},
        {"earning again", L"张三", 3, 120, 0, L"10", 1, L"19|30|3"},
        {"nothing received", L"张三", 3, 0, 0, L"10", 0, L"7|30|2"},
        {"earning again", L"张三", 3, 120, 0, L"10", 1, L"19|30|3"},
        {"now the default customer's", L"默认客户", 3, 120, 0, L"10", 1, L"7|30|2"},
    };
    // The rate is written before the call because the cases differ in it. In the second table the
    // score moves between 19 and 7, as the bill's 12 points and their row come and go. Giving the
    // bill to the default customer takes them from 张三 too, yet returns 1.
    auto run = [this](const Case& c) {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", c.rate);
        EXPECT_EQ(CCustomerBLL().AddSaleScore(c.cust, L"XSD1", c.type, L"adj", c.amount, c.points), c.result) << c.name;
        EXPECT_EQ(Scalar(L"SELECT printf('%g|%g',CurScore,InitScore)||'|'||(SELECT COUNT(*) FROM T_VipMemberScore) FROM "
                         L"T_Customer WHERE CustCode='C1'"),
                  c.scores)
            << c.name;
    };
    for (const Case& c : earned) run(c);
    // Checked between the two tables, while the bill's row still exists with 12 points; the second
    // table ends with it removed.
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_VipMemberScore WHERE ScoreType=3"), L"单据[XSD1]产生积分[12]");
    for (const Case& c : replaced) run(c);
    // Adjustments are numbered from the points-adjustment series.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipMemberScore WHERE ScoreType IN (1,2) AND ScoreBillCode LIKE 'JFTZ%'"), 2);
    EXPECT_NE(Scalar(L"SELECT ScoreBillCode FROM T_VipMemberScore WHERE ScoreType=1"),
              Scalar(L"SELECT ScoreBillCode FROM T_VipMemberScore WHERE ScoreType=2"));
}

// At rate 1 the amount of 10 earns points, so the call gets as far as updating CurScore, where the
// trigger aborts. SQLite refuses a BEGIN inside an open transaction, so the begin and commit at
// the end would fail had the call left one open.
TEST_F(SaleRowsTest, FailedPointsLeaveNothingHalfWritten)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
    Exec(L"CREATE TRIGGER no_scores BEFORE UPDATE OF CurScore ON T_Customer BEGIN SELECT RAISE(ABORT,'refused'); END;");
    EXPECT_EQ(CCustomerBLL().AddSaleScore(L"张三", L"XSD1", 3, L"", 10, 0), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipMemberScore"), 0);
    // No transaction was left open.
    db().BeginTransaction();
    db().CommitTransaction();
}

// The code must match, and the machine too when one is given: XSD0001 with M2 gives 0 for not
// found, while with an empty machine it gives bill 7.
TEST_F(SaleRowsTest, SaleBillsOfOtherMachinesAreFoundByTheirPair)
{
    // Bill 8 has an empty client code, so a look-up that took an empty code as a value to match
    // would wrongly find it for M1.
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,ClientBillCode,ClientNo) VALUES (7,'XSD7','XSD0001','M1'),"
         L"(8,'XSD8','','M1')");
    struct Case {
        const wchar_t* code;
        const wchar_t* no;
        int id;
    } cases[] = {
        {L"XSD0001", L"M1", 7}, {L"XSD0001", L"M2", 0}, {L"XSD0001", L"", 7},
        {L"", L"M1", 0},        {L"", L"", 0},          {L"XSD0001' OR '1'='1", L"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCustomerBLL().GetSaleIDByClientBillCode(c.code, c.no), c.id) << CString(c.code) << CString(c.no);
    }
    // This comes last because the table is gone afterwards; a query that fails must give 0 as
    // well.
    Exec(L"DROP TABLE T_Sale");
    EXPECT_EQ(CCustomerBLL().GetSaleIDByClientBillCode(L"XSD0001", L"M1"), 0);
}

TEST_F(SaleRowsTest, QuotationAndOrderRows)
{
    SetValue(L"MACHNO", L"M3");
    CCustomerBLL bll;
    const CString offer = bll.InsertSaleOfferMain(L"BJD1", L"1", L"2024-03-05", L"C1", L"张三", L"2", L"店员", L"", L"",
                                                  L"fk1", 100, 90, 0.9);
    ASSERT_EQ(Scalar(L"SELECT SaleID FROM T_SaleOfferMain WHERE BillCode='BJD1'"), offer);
    EXPECT_EQ(Scalar(L"SELECT BillStatus||'|'||UserID||'|'||ClientBillCode||'|'||ClientNo||'|'||FileKey FROM "
                     L"T_SaleOfferMain"),
              L"2|2|BJD1|M3|fk1");
    // The item id '0' is stored as empty, 苹果 gives the search code 'pg' and 个 becomes unit code
    // 111. An unknown unit name leaves its code empty and does not stop the row from being
    // written.
    EXPECT_EQ(bll.InsertSaleOfferItem(offer, L"BJD1", L"C1", L"张三", L"P1", L"苹果", L"0", L"", L"个", L"没有的单位",
                                      L"2024-03-05", L"", L"", 1, 2, 2, 5, 5, 10),
              1);
    EXPECT_EQ(Scalar(L"SELECT SaleID||'|'||ProdItemID||'|'||ProdSearchCode||'|'||ProdUnitCode||'|'||ProdShowUnitCode FROM "
                     L"T_SaleOfferItem"),
              offer + L"||pg|111|");

    const CString order = bll.InsertSaleOrderMain(L"XSDD1", L"2024-03-05", L"C1", L"张三", L"老板", L"", L"", L"fk2", 1,
                                                  100, 100, 1, 30, 20);
    ASSERT_EQ(Scalar(L"SELECT OrderID FROM T_SaleOrderMain WHERE BillCode='XSDD1'"), order);
    EXPECT_EQ(Scalar(L"SELECT printf('%.2f',OweAmount)||'|'||OrderStatus||'|'||AuditStatus FROM T_SaleOrderMain"),
              L"50.00|1|3");
    struct Case {
        const wchar_t* audit;
        const wchar_t* status; // OrderStatus|AuditStatus
    } cases[] = {{L"0", L"3|3"}, {L"1", L"0|2"}, {L"", L"0|2"}};
    // SaleOrderAudit decides the statuses of a new line: '0' gives 3|3, while '1' and an empty
    // setting both give 0|2.
    for (const Case& c : cases) {
        SetValue(L"SaleOrderAudit", c.audit);
        // The returned ID picks out the new row in the queries below; the three calls pass the
        // same values, so nothing else would tell the lines apart.
        const int line = bll.InsertSaleOrderItem(order, L"XSDD1", L"C1", L"张三", L"P1", L"苹果", L"0", L"", L"包", L"个",
                                                 L"2024-03-05", L"", L"", L"XSDD1-1", 12, 24, 2, 5, 60, 120, 5, 1);
        CString sql;
        sql.Format(L"SELECT OrderStatus||'|'||AuditStatus FROM T_SaleOrderItem WHERE ID=%d", line);
        EXPECT_EQ(Scalar(sql), c.status) << CString(c.audit);
        sql.Format(L"SELECT printf('%%g|%%g',OrderCount,ProdCount)||'|'||ProdItemID||'|'||ProdUnitCode FROM T_SaleOrderItem "
                   L"WHERE ID=%d",
                   line);
        EXPECT_EQ(Scalar(sql), L"2|24||112") << CString(c.audit);
    }
    EXPECT_EQ(bll.GetUnitName(L"113"), L"件");
    EXPECT_EQ(bll.GetUnitName(L"nope"), L"");
}

} // namespace
} // namespace vel::testing
