// The main window's frame, messages, timers and short-cut pop-up.
#include "Alpha.h"
#include "ShellFixture.h"
#include "ProcessRecorder.h"
#include "DBAdapter.h"

#include "admin/AdminWindows.h"

#include "LoadingDlg.h"
#include "MoreFuncDlg.h"
#include "PopupShortCut.h"
#include "ShellUi.h"
#include "ShortCutBar.h"
#include "Util.h"
#include "GdiQt.h"
#include "WindowIcon.h"
#include "sync/SyncRuns.h"

#include <QIcon>
#include <QImage>
#include <QWidget>
#include <json/json.h>
#include <QPainter>
#include <chrono>
#include <QTest>
#include <QWindow>
#include "UiQt.h"
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace vel::testing {
namespace {

class MainWindow : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
        OpenMainWindow();
    }
    LRESULT HitAt(int x, int y)
    {
        CPoint pt(x, y);
        m_dlg->ClientToScreen(&pt);
        return m_dlg->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    }
};

// A timer tick whose slot still runs is skipped at once; the window does not
// wait for the slow run, and the next tick after it ends runs again.
TEST_F(MainWindow, ATickWhoseWorkerStillRunsIsSkippedWithoutWaiting)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs{0};
    std::atomic<bool> firstRunning{true};
    ASSERT_TRUE(m_dlg->StartWorker(CVelMainDlg::SLOT_BROADCAST, [&] {
        ++runs;
        released.wait_for(std::chrono::milliseconds(kEventBoundMs));
        firstRunning = false;
    }));
    EXPECT_FALSE(m_dlg->StartWorker(CVelMainDlg::SLOT_BROADCAST, [&] { ++runs; }));
    EXPECT_TRUE(firstRunning.load());
    // Another slot is not held up by this one.
    std::atomic<bool> otherRan{false};
    EXPECT_TRUE(m_dlg->StartWorker(CVelMainDlg::SLOT_BIRTHDAY, [&] { otherRan = true; }));
    release.set_value();
    PumpUntil([&] { return !firstRunning && otherRan; });
    ASSERT_FALSE(firstRunning.load());
    // The slot is free again once its worker has ended.
    EXPECT_TRUE(PumpUntil([&] { return m_dlg->StartWorker(CVelMainDlg::SLOT_BROADCAST, [&] { ++runs; }); }));
    PumpUntil([&] { return runs >= 2; });
    EXPECT_EQ(runs.load(), 2);
    EXPECT_TRUE(otherRan.load());
}

// The main window carries the program's icon for the desktop, large and
// small: the task switcher and the minimised window show it.
TEST_F(MainWindow, TheWindowHasTheProgramsIcon)
{
    const struct {
        WPARAM which;
        int size;
    } icons[] = {{ICON_BIG, 48}, {ICON_SMALL, 16}};
    for (const auto& c : icons) {
        const auto icon = reinterpret_cast<HICON>(m_dlg->SendMessage(WM_GETICON, c.which, 0));
        EXPECT_EQ(vel::gdi::IconImage(icon).width(), c.size) << c.which;
    }
    EXPECT_FALSE(vel::ui::WindowWidget(m_dlg->GetSafeHwnd())->windowIcon().isNull());
}

// The edition the main window publishes is the program folder's setting: a
// clinic's "ZHY" turns on its visit settlement; no setting, or one that
// could not name an installer, is the standard edition.
TEST_F(MainWindow, TheEditionComesFromTheProgramFoldersSettings)
{
    struct Case {
        const wchar_t* set; // nullptr: no value in the settings
        const wchar_t* published;
    };
    const Case cases[] = {{nullptr, L"STD"}, {L"ZHY", L"ZHY"}, {L" zhy ", L"ZHY"}, {L"../x", L"STD"}, {L"", L"STD"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set ? CString(c.set).ToUtf8() : std::string("none"));
        if (c.set) CUtil::SetVelClientINIVal(L"SYSCONFIG", L"VELSOFTVER", c.set);
        CUtil::CreateMemoryMapping(L"_VELSOFTVER", L"");
        if (m_dlg) {
            m_dlg->DestroyWindow();
            m_dlg.reset();
        }
        ASSERT_NE(OpenMainWindow(), nullptr);
        EXPECT_EQ(CUtil::GetMemoryValue(L"_VELSOFTVER"), CString(c.published));
    }
}

