// The plug-in's entry: which code opens which window, the window slots and
// their release, a host without a window; and the library loaded as the
// main program loads it.
#include "AccTestFixture.h"

#include "AccountMainDlg.h"

namespace vel::testing {
namespace {

using EntryTest = AccWindowTest;

TEST_F(EntryTest, EachCodeOpensItsWindowOrNothing)
{
    struct Case {
        const wchar_t* code;
        bool home; // the home page; every other code has no window yet or none at all
    };
    // The accounts list, the card and the records list are not built yet.
    const Case cases[] = {{L"FZHZJ01", true},  {L"", false},        {L"FZHGL01", false}, {L"FXJZH01", false},
                          {L"FSZJL01", false}, {L"fzhzj01", false}, {L"FZHZJ01 ", false}, {L"FKHGL01", false}};
    CVelAccountApp& app = CVelAccountApp::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        CPluginItem* item = app.LoadPluginItem(m_plugMain.get(), c.code);
        if (!c.home) {
            EXPECT_EQ(nullptr, item);
            EXPECT_EQ(nullptr, app.GetSlot(c.code));
            continue;
        }
        ASSERT_NE(nullptr, item);
        auto* dlg = dynamic_cast<CAccountMainDlg*>(item);
        ASSERT_NE(nullptr, dlg);
        EXPECT_EQ(CString(c.code), item->m_strFuncCode);
        EXPECT_EQ(m_plugMain.get(), item->m_pPluginMain);
        EXPECT_EQ(dlg->GetSafeHwnd(), item->m_hPluginWnd);
        EXPECT_EQ(m_host.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
        EXPECT_EQ(dlg, app.GetSlot(c.code));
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
    EXPECT_EQ(nullptr, lib.LoadItem(m_plugMain.get(), L""));
    EXPECT_EQ(nullptr, lib.LoadItem(m_plugMain.get(), L"NOSUCH"));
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
