#include "VelRecepts.h"

#include "CustomerBLL.h"
#include "VelSubClassWnd.h"

CVelRecepts::CVelRecepts(CString strBillCode, int nKind, CWnd* pParent)
    : CDialog(IDD, pParent), m_strBillCode(std::move(strBillCode)), m_nKind(nKind)
{
}

CVelRecepts::~CVelRecepts() = default;

DialogTemplate CVelRecepts::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 720, 400);
    t.inPixels = true;
    return t;
}

BOOL CVelRecepts::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"单据收款记录");
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    const wchar_t* headers[] = {L"行号", L"日期", L"单据编号", L"账户", L"金额", L"备注", L"收款人", L"ID"};
    for (int i = 0; i < 8; ++i)
        m_list.InsertColumn(i, headers[i], i == 0 ? LVCFMT_CENTER : i == 4 ? LVCFMT_RIGHT : LVCFMT_LEFT, 0);
    FillReceiptList();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CVelRecepts::FillReceiptList()
{
    CRect rc;
    GetClientRect(&rc);
    m_list.MoveWindow(10, 30, rc.Width() - 20, rc.Height() - 40);
    const int w = rc.Width() - 20 - 16;
    const int widths[] = {6, 14, 20, 12, 14, 20, 12, 0};
    for (int i = 0; i < 8; ++i) m_list.SetColumnWidth(i, w * widths[i] / 100);
    m_list.DeleteAllItems();
    CCustomerBLL bll;
    CppSQLite3Query q = bll.GetSaleRecepts(m_strBillCode, m_nKind);
    if (q.numFields() == 0) return;
    for (int row = 0; !q.eof(); q.nextRow(), ++row) {
        CString no, amount;
        no.Format(L"%d", row + 1);
        amount.Format(L"%.2f", q.getFloatField(L"RecAmount"));
        m_list.InsertItem(row, no);
        m_list.SetItemText(row, 1, q.getStringField(L"RecDate", L""));
        m_list.SetItemText(row, 2, q.getStringField(L"RecCode", L""));
        m_list.SetItemText(row, 3, q.getStringField(L"AccName", L""));
        m_list.SetItemText(row, 4, amount);
        m_list.SetItemText(row, 5, q.getStringField(L"Remark", L""));
        m_list.SetItemText(row, 6, q.getStringField(L"UserName", L""));
        m_list.SetItemText(row, 7, q.getStringField(L"ID", L""));
    }
}

BOOL CVelRecepts::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}