TEST_F(MainWindow, HitTestEdges)
{
    CRect rc;
    m_dlg->GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    struct Case {
        int x, y;
        LRESULT hit;
    };
    const Case cases[] = {
        {2, 6, HTTOPLEFT},      {2, 7, HTLEFT},          {0, H - 6, HTBOTTOMLEFT}, {W - 2, 2, HTTOPRIGHT},
        {W - 1, 3, HTRIGHT},    {W - 2, H - 6, HTBOTTOMRIGHT}, {100, 2, HTTOP},     {100, H - 2, HTBOTTOM},
        {100, 3, HTCLIENT},     {3, 100, HTCLIENT},
    };
    for (const Case& c : cases) EXPECT_EQ(c.hit, HitAt(c.x, c.y)) << c.x << "," << c.y;
    m_dlg->ToggleMaximize();
    EXPECT_EQ(HTCLIENT, HitAt(2, 6));
}

TEST_F(MainWindow, DoubleClickInTheTitleBandMaximisesAndRestores)
{
    const CRect normal = m_dlg->NormalRect();
    EXPECT_EQ(880, normal.Width());
    EXPECT_EQ(620, normal.Height());
    DoubleClick(m_dlg->m_hWnd, POINT{870, 80});
    EXPECT_FALSE(m_dlg->IsMaximized());
    DoubleClick(m_dlg->m_hWnd, POINT{870, 79});
    ASSERT_TRUE(m_dlg->IsMaximized());
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    CRect now;
    m_dlg->GetWindowRect(&now);
    // 2 pixels beyond the work area on every side (no narrower than the smallest width).
    const int width = std::max<int>(880, work.right - work.left + 4);
    EXPECT_EQ(CRect(work.left - 2, work.top - 2, work.left - 2 + width, work.bottom + 2), now);
    DoubleClick(m_dlg->m_hWnd, POINT{870, 40});
    EXPECT_FALSE(m_dlg->IsMaximized());
    m_dlg->GetWindowRect(&now);
    EXPECT_EQ(normal, now) << normal.left << "," << normal.top << " " << normal.Width() << "x" << normal.Height() << " vs "
                           << now.left << "," << now.top << " " << now.Width() << "x" << now.Height();
}

TEST_F(MainWindow, BorderDragResizesDownToTheSmallestSize)
{
    CRect before;
    m_dlg->GetWindowRect(&before);
    EXPECT_EQ(HTRIGHT, HitAt(before.Width() - 1, 300));
    const POINT edge{400, before.Height() - 1};
    EXPECT_EQ(HTBOTTOM, HitAt(edge.x, edge.y));
    MouseMove(m_dlg->m_hWnd, edge);
    EXPECT_EQ(::LoadCursor(nullptr, IDC_SIZENS), ::GetCursor());

    QWindow* win = vel::ui::WindowWidget(m_dlg->m_hWnd)->windowHandle();
    ASSERT_TRUE(win);
    // 100 pixels lower, then back past the smallest height: it stops at 620.
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, QPoint(edge.x, edge.y));
    Pump();
    for (int dy : {50, 100}) {
        QTest::mouseMove(win, QPoint(edge.x, edge.y + dy));
        Pump();
    }
    CRect taller;
    m_dlg->GetWindowRect(&taller);
    EXPECT_EQ(before.Height() + 100, taller.Height());
    EXPECT_EQ(before.top, taller.top);
    QTest::mouseMove(win, QPoint(edge.x, edge.y - 300));
    Pump();
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, QPoint(edge.x, edge.y - 300));
    Pump();
    CRect smallest;
    m_dlg->GetWindowRect(&smallest);
    EXPECT_EQ(620, smallest.Height());
    EXPECT_EQ(before.top, smallest.top);
    EXPECT_EQ(before.Width(), smallest.Width());
}

TEST_F(MainWindow, CloseAsksAboutWaitingPacketsAndStaysOnYes)
{
    std::filesystem::create_directories(Path("CSDataUp"));
    WriteFileBytes(Path("CSDataUp/1.json"), "{}");
    m_dlg->m_strCloudUser = L"shop@x";
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    // The synchronisation page, as its module makes it.
    auto& pages = CVelMainDlg::BuiltinPages();
    const auto saved = pages.count(L"SYNC") ? pages[L"SYNC"] : CVelMainDlg::PageMaker();
    int made = 0;
    pages[L"SYNC"] = [&made](CVelMainDlg*) -> CWnd* {
        ++made;
        return nullptr;
    };
    Answer(1);
    m_dlg->m_startedRuns.clear();
    m_dlg->SendMessage(WM_COMMAND, IDC_MAIN_CLOSE, 0);
    if (saved) pages[L"SYNC"] = saved;
    else pages.erase(L"SYNC");
    ASSERT_EQ(1u, m_boxTexts.size());
    EXPECT_EQ(CString(L"还有数据没有同步，是否立即同步？"), m_boxTexts[0]);
    EXPECT_TRUE(m_dlg->IsWindowVisible());
    // Yes opens the synchronisation page, where the user synchronises.
    EXPECT_EQ(1, made);
    EXPECT_TRUE(m_dlg->m_startedRuns.empty());
    Answer(2);
    m_dlg->SendMessage(WM_COMMAND, IDC_MAIN_CLOSE, 0);
    EXPECT_FALSE(m_dlg->IsWindowVisible());
}

