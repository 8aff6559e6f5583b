// Received course and box cards, service records and service-item
// deletions, between a host and a client.
#include "SyncApplyFixture.h"

#include "CustomerBLL.h"

#include <functional>

namespace vel::testing {
namespace {

// Plays a host and a client against each other in one process and checks that service cards,
// service records and service items end up alike on both. Typically a test picks a machine with
// Use, saves through CCustomerBLL, has CVelDataCommon write the packet, collects it with
// TakePackets, switches machine and applies it. Saving, reading and applying all work on the
// machine last picked, so a snapshot such as Cards() or Money() has to be taken before the next
// Use. Dump() taken before and after shows that a repeated or refused packet leaves no trace.
class SyncApplyServiceTest : public SyncApplyTest {
protected:
    void SetUp() override
    {
        // An override replaces the base version, so without this call the base fixture's own
        // preparation would be skipped.
        SyncApplyTest::SetUp();
        for (Machine* m : {&m_client, &m_host}) {
            Use(*m);
            // Both machines get the same two items under the same ids, so that a card on SV1 or a
            // record of SV2 means the same thing wherever its packet arrives.
            Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName) VALUES "
                 L"(1,'SV1','','LC1','美白疗程'),(0,'SV2','','FW2','面部护理')");
        }
        // Empties the queue of anything written during set-up, since the tests compare exact
        // packet counts.
        TakePackets();
    }
    // Builds the positional field list SaveCustCardItem takes, so the order matters: price is at
    // index 8, paid at 9 and the account at 11, which one test overwrites. The last two fields are
    // read from CUtil's memory values at the moment of the call, so pick the machine with Use
    // first.
    static std::vector<CString> Card(const wchar_t* item, const wchar_t* sku, const wchar_t* price,
                                     const wchar_t* paid, const wchar_t* content = L"十次")
    {
        return {item, sku, L"", content, L"2024-05-01", L"2025-05-01", L"10", L"500", price, paid, L"店员", L"现金",
                CUtil::GetMemoryValue(L"_ISCLIENT"), CUtil::GetMemoryValue(L"MACHNO")};
    }
    // Builds the positional list for SaveCustServiceRecord, always for customer C1 and item SV2.
    // An empty card gives a record that stands on its own and is paid with money. The last two
    // values are read at the time of the call, as in Card.
    static std::vector<CString> Record(const CString& card, const wchar_t* due, const wchar_t* paid,
                                       const wchar_t* remark = L"", const wchar_t* account = L"银行")
    {
        return {L"C1", card, L"SV2", L"2", L"120", due, paid, L"2024-05-03", L"2024-05-10", remark, L"2", L"1", L"0",
                account, CUtil::GetMemoryValue(L"_ISCLIENT"), CUtil::GetMemoryValue(L"MACHNO")};
    }
    // What two machines must hold alike of the service tables: the bill
    // numbers, row ids, time stamps and operator are each machine's own.
    std::string Cards() { return Rows(L"T_CustSerCard", {L"ID", L"BillCode", L"CreateDate", L"UpdateDate"}); }
    std::string Records()
    {
        return Rows(L"T_CSRecords", {L"ID", L"BillCode", L"CreateDate", L"UpdateDate", L"UserID"});
    }
    // The money side: receipts of cards and records by their key, the
    // accounts and the customer's debt.
    CString Money()
    {
        // Four parts joined by '|': receipts, account balances, the debt of C1 and the used times
        // of the cards. Receipts are sorted as text, so the order they were booked in does not
        // matter. In SQL, NULL joined to text is NULL: the IFNULL covers a machine without
        // receipts, but without a card row the whole string would still be NULL, so call this
        // where a card exists.
        return Scalar(L"SELECT IFNULL((SELECT group_concat(x) FROM (SELECT r.RecCode||':'||r.BillType||':'||r.AmountType"
                      L"||':'||printf('%.2f',r.RecAmount)||':'||r.AccountName||':'||r.SrcBillFileKey AS x FROM "
                      L"T_Receipts r WHERE r.BillType IN (9,10,11,12) ORDER BY 1)),'')||'|'||(SELECT group_concat("
                      L"printf('%.2f',CurAmount)) FROM T_Account)||'|'||(SELECT printf('%.2f',CurAmount) FROM "
                      L"T_Customer WHERE CustCode='C1')||'|'||(SELECT group_concat(UsedTime) FROM T_CustSerCard)");
    }
};

