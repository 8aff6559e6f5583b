// The tree view class and CTreeCtrl.
#include "TreeCtrl.h"
#include "ControlImpl.h"

#include "AfxGdi.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

#include <map>
#include <set>

namespace vel::ui {
namespace {

// Holds the item's lParam, the value the application attaches to it.
constexpr int kDataRole = Qt::UserRole + 1;
// The item's state-image index (0 to 15), kept whatever the style.
constexpr int kStateRole = Qt::UserRole + 2;
// Width of the check box drawn for TVS_CHECKBOXES without a state image list.
constexpr int kCheckWidth = 16;

// What a tree keeps beside its widget. HTREEITEM handles are the addresses of the Qt items, so
// `items` must follow each insert and delete exactly.
struct TreeData {
    // Handles of the tree's items; a stale handle finds nothing.
    std::set<QTreeWidgetItem*> items;
    // Image lists are only referenced; nothing here destroys them.
    HIMAGELIST normal = nullptr;
    HIMAGELIST state = nullptr;
};
std::map<HWND, TreeData> g_trees;

// Opens protected members of the Qt class to TreeProc. It adds no data.
class TreeView : public QTreeWidget {
public:
    using QTreeWidget::indexFromItem;
    using QTreeWidget::scheduleDelayedItemsLayout;
};

// The cast relies on MakeTree, which creates a TreeView for this window class.
TreeView* Tree(HWND h) { return static_cast<TreeView*>(ControlWidget<QTreeWidget>(h)); }

// Turns a handle from outside into an item. The pointer is looked up in the set before anyone
// follows it, so a deleted item's handle, null and markers such as TVI_ROOT give null.
QTreeWidgetItem* Item(HWND h, HTREEITEM t)
{
    auto* i = reinterpret_cast<QTreeWidgetItem*>(t);
    auto it = g_trees.find(h);
    return it != g_trees.end() && it->second.items.count(i) ? i : nullptr;
}

HTREEITEM Handle(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }

// Takes an item and all its descendants out of the set. It must run before the item is deleted,
// because it walks the children and deleting an item deletes them too.
void Forget(HWND h, QTreeWidgetItem* i)
{
    for (int k = 0; k < i->childCount(); ++k) Forget(h, i->child(k));
    g_trees[h].items.erase(i);
}

bool Checkboxes(HWND h) { return StyleOf(h) & TVS_CHECKBOXES; }

// An item without a stored state reads as 0, which means no picture.
UINT StateIndex(const QTreeWidgetItem* i) { return i->data(0, kStateRole).toUInt() & 0xF; }

// Width of the state picture in front of the item, 0 when it shows none.
int StateWidth(HWND h, const QTreeWidgetItem* i)
{
    // Has to agree with the width the delegate's paint leaves for the picture, or hit tests and
    // item rectangles would be off.
    if (!i || StateIndex(i) == 0) return 0;
    auto it = g_trees.find(h);
    if (it != g_trees.end() && it->second.state) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(it->second.state, &cx, &cy);
        return cx;
    }
    return Checkboxes(h) ? kCheckWidth : 0;
}

// The number of states a click or the space key steps through.
UINT StateCount(HWND h)
{
    auto it = g_trees.find(h);
    // Image 0 stands for no state, so a list of four images has the states 1 to 3. The minimum of
    // 1 keeps StepCheck from dividing by zero.
    if (it != g_trees.end() && it->second.state) return static_cast<UINT>(std::max(1, ImageList_GetImageCount(it->second.state) - 1));
    return 2;
}

// Draws the state picture (the list's image of the index, or a check box)
// in front of the text.
class StateDelegate : public QStyledItemDelegate {
public:
    // Keeps only the window handle and looks up the tree's data at each call, so a changed image
    // list or a removed entry is noticed.
    StateDelegate(HWND h, QObject* parent) : QStyledItemDelegate(parent), m_h(h) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const UINT state = index.data(kStateRole).toUInt() & 0xF;
        auto it = g_trees.find(m_h);
        const HIMAGELIST list = it != g_trees.end() ? it->second.state : nullptr;
        int width = 0;
        if (state && list) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(list, &cx, &cy);
            width = cx;
            p->save();
            CDC dc;
            // The CDC only borrows Qt's painter for this one image: it is detached again before
            // the CDC goes away, and save and restore keep its settings from reaching the text.
            dc.AttachPainter(p, p->device());
            // Centred in the row: a 16-pixel image in a row of 20 starts 2 pixels down.
            ImageList_Draw(list, static_cast<int>(state), dc.GetSafeHdc(), option.rect.left(),
                           option.rect.top() + (option.rect.height() - cy) / 2, ILD_TRANSPARENT);
            dc.DetachPainter();
            p->restore();
        } else if (state && Checkboxes(m_h)) {
            width = kCheckWidth;
            QStyleOptionButton box;
            // A 13-pixel box in the 16-pixel column leaves 1 pixel on the left and 2 on the right.
            box.rect = QRect(option.rect.left() + 1, option.rect.top() + (option.rect.height() - 13) / 2, 13, 13);
            // State 2 is checked; any other state shown here is drawn as unchecked.
            box.state = QStyle::State_Enabled | (state == 2 ? QStyle::State_On : QStyle::State_Off);
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p);
        }
        QStyleOptionViewItem rest = option;
        // Qt draws the rest of the item to the right of the picture; with width 0 the item fills
        // its usual place.
        rest.rect.setLeft(option.rect.left() + width);
        QStyledItemDelegate::paint(p, rest, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        const UINT state = index.data(kStateRole).toUInt() & 0xF;
        auto it = g_trees.find(m_h);
        if (it != g_trees.end() && it->second.state) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(it->second.state, &cx, &cy);
            // The width grows only for items that show a picture, but the height below follows the
            // list for all items, so rows with and without a state match.
            if (state) s.rwidth() += cx;
            s.setHeight(std::max(s.height(), cy + 2));
        } else if (state && Checkboxes(m_h)) {
            s.rwidth() += kCheckWidth;
            s.setHeight(std::max(s.height(), 16));
        }
        return s;
    }

