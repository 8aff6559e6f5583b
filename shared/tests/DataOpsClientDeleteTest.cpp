// Deleting the local copies of sale bills, receipts and service records that
// other machines made.
#include "DBAdapterFixture.h"

#include "CustomerBLL.h"

namespace vel::testing {
namespace {

// Deletes sale bills and service records and checks which receipts, card uses and balances go with
// them. SetUp leaves customer C1 with one sale of 30, fully paid into account 1, and the tests add
// the rows they need on top. Sales and Receipts count whole tables, so they see a row too many as
// well as one too few. The last test holds the opposite case: a deletion with no bill code to go
// by must not touch receipts that have an empty one.
class ClientDeleteTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount) VALUES (1,'C1','张三','zs',0);"
             L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,DiscountAmount,GetAmount,OweAmount,"
             L"ClientBillCode,ClientNo) VALUES (3,'XSD3','C1','张三',30,30,0,'XSD0003','M1');"
             L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount) VALUES "
             L"('SKD3',3,'XSD3',1,'C1','张三',30);"
             L"INSERT INTO T_Receipts(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AccountID,RecAmount,"
             L"ClientBillCode,ClientNo) VALUES ('SKD3',3,'XSD3',1,'C1','张三',1,30,'SKD0003','M1');"
             L"UPDATE T_Account SET CurAmount=30 WHERE AccID=1;");
    }
    int Sales() { return Count(L"SELECT COUNT(*) FROM T_Sale"); }
    int Receipts() { return Count(L"SELECT COUNT(*) FROM T_Receipts"); }
};

TEST_F(ClientDeleteTest, SaleBillsOfOtherMachines)
{
    // As with purchase bills, a miss returns true. An empty machine number does not let the client
    // code match alone here, so the third case finds nothing.
    struct Miss {
        const wchar_t* code;
        const wchar_t* no;
    } misses[] = {{L"XSD0003", L"M2"}, {L"", L"M1"}, {L"XSD0003", L""}};
    for (const Miss& m : misses) {
        EXPECT_TRUE(CCustomerBLL().DeleteSaleBillByClientCode(m.code, m.no, 0, 0)) << CString(m.code);
        EXPECT_EQ(Sales(), 1) << CString(m.code);
    }
    // The optician industry keeps the receipts of a deleted bill.
    SetValue(L"_VELSOFTVER", L"ZHY");
    ASSERT_TRUE(CCustomerBLL().DeleteSaleBillByClientCode(L"XSD0003", L"M1", 0, 0));
    EXPECT_EQ(Sales(), 0);
    EXPECT_EQ(Receipts(), 1);
}

TEST_F(ClientDeleteTest, SaleBillsGoWithTheirReceipts)
{
    // Set outright because the outcome hangs on it: under ZHY the receipt would stay.
    SetValue(L"_VELSOFTVER", L"");
    // Without a machine number the code is taken as the bill's own number, XSD3.
    ASSERT_TRUE(CCustomerBLL().DeleteSaleBillByClientCode(L"XSD3", L"", 0, 0));
    EXPECT_EQ(Sales(), 0);
    EXPECT_EQ(Receipts(), 0);
}

