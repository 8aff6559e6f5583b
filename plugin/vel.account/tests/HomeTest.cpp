// The funds home page: tiles the user may open, related reports and
// applications from the function tables, each click a host command.
#include "AccTestFixture.h"

#include "AccountMainDlg.h"

namespace vel::testing {
namespace {

// Opens the funds home page over a small, known set of function rows and checks what it lists and
// what it asks of the host. SetUp writes the functions, privileges and related application; the
// tests open the page, read its tiles, reports and applications back as codes, and compare clicks
// with the commands the recording host has collected. The page reads its tables when it opens, so
// rows must be in place before Open; later changes to the tiles need command 110.
class HomeTest : public AccWindowTest {
protected:
    void SetUp() override
    {
        AccWindowTest::SetUp();
        // Removes existing children of this page, so the lists compared below hold just the rows
        // added here.
        Exec(L"DELETE FROM S_Func WHERE ParentCode='FZHZJ01'");
        Exec(L"DELETE FROM T_Privilege WHERE Code IN ('049901','049902','049903')");
        Exec(L"INSERT INTO T_Privilege(Code,Name) VALUES ('049901','账户'),('049902','记录'),('049903','报表')");
        // The three rows with FuncType 2 appear as tiles and the two with FuncType 3 as related
        // reports. PrivCode names the right a user needs; where it is empty, the function is shown
        // to a clerk without rights as well.
        Exec(L"INSERT INTO S_Func(FuncName,FuncCode,AppDllCode,FuncType,FuncStyle,ParentCode,BigIco,SmallIco,Status,"
             L"SortID,PrivCode) VALUES "
             L"('资金账户','FZHGL01','VELACCOUNT',2,2,'FZHZJ01','images\\appicons\\账户列表_B.png','',1,1,'049901'),"
             L"('收支记录','FSZJL01','VELACCOUNT',2,2,'FZHZJ01','images\\appicons\\其他收支_B.png','',1,2,'049902'),"
             L"('新增账户','FXJZH01','VELACCOUNT',2,2,'FZHZJ01','images\\appicons\\新增账户_B.png','',1,3,''),"
             L"('资金统计','FZJTJ01','VELRPT',3,2,'FZHZJ01','','images\\appicons\\资金统计报表_S.png',1,4,'049903'),"
             L"('收支明细','FSZMX01','VELRPT',3,2,'FZHZJ01','','',1,5,'')");
        Exec(L"DELETE FROM S_RelFunc WHERE FuncCode='FZHZJ01'");
        Exec(L"INSERT INTO S_VelApp(AppName,AppCode,AppDesp,AppLogo) VALUES ('记账本','APPBOOK','随手记账',"
             L"'images\\appicons\\资金_B.png')");
        // This link is what puts the application on the page; the row in S_VelApp only describes
        // it.
        Exec(L"INSERT INTO S_RelFunc(FuncCode,RelFuncCode) VALUES ('FZHZJ01','APPBOOK')");
    }
    // Returns the codes of real functions in display order. Placeholders and the special more and
    // null entries are skipped, so the expected lists need not mention them.
    std::vector<CString> TileCodes(CAccountMainDlg& page)
    {
        std::vector<CString> codes;
        for (const tagPLUGINFUNCITEM* t : page.Tiles().GetAllItems())
            if (!t->bPlaceholder && t->strCode != CVelFuncRingWnd::kMoreCode && t->strCode != CVelFuncRingWnd::kNullCode)
                codes.push_back(t->strCode);
        return codes;
    }
    static std::vector<CString> Codes(CVelRelFuncItemWnd& w)
    {
        std::vector<CString> codes;
        for (const auto* t : w.GetAllItems()) codes.push_back(t->strCode);
        return codes;
    }
};

TEST_F(HomeTest, EachUserSeesTheFunctionsTheyMayOpen)
{
    struct Case {
        const char* who;
        std::vector<const wchar_t*> rights; // empty with admin: the administrator
        bool admin;
        std::vector<CString> tiles, reports;
    };
    // The administrator must stay first: that case never calls AsClerk, and nothing in the loop
    // switches back from the clerk. In the second case right 049902 opens FSZJL01, FZHGL01 is
    // missing because it needs 049901, and FXJZH01 shows because it needs none.
    const Case cases[] = {
        {"administrator", {}, true, {L"FZHGL01", L"FSZJL01", L"FXJZH01"}, {L"FZJTJ01", L"FSZMX01"}},
        {"clerk with records and the report", {L"049902", L"049903"}, false, {L"FSZJL01", L"FXJZH01"},
         {L"FZJTJ01", L"FSZMX01"}},
        {"clerk without rights", {}, false, {L"FXJZH01"}, {L"FSZMX01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        if (!c.admin) AsClerk(c.rights);
        CAccountMainDlg* page = Open<CAccountMainDlg>(L"FZHZJ01");
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(c.tiles, TileCodes(*page));
        EXPECT_EQ(c.reports, Codes(page->Reports()));
        EXPECT_EQ(std::vector<CString>{L"APPBOOK"}, Codes(page->Apps()));
        if (c.admin) Picture(page->GetSafeHwnd(), "funds_home_admin.png");
        else if (!c.rights.empty()) Picture(page->GetSafeHwnd(), "funds_home_clerk.png");
        // The page is destroyed and its messages pumped before the next case, so each user gets a
        // newly opened page.
        page->DestroyWindow();
        Pump();
        // Without this the last clerk would keep the rights given to the one before and see
        // FSZJL01 and FZJTJ01 as granted.
        Exec(L"DELETE FROM T_User_Privilege WHERE UserID=5");
    }
}

TEST_F(HomeTest, Command110ReloadsTheTilesOnly)
{
    CAccountMainDlg* page = Open<CAccountMainDlg>(L"FZHZJ01");
    ASSERT_NE(nullptr, page);
    // Hides one tile and one report at once, and the next line drops the application's link. After
    // the command only the tile may be gone, which shows that the other two lists were not read
    // again.
    Exec(L"UPDATE S_Func SET Status=-1 WHERE FuncCode IN ('FSZJL01','FSZMX01')");
    Exec(L"DELETE FROM S_RelFunc");
    EXPECT_EQ(0, page->OnHostCommand(110, 0, 0, 0, 0));
    EXPECT_EQ((std::vector<CString>{L"FZHGL01", L"FXJZH01"}), TileCodes(*page));
    EXPECT_EQ((std::vector<CString>{L"FZJTJ01", L"FSZMX01"}), Codes(page->Reports()));
    EXPECT_EQ(std::vector<CString>{L"APPBOOK"}, Codes(page->Apps()));
    // Other commands change nothing.
    EXPECT_EQ(0, page->OnHostCommand(101, 0, 0, 0, 0));
    Exec(L"UPDATE S_Func SET Status=1");
    // The rows are back at Status 1, but no further 110 was sent, so the page still shows the two
    // tiles it last loaded.
    EXPECT_EQ((std::vector<CString>{L"FZHGL01", L"FXJZH01"}), TileCodes(*page));
}

TEST_F(HomeTest, ClicksBecomeHostCommands)
{
    CAccountMainDlg* page = Open<CAccountMainDlg>(L"FZHZJ01");
    ASSERT_NE(nullptr, page);
    // A tile with the mouse.
    tagPLUGINFUNCITEM* tile = page->Tiles().GetItem(L"FSZJL01");
    ASSERT_NE(nullptr, tile);
    Click(page->Tiles().GetSafeHwnd(), tile->rcItem.CenterPoint());
    Pump();
    // The related report, the application, and "更多" beside the applications.
    Click(page->Reports().GetSafeHwnd(), CVelRelFuncItemWnd::RowRect(0, 197).CenterPoint());
    Click(page->Apps().GetSafeHwnd(), CVelRelFuncItemWnd::RowRect(0, 197).CenterPoint());
    ClickButton(page, CAccountMainDlg::IDC_MORE_APP);
    // A reference to the host's live record, in click order: tile, report, application, more
    // button.
    const auto& cmds = m_plugMain->m_commands;
    ASSERT_EQ(4u, cmds.size());
    // A tile sends 100, a report 112 and an application 111, each with its own code. The more
    // button also sends 111, but with the code of this page.
    EXPECT_EQ(100, cmds[0].nCmd);
    EXPECT_EQ(CString(L"FSZJL01"), cmds[0].text1);
    EXPECT_EQ(112, cmds[1].nCmd);
    EXPECT_EQ(CString(L"FZJTJ01"), cmds[1].text1);
    EXPECT_EQ(111, cmds[2].nCmd);
    EXPECT_EQ(CString(L"APPBOOK"), cmds[2].text1);
    EXPECT_EQ(111, cmds[3].nCmd);
    EXPECT_EQ(CString(L"FZHZJ01"), cmds[3].text1);

    // The more-tile shows the module's other functions at the point clicked, on screen.
    m_host.MoveWindow(100, 200, 1200, 800);
    tagPLUGINFUNCITEM more;
    more.strCode = CVelFuncRingWnd::kMoreCode;
    // Sent directly, with the entry in wParam and the clicked client point (10, 20) in lParam.
    // SendMessage returns only after handling, so a local entry lives long enough.
    page->SendMessage(CVelFuncRingWnd::kChosenMessage, reinterpret_cast<WPARAM>(&more), MAKELPARAM(10, 20));
    CPoint origin(0, 0);
    page->ClientToScreen(&origin);
    ASSERT_EQ(1u, m_plugMain->m_points.size());
    EXPECT_EQ(CString(L"FZHZJ01"), m_plugMain->m_points[0].first);
    // The host was moved so that client and screen positions differ. The expected x is 10 plus the
    // page's screen origin. LOWORD is unsigned, so the cast to short restores the sign of a
    // negative coordinate.
    EXPECT_EQ(10 + origin.x, static_cast<short>(LOWORD(m_plugMain->m_points[0].second)));
    EXPECT_EQ(20 + origin.y, static_cast<short>(HIWORD(m_plugMain->m_points[0].second)));
    EXPECT_EQ(107, m_plugMain->m_commands.back().nCmd);

    // An entry without a code does nothing.
    const size_t n = m_plugMain->m_commands.size();
    tagPLUGINFUNCITEM empty;
    // All three click messages are tried with an empty code, and the number of recorded commands
    // must stay the same.
    page->SendMessage(CVelFuncRingWnd::kChosenMessage, reinterpret_cast<WPARAM>(&empty), 0);
    page->SendMessage(CVelRelFuncItemWnd::kAppMessage, reinterpret_cast<WPARAM>(&empty), 0);
    page->SendMessage(CVelRelFuncItemWnd::kReportMessage, reinterpret_cast<WPARAM>(&empty), 0);
    EXPECT_EQ(n, m_plugMain->m_commands.size());
}

// Receivables and payables come switched off in this module: its 功能设置
// button opens the host's function set-up for it, and what is switched on
// there shows as a tile once the host asks for the refresh.
TEST_F(HomeTest, FunctionSetUpButtonLetsReceivablesBeSwitchedOn)
{
    // Both rows have Status 1 but FuncStyle 0, and that alone keeps them off the page, as the
    // first tile check shows.
    Exec(L"INSERT INTO S_Func(FuncName,FuncCode,AppDllCode,FuncType,FuncStyle,ParentCode,BigIco,SmallIco,Status,"
         L"SortID,PrivCode) VALUES ('应收款','FYSK01','PKHGL01',2,0,'FZHZJ01','images\\appicons\\应收款_B.png','',1,"
         L"17,''),('应付款','FYFK01','PGYSGL01',2,0,'FZHZJ01','images\\appicons\\应付款_B.png','',1,18,'')");
    CAccountMainDlg* page = Open<CAccountMainDlg>(L"FZHZJ01");
    ASSERT_NE(nullptr, page);
    EXPECT_EQ((std::vector<CString>{L"FZHGL01", L"FSZJL01", L"FXJZH01"}), TileCodes(*page));
    CWnd* button = page->GetDlgItem(CAccountMainDlg::IDC_SET);
    ASSERT_NE(nullptr, button);
    EXPECT_TRUE(button->IsWindowVisible());
    CString caption;
    button->GetWindowText(caption);
    EXPECT_EQ(CString(L"功能设置"), caption);
    Picture(page->GetSafeHwnd(), "funds_home_setup_button.png");

    ClickButton(page, CAccountMainDlg::IDC_SET);
    ASSERT_EQ(1u, m_plugMain->m_commands.size());
    // The set-up request carries the page's own code, which tells the host whose functions to
    // show.
    EXPECT_EQ(108, m_plugMain->m_commands[0].nCmd);
    EXPECT_EQ(CString(L"FZHZJ01"), m_plugMain->m_commands[0].text1);

    // The set-up stores the style and asks the page to reload its tiles.
    Exec(L"UPDATE S_Func SET FuncStyle=2 WHERE FuncCode='FYSK01'");
    page->OnHostCommand(110, 0, 0, 0, 0);
    // FYSK01 comes last because of its SortID 17. FYFK01 still has FuncStyle 0 and stays hidden.
    EXPECT_EQ((std::vector<CString>{L"FZHGL01", L"FSZJL01", L"FXJZH01", L"FYSK01"}), TileCodes(*page));
    // The tile is looked up after the reload, since it did not exist before.
    tagPLUGINFUNCITEM* tile = page->Tiles().GetItem(L"FYSK01");
    ASSERT_NE(nullptr, tile);
    Click(page->Tiles().GetSafeHwnd(), tile->rcItem.CenterPoint());
    Pump();
    // The first command is the set-up request, the second the new tile's. It carries the function
    // code FYSK01, not the AppDllCode of the row.
    ASSERT_EQ(2u, m_plugMain->m_commands.size());
    EXPECT_EQ(100, m_plugMain->m_commands[1].nCmd);
    EXPECT_EQ(CString(L"FYSK01"), m_plugMain->m_commands[1].text1);
}

TEST_F(HomeTest, WithoutAHostAClickSaysSo)
{
    CAccountMainDlg* page = Open<CAccountMainDlg>(L"FZHZJ01");
    ASSERT_NE(nullptr, page);
    // The host is taken away only after opening, because the page needs one to open at all.
    page->m_pPluginMain = nullptr;
    // The answer is queued before the click, as the message box would otherwise have none when it
    // appears.
    m_answers->MessageBox(IDOK);
    ClickButton(page, CAccountMainDlg::IDC_MORE_APP);
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L" PluginMain = NULL"), m_answers->MessageTexts()[0]);
    EXPECT_TRUE(m_plugMain->m_commands.empty());
}

} // namespace
} // namespace vel::testing
