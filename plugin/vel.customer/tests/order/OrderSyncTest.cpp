// A submitted sale order travels: the packets its save writes (the order and
// its deposit receipt), applied on another machine of the shop, give that
// machine the same order, lines, extension values and deposit.
#include "SyncApplyFixture.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "VelDataCommon.h"

namespace vel::testing {
namespace {

// Submits a sale order on one machine and replays the packets it leaves on a second one, then
// compares the two databases. Submit takes the steps an order goes through and returns its bill
// code; OrderState turns what the machine in use holds for that code into one string. The test has
// to take that string and the sent packets before it switches machines, because the helpers work
// on whichever machine Use chose last. After the packets are applied on the client, the same
// string is built there and must match.
class OrderSyncTest : public SyncApplyTest {
protected:
    // What the editor's submit leaves: the order saved in one transaction,
    // then status 3 and the two packets.
    CString Submit(const std::vector<CString>& head, const std::vector<std::vector<CString>>& lines,
                   const Json::Value& extend, const std::vector<Json::Value>& lineExtends)
    {
        // The return type is CString, so the checks in here are EXPECT ones: gtest's ASSERT macros
        // return without a value and would not compile. A failed step is recorded and the next one
        // still runs.
        CCustomerBLL bll;
        CString error, code;
        db().BeginTransaction();
        // An id of "0" means the save failed, and error then holds the text to show. The bill code
        // comes back separately through code; the later steps need both, the id for the status and
        // the code for the packets.
        const CString id = bll.SaveSaleOrderBill(head, lines, extend, lineExtends, error, L"", &code);
        EXPECT_NE(CString(L"0"), id) << error.ToUtf8();
        db().CommitTransaction();
        EXPECT_EQ(1, bll.SetSaleOrderStatus(id, 3));
        EXPECT_EQ(1, CVelDataCommon::MakeSaleOrderFile(code, 1, L""));
        // The save does not hand back the number of the deposit receipt, so it is looked up
        // through the order's code. An empty result would mean that no receipt was written for the
        // deposit, and MakeRecBillFile would have nothing to name.
        const CString rec = CVelDataCommon::GetTableFieldStr(L"RecCode", L"T_ReceiptsMain", L"BillCode", code);
        EXPECT_FALSE(rec.IsEmpty());
        EXPECT_EQ(1, CVelDataCommon::MakeRecBillFile(rec, 1, L""));
        return code;
    }
    // The order as both machines must hold it.
    std::string OrderState(const CString& code)
    {
        // The order tables and both receipt tables are filtered by BillCode, the two extension
        // tables by BillID, which holds the same bill code and not the numeric order id. The
        // customer's balance and the account amounts are added at the end, so a deposit that is
        // lost or booked twice on one side changes the string even when the rows agree.
        const CString bill = L"BillCode='" + code + L"'";
        return Rows(L"T_SaleOrderMain",
                    {L"OrderID", L"ClientBillCode", L"ClientNo", L"IsClient", L"UserID", L"CreateDate",
                     L"LastUpdateDate", L"UpdateDate"},
                    bill) +
               Rows(L"T_SaleOrderItem", {L"ID", L"OrderID", L"CreateDate", L"LastUpdateDate", L"UpdateDate"}, bill) +
               Rows(L"T_BillExtend", {L"ID", L"CreateDate", L"LastUpdateDate", L"UpdateDate"}, L"BillID='" + code + L"'") +
               Rows(L"T_BillListExtend", {L"ID", L"BillItemID", L"BillListExID", L"CreateDate", L"LastUpdateDate",
                                          L"UpdateDate"},
                    L"BillID='" + code + L"'") +
               Rows(L"T_ReceiptsMain",
                    {L"ID", L"BillID", L"ClientBillCode", L"ClientNo", L"IsClient", L"UserID", L"FileKey", L"CreateDate",
                     L"LastUpdateDate", L"UpdateDate"},
                    bill) +
               Rows(L"T_Receipts",
                    {L"ID", L"MainBillID", L"BillID", L"ClientBillCode", L"ClientNo", L"IsClient", L"Remark",
                     L"CreateDate", L"LastUpdateDate", L"UpdateDate"},
                    bill) +
               Scalar(L"SELECT BalanceAmount||'/'||(SELECT group_concat(CurAmount) FROM T_Account) FROM T_Customer "
                      L"WHERE CustCode='C1'")
                   .ToUtf8();
    }
};

TEST_F(OrderSyncTest, ASubmittedOrderArrivesWholeWithItsDeposit)
{
    // Both machines show a text field on their orders.
    for (Machine* m : {&m_client, &m_host}) {
        // The loop ends with the host in use, so the order further down is submitted on the host.
        Use(*m);
        Exec(L"INSERT INTO T_BillExtendSet(ExtendID,BillType,PageType,Caption,FieldKey,ListIndex,DataType,IsShow,IsSystem)"
             L" VALUES ('E1','销售订单',1,'业务单号','Text1',10,'文本',1,0)");
    }
    Json::Value extend;
    Json::Value field;
    field["FieldKey"] = "Text1";
    field["Value"] = "加急";
    extend["Text"].append(field);
    // append stores a copy, so the same field object can be refilled for the second entry.
    field["FieldKey"] = "CurName";
    field["Value"] = "人民币";
    extend["Text"].append(field);
    // An explicit empty array keeps Date a list with no entries; a bare Json::Value would be null.
    extend["Date"] = Json::Value(Json::arrayValue);
    Json::Value sku;
    sku["SKUVal0"] = "红";
    sku["SecUnitName"] = "箱";
    // The first line is 2 at 10 with discount 1, which makes 20; the second is 1 at 50 with
    // discount 0.9, which makes 45. Together they give the 65.00 in the head below.
    const std::vector<std::vector<CString>> lines = {
        {L"苹果", L"", L"", L"", L"1", L"2", L"2", L"10", L"10", L"1", L"10", L"20", L"甜", L"", L"", L"P1", L""},
        {L"衬衫", L"红", L"", L"", L"1", L"1", L"1", L"50", L"50", L"0.9", L"45", L"45", L"", L"", L"I1", L"P2", L""}};
    // The 30 is the deposit and 银行 the account it goes to. OK1 comes back below as the stem of the
    // line row ids. The extension list has one entry for each line, an empty object for the
    // second, which has no values of its own.
    const CString code = Submit({L"0", L"", L"顾客", L"2024-05-11", L"备注", L"东街1号", L"老板", L"65.00", L"1",
                                 L"65.00", L"30", L"OK1", L"银行", L"0"},
                                lines, extend, {sku, Json::Value(Json::objectValue)});
    // Stops the test here when no code came back, since an empty code would match no order on
    // either machine and the comparison would prove nothing.
    ASSERT_EQ(L"XSDD", code.Left(4));
    const std::string here = OrderState(code);
    // The deposit went to the named account, once.
    EXPECT_EQ(L"30", Scalar(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C1'"));
    // The 30 is added to the account's amount one time; a second booking would add another 30 and
    // give 160.
    EXPECT_EQ(L"130", Scalar(L"SELECT CurAmount FROM T_Account WHERE AccID=2"));
    const std::vector<CarriedPacket> sent = TakePackets();
    ASSERT_EQ(1u, OfKind(sent, "SALEORDER").size());

    Use(m_client);
    // Clears packets the client already has of its own before the host's are applied; the result
    // is not needed.
    TakePackets();
    EXPECT_EQ(0, ApplyAll(sent)) << CString((LogText() + MachineLog()).c_str()).ToUtf8();
    ExpectSameRows(OrderState(code), here);
    EXPECT_EQ(L"3", Scalar(L"SELECT OrderStatus FROM T_SaleOrderMain WHERE BillCode='" + code + L"'"));
    // The inner query sorts by ID so that the row ids are joined in line order, with -0 for the
    // first line and -1 for the second.
    EXPECT_EQ(L"OK1-0,OK1-1",
              Scalar(L"SELECT group_concat(RowID) FROM (SELECT RowID FROM T_SaleOrderItem WHERE BillCode='" + code +
                     L"' ORDER BY ID)"));
}

} // namespace
} // namespace vel::testing
