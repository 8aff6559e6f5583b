// Money records of the funds module: the account summary's periods, the
// record list's kinds, transfers between accounts (also of one name and
// across currencies), income and expense items and currencies.
#include "AccountBLL.h"
#include "PacketTestFixture.h"
#include "VelDataCommon.h"

#include <functional>


namespace vel::testing {
namespace {

// Counts back n whole days from the moment of the call. A negative n gives a day still to come:
// the -1 row of the summary test gets tomorrow's date.
CString DaysAgo(int n)
{
    return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() - COleDateTimeSpan(n, 0, 0, 0));
}

// Starts each test with three accounts of 1000 each. Accounts 2 and 3 share the name 银行, so a name
// alone cannot tell which one a record belongs to; only AccID can.
class FundsRecordsTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        SetValue(L"_CURUSERNAME", L"老板");
        SetValue(L"_CURLOGIN", L"1");
        Exec(L"DELETE FROM T_Account");
        Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',1000,1,0),"
             L"(2,'银行',1000,0,0),(3,'银行',1000,0,0)");
    }
    // A line of another module (no header), on account 1 unless said.
    void Line(int type, double rec, const CString& date, int acc = 1, double bal = 0, int project = 0)
    {
        // One counter serves every test of the run and is not reset by a rollback, so each line
        // gets a code of its own: L1, L2 and so on.
        static int n = 0;
        CString code;
        code.Format(L"L%d", ++n);
        // Writes the T_Receipts row alone. The statement sets neither CurAmount nor a
        // T_ReceiptsMain row, so tests that use it must not expect a balance to follow. The bound
        // values stand in the order of the columns after BillID.
        db().ExecBound(L"INSERT INTO T_Receipts(BillID,BillType,RecCode,RecAmount,BalanceAmount,RecDate,AccountID,ProjectID) "
                       L"VALUES(0,?,?,?,?,?,?,?)",
                       {type, code, rec, bal, date, acc, project});
    }
    // Sorts what it collects, so callers compare which kinds came back and how often, not their
    // order: {5, 5, 6, 6} demands two lines of each. It reads the query to its end.
    std::vector<int> Types(CppSQLite3Query q)
    {
        std::vector<int> out;
        for (; !q.eof(); q.nextRow()) out.push_back(q.getIntField(L"BillType", 0));
        std::sort(out.begin(), out.end());
        return out;
    }
    // Goes through text; wcstod turns text without a number into 0, so a 0 here need not mean an
    // account with an empty balance.
    double Balance(int acc)
    {
        CString sql;
        sql.Format(L"SELECT CurAmount FROM T_Account WHERE AccID=%d", acc);
        return std::wcstod(Scalar(sql), nullptr);
    }
    CAccountBLL bll;
};

