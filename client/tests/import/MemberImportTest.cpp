// The member import opened from the member card list: 5030/101 with kind 12
// at the main window; the customers, cards, card operations, packets and
// the result box are checked.
#include "ImportDialogFixture.h"

#include "OleDateTime.h"
#include "SpreadsheetFile.h"
#include "import/ImportMembers.h"

#include <fstream>
#include <iterator>

namespace vel::testing {
namespace {

// Runs the member import end to end: a sheet is written, imported through the dialog as kind 12,
// and the outcome read back from the result box, the log and the tables. Member rows follow the
// column order of kTitles, which MemberSheet puts above them; tests about missing columns or stray
// cells build their own sheet. Answers to boxes are set before Import is called, because Import
// returns only after the dialog has closed. Cases in a loop share one database, so cards are
// cleared or numbers varied where an earlier pass has stored some.
const std::vector<std::wstring> kTitles = {L"姓名",     L"联系电话", L"卡号",     L"会员级别", L"不限次数",
                                           L"购卡次数", L"消费次数", L"开始日期", L"结束日期", L"储值总额",
                                           L"经办日期", L"经办人"};

class MemberImportTest : public DataImportTest {
protected:
    void SetUp() override
    {
        DataImportTest::SetUp();
        // With a shop name set the import does not ask whether to go on without one, so a test
        // needs just one answer, for the result box.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"本店");
        // An empty shop code means that an eight-character card number can be completed only from
        // a longer number earlier in the same sheet.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"YLYSHOPCODE", L"");
    }

    // A member sheet of the columns above, one row per member.
    std::string MemberSheet(const std::string& name, const std::vector<std::vector<std::wstring>>& members)
    {
        // The titles take row 1, so the first member is row 2; that is the row number the refusal
        // messages give.
        Rows rows{kTitles};
        for (const auto& m : members) rows.push_back(m);
        return WriteSheet(name, rows);
    }
    // Joins the text of the log*.txt files directly in the test's folder. Nothing is cleared
    // between imports, so a search also sees lines of earlier imports in the same test.
    std::wstring LogText() const
    {
        std::wstring all;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(Path(""), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind("log", 0) != 0 || it->path().extension() != ".txt") continue;
            // Binary mode keeps the byte pairs intact; a newline translation would shift them.
            std::ifstream in(it->path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The log is written as UTF-16 with its byte-order mark.
            for (size_t i = 2; i + 1 < bytes.size() && bytes.rfind("\xFF\xFE", 0) == 0; i += 2)
                all += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8);
        }
        return all;
    }
    // The numbers of the whole card table in ascending order, so one comparison shows both missing
    // and surplus cards. With no card stored the expected text is empty.
    static CString Cards()
    {
        return Scalar(L"SELECT group_concat(CardNo, ',') FROM (SELECT CardNo FROM T_VipCard ORDER BY CardNo)");
    }
    // The date that many days from now, in the form the card table's dates are compared in.
    // Today(1000) is the end date expected of count and stored-value cards.
    static CString Today(int days)
    {
        return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() + COleDateTimeSpan(days, 0, 0, 0), 0);
    }
};