// Without synchronisation set up, and at the session's end, nothing is asked.
TEST_F(MainWindow, CloseAsksNothingWithoutSynchronisationNorAtTheSessionsEnd)
{
    std::filesystem::create_directories(Path("CSDataUp"));
    WriteFileBytes(Path("CSDataUp/1.json"), "{}");
    struct Case {
        const wchar_t* user;
        const wchar_t* shop;
        bool sessionEnd;
    } cases[] = {{L"", L"", false}, {L"shop@x", L"", false}, {L"", L"总店", false}, {L"shop@x", L"总店", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.user).ToUtf8() + "/" + CString(c.shop).ToUtf8());
        if (!m_dlg) OpenMainWindow();
        m_dlg->m_strCloudUser = c.user;
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", c.shop);
        m_boxTexts.clear();
        if (c.sessionEnd)
            m_dlg->OnEndSession();
        else
            m_dlg->SendMessage(WM_COMMAND, IDC_MAIN_CLOSE, 0);
        EXPECT_TRUE(m_boxTexts.empty());
        EXPECT_FALSE(m_dlg->IsWindowVisible());
        m_dlg->DestroyWindow();
        m_dlg.reset();
    }
}

TEST_F(MainWindow, ModuleButtonIdsStayInTheirRangeAfterRefreshes)
{
    ASSERT_FALSE(m_dlg->ModuleButtons().empty());
    for (int i = 0; i < 120; ++i) m_dlg->RefreshFuncMenu(TRUE);
    UINT id = ID_MODULE_FIRST;
    for (MODULEBTN* b : m_dlg->ModuleButtons()) EXPECT_EQ(id++, static_cast<UINT>(b->pBtn->GetDlgCtrlID()));
    // A click on the first (the customer module) opens its home page.
    MODULEBTN* first = m_dlg->ModuleButtons().front();
    EXPECT_EQ(CString(L"FKHGL01"), first->FuncCode);
    m_dlg->SendMessage(WM_COMMAND, ID_MODULE_FIRST, 0);
    EXPECT_TRUE(m_dlg->TabCtrl().GetHomeItem());
}

TEST_F(MainWindow, TheMarkedModuleFollowsThePageShown)
{
    auto marked = [&] {
        CString names;
        for (MODULEBTN* b : m_dlg->ModuleButtons())
            if (b->pBtn->GetCheck() == BST_CHECKED) names += b->FuncName + L";";
        return names;
    };
    // A page of the customer module's plug-in, then the program's own settings.
    vel::admin::InstallAdminWindows();
    ASSERT_TRUE(m_dlg->OpenFunction(L"FTEST01", 1));
    EXPECT_EQ(marked(), CString(L"客户;"));
    ASSERT_TRUE(m_dlg->OpenFunction(L"FXTSZ01", 1));
    Pump();
    EXPECT_EQ(marked(), CString(L""));
    // Back to the first tab.
    const auto& tabs = m_dlg->TabCtrl().Tabs();
    MAINTABITEM* first = nullptr;
    for (MAINTABITEM* t : tabs)
        if (t->strFuncCode == L"FTEST01") first = t;
    ASSERT_NE(first, nullptr);
    m_dlg->TabCtrl().ActivateTab(first->strCaption);
    Pump();
    ASSERT_EQ(m_dlg->TabCtrl().GetCurTab(), first);
    EXPECT_EQ(marked(), CString(L"客户;"));
}

