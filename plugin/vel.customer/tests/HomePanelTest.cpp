// The customer module's home page: its tiles, reports and applications from
// the function tables, and every click turned into the host's command.
#include "CustTestFixture.h"

#include "CustOweMoneyDlg.h"
#include "CustomerMainDlg.h"

namespace vel::testing {
namespace {

// Opens the home page over function rows written by SetUp and checks both directions: rows
// becoming tiles, report links and application links, and clicks becoming commands recorded by
// m_host. The rows must be in the tables before Open, because the tests look at the page without a
// refresh first. Tests click at real rectangles or send the child windows' messages to the page
// directly, then read the command number and its parameters.
class HomePanelTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        Exec(L"DELETE FROM S_Func WHERE ParentCode='FKHGL01'");
        // The three rows of FuncType 2 are expected as tiles and the two of FuncType 3 as reports.
        // SortID gives the order that the tests rely on, such as FYSKBB01 being the second report.
        Exec(L"INSERT INTO S_Func(FuncName,FuncCode,AppDllCode,FuncType,FuncStyle,ParentCode,BigIco,SmallIco,Status,SortID) "
             L"VALUES ('客户列表','FKHGLLB01','VELCUSTOMER',2,2,'FKHGL01','images\\appicons\\客户列表_B.png','',1,1),"
             L"('销售单','FKHXSD02','VELCUSTOMER',2,2,'FKHGL01','images\\appicons\\记销售_B.png','',1,2),"
             L"('zize','FKHCZSQ','VELCUSTOMER',2,2,'FKHGL01','images\\appicons\\客户收款_B.png','',1,3),"
             L"('客户对账单','FHKDZD01','VELRPT',3,2,'FKHGL01','','',1,4),"
             L"('应收款报表','FYSKBB01','VELRPT',3,2,'FKHGL01','','',1,5)");
        Exec(L"DELETE FROM S_RelFunc WHERE FuncCode='FKHGL01'");
        Exec(L"INSERT INTO S_VelApp(AppName,AppCode,AppDesp,AppLogo) VALUES ('短信群发','APPSMS','群发短信','images\\appicons\\客户列表_B.png')");
        Exec(L"INSERT INTO S_RelFunc(FuncCode,RelFuncCode) VALUES ('FKHGL01','APPSMS')");
        m_panel = Open<CCustomerMainDlg>(L"FKHGL01");
        ASSERT_NE(nullptr, m_panel);
    }
    // Leaves out placeholders, but the codes of the more tile and the null tile can still be in
    // the result.
    std::vector<CString> TileCodes()
    {
        std::vector<CString> codes;
        for (const tagPLUGINFUNCITEM* t : m_panel->Tiles().GetAllItems())
            if (!t->bPlaceholder) codes.push_back(t->strCode);
        return codes;
    }
    tagPLUGINFUNCITEM* Tile(const wchar_t* code) { return m_panel->Tiles().GetItem(code); }
    void ClickTile(const wchar_t* code)
    {
        tagPLUGINFUNCITEM* t = Tile(code);
        // A failed assertion here leaves just this helper; the calling test runs on and fails at
        // its own checks.
        ASSERT_NE(nullptr, t);
        Click(m_panel->Tiles().GetSafeHwnd(), t->rcItem.CenterPoint());
        Pump();
    }
    CCustomerMainDlg* m_panel = nullptr;
};

TEST_F(HomePanelTest, ShowsOneTilePerFunctionAlsoAfterRefreshes)
{
    const std::vector<CString> want{L"FKHGLLB01", L"FKHXSD02", L"FKHCZSQ"};
    // Filters out the ring's own tiles, so that the comparison covers the codes from the table.
    auto real = [&] {
        std::vector<CString> codes;
        for (const CString& c : TileCodes())
            if (c != CVelFuncRingWnd::kMoreCode && c != CVelFuncRingWnd::kNullCode) codes.push_back(c);
        return codes;
    };
    EXPECT_EQ(want, real());
    // Command 110 refreshes the page. It is sent twice because a refresh that appended instead of
    // replacing would show the three codes again.
    EXPECT_EQ(0, m_panel->OnHostCommand(110, 0, 0, 0, 0));
    EXPECT_EQ(0, m_panel->OnHostCommand(110, 0, 0, 0, 0));
    EXPECT_EQ(want, real());
    // Reports above, applications below.
    ASSERT_EQ(2u, m_panel->Reports().GetAllItems().size());
    EXPECT_EQ(CString(L"FHKDZD01"), m_panel->Reports().GetAllItems()[0]->strCode);
    ASSERT_EQ(1u, m_panel->Apps().GetAllItems().size());
    EXPECT_EQ(CString(L"APPSMS"), m_panel->Apps().GetAllItems()[0]->strCode);
    // Other commands change nothing and answer 0.
    EXPECT_EQ(0, m_panel->OnHostCommand(118, 0, 0, 0, 0));
    Picture(m_panel->GetSafeHwnd(), "customer_home_panel.png");
}

