// Sending, posting and dispatching messages; the message queue of the
// user-interface thread; pre-translation; hooks; timers; focus, capture,
// cursor and invalidation.
#include "UiQt.h"
#include "WindowImpl.h"
#include "RemoteWindows.h"
#include "Wnd.h"
#include "Dialog.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <unistd.h>

namespace vel::ui {
namespace {

// Gives the program a thread message queue on top of Qt's event loop. PostMessage appends to the
// queue and WakeQueue posts one wake event; Pump then drains it through DeliverInput, which offers
// a message to the pre-translation chain before DispatchMessage calls the window procedure.
// SendMessage and timers skip the queue. PeekMessage, GetMessage and PaintPending run Qt events
// with the pump suspended, so messages stay queued, and must wake it afterwards. The mutex covers
// the queue and its wake flag; SendMessage and SetTimer from other threads block until the pump's
// thread has run them.
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x3A1);

std::mutex g_queueMutex;
std::deque<MSG> g_queue;
// True from posting a wake event until Pump handles it, so a burst of posts costs one Qt event.
bool g_wakePending = false;
thread_local int t_suspendPump = 0;
// Inside PaintPending: timers wait for their next period.
thread_local int t_paintOnly = 0;
std::atomic<DWORD> g_uiThreadId{0};

MSG g_lastMessage{};
POINT g_cursorPos{0, 0};
bool g_cursorKnown = false;

DWORD Now()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return static_cast<DWORD>(t.elapsed());
}

// Lives on the user-interface thread and empties the queue when woken.
class Pump : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != kWakeEvent) return QObject::event(e);
        if (t_suspendPump > 0) {
            std::lock_guard<std::mutex> lock(g_queueMutex);
            // The flag is cleared though nothing is delivered: the wake event is used up, and
            // WakeQueue would post no new one while the flag is set.
            g_wakePending = false;
            return true;
        }
        size_t n;
        {
            std::lock_guard<std::mutex> lock(g_queueMutex);
            // Cleared before the handlers run, so a message one of them posts asks for a new wake
            // event. With three queued and the second handler posting a fourth, three are
            // delivered now and the fourth in the next round.
            g_wakePending = false;
            n = g_queue.size();
        }
        // Only what was queued when we woke: messages posted by the handlers
        // wait for the next round, so input and paint keep flowing.
        for (size_t i = 0; i < n; ++i) {
            MSG m;
            {
                std::lock_guard<std::mutex> lock(g_queueMutex);
                // A handler may have run GetMessage itself and taken messages, leaving fewer than
                // n.
                if (g_queue.empty()) break;
                m = g_queue.front();
                g_queue.pop_front();
            }
            if (m.message == WM_QUIT) {
                QCoreApplication::exit(static_cast<int>(m.wParam));
                continue;
            }
            // The window may have been destroyed since the message was posted. A null window is
            // let through: it marks a thread message.
            if (m.hwnd && !IsWindow(m.hwnd)) continue;
            DeliverInput(m);
        }
        return true;
    }
};

Pump* ThePump()
{
    static Pump* pump = [] {
        auto* p = new Pump;
        // The first caller may be another thread; moved to the application's thread, the pump
        // handles its events and blocking calls there.
        if (qApp) p->moveToThread(qApp->thread());
        return p;
    }();
    return pump;
}

struct Hook {
    int type;
    HOOKPROC proc;
    // Set by UnhookWindowsHookEx, which cannot free a hook that may be running; PurgeHooks frees
    // it once g_hookDepth is back to 0.
    bool removed = false;
};
std::vector<Hook*> g_hooks; // most recent first
int g_hookDepth = 0;

// Calls just the first live hook of this type from index from on and returns its result. Older
// hooks run if that one calls CallNextHookEx.
LRESULT RunHooks(int type, size_t from, int code, WPARAM wp, LPARAM lp)
{
    for (size_t i = from; i < g_hooks.size(); ++i)
        if (g_hooks[i]->type == type && !g_hooks[i]->removed) return g_hooks[i]->proc(code, wp, lp);
    return 0;
}