// The program's own modules whose windows are not built yet say so, and the
// module of the page still shown stays marked: no button is left lit.
TEST_F(MainWindow, AModuleWithoutItsWindowYetSaysSo)
{
    // The app market's page stands for a module without its window here: a
    // test of this program that installed the cloud pages must not have left
    // it registered.
    auto& pages = CVelMainDlg::BuiltinPages();
    std::optional<CVelMainDlg::PageMaker> kept;
    if (auto it = pages.find(L"FYYCS01"); it != pages.end()) {
        kept = it->second;
        pages.erase(it);
    }
    struct Restore {
        std::optional<CVelMainDlg::PageMaker>& kept;
        ~Restore()
        {
            if (kept) CVelMainDlg::BuiltinPages()[L"FYYCS01"] = *kept;
        }
    } restore {kept};
    auto marked = [&] {
        CString names;
        for (MODULEBTN* b : m_dlg->ModuleButtons())
            if (b->pBtn->GetCheck() == BST_CHECKED) names += b->FuncName + L";";
        return names;
    };
    for (const bool withPage : {false, true}) {
        SCOPED_TRACE(withPage ? "over a customer page" : "without a page");
        if (withPage) {
            ASSERT_TRUE(m_dlg->OpenFunction(L"FTEST01", 1));
            Pump();
        }
        // (数据同步, "mob", and Brenmora网店, FDPTG01, have their pages now: their own tests open them.)
        for (const wchar_t* code : {L"FYYCS01"}) {
            SCOPED_TRACE(CString(code).ToUtf8());
            MODULEBTN* module = nullptr;
            for (MODULEBTN* b : m_dlg->ModuleButtons())
                if (b->FuncCode == code) module = b;
            ASSERT_NE(module, nullptr);
            vel::client::ShownToolTips().clear();
            Click(module->pBtn->GetSafeHwnd());
            Pump();
            ASSERT_FALSE(vel::client::ShownToolTips().empty());
            EXPECT_EQ(vel::client::ShownToolTips().back(), L"[" + module->FuncName + L"]功能正在开发中...");
            if (withPage) {
                EXPECT_EQ(marked(), CString(L"客户;"));
                ASSERT_NE(m_dlg->TabCtrl().GetCurTab(), nullptr);
                EXPECT_EQ(m_dlg->TabCtrl().GetCurTab()->strFuncCode, CString(L"FTEST01"));
            } else {
                EXPECT_EQ(marked(), CString(L""));
                EXPECT_EQ(m_dlg->TabCtrl().GetCurTab(), nullptr);
            }
        }
    }
    GrabToPng(m_dlg->GetSafeHwnd(), OutputFolder() + "/main_module_not_built.png");
}

// The sales settlement report is in the report centre's list of the customer
// module, on a new database and on one made before the report had its row,
// and once only however often the program starts.
TEST_F(MainWindow, TheSalesSettlementReportIsInTheCustomerModulesReportList)
{
    auto rows = [] {
        std::vector<std::string> found;
        const Json::Value funcs = CDBAdapter::GetInstance()->GetFuncJsonList();
        for (const Json::Value& f : funcs)
            if (f["FuncCode"].asString() == "FXSJSBJ")
                found.push_back(f["FuncName"].asString() + "|" + f["FuncType"].asString() + "|" +
                                f["ParentCode"].asString() + "|" + f["PrivCode"].asString());
        return found;
    };
    const std::vector<std::string> expected{"销售结算报表|3|FKHGL01|0109"};
    EXPECT_EQ(rows(), expected);
    for (int start = 0; start < 2; ++start) {
        if (start == 0) ExecSql(L"DELETE FROM S_Func WHERE FuncCode='FXSJSBJ'");
        m_dlg->DestroyWindow();
        m_dlg.reset();
        CDBAdapter::DestroyInstance();
        OpenMainWindow();
        EXPECT_EQ(rows(), expected) << "start " << start;
    }
}

