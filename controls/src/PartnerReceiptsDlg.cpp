/*
 * Shows receipts in a titled dialog: OnInitDialog builds the list, and LoadRecords passes the
 * query from ReadRecords to the shared receipt filler.
 */
#include "PartnerReceiptsDlg.h"

#include "PartnerMoneyRows.h"
#include "VelSubClassWnd.h"

CPartnerReceiptsDlg::CPartnerReceiptsDlg(UINT nIDTemplate, UINT nListID, CString strCaption, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_nListID(nListID), m_strCaption(std::move(strCaption))
{
}

CPartnerReceiptsDlg::~CPartnerReceiptsDlg() = default;

DialogTemplate CPartnerReceiptsDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 720, 400);
    t.inPixels = true;
    return t;
}

BOOL CPartnerReceiptsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, m_nListID);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    CRect rc;
    GetClientRect(&rc);
    // Below the skinned caption.
    m_list.MoveWindow(10, 30, rc.Width() - 20, rc.Height() - 40);
    // Columns must exist before LoadRecords, which only fills cells. The width passed is the
    // list's own: a client width of 720 gives a list of 700, of which 684 is shared out.
    vel::controls::InsertReceiptColumns(m_list, rc.Width() - 20);
    LoadRecords();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CPartnerReceiptsDlg::LoadRecords()
{
    // Filling clears the list first, so calling this again replaces the rows instead of doubling
    // them.
    CppSQLite3Query q = ReadRecords();
    vel::controls::FillReceiptRows(m_list, q);
}

BOOL CPartnerReceiptsDlg::PreTranslateMessage(MSG* pMsg)
{
    // Enter does not close the records.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}
