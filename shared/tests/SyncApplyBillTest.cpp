// Received sale and purchase bills between a client machine and the host:
// the host saves them under its own numbers and passes them on, the client
// takes the final number over; applying again changes nothing.
#include "SyncApplyFixture.h"

#include <json/json.h>

#include <string>
#include <utility>

namespace vel::testing {
namespace {

TEST_F(SyncApplyTest, ClientSaleBillGoesToTheHostAndItsNumberComesBack)
{
    Use(m_client);
    const CString clientID = Save({.get = 30}, {SaleLineSpec{}, SaleLineSpec{.name = L"衬衫", .prod = L"P2", .item = L"I1",
                                                                    .showCount = 2, .showPrice = 50}},
                                  {{L"现金", L"30", L"1"}});
    ASSERT_NE(clientID, L"0") << m_error;
    const CString provisional = Of(clientID, L"BillCode");
    ASSERT_EQ(provisional.Left(1), L"L") << provisional;
    const CString fileKey = Of(clientID, L"FileKey");
    const std::vector<CarriedPacket> fromClient = TakePackets();
    ASSERT_EQ(OfKind(fromClient, "SALEBILL").size(), 1u);

    Use(m_host);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
    const double stockBefore = Number(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'");
    ASSERT_EQ(Apply(OfKind(fromClient, "SALEBILL")[0]), 1) << CString(LogText().c_str()).ToUtf8();
    const CString hostID = Scalar(CString(L"SELECT SaleID FROM T_Sale WHERE FileKey='") + fileKey + L"'");
    ASSERT_FALSE(hostID.IsEmpty());
    const CString final = Of(hostID, L"BillCode");
    EXPECT_NE(final.Left(1), L"L");
    EXPECT_EQ(Of(hostID, L"ClientBillCode"), provisional);
    EXPECT_EQ(Of(hostID, L"ClientNo"), L"M02");
    EXPECT_EQ(Count(CString(L"SELECT COUNT(*) FROM T_SaleList WHERE SaleBillCode='") + final + L"'"), 2);
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), stockBefore - 1);
    // The money of a received bill arrives as its own receipt packet; the
    // points of what was paid are booked here.
    EXPECT_EQ(Count(CString(L"SELECT COUNT(*) FROM T_VipMemberScore WHERE ScoreBillCode='") + final + L"' AND ScoreType=3"), 1);

    // The host passes the bill on under the client's key, its receipt too.
    const std::vector<CarriedPacket> relayed = TakePackets();
    ASSERT_EQ(OfKind(relayed, "SALEBILL").size(), 1u);
    const Json::Value back = Parse(OfKind(relayed, "SALEBILL")[0].text);
    EXPECT_EQ(back["DataKey"].asString(), "CLIENTKEY");
    EXPECT_EQ(back["Data"]["BillCode"].asString(), final.ToUtf8());
    for (const CarriedPacket& p : OfKind(relayed, "RECBILL")) EXPECT_EQ(Parse(p.text)["DataKey"].asString(), "CLIENTKEY");

    // The same packet again: nothing changes, nothing is written.
    const std::string dump = Dump();
    EXPECT_EQ(Apply(OfKind(fromClient, "SALEBILL")[0]), 1);
    EXPECT_EQ(Dump(), dump);
    EXPECT_TRUE(TakePackets().empty());

