// The tab control class and CTabCtrl.
#include "TabCtrl.h"
#include "ControlImpl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

namespace vel::ui {
namespace {

constexpr int kParamRole = 0;  // tabData holds the item's lParam
// Gap in pixels that TCM_ADJUSTRECT leaves between the control's edges or the tab row and the page
// area.
constexpr int kBorder = 2;

// The row of tabs. Mouse and arrow keys go through Choose, which asks the parent before it changes
// the tab, while TabProc changes tabs directly for most messages.
class TabBar : public QTabBar {
public:
    explicit TabBar(HWND h) : m_h(h)
    {
        setDrawBase(false);
        setExpanding(false);
        setUsesScrollButtons(true);
    }
    // The user's choice of a tab: the parent may refuse it.
    void Choose(int i)
    {
        // Callers pass unchecked indexes: tabAt gives -1 off the tabs, and an arrow key at either
        // end gives -1 or count(). Choosing the current tab again sends nothing.
        if (i < 0 || i >= count() || i == currentIndex() || !IsWindow(m_h)) return;
        NMHDR hdr{};
        // A nonzero answer refuses the change. The parent may also destroy the control while it
        // handles the notification, so the window is checked again before the bar is touched.
        if (NotifyParent(m_h, &hdr, TCN_SELCHANGING) || !IsWindow(m_h)) return;
        {
            // Qt's own change signal is held back, as the parent hears of the change through
            // TCN_SELCHANGE. The block ends before that call because the blocker must not outlive
            // the bar, which the parent may destroy.
            const QSignalBlocker block(this);
            setCurrentIndex(i);
        }
        NMHDR done{};
        NotifyParent(m_h, &done, TCN_SELCHANGE);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // The base class is not called, since it would switch the tab without asking the parent.
        if (e->button() == Qt::LeftButton) Choose(tabAt(e->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A release off the tabs reports nothing. The window is checked because the parent may
        // have destroyed it in an earlier notification.
        if (tabAt(e->position().toPoint()) < 0 || !IsWindow(m_h)) return;
        NMHDR hdr{};
        NotifyParent(m_h, &hdr, e->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Left) Choose(currentIndex() - 1);
        else if (e->key() == Qt::Key_Right) Choose(currentIndex() + 1);
        else QTabBar::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        // The style is read at each paint, so a later change of TCS_OWNERDRAWFIXED takes effect
        // with the next one.
        if (!IsWindow(m_h) || !(StyleOf(m_h) & TCS_OWNERDRAWFIXED)) {
            QTabBar::paintEvent(e);
            return;
        }
        // Owner-drawn tabs: the style's tab shapes, the parent's contents.
        QStylePainter p(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab opt;
            initStyleOption(&opt, i);
            opt.text.clear();
            p.drawControl(QStyle::CE_TabBarTabShape, opt);
            const QRect r = tabRect(i);
            // The parent gets the tab's lParam as item data. A RECT's right and bottom lie just
            // outside the area, while QRect::right() lies inside it: left 10 and width 50 must
            // give 60, not 59.
            DrawOwnerItem(m_h, &p, static_cast<UINT>(i), ODT_TAB, i == currentIndex() ? ODS_SELECTED : 0,
                          RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()},
                          static_cast<ULONG_PTR>(tabData(i).toLongLong()));
        }
    }

private:
    HWND m_h;
};

// The widget of the control itself: it holds the tab bar along the top or bottom edge and draws
// the frame of the page area in the rest.
class TabWidget : public QWidget {
public:
    TabWidget(HWND h, DWORD style) : bar(new TabBar(h))
    {
        // The bar is created without a parent; from here on this widget owns it and deletes it.
        bar->setParent(this);
        if (style & TCS_BOTTOM) bar->setShape(QTabBar::RoundedSouth);
        if (style & TCS_FOCUSNEVER) bar->setFocusPolicy(Qt::NoFocus);
        bottom = (style & TCS_BOTTOM) != 0;
    }
    TabBar* bar;
    bool bottom = false;
    // At least 20 pixels, so that a bar with a small or empty size hint still takes up a row.
    int BarHeight() const { return std::max(bar->sizeHint().height(), 20); }
    // Has to run again whenever the bar's height may have changed, so TabProc calls it after an
    // insert and after a new item size, besides each resize.
    void Place()
    {
        const int bh = BarHeight();
        // With a height of 200 and a bar of 24, a bottom bar starts at y = 176.
        bar->setGeometry(0, bottom ? height() - bh : 0, width(), bh);
    }

protected:
    void resizeEvent(QResizeEvent*) override { Place(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int bh = BarHeight();
        // The frame overlaps the bar by one pixel so that the two join: with a height of 200 and a
        // bar of 24 at the top, it starts at y = 23 and is 177 high.
        const QRect frame = bottom ? QRect(0, 0, width(), height() - bh + 1) : QRect(0, bh - 1, width(), height() - bh + 1);
        p.setPen(palette().color(QPalette::Mid));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
        // cut at the right and bottom.
        p.drawRect(frame.adjusted(0, 0, -1, -1));
    }
};

// Null when the window has no widget or one of another kind; TabProc then leaves the message to
// DefWindowProc.
TabWidget* Tabs(HWND h) { return dynamic_cast<TabWidget*>(WidgetOf(h)); }

// Changes only the text and the lParam, each only if its mask bit is set; the caller has checked
// the index.
void SetItem(TabBar* bar, int i, const TCITEM* item)
{
    if (item->mask & TCIF_TEXT) bar->setTabText(i, TextArg(reinterpret_cast<LPARAM>(item->pszText)));
    if (item->mask & TCIF_PARAM) bar->setTabData(i, QVariant::fromValue<qlonglong>(item->lParam));
}

LRESULT TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    TabWidget* t = Tabs(h);
    if (!t) return ::DefWindowProc(h, msg, wp, lp);
    TabBar* bar = t->bar;
    // Read from wp for every message, but meaningful only for those that carry a tab index there.
    const int idx = static_cast<int>(wp);
    const bool valid = idx >= 0 && idx < bar->count();
    switch (msg) {
    case TCM_INSERTITEM: {
        const auto* item = reinterpret_cast<const TCITEM*>(lp);
        if (!item || idx < 0) return -1;
        // An index past the end appends: 10 with three tabs becomes 3, and that real position is
        // returned.
        const int at = std::min(idx, bar->count());
        const QSignalBlocker block(bar);
        bar->insertTab(at, QString());
        SetItem(bar, at, item);
        // The first tab is the current one, as the original's.
        if (bar->count() == 1) bar->setCurrentIndex(0);
        t->Place();
        return at;
    }
    case TCM_SETITEM:
        if (!valid || !lp) return FALSE;
        SetItem(bar, idx, reinterpret_cast<const TCITEM*>(lp));
        return TRUE;
    case TCM_GETITEM: {
        auto* item = reinterpret_cast<TCITEM*>(lp);
        if (!valid || !item) return FALSE;
        // The mask says what the caller wants; the other fields of its structure stay untouched.
        if (item->mask & TCIF_TEXT) CopyText(bar->tabText(idx).toStdWString(), item->pszText, item->cchTextMax);
        if (item->mask & TCIF_PARAM) item->lParam = static_cast<LPARAM>(bar->tabData(idx).toLongLong());
        return TRUE;
    }
    case TCM_DELETEITEM:
        if (!valid) return FALSE;
        {
            // Removing the current tab makes Qt pick another one; with the signals blocked this
            // stays silent.
            const QSignalBlocker block(bar);
            bar->removeTab(idx);
        }
        return TRUE;
    case TCM_DELETEALLITEMS: {
        const QSignalBlocker block(bar);
        while (bar->count()) bar->removeTab(0);
        return TRUE;
    }
    case TCM_GETITEMCOUNT: return bar->count();
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS: return bar->currentIndex();
    // Selecting by message returns the former index and tells the parent nothing, unlike
    // TCM_SETCURFOCUS, which goes through Choose and may be refused.
    case TCM_SETCURSEL: {
        if (!valid) return -1;
        const int old = bar->currentIndex();
        const QSignalBlocker block(bar);
        bar->setCurrentIndex(idx);
        return old;
    }
    case TCM_SETCURFOCUS: bar->Choose(idx); return 0;
    case TCM_GETROWCOUNT: return bar->count() ? 1 : 0;
    case TCM_SETITEMSIZE: {
        const QSize old = bar->count() ? bar->tabRect(0).size() : QSize();
        // The size is forced through a style sheet, with the width in the low word and the height
        // in the high word. Place follows because the bar's height may now differ.
        bar->setStyleSheet(QString("QTabBar::tab { width: %1px; height: %2px; }").arg(LOWORD(lp)).arg(HIWORD(lp)));
        t->Place();
        return MAKELONG(old.width(), old.height());
    }
    case TCM_GETITEMRECT: {
        if (!valid || !lp) return FALSE;
        // tabRect is relative to the bar, but callers expect coordinates of the control; for a
        // bottom bar at y = 176 this adds 176.
        const QRect r = bar->tabRect(idx).translated(bar->pos());
        *reinterpret_cast<RECT*>(lp) = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return TRUE;
    }
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r) return 0;
        const int bh = t->BarHeight();
        // With wp zero a window rectangle shrinks to its page area, otherwise a page area grows to
        // the window it needs. For a top bar of 24, (0, 0, 200, 100) becomes (2, 26, 198, 98), and
        // the other direction restores it.
        const int s = wp ? -1 : 1;
        r->left += s * kBorder;
        r->right -= s * kBorder;
        r->top += s * (t->bottom ? kBorder : bh + kBorder);
        r->bottom -= s * (t->bottom ? bh + kBorder : kBorder);
        return 0;
    }
    case TCM_HITTEST: {
        auto* hit = reinterpret_cast<TCHITTESTINFO*>(lp);
        if (!hit) return -1;
        // The reverse of TCM_GETITEMRECT: the point comes in the control's coordinates and is
        // moved into the bar's.
        const int i = bar->tabAt(QPoint(hit->pt.x, hit->pt.y) - bar->pos());
        hit->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
        return i;
    }
    // Without this a dialog would use the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeTab(HWND h, const CREATESTRUCT& cs)
{
    auto* t = new TabWidget(h, static_cast<DWORD>(cs.style));
    // The bar is a widget of its own that covers part of the control and takes the clicks and
    // keys, so it is handed over in addition to the returned container.
    AddControlWidget(h, t->bar);
    return t;
}

} // namespace

void RegisterTabClass()
{
    WindowClass c;
    c.name = WC_TABCONTROL;
    c.style = CS_DBLCLKS;
    c.proc = TabProc;
    c.native = true;
    c.makeWidget = MakeTab;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_TABCONTROL, nullptr, style, rect, parent, id);
}
LONG CTabCtrl::InsertItem(int i, TCITEM* item)
{
    return static_cast<LONG>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)));
}
LONG CTabCtrl::InsertItem(UINT mask, int i, LPCTSTR text, int image, LPARAM param)
{
    // The cast only suits the structure's type, as inserting reads the text and does not write it.
    // The buffer length stays 0 because it counts only when text is fetched.
    TCITEM item{mask, 0, 0, const_cast<LPTSTR>(text), 0, image, param};
    return InsertItem(i, &item);
}
LONG CTabCtrl::InsertItem(int i, LPCTSTR text) { return InsertItem(TCIF_TEXT, i, text, 0, 0); }
LONG CTabCtrl::InsertItem(int i, LPCTSTR text, int image) { return InsertItem(TCIF_TEXT | TCIF_IMAGE, i, text, image, 0); }
BOOL CTabCtrl::DeleteItem(int i) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(i))); }
BOOL CTabCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
int CTabCtrl::GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
BOOL CTabCtrl::GetItem(int i, TCITEM* item) const
{
    return static_cast<BOOL>(SendMessage(TCM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)));
}
BOOL CTabCtrl::SetItem(int i, TCITEM* item)
{
    return static_cast<BOOL>(SendMessage(TCM_SETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)));
}
BOOL CTabCtrl::GetItemRect(int i, LPRECT r) const
{
    return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(r)));
}
int CTabCtrl::GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
int CTabCtrl::SetCurSel(int i) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(i))); }
int CTabCtrl::GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
void CTabCtrl::SetCurFocus(int i) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(i)); }
int CTabCtrl::GetRowCount() const { return static_cast<int>(SendMessage(TCM_GETROWCOUNT)); }
CSize CTabCtrl::SetItemSize(CSize size)
{
    // Both sizes travel as 16-bit words, the new one in lParam and the former one in the result.
    const LRESULT r = SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy));
    return CSize(LOWORD(r), HIWORD(r));
}
void CTabCtrl::AdjustRect(BOOL larger, LPRECT r) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(r)); }
int CTabCtrl::HitTest(TCHITTESTINFO* hit) const
{
    return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(hit)));
}
void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CTabCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* r)
{
    // Hands the parent's WM_DRAWITEM to the control's own DrawItem, whose version here draws
    // nothing.
    if (msg == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        if (r) *r = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(msg, wp, lp, r);
}