// Stored numbers have twelve characters. Ten get 00 in front: 3100000001 becomes 003100000001.
// Eight get 00 and a two-character shop code, which is either the setting or characters three and
// four of a longer number read before: after AB4500000009, 00000003 becomes 004500000003. Other
// lengths, such as nine or seven, are refused.
TEST_F(MemberImportTest, CardNumbersAreCompletedWithTheShopCodeOrRefused)
{
    struct Case {
        const char* what;
        const wchar_t* shopCode; // YLYSHOPCODE
        std::vector<std::wstring> numbers;
        const wchar_t* stored;
        const wchar_t* box;
        const wchar_t* logged = nullptr; // the refused numbers' log line
    };
    // The order of the numbers within a case matters, since a short number takes its code from one
    // above it. The expected numbers are in sorted order instead, as Cards returns them, so
    // 0045... stands before AB45...
    const Case cases[] = {
        {"ten characters first, then eight and nine", L"",
         {L"3100000001", L"00000002", L"123456789"}, L"003100000001,003100000002",
         L"您共处理3条记录,其中：2条增加，0条更新,1条无效，失效卡号见日志文件！", L"无效卡号：123456789,"},
        {"twelve characters first, then eight", L"", {L"AB4500000009", L"00000003"}, L"004500000003,AB4500000009",
         L"您共处理2条记录,其中：2条增加，0条更新！"},
        {"eight without a shop code", L"", {L"00000004", L"0000005"}, L"",
         L"您共处理2条记录,其中：0条增加，0条更新,2条无效，失效卡号见日志文件！", L"无效卡号：00000004,0000005,"},
        {"eight with the shop's code", L"77", {L"00000004"}, L"007700000004", L"您共处理1条记录,其中：1条增加，0条更新！"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExecSql(L"DELETE FROM T_VipCard");
        // The customers must go along with the cards: those left from the case before would have
        // no card any more and would be counted as leftovers by the last check of the loop.
        ExecSql(L"DELETE FROM T_Customer WHERE CustName LIKE '会员%'");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"YLYSHOPCODE", c.shopCode);
        std::vector<std::vector<std::wstring>> members;
        // The number is part of the name and the telephone, so no two rows of a sheet can be taken
        // for the same member. A number with a leading zero stays a text cell in MakeCell and
        // keeps its zeros.
        for (const std::wstring& no : c.numbers)
            members.push_back({L"会员" + no, L"1" + no, no, L"次卡", L"0", L"10", L"0", L"", L"", L"", L"2015-03-01", L""});
        Answer(1);
        const bool stored = std::wstring(c.stored).size() > 0;
        // The dialog ends by itself once at least one card was stored. When every number is
        // refused it stays open, and Import cancels it and returns false.
        EXPECT_EQ(Import(12, MemberSheet("cards" + std::to_string(++n) + ".xlsx", members)), stored);
        EXPECT_EQ(LastBox(), CString(c.box));
        EXPECT_EQ(Cards(), CString(c.stored));
        // The log still holds the lines of earlier cases. The refused numbers differ from case to
        // case, so a match can only come from this one.
        if (c.logged) EXPECT_NE(LogText().find(c.logged), std::wstring::npos) << CString(LogText().c_str()).ToUtf8();
        // A refused number leaves no customer behind either.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName LIKE '会员%' AND CustCode NOT IN "
                        L"(SELECT CustCode FROM T_VipCard)"),
                  0);
    }
}

