// The plug-in's entry: which code opens which window, the window slots, the
// release of a window's object, a host without a window; and the same
// through the library loaded as the main program loads it.
#include "CustTestFixture.h"

#include "CustListDlg.h"
#include "CustQuoteDlg.h"
#include "CustomerMainDlg.h"
#include "DelegateBillDlg.h"
#include "PluginItem.h"

#include <dlfcn.h>

namespace vel::testing {
namespace {

using EntryTest = CustWindowTest;

TEST_F(EntryTest, EachCodeOpensItsWindowOrNothing)
{
    struct Case {
        const wchar_t* code;
        const char* kind; // expected class, or null for no window
        const wchar_t* slot;
    };
    const Case cases[] = {
        {L"", "home", L"FKHGL01"},        {L"FKHGL01", "home", L"FKHGL01"}, {L"FKHGLLB01", "list", L"FKHGLLB01"},
        {L"FKHBJD01", "quote", L"FKHBJD01"}, {L"FDXD01", "delegate", L"FDXD01"}, {L"fkhgl01", nullptr, nullptr},
        {L"FKHGLLB01 ", nullptr, nullptr}, {L"NOSUCH", nullptr, nullptr},
    };
    CVelCustomerApp& app = CVelCustomerApp::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        CPluginItem* item = app.LoadPluginItem(&m_host, c.code);
        if (!c.kind) {
            EXPECT_EQ(nullptr, item);
            continue;
        }
        ASSERT_NE(nullptr, item);
        auto* dlg = dynamic_cast<CCustPluginDlg*>(item);
        ASSERT_NE(nullptr, dlg);
        const std::string kind = c.kind;
        EXPECT_EQ(kind == "home", dynamic_cast<CCustomerMainDlg*>(dlg) != nullptr);
        EXPECT_EQ(kind == "list", dynamic_cast<CCustListDlg*>(dlg) != nullptr);
        EXPECT_EQ(kind == "quote", dynamic_cast<CCustQuoteDlg*>(dlg) != nullptr);
        EXPECT_EQ(kind == "delegate", dynamic_cast<CDelegateBillDlg*>(dlg) != nullptr);
        // The code exactly as passed, the host, the window under the content area.
        EXPECT_EQ(CString(c.code), item->m_strFuncCode);
        EXPECT_EQ(&m_host, item->m_pPluginMain);
        EXPECT_EQ(dlg->GetSafeHwnd(), item->m_hPluginWnd);
        EXPECT_TRUE(::IsWindow(item->m_hPluginWnd));
        EXPECT_EQ(m_content.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
        EXPECT_EQ(dlg, app.GetSlot(c.slot));
    }
    EXPECT_EQ(nullptr, app.GetSlot(L""));
}

// Codes of no row stay silent; the card list and the appointments, the last
// rows to get their windows, open them without a tip.
TEST_F(EntryTest, ACodeOfNoRowStaysSilentAndTheLastBuiltRowsOpenTheirWindows)
{
    CVelCustomerApp& app = CVelCustomerApp::Get();
    EXPECT_EQ(nullptr, app.LoadPluginItem(&m_host, L"NOSUCH"));
    EXPECT_EQ(CString(), ToolTipText());
    for (const wchar_t* code : {L"FKKJL", L"FKHYY"}) {
        CPluginItem* item = app.LoadPluginItem(&m_host, code);
        ASSERT_NE(nullptr, item) << CString(code).ToUtf8();
        EXPECT_TRUE(::IsWindow(item->m_hPluginWnd));
        ::DestroyWindow(item->m_hPluginWnd);
        Pump();
    }
    EXPECT_EQ(CString(), ToolTipText());
}

TEST_F(EntryTest, ASecondWindowTakesTheSlotAndObjectsGoOnlyWithTheirWindows)
{
    CVelCustomerApp& app = CVelCustomerApp::Get();
    CPluginItem* first = app.LoadPluginItem(&m_host, L"FKHGLLB01");
    CPluginItem* second = app.LoadPluginItem(&m_host, L"FKHGLLB01");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(dynamic_cast<CCustPluginDlg*>(second), app.GetSlot(L"FKHGLLB01"));
    EXPECT_EQ(2u, app.LiveObjects());

    // Codes without a slot, and an empty slot, change nothing.
    for (const wchar_t* code : {L"", L"FHYKK", L"FKHBJD01", L"NOSUCH"}) app.RemovePluginItem(code);
    EXPECT_EQ(dynamic_cast<CCustPluginDlg*>(second), app.GetSlot(L"FKHGLLB01"));
    EXPECT_EQ(2u, app.LiveObjects());

    // Released while its window lives: the slot empties, the object stays
    // until the window is gone.
    app.RemovePluginItem(L"FKHGLLB01");
    EXPECT_EQ(nullptr, app.GetSlot(L"FKHGLLB01"));
    EXPECT_EQ(2u, app.LiveObjects());
    EXPECT_TRUE(::IsWindow(second->m_hPluginWnd));
    ::DestroyWindow(second->m_hPluginWnd);
    EXPECT_EQ(1u, app.LiveObjects());
    // The list tells the application itself when it goes.
    ::DestroyWindow(first->m_hPluginWnd);
    EXPECT_EQ(0u, app.LiveObjects());
}

TEST_F(EntryTest, AHostWithoutAWindowGetsAMessageAndNothing)
{
    CRecordingPluginMain windowless;
    m_answers->MessageBox(IDOK);
    EXPECT_EQ(nullptr, CVelCustomerApp::Get().LoadPluginItem(&windowless, L"FKHGLLB01"));
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"LoadPluginItem Error ,PluginMainWnd is NULL"), m_answers->MessageTexts()[0]);
    EXPECT_EQ(0u, CVelCustomerApp::Get().LiveObjects());
}