bool HasHooks(int type)
{
    for (Hook* h : g_hooks)
        if (h->type == type && !h->removed) return true;
    return false;
}

void PurgeHooks()
{
    if (g_hookDepth > 0) return;
    for (auto it = g_hooks.begin(); it != g_hooks.end();) {
        if ((*it)->removed) {
            delete *it;
            it = g_hooks.erase(it);
        } else {
            ++it;
        }
    }
}

struct Filter {
    int id;
    std::function<BOOL(MSG*)> fn;
};
std::vector<Filter> g_filters;
int g_nextFilter = 1;

std::map<UINT_PTR, Timer> g_threadTimers;
UINT_PTR g_nextThreadTimer = 1;

HWND g_focus = nullptr;
HWND g_capture = nullptr;
HCURSOR g_cursor = nullptr;

} // namespace

BOOL (*g_appPreTranslate)(MSG*) = nullptr;
void (*g_threadMessage)(MSG*) = nullptr;
void (*g_windowGone)(CWnd*) = nullptr;

DWORD UiThreadId()
{
    if (!g_uiThreadId && IsUiThread()) g_uiThreadId = ::GetCurrentThreadId();
    return g_uiThreadId;
}

POINT LastCursorPos()
{
    if (!g_cursorKnown) {
        const QPoint p = QCursor::pos();
        return POINT{p.x(), p.y()};
    }
    return g_cursorPos;
}

void SetLastCursorPos(POINT p)
{
    g_cursorPos = p;
    g_cursorKnown = true;
}

void SetLastMessage(const MSG& m) { g_lastMessage = m; }

void WakeQueue()
{
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        if (!g_wakePending && !g_queue.empty()) {
            g_wakePending = true;
            post = true;
        }
    }
    if (post) QCoreApplication::postEvent(ThePump(), new QEvent(kWakeEvent));
}

LRESULT CallProc(Window* w, UINT msg, WPARAM wp, LPARAM lp)
{
    WNDPROC p = w->proc;
    return p ? p(w->handle, msg, wp, lp) : ::DefWindowProc(w->handle, msg, wp, lp);
}

bool DeliverInput(MSG& m)
{
    if (!m.time) m.time = Now();
    // PostMessage leaves the position at 0, 0, which is read here as not set, so a posted message
    // gets the pointer's position at delivery but keeps its time of posting.
    if (m.pt.x == 0 && m.pt.y == 0) m.pt = LastCursorPos();
    SetLastMessage(m);
    if (AfxPreTranslateMessage(&m)) return true;
    ::TranslateMessage(&m);
    ::DispatchMessage(&m);
    return false;
}

void ForgetFocus(HWND h)
{
    if (g_focus == h) g_focus = nullptr;
}

