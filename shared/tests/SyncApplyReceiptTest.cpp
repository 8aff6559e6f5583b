// Received receipts and payments: saved through the operation of their
// kind so that accounts, partners and bills move alike on both machines;
// a second copy replaces the first; adjustments are refused.
#include "SyncApplyFixture.h"

#include "CustomerBLL.h"
#include "SupplierBll.h"

#include <functional>

namespace vel::testing {
namespace {

// What each machine sets for itself: row ids, its own receipt number, time
// stamps and the origin stamps.
const std::initializer_list<const wchar_t*> kReceiptLocal = {
    L"ID",       L"MainBillID", L"RecCode",    L"ClientBillCode", L"ClientNo", L"IsClient",
    L"UserID",   L"CreateDate", L"LastUpdateDate", L"UpdateDate", L"BillID"};

// Receipt numbers of the head and the lines, by the record's key.
const wchar_t* const kNumbersByKey =
    L"SELECT group_concat(k,' ') FROM (SELECT m.FileKey||'='||m.RecCode||'/'||group_concat(r.RecCode) AS k "
    L"FROM T_ReceiptsMain m LEFT JOIN T_Receipts r ON r.MainBillID=m.ID GROUP BY m.ID ORDER BY m.FileKey)";

// Books receipts on one of two simulated machines, a host and a client, and applies the resulting
// packets on the other to see whether both end with the same money. A test selects the working
// database with Use, saves through the ordinary business calls, collects the queued packets with
// TakePackets, then switches machine and feeds them to Apply or ApplyAll. Money reads whichever
// machine is selected, so the expected state has to be taken before the switch. Receipt numbers
// are left out of Money and are compared by separate queries.
class SyncApplyReceiptTest : public SyncApplyTest {
protected:
    // Everything money moves, comparable between the machines.
    std::string Money()
    {
        // The list given with each table names the columns to leave out of the comparison. Bill
        // ids are dropped because they are local row ids, while bill codes stay in, so a receipt
        // tied to the wrong bill still shows. Accounts keep their ids, which must therefore agree
        // on both machines.
        return Rows(L"T_ReceiptsMain", kReceiptLocal) + Rows(L"T_Receipts", kReceiptLocal) +
               Rows(L"T_Account", {L"UpdateDate", L"CreateDate"}) +
               // Points are booked by each machine's own points rule.
               Rows(L"T_Customer", {L"ID", L"CreateDate", L"LastUpdateDate", L"UpdateDate", L"CurScore"}) +
               Rows(L"T_Sale", {L"SaleID", L"ClientBillCode", L"ClientNo", L"IsClient", L"CreateDate",
                                L"LastUpdateDate", L"UpdateDate"}) +
               Rows(L"T_Purchase", {L"PurID", L"ClientBillCode", L"ClientNo", L"IsClient", L"CreateDate",
                                    L"LastUpdateDate", L"UpdateDate"});
    }
    static CarriedPacket WithKey(CarriedPacket p, const char* dataKey)
    {
        Json::Value v = Parse(p.text);
        v["DataKey"] = dataKey;
        p.text = Json::writeString(Json::StreamWriterBuilder(), v);
        return p;
    }
};

// The cases run one after another on the same two databases, so each comparison also covers what
// the earlier cases left behind. A case that drifts would make the later ones fail too; the first
// failing trace name is the one to look at.
TEST_F(SyncApplyReceiptTest, EveryKindMovesTheSameMoneyOnTheOtherMachine)
{
    CCustomerBLL& cust = m_bll;
    // std::function lets lambdas with different captures share one array; the name goes into the
    // failure trace.
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"other income",
         [] { CVelDataCommon::SaveBillReceipt(5, L"", L"", L"现金", L"其它收入", L"2024-05-02", L"房租", L"", 20); }},
        {"other expense",
         [] { CVelDataCommon::SaveBillReceipt(6, L"", L"", L"银行", L"办公用品", L"2024-05-02", L"纸", L"", 7.5); }},
        // Without an item (or account): booked on the default, whose name
        // the line leaves empty here as there.
        {"transfer out",
         [] { CVelDataCommon::SaveBillReceipt(14, L"", L"", L"", L"", L"2024-05-07", L"转出", L"", -12); }},
        {"transfer in",
         [] { CVelDataCommon::SaveBillReceipt(13, L"", L"", L"现金", L"", L"2024-05-07", L"转入", L"", 12); }},
        {"customer deposit",
         [&cust] {
             CString acc = L"现金";
             // 50 is paid in and 5 is given free, so the customer's prepaid balance grows by 55
             // while the cash account grows by 50.
             cust.ReceiveDeposit(L"顾客", L"", L"0", L"", acc, L"订金", L"2024-05-03", L"老板", 1, 50, 5);
         }},
        {"supplier deposit",
         [] { CSupplierBll().PayDeposit(L"供应商", L"", L"0", L"", L"银行", L"", L"2024-05-03", L"老板", 1, 40); }},
        {"sale bill paid in part",
         [this] {
             // The two account rows, 20 in cash and 10 from the bank, add up to the 30 given as
             // paid. They become two receipt lines under one head, so the case still yields a
             // single receipt packet.
             Save({.get = 30}, {SaleLineSpec{}, SaleLineSpec{}}, {{L"现金", L"20", L"1"}, {L"银行", L"10", L"2"}});
         }},
        // The head names the bill, its amount and what it still owed.
        {"sale bill paid later",
         [this, &cust] {
             // The bill is saved unpaid at 2 x 10 = 20. The receipt that follows pays 15 and
             // leaves 5 owing, and it needs the id returned here to find its bill.
             const CString id = Save({}, {SaleLineSpec{.showCount = 2}});
             CString error;
             cust.SaveSaleReceipt(L"顾客", id, L"", 1, L"尾款", error, L"老板", L"2024-05-12", Json::Value(), 15, 0);
         }},
        {"purchase bill paid later",
         [this] {
             CSupplierBll sup;
             CString error;
             // The bill and its later payment are saved inside one transaction, so the payment can
             // refer to the new bill's id before anything is committed.
             db().BeginTransaction();
             const CString id = sup.SavePurBill(
                 error, {L"0", L"", L"供应商", L"2024-03-05", L"", L"", L"老板", L"20", L"1", L"20", L"0", L"0"},
                 {{L"苹果", L"", L"个", L"个", L"1", L"2", L"2", L"10", L"10", L"1", L"10", L"20", L"", L"", L"", L"P1",
                   L"", L"", L"", L"", L""}},
                 {}, Json::Value());
             // The bill was saved with 0 paid of 20 and no account rows, so this payment of 5 is
             // its first and leaves 15 owing.
             sup.SavePurPayment(L"供应商", id, L"", L"付款", error, L"老板", L"2024-03-06", Json::Value(), 5, 0);
             db().CommitTransaction();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(m_host);
        c.make();
        const std::vector<CarriedPacket> fromHost = TakePackets();
        // Bill cases queue a bill packet as well, so the receipt is counted by kind. Exactly one
        // is required: with none, the comparison below could pass without a receipt ever having
        // travelled.
        ASSERT_EQ(OfKind(fromHost, "RECBILL").size(), 1u);
        const std::string host = Money();
        // Read while the host is still selected, and apart from Money, which leaves RecCode out.
        // The query ties head and line numbers to the record's key because row ids may differ
        // between the machines.
        const CString numbers = Scalar(kNumbersByKey);

        Use(m_client);
        // The whole set is applied, not just the receipt, since a receipt for a bill needs that
        // bill to be there. ApplyAll answers 0 when everything went in, whereas Apply answers 1
        // for one stored packet.
        ASSERT_EQ(ApplyAll(fromHost), 0) << CString(MachineLog().c_str()).ToUtf8();
        ExpectSameRows(Money(), host);
        // The host's numbers are the shop's.
        EXPECT_EQ(Scalar(kNumbersByKey), numbers);
        // A client that applies the host's packet must not queue one of its own, or the receipt
        // would travel back. The host behaves differently with a client's receipt: it does send it
        // on, as the next test expects.
        EXPECT_TRUE(TakePackets().empty());
        // Applied again: nothing changes.
        const std::string dump = Dump();
        // The packets keep their file names here; the same receipt under a new name is tried in
        // AReceiptReceivedAgainChangesNothing.
        EXPECT_EQ(ApplyAll(fromHost), 0);
        EXPECT_EQ(Dump(), dump);
    }
}

TEST_F(SyncApplyReceiptTest, AClientReceiptIsNumberedOnTheHostAndTheNumberComesBack)
{
    Use(m_client);
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"现金", L"其它收入", L"2024-05-02", L"", L"", 20));
    const CString provisional = Scalar(L"SELECT RecCode FROM T_ReceiptsMain");
    // A client numbers its own receipts provisionally with a leading L, and the host later
    // replaces that number with one of its own that starts with SKD.
    ASSERT_EQ(provisional.Left(1), L"L");
    const std::vector<CarriedPacket> fromClient = TakePackets();

