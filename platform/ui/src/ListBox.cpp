// The list box class and CListBox.
#include "ListBox.h"
#include "ControlImpl.h"

#include <QListWidget>

namespace vel::ui {
namespace {

// A QListWidget is made to behave as a Win32 list box. CListBox methods send LB_ messages,
// ListBoxProc carries them out on the widget, and the widget's selection and double-click signals
// travel back as LBN_ notifications. The widget itself holds the items, the selection and, under
// this data role, the number attached to an item. MakeListBox fixes the selection mode and frame
// from the window style at creation, and RegisterListBoxClass ties both functions to the class
// name that Create uses.
constexpr int kListBoxDataRole = Qt::UserRole + 1;

// Searches from the item after the given one and wraps round, so the starting item is tried last.
// With 3 items and after = 2 the first index is (2 + 1 + 3) % 3 = 0; with after = -1 it is also 0.
// An empty list never reaches the modulo.
int ListBoxFindItem(QListWidget* l, int after, const QString& s, bool exact)
{
    const int n = l->count();
    for (int k = 1; k <= n; ++k) {
        const int i = (after + k + n) % n;
        const QString t = l->item(i)->text();
        if (exact ? t.compare(s, Qt::CaseInsensitive) == 0 : t.startsWith(s, Qt::CaseInsensitive)) return i;
    }
    return LB_ERR;
}

bool Multi(HWND h) { return StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }

// Handles the list box messages; those that leave the switch by break, or match no case, go on to
// ControlDefault.
LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* l = ControlWidget<QListWidget>(h);
    if (!l) return ::DefWindowProc(h, msg, wp, lp);
    // wParam means different things here: an item index, the start of a search, or for
    // LB_GETSELITEMS the room in the caller's array. valid matters just where it is an index.
    const int idx = static_cast<int>(wp);
    const bool valid = idx >= 0 && idx < l->count();
    // Signals stay blocked while a message is handled, so a selection changed by the program sends
    // no LBN_SELCHANGE. Without this, handlers would run in answer to their own calls.
    const QSignalBlocker block(l);
    switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        // Owner-drawn items without strings keep the argument as their data.
        const bool noStrings = HasNoStrings(h, LBS_HASSTRINGS);
        const QString s = noStrings ? QString() : TextArg(lp);
        // An index outside the list, including -1, means append. LB_ADDSTRING ignores the index
        // altogether.
        int at = idx < 0 || idx > l->count() ? l->count() : idx;
        if (msg == LB_ADDSTRING) {
            at = l->count();
            if ((StyleOf(h) & LBS_SORT) && !noStrings) {
                // A sorted list is scanned from the top, and equal texts are passed over: adding
                // "B" to a, b, c gives position 2, after the existing b.
                at = 0;
                while (at < l->count() && QString::compare(l->item(at)->text(), s, Qt::CaseInsensitive) <= 0) ++at;
            }
        }
        l->insertItem(at, s);
        if (noStrings) l->item(at)->setData(kListBoxDataRole, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lp)));
        return at;
    }
    case LB_DELETESTRING:
        if (!valid) return LB_ERR;
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete l->takeItem(idx);
        return l->count();
    case LB_RESETCONTENT: l->clear(); return 0;
    case LB_GETCOUNT: return l->count();
    case LB_GETCURSEL:
        // With multiple selection this is the row that has the focus, which need not be selected.
        // With single selection the selected row counts, and none gives LB_ERR.
        if (Multi(h)) return l->currentRow();
        return l->selectedItems().isEmpty() ? LB_ERR : l->row(l->selectedItems().front());
    case LB_SETCURSEL:
        if (Multi(h)) return LB_ERR;
        l->clearSelection();
        // A bad index still clears the selection, but only -1, the request to clear, reports
        // success.
        if (!valid) {
            l->setCurrentRow(-1);
            return idx == -1 ? 0 : LB_ERR;
        }
        l->setCurrentRow(idx);
        l->item(idx)->setSelected(true);
        return idx;
    case LB_GETSEL: {
        const int i = static_cast<int>(wp);
        return i >= 0 && i < l->count() ? (l->item(i)->isSelected() ? 1 : 0) : LB_ERR;
    }
    case LB_SETSEL: {
        // LB_SETSEL carries the state in wParam and the index in lParam, the reverse of LB_GETSEL,
        // so idx and valid are no use here. Index -1 applies the state to the whole list.
        const int i = static_cast<int>(lp);
        if (!Multi(h)) return LB_ERR;
        if (i == -1) {
            for (int k = 0; k < l->count(); ++k) l->item(k)->setSelected(wp != 0);
            return 0;
        }
        if (i < 0 || i >= l->count()) return LB_ERR;
        l->item(i)->setSelected(wp != 0);
        return 0;
    }
    case LB_GETSELCOUNT: return Multi(h) ? static_cast<LRESULT>(l->selectedItems().size()) : LB_ERR;
    case LB_GETSELITEMS: {
        auto* out = reinterpret_cast<int*>(lp);
        int n = 0;
        // Writes the selected indexes in ascending order and stops when the caller's array is
        // full; the return value is the number written.
        for (int k = 0; k < l->count() && n < idx && out; ++k)
            if (l->item(k)->isSelected()) out[n++] = k;
        return n;
    }
    case LB_GETTEXT:
        if (!valid || !lp) return LB_ERR;
        {
            // The message carries no buffer size, so the caller must provide the length plus one.
            // LB_GETTEXTLEN measures the same wide-character conversion, which keeps the two in
            // step.
            const std::wstring t = l->item(idx)->text().toStdWString();
            std::copy(t.begin(), t.end(), reinterpret_cast<LPTSTR>(lp));
            reinterpret_cast<LPTSTR>(lp)[t.size()] = 0;
            return static_cast<LRESULT>(t.size());
        }
    case LB_GETTEXTLEN: return valid ? static_cast<LRESULT>(l->item(idx)->text().toStdWString().size()) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid) return LB_ERR;
        l->item(idx)->setData(kListBoxDataRole, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lp)));
        return TRUE;
    // An item that was never given data reads as 0.
    case LB_GETITEMDATA: return valid ? static_cast<LRESULT>(l->item(idx)->data(kListBoxDataRole).toULongLong()) : LB_ERR;
    case LB_FINDSTRING: return ListBoxFindItem(l, idx, TextArg(lp), false);
    case LB_FINDSTRINGEXACT: return ListBoxFindItem(l, idx, TextArg(lp), true);
    // Matches by prefix, ignoring case. A multiple-selection list gets the index back but its
    // selection is left as it was.
    case LB_SELECTSTRING: {
        const int i = ListBoxFindItem(l, idx, TextArg(lp), false);
        if (i != LB_ERR && !Multi(h)) {
            l->clearSelection();
            l->setCurrentRow(i);
            l->item(i)->setSelected(true);
        }
        return i;
    }
    case LB_GETTOPINDEX: {
        // The item under a point just inside the upper left corner is the top one; when nothing
        // lies there, as in an empty list, the answer is 0.
        const QModelIndex top = l->indexAt(QPoint(1, 1));
        return top.isValid() ? top.row() : 0;
    }
    case LB_SETTOPINDEX:
        if (!valid) return LB_ERR;
        l->scrollToItem(l->item(idx), QAbstractItemView::PositionAtTop);
        return 0;
    case LB_SETITEMHEIGHT:
        // An owner-drawn list keeps one height for its items and needs a new layout to show it.
        // Other lists get the height as a size hint on the items present. The index in wParam is
        // not used in either case.
        if (OwnerDrawItemHeight(h) >= 0) {
            SetOwnerDrawItemHeight(h, static_cast<int>(LOWORD(lp)));
            l->doItemsLayout();
            return 0;
        }
        for (int k = 0; k < l->count(); ++k) l->item(k)->setSizeHint(QSize(0, static_cast<int>(LOWORD(lp))));
        return 0;
    case LB_GETITEMHEIGHT:
        if (const int oh = OwnerDrawItemHeight(h); oh > 0) return oh;
        return l->count() ? l->visualItemRect(l->item(0)).height() : l->fontMetrics().height();
    case LB_GETITEMRECT: {
        if (!valid || !lp) return LB_ERR;
        // Qt gives the rectangle relative to the viewport, so the viewport's offset inside the
        // widget is added. Right and bottom are computed from the size, because a Win32 RECT
        // excludes those edges while QRect::right() lies one pixel short.
        const QRect r = l->visualItemRect(l->item(idx)).translated(l->viewport()->pos());
        *reinterpret_cast<RECT*>(lp) = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_CREATE:
        if (IsOwnerDrawn(h)) InstallOwnerDraw(h, l, ODT_LISTBOX);
        break;
    // Colours are applied before ControlDefault gets the paint message.
    case WM_PAINT: ApplyCtlColor(h, WM_CTLCOLORLISTBOX, l, QPalette::Base); break;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeListBox(HWND h, const CREATESTRUCT& cs)
{
    const DWORD s = static_cast<DWORD>(cs.style);
    auto* l = new QListWidget;
    // Extended selection wins when both selection styles are set.
    l->setSelectionMode((s & LBS_EXTENDEDSEL)    ? QAbstractItemView::ExtendedSelection
                        : (s & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                : QAbstractItemView::SingleSelection);
    l->setFrameShape((s & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel : QFrame::NoFrame);
    l->setVerticalScrollBarPolicy((s & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // In a Qt scroll area mouse and paint events arrive at the viewport, not at the outer widget,
    // so the viewport is attached to the handle too.
    AddControlWidget(h, l->viewport());
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [h] {
        // The style is read when the signal arrives, so LBS_NOTIFY may change after creation. The
        // IsWindow check covers a widget that still signals after its window has gone.
        if (IsWindow(h) && (StyleOf(h) & LBS_NOTIFY)) NotifyCommand(h, LBN_SELCHANGE);
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [h](QListWidgetItem*) {
        if (IsWindow(h) && (StyleOf(h) & LBS_NOTIFY)) NotifyCommand(h, LBN_DBLCLK);
    });
    return l;
}

} // namespace

// Must run before the first list box is created, since CListBox::Create asks for the class by this
// name.
void RegisterListBoxClass()
{
    WindowClass c;
    c.name = L"ListBox";
    c.style = CS_DBLCLKS;
    c.proc = ListBoxProc;
    c.native = true;
    c.makeWidget = MakeListBox;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"ListBox", nullptr, style, rect, parent, id);
}
// Returns the index the item ended up at, which in a sorted list need not be the last.
int CListBox::AddString(LPCTSTR s) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
int CListBox::InsertString(int i, LPCTSTR s)
{
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s)));
}
int CListBox::DeleteString(UINT i) { return static_cast<int>(SendMessage(LB_DELETESTRING, i)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int i) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(i))); }
int CListBox::GetSel(int i) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(i))); }
int CListBox::SetSel(int i, BOOL sel) { return static_cast<int>(SendMessage(LB_SETSEL, sel, i)); }
int CListBox::GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
int CListBox::GetSelItems(int n, LPINT out) const
{
    return static_cast<int>(SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(out)));
}
// Asks for the length first and sizes the buffer from it, with one more place for the NUL the
// message writes; the resize then cuts that NUL off. A bad index gives a negative length and
// leaves s empty.
void CListBox::GetText(int i, CString& s) const
{
    const int n = GetTextLen(i);
    if (n < 0) {
        s.Empty();
        return;
    }
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    SendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(n));
    s = CString(buf);
}
int CListBox::GetTextLen(int i) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(i))); }
int CListBox::SetItemData(int i, DWORD_PTR d)
{
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d)));
}
DWORD_PTR CListBox::GetItemData(int i) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i))); }
// The search begins after the given index, so -1 starts at the first item and passing the last hit
// finds the next one.
int CListBox::FindString(int after, LPCTSTR s) const
{
    return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
}
int CListBox::FindStringExact(int after, LPCTSTR s) const
{
    return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
}
int CListBox::GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int i) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(i))); }
int CListBox::SetItemHeight(int i, UINT cy)
{
    return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(i), static_cast<LPARAM>(cy)));
}
// Empty here: OnChildNotify calls this and MeasureItem for owner-drawn lists, and a derived class
// supplies the drawing and the sizes.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Turns the owner-draw messages into calls of DrawItem and MeasureItem and returns TRUE to mark
// them handled. The result pointer may be null; other messages go to CWnd.
BOOL CListBox::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* r)
{
    if (msg == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        if (r) *r = TRUE;
        return TRUE;
    }
    if (msg == WM_MEASUREITEM) {
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lp));
        if (r) *r = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(msg, wp, lp, r);
}
// Returns LB_ERR and leaves the rectangle untouched when the index is bad or r is null.
int CListBox::GetItemRect(int i, LPRECT r) const
{
    return static_cast<int>(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(r)));
}
