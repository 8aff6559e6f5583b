// Deleting a purchase bill: the payments that go with it, the prepaid
// balance they used, the stock of every line, the purchase order it received
// against, its price and cost rows, the cost price, the purchase-period
// lock, the records it announces; deleting a purchase order.
#include "PacketTestFixture.h"

#include "SupplierBll.h"

namespace vel::testing {
namespace {

class PurBillDeleteTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        // Supplier S1 held a deposit of 50 (FKDJ1). Bill JHD1 of 100 bought 5
        // of P1 against line OK1-1 of order CGDD1 (which it filled) and 2 of
        // the service SV; 60 was paid in cash with it (FKD1), 30 later (FKD2:
        // 20 from the bank, 10 from the deposit); 10 is owed.
        Exec(L"DELETE FROM T_Account;"
             L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault) VALUES (1,'现金',40,1),(2,'银行',80,0);"
             L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,BalanceAmount) VALUES "
             L"(2,'S1','供应商','gys',10,40);"
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeFlag,CurStock) VALUES ('P1','P1','货','h',1,5),"
             L"('SV','SV','服务','fw',16,2);"
             L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,CompanyCode,DiscountAmount,GetAmount,PayBillGetAmount,"
             L"BalAmount,OweAmount) VALUES (5,'JHD1','2024-03-05','S1',100,60,30,0,10);"
             L"INSERT INTO T_PurchaseList(PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdCount,ProdShowCount,RowID) "
             L"VALUES (5,'JHD1','S1','P1','',5,5,'OK1-1'),(5,'JHD1','S1','SV','',2,2,'');"
             L"INSERT INTO T_PurOrderMain(PurID,BillCode,FileKey,CompanyCode,RecCount,OrderStatus) VALUES "
             L"(1,'CGDD1','OK1','S1',5,5);"
             L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,ProdCode,RowID,OrderCount,RecCount,OrderStatus) "
             L"VALUES (1,'CGDD1','S1','P1','OK1-1',5,5,5);"
             L"INSERT INTO T_ProdStock(ProdID,BillCode,Count) VALUES ('P1','JHD1',5),('SV','JHD1',2);"
             L"INSERT INTO T_ProdPrice(ProdID,BillCode,ChangeType,Price) VALUES ('P1','JHD1','采购进货价',12);"
             L"INSERT INTO T_ProdCost(ProdID,ProdItemID,BillCode,ChangeType) VALUES ('P1','','JHD1','采购进货');"
             L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,RecAmount) VALUES "
             L"(1,'FKDJ1',0,'',18,'S1',-50),(2,'FKD1',5,'JHD1',2,'S1',60),(3,'FKD2',5,'JHD1',4,'S1',30);"
             L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,AmountType,AccountID,"
             L"RecAmount,BalanceAmount) VALUES (1,'FKDJ1',0,'',18,'S1',2,1,0,-50),(2,'FKD1',5,'JHD1',2,'S1',1,1,60,0),"
             L"(3,'FKD2',5,'JHD1',4,'S1',2,2,20,10),(3,'FKD2',5,'JHD1',19,'S1',2,0,10,10),"
             L"(1,'FKDJ1',3,'FKD2',4,'S1',2,1,0,10);");
    }
    CString State()
    {
        return Scalar(
            L"SELECT (SELECT group_concat(printf('%g',CurAmount),'/') FROM (SELECT CurAmount FROM T_Account ORDER BY "
            L"AccID))||' S:'||(SELECT printf('%g/%g',CurAmount,BalanceAmount) FROM T_Customer WHERE CustCode='S1')||"
            L"' stock:'||(SELECT group_concat(printf('%g',CurStock),'/') FROM (SELECT CurStock FROM T_Prod ORDER BY "
            L"ProdID))||' order:'||(SELECT printf('%g/%d',RecCount,OrderStatus) FROM T_PurOrderMain)||'+'||(SELECT "
            L"printf('%g/%d',RecCount,OrderStatus) FROM T_PurOrderItem)||' rows:'||(SELECT COUNT(*) FROM T_Purchase)||"
            L"(SELECT COUNT(*) FROM T_PurchaseList)||(SELECT COUNT(*) FROM T_ProdStock)||(SELECT COUNT(*) FROM "
            L"T_ProdPrice)||(SELECT COUNT(*) FROM T_ProdCost)||' pay:'||(SELECT group_concat(RecCode,',') FROM "
            L"(SELECT RecCode FROM T_ReceiptsMain ORDER BY RecCode))||'/'||(SELECT COUNT(*) FROM T_Receipts)||' deposit:'||(SELECT printf('%g',-SUM("
            L"BalanceAmount)) FROM T_Receipts WHERE RecCode='FKDJ1')");
    }
};