// An empty start date is filled from the handling date in the period rows: 2015-03-01 gives an end
// of 2015-04-01 for 月卡 and 2015-06-01 for 季卡. Given dates are kept for the period card, but the
// count card's end of 2015-03-31 gives way to a day 1000 days from now.
TEST_F(MemberImportTest, PeriodAndCountCardsGetTheirDatesAndOpeningOperations)
{
    struct Case {
        std::vector<std::wstring> row;
        CString card; // type/start/end/added/left/used/remark/holder's telephone
        const wchar_t* opened; // bill amount of "资料导入" / amount of "导入已用次数"
    };
    // 不限次数 1 makes type 512, whose counts stay 0; 0 with uses bought makes type 256, where 10
    // bought less 3 used leaves 7. The money of 储值总额 appears only in the opening operation's bill.
    const Case cases[] = {
        {{L"月卡客", L"111", L"3100000011", L"月卡", L"1", L"0", L"0", L"", L"", L"300", L"2015-03-01", L"老板"},
         L"512/2015-03-01/2015-04-01/0/0/0/老系统导入/111", L"300/0"},
        {{L"季卡客", L"112", L"3100000012", L"季卡", L"1", L"0", L"0", L"", L"", L"800", L"2015-03-01", L"老板"},
         L"512/2015-03-01/2015-06-01/0/0/0/老系统导入/112", L"800/0"},
        {{L"定期客", L"113", L"3100000013", L"年卡", L"1", L"0", L"0", L"2014-01-01", L"2014-12-31", L"", L"2015-03-01",
          L"老板"},
         L"512/2014-01-01/2014-12-31/0/0/0/老系统导入/113", L"0/0"},
        {{L"次卡客", L"114", L"3100000014", L"洗车十次", L"0", L"10", L"3", L"2015-03-01", L"2015-03-31", L"200",
          L"2015-03-01", L"老板"},
         L"256/2015-03-01/" + Today(1000) + L"/10/7/3/老系统导入/114", L"200/3"},
    };
    std::vector<std::vector<std::wstring>> members;
    for (const Case& c : cases) members.push_back(c.row);
    Answer(1);
    ASSERT_TRUE(Import(12, MemberSheet("dates.xlsx", members)));
    EXPECT_EQ(LastBox(), CString(L"您共处理4条记录,其中：4条增加，0条更新！"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row[0]);
        CString sql;
        sql.Format(L"SELECT v.CardType||'/'||v.StartDate||'/'||v.EndDate||'/'||CAST(v.AddAmount AS INT)||'/'||"
                   L"CAST(v.LeaveAmount AS INT)||'/'||CAST(v.UsedAmount AS INT)||'/'||v.Remark||'/'||v.InitPassWord "
                   L"FROM T_VipCard v JOIN T_Customer c ON c.CustCode=v.CustCode WHERE c.CustName='%s'",
                   c.row[0].c_str());
        EXPECT_EQ(Scalar(sql), c.card);
        // Format turns the doubled percent sign into the single one LIKE needs. In SQL a NULL
        // makes the whole concatenation NULL, so a missing operation of either kind fails the
        // comparison; a card with nothing used still needs its second operation, with amount 0.
        sql.Format(L"SELECT (SELECT CAST(BillAmount AS INT) FROM T_VipCardOptList o WHERE o.CardID=v.CardID AND "
                   L"OptType=0 AND Remark='资料导入' AND OptDate LIKE '2015-03-01%%')||'/'||(SELECT CAST(AddAmount AS "
                   L"INT) FROM T_VipCardOptList o WHERE o.CardID=v.CardID AND OptType=1 AND Remark='导入已用次数') FROM "
                   L"T_VipCard v WHERE v.CardNo='00%s'",
                   c.row[2].c_str());
        EXPECT_EQ(Scalar(sql), CString(c.opened));
        // The sheet's 会员级别, here 月卡 or 洗车十次, does not become the customer's level; a new customer
        // gets the plain one.
        sql.Format(L"SELECT VipTypeName FROM T_Customer WHERE CustName='%s'", c.row[0].c_str());
        EXPECT_EQ(Scalar(sql), CString(L"普通客户"));
    }
    // The shop's data has a new base once the run is stored.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L"").GetLength(), 32);
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"DBVer", L""), CString(L"1"));
}