// Puts in one line per case and checks all six figures of the summary, so a line counted in the
// wrong period or on the wrong side shows as well as one left out.
TEST_F(FundsRecordsTest, TheSummaryCountsTodaySevenAndThirtyDates)
{
    struct Case {
        int daysAgo;
        int type;
        double rec, bal;
        const char* counted; // periods: 1 today, 7, 30
    };
    // A period includes today: 6 days ago is the seventh date and still counts in 7, while 7 days
    // ago falls to the 30 only. In the same way 29 counts and 30 does not. Types 7, 8, 13 and 14
    // count in no period even when dated today, nor does a line dated tomorrow.
    const Case cases[] = {
        {0, 5, 10, 0, "1,7,30"}, {0, 6, 1, 0, "1,7,30"},  {6, 1, 100, 0, "7,30"},   {7, 3, 1000, 0, "30"},
        {29, 9, 10000, 0, "30"}, {30, 11, 99999, 0, ""},  {0, 17, 500, -40, "1,7,30"}, {0, 18, 700, -70, "1,7,30"},
        {0, 13, 5, 0, ""},       {0, 14, 5, 0, ""},       {0, 7, 5, 0, ""},         {0, 8, 5, 0, ""},
        {-1, 5, 5, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.daysAgo) + " days ago, type " + std::to_string(c.type));
        // Rolled back at the end of the case, so each summary sees only the lines of its own row.
        db().BeginTransaction();
        Line(c.type, c.rec, DaysAgo(c.daysAgo), 1, c.bal);
        Line(c.type, c.rec, DaysAgo(c.daysAgo), 2, c.bal); // another account's line is not counted
        AccountSummary s;
        ASSERT_TRUE(bll.GetAccountSummary(L"1", s));
        // A positive sign puts the line on the in side, anything else on the out side; the other
        // side must then read 0.00 in every period.
        const bool in = CAccountBLL::AccountSign(c.type) > 0;
        CString amount;
        // The expected amount is taken from LineAmount itself, so this test shows that the summary
        // agrees with that function, not that the function's own figure is right.
        amount.Format(L"%0.2lf 元", CAccountBLL::LineAmount(c.type, c.rec, c.bal));
        // The commas at both ends let a period match only as a whole entry: "7,30" becomes
        // ",7,30," and holds ",7," but not ",1,". An empty list becomes ",,", which matches no
        // period.
        const std::string counted = std::string(",") + c.counted + ",";
        auto want = [&](const char* period, bool side) {
            return side && counted.find(std::string(",") + period + ",") != std::string::npos ? amount
                                                                                               : CString(L"0.00 元");
        };
        EXPECT_EQ(want("1", in), s.in1);
        EXPECT_EQ(want("1", !in), s.out1);
        EXPECT_EQ(want("7", in), s.in7);
        EXPECT_EQ(want("7", !in), s.out7);
        EXPECT_EQ(want("30", in), s.in30);
        EXPECT_EQ(want("30", !in), s.out30);
        db().RollbackTransaction();
    }
}

TEST_F(FundsRecordsTest, TheRecordListTakesTheKindsOfItsFilter)
{
    // Each amount equals its type number, which the loop at the end of the test relies on to check
    // RecAmount.
    for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18}) Line(t, t, L"2024-05-10");
    // This line and the next fall one day outside the filter's May dates. The two after them lie
    // on its first and last day and must be found, so both ends of the range are inclusive.
    Line(5, 1, L"2024-04-30");
    Line(6, 1, L"2024-06-01");
    Line(5, 1, L"2024-05-01", 2);
    Line(6, 3, L"2024-05-31", 3, 0, 11); // 房租
    struct Case {
        int kind, all;
        const wchar_t* account;
        const wchar_t* item;
        std::vector<int> types;
    };
    // With all at 1 a kind stands for its whole side, with 0 for types 5 and 6 alone; kind 0 takes
    // both sides. An empty account means every account. A named item outweighs the kind: kind 5
    // with 房租 still returns the type 6 line. An unknown item returns nothing instead of being
    // ignored.
    const Case cases[] = {
        {5, 1, L"1", L"", {1, 3, 5, 9, 10, 11, 12, 13, 17}},
        {6, 1, L"1", L"", {2, 4, 6, 14, 18}},
        {0, 1, L"1", L"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18}},
        {5, 0, L"1", L"", {5}},
        {6, 0, L"1", L"", {6}},
        {0, 0, L"1", L"", {5, 6}},
        {0, 0, L"", L"", {5, 5, 6, 6}},
        {5, 1, L"", L"房租", {6}},
        {0, 0, L"", L"没有的项目", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.all) + "/" + CString(c.account).ToUtf8() + "/" +
                     CString(c.item).ToUtf8());
        RecPayFilter f;
        f.nType = c.kind;
        f.AccountID = c.account;
        f.DateFrom = L"2024-05-01";
        f.DateTo = L"2024-05-31";
        f.ProjectName = c.item;
        EXPECT_EQ(c.types, Types(bll.GetRecPayList(f, c.all)));
    }
    // Newest first, named, deposits by what is left of them.
    RecPayFilter f;
    f.nType = 0;
    f.DateFrom = L"2024-05-01";
    f.DateTo = L"2024-05-31";
    CppSQLite3Query q = bll.GetRecPayList(f, 1);
    ASSERT_FALSE(q.eof());
    // The first row must be the line of 31 May on account 3 with project 11, so the item and
    // account names checked below belong to that line.
    EXPECT_EQ(CString(L"2024-05-31"), q.getStringField(L"RecDate", L""));
    EXPECT_EQ(CString(L"房租"), q.getStringField(L"ProjectName", L""));
    EXPECT_EQ(CString(L"银行"), q.getStringField(L"AccountName", L""));
    EXPECT_EQ(CString(L"其他支出"), q.getStringField(L"BillTypeName", L""));
    Exec(L"UPDATE T_Receipts SET BalanceAmount=-4 WHERE BillType IN(17,18)");
    // Narrowed to account 1 because the lines on accounts 2 and 3 have amounts that differ from
    // their type numbers.
    f.AccountID = L"1";
    for (CppSQLite3Query all = bll.GetRecPayList(f, 1); !all.eof(); all.nextRow()) {
        const int t = all.getIntField(L"BillType", 0);
        // Types 17 and 18 must show the balance with its sign turned, -4 as 4, and no longer their
        // RecAmount of 17 or 18. The other types show RecAmount as stored.
        EXPECT_DOUBLE_EQ(t == 17 || t == 18 ? 4.0 : t, all.getFloatField(L"RecAmount", 0)) << t;
        EXPECT_EQ(CAccountBLL::BillTypeName(t), CString(all.getStringField(L"BillTypeName", L"")));
    }
}

