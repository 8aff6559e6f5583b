// Tree whose items carry a three-state check box in their state picture
// (index 1 unchecked, 2 partly checked, 3 checked; 0 no box). Checking or
// unchecking an item, by mouse, space key or SetItemState, carries the state
// down its subtree and up to its ancestors: a parent follows its children
// when they all agree and is partly checked, with every ancestor, when not.
#pragma once

#include "AfxWin.h"
#include "TreeCtrl.h"

class CVelTreeCtrl : public CTreeCtrl {
public:
    enum { STATE_NONE = 0, STATE_UNCHECKED = 1, STATE_PARTIAL = 2, STATE_CHECKED = 3 };

    CVelTreeCtrl();

    // Sets the item's state with the mask; a state carrying a check index
    // (0x1000 or more) goes to the descendants when bSubTree is not 0 and
    // always to the ancestors. The result of setting the item.
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask, int bSubTree);
    using CTreeCtrl::SetItemState;
    // *pResult is 1 when the last left-button press hit a state picture.
    void OnStateIconClick(NMHDR* pNMHDR, LRESULT* pResult);

    // The check index of an item (0 to 3).
    UINT GetCheckIndex(HTREEITEM hItem) const;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    void OnTreeKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
    void SetIndex(HTREEITEM hItem, UINT index);
    void TravelSubTree(HTREEITEM hItem, UINT index);
    void TravelSiblingAndParent(HTREEITEM hItem, UINT index);
    // Flips the item (checked becomes unchecked, anything else checked) and spreads it.
    void ToggleAndSpread(HTREEITEM hItem);

    UINT m_uFlags = 0;
};
