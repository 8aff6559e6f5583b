// Member cards: issuing, each operation's effect on each card type and its
// undo, returns, the refusal of a number in use, and the upload batches.
#include "DBAdapterFixture.h"

#include "JsonHelper.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelDataCommonBillHelpers.h"

#include <string>

namespace vel::testing {
namespace {

// Exercises member cards in CVelDataCommon: a card is issued, operations change its amounts,
// status or end date, and undoing an operation reverses that. Card and Amounts build the JSON that
// Issue and Opt pass on, and State and Column read the card row back. The card types are bit
// flags, so one card can be both a period and a count card. Tests that follow a card through
// several operations depend on their order, as an undo is checked against what the earlier steps
// left behind.
enum { kCount = 256, kPeriod = 512, kValue = 1024 };

// Amounts are passed as strings. LeaveAmount is left out unless given, because a missing or empty
// value has what is left worked out, while a stated one is stored as it is.
Json::Value Card(const char* no, int type, const char* add, const char* free = "0", const char* used = "0",
                 const char* leave = nullptr)
{
    Json::Value c(Json::objectValue);
    if (leave) c["LeaveAmount"] = leave;
    c["SNO"] = no;
    c["SNOFlag"] = std::to_string(type);
    c["AddAmount"] = add;
    c["FreeAmount"] = free;
    c["UsedAmount"] = used;
    c["StartDate"] = "2024-01-01";
    c["EndDate"] = "2030-12-31";
    return c;
}

Json::Value Amounts(const char* add, const char* free = "0", const char* end = nullptr)
{
    Json::Value o(Json::objectValue);
    o["AddAmount"] = add;
    o["FreeAmount"] = free;
    if (end) o["EndDate"] = end;
    return o;
}

class VipCardTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel) VALUES (1,'C1','张三','zs','13800000000')");
    }
    // The telephone is passed empty, so the card's InitPassWord comes from the customer's Tel. The
    // 1 after it leaves UpdateDate empty; the tests that pass 0 there get a date.
    BOOL Issue(const wchar_t* id, const char* no, int type, const char* add, const char* free = "0",
               const char* used = "0", CString* error = nullptr, const char* leave = nullptr)
    {
        return CVelDataCommon::SaveVipCard(id, L"卡", L"C1", L"老板", L"店", L"", 1,
                                           Card(no, type, add, free, used, leave), error);
    }
    // The kinds used here are 0 issue, 1 use, 2 top-up, 3 return, 4 lost, 5 found, 6 stop and 7
    // enable. A use with tongji 0 is a free one. The 0 before the amounts is the no-card-update
    // flag, so operations made through this helper do change the card.
    BOOL Opt(const wchar_t* opt, const wchar_t* card, int kind, const Json::Value& amounts, int tongji = 1)
    {
        return CVelDataCommon::SaveVipCardOpt(opt, L"C1", card, L"老板", L"店", kind, L"2024-03-05", L"", tongji, 1, 0,
                                              amounts, 0, 0, 0);
    }
    // Gives Add|Free|Used|Leave|Status; %g drops trailing zeros, so 5.50 reads as 5.5.
    CString State(const wchar_t* card)
    {
        CString sql;
        sql.Format(L"SELECT printf('%%g|%%g|%%g|%%g|%%d',AddAmount,FreeAmount,UsedAmount,LeaveAmount,Status) FROM "
                   L"T_VipCard WHERE CardID='%s'",
                   card);
        return Scalar(sql);
    }
    CString Column(const wchar_t* column, const wchar_t* card)
    {
        CString sql;
        sql.Format(L"SELECT %s FROM T_VipCard WHERE CardID='%s'", column, card);
        return Scalar(sql);
    }
};

