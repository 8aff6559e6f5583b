// Qt events become the window manager's messages here, and the default window
// procedure gives them their system behaviour.
#include "WindowIcon.h"
#include "WindowImpl.h"
#include "Wnd.h"
#include "GdiQt.h"

#include <QApplication>
#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <set>

namespace vel::ui {
namespace {

// Turns the Qt events of widgets that carry a window handle into window messages, and gives the
// default answer to messages a class procedure passes on. An event filter picks a handler, and the
// handler sends its message while a frame for it lies on a stack. A class procedure can mark that
// frame, and the mark decides whether Qt still handles the event itself. Drags, border resizes,
// leave tracking, held keys and activation are kept in file-level state, so the default answer to
// one button press changes what the next mouse moves do.
struct QtFrame {
    HWND hwnd;
    UINT msg;
    bool pass = false;
};
// A stack, because a class procedure may set off another Qt event while it handles the first. The
// pointers refer to frames inside live FrameScope objects, and the last one belongs to the
// innermost message.
std::vector<QtFrame*> g_frames;

// Stores the address of its own member, so it must stay where it was built: keep it a local, and
// never copy or move it. Scopes then end in reverse order and the pop removes their own frame.
struct FrameScope {
    QtFrame frame;
    FrameScope(HWND h, UINT m) : frame{h, m} { g_frames.push_back(&frame); }
    ~FrameScope() { g_frames.pop_back(); }
};

std::set<int> g_keysDown;
// Windows that are owed a WM_MOUSELEAVE. Handles are kept rather than pointers, so each is looked
// up again before use.
std::set<HWND> g_leaveTracked;

// Moving a window by its caption (WM_NCLBUTTONDOWN with HTCAPTION).
struct Drag {
    // Null means that no drag is running. The cursor and window positions are those of the press,
    // so every move is worked out afresh from them and rounding or lost events cannot add up.
    HWND hwnd = nullptr;
    QPoint startCursor;
    QPoint startPos;
} g_drag;

// Resizing a window by a border hit code (WM_NCLBUTTONDOWN with HTLEFT ...).
struct Resize {
    HWND hwnd = nullptr;
    UINT hit = 0;
    QPoint startCursor;
    RECT startRect{};
} g_resize;

// Relies on the border codes being consecutive, from HTLEFT (10) to HTBOTTOMRIGHT (17). HTCLIENT
// (1) and HTCAPTION (2) fall outside.
bool IsSizeHit(LRESULT hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT; }

LPCTSTR SizeCursor(LRESULT hit)
{
    switch (hit) {
    case HTLEFT: case HTRIGHT: return IDC_SIZEWE;
    case HTTOP: case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT: case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    // Left for HTTOPRIGHT and HTBOTTOMLEFT; callers check IsSizeHit first, so no other code
    // arrives here.
    default: return IDC_SIZENESW;
    }
}

void ResizeTo(const QPoint& global)
{
    // The offset is taken from the press, not from the last move. With HTLEFT, a start of left 100
    // and right 400 and a cursor 250 further right, left becomes 350; if the minimum width is 120,
    // it is then set back to 280 while right stays at 400.
    const QPoint d = global - g_resize.startCursor;
    RECT r = g_resize.startRect;
    const UINT hit = g_resize.hit;
    const bool left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
    const bool right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
    const bool top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
    const bool bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
    if (left) r.left += d.x();
    if (right) r.right += d.x();
    if (top) r.top += d.y();
    if (bottom) r.bottom += d.y();
    // Zero-filled, so a window that leaves the structure alone has a minimum of 0 by 0: its edges
    // may meet but not cross.
    MINMAXINFO mmi{};
    mmi.ptMaxTrackSize = POINT{100000, 100000};
    ::SendMessage(g_resize.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The moving edge stops at the smallest size; the other edge stays.
    if (r.right - r.left < mmi.ptMinTrackSize.x) {
        if (left) r.left = r.right - mmi.ptMinTrackSize.x;
        else r.right = r.left + mmi.ptMinTrackSize.x;
    }
    if (r.bottom - r.top < mmi.ptMinTrackSize.y) {
        if (top) r.top = r.bottom - mmi.ptMinTrackSize.y;
        else r.bottom = r.top + mmi.ptMinTrackSize.y;
    }
    ::MoveWindow(g_resize.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

UINT KeyFlags(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    UINT f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
    if (mods & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// Gives 0 for a key without an entry. KeyEvent then sends no key message for it, though its text
// still goes out as characters.
int VirtualKey(const QKeyEvent* k)
{
    const int key = k->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Qt uses one key code for both rows of digits and tells them apart by the modifier: Key_5
        // gives VK_NUMPAD5 with it and '5' without.
        if (k->modifiers() & Qt::KeypadModifier) return VK_NUMPAD0 + (key - Qt::Key_0);
        return '0' + (key - Qt::Key_0);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    // Qt reports Shift+Tab as Key_Backtab, while window messages know one Tab key and a separate
    // Shift state.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return (k->modifiers() & Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return (k->modifiers() & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return (k->modifiers() & Qt::KeypadModifier) ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return (k->modifiers() & Qt::KeypadModifier) ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    }
    return 0;
}

// The window holding the capture gets the mouse messages in place of the one Qt found under the
// cursor.
HWND CaptureOr(HWND h) { return GetCapture() ? GetCapture() : h; }

class Bridge : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override;
};

// One filter object serves all widgets. It is created on first use and not deleted here, so
// widgets torn down late at exit do not meet a destroyed filter.
Bridge* TheBridge()
{
    static Bridge* b = new Bridge;
    return b;
}

HWND g_typingInto = nullptr;

} // namespace

// Marks the window a character is being delivered to. The previous mark is kept and put back, so a
// character typed from within another one's handling does not end the outer scope.
TypingScope::TypingScope(HWND h) : m_outer(g_typingInto) { g_typingInto = h; }
TypingScope::~TypingScope() { g_typingInto = m_outer; }
// The null test matters: outside any scope the mark is null too, and a null handle would otherwise
// match it.
bool TypingInto(HWND h) { return h && h == g_typingInto; }

namespace {

// Delivers one message made from a Qt event; true when the class procedure
// asked for Qt's own handling. consumed tells whether pre-translation took it.
bool Deliver(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool queued, bool* consumed = nullptr)
{
    // The frame has to be in place before the message goes out, since PassToQt compares its handle
    // and message with the top of the stack. The mark is read below, before the scope ends.
    FrameScope scope(h, msg);
    bool took = false;
    if (queued) {
        MSG m{h, msg, wp, lp, 0, LastCursorPos()};
        took = DeliverInput(m);
    } else {
        ::SendMessage(h, msg, wp, lp);
    }
    if (consumed) *consumed = took;
    return scope.frame.pass;
}

// Tells every tracked window except the one now under the mouse that the cursor has left it.
void LeaveOthers(HWND now)
{
    for (auto it = g_leaveTracked.begin(); it != g_leaveTracked.end();) {
        HWND t = *it;
        if (t == now) {
            ++it;
            continue;
        }
        // Erase first and keep the returned iterator: StopTracking erases the same handle again,
        // which would invalidate the iterator if the entry were still there. The notice is posted
        // rather than sent, so no class procedure can change the set during the loop.
        it = g_leaveTracked.erase(it);
        if (Window* w = Lookup(t)) {
            StopTracking(w);
            ::PostMessage(t, WM_MOUSELEAVE, 0, 0);
        }
    }
}

// Qt offers an input event that a widget ignored to its parents (as a copy
// with the same time stamp); a window gets its mouse message once, and its
// parents none.
struct InputStamp {
    // The default type belongs to no real input event, so the first one always counts as new.
    QEvent::Type type = QEvent::None;
    quint64 time = 0;
    QPointF global;
    bool operator==(const InputStamp& o) const { return type == o.type && time == o.time && global == o.global; }
};
InputStamp g_lastInput;

// Compares type, time stamp and screen position with the last event and remembers the new one if
// they differ. A press at time 5000 on (300,200) that a child ignored comes to its parent with the
// same three values and is reported as delivered; the release differs in type. Mouse and wheel
// events share the one record.
bool AlreadyDelivered(const QSinglePointEvent* e)
{
    const InputStamp now{e->type(), e->timestamp(), e->globalPosition()};
    if (now == g_lastInput) return true;
    g_lastInput = now;
    return false;
}

bool MouseEvent(HWND h, QEvent* e)
{
    auto* me = static_cast<QMouseEvent*>(e);
    // Returning true stops the copy here, so Qt does not offer it further up either.
    if (AlreadyDelivered(me)) return true;
    const QPoint global = me->globalPosition().toPoint();
    // Recorded before anything is sent: outgoing messages carry this position, and a drag or
    // resize begun by the press below takes it as its starting point.
    SetLastCursorPos(POINT{global.x(), global.y()});

    // A running caption drag comes before everything else, and the window gets no message for
    // these moves. With the window at (100,80) and the press at (300,90), a cursor at (320,95)
    // moves it to (120,85). The release is swallowed. Any other event, such as a move without the
    // left button after a missed release, ends the drag and is then handled as usual.
    if (g_drag.hwnd) {
        if (QWidget* top = WidgetOf(g_drag.hwnd)) {
            if (e->type() == QEvent::MouseMove && (me->buttons() & Qt::LeftButton)) {
                top->move(g_drag.startPos + (global - g_drag.startCursor));
                NotifyGeometry(g_drag.hwnd);
                return true;
            }
            if (e->type() == QEvent::MouseButtonRelease) {
                g_drag.hwnd = nullptr;
                return true;
            }
        }
        g_drag.hwnd = nullptr;
    }

    // Works like the drag: only moves with the left button held keep it going, and the window may
    // have been destroyed in the meantime. The release is swallowed because its press went out as
    // a non-client message, so a lone WM_LBUTTONUP would have no partner.
    if (g_resize.hwnd) {
        if (e->type() == QEvent::MouseMove && (me->buttons() & Qt::LeftButton) && IsWindow(g_resize.hwnd)) {
            ResizeTo(global);
            return true;
        }
        g_resize.hwnd = nullptr;
        if (e->type() == QEvent::MouseButtonRelease) return true;
    }

    const HWND target = CaptureOr(h);
    Window* tw = Lookup(target);
    if (!tw || !tw->widget) return true;

    // A top-level window's own border codes resize it, with the size cursors.
    if (!tw->parent && !GetCapture()) {
        // The hit test takes screen coordinates. DefWindowProc answers only HTCLIENT or HTNOWHERE,
        // so border codes come from windows whose own procedure returns them.
        const LRESULT hit = ::SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(global.x(), global.y()));
        if (IsSizeHit(hit)) {
            if (e->type() == QEvent::MouseMove) {
                // On its border the window itself still counts as being under the mouse, so only
                // the others lose their tracking.
                LeaveOthers(target);
                ::SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, WM_MOUSEMOVE));
                return true;
            }
            if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
                ::SendMessage(target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(global.x(), global.y()));
                return true;
            }
            if (e->type() == QEvent::MouseButtonDblClick && me->button() == Qt::LeftButton) {
                ::SendMessage(target, WM_NCLBUTTONDBLCLK, static_cast<WPARAM>(hit), MAKELPARAM(global.x(), global.y()));
                return true;
            }
        }
    }
    // Measured from the target's widget, not from the one Qt chose, as a capture may have
    // redirected the event. The values can be negative: for a capturing window at (500,300), a
    // cursor at (480,310) gives (-20,10), so receivers must read the two halves as signed.
    const QPoint local = tw->widget->mapFromGlobal(global);
    const LPARAM lp = MAKELPARAM(local.x(), local.y());
    const UINT flags = KeyFlags(me->modifiers(), me->buttons());
    const bool dbl = tw->cls && (tw->cls->style & CS_DBLCLKS);

    UINT msg = 0;
    switch (e->type()) {
    case QEvent::MouseMove: msg = WM_MOUSEMOVE; break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A class without CS_DBLCLKS sees the second press of a double click as one more ordinary
        // press.
        const bool isDbl = e->type() == QEvent::MouseButtonDblClick && dbl;
        if (me->button() == Qt::LeftButton) msg = isDbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        else if (me->button() == Qt::RightButton) msg = isDbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
        else if (me->button() == Qt::MiddleButton) msg = isDbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
        break;
    }
    case QEvent::MouseButtonRelease:
        if (me->button() == Qt::LeftButton) msg = WM_LBUTTONUP;
        else if (me->button() == Qt::RightButton) msg = WM_RBUTTONUP;
        else if (me->button() == Qt::MiddleButton) msg = WM_MBUTTONUP;
        break;
    default: return false;
    }
    // Buttons other than left, right and middle have no message here and stay with Qt.
    if (!msg) return false;

