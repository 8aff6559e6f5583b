// The employee module's home page: its tiles, reports and recommended
// functions from the function tables, every click turned into the host's
// command, and the commission settings behind their privilege.
#include "EmpTestFixture.h"

#include "EmpMainDlg.h"
#include "EmpSetBonusDlg.h"

namespace vel::testing {
namespace {

// Runs the home page as a live window over the test database and checks what reaches the recording
// host in m_host->commands. SetUp seeds one related function and then opens the page, so every
// test starts from the same lists. Clicks go in either as mouse input through ClickTile and Click
// or as the messages the tile and list windows send, and the tests then read the command number,
// the code and the packed point. The commission tile is the exception: it answers with a dialog or
// a tooltip and leaves the command list empty.
class HomePageTest : public EmpWindowTest {
protected:
    void SetUp() override
    {
        EmpWindowTest::SetUp();
        // Removing the old relations first leaves APPKQ as the single related function, so it is
        // sure to sit in row 0 of the list.
        Exec(L"DELETE FROM S_RelFunc WHERE FuncCode='FYGGL01'");
        Exec(L"INSERT INTO S_VelApp(AppName,AppCode,AppDesp,AppLogo) VALUES ('考勤机','APPKQ','员工打卡','images\\appicons\\员工_B.png')");
        Exec(L"INSERT INTO S_RelFunc(FuncCode,RelFuncCode) VALUES ('FYGGL01','APPKQ')");
        m_page = Open<CEmpMainDlg>(L"FYGGL01");
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use
        // m_page without checking it.
        ASSERT_NE(nullptr, m_page);
    }
    // Placeholders, the "more" tile and the null tile are left out, so what remains is the real
    // functions in the order the window holds them.
    std::vector<CString> TileCodes()
    {
        std::vector<CString> codes;
        for (const tagPLUGINFUNCITEM* t : m_page->Tiles().GetAllItems())
            if (!t->bPlaceholder && t->strCode != CVelFuncRingWnd::kMoreCode && t->strCode != CVelFuncRingWnd::kNullCode)
                codes.push_back(t->strCode);
        return codes;
    }
    static std::vector<CString> Codes(CVelRelFuncItemWnd& list)
    {
        std::vector<CString> codes;
        for (const tagPLUGINFUNCITEM* t : list.GetAllItems()) codes.push_back(t->strCode);
        return codes;
    }
    // The tile is found by its code and hit at the centre of its own rectangle, so a changed
    // layout does not break the tests.
    void ClickTile(const wchar_t* code)
    {
        tagPLUGINFUNCITEM* t = m_page->Tiles().GetItem(code);
        ASSERT_NE(nullptr, t) << CString(code).ToUtf8();
        Click(m_page->Tiles().GetSafeHwnd(), t->rcItem.CenterPoint());
        Pump();
    }
    // A logged-in clerk who is no administrator, with the given codes.
    void LogInClerk(std::initializer_list<const wchar_t*> codes)
    {
        const CString id = AddEmployee(L"店员乙", L"Y2");
        for (const wchar_t* c : codes)
            CDBAdapter::GetInstance()->ExecBound(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (?,?)",
                                                 {std::wcstoll(id, nullptr, 10), c});
        // Both values are needed: the privilege check must see the new user and must also stop
        // treating him as the administrator.
        SetValue(L"_CURLOGIN", id);
        SetValue(L"_ISADMIN", L"0");
    }
    CEmpMainDlg* m_page = nullptr;
};

TEST_F(HomePageTest, ShowsTheModulesFunctionsReportsAndRecommendations)
{
    const std::vector<CString> tiles{L"FBONUSSET", L"FXJYG01", L"FYGLB01"};
    const std::vector<CString> reports{L"FYGYJTJBB01", L"FYGYJTJPROD01"};
    EXPECT_EQ(tiles, TileCodes());
    EXPECT_EQ(reports, Codes(m_page->Reports()));
    EXPECT_EQ(std::vector<CString>{L"APPKQ"}, Codes(m_page->Apps()));
    Picture(m_page->GetSafeHwnd(), "employee_home_page.png");

    // 110 makes the tiles again from the tables, and only the tiles.
    Exec(L"INSERT INTO S_Func(FuncName,FuncCode,AppDllCode,PrivCode,FuncType,FuncStyle,ParentCode,BigIco,SmallIco,Status,SortID) "
         L"VALUES ('考勤','FKQ01','PYGGL01','',2,2,'FYGGL01','','',1,50),"
         L"('考勤报表','FKQBB01','PRPTCENTER','',3,2,'FYGGL01','','',1,60)");
    // Sent twice to catch tiles being appended instead of replaced: from three tiles, two
    // appending refreshes of four would give 3 + 4 + 4 = 11 codes, where 4 are expected. The new
    // report FKQBB01 must show up in neither list.
    EXPECT_EQ(0, m_page->OnHostCommand(110, 0, 0, 0, 0));
    EXPECT_EQ(0, m_page->OnHostCommand(110, 0, 0, 0, 0));
    std::vector<CString> more = tiles;
    more.push_back(L"FKQ01");
    EXPECT_EQ(more, TileCodes());
    EXPECT_EQ(reports, Codes(m_page->Reports()));
    EXPECT_EQ(std::vector<CString>{L"APPKQ"}, Codes(m_page->Apps()));
    EXPECT_TRUE(m_host->commands.empty());
}

TEST_F(HomePageTest, ClicksBecomeHostCommands)
{
    ClickTile(L"FYGLB01");
    ASSERT_EQ(1u, m_host->commands.size());
    EXPECT_EQ(100, m_host->commands[0].nCmd);
    EXPECT_EQ(CString(L"FYGLB01"), m_host->commands[0].text1);
    // Whatever the tile window gives as its second value goes along.
    m_host->commands.clear();
    // SendMessage returns after the handler has run, so the command can be checked without
    // pumping. MAKELPARAM(5, 6) is 6 * 65536 + 5 = 393221, and that number has to arrive unchanged
    // in p2.
    m_page->SendMessage(CVelFuncRingWnd::kChosenMessage, reinterpret_cast<WPARAM>(m_page->Tiles().GetItem(L"FXJYG01")),
                        MAKELPARAM(5, 6));
    ASSERT_EQ(1u, m_host->commands.size());
    EXPECT_EQ(CString(L"FXJYG01"), m_host->commands[0].text1);
    EXPECT_EQ(MAKELPARAM(5, 6), m_host->commands[0].p2);

    m_host->commands.clear();
    // Row 1 is the second report and row 0 the only related function. A report goes out as 112 and
    // a related function as 111, both with the entry's code; the "more" button also sends 111, but
    // with the page's own code FYGGL01.
    Click(m_page->Reports().GetSafeHwnd(), CVelRelFuncItemWnd::RowRect(1, 197).CenterPoint());
    Click(m_page->Apps().GetSafeHwnd(), CVelRelFuncItemWnd::RowRect(0, 197).CenterPoint());
    CWnd* more = m_page->GetDlgItem(CEmpMainDlg::IDC_MORE_APP);
    ASSERT_NE(nullptr, more);
    EXPECT_TRUE(more->IsWindowVisible());
    Click(more->GetSafeHwnd());
    Pump();
    ASSERT_EQ(3u, m_host->commands.size());
    EXPECT_EQ(112, m_host->commands[0].nCmd);
    EXPECT_EQ(CString(L"FYGYJTJPROD01"), m_host->commands[0].text1);
    EXPECT_EQ(111, m_host->commands[1].nCmd);
    EXPECT_EQ(CString(L"APPKQ"), m_host->commands[1].text1);
    EXPECT_EQ(111, m_host->commands[2].nCmd);
    EXPECT_EQ(CString(L"FYGGL01"), m_host->commands[2].text1);

    // An entry without a code does nothing.
    m_host->commands.clear();
    // Two kinds of missing code are covered: an item whose strCode is still empty, and a null item
    // pointer in the report message.
    tagPLUGINFUNCITEM empty;
    m_page->SendMessage(CVelFuncRingWnd::kChosenMessage, reinterpret_cast<WPARAM>(&empty), 0);
    m_page->SendMessage(CVelRelFuncItemWnd::kAppMessage, reinterpret_cast<WPARAM>(&empty), 0);
    m_page->SendMessage(CVelRelFuncItemWnd::kReportMessage, 0, 0);
    EXPECT_TRUE(m_host->commands.empty());
}

TEST_F(HomePageTest, TheMoreTileSendsItsPointOnScreen)
{
    tagPLUGINFUNCITEM more;
    more.strCode = CVelFuncRingWnd::kMoreCode;
    // At (0, 0) a point that was never converted to screen coordinates could still look right; the
    // second position exposes it. With the page's origin at (100, 200), the point (10, 20) becomes
    // (110, 220), packed as 220 * 65536 + 110 = 14418030.
    for (const CPoint at : {CPoint(0, 0), CPoint(100, 200)}) {
        m_hostWnd.MoveWindow(at.x, at.y, 1100, 700);
        m_host->commands.clear();
        m_page->SendMessage(CVelFuncRingWnd::kChosenMessage, reinterpret_cast<WPARAM>(&more), MAKELPARAM(10, 20));
        // The origin is read from the page itself after the move, so nothing depends on how the
        // host window's frame shifts its client area.
        CPoint origin(0, 0);
        m_page->ClientToScreen(&origin);
        ASSERT_EQ(1u, m_host->commands.size());
        EXPECT_EQ(107, m_host->commands[0].nCmd);
        EXPECT_EQ(CString(L"FYGGL01"), m_host->commands[0].text1);
        // x in the low 16 bits, y in the high ones.
        EXPECT_EQ(10 + origin.x, static_cast<short>(LOWORD(m_host->commands[0].p2)));
        // The cast to short restores the sign: a coordinate of -1 on a screen left of or above the
        // main one would otherwise read as 65535.
        EXPECT_EQ(20 + origin.y, static_cast<short>(HIWORD(m_host->commands[0].p2)));
    }
}

TEST_F(HomePageTest, TheCommissionTileOpensItsDialogOnlyWithItsPrivilege)
{
    // The administrator holds every privilege; a clerk needs 0504.
    CString title;
    // The answer has to be queued before the click, because the dialog is modal and the click
    // returns only once the callback has ended it.
    m_answers->Dialog([&](CDialog* d) {
        EXPECT_NE(nullptr, dynamic_cast<CEmpSetBonusDlg*>(d));
        d->GetWindowText(title);
        d->EndDialog(IDCANCEL);
    });
    ClickTile(L"FBONUSSET");
    EXPECT_EQ(CString(L"提成设置"), title);
    EXPECT_TRUE(m_host->commands.empty());

    // The clerk holds the parent code 05 and two of its other children, so the refusal shows that
    // holding the parent is not enough.
    LogInClerk({L"05", L"0501", L"0502"});
    ClickTile(L"FBONUSSET");
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    EXPECT_TRUE(m_host->commands.empty());
    // The one queued answer was used by the first click.
    EXPECT_EQ(0u, m_answers->Pending());

    // Written straight to the table while the page stays open: the next click must find it, so the
    // right may not be remembered from when the page was made.
    CDBAdapter::GetInstance()->ExecBound(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (?,'0504')",
                                         {CUtil::GetMemoryValue(L"_CURLOGIN")});
    // Emptied so that the title read at the first opening cannot satisfy the last check.
    title.Empty();
    m_answers->Dialog([&](CDialog* d) {
        d->GetWindowText(title);
        d->EndDialog(IDCANCEL);
    });
    ClickTile(L"FBONUSSET");
    EXPECT_EQ(CString(L"提成设置"), title);
}

TEST_F(HomePageTest, APageNotMadeByTheEntryAnswersClicksWithAMessage)
{
    // Created directly instead of through Open, so it has no host to send commands to. Each of the
    // three messages must end in a message box, and each needs its own queued answer.
    CEmpMainDlg stray;
    ASSERT_TRUE(stray.Create(CEmpMainDlg::IDD, &m_hostWnd));
    tagPLUGINFUNCITEM item;
    item.strCode = L"FYGLB01";
    for (UINT message : {CVelFuncRingWnd::kChosenMessage, CVelRelFuncItemWnd::kReportMessage, CVelRelFuncItemWnd::kAppMessage}) {
        m_answers->MessageBox(IDOK);
        stray.SendMessage(message, reinterpret_cast<WPARAM>(&item), 0);
    }
    ASSERT_EQ(3u, m_answers->MessageTexts().size());
    for (const CString& text : m_answers->MessageTexts()) EXPECT_EQ(CString(L" PluginMain = NULL"), text);
    EXPECT_TRUE(m_host->commands.empty());
    stray.DestroyWindow();
    // Making and destroying the stray page must not disturb the slot that holds the page opened in
    // SetUp.
    EXPECT_EQ(m_page, dynamic_cast<CEmpMainDlg*>(CVelEmployeeApp::Get().GetSlot(L"FYGGL01")));
}

} // namespace
} // namespace vel::testing
