// The tooltip class and CToolTipCtrl.
#include "ToolTipCtrl.h"
#include "ControlImpl.h"

#include <QLabel>
#include <QTimer>

#include <deque>
#include <map>

namespace vel::ui {
namespace {

// One area that has a tip: either a whole window (isWindow, with hwnd that window) or a rectangle
// in hwnd's client coordinates, told apart from others by its id.
struct Tool {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    bool isWindow = false;
    RECT rect{0, 0, 0, 0};
    QString text;
};

struct TipState {
    std::deque<Tool> tools; // `over` points into it; growing keeps it valid
    bool active = true;
    // Delays in milliseconds: how long the mouse rests on a tool before its tip appears, and
    // below, how long the tip then stays.
    int initial = 500;
    int autopop = 5000;
    // The tool the mouse was last seen on, or null. It stays set after the tip has timed out,
    // which keeps the tip from coming back while the mouse remains on that tool.
    const Tool* over = nullptr;
    // Both timers are made in MakeToolTip and deleted on WM_NCDESTROY. Hide uses them unchecked,
    // so they must exist as long as the map entry does.
    QTimer* showTimer = nullptr;
    QTimer* hideTimer = nullptr;
};

std::map<HWND, TipState> g_tips;

QLabel* Label(HWND h) { return ControlWidget<QLabel>(h); }

// A whole-window tool is matched by its window alone; the id counts only for rectangles.
Tool* FindTool(TipState& s, HWND wnd, UINT_PTR id, bool isWindow)
{
    for (Tool& t : s.tools)
        if (t.hwnd == wnd && (isWindow ? t.isWindow : (!t.isWindow && t.id == id))) return &t;
    return nullptr;
}

// The first match in the order of adding wins, so a whole-window tool added before rectangles of
// the same window covers them.
const Tool* ToolAt(TipState& s, HWND wnd, POINT client)
{
    for (const Tool& t : s.tools) {
        if (t.isWindow && t.hwnd == wnd) return &t;
        if (!t.isWindow && t.hwnd == wnd && PtInRect(&t.rect, client)) return &t;
    }
    return nullptr;
}

// Takes the tip down and also cancels one that is still waiting. As it forgets the current tool,
// the next mouse move over a tool starts the delay afresh.
void Hide(HWND h)
{
    auto it = g_tips.find(h);
    if (it == g_tips.end()) return;
    it->second.showTimer->stop();
    it->second.hideTimer->stop();
    it->second.over = nullptr;
    ShowWindow(h, SW_HIDE);
}

void Show(HWND h)
{
    auto it = g_tips.find(h);
    QLabel* l = Label(h);
    // Runs from a timer, so the window, the tool or the active state may have changed since the
    // timer was started.
    if (it == g_tips.end() || !l || !it->second.over || !it->second.active) return;
    if (it->second.over->text.isEmpty()) return;
    l->setText(it->second.over->text);
    // The label must take the size of its new text before its width and height are read for the
    // window.
    l->adjustSize();
    const POINT c = LastCursorPos();
    // Placed 20 pixels below the cursor position and shown without taking the activation from the
    // window in use.
    SetWindowPos(h, HWND_TOPMOST, c.x, c.y + 20, l->width(), l->height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Starting a running timer restarts it, so a tip whose text is updated stays for the full time
    // again.
    it->second.hideTimer->start(it->second.autopop);
}

TOOLINFO* Info(LPARAM lp) { return reinterpret_cast<TOOLINFO*>(lp); }

LRESULT ToolTipProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto it = g_tips.find(h);
    if (it == g_tips.end()) return ::DefWindowProc(h, msg, wp, lp);
    TipState& s = it->second;
    switch (msg) {
    case TTM_ADDTOOL: {
        TOOLINFO* ti = Info(lp);
        if (!ti) return FALSE;
        Tool t;
        t.isWindow = ti->uFlags & TTF_IDISHWND;
        // With TTF_IDISHWND the id field carries the handle of the tool's window, and ti->hwnd is
        // not used.
        t.hwnd = t.isWindow ? reinterpret_cast<HWND>(ti->uId) : ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        // LPSTR_TEXTCALLBACK is a marker value and not a string, so it must not be read. Such a
        // tool keeps an empty text, for which Show displays nothing.
        if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACK) t.text = QString::fromWCharArray(ti->lpszText);
        s.tools.push_back(t);
        return TRUE;
    }
    case TTM_DELTOOL: {
        TOOLINFO* ti = Info(lp);
        if (!ti) return 0;
        const bool isWindow = ti->uFlags & TTF_IDISHWND;
        const HWND wnd = isWindow ? reinterpret_cast<HWND>(ti->uId) : ti->hwnd;
        if (Tool* t = FindTool(s, wnd, ti->uId, isWindow)) {
            // Erasing from the deque can invalidate pointers to the other tools too, so `over` is
            // cleared first, whichever tool goes.
            Hide(h);
            for (auto i = s.tools.begin(); i != s.tools.end(); ++i)
                if (&*i == t) {
                    // The loop has to end here, as the erase makes its iterator invalid.
                    s.tools.erase(i);
                    break;
                }
        }
        return 0;
    }
    case TTM_UPDATETIPTEXT: {
        TOOLINFO* ti = Info(lp);
        if (!ti) return 0;
        const bool isWindow = ti->uFlags & TTF_IDISHWND;
        const HWND wnd = isWindow ? reinterpret_cast<HWND>(ti->uId) : ti->hwnd;
        if (Tool* t = FindTool(s, wnd, ti->uId, isWindow)) {
            t->text = ti->lpszText ? QString::fromWCharArray(ti->lpszText) : QString();
            // A tip on screen is shown again so that its text, size and time match the change;
            // otherwise the new text waits for the next show.
            if (s.over == t && IsWindowVisible(h)) Show(h);
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s.tools.size());
    case TTM_ACTIVATE:
        s.active = wp != 0;
        if (!s.active) Hide(h);
        return 0;
    case TTM_SETDELAYTIME: {
        // The low word is read as signed so that -1 can ask for the defaults.
        const int ms = static_cast<short>(LOWORD(lp));
        switch (wp) {
        case TTDT_INITIAL: s.initial = ms; break;
        case TTDT_AUTOPOP: s.autopop = ms; break;
        case TTDT_AUTOMATIC:
            // A single value sets both delays: 200 gives 200 ms before the tip and 2000 ms of
            // display, a negative one gives 500 and 5000.
            s.initial = ms < 0 ? 500 : ms;
            s.autopop = ms < 0 ? 5000 : ms * 10;
            break;
        }
        return 0;
    }
    case TTM_SETMAXTIPWIDTH: {
        QLabel* l = Label(h);
        const int old = l ? l->maximumWidth() : -1;
        if (l) {
            // A width of zero or less removes the limit and the wrapping, leaving tips on one line
            // unless their text has breaks.
            l->setWordWrap(lp > 0);
            l->setMaximumWidth(lp > 0 ? static_cast<int>(lp) : QWIDGETSIZE_MAX);
        }
        return old;
    }
    case TTM_POP: Hide(h); return 0;
    case TTM_RELAYEVENT: {
        MSG* m = reinterpret_cast<MSG*>(lp);
        if (!m || !s.active) return 0;
        switch (m->message) {
        case WM_MOUSEMOVE: {
            const POINT client{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
            const Tool* t = ToolAt(s, m->hwnd, client);
            // Moves within the same tool change nothing, so the delay runs from entering the tool
            // and not from the last move.
            if (t != s.over) {
                Hide(h);
                s.over = t;
                if (t) s.showTimer->start(std::max(s.initial, 0));
            }
            break;
        }
        // A click or the mouse leaving the window takes the tip down.
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
        case WM_MOUSELEAVE:
            Hide(h);
            break;
        }
        return 0;
    }
    case WM_NCDESTROY: {
        delete s.showTimer;
        delete s.hideTimer;
        // After this `s` and `it` are dead, so the case returns at once. The timers go first, so
        // neither can fire for a window that is gone.
        g_tips.erase(it);
        return ::DefWindowProc(h, msg, wp, lp);
    }
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeToolTip(HWND h, const CREATESTRUCT&)
{
    auto* l = new QLabel;
    l->setAttribute(Qt::WA_ShowWithoutActivating);
    l->setMargin(3);
    l->setStyleSheet("QLabel { background: #ffffe1; color: black; border: 1px solid #767676; }");
    // Creates the state that ToolTipProc looks for; without an entry it passes messages to
    // DefWindowProc.
    TipState& s = g_tips[h];
    s.showTimer = new QTimer;
    s.showTimer->setSingleShot(true);
    // The timers capture the handle and not the state, and look the state up again when they fire.
    QObject::connect(s.showTimer, &QTimer::timeout, [h] { Show(h); });
    s.hideTimer = new QTimer;
    s.hideTimer->setSingleShot(true);
    QObject::connect(s.hideTimer, &QTimer::timeout, [h] {
        // Only the window is hidden here. Hide would also clear `over`, and the next small move
        // would bring the tip back.
        if (IsWindow(h)) ShowWindow(h, SW_HIDE);
    });
    return l;
}

} // namespace

void RegisterToolTipClass()
{
    WindowClass c;
    c.name = L"tooltips_class32";
    c.proc = ToolTipProc;
    c.native = true;
    c.makeWidget = MakeToolTip;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // Created with no size or position; Show sets both from the text and the cursor.
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"tooltips_class32", nullptr, WS_POPUP | style,
                    0, 0, 0, 0, parent ? parent->m_hWnd : nullptr, nullptr);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCTSTR text, LPCRECT rect, UINT_PTR id)
{
    if (!wnd) return FALSE;
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = wnd->m_hWnd;
    // A rectangle counts only together with a nonzero id; otherwise the tool covers the whole
    // window.
    if (rect && id) {
        ti.uId = id;
        ti.rect = *rect;
    } else {
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
    }
    ti.lpszText = const_cast<LPTSTR>(text ? text : L"");
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

// Builds the key by which FindTool recognises a tool from AddTool. An id of 0 means the whole
// window, so a tool added without a rectangle is found again with 0, even if an id was given then.
static TOOLINFO ToolFor(CWnd* wnd, UINT_PTR id)
{
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = wnd ? wnd->m_hWnd : nullptr;
    if (id) {
        ti.uId = id;
    } else {
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(ti.hwnd);
    }
    return ti;
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id)
{
    TOOLINFO ti = ToolFor(wnd, id);
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id)
{
    TOOLINFO ti = ToolFor(wnd, id);
    // The handler copies the text before SendMessage returns, so the caller's string need not live
    // longer.
    ti.lpszText = const_cast<LPTSTR>(text);
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::RelayEvent(LPMSG m) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(m)); }
void CToolTipCtrl::Activate(BOOL on) { SendMessage(TTM_ACTIVATE, on); }
// Only the low 16 bits of the time are passed on, here and in the overload below.
void CToolTipCtrl::SetDelayTime(UINT ms) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(ms, 0)); }
void CToolTipCtrl::SetDelayTime(DWORD which, int ms) { SendMessage(TTM_SETDELAYTIME, which, MAKELPARAM(ms, 0)); }
int CToolTipCtrl::SetMaxTipWidth(int w) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, w)); }
int CToolTipCtrl::GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
void CToolTipCtrl::Pop() { SendMessage(TTM_POP); }
