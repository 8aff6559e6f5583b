// The tree view class and CTreeCtrl.
#include "TreeCtrl.h"
#include "ControlImpl.h"

#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>

#include <map>
#include <set>

namespace vel::ui {
namespace {

constexpr int kDataRole = Qt::UserRole + 1;

// Handles of a tree's items; a stale handle finds nothing.
std::map<HWND, std::set<QTreeWidgetItem*>> g_items;

QTreeWidget* Tree(HWND h) { return ControlWidget<QTreeWidget>(h); }

QTreeWidgetItem* Item(HWND h, HTREEITEM t)
{
    auto* i = reinterpret_cast<QTreeWidgetItem*>(t);
    auto it = g_items.find(h);
    return it != g_items.end() && it->second.count(i) ? i : nullptr;
}

HTREEITEM Handle(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }

void Forget(HWND h, QTreeWidgetItem* i)
{
    for (int k = 0; k < i->childCount(); ++k) Forget(h, i->child(k));
    g_items[h].erase(i);
}

bool Checkboxes(HWND h) { return StyleOf(h) & TVS_CHECKBOXES; }

UINT StateOf(HWND h, QTreeWidgetItem* i)
{
    UINT s = 0;
    if (i->isSelected()) s |= TVIS_SELECTED;
    if (i->isExpanded()) s |= TVIS_EXPANDED;
    if (Checkboxes(h)) s |= INDEXTOSTATEIMAGEMASK(i->checkState(0) == Qt::Checked ? 2 : 1);
    return s;
}

void FillItem(HWND h, QTreeWidgetItem* i, TVITEM* it)
{
    if ((it->mask & TVIF_TEXT) && it->pszText) CopyText(i->text(0).toStdWString(), it->pszText, it->cchTextMax);
    if (it->mask & TVIF_PARAM) it->lParam = static_cast<LPARAM>(i->data(0, kDataRole).toLongLong());
    if (it->mask & TVIF_STATE) it->state = StateOf(h, i) & (it->stateMask ? it->stateMask : 0xFFFFFFFF);
    if (it->mask & TVIF_CHILDREN) it->cChildren = i->childCount() > 0 ? 1 : 0;
}

void ApplyItem(HWND h, QTreeWidgetItem* i, const TVITEM* it)
{
    if ((it->mask & TVIF_TEXT) && it->pszText) i->setText(0, QString::fromWCharArray(it->pszText));
    if (it->mask & TVIF_PARAM) i->setData(0, kDataRole, static_cast<qlonglong>(it->lParam));
    if (it->mask & TVIF_STATE) {
        if (it->stateMask & TVIS_EXPANDED) i->setExpanded(it->state & TVIS_EXPANDED);
        if (it->stateMask & TVIS_SELECTED) {
            if (it->state & TVIS_SELECTED) Tree(h)->setCurrentItem(i);
            else i->setSelected(false);
        }
        if ((it->stateMask & TVIS_STATEIMAGEMASK) && Checkboxes(h))
            i->setCheckState(0, ((it->state & TVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked);
    }
}

LRESULT TreeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    QTreeWidget* t = Tree(h);
    if (!t) return ::DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case TVM_INSERTITEM: {
        auto* ins = reinterpret_cast<const TVINSERTSTRUCT*>(lp);
        if (!ins) return 0;
        QTreeWidgetItem* parent = ins->hParent == TVI_ROOT || !ins->hParent ? nullptr : Item(h, ins->hParent);
        if (ins->hParent && ins->hParent != TVI_ROOT && !parent) return 0;
        auto* i = new QTreeWidgetItem;
        i->setFlags(i->flags() & ~Qt::ItemIsUserCheckable);
        if (Checkboxes(h)) {
            i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
            i->setCheckState(0, Qt::Unchecked);
        }
        const int count = parent ? parent->childCount() : t->topLevelItemCount();
        int at = count;
        if (ins->hInsertAfter == TVI_FIRST) at = 0;
        else if (ins->hInsertAfter == TVI_SORT) {
            const QString text = ins->item.pszText ? QString::fromWCharArray(ins->item.pszText) : QString();
            at = 0;
            while (at < count && (parent ? parent->child(at) : t->topLevelItem(at))->text(0).compare(text) <= 0) ++at;
        } else if (QTreeWidgetItem* after = Item(h, ins->hInsertAfter)) {
            at = (parent ? parent->indexOfChild(after) : t->indexOfTopLevelItem(after)) + 1;
        }
        g_items[h].insert(i);
        {
            const QSignalBlocker block(t);
            if (parent) parent->insertChild(at, i);
            else t->insertTopLevelItem(at, i);
            ApplyItem(h, i, &ins->item);
        }
        return reinterpret_cast<LRESULT>(Handle(i));
    }
    case TVM_DELETEITEM: {
        const QSignalBlocker block(t);
        if (lp == reinterpret_cast<LPARAM>(TVI_ROOT) || lp == 0) {
            t->clear();
            g_items[h].clear();
            return TRUE;
        }
        QTreeWidgetItem* i = Item(h, reinterpret_cast<HTREEITEM>(lp));
        if (!i) return FALSE;
        Forget(h, i);
        delete i;
        return TRUE;
    }
    case TVM_EXPAND: {
        QTreeWidgetItem* i = Item(h, reinterpret_cast<HTREEITEM>(lp));
        if (!i) return FALSE;
        const UINT code = static_cast<UINT>(wp) & 3;
        i->setExpanded(code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !i->isExpanded());
        return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(g_items[h].size());
    case TVM_GETNEXTITEM: {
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
            QTreeWidgetItem* s = p ? p->child(at) : t->topLevelItem(at);
            return reinterpret_cast<LRESULT>(Handle(s));
        }
        }
        return 0;
    }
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
        if (msg == TVM_GETITEM) FillItem(h, i, it);
        else ApplyItem(h, i, it);
        return TRUE;
    }
    case TVM_HITTEST: {
        auto* hi = reinterpret_cast<TVHITTESTINFO*>(lp);
        if (!hi) return 0;
        const QPoint p = QPoint(hi->pt.x, hi->pt.y) - t->viewport()->pos();
        QTreeWidgetItem* i = t->itemAt(p);
        hi->hItem = Handle(i);
        hi->flags = i ? TVHT_ONITEMLABEL : TVHT_NOWHERE;
        if (i && Checkboxes(h)) {
            const QRect r = t->visualItemRect(i);
            const int indent = r.left();
            if (p.x() >= indent && p.x() < indent + 20) hi->flags = TVHT_ONITEMSTATEICON;
        }
        return reinterpret_cast<LRESULT>(hi->hItem);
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
        QTimer::singleShot(0, t, [h, code] {
            if (!IsWindow(h)) return;
            NMHDR hdr{};
            NotifyParent(h, &hdr, code);
        });
        break;
    }
    case WM_NCDESTROY: g_items.erase(h); break;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeTree(HWND h, const CREATESTRUCT& cs)
{
    const DWORD s = static_cast<DWORD>(cs.style);
    auto* t = new QTreeWidget;
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setRootIsDecorated(s & TVS_LINESATROOT);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setFrameShape((s & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel : QFrame::NoFrame);
    AddControlWidget(h, t->viewport());
    g_items[h];
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [h](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        if (!IsWindow(h)) return;
        NMTREEVIEW nm{};
        nm.itemOld.hItem = Handle(before);
        nm.itemNew.hItem = Handle(now);
        nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
        if (before && Item(h, Handle(before))) nm.itemOld.lParam = before->data(0, kDataRole).toLongLong();
        if (now) nm.itemNew.lParam = now->data(0, kDataRole).toLongLong();
        NotifyParent(h, &nm.hdr, TVN_SELCHANGED);
    });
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
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCTSTR text, int image, int selImage, UINT state, UINT stateMask, LPARAM lp,
                                HTREEITEM parent, HTREEITEM after)
{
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
BOOL CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }
BOOL CTreeCtrl::Expand(HTREEITEM h, UINT code) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(h))); }
UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM h, UINT code) const
{
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(h)));
}
BOOL CTreeCtrl::SelectItem(HTREEITEM h) { return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(h))); }
BOOL CTreeCtrl::GetItem(TVITEM* it) const { return static_cast<BOOL>(SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(it))); }
BOOL CTreeCtrl::SetItem(TVITEM* it) { return static_cast<BOOL>(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(it))); }
CString CTreeCtrl::GetItemText(HTREEITEM h) const
{
    std::wstring buf(1024, L'\0');
    TVITEM it{};
    it.mask = TVIF_TEXT;
    it.hItem = h;
    it.pszText = buf.data();
    it.cchTextMax = static_cast<int>(buf.size());
    if (!GetItem(&it)) return CString();
    return CString(buf.c_str());
}
BOOL CTreeCtrl::SetItemText(HTREEITEM h, LPCTSTR text)
{
    TVITEM it{};
    it.mask = TVIF_TEXT;
    it.hItem = h;
    it.pszText = const_cast<LPTSTR>(text);
    return SetItem(&it);
}
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM h) const
{
    TVITEM it{};
    it.mask = TVIF_PARAM;
    it.hItem = h;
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
    it.stateMask = mask;
    return GetItem(&it) ? it.state : 0;
}
BOOL CTreeCtrl::SetItemState(HTREEITEM h, UINT state, UINT mask)
{
    TVITEM it{};
    it.mask = TVIF_STATE;
    it.hItem = h;
    it.state = state;
    it.stateMask = mask;
    return SetItem(&it);
}
BOOL CTreeCtrl::GetCheck(HTREEITEM h) const { return ((GetItemState(h, TVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
BOOL CTreeCtrl::SetCheck(HTREEITEM h, BOOL check)
{
    return SetItemState(h, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
}
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* flags) const
{
    TVHITTESTINFO hi{};
    hi.pt = pt;
    SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi));
    if (flags) *flags = hi.flags;
    return hi.hItem;
}
BOOL CTreeCtrl::EnsureVisible(HTREEITEM h) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(h))); }
