#include "VelAccountEditDlg.h"

#include "CustomerBLL.h"
#include "SupplierBll.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

#include <algorithm>
#include <cmath>

namespace {

double AeNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

CString AeMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

CString AeText(const Json::Value& v)
{
    if (v.isNull()) return CString();
    if (v.isString()) return CString(v.asString().c_str());
    CString s;
    if (v.isIntegral()) s.Format(L"%lld", static_cast<long long>(v.asInt64()));
    else s = AeMoney(v.asDouble());
    return s;
}

// Money compares in whole cents: sums of two-decimal texts do not add up
// exactly in floating point.
bool AeSameCents(double a, double b) { return std::llround(a * 100) == std::llround(b * 100); }

} // namespace

CVelAccountEditDlg::CVelAccountEditDlg(CWnd* pMainWnd) : CDialog(IDD, nullptr), m_pMainWnd(pMainWnd)
{
    MapCommand(IDC_OK, &CVelAccountEditDlg::OnConfirm);
    MapCommand(IDC_CANCEL, &CVelAccountEditDlg::OnCancelSplit);
    MapCommand(IDC_NEWACC, &CVelAccountEditDlg::OnNewAccount);
    MapControl(EN_CHANGE, IDC_AMOUNT, &CVelAccountEditDlg::OnAmountChanged);
    MapMessage(CVelListCtrl::MSG_CLICK, &CVelAccountEditDlg::OnListClick);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CVelAccountEditDlg::OnAmountLeft);
    MapMessage(CVelSubClassWnd::MSG_PAINT_TOP, &CVelAccountEditDlg::OnPaintFooter);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CVelAccountEditDlg::OnFrameClose);
}

DialogTemplate CVelAccountEditDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"多账户付款";
    t.rect = CRect(0, 0, 380, 340);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD vis = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    t.items.push_back({L"EDIT", L"", IDC_AMOUNT, CRect(0, 0, 80, 26), WS_CHILD | ES_RIGHT | ES_AUTOHSCROLL});
    t.items.push_back({L"BUTTON", L"确定", IDC_OK, CRect(0, 0, 60, 23), vis});
    t.items.push_back({L"BUTTON", L"取消", IDC_CANCEL, CRect(0, 0, 60, 23), vis});
    t.items.push_back({L"BUTTON", L"新增账户", IDC_NEWACC, CRect(0, 0, 60, 23), vis});
    return t;
}

BOOL CVelAccountEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"多账户付款");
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
    m_list.InsertColumn(2, L"付款金额", LVCFMT_RIGHT, 140);
    m_list.InsertColumn(3, L"ACCID", LVCFMT_LEFT, 0);
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return FALSE;
}

void CVelAccountEditDlg::OnSize(UINT nType, int cx, int cy)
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

CRect CVelAccountEditDlg::FooterRect() const
{
    CRect rc;
    GetClientRect(&rc);
    return CRect(rc.left, rc.bottom - 75, rc.right, rc.bottom - 40);
}

void CVelAccountEditDlg::OnPaint()
{
    CPaintDC dc(this);
    PaintFooter(dc);
}

