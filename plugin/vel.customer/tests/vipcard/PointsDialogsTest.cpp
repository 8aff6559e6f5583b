// The points page (embedded in a card and alone), its pop-up twin, the points
// settings dialog and the card password dialog, used as a clerk would.
#include "CustTestFixture.h"

#include "VelSubClassWnd.h"
#include "vipcard/CustVipScore.h"
#include "vipcard/MemberSet.h"
#include "vipcard/VipCardPswDlg.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace vel::testing {
namespace {

// The card window that hosts the points tab: it hears of exchanges.
class CardHostWnd : public CWnd {
public:
    // Records the notification and answers it with 0; other messages go to the base class, so the
    // window otherwise behaves normally.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CCustVipScore::MSG_SCORE_CHANGED) {
            heard.push_back({wParam, lParam});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // One entry per notification in order of arrival, so a test can check how often the page spoke
    // up and with what.
    std::vector<std::pair<WPARAM, LPARAM>> heard;
};

// Fixture for the points dialogs. Points held are InitScore plus CurScore: the first is the
// opening balance, the second what later movements added or took away.
class PointsDialogsTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        // The frame's close button and the settings' separator are skin pictures.
        if (const char* bin = std::getenv("VEL_BIN_DIR"))
            if (std::filesystem::exists(std::string(bin) + "/mainframe") && !std::filesystem::exists(Path("mainframe")))
                std::filesystem::create_directory_symlink(std::string(bin) + "/mainframe", Path("mainframe"));
        Exec(L"DELETE FROM T_Customer");
        AddCustomer(L"C1", L"李小姐", 0, 0, 0);
        AddCustomer(L"C2", L"王先生", 0, 0, 0);
        // Matches the movements inserted next: 100 opening points here, then 268 + 52 = 320 set as
        // CurScore after the insert. The held total is 420.
        Exec(L"UPDATE T_Customer SET InitScore=100,CurScore=0 WHERE CustCode='C1'");
        Exec(L"INSERT INTO T_VipMemberScore(CompanyCode,CompanyName,ScoreBillCode,ScoreType,Amount,Score,Remark,CreateDate) "
             L"VALUES ('C1','李小姐','JFTZ202403001',2,0,100,'初始积分从[0]调整为[100], 操作:老板','2024-03-01 09:00:00'),"
             L"('C1','李小姐','XS0001',3,268,268,'单据[XS0001]产生积分[268]','2024-03-02 10:15:00'),"
             L"('C1','李小姐','SKD0001',4,52,52,'单据[SKD0001]产生积分[52]','2024-03-05 16:40:00')");
        Exec(L"UPDATE T_Customer SET CurScore=320 WHERE CustCode='C1'");
        // A rate of 1 means one point per unit of money, as in the seeded movements where 268
        // earns 268.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
        SetValue(L"_CURUSERNAME", L"老板");
    }
    // Both parts are read separately, so a change booked on the wrong one shows even when the sum
    // is right. %g prints 100.0 as 100.
    CString Held() { return Scalar(L"SELECT printf('%g|%g',InitScore,CurScore) FROM T_Customer WHERE CustCode='C1'"); }
    // Typed over whatever the edit held, as a clerk selects the field and types.
    void Type(CWnd& edit, const wchar_t* text)
    {
        edit.SetFocus();
        edit.SendMessage(EM_SETSEL, 0, -1);
        // As an empty text types nothing, the selected content has to be deleted.
        if (*text) TypeText(edit.GetSafeHwnd(), text);
        else KeyPress(edit.GetSafeHwnd(), VK_DELETE);
    }
    // The button's command, as its click sends it (a real click repaints the
    // skinned frame each time, which made this test ten times slower).
    void Press(CDialog& d, UINT id) { d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
};

