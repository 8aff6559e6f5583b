// Saving a purchase order: line keys, the ordered total, numbering, the
// deposit, and an edit that keeps what bills received against the order.
#include "DBAdapterFixture.h"

#include "SupplierBll.h"

namespace vel::testing {
namespace {

using PurOrderSaveTestTexts = std::vector<CString>;

// Builds one editor line of 17 texts. The count is written twice because the unit factor is 1, and
// the amount is count times the price of 10, so a count of 4 gives "4", "4" and "40". An empty
// name makes a line that the save skips. An empty rowID, the default, stands for a line not yet
// stored, while an edit passes the stored key back as the last text.
PurOrderSaveTestTexts OrderLine(const wchar_t* name, double count, const wchar_t* rowID = L"")
{
    CString n, amount;
    n.Format(L"%g", count);
    amount.Format(L"%g", count * 10);
    return {name, L"", L"个", L"个", L"1", n, n, L"10", L"10", L"1", L"10", amount, L"", L"", L"", L"P1", rowID};
}

// Builds the order's head. A purID of "0" makes a new order, and an id returned by an earlier save
// edits that order. The text OKEY becomes the front part of every line key, as in OKEY-0. The
// deposit goes to the account named 银行, which is AccID 2, the one State() reads.
PurOrderSaveTestTexts OrderHead(const wchar_t* purID, double deposit)
{
    CString d;
    d.Format(L"%g", deposit);
    return {purID, L"", L"供应商", L"2024-03-05", L"说明", L"地址", L"老板", L"100", L"1", L"100", d, L"OKEY", L"银行", L"0"};
}

// Starts like an order line, but ends with the RowID of the order line it receives against. That
// last text is what adds the count to the right line's RecCount.
PurOrderSaveTestTexts BillLine(double count, const wchar_t* rowID)
{
    CString n, amount;
    n.Format(L"%g", count);
    amount.Format(L"%g", count * 10);
    return {L"茶", L"", L"个", L"个", L"1", n, n, L"10", L"10", L"1", L"10", amount, L"", L"", L"", L"P1", L"1", L"", L"",
            L"", rowID};
}

class PurOrderSaveTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        SetValue(L"_COUNTDOT", L"2");
        // Both accounts start at 100 and the supplier's balance at 0, so a deposit of 30 has to
        // show as bank 70 and balance 30 in State().
        Exec(L"DELETE FROM T_Account;"
             L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',100,1,0),"
             L"(2,'银行',100,0,0);"
             L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,BalanceAmount) VALUES "
             L"(2,'S1','供应商','gys',0,0,0);"
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,CurStock,Status) VALUES "
             L"('P1','A01','茶','c','111','',1,0,'1');");
    }
    // Saves in a transaction of its own, since SavePurOrder leaves beginning and ending one to its
    // caller. The code goes in and comes back through the pointer, so an edit can hand in the
    // number it already has. A failed save is reported but does not stop the test, as EXPECT lets
    // it run on.
    CString Save(const PurOrderSaveTestTexts& head, const std::vector<PurOrderSaveTestTexts>& lines, CString* code = nullptr)
    {
        CString error, billCode = code ? *code : CString();
        db().BeginTransaction();
        const CString id = bll.SavePurOrder(error, billCode, head, lines, Json::Value());
        EXPECT_NE(id, L"0") << error;
        db().CommitTransaction();
        if (code) *code = billCode;
        return id;
    }
    CString State()
    {
        // Reads the whole outcome as one text: count/received/status of the order, then of each
        // line by key, then the money. The main table is read without a condition, so a test must
        // keep to a single order. A NULL part would make the whole text NULL, because || passes
        // NULL on.
        return Scalar(L"SELECT (SELECT printf('%g/%g/%d',OrderCount,RecCount,OrderStatus) FROM T_PurOrderMain)||' '||"
                      L"(SELECT group_concat(RowID||':'||printf('%g/%g/%d',OrderCount,RecCount,OrderStatus),' ') FROM "
                      L"(SELECT * FROM T_PurOrderItem ORDER BY ID))||' bank:'||(SELECT printf('%g',CurAmount) FROM "
                      L"T_Account WHERE AccID=2)||' balance:'||(SELECT printf('%g',BalanceAmount) FROM T_Customer WHERE "
                      L"CustCode='S1')||' deposits:'||(SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=18)");
    }
    // Sums the last numbers of all order counters and gives 0 when there are none yet. The tests
    // compare it before and after a save, so its starting value does not matter.
    int OrderNumber() { return Count(L"SELECT IFNULL(SUM(LastNO),0) FROM T_BillCode WHERE BillType LIKE 'CGDD%'"); }
    CSupplierBll bll;
};

