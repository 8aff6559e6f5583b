// CWnd: window objects, their message dispatch and the thin members over the
// window manager's functions.
#include "Wnd.h"
#include "WindowImpl.h"
#include "ScrollBar.h"
#include "Dialog.h"

#include "AfxGdi.h"

#include <QWidget>

using namespace vel::ui;

namespace {

// The message a window object is handling, for Default().
struct CurrentMessage {
    // The object whose handler is running; Current() matches on this pointer.
    CWnd* wnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    // What the default processing returned, meaningful once defCalled is true. OnWndMsg hands it
    // back for the handlers that return nothing themselves.
    LRESULT defResult = 0;
    bool defCalled = false;
};
// A stack of the messages in progress on this thread, innermost last. The entries live in the
// frames of AfxWndProc, which pushes before the dispatch and pops after it, so a pointer here must
// not be kept past that call.
thread_local std::vector<CurrentMessage*> t_current;

// Searches from the innermost message outwards and skips those of other windows. If window A,
// while handling WM_SIZE, sends a message to window B, A's entry is still found beneath B's. When
// one window is handling nested messages, the innermost one wins.
CurrentMessage* Current(const CWnd* w)
{
    for (auto it = t_current.rbegin(); it != t_current.rend(); ++it)
        if ((*it)->wnd == w) return *it;
    return nullptr;
}

// Gives 0 when the handler never called Default(), which tells the sender that the message was
// processed.
LRESULT DefaultResult(const CWnd* w)
{
    CurrentMessage* c = Current(w);
    return c && c->defCalled ? c->defResult : 0;
}

} // namespace

// The window procedure behind windows that have an object. It records the message for Default(),
// lets the object's WindowProc handle it, and finishes the parting of object and window after
// WM_NCDESTROY. A window without an object gets the plain default processing.
LRESULT AfxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Lookup(h);
    CWnd* p = w ? w->wnd : nullptr;
    if (!p) return ::DefWindowProc(h, msg, wp, lp);
    // Keeps the message as it arrived, so Default() can replay it whatever the handler did with
    // its own arguments.
    CurrentMessage cur{p, msg, wp, lp};
    t_current.push_back(&cur);
    LRESULT r = p->WindowProc(msg, wp, lp);
    t_current.pop_back();
    if (msg == WM_NCDESTROY) {
        // The object lets go of its window even when a handler did not call the base.
        Window* after = Lookup(h);
        // By now an override of PostNcDestroy may have deleted the object, so the hook gets the
        // pointer as an identity and must not count on a live object behind it.
        if (g_windowGone) g_windowGone(p);
        // CWnd::OnNcDestroy clears this link itself, so the test keeps PostNcDestroy from running
        // twice. It holds when an override of OnNcDestroy or a message map entry took the message
        // without calling the base.
        if (after && after->wnd == p) {
            after->wnd = nullptr;
            p->m_hWnd = nullptr;
            p->PostNcDestroy();
        }
    }
    return r;
}

CWnd::CWnd() = default;

// Destroys the window along with its object, unless the object is a temporary wrapper, which
// merely refers to a window it does not own. An object that was detached first has no handle and
// leaves the window alone.
CWnd::~CWnd()
{
    if (m_hWnd && !m_bTemporary) {
        Window* w = Lookup(m_hWnd);
        if (w && w->wnd == this) {
            // Too late for this object's handlers: the window goes on without it.
            w->wnd = nullptr;
            // Puts the former procedure back before the window is destroyed, so that a subclassed
            // control still gets its destruction messages in its own procedure and can free what
            // it holds.
            if (w->proc == AfxWndProc) w->proc = m_pfnSuper ? m_pfnSuper : ::DefWindowProc;
            HWND h = m_hWnd;
            // Cleared before the call, so anything that looks at this object during the
            // destruction already sees it without a window.
            m_hWnd = nullptr;
            ::DestroyWindow(h);
        }
    }
}

