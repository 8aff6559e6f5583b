// The main window opens the call list and the add-contact dialog.
#include "VelMainDlg.h"

#include "AddContactDlg.h"
#include "CallListDlg.h"

void CVelMainDlg::OpenCallList()
{
    // The window goes before its object, and each opening builds a new dialog at the button's
    // current position.
    if (m_pCallListDlg) {
        if (m_pCallListDlg->IsWindow()) m_pCallListDlg->DestroyWindow();
        delete m_pCallListDlg;
        m_pCallListDlg = nullptr;
    }
    CRect rc;
    if (CWnd* btn = GetDlgItem(IDC_MAIN_CALLLIST)) btn->GetWindowRect(&rc);
    auto* dlg = new CCallListDlg(this);
    dlg->m_ptAnchor = rc.TopLeft();
    m_pCallListDlg = dlg;
    // If creation fails, the object stays in m_pCallListDlg, where the next opening or FreeDevices
    // deletes it.
    if (!dlg->Create(CCallListDlg::IDD, this)) return;
    dlg->ShowWindow(SW_SHOW);
}

void CVelMainDlg::RunAddContact(CString strTel, CString strName, CString strNote)
{
    // Nothing opens while the login is pending or the lock shows.
    if (CallerWindowsHeld()) return;
    CAddContactDlg dlg(this);
    dlg.m_strTel = strTel;
    dlg.m_strName = strName;
    dlg.m_strNote = strNote;
    dlg.DoModal();
}