    LeaveOthers(target);
    if (msg == WM_MOUSEMOVE && !GetCapture()) {
        // The window under the cursor picks the cursor shape first.
        ::SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        // The class procedures that ran for WM_SETCURSOR may have destroyed the window, so the old
        // pointer must not be used any further.
        if (!(tw = Lookup(target))) return true;
    }
    if (msg == WM_MOUSEMOVE && (tw->trackFlags & TME_HOVER)) {
        const POINT a = tw->hoverAnchor;
        // A hand that trembles does not put off the hover. With the anchor at (40,40), a move to
        // (42,41) leaves the timer running, while (43,40) sets a new anchor and starts the full
        // wait again.
        if (std::abs(local.x() - a.x) > 2 || std::abs(local.y() - a.y) > 2) {
            tw->hoverAnchor = POINT{local.x(), local.y()};
            if (tw->hoverTimer) tw->hoverTimer->start();
        }
    }
    const bool pass = Deliver(target, msg, flags, lp, true);
    // Qt may act on the event only if the procedure asked for it and the message went to the
    // widget Qt chose. Under a redirecting capture the event is stopped, or a widget that got no
    // message would react to it.
    return !(pass && target == h);
}

// Qt offers a key event that a widget ignored to its parents, as the same
// object; the window with the focus gets its message once. The address alone
// does not tell: Qt builds each key's press and release in the same place on
// the stack, one after the other, so a new key often reuses the last one's.
struct KeySeen {
    // Only compared, never dereferenced: the event may be long gone by the next key.
    const QKeyEvent* event = nullptr;
    QPointer<QObject> receiver;
    QEvent::Type type = QEvent::None;
    int key = 0;
    Qt::KeyboardModifiers mods;
    QString text;
    bool repeat = false;
} g_lastKey;

// An event counts as passed on only if its contents match the last record and this object is an
// ancestor of the recorded receiver. The search starts at the receiver's parent, so a repeat that
// reaches the same widget is new even with equal contents. A match leaves the record alone, so
// grandparents are recognised too.
bool PassedOnFromChild(QObject* o, const QKeyEvent* e)
{
    const KeySeen& k = g_lastKey;
    if (k.event == e && k.receiver && k.type == e->type() && k.key == e->key() && k.mods == e->modifiers() &&
        k.text == e->text() && k.repeat == e->isAutoRepeat()) {
        for (QObject* p = k.receiver->parent(); p; p = p->parent())
            if (p == o) return true;
    }
    g_lastKey = KeySeen{e, o, e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat()};
    return false;
}

bool KeyEvent(HWND h, QObject* o, QEvent* e)
{
    auto* ke = static_cast<QKeyEvent*>(e);
    // False rather than true: the parent's own Qt handling goes on, only without a second message.
    if (PassedOnFromChild(o, ke)) return false;
    const int vk = VirtualKey(ke);
    const bool alt = ke->modifiers() & Qt::AltModifier;
    // A repeat count of 1, the scan code from bit 16, bit 29 for Alt and bit 30 for a key that was
    // already down. Scan code 0x1E on an automatic repeat without Alt gives 0x401E0001.
    const LPARAM lp = 1 | (static_cast<LPARAM>(ke->nativeScanCode() & 0xFF) << 16) |
                      (ke->isAutoRepeat() ? (1L << 30) : 0) | (alt ? (1L << 29) : 0);
    const HWND target = GetFocus() ? GetFocus() : h;
    if (e->type() == QEvent::KeyRelease) {
        // The set is updated before the message goes out, here and for presses below, so a handler
        // that asks IsKeyDown sees the state after this event.
        if (vk) g_keysDown.erase(vk);
        if (!vk) return false;
        const LPARAM up = lp | (1L << 30) | (1L << 31);
        return !Deliver(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, up, true);
    }
    if (vk) g_keysDown.insert(vk);
    bool pass = true;
    if (vk) {
        bool consumed = false;
        pass = Deliver(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lp, true, &consumed);
        // No characters follow a key that pre-translation took or that destroyed its window.
        if (!IsWindow(target) || consumed) return true;
    }
    // The loop's translation: characters follow their key.
    const QString text = ke->text();
    // Ctrl+C carries the control character U+0003 and sends no WM_CHAR. A printable character
    // typed with Ctrl held, as AltGr combinations may report it, still goes through.
    if (!text.isEmpty() && !(ke->modifiers() & Qt::ControlModifier && !text[0].isPrint())) {
        const std::wstring w = text.toStdWString();
        bool charPass = true;
        const TypingScope typing(target);
        for (wchar_t c : w) {
            if (c == 0x7F) continue;
            // Deliver stands to the left of && so that every character is sent even after an
            // earlier one was refused to Qt.
            charPass = Deliver(target, alt ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(c), lp, true) && charPass;
            if (!IsWindow(target)) return true;
        }
        // Qt sees the whole key event or none of it, so a single refused character keeps all of
        // its text from the widget. If there was no key code and no text, pass is still true and
        // Qt handles the key.
        pass = vk ? (pass && charPass) : charPass;
    }
    return !pass;
}

// A window shown without activation (a drop-down list under an edit) gets
// none from the program's showing it, yet a windowing system may activate
// every window it shows: the keyboard then goes back where it was, and
// neither window hears of it. A click into it, or the program's asking for
// it once (focus, activation, a plain show), activates it as usual.
const char* const kActivationAsked = "velActivationAsked";
// The top-level window whose activation was last accepted. Both pointers clear themselves when
// their widget is destroyed.
QPointer<QWidget> g_activeTop;
QPointer<QWidget> g_askedTop;

bool ActivationRefused(QWidget* top)
{
    return top && top->isWindow() && top->testAttribute(Qt::WA_ShowWithoutActivating) &&
           !top->property(kActivationAsked).toBool() && QApplication::mouseButtons() == Qt::NoButton;
}

void HandActivationBack(QWidget* top)
{
    // The window the program last activated, if its activation is still on the way.
    QPointer<QWidget> back = g_askedTop && g_askedTop->isVisible() ? g_askedTop : g_activeTop;
    QPointer<QWidget> refused = top;
    if (!back || back == top) return;
    // Waits until the current activation has run its course, then tests everything again, since
    // the program may have asked for the window or another may have become active. With the
    // earlier window as context, the call is dropped if that window is destroyed first.
    QTimer::singleShot(0, back, [back, refused] {
        if (!refused || QApplication::activeWindow() != refused || !ActivationRefused(refused)) return;
        if (back && back->isVisible()) back->activateWindow();
    });
}

// A layered window with a colour key: after it paints, its pixels of the key
// colour leave its shape (the window's region still applies), so they show
// what is below and let clicks through.
bool g_keying = false;
// Windows with a mask update already waiting, so that several paints in one pass of the event loop
// lead to one update.
std::set<HWND> g_keyPending;

void ApplyColourKey(HWND h)
{
    // Taken out before the early returns, so a later paint can schedule again whatever happens
    // here.
    g_keyPending.erase(h);
    Window* w = Lookup(h);
    if (!w || !w->widget || !(w->exStyle & WS_EX_LAYERED) || !(w->layeredFlags & LWA_COLORKEY)) return;
    // grab() paints the widget, which leads through PaintEvent back to ScheduleColourKey. Without
    // this flag each update would schedule the next one.
    g_keying = true;
    const QImage img = w->widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    g_keying = false;
    // The grab ran the window's paint code, so the window is looked up again before its key and
    // region are read.
    if (!(w = Lookup(h)) || img.isNull()) return;
    const QColor key(GetRValue(w->layeredKey), GetGValue(w->layeredKey), GetBValue(w->layeredKey));
    // The region of this mask is the window less its pixels of the key colour.
    QRegion keep(QBitmap::fromImage(img.createMaskFromColor(key.rgb(), Qt::MaskInColor)));
    if (w->region) keep &= vel::gdi::RegionOf(w->region);
    // Set only when it differs: a new mask may bring a repaint, and that would schedule another
    // update in turn.
    if (keep != w->widget->mask()) w->widget->setMask(keep);
}

void ScheduleColourKey(HWND h, QWidget* widget)
{
    Window* w = Lookup(h);
    if (g_keying || !w || !(w->exStyle & WS_EX_LAYERED) || !(w->layeredFlags & LWA_COLORKEY)) return;
    // Insertion fails when the handle is already waiting, and that update will cover this paint as
    // well.
    if (!g_keyPending.insert(h).second) return;
    QTimer::singleShot(0, widget, [h] { ApplyColourKey(h); });
}

// A child window takes no mouse input while it or a window it lies in is
// disabled (the controls of a window under a modal dialog); owned top-level
// windows go by their own state.
bool InputBlocked(const Window* w)
{
    for (; w; w = w->parent ? Lookup(w->parent) : nullptr)
        if (!w->enabled) return true;
    return false;
}

// An input method hands over its committed text in one event, where the
// keyboard gave each character with its key. Each character reaches the
// focused window as a typed one does (WM_CHAR through pre-translation, which
// may refuse it) and the widget takes those let through one at a time, so
// that text a window writes for a character keeps its place. One key-up
// follows, as the key that chose the text is released: the controls filter
// on key-ups. What is still being composed stays with the widget.
bool g_replayingInput = false;

void SendToWidget(QWidget* widget, QInputMethodEvent* e)
{
    // sendEvent comes back through the event filter before it returns. The flag makes
    // InputMethodEvent let the event through to the widget instead of splitting it up again.
    g_replayingInput = true;
    QCoreApplication::sendEvent(widget, e);
    g_replayingInput = false;
}

// An edit that takes text takes an input method; a read-only or disabled one
// does not (Qt's edits say they do while their text can be selected).
bool TakesInputMethod(HWND h, QWidget* widget)
{
    return widget->isEnabled() && widget->testAttribute(Qt::WA_InputMethodEnabled) && !InputBlocked(Lookup(h));
}

bool InputMethodQuery(HWND h, QWidget* widget, QInputMethodQueryEvent* q)
{
    if (!(q->queries() & Qt::ImEnabled)) return false;
    // Calls the widget's handler directly, so the query does not return to this filter; QObject is
    // where event() is public. The widget fills in all the answers first, then the one about being
    // enabled is replaced.
    static_cast<QObject*>(widget)->event(q);
    q->setValue(Qt::ImEnabled, TakesInputMethod(h, widget));
    return true;
}

bool InputMethodEvent(HWND h, QWidget* widget, QInputMethodEvent* e)
{
    // Events that only change the composition, and those replayed from here, go straight to the
    // widget.
    if (g_replayingInput || (e->commitString().isEmpty() && e->replacementLength() == 0)) return false;
    if (!TakesInputMethod(h, widget)) return true;
    QPointer<QWidget> keep = widget;
    const HWND target = GetFocus() ? GetFocus() : h;
    const std::wstring text = e->commitString().toStdWString();
    // The range to replace goes with the first character let through, and only with that one. If
    // "ab" is committed over the one character before the cursor, 'a' replaces it and 'b' is
    // inserted after. A refused 'a' leaves the replacement to 'b'.
    bool replace = e->replacementLength() != 0;
    bool sent = false;
    const TypingScope typing(target);
    for (wchar_t c : text) {
        const bool pass = Deliver(target, WM_CHAR, static_cast<WPARAM>(c), 1, true);
        // The handler of any character may destroy the focused window or the widget, so both are
        // checked before the character is replayed.
        if (!IsWindow(target) || !keep) return true;
        if (!pass) continue;
        QInputMethodEvent one;
        const QString s = QString::fromStdWString(std::wstring(1, c));
        if (replace) one.setCommitString(s, e->replacementStart(), e->replacementLength());
        else one.setCommitString(s);
        replace = false;
        SendToWidget(keep, &one);
        sent = true;
        if (!keep) return true;
    }
    // The next composition, or the end of the last one when nothing went in.
    if (!e->preeditString().isEmpty() || !sent) {
        QInputMethodEvent rest(e->preeditString(), e->attributes());
        SendToWidget(keep, &rest);
    }
    // Asked again, because a handler may have moved the focus while the characters went in.
    const HWND up = GetFocus() ? GetFocus() : h;
    if (IsWindow(up)) Deliver(up, WM_KEYUP, VK_PROCESSKEY, 1 | (1L << 30) | (1L << 31), true);
    e->accept();
    return true;
}

bool PaintEvent(HWND h, QWidget* widget, QPaintEvent* pe)
{
    Window* w = Lookup(h);
    // A paint that arrives while the window is already painting is left to Qt, so the painter and
    // rectangle in use are not overwritten.
    if (!w || w->painting) return false;
    QPainter painter(widget);
    QRect r = pe->rect();
    // For a window whose client area is a viewport, the outer widget's paint becomes WM_NCPAINT
    // and the viewport's becomes WM_ERASEBKGND and WM_PAINT.
    const bool frame = w->viewportInClient && widget == w->widget;
    if (w->viewportInClient && !frame) {
        // Shifts the painter so that the procedure draws in the window's coordinates. With the
        // viewport at (2,2), drawing at (2,2) lands on the viewport's own (0,0), and the paint
        // rectangle moves by the same amount.
        const QPoint at = widget->mapTo(w->widget.data(), QPoint(0, 0));
        painter.translate(-at);
        r.translate(at);
    }
    w->painter = &painter;
    w->painting = true;
    // A RECT ends one past its last pixel while QRect::right() is the last pixel itself, so the
    // width is added: left 10 and width 50 give 60, not 59.
    w->paintRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    // Read and reset before any message goes out, so an area invalidated during this paint counts
    // towards the next one.
    const bool erase = !w->updateNoErase;
    w->updateNoErase = false;
    w->updateRect = RECT{0, 0, 0, 0};
    bool pass;
    if (frame) {
        FrameScope scope(h, WM_NCPAINT);
        ::SendMessage(h, WM_NCPAINT, 1, 0);
        pass = scope.frame.pass;
    } else {
        FrameScope scope(h, WM_PAINT);
        // The frame names WM_PAINT, so a PassToQt call for WM_ERASEBKGND does not match it and
        // leaves the decision to the paint itself.
        if (erase) {
            HDC dc = AcquirePaintDC(h);
            ::SendMessage(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            ReleasePaintDC(h, dc);
        }
        if (IsWindow(h)) {
            MSG m{h, WM_PAINT, 0, 0, 0, LastCursorPos()};
            SetLastMessage(m);
            ::DispatchMessage(&m);
        }
        pass = scope.frame.pass;
    }
    // The window may be gone by now. If it is not, it must let go of the painter, which is a local
    // of this function.
    if ((w = Lookup(h))) {
        w->painter = nullptr;
        w->painting = false;
    }
    painter.end();
    ScheduleColourKey(h, widget);
    return !pass;
}

// Returning true keeps the event from the widget, false lets Qt go on with it. Widgets without a
// window, and windows being destroyed, keep Qt's behaviour alone.
bool Bridge::eventFilter(QObject* o, QEvent* e)
{
    const HWND h = HandleOfWidget(o);
    Window* w = Lookup(h);
    if (!w || w->destroying) return false;
    QWidget* widget = static_cast<QWidget*>(o);
    switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (InputBlocked(w)) return true;
        return MouseEvent(h, e);
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        if (AlreadyDelivered(we)) return true;
        const QPoint g = we->globalPosition().toPoint();
        const int delta = we->angleDelta().y();
        // The distance is signed and travels in the high word: -120 becomes 0xFF88, which the
        // receiver must read back as a short. The position below stays in screen coordinates,
        // unlike that of the other mouse messages.
        const WPARAM wp = MAKEWPARAM(KeyFlags(we->modifiers(), we->buttons()), static_cast<WORD>(static_cast<short>(delta)));
        const bool pass = Deliver(h, WM_MOUSEWHEEL, wp, MAKELPARAM(g.x(), g.y()), true);
        if (!pass) e->accept();
        return !pass;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return KeyEvent(h, o, e);
    case QEvent::InputMethod:
        return InputMethodEvent(h, widget, static_cast<QInputMethodEvent*>(e));
    case QEvent::InputMethodQuery:
        return InputMethodQuery(h, widget, static_cast<QInputMethodQueryEvent*>(e));
    case QEvent::FocusIn:
        if (static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason && ActivationRefused(widget->window()))
            return false;
        NoteFocus(h);
        return false;
    case QEvent::FocusOut: {
        auto* fe = static_cast<QFocusEvent*>(e);
        // When the whole window loses activation or a popup opens, the focus window stays as it
        // is. Otherwise the new focus widget may be an inner part of a control, so its parents are
        // searched for the first one with a handle.
        if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason) {
            QWidget* next = QApplication::focusWidget();
            HWND nh = nullptr;
            while (next && !(nh = HandleOfWidget(next))) next = next->parentWidget();
            if (nh && nh != h) NoteFocus(nh);
            else if (!nh) NoteFocusLost(h);
        }
        return false;
    }
    case QEvent::Paint:
        return PaintEvent(h, widget, static_cast<QPaintEvent*>(e));
    case QEvent::Resize:
    case QEvent::Move:
        // Geometry set while the window is still being created is not reported.
        if (w->created) NotifyGeometry(h);
        return false;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (widget->isWindow()) {
            const bool on = e->type() == QEvent::WindowActivate;
            // On deactivation the question is put to the window that becomes active: if that one
            // is refused, this window is not told that it lost anything.
            if (ActivationRefused(on ? widget : QApplication::activeWindow())) {
                if (on) HandActivationBack(widget);
                return false;
            }
            // Set before WM_ACTIVATE goes out, so a window shown from its handler can already hand
            // activation back to this one.
            if (on) g_activeTop = widget;
            ::SendMessage(h, WM_ACTIVATE, on ? WA_ACTIVE : WA_INACTIVE, 0);
        }
        return false;
    case QEvent::Close:
        // The window decides through WM_CLOSE; Qt never closes it by itself.
        e->ignore();
        ::PostMessage(h, WM_CLOSE, 0, 0);
        return true;
    case QEvent::Leave:
        if (g_leaveTracked.count(h)) {
            const QPoint p = QCursor::pos();
            (void)p;
            g_leaveTracked.erase(h);
            StopTracking(w);
            ::PostMessage(h, WM_MOUSELEAVE, 0, 0);
        }
        return false;
    default:
        return false;
    }
}

} // namespace

