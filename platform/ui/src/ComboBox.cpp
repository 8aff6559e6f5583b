// The combo box class and CComboBox.
#include "ComboBox.h"
#include "ControlImpl.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStylePainter>

namespace vel::ui {
namespace {

// Where an item's data lives, as a qulonglong; every reader and writer of item data must use this
// same role.
constexpr int kComboBoxDataRole = Qt::UserRole + 1;

// The combo box widget, telling its window when the list opens and closes.
class ComboWidget : public QComboBox {
public:
    explicit ComboWidget(HWND h) : m_h(h) {}
    void showPopup() override
    {
        // Sent before the list shows, so that a parent filling the box in its handler has the
        // items in place when it opens.
        if (IsWindow(m_h)) NotifyCommand(m_h, CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // Sent after Qt has closed the list. The window is checked first because the widget may
        // still get this call when its window is gone.
        if (IsWindow(m_h)) NotifyCommand(m_h, CBN_CLOSEUP);
    }

protected:
    // An owner-drawn drop list: the frame and arrow are the style's, the
    // selection field the parent's (ODS_COMBOBOXEDIT).
    void paintEvent(QPaintEvent* e) override
    {
        if (!IsWindow(m_h) || !IsOwnerDrawn(m_h) || isEditable()) {
            QComboBox::paintEvent(e);
            return;
        }
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect f = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        UINT state = ODS_COMBOBOXEDIT;
        if (hasFocus()) state |= ODS_SELECTED | ODS_FOCUS;
        if (!isEnabled()) state |= ODS_DISABLED;
        const int i = currentIndex();
        // With nothing selected the index -1 goes out as the largest UINT, with 0 as its data. The
        // rectangle is built from width and height because RECT's right and bottom lie one past
        // the last pixel, while QRect::right() is the last pixel: left 3 and width 100 give 103,
        // not 102.
        DrawOwnerItem(m_h, &p, static_cast<UINT>(i), ODT_COMBOBOX, state,
                      RECT{f.left(), f.top(), f.left() + f.width(), f.top() + f.height()},
                      i >= 0 ? static_cast<ULONG_PTR>(itemData(i, kComboBoxDataRole).toULongLong()) : 0);
    }

private:
    HWND m_h;
};

// Searches from the item behind "after", wraps at the end and tries "after" itself last. Case is
// ignored; without "exact" a matching beginning is enough.
int FindItem(QComboBox* c, int after, const QString& s, bool exact)
{
    const int n = c->count();
    for (int k = 1; k <= n; ++k) {
        // Adding n keeps the sum from going negative for after = -1: with five items the search
        // runs 0, 1, 2, 3, 4, and for after = 2 it runs 3, 4, 0, 1, 2. An empty box never gets
        // here, so there is no division by zero.
        const int i = (after + k + n) % n;
        const QString t = c->itemText(i);
        if (exact ? t.compare(s, Qt::CaseInsensitive) == 0 : t.startsWith(s, Qt::CaseInsensitive)) return i;
    }
    return CB_ERR;
}

// The place for s in a list that is already sorted without regard to case. Equal items are passed
// over, so a duplicate lands behind the earlier ones: "pear" added to "Apple", "Pear" gets 2.
int SortedPosition(QComboBox* c, const QString& s)
{
    int i = 0;
    while (i < c->count() && QString::compare(c->itemText(i), s, Qt::CaseInsensitive) <= 0) ++i;
    return i;
}

// Answers the combo box messages straight from the Qt widget, which holds the items, the selection
// and the text. Cases that return are finished; those that break go on to ControlDefault, where Qt
// gets its input and paint.
LRESULT ComboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* c = ControlWidget<QComboBox>(h);
    if (!c) return ::DefWindowProc(h, msg, wp, lp);
    // Read as an index before the message is known; it means something only in the cases where
    // wParam is one.
    const int idx = static_cast<int>(wp);
    const bool valid = idx >= 0 && idx < c->count();
    switch (msg) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        // Owner-drawn items without strings keep the argument as their data.
        const bool noStrings = HasNoStrings(h, CBS_HASSTRINGS);
        const QString s = noStrings ? QString() : TextArg(lp);
        // An index below 0 or past the end appends: with three items both -1 and 5 give 3. Only
        // CB_ADDSTRING goes by CBS_SORT; CB_INSERTSTRING keeps the place it was given.
        int at = idx < 0 || idx > c->count() ? c->count() : idx;
        if (msg == CB_ADDSTRING) at = (StyleOf(h) & CBS_SORT) && !noStrings ? SortedPosition(c, s) : c->count();
        const QSignalBlocker block(c);
        c->insertItem(at, s);
        if (noStrings) c->setItemData(at, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lp)), kComboBoxDataRole);
        // Qt selects the first item put into an empty box. A drop list must stay without a
        // selection until someone picks one, so that is undone.
        if (c->count() == 1 && !c->isEditable()) c->setCurrentIndex(-1);
        return at;
    }
    case CB_DELETESTRING:
        if (!valid) return CB_ERR;
        {
            const QSignalBlocker block(c);
            c->removeItem(idx);
        }
        return c->count();
    case CB_RESETCONTENT: {
        const QSignalBlocker block(c);
        c->clear();
        if (c->isEditable()) c->setEditText(QString());
        return 0;
    }
    case CB_GETCOUNT: return c->count();
    case CB_GETCURSEL: return c->currentIndex();
    case CB_SETCURSEL: {
        const QSignalBlocker block(c);
        // An index out of range, -1 included, clears the selection and answers CB_ERR, even when
        // clearing was the wish.
        c->setCurrentIndex(valid ? idx : -1);
        if (!valid && c->isEditable()) c->setEditText(QString());
        return valid ? idx : CB_ERR;
    }
    case CB_GETLBTEXT:
        if (!valid || !lp) return CB_ERR;
        {
            // The message carries no buffer size, so the caller must have room for CB_GETLBTEXTLEN
            // characters and the nul. Both cases measure the std::wstring, since QString's own
            // count differs where wchar_t is 32 bits wide and the text has surrogate pairs.
            const std::wstring t = c->itemText(idx).toStdWString();
            std::copy(t.begin(), t.end(), reinterpret_cast<LPTSTR>(lp));
            reinterpret_cast<LPTSTR>(lp)[t.size()] = 0;
            return static_cast<LRESULT>(t.size());
        }
    case CB_GETLBTEXTLEN: return valid ? static_cast<LRESULT>(c->itemText(idx).toStdWString().size()) : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid) return CB_ERR;
        c->setItemData(idx, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lp)), kComboBoxDataRole);
        return TRUE;
    case CB_GETITEMDATA:
        if (!valid) return CB_ERR;
        // An item that was never given data answers 0.
        return static_cast<LRESULT>(c->itemData(idx, kComboBoxDataRole).toULongLong());
    case CB_FINDSTRING: return FindItem(c, idx, TextArg(lp), false);
    case CB_FINDSTRINGEXACT: return FindItem(c, idx, TextArg(lp), true);
    case CB_SELECTSTRING: {
        const int i = FindItem(c, idx, TextArg(lp), false);
        // Without a match the selection stays as it was.
        if (i != CB_ERR) {
            const QSignalBlocker block(c);
            c->setCurrentIndex(i);
        }
        return i;
    }
    case CB_SHOWDROPDOWN:
        if (wp) c->showPopup();
        else c->hidePopup();
        return TRUE;
    case CB_GETDROPPEDSTATE: return c->view() && c->view()->isVisible();
    case CB_LIMITTEXT:
        // A count of 0 lifts the limit as far as it goes. A drop list has no line edit; the
        // message then changes nothing but still answers TRUE.
        if (c->lineEdit()) c->lineEdit()->setMaxLength(wp ? static_cast<int>(wp) : 0x7FFFFFFE);
        return TRUE;
    case CB_SETITEMHEIGHT:
        if (OwnerDrawItemHeight(h) < 0) return 0;
        // Index -1 sets the height of the selection field; any other index sets the one height
        // shared by the list's items.
        SetOwnerDrawItemHeight(h, static_cast<int>(lp), idx == -1);
        if (c->view()) c->view()->doItemsLayout();
        c->update();
        return 0;
    case CB_GETITEMHEIGHT:
        if (const int oh = OwnerDrawItemHeight(h, idx == -1); oh > 0) return oh;
        return c->view() ? c->view()->sizeHintForRow(0) : 16;
    case WM_CREATE:
        // The parent is asked for the item heights here, so it must be ready for that while the
        // control is still being created.
        if (IsOwnerDrawn(h)) InstallOwnerDraw(h, c->view(), ODT_COMBOBOX);
        break;
    case WM_SETTEXT:
        if (c->isEditable()) c->setEditText(TextArg(lp));
        return ::DefWindowProc(h, msg, wp, lp);
    case WM_GETTEXT:
        // wParam counts the nul as well, so at most wp - 1 characters are copied.
        return CopyText(c->currentText().toStdWString(), reinterpret_cast<LPTSTR>(lp), static_cast<int>(wp));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(c->currentText().toStdWString().size());
    case WM_SETFOCUS: NotifyCommand(h, CBN_SETFOCUS); break;
    case WM_KILLFOCUS: NotifyCommand(h, CBN_KILLFOCUS); break;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    // The colours have to be on the palette before the break, because ControlDefault then lets Qt
    // paint with them.
    case WM_PAINT:
        // The selection field takes an edit's colours; a disabled box a static's.
        ApplyCtlColor(h, IsWindowEnabled(h) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, c, QPalette::Base);
        break;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeCombo(HWND h, const CREATESTRUCT& cs)
{
    auto* c = new ComboWidget(h);
    // The low two bits hold the kind of box as a number, not as flags: CBS_DROPDOWNLIST is 3, that
    // is both other bits set, so testing single bits would make it editable.
    const DWORD type = static_cast<DWORD>(cs.style) & 3;
    c->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
    // Otherwise Enter in the edit field would add the typed text to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(12);
    // The window's height is the closed box; the list height is the list's own.
    c->setMaximumHeight(std::max(c->sizeHint().height(), 20));
    // Qt emits activated for a user's choice only, so CB_SETCURSEL and CB_SELECTSTRING send the
    // parent no CBN_SELCHANGE.
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), c, [h](int) {
        if (!IsWindow(h)) return;
        NotifyCommand(h, CBN_SELENDOK);
        NotifyCommand(h, CBN_SELCHANGE);
    });
    if (c->lineEdit()) {
        // The line edit is a widget of its own; unless it is mapped, its input would not be tied
        // to this window.
        AddControlWidget(h, c->lineEdit());
        // textEdited reports typing but not setEditText, so WM_SETTEXT causes no CBN_EDITCHANGE.
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [h](const QString&) {
            if (IsWindow(h)) NotifyCommand(h, CBN_EDITCHANGE);
        });
    }
    return c;
}

} // namespace

