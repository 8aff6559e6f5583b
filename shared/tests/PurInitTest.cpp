// Changing a supplier's initial owed amount or prepaid balance: the booking,
// the stored amount, and one transaction for both.
#include "DBAdapterFixture.h"

#include "SupplierBll.h"

namespace vel::testing {
namespace {

class PurInitTest : public DBAdapterTest {
protected:
    // S1 starts with 100 initially owed, 20 initially prepaid and a current amount of 40. C1
    // shares its name but has another CustType, so a statement that looked for the name alone
    // would change C1's two 7s as well.
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        SetValue(L"_CURUSERNAME", L"老板");
        // A customer has the supplier's name too; it is never touched.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,InitBalAmount) VALUES "
             L"(2,'S1','甲厂','jc',40,100,20),(1,'C1','甲厂','jc',0,7,7);"
             L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,CurStock,Status) VALUES ('P1','茶','111',5,'1')");
    }
    // Prints the bills with their lines, the receipts, S1's three amounts, C1's two and the stock.
    // A "-" stands where there are no rows, as group_concat gives NULL then. The codes are cut to
    // five characters, because the rest is numbered by the program. The stock query relies on
    // there being one product.
    CString Booked()
    {
        return Scalar(L"SELECT IFNULL((SELECT group_concat(substr(BillCode,1,5)||':'||printf('%g',DiscountAmount)||':'||"
                      L"printf('%g',OweAmount)||':'||IsSystem||':'||(SELECT group_concat(ProdName||'/'||printf('%g',"
                      L"ProdAmount)||'/'||IsSystem) FROM T_PurchaseList l WHERE l.PurID=p.PurID),' ') FROM T_Purchase "
                      L"p),'-')||' '||IFNULL((SELECT group_concat(substr(r.RecCode,1,5)||':'||r.BillType||':'||printf('%g',"
                      L"r.BalanceAmount)||':'||r.AccountID,' ') FROM T_Receipts r),'-')||' '||(SELECT printf('%g/%g/%g',"
                      L"InitAmount,InitBalAmount,CurAmount) FROM T_Customer WHERE CustCode='S1')||' '||(SELECT "
                      L"printf('%g/%g',InitAmount,InitBalAmount) FROM T_Customer WHERE CustCode='C1')||' stock:'||(SELECT "
                      L"printf('%g',CurStock) FROM T_Prod)");
    }
    CSupplierBll bll;
};

