// The plug-in's entry: which code opens the report centre, a host without a
// window, and the library loaded as the main program loads it.
#include "RptTestFixture.h"

namespace vel::testing {
namespace {

using EntryTest = RptWindowTest;

TEST_F(EntryTest, TheReportCentreOpensForItsCodeAndTheEmptyOneOnly)
{
    struct Case {
        const wchar_t* code;
        bool opens;
    } cases[] = {{L"", true},           {L"FRPTCENTER", true}, {L"frptcenter", false},
                 {L"FKHXSBB01", false}, {L"FZHZJ01", false},   {L"FRPTCENTER ", false}};
    CVelRptCenterApp& app = CVelRptCenterApp::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        CPluginItem* item = app.LoadPluginItem(m_plugMain.get(), c.code);
        if (!c.opens) {
            EXPECT_EQ(nullptr, item);
            continue;
        }
        auto* dlg = dynamic_cast<CRptCenterMainDlg*>(item);
        ASSERT_NE(nullptr, dlg);
        EXPECT_EQ(CString(c.code), item->m_strFuncCode);
        EXPECT_EQ(CString(L"报表中心"), item->m_strCaption);
        EXPECT_EQ(m_plugMain.get(), item->m_pPluginMain);
        EXPECT_EQ(dlg->GetSafeHwnd(), item->m_hPluginWnd);
        EXPECT_EQ(m_host.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
        EXPECT_EQ(dlg, app.MainWnd());
        ::DestroyWindow(item->m_hPluginWnd);
        Pump();
    }
    EXPECT_EQ(0u, app.LiveObjects());
    EXPECT_TRUE(m_answers->MessageTexts().empty());
}

TEST_F(EntryTest, AHostWithoutAWindowGetsAMessageAndNothing)
{
    CRecordingPluginMain windowless(nullptr);
    m_answers->MessageBox(IDOK);
    EXPECT_EQ(nullptr, CVelRptCenterApp::Get().LoadPluginItem(&windowless, L"FRPTCENTER"));
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"LoadPluginItem Error ,PluginMainWnd is NULL"), m_answers->MessageTexts()[0]);
    EXPECT_EQ(0u, CVelRptCenterApp::Get().LiveObjects());
}

// The library as the main program loads it.
TEST_F(EntryTest, TheLoadedLibraryOpensTheReportCentre)
{
    const char* bin = std::getenv("VEL_BIN_DIR");
    ASSERT_NE(nullptr, bin);
    std::filesystem::create_directories(Path("Plugin"));
    std::filesystem::create_directory_symlink(std::string(bin) + "/Plugin/Vel.RptCenter", Path("Plugin/Vel.RptCenter"));
    CLoadedPlugin lib;
    ASSERT_TRUE(lib.Load("Plugin/Vel.RptCenter/VelRptCenter.so"));
    ASSERT_TRUE(lib.HasExports());
    EXPECT_EQ(nullptr, lib.LoadItem(m_plugMain.get(), L"FKHXSBB01"));
    CPluginItem* item = lib.LoadItem(m_plugMain.get(), L"FRPTCENTER");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(CString(L"FRPTCENTER"), item->m_strFuncCode);
    EXPECT_TRUE(::IsWindow(item->m_hPluginWnd));
    EXPECT_EQ(m_host.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
    // The library's own connection lists the modules.
    HWND modules = ::GetDlgItem(item->m_hPluginWnd, CRptCenterMainDlg::IDC_MODULES);
    ASSERT_NE(nullptr, modules);
    // Esc stops at the window; other keys go on to the host.
    MSG msg{};
    msg.hwnd = item->m_hPluginWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_ESCAPE;
    EXPECT_EQ(1, lib.PreTranslate(&msg));
    msg.wParam = 'A';
    EXPECT_EQ(0, lib.PreTranslate(&msg));
    // A report without a page, asked for by the host.
    const CString code(L"FKHXSBB01");
    EXPECT_EQ(0, item->OnHostCommand(112, reinterpret_cast<INT_PTR>(code.GetString()), 0, 0, 0));
    EXPECT_EQ(0, item->OnHostCommand(118, 0, 0, 0, 0));
    ::DestroyWindow(item->m_hPluginWnd);
    Pump();
}

} // namespace
} // namespace vel::testing