TEST_F(MemberImportTest, ACardNumberAnotherMemberHoldsIsRefusedAndItsCardKept)
{
    Answer(1);
    ASSERT_TRUE(Import(12, MemberSheet("first.xlsx", {{L"甲", L"201", L"3100000021", L"次卡", L"0", L"10", L"2", L"",
                                                        L"", L"50", L"2015-03-01", L""}})));
    // The card's ID and its number of operations are part of the text, so a card replaced by a
    // like one, or given a further operation, would show as a change.
    const CString before = Scalar(L"SELECT v.CardID||'/'||c.CustName||'/'||CAST(v.LeaveAmount AS INT)||'/'||(SELECT "
                                  L"COUNT(*) FROM T_VipCardOptList o WHERE o.CardID=v.CardID) FROM T_VipCard v JOIN "
                                  L"T_Customer c ON c.CustCode=v.CustCode");
    ASSERT_FALSE(before.IsEmpty());
    Answer(1);
    // The second row has a free number and must still be stored, which is why the import as a
    // whole succeeds although its first row is refused.
    EXPECT_TRUE(Import(12, MemberSheet("second.xlsx", {{L"乙", L"202", L"3100000021", L"次卡", L"0", L"5", L"0", L"",
                                                         L"", L"", L"2015-03-02", L""},
                                                        {L"丙", L"203", L"3100000022", L"次卡", L"0", L"5", L"0", L"",
                                                         L"", L"", L"2015-03-02", L""}})));
    // The message gives the completed number, not the ten characters typed in the sheet: the clash
    // is found on the form in which cards are stored.
    EXPECT_EQ(LastBox(), CString(L"您共处理2条记录,其中：1条增加，0条更新,1条无效，失效卡号见日志文件！\r\n第2行 "
                                 L"卡号[003100000021]已被其他会员卡使用，不能保存！"));
    EXPECT_EQ(Scalar(L"SELECT v.CardID||'/'||c.CustName||'/'||CAST(v.LeaveAmount AS INT)||'/'||(SELECT COUNT(*) FROM "
                     L"T_VipCardOptList o WHERE o.CardID=v.CardID) FROM T_VipCard v JOIN T_Customer c ON "
                     L"c.CustCode=v.CustCode WHERE v.CardNo='003100000021'"),
              before);
    // The refused row's member went back with it.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='乙'"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard WHERE CardNo='003100000022'"), 1);
}

TEST_F(MemberImportTest, AnUpdatedMemberKeepsWhatTheSheetHasNoColumnFor)
{
    Answer(1);
    // Kind 1 imports customers. It supplies the values that a member sheet has no column for, so
    // the member import has something to lose.
    ASSERT_TRUE(Import(1, WriteSheet("cust.xlsx", {{L"客户名称", L"联系电话", L"手机", L"传真号码", L"QQ号码", L"邮政编码"},
                                                   {L"老会员", L"301", L"13800000000", L"F1", L"777", L"510000"}})));
    Answer(1);
    ASSERT_TRUE(Import(12, MemberSheet("upd.xlsx", {{L"老会员", L"301", L"3100000031", L"次卡", L"0", L"1", L"0", L"",
                                                     L"", L"", L"2015-03-01", L""}})));
    // The box counts one added although the customer was already there; the count of 1 in the next
    // check shows that no second customer was made.
    EXPECT_EQ(LastBox(), CString(L"您共处理1条记录,其中：1条增加，0条更新！"));
    // The sheet's 手机 is stored in the Email column, hence a telephone number as its expected
    // value. The max calls only let the columns stand beside COUNT; with one row they return its
    // own values.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*)||'/'||max(Email)||'/'||max(Fax)||'/'||max(QQ)||'/'||max(PostCode)||'/'||"
                     L"max(VipTypeName) FROM T_Customer WHERE CustName='老会员'"),
              CString(L"1/13800000000/F1/777/510000/普通客户"));
}

