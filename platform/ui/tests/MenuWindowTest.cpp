// Open pop-up menus as "#32768" windows that a thread hook can find and
// skin, and the arrow-key groups of a dialog's controls.
#include "UiTest.h"
#include "UiQt.h"

#include <QImage>
#include <QWidget>

using namespace vel::testing;

namespace {

// The two colours differ in each channel and are compared exactly later, so a pixel read from the
// picture tells background from frame.
constexpr COLORREF kSkin = RGB(30, 140, 200);
constexpr COLORREF kFrame = RGB(250, 0, 120);

// A skin in the manner of the original's menu manager: its hook takes over
// every menu window it sees created.
struct Skin {
    // Hook and window procedures are plain callbacks without a user pointer, so what they share is
    // static and outlives a test; SetUp empties the two lists.
    static inline std::vector<HWND> created;
    static inline std::vector<UINT> seen;
    // One slot, overwritten with each menu window skinned, so it serves one open menu at a time.
    static inline WNDPROC previous = nullptr;
    static inline HHOOK hook = nullptr;

    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
    {
        seen.push_back(msg);
        switch (msg) {
        // The left, top, right and bottom edges move in by 2, so a 100x60 window keeps a 96x56
        // client area. The cast holds for both forms of the message, since NCCALCSIZE_PARAMS
        // begins with the same rectangle.
        case WM_NCCALCSIZE: {
            auto* r = reinterpret_cast<RECT*>(lp);
            r->left += 2;
            r->top += 2;
            r->right -= 2;
            r->bottom -= 2;
            return 0;
        }
        case WM_ERASEBKGND: {
            RECT rc{};
            GetClientRect(h, &rc);
            CDC::FromHandle(reinterpret_cast<HDC>(wp))->FillSolidRect(&rc, kSkin);
            return 1;
        }
        // A window DC has its origin at the window's corner, not the screen's, so the screen
        // rectangle is moved to 0,0 before framing. FrameRect draws one pixel wide, inside the
        // 2-pixel margin made above.
        case WM_NCPAINT: {
            HDC hdc = GetWindowDC(h);
            RECT rc{};
            GetWindowRect(h, &rc);
            CBrush frame(kFrame);
            CDC::FromHandle(hdc)->FrameRect(CRect(0, 0, rc.right - rc.left, rc.bottom - rc.top), &frame);
            ReleaseDC(h, hdc);
            return 0;
        }
        }
        return CallWindowProc(previous, h, msg, wp, lp);
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp)
    {
        auto* cwp = reinterpret_cast<CWPSTRUCT*>(lp);
        wchar_t cls[16]{};
        // The code is tested first because lp describes a message only for HC_ACTION. The old
        // procedure has to be kept, as Proc hands it whatever it does not answer itself.
        if (code == HC_ACTION && cwp->message == WM_CREATE && GetClassName(cwp->hwnd, cls, 16) &&
            std::wstring(cls) == L"#32768") {
            created.push_back(cwp->hwnd);
            previous = reinterpret_cast<WNDPROC>(
                SetWindowLongPtr(cwp->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
        }
        return CallNextHookEx(hook, code, wp, lp);
    }
};

class MenuWindowTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Skin::created.clear();
        Skin::seen.clear();
    }
};

TEST_F(MenuWindowTest, AnOpenMenuIsAWindowOfClass32768UntilItCloses)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 101, L"删除");
    HWND found = nullptr, owned = nullptr;
    ScriptedAnswers answers;
    // The script runs while the menu is open, so it just notes the handles; they are checked after
    // the menu has closed. The 101 it returns stands for the chosen item.
    answers.Menu([&](HMENU, QWidget*) -> UINT {
        found = ::FindWindow(L"#32768", nullptr);
        owned = found ? GetWindow(found, GW_OWNER) : nullptr;
        return 101;
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 101);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(owned, owner.m_hWnd);
    EXPECT_FALSE(IsWindow(found));
    EXPECT_EQ(::FindWindow(L"#32768", nullptr), nullptr);
}

