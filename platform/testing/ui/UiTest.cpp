#include "UiTest.h"
#include "UiQt.h"
#include "FileDialog.h"
#include "ModalLoops.h"

#include <QApplication>
#include <QGuiApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QWidgetAction>
#include <QEnterEvent>
#include <QWindow>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <typeinfo>

namespace vel::testing {
namespace {

QWidget* WidgetFor(HWND h) { return vel::ui::WindowWidget(h); }

QPoint CenterOr(HWND h, POINT pt)
{
    if (pt.x >= 0 && pt.y >= 0) return QPoint(pt.x, pt.y);
    RECT r{};
    ::GetClientRect(h, &r);
    return QPoint(static_cast<int>(r.right / 2), static_cast<int>(r.bottom / 2));
}

// The top-level Qt window under a window and the point in its co-ordinates.
QWindow* WindowAt(HWND h, QPoint local, QPoint* inWindow)
{
    QWidget* w = WidgetFor(h);
    if (!w) return nullptr;
    QWidget* top = w->window();
    if (!top->windowHandle()) top->winId();
    *inWindow = w->mapTo(top, local);
    return top->windowHandle();
}

// A dialog as a failure names it: its class and its title.
std::string DialogName(CDialog* d)
{
    const char* mangled = typeid(*d).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string type = status == 0 && plain ? plain : mangled;
    std::free(plain);
    CString title;
    if (d->m_hWnd) d->GetWindowText(title);
    return type + " \"" + title.ToUtf8() + "\"";
}

// An unanswered dialog ends at once: nothing else would end its loop.
void RefuseUnanswered(CDialog* d)
{
    ADD_FAILURE() << "modal dialog without a scripted answer: " << DialogName(d);
    d->EndDialog(IDCANCEL);
}

void Guard()
{
    // A skinned message box without an answer shows as a modal dialog, which the modal guard catches.
    vel::ui::SetSkinnedBoxAnswer(nullptr);
    vel::ui::SetMessageBoxAnswer([](const CString& text, const CString& caption, UINT) {
        ADD_FAILURE() << "message box without a scripted answer: \"" << caption.ToUtf8() << "\" " << text.ToUtf8();
        return IDCANCEL;
    });
    vel::ui::SetModalHook(RefuseUnanswered);
    vel::ui::SetMenuHook([](HMENU, QWidget*) -> UINT {
        ADD_FAILURE() << "pop-up menu without a scripted answer";
        return 0;
    });
}

// Scripted answers alive now: while one is, its hooks are the test's.
int g_liveAnswers = 0;

// Every test of a program with windows starts guarded, whatever its fixture:
// a dialog or message box no test answers ends at once and fails the test
// with its name, instead of running a loop that nothing ends.
// When the last mouse press of the process was: the toolkit pairs a press
// with one before it within the double-click time into a double click,
// whichever test made that one.
QElapsedTimer& LastPress()
{
    static QElapsedTimer at;
    return at;
}

class PressClock : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) LastPress().start();
        return QObject::eventFilter(watched, e);
    }
};

class ModalGuardListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (g_liveAnswers == 0) Guard();
        // The first press of a test is not the second of a double click
        // begun by the last press of the test before.
        if (LastPress().isValid()) {
            const qint64 left =
                QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20 - LastPress().elapsed();
            if (left > 0) Pump(static_cast<int>(left));
        }
    }
    // A quit message delivered outside the application's own loop tells the
    // thread's event loops to quit for good: every later modal dialog's loop
    // then ends at once, before its first timer, with -1. The test that left
    // it fails, not the ones that meet it.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (!qApp) return;
        MSG m;
        if (::PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            ADD_FAILURE() << "the test left a quit message in the queue (taken off now)";
        else if (LoopsToldToQuit()) {
            ADD_FAILURE() << "the test had a quit message delivered outside the program's loop: every later "
                             "modal loop ends at once";
            // Only the application's own loop clears that, on its way in and out.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
    }
    static bool LoopsToldToQuit()
    {
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
        return probe.exec() == -1;
    }
};