// Returns the object attached to the window or, failing that, a temporary wrapper that is made
// once and kept in the window's record. Repeated calls therefore give the same pointer until a
// real object is attached, which then takes precedence. An unknown handle gives null.
CWnd* CWnd::FromHandle(HWND h)
{
    Window* w = Lookup(h);
    if (!w) return nullptr;
    if (w->wnd) return w->wnd;
    if (!w->tempWnd) {
        w->tempWnd = new CWnd;
        w->tempWnd->m_hWnd = h;
        // Without this mark the destructor would take the window for its own and could destroy it.
        w->tempWnd->m_bTemporary = true;
    }
    return w->tempWnd;
}

// Like FromHandle, but the result must pass the is() test for the wanted class. An attached object
// of another class is left in place, and a temporary one made by make() is returned beside it.
CWnd* CWnd::FromHandleTyped(HWND h, CWnd* (*make)(), bool (*is)(CWnd*))
{
    Window* w = Lookup(h);
    if (!w) return nullptr;
    if (w->wnd && is(w->wnd)) return w->wnd;
    if (w->tempWnd && is(w->tempWnd)) return w->tempWnd;
    // The earlier wrapper has the wrong class but may still be in use by a caller, so it is set
    // aside in the window's record and not deleted.
    if (w->tempWnd) w->oldTemps.push_back(w->tempWnd);
    w->tempWnd = make();
    w->tempWnd->m_hWnd = h;
    w->tempWnd->m_bTemporary = true;
    return w->tempWnd;
}

// Never creates a wrapper. The reflection code relies on this, since a control without an object
// of its own has no handlers to offer a message to.
CWnd* CWnd::FromHandlePermanent(HWND h)
{
    Window* w = Lookup(h);
    return w ? w->wnd : nullptr;
}

// Links one object to one window and fails if either side is already linked or the handle is
// unknown. The window's procedure stays as it is, so messages reach the object only if that
// procedure is AfxWndProc; SubclassWindow takes care of that.
BOOL CWnd::Attach(HWND h)
{
    Window* w = Lookup(h);
    if (!w || w->wnd || m_hWnd) return FALSE;
    w->wnd = this;
    m_hWnd = h;
    return TRUE;
}

// Breaks the link without destroying the window or changing its procedure. The caller gets the
// handle back, or null if there was none, and the destructor will no longer destroy that window.
HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (Window* w = Lookup(h); w && w->wnd == this) w->wnd = nullptr;
    m_hWnd = nullptr;
    return h;
}

// Attaches the object and routes the window's messages through it. A window that already runs
// AfxWndProc is refused, because its saved former procedure would then be AfxWndProc itself and
// default processing would call back into the object without end.
BOOL CWnd::SubclassWindow(HWND h)
{
    Window* w = Lookup(h);
    if (!w || w->proc == AfxWndProc || !Attach(h)) return FALSE;
    // The hook runs with m_hWnd set but before the messages are rerouted.
    PreSubclassWindow();
    // Looked up again because an override of the hook may have destroyed the window, which would
    // leave the earlier pointer stale.
    if (!(w = Lookup(h))) return FALSE;
    // The old procedure must be saved before it is replaced; DefWindowProc passes unhandled
    // messages on to it.
    m_pfnSuper = w->proc;
    w->proc = AfxWndProc;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (!pParent) return FALSE;
    HWND h = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return h ? SubclassWindow(h) : FALSE;
}

// Undoes SubclassWindow and returns the handle, or null if this object is not the one attached.
// The procedure is restored while the window's record is at hand, and Detach then breaks the link.
HWND CWnd::UnsubclassWindow()
{
    Window* w = Lookup(m_hWnd);
    if (!w || w->wnd != this) return nullptr;
    w->proc = m_pfnSuper ? m_pfnSuper : ::DefWindowProc;
    m_pfnSuper = nullptr;
    return Detach();
}

// Always makes a child window, whatever the style says. The last argument is accepted but not
// used.
BOOL CWnd::Create(LPCTSTR cls, LPCTSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT nID, void*)
{
    return CreateEx(0, cls, name, style | WS_CHILD, rect, parent, nID);
}