bool IsKeyDown(int vk) { return g_keysDown.count(vk) != 0; }

// Called by a class procedure to ask for Qt's own handling of the current event. It counts only
// when handle and message match the innermost frame, so a nested message of another kind cannot
// mark the outer event.
void PassToQt(HWND h, UINT msg)
{
    if (!g_frames.empty() && g_frames.back()->hwnd == h && g_frames.back()->msg == msg) g_frames.back()->pass = true;
}

bool InQtEvent(HWND h, UINT msg)
{
    return !g_frames.empty() && g_frames.back()->hwnd == h && g_frames.back()->msg == msg;
}

void InstallBridge(HWND, QWidget* w) { w->installEventFilter(TheBridge()); }

void ActivateTopLevel(QWidget* top)
{
    // This and the property must be set before activateWindow(): the activation event is checked
    // against the property, and HandActivationBack prefers this window while its activation is on
    // the way.
    g_askedTop = top;
    top->setProperty(kActivationAsked, true);
    if (top != QApplication::activeWindow()) top->activateWindow();
}

void ForgetBridge(QWidget* w) { w->removeEventFilter(TheBridge()); }

// Ends hover and leave tracking without sending a notice; callers that owe a WM_MOUSELEAVE post it
// themselves.
void StopTracking(Window* w)
{
    w->trackFlags = 0;
    if (w->hoverTimer) w->hoverTimer->stop();
    g_leaveTracked.erase(w->handle);
}

