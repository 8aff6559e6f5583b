// The customers-not-come report: which cards it lists, the amounts' units,
// the numbers handed to the SMS care centre and the quick export of the
// last statistics.
#include "RptTestFixture.h"
#include "ToolBarClick.h"

#include "CustNotComeDlg.h"
#include "PrintHost.h"
#include "SpreadsheetFile.h"
#include "Util.h"

#include <algorithm>
#include <set>

namespace vel::testing {
namespace {

// Drives the customers-not-come page with clicks and typed text over six cards whose uses lie a
// chosen number of days back. Dates are counted from the current day, so the expected cards do not
// depend on when the tests run. Cards and shop name are stored before the page opens; a test then
// runs the statistics through Query and checks the list, the commands sent to the host or the
// exported workbook. The list stays empty until the first Query.
CString DaysAgo(int days)
{
    return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() - COleDateTimeSpan(days, 0, 0, 0), 0);
}

// Builds the cards and opens the page. Each card but K20 and KSV breaks one condition of the
// default statistics, so a wrong row in the list points to the condition that failed.
class CustNotComeTest : public RptWindowTest {
protected:
    void SetUp() override
    {
        RptWindowTest::SetUp();
        m_plugMain->m_textCommands.push_back(101);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
        // Card, holder, shop, status, kind, telephone, and the days back of its uses.
        struct Card {
            const wchar_t* no;
            const wchar_t* cust;
            const wchar_t* shop;
            int status, type;
            // The lengths matter to the SMS test: K20's number has ten characters, KSV's nine, one
            // on each side of the limit.
            const wchar_t* tel;
            // The latest use decides: K10, used 10 and 20 days back, counts as 10.
            std::vector<int> used;
        } cards[] = {
            {L"K20", L"二十天", L"总店", 1, 256, L"1380000002", {20, 100}},  // listed, count card
            {L"K10", L"十天", L"总店", 1, 256, L"13800000010", {10, 20}},    // came lately
            {L"K400", L"很久", L"总店", 1, 256, L"13800000400", {400}},      // before the period
            {L"KSV", L"储值", L"总店", 1, 1024, L"138000003", {30}},         // listed, stored value
            {L"KOTH", L"分店客", L"分店", 1, 256, L"13800000005", {25}},     // another shop
            {L"KOFF", L"停用", L"总店", 0, 256, L"13800000006", {25}},       // not in use
        };
        // Runs on across the cards, so the eight uses get the separate ids O1 to O8.
        int id = 1;
        for (const Card& c : cards) {
            // Every card has 3 used and 7 left, so only the card's kind can make the shown amounts
            // differ. The telephone number is stored in InitPassword.
            db().ExecBound(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardName,ShopName,UsedAmount,"
                           L"LeaveAmount,CardType,Status,InitPassword) VALUES (?,?,?,?,?,?,3,7,?,?,?)",
                           {CString(c.no) + L"ID", CString(L"C") + c.no, CString(c.cust), CString(c.no),
                            CString(c.cust) + L"卡", CString(c.shop), c.type, c.status, CString(c.tel)});
            for (int days : c.used) {
                CString optId;
                optId.Format(L"O%d", id++);
                db().ExecBound(L"INSERT INTO T_VipCardOptList(OptID,ShopName,CardNo,CustName,OptDate) VALUES (?,?,?,?,?)",
                               {optId, CString(c.shop), CString(c.no), CString(c.cust), DaysAgo(days)});
            }
        }
        m_dlg = OpenCentre();
        ASSERT_NE(nullptr, m_dlg);
        m_dlg->ShowReport(L"FWDDKHTX");
        m_page = dynamic_cast<CCustNotComeDlg*>(m_dlg->CurrentPage());
        ASSERT_NE(nullptr, m_page);
        ASSERT_TRUE(PumpUntilSettled(m_dlg->GetSafeHwnd()));
    }
    void TearDown() override
    {
        // The export test's handler refers to that test's local variables, so it must be gone
        // before another message arrives.
        m_host.m_onMessage = nullptr;
        CPrintHost::DestroyInstance();
        RptWindowTest::TearDown();
    }
    void Query()
    {
        // Drops the old tip first, so that a tip read afterwards comes from this click.
        CVelToolTips::DestroyInstance();
        ClickButton(m_page, CCustNotComeDlg::IDC_QUERY);
    }
    // Selects and deletes the old text before typing; otherwise the new digits would join the
    // number already in the field.
    void TypeDays(const wchar_t* text)
    {
        HWND field = m_page->Days().GetSafeHwnd();
        ::SetFocus(field);
        ::SendMessage(field, EM_SETSEL, 0, -1);
        KeyPress(field, VK_DELETE);
        TypeText(field, text);
        Pump();
    }
    std::vector<CString> Column(int col)
    {
        std::vector<CString> out;
        for (int r = 0; r < m_page->List().GetItemCount(); ++r) out.push_back(m_page->List().GetItemText(r, col));
        return out;
    }
    void ClickTool(int id) { ClickToolItem(m_page->ToolBar(), id); }
    // Clicks the middle of the check cell as a user would, instead of setting the tick directly,
    // so the list's own mouse handling is tested too.
    void Tick(int row)
    {
        CRect cell;
        ASSERT_TRUE(m_page->List().GetSubItemRect(row, CCustNotComeDlg::COL_CHECK, LVIR_BOUNDS, cell));
        Click(m_page->List().m_hWnd, cell.CenterPoint());
        Pump();
    }
    // Finds the row by card number, so tests need not rely on the list's order; -1 if the card is
    // not listed.
    int RowOf(const wchar_t* card)
    {
        const auto cards = Column(CCustNotComeDlg::COL_CARD_NO);
        const auto it = std::find(cards.begin(), cards.end(), CString(card));
        return it == cards.end() ? -1 : static_cast<int>(it - cards.begin());
    }