TEST_F(MainWindow, Message5030SubCodes)
{
    // 105 with two fields opens nothing.
    m_dlg->SendMessage(WM_VEL_OPENFUNCMSG, 105, reinterpret_cast<LPARAM>(L"FKHGL01|100"));
    EXPECT_TRUE(vel::client::ShownToolTips().empty());
    // 105 with three fields: the module's further functions (FTEST01/02 have style 1).
    ExecSql(L"UPDATE S_Func SET FuncStyle=1 WHERE FuncCode='FTEST01'");
    m_dlg->SendMessage(WM_VEL_OPENFUNCMSG, 105, reinterpret_cast<LPARAM>(L"FKHGL01|100|300"));
    auto* more = static_cast<CMoreFuncDlg*>(m_dlg->MoreFuncPopup());
    ASSERT_TRUE(more && more->IsWindow());
    CRect rc;
    more->GetWindowRect(&rc);
    EXPECT_EQ(CRect(310, 150, 560, 550), rc);
    int row = -1;
    for (int i = 0; i < more->RowCount(); ++i)
        if (more->RowCode(i) == L"FTEST01") row = i;
    ASSERT_NE(-1, row);
    more->OpenRow(row);
    ASSERT_TRUE(m_dlg->TabCtrl().GetCurTab());
    EXPECT_EQ(CString(L"FTEST01"), m_dlg->TabCtrl().GetCurTab()->strFuncCode);
    EXPECT_FALSE(more->IsWindowVisible());
    m_dlg->SendMessage(WM_VEL_CLOSEFUNCTAB, reinterpret_cast<WPARAM>(L"FTEST01"), 0);
    // A module without such functions says so.
    m_dlg->SendMessage(WM_VEL_OPENFUNCMSG, 105, reinterpret_cast<LPARAM>(L"FGYSGL01|100|300"));
    ASSERT_FALSE(vel::client::ShownToolTips().empty());
    EXPECT_EQ(CString(L"暂无更多功能！"), vel::client::ShownToolTips().back());
    // 501 with a function of Status 0 shows the tip with its name.
    m_dlg->SendMessage(WM_VEL_OPENFUNCMSG, 501, reinterpret_cast<LPARAM>(L"FTEST02"));
    EXPECT_EQ(CString(L"[测试二]功能正在紧张开发中..."), vel::client::ShownToolTips().back());
    // 500 opens the code.
    m_dlg->SendMessage(WM_VEL_OPENFUNCMSG, 500, reinterpret_cast<LPARAM>(L"FTEST01"));
    ASSERT_TRUE(m_dlg->TabCtrl().GetCurTab());
    EXPECT_EQ(CString(L"FTEST01"), m_dlg->TabCtrl().GetCurTab()->strFuncCode);
    // 7108 closes it again; 4057 with a module code without functions sends nothing.
    EXPECT_EQ(1, m_dlg->SendMessage(WM_VEL_CLOSEFUNCTAB, reinterpret_cast<WPARAM>(L"FTEST01"), 0));
    EXPECT_TRUE(m_dlg->TabCtrl().Tabs().empty());
    m_dlg->SendMessage(WM_TAB_CLOSEFUNC, reinterpret_cast<WPARAM>(L"NOMODULE"), 0);
    EXPECT_TRUE(m_dlg->TabCtrl().GetHomeItem());
    // Unknown sub-codes do nothing and answer 0.
    EXPECT_EQ(0, m_dlg->SendMessage(WM_VEL_OPENFUNCMSG, 999, 0));
}

// Sub-code 108 starts the template designer program with the template name
// as one argument, and only when the program is there.
TEST_F(MainWindow, Message5030StartsTheTemplateDesigner)
{
    const struct {
        const char* what;
        bool programPresent;
        const wchar_t* name;
    } cases[] = {
        {"a name with a blank", true, L"销售 单"},
        {"a plain name", true, L"销售单"},
        {"a name that is no file name is passed on as it is", true, L"..\\x"},
        {"no program", false, L"销售单"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Path("VelRptDesign"));
        if (c.programPresent) WriteFileBytes(Path("VelRptDesign"), "#!/bin/sh\n");
        ProcessRecorder processes;
        vel::client::ShownToolTips().clear();
        m_dlg->SendMessage(WM_VEL_OPENFUNCMSG, 108, reinterpret_cast<LPARAM>(c.name));
        const auto started = processes.StartedPrograms();
        if (!c.programPresent) {
            EXPECT_TRUE(started.empty());
            ASSERT_FALSE(vel::client::ShownToolTips().empty());
            EXPECT_EQ(CString(L"系统找不到相关的组件，建议重新安装！"), vel::client::ShownToolTips().back());
            continue;
        }
        EXPECT_TRUE(vel::client::ShownToolTips().empty());
        ASSERT_EQ(1u, started.size());
        EXPECT_EQ(Path("VelRptDesign"), started[0].program);
        EXPECT_EQ(std::vector<std::string>{CString(c.name).ToUtf8()}, started[0].args);
    }
}

