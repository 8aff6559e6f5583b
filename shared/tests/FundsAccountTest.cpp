// Accounts saved from the card: numbering, adjustment records, the recount
// of the balance, the flags, a rename, and the deletion shared with the
// applier.
#include "AccountBLL.h"
#include "PacketTestFixture.h"

#include <algorithm>
#include <cmath>

namespace vel::testing {
namespace {

// Drives CAccountBLL the way the account card does and checks what it leaves in the database.
// Tests open accounts with NewAccount, read them back with Stored, change fields and save again.
// The main rule is that an account's balance equals its lines in T_Receipts, each signed by its
// kind: LineSum recomputes that side, and SavedAdjustments picks out the type 7 and 8 lines one
// save added. Where a table of cases needs the same starting amounts, each case runs in a
// transaction that is rolled back.
class FundsAccountTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        SetValue(L"_CURUSERNAME", L"老板");
        SetValue(L"_CURLOGIN", L"1");
        // Emptied so that numbering starts at 1; later tests name accounts 1, 2 and 3 outright.
        Exec(L"DELETE FROM T_Account");
    }
    // A new account from the card; its id.
    CString NewAccount(const wchar_t* name, double init, const wchar_t* currency = L"人民币")
    {
        AccountInfo info;
        info.AccName = name;
        info.CurName = currency;
        info.InitAmount = init;
        info.CurAmount = init;
        CString id;
        EXPECT_TRUE(bll.SaveAccount(info, id));
        return id;
    }
    AccountInfo Stored(const CString& id)
    {
        const Json::Value rows = bll.GetAccountByID(id);
        AccountInfo info;
        if (!rows.isArray() || rows.size() != 1) {
            ADD_FAILURE() << "no account " << id.ToUtf8();
            return info;
        }
        const Json::Value& r = rows[0];
        info.AccName = CString(r["AccName"].asString().c_str());
        info.AccBankName = CString(r["AccBankName"].asString().c_str());
        info.AccBankNo = CString(r["AccBankNo"].asString().c_str());
        info.CurName = CString(r["CurName"].asString().c_str());
        info.IsDefault = std::atoi(r["IsDefault"].asString().c_str());
        info.IsPOS = std::atoi(r["IsPOS"].asString().c_str());
        info.InitAmount = std::atof(r["InitAmount"].asString().c_str());
        info.CurAmount = std::atof(r["CurAmount"].asString().c_str());
        return info;
    }
    double Num(const CString& sql) { return std::wcstod(Scalar(sql), nullptr); }
    // The adjustment records of the account: "type:amount:remark" in order.
    std::vector<std::wstring> Adjustments(const CString& id)
    {
        std::vector<std::wstring> out;
        // Types 7 and 8 are changes of the current and of the opening amount. The inner join drops
        // a line that has no header, so a record shows up only when both halves were written; B.ID
        // gives the order of writing.
        CppSQLite3Query q = db().QueryBound(L"SELECT B.BillType,printf('%.2f',B.RecAmount),B.Remark,A.RecAmount "
                                            L"FROM T_Receipts B JOIN T_ReceiptsMain A ON A.RecCode=B.RecCode "
                                            L"WHERE B.AccountID=? AND B.BillType IN(7,8) ORDER BY B.ID",
                                            {id});
        for (; !q.eof(); q.nextRow())
            out.push_back(std::to_wstring(q.getIntField(0, 0)) + L":" + CString(q.getStringField(1, L"")).GetString() +
                          L":" + CString(q.getStringField(2, L"")).GetString());
        return out;
    }
    // Saves the account as the card does; the adjustment records that save wrote.
    std::vector<std::wstring> SavedAdjustments(const AccountInfo& info, CString& id)
    {
        // Records carry no mark of the save that wrote them, so the ones already there are counted
        // first and cut off the front afterwards. The min keeps the erase in range should the save
        // have removed some.
        const size_t before = Adjustments(id).size();
        EXPECT_TRUE(bll.SaveAccount(info, id));
        std::vector<std::wstring> records = Adjustments(id);
        records.erase(records.begin(), records.begin() + static_cast<long>(std::min(before, records.size())));
        return records;
    }
    // The account's lines summed by the rule every module books with.
    double LineSum(const CString& id)
    {
        double sum = 0;
        CppSQLite3Query q =
            db().QueryBound(L"SELECT BillType,RecAmount,BalanceAmount FROM T_Receipts WHERE AccountID=?", {id});
        for (; !q.eof(); q.nextRow()) {
            const int t = q.getIntField(0, 0);
            sum += CAccountBLL::AccountSign(t) * CAccountBLL::LineAmount(t, q.getFloatField(1, 0.0), q.getFloatField(2, 0.0));
        }
        return sum;
    }
    CAccountBLL bll;
};

