// Windows and messages: handles, dispatch order, posting from threads,
// timers, hooks, pre-translation, mouse tracking and subclassing.
#include "UiTest.h"
#include "UiQt.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vel::testing;

namespace {

// A window that writes down what reaches it.
class RecordingWnd : public CWnd {
public:
    // One text per event, in order of arrival. Tests compare the whole list, so a missing, extra
    // or misplaced event fails them.
    std::vector<std::string> log;
    // Kept apart from the log, since ticks come at no fixed moment and would upset exact
    // comparisons of it.
    std::vector<UINT_PTR> timers;
    int destroyed = 0;
    // When set, PreTranslateMessage reports key-down messages as handled, so they are not
    // dispatched further.
    bool eatKeys = false;

    RecordingWnd()
    {
        // The maps are filled in the constructor, before a window exists, so they are in force
        // from the first message on. Tests rely on these numbers: command 100, control 101 with
        // code 0x0300, and notification source 102.
        MapMessage(WM_USER + 1, &RecordingWnd::OnPrivate);
        MapMessage(9025, &RecordingWnd::OnHoverNote);
        MapCommand(100, &RecordingWnd::OnButton100);
        MapControl(0x0300 /* EN_CHANGE */, 101, &RecordingWnd::OnEditChange);
        MapNotify(NM_CLICK, 102, &RecordingWnd::OnListClick);
    }
    BOOL CreateTop(int x = 10, int y = 10, int cx = 200, int cy = 120)
    {
        // With no parent the window is top-level, and WS_VISIBLE shows it at once, so creation
        // already logs events. Tests that compare the log exactly clear it first.
        return CreateEx(0, nullptr, L"rec", WS_POPUP | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr);
    }
    BOOL CreateChild(CWnd* parent, UINT id, const RECT& r)
    {
        return Create(nullptr, L"child", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, parent, id);
    }

    LRESULT OnPrivate(WPARAM w, LPARAM l)
    {
        log.push_back("private " + std::to_string(w) + "," + std::to_string(l));
        // The sum lets a sender check both that its arguments arrived and that the result came
        // back: 3 and 4 give 7.
        return static_cast<LRESULT>(w + l);
    }
    LRESULT OnHoverNote(WPARAM w, LPARAM l)
    {
        log.push_back("9025 " + std::to_string(w) + "," + std::to_string(l));
        return 0;
    }
    void OnButton100() { log.push_back("clicked 100"); }
    void OnEditChange() { log.push_back("changed 101"); }
    // The value stored through r becomes the result of the WM_NOTIFY send, so 7 shows that this
    // handler ran.
    void OnListClick(NMHDR* h, LRESULT* r)
    {
        log.push_back("nm_click " + std::to_string(h->idFrom));
        *r = 7;
    }

    int OnCreate(LPCREATESTRUCT cs) override
    {
        // Logged before the base class runs, so that "create" comes first in the log. The base
        // result is passed on because -1 would cancel the creation.
        log.push_back("create");
        return CWnd::OnCreate(cs);
    }
    void OnTimer(UINT_PTR id) override { timers.push_back(id); }
    void OnMouseHover(UINT, CPoint p) override { log.push_back("hover " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void OnMouseLeave() override { log.push_back("leave"); }
    void OnMouseMove(UINT, CPoint) override
    {
        // A run of moves is folded into one entry, because the number of move messages for one
        // pointer movement is not fixed.
        if (log.empty() || log.back() != "move") log.push_back("move");
    }
    void OnLButtonDown(UINT, CPoint p) override { log.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void OnKeyDown(UINT c, UINT, UINT) override { log.push_back("keydown " + std::to_string(c)); }
    void OnChar(UINT c, UINT, UINT) override { log.push_back("char " + std::to_string(c)); }
    void OnSetFocus(CWnd*) override { log.push_back("setfocus"); }
    void OnKillFocus(CWnd*) override { log.push_back("killfocus"); }
    void OnSize(UINT, int cx, int cy) override { log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }
    // Counted rather than logged, so a test can tell that a window was destroyed exactly once.
    void OnDestroy() override { ++destroyed; }
    BOOL PreTranslateMessage(MSG* m) override
    {
        // The key is noted even when it is about to be eaten, so the log shows how far it got
        // along the chain.
        if (m->message == WM_KEYDOWN) log.push_back("pre " + std::to_string(m->wParam));
        return eatKeys && m->message == WM_KEYDOWN;
    }
};

class MessageTest : public UiTest {};

TEST_F(MessageTest, HandleLivesUntilDestroyAndMapsBackToItsObject)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop());
    // Copied now because destroying the window resets m_hWnd to null, and the stale handle is
    // needed for the checks at the end.
    HWND h = w.m_hWnd;
    EXPECT_TRUE(::IsWindow(h));
    EXPECT_EQ(CWnd::FromHandle(h), &w);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &w);
    EXPECT_EQ(w.log.front(), "create");

    RecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&w, 42, CRect(5, 5, 50, 30)));
    EXPECT_EQ(w.GetDlgItem(42), &child);
    EXPECT_EQ(child.GetDlgCtrlID(), 42);
    EXPECT_EQ(child.GetParent(), &w);
    EXPECT_TRUE(::IsChild(h, child.m_hWnd));

    HWND hc = child.m_hWnd;
    // Destroying the parent takes the child with it: both handles die, both objects are detached,
    // and each gets OnDestroy once.
    EXPECT_TRUE(w.DestroyWindow());
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_FALSE(::IsWindow(hc));
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(child.m_hWnd, nullptr);
    EXPECT_EQ(w.destroyed, 1);
    EXPECT_EQ(child.destroyed, 1);
    EXPECT_EQ(CWnd::FromHandle(h), nullptr);
    // A dead handle is harmless to use: the send gives 0, not the 3 that OnPrivate would return,
    // and the post reports failure.
    EXPECT_EQ(::SendMessage(h, WM_USER + 1, 1, 2), 0);
    EXPECT_FALSE(::PostMessage(h, WM_USER + 1, 1, 2));
}