// Called by the bridge when Qt moved the keyboard focus.
void NoteFocus(HWND h)
{
    // SetFocus comes through here before it moves Qt's focus; when Qt then reports the same
    // window, this test keeps the messages from being sent twice.
    if (g_focus == h) return;
    HWND old = g_focus;
    g_focus = h;
    for (HWND a = h ? GetParent(h) : nullptr; a; a = GetParent(a))
        if (Window* d = Lookup(a); d && d->cls && d->cls->proc == DefDlgProc) d->dlgFocus = h;
    if (old && IsWindow(old)) ::SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    // Both windows are told after g_focus has changed. The handler of WM_KILLFOCUS may move the
    // focus elsewhere, and then h must not be told that it has it.
    if (h && IsWindow(h) && g_focus == h) ::SendMessage(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

void NoteFocusLost(HWND h)
{
    if (g_focus != h) return;
    g_focus = nullptr;
    if (IsWindow(h)) ::SendMessage(h, WM_KILLFOCUS, 0, 0);
}

void SuspendPump(int delta) { t_suspendPump += delta; }

HCURSOR CurrentCursor() { return g_cursor; }

} // namespace vel::ui

using namespace vel::ui;

// --- Sending and posting --------------------------------------------------

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // Another thread waits here until the window procedure has returned, so it must not hold a
    // lock that the procedure needs. The lambda may use the locals by reference because of that
    // wait.
    if (!IsUiThread()) {
        if (!IsWindow(h) || !qApp) return 0;
        LRESULT r = 0;
        QMetaObject::invokeMethod(ThePump(), [&] { r = ::SendMessage(h, msg, wp, lp); },
                                  Qt::BlockingQueuedConnection);
        return r;
    }
    Window* w = Lookup(h);
    if (!w) return 0;
    if (HasHooks(WH_CALLWNDPROC)) {
        CWPSTRUCT cwp{lp, wp, msg, h};
        // While the depth is above 0 unhooked entries stay in the list, so a hook can remove
        // itself during its own call.
        ++g_hookDepth;
        RunHooks(WH_CALLWNDPROC, 0, HC_ACTION, 1, reinterpret_cast<LPARAM>(&cwp));
        --g_hookDepth;
        PurgeHooks();
        // A hook may have destroyed the window, so the pointer from before the call cannot be
        // used.
        if (!(w = Lookup(h))) return 0;
    }
    LRESULT r = CallProc(w, msg, wp, lp);
    if (HasHooks(WH_CALLWNDPROCRET)) {
        CWPRETSTRUCT ret{r, lp, wp, msg, h};
        ++g_hookDepth;
        RunHooks(WH_CALLWNDPROCRET, 0, HC_ACTION, 1, reinterpret_cast<LPARAM>(&ret));
        --g_hookDepth;
        PurgeHooks();
    }
    return r;
}

LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wp, LPARAM lp)
{
    return ::SendMessage(GetDlgItem(hDlg, id), msg, wp, lp);
}

BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (IsRemoteHandle(h)) return RemotePostMessage(h, msg, wp, lp);
    if (h && !IsWindow(h)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!qApp) return FALSE;
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_queue.push_back(MSG{h, msg, wp, lp, Now(), POINT{0, 0}});
    }
    // Outside the block above, because WakeQueue locks the same mutex and it is not recursive.
    WakeQueue();
    return TRUE;
}

BOOL PostThreadMessage(DWORD thread, UINT msg, WPARAM wp, LPARAM lp)
{
    // Only the user-interface thread has a message queue here.
    if (thread != UiThreadId() && !(IsUiThread() && thread == ::GetCurrentThreadId())) {
        if (g_uiThreadId == 0 || thread != g_uiThreadId) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    return ::PostMessage(nullptr, msg, wp, lp);
}

// WM_QUIT goes to the end of the queue, so messages posted earlier are handled first. It ends Qt's
// loop when Pump takes it, or makes GetMessage return FALSE.
void PostQuitMessage(int code) { ::PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(code), 0); }

DWORD GetWindowThreadProcessId(HWND h, LPDWORD pid)
{
    if (!IsWindow(h)) return 0;
    if (pid) *pid = static_cast<DWORD>(::getpid());
    if (!g_uiThreadId && IsUiThread()) UiThreadId();
    return g_uiThreadId;
}

// Children of h match as well. A range of 0 to 0 takes any message; otherwise both ends count, so
// 0x400 to 0x4FF takes 0x400 and 0x4FF but not 0x500.
static bool Matches(const MSG& m, HWND h, UINT lo, UINT hi)
{
    if (h && m.hwnd != h && !IsChild(h, m.hwnd)) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

static bool TakeMessage(LPMSG out, HWND h, UINT lo, UINT hi, bool remove)
{
    std::lock_guard<std::mutex> lock(g_queueMutex);
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (!Matches(*it, h, lo, hi)) continue;
        *out = *it;
        if (remove) g_queue.erase(it);
        return true;
    }
    return false;
}