// Guarded: the widget may die with its window (a dialog that ended)
// before the pointer leaves it.
QPointer<QWidget> g_lastUnder;

} // namespace

void EnsureApplication()
{
    if (qApp) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "vel-ui-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QCoreApplication::instance()->installEventFilter(new PressClock);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalGuardListener);
    if (g_liveAnswers == 0) Guard();
    // The toolkit's pooled threads (image scaling and conversion) idle for
    // half a minute and then end; at exit they are ended first, so that the
    // leak check that runs after this never meets one ending beside it.
    std::atexit([] {
        if (QThreadPool* pool = QThreadPool::globalInstance()) pool->waitForDone(60000);
    });
}

void UiTest::SetUp()
{
    EnsureApplication();
    vel::ui::AllowModalLoops();
    Guard();
}

void UiTest::TearDown()
{
    std::vector<HWND> tops;
    ::EnumWindows([](HWND h, LPARAM lp) {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&tops));
    for (HWND h : tops) ::DestroyWindow(h);
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_lastUnder = nullptr;
    vel::ui::SetMessageBoxAnswer(nullptr);
    vel::ui::SetSkinnedBoxAnswer(nullptr);
    vel::ui::SetModalHook(nullptr);
    vel::ui::SetMenuHook(nullptr);
}

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
        if (ms > 0 && t.elapsed() < ms) QTest::qWait(1);
    } while (t.elapsed() < ms);
    QCoreApplication::processEvents();
}

bool PumpUntil(const std::function<bool()>& cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(1);
    }
    return true;
}

bool PumpPastTicks(int periodMs, int ticks, int timeoutMs)
{
    int fired = 0;
    QTimer clock;
    clock.setTimerType(Qt::PreciseTimer);
    QObject::connect(&clock, &QTimer::timeout, [&fired] { ++fired; });
    clock.start(periodMs);
    return PumpUntil([&fired, ticks] { return fired >= ticks; }, timeoutMs);
}

bool PumpUntilTimersFired(HWND h, const std::vector<UINT_PTR>& timers, int timeoutMs)
{
    return PumpUntil(
        [&] {
            if (!::IsWindow(h)) return true;
            for (UINT_PTR id : timers)
                if (vel::ui::TimerRunning(h, id)) return false;
            return true;
        },
        timeoutMs);
}

namespace {

// Whether the toolkit's focus is where the window layer put it.
bool ToolkitFocusIsAt(HWND h)
{
    QWidget* w = WidgetFor(h);
    QWidget* f = QApplication::focusWidget();
    return w && f && (f == w || w->isAncestorOf(f) || w->focusProxy() == f);
}

} // namespace

bool PumpUntilKeyboardAt(HWND h, int timeoutMs)
{
    return PumpUntil([h] { return ::GetFocus() == h && ToolkitFocusIsAt(h); }, timeoutMs);
}

