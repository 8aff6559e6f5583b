// The main window as host of the test plug-in: opening, commands, closing,
// freeing, keys.
#include "ShellFixture.h"

#include "MoreFuncDlg.h"
#include "ShellUi.h"
#include "Util.h"

#include <dlfcn.h>
#include <filesystem>

namespace vel::testing {
namespace {

// Runs the main window with a test plug-in and checks which items it creates, which commands reach
// them and when they are destroyed. Opening a function by its code creates an item in PluginItems
// and a page in the tab control; commands then go from the window to the items. Both sides meet in
// m_state: the plug-in records there what happened to it, and the tests set there how it shall
// answer. As the window opens in SetUp, the home page's item already exists and has left entries
// in m_state when a test body begins.
class PluginHost : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
        OpenMainWindow();
    }
    // Counts creations since the start, including items destroyed since, so a closed and reopened
    // page counts twice.
    size_t Created(const std::wstring& code) const
    {
        return static_cast<size_t>(std::count(m_state.created.begin(), m_state.created.end(), code));
    }
    // One entry per delivery, in the order of delivery; the comparisons below check both.
    std::vector<std::wstring> ReceiversOf(int cmd) const
    {
        std::vector<std::wstring> out;
        for (const auto& c : m_state.commands)
            if (c.cmd == cmd) out.push_back(c.code);
        return out;
    }
    void SendCommand(int cmd, const wchar_t* p1, INT_PTR p2 = 0, INT_PTR p3 = 0, INT_PTR p4 = 0)
    {
        // Earlier commands, such as those from opening pages, are dropped first, so ReceiversOf
        // afterwards speaks of this command alone.
        m_state.commands.clear();
        m_dlg->OnPluginCommand(cmd, reinterpret_cast<INT_PTR>(p1), p2, p3, p4);
    }
};

TEST_F(PluginHost, OpensTheHomePageAtStartAndAFunctionOnce)
{
    EXPECT_EQ(1u, Created(L"FKHGL01"));
    ASSERT_TRUE(m_dlg->TabCtrl().GetHomeItem());
    EXPECT_EQ(CString(L"客户"), m_dlg->TabCtrl().GetHomeItem()->strCaption);

    ASSERT_TRUE(m_dlg->OpenFunction(L"FTEST01", 1));
    // The second opening succeeds too, but shows the existing page instead of creating another.
    ASSERT_TRUE(m_dlg->OpenFunction(L"FTEST01", 1));
    EXPECT_EQ(1u, Created(L"FTEST01"));
    // The home page is kept apart from Tabs: one tab here, but two plug-in items.
    ASSERT_EQ(1u, m_dlg->TabCtrl().Tabs().size());
    EXPECT_EQ(m_dlg->TabCtrl().Tabs()[0], m_dlg->TabCtrl().GetCurTab());
    EXPECT_EQ(2u, m_dlg->PluginItems().size());
    // 102 once per item, with the cloud-account record.
    EXPECT_EQ((std::vector<std::wstring>{L"FKHGL01", L"FTEST01"}), ReceiversOf(102));
    for (const auto& c : m_state.commands)
        if (c.cmd == 102) EXPECT_NE(0, c.p1);
}

TEST_F(PluginHost, RefusesWhatCannotOpen)
{
    // Status 0: a tool tip and no page.
    EXPECT_FALSE(m_dlg->OpenFunction(L"FTEST02", 1));
    ASSERT_FALSE(vel::client::ShownToolTips().empty());
    EXPECT_EQ(CString(L"[测试二]功能正在开发中..."), vel::client::ShownToolTips().back());
    EXPECT_EQ(0u, Created(L"FTEST02"));

    // A code with no record and no built-in page opens nothing and says so.
    EXPECT_FALSE(m_dlg->OpenFunction(L"NOSUCHCODE", 1));
    EXPECT_TRUE(m_dlg->TabCtrl().Tabs().empty());
    ASSERT_FALSE(vel::client::ShownToolTips().empty());
    EXPECT_EQ(CString(L"[NOSUCHCODE]功能正在开发中..."), vel::client::ShownToolTips().back());

    // A missing library file: the warning, no load.
    std::filesystem::remove(Path("Plugin/Vel.Test"));
    Answer(1);
    // The library file is looked for when a function is opened, so removing it after the start is
    // enough to be refused.
    EXPECT_FALSE(m_dlg->OpenFunction(L"FTEST01", 1));
    ASSERT_EQ(1u, m_boxTexts.size());
    EXPECT_EQ(CString(L"调用的插件不存在或者没有安装！"), m_boxTexts[0]);
    EXPECT_EQ(0u, Created(L"FTEST01"));
    // Mode 0 only checks.
    EXPECT_FALSE(m_dlg->OpenFunction(L"FTEST02", 0));
}