TEST_F(PurBillDeleteTest, EverythingTheBillDidGoesBack)
{
    struct Case {
        const char* name;
        int keepLater;
        const wchar_t* state;
    } cases[] = {
        // Cash gets its 60 and the bank its 20; what is owed and the balance
        // the later payment used come back; stock, the order's received
        // counts and status, price and cost rows go.
        {"deleted", 0, L"100/100 S:0/50 stock:0/0 order:0/1+0/1 rows:00000 pay:FKDJ1/1 deposit:50"},
        // Rewriting an edited bill: the later payment stays whole, with the
        // balance it used and the bank's money.
        {"rewritten after an edit", 1,
         L"100/80 S:0/40 stock:0/0 order:0/1+0/1 rows:00000 pay:FKD2,FKDJ1/4 deposit:40"},
    };
    const CString before = State();
    for (const Case& c : cases) {
        db().BeginTransaction();
        EXPECT_TRUE(CSupplierBll().DeletePurBill(L"5", c.keepLater, 0)) << c.name;
        EXPECT_EQ(State(), c.state) << c.name;
        db().RollbackTransaction();
        ASSERT_EQ(State(), before);
    }
}

TEST_F(PurBillDeleteTest, PurchaseLocksGuardTheBill)
{
    const CString before = State();
    // A sale lock does not concern purchase bills.
    Exec(L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (1,'2024-12-31')");
    Exec(L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (2,'2024-03-05')");
    EXPECT_FALSE(CSupplierBll().DeletePurBill(L"5", 0, 0));
    EXPECT_EQ(State(), before);
    // Clearing opening data skips the lock; so does applying another
    // machine's changes.
    SetValue(L"_CLIENT_UPDATE", L"1");
    EXPECT_TRUE(CSupplierBll().DeletePurBill(L"5", 0, 0));
    SetValue(L"_CLIENT_UPDATE", L"0");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Purchase"), 0);
}

TEST_F(PurBillDeleteTest, ABillDatedAfterTheLockIsDeleted)
{
    Exec(L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (2,'2024-03-04')");
    EXPECT_TRUE(CSupplierBll().DeletePurBill(L"5", 0, 0));
    Exec(L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,CompanyCode) VALUES (6,'JHD2','2024-03-01','S1');"
         L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (2,'2024-03-01')");
    EXPECT_FALSE(CSupplierBll().DeletePurBill(L"6", 0, 0));
    EXPECT_TRUE(CSupplierBll().DeletePurBill(L"6", 0, 1));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Purchase"), 0);
}

TEST_F(PurBillDeleteTest, TheCostPriceFallsBackToTheNewestRemainingCostRow)
{
    // P1 cost 8 before JHD1 (opening stock) and 12 after it; a product item
    // I1 of P2 had only this bill's row, so its price stays.
    Exec(L"UPDATE T_Prod SET CostPrice=12 WHERE ProdID='P1';"
         L"UPDATE T_ProdCost SET ChangeDate='2024-03-05',Price=12 WHERE ProdID='P1';"
         L"INSERT INTO T_ProdCost(ProdID,ProdItemID,BillCode,ChangeType,ChangeDate,Price) VALUES "
         L"('P1','','QC1','初始库存','2024-01-01',8),('P1','','JHD9','采购进货','2023-12-01',5),"
         L"('P2','I1','JHD1','采购进货','2024-03-05',30),('P2','I2','QC2','初始库存','2024-04-01',40);"
         L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeFlag,CurStock,CostPrice) VALUES "
         L"('P2','P2','衣','y',3,1,30);"
         L"INSERT INTO T_ProdItem(ProdID,ProdItemID,CurStock,CostPrice) VALUES ('P2','I1',1,30),('P2','I2',0,40);"
         L"INSERT INTO T_PurchaseList(PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdCount,ProdShowCount) "
         L"VALUES (5,'JHD1','S1','P2','I1',1,1)");
    ASSERT_TRUE(CSupplierBll().DeletePurBill(L"5", 0, 0));
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CostPrice) FROM T_Prod WHERE ProdID='P1'"), L"8");
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdItemID||':'||printf('%g',CostPrice)||':'||printf('%g',CurStock)) FROM "
                     L"(SELECT * FROM T_ProdItem ORDER BY ProdItemID)"),
              L"I1:30:0,I2:40:0");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdCost WHERE BillCode='JHD1'"), 0);
}

