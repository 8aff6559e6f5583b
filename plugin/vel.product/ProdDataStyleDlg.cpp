/*
 * Shows the shop-wide PRODSTYLE setting as three radio buttons and writes the chosen value back
 * when Save is pressed.
 */
#include "ProdDataStyleDlg.h"

#include "DBAdapter.h"

CProdDataStyleDlg::CProdDataStyleDlg(CWnd* pParent) : CProdModalDlg(IDD, pParent, L"货品类型设置", CSize(360, 230))
{
    AddItem(L"BUTTON", L"只要简单货品类型", IDC_SIMPLE, CRect(60, 50, 300, 75), BS_AUTORADIOBUTTON | WS_GROUP);
    AddItem(L"BUTTON", L"只要复杂货品类型", IDC_COMPLEX, CRect(60, 85, 300, 110), BS_AUTORADIOBUTTON);
    AddItem(L"BUTTON", L"简单和高级类型都要", IDC_BOTH, CRect(60, 120, 300, 145), BS_AUTORADIOBUTTON);
    AddItem(L"BUTTON", L"保存", IDC_SAVE, CRect(130, 170, 230, 200), BS_PUSHBUTTON);
    MapCommand(IDC_SAVE, &CProdDataStyleDlg::OnSave);
}

BOOL CProdDataStyleDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    const CString style = CDBAdapter::GetInstance()->GetSysSetting(L"PRODSTYLE", L"");
    // Stored "0" ticks the simple kind and "1" the complex one; any other text, "2" included,
    // falls to both, so one button is ticked from the start and OnSave finds a choice.
    CheckRadioButton(IDC_SIMPLE, IDC_BOTH, style == L"0" ? IDC_SIMPLE : style == L"1" ? IDC_COMPLEX : IDC_BOTH);
    return TRUE;
}

void CProdDataStyleDlg::OnSave()
{
    // "Both" keeps a value of its own, so the dialog reopens on the choice made.
    const wchar_t* value = IsDlgButtonChecked(IDC_COMPLEX) ? L"1" : IsDlgButtonChecked(IDC_SIMPLE) ? L"0" : L"2";
    CDBAdapter::GetInstance()->SaveSysSetting(L"PRODSTYLE", value);
    EndDialog(IDCANCEL);
}