BOOL PeekMessage(LPMSG m, HWND h, UINT lo, UINT hi, UINT flags)
{
    if (!m || !IsUiThread()) return FALSE;
    // Qt events run first, so input and paint are handled in passing. The pump is held back
    // meanwhile; otherwise it would deliver the queued messages before the caller could look at
    // them.
    SuspendPump(1);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    SuspendPump(-1);
    const bool got = TakeMessage(m, h, lo, hi, (flags & PM_REMOVE) != 0);
    // Wake events that arrived during the suspension were used up without effect, so what is still
    // queued, including a message just looked at, needs a new one.
    WakeQueue();
    return got;
}

namespace vel::ui {
// Lets Qt paint without letting the program run on: no user input, no sockets, no queued messages,
// and FireTimer returns at once.
void PaintPending()
{
    if (!qApp || !IsUiThread()) return;
    SuspendPump(1);
    ++t_paintOnly;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    --t_paintOnly;
    SuspendPump(-1);
    WakeQueue();
}
} // namespace vel::ui

BOOL GetMessage(LPMSG m, HWND h, UINT lo, UINT hi)
{
    if (!m || !IsUiThread()) return -1;
    // A post from another thread still ends the wait: its wake event reaches the suspended pump,
    // which drops it, and the loop then looks at the queue again.
    SuspendPump(1);
    while (!TakeMessage(m, h, lo, hi, true)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    SuspendPump(-1);
    WakeQueue();
    return m->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* m)
{
    if (!m) return 0;
    if (!m->hwnd) {
        if (m->message == WM_TIMER && m->lParam) {
            reinterpret_cast<TIMERPROC>(m->lParam)(nullptr, WM_TIMER, m->wParam, m->time);
            return 0;
        }
        if (g_threadMessage) g_threadMessage(const_cast<MSG*>(m));
        return 0;
    }
    Window* w = Lookup(m->hwnd);
    if (!w) return 0;
    // lParam of WM_TIMER holds the callback given to SetTimer, put there by FireTimer; with one
    // set, the window procedure does not see the message.
    if (m->message == WM_TIMER && m->lParam) {
        reinterpret_cast<TIMERPROC>(m->lParam)(m->hwnd, WM_TIMER, m->wParam, m->time);
        return 0;
    }
    return CallProc(w, m->message, m->wParam, m->lParam);
}

DWORD GetMessageTime() { return g_lastMessage.time; }
DWORD GetMessagePos()
{
    POINT p = g_lastMessage.time ? g_lastMessage.pt : LastCursorPos();
    return static_cast<DWORD>(MAKELONG(p.x, p.y));
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!proc) return ::DefWindowProc(h, msg, wp, lp);
    return proc(h, msg, wp, lp);
}

// --- Pre-translation ------------------------------------------------------

int AfxAddPreTranslateFilter(std::function<BOOL(MSG*)> filter)
{
    g_filters.push_back({g_nextFilter, std::move(filter)});
    return g_nextFilter++;
}

void AfxRemovePreTranslateFilter(int id)
{
    g_filters.erase(std::remove_if(g_filters.begin(), g_filters.end(), [id](const Filter& f) { return f.id == id; }),
                    g_filters.end());
}

BOOL AfxPreTranslateMessage(MSG* m)
{
    // A copy, so a filter may add or remove filters; one removed in mid-round is still called in
    // this round.
    const auto filters = g_filters;
    for (const Filter& f : filters)
        if (f.fn(m)) return TRUE;
    // The window the message is for is asked first, then its parents up to the top, then the
    // application. A PreTranslateMessage that returns FALSE may still have destroyed the window,
    // hence the new lookup before moving up.
    for (HWND h = m->hwnd; h && IsWindow(h);) {
        if (CWnd* p = CWnd::FromHandlePermanent(h))
            if (p->PreTranslateMessage(m)) return TRUE;
        Window* w = Lookup(h);
        if (!w || !w->parent) break;
        h = w->parent;
    }
    return g_appPreTranslate ? g_appPreTranslate(m) : FALSE;
}

// --- Hooks ----------------------------------------------------------------

