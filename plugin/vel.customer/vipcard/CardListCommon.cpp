#include "CardListCommon.h"

#include "DBAdapter.h"
#include "VelControlApi.h"
#include "vipcard/VipCardNewDlg.h"

namespace vel::vipcard {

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

void OpenCardWindow(CCustPluginDlg& page, const CString& strCardNo)
{
    // The card number goes in each of the three places the card window may read.
    page.HostCommand(101, CCustPluginDlg::Arg(CString(L"FHYK01")), CCustPluginDlg::Arg(strCardNo),
                     CCustPluginDlg::Arg(strCardNo), CCustPluginDlg::Arg(strCardNo));
}

void PageTip(CWnd* page, const CString& text) { ShowToolTips(text, page, 96, 0, 0, 1000, 380, 32); }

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
