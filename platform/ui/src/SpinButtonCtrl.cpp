// The up-down class and CSpinButtonCtrl.
#include "SpinButtonCtrl.h"
#include "ControlImpl.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

#include <stdexcept>
#include <string>

namespace vel::ui {
namespace {

// Implements the up-down control: two arrow buttons that move a number and can show it in a
// neighbouring window, the buddy. Messages reach UpDownProc, which changes the widget's fields. An
// arrow click, or an arrow key caught in the buddy, goes through Step, which reads the buddy, asks
// the parent, moves the position, rewrites the buddy and then sends a scroll message. With
// UDS_SETBUDDYINT the buddy's text counts as input too, so it is read before the position is used
// and written after it changes.
class UpDownWidget : public QWidget {
public:
    UpDownWidget(HWND h, bool horizontal) : m_h(h)
    {
        // RightToLeft places the first button added, up, on the right-hand side.
        auto* box = new QBoxLayout(horizontal ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom, this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        up = new QToolButton(this);
        down = new QToolButton(this);
        up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
        down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
        for (QToolButton* b : {up, down}) {
            b->setAutoRepeat(true);
            // Clicking an arrow leaves the keyboard focus where it is, for instance in the buddy.
            b->setFocusPolicy(Qt::NoFocus);
            // Ignored sizes let the two buttons share whatever room the control has, however
            // small.
            b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            box->addWidget(b);
        }
        // SB_ENDSCROLL follows a single click at once, a held arrow when it is let go.
        for (QToolButton* b : {up, down}) {
            const int arrow = b == up ? +1 : -1;
            connect(b, &QToolButton::clicked, this, [this, b, arrow] {
                Step(arrow);
                if (b->isDown()) m_held = true;
                else End();
            });
            connect(b, &QToolButton::released, this, [this] {
                if (m_held) End();
                m_held = false;
            });
        }
    }
    QToolButton* up;
    QToolButton* down;
    // The starting range is reversed, lower above upper, so until a range is set the up arrow
    // counts down.
    int lower = 100;
    int upper = 0;
    int pos = 0;
    // Either 10 or 16; UDM_SETBASE refuses anything else.
    int base = 10;
    HWND buddy = nullptr;

    void ShowInBuddy()
    {
        if (!buddy || !(StyleOf(m_h) & UDS_SETBUDDYINT)) return;
        std::wstring t;
        if (base == 16) {
            wchar_t buf[16];
            // The cast shows negative positions as their 32-bit pattern: -1 becomes 0xFFFFFFFF.
            swprintf(buf, 16, L"0x%X", static_cast<unsigned>(pos));
            t = buf;
        } else {
            t = std::to_wstring(pos);
            if (!(StyleOf(m_h) & UDS_NOTHOUSANDS) && std::abs(pos) >= 1000) {
                // Commas go in from the right, so the places still to come do not shift: 1234567
                // gets them at 4 and 1 and reads 1,234,567. For a negative number the loop stops
                // at 1, so -123456 becomes -123,456 with no comma after the sign.
                for (int at = static_cast<int>(t.size()) - 3; at > (pos < 0 ? 1 : 0); at -= 3)
                    t.insert(static_cast<size_t>(at), 1, L',');
            }
        }
        ::SetWindowText(buddy, t.c_str());
    }

    // A buddy showing the number may have been typed in: its number is the position.
    void ReadBuddy(bool* error)
    {
        if (!buddy || !(StyleOf(m_h) & UDS_SETBUDDYINT)) return;
        wchar_t buf[64]{};
        ::GetWindowText(buddy, buf, 64);
        std::wstring t;
        for (const wchar_t* p = buf; *p; ++p)
            if (*p != L',') t += *p;
        try {
            size_t used = 0;
            const int v = std::stoi(t, &used, base);
            // stoi stops at the first character it cannot use, so "12abc" would pass as 12.
            // Comparing the used length rejects it, and pos keeps its former value.
            if (used != t.size()) throw std::invalid_argument("text");
            // Not limited to the range here; the next step brings it inside.
            pos = v;
        } catch (const std::exception&) {
            if (error) *error = true;
        }
    }

    // One press of an arrow: +1 is the up (right) arrow, which moves towards
    // the upper end of the range.
    void Step(int arrow)
    {
        if (!IsWindow(m_h)) return;
        ReadBuddy(nullptr);
        // With a reversed range the sign flips: for lower 100 and upper 0 the up arrow gives -1.
        const int delta = upper >= lower ? arrow : -arrow;
        NMUPDOWN nm{};
        nm.iPos = pos;
        nm.iDelta = delta;
        // A non-zero answer from the parent cancels the step. The parent may also change iDelta,
        // which is why it is read back from the structure below, or destroy the control, which is
        // why the handle is tested again.
        if (NotifyParent(m_h, &nm.hdr, UDN_DELTAPOS) || !IsWindow(m_h)) return;
        const int lo = std::min(lower, upper), hi = std::max(lower, upper);
        int next = pos + nm.iDelta;
        if (next < lo || next > hi) {
            if (!(StyleOf(m_h) & UDS_WRAP)) next = std::clamp(next, lo, hi);
            else next = next < lo ? hi : lo;
        }
        // At the end of the range nothing moves, so neither the buddy nor the parent hears of it.
        if (next == pos) return;
        pos = next;
        // Must come before Scroll. A parent that answers the message with UDM_GETPOS makes
        // ReadBuddy take the number from the buddy, and an old text there would set the position
        // back.
        ShowInBuddy();
        Scroll(SB_THUMBPOSITION, pos);
    }
    void End() { Scroll(SB_ENDSCROLL, pos); }

    // UDS_ARROWKEYS: the up and down keys typed in the buddy step the control.
    void WatchBuddyKeys(HWND oldBuddy)
    {
        // The buddy field must already hold the new window when this runs. The old one loses its
        // filter first, so its keys no longer step this control.
        if (QWidget* w = oldBuddy ? WidgetOf(oldBuddy) : nullptr) w->removeEventFilter(this);
        if (QWidget* w = buddy && (StyleOf(m_h) & UDS_ARROWKEYS) ? WidgetOf(buddy) : nullptr)
            w->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && IsWindow(m_h) && IsWindowEnabled(m_h)) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                Step(key == Qt::Key_Up ? +1 : -1);
                End();
                // Consumes the key, so the buddy does not act on it as well.
                return true;
            }
        }
        return QWidget::eventFilter(watched, e);
    }
    // The position is cut to 16 bits in the message; UDM_GETPOS32 gives the whole number.
    void Scroll(UINT code, int at)
    {
        HWND parent = GetParent(m_h);
        if (!parent || !IsWindow(m_h)) return;
        const UINT msg = (StyleOf(m_h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        ::SendMessage(parent, msg, MAKEWPARAM(code, static_cast<WORD>(at)), reinterpret_cast<LPARAM>(m_h));
    }

private:
    HWND m_h;
    bool m_held = false;
};

UpDownWidget* UpDown(HWND h) { return dynamic_cast<UpDownWidget*>(WidgetOf(h)); }

// UDS_ALIGNRIGHT/LEFT: the control sits on the buddy's edge, inside its old rectangle.
void Align(HWND h, HWND buddy)
{
    const DWORD s = StyleOf(h);
    if (!buddy || !(s & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    RECT b{}, me{};
    GetWindowRect(buddy, &b);
    GetWindowRect(h, &me);
    HWND parent = GetParent(h);
    POINT tl{b.left, b.top};
    // GetWindowRect answers in screen co-ordinates, but MoveWindow expects those of the parent.
    ScreenToClient(parent, &tl);
    const int w = me.right - me.left, bw = b.right - b.left, bh = b.bottom - b.top;
    if (s & UDS_ALIGNRIGHT) {
        // A buddy at x 10, 100 wide, with a control 16 wide shrinks to 84, and the control goes to
        // 10 + 100 - 16 = 94. The std::max keeps the width from going negative when the control is
        // wider than the buddy.
        MoveWindow(buddy, tl.x, tl.y, std::max(bw - w, 0), bh, TRUE);
        MoveWindow(h, tl.x + bw - w, tl.y, w, bh, TRUE);
    } else {
        MoveWindow(buddy, tl.x + w, tl.y, std::max(bw - w, 0), bh, TRUE);
        MoveWindow(h, tl.x, tl.y, w, bh, TRUE);
    }
}

HWND SetBuddyOf(HWND h, HWND buddy)
{
    UpDownWidget* u = UpDown(h);
    if (!u) return nullptr;
    HWND old = u->buddy;
    u->buddy = buddy;
    // Runs after the assignment because it puts the key filter on the current buddy and needs the
    // old handle just to take the filter off.
    u->WatchBuddyKeys(old);
    Align(h, buddy);
    u->ShowInBuddy();
    return old;
}

LRESULT UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    UpDownWidget* u = UpDown(h);
    if (!u) return ::DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case UDM_SETRANGE:
        // The upper end is in the low word and the lower end in the high word. A new range leaves
        // pos alone until the next step or UDM_SETPOS.
        u->upper = static_cast<short>(LOWORD(lp));
        u->lower = static_cast<short>(HIWORD(lp));
        return 0;
    case UDM_SETRANGE32:
        u->lower = static_cast<int>(wp);
        u->upper = static_cast<int>(lp);
        return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower));
    case UDM_GETRANGE32:
        if (wp) *reinterpret_cast<LPINT>(wp) = u->lower;
        if (lp) *reinterpret_cast<LPINT>(lp) = u->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int old = u->pos;
        // The short message carries 16 signed bits, so the word 0xFFFF means -1; UDM_SETPOS32 uses
        // the full integer.
        const int want = msg == UDM_SETPOS ? static_cast<short>(LOWORD(lp)) : static_cast<int>(lp);
        // std::min and std::max put the ends in order first, since the range may be reversed.
        u->pos = std::clamp(want, std::min(u->lower, u->upper), std::max(u->lower, u->upper));
        u->ShowInBuddy();
        return old;
    }
    case UDM_GETPOS: {
        bool error = false;
        u->ReadBuddy(&error);
        // The high word is 1 when the buddy's text could not be read as a number; the low word
        // then still holds the last known position.
        return MAKELONG(static_cast<WORD>(u->pos), error ? 1 : 0);
    }
    case UDM_GETPOS32: {
        bool error = false;
        u->ReadBuddy(&error);
        if (lp) *reinterpret_cast<LPBOOL>(lp) = error;
        return u->pos;
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddyOf(h, reinterpret_cast<HWND>(wp)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETBASE: {
        // A refused base answers 0, which cannot be mistaken for a former base.
        if (wp != 10 && wp != 16) return 0;
        const int old = u->base;
        u->base = static_cast<int>(wp);
        u->ShowInBuddy();
        return old;
    }
    case UDM_GETBASE: return u->base;
    case WM_CREATE:
        // The buddy of UDS_AUTOBUDDY is the window created just before.
        if (StyleOf(h) & UDS_AUTOBUDDY) SetBuddyOf(h, GetWindow(h, GW_HWNDPREV));
        // Goes on to ControlDefault, so the usual handling of WM_CREATE still takes place.
        break;
    case WM_GETDLGCODE: return 0;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeUpDown(HWND h, const CREATESTRUCT& cs) { return new UpDownWidget(h, (cs.style & UDS_HORZ) != 0); }

} // namespace

void RegisterUpDownClass()
{
    WindowClass c;
    c.name = UPDOWN_CLASS;
    c.proc = UpDownProc;
    c.native = true;
    c.makeWidget = MakeUpDown;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(UPDOWN_CLASS, nullptr, style, rect, parent, id);
}
// The ends are swapped on purpose: UDM_SETRANGE expects the upper one in the low word.
void CSpinButtonCtrl::SetRange(short lo, short hi) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(hi, lo)); }
void CSpinButtonCtrl::SetRange32(int lo, int hi) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lo), hi); }
DWORD CSpinButtonCtrl::GetRange() const { return static_cast<DWORD>(SendMessage(UDM_GETRANGE)); }
void CSpinButtonCtrl::GetRange(int& lo, int& hi) const
{
    const DWORD r = GetRange();
    // The casts to short bring back the sign of ends packed as words. GetRange32 is the way to
    // read ends beyond 16 bits.
    lo = static_cast<short>(HIWORD(r));
    hi = static_cast<short>(LOWORD(r));
}
void CSpinButtonCtrl::GetRange32(int& lo, int& hi) const
{
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
}
// MAKELPARAM keeps 16 bits, so 40000 would arrive as -25536 before the range is applied. SetPos32
// passes it whole.
int CSpinButtonCtrl::SetPos(int pos) { return static_cast<short>(LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM(pos, 0)))); }
// The error flag stays in the high word: position 5 with an unreadable buddy comes back as 65541.
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
int CSpinButtonCtrl::SetPos32(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
int CSpinButtonCtrl::GetPos32(LPBOOL error) const
{
    return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
}
// A null buddy detaches the present one. The result is the former buddy.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
int CSpinButtonCtrl::SetBase(int base) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(base))); }
UINT CSpinButtonCtrl::GetBase() const { return static_cast<UINT>(SendMessage(UDM_GETBASE)); }