    Use(m_host);
    ASSERT_EQ(ApplyAll(fromClient), 0) << CString(LogText().c_str()).ToUtf8();
    const CString final = Scalar(L"SELECT RecCode FROM T_ReceiptsMain");
    EXPECT_EQ(final.Left(3), L"SKD");
    // The host keeps the provisional number in ClientBillCode next to the client's number M02 and
    // the flag 1. The second query makes sure the line carries the same new number as its head.
    ExpectRows({{L"SELECT ClientBillCode||'/'||ClientNo||'/'||IsClient FROM T_ReceiptsMain",
                 (provisional + L"/M02/1").GetString()},
                {L"SELECT COUNT(*) FROM T_Receipts WHERE RecCode=(SELECT RecCode FROM T_ReceiptsMain)", L"1"}});
    // The host queues the receipt again under the same key, now with its final number. That key is
    // how the client recognises its own record instead of adding a second one.
    const std::vector<CarriedPacket> relayed = TakePackets();
    ASSERT_EQ(KeysOf(relayed, "RECBILL"), std::vector<std::string>{"CLIENTKEY"});

    Use(m_client);
    // The 20 was booked when the client saved the receipt, so the amount is read before the
    // relayed copy arrives. Booking it again would leave the account 20 too high.
    const double cash = Number(L"SELECT CurAmount FROM T_Account WHERE AccID=1");
    ASSERT_EQ(ApplyAll(relayed), 0);
    EXPECT_EQ(Scalar(L"SELECT RecCode FROM T_ReceiptsMain"), final);
    EXPECT_EQ(Scalar(L"SELECT group_concat(RecCode) FROM T_Receipts"), final);
    // Only the number changed: the money was booked once.
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurAmount FROM T_Account WHERE AccID=1"), cash);
}