TEST_F(PointsDialogsTest, TheEmbeddedPageExchangesAndTellsItsCard)
{
    // Three levels: card, tab, page. The page's parent is the tab, yet the notification must
    // arrive at the card.
    CardHostWnd card;
    ASSERT_TRUE(card.CreateEx(0, nullptr, L"card", WS_POPUP | WS_VISIBLE, 0, 0, 800, 420, nullptr, nullptr));
    CWnd tab;
    ASSERT_TRUE(tab.CreateEx(0, nullptr, L"tab", WS_CHILD | WS_VISIBLE, 0, 0, 780, 380, card.GetSafeHwnd(), nullptr));
    CCustVipScore page(&tab);
    // Set before Create, and the style check after it expects a child window.
    page.m_bEmbedded = true;
    page.SetCustName(L"李小姐");
    ASSERT_TRUE(page.Create(CCustVipScore::IDD, &tab));
    EXPECT_EQ(page.GetStyle() & WS_CHILD, static_cast<DWORD>(WS_CHILD));
    // The host loads it.
    EXPECT_EQ(page.Text(CCustVipScore::IDC_CUR), L"0");
    // Creating the page reads nothing from the database; balance and list fill only with
    // LoadScoreList below.
    EXPECT_EQ(page.List().GetItemCount(), 0);
    page.MoveWindow(0, 0, 780, 380);
    page.ShowWindow(SW_SHOW);
    page.LoadScoreList();
    // 100 opening points + 320 = 420.
    EXPECT_EQ(page.Text(CCustVipScore::IDC_CUR), L"420");
    ASSERT_EQ(page.List().GetItemCount(), 3);
    // Newest first, with its type text.
    const struct {
        int row;
        const wchar_t* cells; // 行号|类型|单据号|金额|积分|备注
    } rows[] = {
        {0, L"1|消费增加|SKD0001|52.00|52|单据[SKD0001]产生积分[52]"},
        {2, L"3|期初调整|JFTZ202403001|0.00|100|初始积分从[0]调整为[100], 操作:老板"},
    };
    // Column 1 is left out of the comparison. Column 0 is the running number, which starts at 1 in
    // the top row and not at the oldest movement.
    auto cells = [&](int r) {
        CString s;
        for (int c : {0, 2, 3, 4, 5, 6}) s += (s.IsEmpty() ? L"" : L"|") + page.List().GetItemText(r, c);
        return s;
    };
    for (const auto& r : rows) EXPECT_EQ(cells(r.row), r.cells);

    // The cases share one page and one customer, so each held value builds on the one before: 320
    // - 50 = 270, then 270 + 20 = 290, and the empty entry leaves 290. Exchanges change CurScore
    // only; the opening 100 stays.
    struct Case {
        const char* name;
        const wchar_t* points;
        const wchar_t* note;
        const wchar_t* tip;
        const wchar_t* held; // InitScore|CurScore
    } cases[] = {
        {"50 exchanged", L"50", L"兑换毛巾一条", L"积分兑换成功！", L"100|270"},
        {"-20 gives points back", L"-20", L"退回", L"积分兑换成功！", L"100|290"},
        {"nothing typed", L"", L"说明", L"积分兑换失败，积分不能为零！", L"100|290"},
    };
    for (const Case& c : cases) {
        Type(page.PointsEdit(), c.points);
        Type(page.NoteEdit(), c.note);
        Press(page, CCustVipScore::IDC_EXCHANGE);
        EXPECT_EQ(page.LastMessage(), c.tip) << c.name;
        EXPECT_EQ(ToolTipText(), c.tip) << c.name;
        EXPECT_EQ(Held(), c.held) << c.name;
    }
    // An exchange is booked with the opposite sign: 50 typed is stored as -50, and -20 as 20. The
    // inner query sorts by ID so that the joined text has a fixed order.
    EXPECT_EQ(Scalar(L"SELECT group_concat(printf('%g',Score)||':'||Remark||':'||Amount||':'||substr(ScoreBillCode,1,4),' ') "
                     L"FROM (SELECT * FROM T_VipMemberScore WHERE ScoreType=1 ORDER BY ID)"),
              L"-50:兑换毛巾一条:0:JFTZ 20:退回:0:JFTZ");
    // Every press told the card, the empty one too.
    EXPECT_EQ(card.heard.size(), 3u);
    // The message carries no amount, only the fixed pair 888 and 0, so a card that wants the new
    // balance has to read it again.
    for (const auto& m : card.heard) EXPECT_EQ(m, (std::pair<WPARAM, LPARAM>{888, 0}));
    // 100 + 290 = 390, shown without a new load by the test. The latest exchange is now the top
    // row.
    EXPECT_EQ(page.Text(CCustVipScore::IDC_CUR), L"390");
    EXPECT_EQ(page.List().GetItemText(0, 2), L"积分兑换");
    EXPECT_EQ(page.PointsEdit().GetWindowStr(), L"");
    // The customer card's save: quiet, an empty edit books nothing.
    page.DoScoreExchange(true);
    // Three seeded movements plus two exchanges. The refused press and the quiet call added none.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipMemberScore"), 5);
    // Typed only for the picture; nothing is booked from here on.
    Type(page.PointsEdit(), L"30");
    Type(page.NoteEdit(), L"生日礼品");
    Picture(card.GetSafeHwnd(), "points_tab_embedded.png");
    // Destroyed from the inside out, while the C++ objects of all three windows still exist.
    page.DestroyWindow();
    tab.DestroyWindow();
    card.DestroyWindow();
}

