#include "CustAccountEditDlg.h"

#include "BillLineModel.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

#include <cmath>

using vel::saleentry::Num;

namespace {

CString Money(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

CString FromJson(const Json::Value& v)
{
    if (v.isNull()) return CString();
    if (v.isString()) return CString(v.asString().c_str());
    CString s;
    if (v.isIntegral()) s.Format(L"%lld", static_cast<long long>(v.asInt64()));
    else s = Money(v.asDouble());
    return s;
}

bool SameCents(double a, double b) { return std::llround(a * 100) == std::llround(b * 100); }

} // namespace

CCustAccountEditDlg::CCustAccountEditDlg(CWnd* pSaleBillWnd) : CDialog(IDD, nullptr), m_pSaleBillWnd(pSaleBillWnd)
{
    MapCommand(IDC_OK, &CCustAccountEditDlg::OnConfirm);
    MapCommand(IDC_CANCEL, &CCustAccountEditDlg::OnCancelSplit);
    MapCommand(IDC_NEWACC, &CCustAccountEditDlg::OnNewAccount);
    MapControl(EN_CHANGE, IDC_AMOUNT, &CCustAccountEditDlg::OnAmountChanged);
    MapMessage(CVelListCtrl::MSG_CLICK, &CCustAccountEditDlg::OnListClick);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CCustAccountEditDlg::OnAmountLeft);
    MapMessage(CVelSubClassWnd::MSG_PAINT_TOP, &CCustAccountEditDlg::OnPaintTop);
}

DialogTemplate CCustAccountEditDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"多账户收款";
    t.rect = CRect(0, 0, 380, 340);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"EDIT", L"", IDC_AMOUNT, CRect(0, 0, 80, 26), WS_CHILD | ES_RIGHT | ES_AUTOHSCROLL});
    t.items.push_back({L"BUTTON", L"确定", IDC_OK, CRect(0, 0, 60, 23), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"取消", IDC_CANCEL, CRect(0, 0, 60, 23), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"新增账户", IDC_NEWACC, CRect(0, 0, 60, 23), vis | WS_TABSTOP});
    return t;
}

BOOL CCustAccountEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"多账户收款");
    m_font.CreateFont(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"微软雅黑");
    m_amount.SubclassDlgItem(IDC_AMOUNT, this);
    m_amount.SetDecimalDigits(2);
    m_ok.SubclassDlgItem(IDC_OK, this);
    m_cancel.SubclassDlgItem(IDC_CANCEL, this);
    m_newAcc.SubclassDlgItem(IDC_NEWACC, this);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(1, 23, 379, 260), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    m_list.InsertColumn(0, L"行号", LVCFMT_CENTER, 50);
    m_list.InsertColumn(1, L"账户名称", LVCFMT_LEFT, 140);
    m_list.InsertColumn(2, L"收款金额", LVCFMT_RIGHT, 140);
    m_list.InsertColumn(3, L"ACCID", LVCFMT_LEFT, 0);
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return FALSE;
}

void CCustAccountEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.m_hWnd) return;
    m_list.MoveWindow(1, 23, std::max(0, cx - 2), std::max(0, cy - 80 - 23));
    const int w = std::max(0, cx - 2 - 16);
    m_list.SetColumnWidth(0, static_cast<int>(w * 0.16));
    m_list.SetColumnWidth(1, static_cast<int>(w * 0.4));
    m_list.SetColumnWidth(2, static_cast<int>(w * 0.4));
    m_list.SetColumnWidth(3, 0);
    m_ok.MoveWindow(cx - 70, cy - 33, 60, 23);
    m_cancel.MoveWindow(cx - 140, cy - 33, 60, 23);
    m_newAcc.MoveWindow(10, cy - 33, 60, 23);
    Invalidate();
}

CRect CCustAccountEditDlg::HeaderRect() const
{
    CRect rc;
    GetClientRect(&rc);
    return CRect(rc.left, rc.bottom - 75, rc.right, rc.bottom - 40);
}

void CCustAccountEditDlg::OnPaint()
{
    CPaintDC dc(this);
    PaintHeader(dc);
}