// Turns the rectangle's edges into a position and a size: (10, 60, 100, 90) becomes x 10, y 60,
// width 90, height 30. The control's ID travels in the menu argument, which is where a child
// window carries it.
BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR cls, LPCTSTR name, DWORD style, const RECT& r, CWnd* parent, UINT nID,
                    LPVOID param)
{
    return CreateEx(exStyle, cls, name, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR cls, LPCTSTR name, DWORD style, int x, int y, int cx, int cy, HWND parent,
                    HMENU idOrMenu, LPVOID param)
{
    // An object holds one window at a time; a second creation would lose the first handle.
    if (m_hWnd) return FALSE;
    // The fields follow the order of CREATESTRUCT, where height comes before width and y before x.
    // Everything passes through this structure so that PreCreateWindow can change it before the
    // window is made.
    CREATESTRUCT cs{param, nullptr, idOrMenu, parent, cy, cx, y, x, static_cast<LONG>(style), name, cls, exStyle};
    if (!PreCreateWindow(cs)) {
        // No window means no WM_NCDESTROY will come, so the final hook is called here. An override
        // that deletes the object makes the object unusable after this failed call.
        PostNcDestroy();
        return FALSE;
    }
    // The handle is not stored here: the object is left as pending while the window is created, so
    // that the two can be linked before the creation messages arrive. It is cleared afterwards so
    // that a later window does not pick it up.
    SetPendingWnd(this);
    HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass ? cs.lpszClass : L"VelWnd", cs.lpszName,
                              static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu,
                              nullptr, cs.lpCreateParams);
    SetPendingWnd(nullptr);
    return h != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
void CWnd::PreSubclassWindow() {}
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
// The last call an object gets about its window, made after the link is cleared or when
// PreCreateWindow refused. An override may delete the object here, so callers must not touch its
// members afterwards.
void CWnd::PostNcDestroy() {}

// Handlers come first; a FALSE from OnWndMsg means nobody took the message, and it goes to the
// default processing.
LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT r = 0;
    if (!OnWndMsg(msg, wp, lp, &r)) r = DefWindowProc(msg, wp, lp);
    return r;
}

// For a subclassed window the default is the procedure it had before, so a control keeps its
// built-in behaviour for whatever the object leaves alone.
LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, msg, wp, lp);
    return ::DefWindowProc(m_hWnd, msg, wp, lp);
}

// Replays the current message with its original parameters; changes a handler made to its own
// arguments do not count. Called outside a message it does nothing and returns 0. A handler called
// directly by other code replays whichever message this object is handling at that moment.
LRESULT CWnd::Default()
{
    CurrentMessage* c = Current(this);
    if (!c) return 0;
    c->defResult = DefWindowProc(c->msg, c->wp, c->lp);
    c->defCalled = true;
    return c->defResult;
}

// The control that sent the command is offered it first through OnChildNotify, then this object's
// own map is searched. Commands without a control handle, such as those from menus, go straight to
// the map.
BOOL CWnd::OnCommand(WPARAM wp, LPARAM lp)
{
    const UINT id = LOWORD(wp), code = HIWORD(wp);
    if (lp) {
        CWnd* child = FromHandlePermanent(reinterpret_cast<HWND>(lp));
        if (child && child != this && child->OnChildNotify(WM_COMMAND, wp, lp, nullptr)) return TRUE;
    }
    // A copy, because a handler may change the map or delete this object while one of its entries
    // is running.
    const auto map = m_commandMap;
    for (const CommandEntry& e : map)
        if (e.code == code && id >= e.first && id <= e.last) {
            // The ID is passed on so that one entry can serve a range: with first 100 and last
            // 109, a command 104 matches and the handler receives 104.
            e.fn(id);
            return TRUE;
        }
    return FALSE;
}

