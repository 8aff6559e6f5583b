// Paying a counter sale from a stored-value card and keeping change on it.
#include "PosFixture.h"

namespace vel::testing {
namespace {

// Books the card side of a counter sale through SaveVipCardPay and checks what it leaves on the
// card, the cash account, the receipt lines and the card's own log. Pay wraps the call in a
// transaction the test owns and commits or rolls back by its result. The first test runs a table
// of payments against freshly reset rows; the second makes single inserts fail through database
// triggers and expects the earlier writes of the same call to be gone.
class CardPayTest : public PosTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the card and the update below need its database.
        PosTest::SetUp();
        AddCard(L"C100", L"8801", 100, L"");
        Exec(L"UPDATE T_VipCard SET AddAmount=100");
    }
    // The receipt header the sale save writes for sale 7.
    void AddSaleHeader()
    {
        // BillID 7 is the sale Pay settles and XS001 its number, so the header can be found by
        // either. ID 50 is what the card's receipt line must later carry as MainBillID.
        Exec(L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecDate,BillAmount,"
             L"RecAmount) VALUES(50,'SK001',7,'XS001',1,'M1','张三','2026-12-01',100,60)");
    }
    BOOL Pay(const wchar_t* pay, int toCard, const wchar_t* change, CString* why = nullptr)
    {
        // The caller owns the transaction: SaveVipCardPay can return FALSE after some rows are
        // already written, and the rollback here takes them away.
        CDBAdapter* db = CDBAdapter::GetInstance();
        db->BeginTransaction();
        const BOOL ok = CCustomerBLL().SaveVipCardPay(L"7", L"C100", pay, toCard, change, why);
        if (ok) db->CommitTransaction();
        else db->RollbackTransaction();
        return ok;
    }
};