TEST_F(FundsRecordsTest, ATransferMovesTheAccountsPickedByIdAcrossCurrencies)
{
    AccExchangeInfo t;
    t.RecDate = L"2024-05-02";
    t.Remark = L"换汇";
    t.OutAccID = 1;
    t.InAccID = 3; // the second of two accounts named 银行
    // The amount is in the currency of the out account and is multiplied by the rate for the in
    // account: 100 leaves account 1, and 100 * 6.5 = 650 reaches account 3.
    t.ExRate = 6.5;
    t.Amount = 100;
    ASSERT_TRUE(bll.SaveTransfer(t));
    EXPECT_DOUBLE_EQ(900, Balance(1));
    EXPECT_DOUBLE_EQ(1000, Balance(2));
    EXPECT_DOUBLE_EQ(1650, Balance(3));
    // SaveTransfer puts the code of the out record into t. The later save is an edit because t
    // still carries it.
    const CString out = t.RecCode;
    CppSQLite3Query q = bll.GetAccExchangeBill(out);
    ASSERT_FALSE(q.eof());
    // The out record's BillCode holds the code of the in record; this is the link between the two
    // halves of a transfer.
    const CString in = Scalar(CString(L"SELECT BillCode FROM T_ReceiptsMain WHERE RecCode='") + out + L"'");
    EXPECT_EQ(0, out.Find(L"SDTZ"));
    EXPECT_EQ(0, in.Find(L"SDTZ"));
    // The two codes are consecutive numbers. Mid(4) skips the SDTZ prefix, and the rest is read as
    // a 64-bit number because it may be too long for an int.
    EXPECT_EQ(std::wcstoll(out.Mid(4), nullptr, 10) + 1, std::wcstoll(in.Mid(4), nullptr, 10));
    EXPECT_DOUBLE_EQ(100, q.getFloatField(L"RecAmount", 0));
    EXPECT_DOUBLE_EQ(650, q.getFloatField(L"RecAmount2", 0));
    EXPECT_EQ(1, q.getIntField(L"OutAccID", 0));
    EXPECT_EQ(3, q.getIntField(L"InAccID", 0));
    // Finds the out record from the in record's code, with blanks around it ignored. A code of
    // blanks alone gives an empty result.
    EXPECT_EQ(out, bll.GetRecCodeByBillCode(L" " + in + L" "));
    EXPECT_EQ(CString(), bll.GetRecCodeByBillCode(L"  "));
    EXPECT_EQ(2u, Files().size()); // one packet per record

    // Edited: both numbers kept, the old amounts taken back first.
    t.Amount = 10;
    t.ExRate = 1;
    t.InAccID = 2;
    ASSERT_TRUE(bll.SaveTransfer(t));
    EXPECT_EQ(out, t.RecCode);
    EXPECT_EQ(in, Scalar(CString(L"SELECT BillCode FROM T_Receipts WHERE RecCode='") + out + L"'"));
    // From 900 the old 100 comes back and the new 10 goes out, which gives 990. Account 3 returns
    // from 1650 to 1000, as the money now goes to account 2. Without taking the old transfer back,
    // account 1 would stand at 890.
    EXPECT_DOUBLE_EQ(990, Balance(1));
    EXPECT_DOUBLE_EQ(1010, Balance(2));
    EXPECT_DOUBLE_EQ(1000, Balance(3));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_ReceiptsMain"));

    // Refused: a missing account, one account twice.
    for (std::pair<int, int> ids : {std::pair{1, 9}, std::pair{9, 1}, std::pair{2, 2}}) {
        // Account 9 does not exist, and it is tried on either side.
        AccExchangeInfo bad;
        bad.RecDate = L"2024-05-02";
        bad.OutAccID = ids.first;
        bad.InAccID = ids.second;
        bad.Amount = 1;
        EXPECT_FALSE(bll.SaveTransfer(bad));
    }
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_Receipts"));

    // Deleted: the money goes back and the peers hear of both records.
    const size_t files = Files().size();
    ASSERT_TRUE(bll.DelAccExchangeBill(out));
    EXPECT_DOUBLE_EQ(1000, Balance(1));
    EXPECT_DOUBLE_EQ(1000, Balance(2));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Receipts"));
    EXPECT_EQ(files + 2, Files().size());
    // An empty code means there is nothing to delete and counts as success.
    EXPECT_TRUE(bll.DelAccExchangeBill(L""));
}