// What is left is added plus free less used: 10 + 2 - 1 = 11. A plain period card gets 0, but one
// that also counts gets 30 + 5 = 35.
TEST_F(VipCardTest, IssuedCardsKeepTheirAmounts)
{
    struct Case {
        int type;
        const char *add, *free, *used, *leave;
        const wchar_t* state;
    } cases[] = {
        {kCount, "10", "2", "1", nullptr, L"10|2|1|11|1"},
        {kValue, "100", "20", "0", nullptr, L"100|20|0|120|1"},
        {kPeriod, "30", "5", "0", nullptr, L"30|5|0|0|1"},
        {kPeriod | kCount, "30", "5", "0", nullptr, L"30|5|0|35|1"},
        // What is left, when the card data says it, is taken as it stands:
        // an imported period card keeps the uses it was sold with.
        {kPeriod, "30", "0", "0", "30", L"30|0|0|30|1"},
        {kCount, "10", "0", "0", "7", L"10|0|0|7|1"},
        {kValue, "100", "0", "0", "", L"100|0|0|100|1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const CString id = CString(L"K") + CString(std::to_string(++n));
        // The numbers must differ from card to card, since a number already in use is refused.
        ASSERT_TRUE(Issue(id, ("NO" + std::to_string(n)).c_str(), c.type, c.add, c.free, c.used, nullptr, c.leave))
            << c.type;
        EXPECT_EQ(State(id), c.state) << n;
    }
    // Without a telephone given the card carries its holder's.
    EXPECT_EQ(Scalar(L"SELECT CustName||'|'||UserID||'|'||UpdateDate||'|'||InitPassWord FROM T_VipCard WHERE CardID='K1'"),
              L"张三|1||13800000000");
}

// An empty EndDate stays empty, while a missing one becomes today. StartDate is today in both
// cards, even though the first card's data says 2024-01-01. An empty card id is replaced by a
// generated one of 19 to 32 characters.
TEST_F(VipCardTest, NoNumberNoCardAndDatesDefault)
{
    EXPECT_FALSE(Issue(L"K1", "", kValue, "1"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard"), 0);

    const CString today = vel::billdata::Today();
    Json::Value card = Card("N1", kValue, "1");
    card["EndDate"] = "";
    ASSERT_TRUE(CVelDataCommon::SaveVipCard(L"", L"卡", L"C1", L"老板", L"", L"pw", 0, card));
    EXPECT_EQ(Scalar(L"SELECT StartDate||'|'||EndDate||'|'||(length(CardID) BETWEEN 19 AND 32)||'|'||(UpdateDate<>'')||'|'||InitPassWord "
                     L"FROM T_VipCard WHERE CardNo='N1'"),
              today + L"||1|1|pw");
    card = Card("N2", kValue, "1");
    card.removeMember("EndDate");
    card.removeMember("StartDate");
    ASSERT_TRUE(CVelDataCommon::SaveVipCard(L"", L"卡", L"C1", L"老板", L"", L"", 0, card));
    EXPECT_EQ(Scalar(L"SELECT StartDate||'|'||EndDate FROM T_VipCard WHERE CardNo='N2'"), today + L"|" + today);
}

TEST_F(VipCardTest, ANumberInUseIsRefusedAndTheOtherCardKeepsItsHistory)
{
    ASSERT_TRUE(Issue(L"K1", "8001", kValue, "100"));
    ASSERT_TRUE(Opt(L"T1", L"K1", 2, Amounts("50")));
    // The receipt is tied to the top-up by BillCode T1, so it would be lost if saving K2 cleared
    // away K1 or its operations.
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType) VALUES ('R1',0,'T1',5);"
         L"INSERT INTO T_Receipts(RecCode,BillID,BillType,AccountID,RecAmount) VALUES ('R1',0,5,1,50);"
         L"UPDATE T_Account SET CurAmount=50 WHERE AccID=1;");

    CString error;
    EXPECT_FALSE(Issue(L"K2", "8001", kCount, "3", "0", "0", &error));
    EXPECT_NE(error.Find(L"8001"), -1);
    EXPECT_EQ(State(L"K1"), L"150|0|0|150|1");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE CardID='K1'"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE RecCode='R1'"), 1);

    // The same card saved again is changed in place and keeps its history.
    ASSERT_TRUE(Issue(L"K1", "8001", kValue, "150", "10"));
    // Saving again sets the amounts and does not add to them: 150 + 10 - 0 leaves 160.
    EXPECT_EQ(State(L"K1"), L"150|10|0|160|1");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE CardID='K1'"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE RecCode='R1'"), 1);
}