TEST_F(MessageTest, SendIsImmediatePostIsQueuedInOrder)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop());
    w.log.clear();
    ASSERT_TRUE(w.PostMessage(WM_USER + 1, 1, 0));
    ASSERT_TRUE(w.PostMessage(WM_USER + 1, 2, 0));
    // The send runs the handler inside the call, so it overtakes the two messages posted earlier.
    // They stay queued until the loop is pumped, which is why the log holds one entry here.
    EXPECT_EQ(w.SendMessage(WM_USER + 1, 3, 4), 7);
    ASSERT_EQ(w.log, (std::vector<std::string>{"private 3,4"}));
    ASSERT_TRUE(PumpUntil([&] { return w.log.size() == 3; }));
    EXPECT_EQ(w.log, (std::vector<std::string>{"private 3,4", "private 1,0", "private 2,0"}));
}

TEST_F(MessageTest, PostMessageFromOtherThreadsArrivesOnTheUiThread)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop());
    w.log.clear();
    const HWND h = w.m_hWnd;
    // Atomic because four threads add to it at the same time.
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([h, t, &ok] {
            // The thread number travels in wParam and a running number in lParam, so the log can
            // later be sorted out by sender. A failed post adds nothing to the count.
            for (int i = 0; i < 25; ++i) ok += ::PostMessage(h, WM_USER + 1, static_cast<WPARAM>(t), i) ? 1 : 0;
        });
    // All 4 x 25 = 100 posts finish before the UI thread pumps once, so posting must not depend on
    // a running loop.
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok, 100);
    ASSERT_TRUE(PumpUntil([&] { return w.log.size() == 100; }));
    // Each thread's messages keep their order.
    for (int t = 0; t < 4; ++t) {
        // The next running number expected from this thread. Entries of other threads are skipped,
        // as the order between threads is open; the final 25 shows that none was lost.
        int next = 0;
        for (const std::string& s : w.log)
            if (s.rfind("private " + std::to_string(t) + ",", 0) == 0) {
                EXPECT_EQ(s, "private " + std::to_string(t) + "," + std::to_string(next));
                ++next;
            }
        EXPECT_EQ(next, 25);
    }
}

TEST_F(MessageTest, SendMessageFromAWorkerWaitsForTheResult)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop());
    const HWND h = w.m_hWnd;
    // -1 marks "no answer yet"; the handler's result, 20 + 22 = 42, cannot be mistaken for it.
    std::atomic<LRESULT> r{-1};
    std::thread worker([&] { r = ::SendMessage(h, WM_USER + 1, 20, 22); });
    // The worker is blocked until this thread handles its message, so pumping has to come before
    // join; the other way round both threads would wait for each other.
    ASSERT_TRUE(PumpUntil([&] { return r != -1; }));
    worker.join();
    EXPECT_EQ(r, 42);
}

TEST_F(MessageTest, TimersFirePerWindowAndIdUntilKilled)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop());
    // SetTimer returns the id on success, and with a window the caller's own id is kept.
    EXPECT_EQ(w.SetTimer(1, 10), 1u);
    EXPECT_EQ(w.SetTimer(2, 30), 2u);
    // Each fires again and again (a busy machine may bring the first ticks of both at once).
    ASSERT_TRUE(PumpUntil([&] {
        return std::count(w.timers.begin(), w.timers.end(), 2u) >= 1 && std::count(w.timers.begin(), w.timers.end(), 1u) >= 2;
    }));
    EXPECT_TRUE(w.KillTimer(1));
    // The first call removed the timer, so a second one finds nothing and reports FALSE.
    EXPECT_FALSE(w.KillTimer(1));
    w.timers.clear();
    // A tick of the 30 ms timer gives the 10 ms one time to fire had it survived, so its count of
    // 0 means something.
    ASSERT_TRUE(PumpUntil([&] { return std::count(w.timers.begin(), w.timers.end(), 2u) >= 1; }));
    EXPECT_EQ(std::count(w.timers.begin(), w.timers.end(), 1u), 0);
    EXPECT_GE(std::count(w.timers.begin(), w.timers.end(), 2u), 1);
    // A destroyed window's timers stop with it.
    w.DestroyWindow();
    w.timers.clear();
    // The wait is based on the period of timer 2, the one still running when the window was
    // destroyed.
    ASSERT_TRUE(PumpPastTicks(30, 2));
    EXPECT_TRUE(w.timers.empty());
}

TEST_F(MessageTest, MessageMapRoutesCommandsAndNotifications)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop());
    w.log.clear();
    // The low word of wParam is the id and the high word the notification code. An lParam of 0
    // means no control sent it, so there is nothing to reflect to.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), 0);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(101, 0x0300), 0);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(101, 0x0400), 0); // another code: not mapped
    // The source handle is null, so just the id and the code can pick the handler.
    NMHDR hdr{nullptr, 102, NM_CLICK};
    EXPECT_EQ(w.SendMessage(WM_NOTIFY, 102, reinterpret_cast<LPARAM>(&hdr)), 7);
    NMHDR other{nullptr, 103, NM_CLICK};
    EXPECT_EQ(w.SendMessage(WM_NOTIFY, 103, reinterpret_cast<LPARAM>(&other)), 0);
    // The unmapped code 0x0400 and the unmapped id 103 left no entry, so an entry is matched on
    // both id and code.
    EXPECT_EQ(w.log, (std::vector<std::string>{"clicked 100", "changed 101", "nm_click 102"}));
}