TEST_F(MemberImportTest, AnExistingMemberKeepsWhatAnEmptyCellOrAMissingColumnLeaves)
{
    // Three stored members alike: debt 300, points 500, an address, a remark, a level.
    Answer(1);
    // One customer per case, because an import may change the one it matches. The titles differ
    // between the two kinds: 初始欠款 and 初始积分 here are 办卡欠费 and 积分 in a member sheet.
    ASSERT_TRUE(Import(1, WriteSheet("stored.xlsx", {{L"客户名称", L"客户类别", L"联系电话", L"联系地址", L"备注",
                                                      L"初始欠款", L"初始积分"},
                                                     {L"缺列客", L"金卡会员", L"601", L"幸福路1号", L"只收现金", L"300", L"500"},
                                                     {L"空格客", L"金卡会员", L"602", L"幸福路1号", L"只收现金", L"300", L"500"},
                                                     {L"填写客", L"金卡会员", L"603", L"幸福路1号", L"只收现金", L"300", L"500"}})));
    // Makes sure the level really is other than the plain one beforehand; otherwise the later
    // checks could not tell a kept level from a reset one.
    ASSERT_EQ(Scalar(L"SELECT VipTypeName FROM T_Customer WHERE CustName='缺列客'"), CString(L"金卡会员"));
    struct Case {
        const wchar_t* name;
        const char* what;
        Rows sheet;
        const wchar_t* after; // debt/points/address/remark/level/points booked in all
    };
    // Leaving a column out and leaving its cell empty both keep the stored value. A given value
    // replaces it: debt 300 becomes 100 and points 500 become 50.
    const Case cases[] = {
        {L"缺列客", "columns missing",
         {{L"姓名", L"联系电话", L"卡号", L"不限次数", L"购卡次数"}, {L"缺列客", L"601", L"3100000601", L"0", L"5"}},
         L"300/500/幸福路1号/只收现金/金卡会员/500"},
        {L"空格客", "cells empty",
         {{L"姓名", L"联系电话", L"地址", L"备注", L"办卡欠费", L"积分", L"卡号", L"不限次数", L"购卡次数"},
          {L"空格客", L"602", L"", L"", L"", L"", L"3100000602", L"0", L"5"}},
         L"300/500/幸福路1号/只收现金/金卡会员/500"},
        {L"填写客", "cells given",
         {{L"姓名", L"联系电话", L"地址", L"备注", L"办卡欠费", L"积分", L"卡号", L"不限次数", L"购卡次数"},
          {L"填写客", L"603", L"新街2号", L"可以赊账", L"100", L"50", L"3100000603", L"0", L"5"}},
         L"100/50/新街2号/可以赊账/金卡会员/50"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer(1);
        ASSERT_TRUE(Import(12, WriteSheet("keep" + std::to_string(++n) + ".xlsx", c.sheet)));
        EXPECT_EQ(LastBox(), CString(L"您共处理1条记录,其中：1条增加，0条更新！"));
        CString sql;
        // The last part sums the member's point bookings, which must agree with the points on the
        // customer. After 500 and then 50 the sum is 50, not 550, so the new figure is not booked
        // on top of the old.
        sql.Format(L"SELECT CAST(c.InitAmount AS INT)||'/'||CAST(c.InitScore AS INT)||'/'||c.Addr||'/'||c.Remark||'/'||"
                   L"c.VipTypeName||'/'||(SELECT CAST(SUM(s.Score) AS INT) FROM T_VipMemberScore s WHERE "
                   L"s.CompanyCode=c.CustCode) FROM T_Customer c WHERE c.CustName='%s'",
                   c.name);
        EXPECT_EQ(Scalar(sql), CString(c.after));
    }
    // A new member gets the plain level.
    Answer(1);
    // This sheet does have a level column, filled with 次卡, and the new customer still gets the
    // plain level.
    ASSERT_TRUE(Import(12, MemberSheet("new.xlsx", {{L"新会员", L"604", L"3100000604", L"次卡", L"0", L"1", L"0", L"",
                                                     L"", L"", L"", L""}})));
    EXPECT_EQ(Scalar(L"SELECT VipTypeName FROM T_Customer WHERE CustName='新会员'"), CString(L"普通客户"));
}

// The kind of card follows from the amounts. 不限次数 1 gives a period card, 512; otherwise uses
// bought give a count card, 256, even when money is given too; money without uses bought gives a
// stored-value card, 1024. A row with none of these becomes a count card of 0.
TEST_F(MemberImportTest, ASheetRowGivesTheCardTheCardWindowIssues)
{
    // What the card issue window stores for the same card: a count card holds
    // the uses bought less those used, a stored-value card the money put on
    // it (Add = Left, nothing used), a period card no amount.
    struct Case {
        const char* what;
        std::wstring unlimited, bought, used, stored;
        const wchar_t* card;   // type/added/used/left
        const wchar_t* issued; // bill amount of "资料导入"
    };
    // In the second case the 3 uses are dropped, since a stored-value card starts with nothing
    // used: 200 added, 0 used, 200 left. In the fourth the 150 paid is the bill and leaves the
    // counts at 10, 3 and 7.
    const Case cases[] = {
        {"stored value, 不限次数 empty", L"", L"", L"", L"200", L"1024/200/0/200", L"200"},
        {"stored value, 不限次数 0, uses counted", L"0", L"", L"3", L"200", L"1024/200/0/200", L"200"},
        {"count card, 不限次数 empty", L"", L"10", L"3", L"", L"256/10/3/7", L"0"},
        {"count card paid for", L"0", L"10", L"3", L"150", L"256/10/3/7", L"150"},
        {"period card", L"1", L"", L"", L"300", L"512/0/0/0", L"300"},
        {"nothing given", L"", L"", L"", L"", L"256/0/0/0", L"0"},
    };
    std::vector<std::vector<std::wstring>> members;
    int n = 0;
    for (const Case& c : cases) {
        // Counting from 11 keeps the ending at two digits and the number at ten: 31000007 and 11
        // give 3100000711, stored as 003100000711.
        const std::wstring no = L"31000007" + std::to_wstring(10 + ++n);
        members.push_back({L"卡客" + std::to_wstring(n), L"70" + std::to_wstring(n), no, L"会员卡", c.unlimited, c.bought,
                           c.used, L"", L"", c.stored, L"2015-03-01", L""});
    }
    Answer(1);
    ASSERT_TRUE(Import(12, MemberSheet("kinds.xlsx", members)));
    EXPECT_EQ(LastBox(), CString(L"您共处理6条记录,其中：6条增加，0条更新！"));
    // The count starts again so that the query below rebuilds the same card numbers in the same
    // order.
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CString sql;
        sql.Format(L"SELECT v.CardType||'/'||CAST(v.AddAmount AS INT)||'/'||CAST(v.UsedAmount AS INT)||'/'||"
                   L"CAST(v.LeaveAmount AS INT)||'|'||(SELECT CAST(BillAmount AS INT) FROM T_VipCardOptList o WHERE "
                   L"o.CardID=v.CardID AND o.Remark='资料导入') FROM T_VipCard v WHERE v.CardNo='0031000007%d'",
                   10 + ++n);
        EXPECT_EQ(Scalar(sql), CString(c.card) + L"|" + c.issued);
    }
}