TEST_F(PointsDialogsTest, ThePageAloneAndItsPopUpTwin)
{
    CCustVipScore alone(&m_content);
    alone.SetCustName(L"李小姐");
    // Registered before DoModal, which returns only after the handler has ended the dialog.
    m_answers->Dialog([&](CDialog*) {
        CString title;
        alone.GetWindowText(title);
        EXPECT_EQ(title, L"客户积分兑换");
        EXPECT_EQ(alone.Text(CCustVipScore::IDC_CUR), L"420");
        EXPECT_EQ(alone.List().GetItemCount(), 3);
        // Changed elsewhere; 查询 reads again.
        Exec(L"UPDATE T_Customer SET CurScore=CurScore+5 WHERE CustCode='C1'");
        // The balance is not watched: 320 + 5 = 325 on the row shows as 425 only after this press.
        // The exchange further down refreshes by itself, 425 - 25 = 400.
        Press(alone, CCustVipScore::IDC_QUERY);
        EXPECT_EQ(alone.Text(CCustVipScore::IDC_CUR), L"425");
        Type(alone.PointsEdit(), L"25");
        Type(alone.NoteEdit(), L"兑换雨伞");
        Picture(alone.GetSafeHwnd(), "points_tab_alone.png");
        Press(alone, CCustVipScore::IDC_EXCHANGE);
        EXPECT_EQ(alone.Text(CCustVipScore::IDC_CUR), L"400");
        alone.EndDialog(IDCANCEL);
    });
    alone.DoModal();

    // A customer without movements shows what the row holds.
    Exec(L"UPDATE T_Customer SET InitScore=7.4,CurScore=3 WHERE CustCode='C2'");
    // 7.4 + 3 = 10.4 is shown as 10, without decimals. The balance comes from the customer row, so
    // it is there even though the list is empty.
    CCustVipScorePOP pop(&m_content);
    pop.SetCustName(L"王先生");
    m_answers->Dialog([&](CDialog*) {
        EXPECT_EQ(pop.GetDlgItem(CCustVipScore::IDC_QUERY), nullptr);
        EXPECT_EQ(pop.Text(CCustVipScore::IDC_CUR), L"10");
        EXPECT_EQ(pop.List().GetItemCount(), 0);
        Type(pop.PointsEdit(), L"4");
        // Called directly and not through a button. 3 - 4 gives CurScore -1, which is allowed
        // because the held total stays positive: 7.4 - 1 = 6.4, shown as 6.
        pop.DoScoreExchange();
        EXPECT_EQ(pop.Text(CCustVipScore::IDC_CUR), L"6");
        pop.EndDialog(IDCANCEL);
    });
    pop.DoModal();
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CurScore) FROM T_Customer WHERE CustCode='C2'"), L"-1");
}

