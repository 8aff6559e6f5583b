// The report centre window: the module and report selectors by the user's
// privileges, pages made once and shown one at a time, reports opened by
// the host, the tool-bar buttons per report, print requests, the business
// report mode and closing.
#include "RptTestFixture.h"

#include "Util.h"

#include <algorithm>

namespace vel::testing {
namespace {

// Drives the report centre through its selectors, buttons and host commands, with recording pages
// in place of real reports. The helpers look up a code in a list, fetch a report's recording page
// and ask whether a tool-bar button can be seen.
class MainDlgTest : public RptWindowTest {
protected:
    static bool Has(const std::vector<CString>& v, const wchar_t* code)
    {
        return std::find(v.begin(), v.end(), CString(code)) != v.end();
    }
    // Null means either that the centre has no page for the code or that the page is not a
    // recording one, so the tests assert the result before using it.
    CRecordingPage* Page(CRptCenterMainDlg& dlg, const wchar_t* code)
    {
        return dynamic_cast<CRecordingPage*>(dlg.FindPage(code));
    }
    // IsWindowVisible also looks at the parent windows, so this is true only while the centre
    // itself is shown. The control must exist, as the pointer is used unchecked.
    static bool Visible(CRptCenterMainDlg& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowVisible() != FALSE; }
};

TEST_F(MainDlgTest, TheModulesAreTheTopFunctionsThatHoldReports)
{
    CRptCenterMainDlg* dlg = OpenCentre();
    ASSERT_NE(nullptr, dlg);
    // The codes come in the order of the selector, and the first module is also the one chosen at
    // opening.
    const std::vector<CString> modules = Codes(dlg->Modules());
    ASSERT_FALSE(modules.empty());
    EXPECT_EQ(CString(L"FKHGL01"), modules[0]);
    for (const wchar_t* code : {L"FKHGL01", L"FGYSGL01", L"FKCGL01", L"FZHZJ01", L"FYGGL01"})
        EXPECT_TRUE(Has(modules, code)) << CString(code).ToUtf8();
    // Every top function except the eight without reports of their own.
    for (const CString& code : modules) {
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM S_Func WHERE FuncType='1' AND FuncCode='%s' AND FuncName NOT IN "
                   L"('应用超市','系统设置','Brenmora网店','网络名片','功能反馈','报表中心','移动报表','数据同步')",
                   code.GetString());
        // A count of 1 proves two things at once: the code is a top function, and its name is not
        // among the excluded ones.
        EXPECT_EQ(1, Count(sql)) << code.ToUtf8();
    }
    EXPECT_FALSE(Has(modules, L"FRPTCENTER"));
    EXPECT_FALSE(Has(modules, L"FYYCS01"));
    EXPECT_EQ(CString(L"客户"), EditText(dlg->Modules()));
    EXPECT_EQ(CString(L"FKHGL01"), dlg->CurrentModule());
    // The report selector starts on its placeholder, with no page.
    const std::vector<CString> reports = Codes(dlg->Reports());
    ASSERT_FALSE(reports.empty());
    // The placeholder is an ordinary first entry with an empty code, which is why loops over the
    // report codes have to skip empty ones.
    EXPECT_EQ(CString(), reports[0]);
    EXPECT_EQ(CString(L"请选择报表名称"), EditText(dlg->Reports()));
    EXPECT_EQ(CString(), dlg->CurrentReport());
    EXPECT_EQ(nullptr, dlg->CurrentPage());
    // Opening the centre makes no page; that waits until a report is chosen.
    EXPECT_EQ(0u, dlg->PageCount());
}

TEST_F(MainDlgTest, AReportIsListedForWhoMayOpenIt)
{
    // FLRBB01 is guarded by a code that is no privilege of the table.
    Exec(L"UPDATE S_Func SET PrivCode='7777' WHERE FuncCode='FLRBB01'");
    // The cases rest on these three counts. A report whose code is missing from T_Privilege is
    // open to everybody, so FLRBB01 must be guarded by a missing code, and the two sales reports
    // by codes that exist.
    ASSERT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Privilege WHERE Code='7777'"));
    ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Privilege WHERE Code='0107'"));
    ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Privilege WHERE Code='0109'"));
    struct Case {
        const char* who;
        bool admin;
        std::vector<const wchar_t*> rights;
        // Whether each of the three reports is expected in the list; profit stays true even for
        // the clerk without rights, as nothing in the table guards it.
        bool custSales, prodSales, profit;
    } cases[] = {
        {"administrator", true, {}, true, true, true},
        {"clerk holding the customer sales report", false, {L"0107"}, true, false, true},
        {"clerk holding nothing", false, {}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        // Rights given in one case would otherwise carry over, and the clerk holding nothing would
        // still see the customer sales report.
        Exec(L"DELETE FROM T_User_Privilege");
        if (c.admin) {
            SetValue(L"_CURLOGIN", L"1");
            SetValue(L"_ISADMIN", L"1");
        } else {
            AsClerk(c.rights);
        }
        // The user is set up before the window opens, and each case opens a new one, so that the
        // list is built for that user.
        CRptCenterMainDlg* dlg = OpenCentre();
        ASSERT_NE(nullptr, dlg);
        const std::vector<CString> reports = Codes(dlg->Reports());
        EXPECT_EQ(c.custSales, Has(reports, L"FKHXSBB01"));
        EXPECT_EQ(c.prodSales, Has(reports, L"FHPXSBB01"));
        EXPECT_EQ(c.profit, Has(reports, L"FLRBB01"));
        // Only the reports of the chosen module.
        for (const CString& code : reports) {
            if (code.IsEmpty()) continue;
            CString sql;
            sql.Format(L"SELECT ParentCode FROM S_Func WHERE FuncCode='%s'", code.GetString());
            EXPECT_EQ(CString(L"FKHGL01"), Scalar(sql)) << code.ToUtf8();
        }
        // The window must be gone before the next case opens the centre for another user.
        dlg->DestroyWindow();
        Pump();
    }
}

TEST_F(MainDlgTest, ChoosingAReportMakesItsPageOnceAndShowsOnePageAtATime)
{
    RegisterRecordingPages({L"FKHXSBB01", L"FHPXSBB01"});
    CRptCenterMainDlg* dlg = OpenCentre();
    ASSERT_NE(nullptr, dlg);
    PickByMouse(dlg->Reports(), L"FKHXSBB01");
    CRecordingPage* cust = Page(*dlg, L"FKHXSBB01");
    ASSERT_NE(nullptr, cust);
    EXPECT_EQ(cust, dlg->CurrentPage());
    EXPECT_TRUE(cust->IsWindowVisible());
    EXPECT_EQ(CString(L"FKHXSBB01"), dlg->CurrentReport());
    EXPECT_EQ(CString(L"FKHXSBB01"), dlg->m_strCaption);
    EXPECT_EQ(CString(L"客户销售报表"), EditText(dlg->Reports()));
    // The page records a 5 when it is brought up and a 0 when it is put away, so this list is its
    // history of being shown.
    EXPECT_EQ(std::vector<WPARAM>{5}, cust->m_list.m_shown);
    // The page fills the area below the tool bar.
    CRect rc, client;
    // The window rectangle is in screen coordinates and has to be converted before it can be held
    // against the client area: the page starts 50 pixels down and is one pixel narrower than the
    // client.
    cust->GetWindowRect(&rc);
    dlg->ScreenToClient(&rc);
    dlg->GetClientRect(&client);
    EXPECT_EQ(50, rc.top);
    EXPECT_EQ(client.Width() - 1, rc.Width());

    Pick(dlg->Reports(), L"FHPXSBB01");
    CRecordingPage* prod = Page(*dlg, L"FHPXSBB01");
    ASSERT_NE(nullptr, prod);
    EXPECT_EQ(prod, dlg->CurrentPage());
    EXPECT_FALSE(cust->IsWindowVisible());
    EXPECT_TRUE(prod->IsWindowVisible());
    EXPECT_EQ((std::vector<WPARAM>{5, 0}), cust->m_list.m_shown);
    // Within the budget the page replaced keeps its rows: it is not told to give them up.
    EXPECT_TRUE(cust->m_commands.empty());
    EXPECT_TRUE(prod->m_commands.empty());
    EXPECT_EQ(std::vector<WPARAM>{5}, prod->m_list.m_shown);

    // Back to the first: the same page, as it was left (this one keeps its rows).
    cust->m_list.InsertItem(0, L"留下的行");
    Pick(dlg->Reports(), L"FKHXSBB01");
    EXPECT_EQ(cust, Page(*dlg, L"FKHXSBB01"));
    EXPECT_EQ(cust, dlg->CurrentPage());
    // Going back to the first report found the page already made, so the count stays at two after
    // three choices.
    EXPECT_EQ(2u, dlg->PageCount());
    // The row put in while the page was hidden is still there, which shows that returning neither
    // rebuilds nor reloads the page.
    EXPECT_EQ(1, cust->m_list.GetItemCount());
    EXPECT_EQ((std::vector<WPARAM>{5, 0, 5}), cust->m_list.m_shown);
    // The report already shown, chosen again: nothing happens.
    Pick(dlg->Reports(), L"FKHXSBB01");
    EXPECT_EQ((std::vector<WPARAM>{5, 0, 5}), cust->m_list.m_shown);
    EXPECT_EQ((std::vector<WPARAM>{5, 0}), prod->m_list.m_shown);
    EXPECT_TRUE(cust->m_commands.empty());
    EXPECT_TRUE(prod->m_commands.empty());
    // Beyond the budget the page left with rows is told to give them up.
    dlg->SetKeptCellBudget(0);
    // With a budget of 0 the single row in the first page is already too much. The switch
    // therefore sends that page the hidden command, the first command it has received in this
    // test.
    Pick(dlg->Reports(), L"FHPXSBB01");
    ASSERT_EQ(1u, cust->m_commands.size());
    EXPECT_EQ(WPARAM(CRptCenterMainDlg::CMD_HIDDEN), cust->m_commands[0].cmd);
    EXPECT_TRUE(prod->m_commands.empty());
}

// A report known to the centre but without a page must leave no trace: the tip names it, while the
// current report, the selector's text, the visible page and the page count all stay as they were.
TEST_F(MainDlgTest, AReportWithoutPageIsStillBeingMadeAndTheEarlierChoiceStays)
{
    RegisterRecordingPages({L"FKHXSBB01"});
    RegisterPagelessReports({L"FWDDKHTX"});
    CRptCenterMainDlg* dlg = OpenCentre();
    ASSERT_NE(nullptr, dlg);
    Pick(dlg->Reports(), L"FKHXSBB01");
    CDialog* page = dlg->CurrentPage();
    ASSERT_NE(nullptr, page);
    Pick(dlg->Reports(), L"FWDDKHTX");
    // This tip names the report; the one shown when the host asks for such a report does not.
    EXPECT_EQ(CString(L"【未到店客户提醒】正在开发中..."), ToolTipText());
    EXPECT_EQ(CString(L"FKHXSBB01"), dlg->CurrentReport());
    EXPECT_EQ(CString(L"客户销售报表"), EditText(dlg->Reports()));
    EXPECT_EQ(page, dlg->CurrentPage());
    EXPECT_TRUE(page->IsWindowVisible());
    EXPECT_EQ(1u, dlg->PageCount());
}

TEST_F(MainDlgTest, ThePlaceholderAndAnEmptyOpenAskForAReport)
{
    CRptCenterMainDlg* dlg = OpenCentre();
    ASSERT_NE(nullptr, dlg);
    PickByMouse(dlg->Reports(), L"");
    EXPECT_EQ(CString(L"请选择需要查看的报表名称！"), PopupText());
    // The first message has to go, or the text read after Enter could still be the old one.
    CVelPopupTips::DestroyInstance();
    // Enter pressed in the window opens the chosen report: none is chosen.
    dlg->Reports().GetEdit().SetFocus();
    KeyPress(dlg->Reports().GetEdit().m_hWnd, VK_RETURN);
    Pump();
    // Enter gives a different text from picking the placeholder, so the check tells the two paths
    // apart.
    EXPECT_EQ(CString(L"请选择报表名称！"), PopupText());
    EXPECT_EQ(0u, dlg->PageCount());
    // Esc does nothing: the window stays.
    KeyPress(dlg->Reports().GetEdit().m_hWnd, VK_ESCAPE);
    Pump();
    EXPECT_TRUE(dlg->IsWindow());
}

TEST_F(MainDlgTest, ChoosingAModuleListsItsReports)
{
    CRptCenterMainDlg* dlg = OpenCentre();
    ASSERT_NE(nullptr, dlg);
    // A change of module replaces the report list and puts the selector back on its placeholder,
    // even though no report was open.
    PickByMouse(dlg->Modules(), L"FKCGL01");
    EXPECT_EQ(CString(L"FKCGL01"), dlg->CurrentModule());
    const std::vector<CString> reports = Codes(dlg->Reports());
    EXPECT_TRUE(Has(reports, L"FCCTJBJ01"));
    EXPECT_FALSE(Has(reports, L"FKHXSBB01"));
    EXPECT_EQ(CString(L"请选择报表名称"), EditText(dlg->Reports()));
}

TEST_F(MainDlgTest, TheHostOpensAReportOfAnyModuleAndHandsItsPageTheArgument)
{
    RegisterRecordingPages({L"FKHXSBB01", L"FZJTJBB01", L"FGYSDZD01"});
    RegisterPagelessReports({L"FWDDKHTX"});
    CRptCenterMainDlg* dlg = OpenCentre();
    ASSERT_NE(nullptr, dlg);
    // FZJTJBB01 comes twice on purpose: the second time its page exists already and must still
    // receive the new argument. The case without an argument must leave its page without any
    // command.
    struct Case {
        const wchar_t* code;
        const wchar_t* arg; // null: none
        const wchar_t* module;
        const wchar_t* moduleName;
        const wchar_t* reportName;
    } cases[] = {
        {L"FZJTJBB01", L"AccID=2", L"FZHZJ01", L"资金", L"资金统计报表"},
        {L"FGYSDZD01", nullptr, L"FGYSGL01", L"供应商", L"供应商对账单"},
        {L"FKHXSBB01", L"C1", L"FKHGL01", L"客户", L"客户销售报表"},
        {L"FZJTJBB01", L"AccID=1", L"FZHZJ01", L"资金", L"资金统计报表"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        // The command carries bare addresses, so both strings are kept in locals that outlive the
        // call and the pumping after it.
        const CString code(c.code), arg(c.arg ? c.arg : L"");
        // Command 112 takes the report's code first and the argument second, with 0 for no
        // argument. The module selector has to follow, since the report may belong to another
        // module than the one chosen.
        EXPECT_EQ(0, dlg->OnHostCommand(112, reinterpret_cast<INT_PTR>(code.GetString()),
                                        c.arg ? reinterpret_cast<INT_PTR>(arg.GetString()) : 0, 0, 0));
        Pump();
        CRecordingPage* page = Page(*dlg, c.code);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(page, dlg->CurrentPage());
        EXPECT_EQ(CString(c.module), dlg->CurrentModule());
        EXPECT_EQ(CString(c.moduleName), EditText(dlg->Modules()));
        EXPECT_EQ(CString(c.reportName), EditText(dlg->Reports()));
        EXPECT_TRUE(Has(Codes(dlg->Reports()), c.code));
        if (c.arg) {
            ASSERT_FALSE(page->m_commands.empty());
            EXPECT_EQ(WPARAM(CRptCenterMainDlg::CMD_ARGUMENT), page->m_commands.back().cmd);
            // The last command is the one to look at: in the fourth case the page already holds
            // "AccID=2" from the first, and "AccID=1" comes after it.
            EXPECT_EQ(arg, page->m_commands.back().text);
        } else {
            EXPECT_TRUE(page->m_commands.empty());
        }
    }
    // A report without a page: said so; the shown page keeps its place and
    // does not get the argument.
    CDialog* before = dlg->CurrentPage();
    // The loop ended on FZJTJBB01, so its page is the one shown and the one that could wrongly be
    // handed the "x"; its command count is kept for comparison.
    const size_t got = Page(*dlg, L"FZJTJBB01")->m_commands.size();
    const CString code(L"FWDDKHTX"), arg(L"x");
    dlg->OnHostCommand(112, reinterpret_cast<INT_PTR>(code.GetString()), reinterpret_cast<INT_PTR>(arg.GetString()), 0,
                       0);
    Pump();
    EXPECT_EQ(CString(L"该报表正在开发中..."), ToolTipText());
    EXPECT_EQ(before, dlg->CurrentPage());
    EXPECT_TRUE(before->IsWindowVisible());
    EXPECT_EQ(got, Page(*dlg, L"FZJTJBB01")->m_commands.size());
    // Other commands are ignored; every answer lets the host close the tab.
    for (int cmd : {102, 105, 118, 119}) EXPECT_EQ(0, dlg->OnHostCommand(cmd, 0, 0, 0, 0)) << cmd;
}

TEST_F(MainDlgTest, EachReportShowsItsButtonsAndTheyReachItsPage)
{
    RegisterRecordingPages({L"FHPXSBB01", L"FHKDZD01", L"FZJTJBB01", L"FKHXSBB01"});
    CRptCenterMainDlg* dlg = OpenCentre();
    ASSERT_NE(nullptr, dlg);
    using M = CRptCenterMainDlg;
    // The order matters: each report follows one with other buttons, and the last has none of the
    // optional ones, so buttons left over from an earlier report would be noticed.
    struct Case {
        const wchar_t* code;
        bool print, accMode, daySales;
    } cases[] = {
        {L"FHPXSBB01", true, false, true},
        {L"FHKDZD01", true, false, false},
        {L"FZJTJBB01", true, true, false},
        {L"FKHXSBB01", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        dlg->ShowReport(c.code);
        Pump();
        EXPECT_EQ(c.print, Visible(*dlg, M::IDC_PRINT));
        EXPECT_EQ(c.print, Visible(*dlg, M::IDC_PREVIEW));
        EXPECT_EQ(c.accMode, Visible(*dlg, M::IDC_ACC_MODE));
        EXPECT_EQ(c.daySales, Visible(*dlg, M::IDC_DAY_PRINT));
        EXPECT_EQ(c.daySales, Visible(*dlg, M::IDC_DAY_PREVIEW));
        EXPECT_TRUE(Visible(*dlg, M::IDC_EXPORT));
        CRecordingPage* page = Page(*dlg, c.code);
        ASSERT_NE(nullptr, page);
        // Starts the record afresh, so that only the clicks below are compared.
        page->m_commands.clear();
        std::vector<WPARAM> expected;
        // The buttons are clicked in this order and the commands must arrive in it. FHPXSBB01
        // yields all five, FHKDZD01 and FZJTJBB01 export, print and preview, FKHXSBB01 export
        // alone. The mode button is left out because it changes a setting.
        const std::pair<int, WPARAM> buttons[] = {{M::IDC_EXPORT, M::CMD_EXPORT},        {M::IDC_PRINT, M::CMD_PRINT},
                                                  {M::IDC_PREVIEW, M::CMD_PREVIEW},      {M::IDC_DAY_PRINT, M::CMD_DAY_PRINT},
                                                  {M::IDC_DAY_PREVIEW, M::CMD_DAY_PREVIEW}};
        for (const auto& [id, cmd] : buttons) {
            if (!Visible(*dlg, id)) continue;
            MouseAway();
            ClickButton(dlg, id);
            expected.push_back(cmd);
        }
        std::vector<WPARAM> got;
        for (const auto& cmd : page->m_commands) got.push_back(cmd.cmd);
        EXPECT_EQ(expected, got);
        // Picking something in a selector keeps the shown report's buttons.
        Pick(dlg->Modules(), L"FKHGL01");
        // The buttons go with the page on show and not with the selectors: FZJTJBB01 keeps its
        // mode button although the chosen module is no longer its own.
        EXPECT_EQ(c.accMode, Visible(*dlg, M::IDC_ACC_MODE));
        EXPECT_EQ(c.daySales, Visible(*dlg, M::IDC_DAY_PRINT));
    }
}

TEST_F(MainDlgTest, WithoutAPageTheButtonsDoNothing)
{
    CRptCenterMainDlg* dlg = OpenCentre();
    ASSERT_NE(nullptr, dlg);
    ClickButton(dlg, CRptCenterMainDlg::IDC_EXPORT);
    EXPECT_EQ(nullptr, dlg->CurrentPage());
    // The click must not go past the missing page to the host either.
    EXPECT_TRUE(m_plugMain->m_commands.empty());
}

TEST_F(MainDlgTest, APagesPrintRequestBecomesTheHostsPrintOrPreview)
{
    RegisterRecordingPages({L"FHPXSBB01"});
    CRptCenterMainDlg* dlg = OpenCentre();
    ASSERT_NE(nullptr, dlg);
    dlg->ShowReport(L"FHPXSBB01");
    CWnd* page = dlg->CurrentPage();
    ASSERT_NE(nullptr, page);
    const CString name(L"货品销售报表");
    const LPARAM text = reinterpret_cast<LPARAM>(name.GetString());
    // A page reaches the centre through its parent window. SendMessage returns only after the
    // message is handled, so the address of the name stays valid for as long as it is needed.
    page->GetParent()->SendMessage(CRptCenterMainDlg::MSG_PRINT, CRptCenterMainDlg::PRINT_PRINT, text);
    page->GetParent()->SendMessage(CRptCenterMainDlg::MSG_PRINT, CRptCenterMainDlg::PRINT_PREVIEW, text);
    // A request without a name is dropped: the host still has exactly one print command, 114, next
    // to one preview, 115.
    page->GetParent()->SendMessage(CRptCenterMainDlg::MSG_PRINT, CRptCenterMainDlg::PRINT_PRINT, 0);
    ASSERT_EQ(1u, Commands(114).size());
    EXPECT_EQ(name, Commands(114)[0].text1);
    ASSERT_EQ(1u, Commands(115).size());
    EXPECT_EQ(name, Commands(115)[0].text1);
}

TEST_F(MainDlgTest, TheBusinessReportModeIsKeptInTheSettings)
{
    // Written before the centre opens, because the check box is expected to show the stored mode
    // from the start.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ACCQUERYMODEL", L"1");
    RegisterRecordingPages({L"FZJTJBB01"});
    CRptCenterMainDlg* dlg = OpenCentre();
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(1, dlg->AccountMode().GetCheck());
    // The mode button is visible only for a report that uses it, so one has to be shown before the
    // button can be clicked.
    dlg->ShowReport(L"FZJTJBB01");
    Pump();
    ASSERT_TRUE(dlg->AccountMode().IsWindowVisible());
    MouseAway();
    ClickButton(dlg, CRptCenterMainDlg::IDC_ACC_MODE);
    EXPECT_EQ(0, dlg->AccountMode().GetCheck());
    // The setting is stored by the click itself, not on closing. The default "?" sets a missing
    // entry apart from a stored 0 or 1.
    EXPECT_EQ(CString(L"0"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"ACCQUERYMODEL", L"?"));
    MouseAway();
    ClickButton(dlg, CRptCenterMainDlg::IDC_ACC_MODE);
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"ACCQUERYMODEL", L"?"));
}

TEST_F(MainDlgTest, ClosingDestroysEveryPageAndTheNextOpeningStartsAfresh)
{
    RegisterRecordingPages({L"FKHXSBB01", L"FHPXSBB01"});
    CRptCenterMainDlg* dlg = OpenCentre();
    ASSERT_NE(nullptr, dlg);
    dlg->ShowReport(L"FKHXSBB01");
    dlg->ShowReport(L"FHPXSBB01");
    // The handles are taken while the pages live; after closing, the page objects can no longer be
    // asked, but IsWindow can still be given a handle.
    const HWND pages[] = {dlg->FindPage(L"FKHXSBB01")->GetSafeHwnd(), dlg->FindPage(L"FHPXSBB01")->GetSafeHwnd()};
    EXPECT_EQ(dlg, CVelRptCenterApp::Get().MainWnd());
    dlg->DestroyWindow();
    Pump();
    for (HWND h : pages) EXPECT_FALSE(::IsWindow(h));
    // Closing has to release everything the plug-in counts and forget the main window; a leftover
    // would reach into the next opening.
    EXPECT_EQ(0u, CVelRptCenterApp::Get().LiveObjects());
    EXPECT_EQ(nullptr, CVelRptCenterApp::Get().MainWnd());

    dlg = OpenCentre(L"");
    ASSERT_NE(nullptr, dlg);
    // Nothing of the earlier session returns: no pages, the first module and the placeholder.
    EXPECT_EQ(0u, dlg->PageCount());
    EXPECT_EQ(CString(L"FKHGL01"), dlg->CurrentModule());
    EXPECT_EQ(CString(L"请选择报表名称"), EditText(dlg->Reports()));
}

// Takes pictures of the start, of an open report and of the report list; apart from the window and
// the list being open, nothing is asserted about how they look.
TEST_F(MainDlgTest, PictureOfTheReportCentre)
{
    RegisterRecordingPages({L"FHPXSBB01"});
    CRptCenterMainDlg* dlg = OpenCentre();
    ASSERT_NE(nullptr, dlg);
    Picture(dlg->GetSafeHwnd(), "rptcenter_start.png");
    Pick(dlg->Reports(), L"FHPXSBB01");
    Picture(dlg->GetSafeHwnd(), "rptcenter_product_sales.png");
    // The report selector's drop-down, as a click on its arrow opens it.
    Click(dlg->Reports().GetSafeHwnd(), dlg->Reports().GetDropBtnRect().CenterPoint());
    // Messages are pumped until the list is up, so that the picture is not taken of a window still
    // hidden.
    PumpUntil([&] { return dlg->Reports().GetDropWnd().IsWindowVisible() != FALSE; });
    ASSERT_TRUE(dlg->Reports().GetDropWnd().IsWindowVisible());
    Picture(dlg->Reports().GetDropWnd().GetSafeHwnd(), "rptcenter_report_list.png");
    // Closes the list again so that it is not left open when the test ends.
    dlg->Reports().ShowListCtrl(CVelSelectWnd::HIDE_LIST);
}

} // namespace
} // namespace vel::testing