// The designer, once it ends, is waited for: no dead child of the program
// stays behind in the process table.
TEST_F(MainWindow, TheTemplateDesignerLeavesNoDeadChildWhenItEnds)
{
    WriteFileBytes(Path("VelRptDesign"), "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(Path("VelRptDesign"), std::filesystem::perms::owner_all);
    // Children of this process that ran the designer, alive or dead.
    auto designers = [] {
        int n = 0;
        const std::string me = std::to_string(::getpid());
        for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(e.path() / "stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            const size_t open = line.find('('), close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            std::string state, ppid;
            rest >> state >> ppid;
            if (ppid == me && line.substr(open + 1, close - open - 1) == "VelRptDesign") ++n;
        }
        return n;
    };
    ASSERT_EQ(0, designers());
    vel::client::ShownToolTips().clear();
    m_dlg->SendMessage(WM_VEL_OPENFUNCMSG, 108, reinterpret_cast<LPARAM>(L"销售单"));
    EXPECT_TRUE(vel::client::ShownToolTips().empty());
    EXPECT_TRUE(PumpUntil([&] { return designers() == 0; })) << "the ended designer was not waited for";
}

TEST_F(MainWindow, Message5033ArmsSynchronisationTimersAndGroupsRunOnce)
{
    // A packet written while the window started asks for an upload (5033);
    // begin from quiet timers.
    // A run it started asks for its next timer by a posted message, which
    // is taken before the timers are stopped.
    ASSERT_TRUE(PumpUntilSettled(m_dlg->m_hWnd));
    m_dlg->WaitForThreads();
    Pump();
    for (UINT_PTR id = 1010; id <= 1019; ++id) m_dlg->KillTimer(id);
    m_dlg->m_startedRuns.clear();
    m_dlg->m_bGroupRun1013 = 0;

    EXPECT_EQ(1, m_dlg->SendMessage(WM_VEL_SYNCTIMER, 2, 1015));
    ASSERT_TRUE(PumpUntilSettled(m_dlg->m_hWnd));
    EXPECT_TRUE(m_dlg->m_startedRuns.empty()) << m_dlg->m_startedRuns.front();

    EXPECT_EQ(1, m_dlg->SendMessage(WM_VEL_SYNCTIMER, 1, 1015));
    ASSERT_TRUE(PumpUntil([&] { return !m_dlg->m_startedRuns.empty(); }));
    EXPECT_EQ(std::vector<int>{1015}, m_dlg->m_startedRuns);
    // Run 1015 ends by clearing the group's busy flag: it must be over before
    // the test holds the flag itself.
    m_dlg->WaitForThreads();
    Pump();

    // A group already running starts nothing; its timer keeps firing until the flag clears.
    m_dlg->m_startedRuns.clear();
    m_dlg->m_bGroupRun1013 = 1;
    m_dlg->SendMessage(WM_VEL_SYNCTIMER, 1, 1014);
    ASSERT_TRUE(PumpUntilSettled(m_dlg->m_hWnd));
    EXPECT_TRUE(m_dlg->m_startedRuns.empty());
    m_dlg->m_bGroupRun1013 = 0;
    ASSERT_TRUE(PumpUntil([&] { return !m_dlg->m_startedRuns.empty(); }));
    EXPECT_EQ(std::vector<int>{1014}, m_dlg->m_startedRuns);
    m_dlg->WaitForThreads();
    EXPECT_EQ(0, m_dlg->m_bGroupRun1013.load()) << "the run clears its group's flag";
}

TEST_F(MainWindow, ClosingWaitsForASyncRunThatSetsItsTimer)
{
    // A run that re-arms its timer while the window waits for the workers to
    // end (closing, restoring a backup) must not wait for the window in turn.
    CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"1");
    m_dlg->m_strCloudUser = L"shop@example";
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    std::promise<void> done;
    std::thread watchdog([ended = done.get_future()] {
        if (ended.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            std::fprintf(stderr, "the window and the run wait for each other\n");
            std::_Exit(3);
        }
    });
    m_dlg->m_bGroupRun1013 = 1;
    ASSERT_TRUE(m_dlg->StartThread(1013));
    m_dlg->WaitForThreads();
    done.set_value();
    watchdog.join();
    EXPECT_EQ(0, m_dlg->m_bGroupRun1013.load());
    // The timer request arrives as a message: the upload comes back later.
    Pump();
    CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"0");
}

TEST_F(MainWindow, ProgressTimerShowsTheRunOfDownloadedPackets)
{
    CLoadingDlg* loading = m_dlg->m_pLoadingDlg;
    ASSERT_TRUE(loading);
    struct Case {
        int done, total;
        CString text;
        int pos;
    };
    const Case cases[] = {
        {0, 0, L"", 0},                                  // no total: the pop-up is left alone
        {3, 10, L"正在处理第3条记录（共10条）......", 30},
        {10, 10, L"正在处理第3条记录（共10条）......", 100}, // done: 100, text kept
    };
    for (const Case& c : cases) {
        m_dlg->m_nProgressDone = c.done;
        m_dlg->m_nProgressTotal = c.total;
        m_dlg->SendMessage(WM_TIMER, 1016, 0);
        EXPECT_EQ(c.text, loading->TipText()) << c.done;
        EXPECT_EQ(c.pos, loading->ProgressPos()) << c.done;
    }
}

