/*
 * Shows a bare child page whose only content is a note naming the list or the editor, chosen by
 * the function code.
 */
#include "EmpStandInDlg.h"

CEmpStandInDlg::CEmpStandInDlg(const CString& strCode, UINT nIDTemplate)
    : CEmpPluginDlg(nIDTemplate), m_strCode(strCode)
{
}

DialogTemplate CEmpStandInDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 900, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.items.push_back({L"STATIC", L"", IDC_NOTE, CRect(20, 20, 600, 44), WS_CHILD | WS_VISIBLE});
    return t;
}

BOOL CEmpStandInDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A code other than FYGLB01 gets the editor's text.
    if (CWnd* note = GetDlgItem(IDC_NOTE))
        note->SetWindowText(m_strCode == L"FYGLB01" ? L"员工列表" : L"新建员工");
    return TRUE;
}