TEST_F(PluginHost, CommandsReachTheItemsTheyName)
{
    ASSERT_TRUE(m_dlg->OpenFunction(L"FTEST01", 1));
    struct Case {
        int cmd;
        const wchar_t* p1;
        INT_PTR p2;
        std::vector<std::wstring> receivers;
    };
    // For 105 the text is a lower bound, not a name: FTEST01 sorts after FKHGL01 and is reached
    // with it, while FZZZ sorts after both and reaches none. For 110 and 101 the text names a
    // single item. 121 takes a number in the same argument, hence the casts.
    const Case cases[] = {
        {105, nullptr, 0, {L"FKHGL01", L"FTEST01"}},
        {105, L"FKHGL01", 0, {L"FKHGL01", L"FTEST01"}}, // and every code sorting after it
        {105, L"FTEST01", 0, {L"FTEST01"}},
        {105, L"FZZZ", 0, {}},
        {117, nullptr, 0, {L"FKHGL01", L"FTEST01"}},
        {119, nullptr, 0, {L"FKHGL01", L"FTEST01"}},
        {121, reinterpret_cast<const wchar_t*>(0), 0, {L"FKHGL01", L"FTEST01"}},
        {121, reinterpret_cast<const wchar_t*>(40), 0, {}}, // only the product list, which is not open
        {110, L"FTEST01", 7, {L"FTEST01"}},
        {101, L"FTEST01", 0, {L"FTEST01"}},
    };
    for (const Case& c : cases) {
        SendCommand(c.cmd, c.p1, c.p2, 3, 4);
        EXPECT_EQ(c.receivers, ReceiversOf(c.cmd)) << "command " << c.cmd;
    }
    // 110 reaches the item as (110, p3, p2, p3, p4).
    SendCommand(110, L"FTEST01", 7, 3, 4);
    ASSERT_EQ(1u, m_state.commands.size());
    // The name in p1 has done its work once the item is found, so the item gets p3 in its place.
    EXPECT_EQ(3, m_state.commands[0].p1);
    EXPECT_EQ(7, m_state.commands[0].p2);

    // 114 asks for one copy when none is named.
    std::vector<std::tuple<int, CString, int>> prints;
    // Takes the place of the print dialog, so that nothing opens and the arguments are recorded.
    // It refers to the local vector above and must therefore be removed before the test ends.
    CVelMainDlg::PrintDialog() = [&](CVelMainDlg*, int mode, CString name, int copies) { prints.emplace_back(mode, name, copies); };
    SendCommand(114, L"销售单", 0);
    SendCommand(114, L"销售单", 3);
    SendCommand(123, L"销售单", 0);
    m_dlg->SendMessage(WM_VEL_PRINTSET, 5, 0);
    m_dlg->SendMessage(WM_VEL_OPENFUNCMSG, 110, reinterpret_cast<LPARAM>(L"对账单"));
    CVelMainDlg::PrintDialog() = nullptr;
    // The mode tells the ways in apart: 0 for command 114, 2 for 123, 3 for WM_VEL_PRINTSET and 1
    // for the message with 110. Only 114 turns zero copies into one; 123 passes the 0 on.
    const std::vector<std::tuple<int, CString, int>> expected = {
        {0, L"销售单", 1}, {0, L"销售单", 3}, {2, L"销售单", 0}, {3, L"", 0}, {1, L"对账单", 1}};
    EXPECT_EQ(expected, prints);
}

