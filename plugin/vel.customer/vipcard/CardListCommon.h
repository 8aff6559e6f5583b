// What the member card list and the card operation records share: the list
// with readable cells, one tick at a time, the first ticked row, and the
// member edit and card window they open from a row.
#pragma once

#include "CustPluginDlg.h"
#include "VelListCtrlNew.h"

namespace vel::vipcard {

class CCardRowList : public CVelListCtrlNew {
public:
    CString Cell(int nRow, int nCol) const { return nRow >= 0 && nRow < RowCount() ? CellText(nRow, nCol) : CString(); }
    // Unticks every row but the one, when that one is ticked; true then.
    bool KeepOnlyTick(int nRow, int nCol);
    // The first ticked row, or -1.
    int FirstTicked(int nCol);
};

// The card window on that card number (an empty one opens it blank).
void OpenCardWindow(CCustPluginDlg& page, const CString& strCardNo);
// "修改资料" of a row: privilege 012202, then the member edit of that card;
// true when the member was saved (the page reloads then).
bool EditCardMember(CCustPluginDlg& page, const CString& strCustCode, const CString& strCardNo);
void PageTip(CWnd* page, const CString& text);

} // namespace vel::vipcard