namespace {

using TimerKey = std::pair<HWND, UINT_PTR>;

// The short timers running now in the window and its children, with their ticks.
std::map<TimerKey, unsigned long> MomentTimers(HWND root)
{
    std::vector<HWND> windows{root};
    ::EnumChildWindows(root, [](HWND c, LPARAM lp) {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(c);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&windows));
    std::map<TimerKey, unsigned long> out;
    for (HWND h : windows)
        for (const vel::ui::TimerState& t : vel::ui::RunningTimers(h))
            if (t.interval <= kMomentTimerMs) out[{h, t.id}] = t.ticks;
    return out;
}

bool Running(const TimerKey& k, unsigned long* ticks)
{
    for (const vel::ui::TimerState& t : vel::ui::RunningTimers(k.first))
        if (t.id == k.second) {
            *ticks = t.ticks;
            return true;
        }
    return false;
}

// The short timers of every window that were set and have not fired since:
// what the program has asked to do a moment later (a selector gives its edit
// the focus 50 ms after a pick, a number edit selects its text once it has
// the focus). A timer that already ticked since it was set is a periodic one.
std::map<TimerKey, unsigned long> ArmedMomentTimers()
{
    std::vector<HWND> windows;
    ::EnumWindows([](HWND top, LPARAM lp) {
        auto* all = reinterpret_cast<std::vector<HWND>*>(lp);
        all->push_back(top);
        ::EnumChildWindows(top, [](HWND c, LPARAM inner) {
            reinterpret_cast<std::vector<HWND>*>(inner)->push_back(c);
            return TRUE;
        }, lp);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&windows));
    std::map<TimerKey, unsigned long> out;
    for (HWND h : windows)
        for (const vel::ui::TimerState& t : vel::ui::RunningTimers(h))
            if (t.interval <= kMomentTimerMs && t.ticksSinceSet == 0) out[{h, t.id}] = t.ticks;
    return out;
}

// A person's click lands well after what the program already asked for: the
// focus its short timers move (and what those start in turn), and the
// toolkit's focus following the window layer's into a window activated just
// now. A press before them loses its click when the focus moves between the
// press and the release (a button lets go of a press it lost the focus in).
// Each timer is waited for once, so one that sets itself again on every tick
// costs one period; nothing waited for here fails the test.
void SettleBeforePress()
{
    QElapsedTimer t;
    t.start();
    std::set<TimerKey> waited;
    for (;;) {
        std::map<TimerKey, unsigned long> waiting;
        for (const auto& [key, ticks] : ArmedMomentTimers())
            if (!waited.count(key)) waiting[key] = ticks;
        if (waiting.empty()) break;
        for (const auto& entry : waiting) waited.insert(entry.first);
        const int left = kEventBoundMs - static_cast<int>(t.elapsed());
        const bool fired = left > 0 && PumpUntil(
                                           [&] {
                                               for (const auto& [key, then] : waiting) {
                                                   unsigned long now = 0;
                                                   if (Running(key, &now) && now == then) return false;
                                               }
                                               return true;
                                           },
                                           left);
        if (!fired) break;
        Pump();
    }
    // The toolkit follows the window layer's focus as its activation of the
    // window arrives, a pass or more of the event loop later. A focus it does
    // not follow (a window that is not activated) leaves the toolkit's state
    // unchanged over passes: the wait ends there.
    QWidget* focus = QApplication::focusWidget();
    QWidget* active = QApplication::activeWindow();
    for (int unchanged = 0; unchanged < 3;) {
        const HWND h = ::GetFocus();
        QWidget* w = WidgetFor(h);
        if (!w || !w->isVisible() || ToolkitFocusIsAt(h)) break;
        Pump();
        if (QApplication::focusWidget() == focus && QApplication::activeWindow() == active) ++unchanged;
        else unchanged = 0;
        focus = QApplication::focusWidget();
        active = QApplication::activeWindow();
    }
}

} // namespace

bool PumpUntilSettled(HWND h, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    Pump();
    // Timers started by the ones waited for (a focus that selects a moment
    // later), and one-shot timers set again, are waited for in turn; a
    // periodic timer that never stops only for its first tick.
    std::set<TimerKey> seen, stopped;
    for (;;) {
        if (!::IsWindow(h)) return true;
        std::map<TimerKey, unsigned long> waiting;
        for (const auto& [key, ticks] : MomentTimers(h))
            if (!seen.count(key) || stopped.count(key)) waiting[key] = ticks;
        if (waiting.empty()) return true;
        for (const auto& entry : waiting) {
            seen.insert(entry.first);
            stopped.erase(entry.first);
        }
        const int left = timeoutMs - static_cast<int>(t.elapsed());
        const bool done = PumpUntil(
            [&] {
                if (!::IsWindow(h)) return true;
                bool all = true;
                for (const auto& [key, then] : waiting) {
                    unsigned long now = 0;
                    if (!Running(key, &now)) stopped.insert(key);
                    else if (now == then) all = false;
                }
                return all;
            },
            std::max(left, 0));
        if (!done) return false;
        Pump();
    }
}