// The cards start with 10 added and 2 used, so 8 are left on count and value cards and 0 on period
// cards. A counted use of 3 gives 5 used and 5 left; a free use changes nothing, except on a
// period card, where it still counts. A count top-up of 5 with 1 free leaves 15 + 1 - 2 = 14. A
// return sets what is left to 0 and the status to 2, lost gives status 3 and stop gives 4. The
// stop's 12 are days and do not touch the amounts.
TEST_F(VipCardTest, OperationsAndTheirUndoByCardType)
{
    struct Case {
        const char* name;
        int type;
        int kind;
        int tongji;
        const char *add, *free;
        const wchar_t* after; // Add|Free|Used|Leave|Status
    } cases[] = {
        {"count use", kCount, 1, 1, "3", "0", L"10|0|5|5|1"},
        {"count free use", kCount, 1, 0, "3", "0", L"10|0|2|8|1"},
        {"period use", kPeriod, 1, 1, "1", "0", L"10|0|3|0|1"},
        {"period free use still counts", kPeriod, 1, 0, "1", "0", L"10|0|3|0|1"},
        {"value use", kValue, 1, 1, "2.5", "0", L"10|0|4.5|5.5|1"},
        {"value free use", kValue, 1, 0, "2.5", "0", L"10|0|2|8|1"},
        {"count top-up", kCount, 2, 1, "5", "1", L"15|1|2|14|1"},
        {"value top-up", kValue, 2, 1, "50", "5", L"60|5|2|63|1"},
        {"period top-up", kPeriod, 2, 1, "30", "0", L"10|0|2|0|1"},
        {"count return", kCount, 3, 1, "0", "0", L"10|0|2|0|2"},
        {"value return", kValue, 3, 1, "0", "0", L"10|0|2|0|2"},
        {"period return", kPeriod, 3, 1, "0", "0", L"10|0|2|0|2"},
        {"lost", kValue, 4, 1, "0", "0", L"10|0|2|8|3"},
        {"stop", kCount, 6, 1, "12", "0", L"10|0|2|8|4"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const CString card = CString(L"K") + CString(std::to_string(++n));
        const CString opt = CString(L"O") + CString(std::to_string(n));
        ASSERT_TRUE(Issue(card, ("C" + std::to_string(n)).c_str(), c.type, "10", "0", "2")) << c.name;
        // Kept so that the undo is compared with the card's real earlier state, not with a second
        // expected value.
        const CString before = State(card);
        ASSERT_TRUE(Opt(opt, card, c.kind, Amounts(c.add, c.free), c.tongji)) << c.name;
        EXPECT_EQ(State(card), c.after) << c.name;
        ASSERT_TRUE(CVelDataCommon::DeleteVipOpt(opt)) << c.name;
        EXPECT_EQ(State(card), before) << c.name;
        // A second undo of the same operation changes nothing.
        EXPECT_FALSE(CVelDataCommon::DeleteVipOpt(opt)) << c.name;
        EXPECT_EQ(State(card), before) << c.name;
        CString sql;
        // The undone operation stays in the list, marked as deleted and with UpdateDate empty.
        sql.Format(L"SELECT IsDelete||'|'||IFNULL(UpdateDate,'') FROM T_VipCardOptList WHERE OptID='%s'", opt.GetString());
        EXPECT_EQ(Scalar(sql), L"1|") << c.name;
    }
    EXPECT_FALSE(CVelDataCommon::DeleteVipOpt(L"no-such-op"));
}

// A return puts a suffix with the time on the card number, in the card and in its operations,
// which frees 8001 for K2. Undoing the return restores the amounts, 100 - 10 = 90, and status 1,
// but not the number, which K2 now holds. The end date becomes today, not the former 2030-12-31.
TEST_F(VipCardTest, ReturnRenamesTheNumberForGood)
{
    ASSERT_TRUE(Issue(L"K1", "8001", kValue, "100"));
    ASSERT_TRUE(Opt(L"U1", L"K1", 1, Amounts("10")));
    // The suffix goes down to the minute, so the time is taken before and after the call and
    // either one is accepted if the minute changes in between.
    const COleDateTime before = COleDateTime::GetCurrentTime();
    ASSERT_TRUE(Opt(L"R1", L"K1", 3, Amounts("0")));
    const COleDateTime after = COleDateTime::GetCurrentTime();
    const CString no = Column(L"CardNo", L"K1");
    CString a, b;
    a.Format(L"8001-退卡%d%02d%02d%02d%02d", before.GetYear(), before.GetMonth(), before.GetDay(), before.GetHour(),
             before.GetMinute());
    b.Format(L"8001-退卡%d%02d%02d%02d%02d", after.GetYear(), after.GetMonth(), after.GetDay(), after.GetHour(),
             after.GetMinute());
    EXPECT_TRUE(no == a || no == b) << no;
    EXPECT_EQ(Column(L"EndDate", L"K1"), L"1970-01-01");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE CardNo='8001'"), 0);
    // The number is free for a new card.
    EXPECT_TRUE(Issue(L"K2", "8001", kValue, "5"));

    ASSERT_TRUE(CVelDataCommon::DeleteVipOpt(L"R1"));
    EXPECT_EQ(State(L"K1"), L"100|0|10|90|1");
    EXPECT_EQ(Column(L"CardNo", L"K1"), no);
    EXPECT_EQ(Column(L"EndDate", L"K1"), vel::billdata::Today());
}

// For a period card the operation's EndDate moves the card's, and undoing T2 falls back to the
// date set by T1. The AddAmount of a stop holds the days left: after a stop with 5, enabling gives
// today plus 5. S2 is made on a card that is already stopped, and undoing it gives back its own 9
// days and status 1, not the 5 of S1.
TEST_F(VipCardTest, PeriodEndDatesFollowTopUpsStopsAndEnables)
{
    ASSERT_TRUE(Issue(L"K1", "P1", kPeriod, "0"));
    ASSERT_TRUE(Opt(L"I1", L"K1", 0, Amounts("0", "0", "2024-06-30")));
    ASSERT_TRUE(Opt(L"T1", L"K1", 2, Amounts("0", "0", "2024-12-31")));
    EXPECT_EQ(Column(L"EndDate", L"K1"), L"2024-12-31");
    ASSERT_TRUE(Opt(L"T2", L"K1", 2, Amounts("0", "0", "2025-06-30")));
    ASSERT_TRUE(CVelDataCommon::DeleteVipOpt(L"T2"));
    EXPECT_EQ(Column(L"EndDate", L"K1"), L"2024-12-31");

    // Enabling without a stop: from today.
    ASSERT_TRUE(Opt(L"E1", L"K1", 7, Amounts("0")));
    EXPECT_EQ(Column(L"EndDate", L"K1"), vel::billdata::Today());
    // A stop keeps the days left; enabling counts them from today.
    ASSERT_TRUE(Opt(L"S1", L"K1", 6, Amounts("5")));
    EXPECT_EQ(Column(L"Status", L"K1"), L"4");
    ASSERT_TRUE(Opt(L"E2", L"K1", 7, Amounts("0")));
    EXPECT_EQ(Column(L"EndDate", L"K1") + L"|" + Column(L"Status", L"K1"), vel::billdata::TodayPlusDays(5) + L"|1");
    ASSERT_TRUE(CVelDataCommon::DeleteVipOpt(L"E2"));
    EXPECT_EQ(Column(L"Status", L"K1"), L"4");
    // Undoing the stop gives its own days back.
    ASSERT_TRUE(Opt(L"S2", L"K1", 6, Amounts("9")));
    ASSERT_TRUE(CVelDataCommon::DeleteVipOpt(L"S2"));
    EXPECT_EQ(Column(L"EndDate", L"K1") + L"|" + Column(L"Status", L"K1"), vel::billdata::TodayPlusDays(9) + L"|1");
}

// Undoing the found operation must return the card to status 3, the state before it, and not leave
// it in use.
TEST_F(VipCardTest, FoundAgainUndoneLeavesTheCardLost)
{
    ASSERT_TRUE(Issue(L"K1", "L1", kValue, "10"));
    ASSERT_TRUE(Opt(L"L1", L"K1", 4, Amounts("0")));
    ASSERT_TRUE(Opt(L"F1", L"K1", 5, Amounts("0")));
    EXPECT_EQ(Column(L"Status", L"K1"), L"1");
    ASSERT_TRUE(CVelDataCommon::DeleteVipOpt(L"F1"));
    EXPECT_EQ(Column(L"Status", L"K1"), L"3");
}

TEST_F(VipCardTest, DeletingTheIssueRemovesTheCardWithItsMoney)
{
    ASSERT_TRUE(Issue(L"K1", "D1", kValue, "100"));
    ASSERT_TRUE(Opt(L"I1", L"K1", 0, Amounts("100")));
    ASSERT_TRUE(Opt(L"T1", L"K1", 2, Amounts("50")));
    ASSERT_TRUE(Opt(L"U1", L"K1", 1, Amounts("20")));
    // The money hangs on top-up T1, not on the issue that is undone below. This shows that the
    // receipts of the card's other operations go as well and that the account falls from 50 back
    // to 0.
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType) VALUES ('R1',0,'T1',5);"
         L"INSERT INTO T_Receipts(RecCode,BillID,BillType,AccountID,RecAmount) VALUES ('R1',0,5,1,50);"
         L"UPDATE T_Account SET CurAmount=50 WHERE AccID=1;");
    ASSERT_TRUE(CVelDataCommon::DeleteVipOpt(L"I1"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE IsDelete=1"), 3);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts") + Count(L"SELECT COUNT(*) FROM T_ReceiptsMain"), 0);
    EXPECT_EQ(Scalar(L"SELECT CurAmount FROM T_Account WHERE AccID=1"), L"0");
}

