// Money of a customer outside the sale-bill save: a bill's receipts removed
// by its code, a payment into one account, and course or box cards deleted
// with their stock and receipts.
#include "CustMoneyFixture.h"

#include <ostream>
#include <string>

namespace vel::testing {
namespace {

class CustMoneyTest : public CustMoneyFixture {
protected:
    // What the deposits still hold.
    double DepositsLeft()
    {
        return Number(L"SELECT -IFNULL(SUM(BalanceAmount),0) FROM T_Receipts WHERE MainBillID IN (SELECT ID FROM "
                      L"T_ReceiptsMain WHERE BillType=17)");
    }
    // A sale bill of 100 paid 60 at once (40 cash, 20 from the deposit), a
    // later 15 in cash, and the points it earned.
    CString PaidBill()
    {
        Exec(L"INSERT INTO T_Sale(BillCode,CompanyCode,CompanyName,BillAmount,DiscountAmount,GetAmount,OweAmount,Copies,"
             L"BalAmount,BillDate) VALUES ('XSD-A','C1','顾客',100,100,60,40,1,20,'2024-05-10')");
        Exec(L"UPDATE T_Customer SET CurAmount=CurAmount+40,BalanceAmount=BalanceAmount-20");
        const CString id = Scalar(L"SELECT SaleID FROM T_Sale WHERE BillCode='XSD-A'");
        EXPECT_EQ(bll.SaveBillReceipt(id, L"XSD-A", L"SKD-1", 1, L"C1", L"顾客", L"老板", L"r", L"2024-05-10", 100, 1, 60,
                                      40, 20, {{L"现金", L"40", L"1"}}),
                  1);
        CString error;
        EXPECT_EQ(bll.ReceiveBillAmount(L"顾客", id, L"", 1, L"", error, L"", L"2024-05-11", Json::Value(), 15, 0), 1);
        Exec(L"INSERT INTO T_VipMemberScore(CompanyName,ScoreBillCode,ScoreType,Score) VALUES ('顾客','XSD-A',3,6),"
             L"('顾客','XSD-A',4,1);"
             L"UPDATE T_Customer SET CurScore=7");
        return id;
    }
    int Lines(const wchar_t* billCode)
    {
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode='%s'", billCode);
        return Count(sql);
    }
};

struct ByCodeCase {
    int ownOnly;
    double cash;    // the cash account afterwards
    double balance; // the customer's prepaid balance afterwards
    double left;    // what the deposit holds afterwards
    int linesLeft;  // lines of the bill afterwards
    int headsLeft;  // heads of the bill afterwards
    double score;
};

void PrintTo(const ByCodeCase& c, std::ostream* os) { *os << (c.ownOnly ? "own payments only" : "everything"); }

class ReceiptsByCodeTest : public CustMoneyTest, public ::testing::WithParamInterface<ByCodeCase> {};

TEST_P(ReceiptsByCodeTest, RemovedWithEverythingTheyMoved)
{
    const ByCodeCase& c = GetParam();
    Deposit(30, 0);
    PaidBill();
    ASSERT_DOUBLE_EQ(Account(1), 185);
    ASSERT_DOUBLE_EQ(DepositsLeft(), 10);
    ASSERT_DOUBLE_EQ(Cust(L"BalanceAmount"), 10);
    EXPECT_EQ(bll.DeleteReceiptsByBillCode(L"C1", L"XSD-A", c.ownOnly), 1);
    EXPECT_DOUBLE_EQ(Account(1), c.cash);
    EXPECT_DOUBLE_EQ(Cust(L"BalanceAmount"), c.balance);
    EXPECT_DOUBLE_EQ(DepositsLeft(), c.left);
    EXPECT_EQ(Lines(L"XSD-A"), c.linesLeft);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillCode='XSD-A'"), c.headsLeft);
    EXPECT_DOUBLE_EQ(Cust(L"CurScore"), c.score);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ReceiptsByCodeTest,
    ::testing::Values(
        // Only the money paid with the bill: the later receipt, the points
        // and the deposit's use stay.
        ByCodeCase{1, 145, 10, 10, 1, 1, 7},
        // Everything: the accounts, the balance and the deposit are as they
        // were before the bill.
        ByCodeCase{0, 130, 30, 30, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ByCodeCase>& info) {
        return std::string(info.param.ownOnly ? "OwnPaymentsOnly" : "Everything");
    });

TEST_F(CustMoneyTest, PaymentOfASaleBillIntoOneAccount)
{
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,DiscountAmount,OweAmount,Copies) VALUES "
         L"(5,'XSD5','C1','顾客',80,80,1)");
    Exec(L"UPDATE T_Customer SET BalanceAmount=50");
    struct Case {
        const wchar_t* account;
        double amount, balance;
        int result;
        const wchar_t* accountAfter; // the name handed back
        int newLines;
        double cash, bank, custBalance;
    } cases[] = {
        {L"银行", 30, 0, 1, L"银行", 1, 100, 130, 50},
        {L"", 20, 5, 1, L"现金", 1, 120, 130, 45},
        {L"无此账户", 10, 0, 0, L"无此账户", 0, 120, 130, 45},
        {L"", 0, 0, 1, L"", 0, 120, 130, 45},
    };
    for (const Case& c : cases) {
        const int before = Count(L"SELECT COUNT(*) FROM T_Receipts");
        CString error, account = c.account;
        EXPECT_EQ(bll.ReceiveSaleBillPayment(L"顾客", L"5", L"", error, account, L"老板", L"2024-05-12", c.amount,
                                             c.balance),
                  c.result)
            << CString(c.account).ToUtf8();
        EXPECT_EQ(error, c.result ? L"" : L"客户收款失败！");
        EXPECT_EQ(account, c.accountAfter);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts") - before, c.newLines);
        EXPECT_DOUBLE_EQ(Account(1), c.cash);
        EXPECT_DOUBLE_EQ(Account(2), c.bank);
        EXPECT_DOUBLE_EQ(Cust(L"BalanceAmount"), c.custBalance);
    }
    // Kind 3 against the bill, the balance used on the line; the bill itself
    // is the settlement's business.
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(BillType||'/'||BillCode||'/'||RecAmount||'/'||BalanceAmount) FROM (SELECT * "
                     L"FROM T_Receipts ORDER BY ID)"),
              L"3/XSD5/30/0,3/XSD5/20/5");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=3 AND BillAmount=RecAmount"), 2);
    EXPECT_DOUBLE_EQ(Number(L"SELECT OweAmount FROM T_Sale WHERE SaleID=5"), 80);
}