// A control that handles its own notification (reflection) before the parent.
class ReflectingWnd : public CWnd {
public:
    int seen = 0;
    // Entered in the control's own map: it answers notifications the control itself sends to its
    // parent.
    ReflectingWnd() { MapReflectNotify(NM_CUSTOMDRAW, &ReflectingWnd::OnCustomDraw); }
    void OnCustomDraw(NMHDR*, LRESULT* r)
    {
        ++seen;
        *r = 0x20;
    }
};

TEST_F(MessageTest, ControlSeesItsOwnNotificationFirst)
{
    RecordingWnd parent;
    ASSERT_TRUE(parent.CreateTop());
    ReflectingWnd child;
    ASSERT_TRUE(child.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 102));
    // The notification goes to the parent, but hwndFrom names the child, and that is what leads it
    // back to the control.
    NMHDR cd{child.m_hWnd, 102, NM_CUSTOMDRAW};
    // The parent maps nothing for this code, so 0x20 can come from the child's handler alone.
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 102, reinterpret_cast<LPARAM>(&cd)), 0x20);
    EXPECT_EQ(child.seen, 1);
    // A notification the control does not reflect still reaches the parent's map.
    NMHDR click{child.m_hWnd, 102, NM_CLICK};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 102, reinterpret_cast<LPARAM>(&click)), 7);
}

// A control handling its own command (a button acting on its own click).
class CommandReflectingWnd : public CWnd {
public:
    int clicks = 0;
    // The same code 0x0300 that RecordingWnd maps for control 101. The test gives the child that
    // id, so both sides could claim the command and the order between them shows.
    CommandReflectingWnd() { MapReflectCommand(0x0300, &CommandReflectingWnd::OnOwnChange); }
    void OnOwnChange() { ++clicks; }
};

TEST_F(MessageTest, ControlSeesItsOwnCommandFirst)
{
    RecordingWnd parent;
    ASSERT_TRUE(parent.CreateTop());
    CommandReflectingWnd child;
    ASSERT_TRUE(child.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 101));
    parent.log.clear();
    // For WM_COMMAND the sending control is named by its handle in lParam; without it there is no
    // control to ask first.
    const LPARAM from = reinterpret_cast<LPARAM>(child.m_hWnd);
    // The reflected code stays with the control; the parent's map for it is not run.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(101, 0x0300), from);
    EXPECT_EQ(child.clicks, 1);
    EXPECT_TRUE(parent.log.empty());
    // Other codes of the same control and commands without a control reach the parent.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), from);
    // The same id and code with lParam 0 go to the parent's map although a child with id 101
    // exists, so the handle decides and not the id.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(101, 0x0300), 0);
    EXPECT_EQ(child.clicks, 1);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"clicked 100", "changed 101"}));
}

// Hook procedures carry no user data, so they share their log and handles through globals. The
// test clears the log before each part.
std::vector<std::string> g_hookLog;
HHOOK g_before = nullptr;
HHOOK g_after = nullptr;

LRESULT BeforeHook(int code, WPARAM wp, LPARAM lp)
{
    auto* c = reinterpret_cast<CWPSTRUCT*>(lp);
    // Just the test's own message is noted; other traffic on the thread would make the exact
    // comparison fail. This hook runs before the window procedure, so there is no result to record
    // yet.
    if (c->message == WM_USER + 1) g_hookLog.push_back("before " + std::to_string(c->wParam));
    return CallNextHookEx(g_before, code, wp, lp);
}

LRESULT AfterHook(int code, WPARAM wp, LPARAM lp)
{
    auto* c = reinterpret_cast<CWPRETSTRUCT*>(lp);
    // This kind of hook runs after the window procedure and is given its result: for 5 and 6 the
    // log reads "after 11".
    if (c->message == WM_USER + 1) g_hookLog.push_back("after " + std::to_string(c->lResult));
    return CallNextHookEx(g_after, code, wp, lp);
}

TEST_F(MessageTest, ThreadHooksRunAroundTheWindowProcedure)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop());
    g_hookLog.clear();
    g_before = SetWindowsHookEx(WH_CALLWNDPROC, BeforeHook, nullptr, GetCurrentThreadId());
    g_after = SetWindowsHookEx(WH_CALLWNDPROCRET, AfterHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_before, nullptr);
    ASSERT_NE(g_after, nullptr);
    w.log.clear();
    w.SendMessage(WM_USER + 1, 5, 6);
    EXPECT_EQ(g_hookLog, (std::vector<std::string>{"before 5", "after 11"}));
    EXPECT_EQ(w.log, (std::vector<std::string>{"private 5,6"}));
    EXPECT_TRUE(UnhookWindowsHookEx(g_before));
    EXPECT_TRUE(UnhookWindowsHookEx(g_after));
    // The handle was used up by the first call, so removing the same hook twice reports failure.
    EXPECT_FALSE(UnhookWindowsHookEx(g_after));
    g_hookLog.clear();
    w.SendMessage(WM_USER + 1, 5, 6);
    // The message was sent again with both hooks gone, so neither may add an entry.
    EXPECT_TRUE(g_hookLog.empty());
}

