// The main window over the program folder's own plug-ins, as a shop starts
// it: the customer module's page shows in the content area, and the window
// and the page lay out without one control over another.
#include "ShellFixture.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "VelMainBLL.h"

#include <filesystem>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

class RealPluginsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin) << "VEL_BIN_DIR names the program folder of the build";
        for (const auto& e : fs::directory_iterator(std::string(bin) + "/Plugin"))
            if (!fs::exists(Path("Plugin") + "/" + e.path().filename().string()))
                fs::create_directory_symlink(e.path(), Path("Plugin") + "/" + e.path().filename().string());
        if (fs::exists(std::string(bin) + "/Report")) fs::create_directory_symlink(std::string(bin) + "/Report", Path("Report"));
        CDBAdapter* db = CDBAdapter::GetInstance();
        CDBStartupHooks hooks;
        hooks.runRepairs = [] { CVelMainBLL::RunDataRepairs(); };
        db->StartUpDatabase(hooks);
        CDBAdapter::DestroyInstance();
    }
};

// A visible window of the content area whose class is the named plug-in page.
HWND ContentPage(CVelMainDlg* main, const char* className = "CCustomerMainDlg")
{
    struct Search {
        const char* name;
        HWND found = nullptr;
    } search{className};
    ::EnumChildWindows(main->m_hWnd, [](HWND h, LPARAM lp) {
        auto* s = reinterpret_cast<Search*>(lp);
        const CWnd* w = CWnd::FromHandlePermanent(h);
        if (w && ::IsWindowVisible(h) && std::string(typeid(*w).name()).find(s->name) != std::string::npos) {
            s->found = h;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(RealPluginsTest, TheCustomerPageShowsInTheMainWindowAndNothingOverlaps)
{
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    HWND page = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (page = ContentPage(main)) != nullptr; }))
        << "the customer module's page never showed";
    ASSERT_TRUE(PumpUntilSettled(page));
    RECT r{};
    main->GetWindowRect(&r);
    EXPECT_GE(r.right - r.left, 880);
    EXPECT_GE(r.bottom - r.top, 620);
    for (const std::string& line : OverlappingControls(main->m_hWnd)) ADD_FAILURE() << line;
    EXPECT_TRUE(GrabToPng(main->m_hWnd, OutputFolder() + "/docs/main_window.png"));
}

TEST_F(RealPluginsTest, TheFeedbackButtonOpensTheFeedbackForm)
{
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(PumpUntil([&] { return ContentPage(main) != nullptr; }, 20000)) << "the main window never settled";
    CWnd* button = main->GetDlgItem(IDC_MAIN_FEEDBACK);
    ASSERT_NE(nullptr, button);
    Click(button->GetSafeHwnd());
    HWND form = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (form = ContentPage(main, "CFeedBackDlg")) != nullptr; }, 20000))
        << "the feedback form never showed";
    // Its opinion, contact and submit controls are there.
    for (int id : {1000, 1001, 1005}) EXPECT_NE(nullptr, ::GetDlgItem(form, id)) << id;
}

} // namespace
} // namespace vel::testing
