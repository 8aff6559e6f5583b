// Finding and deleting the local copies of purchase bills and payments that
// other machines made, by client bill code.
#include "DBAdapterFixture.h"

#include "ProductBLL.h"
#include "SupplierBll.h"

namespace vel::testing {
namespace {

// Deletes a purchase bill or its payments by client code and checks that money, stock and rows go
// back to where they were. SetUp books one bill with its payments by plain SQL, with amounts that
// already agree with each other, so a deletion has exact figures to undo. The tests then compare
// State, one line of text over the affected tables, before and after a call. A code that matches
// nothing is reported as success and must leave State as it was.
class ClientCodeTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        // A purchase bill of 100 from supplier S1: 60 paid in cash with the
        // bill, 10 from the prepaid balance, 30 owed; then 20 paid later from
        // the bank. It brought 5 of P1 into stock, with two serial numbers.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,BalanceAmount) VALUES "
             L"(2,'S1','供应商','gys',10,0);"
             L"INSERT INTO T_Account(AccID,AccType,AccName,IsDefault,CurAmount) VALUES (2,'银行','银行',0,80);"
             L"UPDATE T_Account SET CurAmount=40 WHERE AccID=1;"
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeFlag,CurStock) VALUES ('P1','P1','货','h',1,5);"
             L"INSERT INTO T_Purchase(PurID,BillCode,CompanyCode,OweAmount,BalAmount,PayBillGetAmount,ClientBillCode,"
             L"ClientNo) VALUES (5,'JHD1','S1',10,10,20,'JHD0001','M1');"
             L"INSERT INTO T_PurchaseList(PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdCount) VALUES "
             L"(5,'JHD1','S1','P1','',5);"
             L"INSERT INTO T_ProdStock(ProdID,BillCode,Count) VALUES ('P1','JHD1',5);"
             L"INSERT INTO T_ProdIMEI(BillType,BillCode,IMEINO,IMEICount) VALUES ('进货单','JHD1','A1',1),"
             L"('进货单','JHD1','A2',1);"
             L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,RecAmount) VALUES "
             L"('FKD1',5,'JHD1',2,'S1',70),('FKD2',5,'JHD1',4,'S1',20);"
             L"INSERT INTO T_Receipts(ID,RecCode,BillID,BillCode,BillType,CompanyCode,AccountID,RecAmount,BalanceAmount,"
             L"ClientBillCode,ClientNo) VALUES (1,'FKD1',5,'JHD1',2,'S1',1,60,0,'FKD0001','M1'),"
             L"(2,'FKD1',5,'JHD1',19,'S1',0,10,10,'FKD0001','M1'),(3,'FKD2',5,'JHD1',4,'S1',2,20,0,'FKD0009','M1');");
    }
    // Reads as owed|prepaid balance|cash|bank|stock|documents|receipts. After SetUp it is
    // 10|0|40|80|5|1112|23: one bill, one bill line, one stock row and two serial numbers, then
    // two receipt headers with three lines. The counts are joined without separators, so each has
    // to stay below 10 to be readable.
    CString State()
    {
        return Scalar(L"SELECT (SELECT printf('%g|%g',CurAmount,BalanceAmount) FROM T_Customer WHERE CustCode='S1')||'|'||"
                      L"(SELECT printf('%g',CurAmount) FROM T_Account WHERE AccID=1)||'|'||(SELECT printf('%g',CurAmount) "
                      L"FROM T_Account WHERE AccID=2)||'|'||(SELECT printf('%g',CurStock) FROM T_Prod)||'|'||"
                      L"(SELECT COUNT(*) FROM T_Purchase)||(SELECT COUNT(*) FROM T_PurchaseList)||"
                      L"(SELECT COUNT(*) FROM T_ProdStock)||(SELECT COUNT(*) FROM T_ProdIMEI)||'|'||"
                      L"(SELECT COUNT(*) FROM T_ReceiptsMain)||(SELECT COUNT(*) FROM T_Receipts)");
    }
};

