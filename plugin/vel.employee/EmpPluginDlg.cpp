#include "EmpPluginDlg.h"

#include "EmployeeApp.h"
#include "PluginMain.h"

int CEmpPluginDlg::HostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    return m_pPluginMain ? m_pPluginMain->OnPluginCommand(nCmd, p1, p2, p3, p4) : 0;
}

void CEmpPluginDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // A page made outside the entry must not empty the slot of the one that was.
    CVelEmployeeApp& app = CVelEmployeeApp::Get();
    if (app.GetSlot(SlotCode()) == this) app.ReleasePluginItem(SlotCode());
}

void CEmpPluginDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // Pages made outside the entry are not owned, and stay with their maker.
    CVelEmployeeApp::Get().WindowGone(this);
}