// Only records the start; MouseEvent does the resizing on later moves. A hit on a child resizes
// its root window. The left button must still be held, as the next move without it would end the
// resize anyway.
void StartBorderResize(HWND h, UINT hit)
{
    HWND top = GetAncestor(h, GA_ROOT);
    if (!WidgetOf(top) || !(QApplication::mouseButtons() & Qt::LeftButton)) return;
    const POINT c = LastCursorPos();
    g_resize.hwnd = top;
    g_resize.hit = hit;
    g_resize.startCursor = QPoint(c.x, c.y);
    GetWindowRect(top, &g_resize.startRect);
}

// The counterpart for moving: pos() is stored because MouseEvent passes the sum to move(), which
// takes the same coordinates.
void StartCaptionDrag(HWND h)
{
    HWND top = GetAncestor(h, GA_ROOT);
    QWidget* q = WidgetOf(top);
    if (!q || !(QApplication::mouseButtons() & Qt::LeftButton)) return;
    const POINT c = LastCursorPos();
    g_drag.hwnd = top;
    g_drag.startCursor = QPoint(c.x, c.y);
    g_drag.startPos = q->pos();
}

} // namespace vel::ui

using namespace vel::ui;

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT t)
{
    if (!t) return FALSE;
    Window* w = Lookup(t->hwndTrack);
    if (!w) return FALSE;
    if (t->dwFlags & TME_QUERY) {
        t->dwFlags = w->trackFlags;
        t->dwHoverTime = w->hoverTime;
        return TRUE;
    }
    if (t->dwFlags & TME_CANCEL) {
        // Clears only the kinds named in the request: cancelling TME_HOVER leaves a pending leave
        // notice in place.
        w->trackFlags &= ~(t->dwFlags & (TME_HOVER | TME_LEAVE));
        if (!(w->trackFlags & TME_HOVER) && w->hoverTimer) w->hoverTimer->stop();
        if (!(w->trackFlags & TME_LEAVE)) g_leaveTracked.erase(w->handle);
        return TRUE;
    }
    const HWND h = w->handle;
    QWidget* q = w->widget;
    const POINT c = LastCursorPos();
    // Being within the rectangle is not enough: a point covered by a child or by another window
    // belongs to that one and counts as outside.
    const bool inside = q && q->isVisible() && q->rect().contains(q->mapFromGlobal(QPoint(c.x, c.y))) &&
                        WindowFromPoint(c) == h;
    if (t->dwFlags & TME_LEAVE) {
        if (!inside) {
            // The cursor is elsewhere already: the notice comes at once.
            ::PostMessage(h, WM_MOUSELEAVE, 0, 0);
        } else {
            w->trackFlags |= TME_LEAVE;
            g_leaveTracked.insert(h);
        }
    }
    if ((t->dwFlags & TME_HOVER) && inside) {
        w->trackFlags |= TME_HOVER;
        w->hoverTime = t->dwHoverTime == HOVER_DEFAULT ? 400 : t->dwHoverTime;
        const QPoint local = q->mapFromGlobal(QPoint(c.x, c.y));
        w->hoverAnchor = POINT{local.x(), local.y()};
        if (!w->hoverTimer) {
            w->hoverTimer = new QTimer;
            w->hoverTimer->setSingleShot(true);
            // Connected once, when the timer is created, and reused by later requests. It holds
            // the handle rather than the pointer, so a window that is gone by then is noticed.
            QObject::connect(w->hoverTimer, &QTimer::timeout, [h] {
                Window* hw = Lookup(h);
                if (!hw || !(hw->trackFlags & TME_HOVER) || !hw->widget) return;
                // A request is good for one hover. It is cleared before the message goes out, so a
                // handler that asks for tracking again is not undone here.
                hw->trackFlags &= ~TME_HOVER;
                const POINT p = LastCursorPos();
                const QPoint l = hw->widget->mapFromGlobal(QPoint(p.x, p.y));
                if (WindowFromPoint(p) != h && GetCapture() != h) return;
                MSG m{h, WM_MOUSEHOVER, KeyFlags(QApplication::keyboardModifiers(), QApplication::mouseButtons()),
                      MAKELPARAM(l.x(), l.y()), 0, p};
                DeliverInput(m);
            });
        }
        w->hoverTimer->start(static_cast<int>(std::max<UINT>(w->hoverTime, 1)));
    }
    return TRUE;
}