TEST_F(FundsAccountTest, ANewAccountIsNumberedAboveTheLargestAndOpensWithItsRecord)
{
    struct Case {
        const wchar_t* given; // the card's AccID
        double init;
    };
    // None of the given ids exists, so 77 and 0 are new accounts just like the empty id: with 4 as
    // the largest in the table, the four get 5, 6, 7 and 8. SaveAccount writes the number it chose
    // back into id.
    const Case cases[] = {{L"", 500}, {L"", 0}, {L"77", 12.5}, {L"0", 3}};
    Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount) VALUES (4,'旧账户',0)");
    int expected = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.given).ToUtf8() + " " + std::to_string(c.init));
        AccountInfo info;
        info.AccName.Format(L"账户%d", expected);
        info.CurName = L"人民币";
        info.InitAmount = info.CurAmount = c.init;
        CString id = c.given;
        ASSERT_TRUE(bll.SaveAccount(info, id));
        EXPECT_EQ(std::to_wstring(expected), id.GetString());
        const AccountInfo s = Stored(id);
        EXPECT_DOUBLE_EQ(c.init, s.InitAmount);
        EXPECT_DOUBLE_EQ(c.init, s.CurAmount);
        // Checked first, because two empty results would pass the comparison that follows.
        EXPECT_FALSE(Scalar(L"SELECT CurID FROM T_Currency WHERE CurName='人民币'").IsEmpty());
        EXPECT_EQ(Scalar(L"SELECT CurID FROM T_Currency WHERE CurName='人民币'"),
                  Scalar(CString(L"SELECT CurID FROM T_Account WHERE AccID=") + id));
        EXPECT_FALSE(Scalar(CString(L"SELECT AccGuid FROM T_Account WHERE AccID=") + id).IsEmpty());
        EXPECT_EQ(1, Count(CString(L"SELECT COUNT(*) FROM T_AccInit WHERE Remark='初始化期初金额' AND AccID=") + id));
        CString remark;
        remark.Format(L"期初金额录入[%0.2lf] 操作：老板", c.init);
        CString amount;
        amount.Format(L"%.2f", c.init);
        // An opening of 0 gets its record too, as 8:0.00, so each new account starts with exactly
        // one adjustment line.
        EXPECT_EQ(std::vector<std::wstring>{L"8:" + std::wstring(amount.GetString()) + L":" + remark.GetString()},
                  Adjustments(id));
        EXPECT_NEAR(LineSum(id), s.CurAmount, 0.005);
        ++expected;
    }
    // Numbers of the adjustment sequence, one per record, consecutive.
    const CString codes = Scalar(L"SELECT group_concat(RecCode,',') FROM (SELECT RecCode FROM T_ReceiptsMain "
                                 L"WHERE BillType=8 ORDER BY ID)");
    const std::wstring w = codes.GetString();
    int n = 0;
    for (size_t at = w.find(L"SDTZ"); at != std::wstring::npos; at = w.find(L"SDTZ", at + 1)) ++n;
    EXPECT_EQ(4, n) << codes.ToUtf8();
}