QImage Grab(HWND h)
{
    QWidget* w = WidgetFor(h);
    if (!w) return QImage();
    return w->grab().toImage();
}

bool GrabToPng(HWND h, const std::string& path)
{
    // Every window a test pictures is also checked for controls lying over
    // one another: the layout check covers each window that has a picture.
    const std::string picture = std::filesystem::path(path).filename().string();
    for (const std::string& line : OverlappingControls(h)) ADD_FAILURE() << picture << ": " << line;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return Grab(h).save(QString::fromStdString(path), "PNG");
}

bool GrabStackToPng(HWND base, const std::vector<HWND>& above, const std::string& path)
{
    QImage picture = Grab(base);
    if (picture.isNull()) return false;
    RECT origin;
    ::GetWindowRect(base, &origin);
    {
        QPainter painter(&picture);
        for (HWND h : above) {
            if (!::IsWindow(h) || !::IsWindowVisible(h)) continue;
            RECT r;
            ::GetWindowRect(h, &r);
            painter.drawImage(QPoint(r.left - origin.left, r.top - origin.top), Grab(h));
        }
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return picture.save(QString::fromStdString(path), "PNG");
}

namespace {

struct Placed {
    HWND h;
    RECT r; // screen co-ordinates
};

std::wstring ClassOf(HWND h)
{
    wchar_t name[128] = {};
    ::GetClassName(h, name, 127);
    return name;
}

std::string Describe(HWND h)
{
    wchar_t text[64] = {};
    ::GetWindowText(h, text, 63);
    RECT r{};
    ::GetWindowRect(h, &r);
    char where[96];
    std::snprintf(where, sizeof where, " id %d at (%ld,%ld %ldx%ld)", ::GetDlgCtrlID(h), static_cast<long>(r.left),
                  static_cast<long>(r.top), static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
    const CWnd* wnd = CWnd::FromHandlePermanent(h);
    std::string type = wnd ? typeid(*wnd).name() : CString(ClassOf(h).c_str()).ToUtf8();
    return type + " \"" + CString(text).ToUtf8() + "\"" + where;
}

bool IsGroupBox(HWND h)
{
    return ClassOf(h) == L"Button" && (::GetWindowLong(h, GWL_STYLE) & 0x0F) == BS_GROUPBOX;
}

// A window meant to hold others on it: a frame or picture, a page, a window with children.
bool IsHolder(HWND h)
{
    const std::wstring cls = ClassOf(h);
    return cls == L"Static" || cls == L"#32770" || ::GetWindow(h, GW_CHILD) != nullptr;
}

bool Contains(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

void CollectOverlaps(HWND parent, std::vector<std::string>& out)
{
    std::vector<Placed> kids;
    for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(c)) continue;
        RECT r{};
        ::GetWindowRect(c, &r);
        if (r.right <= r.left || r.bottom <= r.top) continue;
        kids.push_back({c, r});
        CollectOverlaps(c, out);
    }
    for (std::size_t i = 0; i < kids.size(); ++i) {
        for (std::size_t j = i + 1; j < kids.size(); ++j) {
            CRect both;
            if (!both.IntersectRect(&kids[i].r, &kids[j].r)) continue;
            const Placed& a = kids[i];
            const Placed& b = kids[j];
            // A child dialog is a page or a panel that opens over the window.
            if (IsGroupBox(a.h) || IsGroupBox(b.h) || ClassOf(a.h) == L"#32770" || ClassOf(b.h) == L"#32770") continue;
            if ((Contains(a.r, b.r) && IsHolder(a.h)) || (Contains(b.r, a.r) && IsHolder(b.h))) continue;
            out.push_back(Describe(a.h) + " overlaps " + Describe(b.h));
        }
    }
}

} // namespace

std::vector<std::string> OverlappingControls(HWND h)
{
    std::vector<std::string> out;
    if (::IsWindow(h)) CollectOverlaps(h, out);
    return out;
}

std::string OutputFolder()
{
    const char* bin = std::getenv("VEL_BIN_DIR");
    std::filesystem::path p = bin ? std::filesystem::path(bin).parent_path() / "test-output"
                                  : std::filesystem::temp_directory_path() / "vel-test-output";
    std::filesystem::create_directories(p);
    return p.string();
}

void MouseMove(HWND h, POINT pt)
{
    QPoint inWindow;
    QWindow* win = WindowAt(h, QPoint(pt.x, pt.y), &inWindow);
    if (!win) return;
    QWidget* w = WidgetFor(h);
    const QPoint global = w->mapToGlobal(QPoint(pt.x, pt.y));
    ::SetCursorPos(global.x(), global.y());
    QTest::mouseMove(win, inWindow);
    Pump();
    g_lastUnder = w;
}

void Click(HWND h, POINT pt, bool right)
{
    SettleBeforePress();
    const QPoint local = CenterOr(h, pt);
    MouseMove(h, POINT{local.x(), local.y()});
    QPoint inWindow;
    QWindow* win = WindowAt(h, local, &inWindow);
    if (!win) return;
    const Qt::MouseButton b = right ? Qt::RightButton : Qt::LeftButton;
    QTest::mousePress(win, b, Qt::NoModifier, inWindow);
    Pump();
    if (!(win = WindowAt(h, local, &inWindow))) return;
    QTest::mouseRelease(win, b, Qt::NoModifier, inWindow);
    Pump();
}

void Drag(HWND h, POINT from, POINT to)
{
    MouseMove(h, from);
    QPoint inWindow;
    QWindow* win = WindowAt(h, QPoint(from.x, from.y), &inWindow);
    if (!win) return;
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, inWindow);
    Pump();
    const QPoint delta(to.x - from.x, to.y - from.y);
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(win, inWindow + delta * step / 4);
        Pump();
    }
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, inWindow + delta);
    Pump();
}

