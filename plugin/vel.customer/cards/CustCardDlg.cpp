#include "CustCardDlg.h"

#include "CardCommon.h"
#include "CustInitModify.h"
#include "CustRecPayDlg.h"
#include "CustVipSet.h"
#include "DBAdapter.h"

LRESULT CCustCardDlg::OnPrintRequest(WPARAM wParam, LPARAM lParam)
{
    const int w = static_cast<int>(wParam);
    if (w != 0 && lParam) HostCommand(w >= 1 ? 115 : 114, lParam);
    return 0;
}

bool CCustCardDlg::Allowed(LPCTSTR szPriv)
{
    if (CDBAdapter::GetInstance()->CheckPrivilege(szPriv)) return true;
    vel::cards::Tip(this, L"您没有权限，请联系管理员！");
    return false;
}

void CCustCardDlg::RunInitModify(int nMode)
{
    CCustInitModify dlg(this);
    dlg.m_nMode = nMode;
    dlg.m_strCustName = m_strCustName;
    dlg.m_strCustCode = m_strCustCode;
    dlg.DoModal();
}

void CCustCardDlg::RunRecPay(int nKind)
{
    CCustRecPayDlg dlg(this);
    dlg.m_nKind = nKind;
    dlg.m_strCustName = m_strCustName;
    dlg.m_strCustCode = m_strCustCode;
    dlg.DoModal();
}

void CCustCardDlg::RunCategoryDialog()
{
    CCustVipSet dlg(this);
    dlg.DoModal();
}
