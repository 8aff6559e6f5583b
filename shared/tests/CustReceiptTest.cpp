// Customer receipts, deposits and their removal; sale-bill deletion and the
// clearing of a customer's opening data: every amount moved comes back.
#include "AccountMoneyCheck.h"
#include "CustMoneyFixture.h"

namespace vel::testing {
namespace {

class CustReceiptTest : public CustMoneyFixture {
protected:
    // A sale bill that owes its whole amount.
    CString Bill(const wchar_t* code, double amount, const wchar_t* date = L"2024-05-10", int system = 0)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Sale(BillCode,CompanyCode,CompanyName,BillAmount,DiscountAmount,OweAmount,Copies,"
                   L"BillDate,CreateDate,IsSystem) VALUES ('%s','C1','顾客',%f,%f,%f,1,'%s','%s 10:00:00',%d)",
                   code, amount, amount, amount, date, date, system);
        Exec(sql);
        sql.Format(L"UPDATE T_Customer SET CurAmount=CurAmount+%f WHERE CustCode='C1'", amount);
        Exec(sql);
        sql.Format(L"SELECT SaleID FROM T_Sale WHERE BillCode='%s'", code);
        return Scalar(sql);
    }
    // XSD-A of 100 paid 60 with the bill, 40 in cash and 20 from the prepaid
    // balance, as the sale save books it; its SaleID.
    CString PaidBill()
    {
        const CString a = Bill(L"XSD-A", 100);
        EXPECT_EQ(bll.SaveBillReceipt(a, L"XSD-A", L"SKD-1", 1, L"C1", L"顾客", L"老板", L"r", L"2024-05-10", 100, 1, 60,
                                      40, 20, {{L"现金", L"40", L"1"}}),
                  1);
        Exec(L"UPDATE T_Sale SET GetAmount=60,OweAmount=40,BalAmount=20 WHERE BillCode='XSD-A'");
        Exec(L"UPDATE T_Customer SET CurAmount=CurAmount-60,BalanceAmount=BalanceAmount-20");
        return a;
    }
};

TEST_F(CustReceiptTest, BillReceiptSplitsOverAccountsAndUsesDeposits)
{
    Deposit(30, 0);
    EXPECT_DOUBLE_EQ(Cust(L"BalanceAmount"), 30);
    const CString id = Bill(L"XSD1", 100);
    const std::vector<std::vector<CString>> accounts = {
        {L"现金", L"40", L"1"}, {L"银行", L"20", L"2"}, {L"无", L"9", L"0"}, {L"银行", L"0", L"2"}};
    // A deduction larger than the deposits hold fails: the customer's balance
    // and the deposits move together or not at all (the caller rolls back).
    db().BeginTransaction();
    EXPECT_EQ(bll.SaveBillReceipt(id, L"XSD1", L"SKD-0", 1, L"C1", L"顾客", L"老板", L"r", L"2024-05-10", 100, 1, 100, 0,
                                  40, accounts),
              -1);
    db().RollbackTransaction();
    ASSERT_EQ(bll.SaveBillReceipt(id, L"XSD1", L"SKD-1", 1, L"C1", L"顾客", L"老板", L"r", L"2024-05-10", 100, 1, 100, 0,
                                  30, accounts),
              1);
    EXPECT_DOUBLE_EQ(Account(1), 170); // 30 deposit + 40
    EXPECT_DOUBLE_EQ(Account(2), 120);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE RecCode='SKD-1'"), 3);
    EXPECT_EQ(Scalar(L"SELECT RecAmount||'|'||BalanceAmount FROM T_Receipts WHERE RecCode='SKD-1' AND BillType=19"),
              L"30|30");
    // The deposit is used up.
    EXPECT_DOUBLE_EQ(Number(L"SELECT SUM(BalanceAmount) FROM T_Receipts WHERE MainBillID=(SELECT ID FROM T_ReceiptsMain "
                            L"WHERE BillType=17)"),
                     0);

    // A bill paid with nothing writes nothing, even with a deduction.
    EXPECT_EQ(bll.SaveBillReceipt(id, L"XSD1", L"SKD-2", 1, L"C1", L"顾客", L"老板", L"r", L"2024-05-10", 100, 1, 0, 100, 5,
                                  accounts),
              1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode='SKD-2'"), 0);
    // A purchase pays out of the accounts under the purchase project.
    ASSERT_EQ(bll.SaveBillReceipt(L"7", L"JHD1", L"FKD-1", 2, L"S1", L"供", L"老板", L"r", L"2024-05-10", 10, 1, 10, 0, 0,
                                  {{L"现金", L"10", L"1"}}),
              1);
    EXPECT_DOUBLE_EQ(Account(1), 160);
    EXPECT_EQ(Scalar(L"SELECT ProjectID||ProjectName FROM T_Receipts WHERE RecCode='FKD-1'"), L"2进货支出");
}

TEST_F(CustReceiptTest, LaterReceiptsLowerBillsAndDebt)
{
    const CString a = Bill(L"XSD-A", 50);
    Bill(L"XSD-B", 70);
    CString error;
    // One bill: lowered once by the whole total.
    ASSERT_EQ(bll.ReceiveBillAmount(L"顾客", a, L"", 1, L"", error, L"", L"2024-05-11", Json::Value(), 20, 0), 1);
    EXPECT_DOUBLE_EQ(Number(L"SELECT OweAmount FROM T_Sale WHERE BillCode='XSD-A'"), 30);
    EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), 100);
    EXPECT_DOUBLE_EQ(Account(1), 120);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Log WHERE OperateType='收款'"), 1);