void DoubleClick(HWND h, POINT pt)
{
    SettleBeforePress();
    const QPoint local = CenterOr(h, pt);
    MouseMove(h, POINT{local.x(), local.y()});
    QPoint inWindow;
    QWindow* win = WindowAt(h, local, &inWindow);
    if (!win) return;
    QTest::mouseDClick(win, Qt::LeftButton, Qt::NoModifier, inWindow);
    Pump();
}

void Hover(HWND h, POINT pt, int restMs)
{
    MouseMove(h, pt);
    Pump(restMs);
}

void MouseAway()
{
    ::SetCursorPos(-10000, -10000);
    // The pointer left: every widget it was over hears so, innermost first.
    for (QWidget* w = g_lastUnder.data(); w; w = w->parentWidget()) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
    }
    g_lastUnder = nullptr;
    Pump();
}

static Qt::Key QtKey(int vk)
{
    if (vk >= 'A' && vk <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (vk - 'A'));
    if (vk >= '0' && vk <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (vk - '0'));
    if (vk >= VK_F1 && vk <= VK_F12) return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
    switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    }
    return Qt::Key_unknown;
}

namespace {

// Keys go where the focus is, as a keyboard's do, but only within the window
// the caller typed into: activation moves between windows later than focus
// calls return (a closed pop-up may hand it back to the owner's owner), and
// keys meant for a dialog must never land in the window behind it.
QWidget* UiTestKeyTarget(QWidget* w)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == w->window() ? focus : w;
}

} // namespace