// The library as the main program loads it, from the program folder.
class LoadedLibraryTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin);
        std::filesystem::create_directories(Path("Plugin"));
        std::filesystem::create_directory_symlink(std::string(bin) + "/Plugin/Vel.Customer", Path("Plugin/Vel.Customer"));
        m_lib = ::dlopen(Path("Plugin/Vel.Customer/VelCustomer.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, m_lib) << ::dlerror();
        m_load = reinterpret_cast<PFN_LOADPLUGINITEM>(::dlsym(m_lib, "LoadPluginItem"));
        m_pre = reinterpret_cast<int (*)(MSG*)>(::dlsym(m_lib, "DllPreTranslateMessage"));
        ASSERT_TRUE(m_load && m_pre);
    }
    void TearDown() override
    {
        for (HWND h : m_windows)
            if (::IsWindow(h)) ::DestroyWindow(h);
        Pump();
        if (m_lib) ::dlclose(m_lib);
        CustWindowTest::TearDown();
    }
    CPluginItem* Load(const wchar_t* code)
    {
        CPluginItem* item = m_load(&m_host, code);
        if (item) m_windows.push_back(item->m_hPluginWnd);
        return item;
    }
    void* m_lib = nullptr;
    PFN_LOADPLUGINITEM m_load = nullptr;
    int (*m_pre)(MSG*) = nullptr;
    std::vector<HWND> m_windows;
};

TEST_F(LoadedLibraryTest, OpensTheCodesOfItsTable)
{
    struct Case {
        const wchar_t* code;
        bool window;
    };
    for (const Case& c : {Case{L"", true}, Case{L"FKHGL01", true}, Case{L"FKHGLLB01", true}, Case{L"fkhgl01", false},
                          Case{L"FHYKK", false}}) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        // FHYKK runs the card issuing dialog modally; it is cancelled.
        if (CString(c.code) == L"FHYKK") m_answers->Dialog(IDCANCEL);
        CPluginItem* item = Load(c.code);
        ASSERT_EQ(c.window, item != nullptr);
        if (!item) continue;
        EXPECT_EQ(CString(c.code), item->m_strFuncCode);
        EXPECT_TRUE(::IsWindow(item->m_hPluginWnd));
        EXPECT_EQ(m_content.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
    }
    // The keyboard cashier unless the touch cashier (with its tiles, 14002) is chosen.
    for (const wchar_t* setting : std::initializer_list<const wchar_t*>{nullptr, L"1", L"0", L"true", L" 1"}) {
        SCOPED_TRACE(setting ? CString(setting).ToUtf8() : std::string("missing"));
        if (setting) CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USETOUCHSCPOS", setting);
        const bool touch = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"USETOUCHSCPOS", L"0") == L"1";
        CPluginItem* item = Load(L"FKHXSD03");
        ASSERT_NE(nullptr, item);
        if (item) {
            EXPECT_EQ(CString(L"FKHXSD03"), item->m_strFuncCode);
            EXPECT_EQ(touch, ::GetDlgItem(item->m_hPluginWnd, 14002) != nullptr);
            ::DestroyWindow(item->m_hPluginWnd);
            Pump();
        }
    }
}

TEST_F(LoadedLibraryTest, KeysOfItsWindowsPassThroughItsPreTranslation)
{
    AddCustomer(L"C1", L"张三", 10, 0, 0, L"", L"", L"zs");
    AddCustomer(L"C2", L"李四", 20, 0, 0, L"", L"", L"ls");
    CPluginItem* item = Load(L"FKHGLLB01");
    ASSERT_NE(nullptr, item);
    CWnd* page = CWnd::FromHandle(item->m_hPluginWnd);
    CWnd* search = page->GetDlgItem(2003);
    CWnd* totals = page->GetDlgItem(2041);
    ASSERT_TRUE(search && totals);
    CString text;
    totals->GetWindowText(text);
    EXPECT_EQ(CString(L"客户总欠款：30.00元，预收客户定金：0.00元"), text);
    search->SetWindowText(L"张");
    MSG msg{};
    msg.hwnd = search->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_RETURN;
    EXPECT_EQ(1, m_pre(&msg));
    totals->GetWindowText(text);
    EXPECT_EQ(CString(L"客户总欠款：10.00元，预收客户定金：0.00元"), text);
    // A key nobody wants goes on to the host.
    msg.wParam = 'A';
    EXPECT_EQ(0, m_pre(&msg));
}

} // namespace
} // namespace vel::testing