// Each case has one negative cell, and the message names its column and value. The whole row is
// refused, leaving neither card nor customer, so the same member and number can serve all three
// cases.
TEST_F(MemberImportTest, CountsAndStoredValueBelowZeroAreRefused)
{
    struct Case {
        std::wstring bought, used, stored;
        const wchar_t* line;
    };
    const Case cases[] = {
        {L"-5", L"", L"", L"第2行 购卡次数[-5]超出范围"},
        {L"5", L"-1", L"", L"第2行 消费次数[-1]超出范围"},
        {L"", L"", L"-200", L"第2行 储值总额[-200]超出范围"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.line).ToUtf8());
        Answer(1);
        Import(12, MemberSheet("neg" + std::to_string(++n) + ".xlsx",
                               {{L"负数客", L"801", L"3100000801", L"次卡", L"0", c.bought, c.used, L"", L"", c.stored,
                                 L"2015-03-01", L""}}));
        EXPECT_EQ(LastBox(), CString(L"您共处理1条记录,其中：0条增加，0条更新,1条无效，失效卡号见日志文件！\r\n") + c.line);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard"), 0);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='负数客'"), 0);
    }
}

// The operation is written after the customer and the card, so its failure must undo both. The
// undo covers that row alone: the member in the row above keeps the card and both opening
// operations.
TEST_F(MemberImportTest, ACardOperationThatCannotBeStoredTakesTheRowBack)
{
    // The store refuses the second member's opening operation.
    ExecSql(L"CREATE TRIGGER refuse_opt BEFORE INSERT ON T_VipCardOptList WHEN NEW.CustName='拒绝客' "
            L"BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Answer(1);
    EXPECT_TRUE(Import(12, MemberSheet("optfail.xlsx", {{L"通过客", L"901", L"3100000901", L"次卡", L"0", L"5", L"1",
                                                         L"", L"", L"", L"2015-03-01", L""},
                                                        {L"拒绝客", L"902", L"3100000902", L"次卡", L"0", L"5", L"1",
                                                         L"", L"", L"", L"2015-03-01", L""}})));
    ExecSql(L"DROP TRIGGER refuse_opt");
    EXPECT_EQ(LastBox(), CString(L"您共处理2条记录,其中：1条增加，0条更新,1条无效，失效卡号见日志文件！\r\n第3行 保存会员卡记录失败！"));
    EXPECT_EQ(Cards(), CString(L"003100000901"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='拒绝客'"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE CustName='通过客'"), 2);
}

// The number of rows is taken from the columns that are read. A cell in column 30 at row 100000
// leaves 3 rows, while one in column 1 makes the sheet longer than the limit of 50000, and then
// nothing is imported, not even the three good rows.
TEST_F(MemberImportTest, AStrayFarCellAddsNoRowsAndAFarValueInAColumnReadIsRefused)
{
    struct Case {
        const char* what;
        long col; // of the stray cell at row 100000 (1 is 姓名; 30 is read by no title)
        size_t rowsRead;
        const wchar_t* box;
        int cards;
    };
    const Case cases[] = {
        {"beside the columns read", 30, 3, L"您共处理3条记录,其中：3条增加，0条更新！", 3},
        {"in a column read", 1, 0, L"表格中的数据超过50000行，请分成几个文件导入！", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExecSql(L"DELETE FROM T_VipCard");
        vel::office::Book book;
        book.sheets.resize(1);
        book.sheets[0].name = L"Sheet1";
        Rows rows{kTitles};
        for (int i = 1; i <= 3; ++i)
            rows.push_back({L"远客" + std::to_wstring(i), L"95" + std::to_wstring(i), L"310000095" + std::to_wstring(i),
                            L"次卡", L"0", L"5", L"0", L"", L"", L"", L"2015-03-01", L""});
        // The book is filled by hand because WriteSheet takes rows without gaps and would need
        // 100000 of them to reach the stray cell. Cell keys are row and column, both counted from
        // 1.
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t k = 0; k < rows[r].size(); ++k)
                if (!rows[r][k].empty())
                    book.sheets[0].cells[{static_cast<long>(r) + 1, static_cast<long>(k) + 1}] = MakeCell(rows[r][k]);
        book.sheets[0].cells[{100000, c.col}] = MakeCell(L"x");
        const std::string path = Path("far" + std::to_string(++n) + ".xlsx");
        std::string error;
        ASSERT_TRUE(vel::office::WriteBook(path, book, vel::office::FileFormat::Xlsx, &error)) << error;
        // Reads the sheet once without the dialog, as the box alone would not show how many rows
        // the reader returned when the sheet is refused.
        EXPECT_EQ(vel::import::ReadMemberSheet(CString(path.c_str())).rows.size(), c.rowsRead);
        Answer(1);
        Import(12, path);
        EXPECT_EQ(LastBox(), CString(c.box));
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard"), c.cards);
    }
}

TEST_F(MemberImportTest, WithoutAShopNameTheUserIsAskedFirst)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    const std::string file =
        MemberSheet("ask.xlsx", {{L"问客", L"401", L"3100000041", L"次卡", L"0", L"1", L"0", L"", L"", L"", L"", L""}});
    // The refusal has to come first: the table checks expect as many rows as the answer, and the
    // card stored by answer 1 would spoil a later pass with 0.
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        // The texts of the earlier pass must go, because both the first text and the number of
        // boxes are checked below.
        m_boxTexts.clear();
        Answer(answer);
        if (answer == 1) Answer(1); // the result
        EXPECT_EQ(Import(12, file), answer == 1);
        ASSERT_FALSE(m_boxTexts.empty());
        EXPECT_EQ(m_boxTexts.front(), CString(L"还没有设置店铺名称，是否继续导入？"));
        EXPECT_EQ(m_boxTexts.size(), answer == 1 ? 2u : 1u);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard WHERE CardNo='003100000041'"), answer);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='问客'"), answer);
    }
}