LRESULT CCustAccountEditDlg::OnPaintTop(WPARAM wParam, LPARAM)
{
    if (wParam) PaintHeader(*CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    return 1;
}

void CCustAccountEditDlg::PaintHeader(CDC& dc)
{
    CRect rc;
    GetClientRect(&rc);
    const CRect head = HeaderRect();
    dc.FillSolidRect(&head, RGB(247, 249, 252));
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    const int width = rc.Width() - 16;
    const bool differ = Num(m_strTotal) != Num(m_strAmount);
    const struct {
        const wchar_t* label;
        CString value;
        COLORREF color;
    } lines[] = {{L"单据金额：", m_strAmount, RGB(30, 131, 53)},
                 {L"账户合计：", m_strTotal, differ ? RGB(201, 93, 55) : RGB(30, 131, 53)}};
    int y = head.top;
    for (const auto& l : lines) {
        dc.SetTextColor(l.color);
        CRect label(head.left + 10, y, head.left + static_cast<int>(width * 0.56), y + 17);
        dc.DrawText(l.label, -1, &label, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
        CRect value(head.left + static_cast<int>(width * 0.56), y, head.left + static_cast<int>(width * 0.96), y + 17);
        dc.DrawText(l.value, -1, &value, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
        y += 17;
    }
    dc.SelectObject(old);
}

void CCustAccountEditDlg::FillAccounts(const CString& strSaleID, double dAmount)
{
    m_list.DeleteAllItems();
    m_nEditRow = -1;
    if (m_amount.m_hWnd) m_amount.ShowWindow(SW_HIDE);
    m_strAmount = Money(dAmount);
    CString filter;
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") != L"1")
        // An account of no currency (as the new database's cash account) is one of the base currency.
        filter = L" And (CurName ='人民币' OR IFNULL(CurName,'')='') ";
    else if (!m_strCurName.IsEmpty())
        filter.Format(L" And CurName ='%s' ", SqlEscape(m_strCurName).GetString());
    const bool newBill = strSaleID.IsEmpty() || strSaleID == L"0";
    const Json::Value rows = m_bll.GetAccountList(filter);
    int row = 0;
    if (rows.isArray()) {
        for (const Json::Value& r : rows) {
            CString no;
            no.Format(L"%d", row + 1);
            m_list.InsertItem(row, no);
            m_list.SetItemText(row, 1, FromJson(r["AccName"]));
            const bool isDefault = FromJson(r["IsDefault"]) == L"1";
            m_list.SetItemText(row, 2, isDefault && newBill ? Money(dAmount) : CString(L"0.00"));
            m_list.SetItemText(row, 3, FromJson(r["AccID"]));
            ++row;
        }
    }
    if (std::wcstol(strSaleID.GetString(), nullptr, 10) >= 1) {
        const Json::Value got = m_bll.GetSaleBillAccountList(strSaleID);
        if (got.isArray())
            for (const Json::Value& g : got)
                for (int i = 0; i < m_list.GetItemCount(); ++i)
                    if (m_list.GetItemText(i, 1) == FromJson(g["AccName"]))
                        m_list.SetItemText(i, 2, Money(Num(FromJson(g["RecAmount"]))));
    }
    UpdateTotal();
}

void CCustAccountEditDlg::UpdateTotal()
{
    double sum = 0;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        const CString t = m_list.GetItemText(i, 2);
        if (!t.IsEmpty()) sum += Num(t);
    }
    m_strTotal = CUtil::GetFormatString(sum, 2, 0);
    if (m_hWnd) InvalidateRect(HeaderRect(), FALSE);
}

std::vector<std::vector<CString>> CCustAccountEditDlg::GetAccountRows() const
{
    std::vector<std::vector<CString>> out;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        if (!m_list.GetItemText(i, 1).IsEmpty())
            out.push_back({m_list.GetItemText(i, 1), m_list.GetItemText(i, 2), m_list.GetItemText(i, 3)});
    return out;
}

CString CCustAccountEditDlg::GetSummaryText() const
{
    CString out;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        const CString amount = m_list.GetItemText(i, 2);
        if (amount.IsEmpty() || Num(amount) == 0) continue;
        CString part;
        part.Format(L"%s:%s ", m_list.GetItemText(i, 1).GetString(), amount.GetString());
        out += part;
    }
    return out;
}

BOOL CCustAccountEditDlg::CheckReceiveAmount(double dReceived)
{
    if (m_list.GetItemCount() == 0) return FALSE;
    int used = 0, usedRow = -1;
    double sum = 0;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        const CString t = m_list.GetItemText(i, 2);
        if (t.IsEmpty() || Num(t) == 0) continue;
        ++used;
        usedRow = i;
        sum += Num(t);
    }
    if (used > 1) return SameCents(sum, dReceived) ? TRUE : FALSE;
    if (!SameCents(sum, dReceived)) {
        m_list.SetItemText(usedRow >= 0 ? usedRow : 0, 2, Money(dReceived));
        UpdateTotal();
    }
    return TRUE;
}