private:
    HWND m_h;
};

UINT StateOf(QTreeWidgetItem* i)
{
    UINT s = 0;
    if (i->isSelected()) s |= TVIS_SELECTED;
    if (i->isExpanded()) s |= TVIS_EXPANDED;
    // The index sits in bits 12 to 15 of the state: 2 becomes 0x2000.
    s |= INDEXTOSTATEIMAGEMASK(StateIndex(i));
    return s;
}

// Answers TVM_GETITEM: fills in only the fields named by the mask and leaves the others as they
// were.
void FillItem(QTreeWidgetItem* i, TVITEM* it)
{
    if ((it->mask & TVIF_TEXT) && it->pszText) CopyText(i->text(0).toStdWString(), it->pszText, it->cchTextMax);
    if (it->mask & TVIF_PARAM) it->lParam = static_cast<LPARAM>(i->data(0, kDataRole).toLongLong());
    // An empty stateMask is taken as a request for all the bits, not for none.
    if (it->mask & TVIF_STATE) it->state = StateOf(i) & (it->stateMask ? it->stateMask : 0xFFFFFFFF);
    if (it->mask & TVIF_CHILDREN) it->cChildren = i->childCount() > 0 ? 1 : 0;
}

void SetStateIndex(QTreeWidgetItem* i, UINT index) { i->setData(0, kStateRole, index & 0xF); }