// Works like OnCommand but takes the sender and its ID from the header and ignores the WPARAM. The
// map also holds reflected entries, which are skipped here because they belong to the control's
// side in OnChildNotify.
BOOL CWnd::OnNotify(WPARAM, LPARAM lp, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (!hdr) return FALSE;
    CWnd* child = FromHandlePermanent(hdr->hwndFrom);
    if (child && child != this && child->OnChildNotify(WM_NOTIFY, static_cast<WPARAM>(hdr->idFrom), lp, pResult))
        return TRUE;
    const auto map = m_notifyMap;
    for (const NotifyEntry& e : map)
        if (!e.reflect && e.code == hdr->code && e.id == hdr->idFrom) {
            e.fn(hdr, pResult);
            return TRUE;
        }
    return FALSE;
}

// The control's side of reflection: its parent offers it a message that it caused. TRUE ends the
// matter, while FALSE lets the parent go on with its own handling.
BOOL CWnd::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult)
{
    // The colour messages are numbered consecutively, so a range test covers them and the
    // difference gives the type: WM_CTLCOLOREDIT is one above WM_CTLCOLORMSGBOX and yields 1,
    // which is CTLCOLOR_EDIT.
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC && m_reflectCtlColor) {
        const auto fn = m_reflectCtlColor;
        HBRUSH brush = fn(CDC::FromHandle(reinterpret_cast<HDC>(wp)), msg - WM_CTLCOLORMSGBOX);
        // No brush means the control has no opinion, and the parent chooses the colours.
        if (!brush) return FALSE;
        if (pResult) *pResult = reinterpret_cast<LRESULT>(brush);
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        const UINT code = HIWORD(wp);
        const auto map = m_reflectCommandMap;
        // Only the notification code is compared, since the sender is known to be this control;
        // the ID is merely passed along.
        for (const CommandEntry& e : map)
            if (e.code == code) {
                e.fn(LOWORD(wp));
                if (pResult) *pResult = 0;
                return TRUE;
            }
    }
    if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        const auto map = m_notifyMap;
        for (const NotifyEntry& e : map)
            if (e.reflect && e.code == hdr->code) {
                LRESULT r = 0;
                // OnCommand passes no result pointer, so handlers are given a local one whenever
                // the caller has none to offer.
                e.fn(hdr, pResult ? pResult : &r);
                return TRUE;
            }
    }
    return FALSE;
}

// The control of a WM_HSCROLL/WM_VSCROLL: a scroll bar's object, or (an up-down
// control, a window's own bar) the window's object passed as the original does.
static CScrollBar* ScrollBarArg(LPARAM lp)
{
    HWND h = reinterpret_cast<HWND>(lp);
    // A window's own scroll bar sends no control handle, so its handler gets null.
    if (!h) return nullptr;
    wchar_t cls[32]{};
    ::GetClassName(h, cls, 32);
    if (SameClassName(cls, L"ScrollBar")) return CWnd::FromHandleAs<CScrollBar>(h);
    return reinterpret_cast<CScrollBar*>(CWnd::FromHandle(h));
}

// Finds the control a message should be offered to. The result is null if the control has no
// attached object, or if it is the window itself, which would otherwise be offered its own
// message.
static CWnd* ReflectTarget(CWnd* self, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND from = nullptr;
    switch (msg) {
    case WM_DRAWITEM: from = reinterpret_cast<LPDRAWITEMSTRUCT>(lp)->hwndItem; break;
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lp);
        // A menu item has no control window, and its ID could coincide with that of a control.
        if (mis->CtlType == ODT_MENU) return nullptr;
        // MEASUREITEMSTRUCT carries no window handle, so the control is found by the ID in the
        // WPARAM.
        from = ::GetDlgItem(self->m_hWnd, static_cast<int>(wp));
        break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: from = reinterpret_cast<HWND>(lp); break;
    default: from = reinterpret_cast<HWND>(lp); break;
    }
    CWnd* child = from ? CWnd::FromHandlePermanent(from) : nullptr;
    return child == self ? nullptr : child;
}