void KeyPress(HWND h, int vk, bool shift, bool ctrl)
{
    QWidget* w = WidgetFor(h);
    if (!w) return;
    if (::GetFocus() != h) ::SetFocus(h);
    Qt::KeyboardModifiers mods;
    if (shift) mods |= Qt::ShiftModifier;
    if (ctrl) mods |= Qt::ControlModifier;
    QWidget* top = w->window();
    if (!top->windowHandle()) top->winId();
    QString text;
    if (vk >= 'A' && vk <= 'Z' && !ctrl) text = QString(QChar(shift ? vk : vk + 32));
    else if (vk >= '0' && vk <= '9' && !ctrl) text = QString(QChar(vk));
    else if (vk == VK_RETURN) text = "\r";
    else if (vk == VK_ESCAPE) text = QString(QChar(0x1B));
    else if (vk == VK_SPACE) text = " ";
    else if (vk == VK_TAB) text = "\t";
    else if (vk == VK_BACK) text = QString(QChar(0x08));
    QKeyEvent press(QEvent::KeyPress, QtKey(vk), mods, text);
    QKeyEvent release(QEvent::KeyRelease, QtKey(vk), mods, text);
    QWidget* target = UiTestKeyTarget(w);
    QCoreApplication::sendEvent(target, &press);
    target = UiTestKeyTarget(w);
    QCoreApplication::sendEvent(target, &release);
    Pump();
}

QWidget* KeyboardFocus()
{
    // A window shown just now is activated by the windowing system a little
    // later; until then its focus is the window layer's alone.
    QWidget* focus = WidgetFor(::GetFocus());
    if (!focus) {
        ADD_FAILURE() << "no window has the keyboard focus";
        return QApplication::focusWidget();
    }
    if (!focus->window()->windowHandle()) focus->window()->winId();
    PumpUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == focus->window(); },
              1000);
    QWidget* w = QApplication::focusWidget();
    return w && w->window() == focus->window() ? w : focus;
}

void CommitInput(const std::wstring& text, const std::wstring& preedit)
{
    QWidget* w = KeyboardFocus();
    if (!w) return;
    if (!preedit.empty()) {
        const QString p = QString::fromStdWString(preedit);
        QInputMethodEvent compose(p, {{QInputMethodEvent::Cursor, static_cast<int>(p.size()), 1, QVariant()}});
        QCoreApplication::sendEvent(w, &compose);
        Pump();
    }
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromStdWString(text));
    QCoreApplication::sendEvent(w, &commit);
    Pump();
}

void TypeText(HWND h, const std::wstring& text)
{
    QWidget* w = WidgetFor(h);
    if (!w) return;
    if (::GetFocus() != h) ::SetFocus(h);
    for (wchar_t c : text) {
        const QString s = QString::fromWCharArray(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, s);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, s);
        QWidget* target = UiTestKeyTarget(w);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
    }
    Pump();
}

void PasteText(HWND h, const std::wstring& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdWString(text));
    if (::GetFocus() != h) ::SetFocus(h);
    KeyPress(h, 'V', false, true);
}

std::vector<QWidget*> MenuItemWidgets(QWidget* menu)
{
    std::vector<QWidget*> out;
    for (QAction* a : menu->actions())
        if (auto* wa = qobject_cast<QWidgetAction*>(a)) out.push_back(wa->defaultWidget());
    return out;
}

