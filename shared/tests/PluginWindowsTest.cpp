// The windows a plug-in made: a page that dies inside its own creation (one
// that refuses to open) is freed once, the slot keeps the page it held, and
// pages closed by the user or by the host leave nothing behind.
#include "UiTest.h"

#include "Dialog.h"
#include "PluginWindows.h"

namespace vel::testing {
namespace {

class CPage;
using Pages = vel::plugin::WindowSet<CPage>;

int g_alive = 0;

class CPage : public CDialog {
public:
    CPage(Pages& set, bool refuse) : CDialog(1), m_set(set), m_refuse(refuse) { ++g_alive; }
    ~CPage() override { --g_alive; }

    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.rect = CRect(0, 0, 200, 100);
        t.inPixels = true;
        t.style = WS_CHILD | WS_VISIBLE;
        return t;
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // As a page without the user's right closes itself before it shows.
        if (m_refuse) DestroyWindow();
        return TRUE;
    }

protected:
    void OnDestroy() override
    {
        CDialog::OnDestroy();
        if (m_set.Get(L"page") == this) m_set.Release(L"page");
    }
    void PostNcDestroy() override
    {
        CDialog::PostNcDestroy();
        m_set.Gone(this);
    }

private:
    Pages& m_set;
    bool m_refuse;
};

class PluginWindowsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_alive = 0;
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr));
    }
    void TearDown() override
    {
        m_host.DestroyWindow();
        UiTest::TearDown();
    }
    CWnd m_host;
};

TEST_F(PluginWindowsTest, APageThatClosesItselfWhileOpeningIsFreedOnceAndTheSlotKeepsWhatItHeld)
{
    Pages set;
    auto* open = new CPage(set, false);
    ASSERT_TRUE(set.Create(open, L"page", &m_host));

    EXPECT_FALSE(set.Create(new CPage(set, true), L"page", &m_host));
    EXPECT_EQ(open, set.Get(L"page"));
    EXPECT_EQ(1u, set.Live());
    EXPECT_EQ(1, g_alive);

    // Refused with nothing in the slot before: the slot stays empty.
    EXPECT_FALSE(set.Create(new CPage(set, true), L"other", &m_host));
    EXPECT_EQ(nullptr, set.Get(L"other"));
    EXPECT_EQ(1, g_alive);

    open->DestroyWindow();
    Pump();
    EXPECT_EQ(nullptr, set.Get(L"page"));
    EXPECT_EQ(0u, set.Live());
    EXPECT_EQ(0, g_alive);
}

TEST_F(PluginWindowsTest, ThePageTheHostReleasesGoesWithItsWindowAndAFreedSlotTakesANewPage)
{
    Pages set;
    auto* first = new CPage(set, false);
    ASSERT_TRUE(set.Create(first, L"page", &m_host));
    // The host forgets the page while its window still stands: the object
    // must outlive the window, which it is part of.
    set.Release(L"page");
    EXPECT_EQ(nullptr, set.Get(L"page"));
    EXPECT_EQ(1, g_alive);
    first->DestroyWindow();
    Pump();
    EXPECT_EQ(0, g_alive);

    auto* second = new CPage(set, false);
    ASSERT_TRUE(set.Create(second, L"page", &m_host));
    EXPECT_EQ(second, set.Get(L"page"));
    second->DestroyWindow();
    Pump();
    EXPECT_EQ(0u, set.Live());
    EXPECT_EQ(0, g_alive);
}

} // namespace
} // namespace vel::testing
