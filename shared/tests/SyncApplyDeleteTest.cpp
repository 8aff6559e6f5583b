// Received deletions between a client machine and the host: the host
// deletes and passes the deletion on once under the received key, naming
// the record by the key the others hold it by; the client deletes and
// passes nothing on; an own deletion changes nothing.
#include "SyncApplyFixture.h"

#include "CustomerBLL.h"

#include <functional>

namespace vel::testing {
namespace {

class SyncApplyDeleteTest : public SyncApplyTest {
protected:
    // Gives host and client the same rows, then returns to the machine that was current, so a
    // caller's next packets are still written where it meant them to be.
    void ExecBoth(const wchar_t* sql)
    {
        Machine* back = m_current;
        Use(m_host);
        Exec(sql);
        Use(m_client);
        Exec(sql);
        Use(*back);
    }
};

// One kind of record: how it comes to exist, how the client words its deletion, and what the host
// must pass on.
struct DeleteCase {
    const char* name;
    const wchar_t* setUp;           // on both machines, or nullptr
    std::function<int()> write;     // the delete packet, written on the client
    const wchar_t* present;         // a count that is 1 before and 0 after
    const char* relayedKind;        // the relayed packet's kind
    const char* relayedMember;      // and the member naming the record,
    const char* relayedKey;         // with the key the others hold it by
};

// Each case runs the same path: the client writes the packet and gets it back as its own, then the
// host applies it twice. The host loses the record and relays it the first time only.
TEST_F(SyncApplyDeleteTest, EachKindIsDeletedOnTheHostAndPassedOnUnderTheClientsKey)
{
    // Cases share the two databases, and the client keeps its rows since its own packet deletes
    // nothing there. Each setup therefore needs keys no earlier case used.
    const DeleteCase cases[] = {
        {"customer", nullptr, [] { return CVelDataCommon::MakeDelCustFile(L"C1", L""); },
         L"SELECT COUNT(*) FROM T_Customer WHERE CustCode='C1'", "CUST", "CustCode", "C1"},
        {"supplier", nullptr, [] { return CVelDataCommon::MakeDelCustFile(L"S1", L""); },
         L"SELECT COUNT(*) FROM T_Customer WHERE CustCode='S1'", "CUST", "CustCode", "S1"},
        {"unit", L"INSERT INTO T_Unit(UnitID,UnitName) VALUES('U9','箱')",
         [] { return CVelDataCommon::MakeDelUnitFile(L"U9", 1, L""); }, L"SELECT COUNT(*) FROM T_Unit WHERE UnitID='U9'",
         "PRODUNIT", "UnitID", "U9"},
        {"category", L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,ParentID) VALUES('T9','饮料','0')",
         [] { return CVelDataCommon::MakeDelTypeFile(L"T9", 1, L""); },
         L"SELECT COUNT(*) FROM T_ProdType WHERE ProdTypeID='T9'", "PRODTYPE", "ProdTypeID", "T9"},
        {"income item", L"INSERT INTO T_Project(ID,ProjectName,AccountType) VALUES(30,'停车费','支出')",
         [] { return CVelDataCommon::MakeDelProjectFile(L"30", 1, L""); },
         L"SELECT COUNT(*) FROM T_Project WHERE ID=30", "PROJECT", "ID", "30"},
        {"account", L"INSERT INTO T_Account(AccID,AccName,CurAmount) VALUES(3,'微信',0)",
         [] { return CVelDataCommon::MakeDelAccountFile(L"3", L""); }, L"SELECT COUNT(*) FROM T_Account WHERE AccID=3",
         "ACCOUNT", "AccID", "3"},
        {"employee", L"INSERT INTO T_User(ID,UserName) VALUES(70,'小王')",
         [] { return CVelDataCommon::MakeDelEmpDataFile(L"70", L""); },
         L"SELECT COUNT(*) FROM T_User WHERE ID=70 AND IsDelete=0", "AEMPDATA", "ID", "70"},
        {"period lock", L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES(1,'2024-04-30')",
         [] { return CVelDataCommon::MakeMonthBal(1, L"2024-04-30", 1, L""); },
         L"SELECT COUNT(*) FROM T_MonthBalance WHERE BalDate='2024-04-30'", "MONTHBAL", "BalDate", "2024-04-30"},
        {"sale order",
         L"INSERT INTO T_SaleOrderMain(BillCode,FileKey,CompanyCode,CompanyName) VALUES('XSDD-9','SO9','C1','顾客')",
         [] { return CVelDataCommon::MakeSALEORDERBILL(L"SO9", L""); },
         L"SELECT COUNT(*) FROM T_SaleOrderMain WHERE FileKey='SO9'", "SALEORDER", "BillCode", "SO9"},
        {"purchase order",
         L"INSERT INTO T_PurOrderMain(BillCode,FileKey,CompanyCode,CompanyName) VALUES('CGDD-9','PO9','S1','供应商')",
         [] { return CVelDataCommon::MakePURORDERBILL(L"PO9", L""); },
         L"SELECT COUNT(*) FROM T_PurOrderMain WHERE FileKey='PO9'", "PURORDER", "BillCode", "PO9"},
        {"quotation",
         L"INSERT INTO T_SaleOfferMain(BillCode,FileKey,CompanyCode,CompanyName) VALUES('BJD-9','OF9','C1','顾客')",
         [] { return CVelDataCommon::MakeSALEOFFERBILL(L"OF9", L""); },
         L"SELECT COUNT(*) FROM T_SaleOfferMain WHERE FileKey='OF9'", "SALEOFFER", "BillCode", "OF9"},
        // The client names its own bill by its provisional number; the
        // others hold it by the host's.
        {"sale bill by the client's number",
         L"INSERT INTO T_Sale(BillCode,CompanyCode,CompanyName,ClientBillCode,ClientNo,BillDate) VALUES"
         L"('XSD-9','C1','顾客','LXSD-9','M02','2024-05-01'),('LXSD-9','C1','顾客','LXSD-9','M03','2024-05-01')",
         [] { return CVelDataCommon::MakeSaleBILL(L"LXSD-9", L""); },
         L"SELECT COUNT(*) FROM T_Sale WHERE BillCode='XSD-9'", "SALE", "BillCode", "XSD-9"},
        {"purchase bill",
         L"INSERT INTO T_Purchase(BillCode,CompanyCode,CompanyName,BillDate) VALUES('JHD-9','S1','供应商','2024-05-01')",
         [] { return CVelDataCommon::MakePURBILL(L"JHD-9", L""); },
         L"SELECT COUNT(*) FROM T_Purchase WHERE BillCode='JHD-9'", "PUR", "BillCode", "JHD-9"},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setUp) ExecBoth(c.setUp);
        Use(m_client);
        // Writing the packet does not delete the record on the client; the count of 1 below relies
        // on that.
        ASSERT_EQ(c.write(), 1);
        const std::vector<CarriedPacket> fromClient = TakePackets();
        ASSERT_EQ(fromClient.size(), 1u);
        // Own: nothing changes, nothing is passed on.
        ASSERT_EQ(Count(c.present), 1);
        // The result is 1 although nothing changes: an own packet counts as dealt with, not as
        // refused.
        EXPECT_EQ(Apply(fromClient[0]), 1);
        EXPECT_EQ(Count(c.present), 1);
        EXPECT_TRUE(TakePackets().empty());