HHOOK SetWindowsHookEx(int type, HOOKPROC proc, HINSTANCE, DWORD thread)
{
    if (!proc || (type != WH_CALLWNDPROC && type != WH_CALLWNDPROCRET) || !IsUiThread()) return nullptr;
    if (thread != 0 && thread != ::GetCurrentThreadId()) return nullptr;
    auto* h = new Hook{type, proc};
    g_hooks.insert(g_hooks.begin(), h);
    return reinterpret_cast<HHOOK>(h);
}

BOOL UnhookWindowsHookEx(HHOOK hhk)
{
    for (Hook* h : g_hooks)
        if (reinterpret_cast<HHOOK>(h) == hhk && !h->removed) {
            h->removed = true;
            PurgeHooks();
            return TRUE;
        }
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK hhk, int code, WPARAM wp, LPARAM lp)
{
    // Found by handle, not by a kept index, as hooks may be added while a chain runs. A hook that
    // has unhooked itself is still listed and can pass the call on.
    for (size_t i = 0; i < g_hooks.size(); ++i)
        if (reinterpret_cast<HHOOK>(g_hooks[i]) == hhk) return RunHooks(g_hooks[i]->type, i + 1, code, wp, lp);
    return 0;
}

// --- Timers ---------------------------------------------------------------

static void FireTimer(HWND h, UINT_PTR id)
{
    if (t_paintOnly > 0) return;
    TIMERPROC proc = nullptr;
    if (h) {
        Window* w = Lookup(h);
        if (!w) return;
        auto it = w->timers.find(id);
        if (it == w->timers.end()) return;
        proc = it->second.proc;
        // Counted before delivery, since the handler may kill the timer and make the iterator
        // invalid.
        ++it->second.ticks;
        ++it->second.ticksSinceSet;
    } else {
        auto it = g_threadTimers.find(id);
        if (it == g_threadTimers.end()) return;
        proc = it->second.proc;
    }
    MSG m{h, WM_TIMER, id, reinterpret_cast<LPARAM>(proc), Now(), LastCursorPos()};
    DeliverInput(m);
}

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (!IsUiThread()) {
        if (!qApp) return 0;
        UINT_PTR r = 0;
        QMetaObject::invokeMethod(ThePump(), [&] { r = ::SetTimer(h, id, elapse, proc); },
                                  Qt::BlockingQueuedConnection);
        return r;
    }
    std::map<UINT_PTR, Timer>* timers;
    if (h) {
        Window* w = Lookup(h);
        if (!w) return 0;
        timers = &w->timers;
    } else {
        timers = &g_threadTimers;
        // Without a window an unknown id is replaced by the next number: a first call with 50
        // gives 1. An id already running is set again.
        if (id == 0 || !g_threadTimers.count(id)) id = g_nextThreadTimer++;
    }
    Timer& t = (*timers)[id];
    // Setting an existing timer again reuses its QTimer, so there is one connection and one tick
    // per period. The slot looks the timer up by window and id, because the window may be gone
    // when it fires.
    if (!t.timer) {
        t.timer = new QTimer;
        QObject::connect(t.timer, &QTimer::timeout, [h, id] { FireTimer(h, id); });
    }
    t.proc = proc;
    t.ticksSinceSet = 0;
    t.timer->start(static_cast<int>(std::max<UINT>(elapse, 10)));
    return h ? (id ? id : 1) : id;
}

bool vel::ui::TimerRunning(HWND h, UINT_PTR id)
{
    const Window* w = Lookup(h);
    if (!w) return false;
    const auto it = w->timers.find(id);
    return it != w->timers.end() && it->second.timer && it->second.timer->isActive();
}

int vel::ui::TimerInterval(HWND h, UINT_PTR id)
{
    const Window* w = Lookup(h);
    if (!w) return 0;
    const auto it = w->timers.find(id);
    return it != w->timers.end() && it->second.timer && it->second.timer->isActive() ? it->second.timer->interval() : 0;
}

std::vector<vel::ui::TimerState> vel::ui::RunningTimers(HWND h)
{
    std::vector<TimerState> out;
    if (const Window* w = Lookup(h))
        for (const auto& [id, t] : w->timers)
            if (t.timer && t.timer->isActive()) out.push_back(TimerState{id, t.timer->interval(), t.ticks, t.ticksSinceSet});
    return out;
}

