// Deleting a purchase bill: the payments that go with it, the prepaid
// balance they used, the stock of every line, the purchase order it received
// against, its price and cost rows, and the purchase-period lock.
#include "DBAdapterFixture.h"

#include "SupplierBll.h"

namespace vel::testing {
namespace {

class PurBillDeleteTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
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

} // namespace
} // namespace vel::testing