// Applies the fields named by the mask, for new and existing items. Within the state only the bits
// in stateMask change. Selecting or expanding raises Qt signals, and with them notifications to
// the parent, unless the caller has blocked them.
void ApplyItem(HWND h, QTreeWidgetItem* i, const TVITEM* it)
{
    if ((it->mask & TVIF_TEXT) && it->pszText) i->setText(0, QString::fromWCharArray(it->pszText));
    if (it->mask & TVIF_PARAM) i->setData(0, kDataRole, static_cast<qlonglong>(it->lParam));
    if (it->mask & TVIF_STATE) {
        if (it->stateMask & TVIS_EXPANDED) i->setExpanded(it->state & TVIS_EXPANDED);
        if (it->stateMask & TVIS_SELECTED) {
            // The tree has one selection, so selecting an item means making it the current one.
            if (it->state & TVIS_SELECTED) Tree(h)->setCurrentItem(i);
            else i->setSelected(false);
        }
        // The reverse of INDEXTOSTATEIMAGEMASK: 0x2000 >> 12 gives 2.
        if (it->stateMask & TVIS_STATEIMAGEMASK) SetStateIndex(i, (it->state & TVIS_STATEIMAGEMASK) >> 12);
    }
}

// The item's rectangle in the view's port, from its state picture on.
QRect ItemRect(QTreeWidget* t, QTreeWidgetItem* i) { return t->visualItemRect(i); }

// A check-box tree steps the item's check on a click of its box or the space key.
void StepCheck(HWND h, QTreeWidgetItem* i)
{
    const UINT count = StateCount(h);
    // Goes round from 1 to count. With two states, 1 % 2 + 1 = 2 and 2 % 2 + 1 = 1; an item
    // without a state starts at 1.
    SetStateIndex(i, StateIndex(i) % count + 1);
}