// A window whose procedure was replaced by hand, as the frame skinning does.
WNDPROC g_previous = nullptr;
std::vector<UINT> g_subclassSeen;
// Stands in front of the window's own procedure and forwards each message to it. Adding 1000 to
// one result shows that the answer travels back through here too.
LRESULT SkinProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    g_subclassSeen.push_back(msg);
    if (msg == WM_USER + 1) return 1000 + CallWindowProc(g_previous, h, msg, wp, lp);
    return CallWindowProc(g_previous, h, msg, wp, lp);
}

TEST_F(MessageTest, ReplacedProcedureSeesMessagesFirstAndPassesThemOn)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop());
    g_subclassSeen.clear();
    // SetWindowLongPtr returns the procedure it replaces. It is stored before a message is sent,
    // because SkinProc forwards to it from its first call.
    g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SkinProc)));
    ASSERT_NE(g_previous, nullptr);
    // The mapped handler gives 1 + 1 = 2 and SkinProc adds 1000. The list checked next holds one
    // message, so sending brought no others with it.
    EXPECT_EQ(w.SendMessage(WM_USER + 1, 1, 1), 1002);
    EXPECT_EQ(g_subclassSeen, (std::vector<UINT>{WM_USER + 1}));
    ASSERT_TRUE(SetProp(w.m_hWnd, L"proc_subclass", reinterpret_cast<HANDLE>(0x1234)));
    EXPECT_EQ(GetProp(w.m_hWnd, L"proc_subclass"), reinterpret_cast<HANDLE>(0x1234));
    // RemoveProp hands back the stored value and deletes the entry, so the lookup after it finds
    // nothing.
    EXPECT_EQ(RemoveProp(w.m_hWnd, L"proc_subclass"), reinterpret_cast<HANDLE>(0x1234));
    EXPECT_EQ(GetProp(w.m_hWnd, L"proc_subclass"), nullptr);
    // The message-result slot of the window.
    SetWindowLongPtr(w.m_hWnd, DWLP_MSGRESULT, 1);
    EXPECT_EQ(GetWindowLongPtr(w.m_hWnd, DWLP_MSGRESULT), 1);
}

// An object that takes over a window made without one.
class TakeOver : public CWnd {
public:
    std::vector<UINT> seen;
    bool presubclassed = false;
    // Called while the object is being attached to an existing window, which never runs OnCreate
    // for this object.
    void PreSubclassWindow() override { presubclassed = true; }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        // Noted before the base class handles it, so a message counts as seen whatever becomes of
        // it.
        seen.push_back(msg);
        return CWnd::WindowProc(msg, wp, lp);
    }
};

TEST_F(MessageTest, SubclassWindowTakesOverAnExistingChild)
{
    RecordingWnd parent;
    ASSERT_TRUE(parent.CreateTop());
    // Made through the plain API, so no CWnd object stands behind it. For a child window the menu
    // argument carries the control id, here 77.
    HWND plain = CreateWindowEx(0, L"VelWnd", L"plain", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, parent.m_hWnd,
                                reinterpret_cast<HMENU>(77), nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    CWnd* temp = CWnd::FromHandle(plain);
    ASSERT_NE(temp, nullptr);
    // FromHandle makes up a temporary wrapper for such a window, while the permanent lookup does
    // not count it as an object of its own.
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);

    TakeOver t;
    ASSERT_TRUE(t.SubclassDlgItem(77, &parent));
    EXPECT_TRUE(t.presubclassed);
    // The handle now leads to t instead of the temporary wrapper, so messages reach t.WindowProc.
    EXPECT_EQ(CWnd::FromHandle(plain), &t);
    ::SendMessage(plain, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"new text"));
    ASSERT_FALSE(t.seen.empty());
    EXPECT_EQ(t.seen.back(), static_cast<UINT>(WM_SETTEXT));
    // Default processing still belongs to the window's previous procedure.
    CString s;
    t.GetWindowText(s);
    EXPECT_EQ(s, CString(L"new text"));
    // A second object cannot take the same window.
    TakeOver again;
    // A window belongs to one permanent object at most, and t still holds this one.
    EXPECT_FALSE(again.SubclassWindow(plain));
    // Detaching returns the handle and leaves the window alive: the text set afterwards goes to it
    // without passing t.
    EXPECT_EQ(t.UnsubclassWindow(), plain);
    t.seen.clear();
    ::SendMessage(plain, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"x"));
    EXPECT_TRUE(t.seen.empty());
}