    // A list of two bills: each lowered by its own amount, from two accounts.
    Json::Value bills(Json::arrayValue);
    auto element = [](const char* id, const char* code, const char* get, const char* acc, const char* name) {
        Json::Value e(Json::objectValue);
        e["BillID"] = id;
        e["BillCode"] = code;
        e["DisAmount"] = "0";
        e["OweAmount"] = "0";
        e["GetAmount"] = get;
        e["AccountID"] = acc;
        e["AccountName"] = name;
        return e;
    };
    const std::string idA = a.ToUtf8();
    const std::string idB = Scalar(L"SELECT SaleID FROM T_Sale WHERE BillCode='XSD-B'").ToUtf8();
    bills.append(element(idA.c_str(), "XSD-A", "10", "1", "现金"));
    bills.append(element(idB.c_str(), "XSD-B", "25", "2", "银行"));
    bills.append(element(idB.c_str(), "XSD-B", "99", "0", "")); // no account: nothing
    ASSERT_EQ(bll.ReceiveBillAmount(L"顾客", L"0", L"", 1, L"", error, L"", L"2024-05-12", bills, 35, 0), 1);
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(OweAmount) FROM (SELECT OweAmount FROM T_Sale ORDER BY BillCode)"), L"20,45");
    EXPECT_DOUBLE_EQ(Account(2), 125);
    EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), 65);
    EXPECT_EQ(Scalar(L"SELECT '['||BillCode||']'||BillAmount||'|'||OweAmount FROM T_ReceiptsMain WHERE "
                     L"RecDate='2024-05-12'"),
              L"[]0|-35");
    // Nothing to receive is no failure.
    EXPECT_EQ(bll.ReceiveBillAmount(L"顾客", a, L"", 1, L"", error, L"", L"", Json::Value(), 0, 0), 1);
    EXPECT_TRUE(error.IsEmpty());
}

TEST_F(CustReceiptTest, DeletingAReceiptMovesEverythingBack)
{
    const CString a = Bill(L"XSD-A", 50);
    CString error;
    ASSERT_EQ(bll.ReceiveBillAmount(L"顾客", a, L"", 1, L"", error, L"", L"2024-05-11", Json::Value(), 20, 0), 1);
    const CString line = Scalar(L"SELECT ID FROM T_Receipts WHERE BillType=3");
    EXPECT_TRUE(bll.DeleteReceipt(line));
    EXPECT_DOUBLE_EQ(Number(L"SELECT OweAmount FROM T_Sale WHERE BillCode='XSD-A'"), 50);
    EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), 50);
    EXPECT_DOUBLE_EQ(Account(1), 100);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=3"), 0);
    EXPECT_FALSE(bll.DeleteReceipt(L"999999"));

    // A deposit with a gift: the balance rises by both, the account by the
    // amount; deleting it takes both back.
    const CString dep = Deposit(40, 5);
    EXPECT_DOUBLE_EQ(Cust(L"BalanceAmount"), 45);
    EXPECT_DOUBLE_EQ(Account(1), 140);
    EXPECT_TRUE(bll.DeleteReceipt(dep));
    EXPECT_DOUBLE_EQ(Cust(L"BalanceAmount"), 0);
    EXPECT_DOUBLE_EQ(Account(1), 100);
    CString acc;
    EXPECT_EQ(bll.ReceiveDeposit(L"顾客", L"", L"0", L"", acc, L"", L"", L"", 0, 0, 0), -1);

    // An opening prepayment lowers the opening balance instead.
    Exec(L"UPDATE T_Customer SET InitBalAmount=15");
    const CString opening = Deposit(15, 0, L"QCSKD2024050001");
    Exec(L"UPDATE T_Customer SET BalanceAmount=0");
    EXPECT_TRUE(bll.DeleteReceipt(opening));
    EXPECT_DOUBLE_EQ(Cust(L"InitBalAmount"), 0);
    EXPECT_DOUBLE_EQ(Cust(L"BalanceAmount"), 0);
    EXPECT_TRUE(bll.IsPrepaymentUsed(L"0") == FALSE);
}