BOOL KillTimer(HWND h, UINT_PTR id)
{
    if (!IsUiThread()) {
        if (!qApp) return FALSE;
        BOOL r = FALSE;
        QMetaObject::invokeMethod(ThePump(), [&] { r = ::KillTimer(h, id); }, Qt::BlockingQueuedConnection);
        return r;
    }
    std::map<UINT_PTR, Timer>* timers = &g_threadTimers;
    if (h) {
        Window* w = Lookup(h);
        if (!w) return FALSE;
        timers = &w->timers;
    }
    auto it = timers->find(id);
    if (it == timers->end()) return FALSE;
    it->second.timer->stop();
    // KillTimer is often called from the timer's own handler, while Qt is still inside its signal,
    // so the QTimer is deleted later rather than at once.
    it->second.timer->deleteLater();
    timers->erase(it);
    return TRUE;
}

// --- Focus, capture, cursor, keys ---------------------------------------------

HWND GetFocus()
{
    if (g_focus && !IsWindow(g_focus)) g_focus = nullptr;
    return g_focus;
}

HWND SetFocus(HWND h)
{
    HWND old = GetFocus();
    if (!h) {
        if (old) {
            g_focus = nullptr;
            ::SendMessage(old, WM_KILLFOCUS, 0, 0);
            if (QWidget* q = WidgetOf(old)) q->clearFocus();
        }
        return old;
    }
    Window* w = Lookup(h);
    if (!w || !w->widget || !w->enabled) return nullptr;
    // As on Windows, a window whose parent or top-level window is disabled
    // (the owner of a modal dialog) does not take the focus: a timer of the
    // window behind a dialog must not take the keys typed into the dialog.
    for (Window* up = w->parent ? Lookup(w->parent) : nullptr; up; up = up->parent ? Lookup(up->parent) : nullptr)
        if (!up->enabled) return nullptr;
    QWidget* q = w->widget;
    // Focus given by the program makes its window the active one, even one
    // the windowing system activated when it was shown without activation.
    if (q->isVisible()) ActivateTopLevel(q->window());
    // The messages go out before Qt's focus moves, and their handlers may destroy or replace the
    // widget; it is looked up afresh below.
    NoteFocus(h);
    // A dialog hands the focus on to one of its controls while it is told it has it.
    if (g_focus != h) return old;
    if ((q = WidgetOf(h))) {
        if (q->focusProxy()) q->focusProxy()->setFocus(Qt::OtherFocusReason);
        else q->setFocus(Qt::OtherFocusReason);
    }
    return old;
}

HWND GetCapture()
{
    if (g_capture && !IsWindow(g_capture)) g_capture = nullptr;
    return g_capture;
}

HWND SetCapture(HWND h)
{
    HWND old = GetCapture();
    if (!IsWindow(h) || old == h) return old;
    g_capture = h;
    if (old) ::SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = GetCapture();
    // Cleared first: a WM_CAPTURECHANGED handler that calls ReleaseCapture again finds no capture
    // and sends no second message.
    g_capture = nullptr;
    if (old) ::SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT p)
{
    if (!p) return FALSE;
    *p = LastCursorPos();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    QCursor::setPos(x, y);
    SetLastCursorPos(POINT{x, y});
    return TRUE;
}

static Qt::CursorShape ShapeOf(HCURSOR c)
{
    // The low 16 bits are the resource id that LoadCursor put there: 0x5C7F01 gives 0x7F01, which
    // is 32513, the text cursor. Ids not listed fall to the arrow.
    switch (reinterpret_cast<uintptr_t>(c) & 0xFFFF) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32516: return Qt::UpArrowCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    case 32650: return Qt::BusyCursor;
    }
    return Qt::ArrowCursor;
}

HCURSOR LoadCursor(HINSTANCE, LPCTSTR name)
{
    const uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (!IS_INTRESOURCE(name) || id < 32512 || id > 32650) return nullptr;
    // System cursors are fixed handles that carry their resource id.
    return reinterpret_cast<HCURSOR>(0x5C0000 | id);
}