TEST_F(MessageTest, KeysPassThePreTranslateChainBeforeTheFocusWindow)
{
    RecordingWnd top;
    ASSERT_TRUE(top.CreateTop());
    RecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&top, 5, CRect(10, 10, 90, 40)));
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(child.m_hWnd) != FALSE; }));
    child.SetFocus();
    EXPECT_EQ(::GetFocus(), child.m_hWnd);
    EXPECT_NE(std::find(child.log.begin(), child.log.end(), "setfocus"), child.log.end());

    std::vector<std::string> filterLog;
    // The returned number is the key for removing the filter. The filter writes to a local list,
    // so it has to be removed before this test ends.
    const int filter = AfxAddPreTranslateFilter([&](MSG* m) {
        if (m->message == WM_KEYDOWN) filterLog.push_back("filter " + std::to_string(m->wParam));
        return m->message == WM_KEYDOWN && m->wParam == 'Q';
    });
    top.log.clear();
    child.log.clear();
    // One key press gives a key-down with the code 65 and then a character, 97 or "a", because
    // Shift is not held.
    KeyPress(child.m_hWnd, 'A');
    // The focus window, then its parent, then the window's own handlers.
    EXPECT_EQ(filterLog, (std::vector<std::string>{"filter 65"}));
    EXPECT_EQ(child.log, (std::vector<std::string>{"pre 65", "keydown 65", "char 97"}));
    EXPECT_EQ(top.log, (std::vector<std::string>{"pre 65"}));

    // A filter that takes the key: nobody else sees it, and no character follows.
    child.log.clear();
    top.log.clear();
    KeyPress(child.m_hWnd, 'Q');
    EXPECT_TRUE(child.log.empty());
    EXPECT_TRUE(top.log.empty());
    // From here on nothing but the windows' own PreTranslateMessage can stop a key.
    AfxRemovePreTranslateFilter(filter);

    // A parent that eats keys in PreTranslateMessage keeps them from the child.
    top.eatKeys = true;
    child.log.clear();
    KeyPress(child.m_hWnd, 'B');
    // The child is asked first and notes the key; then top reports it as handled, so neither
    // key-down nor character follows.
    EXPECT_EQ(child.log, (std::vector<std::string>{"pre 66"}));
}

TEST_F(MessageTest, FocusMovesWithKillAndSetFocus)
{
    RecordingWnd top;
    ASSERT_TRUE(top.CreateTop());
    RecordingWnd a, b;
    ASSERT_TRUE(a.CreateChild(&top, 1, CRect(0, 0, 20, 20)));
    ASSERT_TRUE(b.CreateChild(&top, 2, CRect(30, 0, 50, 20)));
    a.SetFocus();
    a.log.clear();
    b.log.clear();
    // SetFocus returns the window that had the focus before, and both windows are told of the
    // change within the call.
    EXPECT_EQ(b.SetFocus(), &a);
    EXPECT_EQ(a.log, (std::vector<std::string>{"killfocus"}));
    EXPECT_EQ(b.log, (std::vector<std::string>{"setfocus"}));
    EXPECT_EQ(CWnd::GetFocus(), &b);
    // A disabled window cannot take the focus.
    a.EnableWindow(FALSE);
    // A refused request returns null and moves nothing, so the focus is still on b.
    EXPECT_EQ(a.SetFocus(), nullptr);
    EXPECT_EQ(CWnd::GetFocus(), &b);
}

TEST_F(MessageTest, DisablingAWindowLeavesTheWindowsItOwnsWorking)
{
    RecordingWnd owner;
    ASSERT_TRUE(owner.CreateTop(20, 20, 300, 200));
    // A pop-up owned by it (a top-level window whose "parent" is the owner), with a button.
    RecordingWnd popup;
    // With WS_POPUP the handle given as parent makes owner the owner, not the parent: the pop-up
    // is top-level and does not inherit the disabled state.
    ASSERT_TRUE(popup.CreateEx(0, nullptr, L"popup", WS_POPUP | WS_VISIBLE, 60, 60, 160, 80, owner.m_hWnd, nullptr));
    CButton button;
    ASSERT_TRUE(button.Create(L"go", WS_CHILD | WS_VISIBLE, CRect(10, 10, 90, 40), &popup, 100));
    RecordingWnd child;
    // A real child of owner, for contrast with the owned pop-up.
    ASSERT_TRUE(child.CreateChild(&owner, 7, CRect(0, 0, 40, 40)));

    owner.EnableWindow(FALSE);
    EXPECT_FALSE(owner.IsWindowEnabled());
    // The owner's own controls are out of reach while it is disabled.
    child.log.clear();
    Click(child.m_hWnd);
    EXPECT_EQ(child.log, std::vector<std::string>{});
    EXPECT_TRUE(popup.IsWindowEnabled());
    popup.log.clear();
    Click(button.m_hWnd);
    EXPECT_EQ(popup.log, (std::vector<std::string>{"clicked 100"})) << "the owned pop-up still takes clicks";

    // A pop-up disabled itself stays disabled when its owner comes back.
    popup.EnableWindow(FALSE);
    // Enabling the owner must restore its own windows without touching a state the pop-up was
    // given directly.
    owner.EnableWindow(TRUE);
    popup.log.clear();
    Click(button.m_hWnd);
    EXPECT_EQ(popup.log, std::vector<std::string>{});
    popup.EnableWindow(TRUE);
    Click(button.m_hWnd);
    // One entry, although the button was clicked twice since the log was cleared: the click on the
    // disabled pop-up was dropped, not kept for later.
    EXPECT_EQ(popup.log, (std::vector<std::string>{"clicked 100"}));
}

