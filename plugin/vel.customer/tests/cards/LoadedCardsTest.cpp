// The two customer cards through the library as the main program loads it.
#include "CardTestFixture.h"

#include "PluginItem.h"

#include <dlfcn.h>

namespace vel::testing {
namespace {

// Loads the built plug-in with dlopen from a linked folder and creates two cards through its
// exported entry point, one after the other. Both take command 101 for the same customer, must
// show the name, and then save a changed address to the shared database row. The library stays
// loaded until both windows are destroyed, since their code lives in it.
TEST_F(CardWindowTest, BothCardsOpenThroughTheLoadedLibraryAndTakeCommand101)
{
    const char* bin = std::getenv("VEL_BIN_DIR");
    ASSERT_NE(nullptr, bin);
    std::filesystem::create_directories(Path("Plugin"));
    std::filesystem::create_directory_symlink(std::string(bin) + "/Plugin/Vel.Customer", Path("Plugin/Vel.Customer"));
    // RTLD_NOW makes an unresolved function fail here with dlerror's text instead of at a later
    // call.
    void* lib = ::dlopen(Path("Plugin/Vel.Customer/VelCustomer.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, lib) << ::dlerror();
    auto load = reinterpret_cast<PFN_LOADPLUGINITEM>(::dlsym(lib, "LoadPluginItem"));
    ASSERT_NE(nullptr, load);
    AddCustomer(L"C7", L"钱八", 0, 0, 0, L"", L"777");
    struct Case {
        const wchar_t* code;
        UINT addrEdit;
    };
    for (const Case& c : {Case{L"FKHGLXZ01", 2020}, Case{L"FKHGLXZ02", 2020}}) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        CPluginItem* item = load(&m_host, c.code);
        ASSERT_NE(nullptr, item);
        const HWND card = item->m_hPluginWnd;
        ASSERT_TRUE(::IsWindow(card));
        EXPECT_EQ(m_content.GetSafeHwnd(), ::GetParent(card));
        item->OnHostCommand(101, reinterpret_cast<INT_PTR>(c.code), reinterpret_cast<INT_PTR>(L"Modify"),
                            reinterpret_cast<INT_PTR>(L"钱八"), reinterpret_cast<INT_PTR>(L""));
        wchar_t text[64] = {};
        ::GetWindowText(::GetDlgItem(card, 2003), text, 64);
        EXPECT_EQ(std::wstring(L"钱八"), text);
        // A change saved through the card's save command.
        const std::wstring addr = std::wstring(L"地址") + c.code;
        ::SetWindowText(::GetDlgItem(card, c.addrEdit), addr.c_str());
        ::SendMessage(card, 0x2279, 911, 0);
        // The address ends in the card's code, so the second card cannot pass on the value the
        // first one saved.
        EXPECT_EQ(CString(addr.c_str()), Scalar(L"SELECT Addr FROM T_Customer WHERE CustCode='C7'"));
        // Still one row: the save updated the customer and did not insert another.
        EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer"));
        ::DestroyWindow(card);
        Pump();
    }
    ::dlclose(lib);
}

} // namespace
} // namespace vel::testing