TEST_F(MemberImportTest, PictureOfTheResultBox)
{
    // The second number, 123, has a length that is refused, so the picture shows the box with an
    // added and an invalid row together.
    const std::string file = MemberSheet("pic.xlsx", {{L"图客", L"501", L"3100000051", L"月卡", L"", L"", L"", L"", L"",
                                                       L"100", L"2015-03-01", L""},
                                                      {L"图客二", L"502", L"123", L"月卡", L"", L"", L"", L"", L"", L"",
                                                       L"2015-03-01", L""}});
    // Without the automatic answer the result box opens as a real dialog, which the inner handler
    // can grab and close.
    vel::ui::SetSkinnedBoxAnswer(nullptr);
    bool grabbed = false;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDataImport*>(d);
        ASSERT_NE(dlg, nullptr);
        m_answers->File(W(file));
        Click(dlg->GetDlgItem(CDataImport::IDC_BROWSE)->GetSafeHwnd());
        Pump();
        // Set before the import button is pressed, because the box opens during that click and
        // needs its handler by then.
        m_answers->Dialog([&](CDialog* box) {
            grabbed = GrabToPng(box->GetSafeHwnd(), OutputFolder() + "/import-members-result.png");
            box->EndDialog(1);
        });
        Click(dlg->GetDlgItem(CDataImport::IDC_IMPORT)->GetSafeHwnd());
        Pump();
    });
    m_main->SendMessage(WM_VEL_OPENFUNCMSG, 101, 12);
    Pump();
    // Also fails when the box never appeared, since the flag is set only in its handler.
    EXPECT_TRUE(grabbed);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard WHERE CardNo='003100000051'"), 1);
}

