// The plug-in's entry: which code opens which window, the window slots and
// their release, a host without a window; and the library loaded as the
// main program loads it.
#include "AccTestFixture.h"

#include "AccountEditDlg.h"
#include "AccountMainDlg.h"
#include "AccountMgrDlg.h"
#include "RecPayListDlg.h"

#include <functional>
#include <type_traits>

namespace vel::testing {
namespace {

using EntryTest = AccWindowTest;

TEST_F(EntryTest, EachCodeOpensItsWindowOrNothing)
{
    struct Case {
        const wchar_t* code;
        std::function<bool(CPluginItem*)> isWindow; // empty: no window for the code
    };
    auto is = [](auto* sample) {
        using T = std::remove_pointer_t<decltype(sample)>;
        return [](CPluginItem* item) { return dynamic_cast<T*>(item) != nullptr; };
    };
    // The empty code is the accounts list's.
    const Case cases[] = {{L"FZHZJ01", is(static_cast<CAccountMainDlg*>(nullptr))},
                          {L"", is(static_cast<CAccountMgrDlg*>(nullptr))},
                          {L"FZHGL01", is(static_cast<CAccountMgrDlg*>(nullptr))},
                          {L"FXJZH01", is(static_cast<CAccountEditDlg*>(nullptr))},
                          {L"FSZJL01", is(static_cast<CRecPayListDlg*>(nullptr))},
                          {L"fzhzj01", {}},
                          {L"FZHZJ01 ", {}},
                          {L"FKHGL01", {}}};
    CVelAccountApp& app = CVelAccountApp::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        CPluginItem* item = app.LoadPluginItem(m_plugMain.get(), c.code);
        if (!c.isWindow) {
            EXPECT_EQ(nullptr, item);
            EXPECT_EQ(nullptr, app.GetSlot(c.code));
            continue;
        }
        ASSERT_NE(nullptr, item);
        EXPECT_TRUE(c.isWindow(item));
        EXPECT_EQ(CString(c.code), item->m_strFuncCode);
        EXPECT_EQ(m_plugMain.get(), item->m_pPluginMain);
        EXPECT_EQ(m_host.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
        EXPECT_EQ(dynamic_cast<CAccPluginDlg*>(item), app.GetSlot(c.code));
        EXPECT_EQ(dynamic_cast<CAccPluginDlg*>(item)->GetSafeHwnd(), item->m_hPluginWnd);
        ::DestroyWindow(item->m_hPluginWnd);
        Pump();
        EXPECT_EQ(nullptr, app.GetSlot(c.code));
    }
    EXPECT_EQ(0u, m_answers->MessageTexts().size());
}

TEST_F(EntryTest, ClosedWindowsLeaveTheirSlotAndTheNextOpenIsFresh)
{
    CVelAccountApp& app = CVelAccountApp::Get();
    CPluginItem* first = app.LoadPluginItem(m_plugMain.get(), L"FZHZJ01");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1u, app.LiveObjects());
    // Codes without a slot or with an empty one change nothing.
    for (const wchar_t* code : {L"", L"FSZJL01", L"NOSUCH"}) app.ReleasePluginItem(code);
    EXPECT_EQ(dynamic_cast<CAccPluginDlg*>(first), app.GetSlot(L"FZHZJ01"));
    // Any command, also 118 (may it close), is answered 0.
    for (int cmd : {100, 101, 105, 110, 117, 118, 119, 120})
        EXPECT_EQ(0, first->OnHostCommand(cmd, 0, 0, 0, 0)) << cmd;
    ::DestroyWindow(first->m_hPluginWnd);
    Pump();
    EXPECT_EQ(0u, app.LiveObjects());
    EXPECT_EQ(nullptr, app.GetSlot(L"FZHZJ01"));
    // Released while its window lives: the object stays until the window goes.
    CPluginItem* second = app.LoadPluginItem(m_plugMain.get(), L"FZHZJ01");
    ASSERT_NE(nullptr, second);
    app.ReleasePluginItem(L"FZHZJ01");
    EXPECT_EQ(nullptr, app.GetSlot(L"FZHZJ01"));
    EXPECT_EQ(1u, app.LiveObjects());
    ::DestroyWindow(second->m_hPluginWnd);
    EXPECT_EQ(0u, app.LiveObjects());
}

TEST_F(EntryTest, AHostWithoutAWindowGetsAMessageAndNothing)
{
    CRecordingPluginMain windowless(nullptr);
    m_answers->MessageBox(IDOK);
    EXPECT_EQ(nullptr, CVelAccountApp::Get().LoadPluginItem(&windowless, L"FZHZJ01"));
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"LoadPluginItem Error ,PluginMainWnd is NULL"), m_answers->MessageTexts()[0]);
    EXPECT_EQ(0u, CVelAccountApp::Get().LiveObjects());
}

// The library as the main program loads it.
TEST_F(EntryTest, TheLoadedLibraryOpensTheHomePageAndPassesItsKeys)
{
    Exec(L"DELETE FROM S_Func WHERE ParentCode='FZHZJ01'");
    Exec(L"INSERT INTO S_Func(FuncName,FuncCode,AppDllCode,FuncType,FuncStyle,ParentCode,BigIco,Status,SortID) "
         L"VALUES ('资金账户','FZHGL01','VELACCOUNT',2,2,'FZHZJ01','',1,1)");
    const char* bin = std::getenv("VEL_BIN_DIR");
    ASSERT_NE(nullptr, bin);
    std::filesystem::create_directories(Path("Plugin"));
    std::filesystem::create_directory_symlink(std::string(bin) + "/Plugin/Vel.Account", Path("Plugin/Vel.Account"));
    CLoadedPlugin lib;
    ASSERT_TRUE(lib.Load("Plugin/Vel.Account/VelAccount.so"));
    ASSERT_TRUE(lib.HasExports());
    EXPECT_EQ(nullptr, lib.LoadItem(m_plugMain.get(), L"NOSUCH"));
    // The three windows of the accounts and records open from the library too.
    for (const wchar_t* code : {L"FZHGL01", L"FXJZH01", L"FSZJL01"}) {
        CPluginItem* page = lib.LoadItem(m_plugMain.get(), code);
        ASSERT_NE(nullptr, page) << CString(code).ToUtf8();
        EXPECT_EQ(CString(code), page->m_strFuncCode);
        EXPECT_TRUE(::IsWindow(page->m_hPluginWnd));
        EXPECT_EQ(0, page->OnHostCommand(105, 0, 0, 0, 0));
        ::DestroyWindow(page->m_hPluginWnd);
        Pump();
    }
    CPluginItem* item = lib.LoadItem(m_plugMain.get(), L"FZHZJ01");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(CString(L"FZHZJ01"), item->m_strFuncCode);
    EXPECT_TRUE(::IsWindow(item->m_hPluginWnd));
    EXPECT_EQ(m_host.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
    // Enter and Esc stop at the page; other keys go on to the host.
    MSG msg{};
    msg.hwnd = item->m_hPluginWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_ESCAPE;
    EXPECT_EQ(1, lib.PreTranslate(&msg));
    msg.wParam = 'A';
    EXPECT_EQ(0, lib.PreTranslate(&msg));
    ::DestroyWindow(item->m_hPluginWnd);
    Pump();
}

} // namespace
} // namespace vel::testing