TEST_F(MessageTest, MouseHoverAndLeaveAfterTrackMouseEvent)
{
    RecordingWnd top;
    ASSERT_TRUE(top.CreateTop(20, 20, 200, 120));
    RecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&top, 9, CRect(10, 10, 110, 60)));
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(child.m_hWnd) != FALSE; }));
    // The pointer has to be over the child before tracking is requested. The log is cleared
    // afterwards so that this move does not count.
    MouseMove(child.m_hWnd, POINT{20, 15});
    child.log.clear();
    // Asks for one hover after 50 ms at rest and one leave. The hover reports the pointer in
    // client coordinates, hence 20,15.
    TRACKMOUSEEVENT t{sizeof(t), TME_HOVER | TME_LEAVE, child.m_hWnd, 50};
    ASSERT_TRUE(TrackMouseEvent(&t));
    PumpUntil([&] { return !child.log.empty(); });
    ASSERT_EQ(child.log, (std::vector<std::string>{"hover 20,15"}));
    // Hover fires once per request; leave is still armed.
    ASSERT_TRUE(PumpPastTicks(50, 2));
    EXPECT_EQ(child.log.size(), 1u);
    // Moving onto the parent leaves the child.
    MouseMove(top.m_hWnd, POINT{150, 100});
    // Two entries in all: the hover from before and the leave now.
    ASSERT_TRUE(PumpUntil([&] { return child.log.size() == 2; }));
    EXPECT_EQ(child.log.back(), "leave");
    // Nothing more without a new request.
    MouseMove(child.m_hWnd, POINT{30, 30});
    MouseAway();
    ASSERT_TRUE(PumpPastTicks(10, 3));
    // The leave used up its request, so entering and leaving again adds no second one.
    EXPECT_EQ(std::count(child.log.begin(), child.log.end(), "leave"), 1);
    // A new request while over the window, then the pointer goes away.
    t.dwFlags = TME_LEAVE;
    // The structure is reused with its window unchanged. The hover time left in it has no effect,
    // since hovering is not asked for.
    ASSERT_TRUE(TrackMouseEvent(&t));
    MouseMove(child.m_hWnd, POINT{31, 30});
    MouseAway();
    ASSERT_TRUE(PumpUntil([&] { return std::count(child.log.begin(), child.log.end(), "leave") == 2; }));
}

// A pop-up shaped by a region to a strip at its right (a folded edit panel
// shows only its tab) is not there for the pointer over the rest of it: the
// window under that part is found, keeps its mouse tracking and takes the click.
TEST_F(MessageTest, AShapedPopupLeavesThePointerToTheWindowUnderItsCutAwayPart)
{
    RecordingWnd top;
    ASSERT_TRUE(top.CreateTop(20, 20, 300, 160));
    RecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&top, 9, CRect(10, 10, 210, 90)));
    RecordingWnd panel;
    // Covers the screen from 20,20 to 300,160, and so the whole child, which lies from 30,30 to
    // 230,110. It is owned by top and stays above it.
    ASSERT_TRUE(panel.CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, nullptr, L"panel", WS_POPUP | WS_VISIBLE, 20, 20, 280,
                               140, top.m_hWnd, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(panel.m_hWnd) && ::IsWindowVisible(child.m_hWnd); }));
    const POINT overChild{60, 60}; // the screen point of the child's (30,30)
    EXPECT_EQ(panel.m_hWnd, ::WindowFromPoint(overChild)) << "unshaped, the pop-up covers the child";
    // Region coordinates count from the window's corner, so 255 to 280 is 275 to 300 on the
    // screen. The point x = 60 falls outside the strip and x = 290 inside.
    HRGN strip = ::CreateRectRgn(255, 0, 280, 140);
    // After a successful call the system owns the region, so it is neither deleted nor used again
    // here.
    ASSERT_TRUE(::SetWindowRgn(panel.m_hWnd, strip, TRUE));
    Pump();
    EXPECT_EQ(child.m_hWnd, ::WindowFromPoint(overChild));
    EXPECT_EQ(panel.m_hWnd, ::WindowFromPoint(POINT{290, 60})) << "the strip is still the pop-up's";

    MouseMove(child.m_hWnd, POINT{30, 30});
    child.log.clear();
    TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, child.m_hWnd, 0};
    ASSERT_TRUE(TrackMouseEvent(&t));
    ASSERT_TRUE(PumpPastTicks(10, 3));
    // The tracking must go by the shape and not the pop-up's rectangle, or it would report a leave
    // at once.
    EXPECT_EQ(std::count(child.log.begin(), child.log.end(), "leave"), 0) << "the pointer never left the child";
    Click(child.m_hWnd, POINT{30, 30});
    EXPECT_NE(std::find(child.log.begin(), child.log.end(), "down 30,30"), child.log.end());
}