TEST_F(PointsDialogsTest, SettingsChangeOpeningPointsRateAndRecompute)
{
    // The receipts behind the movements XS0001 and SKD0001. The recompute at the end of the test
    // works from their amounts.
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount) VALUES "
         L"('R1',1,'XS0001',1,'C1','李小姐',268),('R2',2,'SKD0001',3,'C1','李小姐',52)");
    CMemberSet dlg(&m_content);
    dlg.m_strCustName = L"李小姐";
    dlg.m_strCustCode = L"C1";
    // One button does both jobs. The first press shows the edit and turns the caption to 保存, the
    // second press stores the value. Checking the caption in between makes sure the second press
    // is a save.
    auto save = [&](UINT button, CVelNumberEdit& edit, const wchar_t* value) {
        Press(dlg, button);
        EXPECT_EQ(dlg.Text(button), L"保存");
        EXPECT_TRUE(edit.IsWindowVisible());
        Type(edit, value);
        Press(dlg, button);
    };
    m_answers->Dialog([&](CDialog*) {
        CString title;
        dlg.GetWindowText(title);
        EXPECT_EQ(title, L"客户积分设置");
        EXPECT_EQ(dlg.Text(CMemberSet::IDC_NAME), L"李小姐");
        EXPECT_EQ(dlg.Text(CMemberSet::IDC_HELD), L"420");
        EXPECT_EQ(dlg.Text(CMemberSet::IDC_INIT), L"100");
        EXPECT_EQ(dlg.Text(CMemberSet::IDC_RATE), L"1");

        // Opening points 100 → 80: one adjustment of -20 naming both and the operator.
        save(CMemberSet::IDC_INIT_BTN, dlg.InitEdit(), L"80");
        // 80 + 320 = 400: only the opening part moved, and the caption is back to 修改, which the
        // next save relies on.
        EXPECT_EQ(dlg.LastMessage(), L"修改客户初始积分成功！");
        EXPECT_EQ(dlg.Text(CMemberSet::IDC_INIT_BTN), L"修改");
        EXPECT_EQ(dlg.Text(CMemberSet::IDC_INIT), L"80");
        EXPECT_EQ(dlg.Text(CMemberSet::IDC_HELD), L"400");
        // The same value again books nothing and says so.
        save(CMemberSet::IDC_INIT_BTN, dlg.InitEdit(), L"80");
        // An unchanged value is reported as a failure, and the count at the end of the test
        // confirms that no second adjustment was written.
        EXPECT_EQ(dlg.LastMessage(), L"修改客户初始积分失败！");

        // A refused rate leaves the stored 1 and the caption 保存, so the dialog stays in editing.
        // Rates are kept as whole numbers: 0.4 would round to 0, and 12.6 is stored as 13.
        const struct {
            const wchar_t* typed;
            const wchar_t* tip;
            const wchar_t* stored;
            const wchar_t* caption;
        } rates[] = {
            {L"0", L"请输入不为零的数！", L"1", L"保存"},
            {L"0.4", L"请输入不为零的数！", L"1", L"保存"}, // would be stored as "0"
            {L"12.6", L"", L"13", L"设置"},
        };
        for (const auto& r : rates) {
            // Pressed only when not already editing. After a refusal a further press would try to
            // save the old entry again.
            if (dlg.Text(CMemberSet::IDC_RATE_BTN) == L"设置") Press(dlg, CMemberSet::IDC_RATE_BTN);
            Type(dlg.RateEdit(), r.typed);
            Press(dlg, CMemberSet::IDC_RATE_BTN);
            // An empty tip means the message is not compared for that case.
            if (*r.tip) {
                EXPECT_EQ(dlg.LastMessage(), r.tip) << r.typed;
            }
            EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L""), r.stored) << r.typed;
            EXPECT_EQ(dlg.Text(CMemberSet::IDC_RATE_BTN), r.caption) << r.typed;
        }
        EXPECT_EQ(dlg.Text(CMemberSet::IDC_RATE), L"13");
        // After a successful save the label takes the edit's place again.
        EXPECT_TRUE(dlg.GetDlgItem(CMemberSet::IDC_RATE)->IsWindowVisible());
        EXPECT_FALSE(dlg.RateEdit().IsWindowVisible());

        // Asked and refused: nothing changes.
        m_answers->ShowMessageBox(2);
        // Answer 2 declines the question, so the points earned at the old rate stay: 80 opening
        // and 320 from movements.
        Press(dlg, CMemberSet::IDC_REFRESH);
        EXPECT_EQ(Held(), L"80|320");
        // Confirmed: the receipts earn again at 13 (268 → 20, 52 → 4).
        m_answers->ShowMessageBox(1);
        // 268 / 13 = 20.6 counts as 20 points and 52 / 13 = 4, so CurScore becomes 24. Fractions
        // are dropped for each receipt. The opening 80 is not recomputed, which makes 80 + 24 =
        // 104 held.
        Press(dlg, CMemberSet::IDC_REFRESH);
        EXPECT_EQ(dlg.LastMessage(), L"更新客户积分完成！");
        EXPECT_EQ(Held(), L"80|24");
        EXPECT_EQ(dlg.Text(CMemberSet::IDC_HELD), L"104");
        ::InvalidateRect(dlg.GetSafeHwnd(), nullptr, TRUE);
        ::UpdateWindow(dlg.GetSafeHwnd());
        Pump();
        Picture(dlg.GetSafeHwnd(), "points_settings.png");
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // The adjustment is the difference, 80 - 100 = -20, and the note names both values and the
    // operator from SetUp.
    EXPECT_EQ(Scalar(L"SELECT printf('%g',Score)||'|'||Remark FROM T_VipMemberScore WHERE ScoreType=2 ORDER BY ID DESC LIMIT 1"),
              L"-20|初始积分从[100]调整为[80], 操作:老板");
    // One seeded and one from the change to 80. Neither the repeated save nor the recompute wrote
    // an opening adjustment.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipMemberScore WHERE ScoreType=2"), 2);
}