LRESULT TreeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null when the window has no tree widget; the cases below rely on `t` being set.
    TreeView* t = Tree(h);
    if (!t) return ::DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case TVM_INSERTITEM: {
        auto* ins = reinterpret_cast<const TVINSERTSTRUCT*>(lp);
        if (!ins) return 0;
        // Null here means the top level, so a parent handle that is no longer valid needs the
        // separate test below; otherwise its child would land at the root.
        QTreeWidgetItem* parent = ins->hParent == TVI_ROOT || !ins->hParent ? nullptr : Item(h, ins->hParent);
        if (ins->hParent && ins->hParent != TVI_ROOT && !parent) return 0;
        auto* i = new QTreeWidgetItem;
        // Qt's own check box stays out of the way, as the state picture and StepCheck do that
        // work.
        i->setFlags(i->flags() & ~Qt::ItemIsUserCheckable);
        // New items in a check-box tree start unchecked. This comes before ApplyItem so that a
        // state given by the caller wins.
        if (Checkboxes(h)) SetStateIndex(i, 1);
        const int count = parent ? parent->childCount() : t->topLevelItemCount();
        // The end is the default, which covers TVI_LAST and any `after` handle that is not valid.
        int at = count;
        if (ins->hInsertAfter == TVI_FIRST) at = 0;
        else if (ins->hInsertAfter == TVI_SORT) {
            const QString text = ins->item.pszText ? QString::fromWCharArray(ins->item.pszText) : QString();
            // Assumes the siblings are sorted already and steps past equal texts: "b" put among
            // "a", "b", "c" lands at 2, behind the old "b". Case matters in the comparison.
            at = 0;
            while (at < count && (parent ? parent->child(at) : t->topLevelItem(at))->text(0).compare(text) <= 0) ++at;
        } else if (QTreeWidgetItem* after = Item(h, ins->hInsertAfter)) {
            // An item that is not a sibling has index -1, so the new one goes to place 0.
            at = (parent ? parent->indexOfChild(after) : t->indexOfTopLevelItem(after)) + 1;
        }
        g_trees[h].items.insert(i);
        {
            // Inserting and applying the first state raise no TVN_SELCHANGED or TVN_ITEMEXPANDED.
            // The item is put in the tree before ApplyItem because selecting and expanding need it
            // there.
            const QSignalBlocker block(t);
            if (parent) parent->insertChild(at, i);
            else t->insertTopLevelItem(at, i);
            ApplyItem(h, i, &ins->item);
        }
        return reinterpret_cast<LRESULT>(Handle(i));
    }
    case TVM_DELETEITEM: {
        // Qt may move the current item during a removal; with the signals blocked the parent is
        // not notified while items are going away.
        const QSignalBlocker block(t);
        // A null handle empties the whole tree, just as TVI_ROOT does.
        if (lp == reinterpret_cast<LPARAM>(TVI_ROOT) || lp == 0) {
            t->clear();
            g_trees[h].items.clear();
            return TRUE;
        }
        QTreeWidgetItem* i = Item(h, reinterpret_cast<HTREEITEM>(lp));
        if (!i) return FALSE;
        // Must come before the delete, which also frees the children that Forget has to visit.
        Forget(h, i);
        delete i;
        return TRUE;
    }
    case TVM_EXPAND: {
        QTreeWidgetItem* i = Item(h, reinterpret_cast<HTREEITEM>(lp));
        if (!i) return FALSE;
        // Keeps only the two bits of the action and drops further flags; what is neither expand
        // nor collapse toggles.
        const UINT code = static_cast<UINT>(wp) & 3;
        i->setExpanded(code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !i->isExpanded());
        return TRUE;
    }
    // Counts the items of all levels, also those under collapsed parents.
    case TVM_GETCOUNT: return static_cast<LRESULT>(g_trees[h].items.size());
    case TVM_GETNEXTITEM: {
        // May be null: the root and caret requests ignore it, and the others answer 0 or deal with
        // the top level themselves.
        QTreeWidgetItem* i = Item(h, reinterpret_cast<HTREEITEM>(lp));
        switch (wp) {
        case TVGN_ROOT: return reinterpret_cast<LRESULT>(Handle(t->topLevelItem(0)));
        case TVGN_CARET: return reinterpret_cast<LRESULT>(Handle(t->currentItem()));
        case TVGN_CHILD:
            if (!lp || lp == reinterpret_cast<LPARAM>(TVI_ROOT)) return reinterpret_cast<LRESULT>(Handle(t->topLevelItem(0)));
            return i && i->childCount() ? reinterpret_cast<LRESULT>(Handle(i->child(0))) : 0;
        case TVGN_PARENT: return i ? reinterpret_cast<LRESULT>(Handle(i->parent())) : 0;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            if (!i) return 0;
            const int d = wp == TVGN_NEXT ? 1 : -1;
            QTreeWidgetItem* p = i->parent();
            const int at = (p ? p->indexOfChild(i) : t->indexOfTopLevelItem(i)) + d;
            // Qt returns null for a place outside the range, so the step before the first or after
            // the last sibling ends in 0.
            QTreeWidgetItem* s = p ? p->child(at) : t->topLevelItem(at);
            return reinterpret_cast<LRESULT>(Handle(s));
        }
        }
        return 0;
    }
    // Acts the same for every code in wp. A change goes through Qt's signal, so the parent gets
    // TVN_SELCHANGED just as for a user's choice.
    case TVM_SELECTITEM: {
        if (!lp) {
            t->setCurrentItem(nullptr);
            return TRUE;
        }
        QTreeWidgetItem* i = Item(h, reinterpret_cast<HTREEITEM>(lp));
        if (!i) return FALSE;
        t->setCurrentItem(i);
        return TRUE;
    }
    case TVM_GETITEM:
    case TVM_SETITEM: {
        auto* it = reinterpret_cast<TVITEM*>(lp);
        QTreeWidgetItem* i = it ? Item(h, it->hItem) : nullptr;
        if (!i) return FALSE;
        // Both messages share the lookup above, which rejects a null structure and a stale handle.
        if (msg == TVM_GETITEM) FillItem(i, it);
        else ApplyItem(h, i, it);
        return TRUE;
    }
    case TVM_HITTEST: {
        auto* hi = reinterpret_cast<TVHITTESTINFO*>(lp);
        if (!hi) return 0;
        // Callers count from the control's corner, Qt from the viewport, which a frame pushes
        // inwards.
        const QPoint p = QPoint(hi->pt.x, hi->pt.y) - t->viewport()->pos();
        QTreeWidgetItem* i = t->itemAt(p);
        hi->hItem = Handle(i);
        hi->flags = i ? TVHT_ONITEMLABEL : TVHT_NOWHERE;
        if (i) {
            const QRect r = ItemRect(t, i);
            const int width = StateWidth(h, i);
            // For an item whose rectangle starts at x = 40 with a picture 16 wide, x = 30 is the
            // indent, 45 the state picture and 60 the label.
            if (p.x() < r.left()) hi->flags = TVHT_ONITEMINDENT;
            else if (p.x() < r.left() + width) hi->flags = TVHT_ONITEMSTATEICON;
        }
        return reinterpret_cast<LRESULT>(hi->hItem);
    }
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        // By the message's convention the caller puts the item's handle into the first bytes of
        // the rectangle, so it is read before the result overwrites it.
        QTreeWidgetItem* i = r ? Item(h, *reinterpret_cast<HTREEITEM*>(lp)) : nullptr;
        if (!i) return FALSE;
        QRect q = ItemRect(t, i);
        // An item that is not laid out, such as one under a collapsed parent, has an empty
        // rectangle.
        if (q.isEmpty()) return FALSE;
        // With wp set the rectangle begins behind the state picture; otherwise it reaches back to
        // the left edge of the row. The right edge stays in both cases.
        if (wp) q.setLeft(q.left() + StateWidth(h, i));
        else q.setLeft(0);
        q.translate(t->viewport()->pos());
        *r = RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
        return TRUE;
    }
    case TVM_SETIMAGELIST:
    case TVM_GETIMAGELIST: {
        TreeData& d = g_trees[h];
        // Any wp other than TVSIL_STATE reads the normal list, but the test below lets only the
        // two known kinds be set.
        HIMAGELIST& slot = wp == TVSIL_STATE ? d.state : d.normal;
        const HIMAGELIST before = slot;
        if (msg == TVM_SETIMAGELIST && (wp == TVSIL_STATE || wp == TVSIL_NORMAL)) {
            slot = reinterpret_cast<HIMAGELIST>(lp);
            // Row heights and widths in sizeHint depend on the state list, so the rows are
            // measured again and not just repainted.
            t->scheduleDelayedItemsLayout();
            t->viewport()->update();
        }
        return reinterpret_cast<LRESULT>(before);
    }
    case WM_LBUTTONDOWN:
        if (Checkboxes(h)) {
            TVHITTESTINFO hi{};
            hi.pt = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ::SendMessage(h, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi));
            // Only a click on the picture steps the state. The message still goes on to the
            // default handling in either case.
            if (hi.flags & TVHT_ONITEMSTATEICON)
                if (QTreeWidgetItem* i = Item(h, hi.hItem)) StepCheck(h, i);
        }
        break;
    case WM_KEYDOWN: {
        NMTVKEYDOWN kd{};
        kd.wVKey = static_cast<WORD>(wp);
        NotifyParent(h, &kd.hdr, TVN_KEYDOWN);
        // The parent may have destroyed the tree while handling the key, and `t` would then be
        // gone.
        if (!IsWindow(h)) return 0;
        if (wp == VK_SPACE && Checkboxes(h)) {
            if (QTreeWidgetItem* i = t->currentItem()) StepCheck(h, i);
            // The space key ends here, so Qt does not act on it as well.
            return 0;
        }
        break;
    }
    case TVM_ENSUREVISIBLE: {
        QTreeWidgetItem* i = Item(h, reinterpret_cast<HTREEITEM>(lp));
        if (!i) return FALSE;
        t->scrollToItem(i);
        return TRUE;
    }
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP: {
        const UINT code = msg == WM_LBUTTONUP ? NM_CLICK : msg == WM_RBUTTONUP ? NM_RCLICK : NM_DBLCLK;
        // Posted to run after this message has been handled, so that the parent finds the tree in
        // its new state when it hears of the click. With `t` as context, the call is dropped if
        // the widget is destroyed first.
        QTimer::singleShot(0, t, [h, code] {
            if (!IsWindow(h)) return;
            NMHDR hdr{};
            NotifyParent(h, &hdr, code);
        });
        break;
    }
    // From here on no handle of this tree is found valid any more.
    case WM_NCDESTROY: g_trees.erase(h); break;
    // Keeps arrow keys and typed characters in the tree instead of letting a dialog use them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeTree(HWND h, const CREATESTRUCT& cs)
{
    const DWORD s = static_cast<DWORD>(cs.style);
    auto* t = new TreeView;
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setRootIsDecorated(s & TVS_LINESATROOT);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setFrameShape((s & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel : QFrame::NoFrame);
    // A view does not own its delegate, so the tree is made its parent to have it deleted along
    // with the tree.
    t->setItemDelegate(new StateDelegate(h, t));
    // In a Qt scroll area the viewport, not the outer widget, receives the mouse, so it is
    // registered too.
    AddControlWidget(h, t->viewport());
    // The lookup alone creates the empty entry for this tree.
    g_trees[h];
    // Turns Qt's change of the current item into TVN_SELCHANGED. Either item can be null, when
    // nothing was or is selected.
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [h](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        if (!IsWindow(h)) return;
        NMTREEVIEW nm{};
        nm.itemOld.hItem = Handle(before);
        nm.itemNew.hItem = Handle(now);
        nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
        // The former item may have been removed already, so its data is read only while its handle
        // is still valid.
        if (before && Item(h, Handle(before))) nm.itemOld.lParam = before->data(0, kDataRole).toLongLong();
        if (now) nm.itemNew.lParam = now->data(0, kDataRole).toLongLong();
        NotifyParent(h, &nm.hdr, TVN_SELCHANGED);
    });
    // Shared by both signals below. It is sent once the item has changed, so the state in it is
    // the new one.
    auto expanded = [h](QTreeWidgetItem* i, UINT action) {
        if (!IsWindow(h)) return;
        NMTREEVIEW nm{};
        nm.action = action;
        nm.itemNew.hItem = Handle(i);
        nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
        nm.itemNew.lParam = i->data(0, kDataRole).toLongLong();
        nm.itemNew.state = i->isExpanded() ? TVIS_EXPANDED : 0;
        NotifyParent(h, &nm.hdr, TVN_ITEMEXPANDED);
    };
    QObject::connect(t, &QTreeWidget::itemExpanded, t, [expanded](QTreeWidgetItem* i) { expanded(i, TVE_EXPAND); });
    QObject::connect(t, &QTreeWidget::itemCollapsed, t, [expanded](QTreeWidgetItem* i) { expanded(i, TVE_COLLAPSE); });
    return t;
}

} // namespace

