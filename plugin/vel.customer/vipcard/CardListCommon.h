// What the member card list and the card operation records share: the list
// with readable cells, one tick at a time, the first ticked row, and the
// member edit and card window they open from a row.
#pragma once

#include "CustPluginDlg.h"
#include "VelListCtrlNew.h"
#include "VelToolBar.h"

#include <initializer_list>

namespace vel::vipcard {

class CCardRowList : public CVelListCtrlNew {
public:
    CString Cell(int nRow, int nCol) const { return nRow >= 0 && nRow < RowCount() ? CellText(nRow, nCol) : CString(); }
    // Unticks every row but the one, when that one is ticked; true then.
    bool KeepOnlyTick(int nRow, int nCol);
    // The first ticked row, or -1.
    int FirstTicked(int nCol);
};

// One control of a page's filter row (placed by the page's layout).
struct PageControl {
    const wchar_t* cls;
    const wchar_t* text;
    UINT id;
    DWORD style; // beside WS_CHILD
    DWORD exStyle = 0;
};
// A card page's child template with the controls of its filter row.
DialogTemplate CardPageTemplate(std::initializer_list<PageControl> controls);
// The list of a card page: its columns, 40-pixel rows and a 24-pixel header.
struct PageColumn {
    const wchar_t* title;
    int align;
};
void CreateCardRowList(CCardRowList& list, CWnd* page, UINT id, const PageColumn* columns, int count);
// The member tool items both pages start with ("修改资料", "会员消费").
void AddMemberToolItems(CVelToolBar& bar, CWnd* page, UINT id);
// The page's white face with the strip behind its tool bar.
void PaintCardPage(CWnd* page);

// The card window on that card number (an empty one opens it blank).
void OpenCardWindow(CCustPluginDlg& page, const CString& strCardNo);
// "修改资料" of a row: privilege 012202, then the member edit of that card;
// true when the member was saved (the page reloads then).
bool EditCardMember(CCustPluginDlg& page, const CString& strCustCode, const CString& strCardNo);
void PageTip(CWnd* page, const CString& text);

} // namespace vel::vipcard