TEST_F(CustReceiptTest, BillReceiptsComeOffWithTheBill)
{
    Deposit(30, 0);
    const CString a = PaidBill();
    const CString b = Bill(L"XSD-B", 10);
    // A later receipt for both bills from one head.
    Json::Value bills(Json::arrayValue);
    for (const auto& [id, code, get] : {std::tuple{a, "XSD-A", "15"}, std::tuple{b, "XSD-B", "10"}}) {
        Json::Value e(Json::objectValue);
        e["BillID"] = id.ToUtf8();
        e["BillCode"] = code;
        e["GetAmount"] = get;
        e["AccountID"] = "2";
        e["AccountName"] = "银行";
        bills.append(e);
    }
    CString error;
    ASSERT_EQ(bll.ReceiveBillAmount(L"顾客", L"0", L"", 1, L"", error, L"", L"2024-05-11", bills, 25, 0), 1);
    EXPECT_DOUBLE_EQ(Account(1), 170);
    EXPECT_DOUBLE_EQ(Account(2), 125);
    EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), 25);
    EXPECT_DOUBLE_EQ(Cust(L"BalanceAmount"), 10);

    // The edited-bill case: only the money paid with the bill goes.
    ASSERT_TRUE(bll.DeleteBillReceipts(L"C1", L"XSD-A", 1, 25));
    EXPECT_DOUBLE_EQ(Account(1), 130);
    EXPECT_DOUBLE_EQ(Cust(L"BalanceAmount"), 30);
    EXPECT_DOUBLE_EQ(Number(L"SELECT -SUM(BalanceAmount) FROM T_Receipts WHERE MainBillID=(SELECT ID FROM "
                            L"T_ReceiptsMain WHERE BillType=17)"),
                     30);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode='XSD-A' AND AmountType=2"), 1);

    // The full removal takes the later receipt's line of this bill only: the
    // other bill keeps its payment, its account money and its head.
    ASSERT_TRUE(bll.DeleteBillReceipts(L"C1", L"XSD-A", 0, 0));
    EXPECT_DOUBLE_EQ(Account(2), 110);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode='XSD-B'"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE ID=(SELECT MainBillID FROM T_Receipts WHERE "
                    L"BillCode='XSD-B')"),
              1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode='XSD-A'"), 0);
}