// Tries the message map first, then command, notification and scroll reflection, and last the
// virtual handlers. An entry in the map therefore hides the virtual handler for the same message.
// FALSE asks WindowProc to run the default processing.
BOOL CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult)
{
    LRESULT ignored = 0;
    if (!pResult) pResult = &ignored;
    for (const MessageEntry& e : m_messageMap)
        if (e.message == msg) {
            // Copied so that the handler stays alive if it alters the map; the loop is left right
            // after the call.
            auto fn = e.fn;
            *pResult = fn(wp, lp);
            return TRUE;
        }
    // The macros keep the sign, so a low word of 0xFFF6 gives x = -10, as happens left of the
    // window during capture or on a monitor left of the primary one. The point is computed for
    // every message but has meaning only for the mouse ones.
    const CPoint pt(static_cast<int>(GET_X_LPARAM(lp)), static_cast<int>(GET_Y_LPARAM(lp)));
    const UINT flags = static_cast<UINT>(wp);
    switch (msg) {
    case WM_COMMAND:
        if (!OnCommand(wp, lp)) return FALSE;
        *pResult = 0;
        return TRUE;
    case WM_NOTIFY: {
        LRESULT r = 0;
        if (!OnNotify(wp, lp, &r)) return FALSE;
        *pResult = r;
        return TRUE;
    }
    // WM_DRAWITEM, WM_MEASUREITEM and WM_CTLCOLOR* reach the parent's handler
    // first; its base version offers them to the control (OnChildNotify).
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (CWnd* child = ReflectTarget(this, msg, wp, lp)) {
            if (child->OnChildNotify(msg, wp, lp, pResult)) return TRUE;
        }
        break;
    }
    // Handlers whose return value is the message's answer store it and return at once. The others
    // break out of the switch and answer with whatever Default() produced, or 0 if they did not
    // call it.
    switch (msg) {
    // A result of -1 makes the window's creation fail.
    case WM_CREATE: *pResult = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lp)); return TRUE;
    case WM_DESTROY: OnDestroy(); break;
    // The object may be deleted inside this call. After it, the pointer is only compared with the
    // entries of the message stack.
    case WM_NCDESTROY: OnNcDestroy(); break;
    case WM_PAINT: OnPaint(); break;
    case WM_ERASEBKGND: *pResult = OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wp))); return TRUE;
    case WM_SIZE: OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); break;
    // Positions need the sign and are cast to short; the sizes of WM_SIZE above are never negative
    // and stay unsigned.
    case WM_MOVE: OnMove(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))); break;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wp), static_cast<UINT>(lp)); break;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wp), FromHandle(reinterpret_cast<HWND>(lp)), HIWORD(wp));
        break;
    case WM_SETFOCUS: OnSetFocus(FromHandle(reinterpret_cast<HWND>(wp))); break;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(reinterpret_cast<HWND>(wp))); break;
    case WM_ENABLE: OnEnable(static_cast<BOOL>(wp)); break;
    case WM_MOUSEMOVE: OnMouseMove(flags, pt); break;
    case WM_LBUTTONDOWN: OnLButtonDown(flags, pt); break;
    case WM_LBUTTONUP: OnLButtonUp(flags, pt); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, pt); break;
    case WM_RBUTTONDOWN: OnRButtonDown(flags, pt); break;
    case WM_RBUTTONUP: OnRButtonUp(flags, pt); break;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(flags, pt); break;
    case WM_MBUTTONDOWN: OnMButtonDown(flags, pt); break;
    case WM_MBUTTONUP: OnMButtonUp(flags, pt); break;
    case WM_MOUSEWHEEL:
        *pResult = OnMouseWheel(GET_KEYSTATE_WPARAM(wp), GET_WHEEL_DELTA_WPARAM(wp), pt);
        return TRUE;
    case WM_MOUSELEAVE: OnMouseLeave(); break;
    case WM_MOUSEHOVER: OnMouseHover(flags, pt); break;
    case WM_SETCURSOR:
        *pResult = OnSetCursor(FromHandle(reinterpret_cast<HWND>(wp)), LOWORD(lp), HIWORD(lp));
        return TRUE;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); break;
    case WM_KEYUP: OnKeyUp(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); break;
    case WM_CHAR: OnChar(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); break;
    case WM_SYSKEYDOWN: OnSysKeyDown(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); break;
    case WM_SYSKEYUP: OnSysKeyUp(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); break;
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wp)); break;
    case WM_CLOSE: OnClose(); break;
    case WM_DRAWITEM: OnDrawItem(static_cast<int>(wp), reinterpret_cast<LPDRAWITEMSTRUCT>(lp)); break;
    case WM_MEASUREITEM: OnMeasureItem(static_cast<int>(wp), reinterpret_cast<LPMEASUREITEMSTRUCT>(lp)); break;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        *pResult = reinterpret_cast<LRESULT>(OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wp)),
                                                        FromHandle(reinterpret_cast<HWND>(lp)),
                                                        msg - WM_CTLCOLORMSGBOX));
        return TRUE;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp)); break;
    // The point is in screen coordinates here, as it is for the mouse wheel, unlike the client
    // coordinates of the button and move messages.
    case WM_NCHITTEST: *pResult = OnNcHitTest(pt); return TRUE;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wp), lp); break;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wp), HIWORD(wp), ScrollBarArg(lp));
        break;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wp), HIWORD(wp), ScrollBarArg(lp));
        break;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lp))); break;
    case WM_WINDOWPOSCHANGED: OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lp)); break;
    default: return FALSE;
    }
    *pResult = DefaultResult(this);
    return TRUE;
}