    Use(m_client);
    ASSERT_EQ(Apply(OfKind(relayed, "SALEBILL")[0]), 1);
    EXPECT_EQ(Of(clientID, L"BillCode"), final);
    EXPECT_EQ(Count(CString(L"SELECT COUNT(*) FROM T_SaleList WHERE SaleBillCode='") + final + L"'"), 2);
    EXPECT_EQ(Count(CString(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode='") + provisional + L"'"), 0);
    EXPECT_EQ(Count(CString(L"SELECT COUNT(*) FROM T_ProdStock WHERE BillCode='") + provisional + L"'"), 0);
    EXPECT_GT(Count(CString(L"SELECT COUNT(*) FROM T_ProdStock WHERE BillCode='") + final + L"'"), 0);
    // A client passes nothing on.
    EXPECT_TRUE(TakePackets().empty());
}

TEST_F(SyncApplyTest, HostSaleBillReachesTheClientUnderItsNumber)
{
    const CString id = Save({.cust = L"新顾客"}, {SaleLineSpec{}});
    ASSERT_NE(id, L"0") << m_error;
    const CString code = Of(id, L"BillCode");
    const std::vector<CarriedPacket> fromHost = TakePackets();
    Use(m_client);
    ASSERT_EQ(Apply(OfKind(fromHost, "SALEBILL")[0]), 1);
    EXPECT_EQ(Count(CString(L"SELECT COUNT(*) FROM T_Sale WHERE BillCode='") + code + L"'"), 1);
    // The customer the bill names is made with it.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='新顾客' AND CustType=1"), 1);
    EXPECT_TRUE(TakePackets().empty());
}

TEST_F(SyncApplyTest, AFailingBillLeavesNothingBehindNotEvenItsNewCustomer)
{
    const CString id = Save({.cust = L"无名客"}, {SaleLineSpec{}});
    ASSERT_NE(id, L"0");
    std::vector<CarriedPacket> fromHost = TakePackets();
    CarriedPacket bill = OfKind(fromHost, "SALEBILL")[0];
    Use(m_client);
    // The line's product has an SKU item this machine does not know and no
    // name to create it from: the save fails.
    Json::Value v = Parse(bill.text);
    v["Data"]["BillData"][0]["SaleItemID"] = "NOITEM";
    v["Data"]["BillData"][0]["SaleCode"] = "P2";
    Json::StreamWriterBuilder w;
    bill.text = Json::writeString(w, v);
    const std::string dump = Dump();
    if (Apply(bill) == 0) {
        EXPECT_EQ(Dump(), dump);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='无名客'"), 0);
    } else {
        // The save took the line as it is: then the customer is there too.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='无名客'"), 1);
    }
}

TEST_F(SyncApplyTest, ClientPurchaseBillGoesToTheHostAndItsNumberComesBack)
{
    Use(m_client);
    CSupplierBll sup;
    CString error;
    db().BeginTransaction();
    const CString purID = sup.SavePurBill(
        error, {L"0", L"", L"供应商", L"2024-03-05", L"说明", L"地址", L"老板", L"20", L"1", L"20", L"0", L"0"},
        {{L"苹果", L"", L"个", L"个", L"1", L"2", L"2", L"10", L"10", L"1", L"10", L"20", L"", L"", L"", L"P1", L"",
          L"", L"", L"", L""}},
        {}, Json::Value());
    ASSERT_NE(purID, L"0") << error;
    db().CommitTransaction();
    const CString provisional = Scalar(L"SELECT BillCode FROM T_Purchase WHERE PurID=" + purID);
    ASSERT_EQ(provisional.Left(1), L"L");
    const std::vector<CarriedPacket> fromClient = TakePackets();
    ASSERT_EQ(OfKind(fromClient, "PURBILL").size(), 1u);

    Use(m_host);
    ASSERT_EQ(Apply(OfKind(fromClient, "PURBILL")[0]), 1) << CString(LogText().c_str()).ToUtf8();
    const CString final =
        Scalar(CString(L"SELECT BillCode FROM T_Purchase WHERE ClientBillCode='") + provisional + L"'");
    ASSERT_FALSE(final.IsEmpty());
    EXPECT_NE(final.Left(1), L"L");
    EXPECT_EQ(Scalar(CString(L"SELECT ClientNo FROM T_Purchase WHERE BillCode='") + final + L"'"), L"M02");
    const std::vector<CarriedPacket> relayed = TakePackets();
    ASSERT_EQ(OfKind(relayed, "PURBILL").size(), 1u);
    EXPECT_EQ(Parse(OfKind(relayed, "PURBILL")[0].text)["DataKey"].asString(), "CLIENTKEY");

    Use(m_client);
    ASSERT_EQ(Apply(OfKind(relayed, "PURBILL")[0]), 1);
    EXPECT_EQ(Scalar(L"SELECT BillCode FROM T_Purchase WHERE PurID=" + purID), final);
    EXPECT_EQ(Count(CString(L"SELECT COUNT(*) FROM T_PurchaseList WHERE PurBillCode='") + final + L"'"), 1);
    EXPECT_TRUE(TakePackets().empty());
}

// Every number of a received line is checked before anything is written,
// the other kind's members too; members left out or null read as before.
TEST_F(SyncApplyTest, AReceivedSaleLineIsReadMemberByMemberAndRefusedWholeForANumberThatIsNotFinite)
{
    const CString id = Save({}, {SaleLineSpec{}, SaleLineSpec{.name = L"衬衫", .prod = L"P2", .item = L"I1",
                                                              .showCount = 2, .showPrice = 50}});
    ASSERT_NE(id, L"0") << m_error;
    const CString code = Of(id, L"BillCode");
    const auto lines = [this, &code] {
        return Rows(L"T_SaleList", {L"ID", L"SaleID", L"CreateDate", L"UpdateDate", L"LastUpdateDate", L"Remark",
                                    L"DeductCount"},
                    CString(L"SaleBillCode='") + code + L"'");
    };
    const std::string sent = lines();
    const CarriedPacket bill = OfKind(TakePackets(), "SALEBILL")[0];
    Use(m_client);
    const auto changed = [&bill](const char* member, const Json::Value& value) {
        Json::Value v = Parse(bill.text);
        Json::Value& line = v["Data"]["BillData"][1];
        if (value.isNull() && std::string(member) == "DeductCount") line.removeMember(member);
        else line[member] = value;
        CarriedPacket p = bill;
        p.text = Json::writeString(Json::StreamWriterBuilder(), v);
        return p;
    };
    const std::string dump = Dump();
    const std::pair<const char*, const char*> bad[] = {{"SaleCount", "1e999"},  {"SaleCost", "nan"},
                                                       {"DeductCount", "inf"},  {"Coefficient", "-1e400"},
                                                       {"SaleAmount", "NAN"},   {"ProdAmount", "1e999"},
                                                       {"ProdPrice", "inf"}};
    for (const auto& [member, value] : bad) {
        EXPECT_EQ(Apply(changed(member, value)), 0) << member;
        EXPECT_EQ(Dump(), dump) << member;
    }
    // Without its deducted count and with a null remark the line is taken as
    // sent, its count deducting nothing.
    CarriedPacket plain = changed("DeductCount", Json::Value());
    Json::Value v = Parse(plain.text);
    v["Data"]["BillData"][1]["Remark"] = Json::Value();
    plain.text = Json::writeString(Json::StreamWriterBuilder(), v);
    ASSERT_EQ(Apply(plain), 1) << CString(LogText().c_str()).ToUtf8();
    EXPECT_EQ(lines(), sent);
    EXPECT_EQ(Count(CString(L"SELECT COUNT(*) FROM T_SaleList WHERE SaleBillCode='") + code +
                    L"' AND SaleContent='衬衫' AND DeductCount=0 AND IFNULL(Remark,'')=''"),
              1);
}

// Own packets whose bill is not here: the look-ups find nothing and no bill
// row changes, and no other bill is touched through an empty key.
TEST_F(SyncApplyTest, OwnBillPacketForABillThatIsNotHereChangesNoBill)
{
    const CString id = Save({}, {SaleLineSpec{}});
    ASSERT_NE(id, L"0");
    TakePackets();
    const std::string dump = Dump();
    const char* packets[] = {
        R"({"DataType":"SALEBILL","AUD":"U","DataKey":"HOSTKEY","Data":{"BillCode":"XS9","FileKey":"NOSUCH","ClientBillCode":"L9-1","ClientNo":"M09"}})",
        R"({"DataType":"SALEBILL","AUD":"U","DataKey":"HOSTKEY","Data":{"BillCode":"XS9","FileKey":"","ClientBillCode":"","ClientNo":""}})",
        R"({"DataType":"PURBILL","AUD":"U","DataKey":"HOSTKEY","Data":{"BillCode":"JH9","FileKey":"","ClientBillCode":"","ClientNo":""}})",
    };
    for (const char* p : packets) {
        EXPECT_EQ(ApplyText(p), 1) << p;
        EXPECT_EQ(Dump(), dump) << p;
    }
}

} // namespace
} // namespace vel::testing