    CRptCenterMainDlg* m_dlg = nullptr;
    CCustNotComeDlg* m_page = nullptr;
};

TEST_F(CustNotComeTest, TheShopsCardsUsedInThePeriodButNotSinceTheLimitAreListed)
{
    EXPECT_EQ(L"一年内", EditText(m_page->Period()));
    EXPECT_EQ(0, m_page->List().GetItemCount()) << "nothing is queried at start";
    Query();
    // K20's latest use is 20 days back; KSV's 30.
    EXPECT_EQ((std::vector<CString>{L"K20", L"KSV"}), Column(CCustNotComeDlg::COL_CARD_NO));
    // Equal amounts, different units: the count card (256) shows 3次, the stored value card (1024)
    // 3元.
    EXPECT_EQ((std::vector<CString>{L"3次", L"3元"}), Column(CCustNotComeDlg::COL_USED));
    EXPECT_EQ((std::vector<CString>{L"7次", L"7元"}), Column(CCustNotComeDlg::COL_LEFT));
    // K20 was also used 100 days back, but only its latest use is shown.
    EXPECT_EQ((std::vector<CString>{DaysAgo(20), DaysAgo(30)}), Column(CCustNotComeDlg::COL_DATE));
    EXPECT_EQ((std::vector<CString>{L"二十天", L"储值"}), Column(CCustNotComeDlg::COL_CUST));
    Picture(m_dlg->GetSafeHwnd(), "cust_not_come.png");
}

TEST_F(CustNotComeTest, ThePeriodAndTheDayLimitSetTheRange)
{
    struct Case {
        const wchar_t* period;
        const wchar_t* days;
        // A set, because only membership is checked here. Under 一年内 a limit of 5 lets in K10, last
        // used 10 days back, while 25 drops K20 with its 20 days and leaves KSV with 30. K400
        // needs the two years.
        std::set<CString> cards;
    } cases[] = {
        {L"一月内", L"15", {L"K20"}},                       // KSV's 30 days back is not within
        {L"两年内", L"15", {L"K20", L"KSV", L"K400"}},
        {L"一年内", L"5", {L"K20", L"KSV", L"K10"}},
        {L"一年内", L"25", {L"KSV"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.period).ToUtf8() + " " + CString(c.days).ToUtf8());
        PickByMouse(m_page->Period(), c.period);
        TypeDays(c.days);
        Query();
        const auto cards = Column(CCustNotComeDlg::COL_CARD_NO);
        EXPECT_EQ(c.cards, std::set<CString>(cards.begin(), cards.end()));
    }
}

TEST_F(CustNotComeTest, AShopNameWithAQuoteStillFindsItsCards)
{
    // The doubled quote is SQL's way to write one, so the stored name equals the setting below.
    // Only K20 moves to this shop; KSV stays behind and must vanish from the list.
    Exec(L"UPDATE T_VipCard SET ShopName='老王''s店' WHERE CardNo='K20'");
    // The page is already open, so this also shows that the shop's name is read when the
    // statistics run.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"老王's店");
    Query();
    EXPECT_EQ((std::vector<CString>{L"K20"}), Column(CCustNotComeDlg::COL_CARD_NO));
}

TEST_F(CustNotComeTest, StatisticsNeedTheirPrivilege)
{
    // 010002 is the code the quick export reports in the last test; holding it does not open the
    // statistics.
    AsClerk({L"010002"});
    Query();
    EXPECT_EQ(L"您没有权限，请联系管理员！", ToolTipText());
    EXPECT_EQ(0, m_page->List().GetItemCount());
    // No statement was recorded, so the refusal comes before the query and not after it.
    EXPECT_TRUE(m_page->LastSql().IsEmpty());
}

TEST_F(CustNotComeTest, TickedNumbersOfTenCharactersOrMoreGoToTheSmsCentre)
{
    Query();
    ASSERT_EQ(2, m_page->List().GetItemCount());
    // Nothing ticked.
    ClickTool(CCustNotComeDlg::TOOL_SMS);
    EXPECT_EQ(L"请勾选需要发短信的客户！", ToolTipText());
    EXPECT_TRUE(Commands(101).empty());
    // Only the 9-character number ticked.
    Tick(RowOf(L"KSV"));
    // Makes sure the tick took effect, so that the refusal below is due to the short number and
    // not to a missed click.
    ASSERT_EQ(1, m_page->List().GetCheckbox(RowOf(L"KSV"), CCustNotComeDlg::COL_CHECK));
    // The same tip is expected again; without this the one from the first click would satisfy the
    // check.
    CVelToolTips::DestroyInstance();
    ClickTool(CCustNotComeDlg::TOOL_SMS);
    EXPECT_EQ(L"请勾选需要发短信的客户！", ToolTipText());
    EXPECT_TRUE(Commands(101).empty());
    // The tool bar's box ticks every row; the 10-character number goes.
    m_page->ToolBar().SetCheckBox(1);
    // Setting the box is followed by the message that tells the page of it; the page's handler
    // then ticks the rows.
    m_page->SendMessage(CVelToolBar::MSG_CHECK, 1, 0);
    for (int r = 0; r < m_page->List().GetItemCount(); ++r)
        EXPECT_EQ(1, m_page->List().GetCheckbox(r, CCustNotComeDlg::COL_CHECK));
    ClickTool(CCustNotComeDlg::TOOL_SMS);
    const auto sms = Commands(101);
    ASSERT_EQ(1u, sms.size());
    EXPECT_EQ(L"FKFFDX01", sms[0].text1);
    // KSV is ticked as well, but its nine-character number is left out without stopping the
    // message to K20.
    EXPECT_EQ(L"1380000002", sms[0].text2);
    // A new statistics run clears the box.
    Query();
    EXPECT_EQ(0, m_page->ToolBar().GetCheckBox());
}

TEST_F(CustNotComeTest, TheQuickExportWritesTheLastStatisticsThroughThePrintDialog)
{
    const std::string out = Path("books");
    std::filesystem::create_directories(out);
    // The main window is switched to the host window, so that the page's print message reaches the
    // handler below; it is set back after the click.
    CUtil::SetVelMainDlgHwnd(m_host.GetSafeHwnd());
    int exports = 0;
    // Counts message 5037 and passes it on to the print host, which does the real export; other
    // messages are ignored.
    m_host.m_onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != 5037) return;
        ++exports;
        CPrintHost::GetInstance()->OnMainWndMessage(message, wParam, lParam);
    };
    Query();
    // Another period picked without a new statistics run: the export keeps the earlier rows.
    PickByMouse(m_page->Period(), L"两年内");
    // The folder answer is prepared before the click, since the dialog asks for it while the click
    // is being handled.
    m_answers->Folder(CString(out.c_str()).GetString());
    // Forgets the events sent so far, so that the single 106 below belongs to the export.
    m_plugMain->m_commands.clear();
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_EXPORT);
    CUtil::SetVelMainDlgHwnd(m_main.GetSafeHwnd());
    EXPECT_EQ(1, exports);
    ASSERT_EQ(1u, Commands(106).size());
    EXPECT_EQ(L"010002", Commands(106)[0].text1);
    std::vector<std::string> books;
    // Collects whatever was written, so the test fixes the number of files but not their names.
    for (const auto& e : std::filesystem::directory_iterator(out)) books.push_back(e.path().string());
    ASSERT_EQ(1u, books.size());
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(books[0], book));
    ASSERT_FALSE(book.sheets.empty());
    const auto& s = book.sheets[0];
    std::vector<std::wstring> header;
    // A missing cell becomes an empty text, so a gap in the header shows up as a difference
    // instead of a crash.
    for (int c = 1; c <= 7; ++c) header.push_back(s.At(1, c) ? s.At(1, c)->text : L"");
    EXPECT_EQ((std::vector<std::wstring>{L"卡名", L"卡号", L"客户名称", L"客户电话", L"已用", L"剩余", L"最后时间"}),
              header);
    std::set<std::wstring> cards;
    // Reads past the two expected rows, so that a surplus card would be noticed.
    for (int r = 2; r <= 6; ++r)
        if (s.At(r, 2)) cards.insert(s.At(r, 2)->text);
    EXPECT_EQ((std::set<std::wstring>{L"K20", L"KSV"}), cards);
    ASSERT_NE(nullptr, s.At(2, 5));
    // Column 5 is 已用. Every card has 3 used, so the check holds whichever card comes first.
    EXPECT_NE(std::wstring::npos, s.At(2, 5)->text.find(L"3"));
}

} // namespace
} // namespace vel::testing