TEST_F(MemberImportTest, ASheetSavedByASpreadsheetProgramReadThroughEitherProgram)
{
    // Both programs write the same card, remark and opening operations; a
    // count card without a start date starts on the day it is saved.
    for (const bool excel : {true, false}) {
        SCOPED_TRACE(excel ? "Excel" : "WPS");
        // The customers stay, so the second pass meets members that already exist and must still
        // report two added cards.
        ExecSql(L"DELETE FROM T_VipCardOptList");
        ExecSql(L"DELETE FROM T_VipCard");
        // The first pass has Excel present and the second has it taken away, which leaves the
        // reading to the other program. The fixture resets this choice before and after the test.
        vel::office::SetProgramInstalled(L"Excel", excel);
        Answer(1);
        EXPECT_TRUE(Import(12, std::string(VEL_IMPORT_FIXTURES) + "/members.xls"));
        EXPECT_EQ(LastBox(), CString(L"您共处理3条记录,其中：2条增加，0条更新,1条无效，失效卡号见日志文件！"));
        // An operation is shown as its remark and the sum of BillAmount and AddAmount, which
        // covers both kinds in one figure: 200 for the bill and 4 for the uses taken. Sorting by
        // name fixes the order of the two members.
        EXPECT_EQ(Scalar(L"SELECT group_concat(v, ',') FROM (SELECT c.CustName||':'||v.CardNo||':'||v.CardType||':'||"
                         L"v.StartDate||':'||v.EndDate||':'||CAST(v.LeaveAmount AS INT)||':'||v.Remark||':'||"
                         L"v.InitPassWord||':'||(SELECT group_concat(o.Remark||'='||CAST(o.BillAmount+o.AddAmount AS INT),"
                         L"';') FROM T_VipCardOptList o WHERE o.CardID=v.CardID) AS v FROM T_VipCard v JOIN T_Customer c "
                         L"ON c.CustCode=v.CustCode ORDER BY c.CustName)"),
                  CString(L"张三:003100000001:1024:" + Today(0) + L":" + Today(1000) + L":300:老系统导入:13900000001:资料导入=300;导入已用次数=0,"
                          L"李四:0031A0000002:256:" + Today(0) + L":" + Today(1000) + L":6:老系统导入:13900000002:资料导入=200;"
                          L"导入已用次数=4"));
    }
}

} // namespace
} // namespace vel::testing