TEST_F(PurInitTest, AChangeIsBookedAndStored)
{
    // What is booked is the difference from the stored amount: 150-100=50 and 70-100=-30 as a
    // bill. A prepaid change is a receipt with the sign turned, so 70-20=50 is stored as -50 and
    // -10-20=-30 as 30. The current amount stays at 40 throughout, and the booked line moves no
    // stock.
    struct Case {
        const char* name;
        int mode;
        double amount;
        const wchar_t* booked;
    } cases[] = {
        {"unchanged", 0, 100, L"- - 100/20/40 7/7 stock:5"},
        {"owed raised", 0, 150, L"QCJHD:50:50:1:期初欠款修改/50/1 - 150/20/40 7/7 stock:5"},
        {"owed lowered", 0, 70, L"QCJHD:-30:-30:1:期初欠款修改/-30/1 - 70/20/40 7/7 stock:5"},
        {"prepaid raised", 1, 70, L"- QCFKD:18:-50:0 100/70/40 7/7 stock:5"},
        {"prepaid lowered", 1, -10, L"- QCFKD:18:30:0 100/-10/40 7/7 stock:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().BeginTransaction();
        // The booking must come first: the call receives only the new amount, so the old one has
        // to be read from the supplier's row, which the next call overwrites.
        ASSERT_EQ(bll.ModifyInitData(c.mode, L"甲厂", c.amount), 1);
        ASSERT_EQ(bll.UpdateSupplierField(L"甲厂", c.mode == 0 ? L"InitAmount" : L"InitBalAmount", c.amount), 1);
        EXPECT_EQ(Booked(), c.booked);
        db().RollbackTransaction();
    }
}

TEST_F(PurInitTest, AFailureLeavesNeitherTheBookingNorTheAmount)
{
    const CString before = Booked();
    db().BeginTransaction();
    ASSERT_EQ(bll.ModifyInitData(0, L"甲厂", 150), 1);
    // Only the initial amounts may be set this way.
    EXPECT_EQ(bll.UpdateSupplierField(L"甲厂", L"CurAmount=0,InitAmount", 150), 0);
    db().RollbackTransaction();
    EXPECT_EQ(Booked(), before);
}

TEST_F(PurInitTest, ClearingTakesOnlyTheSuppliersOpeningData)
{
    // S1's opening bill of 30 (owed still), its opening deposit QCFKD1, and
    // the customer C1's record of the same prefix and name.
    Exec(L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,DiscountAmount,OweAmount) "
         L"VALUES (7,'QCJHD1','2024-01-01','S1','甲厂',1,30,30),(8,'JHD8','2024-01-02','S1','甲厂',0,5,5);"
         L"UPDATE T_Customer SET CurAmount=CurAmount+35 WHERE CustCode='S1';"
         L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillType,CompanyCode,CompanyName,RecAmount) VALUES "
         L"(1,'QCFKD1',0,18,'S1','甲厂',-20),(2,'QCFKD2',0,17,'C1','甲厂',-7);"
         L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillType,CompanyCode,CompanyName,AmountType,BalanceAmount) "
         L"VALUES (1,'QCFKD1',0,18,'S1','甲厂',2,-20),(2,'QCFKD2',0,17,'C1','甲厂',2,-7);"
         L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (2,'2024-12-31')");
    // A failure on the way changes nothing.
    const CString before = Booked();
    // With the table renamed, a statement that needs it fails partway through the clearing. The
    // test opens no transaction here, so the method has to undo its earlier steps itself.
    Exec(L"ALTER TABLE T_BillExtend RENAME TO T_BillExtendAway");
    EXPECT_EQ(bll.ClearSupplierInitData(L"甲厂"), 0);
    Exec(L"ALTER TABLE T_BillExtendAway RENAME TO T_BillExtend");
    EXPECT_EQ(Booked(), before);
    // The period lock up to 2024-12-31 covers the opening bill's date, and clearing is still
    // expected to succeed.
    ASSERT_EQ(bll.ClearSupplierInitData(L"甲厂"), 1);
    // CurAmount: 75 less the opening bill's 30, plus the initial 100.
    EXPECT_EQ(Scalar(L"SELECT group_concat(CustCode||':'||printf('%g/%g/%g',CurAmount,InitAmount,InitBalAmount),' ') "
                     L"FROM (SELECT * FROM T_Customer WHERE CustCode IN ('C1','S1') ORDER BY CustCode)"),
              L"C1:0/7/7 S1:145/0/0");
    // JHD8 belongs to the same supplier but is an ordinary bill with IsSystem 0, so it stays.
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillCode) FROM T_Purchase"), L"JHD8");
    // The customer's record remains in both tables, and S1's is gone from both, leaving neither a
    // header without rows nor rows without a header.
    EXPECT_EQ(Scalar(L"SELECT group_concat(RecCode) FROM T_ReceiptsMain")+L"|"+
                  Scalar(L"SELECT group_concat(RecCode) FROM T_Receipts"),
              L"QCFKD2|QCFKD2");
}

TEST_F(PurInitTest, RowsWithoutTheirHeaderAreLinkedToItsID)
{
    // Three rows: one that has lost its link to header 41, one already linked, and one whose code
    // has no header at all.
    Exec(L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillType) VALUES (41,'FKD9',0,4);"
         L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillType) VALUES (0,'FKD9',0,4),(41,'FKD9',0,4),"
         L"(0,'LOST',0,4)");
    // The second run shows that the repair can be repeated without changing anything more. The row
    // LOST keeps its 0 and does not become NULL.
    for (int run = 0; run < 2; ++run) {
        bll.RepairReceiptMainBillID();
        EXPECT_EQ(Scalar(L"SELECT group_concat(RecCode||':'||MainBillID,' ') FROM (SELECT * FROM T_Receipts ORDER BY ID)"),
                  L"FKD9:41 FKD9:41 LOST:0");
    }
    Exec(L"INSERT INTO T_Contact(ID,ContactName) VALUES (5,'王')");
    bll.UpdateContactField(5, L"IsSendMsg", 1);
    // This field text is not accepted, so neither the flag nor the name changes: the result is
    // still the name 王 followed by the 1 set just before.
    bll.UpdateContactField(5, L"IsSendMsg=2,ContactName", 3);
    EXPECT_EQ(Scalar(L"SELECT ContactName||IFNULL(IsSendMsg,'-') FROM T_Contact WHERE ID=5"), L"王1");
}

} // namespace
} // namespace vel::testing