void RegisterTreeViewClass()
{
    WindowClass c;
    c.name = L"SysTreeView32";
    // Needed for WM_LBUTTONDBLCLK, from which NM_DBLCLK is made.
    c.style = CS_DBLCLKS;
    c.proc = TreeProc;
    c.native = true;
    c.makeWidget = MakeTree;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"SysTreeView32", nullptr, style, rect, parent, id);
}
HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT ins)
{
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(ins)));
}
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after)
{
    // Only the text is marked as given, so the zeros for images, state and data are not applied.
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCTSTR text, int image, int selImage, UINT state, UINT stateMask, LPARAM lp,
                                HTREEITEM parent, HTREEITEM after)
{
    // The mask alone decides which of these fields count. The text is only read, which allows the
    // cast from const.
    TVINSERTSTRUCT ins{};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = mask;
    ins.item.pszText = const_cast<LPTSTR>(text);
    ins.item.iImage = image;
    ins.item.iSelectedImage = selImage;
    ins.item.state = state;
    ins.item.stateMask = stateMask;
    ins.item.lParam = lp;
    return InsertItem(&ins);
}
BOOL CTreeCtrl::DeleteItem(HTREEITEM h) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(h))); }
// Goes through the TVI_ROOT case, which clears the tree in one step.
BOOL CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }
BOOL CTreeCtrl::Expand(HTREEITEM h, UINT code) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(h))); }
UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM h, UINT code) const
{
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(h)));
}
// A null handle clears the current item instead of failing.
BOOL CTreeCtrl::SelectItem(HTREEITEM h) { return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(h))); }
BOOL CTreeCtrl::GetItem(TVITEM* it) const { return static_cast<BOOL>(SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(it))); }
BOOL CTreeCtrl::SetItem(TVITEM* it) { return static_cast<BOOL>(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(it))); }
CString CTreeCtrl::GetItemText(HTREEITEM h) const
{
    // The buffer for the reply holds 1024 characters, terminator included.
    std::wstring buf(1024, L'\0');
    TVITEM it{};
    it.mask = TVIF_TEXT;
    it.hItem = h;
    it.pszText = buf.data();
    it.cchTextMax = static_cast<int>(buf.size());
    // A stale handle gives an empty string, which looks the same as an item without text.
    if (!GetItem(&it)) return CString();
    return CString(buf.c_str());
}
BOOL CTreeCtrl::SetItemText(HTREEITEM h, LPCTSTR text)
{
    TVITEM it{};
    it.mask = TVIF_TEXT;
    it.hItem = h;
    // With a null text the item keeps its old one, and the call still reports success.
    it.pszText = const_cast<LPTSTR>(text);
    return SetItem(&it);
}
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM h) const
{
    TVITEM it{};
    it.mask = TVIF_PARAM;
    it.hItem = h;
    // A result of 0 can mean a stale handle as well as a stored 0.
    return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}