        Use(m_host);
        // Shows the row is there to delete, so the 0 afterwards is the work of this packet.
        ASSERT_EQ(Count(c.present), 1);
        ASSERT_EQ(Apply(fromClient[0]), 1) << CString(LogText().c_str()).ToUtf8();
        EXPECT_EQ(Count(c.present), 0);
        const std::vector<CarriedPacket> relayed = TakePackets();
        ASSERT_EQ(relayed.size(), 1u) << (relayed.empty() ? "" : relayed.front().name + relayed.front().text);
        const Json::Value r = Parse(relayed[0].text);
        EXPECT_EQ(r["DataType"].asString(), c.relayedKind);
        EXPECT_EQ(r["AUD"].asString(), "D");
        EXPECT_EQ(r["DataKey"].asString(), "CLIENTKEY");
        // For the sale bill the packet says LXSD-9, yet the relay must say XSD-9. The host finds
        // the row by client number and client M02; M03's row, whose BillCode is LXSD-9, must not
        // be taken for it.
        EXPECT_EQ(r["Data"][c.relayedMember].asString(), c.relayedKey);
        // Again: nothing is deleted or written.
        const std::string dump = Dump();
        // The same packet again still gives 1, so a repeated delivery is not mistaken for a
        // failure.
        EXPECT_EQ(Apply(fromClient[0]), 1);
        EXPECT_EQ(Dump(), dump);
        EXPECT_TRUE(TakePackets().empty());
    }
    // The bill whose own number was the client's key is still there.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale WHERE BillCode='LXSD-9'"), 1);
}