TEST_F(CustReceiptTest, PeriodLockGuardsDeletion)
{
    Exec(L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (1,'2024-05-10 10:00:00')");
    struct Case {
        const wchar_t* date;
        const wchar_t* clientUpdate;
        int skip;
        int expected;
    } cases[] = {
        {L"2024-05-10", L"0", 0, 0}, // exactly the lock moment
        {L"2024-05-11", L"0", 0, 1},
        {L"2024-05-01", L"0", 1, 1}, // opening-data clearing skips the lock
        {L"2024-05-01", L"1", 0, 1}, // applying downloaded changes
    };
    int n = 0;
    for (const Case& c : cases) {
        SetValue(L"_CLIENT_UPDATE", c.clientUpdate);
        CString code;
        code.Format(L"XSD-L%d", ++n);
        const CString id = Bill(code, 10, c.date);
        EXPECT_EQ(bll.DeleteSaleBill(id, 0, c.skip), c.expected) << c.date;
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_Sale WHERE SaleID=%s", id.GetString());
        EXPECT_EQ(Count(sql), c.expected ? 0 : 1) << c.date;
    }
    SetValue(L"_CLIENT_UPDATE", L"0");
    const CString only = Bill(L"XSD-O", 10, L"2024-05-09");
    EXPECT_EQ(bll.DeleteSaleBillOnly(only, 0), 0);
    Exec(L"DELETE FROM T_MonthBalance");
    EXPECT_EQ(bll.DeleteSaleBillOnly(only, 0), 1);
    // A bill that is not there is no one else's bill to touch.
    EXPECT_EQ(bll.DeleteSaleBill(L"987654", 0, 0), 1);
}

TEST_F(CustReceiptTest, DeletingABillGivesBackStockAccountsDebtAndBalance)
{
    Deposit(30, 0);
    const CString a = PaidBill();
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,CurStock,Status) VALUES ('P1','货',5,'1')");
    CString sql;
    sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
               L"SaleCount,Copies,ProdSNOFlag) VALUES (%s,'XSD-A','C1','顾客','P1','','货',3,1,1)",
               a.GetString());
    Exec(sql);
    ASSERT_EQ(bll.DeleteSaleBill(a, 0, 0), 1);
    EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), 0);
    EXPECT_DOUBLE_EQ(Cust(L"BalanceAmount"), 30);
    EXPECT_DOUBLE_EQ(Account(1), 130);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_SaleList"), 0);
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), 8);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode IN ('XSD-A','SKD-1')"), 0);
}

TEST_F(CustReceiptTest, FailedDepositReturnFailsTheDeletion)
{
    Deposit(30, 0);
    const CString a = Bill(L"XSD-A", 100);
    ASSERT_EQ(bll.SaveBillReceipt(a, L"XSD-A", L"SKD-1", 1, L"C1", L"顾客", L"老板", L"r", L"2024-05-10", 100, 1, 60, 40,
                                  20, {{L"现金", L"40", L"1"}}),
              1);
    // The deposit lines cannot be removed any more.
    Exec(L"CREATE TRIGGER no_delete BEFORE DELETE ON T_Receipts WHEN OLD.BillType<>19 AND OLD.MainBillID IN (SELECT ID "
         L"FROM T_ReceiptsMain WHERE BillType=17) BEGIN SELECT RAISE(ABORT,'locked'); END;");
    db().BeginTransaction();
    EXPECT_FALSE(bll.DeleteBillReceipts(L"C1", L"XSD-A", 0, 40));
    db().RollbackTransaction();
    db().BeginTransaction();
    EXPECT_EQ(bll.DeleteSaleBill(a, 0, 0), 0);
    db().RollbackTransaction();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale WHERE BillCode='XSD-A'"), 1);
}