// A later receipt of a client's bill still under its provisional number:
// on the host and, once the number comes back, on the client the receipt
// names the bill's final number, head and lines.
TEST_F(SyncApplyReceiptTest, ALaterReceiptOfAProvisionalBillFollowsItsFinalNumber)
{
    // Table and id column are kept as data so that one loop can build the same bill number query
    // for sales and purchases.
    const struct {
        const char* name;
        const wchar_t* table;
        const wchar_t* idColumn;
        // Saves the bill on the client, then its later receipt or payment
        // remarked "尾款"; answers the bill's id.
        std::function<CString()> make;
    } cases[] = {
        {"sale bill", L"T_Sale", L"SaleID",
         [this] {
             const CString id = Save({}, {SaleLineSpec{.showCount = 2}});
             CString error;
             // EXPECT is used because the lambda returns a value; a fatal ASSERT expands to a
             // plain return and would not compile here.
             EXPECT_EQ(m_bll.SaveSaleReceipt(L"顾客", id, L"", 1, L"尾款", error, L"老板", L"2024-05-12", Json::Value(),
                                             15, 0),
                       1)
                 << error.ToUtf8();
             return id;
         }},
        {"purchase bill", L"T_Purchase", L"PurID",
         [this] {
             CSupplierBll sup;
             CString error;
             db().BeginTransaction();
             const CString id = sup.SavePurBill(
                 error, {L"0", L"", L"供应商", L"2024-03-05", L"", L"", L"老板", L"20", L"1", L"20", L"0", L"0"},
                 {{L"苹果", L"", L"个", L"个", L"1", L"2", L"2", L"10", L"10", L"1", L"10", L"20", L"", L"", L"", L"P1",
                   L"", L"", L"", L"", L""}},
                 {}, Json::Value());
             EXPECT_EQ(sup.SavePurPayment(L"供应商", id, L"", L"尾款", error, L"老板", L"2024-03-06", Json::Value(), 5, 0),
                       1)
                 << error.ToUtf8();
             db().CommitTransaction();
             return id;
         }},
    };
    // The bill numbers each row of the later receipt names.
    const CString laterReceipt = L"SELECT group_concat(DISTINCT x) FROM (SELECT m.BillCode AS x FROM T_ReceiptsMain m "
                                 L"WHERE m.Remark='尾款' UNION ALL SELECT r.BillCode FROM T_Receipts r JOIN "
                                 L"T_ReceiptsMain m ON r.MainBillID=m.ID WHERE m.Remark='尾款')";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString billCode = CString(L"SELECT BillCode FROM ") + c.table + L" WHERE ";
        Use(m_client);
        const CString clientID = c.make();
        ASSERT_FALSE(clientID.IsEmpty() || clientID == L"0") << m_error;
        const CString provisional = Scalar(billCode + c.idColumn + L"=" + clientID);
        ASSERT_EQ(provisional.Left(1), L"L");
        const std::vector<CarriedPacket> fromClient = TakePackets();

        Use(m_host);
        ASSERT_EQ(ApplyAll(fromClient), 0) << CString(LogText().c_str()).ToUtf8();
        // The client's row id means nothing on the host, so the bill is looked up by the
        // provisional number stored in ClientBillCode.
        const CString final = Scalar(billCode + L"ClientBillCode='" + provisional + L"'");
        ASSERT_FALSE(final.IsEmpty());
        ASSERT_NE(final.Left(1), L"L");
        // The query joins the distinct bill numbers of head and lines. If one still named the
        // provisional bill, the result would hold two numbers separated by a comma and could not
        // equal the final one.
        EXPECT_EQ(Scalar(laterReceipt), final) << "on the host";
        const std::vector<CarriedPacket> relayed = TakePackets();

        Use(m_client);
        ASSERT_EQ(ApplyAll(relayed), 0) << CString(MachineLog().c_str()).ToUtf8();
        // Looking up the same local id shows that the existing bill was renumbered in place.
        EXPECT_EQ(Scalar(billCode + c.idColumn + L"=" + clientID), final);
        EXPECT_EQ(Scalar(laterReceipt), final) << "on the client";
        // The next case's receipt is told apart by its remark alone.
        for (auto* m : {&m_client, &m_host}) {
            Use(*m);
            Exec(L"UPDATE T_ReceiptsMain SET Remark='' WHERE Remark='尾款'");
        }
    }
}