LRESULT CVelAccountEditDlg::OnPaintFooter(WPARAM wParam, LPARAM)
{
    if (wParam) PaintFooter(*CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    return 1;
}

void CVelAccountEditDlg::PaintFooter(CDC& dc)
{
    CRect rc;
    GetClientRect(&rc);
    const CRect foot = FooterRect();
    dc.FillSolidRect(&foot, RGB(247, 249, 252));
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    const int width = rc.Width() - 16;
    const COLORREF green = RGB(30, 131, 53);
    const bool differ = m_strTotal != m_strAmount;
    const struct {
        const wchar_t* label;
        CString value;
        COLORREF color;
    } rows[] = {{L"单据金额：", m_strAmount, green}, {L"账户合计：", m_strTotal, differ ? RGB(201, 93, 55) : green}};
    int y = foot.top;
    for (const auto& r : rows) {
        dc.SetTextColor(green);
        CRect label(foot.left + 10, y, foot.left + static_cast<int>(width * 0.56), y + 17);
        dc.DrawText(r.label, -1, &label, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        dc.SetTextColor(r.color);
        CRect value(foot.left + static_cast<int>(width * 0.56), y, foot.left + static_cast<int>(width * 0.96), y + 17);
        dc.DrawText(r.value, -1, &value, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
        y += 17;
    }
    dc.SelectObject(old);
}

void CVelAccountEditDlg::LoadAccounts(const CString& strBillID, double dAmount)
{
    m_list.DeleteAllItems();
    m_nEditRow = -1;
    if (m_amount.m_hWnd) m_amount.ShowWindow(SW_HIDE);
    m_strAmount = AeMoney(dAmount);
    // One currency's accounts: 人民币 unless the shop keeps several.
    const CString currency =
        CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") != L"1" ? CString(L"人民币") : m_strCurName;
    const bool newBill = strBillID.IsEmpty() || strBillID == L"0";
    CCustomerBLL accounts;
    const Json::Value rows = accounts.GetAccountList(currency);
    int n = 0;
    if (rows.isArray())
        for (const Json::Value& r : rows) {
            CString no;
            no.Format(L"%d", n + 1);
            m_list.InsertItem(n, no);
            m_list.SetItemText(n, 1, AeText(r["AccName"]));
            m_list.SetItemText(n, 2, newBill && AeText(r["IsDefault"]) == L"1" ? AeMoney(dAmount) : CString(L"0.00"));
            m_list.SetItemText(n, 3, AeText(r["AccID"]));
            ++n;
        }
    if (std::wcstol(strBillID.GetString(), nullptr, 10) > 0) {
        CSupplierBll bll;
        const Json::Value paid = bll.GetPurBillAccounts(strBillID);
        if (paid.isArray())
            for (int i = 0; i < m_list.GetItemCount(); ++i)
                for (const Json::Value& p : paid)
                    if (m_list.GetItemText(i, 1) == AeText(p["AccName"])) {
                        m_list.SetItemText(i, 2, AeMoney(AeNum(AeText(p["RecAmount"]))));
                        break;
                    }
    }
    UpdateTotal();
}

void CVelAccountEditDlg::UpdateTotal()
{
    double sum = 0;
    for (int i = 0; i < m_list.GetItemCount(); ++i) sum += AeNum(m_list.GetItemText(i, 2));
    m_strTotal = AeMoney(sum);
    if (m_hWnd) InvalidateRect(FooterRect(), FALSE);
}

std::vector<std::vector<CString>> CVelAccountEditDlg::GetAccountRows() const
{
    std::vector<std::vector<CString>> out;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        if (m_list.GetItemText(i, 1).IsEmpty()) out.push_back({CString(), CString(), CString()});
        else out.push_back({m_list.GetItemText(i, 1), m_list.GetItemText(i, 2), m_list.GetItemText(i, 3)});
    }
    return out;
}

CString CVelAccountEditDlg::GetAccountAmountText() const
{
    CString out;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        const CString amount = m_list.GetItemText(i, 2);
        if (amount.IsEmpty() || AeNum(amount) == 0) continue;
        CString part;
        part.Format(L"%s:%s ", m_list.GetItemText(i, 1).GetString(), amount.GetString());
        out += part;
    }
    return out;
}

BOOL CVelAccountEditDlg::CheckAmountSum(double dPaid)
{
    if (m_list.GetItemCount() == 0) return FALSE;
    int used = 0, usedRow = -1;
    double sum = 0;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        const CString t = m_list.GetItemText(i, 2);
        if (m_list.GetItemText(i, 1).IsEmpty() || t.IsEmpty() || AeNum(t) == 0) continue;
        ++used;
        usedRow = i;
        sum += AeNum(t);
    }
    if (used > 1) return AeSameCents(sum, dPaid) ? TRUE : FALSE;
    if (!AeSameCents(sum, dPaid)) {
        m_list.SetItemText(usedRow >= 0 ? usedRow : 0, 2, AeMoney(dPaid));
        UpdateTotal();
    }
    return TRUE;
}