// The base handlers run the default processing.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy()
{
    // Must come first: the default processing still needs m_hWnd, which is cleared below.
    Default();
    HWND h = m_hWnd;
    if (Window* w = Lookup(h); w && w->wnd == this) {
        w->wnd = nullptr;
        m_hWnd = nullptr;
        // Stays the last statement, since an override may delete the object.
        PostNcDestroy();
    }
}
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnClose() { Default(); }
// Owner-drawn menu items belong to their menu object.
void CWnd::OnDrawItem(int id, LPDRAWITEMSTRUCT dis)
{
    const LPARAM lp = reinterpret_cast<LPARAM>(dis);
    // The order is the control itself, then the menu code, then the default processing; the first
    // one to take the item ends it.
    if (CWnd* child = ReflectTarget(this, WM_DRAWITEM, static_cast<WPARAM>(id), lp)) {
        LRESULT r = 0;
        if (child->OnChildNotify(WM_DRAWITEM, static_cast<WPARAM>(id), lp, &r)) return;
    }
    if (!MenuDrawItem(dis)) Default();
}
void CWnd::OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis)
{
    const LPARAM lp = reinterpret_cast<LPARAM>(mis);
    if (CWnd* child = ReflectTarget(this, WM_MEASUREITEM, static_cast<WPARAM>(id), lp)) {
        LRESULT r = 0;
        if (child->OnChildNotify(WM_MEASUREITEM, static_cast<WPARAM>(id), lp, &r)) return;
    }
    if (!MenuMeasureItem(mis)) Default();
}
HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* wnd, UINT type)
{
    // The wnd argument may be a temporary wrapper, so the attached object is looked up by handle.
    CWnd* child = wnd ? FromHandlePermanent(wnd->m_hWnd) : nullptr;
    if (child && child != this) {
        LRESULT r = 0;
        // Adding the type to WM_CTLCOLORMSGBOX restores the message number that OnWndMsg had
        // reduced to a type.
        if (child->OnChildNotify(WM_CTLCOLORMSGBOX + type, reinterpret_cast<WPARAM>(dc ? dc->GetSafeHdc() : nullptr),
                                 reinterpret_cast<LPARAM>(wnd->m_hWnd), &r))
            return reinterpret_cast<HBRUSH>(r);
    }
    return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }

// --- Thin members -----------------------------------------------------------

LRESULT CWnd::SendMessage(UINT m, WPARAM w, LPARAM l) const { return ::SendMessage(m_hWnd, m, w, l); }
BOOL CWnd::PostMessage(UINT m, WPARAM w, LPARAM l) const { return ::PostMessage(m_hWnd, m, w, l); }
LRESULT CWnd::SendDlgItemMessage(int id, UINT m, WPARAM w, LPARAM l) const
{
    return ::SendDlgItemMessage(m_hWnd, id, m, w, l);
}