TEST_F(CustMoneyTest, CardsGoWithTheirStockAndReceipts)
{
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,CurStock,Status) VALUES ('P1','面霜',5,'1');"
         L"INSERT INTO T_ProdItem(ProdID,ProdItemID,CurStock,Status) VALUES ('P1','I1',2,'1');"
         L"INSERT INTO T_CustSerCard(CSCID,CustID,SerCardType,BillCode,ProdID,ProdItemID,DiscountPrice,GetAmount,"
         L"OweAmount,LastPayAmount) VALUES ('K1','C1',0,'FWKK1','P1','I1',100,60,40,0),"
         L"('K2','C1',1,'FWKK2','SV1','',50,50,0,0);"
         L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeType,BillCode,Count) VALUES ('P1','I1','开卡','FWKK1',-1);"
         L"UPDATE T_Customer SET CurAmount=40");
    // What was paid when the cards were sold.
    Exec(L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount) VALUES "
         L"(11,'SKD-K1',0,'FWKK1',11,'C1','顾客',60),(12,'SKD-K2',0,'FWKK2',11,'C1','顾客',50);"
         L"INSERT INTO T_Receipts(RecCode,MainBillID,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,RecAmount,"
         L"AccountID,AccountName) VALUES ('SKD-K1',11,0,'FWKK1',11,'C1','顾客',1,60,1,'现金'),"
         L"('SKD-K2',12,0,'FWKK2',11,'C1','顾客',1,50,1,'现金');"
         L"UPDATE T_Account SET CurAmount=210 WHERE AccID=1");
    CString error;
    ASSERT_EQ(bll.ReceiveBillAmount(L"顾客", L"K1", L"", 2, L"", error, L"", L"2024-05-11", Json::Value(), 10, 0), 1);
    ASSERT_DOUBLE_EQ(Account(1), 220);
    ASSERT_DOUBLE_EQ(Cust(L"CurAmount"), 30);

    struct Case {
        const wchar_t* card;
        const wchar_t* billCode;
        BOOL openingOnly;
        BOOL result;
        const wchar_t* stock; // product/item
        double cash;
        int linesLeft; // of the card's bill code
        double owed;   // the customer's CurAmount
    } cases[] = {
        {L"K9", L"FWKK9", FALSE, FALSE, L"5/2", 220, 0, 30},
        // A box card gives its product back and its owed 30 leaves the
        // customer's debt; with the flag the later payment stays.
        {L"K1", L"FWKK1", TRUE, TRUE, L"6/3", 160, 1, 0},
        // A course card holds no stock.
        {L"K2", L"FWKK2", FALSE, TRUE, L"6/3", 110, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bll.DeleteCustCardItem(c.card, c.openingOnly), c.result) << CString(c.card).ToUtf8();
        EXPECT_EQ(Scalar(L"SELECT p.CurStock||'/'||i.CurStock FROM T_Prod p JOIN T_ProdItem i ON p.ProdID=i.ProdID"),
                  c.stock);
        EXPECT_DOUBLE_EQ(Account(1), c.cash) << CString(c.card).ToUtf8();
        EXPECT_EQ(Lines(c.billCode), c.linesLeft) << CString(c.card).ToUtf8();
        EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), c.owed) << CString(c.card).ToUtf8();
    }
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CustSerCard"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE BillCode='FWKK1'"), 0);
}

} // namespace
} // namespace vel::testing
