/*
 * Holds the steps a customer card builds on: privilege checks, the modal money and category
 * dialogs, the category list and the first part of a save. The dialogs take the customer from
 * m_strCustCode and m_strCustName, so a card sets both before it runs one. In a save, NameToSave
 * supplies the checked name, and SaveCustomerRow writes the row before it makes the packets.
 */
#include "CustCardDlg.h"

#include "CardCommon.h"
#include "CustInitModify.h"
#include "CustRecPayDlg.h"
#include "CustVipSet.h"
#include "DBAdapter.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"

LRESULT CCustCardDlg::OnPrintRequest(WPARAM wParam, LPARAM lParam)
{
    // WPARAM is unsigned, so the cast brings back a negative value: 1 sends command 115, -1 sends
    // 114, and 0 or a missing report name sends nothing.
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

void CCustCardDlg::OnCategorySet()
{
    if (!Allowed(L"010104")) return;
    RunCategoryDialog();
    // The dialog may have changed the categories, so the selector's list is read again however it
    // was closed.
    FillCategories();
}

void CCustCardDlg::FillCategories()
{
    CStringArray types;
    CVelGetSelData::GetCustTypeList(&CDBAdapter::GetInstance()->m_db, types, L" And LevelType=1");
    m_category.SetListData(types);
}

void CCustCardDlg::OnCamera() { ShowCameraDlg(this, CString()); }

CString CCustCardDlg::Text(UINT nID) const
{
    if (nID == IDC_CATEGORY) {
        CString s;
        m_category.GetWindowTextW(s);
        return s;
    }
    return vel::cards::DlgText(this, nID);
}

CString CCustCardDlg::SafeText(UINT nID) const
{
    CString s = Text(nID);
    return CUtil::GetSafeString(s);
}

CString CCustCardDlg::NameToSave(const CWnd& nameEdit)
{
    CString name = vel::cards::WndText(&nameEdit);
    name = CUtil::GetSafeString(name);
    if (name.IsEmpty()) {
        CRect rc;
        nameEdit.GetWindowRect(&rc);
        ShowPopupTips(L"请输入客户名称！", this, rc.left + 20, rc.bottom, ARROW_TOP_LEFT, nullptr, 2000);
    }
    return name;
}

bool CCustCardDlg::SaveCustomerRow(CString& code, CString& error, CStringArray& fields)
{
    if (!m_bll.SaveCustomer(code, error, fields)) return false;
    // The two switches are independent, so a save may make both packets, one or neither. A refused
    // row has already returned above and makes none.
    if (CUtil::GetMemoryValue(L"_CLIENT_UPDATE") != L"1") CVelDataCommon::MakeCustFile(code, 1, CString());
    if (CUtil::GetMemoryValue(L"_ISCLIENT") != L"1") CVelDataCommon::MakeMobCustFile(code, 0);
    return true;
}
