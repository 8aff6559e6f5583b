#include "VelReceipts.h"

#include "SupplierBll.h"
#include "Util.h"
#include "VelSubClassWnd.h"

CVelReceipts::CVelReceipts(CString strCode, int nKind, CWnd* pParent)
    : CDialog(IDD, pParent), m_strCode(std::move(strCode)), m_nKind(nKind)
{
}

CVelReceipts::~CVelReceipts() = default;

DialogTemplate CVelReceipts::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 720, 400);
    t.inPixels = true;
    return t;
}

BOOL CVelReceipts::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"单据付款记录");
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    const wchar_t* headers[] = {L"行号", L"日期", L"单据编号", L"账户", L"金额", L"备注", L"收款人", L"ID"};
    const double widths[] = {0.06, 0.14, 0.2, 0.12, 0.14, 0.2, 0.12, 0};
    CRect rc;
    GetClientRect(&rc);
    // Below the skinned caption.
    m_list.MoveWindow(10, 30, rc.Width() - 20, rc.Height() - 40);
    const int w = rc.Width() - 20 - 16;
    for (int i = 0; i < 8; ++i) {
        m_list.InsertColumn(i, headers[i], i == 0 ? LVCFMT_CENTER : i == 4 ? LVCFMT_RIGHT : LVCFMT_LEFT, 0);
        m_list.SetColumnWidth(i, static_cast<int>(w * widths[i]));
    }
    LoadRecords();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CVelReceipts::LoadRecords()
{
    m_list.DeleteAllItems();
    CSupplierBll bll;
    CppSQLite3Query q = bll.GetPurRecepts(m_strCode, m_nKind);
    if (q.numFields() == 0) return;
    for (int row = 0; !q.eof(); q.nextRow(), ++row) {
        CString no;
        no.Format(L"%d", row + 1);
        m_list.InsertItem(row, no);
        m_list.SetItemText(row, 1, q.getStringField(L"RecDate", L""));
        m_list.SetItemText(row, 2, q.getStringField(L"RecCode", L""));
        m_list.SetItemText(row, 3, q.getStringField(L"AccName", L""));
        m_list.SetItemText(row, 4, CUtil::GetFormatString(q.getFloatField(L"RecAmount"), 2, 0));
        m_list.SetItemText(row, 5, q.getStringField(L"Remark", L""));
        m_list.SetItemText(row, 6, q.getStringField(L"UserName", L""));
        m_list.SetItemText(row, 7, q.getStringField(L"ID", L""));
    }
}

BOOL CVelReceipts::PreTranslateMessage(MSG* pMsg)
{
    // Enter does not close the records.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}