TEST_F(MessageTest, MouseMessagesCarryClientCoordinatesAndCaptureRedirects)
{
    RecordingWnd top;
    ASSERT_TRUE(top.CreateTop(40, 40, 200, 120));
    RecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&top, 3, CRect(50, 20, 150, 80)));
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(child.m_hWnd) != FALSE; }));
    child.log.clear();
    Click(child.m_hWnd, POINT{7, 9});
    EXPECT_NE(std::find(child.log.begin(), child.log.end(), "down 7,9"), child.log.end());
    // With the capture on the child, a click on the parent reaches the child
    // in the child's co-ordinates.
    child.SetCapture();
    child.log.clear();
    top.log.clear();
    // The point 10,10 of top is 50,50 on the screen. The child starts at 90,60, so it sees
    // -40,-10: captured coordinates may be negative.
    Click(top.m_hWnd, POINT{10, 10});
    EXPECT_NE(std::find(child.log.begin(), child.log.end(), "down -40,-10"), child.log.end());
    // Capture moves the click rather than copying it, so the window under the pointer gets
    // nothing.
    EXPECT_EQ(std::find(top.log.begin(), top.log.end(), "down 10,10"), top.log.end());
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MessageTest, GeometryStylesTextAndSearch)
{
    RecordingWnd top;
    ASSERT_TRUE(top.CreateEx(WS_EX_TOOLWINDOW, nullptr, L"报表中心", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr,
                             nullptr));
    RecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&top, 4, CRect(10, 20, 60, 45)));
    CRect wr, cr;
    child.GetWindowRect(&wr);
    child.GetClientRect(&cr);
    EXPECT_EQ(cr, CRect(0, 0, 50, 25));
    // The parent's corner 100,50 plus the child's offset 10,20 gives 110,70; adding the size 50x25
    // gives 160,95. The child has no border, so its client area is just as large.
    EXPECT_EQ(wr, CRect(110, 70, 160, 95));
    CPoint p(0, 0);
    child.ClientToScreen(&p);
    EXPECT_EQ(p, CPoint(110, 70));
    // The screen point of the child's corner, taken back into the parent's client area, gives the
    // offset the child was created with.
    top.ScreenToClient(&p);
    EXPECT_EQ(p, CPoint(10, 20));

    child.log.clear();
    child.MoveWindow(5, 5, 80, 30);
    // One call that moves and resizes must bring a single size message with the new client size.
    EXPECT_EQ(child.log, (std::vector<std::string>{"size 80x30"}));

    EXPECT_TRUE(child.GetStyle() & WS_VISIBLE);
    child.ShowWindow(SW_HIDE);
    EXPECT_FALSE(child.GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(child.IsWindowVisible());
    // The return value tells whether the style changed, so a bit that was already set would give
    // FALSE.
    EXPECT_TRUE(child.ModifyStyle(0, WS_BORDER));
    EXPECT_TRUE(child.GetStyle() & WS_BORDER);
    EXPECT_EQ(top.GetExStyle(), static_cast<DWORD>(WS_EX_TOOLWINDOW));

    CString title;
    top.GetWindowText(title);
    EXPECT_EQ(title, CString(L"报表中心"));
    EXPECT_EQ(::FindWindow(nullptr, L"报表中心"), top.m_hWnd);
    // The class name is matched without regard to case. The next search has the right title and
    // another class, and fails because both have to match.
    EXPECT_EQ(::FindWindow(L"velwnd", L"报表中心"), top.m_hWnd);
    EXPECT_EQ(::FindWindow(L"#32770", L"报表中心"), nullptr);

    std::vector<HWND> kids;
    // The callback may not capture, as it is passed as a plain function pointer; the list travels
    // through lParam. Returning TRUE keeps the enumeration going.
    EnumChildWindows(top.m_hWnd, [](HWND h, LPARAM lp) {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&kids));
    // Just the child: the window being enumerated is not listed itself.
    EXPECT_EQ(kids, std::vector<HWND>{child.m_hWnd});

    RECT work{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_GT(work.right - work.left, 0);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);

    ASSERT_TRUE(top.ModifyStyleEx(0, WS_EX_LAYERED));
    ASSERT_TRUE(top.SetLayeredWindowAttributes(0, 128, LWA_ALPHA));
    BYTE alpha = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(top.m_hWnd, nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, 128);
    // 128 of 255 is about 0.502. The tolerance allows for rounding when the byte becomes a
    // fraction.
    EXPECT_NEAR(vel::ui::WindowWidget(top.m_hWnd)->windowOpacity(), 128 / 255.0, 0.01);
    EXPECT_FALSE(child.SetLayeredWindowAttributes(0, 10, LWA_ALPHA)); // not layered
}

// Paints a known colour; the picture of the window shows it.
class PaintedWnd : public CWnd {
public:
    int paints = 0;
    int erases = 0;
    void OnPaint() override
    {
        ++paints;
        // Building the paint DC marks the window as painted, and it sends the erase message first
        // if one is due. Without it the window would stay invalid and be asked to paint again.
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(10, 200, 30));
        // Drawn after the full fill, as the later drawing wins: the point 2,2 shows this square
        // and 30,20 the fill.
        dc.FillSolidRect(0, 0, 10, 10, RGB(250, 0, 0));
    }
    BOOL OnEraseBkgnd(CDC*) override
    {
        ++erases;
        // Claims the background as done without drawing, so the colours in the picture come from
        // OnPaint alone.
        return TRUE;
    }
};

TEST_F(MessageTest, OnPaintDrawsWhatTheWindowShows)
{
    PaintedWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr));
    const QImage img = Grab(w.m_hWnd);
    ASSERT_EQ(img.size(), QSize(60, 40));
    EXPECT_EQ(img.pixelColor(30, 20), QColor(10, 200, 30));
    EXPECT_EQ(img.pixelColor(2, 2), QColor(250, 0, 0));
    // At least one, because showing the window and taking the picture may each cause a paint.
    EXPECT_GE(w.paints, 1);
    EXPECT_GE(w.erases, 1);
    // Invalidating without erase repaints without WM_ERASEBKGND.
    ASSERT_TRUE(PumpUntilSettled(w.m_hWnd));
    // Read once the window is quiet, so the exact differences below come from the one
    // invalidation.
    const int erases = w.erases, paints = w.paints;
    w.Invalidate(FALSE);
    // Paints at once instead of waiting for the loop, so the count has risen by exactly one when
    // it is read.
    w.UpdateWindow();
    EXPECT_EQ(w.paints, paints + 1);
    EXPECT_EQ(w.erases, erases);
}

