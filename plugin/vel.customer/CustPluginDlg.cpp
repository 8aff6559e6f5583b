#include "CustPluginDlg.h"

#include "CustomerApp.h"
#include "PluginMain.h"

int CCustPluginDlg::HostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    return m_pPluginMain ? m_pPluginMain->OnPluginCommand(nCmd, p1, p2, p3, p4) : 0;
}

void CCustPluginDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // Windows of this library made outside the entry (modal ones) are not owned.
    CVelCustomerApp::Get().WindowGone(this);
}