TEST_F(CardPayTest, CardPartAndChangeKeptAreBookedOnTheCardAndAccounts)
{
    // The first three fields are the arguments of the call, header says whether a receipt header
    // exists beforehand, and the rest is what must be found afterwards. Paying 20 takes the card
    // from 100 to 80 and leaves the top-up total and the account at 100. Keeping 3.5 raises all
    // three to 103.5 and moves the end date on by a year. Change of 5 or 3.5 with toCard 0 is not
    // booked at all.
    struct Case {
        const wchar_t* pay;
        int toCard;
        const wchar_t* change;
        bool header;
        double leave, add, account;
        int useLines, uses, topUps;
        const char* endDate;
        // Rows that leave this out get false; the second case repeats the first with only this
        // changed.
        bool saleRow = false; // the header is found through the sale's number
    } const cases[] = {
        {L"20", 0, L"5", true, 80, 100, 100, 1, 1, 0, "2099-01-01"},
        {L"20", 0, L"5", true, 80, 100, 100, 1, 1, 0, "2099-01-01", true},
        {L"0", 1, L"3.5", true, 103.5, 103.5, 103.5, 0, 0, 1, "2100-01-01"},
        {L"20", 0, L"0", false, 80, 100, 100, 1, 1, 0, "2099-01-01"},
        {L"0", 0, L"3.5", true, 100, 100, 100, 0, 0, 0, "2099-01-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.pay).ToUtf8() + "/" + std::to_string(c.toCard) + "/" + CString(c.change).ToUtf8() +
                     (c.saleRow ? "/sale" : ""));
        // The cases share one database, so the tables counted below are emptied and the card and
        // account set back to 100 before each of them.
        Exec(L"DELETE FROM T_ReceiptsMain");
        Exec(L"DELETE FROM T_Receipts");
        Exec(L"DELETE FROM T_VipCardOptList");
        Exec(L"DELETE FROM T_Sale");
        // Gives sale 7 the same number as the header, so the lookup through the sale's number
        // leads to the same header row.
        if (c.saleRow) Exec(L"INSERT INTO T_Sale(SaleID,BillCode) VALUES(7,'XS001')");
        Exec(L"UPDATE T_VipCard SET LeaveAmount=100,AddAmount=100,UsedAmount=0,EndDate='2099-01-01'");
        Exec(L"UPDATE T_Account SET CurAmount=100");
        if (c.header) AddSaleHeader();
        ASSERT_TRUE(Pay(c.pay, c.toCard, c.change));
        EXPECT_DOUBLE_EQ(c.leave, Num(L"SELECT LeaveAmount FROM T_VipCard WHERE CardID='C100'"));
        EXPECT_DOUBLE_EQ(c.add, Num(L"SELECT AddAmount FROM T_VipCard WHERE CardID='C100'"));
        EXPECT_EQ(CString(c.endDate), Scalar(L"SELECT EndDate FROM T_VipCard WHERE CardID='C100'"));
        EXPECT_DOUBLE_EQ(c.account, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
        // BillType 20 marks the receipt line for money taken from the card and 5 the one for
        // change kept on it. In the card log the matching OptType values are 1 and 2.
        EXPECT_EQ(c.useLines, Num(L"SELECT count(*) FROM T_Receipts WHERE BillType=20"));
        EXPECT_EQ(c.uses, Num(L"SELECT count(*) FROM T_VipCardOptList WHERE OptType=1"));
        EXPECT_EQ(c.topUps, Num(L"SELECT count(*) FROM T_VipCardOptList WHERE OptType=2"));
        if (c.useLines) {
            // Without a header the payment is still booked, with main bill 0 and an empty company
            // code.
            EXPECT_EQ(CString(c.header ? L"50" : L"0"), Scalar(L"SELECT MainBillID FROM T_Receipts WHERE BillType=20"));
            EXPECT_EQ(CString(c.header ? L"M1" : L""), Scalar(L"SELECT CompanyCode FROM T_Receipts WHERE BillType=20"));
            // The rest of the sale's receipt header goes with the card's line.
            if (c.header) {
                const struct {
                    const wchar_t* column;
                    const wchar_t* value;
                } fromHeader[] = {{L"RecCode", L"SK001"},        {L"BillCode", L"XS001"}, {L"CompanyName", L"张三"},
                                  {L"RecDate", L"2026-12-01"}, {L"BillAmount", L"100"}};
                for (const auto& f : fromHeader)
                    EXPECT_EQ(CString(f.value), Scalar(CString(L"SELECT ") + f.column + L" FROM T_Receipts WHERE BillType=20"))
                        << CString(f.column).ToUtf8();
            }
            // The amount is the card's part of 20, not the 60 that stands in the header's
            // RecAmount.
            EXPECT_DOUBLE_EQ(20, Num(L"SELECT RecAmount FROM T_Receipts WHERE BillType=20"));
            // The figure in the remark is the amount taken, 20.00, not the 80 left on the card.
            EXPECT_EQ(CString(L"扣充值卡[8801]余额20.00"), Scalar(L"SELECT Remark FROM T_VipCardOptList WHERE OptType=1"));
            EXPECT_EQ(CString(L"销售收入"), Scalar(L"SELECT ProjectName FROM T_Receipts WHERE BillType=20"));
        }
        if (c.topUps) {
            // The 3.5 passed in appears with two decimals in the remark, while the receipt line
            // keeps the plain number.
            EXPECT_EQ(CString(L"充值卡[8801]存零3.50"), Scalar(L"SELECT Remark FROM T_VipCardOptList WHERE OptType=2"));
            EXPECT_EQ(CString(L"存零收入"), Scalar(L"SELECT ProjectName FROM T_Receipts WHERE BillType=5"));
            EXPECT_DOUBLE_EQ(3.5, Num(L"SELECT RecAmount FROM T_Receipts WHERE BillType=5"));
        }
    }
}

// Makes one insert at a time fail and checks three things: the call returns FALSE, the reason
// names the part that failed, and the rollback in Pay leaves the card and both tables as they
// were.
TEST_F(CardPayTest, AFailedCardRecordIsReportedAndNothingStays)
{
    // RAISE(ABORT) undoes just the failing statement and leaves the transaction open, so what was
    // written before it disappears only through the rollback. The WHEN clause picks the step: type
    // 1 or 20 breaks the use of the card, type 2 or 5 the change kept. The second case asks for
    // both and must report the use.
    struct Case {
        const wchar_t* trigger;
        const wchar_t* pay;
        int toCard;
        const wchar_t* change;
        const wchar_t* why;
    } const cases[] = {
        {L"CREATE TRIGGER t_fail BEFORE INSERT ON T_VipCardOptList WHEN NEW.OptType=1 BEGIN SELECT RAISE(ABORT,'x'); END",
         L"20", 0, L"0", L"保存会员卡消费记录失败！"},
        {L"CREATE TRIGGER t_fail BEFORE INSERT ON T_Receipts WHEN NEW.BillType=20 BEGIN SELECT RAISE(ABORT,'x'); END",
         L"20", 1, L"2", L"保存会员卡消费记录失败！"},
        {L"CREATE TRIGGER t_fail BEFORE INSERT ON T_VipCardOptList WHEN NEW.OptType=2 BEGIN SELECT RAISE(ABORT,'x'); END",
         L"0", 1, L"2", L"保存会员卡其他收支记录失败！"},
        {L"CREATE TRIGGER t_fail BEFORE INSERT ON T_Receipts WHEN NEW.BillType=5 BEGIN SELECT RAISE(ABORT,'x'); END",
         L"0", 1, L"2", L"保存会员卡其他收支记录失败！"},
    };
    // Inserted before any call to Pay, so it lies outside the rolled back transactions and serves
    // each case.
    AddSaleHeader();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.trigger).ToUtf8());
        Exec(c.trigger);
        CString why;
        EXPECT_FALSE(Pay(c.pay, c.toCard, c.change, &why));
        EXPECT_EQ(CString(c.why), why);
        // The trigger was created outside Pay's transaction and survives the rollback, so it has
        // to be dropped by hand before the next case creates one under the same name.
        Exec(L"DROP TRIGGER t_fail");
        EXPECT_DOUBLE_EQ(100, Num(L"SELECT LeaveAmount FROM T_VipCard WHERE CardID='C100'"));
        EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_VipCardOptList"));
        EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_Receipts"));
    }
    // Money for a card nobody named is refused as well.
    CString why;
    // This call has no transaction around it; the empty card id must be refused with the same text
    // as a failed use of the card.
    EXPECT_FALSE(CCustomerBLL().SaveVipCardPay(L"7", L"", L"20", 0, L"0", &why));
    EXPECT_EQ(CString(L"保存会员卡消费记录失败！"), why);
}

} // namespace
} // namespace vel::testing