TEST_F(MainWindow, ShortCutPopUpPlacementAndHideDelay)
{
    CPopupShortCut* pop = m_dlg->PopupShortCut();
    ASSERT_TRUE(pop);
    struct Case {
        int x;
        CRect expected;
    };
    const Case cases[] = {{100, CRect(131, 50, 296, 330)}, {400, CRect(235, 50, 400, 330)}};
    for (const Case& c : cases) {
        pop->ShowAt(280, c.x, 50);
        CRect rc;
        pop->GetWindowRect(&rc);
        EXPECT_EQ(c.expected, rc) << c.x;
        EXPECT_TRUE(pop->IsWindowVisible());
    }
    const auto started = std::chrono::steady_clock::now();
    pop->StartHideTimer();
    Pump(250);
    const bool visible = pop->IsWindowVisible();
    // A busy machine can overrun the pump past the delay; only a pump that
    // stayed well inside it says anything.
    if (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(450))
        EXPECT_TRUE(visible) << "still up before 500 ms";
    EXPECT_TRUE(PumpUntil([&] { return !pop->IsWindowVisible(); }));

    // Many short-cuts wrap whenever the next cell would reach the width.
    const std::vector<CRect> cells = CPopupShortCut::LayoutCells(5, 165);
    const std::vector<CRect> expected = {CRect(5, 15, 80, 90), CRect(85, 15, 160, 90), CRect(5, 102, 80, 177),
                                         CRect(85, 102, 160, 177), CRect(5, 189, 80, 264)};
    EXPECT_EQ(expected, cells);
}

TEST_F(MainWindow, TheShortCutBarHasItsThreeItems)
{
    ASSERT_TRUE(m_dlg->ShortCutBar());
    std::vector<CString> names;
    for (SHORTCUTITEM* i : m_dlg->ShortCutBar()->Items()) names.push_back(i->strName);
    EXPECT_EQ((std::vector<CString>{L"快捷方式", L"联系我们", L"上门服务"}), names);
}

TEST_F(MainWindow, SystemMenuInItsOrder)
{
    std::vector<std::pair<UINT, CString>> items;
    m_answers->Menu([&](HMENU menu, QWidget*) -> UINT {
        wchar_t text[64];
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            text[0] = 0;
            ::GetMenuString(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            items.emplace_back(::GetMenuItemID(menu, i), text);
        }
        return 0;
    });
    m_dlg->SendMessage(WM_COMMAND, IDC_MAIN_SYSMENU, 0);
    const std::vector<std::pair<UINT, CString>> expected = {
        {2014, L"系统设置"}, {2008, L"锁定屏幕"},         {2015, L"欢迎界面..."}, {0, L""},
        {2009, L"打开来电弹屏设备"}, {2001, L"检查升级"}, {2002, L"关于..."},     {0, L""},
        {2012, L"重启Brenmora"}};
    EXPECT_EQ(expected, items);
}