// A long task on this thread keeps its window painted, and nothing else runs
// in between: no timer, no posted message.
TEST_F(MessageTest, PaintPendingPaintsAndRunsNothingElse)
{
    class Busy : public RecordingWnd {
    public:
        int paints = 0;
        void OnPaint() override
        {
            // Counts paints and draws nothing; the paint DC alone is enough to clear the pending
            // request.
            ++paints;
            CPaintDC dc(this);
        }
    };
    Busy w;
    ASSERT_TRUE(w.CreateTop());
    // Leftover creation and paint work is finished first, so that one timer, one posted message
    // and one paint are what waits below.
    ASSERT_TRUE(PumpUntilSettled(w.m_hWnd));
    w.log.clear();
    ASSERT_EQ(w.SetTimer(1, 1), 1u);
    ASSERT_TRUE(w.PostMessage(WM_USER + 1, 5, 0));
    const int paints = w.paints;
    w.Invalidate(FALSE);
    // The task's work, longer than the timer's period: time has to pass so
    // that the timer is due while nothing else may run.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Runs the pending paint from inside the task. By now the 1 ms timer is overdue and the
    // message is queued, so either could have slipped in.
    vel::ui::PaintPending();
    EXPECT_GT(w.paints, paints);
    EXPECT_TRUE(w.timers.empty());
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "private 5,0"), 0);
    // Once the task is over they come as usual.
    EXPECT_TRUE(PumpUntil([&] {
        return !w.timers.empty() && std::count(w.log.begin(), w.log.end(), "private 5,0") == 1;
    }));
}

TEST_F(MessageTest, CloseDestroysByDefaultAndCanBeRefused)
{
    class Refusing : public RecordingWnd {
    public:
        bool refuse = true;
        void OnClose() override
        {
            // The base handler is what destroys the window, so leaving it out is how a close is
            // refused.
            if (!refuse) CWnd::OnClose();
        }
    };
    Refusing w;
    ASSERT_TRUE(w.CreateTop());
    w.SendMessage(WM_CLOSE);
    EXPECT_TRUE(w.IsWindow());
    w.refuse = false;
    // The close command of the system menu is turned into WM_CLOSE by default processing, so it
    // passes the same OnClose.
    w.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_FALSE(w.IsWindow());
}

} // namespace

namespace {

TEST_F(MessageTest, WindowRegionIsOwnedAndShapesTheWindow)
{
    PaintedWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr));
    // One larger than the 60x40 window each way, as a rounded region stops short of its right and
    // bottom edges.
    HRGN rgn = CreateRoundRectRgn(0, 0, 61, 41, 8, 8);
    ASSERT_NE(rgn, nullptr);
    // The window takes the region over here, so rgn is not deleted below.
    EXPECT_EQ(w.SetWindowRgn(rgn, TRUE), 1);
    // GetWindowRgn fills a region that must already exist, so an empty one is made first. The
    // result is a copy that stays with the test, which deletes it.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(w.m_hWnd, copy), ERROR);
    CRgn* c = CRgn::FromHandle(copy);
    EXPECT_TRUE(c->PtInRegion(30, 20));
    // The point 0,0 lies in the corner that the rounding cuts away, while 30,20 is the middle.
    EXPECT_FALSE(c->PtInRegion(0, 0));
    EXPECT_FALSE(vel::ui::WindowWidget(w.m_hWnd)->mask().isEmpty());
    EXPECT_FALSE(vel::ui::WindowWidget(w.m_hWnd)->mask().contains(QPoint(0, 0)));
    DeleteObject(copy);
    // A new region replaces (and frees) the old one; none clears the shape.
    EXPECT_EQ(w.SetWindowRgn(nullptr, FALSE), 1);
    EXPECT_TRUE(vel::ui::WindowWidget(w.m_hWnd)->mask().isEmpty());
}

// A frame that sets its (unchanged) region while it paints, as the skinned
// frames do, is painted once per change, not again and again.
TEST_F(MessageTest, SettingTheSameRegionWhilePaintingDoesNotPaintAgain)
{
    class Framed : public PaintedWnd {
    public:
        // Read during painting only, so a new value takes effect with the next paint.
        int corner = 8;
        void OnPaint() override
        {
            PaintedWnd::OnPaint();
            CRect r;
            GetClientRect(&r);
            // Each paint makes a new region and hands it over. The handle therefore differs each
            // time even when the shape does not, and just a comparison of shapes can tell that
            // nothing changed.
            SetWindowRgn(CreateRoundRectRgn(0, 0, r.Width() + 1, r.Height() + 1, corner, corner), TRUE);
        }
    };
    Framed w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr));
    // Rounds of the event loop in which a paint asked for by the last one
    // would come: what must not happen has had its chance.
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    };
    ASSERT_TRUE(PumpUntil([&] { return w.paints >= 1; })) << "shown and painted";
    settle();
    const int first = w.paints;
    settle();
    // A redraw for an unchanged shape would call OnPaint, which sets the region again, and the
    // count would keep climbing.
    EXPECT_EQ(w.paints, first);
    // Another shape is still redrawn (once).
    w.corner = 16;
    // Changing the corner alone does nothing; a paint has to run to build the new region. Setting
    // it may ask for one more paint, so the wait is for more than the first count and the steady
    // state is measured later.
    w.Invalidate();
    EXPECT_TRUE(PumpUntil([&] { return w.paints > first; }));
    settle();
    const int second = w.paints;
    settle();
    EXPECT_EQ(w.paints, second);
    // This point tells the two shapes apart. A corner of 16 is an arc of radius 8 about 8,8, and
    // the pixel's middle at 1.5,1.5 is about 9.2 away, so it is cut. With 8 the radius is 4 and
    // the distance about 3.5, so it would be kept.
    EXPECT_FALSE(vel::ui::WindowWidget(w.m_hWnd)->mask().contains(QPoint(1, 1)));
}

} // namespace