// Saving U1 again with 5 instead of 3 takes 2 more, so 5 are left; taking the full 5 on top of the
// 3 would leave 2.
TEST_F(VipCardTest, SavingAnOperationAgainMovesOnlyByTheDifference)
{
    ASSERT_TRUE(Issue(L"K1", "S1", kCount, "10"));
    ASSERT_TRUE(Opt(L"U1", L"K1", 1, Amounts("3")));
    ASSERT_TRUE(Opt(L"U1", L"K1", 1, Amounts("5")));
    EXPECT_EQ(State(L"K1"), L"10|0|5|5|1");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE OptID='U1'"), 1);
    // With the no-card-update flag the row is written and the card left alone.
    EXPECT_FALSE(CVelDataCommon::SaveVipCardOpt(L"U2", L"C1", L"K1", L"老板", L"店", 1, L"2024-03-05", L"", 1, 1, 1,
                                                Amounts("4"), 0, 0, 0));
    EXPECT_EQ(State(L"K1"), L"10|0|5|5|1");
    // The row exists although the call returned FALSE, so with this flag FALSE does not mean that
    // nothing was written.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE OptID='U2'"), 1);
    // An operation on an unknown card is written without number or type.
    EXPECT_TRUE(Opt(L"U3", L"nope", 1, Amounts("1")));
    EXPECT_EQ(Scalar(L"SELECT CardNo||'|'||CardType FROM T_VipCardOptList WHERE OptID='U3'"), L"|0");
}

