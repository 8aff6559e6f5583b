/*
 * Spreads the amount of a bill over accounts, one list row per account. FillAccountRows loads the
 * rows and the bill amount; a click on an amount cell lays the single edit box over it, and each
 * change there is written back to the list and summed again for the footer. The list's texts are
 * the only store of the split: the total, the check, the summary and the exported rows are all
 * read from them. m_nEditRow ties the edit box to its row and is -1 when changes must not be
 * written back.
 */
#include "AccountSplitDlg.h"

#include "VelControlApi.h"
#include "VelSubClassWnd.h"

#include <algorithm>
#include <cmath>

CAccountSplitDlg::CAccountSplitDlg(UINT nIDD, const Look& look) : CDialog(nIDD, nullptr), m_look(look)
{
    MapCommand(IDC_OK, &CAccountSplitDlg::ConfirmClicked);
    MapCommand(IDC_CANCEL, &CAccountSplitDlg::CancelClicked);
    MapCommand(IDC_NEWACC, &CAccountSplitDlg::NewAccountClicked);
    MapControl(EN_CHANGE, IDC_AMOUNT, &CAccountSplitDlg::OnAmountChanged);
    MapMessage(CVelListCtrl::MSG_CLICK, &CAccountSplitDlg::OnListClick);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CAccountSplitDlg::OnAmountLeft);
    MapMessage(CVelSubClassWnd::MSG_PAINT_TOP, &CAccountSplitDlg::OnPaintFooter);
}

CString CAccountSplitDlg::Money(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

CString CAccountSplitDlg::JsonText(const Json::Value& v)
{
    if (v.isNull()) return CString();
    if (v.isString()) return CString(v.asString().c_str());
    CString s;
    // A real number without a fraction counts as integral here: 1.0 becomes "1", while 1.5 becomes
    // "1.50". Ids and flags sent as numbers thus compare equal to their plain text.
    if (v.isIntegral()) s.Format(L"%lld", static_cast<long long>(v.asInt64()));
    else s = Money(v.asDouble());
    return s;
}

// Compares whole cents, because sums of doubles drift: 0.1 + 0.2 is not exactly 0.3, but both
// sides round to 30.
bool CAccountSplitDlg::SameCents(double a, double b) { return std::llround(a * 100) == std::llround(b * 100); }

void CAccountSplitDlg::ShowForEditing()
{
    ShowWindow(SW_SHOW);
    if (m_list.GetItemCount() > 0) OnCellClick(0, 2);
}

// Puts the dialog's bottom edge on the button's top edge: a button at 700 and a height of 340 give
// a top of 360. A dialog already on screen is only moved, so an edit in progress keeps its cell
// and selection.
void CAccountSplitDlg::ShowAbove(const CWnd& button)
{
    CRect btn, own;
    button.GetWindowRect(&btn);
    GetClientRect(&own);
    SetWindowPos(nullptr, btn.left, btn.top - own.Height(), own.Width(), own.Height(), SWP_NOCOPYBITS | SWP_NOZORDER);
    if (!IsWindowVisible()) ShowForEditing();
}

DialogTemplate CAccountSplitDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = m_look.caption;
    t.rect = CRect(0, 0, 380, 340);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD vis = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // Created without WS_VISIBLE, unlike the buttons: the box appears only once a cell is being
    // edited.
    t.items.push_back({L"EDIT", L"", IDC_AMOUNT, CRect(0, 0, 80, 26), WS_CHILD | ES_RIGHT | ES_AUTOHSCROLL});
    t.items.push_back({L"BUTTON", L"确定", IDC_OK, CRect(0, 0, 60, 23), vis});
    t.items.push_back({L"BUTTON", L"取消", IDC_CANCEL, CRect(0, 0, 60, 23), vis});
    t.items.push_back({L"BUTTON", L"新增账户", IDC_NEWACC, CRect(0, 0, 60, 23), vis});
    return t;
}

BOOL CAccountSplitDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_look.caption);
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
    m_list.InsertColumn(2, m_look.amountTitle, LVCFMT_RIGHT, 140);
    // The zero-width column carries the account id with its row, where AccountRows reads it back.
    m_list.InsertColumn(3, L"ACCID", LVCFMT_LEFT, 0);
    CRect rc;
    GetClientRect(&rc);
    // Runs the layout by hand, now that the list and the buttons exist; any earlier size message
    // was passed over in OnSize.
    OnSize(0, rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return FALSE;
}

void CAccountSplitDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitDialog has created the list, and there is nothing to
    // lay out then.
    if (!m_list.m_hWnd) return;
    m_list.MoveWindow(1, 23, std::max(0, cx - 2), std::max(0, cy - 80 - 23));
    // For a client width of 380 this is 362, which gives columns of 57, 144 and 144 pixels. With a
    // height of 340 the list ends at 260, the footer spans 265 to 300 and the buttons start at
    // 307.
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