TEST_F(ClientCodeTest, PurchaseBillsAreFoundByTheirPairOrNumber)
{
    // The client code has to fit the machine number, but an empty machine number lets the code
    // match alone. An empty code finds nothing, and the bill's own number JHD1 does not pass for a
    // client code here.
    struct Case {
        const wchar_t* code;
        const wchar_t* no;
        const wchar_t* id;
    } cases[] = {{L"JHD0001", L"M1", L"5"}, {L"JHD0001", L"M2", L"0"}, {L"JHD0001", L"", L"5"},
                 {L"", L"M1", L"0"},        {L"JHD1", L"M1", L"0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(CSupplierBll().GetPurIDByClientBillCode(c.code, c.no), c.id) << CString(c.code) << CString(c.no);
    }
    EXPECT_EQ(CSupplierBll().GetPurIDByCode(L"JHD1"), L"5");
    EXPECT_EQ(CSupplierBll().GetPurIDByCode(L"JHD1' OR '1'='1"), L"0");
}

TEST_F(ClientCodeTest, DeletingAPurchaseBillUndoesAllItDid)
{
    const CString before = State();
    struct Case {
        const wchar_t* code;
        const wchar_t* no;
    } misses[] = {{L"JHD0001", L"M2"}, {L"", L"M1"}, {L"JHD9", L""}};
    for (const Case& c : misses) {
        EXPECT_TRUE(CSupplierBll().DeletePurBillByClientCode(c.code, c.no, 0, 0)) << CString(c.code);
        EXPECT_EQ(State(), before) << CString(c.code);
    }
    ASSERT_TRUE(CSupplierBll().DeletePurBillByClientCode(L"JHD0001", L"M1", 0, 0));
    // Owed 10 and balance 10 go back; cash and bank get their 60 and 20;
    // the 5 in stock leave.
    EXPECT_EQ(State(), L"0|10|100|100|0|0000|00");
}

TEST_F(ClientCodeTest, LaterPaymentsCanStay)
{
    // With no machine number the bill's own number works too. The 1 keeps the later payment: FKD2
    // stays with its header and line, and the bank stays at 80 instead of getting its 20 back.
    ASSERT_TRUE(CSupplierBll().DeletePurBillByClientCode(L"JHD1", L"", 1, 0));
    EXPECT_EQ(State(), L"0|10|100|80|0|0000|11");
}

TEST_F(ClientCodeTest, DeletingAPaymentReversesIt)
{
    EXPECT_TRUE(CSupplierBll().DeletePaymentByClientCode(L"FKD0009", L"M2"));
    EXPECT_TRUE(CSupplierBll().DeletePaymentByClientCode(L"nope", L""));
    // Unlike the deletions by client code, DeleteReceipt reports an unknown id as a failure.
    EXPECT_FALSE(CSupplierBll().DeleteReceipt(L"99"));
    const CString unchanged = State();
    EXPECT_EQ(unchanged, L"10|0|40|80|5|1112|23");

    // The bank gets its 20 back (80 to 100) and the debt grows by the same 20, from 10 to 30, both
    // at the supplier and on the bill.
    ASSERT_TRUE(CSupplierBll().DeletePaymentByClientCode(L"FKD0009", L"M1"));
    EXPECT_EQ(State(), L"30|0|40|100|5|1112|12");
    EXPECT_EQ(Scalar(L"SELECT printf('%g|%g',OweAmount,PayBillGetAmount) FROM T_Purchase"), L"30|0");

    // By its own number, the payment made with the bill, balance line and all.
    ASSERT_TRUE(CSupplierBll().DeletePaymentByClientCode(L"FKD1", L""));
    // FKD1 was 60 in cash and 10 from the balance. Both return to where they came from, and the
    // debt rises from 30 to the full 100, while the bill and its stock stay.
    EXPECT_EQ(State(), L"100|10|100|100|5|1112|00");
}

TEST_F(ClientCodeTest, SecondUnitsAreFoundByTheirUnits)
{
    CProductBLL bll;
    ASSERT_TRUE(bll.SaveMultiUnitByUnits(L"P1", L"111", L"112", 1, 5, 4, 3, 10));
    // Another second unit for the same product and first unit is a row of its own, so the count
    // reaches 2.
    ASSERT_TRUE(bll.SaveMultiUnitByUnits(L"P1", L"111", L"113", 0, 50, 40, 30, 100));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='P1'"), 2);
    // The same pair again changes its row.
    ASSERT_TRUE(bll.SaveMultiUnitByUnits(L"P1", L"111", L"112", 1, 6, 4, 3, 12));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='P1'"), 2);
    // The row of 112 must hold the values of the last call: price 5 became 6 and rate 10 became
    // 12.
    EXPECT_EQ(Scalar(L"SELECT printf('%g|%g',SalePrice,ExRate) FROM T_MultiUnit WHERE MuUnitID='112'"), L"6|12");
}

} // namespace
} // namespace vel::testing