TEST_F(FundsAccountTest, ChangedAmountsBecomeAdjustmentsAndTheBalanceEndsAtTheTypedAmount)
{
    struct Case {
        const char* name;
        double init, cur; // typed on the card, from 100 / 100
        std::vector<std::wstring> records;
        double balance;
    };
    // An opening change moves the current amount with it, and only what remains becomes a type 7
    // record. For "both", 80 - 100 = -20 takes the balance to 80, then 300 - 80 = 220 is booked on
    // top. For "opening only" the +30 already reaches the typed 130, so nothing remains.
    // Differences of 0.01 and 0.005 write no record.
    const Case cases[] = {
        {"current only", 100, 150, {L"7:50.00:当前金额从[100.00]调整为[150.00] 操作：老板"}, 150},
        {"current down", 100, 20.5, {L"7:-79.50:当前金额从[100.00]调整为[20.50] 操作：老板"}, 20.5},
        {"opening only, current follows",
         130,
         130,
         {L"8:30.00:期初金额从[100.00]调整为[130.00] 操作：老板"},
         130},
        {"both",
         80,
         300,
         {L"8:-20.00:期初金额从[100.00]调整为[80.00] 操作：老板", L"7:220.00:当前金额从[80.00]调整为[300.00] 操作：老板"},
         300},
        {"a cent is no change", 100.01, 99.995, {}, 100},
        {"unchanged", 100, 100, {}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rolled back at the end of the case, so the next one opens its account on the same empty
        // table.
        db().BeginTransaction();
        CString id = NewAccount(L"现金", 100);
        AccountInfo info = Stored(id);
        info.InitAmount = c.init;
        info.CurAmount = c.cur;
        EXPECT_EQ(c.records, SavedAdjustments(info, id));
        const AccountInfo s = Stored(id);
        EXPECT_DOUBLE_EQ(c.balance, s.CurAmount);
        EXPECT_NEAR(LineSum(id), s.CurAmount, 0.005);
        // The typed opening is stored even when it is too close to the old one for a record:
        // 100.01 stays 100.01 while the balance stays 100.
        if (c.records.empty()) EXPECT_DOUBLE_EQ(std::round(c.init * 100) / 100, s.InitAmount);
        db().RollbackTransaction();
    }
}

TEST_F(FundsAccountTest, TheCardBooksOnlyWhatItsUserChangedFromTheAmountsItShowed)
{
    // The card read 100 / 100; then money moved elsewhere before its save.
    enum Meanwhile { kReceipt, kPeersOpening };
    struct Case {
        const char* name;
        Meanwhile meanwhile;
        double init, cur; // typed on the card
        std::vector<std::wstring> records;
        double balance, opening;
    };
    // What counts is the typed amount less the shown 100, applied to what the table holds by then.
    // The receipt makes that 150, so typing 120 adds 20 and ends at 170, not at 120. An opening of
    // 130 from elsewhere with 90 typed gives 130 - 10 = 120; the current amount, also typed 10
    // lower, is covered by that and gets no record of its own.
    const Case cases[] = {
        {"a receipt, the bank corrected", kReceipt, 100, 100, {}, 150, 100},
        {"a receipt, the current amount typed up",
         kReceipt,
         100,
         120,
         {L"7:20.00:当前金额从[150.00]调整为[170.00] 操作：老板"},
         170,
         100},
        {"another machine's opening, nothing typed", kPeersOpening, 100, 100, {}, 130, 130},
        {"another machine's opening, the opening typed down",
         kPeersOpening,
         90,
         90,
         {L"8:-10.00:期初金额从[130.00]调整为[120.00] 操作：老板"},
         120,
         120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().BeginTransaction();
        CString id = NewAccount(L"现金", 100);
        const AccountInfo shown = Stored(id);
        if (c.meanwhile == kReceipt) {
            db().ExecBound(L"INSERT INTO T_Receipts(BillID,BillType,RecCode,RecAmount,RecDate,AccountID) "
                           L"VALUES(0,1,'XS1',50,'2024-05-01',?)",
                           {id});
            // Line and balance move together, as when another module books a receipt; otherwise
            // LineSum would be off before the save.
            db().ExecBound(L"UPDATE T_Account SET CurAmount=CurAmount+50 WHERE AccID=?", {id});
        } else {
            // This overload takes the amounts alone, with nothing about what a card had shown, so
            // the opening goes straight to 130 and the current amount with it.
            ASSERT_TRUE(bll.SaveAccount(id, L"现金", L"", L"", L"人民币", 0, 0, 130, 130));
        }
        AccountInfo info = shown;
        info.AccBankName = L"工商银行";
        info.InitAmount = c.init;
        info.CurAmount = c.cur;
        // With this set, the save measures the typed amounts from LoadedInit and LoadedCur instead
        // of the stored ones. Otherwise the untouched 100 would read as a correction of the 150
        // and undo the receipt.
        info.HasLoaded = true;
        info.LoadedInit = shown.InitAmount;
        info.LoadedCur = shown.CurAmount;
        EXPECT_EQ(c.records, SavedAdjustments(info, id));
        const AccountInfo s = Stored(id);
        EXPECT_DOUBLE_EQ(c.balance, s.CurAmount);
        EXPECT_DOUBLE_EQ(c.opening, s.InitAmount);
        EXPECT_EQ(CString(L"工商银行"), s.AccBankName);
        EXPECT_NEAR(LineSum(id), s.CurAmount, 0.005);
        db().RollbackTransaction();
    }
}

TEST_F(FundsAccountTest, TheRecountAfterAnEditKeepsTheMoneyOfEveryKindOfLine)
{
    // Lines of the other modules as they book them; the balance holds them.
    struct Line {
        int type;
        double rec, bal;
    };
    // Kind, RecAmount, BalanceAmount. Kinds 17 and 18 are the only rows whose second amount is not
    // 0, and so the only ones that put it to use.
    const Line lines[] = {{1, 40, 0},  {3, 25, 0},  {9, 30, 0},  {10, 5, 0},  {11, 60, 0},  {12, 7, 0}, {17, 80, -50},
                          {18, 90, -60}, {2, 11, 0}, {4, 13, 0}, {6, 17, 0}, {13, 19, 0}, {14, 23, 0}, {5, 29, 0}};
    for (const Line& l : lines) {
        SCOPED_TRACE(l.type);
        db().BeginTransaction();
        const CString id = NewAccount(L"现金", 100);
        const double moved = CAccountBLL::AccountSign(l.type) * CAccountBLL::LineAmount(l.type, l.rec, l.bal);
        db().ExecBound(L"INSERT INTO T_Receipts(BillID,BillType,RecCode,RecAmount,BalanceAmount,RecDate,AccountID) "
                       L"VALUES(0,?,'X1',?,?,'2024-05-01',?)",
                       {l.type, l.rec, l.bal, id});
        db().ExecBound(L"UPDATE T_Account SET CurAmount=CurAmount+? WHERE AccID=?", {moved, id});
        AccountInfo info = Stored(id);
        // The save must book the gap and also count the foreign line in its recount: with kind 1
        // the balance is 100 + 40 = 140 and the gap 860. Skipping that line, or giving it the
        // wrong sign, would end away from 1000.
        info.CurAmount = 1000;
        CString same = id;
        ASSERT_TRUE(bll.SaveAccount(info, same));
        EXPECT_DOUBLE_EQ(1000, Stored(id).CurAmount);
        EXPECT_NEAR(LineSum(id), 1000, 0.005);
        db().RollbackTransaction();
    }
}

TEST_F(FundsAccountTest, FlagsAreTheShopsOnlyOnesAndARenameReachesTheLines)
{
    const CString a = NewAccount(L"现金", 0), b = NewAccount(L"银行", 0);
    for (const char* flag : {"IsDefault", "IsPOS"}) {
        SCOPED_TRACE(flag);
        for (const CString& id : {a, b}) {
            AccountInfo info = Stored(id);
            (std::string(flag) == "IsDefault" ? info.IsDefault : info.IsPOS) = 1;
            CString same = id;
            ASSERT_TRUE(bll.SaveAccount(info, same));
            CString sql;
            sql.Format(L"SELECT group_concat(AccID) FROM T_Account WHERE %hs=1", flag);
            // The flag is set on the first account and then on the second; a single id in the list
            // shows that the earlier holder lost it.
            EXPECT_EQ(id, Scalar(sql));
        }
    }
    struct Rename {
        const wchar_t* name;
        const wchar_t* lines;
    };
    // The first name comes back without its spaces. The query over distinct names would show a
    // second one if a line had kept the old name, and the opening record of 0 ensures there is a
    // line to look at.
    for (const Rename& r : {Rename{L" 银行 ", L"银行"}, Rename{L"工商银行", L"工商银行"}}) {
        AccountInfo info = Stored(b);
        info.AccName = r.name;
        CString same = b;
        ASSERT_TRUE(bll.SaveAccount(info, same));
        EXPECT_EQ(CString(r.lines), Scalar(CString(L"SELECT group_concat(DISTINCT AccountName) FROM T_Receipts WHERE "
                                                   L"AccountID=") + b));
    }
}

TEST_F(FundsAccountTest, DeletingTakesOnlyAnAccountWhoseLinesAreItsOwnAdjustments)
{
    const CString a = NewAccount(L"现金", 100), b = NewAccount(L"银行", 50);
    AccountInfo info = Stored(a);
    info.CurAmount = 120;
    CString same = a;
    ASSERT_TRUE(bll.SaveAccount(info, same));
    AccExchangeInfo t;
    t.RecDate = L"2024-05-01";
    t.OutAccID = std::wcstol(b, nullptr, 10);
    t.InAccID = std::wcstol(NewAccount(L"微信", 0), nullptr, 10);
    t.Amount = 10;
    ASSERT_TRUE(bll.SaveTransfer(t));
    // Four row counts and the sum of the balances in one text, so a single comparison notices even
    // a partial delete.
    const CString rows = L"SELECT (SELECT COUNT(*) FROM T_Receipts)||'/'||(SELECT COUNT(*) FROM T_ReceiptsMain)||'/'||"
                         L"(SELECT COUNT(*) FROM T_AccInit)||'/'||(SELECT COUNT(*) FROM T_Account)||'/'||"
                         L"(SELECT SUM(CurAmount) FROM T_Account)";
    // The bank's transfer has a line on the other account: the bank stays,
    // and so does that record's header.
    const CString before = Scalar(rows);
    EXPECT_FALSE(bll.DeleteAccount(b));
    EXPECT_EQ(before, Scalar(rows));
    // The transfer counts once for each side, while adjustments are not counted, which is why the
    // cash account below gives 0 in spite of its two. Account 3 is the one opened third, for the
    // transfer.
    EXPECT_EQ(2, bll.GetAccountRecordCount(b) + bll.GetAccountRecordCount(L"3"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Receipts B LEFT JOIN T_ReceiptsMain A ON A.RecCode=B.RecCode "
                       L"WHERE A.ID IS NULL"));
    // The cash account has adjustments only: they go whole with it.
    EXPECT_EQ(0, bll.GetAccountRecordCount(a));
    EXPECT_TRUE(bll.DeleteAccount(a));
    EXPECT_EQ(0, Count(CString(L"SELECT COUNT(*) FROM T_Account WHERE AccID=") + a));
    EXPECT_EQ(0, Count(CString(L"SELECT COUNT(*) FROM T_AccInit WHERE AccID=") + a));
    EXPECT_EQ(0, Count(CString(L"SELECT COUNT(*) FROM T_Receipts WHERE AccountID=") + a));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ReceiptsMain A LEFT JOIN T_Receipts B ON A.RecCode=B.RecCode "
                       L"WHERE B.ID IS NULL"));
    // An empty id changes nothing.
    const CString left = Scalar(rows);
    EXPECT_TRUE(bll.DeleteAccount(L""));
    EXPECT_EQ(left, Scalar(rows));
}

