// Received other stock in/out bills, extension field set-ups, contacts,
// communication records and category changes.
#include "SyncApplyFixture.h"

#include "CustomerBLL.h"
#include "ProductBLL.h"
#include "VelMainBLL.h"

#include <functional>

namespace vel::testing {
namespace {

// Makes records on a client machine, carries their packets to the host, and checks what the host
// stores and what it passes on. Use() picks the machine that saving, applying, Rows, Scalar, Dump
// and TakePackets then work on, so a value wanted from one machine has to be read before switching
// to the other. TakePackets also empties the outbox, so each call returns just what was written
// since the last one. One test follows a bill through an edit, one runs the same round trip over a
// table of small record kinds, and the last feeds in packet text written by hand.
TEST_F(SyncApplyTest, AnOtherStockBillReplacesItsLinesAndMovesStockByTheDifference)
{
    Use(m_client);
    CProductBLL prod;
    CString key = L"SCKEY1";
    prod.SaveOtherStockItem(L"QTCK-1", L"P1", L"", L"2024-05-01", L"报废出库", L"坏了", L"1", L"", L"", -4, 10, key);
    prod.SaveOtherStockItem(L"QTCK-1", L"P2", L"I1", L"2024-05-01", L"报废出库", L"", L"1", L"", L"", -2, 50, key);
    ASSERT_EQ(CVelDataCommon::MakeStockChangeFile(L"SCKEY1", 1, L""), 1);
    // Taken before the bill is deleted and saved anew, so that this packet still holds both lines.
    const CarriedPacket first = OfKind(TakePackets(), "STOCKCHANGE")[0];
    // Edited: the first line only, with another count.
    prod.DeleteOtherStockBill(L"SCKEY1");
    // Saved under the same key, SCKEY1, so the host has to see a new form of a bill it already
    // holds: P1 goes from -4 to -1 and the I1 line is gone.
    prod.SaveOtherStockItem(L"QTCK-1", L"P1", L"", L"2024-05-01", L"报废出库", L"坏了", L"1", L"", L"", -1, 10, key);
    ASSERT_EQ(CVelDataCommon::MakeStockChangeFile(L"SCKEY1", 1, L""), 1);
    const CarriedPacket second = OfKind(TakePackets(), "STOCKCHANGE")[0];
    // ID and CreateDate are left out because each machine gives its rows their own.
    const std::string clientLines = Rows(L"T_ProdStock", {L"ID", L"CreateDate"}, L"FileKey='SCKEY1'");
    const wchar_t* stock = L"SELECT (SELECT CurStock FROM T_Prod WHERE ProdID='P1')||'/'||(SELECT CurStock FROM "
                           L"T_ProdItem WHERE ProdItemID='I1')";
    const CString clientStock = Scalar(stock);

    Use(m_host);
    ASSERT_EQ(Apply(first), 1) << CString(LogText().c_str()).ToUtf8();
    // 100 less 4 and 10 less 2.
    EXPECT_EQ(Scalar(stock), L"96/8");
    // The host passes the bill on under the key of the client that made it, not under its own.
    EXPECT_EQ(KeysOf(TakePackets(), "STOCKCHANGE"), std::vector<std::string>{"CLIENTKEY"});
    ASSERT_EQ(Apply(second), 1);
    // The old lines are given back before the new one counts: 96+4-1 is 99 for P1 and 8+2 is 10
    // for I1. Booking the edit on top of the first bill would leave 95/8.
    EXPECT_EQ(Scalar(stock), clientStock);
    ExpectSameRows(Rows(L"T_ProdStock", {L"ID", L"CreateDate"}, L"FileKey='SCKEY1'"), clientLines);
    TakePackets();
    // An empty bill changes nothing and writes nothing.
    const std::string dump = Dump();
    // The result is 1, as for a bill that was saved: an empty list counts as applied, not as
    // refused.
    EXPECT_EQ(ApplyText(R"({"DataType":"STOCKCHANGE","AUD":"U","DataKey":"CLIENTKEY","Data":[]})"), 1);
    EXPECT_EQ(Dump(), dump);
    EXPECT_TRUE(TakePackets().empty());
}

// One round trip of the table below. The cases run in table order on the same two databases, and
// some change the record an earlier case made, so they can't be reordered freely.
struct SmallKindCase {
    const char* name;
    std::function<void()> makeOnClient; // the record and its packet
    const wchar_t* check;               // on the host afterwards
    const wchar_t* expected;
    const char* kind;
};

TEST_F(SyncApplyTest, ContactsCommunicationCategoryChangesAndExtensionFieldsReachTheHost)
{
    const SmallKindCase cases[] = {
        {"customer contact",
         [] {
             // ContactBirth is not given here. The expected C1/139//1 shows that the host holds an
             // empty text for it, since a NULL would turn the whole joined string into NULL.
             CDBAdapter::GetInstance()->ExecDML(L"INSERT INTO T_Contact(CompanyCode,CompanyName,ContactName,ContactPhone,"
                                                L"IsSendMsg) VALUES('C1','顾客','张三','139',1)");
             CVelDataCommon::MakeCustContactFile(L"C1", L"张三", 1, L"");
         },
         L"SELECT CompanyCode||'/'||ContactPhone||'/'||ContactBirth||'/'||IsSendMsg FROM T_Contact WHERE "
         L"ContactName='张三'",
         L"C1/139//1", "CUSTCONTACT"},
        {"supplier contact",
         [] {
             CDBAdapter::GetInstance()->ExecDML(L"INSERT INTO T_Contact(CompanyCode,CompanyName,ContactName,ContactPhone) "
                                                L"VALUES('S1','供应商','李四','138')");
             CVelDataCommon::MakeCustContactFile(L"S1", L"李四", 1, L"");
         },
         L"SELECT CompanyCode||'/'||ContactPhone FROM T_Contact WHERE ContactName='李四'", L"S1/138", "CUSTCONTACT"},
        {"communication",
         [] {
             // The doubled quotes are SQL escapes, so the stored text is 回访'满意'. The host has to
             // store those quotes without its own SQL breaking on them.
             CDBAdapter::GetInstance()->ExecDML(L"INSERT INTO T_Communicate(FileKey,CompanyCode,CompanyName,ComContent,"
                                                L"ComDate,ContactID,ContactName,ContactTel,Status) VALUES('CM1','C1',"
                                                L"'顾客','回访''满意''','2024-05-02',0,'张三','',1)");
             CVelDataCommon::MakeCustCommFile(L"CM1", 1, L"");
         },
         L"SELECT CompanyCode||'/'||ComContent||'/'||Status||'/'||COUNT(*) FROM T_Communicate WHERE FileKey='CM1'",
         L"C1/回访'满意'/1/1", "CUSTCOMM"},
        {"communication edited",
         [] {
             // Changes CM1 from the case before. A count of 1 on the host shows that the FileKey
             // found the old row and no second one was added.
             CDBAdapter::GetInstance()->ExecDML(L"UPDATE T_Communicate SET Status=2 WHERE FileKey='CM1'");
             CVelDataCommon::MakeCustCommFile(L"CM1", 1, L"");
         },
         L"SELECT Status||'/'||COUNT(*) FROM T_Communicate WHERE FileKey='CM1'", L"2/1", "CUSTCOMM"},
        {"category change",
         [] {
             CDBAdapter::GetInstance()->ExecDML(L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,ParentID) "
                                                L"VALUES('T9','饮料','0')");
             // One packet carries both products as a comma list. The check sorts them, so NP comes
             // before P1 whatever order they were moved in.
             CVelDataCommon::MakeChangeProdType(L"P1,NP", L"T9", 1, L"");
         },
         L"SELECT group_concat(ProdID) FROM (SELECT ProdID FROM T_Prod WHERE TypeID='T9' ORDER BY 1)", L"NP,P1",
         "CHANGETYPE"},
        {"service item",
         [] {
             // The check prints the prices with %g, so that 30 and 5 compare as such and not as
             // 30.0 and 5.0.
             CDBAdapter::GetInstance()->ExecDML(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName,"
                                                L"SalePrice,CostPrice,Times) VALUES(1,'SV9','T1','FW9','洗车',30,5,10)");
             CVelDataCommon::MakeServiceItemFile(L"SV9", 1, L"");
         },
         L"SELECT ServiceName||'/'||printf('%g/%g',SalePrice,CostPrice)||'/'||Times||'/'||COUNT(*) FROM T_Services "
         L"WHERE ServiceID='SV9'",
         L"洗车/30/5/10/1", "SERITEM"},
        {"service item renamed",
         [] {
             CDBAdapter::GetInstance()->ExecDML(L"UPDATE T_Services SET ServiceName='精洗' WHERE ServiceID='SV9'");
             CVelDataCommon::MakeServiceItemFile(L"SV9", 1, L"");
         },
         L"SELECT ServiceName||'/'||COUNT(*) FROM T_Services WHERE ServiceID='SV9'", L"精洗/1", "SERITEM"},
        {"extension field",
         [] {
             // The settings of the bill type have to exist before the UPDATE can find its Text1
             // row. The packet is asked for by ExtendID, while the host is checked by bill type
             // and field key.
             CVelMainBLL::InitBillExtendSet(L"销售单");
             CDBAdapter::GetInstance()->ExecDML(L"UPDATE T_BillExtendSet SET Caption='车牌',IsShow=1,DecimalDot=2 "
                                                L"WHERE BillType='销售单' AND FieldKey='Text1'");
             CVelDataCommon::MakeBillExtendSetFile(
                 CDBAdapter::GetInstance()->ExecForScalarStr(
                     L"SELECT ExtendID FROM T_BillExtendSet WHERE BillType='销售单' AND FieldKey='Text1'"),
                 1, L"");
         },
         L"SELECT Caption||'/'||IsShow||'/'||DecimalDot FROM T_BillExtendSet WHERE BillType='销售单' AND "
         L"FieldKey='Text1'",
         L"车牌/1/2", "BILLEXTEND"},
    };
    for (const SmallKindCase& c : cases) {
        SCOPED_TRACE(c.name);
        Use(m_client);
        c.makeOnClient();
        const std::vector<CarriedPacket> fromClient = TakePackets();
        ASSERT_EQ(OfKind(fromClient, c.kind).size(), 1u);
        const std::string dump = Dump();
        // The client gets its own packets back: they count as applied (ApplyAll gives 0) but leave
        // its database as it was.
        EXPECT_EQ(ApplyAll(fromClient), 0);
        EXPECT_EQ(Dump(), dump);

        Use(m_host);
        ASSERT_EQ(ApplyAll(fromClient), 0) << CString(LogText().c_str()).ToUtf8();
        EXPECT_EQ(Scalar(c.check), c.expected);
        EXPECT_EQ(KeysOf(TakePackets(), c.kind), std::vector<std::string>{"CLIENTKEY"});
        const std::string hostDump = Dump();
        // The same packets a second time must leave the host's rows alone.
        EXPECT_EQ(ApplyAll(fromClient), 0);
        EXPECT_EQ(Dump(), hostDump);
    }
}

TEST_F(SyncApplyTest, ACommunicationWithoutKeyGetsOneAndThatKeyGoesOn)
{
    // The packet has no FileKey, which the receiver needs to find the record again, so one has to
    // be made while it is saved.
    ASSERT_EQ(ApplyText(R"({"DataType":"CUSTCOMM","AUD":"U","DataKey":"CLIENTKEY","Data":{"CompanyCode":"C1",)"
                        R"("CompanyName":"顾客","ComContent":"来电"}})"),
              1);
    const CString key = Scalar(L"SELECT FileKey FROM T_Communicate WHERE ComContent='来电'");
    ASSERT_FALSE(key.IsEmpty());
    const std::vector<CarriedPacket> relayed = TakePackets();
    ASSERT_EQ(OfKind(relayed, "CUSTCOMM").size(), 1u);
    // The packet passed on has to hold the new key. With the field still missing, the next machine
    // would have no way to store the record under the same key.
    EXPECT_EQ(Parse(relayed[0].text)["Data"]["FileKey"].asString(), key.ToUtf8());
    // A save that fails is not passed on: the record's status is no number.
    EXPECT_EQ(ApplyText(R"({"DataType":"CUSTCOMM","AUD":"U","DataKey":"CLIENTKEY","Data":{"FileKey":"X","Status":"1;"}})"),
              0);
    EXPECT_TRUE(TakePackets().empty());
}

} // namespace
} // namespace vel::testing
