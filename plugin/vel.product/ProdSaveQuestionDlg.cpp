/*
 * Builds a modal box with two buttons and writes both product names into its text once the window
 * exists, as the template creates that text empty; OnAsNew or OnUpdate then ends the box with the
 * result its caller reads.
 */
#include "ProdSaveQuestionDlg.h"

CProdSaveQuestionDlg::CProdSaveQuestionDlg(CString strOldName, CString strNewName, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"货品保存操作选择", CSize(530, 190)), m_strOldName(strOldName),
      m_strNewName(strNewName)
{
    AddItem(L"STATIC", L"", IDC_TEXT, CRect(30, 35, 500, 60));
    AddItem(L"STATIC", L"请确认操作：", 0xffff, CRect(30, 65, 500, 90));
    AddItem(L"BUTTON", L"保存为新货品(&N)", IDC_AS_NEW, CRect(150, 120, 250, 150), BS_PUSHBUTTON);
    AddItem(L"BUTTON", L"修改货品资料(&U)", IDC_UPDATE, CRect(270, 120, 370, 150), BS_PUSHBUTTON);
    MapCommand(IDC_AS_NEW, &CProdSaveQuestionDlg::OnAsNew);
    MapCommand(IDC_UPDATE, &CProdSaveQuestionDlg::OnUpdate);
}

BOOL CProdSaveQuestionDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    CString text;
    text.Format(L"货品名称由[ %s ]更改为[ %s ]，", m_strOldName.GetString(), m_strNewName.GetString());
    SetDlgItemText(IDC_TEXT, text);
    return TRUE;
}