TEST_F(PurOrderSaveTest, ANewOrderKeysItsLinesAndPaysItsDeposit)
{
    const int before = OrderNumber();
    CString code;
    // The middle line has no name, so its 9 is left out of the total of 4 + 6 = 10.
    Save(OrderHead(L"0", 30), {OrderLine(L"茶", 4), OrderLine(L"", 9), OrderLine(L"茶", 6)}, &code);
    EXPECT_FALSE(code.IsEmpty());
    // A skipped line still counts in the positions.
    EXPECT_EQ(State(), L"10/0/0 OKEY-0:4/0/0 OKEY-2:6/0/0 bank:70 balance:30 deposits:1");
    EXPECT_EQ(OrderNumber(), before + 1);
}

TEST_F(PurOrderSaveTest, AnEditKeepsWhatBillsReceivedAndPaysTheDepositOnce)
{
    CString code;
    // The edits below start from this order of 4 and 6 with its deposit already paid, so bank 70
    // has to stay 70 through every later save.
    const CString first = Save(OrderHead(L"0", 30), {OrderLine(L"茶", 4), OrderLine(L"茶", 6)}, &code);
    CString error;
    db().BeginTransaction();
    // Receives all 4 of the first line and 2 of the 6 of the second. Both lines then stand at
    // status 1; the full one turns to 5 when the order is next saved.
    ASSERT_NE(bll.SavePurBill(error, {L"0", L"JHD1", L"供应商", L"2024-03-06", L"", L"", L"老板", L"40", L"1", L"40", L"0",
                                      L"0"},
                              {BillLine(4, L"OKEY-0"), BillLine(2, L"OKEY-1")}, {}, Json::Value()),
              L"0")
        << error;
    db().CommitTransaction();
    EXPECT_EQ(State(), L"10/6/1 OKEY-0:4/4/1 OKEY-1:6/2/1 bank:70 balance:30 deposits:1");
    const int numbered = OrderNumber();

    // The cases build on each other: the second edits the order as the first left it, so their
    // order matters.
    struct Case {
        const char* name;
        std::vector<PurOrderSaveTestTexts> lines;
        const wchar_t* state;
    } cases[] = {
        // The lines keep their RowIDs: what was received stays with them.
        {"more of the second line", {OrderLine(L"茶", 4, L"OKEY-0"), OrderLine(L"茶", 8, L"OKEY-1")},
         L"12/6/1 OKEY-0:4/4/5 OKEY-1:8/2/1 bank:70 balance:30 deposits:1"},
        // What is left to receive was received already: the order is done.
        {"the second line cut to what came", {OrderLine(L"茶", 4, L"OKEY-0"), OrderLine(L"茶", 2, L"OKEY-1")},
         L"6/6/5 OKEY-0:4/4/5 OKEY-1:2/2/5 bank:70 balance:30 deposits:1"},
    };
    CString id = first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so a number changed by the save would differ from the one
        // first drawn.
        CString same = code;
        id = Save(OrderHead(id, 30), c.lines, &same);
        EXPECT_EQ(same, code);
        EXPECT_EQ(State(), c.state);
        EXPECT_EQ(OrderNumber(), numbered);
    }
    // Deleting the receiving bill takes its counts off the rewritten order,
    // which is open again.
    db().BeginTransaction();
    // T_Purchase holds just the one receiving bill here, so the query needs no condition.
    ASSERT_TRUE(bll.DeletePurBill(Scalar(L"SELECT PurID FROM T_Purchase"), 0, 0));
    db().CommitTransaction();
    EXPECT_EQ(State(), L"6/0/1 OKEY-0:4/0/1 OKEY-1:2/0/1 bank:70 balance:30 deposits:1");
}

TEST_F(PurOrderSaveTest, AFailureLeavesTheTransactionToTheCaller)
{
    db().BeginTransaction();
    // The marker row is written in the caller's transaction before the save. Were the save to roll
    // back on its own failure, the marker would be gone at the count below. Without its line table
    // the save has to fail.
    Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('MARK','mark'); DROP TABLE T_PurOrderItem;");
    CString error, code;
    EXPECT_EQ(bll.SavePurOrder(error, code, OrderHead(L"0", 30), {OrderLine(L"茶", 4)}, Json::Value()), L"0");
    EXPECT_EQ(error, L"保存保存采购订单失败!");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Unit WHERE UnitID='MARK'"), 1);
    // SQLite undoes a DROP TABLE with the rest, so the rollback also brings the line table back.
    db().RollbackTransaction();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_PurOrderMain"), 0);
    // The deposit of 30 must not have left the account, which still holds its opening 100.
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CurAmount) FROM T_Account WHERE AccID=2"), L"100");
}

} // namespace
} // namespace vel::testing