void RegisterComboBoxClass()
{
    WindowClass c;
    c.name = L"ComboBox";
    c.style = CS_DBLCLKS;
    c.proc = ComboProc;
    c.native = true;
    c.makeWidget = MakeCombo;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"ComboBox", nullptr, style, rect, parent, id);
}
int CComboBox::AddString(LPCTSTR s) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
int CComboBox::InsertString(int i, LPCTSTR s)
{
    return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s)));
}
int CComboBox::DeleteString(UINT i) { return static_cast<int>(SendMessage(CB_DELETESTRING, i)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int i) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i))); }
void CComboBox::GetLBText(int i, CString& s) const
{
    // The length is asked first because CB_GETLBTEXT writes without a bound. A bad index gives
    // CB_ERR, which is negative, and leaves s empty.
    const int n = GetLBTextLen(i);
    if (n < 0) {
        s.Empty();
        return;
    }
    // Room for the nul the message writes; the resize below cuts it off again.
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(n));
    s = CString(buf);
}
int CComboBox::GetLBTextLen(int i) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i))); }
int CComboBox::SetItemData(int i, DWORD_PTR d)
{
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d)));
}
DWORD_PTR CComboBox::GetItemData(int i) const
{
    // A bad index comes back as CB_ERR, all bits set, and can't be told from an item whose data is
    // that value.
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i)));
}
int CComboBox::FindString(int after, LPCTSTR s) const
{
    // Pass -1 to search from the first item.
    return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
}
int CComboBox::FindStringExact(int after, LPCTSTR s) const
{
    return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
}
int CComboBox::SelectString(int after, LPCTSTR s)
{
    return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
}
void CComboBox::ShowDropDown(BOOL show) { SendMessage(CB_SHOWDROPDOWN, show); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
BOOL CComboBox::LimitText(int n) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(n))); }
int CComboBox::SetItemHeight(int i, UINT cy)
{
    return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(i), static_cast<LPARAM>(cy)));
}
// Empty on purpose of overriding: an owner-drawn box whose class leaves this and MeasureItem alone
// gets nothing drawn by them and keeps the measurements it was sent.
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Takes the draw and measure messages that reach the control itself and turns them into the
// virtual calls. TRUE marks them as handled; r is not written.
BOOL CComboBox::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* r)
{
    if (msg == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        return TRUE;
    }
    if (msg == WM_MEASUREITEM) {
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lp));
        return TRUE;
    }
    return CWnd::OnChildNotify(msg, wp, lp, r);
}