// A transfer that has lost one of its two records can be neither deleted nor edited: both calls
// must fail before any balance moves, and the remaining record stays.
TEST_F(FundsRecordsTest, ATransferWithoutItsInRecordIsRefusedWhole)
{
    AccExchangeInfo t;
    t.RecDate = L"2024-05-02";
    t.OutAccID = 1;
    t.InAccID = 2;
    t.Amount = 100;
    ASSERT_TRUE(bll.SaveTransfer(t));
    // Type 13 is the in record, so only the out record is left, which is the one row counted at
    // the end.
    Exec(L"DELETE FROM T_Receipts WHERE BillType=13");
    const CString state = L"SELECT group_concat(CurAmount,'/') FROM T_Account";
    const CString before = Scalar(state);
    EXPECT_FALSE(bll.DelAccExchangeBill(t.RecCode));
    t.Amount = 5;
    EXPECT_FALSE(bll.SaveTransfer(t));
    EXPECT_EQ(before, Scalar(state));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Receipts"));
    EXPECT_NE(LogText().find(L"DelAccExchangeBill ERROR"), std::wstring::npos);
}

TEST_F(FundsRecordsTest, ItemsKeepTheirDirectionAndNewOnesAreNumberedAboveTheLargest)
{
    CString id;
    // An empty id asks for a new item and is filled with its number. The next save passes the same
    // id back and so changes that item.
    ASSERT_TRUE(bll.SaveProject(L"快递费", L"支出", id));
    EXPECT_EQ(CString(L"22"), id);
    EXPECT_EQ(CString(L"快递费|kdf|支出|3|1"),
              Scalar(L"SELECT ProjectName||'|'||SearchCode||'|'||AccountType||'|'||ProjectType||'|'||IsSystem "
                     L"FROM T_Project WHERE ID=22"));
    // The name and its search code change, but the direction passed here is not taken over: the
    // item stays 支出.
    ASSERT_TRUE(bll.SaveProject(L"快递运费", L"收入", id));
    EXPECT_EQ(CString(L"22"), id);
    EXPECT_EQ(CString(L"快递运费|kdyf|支出"),
              Scalar(L"SELECT ProjectName||'|'||SearchCode||'|'||AccountType FROM T_Project WHERE ID=22"));
    CString none;
    EXPECT_FALSE(bll.SaveProject(L"", L"收入", none));
    EXPECT_FALSE(bll.SaveProject(L"名字", L"", none));
    EXPECT_TRUE(none.IsEmpty());

    struct Exists {
        const wchar_t* id;
        const wchar_t* name;
        BOOL exists;
    };
    // An item does not clash with its own name: 快递运费 is free for id 22 and taken for id 5. An
    // empty id checks against all items, and an empty name never exists.
    for (const Exists& e : {Exists{L"", L"手动调整", TRUE}, Exists{L"22", L"快递运费", FALSE},
                            Exists{L"5", L"快递运费", TRUE}, Exists{L"", L"", FALSE}, Exists{L"", L"新的", FALSE}}) {
        SCOPED_TRACE(CString(e.id).ToUtf8() + CString(e.name).ToUtf8());
        EXPECT_EQ(e.exists, bll.IsProjectNameExist(e.id, e.name));
    }
    // Three answers to tell apart: the item's id, 0 for a name not found and -1 for an empty name.
    EXPECT_EQ(19, bll.GetProjectIDByName(L"手动调整"));
    EXPECT_EQ(0, bll.GetProjectIDByName(L"没有"));
    EXPECT_EQ(-1, bll.GetProjectIDByName(L""));
    EXPECT_FALSE(bll.IsProjectUsed(L"22"));
    Line(6, 5, L"2024-05-01", 1, 0, 22);
    EXPECT_TRUE(bll.IsProjectUsed(L"22"));
    EXPECT_FALSE(bll.IsProjectUsed(L""));
    int type3 = 0;
    for (CppSQLite3Query q = bll.GetProjectList(); !q.eof(); q.nextRow()) {
        EXPECT_EQ(3, q.getIntField(L"ProjectType", 0));
        ++type3;
    }
    // With the check in the loop, this shows that the list holds the items of type 3, all of them
    // and no others.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Project WHERE ProjectType=3"), type3);
}