TEST_F(PluginHost, ClosingAPageAsksItsItem)
{
    ASSERT_TRUE(m_dlg->OpenFunction(L"FTEST01", 1));
    // The handle is fetched now because the item is gone from PluginItems after the close, and
    // there would be nothing left to ask.
    const HWND page = m_dlg->PluginItems().at(L"FTEST01")->m_hPluginWnd;
    // While the item refuses command 118, tab, window and item must all stay.
    m_state.refuse118 = 1;
    m_dlg->TabCtrl().SendMessage(WM_TAB_CLOSEFUNC, reinterpret_cast<WPARAM>(L"FTEST01"), 0);
    EXPECT_EQ(1u, m_dlg->TabCtrl().Tabs().size());
    EXPECT_TRUE(::IsWindow(page));
    EXPECT_EQ(1u, m_dlg->PluginItems().count(L"FTEST01"));

    m_state.refuse118 = 0;
    m_dlg->TabCtrl().SendMessage(WM_TAB_CLOSEFUNC, reinterpret_cast<WPARAM>(L"FTEST01"), 0);
    EXPECT_TRUE(m_dlg->TabCtrl().Tabs().empty());
    EXPECT_FALSE(::IsWindow(page));
    EXPECT_EQ(0u, m_dlg->PluginItems().count(L"FTEST01"));
    EXPECT_EQ((std::vector<std::wstring>{L"FTEST01"}), m_state.destroyed);
    // One question per attempt: the refused close and the granted one both reached the item.
    EXPECT_EQ((std::vector<std::wstring>{L"FTEST01", L"FTEST01"}), ReceiversOf(118));
}

TEST_F(PluginHost, TheHomePageGoesOnlyWhenItsItemLetsIt)
{
    ASSERT_TRUE(m_dlg->TabCtrl().GetHomeItem());
    const HWND home = m_dlg->PluginItems().at(L"FKHGL01")->m_hPluginWnd;
    m_state.refuse118 = 1;
    m_dlg->TabCtrl().SendMessage(WM_TAB_CLOSEFUNC, reinterpret_cast<WPARAM>(L"FKHGL01"), 0);
    EXPECT_TRUE(m_dlg->TabCtrl().GetHomeItem());
    EXPECT_TRUE(::IsWindow(home));
    EXPECT_EQ(1u, m_dlg->PluginItems().count(L"FKHGL01"));

    m_state.refuse118 = 0;
    m_dlg->TabCtrl().SendMessage(WM_TAB_CLOSEFUNC, reinterpret_cast<WPARAM>(L"FKHGL01"), 0);
    // The home page closes by the same message and the same question as any tab, but empties the
    // home slot instead of Tabs.
    EXPECT_FALSE(m_dlg->TabCtrl().GetHomeItem());
    EXPECT_FALSE(::IsWindow(home));
    EXPECT_EQ(0u, m_dlg->PluginItems().count(L"FKHGL01"));
    // Opened again for the next operator.
    ASSERT_TRUE(m_dlg->OpenFunction(L"FKHGL01", 1));
    EXPECT_EQ(2u, Created(L"FKHGL01"));
}

TEST_F(PluginHost, FreeingAllDestroysWithoutAskingAndUnloadsOnce)
{
    ASSERT_TRUE(m_dlg->OpenFunction(L"FTEST01", 1));
    // The item would refuse if asked, so its removal below shows that freeing does not depend on
    // its consent.
    m_state.refuse118 = 1;
    m_state.commands.clear();
    m_dlg->FreeAllPluginItem();
    EXPECT_TRUE(ReceiversOf(118).empty());
    std::vector<std::wstring> destroyed = m_state.destroyed;
    // Sorted because the order of destruction is not part of what is checked.
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ((std::vector<std::wstring>{L"FKHGL01", L"FTEST01"}), destroyed);
    EXPECT_TRUE(m_dlg->PluginItems().empty());
    EXPECT_TRUE(m_dlg->PluginDlls().empty());
    // Both items share one library, so two destroyed items go with a single unload.
    EXPECT_EQ(1, m_state.unloads);
    EXPECT_TRUE(m_dlg->TabCtrl().Tabs().empty());
    EXPECT_FALSE(m_dlg->TabCtrl().GetHomeItem());
}

