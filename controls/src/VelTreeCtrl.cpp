/*
 * Keeps the check boxes of a tree in step: a change spreads down to the children and up to the
 * parents. Mouse and space key both go through ToggleAndSpread, while code can start the same
 * spreading with SetItemState. Each box is a state image index, and 0 means the item has none.
 */
#include "VelTreeCtrl.h"

CVelTreeCtrl::CVelTreeCtrl()
{
    MapReflectNotify(TVN_KEYDOWN, &CVelTreeCtrl::OnTreeKeyDown);
}

UINT CVelTreeCtrl::GetCheckIndex(HTREEITEM hItem) const
{
    // The index sits in the state bits from 12 up, so 0x2000 gives 2.
    return CTreeCtrl::GetItemState(hItem, TVIS_STATEIMAGEMASK) >> 12;
}

void CVelTreeCtrl::SetIndex(HTREEITEM hItem, UINT index)
{
    // Calls the base class directly, so setting one box does not start another round of spreading.
    CTreeCtrl::SetItemState(hItem, INDEXTOSTATEIMAGEMASK(index), TVIS_STATEIMAGEMASK);
}

BOOL CVelTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask, int bSubTree)
{
    const BOOL result = CTreeCtrl::SetItemState(hItem, nState, nStateMask);
    const UINT index = nState >> 12;
    if (index != 0) {
        if (bSubTree) TravelSubTree(hItem, index);
        TravelSiblingAndParent(hItem, index);
    }
    return result;
}

void CVelTreeCtrl::TravelSubTree(HTREEITEM hItem, UINT index)
{
    for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) {
        // An item without a box keeps having none, but its children follow.
        if (GetCheckIndex(child) != 0) SetIndex(child, index);
        TravelSubTree(child, index);
    }
}

void CVelTreeCtrl::TravelSiblingAndParent(HTREEITEM hItem, UINT index)
{
    HTREEITEM node = hItem;
    while (HTREEITEM parent = GetParentItem(node)) {
        // Siblings without a box have no say. If two of three children are checked and the third
        // now becomes checked, the parent is checked too and the test repeats one level higher.
        bool agree = true;
        for (HTREEITEM s = GetNextSiblingItem(node); s && agree; s = GetNextSiblingItem(s)) {
            const UINT si = GetCheckIndex(s);
            if (si != 0 && si != index) agree = false;
        }
        for (HTREEITEM s = GetPrevSiblingItem(node); s && agree; s = GetPrevSiblingItem(s)) {
            const UINT si = GetCheckIndex(s);
            if (si != 0 && si != index) agree = false;
        }
        if (!agree) {
            // One differing sibling settles it for all ancestors, since none of them can be
            // uniform any more.
            for (HTREEITEM up = parent; up; up = GetParentItem(up))
                if (GetCheckIndex(up) != 0) SetIndex(up, STATE_PARTIAL);
            return;
        }
        if (GetCheckIndex(parent) != 0) SetIndex(parent, index);
        node = parent;
    }
}

void CVelTreeCtrl::ToggleAndSpread(HTREEITEM hItem)
{
    // A partial box becomes checked, not unchecked.
    const UINT index = GetCheckIndex(hItem) == STATE_CHECKED ? STATE_UNCHECKED : STATE_CHECKED;
    SetIndex(hItem, index);
    TravelSubTree(hItem, index);
    TravelSiblingAndParent(hItem, index);
}

void CVelTreeCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    HTREEITEM hItem = HitTest(point, &m_uFlags);
    if (hItem && (m_uFlags & TVHT_ONITEMSTATEICON)) ToggleAndSpread(hItem);
    CTreeCtrl::OnLButtonDown(nFlags, point);
}

void CVelTreeCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar != VK_SPACE) {
        CTreeCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    HTREEITEM hItem = GetSelectedItem();
    // Space never reaches the base class, so the control's own toggle cannot undo this one.
    if (!hItem || GetCheckIndex(hItem) == 0) return;
    ToggleAndSpread(hItem);
}

void CVelTreeCtrl::OnStateIconClick(NMHDR*, LRESULT* pResult)
{
    // Uses the flags left by the last hit test in OnLButtonDown.
    if (pResult) *pResult = (m_uFlags & TVHT_ONITEMSTATEICON) ? 1 : 0;
}

void CVelTreeCtrl::OnTreeKeyDown(NMHDR*, LRESULT* pResult)
{
    if (pResult) *pResult = 0;
}