TEST_F(PurBillDeleteTest, ALaterPaymentOfSeveralBillsKeepsTheOthersPart)
{
    // FKD3 paid 20 of JHD1 from the bank and 15 of JHD2 in cash.
    Exec(L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,CompanyCode,DiscountAmount,PayBillGetAmount,OweAmount) "
         L"VALUES (6,'JHD2','2024-03-06','S1',15,15,0);"
         L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,RecAmount) VALUES "
         L"(4,'FKD3',5,'JHD1',4,'S1',35);"
         L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,AmountType,AccountID,"
         L"RecAmount,BalanceAmount) VALUES (4,'FKD3',5,'JHD1',4,'S1',2,2,20,0),(4,'FKD3',6,'JHD2',4,'S1',2,1,15,0);");
    ASSERT_TRUE(CSupplierBll().DeletePurBill(L"5", 0, 0));
    EXPECT_EQ(Scalar(L"SELECT group_concat(RecCode||':'||BillCode||':'||printf('%g',RecAmount)) FROM T_Receipts WHERE "
                     L"RecCode='FKD3'"),
              L"FKD3:JHD2:15");
    EXPECT_EQ(Scalar(L"SELECT printf('%g',RecAmount) FROM T_ReceiptsMain WHERE RecCode='FKD3'"), L"15");
    // The bank gets FKD2's 20 and FKD3's 20 back; cash FKD1's 60.
    EXPECT_EQ(Scalar(L"SELECT group_concat(printf('%g',CurAmount),'/') FROM (SELECT CurAmount FROM T_Account ORDER BY "
                     L"AccID)"),
              L"100/120");
}

TEST_F(PurBillDeleteTest, TheDeletionIsAnnouncedOnlyOnceCommitted)
{
    struct Case {
        const char* name;
        int keepLater;
        const wchar_t* isClient;
        const wchar_t* applying;
        bool commit;
        size_t packets; // delete packets of JHD1
        size_t mobile;  // mobile records of JHD1
    } cases[] = {
        {"deleted", 0, L"0", L"0", true, 1, 1},
        {"rolled back", 0, L"0", L"0", false, 0, 0},
        {"rewritten after an edit", 1, L"0", L"0", true, 0, 1},
        {"another machine's deletion applied", 0, L"1", L"1", true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(UpFolder());
        std::filesystem::remove_all(Path("MobData"));
        SetValue(L"_ISCLIENT", c.isClient);
        SetValue(L"_CLIENT_UPDATE", c.applying);
        db().BeginTransaction();
        ASSERT_TRUE(CSupplierBll().DeletePurBill(L"5", c.keepLater, 0));
        if (c.commit)
            db().CommitTransaction();
        else
            db().RollbackTransaction();
        size_t packets = 0, mobile = 0;
        for (const std::string& f : Files())
            if (f.rfind("M01_PUR_JHD1_", 0) == 0) ++packets;
        for (const std::string& f : Files("MobData"))
            if (f == "PUR_JHD1.json") ++mobile;
        EXPECT_EQ(packets, c.packets);
        EXPECT_EQ(mobile, c.mobile);
        if (c.packets) EXPECT_EQ(Packet("M01_PUR_JHD1_")["AUD"], "D");
        if (c.commit) {
            // Put the bill back for the next case.
            TearDown();
            SetUp();
        }
    }
}

TEST_F(PurBillDeleteTest, DeletingAnOrderGivesItsDepositBack)
{
    // Order CGDD2 took a deposit of 30 from the bank (FKD4).
    Exec(L"INSERT INTO T_PurOrderMain(PurID,BillCode,FileKey,CompanyCode,GetAmount) VALUES (2,'CGDD2','OK2','S1',30);"
         L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,ProdCode,RowID,OrderCount) VALUES "
         L"(2,'CGDD2','S1','P1','OK2-1',3),(2,'CGDD2','S1','SV','OK2-2',1);"
         L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,RecAmount) VALUES "
         L"(9,'FKD4',2,'CGDD2',18,'S1',-30);"
         L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,AmountType,AccountID,"
         L"RecAmount,BalanceAmount) VALUES (9,'FKD4',2,'CGDD2',18,'S1',2,2,0,-30);"
         L"INSERT INTO T_BillExtend(BillID,CurName) VALUES ('CGDD2','人民币');"
         L"UPDATE T_Account SET CurAmount=50 WHERE AccID=2;"
         L"UPDATE T_Customer SET BalanceAmount=70 WHERE CustCode='S1'");
    ASSERT_TRUE(CSupplierBll().DeletePurOrder(L"2"));
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CurAmount) FROM T_Account WHERE AccID=2"), L"80");
    EXPECT_EQ(Scalar(L"SELECT printf('%g',BalanceAmount) FROM T_Customer WHERE CustCode='S1'"), L"40");
    EXPECT_EQ(Scalar(L"SELECT (SELECT COUNT(*) FROM T_PurOrderMain WHERE PurID=2)||(SELECT COUNT(*) FROM T_PurOrderItem "
                     L"WHERE PurID=2)||(SELECT COUNT(*) FROM T_Receipts WHERE RecCode='FKD4')||(SELECT COUNT(*) FROM "
                     L"T_ReceiptsMain WHERE RecCode='FKD4')||(SELECT COUNT(*) FROM T_BillExtend WHERE BillID='CGDD2')"),
              L"00000");
    // The other order and its received count stay.
    EXPECT_EQ(Scalar(L"SELECT printf('%g',RecCount) FROM T_PurOrderMain WHERE PurID=1"), L"5");
    EXPECT_TRUE(CSupplierBll().DeletePurOrder(L"77"));
}

} // namespace
} // namespace vel::testing