// Adds three currencies with CNY as base. Account 2 is kept in USD and holds its own copy of the
// currency's name, which shows whether a rename reaches the accounts.
class FundsCurrencyTest : public FundsRecordsTest {
protected:
    void SetUp() override
    {
        // Must run first: it creates account 2, which the last statement here changes.
        FundsRecordsTest::SetUp();
        Exec(L"DELETE FROM T_Currency");
        Exec(L"INSERT INTO T_Currency(CurID,CurCode,CurName,IsBase,ExRate,Decimal) VALUES ('c1','CNY','人民币',1,1,5),"
             L"('c2','USD','美元',0,7.2,5),('c3','HKD','港币',0,0.9,5)");
        Exec(L"UPDATE T_Account SET CurID='c2',CurName='美元' WHERE AccID=2");
    }
    // Puts code, rate and base flag of every currency into one string, so a single comparison also
    // catches a change to a currency that was not being edited. Rates are shown to four places.
    CString Rates() { return Scalar(L"SELECT group_concat(CurCode||'='||printf('%.4f',ExRate)||':'||IsBase,' ') FROM T_Currency"); }
};

TEST_F(FundsCurrencyTest, SavingACurrencyChecksItsNameAndCarriesItEverywhere)
{
    struct Case {
        const char* name;
        std::vector<CString> fields;
        BOOL ok;
        const wchar_t* message;
        const wchar_t* rates;
    };
    // The fields are id, name, code, rate, base flag and decimals. For the new base the others are
    // divided by its stored rate of 7.2, not the typed 7: CNY 1 / 7.2 = 0.1389 and HKD 0.9 / 7.2 =
    // 0.1250. The setting of 3 decimals does not shorten the stored rates, or CNY would read
    // 0.1390.
    const Case cases[] = {
        {"too few fields", {L"c2", L"美元", L"USD", L"7", L"0"}, FALSE, L"", L"CNY=1.0000:1 USD=7.2000:0 HKD=0.9000:0"},
        {"no currency", {L"", L"美元", L"USD", L"7", L"0", L"2"}, FALSE, L"请选择一个币别修改。",
         L"CNY=1.0000:1 USD=7.2000:0 HKD=0.9000:0"},
        {"name of another", {L"c2", L"港币", L"USD", L"7", L"0", L"2"}, FALSE, L"币别名称已经存在，请修改名称！",
         L"CNY=1.0000:1 USD=7.2000:0 HKD=0.9000:0"},
        {"new rate and name", {L"c2", L"美金", L"USD", L"7.1", L"0", L"4"}, TRUE, L"",
         L"CNY=1.0000:1 USD=7.1000:0 HKD=0.9000:0"},
        // A new base: its typed rate is 1, the others are re-expressed in it.
        {"new base", {L"c2", L"美元", L"USD", L"7", L"1", L"3"}, TRUE, L"",
         L"CNY=0.1389:0 USD=1.0000:1 HKD=0.1250:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().BeginTransaction();
        CString msg;
        EXPECT_EQ(c.ok, bll.UpdateCurrency(msg, c.fields));
        EXPECT_EQ(CString(c.message), msg);
        EXPECT_EQ(CString(c.rates), Rates());
        if (c.ok) {
            EXPECT_EQ(c.fields[1], Scalar(L"SELECT CurName FROM T_Account WHERE AccID=2"));
            // The decimals belong to all currencies together: saving one sets them on every row,
            // so DISTINCT leaves a single value. The system setting and CUtil must agree with it.
            EXPECT_EQ(c.fields[5], Scalar(L"SELECT group_concat(DISTINCT Decimal) FROM T_Currency"));
            EXPECT_EQ(c.fields[5], db().GetSysSetting(L"_CurrencyDot", L""));
            EXPECT_EQ(std::wcstol(c.fields[5], nullptr, 10), CUtil::GetExRateDecimalDot());
        }
        db().RollbackTransaction();
    }
}

TEST_F(FundsCurrencyTest, AFailedSaveLeavesEveryCurrencyAsItWas)
{
    // The last table the name is copied into is gone: nothing of the save stays.
    Exec(L"DROP TABLE T_BillExtend");
    const CString before = Rates();
    CString msg;
    // Would change the base, every rate and the decimals at once, so a save that is only partly
    // undone shows in Rates or in the Decimal check.
    EXPECT_FALSE(bll.UpdateCurrency(msg, {L"c2", L"美元", L"USD", L"7", L"1", L"3"}));
    EXPECT_EQ(0, msg.Find(L"执行语句失败"));
    EXPECT_EQ(before, Rates());
    EXPECT_EQ(CString(L"5"), Scalar(L"SELECT group_concat(DISTINCT Decimal) FROM T_Currency"));
}

TEST_F(FundsCurrencyTest, OneFieldAtATimeOnlyForItsColumns)
{
    EXPECT_TRUE(bll.UpdateCurrencyField(L"IsDisable", L"1", L"c3"));
    EXPECT_EQ(CString(L"1"), Scalar(L"SELECT IsDisable FROM T_Currency WHERE CurID='c3'"));
    // The column must be exactly one of the permitted names. A name with a second assignment in it
    // is refused, and so is ExRate itself; the rates compared below show that neither was written.
    EXPECT_FALSE(bll.UpdateCurrencyField(L"ExRate=0,IsDisable", L"1", L"c2"));
    EXPECT_FALSE(bll.UpdateCurrencyField(L"ExRate", L"0", L"c2"));
    EXPECT_EQ(CString(L"CNY=1.0000:1 USD=7.2000:0 HKD=0.9000:0"), Rates());
    int n = 0;
    for (CppSQLite3Query q = bll.GetCurrencyList(); !q.eof(); q.nextRow()) ++n;
    EXPECT_EQ(3, n);
    // The condition becomes part of the query. A broken one is reported in the log and does not
    // throw to the caller.
    CppSQLite3Query broken = bll.GetCurrencyList(L"AND NoSuchColumn=1");
    EXPECT_NE(LogText().find(L"GetCurrencyList 错误+"), std::wstring::npos);
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// Each write of the funds windows used alone: a step made to fail part-way
// (a trigger raising) leaves every table, every balance and the packet
// folder as they were.
TEST_F(FundsRecordsTest, AWriteThatFailsPartWayLeavesNothingBehind)
{
    AccExchangeInfo t;
    t.RecDate = L"2024-05-02";
    t.OutAccID = 1;
    t.InAccID = 3;
    t.Amount = 100;
    ASSERT_TRUE(bll.SaveTransfer(t));
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"", L"房租", L"2024-05-03", L"收租", L"", 50, 2));
    const CString income = Scalar(L"SELECT RecCode FROM T_Receipts WHERE BillType=5");
    AccountInfo card;
    card.AccName = L"新户";
    card.InitAmount = card.CurAmount = 30;
    CString newAcc;
    ASSERT_TRUE(bll.SaveAccount(card, newAcc));

    struct Case {
        const char* what;
        const wchar_t* trigger; // raises on the step that fails
        // The lambdas hold the test's local variables by reference, so they may run only while
        // this test's body does.
        std::function<BOOL()> write;
    };
    // Several triggers let part of the write through first. With the condition on type 13, only
    // the in record of a transfer fails, so changes made before it have to be undone. The account
    // correction fails after its row has already been inserted.
    const Case cases[] = {
        {"a record saved again under its code",
         L"BEFORE INSERT ON T_Receipts BEGIN SELECT RAISE(ABORT,'disk'); END",
         [&] { return CVelDataCommon::SaveBillReceipt(5, income, L"", L"", L"房租", L"2024-05-03", L"", L"", 80, 2); }},
        {"a transfer edited", L"BEFORE INSERT ON T_Receipts WHEN NEW.BillType=13 BEGIN SELECT RAISE(ABORT,'disk'); END",
         [&] {
             // Works on a copy, so t keeps the saved transfer's code and values for the deletion
             // case further down.
             AccExchangeInfo e = t;
             e.Amount = 40;
             return bll.SaveTransfer(e);
         }},
        {"a new transfer", L"BEFORE INSERT ON T_Receipts WHEN NEW.BillType=13 BEGIN SELECT RAISE(ABORT,'disk'); END",
         [&] {
             AccExchangeInfo e;
             e.RecDate = L"2024-05-04";
             e.OutAccID = 2;
             e.InAccID = 1;
             e.Amount = 7;
             return bll.SaveTransfer(e);
         }},
        {"a transfer deleted", L"BEFORE DELETE ON T_Receipts WHEN OLD.BillType=13 BEGIN SELECT RAISE(ABORT,'disk'); END",
         [&] { return bll.DelAccExchangeBill(t.RecCode); }},
        {"a record deleted", L"BEFORE DELETE ON T_ReceiptsMain BEGIN SELECT RAISE(ABORT,'disk'); END",
         [&] { return bll.DeleteRecPayRecord(income); }},
        {"an account corrected in its card", L"AFTER INSERT ON T_Receipts BEGIN SELECT RAISE(ABORT,'disk'); END",
         [&] {
             AccountInfo c = card;
             c.InitAmount = 60;
             c.CurAmount = 90;
             // SaveAccount takes the id by reference; the copy keeps newAcc intact for the case
             // that deletes this account.
             CString id = newAcc;
             return bll.SaveAccount(c, id);
         }},
        {"an account deleted", L"BEFORE DELETE ON T_Account BEGIN SELECT RAISE(ABORT,'disk'); END",
         [&] { return bll.DeleteAccount(newAcc); }},
    };
    // Joins four tables into one string. Each needs at least one row: group_concat over none is
    // NULL, and || with a NULL makes the whole string NULL, which would hide changes in the other
    // three.
    const CString state =
        L"SELECT (SELECT group_concat(AccID||':'||AccName||':'||InitAmount||':'||CurAmount,'/') FROM T_Account)||'|'||"
        L"(SELECT group_concat(RecCode||':'||BillType||':'||RecAmount||':'||AccountID,'/') FROM T_Receipts)||'|'||"
        L"(SELECT group_concat(RecCode||':'||RecAmount,'/') FROM T_ReceiptsMain)||'|'||"
        L"(SELECT group_concat(AccID||':'||InitAmount,'/') FROM T_AccInit)";
    // The cases share one database without a reset between them; each builds on the one before
    // having left everything in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CString before = Scalar(state);
        const size_t files = Files().size();
        // The snapshot and the file count are taken before the trigger exists. Being TEMP, it
        // belongs to this connection and is not stored in the database file.
        Exec(CString(L"CREATE TEMP TRIGGER fail_step ") + c.trigger + L";");
        BOOL ok = TRUE;
        // A write may report failure by returning FALSE or by letting the database exception
        // through; either counts as a refusal.
        try {
            ok = c.write();
        } catch (CppSQLite3Exception&) {
            ok = FALSE;
        }
        // Stands after the catch so that it also runs when the write threw. A trigger left behind
        // would make the next CREATE fail on the same name.
        Exec(L"DROP TRIGGER fail_step");
        EXPECT_FALSE(ok);
        EXPECT_EQ(before, Scalar(state));
        EXPECT_EQ(files, Files().size());
    }
}

} // namespace
} // namespace vel::testing