// Two of the five deletions name records that exist, C1 and U9. The other three name an order, a
// card and a record that were never set up, and must pass without an error all the same.
TEST_F(SyncApplyDeleteTest, AClientDeletesWhatTheHostDeletedAndPassesNothingOn)
{
    // The unit is needed on the client too, or its count of 0 at the end would prove nothing. The
    // host is current again afterwards and writes the packets.
    ExecBoth(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES('U9','箱')");
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C1", L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeDelUnitFile(L"U9", 1, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeSALEORDERBILL(L"NOSUCHORDER", L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeDelSerCardFile(L"99", 1, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeDelSerRecordFile(L"99", 1, L""), 1);
    const std::vector<CarriedPacket> fromHost = TakePackets();
    ASSERT_EQ(fromHost.size(), 5u);
    Use(m_client);
    EXPECT_EQ(ApplyAll(fromHost), 0) << CString(MachineLog().c_str()).ToUtf8();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustCode='C1'"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Unit WHERE UnitID='U9'"), 0);
    EXPECT_TRUE(TakePackets().empty());
}

// The client knows the receipt only by its provisional number, while the host gives it another on
// saving. The deletion must find it by the first and be relayed under the second.
TEST_F(SyncApplyDeleteTest, AReceiptDeletedOnTheClientGoesOnTheHostUnderTheHostsNumber)
{
    Use(m_client);
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"现金", L"其它收入", L"2024-05-02", L"", L"", 20));
    // Needs no condition, as this receipt is the only one in the table.
    const CString provisional = Scalar(L"SELECT RecCode FROM T_ReceiptsMain");
    // Empties the outbox, so that the saving and the deletion can be applied on the host one after
    // the other.
    const std::vector<CarriedPacket> saved = TakePackets();
    ASSERT_EQ(CVelDataCommon::MakeDelRecFile(provisional, L""), 1);
    const std::vector<CarriedPacket> deleted = TakePackets();

    Use(m_host);
    // Read before the receipt arrives: its 20 goes onto the account and must come off again with
    // the deletion.
    const double cash = Number(L"SELECT CurAmount FROM T_Account WHERE AccID=1");
    ASSERT_EQ(ApplyAll(saved), 0);
    // The host's number has to be read now, because the row is gone once the deletion is applied.
    const CString final = Scalar(L"SELECT RecCode FROM T_ReceiptsMain");
    // Drops what the host relayed for the saving, leaving only the deletion's packet to be checked
    // below.
    TakePackets();
    ASSERT_EQ(ApplyAll(deleted), 0) << CString(LogText().c_str()).ToUtf8();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), 0);
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurAmount FROM T_Account WHERE AccID=1"), cash);
    const std::vector<CarriedPacket> relayed = TakePackets();
    ASSERT_EQ(KeysOf(relayed, "REC"), std::vector<std::string>{"CLIENTKEY"});
    EXPECT_EQ(Parse(relayed[0].text)["Data"]["BillCode"].asString(), final.ToUtf8());
}

