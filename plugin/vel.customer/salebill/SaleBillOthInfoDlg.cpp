/*
 * Edits the payment type and the logistics name of a bill head. The caller fills the two public
 * strings, OnInitDialog copies them into the edits, and OnSave copies the edits back before ending
 * with IDOK.
 */
#include "SaleBillOthInfoDlg.h"

#include "VelSubClassWnd.h"

CSaleBillOthInfoDlg::CSaleBillOthInfoDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_SAVE, &CSaleBillOthInfoDlg::OnSave);
}

DialogTemplate CSaleBillOthInfoDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"其他信息";
    t.rect = CRect(0, 0, 330, 170);
    // The rectangles in this template are pixels, not dialog units.
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"结算方式：", IDC_LABEL_PAY, CRect(20, 52, 90, 72), vis});
    t.items.push_back({L"EDIT", L"", IDC_PAY, CRect(90, 48, 310, 73), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"STATIC", L"物流名称：", IDC_LABEL_LOGISTICS, CRect(20, 92, 90, 112), vis});
    t.items.push_back({L"EDIT", L"", IDC_LOGISTICS, CRect(90, 88, 310, 113), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"保存", IDC_SAVE, CRect(240, 128, 310, 153), vis | WS_TABSTOP});
    return t;
}

BOOL CSaleBillOthInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"其他信息");
    m_stcPay.SubclassDlgItem(IDC_LABEL_PAY, this);
    m_stcLogistics.SubclassDlgItem(IDC_LABEL_LOGISTICS, this);
    m_editPay.SubclassDlgItem(IDC_PAY, this);
    m_editLogistics.SubclassDlgItem(IDC_LOGISTICS, this);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    // The edits must be subclassed before they are filled, because the member objects have no
    // window until then.
    m_editPay.SetWindowText(m_strPayType);
    m_editLogistics.SetWindowText(m_strLogistics);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_editPay.SetFocus();
    return FALSE;
}

void CSaleBillOthInfoDlg::OnSave()
{
    // The strings are written here and nowhere else in the dialog, so closing it another way keeps
    // the caller's values.
    m_strPayType = m_editPay.GetWindowStr();
    m_strLogistics = m_editLogistics.GetWindowStr();
    EndDialog(IDOK);
}
