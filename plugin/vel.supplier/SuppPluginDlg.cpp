#include "SuppPluginDlg.h"

#include "DBAdapter.h"
#include "PluginMain.h"
#include "SupplierApp.h"
#include "VelControlApi.h"

int CSuppPluginDlg::HostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    return m_pPluginMain ? m_pPluginMain->OnPluginCommand(nCmd, p1, p2, p3, p4) : 0;
}

bool CSuppPluginDlg::UseRight(const wchar_t* szCode)
{
    // Counted also when refused: the host counts attempts.
    HostCommand(106, Arg(CString(szCode)));
    if (CDBAdapter::GetInstance()->CheckPrivilege(szCode)) return true;
    Tip(L"您没有权限，请联系管理员！");
    return false;
}

void CSuppPluginDlg::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

void CSuppPluginDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // A newer window of the same code keeps its slot.
    CVelSupplierApp& app = CVelSupplierApp::Get();
    if (app.GetSlot(m_strFuncCode) == this) app.ReleasePluginItem(m_strFuncCode);
}

void CSuppPluginDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // Windows of this library made outside the entry are not owned.
    CVelSupplierApp::Get().WindowGone(this);
}
