/*
 * Asks whether an order is to be saved as a draft or as submitted, with texts and some widths
 * supplied by the caller in Lines. The buttons' commands and the Alt keys are the two ways to
 * answer, and m_nChoice holds the result after the dialog ends.
 */
#include "OrderSaveChoiceDlg.h"

#include "VelSubClassWnd.h"

COrderSaveChoiceDlg::COrderSaveChoiceDlg(UINT nIDD, CWnd* pParent, const Lines& lines)
    : CDialog(nIDD, pParent), m_lines(lines)
{
    MapCommand(IDC_DRAFT, &COrderSaveChoiceDlg::OnDraft);
    MapCommand(IDC_SUBMIT, &COrderSaveChoiceDlg::OnSubmit);
}

// Stores the choice before ending. IDOK is the same for both answers, so the caller has to read
// m_nChoice to tell them apart.
void COrderSaveChoiceDlg::Choose(int n)
{
    m_nChoice = n;
    EndDialog(IDOK);
}

// The right edges come from m_lines because the wording, and so the room it needs, differs by
// caller.
DialogTemplate COrderSaveChoiceDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"订单保存确认";
    t.rect = CRect(0, 0, 311, 108);
    t.fontFace = L"MS Shell Dlg";
    t.fontSize = 8;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"请选择订单保存状态 ：", IDC_ASK, CRect(22, 25, 188, 33), vis});
    t.items.push_back({L"STATIC", m_lines.draft, IDC_LINE1, CRect(23, 40, m_lines.draftRight, 48), vis});
    t.items.push_back({L"STATIC", m_lines.submit, IDC_LINE2, CRect(23, 52, m_lines.submitRight, 60), vis});
    t.items.push_back({L"BUTTON", L"保存为草案(&S)", IDC_DRAFT, CRect(143, 74, 215, 92), vis | WS_TABSTOP});
    t.items.push_back(
        {L"BUTTON", L"保存为已提交(&C)", IDC_SUBMIT, CRect(223, 74, m_lines.submitButtonRight, 92), vis | WS_TABSTOP});
    return t;
}

BOOL COrderSaveChoiceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"订单保存确认");
    m_ask.SubclassDlgItem(IDC_ASK, this);
    m_line1.SubclassDlgItem(IDC_LINE1, this);
    m_line2.SubclassDlgItem(IDC_LINE2, this);
    m_draft.SubclassDlgItem(IDC_DRAFT, this);
    m_submit.SubclassDlgItem(IDC_SUBMIT, this);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

BOOL COrderSaveChoiceDlg::PreTranslateMessage(MSG* pMsg)
{
    // The accelerators of the two button texts.
    if (pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSCHAR) {
        const WPARAM k = pMsg->wParam;
        if (k == 'S' || k == 's' || k == 'C' || k == 'c') {
            // Only the key press chooses; a matching WM_SYSCHAR is just swallowed, so one Alt+S
            // cannot choose twice. Other Alt keys go on to the base class.
            if (pMsg->message == WM_SYSKEYDOWN) Choose(k == 'S' || k == 's' ? CHOICE_DRAFT : CHOICE_SUBMIT);
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}