TEST_F(MainWindow, PictureOfTheMainWindow)
{
    CUtil::CreateMemoryMapping(L"_CURUSERNAME", L"管理员");
    m_dlg->Invalidate();
    ASSERT_TRUE(PumpUntilSettled(m_dlg->m_hWnd));
    const std::string png = OutputFolder() + "/main_window.png";
    ASSERT_TRUE(GrabToPng(m_dlg->m_hWnd, png));
    const QImage img = Grab(m_dlg->m_hWnd);
    EXPECT_EQ(880, img.width());
    // The caption says who works.
    EXPECT_NE(-1, m_dlg->CaptionText().Find(L"【管理员】"));
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

TEST_F(MainWindow, WelcomePageFromTheSystemMenuAndItsStartCheckBox)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SHOWWELCOME", L"1");
    CString caption;
    m_answers->Dialog([&](CDialog* d) {
        d->GetWindowText(caption);
        EXPECT_EQ(BST_CHECKED, d->IsDlgButtonChecked(1243));
        // The page fades in once it is placed. Looked for before the click pumps: the fade's
        // ticks are timer ticks, so short pumps see it running before it can end.
        EXPECT_TRUE(PumpUntil([] { return CAlpha::GetCurrent() != nullptr; }, 30000));
        Click(d->GetDlgItem(1243)->m_hWnd);
        // Written at once, the page stays up.
        EXPECT_EQ(CString(L"0"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SHOWWELCOME", L""));
        EXPECT_TRUE(d->IsWindowVisible());
        // Its timer moves it on. Each tick repaints the page, which takes long on a busy machine,
        // so after the timer's first tick the rest are taken here, as the timer takes them.
        EXPECT_TRUE(PumpUntil([] { CAlpha* a = CAlpha::GetCurrent(); return !a || a->GetAlpha() > 0; }, 30000));
        // It frees itself at the end: 22 steps, each one smaller, reach full opacity in 24 ticks.
        for (int tick = 0; tick < 30 && CAlpha::GetCurrent(); ++tick) CAlpha::Tick();
        EXPECT_EQ(nullptr, CAlpha::GetCurrent());
        d->EndDialog(IDCANCEL);
    });
    m_dlg->SendMessage(WM_COMMAND, ID_SYS_WELCOME, 0);
    EXPECT_EQ(CString(L"欢迎使用Brenmora！"), caption);
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// Downloaded packets being applied: the window is disabled under the
// loading pop-up, which timer 1016 keeps telling the progress; at the end
// the window is enabled and the pop-up goes.
// A run that ends while a modal dialog (the login) holds the window disabled
// leaves it disabled: only what the run disabled is enabled again.
TEST_F(MainWindow, ARunEndingBehindAModalDialogLeavesTheWindowDisabled)
{
    CLoadingDlg* loading = m_dlg->m_pLoadingDlg;
    ASSERT_TRUE(loading);
    m_dlg->EnableWindow(FALSE); // as the login's modal loop does
    m_dlg->SendMessage(WM_VEL_SYNCUI, ISyncSink::kApplying, 1);
    m_dlg->SendMessage(WM_VEL_SYNCUI, ISyncSink::kApplying, 0);
    EXPECT_TRUE(PumpUntil([&] { return !loading->IsWindowVisible(); }));
    EXPECT_FALSE(m_dlg->IsWindowEnabled());
    // The login gone, a run disables and enables the window as before.
    m_dlg->EnableWindow(TRUE);
    m_dlg->SendMessage(WM_VEL_SYNCUI, ISyncSink::kApplying, 1);
    EXPECT_FALSE(m_dlg->IsWindowEnabled());
    m_dlg->SendMessage(WM_VEL_SYNCUI, ISyncSink::kApplying, 0);
    EXPECT_TRUE(m_dlg->IsWindowEnabled());
}

// With a password set, the window starts with the packets held for the login.
TEST_F(MainWindow, APasswordHoldsThePacketsUntilTheLogin)
{
    EXPECT_EQ(0, m_dlg->m_bLoginHeld.load());
    ExecSql(L"UPDATE T_User SET PassWord='x'");
    m_dlg->DestroyWindow();
    m_dlg.reset();
    OpenMainWindow();
    EXPECT_EQ(1, m_dlg->m_bLoginHeld.load());
}

TEST_F(MainWindow, PictureWhileDownloadedPacketsAreApplied)
{
    CLoadingDlg* loading = m_dlg->m_pLoadingDlg;
    ASSERT_TRUE(loading);
    m_dlg->SendMessage(WM_VEL_SYNCUI, ISyncSink::kApplying, 1);
    m_dlg->m_nProgressDone = 3;
    m_dlg->m_nProgressTotal = 50;
    m_dlg->SendMessage(WM_TIMER, 1016, 0);
    ASSERT_TRUE(PumpUntilSettled(m_dlg->m_hWnd));
    EXPECT_FALSE(m_dlg->IsWindowEnabled());
    ASSERT_TRUE(loading->IsWindowVisible());
    EXPECT_EQ(CString(L"正在处理第3条记录（共50条）......"), loading->TipText());
    EXPECT_EQ(6, loading->ProgressPos());

    // The pop-up is a window of its own: laid over the main window where it shows.
    QImage shot = Grab(m_dlg->m_hWnd);
    const QImage pop = Grab(loading->m_hWnd);
    CRect main, over;
    m_dlg->GetWindowRect(&main);
    loading->GetWindowRect(&over);
    {
        QPainter painter(&shot);
        painter.drawImage(over.left - main.left, over.top - main.top, pop);
    }
    EXPECT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/main_window_applying.png")));
    // Centred over the main window.
    EXPECT_NEAR(over.CenterPoint().x, main.CenterPoint().x, 2);

    m_dlg->m_nProgressTotal = 0;
    m_dlg->SendMessage(WM_VEL_SYNCUI, ISyncSink::kApplying, 0);
    EXPECT_TRUE(m_dlg->IsWindowEnabled());
    EXPECT_TRUE(PumpUntil([&] { return !loading->IsWindowVisible(); }));
}

} // namespace
} // namespace vel::testing