void HoverMenuItem(QWidget* w)
{
    QEnterEvent e(QPointF(2, 2), w->mapTo(w->window(), QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(w, &e);
    Pump();
}

ScriptedAnswers::ScriptedAnswers()
{
    ++g_liveAnswers;
    // A test that ended the session's modal loops does not refuse the next test's dialogs.
    vel::ui::AllowModalLoops();
    vel::ui::SetMessageBoxAnswer([this](const CString& text, const CString&, UINT) {
        m_texts.push_back(text);
        if (m_boxes.empty()) {
            ADD_FAILURE() << "message box without a scripted answer: " << text.ToUtf8();
            return IDCANCEL;
        }
        const int a = m_boxes.front();
        m_boxes.pop_front();
        return a;
    });
    vel::ui::SetSkinnedBoxAnswer([this](const CString& text, int, int) -> std::optional<int> {
        if (m_skinned.empty()) return std::nullopt;
        m_texts.push_back(text);
        const int a = m_skinned.front();
        m_skinned.pop_front();
        return a;
    });
    vel::ui::SetModalHook([this](CDialog* d) {
        if (m_dialogs.empty()) {
            RefuseUnanswered(d);
            return;
        }
        auto action = std::move(m_dialogs.front());
        m_dialogs.pop_front();
        const HWND h = d->m_hWnd;
        action(d);
        // An action may leave its dialog to end itself (a timer, a posted
        // message); one still open long after that waits for nothing, and
        // its loop would hold the test until the runner kills it.
        if (!::IsWindow(h) || CWnd::FromHandlePermanent(h) != d) return;
        QTimer::singleShot(m_openBoundMs, [h, d, bound = m_openBoundMs] {
            if (!::IsWindow(h) || CWnd::FromHandlePermanent(h) != d) return;
            ADD_FAILURE() << "modal dialog still open " << bound << " ms after its scripted answer: "
                          << DialogName(d);
            d->EndDialog(IDCANCEL);
        });
    });
    vel::ui::SetMenuHook([this](HMENU menu, QWidget* shown) -> UINT {
        if (m_menus.empty()) {
            ADD_FAILURE() << "pop-up menu without a scripted answer";
            return 0;
        }
        auto action = std::move(m_menus.front());
        m_menus.pop_front();
        return action(menu, shown);
    });
}

ScriptedAnswers::~ScriptedAnswers()
{
    EXPECT_EQ(Pending(), 0u) << "scripted answers left unused";
    --g_liveAnswers;
    Guard();
}

ScriptedAnswers& ScriptedAnswers::MessageBox(int answer)
{
    m_boxes.push_back(answer);
    return *this;
}

ScriptedAnswers& ScriptedAnswers::ShowMessageBox(int result)
{
    m_skinned.push_back(result);
    return *this;
}

ScriptedAnswers& ScriptedAnswers::Dialog(std::function<void(CDialog*)> action)
{
    m_dialogs.push_back(std::move(action));
    return *this;
}

ScriptedAnswers& ScriptedAnswers::Menu(std::function<UINT(HMENU, QWidget*)> action)
{
    m_menus.push_back(std::move(action));
    return *this;
}

ScriptedAnswers& ScriptedAnswers::Menu(UINT command)
{
    return Menu([command](HMENU, QWidget*) { return command; });
}

ScriptedAnswers& ScriptedAnswers::Dialog(int result)
{
    return Dialog([result](CDialog* d) { d->EndDialog(result); });
}

namespace {

// Types into the control and presses OK; a dialog still open afterwards refused the answer.
std::function<void(CDialog*)> TypeAndAccept(UINT control, const std::wstring& text)
{
    return [control, text](CDialog* d) {
        d->SetDlgItemText(static_cast<int>(control), text.c_str());
        const HWND h = d->m_hWnd;
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(h, IDOK)));
        // Ended dialogs are gone before the loop runs again.
        QTimer::singleShot(0, [h, text] {
            if (!::IsWindow(h)) return;
            ADD_FAILURE() << "the dialog refused " << CString(text.c_str()).ToUtf8();
            if (auto* dlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h))) dlg->EndDialog(IDCANCEL);
        });
    };
}

} // namespace

ScriptedAnswers& ScriptedAnswers::File(const std::wstring& name) { return Dialog(TypeAndAccept(IDC_FILE_NAME, name)); }

ScriptedAnswers& ScriptedAnswers::Folder(const std::wstring& path)
{
    return Dialog(TypeAndAccept(IDC_FOLDER_PATH, path));
}

} // namespace vel::testing