BOOL CTreeCtrl::SetItemData(HTREEITEM h, DWORD_PTR d)
{
    TVITEM it{};
    it.mask = TVIF_PARAM;
    it.hItem = h;
    it.lParam = static_cast<LPARAM>(d);
    return SetItem(&it);
}
UINT CTreeCtrl::GetItemState(HTREEITEM h, UINT mask) const
{
    TVITEM it{};
    it.mask = TVIF_STATE;
    it.hItem = h;
    // A mask of 0 fetches the full state, as FillItem reads it.
    it.stateMask = mask;
    return GetItem(&it) ? it.state : 0;
}
BOOL CTreeCtrl::SetItemState(HTREEITEM h, UINT state, UINT mask)
{
    TVITEM it{};
    it.mask = TVIF_STATE;
    it.hItem = h;
    it.state = state;
    // Bits of `state` outside the mask are ignored, so one part can be changed without reading the
    // rest first.
    it.stateMask = mask;
    return SetItem(&it);
}
// Only state 2 is checked: 2 - 1 = 1. State 1 gives 0, and for state 0 the unsigned subtraction
// wraps to a huge value, so both count as unchecked.
BOOL CTreeCtrl::GetCheck(HTREEITEM h) const { return ((GetItemState(h, TVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
BOOL CTreeCtrl::SetCheck(HTREEITEM h, BOOL check)
{
    // Writes 0x2000 for checked and 0x1000 for unchecked. The mask leaves selection and expansion
    // alone.
    return SetItemState(h, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
}
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* flags) const
{
    TVHITTESTINFO hi{};
    hi.pt = pt;
    SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi));
    if (flags) *flags = hi.flags;
    // Null when the point is on no item; the flags then say TVHT_NOWHERE.
    return hi.hItem;
}
BOOL CTreeCtrl::EnsureVisible(HTREEITEM h) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(h))); }
BOOL CTreeCtrl::GetItemRect(HTREEITEM h, LPRECT r, BOOL textOnly) const
{
    if (!r) return FALSE;
    *reinterpret_cast<HTREEITEM*>(r) = h;
    // The handle was put into the rectangle for the message to read. On FALSE it is still there,
    // so the caller must not use the rectangle then.
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly ? 1 : 0, reinterpret_cast<LPARAM>(r)));
}
CImageList* CTreeCtrl::SetImageList(CImageList* list, int which)
{
    // A null list takes the current one off. The former list is returned, so the caller can still
    // dispose of it.
    const LRESULT before = SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(which),
                                       reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr));
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(before));
}
CImageList* CTreeCtrl::GetImageList(int which) const
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(which))));
}