TEST_F(MenuWindowTest, AHookSkinsTheMenuWindowItSeesCreated)
{
    // Installed before the menu opens, or its WM_CREATE would pass unseen; the thread id limits
    // the hook to this thread.
    Skin::hook = SetWindowsHookEx(WH_CALLWNDPROC, &Skin::Hook, nullptr, GetCurrentThreadId());
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 101, L"修改");
    menu.AppendMenu(MF_STRING, 102, L"删除");
    QImage shot;
    BYTE alpha = 0;
    ScriptedAnswers answers;
    answers.Menu([&](HMENU, QWidget* w) -> UINT {
        HWND h = ::FindWindow(L"#32768", nullptr);
        // The layered style has to be set first, as the opacity call is refused on a window
        // without it.
        SetWindowLongPtr(h, GWL_EXSTYLE, GetWindowLongPtr(h, GWL_EXSTYLE) | WS_EX_LAYERED);
        SetLayeredWindowAttributes(h, 0, 230, LWA_ALPHA);
        GetLayeredWindowAttributes(h, nullptr, &alpha, nullptr);
        shot = w->grab().toImage();
        return 0;
    });
    menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner);
    // The hook comes off before the checks, so a failed ASSERT below cannot leave it installed for
    // later tests.
    UnhookWindowsHookEx(Skin::hook);

    ASSERT_EQ(Skin::created.size(), 1u);
    EXPECT_EQ(alpha, 230);
    ASSERT_FALSE(shot.isNull());
    // QRgb keeps red in the high colour byte and COLORREF in the low one, so the channels are
    // repacked before comparing.
    auto at = [&](int x, int y) {
        const QRgb c = shot.pixel(x, y);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    };
    // The frame on the edge, the skin's background inside (the plain items
    // are left to an owner-drawn skin).
    EXPECT_EQ(at(0, shot.height() / 2), kFrame);
    EXPECT_EQ(at(shot.width() - 1, shot.height() / 2), kFrame);
    EXPECT_EQ(at(shot.width() / 2, shot.height() / 2), kSkin);
    // The skin's procedure saw the window to its end.
    EXPECT_NE(std::find(Skin::seen.begin(), Skin::seen.end(), static_cast<UINT>(WM_NCDESTROY)), Skin::seen.end());
}

TEST_F(MenuWindowTest, GroupItemsWrapWithinTheirGroupAndSkipDisabledOnes)
{
    CWnd dlg;
    ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"dlg", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    // Group one: a, b (disabled), c; group two: d, e.
    CButton a, b, c, d, e;
    // A group runs from one WS_GROUP control up to the next. Forward from a, b is disabled and c
    // is taken; forward from c, d starts a new group, so the search wraps to a.
    const DWORD radio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
    ASSERT_TRUE(a.Create(L"a", radio | WS_GROUP | WS_TABSTOP, CRect(0, 0, 50, 20), &dlg, 1));
    ASSERT_TRUE(b.Create(L"b", radio | WS_DISABLED, CRect(0, 20, 50, 40), &dlg, 2));
    ASSERT_TRUE(c.Create(L"c", radio, CRect(0, 40, 50, 60), &dlg, 3));
    ASSERT_TRUE(d.Create(L"d", radio | WS_GROUP | WS_TABSTOP, CRect(0, 60, 50, 80), &dlg, 4));
    ASSERT_TRUE(e.Create(L"e", radio, CRect(0, 80, 50, 100), &dlg, 5));
    struct Case {
        CWnd* from;
        BOOL previous;
        CWnd* expected;
    } cases[] = {
        {&a, FALSE, &c}, {&c, FALSE, &a}, {&a, TRUE, &c}, {&c, TRUE, &a},
        {&d, FALSE, &e}, {&e, FALSE, &d}, {&e, TRUE, &d},
    };
    for (const Case& k : cases)
        EXPECT_EQ(dlg.GetNextDlgGroupItem(k.from, k.previous), k.expected) << k.from->GetDlgCtrlID() << " " << k.previous;
    // Tab stops jump between the groups.
    EXPECT_EQ(dlg.GetNextDlgTabItem(&a), &d);
    // Neither e nor the controls after a have WS_TABSTOP, so the search from d runs off the end
    // and wraps to a.
    EXPECT_EQ(dlg.GetNextDlgTabItem(&d), &a);
}

} // namespace