TEST_F(FundsAccountTest, LookUpsByNameAndId)
{
    const CString a = NewAccount(L"现金", 100);
    Exec(L"UPDATE T_Account SET AccBankNo='6222' WHERE AccID=1");
    const CString b = NewAccount(L"现金", 5); // names need not be unique
    EXPECT_EQ(a, bll.GetAccountIDByName(L"现金"));
    EXPECT_EQ(CString(), bll.GetAccountIDByName(L"没有"));
    // An empty bank number matches any account of that name; a given one narrows the result.
    EXPECT_EQ(2u, bll.GetAccountByName(L"现金", L"").size());
    EXPECT_EQ(1u, bll.GetAccountByName(L"现金", L"6222").size());
    EXPECT_EQ(2u, bll.GetAccountList().size());
    // Status 1 takes an account out of the list while its row stays.
    Exec(L"UPDATE T_Account SET Status=1 WHERE AccID=2");
    EXPECT_EQ(1u, bll.GetAccountList().size());
    CppSQLite3Query q = bll.GetAccInfoByName(L"现金");
    ASSERT_FALSE(q.eof());
    EXPECT_DOUBLE_EQ(1.0, q.getFloatField(q.fieldIndex(L"ExRate"), 0));
    (void)b;
}

} // namespace
} // namespace vel::testing