TEST_F(SyncApplyDeleteTest, ADeletionThatFailsOrNamesNoWholeIdChangesNothing)
{
    // Money records still name the account: it stays, the packet fails and
    // is not passed on.
    ExecBoth(L"INSERT INTO T_Account(AccID,AccName,CurAmount) VALUES(3,'微信',0)");
    // This row names account 3 and is what makes the host refuse to delete it.
    ExecBoth(L"INSERT INTO T_Receipts(BillType,BillID,RecCode,AccountID,RecAmount) VALUES(5,0,'SKD-X',3,1)");
    // User 71 is named by no packet; the dump would show it if a deletion reached further than one
    // ID.
    ExecBoth(L"INSERT INTO T_User(ID,UserName) VALUES(70,'小王'),(71,'小李')");
    Use(m_client);
    ASSERT_EQ(CVelDataCommon::MakeDelAccountFile(L"3", L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeDelEmpDataFile(L"70", L""), 1);
    const std::vector<CarriedPacket> fromClient = TakePackets();
    Use(m_host);
    // Taken once, before all four packets: none of them may leave a trace, nor may one hide what
    // another did.
    const std::string dump = Dump();
    EXPECT_EQ(Apply(OfKind(fromClient, "ACCOUNT")[0]), 0);
    // Put into a condition as text, the first would match every user; read only up to its first
    // non-digit, the second would pass for 70. An ID has to be a whole number from end to end or
    // the packet fails.
    for (const char* id : {"0 OR 1=1", "70; DELETE FROM T_User", "x"})
        EXPECT_EQ(Apply(WithData(OfKind(fromClient, "AEMPDATA")[0], "ID", id)), 0) << id;
    EXPECT_EQ(Dump(), dump);
    EXPECT_TRUE(TakePackets().empty());
}

// A deposit deleted on the client that the host had partly used meanwhile:
// the host takes all of it off the account and the prepaid balance, as the
// client did. Money whose account the host does not hold is refused, and
// nothing changes.
TEST_F(SyncApplyDeleteTest, AReceivedDeletionMovesTheAccountAndBalanceAsOnTheSenderOrIsRefused)
{
    // The numbers: cash stands at 100 on both machines and the deposit adds 40. Deleting it on the
    // client brings cash back to 100. On the host cash is 140 and the balance 40, of which 15 is
    // then used, leaving 25.
    Use(m_client);
    CString cash = L"现金";
    ASSERT_EQ(m_bll.ReceiveDeposit(L"顾客", L"", L"0", L"", cash, L"", L"2024-05-03", L"老板", 1, 40, 0), 1);
    const std::vector<CarriedPacket> deposit = TakePackets();
    const CString line = Scalar(L"SELECT ID FROM T_Receipts WHERE BillType=17");
    // The caller opens and commits the transaction around the deletion.
    db().BeginTransaction();
    ASSERT_TRUE(m_bll.DeleteReceipt(line));
    db().CommitTransaction();
    // Deleting the receipt writes its own packet, so no Make call is needed here; only the REC
    // packet is kept.
    const std::vector<CarriedPacket> deleted = OfKind(TakePackets(), "REC");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CurAmount) FROM T_Account WHERE AccID=1"), L"100");

    Use(m_host);
    ASSERT_EQ(ApplyAll(deposit), 0) << CString(LogText().c_str()).ToUtf8();
    TakePackets();
    // A receipt here took 15 of it.
    ASSERT_EQ(m_bll.UpdateAccountByCustBalance(L"C1", 0, L"SKD-U", 3, L"2024-05-04", 15), 0);
    // The call above leaves the customer's balance as it is, so the 15 is taken off by hand: 40 -
    // 15 = 25.
    Exec(L"UPDATE T_Customer SET BalanceAmount=BalanceAmount-15 WHERE CustCode='C1'");
    // Account and balance are read as one text, so both are checked together; %g prints 140 rather
    // than 140.0.
    const wchar_t* kState = L"SELECT (SELECT printf('%g',CurAmount) FROM T_Account WHERE AccID=1)||' '||"
                            L"printf('%g',BalanceAmount) FROM T_Customer WHERE CustCode='C1'";
    ASSERT_EQ(Scalar(kState), L"140 25");

    // Moves the account to another ID, so the host no longer holds the one the deposit was paid
    // into.
    Exec(L"UPDATE T_Account SET AccID=9 WHERE AccID=1");
    const std::string dump = Dump();
    EXPECT_EQ(Apply(deleted[0]), 0);
    // The customer is still there, but the balance must not move alone: either both amounts change
    // or neither does.
    EXPECT_EQ(Dump(), dump);
    EXPECT_TRUE(TakePackets().empty());

    // With the account back the very same packet goes in, so the refusal must not have marked it
    // as applied.
    Exec(L"UPDATE T_Account SET AccID=1 WHERE AccID=9");
    ASSERT_EQ(Apply(deleted[0]), 1) << CString(LogText().c_str()).ToUtf8();
    // The full 40 comes off both: 140 - 40 = 100 and 25 - 40 = -15. A negative balance is right
    // here, since the 15 already used is now owed.
    EXPECT_EQ(Scalar(kState), L"100 -15");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), 0);
}

} // namespace
} // namespace vel::testing