TEST_F(SyncApplyReceiptTest, AHostNumberTakenHereByAnotherReceiptGivesWayToANewOne)
{
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"现金", L"其它收入", L"2024-05-02", L"", L"", 20));
    const CString number = Scalar(L"SELECT RecCode FROM T_ReceiptsMain");
    const std::vector<CarriedPacket> fromHost = TakePackets();

    Use(m_client);
    // Plants an unrelated receipt of amount 1 under the number the packet carries but with another
    // key. A match by number alone would overwrite this row.
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillType,RecAmount,FileKey) VALUES ('" + number +
         L"',0,5,1,'OTHER')");
    ASSERT_EQ(ApplyAll(fromHost), 0) << CString(MachineLog().c_str()).ToUtf8();
    // Both receipts must survive: the planted row keeps the number, and the incoming one keeps its
    // amount of 20 under a new number.
    ExpectRows({{L"SELECT COUNT(*) FROM T_ReceiptsMain", L"2"},
                {L"SELECT FileKey FROM T_ReceiptsMain WHERE RecCode=(SELECT RecCode FROM T_ReceiptsMain WHERE "
                 L"FileKey='OTHER')",
                 L"OTHER"},
                {L"SELECT RecAmount FROM T_ReceiptsMain WHERE FileKey<>'OTHER'", L"20"}});
    EXPECT_NE(Scalar(L"SELECT RecCode FROM T_ReceiptsMain WHERE FileKey<>'OTHER'"), number);
}