TEST_F(PointsDialogsTest, ThePasswordIsTrimmedAndEscapeDoesNotClose)
{
    // act works on the open dialog and has to end it; result and password are checked after
    // DoModal has returned.
    struct Case {
        const char* name;
        std::function<void(CVipCardPswDlg&)> act;
        INT_PTR result;
        const wchar_t* password;
    } cases[] = {
        {"blanks and Enter",
         [this](CVipCardPswDlg& d) {
             // Only the outer blanks go. The second case keeps the one inside: "x 1 " becomes "x
             // 1".
             TypeText(d.PasswordEdit().GetSafeHwnd(), L"  12ab  ");
             KeyPress(d.PasswordEdit().GetSafeHwnd(), VK_ESCAPE);
             Pump();
             EXPECT_TRUE(d.IsWindowVisible());
             // The typed text is not yet in m_strPassword; it arrives there when the dialog is
             // confirmed.
             EXPECT_EQ(d.m_strPassword, L"");
             Picture(d.GetSafeHwnd(), "card_password.png");
             KeyPress(d.PasswordEdit().GetSafeHwnd(), VK_RETURN);
         },
         IDOK, L"12ab"},
        {"the button", [](CVipCardPswDlg& d) {
             TypeText(d.PasswordEdit().GetSafeHwnd(), L"x 1 ");
             Click(d.GetDlgItem(IDOK)->GetSafeHwnd());
         },
         IDOK, L"x 1"},
        {"the frame's close", [](CVipCardPswDlg& d) {
             // Typed so that the empty password expected afterwards shows that closing discards
             // the entry.
             TypeText(d.PasswordEdit().GetSafeHwnd(), L"999");
             ::InvalidateRect(d.GetSafeHwnd(), nullptr, TRUE);
             ::UpdateWindow(d.GetSafeHwnd());
             Pump();
             // The close button is drawn by the skinned frame and is no child control, so the test
             // asks the frame for its rectangle and clicks the centre.
             const CRect r = CVelSubClassWnd::FromHandle(d.GetSafeHwnd())->GetCloseRect();
             const POINT c{r.CenterPoint().x, r.CenterPoint().y};
             MouseMove(d.GetSafeHwnd(), c);
             ::SendMessage(d.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
             ::SendMessage(d.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
             // Without a close button to press the test ends the dialog itself.
             EXPECT_FALSE(r.IsRectEmpty());
             // Without this DoModal would never return. The -1 differs from the expected IDCANCEL,
             // so the case also fails on its result.
             if (r.IsRectEmpty()) d.EndDialog(-1);
         },
         IDCANCEL, L""},
    };
    for (const Case& c : cases) {
        // A new dialog per case, so no password is left over from the one before.
        CVipCardPswDlg dlg(&m_content);
        m_answers->Dialog([&](CDialog*) {
            CString title;
            dlg.GetWindowText(title);
            EXPECT_EQ(title, L"密码输入") << c.name;
            EXPECT_TRUE(dlg.PasswordEdit().GetStyle() & ES_PASSWORD) << c.name;
            c.act(dlg);
        });
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        EXPECT_EQ(dlg.m_strPassword, c.password) << c.name;
    }
}

} // namespace
} // namespace vel::testing