TEST_F(ClientDeleteTest, ServiceRecordsTakeTheirCardUseAndReceiptsWithThem)
{
    // R1 used card K1 and has a warning, a callback and a receipt tied to it; R2 names no card. K2
    // belongs to the same customer and product, so it shows whether the card is picked by its own
    // id.
    Exec(L"INSERT INTO T_CustSerCard(CSCID,CustID,BillCode,ProdID,UsedTime) VALUES ('K1','C1','FWKK1','P1',3),"
         L"('K2','C1','FWKK2','P1',3);"
         L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID,OweAmount) VALUES ('R1','FWJL1','C1','K1',0),"
         L"('R2','FWJL2','C1','',0);"
         L"INSERT INTO T_Warning(FrmCode) VALUES ('R1');"
         L"INSERT INTO T_Callback(CSRecordID) VALUES ('R1');"
         L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,RecAmount) VALUES "
         L"('SKD9',0,'FWJL1',9,'C1',15);"
         L"INSERT INTO T_Receipts(RecCode,BillID,BillCode,BillType,CompanyCode,AccountID,RecAmount) VALUES "
         L"('SKD9',0,'FWJL1',9,'C1',1,15);");
    // An empty id gives 0, whereas a deletion that went through gives 1.
    EXPECT_EQ(CCustomerBLL().DeleteServiceRecord(L""), 0);
    ASSERT_EQ(CCustomerBLL().DeleteServiceRecord(L"R1"), 1);
    // K1 gives back one use, 3 to 2, and K2 keeps its 3.
    EXPECT_EQ(Scalar(L"SELECT group_concat(UsedTime) FROM T_CustSerCard"), L"2,3");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Warning") + Count(L"SELECT COUNT(*) FROM T_Callback"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode='FWJL1'"), 0);
    // A record that used no card leaves every card alone.
    ASSERT_EQ(CCustomerBLL().DeleteServiceRecord(L"R2"), 1);
    EXPECT_EQ(Scalar(L"SELECT group_concat(UsedTime) FROM T_CustSerCard"), L"2,3");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CSRecords"), 0);
}

TEST_F(ClientDeleteTest, NothingToDeleteLeavesReceiptsWithoutABillAlone)
{
    // Money of kinds that carry no bill code: a deposit (3) and a card
    // payment (10), each with its account booked.
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,RecAmount) VALUES "
         L"('SKD7',0,'',3,'C1',50),('SKD8',0,'',10,'C1',20);"
         L"INSERT INTO T_Receipts(RecCode,MainBillID,BillID,BillCode,BillType,CompanyCode,AccountID,RecAmount) VALUES "
         L"('SKD7',(SELECT ID FROM T_ReceiptsMain WHERE RecCode='SKD7'),0,'',3,'C1',1,50),"
         L"('SKD8',(SELECT ID FROM T_ReceiptsMain WHERE RecCode='SKD8'),0,'',10,'C1',1,20);"
         L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID,OweAmount) VALUES ('R3','','C1','',4);"
         L"UPDATE T_Account SET CurAmount=100 WHERE AccID=1;");
    // Joins the number of receipt lines and headers, the cash balance and the customer's amount,
    // so one comparison covers what a stray deletion would change. Cash stands at 100: 30 from the
    // sale, 50 and 20 from the two receipts added here.
    const wchar_t* state = L"SELECT (SELECT COUNT(*) FROM T_Receipts)||'/'||(SELECT COUNT(*) FROM T_ReceiptsMain)||'/'||"
                           L"(SELECT CurAmount FROM T_Account WHERE AccID=1)||'/'||(SELECT CurAmount FROM T_Customer "
                           L"WHERE CustCode='C1')";
    const CString before = Scalar(state);
    // A delete that came twice: the record is already gone.
    EXPECT_EQ(CCustomerBLL().DeleteServiceRecord(L"GONE"), 1);
    EXPECT_EQ(Scalar(state), before);
    // A code of blanks only is refused just like an empty one.
    for (const wchar_t* code : {L"", L"  "}) {
        EXPECT_FALSE(CCustomerBLL().DeleteBillReceipts(L"C1", code, 0, 4)) << CString(code);
        EXPECT_EQ(Scalar(state), before) << CString(code);
    }
    // A record of no bill goes with what it left owing, and no receipt.
    EXPECT_EQ(CCustomerBLL().DeleteServiceRecord(L"R3"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CSRecords"), 0);
    // Count serves here to read a number, not to count rows. The customer started at 0 and the 4
    // owed on R3 was never added, so taking it off gives -4.
    EXPECT_EQ(Count(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"), -4);
    // Puts the 4 back so that the whole state can be compared with the one from the start.
    Exec(L"UPDATE T_Customer SET CurAmount=CurAmount+4 WHERE CustCode='C1'");
    EXPECT_EQ(Scalar(state), before);
}

} // namespace
} // namespace vel::testing