void CVelAccountEditDlg::ShowSplit()
{
    ShowWindow(SW_SHOW);
    if (m_list.GetItemCount() > 0) OnCellClick(0, 2);
}

LRESULT CVelAccountEditDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    OnCellClick(static_cast<int>(wParam), static_cast<int>(lParam));
    return 1;
}

void CVelAccountEditDlg::OnCellClick(int nRow, int nCol)
{
    if (nCol != 2 || nRow < 0 || nRow >= m_list.GetItemCount() || m_list.GetItemText(nRow, 1).IsEmpty()) {
        m_nEditRow = -1;
        m_amount.ShowWindow(SW_HIDE);
        return;
    }
    m_nEditRow = -1; // the cell is not written back while its own text goes in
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

void CVelAccountEditDlg::OnAmountChanged()
{
    if (m_nEditRow < 0 || m_nEditRow >= m_list.GetItemCount()) return;
    const CString text = m_amount.GetWindowStr();
    m_list.SetItemText(m_nEditRow, 2, text.IsEmpty() ? CString(L"0.00") : AeMoney(AeNum(text)));
    UpdateTotal();
}

LRESULT CVelAccountEditDlg::OnAmountLeft(WPARAM, LPARAM)
{
    m_nEditRow = -1;
    m_amount.ShowWindow(SW_HIDE);
    return 1;
}

BOOL CVelAccountEditDlg::PreTranslateMessage(MSG* pMsg)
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

void CVelAccountEditDlg::OnConfirm()
{
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(MSG_USAGE, reinterpret_cast<WPARAM>(L"020314"), 0);
    if (!AeSameCents(AeNum(m_strTotal), AeNum(m_strAmount))) {
        ShowToolTips(L"账户收款金额不等于单据收款金额！", this, 96, 0, 0, 1000, 380, 32);
        return;
    }
    const CString summary = GetAccountAmountText();
    if (m_pResultWnd && m_pResultWnd->m_hWnd)
        m_pResultWnd->SendMessage(MSG_SUMMARY, reinterpret_cast<WPARAM>(summary.GetString()), 0);
    m_nEditRow = -1;
    m_amount.ShowWindow(SW_HIDE);
    ShowWindow(SW_HIDE);
}

void CVelAccountEditDlg::OnCancelSplit()
{
    if (!AeSameCents(AeNum(m_strTotal), AeNum(m_strAmount))) {
        CSupplierBll bll;
        const CString def = bll.GetSupplierAccount(L"");
        int defRow = 0;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            if (m_list.GetItemText(i, 1) == def) defRow = i;
        for (int i = 0; i < m_list.GetItemCount(); ++i) m_list.SetItemText(i, 2, i == defRow ? m_strAmount : CString(L"0.00"));
        UpdateTotal();
        // The owner shows the summary of the split it will save: a summary
        // confirmed earlier no longer describes the reset one.
        const CString summary = GetAccountAmountText();
        if (m_pResultWnd && m_pResultWnd->m_hWnd)
            m_pResultWnd->SendMessage(MSG_SUMMARY, reinterpret_cast<WPARAM>(summary.GetString()), 0);
    }
    m_nEditRow = -1;
    m_amount.ShowWindow(SW_HIDE);
    ShowWindow(SW_HIDE);
}

// The frame's close button is 取消; the frame must not end this pop-up,
// which lives as long as its bill editor.
LRESULT CVelAccountEditDlg::OnFrameClose(WPARAM, LPARAM)
{
    OnCancelSplit();
    ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, 1);
    return 1;
}

void CVelAccountEditDlg::OnNewAccount()
{
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(MSG_OPEN_FUNC, 500, reinterpret_cast<LPARAM>(L"FXJZH01"));
    ShowWindow(SW_HIDE);
}
