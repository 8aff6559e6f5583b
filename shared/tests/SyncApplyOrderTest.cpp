// Received purchase orders, sale orders, quotations and order closes
// between a client machine and the host.
#include "SyncApplyFixture.h"

#include "CustomerBLL.h"

namespace vel::testing {
namespace {

// Sends purchase orders, sale orders, quotations and order closes between the host and a client,
// and compares the rows both end up with. The helpers store a record on the machine in use and
// write its packet; a test then takes the packets, switches with Use() and applies them. A record
// is known on both machines by its FileKey, while row IDs are local and a client's purchase order
// number is provisional until the host gives the final one. The tests start on the host, so rows
// and packets have to be collected before each switch.
class SyncApplyOrderTest : public SyncApplyTest {
protected:
    // A purchase order saved here as the order window does, and its packet.
    CString SavePurOrder(const wchar_t* supplier, const wchar_t* fileKey, const wchar_t* count = L"10")
    {
        const CString unit = m_bll.GetUnitName(L"111");
        const std::vector<CString> head = {L"0", L"", supplier, L"2024-05-10", L"订单备注", L"addr", L"老板",
                                           L"50", L"1", L"50", L"0", fileKey, L"", L"3"};
        // The price 5 and the amount 50, here and in the head, are fixed and don't follow count:
        // they fit the default of 10. A test that passes another count has to adapt them.
        const std::vector<std::vector<CString>> lines = {
            {L"苹果", L"", unit, unit, L"1", count, count, L"5", L"5", L"1", L"5", L"50", L"行备注", L"", L"", L"P1", L""}};
        CString code, error;
        CSupplierBll sup;
        db().BeginTransaction();
        // The save fills in code, which is the number the packet is then made from and which the
        // caller gets back.
        const CString id = sup.SavePurOrder(error, code, head, lines, Json::Value());
        db().CommitTransaction();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so can't
        // stand in a function that returns one.
        EXPECT_NE(id, L"0") << error.ToUtf8();
        EXPECT_EQ(CVelDataCommon::MakePurOrderFile(code, 1, L""), 1);
        return code;
    }
    // A sale order and a quotation written straight into their tables, with
    // the packets their windows write.
    CString AddSaleOrder(const wchar_t* code, const wchar_t* fileKey)
    {
        const CString id = m_bll.InsertSaleOrderMain(code, L"2024-05-11", L"C1", L"顾客", L"老板", L"备注", L"addr",
                                                     fileKey, 3, 120, 110, 0.9, 0, 0);
        // Two pieces at 60 make the head's 120, and 110 after the reduction is 55 a piece.
        m_bll.InsertSaleOrderItem(id, code, L"C1", L"顾客", L"P2", L"衬衫", L"I1", L"红", L"个", L"个", L"2024-05-11",
                                  L"", L"", L"R1", 1, 2, 2, 60, 60, 110, 55, 0.9);
        // As the order window's save counts what is ordered.
        db().ExecBound(L"UPDATE T_SaleOrderMain SET OrderCount=(SELECT SUM(OrderCount) FROM T_SaleOrderItem WHERE "
                       L"OrderID=?) WHERE OrderID=?",
                       {std::stoi(id.ToUtf8()), std::stoi(id.ToUtf8())});
        EXPECT_EQ(CVelDataCommon::MakeSaleOrderFile(code, 1, L""), 1);
        return id;
    }
    CString AddQuotation(const wchar_t* code, const wchar_t* fileKey)
    {
        // Three at 10 make the 30 that stands in the head and in the line.
        const CString id = m_bll.InsertSaleOfferMain(code, L"1", L"2024-05-12", L"C1", L"顾客", L"1", L"老板", L"报价",
                                                     L"addr", fileKey, 30, 30, 1);
        m_bll.InsertSaleOfferItem(id, code, L"C1", L"顾客", L"P1", L"苹果", L"", L"", L"个", L"个", L"2024-05-12",
                                  L"", L"", 1, 3, 3, 10, 10, 30);
        EXPECT_EQ(CVelDataCommon::MakeSaleOfferFile(code, 1, L""), 1);
        return id;
    }
};

// Columns left out when the rows of two machines are compared: row IDs, times, and the marks of
// where a bill came from. A column added here is no longer checked by any comparison that uses the
// list; ClientNo is therefore checked on its own below.
const std::initializer_list<const wchar_t*> kOrderLocal = {
    L"PurID",     L"OrderID",        L"SaleID",   L"ID",         L"CreateDate", L"LastUpdateDate",
    L"UpdateDate", L"ClientBillCode", L"ClientNo", L"IsClient",   L"UserID"};

TEST_F(SyncApplyOrderTest, ClientPurchaseOrderReachesTheHostAndItsNumberComesBack)
{
    Use(m_client);
    const CString provisional = SavePurOrder(L"新供应商", L"POKEY1");
    // A client numbers the order provisionally, with an L in front, until the host's number comes
    // back.
    ASSERT_EQ(provisional.Left(1), L"L");
    const std::vector<CarriedPacket> fromClient = TakePackets();
    ASSERT_EQ(OfKind(fromClient, "PURORDER").size(), 1u);
    const CarriedPacket order = OfKind(fromClient, "PURORDER")[0];

    Use(m_host);
    ASSERT_EQ(Apply(order), 1) << CString(LogText().c_str()).ToUtf8();
    // Looked up by FileKey, since the number the client knew is no longer the order's BillCode
    // here.
    const CString final = Scalar(L"SELECT BillCode FROM T_PurOrderMain WHERE FileKey='POKEY1'");
    EXPECT_EQ(final.Left(4), L"CGDD");
    // The host keeps the provisional number and the client's number beside its own. The join on
    // PurBillCode in the next query shows that the line was renumbered along with the head: 1/10
    // is one line of 10 pieces.
    ExpectRows({{L"SELECT ClientBillCode||'/'||ClientNo FROM T_PurOrderMain WHERE FileKey='POKEY1'",
                 (provisional + L"/M02").GetString()},
                {L"SELECT COUNT(*)||'/'||SUM(i.OrderCount) FROM T_PurOrderItem i JOIN T_PurOrderMain m ON m.PurID=i.PurID "
                 L"WHERE m.FileKey='POKEY1' AND i.PurBillCode=m.BillCode",
                 L"1/10"},
                // The supplier the order names is set up with it.
                {L"SELECT CurName FROM T_Customer WHERE CustName='新供应商' AND CustType=2", L"人民币"}});
    const std::vector<CarriedPacket> relayed = TakePackets();
    ASSERT_EQ(KeysOf(relayed, "PURORDER"), std::vector<std::string>{"CLIENTKEY"});
    // The packet passed on has to hold the final number, as this is how the client learns it.
    EXPECT_EQ(Parse(OfKind(relayed, "PURORDER")[0].text)["Data"]["BillCode"].asString(), final.ToUtf8());

    // Applied again: nothing changes, nothing is written.
    const std::string dump = Dump();
    // The result is still 1: a packet already applied counts as done, not as refused.
    EXPECT_EQ(Apply(order), 1);
    EXPECT_EQ(Dump(), dump);
    EXPECT_TRUE(TakePackets().empty());
    // The supplier made for the order has a code of each machine's own.
    const auto local = {L"ID", L"PurID", L"CompanyCode"};
    const std::string hostRows = Rows(L"T_PurOrderItem", local);

    // The client takes the host's number over in the order and its lines.
    Use(m_client);
    // This packet bears the client's own key, yet it must not be skipped, because it brings the
    // number. The comparison of the lines includes PurBillCode, so a line left with the
    // provisional number would show.
    ASSERT_EQ(Apply(OfKind(relayed, "PURORDER")[0]), 1);
    EXPECT_EQ(Scalar(L"SELECT BillCode FROM T_PurOrderMain WHERE FileKey='POKEY1'"), final);
    EXPECT_EQ(Rows(L"T_PurOrderItem", local), hostRows);
    EXPECT_TRUE(TakePackets().empty());
}

TEST_F(SyncApplyOrderTest, HostSaleOrderAndQuotationReachTheClientAlikeAndAnEditReplacesThem)
{
    AddSaleOrder(L"XSDD-1", L"SOKEY1");
    AddQuotation(L"BJD-1", L"OFKEY1");
    const std::vector<CarriedPacket> fromHost = TakePackets();
    // Read while the host is still in use; after the switch the same calls read the client's
    // tables.
    const std::string host[] = {Rows(L"T_SaleOrderMain", kOrderLocal), Rows(L"T_SaleOrderItem", kOrderLocal),
                                Rows(L"T_SaleOfferMain", kOrderLocal), Rows(L"T_SaleOfferItem", kOrderLocal)};

    Use(m_client);
    EXPECT_EQ(ApplyAll(fromHost), 0) << CString(MachineLog().c_str()).ToUtf8();
    const std::string client[] = {Rows(L"T_SaleOrderMain", kOrderLocal), Rows(L"T_SaleOrderItem", kOrderLocal),
                                  Rows(L"T_SaleOfferMain", kOrderLocal), Rows(L"T_SaleOfferItem", kOrderLocal)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(client[i], host[i]) << i;
    // The client notes which machine the order came from, here the host M01.
    EXPECT_EQ(Scalar(L"SELECT ClientNo FROM T_SaleOrderMain WHERE FileKey='SOKEY1'"), L"M01");
    EXPECT_TRUE(TakePackets().empty());
    // The client's own row ID, kept to show later that the edit updates this row and doesn't make
    // a new one.
    const CString orderID = Scalar(L"SELECT OrderID FROM T_SaleOrderMain WHERE FileKey='SOKEY1'");

    // The order edited on the host: a second line, and a line without a
    // product that is no line at all.
    Use(m_host);
    // The host's ID for the same order, which need not be the client's.
    const CString hostID = Scalar(L"SELECT OrderID FROM T_SaleOrderMain WHERE FileKey='SOKEY1'");
    m_bll.InsertSaleOrderItem(hostID, L"XSDD-1", L"C1", L"顾客", L"P1", L"苹果", L"", L"", L"个", L"个", L"2024-05-11",
                              L"", L"", L"R2", 1, 4, 4, 10, 10, 40, 10, 1);
    // 2 pieces from the first line and 4 from the new one. The line was inserted directly, so
    // nothing else brings the head's count up to date.
    Exec(L"UPDATE T_SaleOrderMain SET OrderCount=6 WHERE FileKey='SOKEY1'");
    ASSERT_EQ(CVelDataCommon::MakeSaleOrderFile(L"XSDD-1", 1, L""), 1);
    CarriedPacket edit = OfKind(TakePackets(), "SALEORDER")[0];
    Json::Value v = Parse(edit.text);
    v["Data"]["BillData"].append(Json::Value(Json::objectValue));
    edit.text = Json::writeString(Json::StreamWriterBuilder(), v);
    // Taken from the host's table, which never held the empty line added to the packet, so the
    // client matches only if it drops that line.
    const std::string editedLines = Rows(L"T_SaleOrderItem", kOrderLocal);

    Use(m_client);
    ASSERT_EQ(Apply(edit), 1) << CString(MachineLog().c_str()).ToUtf8();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_SaleOrderMain"), 1);
    // The head keeps its ID while its lines are replaced.
    EXPECT_EQ(Scalar(L"SELECT OrderID FROM T_SaleOrderMain WHERE FileKey='SOKEY1'"), orderID);
    EXPECT_EQ(Rows(L"T_SaleOrderItem", kOrderLocal), editedLines);
    EXPECT_EQ(Scalar(L"SELECT OrderCount FROM T_SaleOrderMain"), L"6");
}

TEST_F(SyncApplyOrderTest, OrderPacketsThatCannotBeSavedChangeNothing)
{
    AddSaleOrder(L"XSDD-2", L"SOKEY2");
    const CarriedPacket order = OfKind(TakePackets(), "SALEORDER")[0];
    Use(m_client);
    // Each case spoils one field of a packet that is otherwise good, so a refusal can only come
    // from that field. 1e999 is too large for a double and reads as infinity, and "3 OR 1=1"
    // begins like a number but would change the meaning of an SQL condition it was pasted into.
    const struct {
        const char* name;
        CarriedPacket packet;
    } cases[] = {
        {"amount not finite", WithData(order, "BillAmount", "1e999")},
        {"lines not a list", WithData(order, "BillData", "x")},
        {"status not a number", WithData(order, "OrderStatus", "3 OR 1=1")},
        {"account rows not a list", WithData(order, "RecData", Json::Value(Json::objectValue))},
    };
    for (const auto& c : cases) {
        // The client doesn't hold this order yet, so an unchanged dump also means that no head was
        // left behind without its lines.
        const std::string dump = Dump();
        EXPECT_EQ(Apply(c.packet), 0) << c.name;
        EXPECT_EQ(Dump(), dump) << c.name;
    }
}

TEST_F(SyncApplyOrderTest, OrderClosesMarkTheOrderAndItsLinesAndOnlyTheHostPassesThemOn)
{
    SavePurOrder(L"供应商", L"POKEY2");
    AddSaleOrder(L"XSDD-3", L"SOKEY3");
    const std::vector<CarriedPacket> orders = TakePackets();
    Use(m_client);
    ASSERT_EQ(ApplyAll(orders), 0) << CString(MachineLog().c_str()).ToUtf8();
    // Empties the client's outbox, so that the check after the closes sees only what they caused.
    TakePackets();
    Use(m_host);
    ASSERT_EQ(CVelDataCommon::MakePurOrderClosedFile(L"POKEY2", L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeSaleOrderClosedFile(L"SOKEY3", L""), 1);
    // No order has this key, and the packet is written all the same; the count of 3 below relies
    // on it.
    ASSERT_EQ(CVelDataCommon::MakeSaleOrderClosedFile(L"NOSUCHKEY", L""), 1);
    const std::vector<CarriedPacket> closes = TakePackets();
    ASSERT_EQ(closes.size(), 3u);
    // Four parts: status of the purchase order, its lines, the sale order and its lines. Once all
    // are closed it reads 5/5/5/5.
    const wchar_t* closed = L"SELECT (SELECT group_concat(OrderStatus) FROM T_PurOrderMain)||'/'||(SELECT "
                            L"group_concat(OrderStatus) FROM T_PurOrderItem)||'/'||(SELECT group_concat(OrderStatus) "
                            L"FROM T_SaleOrderMain)||'/'||(SELECT group_concat(DISTINCT OrderStatus) FROM "
                            L"T_SaleOrderItem)";
    const CString before = Scalar(closed);

    // Own closes change nothing on the host.
    EXPECT_EQ(ApplyAll(closes), 0);
    EXPECT_EQ(Scalar(closed), before);
    EXPECT_TRUE(TakePackets().empty());

    // The client closes its copies and passes nothing on.
    Use(m_client);
    // The close for NOSUCHKEY is among these and finds no order on the client; it still has to
    // count as applied.
    EXPECT_EQ(ApplyAll(closes), 0);
    EXPECT_EQ(Scalar(closed), L"5/5/5/5");
    EXPECT_TRUE(TakePackets().empty());

    // The host passes a client's close on once, under the client's key, even
    // for an order it does not hold.
    const std::vector<CarriedPacket> fromClient = {
        WithData(closes[0], "FileKey", "POKEY2"), WithData(closes[2], "FileKey", "NOSUCHKEY")};
    Use(m_host);
    for (CarriedPacket p : fromClient) {
        Json::Value v = Parse(p.text);
        // With the host's key still in it, the close would be taken for the host's own and change
        // nothing, as above. The new name keeps it apart from the file the host has already
        // applied.
        v["DataKey"] = "CLIENTKEY";
        p.text = Json::writeString(Json::StreamWriterBuilder(), v);
        p.name = "M02_" + p.name;
        ASSERT_EQ(Apply(p), 1);
    }
    // The same order that stayed as it was under the host's own key is closed now.
    EXPECT_EQ(Scalar(L"SELECT OrderStatus FROM T_PurOrderMain WHERE FileKey='POKEY2'"), L"5");
    const std::vector<CarriedPacket> relayed = TakePackets();
    EXPECT_EQ(KeysOf(relayed, "PURORDERCLOSED"), std::vector<std::string>{"CLIENTKEY"});
    EXPECT_EQ(KeysOf(relayed, "SALEORDERCLOSED"), std::vector<std::string>{"CLIENTKEY"});
}

} // namespace
} // namespace vel::testing