// The system's default behaviour of every message.
LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Lookup(h);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_SETTEXT: {
        // A null pointer sets an empty text.
        w->text = lp ? reinterpret_cast<LPCTSTR>(lp) : L"";
        if (w->widget && w->widget->isWindow()) w->widget->setWindowTitle(QString::fromStdWString(w->text));
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<LPTSTR>(lp);
        if (!buf || wp == 0) return 0;
        // The size in wp includes the closing zero: for "Window" and wp 5, four characters are
        // copied, the zero follows them and 4 is returned. A size of 0 has to be turned away
        // above, as wp - 1 would wrap round.
        const size_t n = std::min<size_t>(w->text.size(), wp - 1);
        std::copy(w->text.begin(), w->text.begin() + n, buf);
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wp);
        ApplyFont(h);
        if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SETICON: {
        // Any value other than ICON_BIG means the small icon. The handle replaced is returned, so
        // the caller can still dispose of it.
        HICON& slot = wp == ICON_BIG ? w->bigIcon : w->smallIcon;
        const HICON old = slot;
        slot = reinterpret_cast<HICON>(lp);
        // The desktop takes the size it needs from both pictures.
        QIcon icon;
        for (HICON i : {w->smallIcon, w->bigIcon}) {
            const QImage image = vel::gdi::IconImage(i);
            if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
        }
        if (w->widget) w->widget->setWindowIcon(icon);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: return reinterpret_cast<LRESULT>(wp == ICON_BIG ? w->bigIcon : w->smallIcon);
    case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(w->bigIcon);
    case WM_ERASEBKGND: return EraseBackground(h, reinterpret_cast<HDC>(wp)) ? 1 : 0;
    case WM_PAINT: ValidateRect(h, nullptr); return 0;
    case WM_SETCURSOR: {
        // A parent may choose the cursor for its children.
        if (LOWORD(lp) == HTCLIENT && w->parent && ::SendMessage(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
        if (IsSizeHit(LOWORD(lp)) && reinterpret_cast<HWND>(wp) == h) {
            SetCursor(LoadCursor(nullptr, SizeCursor(LOWORD(lp))));
            return TRUE;
        }
        // wp names the window under the cursor. When a child's default handling asks its parent,
        // the parent's own default sees the child's handle here, sets nothing and returns FALSE,
        // and the child goes on to choose its cursor.
        if (LOWORD(lp) == HTCLIENT && reinterpret_cast<HWND>(wp) == h) {
            HCURSOR c = w->cls->cursor ? w->cls->cursor : LoadCursor(nullptr, IDC_ARROW);
            SetCursor(c);
        }
        return FALSE;
    }
    case WM_NCHITTEST: {
        RECT r{};
        GetWindowRect(h, &r);
        return PtInRect(&r, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) ? HTCLIENT : HTNOWHERE;
    }
    case WM_NCLBUTTONDOWN:
        if (wp == HTCAPTION) StartCaptionDrag(h);
        else if (IsSizeHit(static_cast<LRESULT>(wp))) StartBorderResize(h, static_cast<UINT>(wp));
        return 0;
    case WM_MOUSEWHEEL:
        // An unhandled turn of the wheel climbs from parent to parent until a procedure takes it
        // or the top is reached.
        if (w->parent) return ::SendMessage(w->parent, msg, wp, lp);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are not part of it: 0xF063 is still SC_CLOSE
        // (0xF060).
        switch (wp & 0xFFF0) {
        case SC_CLOSE: ::SendMessage(h, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(h, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes top-level windows only. It goes on as SC_CLOSE and WM_CLOSE, so the window
        // can refuse at either step before the default destroys it.
        if (wp == VK_F4 && !w->parent) ::PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        return 0;
    case WM_PRINT: case WM_PRINTCLIENT: return PrintTo(h, reinterpret_cast<HDC>(wp), static_cast<UINT>(lp));
    case WM_MOUSEACTIVATE: return 1;
    }
    return 0;
}