CRect CAccountSplitDlg::FooterRect() const
{
    CRect rc;
    GetClientRect(&rc);
    return CRect(rc.left, rc.bottom - 75, rc.right, rc.bottom - 40);
}

void CAccountSplitDlg::OnPaint()
{
    CPaintDC dc(this);
    PaintFooter(dc);
}

// The frame calls this after its own decorations, with its device context in wParam. Together with
// OnPaint it keeps the footer visible whichever of the two does the painting.
LRESULT CAccountSplitDlg::OnPaintFooter(WPARAM wParam, LPARAM)
{
    if (wParam) PaintFooter(*CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    return 1;
}

void CAccountSplitDlg::PaintFooter(CDC& dc)
{
    CRect rc;
    GetClientRect(&rc);
    const CRect foot = FooterRect();
    dc.FillSolidRect(&foot, RGB(247, 249, 252));
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    const int width = rc.Width() - 16;
    const COLORREF green = RGB(30, 131, 53);
    const struct {
        const wchar_t* label;
        CString value;
        COLORREF color;
    } rows[] = {{L"单据金额：", m_strAmount, green}, {L"账户合计：", m_strTotal, TotalDiffers() ? RGB(201, 93, 55) : green}};
    // Two rows of 17 pixels fit the footer's 35. Changing the row height or adding a row means
    // changing FooterRect and the list height in OnSize as well.
    int y = foot.top;
    for (const auto& r : rows) {
        dc.SetTextColor(m_look.greenLeftLabels ? green : r.color);
        CRect label(foot.left + 10, y, foot.left + static_cast<int>(width * 0.56), y + 17);
        dc.DrawText(r.label, -1, &label, (m_look.greenLeftLabels ? DT_LEFT : DT_RIGHT) | DT_SINGLELINE | DT_VCENTER);
        dc.SetTextColor(r.color);
        CRect value(foot.left + static_cast<int>(width * 0.56), y, foot.left + static_cast<int>(width * 0.96), y + 17);
        dc.DrawText(r.value, -1, &value, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
        y += 17;
    }
    dc.SelectObject(old);
}

// Reloads the list for a bill. The total is not recomputed here, so UpdateTotal has to follow
// before the footer or TotalMatchesOrSay can reflect the new rows. When rows is not an array, the
// list stays empty but the bill amount is still taken over.
void CAccountSplitDlg::FillAccountRows(const Json::Value& rows, bool bNewBill, double dAmount)
{
    m_list.DeleteAllItems();
    m_nEditRow = -1;
    if (m_amount.m_hWnd) m_amount.ShowWindow(SW_HIDE);
    m_strAmount = Money(dAmount);
    if (!rows.isArray()) return;
    int n = 0;
    for (const Json::Value& r : rows) {
        CString no;
        no.Format(L"%d", n + 1);
        m_list.InsertItem(n, no);
        m_list.SetItemText(n, 1, JsonText(r["AccName"]));
        // Only a new bill is prefilled: the account marked "1" as default gets the whole amount
        // and the others 0.00. For an existing bill each row starts at 0.00.
        m_list.SetItemText(n, 2, bNewBill && JsonText(r["IsDefault"]) == L"1" ? Money(dAmount) : CString(L"0.00"));
        m_list.SetItemText(n, 3, JsonText(r["AccID"]));
        ++n;
    }
}

void CAccountSplitDlg::UpdateTotal()
{
    double sum = 0;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        const CString t = m_list.GetItemText(i, 2);
        if (!t.IsEmpty()) sum += AmountOf(t);
    }
    m_strTotal = TotalText(sum);
    if (m_hWnd) InvalidateRect(FooterRect(), FALSE);
}

// With bBlankUnnamed a row without a name yields three empty strings, so positions in the result
// match the list's rows; without it such rows are dropped and later ones move up.
std::vector<std::vector<CString>> CAccountSplitDlg::AccountRows(bool bBlankUnnamed) const
{
    std::vector<std::vector<CString>> out;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        if (!m_list.GetItemText(i, 1).IsEmpty())
            out.push_back({m_list.GetItemText(i, 1), m_list.GetItemText(i, 2), m_list.GetItemText(i, 3)});
        else if (bBlankUnnamed)
            out.push_back({CString(), CString(), CString()});
    }
    return out;
}