TEST_F(VipCardTest, AnOperationWithoutAShopTakesTheShopTheSettingsNameAtThatTime)
{
    // The first shop comes back at the end, so a name remembered from an earlier call would show
    // up as a mismatch. The card 'nope' does not exist, which keeps the test to the operation row.
    const wchar_t* const shops[] = {L"甲店", L"乙店", L"甲店"};
    int n = 0;
    for (const wchar_t* shop : shops) {
        SCOPED_TRACE(n);
        // As the settings window writes it, between two card payments.
        ASSERT_TRUE(CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", shop));
        CString opt;
        opt.Format(L"S%d", n++);
        ASSERT_TRUE(CVelDataCommon::SaveVipCardOpt(opt, L"C1", L"nope", L"老板", L"", 1, L"2024-03-05", L"", 1, 1, 0,
                                                   Amounts("1"), 0, 0, 0));
        EXPECT_EQ(Scalar(L"SELECT ShopName FROM T_VipCardOptList WHERE OptID='" + opt + L"'"), shop);
    }
}

TEST_F(VipCardTest, UploadBatchesHoldWhatIsNotSentYet)
{
    CString range;
    EXPECT_EQ(CVelDataCommon::GetVipCardUploadJson(range), L"");
    // Read with an empty default, so the 1000 must have been stored by the upload call itself,
    // although there were no cards to send.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"VIPCARDOPTCOUNT", L""), L"1000");

    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"VIPCARDOPTCOUNT", L"2");
    SetValue(L"APPACCOUNT", L"shop@x");
    SetValue(L"MACHNO", L"M1");
    for (const char* no : {"A1", "A2", "A3"}) ASSERT_TRUE(Issue(L"", no, kValue, "1"));
    // A0 is saved with 0 where Issue passes 1 and so has an UpdateDate already; the batch must
    // hold A1 and A2, the limit of two, and not A0.
    ASSERT_TRUE(CVelDataCommon::SaveVipCard(L"", L"卡", L"C1", L"老板", L"", L"", 0, Card("A0", kValue, "1")));
    const Json::Value batch = CJsonHelper::ParseJsonData(CVelDataCommon::GetVipCardUploadJson(range));
    ASSERT_EQ(batch["contents"].size(), 2u);
    EXPECT_EQ(range, L"A1-A2");
    EXPECT_EQ(batch["userName"].asString(), "shop@x");
    EXPECT_EQ(batch["ClientNo"].asString(), "M1");
    EXPECT_EQ(batch["contents"][0]["CustName"].asString(), "张三");
    EXPECT_TRUE(batch["contents"][0]["UpdateDate"].isString());

    // The card is unknown, so the operation has no card number and the range of first and last
    // number is just '-'.
    ASSERT_TRUE(Opt(L"O1", L"nope", 4, Amounts("0")));
    const Json::Value ops = CJsonHelper::ParseJsonData(CVelDataCommon::GetVipOptUploadJson(range));
    ASSERT_EQ(ops["contents"].size(), 1u);
    EXPECT_EQ(ops["contents"][0]["OptID"].asString(), "O1");
    EXPECT_EQ(range, L"-");
}

} // namespace
} // namespace vel::testing