// Each child gets the message before its own children do; without deep, only the direct children
// are reached.
void CWnd::SendMessageToDescendants(UINT m, WPARAM w, LPARAM l, BOOL deep)
{
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        ::SendMessage(c, m, w, l);
        // The message may have made the child destroy itself, so it is checked before descending.
        if (deep && ::IsWindow(c)) FromHandle(c)->SendMessageToDescendants(m, w, l, TRUE);
    }
}

// This and the other getters go through FromHandle, so a window without an object yields a
// temporary wrapper, and no window yields null.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* p) { return FromHandle(::SetParent(m_hWnd, p ? p->m_hWnd : nullptr)); }
// A window without an owner, such as a child, reports its parent instead.
CWnd* CWnd::GetOwner() const
{
    Window* w = Lookup(m_hWnd);
    if (!w) return nullptr;
    return FromHandle(w->owner ? w->owner : w->parent);
}
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
void CWnd::GetDlgItem(int id, HWND* ph) const
{
    if (ph) *ph = ::GetDlgItem(m_hWnd, id);
}
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// Returns the previous ID, not the new one.
int CWnd::SetDlgCtrlID(int id) { return static_cast<int>(::SetWindowLongPtr(m_hWnd, GWLP_ID, id)); }
CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
CWnd* CWnd::GetNextWindow(UINT flag) const { return FromHandle(::GetWindow(m_hWnd, flag)); }
BOOL CWnd::IsChild(const CWnd* p) const { return p && ::IsChild(m_hWnd, p->m_hWnd); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
CWnd* CWnd::FindWindow(LPCTSTR c, LPCTSTR t) { return FromHandle(::FindWindow(c, t)); }

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }

// Returns FALSE when the style already matches, so FALSE does not signal an error. Bits are
// removed before others are added: 6 with remove 2 and add 8 becomes 12, and a bit named in both
// ends up set.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    const DWORD before = GetStyle();
    const DWORD after = (before & ~remove) | add;
    if (before == after) return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(after));
    // Nonzero flags, such as SWP_FRAMECHANGED, make the window react to the new style; the fixed
    // ones keep its size, place, order and activation.
    if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    const DWORD before = GetExStyle();
    const DWORD after = (before & ~remove) | add;
    if (before == after) return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(after));
    if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

void CWnd::SetWindowText(LPCTSTR s) { ::SetWindowText(m_hWnd, s); }
int CWnd::GetWindowText(LPTSTR buf, int max) const { return ::GetWindowText(m_hWnd, buf, max); }
void CWnd::GetWindowText(CString& s) const
{
    const int n = ::GetWindowTextLength(m_hWnd);
    // One more than the length leaves room for the terminating null. For a text of 4 characters
    // the buffer has 5, and it is then cut to the 4 actually copied.
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    const int got = ::GetWindowText(m_hWnd, buf.data(), n + 1);
    buf.resize(static_cast<size_t>(std::max(got, 0)));
    s = CString(buf);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
void CWnd::SetDlgItemText(int id, LPCTSTR s) { ::SetDlgItemText(m_hWnd, id, s); }
int CWnd::GetDlgItemText(int id, CString& s) const
{
    HWND c = ::GetDlgItem(m_hWnd, id);
    // Emptied first, so a missing control leaves an empty string and not the caller's old text.
    s.Empty();
    if (!c) return 0;
    FromHandle(c)->GetWindowText(s);
    return s.GetLength();
}
void CWnd::SetDlgItemInt(int id, UINT v, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, id, v, bSigned); }
UINT CWnd::GetDlgItemInt(int id, BOOL* ok, BOOL bSigned) const { return ::GetDlgItemInt(m_hWnd, id, ok, bSigned); }
void CWnd::SetFont(CFont* f, BOOL redraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(f ? static_cast<HFONT>(*f) : nullptr), MAKELPARAM(redraw, 0));
}
CFont* CWnd::GetFont() const
{
    HFONT f = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    return f ? CFont::FromHandle(f) : nullptr;
}

BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL e) { return ::EnableWindow(m_hWnd, e); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }

void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
void CWnd::MoveWindow(LPCRECT r, BOOL repaint)
{
    if (r) ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
    // The class library's &wndTop, &wndTopMost ... are plain handles here.
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : HWND_TOP, x, y, cx, cy, flags);
}
void CWnd::GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
void CWnd::GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
// A RECT is laid out as two POINTs, hence the count of 2.
void CWnd::ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
void CWnd::ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::MapWindowPoints(CWnd* to, LPRECT r) const
{
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(r), 2);
}
void CWnd::MapWindowPoints(CWnd* to, LPPOINT p, UINT n) const
{
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, p, n);
}

void CWnd::CenterWindow(CWnd* alternate)
{
    CRect area;
    HWND ref = alternate ? alternate->m_hWnd : ::GetParent(m_hWnd);
    // A window without a parent is centred on its owner, unless the caller named another window.
    if (Window* w = Lookup(m_hWnd); w && !alternate && !w->parent) ref = w->owner;
    // Without a visible reference window, the work area of the screen is used.
    if (ref && ::IsWindowVisible(ref)) {
        ::GetWindowRect(ref, &area);
    } else {
        ::SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    }
    CRect me;
    ::GetWindowRect(m_hWnd, &me);
    // Half the spare width on each side: an area starting at 100 and 800 wide puts a window 300
    // wide at 100 + 250 = 350. A window larger than the area sticks out evenly on both sides, as
    // nothing is clamped.
    int x = area.left + (area.Width() - me.Width()) / 2;
    int y = area.top + (area.Height() - me.Height()) / 2;
    // The position so far is in screen coordinates, but a child is placed relative to its parent's
    // client area.
    if (Window* w = Lookup(m_hWnd); w && w->parent) {
        POINT p{x, y};
        ::ScreenToClient(w->parent, &p);
        x = p.x;
        y = p.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }

void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT r, BOOL erase) { ::InvalidateRect(m_hWnd, r, erase); }
void CWnd::ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT r, CRgn* rgn, UINT flags)
{
    return ::RedrawWindow(m_hWnd, r, rgn ? static_cast<HRGN>(*rgn) : nullptr, flags);
}
BOOL CWnd::GetUpdateRect(LPRECT r, BOOL erase) { return ::GetUpdateRect(m_hWnd, r, erase); }
void CWnd::SetRedraw(BOOL redraw) { SendMessage(WM_SETREDRAW, redraw, 0); }
int CWnd::SetWindowRgn(HRGN rgn, BOOL redraw) { return ::SetWindowRgn(m_hWnd, rgn, redraw); }
BOOL CWnd::SetLayeredWindowAttributes(COLORREF key, BYTE alpha, DWORD flags)
{
    return ::SetLayeredWindowAttributes(m_hWnd, key, alpha, flags);
}

// Returns the window that had the focus before, or null; SetCapture and SetActiveWindow likewise
// report the previous one.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
// With a null callback the timer arrives as WM_TIMER and so reaches OnTimer.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC fn) { return ::SetTimer(m_hWnd, id, elapse, fn); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
BOOL CWnd::SetProp(LPCTSTR n, HANDLE d) { return ::SetProp(m_hWnd, n, d); }
HANDLE CWnd::GetProp(LPCTSTR n) const { return ::GetProp(m_hWnd, n); }
HANDLE CWnd::RemoveProp(LPCTSTR n) { return ::RemoveProp(m_hWnd, n); }
int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) { return ::MessageBox(m_hWnd, text, caption, type); }

CWnd* CWnd::GetNextDlgTabItem(CWnd* ctl, BOOL previous) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, ctl ? ctl->m_hWnd : nullptr, previous));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* ctl, BOOL previous) const
{
    return FromHandle(::GetNextDlgGroupItem(m_hWnd, ctl ? ctl->m_hWnd : nullptr, previous));
}
