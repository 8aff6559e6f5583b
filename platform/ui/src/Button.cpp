// The button class and CButton.
#include "Button.h"
#include "ControlImpl.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace vel::ui {
namespace {

// Puts the button window class on top of Qt's push button, check box, radio button and group box,
// choosing the widget from the style bits when a window is created. Its procedure turns button
// messages into calls on that widget. A Qt click travels the other way: the check state is first
// settled by the window style, then the parent gets BN_CLICKED. CButton's check and state methods
// go through the same messages.
DWORD ButtonType(HWND h) { return StyleOf(h) & BS_TYPEMASK; }

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

// Null for a group box, which is no QAbstractButton, and for a handle without a widget, so callers
// test the result.
QAbstractButton* Btn(HWND h) { return qobject_cast<QAbstractButton*>(WidgetOf(h)); }

// A check or radio button takes a click anywhere in its window, as the
// window system's do; the toolkit's own take it on the box and the text
// only, which loses clicks on the icon of an owner-drawn item.
class WholeCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class WholeRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// The radio buttons of h's group: from the last WS_GROUP at or before it to
// the next WS_GROUP.
std::vector<HWND> RadioGroup(HWND h)
{
    std::vector<HWND> sibs;
    for (HWND c = GetWindow(GetParent(h), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) sibs.push_back(c);
    auto me = std::find(sibs.begin(), sibs.end(), h);
    if (me == sibs.end()) return {h};
    // Walks back to the group's start, or to the first sibling if none has WS_GROUP. Among A
    // (WS_GROUP), B, C and D (WS_GROUP), the group of C is A, B and C.
    auto first = me;
    while (first != sibs.begin() && !(StyleOf(*first) & WS_GROUP)) --first;
    std::vector<HWND> out;
    for (auto it = first; it != sibs.end(); ++it) {
        // The start's own WS_GROUP must not end the group, hence the test against first. Controls
        // in between that are not radio buttons are passed over without ending it.
        if (it != first && (StyleOf(*it) & WS_GROUP)) break;
        if (IsRadio(ButtonType(*it))) out.push_back(*it);
    }
    return out;
}

// A value that is neither checked nor indeterminate clears the button. Setting the state this way
// does not emit clicked, so the parent gets no BN_CLICKED for a change made by the program.
void SetCheckState(HWND h, WPARAM state)
{
    QAbstractButton* b = Btn(h);
    if (!b) return;
    if (auto* cb = qobject_cast<QCheckBox*>(b)) {
        cb->setCheckState(state == BST_CHECKED ? Qt::Checked : state == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                                           : Qt::Unchecked);
    } else {
        b->setChecked(state == BST_CHECKED);
    }
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    QAbstractButton* b = Btn(h);
    QGroupBox* g = ControlWidget<QGroupBox>(h);
    switch (msg) {
    case WM_SETTEXT:
        if (b) b->setText(TextArg(lp));
        if (g) g->setTitle(TextArg(lp));
        // Passed on as well, because the default procedure keeps the text that WM_GETTEXT returns.
        return ::DefWindowProc(h, msg, wp, lp);
    case BM_GETCHECK:
        if (auto* cb = qobject_cast<QCheckBox*>(b)) {
            return cb->checkState() == Qt::Checked ? BST_CHECKED
                   : cb->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : BST_UNCHECKED;
        }
        return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        SetCheckState(h, wp);
        return 0;
    case BM_GETSTATE: {
        // Sent as a message rather than read from the widget, so a procedure that answers
        // BM_GETCHECK itself is respected.
        LRESULT s = ::SendMessage(h, BM_GETCHECK, 0, 0);
        if (b && b->isDown()) s |= BST_PUSHED;
        if (GetFocus() == h) s |= BST_FOCUS;
        return s;
    }
    case BM_SETSTATE:
        if (b) b->setDown(wp != 0);
        return 0;
    case BM_SETSTYLE: {
        // Only the low word, which holds the button styles, is replaced: 0x50010000 with
        // BS_DEFPUSHBUTTON becomes 0x50010001, and the general window styles stay.
        const DWORD s = (StyleOf(h) & ~0xFFFFu) | LOWORD(wp);
        SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(s));
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        // Runs the same clicked handler as the mouse does, so the state changes and BN_CLICKED
        // goes out.
        if (b && IsWindowEnabled(h)) b->click();
        return 0;
    case WM_GETDLGCODE: {
        const DWORD t = ButtonType(h);
        if (IsRadio(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        return DLGC_BUTTON | (t == BS_PUSHBUTTON || t == BS_OWNERDRAW ? DLGC_UNDEFPUSHBUTTON : 0);
    }
    case WM_PAINT:
        if (ButtonType(h) == BS_OWNERDRAW && b) {
            UINT state = 0;
            if (b->isDown()) state |= ODS_SELECTED;
            if (GetFocus() == h) state |= ODS_FOCUS;
            if (!IsWindowEnabled(h)) state |= ODS_DISABLED;
            if (b->isChecked()) state |= ODS_CHECKED;
            // The drawing is left to whoever answers the draw request, with the state bits
            // gathered above. Returning at once keeps the default handling from painting over it.
            SendDrawItem(h, ODT_BUTTON, 0, state, RECT{0, 0, b->width(), b->height()}, 0);
            ValidateRect(h, nullptr);
            return 0;
        }
        if (const DWORD t = ButtonType(h); t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON) {
            // A push button takes the brush around its face, never a text colour.
            ApplyCtlColor(h, WM_CTLCOLORBTN, WidgetOf(h), QPalette::Window, false);
        } else {
            ApplyCtlColor(h, WM_CTLCOLORSTATIC, WidgetOf(h), QPalette::Window);
        }
        break;
    case WM_SETFOCUS:
        if (StyleOf(h) & BS_NOTIFY) NotifyCommand(h, BN_SETFOCUS);
        break;
    case WM_KILLFOCUS:
        if (StyleOf(h) & BS_NOTIFY) NotifyCommand(h, BN_KILLFOCUS);
        break;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeButton(HWND h, const CREATESTRUCT& cs)
{
    const DWORD type = static_cast<DWORD>(cs.style) & BS_TYPEMASK;
    const QString text = QString::fromWCharArray(cs.lpszName ? cs.lpszName : L"");
    if (type == BS_GROUPBOX) {
        auto* g = new QGroupBox(text);
        // A group box is a sibling of the controls it surrounds, not their parent, so clicks have
        // to go through it to reach them.
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        return g;
    }
    QAbstractButton* b;
    if (IsCheck(type)) {
        auto* cb = new WholeCheckBox(text);
        cb->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        b = cb;
    } else if (IsRadio(type)) {
        b = new WholeRadioButton(text);
        // Qt would make all radio buttons under one parent exclusive and ignore WS_GROUP. The
        // clicked handler does this by RadioGroup instead.
        b->setAutoExclusive(false);
    } else {
        auto* pb = new QPushButton(text);
        // Keeps Qt dialogs from making the button their default one when it gets the focus.
        pb->setAutoDefault(false);
        b = pb;
    }
    b->setFocusPolicy((cs.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    QObject::connect(b, &QAbstractButton::clicked, b, [h](bool) {
        // The lambda holds the handle, and the window may be gone while its widget still reports a
        // click.
        if (!IsWindow(h)) return;
        const DWORD t = ButtonType(h);
        QAbstractButton* self = Btn(h);
        // Qt has already toggled the button when clicked arrives, so toggling it once more
        // restores the earlier state.
        if (t == BS_CHECKBOX || t == BS_3STATE || t == BS_RADIOBUTTON) {
            // Buttons without the automatic styles leave their state to the parent.
            if (auto* cb = qobject_cast<QCheckBox*>(self)) cb->setChecked(!cb->isChecked());
            else if (self) self->setChecked(!self->isChecked());
        } else if (t == BS_AUTORADIOBUTTON) {
            // Covers a click on a button that was already on: without Qt's exclusive groups that
            // click switched it off, and this switches it on again.
            for (HWND r : RadioGroup(h)) SetCheckState(r, r == h ? BST_CHECKED : BST_UNCHECKED);
        }
        // Comes last, so a handler that asks for the check state gets the settled one.
        NotifyCommand(h, BN_CLICKED);
    });
    return b;
}

} // namespace

void RegisterButtonClass()
{
    WindowClass c;
    c.name = L"Button";
    // Lets the second press of a double click arrive as WM_LBUTTONDBLCLK.
    c.style = CS_DBLCLKS;
    c.proc = ButtonProc;
    c.native = true;
    c.makeWidget = MakeButton;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"Button", caption, style, rect, parent, id);
}

int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int n) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(n)); }
UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL on) { SendMessage(BM_SETSTATE, on); }
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }
// Draws nothing by itself; a derived class overrides it to paint an owner-drawn button.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// Receives the draw request that the parent hands back to the control and routes it to DrawItem.
// The result pointer may be null, and returning TRUE reports the message as handled.
BOOL CButton::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* r)
{
    if (msg == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        if (r) *r = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(msg, wp, lp, r);
}