TEST_F(HomePanelTest, ClicksBecomeHostCommands)
{
    ClickTile(L"FKHGLLB01");
    ASSERT_EQ(1u, m_host.commands.size());
    EXPECT_EQ(100, m_host.commands[0].cmd);
    EXPECT_EQ(L"FKHGLLB01", m_host.commands[0].texts[0]);
    EXPECT_EQ(0, m_host.commands[0].p2);

    // Links: a report opens the report centre, an application the market.
    m_host.commands.clear();
    // Row indexes start at 0, so row 1 is the second report, FYSKBB01.
    Click(m_panel->Reports().GetSafeHwnd(), CVelRelFuncItemWnd::RowRect(1, 197).CenterPoint());
    Click(m_panel->Apps().GetSafeHwnd(), CVelRelFuncItemWnd::RowRect(0, 197).CenterPoint());
    Pump();
    ASSERT_EQ(2u, m_host.commands.size());
    EXPECT_EQ(112, m_host.commands[0].cmd);
    EXPECT_EQ(L"FYSKBB01", m_host.commands[0].texts[0]);
    EXPECT_EQ(111, m_host.commands[1].cmd);
    EXPECT_EQ(L"APPSMS", m_host.commands[1].texts[0]);

    // An entry without a code does nothing.
    m_host.commands.clear();
    tagPLUGINFUNCITEM empty;
    // SendMessage returns after the message is handled, so the address of a local entry stays
    // valid for the whole call.
    m_panel->SendMessage(CVelFuncRingWnd::kChosenMessage, reinterpret_cast<WPARAM>(&empty), 0);
    m_panel->SendMessage(CVelRelFuncItemWnd::kAppMessage, reinterpret_cast<WPARAM>(&empty), 0);
    EXPECT_TRUE(m_host.commands.empty());
}

TEST_F(HomePanelTest, TheSettingsButtonOpensTheHostsFunctionSetUp)
{
    // Shown at the top right of the tiles, also after the page is sized again.
    m_panel->MoveWindow(0, 0, 1000, 640);
    Pump();
    CWnd* set = m_panel->GetDlgItem(CCustomerMainDlg::IDC_SET);
    ASSERT_NE(nullptr, set);
    ASSERT_TRUE(set->IsWindowVisible());
    CRect button, tiles;
    set->GetWindowRect(&button);
    m_panel->Tiles().GetWindowRect(&tiles);
    // Both rectangles are in screen coordinates and can be compared directly: the button ends
    // above the tiles and does not reach past their right edge.
    EXPECT_LE(button.right, tiles.right);
    EXPECT_LE(button.bottom, tiles.top);
    CString caption;
    set->GetWindowText(caption);
    EXPECT_EQ(CString(L"功能设置"), caption);

    Click(set->GetSafeHwnd());
    ASSERT_EQ(1u, m_host.commands.size());
    EXPECT_EQ(108, m_host.commands[0].cmd);
    // The code sent is that of the page itself, as the set-up concerns its functions.
    EXPECT_EQ(L"FKHGL01", m_host.commands[0].texts[0]);
}

TEST_F(HomePanelTest, TheMoreTileSendsItsPointOnScreen)
{
    tagPLUGINFUNCITEM more;
    more.strCode = CVelFuncRingWnd::kMoreCode;
    // The point travels in lParam relative to the page. With the page's origin at (0, 0) on screen
    // the host gets (10, 20); with the origin at (100, 200) it gets (110, 220).
    m_panel->SendMessage(CVelFuncRingWnd::kChosenMessage, reinterpret_cast<WPARAM>(&more), MAKELPARAM(10, 20));
    CPoint origin(0, 0);
    m_panel->ClientToScreen(&origin);
    ASSERT_EQ(1u, m_host.commands.size());
    EXPECT_EQ(107, m_host.commands[0].cmd);
    EXPECT_EQ(L"FKHGL01", m_host.commands[0].texts[0]);
    // The words are read as signed shorts, so a negative screen coordinate compares correctly too.
    EXPECT_EQ(10 + origin.x, static_cast<short>(LOWORD(m_host.commands[0].p2)));
    EXPECT_EQ(20 + origin.y, static_cast<short>(HIWORD(m_host.commands[0].p2)));
    // Moved away from the screen's corner, the point moves with the page.
    m_content.MoveWindow(100, 200, 1100, 700);
    m_host.commands.clear();
    m_panel->SendMessage(CVelFuncRingWnd::kChosenMessage, reinterpret_cast<WPARAM>(&more), MAKELPARAM(10, 20));
    CPoint moved(0, 0);
    m_panel->ClientToScreen(&moved);
    EXPECT_EQ(origin.x + 100, moved.x);
    ASSERT_EQ(1u, m_host.commands.size());
    EXPECT_EQ(10 + moved.x, static_cast<short>(LOWORD(m_host.commands[0].p2)));
    EXPECT_EQ(20 + moved.y, static_cast<short>(HIWORD(m_host.commands[0].p2)));
}

TEST_F(HomePanelTest, TheDebtToolOpensInsideThePlugIn)
{
    CString title;
    // The answer has to be waiting before the click, since the tile opens a modal dialog. The
    // title is copied out while the window exists.
    m_answers->Dialog([&](CDialog* d) {
        d->GetWindowText(title);
        EXPECT_NE(nullptr, dynamic_cast<CCustOweMoneyDlg*>(d));
        d->EndDialog(IDCANCEL);
    });
    ClickTile(L"FKHCZSQ");
    EXPECT_EQ(CString(L"zize"), title);
    // The plug-in opened the dialog itself, so no command went to the host.
    EXPECT_TRUE(m_host.commands.empty());
}

} // namespace
} // namespace vel::testing
