/*
 * Supplies the parts that member card pages have in common: building the filter row, list and tool
 * bar, painting the background, and acting on a card. A page creates its controls with these
 * helpers, finds the ticked row through the list, and hands that row's card number or customer
 * code to the open and edit functions.
 */
#include "CardListCommon.h"

#include "DBAdapter.h"
#include "VelControlApi.h"
#include "VelImageMgr.h"
#include "vipcard/VipCardNewDlg.h"

namespace vel::vipcard {

// A row that is out of range or was just unticked changes nothing, so having no tick at all stays
// possible.
bool CCardRowList::KeepOnlyTick(int nRow, int nCol)
{
    if (nRow < 0 || nRow >= GetItemCount() || GetCheckbox(nRow, nCol) != 1) return false;
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != nRow && GetCheckbox(i, nCol) == 1) SetCheckbox(i, nCol, 0);
    Invalidate(FALSE);
    return true;
}

int CCardRowList::FirstTicked(int nCol)
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetCheckbox(i, nCol) == 1) return i;
    return -1;
}

DialogTemplate CardPageTemplate(std::initializer_list<PageControl> controls)
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    // The 10 by 10 rectangles are placeholders; the page must place the controls itself.
    for (const PageControl& c : controls)
        t.items.push_back({c.cls, c.text, c.id, CRect(0, 0, 10, 10), DWORD{WS_CHILD} | c.style, c.exStyle});
    return t;
}

void CreateCardRowList(CCardRowList& list, CWnd* page, UINT id, const PageColumn* columns, int count)
{
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, 0, 100, 100), page, id);
    // Columns start with width 0 and stay unseen until the page sets their widths.
    for (int i = 0; i < count; ++i) list.InsertColumn(i, columns[i].title, columns[i].align, 0);
    list.SetItemHeight(40);
    list.SetHeaderShow(1, 24);
}

void AddMemberToolItems(CVelToolBar& bar, CWnd* page, UINT id)
{
    bar.Create(CRect(0, 0, 100, 40), page, id);
    bar.SetSaveBtn(0);
    bar.AddItem(101, L"修改资料", L"\\images\\toolbar\\custlist.png", L"修改会员资料", CSize(90, 27), 0, 0, 0);
    bar.AddItem(102, L"会员消费", L"\\images\\toolbar\\rec.png", L"会员消费", CSize(90, 27), 0, 0, 0);
}

// Call this only while handling WM_PAINT, as CPaintDC requires. If the image cannot be had, the
// page stays plain white.
void PaintCardPage(CWnd* page)
{
    CPaintDC paint(page);
    CRect rc;
    page->GetClientRect(&rc);
    CDC& dc = paint;
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    if (CVelImage* top = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png")) {
        CRect strip(rc.left - 2, 45, rc.right + 2, 85);
        top->Draw(dc.GetSafeHdc(), strip);
    }
}

void OpenCardWindow(CCustPluginDlg& page, const CString& strCardNo)
{
    // The card number goes in each of the three places the card window may read.
    page.HostCommand(101, CCustPluginDlg::Arg(CString(L"FHYK01")), CCustPluginDlg::Arg(strCardNo),
                     CCustPluginDlg::Arg(strCardNo), CCustPluginDlg::Arg(strCardNo));
}

void PageTip(CWnd* page, const CString& text) { ShowToolTips(text, page, 96, 0, 0, 1000, 380, 32); }

// A refusal shows its own tip and returns false, so callers need no message and skip their reload.
bool EditCardMember(CCustPluginDlg& page, const CString& strCustCode, const CString& strCardNo)
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"012202")) {
        PageTip(&page, L"您没有权限，请联系管理员！");
        return false;
    }
    if (strCustCode.IsEmpty()) {
        PageTip(&page, L"请先选择一个会员！");
        return false;
    }
    return ShowVipCardNewDlg(page.m_pPluginMain, CVipCardNewDlg::MODE_MEMBER, strCardNo, strCustCode);
}

} // namespace vel::vipcard