TEST_F(SyncApplyServiceTest, ACardOpenedOnAClientIsBookedOnTheHostAndItsReceiptComesBack)
{
    Use(m_client);
    CString card;
    // 100 of 300 is paid, and the content holds a single and a double quote, so it has to pass
    // through both SQL and JSON text unchanged.
    ASSERT_EQ(CCustomerBLL().SaveCustCardItem(0, L"顾客", card, Card(L"P2", L"I1", L"300", L"100", L"O'Brien\"套盒")),
              1);
    ASSERT_EQ(CVelDataCommon::MakeSerCardFile(card, 1, L""), 1);
    const std::vector<CarriedPacket> fromClient = TakePackets();
    // A client sends no receipt of its own: the host's is the shop's.
    ASSERT_EQ(fromClient.size(), 1u);
    // Taken before anything comes back from the host, as the state to compare with later.
    const std::string clientCards = Cards();
    const CString clientMoney = Money();

    Use(m_host);
    ASSERT_EQ(ApplyAll(fromClient), 0) << CString(LogText().c_str()).ToUtf8();
    ExpectSameRows(Cards(), clientCards);
    EXPECT_EQ(Scalar(L"SELECT CurStock FROM T_ProdItem WHERE ProdItemID='I1'"), L"9");
    // Joined on the bill number: the stock movement must carry the same number the host gave the
    // card.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock p JOIN T_CustSerCard k ON p.BillCode=k.BillCode"), 1);
    // Numbered in the host's series, not the client's provisional one.
    EXPECT_EQ(Scalar(L"SELECT BillCode LIKE 'FWKK%' AND BillCode NOT LIKE 'FWKKL%' FROM T_CustSerCard"), L"1");
    const std::vector<CarriedPacket> relayed = TakePackets();
    EXPECT_EQ(KeysOf(relayed, "SERCARD"), std::vector<std::string>{"CLIENTKEY"});
    // The receipt the host booked goes out under its own key, so that the
    // client takes it.
    EXPECT_EQ(KeysOf(relayed, "RECBILL"), std::vector<std::string>{"HOSTKEY"});
    const CString hostMoney = Money();
    // Searched without the receipt's number, which comes first in the entry: bill type 11, amount
    // type 1, the 100.00 paid, the cash account, then the card's id as source key.
    EXPECT_NE(hostMoney.Find(L":11:1:100.00:现金:" + card), -1) << hostMoney.ToUtf8();

    // The same packet again: nothing changes, nothing is written.
    const std::string dump = Dump();
    EXPECT_EQ(ApplyAll(fromClient), 0);
    EXPECT_EQ(Dump(), dump);
    EXPECT_TRUE(TakePackets().empty());

    Use(m_client);
    ASSERT_EQ(ApplyAll(relayed), 0) << CString(MachineLog().c_str()).ToUtf8();
    ExpectSameRows(Cards(), clientCards);
    EXPECT_EQ(Money(), hostMoney);
    // The client's money view differed before the relayed packets came, so the equality above
    // shows that the host's receipt really took effect here.
    EXPECT_NE(clientMoney, hostMoney);
    // Still one box out.
    EXPECT_EQ(Scalar(L"SELECT CurStock FROM T_ProdItem WHERE ProdItemID='I1'"), L"9");
    EXPECT_TRUE(TakePackets().empty());
}