void CCustAccountEditDlg::ShowSplitter()
{
    ShowWindow(SW_SHOW);
    if (m_list.GetItemCount() > 0) OnCellClick(0, 2);
}

LRESULT CCustAccountEditDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    OnCellClick(static_cast<int>(wParam), static_cast<int>(lParam));
    return 1;
}

void CCustAccountEditDlg::OnCellClick(int nRow, int nCol)
{
    if (nCol != 2 || nRow < 0 || nRow >= m_list.GetItemCount() || m_list.GetItemText(nRow, 1).IsEmpty()) {
        m_nEditRow = -1;
        m_amount.ShowWindow(SW_HIDE);
        return;
    }
    m_nEditRow = -1; // no write-back while the text is put in
    m_amount.SetWindowTextW(m_list.GetItemText(nRow, 2));
    m_nEditRow = nRow;
    CRect cell;
    m_list.GetSubItemRect(nRow, 2, LVIR_BOUNDS, cell);
    m_list.ClientToScreen(&cell);
    ScreenToClient(&cell);
    ::SetWindowPos(m_amount.m_hWnd, HWND_TOP, cell.left + 1, cell.top + 1, std::max(0, cell.Width() - 2), 26,
                   SWP_SHOWWINDOW);
    m_amount.SetFocus();
    m_amount.SetSel(0, -1);
}

void CCustAccountEditDlg::OnAmountChanged()
{
    if (m_nEditRow < 0 || m_nEditRow >= m_list.GetItemCount()) return;
    const CString text = m_amount.GetWindowStr();
    m_list.SetItemText(m_nEditRow, 2, text.IsEmpty() ? CString(L"0.00") : Money(Num(text)));
    UpdateTotal();
}

LRESULT CCustAccountEditDlg::OnAmountLeft(WPARAM, LPARAM) { return 1; }

BOOL CCustAccountEditDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        OnConfirm();
        return TRUE;
    }
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        OnCancelSplit();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CCustAccountEditDlg::OnConfirm()
{
    if (HWND main = CUtil::GetVelMainDlgHwnd()) ::SendMessage(main, MSG_USAGE, reinterpret_cast<WPARAM>(L"010313"), 0);
    if (!SameCents(Num(m_strTotal), Num(m_strAmount))) {
        ShowToolTips(L"账户收款金额不等于单据收款金额！", this, 96, 0, 0, 1000, 380, 32);
        return;
    }
    const CString summary = GetSummaryText();
    if (m_pSaleBillWnd && m_pSaleBillWnd->m_hWnd)
        m_pSaleBillWnd->SendMessage(MSG_SUMMARY, reinterpret_cast<WPARAM>(summary.GetString()), 0);
    m_amount.ShowWindow(SW_HIDE);
    ShowWindow(SW_HIDE);
}

void CCustAccountEditDlg::OnCancelSplit()
{
    if (!SameCents(Num(m_strTotal), Num(m_strAmount))) {
        const CString def = m_bll.GetDefaultAccountName();
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            m_list.SetItemText(i, 2, m_list.GetItemText(i, 1) == def ? m_strAmount : CString(L"0.00"));
        UpdateTotal();
    }
    m_nEditRow = -1;
    m_amount.ShowWindow(SW_HIDE);
    ShowWindow(SW_HIDE);
}

void CCustAccountEditDlg::OnNewAccount()
{
    if (HWND main = CUtil::GetVelMainDlgHwnd())
        ::SendMessage(main, MSG_OPEN_FUNC, 500, reinterpret_cast<LPARAM>(L"FXJZH01"));
    ShowWindow(SW_HIDE);
}