// Makes the split fit dAmount where that is unambiguous. For a bill of 100.00, rows of 60 and 30
// return FALSE unchanged, a single row of 80 is raised to 100.00, and with no amount entered the
// first row receives 100.00. An empty list returns FALSE.
BOOL CAccountSplitDlg::SettleSplit(double dAmount, bool bSkipUnnamed)
{
    if (m_list.GetItemCount() == 0) return FALSE;
    int used = 0, usedRow = -1;
    double sum = 0;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        const CString t = m_list.GetItemText(i, 2);
        if ((bSkipUnnamed && m_list.GetItemText(i, 1).IsEmpty()) || t.IsEmpty() || AmountOf(t) == 0) continue;
        ++used;
        usedRow = i;
        sum += AmountOf(t);
    }
    if (used > 1) return SameCents(sum, dAmount) ? TRUE : FALSE;
    if (!SameCents(sum, dAmount)) {
        m_list.SetItemText(usedRow >= 0 ? usedRow : 0, 2, Money(dAmount));
        UpdateTotal();
    }
    return TRUE;
}

// Joins the non-zero rows as name, colon, amount and a space, for example "A:60.00 B:40.00 ", with
// the space also after the last one.
CString CAccountSplitDlg::SummaryText() const
{
    CString out;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        const CString amount = m_list.GetItemText(i, 2);
        if (amount.IsEmpty() || AmountOf(amount) == 0) continue;
        CString part;
        part.Format(L"%s:%s ", m_list.GetItemText(i, 1).GetString(), amount.GetString());
        out += part;
    }
    return out;
}

void CAccountSplitDlg::SendSummary(CWnd* pTo) const
{
    const CString summary = SummaryText();
    // The pointer refers to the local string, so the message must be sent, not posted, and a
    // receiver that needs the text later has to copy it.
    if (pTo && pTo->m_hWnd) pTo->SendMessage(MSG_SUMMARY, reinterpret_cast<WPARAM>(summary.GetString()), 0);
}

// Works on the two footer texts, not on the list, so it is only as current as the last
// UpdateTotal.
bool CAccountSplitDlg::TotalMatchesOrSay()
{
    if (SameCents(AmountOf(m_strTotal), AmountOf(m_strAmount))) return true;
    ShowToolTips(L"账户收款金额不等于单据收款金额！", this, 96, 0, 0, 1000, 380, 32);
    return false;
}

void CAccountSplitDlg::HideEditor()
{
    // The row is dropped before the box hides, so a notice set off by the loss of focus finds no
    // row to write to.
    m_nEditRow = -1;
    m_amount.ShowWindow(SW_HIDE);
}

LRESULT CAccountSplitDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    OnCellClick(static_cast<int>(wParam), static_cast<int>(lParam));
    return 1;
}

void CAccountSplitDlg::OnCellClick(int nRow, int nCol)
{
    // Only the amount column of a named row can be edited; a click anywhere else ends the editing.
    if (nCol != 2 || nRow < 0 || nRow >= m_list.GetItemCount() || m_list.GetItemText(nRow, 1).IsEmpty()) {
        HideEditor();
        return;
    }
    m_nEditRow = -1; // the cell is not written back while its own text goes in
    m_amount.SetWindowTextW(m_list.GetItemText(nRow, 2));
    m_nEditRow = nRow;
    // The box is a child of the dialog, not of the list, so the cell goes from list to screen to
    // dialog coordinates. HWND_TOP then lifts it above the list, its sibling.
    CRect cell;
    m_list.GetSubItemRect(nRow, 2, LVIR_BOUNDS, cell);
    m_list.ClientToScreen(&cell);
    ScreenToClient(&cell);
    ::SetWindowPos(m_amount.m_hWnd, HWND_TOP, cell.left + 1, cell.top + 1, std::max(0, cell.Width() - 2), 26,
                   SWP_SHOWWINDOW);
    m_amount.SetFocus();
    m_amount.SetSel(0, -1);
}

void CAccountSplitDlg::OnAmountChanged()
{
    if (m_nEditRow < 0 || m_nEditRow >= m_list.GetItemCount()) return;
    const CString text = m_amount.GetWindowStr();
    // The cell gets the normalised amount while the box keeps what was typed: "12.5" shows as
    // 12.50 in the list, and an emptied box counts as 0.00.
    m_list.SetItemText(m_nEditRow, 2, text.IsEmpty() ? CString(L"0.00") : Money(AmountOf(text)));
    UpdateTotal();
}

LRESULT CAccountSplitDlg::OnAmountLeft(WPARAM, LPARAM)
{
    OnAmountLeftEditor();
    return 1;
}

// Takes Enter and Escape before the focused control sees them, so Enter confirms even while the
// edit box or the cancel button has the focus.
BOOL CAccountSplitDlg::PreTranslateMessage(MSG* pMsg)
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