TEST_F(PluginHost, KeysGoToTheCurrentPagesPluginFirst)
{
    ASSERT_TRUE(m_dlg->OpenFunction(L"FTEST01", 1));
    // VK_F1 + 8 is F9, the one key the plug-in takes.
    m_state.consumeKey = VK_F1 + 8;
    struct Case {
        UINT key;
        BOOL translated;
        bool consumedByPlugin;
    };
    // Escape and F9 both give TRUE, but for different reasons: F9 is taken by the plug-in, Escape
    // by the window itself. Return is taken by neither and goes on to normal handling.
    const Case cases[] = {
        {VK_F1 + 8, TRUE, true},
        {VK_ESCAPE, TRUE, false},
        {VK_RETURN, FALSE, false},
    };
    for (const Case& c : cases) {
        m_state.keys.clear();
        MSG msg{m_dlg->m_hWnd, WM_KEYDOWN, c.key, 0, 0, POINT{0, 0}};
        EXPECT_EQ(c.translated, m_dlg->PreTranslateMessage(&msg)) << c.key;
        EXPECT_EQ(c.consumedByPlugin, !m_state.keys.empty()) << c.key;
    }
}

// Whatever the way in, a function whose privilege the operator lacks does
// not open: a module button, a tile's or 更多's command 100, the commands
// 101 and 122 of another page, the 更多 list, a report link (112).
TEST_F(PluginHost, EveryWayInAsksTheFunctionsPrivilege)
{
    // The report centre is moved to the test library so that its item records the 112 commands it
    // gets.
    ExecSql(L"UPDATE S_Func SET AppDllCode='VELTEST' WHERE FuncCode='FRPTCENTER'");
    ExecSql(L"INSERT INTO S_Func (FuncName,FuncCode,AppDllCode,PrivCode,FuncType,FuncStyle,ParentCode,Status,SortID) "
            L"VALUES ('测试三','FTEST03','VELTEST','0102',2,1,'FKHGL01',1,9003),"
            L"('测试四','FTEST04','VELTEST','0202',2,1,'FKHGL01',1,9004),"
            L"('测试五','FTEST05','VELTEST','0112',2,1,'FKHGL01',1,9005),"
            L"('测试六','FTEST06','VELTEST','0406',2,1,'FKHGL01',1,9006),"
            L"('报表一','FTESTR1','VELTEST','0107',3,2,'FKHGL01',1,9007),"
            L"('报表二','FTESTR2','VELTEST','0404',3,2,'FKHGL01',1,9008)");
    // Holding 01 opens FTEST05 (0112) but not FTEST03 (0102): 0102 is in the catalogue and must be
    // held itself, while 0112 is not and falls back to its module 01.
    struct Case {
        const wchar_t* held; // the clerk's codes, comma-separated; "*" the administrator
        const wchar_t* func;
        const char* path;
        bool opened;
    } cases[] = {
        {L"*", L"FTEST04", "open", true},
        {L"01,0102", L"FTEST03", "open", true},
        {L"01", L"FTEST03", "open", false},
        {L"01", L"FTEST03", "100", false},
        {L"01,0102", L"FTEST03", "100", true},
        {L"01,0202", L"FTEST04", "101", true},
        {L"01,0102", L"FTEST04", "101", false},
        {L"01", L"FTEST04", "122", false},
        {L"01,0102", L"FTEST03", "more", true},
        {L"01", L"FTEST03", "more", false},
        {L"01", L"FTEST05", "open", true}, // a code the catalogue lacks: its module guards it
        {L"02", L"FTEST05", "open", false},
        {L"01", L"FTEST06", "100", false}, // 0406 falls under 04
        {L"01,04", L"FTEST06", "100", true},
        {L"01,0107", L"FTESTR1", "112", true},
        {L"01", L"FTESTR1", "112", false},
        {L"01,0107", L"FTESTR2", "112", false},
        {L"*", L"FTESTR2", "112", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << CString(c.held).ToUtf8() << " " << CString(c.func).ToUtf8() << " " << c.path);
        const bool admin = CString(c.held) == L"*";
        // User 7 starts each case without rights, so no code from the case before can open
        // anything.
        ExecSql(L"DELETE FROM T_User_Privilege WHERE UserID=7");
        // The administrator gets no rows at all; _ISADMIN alone must open everything.
        CString held(admin ? L"" : c.held);
        int pos = 0;
        // Tokenize gives an empty text at the end, which stops the loop: "01,0102" inserts two
        // rows, the empty text none.
        for (CString code = held.Tokenize(L",", pos); !code.IsEmpty(); code = held.Tokenize(L",", pos))
            ExecSql(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (7,'" + code + L"')");
        CUtil::CreateMemoryMapping(L"_CURLOGIN", admin ? L"1" : L"7");
        CUtil::CreateMemoryMapping(L"_ISADMIN", admin ? L"1" : L"0");
        // Must follow the changes to rights and login, so that the window works with those of this
        // case.
        m_dlg->RefreshFuncMenu(FALSE);
        // A page left open by the case before would otherwise be found below and counted as
        // opened.
        m_dlg->SendMessage(WM_VEL_CLOSEFUNCTAB, reinterpret_cast<WPARAM>(c.func), 0);
        ASSERT_EQ(nullptr, m_dlg->TabCtrl().GetTabPage(c.func));
        m_state.commands.clear();
        // Emptied so that the refusal text checked at the end can only come from this case.
        vel::client::ShownToolTips().clear();
        const std::string path = c.path;
        bool opened = false;
        if (path == "open") {
            opened = m_dlg->OpenFunction(c.func, 1) && m_dlg->TabCtrl().GetTabPage(c.func);
        } else if (path == "100" || path == "101" || path == "122") {
            // The path is itself the command number, so "101" sends command 101.
            SendCommand(std::stoi(path), c.func);
            opened = m_dlg->TabCtrl().GetTabPage(c.func) != nullptr;
            // 101 and 122 are also handed to the opened page, so the item must receive them
            // exactly when the page opens.
            if (path != "100") EXPECT_EQ(opened, !ReceiversOf(std::stoi(path)).empty()) << "the command reaches it";
        } else if (path == "more") {
            // FKHGL01 is the ParentCode of the functions inserted above, so its list is where they
            // should appear.
            m_dlg->SendMessage(WM_VEL_OPENFUNCMSG, 105, reinterpret_cast<LPARAM>(L"FKHGL01|100|300"));
            auto* more = static_cast<CMoreFuncDlg*>(m_dlg->MoreFuncPopup());
            int row = -1;
            // The guard on the pop-up leaves row at -1 when no list came up, which counts as not
            // offered.
            for (int i = 0; more && more->IsWindow() && i < more->RowCount(); ++i)
                if (more->RowCode(i) == c.func) row = i;
            EXPECT_EQ(c.opened, row >= 0) << "offered in 更多";
            if (row >= 0) more->OpenRow(row);
            opened = m_dlg->TabCtrl().GetTabPage(c.func) != nullptr;
        } else if (path == "112") {
            SendCommand(112, c.func);
            // A report gets no tab of its own here: it counts as opened when the report centre,
            // and no other item, receives the command.
            opened = ReceiversOf(112) == std::vector<std::wstring>{L"FRPTCENTER"};
        }
        EXPECT_EQ(c.opened, opened);
        // In the 更多 list a forbidden function is simply missing, so there is no attempt to refuse
        // and no tool tip to expect.
        if (!c.opened && path != "more") {
            ASSERT_FALSE(vel::client::ShownToolTips().empty());
            EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), vel::client::ShownToolTips().back());
        }
    }
    // The login lies in named mappings outside the window, so the administrator is put back after
    // the last case.
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
}

} // namespace
} // namespace vel::testing