// A receipt's money goes back to the account it was booked on, found by its
// id: the account may have been renamed since (the lines keep the name they
// were booked with). An account that is not there fails the deletion rather
// than reporting the money given back.
TEST_F(CustReceiptTest, MoneyLeavesTheAccountByItsIdOrTheDeletionFails)
{
    CString saleID;
    auto receiptOf = [this](const wchar_t* kind) {
        return Scalar(CString(L"SELECT ID FROM T_Receipts WHERE BillType=") + kind);
    };
    ExpectMoneyLeavesAccountsByID(
        {
            {"one receipt", [&] { return bll.DeleteReceipt(receiptOf(L"3")) != FALSE; }, L"100/130"},
            {"a deposit", [&] { return bll.DeleteReceipt(receiptOf(L"17")) != FALSE; }, L"120/100"},
            {"the bill's receipts", [&] { return bll.DeleteBillReceipts(L"C1", L"XSD-A", 0, 30); }, L"100/130"},
            {"the receipts by bill code", [&] { return bll.DeleteReceiptsByBillCode(L"C1", L"XSD-A", 0) == 1; },
             L"100/130"},
            {"the sale bill", [&] { return bll.DeleteSaleBill(saleID, 0, 0) == 1; }, L"100/130"},
        },
        [&] {
            saleID = Bill(L"XSD-A", 50);
            CString error, bank = L"银行";
            EXPECT_EQ(bll.ReceiveBillAmount(L"顾客", saleID, L"", 1, L"", error, L"", L"2024-05-11", Json::Value(), 20, 0),
                      1);
            EXPECT_EQ(bll.ReceiveDeposit(L"顾客", L"", L"0", L"", bank, L"", L"2024-05-01", L"老板", 0, 30, 0), 1);
        },
        L"120/130");
    // Clearing the opening data takes the opening prepayment off the
    // renamed account too.
    Deposit(25, 0, L"QCSKD1");
    Exec(L"UPDATE T_ReceiptsMain SET BillID=0 WHERE RecCode='QCSKD1'; UPDATE T_Account SET AccName='保险柜' WHERE AccID=1");
    ASSERT_EQ(bll.ClearInitData(L"顾客"), 1);
    EXPECT_DOUBLE_EQ(Account(1), 100);
    Deposit(25, 0, L"QCSKD2");
    Exec(L"UPDATE T_ReceiptsMain SET BillID=0 WHERE RecCode='QCSKD2'; DELETE FROM T_Account WHERE AccID=1");
    EXPECT_EQ(bll.ClearInitData(L"顾客"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode='QCSKD2'"), 1);
}

// A deposit part of which paid a bill: deleting it takes the whole of it off
// both the account and the prepaid balance (what it put on them); the part
// the bill used stays taken from the balance until that receipt goes too.
TEST_F(CustReceiptTest, DeletingAUsedDepositTakesAllOfItOffAccountAndBalance)
{
    const CString dep = Deposit(40, 5);
    PaidBill();
    const wchar_t* kState = L"SELECT (SELECT printf('%g',CurAmount) FROM T_Account WHERE AccID=1)||' '||printf('%g/%g',"
                            L"CurAmount,BalanceAmount) FROM T_Customer WHERE CustCode='C1'";
    ASSERT_EQ(Scalar(kState), L"180 40/25");
    EXPECT_TRUE(bll.IsPrepaymentUsed(dep));

    EXPECT_TRUE(bll.DeleteReceipt(dep));
    EXPECT_EQ(Scalar(kState), L"140 40/-20");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE MainBillID NOT IN (SELECT ID FROM T_ReceiptsMain)"), 0);
    // The receipt that used it goes: everything is where it started.
    EXPECT_TRUE(bll.DeleteReceipt(Scalar(L"SELECT MIN(ID) FROM T_Receipts WHERE RecCode='SKD-1'")));
    EXPECT_EQ(Scalar(kState), L"100 100/0");
}

TEST_F(CustReceiptTest, ClearingOpeningDataKeepsAccountsAndDebtInStep)
{
    Exec(L"UPDATE T_Customer SET InitAmount=80,InitBalAmount=25,CurAmount=10");
    const CString opening = Bill(L"QCXSD1", 80, L"2024-01-01", 1);
    Exec(L"UPDATE T_Customer SET CurAmount=10"); // the opening bill stands in InitAmount
    Deposit(25, 0, L"QCSKD1");
    Exec(L"UPDATE T_ReceiptsMain SET BillID=0 WHERE RecCode='QCSKD1'");
    Exec(L"UPDATE T_Customer SET BalanceAmount=0");
    Deposit(5, 0);
    EXPECT_DOUBLE_EQ(Account(1), 130);
    Exec(L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (1,'2030-01-01')"); // no stop for the clearing

    ASSERT_EQ(bll.ClearInitData(L"顾客"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale WHERE IsSystem=1"), 0);
    EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), 10);
    EXPECT_DOUBLE_EQ(Cust(L"InitAmount"), 0);
    EXPECT_DOUBLE_EQ(Cust(L"InitBalAmount"), 0);
    EXPECT_DOUBLE_EQ(Cust(L"BalanceAmount"), 5);
    EXPECT_DOUBLE_EQ(Account(1), 105); // the opening prepayment left the account
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode LIKE 'QCSKD%'"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=17"), 1);

    // A failure rolls everything back.
    Exec(L"UPDATE T_Customer SET InitAmount=7");
    Exec(L"CREATE TRIGGER no_clear BEFORE UPDATE OF InitBalAmount ON T_Customer BEGIN SELECT RAISE(ABORT,'x'); END;");
    EXPECT_EQ(bll.ClearInitData(L"顾客"), 0);
    EXPECT_DOUBLE_EQ(Cust(L"InitAmount"), 7);
    EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), 10);
    (void)opening;
}

} // namespace
} // namespace vel::testing