TEST_F(SyncApplyReceiptTest, ASecondCopyOfAReceiptReplacesTheFirst)
{
    Use(m_client);
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"现金", L"其它收入", L"2024-05-02", L"", L"", 20));
    const CarriedPacket first = OfKind(TakePackets(), "RECBILL")[0];
    Json::Value v = Parse(first.text);
    // The amount is changed in the head and in its line so that the two still agree. Key and file
    // name stay the same, which makes this a newer copy and not a new receipt.
    v["Data"]["RecAmount"] = "35";
    v["Data"]["BillData"][0]["RecAmount"] = "35";
    CarriedPacket second = first;
    second.text = Json::writeString(Json::StreamWriterBuilder(), v);

    Use(m_host);
    const double cash = Number(L"SELECT CurAmount FROM T_Account WHERE AccID=1");
    ASSERT_EQ(Apply(first), 1);
    ASSERT_EQ(Apply(second), 1) << CString(LogText().c_str()).ToUtf8();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), 1);
    EXPECT_EQ(Scalar(L"SELECT FileKey FROM T_ReceiptsMain"), CString(Parse(first.text)["Data"]["FileKey"].asString()));
    // The first copy books 20; the second has to take that back before booking 35. Adding both
    // would give 55 above the starting amount.
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurAmount FROM T_Account WHERE AccID=1"), cash + 35);
}