TEST_F(SyncApplyServiceTest, AServiceRecordOnACardMovesTheCardsUsesWhereverItArrives)
{
    Use(m_host);
    CString card, record;
    ASSERT_EQ(CCustomerBLL().SaveCustCardItem(1, L"顾客", card, Card(L"SV1", L"", L"300", L"300")), 1);
    // The remark looks like the end of a string followed by a statement. It must be stored as
    // plain text on both machines, and the client's copy is compared with it character by
    // character further down.
    const wchar_t* hostile = L"x'); DELETE FROM T_CSRecords;-- \"引号\"";
    // Nothing is due or paid on this one: it draws on the card's uses instead, which Money() shows
    // in its last part.
    ASSERT_TRUE(CCustomerBLL().SaveCustServiceRecord(record, Record(card, L"0", L"0", hostile)));
    CString paidRecord;
    // No card: 60 of 100 is paid, so this record moves an account and the customer's debt, and it
    // is the one that earns points.
    ASSERT_TRUE(CCustomerBLL().SaveCustServiceRecord(paidRecord, Record(L"", L"100", L"60")));
    // The card's packet is written ahead of the record that names it. The record is already saved
    // by then, so equal used times on both machines also mean that its uses were not counted
    // twice.
    ASSERT_EQ(CVelDataCommon::MakeSerCardFile(card, 1, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeSerRecordFile(record, 1, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeSerRecordFile(paidRecord, 1, L""), 1);
    const std::vector<CarriedPacket> fromHost = TakePackets();
    const std::string hostCards = Cards(), hostRecords = Records();
    const CString hostMoney = Money();

    Use(m_client);
    ASSERT_EQ(ApplyAll(fromHost), 0) << CString(MachineLog().c_str()).ToUtf8();
    ExpectSameRows(Cards(), hostCards);
    ExpectSameRows(Records(), hostRecords);
    EXPECT_EQ(Money(), hostMoney);
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_CSRecords WHERE CSRecordID='" + record + L"'"), hostile);
    // Two rows for each of the two records.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Warning"), 4);
    // Points of what was paid are booked here too.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipMemberScore WHERE ScoreBillCode='" + paidRecord + L"'"), 1);
    // A client passes nothing on; applied again, nothing changes.
    EXPECT_TRUE(TakePackets().empty());
    const std::string dump = Dump();
    EXPECT_EQ(ApplyAll(fromHost), 0);
    EXPECT_EQ(Dump(), dump);
}

TEST_F(SyncApplyServiceTest, LaterPaymentsOfACardAndARecordReachTheOtherMachine)
{
    Use(m_host);
    CCustomerBLL cust;
    CString card, record, error;
    ASSERT_EQ(cust.SaveCustCardItem(1, L"顾客", card, Card(L"SV1", L"", L"300", L"100")), 1);
    ASSERT_TRUE(cust.SaveCustServiceRecord(record, Record(L"", L"100", L"60")));
    // The card and the record go out before the later payments are taken, so the 50 and the 40
    // have to reach the client through packets written afterwards.
    ASSERT_EQ(CVelDataCommon::MakeSerCardFile(card, 1, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeSerRecordFile(record, 1, L""), 1);
    // Money received later against each, as the receipt window takes it.
    ASSERT_EQ(cust.SaveSaleReceipt(L"顾客", card, L"", 2, L"", error, L"老板", L"2024-05-20", Json::Value(), 50, 0), 1)
        << error.ToUtf8();
    ASSERT_EQ(cust.SaveSaleReceipt(L"顾客", record, L"", 3, L"", error, L"老板", L"2024-05-21", Json::Value(), 40, 0), 1)
        << error.ToUtf8();
    const std::vector<CarriedPacket> fromHost = TakePackets();
    // Two receipts from the first payments, 100 and 60, and two from the later ones, 50 and 40.
    ASSERT_EQ(OfKind(fromHost, "RECBILL").size(), 4u);
    const std::string hostCards = Cards(), hostRecords = Records();
    const CString hostMoney = Money();
    // Later money has types of its own: 12 for a card, where the payment at opening is 11, and 10
    // for a record, both with amount type 2.
    EXPECT_NE(hostMoney.Find(L":12:2:50.00:"), -1) << hostMoney.ToUtf8();
    EXPECT_NE(hostMoney.Find(L":10:2:40.00:"), -1) << hostMoney.ToUtf8();

    Use(m_client);
    ASSERT_EQ(ApplyAll(fromHost), 0) << CString(MachineLog().c_str()).ToUtf8();
    ExpectSameRows(Cards(), hostCards);
    ExpectSameRows(Records(), hostRecords);
    EXPECT_EQ(Money(), hostMoney);
}

TEST_F(SyncApplyServiceTest, ARecordOrCardThatCannotBeSavedFailsItsPacket)
{
    Use(m_client);
    // Money taken into an account the host does not keep.
    Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount) VALUES (3,'保险柜',0)");
    CString card, record;
    std::vector<CString> fields = Card(L"SV1", L"", L"300", L"100");
    // Index 11 is the account, where Card() puts cash.
    fields[11] = L"保险柜";
    ASSERT_EQ(CCustomerBLL().SaveCustCardItem(1, L"顾客", card, fields), 1);
    // Saved without a card, so that its packet fails because of the account and not because the
    // card before it was refused.
    ASSERT_TRUE(CCustomerBLL().SaveCustServiceRecord(record, Record(L"", L"100", L"60", L"", L"保险柜")));
    ASSERT_EQ(CVelDataCommon::MakeSerCardFile(card, 1, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeSerRecordFile(record, 1, L""), 1);
    const std::vector<CarriedPacket> fromClient = TakePackets();
    ASSERT_EQ(fromClient.size(), 2u);

    Use(m_host);
    const std::string dump = Dump();
    // Applied one at a time, so that each packet has to fail by itself; 0 means not applied, where
    // an accepted packet gives 1.
    for (const CarriedPacket& p : fromClient) EXPECT_EQ(Apply(p), 0) << p.name;
    // The whole database is compared: neither the card nor the record may stay behind without its
    // money.
    EXPECT_EQ(Dump(), dump);
    EXPECT_TRUE(TakePackets().empty());
}

TEST_F(SyncApplyServiceTest, HostilePacketsAreRefusedWhole)
{
    Use(m_host);
    const std::string dump = Dump();
    // Each text spoils one thing: a number field holding SQL, a missing id, a product id of "0",
    // or an account that does not exist. "inf" and "nan" are there because common number parsers
    // accept them as valid floating-point values. When adding a case, note that a closing
    // parenthesis directly followed by a double quote would end the raw string early.
    const char* packets[] = {
        R"({"DataType":"SERCARD","AUD":"U","DataKey":"CLIENTKEY","Data":{"CSCID":"K1","CustID":"C1","ProdID":"SV1","SerCardType":"1","AdviserID":"1 OR 1=1"}})",
        R"({"DataType":"SERCARD","AUD":"U","DataKey":"CLIENTKEY","Data":{"CustID":"C1","ProdID":"SV1","SerCardType":"1"}})",
        R"({"DataType":"SERCARD","AUD":"U","DataKey":"CLIENTKEY","Data":{"CSCID":"K1","CustID":"C1","ProdID":"SV1","GetAmount":"inf"}})",
        R"({"DataType":"SERCARD","AUD":"U","DataKey":"CLIENTKEY","Data":{"CSCID":"K1","CustID":"C1","ProdID":"SV1","IsClient":"0); DELETE FROM T_Account;--"}})",
        R"({"DataType":"SERCARD","AUD":"U","DataKey":"CLIENTKEY","Data":{"CSCID":"K1","CustID":"C1","ProdID":"0"}})",
        R"({"DataType":"SERRECORD","AUD":"U","DataKey":"CLIENTKEY","Data":{"CustID":"C1","ServiceID":"SV2"}})",
        R"({"DataType":"SERRECORD","AUD":"U","DataKey":"CLIENTKEY","Data":{"CSRecordID":"R1","CustID":"C1","IsFree":"1 OR 1"}})",
        R"({"DataType":"SERRECORD","AUD":"U","DataKey":"CLIENTKEY","Data":{"CSRecordID":"R1","CustID":"C1","DiscountPrice":"nan"}})",
        R"({"DataType":"SERRECORD","AUD":"U","DataKey":"CLIENTKEY","Data":{"CSRecordID":"R1","CustID":"C1","AdviserID":"2; DROP TABLE T_User"}})",
        R"({"DataType":"SERRECORD","AUD":"U","DataKey":"CLIENTKEY","Data":{"CSRecordID":"R1","CustID":"C1","GetAmount":"5","AccountName":"无此账户"}})",
    };
    for (const char* p : packets) {
        EXPECT_EQ(ApplyText(p), 0) << p;
        // Compared with the one dump taken before the loop, so a change made by any packet shows
        // up at the first one that caused it.
        EXPECT_EQ(Dump(), dump) << p;
    }
    EXPECT_TRUE(TakePackets().empty());
}

TEST_F(SyncApplyServiceTest, DeletionsOfItemsCardsAndRecords)
{
    // The cases run in order on the same two databases. A record naming an item keeps its row: SV2
    // is marked and renamed, while SV1, named just by card K1, is removed. The record's own
    // deletion therefore has to stay behind the SV2 cases. The name check compares the first 7
    // characters; the total of 21 leaves 14 for the rest of the suffix, so a name marked twice
    // would be too long.
    struct Case {
        const char* name;
        std::function<int()> write; // on the sender, after the deletion there
        const char* senderKey;      // "own" packets come back from the host
        bool toHost;
        const wchar_t* check;       // on the receiver afterwards
        const wchar_t* expected;
        const char* relayedKind; // written by the receiver, or null
    } cases[] = {
        {"unused item", [] { return CVelDataCommon::MakeDelServiceItemFile(L"SV1", 1, L""); }, "CLIENTKEY", true,
         L"SELECT COUNT(*) FROM T_Services WHERE ServiceID='SV1'", L"0", "SERITEM"},
        {"item records name", [] { return CVelDataCommon::MakeDelServiceItemFile(L"SV2", 1, L""); }, "CLIENTKEY", true,
         L"SELECT Status||substr(ServiceName,1,7) FROM T_Services WHERE ServiceID='SV2'", L"1面部护理-删除", "SERITEM"},
        {"item again on the client", [] { return CVelDataCommon::MakeDelServiceItemFile(L"SV2", 1, L""); }, "HOSTKEY",
         false, L"SELECT Status||substr(ServiceName,1,7)||length(ServiceName) FROM T_Services WHERE ServiceID='SV2'",
         L"1面部护理-删除21", nullptr},
        {"card", [] { return CVelDataCommon::MakeDelSerCardFile(L"K1", 1, L""); }, "CLIENTKEY", true,
         L"SELECT COUNT(*) FROM T_CustSerCard", L"0", "SERCARD"},
        {"record", [] { return CVelDataCommon::MakeDelSerRecordFile(L"R1", 1, L""); }, "CLIENTKEY", true,
         L"SELECT COUNT(*)||'/'||(SELECT COUNT(*) FROM T_Warning) FROM T_CSRecords", L"0/0", "SERRECORD"},
    };
    // Both machines hold a card K1 and a record R1 on it that names SV2.
    for (Machine* m : {&m_client, &m_host}) {
        Use(*m);
        // The two T_Warning rows belong to R1; the record case expects "0/0", that is, they go
        // together with the record.
        Exec(L"INSERT INTO T_CustSerCard(CSCID,CustID,SerCardType,BillCode,ProdID,TotalTime,UsedTime) VALUES "
             L"('K1','C1',1,'FWKK1','SV1',10,1);"
             L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID,ServiceID) VALUES ('R1','FWJL1','C1','K1','SV2');"
             L"INSERT INTO T_Warning(FrmType,FrmCode) VALUES (0,'R1'),(1,'R1');");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.toHost ? m_client : m_host);
        // Drops what earlier cases left in the queue, so that the count below covers this deletion
        // alone.
        TakePackets();
        ASSERT_EQ(c.write(), 1);
        const std::vector<CarriedPacket> sent = TakePackets();
        ASSERT_EQ(sent.size(), 1u);
        Use(c.toHost ? m_host : m_client);
        ASSERT_EQ(Apply(sent[0]), 1) << CString(LogText().c_str()).ToUtf8();
        EXPECT_EQ(Scalar(c.check), c.expected);
        const std::vector<CarriedPacket> relayed = TakePackets();
        // A host passes the deletion on and a client does not. The sender's key is compared just
        // in this branch, so its value has no effect in a case without a relayed kind.
        if (c.relayedKind) {
            ASSERT_EQ(relayed.size(), 1u);
            EXPECT_EQ(Parse(relayed[0].text)["DataType"].asString(), c.relayedKind);
            // The relayed packet keeps the key of the machine it came from, not the host's, which
            // lets that machine know its own deletion when it returns.
            EXPECT_EQ(Parse(relayed[0].text)["DataKey"].asString(), c.senderKey);
            // The sender gets its own deletion back: it changes nothing and
            // goes no further.
            Use(c.toHost ? m_client : m_host);
            const std::string dump = Dump();
            EXPECT_EQ(Apply(relayed[0]), 1);
            EXPECT_EQ(Dump(), dump);
            EXPECT_TRUE(TakePackets().empty());
        } else {
            EXPECT_TRUE(relayed.empty());
        }
    }
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// A service item arrives as the editor saved it: hours with their decimals
// and the code in its search code, a new one inserted and an edit updated.
TEST_F(SyncApplyServiceTest, AServiceItemArrivesAsTheEditorSavedIt)
{
    // Reads from whichever machine is in use when it is called. The name is matched by its first
    // two characters, so the same query finds the item before and after its renaming.
    const auto item = [&] {
        return Scalar(L"SELECT SerType||'|'||ServiceName||'|'||ServiceCode||'|'||SearchCode||'|'||printf('%.2f|%.2f|%.2f',"
                      L"SalePrice,CostPrice,Times)||'|'||Remark FROM T_Services WHERE ServiceName LIKE '肩颈%'");
    };
    Use(m_client);
    CString id;
    // The id goes in empty and comes back filled, which makes this a new item; the later call
    // passes the same id and so edits it.
    ASSERT_TRUE(CCustomerBLL().SaveService(1, L"肩颈理疗", L"JJ9", L"", L"十次", 300, 90, 1.25, id));
    ASSERT_EQ(CVelDataCommon::MakeServiceItemFile(id, 1, L""), 1);
    const CString saved = item();
    // The search code is the pinyin initials of the four characters, jjll, followed by the item
    // code JJ9. The 1.25 would come out as 1.00 if the hours were cut to whole numbers.
    EXPECT_EQ(saved, L"1|肩颈理疗|JJ9|jjllJJ9|300.00|90.00|1.25|十次");
    std::vector<CarriedPacket> sent = TakePackets();
    ASSERT_EQ(sent.size(), 1u);
    Use(m_host);
    ASSERT_EQ(ApplyAll(sent), 0) << CString(LogText().c_str()).ToUtf8();
    EXPECT_EQ(item(), saved);
    // What the host passes on is not looked at in this test and is thrown away.
    TakePackets();
    Use(m_client);
    // The remark is now empty, so the host must also take over a cleared field and not keep the
    // old text.
    ASSERT_TRUE(CCustomerBLL().SaveService(1, L"肩颈理疗二", L"JJ10", L"", L"", 280, 90, 2.5, id));
    ASSERT_EQ(CVelDataCommon::MakeServiceItemFile(id, 1, L""), 1);
    const CString edited = item();
    sent = TakePackets();
    ASSERT_EQ(sent.size(), 1u);
    Use(m_host);
    ASSERT_EQ(ApplyAll(sent), 0) << CString(LogText().c_str()).ToUtf8();
    EXPECT_EQ(item(), edited);
    // Counted by id because item() returns a single value and would not reveal a second row
    // inserted by the edit.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Services WHERE ServiceID='" + id + L"'"), 1);
}

} // namespace
} // namespace vel::testing