HCURSOR SetCursor(HCURSOR c)
{
    HCURSOR old = g_cursor;
    g_cursor = c;
    HWND under = WindowFromPoint(LastCursorPos());
    if (HWND cap = GetCapture()) under = cap;
    if (QWidget* q = WidgetOf(under)) {
        if (c) q->setCursor(ShapeOf(c));
        else q->setCursor(Qt::BlankCursor);
    }
    return old;
}

HCURSOR GetCursor() { return g_cursor; }

SHORT GetKeyState(int vk)
{
    const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    const Qt::MouseButtons buttons = QApplication::mouseButtons();
    bool down = false;
    switch (vk) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: down = mods & Qt::ShiftModifier; break;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: down = mods & Qt::ControlModifier; break;
    case VK_MENU: down = mods & Qt::AltModifier; break;
    case VK_LBUTTON: down = buttons & Qt::LeftButton; break;
    case VK_RBUTTON: down = buttons & Qt::RightButton; break;
    case VK_MBUTTON: down = buttons & Qt::MiddleButton; break;
    default: down = IsKeyDown(vk); break;
    }
    return down ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }

// --- Invalidation -----------------------------------------------------------

BOOL InvalidateRect(HWND h, LPCRECT r, BOOL erase)
{
    Window* w = Lookup(h);
    if (!w || !w->widget) return FALSE;
    // RECT leaves out its right and bottom edge, QRect built from two points includes them: 0, 0,
    // 10, 10 becomes 0, 0 to 9, 9. The + 1 below turns it back.
    QRect q = r ? QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)) : w->widget->rect();
    const bool nothingPending = w->updateRect.right <= w->updateRect.left;
    // One request to erase outweighs others without it: the no-erase mark is set just when nothing
    // was pending yet.
    if (erase) w->updateNoErase = false;
    else if (nothingPending) w->updateNoErase = true;
    const CRect add(q.left(), q.top(), q.right() + 1, q.bottom() + 1);
    CRect u(w->updateRect);
    // One bounding rectangle is kept: 0, 0, 10, 10 and 50, 50, 60, 60 give 0, 0, 60, 60.
    u.UnionRect(&u, &add);
    w->updateRect = u;
    w->widget->update(q);
    return TRUE;
}

BOOL ValidateRect(HWND h, LPCRECT)
{
    Window* w = Lookup(h);
    if (!w) return FALSE;
    w->updateRect = RECT{0, 0, 0, 0};
    return TRUE;
}

BOOL GetUpdateRect(HWND h, LPRECT r, BOOL)
{
    Window* w = Lookup(h);
    if (!w) return FALSE;
    if (r) *r = w->updateRect;
    return w->updateRect.right > w->updateRect.left && w->updateRect.bottom > w->updateRect.top;
}

BOOL UpdateWindow(HWND h)
{
    Window* w = Lookup(h);
    if (!w || !w->widget) return FALSE;
    // Painted with the loop's next paint (the update stays asked for).
    if (TypingInto(h)) return TRUE;
    if (w->updateRect.right > w->updateRect.left && w->widget->isVisible() && !w->painting) {
        const RECT& u = w->updateRect;
        w->widget->repaint(QRect(QPoint(u.left, u.top), QPoint(u.right - 1, u.bottom - 1)));
    }
    return TRUE;
}

BOOL RedrawWindow(HWND h, LPCRECT r, HRGN, UINT flags)
{
    Window* w = Lookup(h);
    if (!w) return FALSE;
    // The order lets one call with RDW_INVALIDATE and RDW_UPDATENOW paint the new area before it
    // returns.
    if (flags & RDW_INVALIDATE) InvalidateRect(h, r, (flags & RDW_ERASE) ? TRUE : FALSE);
    if (flags & RDW_VALIDATE) ValidateRect(h, r);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(h);
    return TRUE;
}

BOOL MessageBeep(UINT) { return TRUE; }