// The same receipt arriving again under another file name (relayed by
// another machine, or sent again after a lost answer) leaves the bill, the
// partner, the accounts and the deposits as the first copy left them.
TEST_F(SyncApplyReceiptTest, AReceiptReceivedAgainChangesNothing)
{
    CCustomerBLL& cust = m_bll;
    const struct {
        const char* name;
        const char* kind; // the receipt kind that comes again
        std::function<void()> make;
    } cases[] = {
        {"sale bill paid in part, partly from the deposit", "1",
         [this, &cust] {
             CString acc = L"现金";
             cust.ReceiveDeposit(L"顾客", L"", L"0", L"", acc, L"订金", L"2024-05-03", L"老板", 1, 50, 5);
             // Cash 10 and bank 8 make 18, and 12 from the deposit brings the paid amount to 30.
             // The lines come to 10 + 40 = 50, so 20 stays owing and the deposit of 55 falls to
             // 43.
             Save({.get = 30, .bal = 12}, {SaleLineSpec{}, SaleLineSpec{.showCount = 4}},
                  {{L"现金", L"10", L"1"}, {L"银行", L"8", L"2"}});
         }},
        {"purchase bill paid in part", "2",
         [this] {
             CString error;
             db().BeginTransaction();
             CSupplierBll().SavePurBill(
                 error, {L"0", L"", L"供应商", L"2024-03-05", L"", L"", L"老板", L"20", L"1", L"20", L"6", L"0"},
                 {{L"苹果", L"", L"个", L"个", L"1", L"2", L"2", L"10", L"10", L"1", L"10", L"20", L"", L"", L"", L"P1",
                   L"", L"", L"", L"", L""}},
                 {{L"银行", L"6", L"2"}}, Json::Value());
             db().CommitTransaction();
         }},
        // The deposit comes again after a sale used part of it.
        {"deposit already used", "17",
         [this, &cust] {
             CString acc = L"现金";
             cust.ReceiveDeposit(L"顾客", L"", L"0", L"", acc, L"订金", L"2024-05-03", L"老板", 1, 50, 5);
             Save({.get = 20, .bal = 20}, {SaleLineSpec{.showCount = 2}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(m_host);
        c.make();
        const std::vector<CarriedPacket> fromHost = TakePackets();
        Use(m_client);
        ASSERT_EQ(ApplyAll(fromHost), 0) << CString(MachineLog().c_str()).ToUtf8();
        const std::string once = Money();
        const CString balance = Scalar(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C1'");
        // Counts the packets sent again, because a kind that matched nothing would let the
        // comparison below pass without testing anything.
        int again = 0;
        for (CarriedPacket p : OfKind(fromHost, "RECBILL")) {
            if (Parse(p.text)["Data"]["BillType"].asString() != c.kind) continue;
            // Swaps the part before the first underscore, so the file looks as if another machine
            // had sent it while its content and key are unchanged. The loop works on a copy,
            // leaving fromHost as it was.
            p.name = "M09_" + p.name.substr(p.name.find('_') + 1);
            EXPECT_EQ(Apply(p), 1) << CString(MachineLog().c_str()).ToUtf8();
            ++again;
        }
        EXPECT_EQ(again, 1);
        ExpectSameRows(Money(), once);
        // The sum after this line rebuilds the balance from the deposit heads: paid plus free
        // amount, less the lines of other kinds booked against them. A deposit of 50 + 5 with 20
        // used counts as 35.
        EXPECT_EQ(Scalar(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C1'"), balance);
        // The prepaid balance is what the deposits still hold.
        EXPECT_EQ(Scalar(L"SELECT printf('%.2f',IFNULL(SUM(ABS(m.RecAmount)+ABS(IFNULL(m.FreeAmount,0))-IFNULL((SELECT "
                         L"SUM(u.BalanceAmount) FROM T_Receipts u WHERE u.MainBillID=m.ID AND "
                         L"u.BillType<>m.BillType),0)),0)) FROM T_ReceiptsMain m WHERE m.CompanyCode='C1' AND "
                         L"m.BillType=17"),
                  Scalar(L"SELECT printf('%.2f',BalanceAmount) FROM T_Customer WHERE CustCode='C1'"));
        // Empties both queues, so the next case sees just the packets it makes itself.
        TakePackets();
        Use(m_host);
        TakePackets();
    }
}

TEST_F(SyncApplyReceiptTest, OriginStampsAndRefusedKinds)
{
    Use(m_client);
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"现金", L"其它收入", L"2024-05-02", L"", L"", 20));
    const CarriedPacket packet = OfKind(TakePackets(), "RECBILL")[0];
    Use(m_host);

    // IsClient present but empty is stamped 0, absent 1.
    Json::Value v = Parse(packet.text);
    v["Data"]["IsClient"] = "";
    // A key of its own makes each variant a separate receipt; with a shared key the second would
    // replace the first and one of the two stamps would be lost.
    v["Data"]["FileKey"] = "RK-EMPTY";
    ASSERT_EQ(ApplyText(Json::writeString(Json::StreamWriterBuilder(), v)), 1);
    v["Data"].removeMember("IsClient");
    v["Data"]["FileKey"] = "RK-ABSENT";
    ASSERT_EQ(ApplyText(Json::writeString(Json::StreamWriterBuilder(), v)), 1);
    ExpectRows({{L"SELECT IsClient FROM T_ReceiptsMain WHERE FileKey='RK-EMPTY'", L"0"},
                {L"SELECT IsClient FROM T_ReceiptsMain WHERE FileKey='RK-ABSENT'", L"1"}});
    // Discards what the host queued for the two stored receipts, since the loop below expects an
    // empty queue after each refusal.
    TakePackets();

    // Adjustments and kinds without a branch are kept aside, not booked.
    for (const char* kind : {"7", "8", "99", "0", "5 OR 1=1"}) {
        const std::string dump = Dump();
        const int logged = LogLines(L"ApplySyncFile refused");
        // The last value starts with the accepted kind 5, so reading just its leading digits would
        // book it. The kind has to be matched as a whole.
        EXPECT_EQ(Apply(WithData(packet, "BillType", kind)), 0) << kind;
        EXPECT_EQ(Dump(), dump) << kind;
        // A refusal must leave one log line, as the returned 0 and the unchanged tables alone
        // would not tell anyone why the receipt is absent.
        EXPECT_EQ(LogLines(L"ApplySyncFile refused"), logged + 1) << kind;
        EXPECT_TRUE(TakePackets().empty()) << kind;
    }
}

} // namespace
} // namespace vel::testing
