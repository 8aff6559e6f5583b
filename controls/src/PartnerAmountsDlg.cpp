/*
 * Shows the entries that make up one partner's owed amount (m_nMode 0) or prepaid balance (any
 * other mode), with an initial amount that can be edited. LoadList is the centre: it takes rows
 * from ReadDetail, adds up their signed amounts, passes the sum to StoreRunning and gets the
 * displayed totals from AfterLoad. Changing the initial amount or the filter ends in another
 * LoadList, so the figures on screen come from a fresh read. OnInitDialog fills no rows itself.
 */
#include "PartnerAmountsDlg.h"

#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

#include <algorithm>

namespace {

// Two decimals at all times: 3 becomes "3.00" and 0 becomes "0.00".
CString AmountsMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

} // namespace

CPartnerAmountsDlg::CPartnerAmountsDlg(UINT nIDTemplate, const Texts& texts, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_texts(texts)
{
    MapCommand(IDC_MODIFY, &CPartnerAmountsDlg::OnModifyClicked);
    MapCommand(IDC_OWE_ONLY, &CPartnerAmountsDlg::OnShowOweOnlyClicked);
    MapCommand(IDC_EXPORT, &CPartnerAmountsDlg::OnExportCommand);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CPartnerAmountsDlg::OnListLinkClicked);
}

CPartnerAmountsDlg::~CPartnerAmountsDlg() = default;

DialogTemplate CPartnerAmountsDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 700, 480);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", m_texts.nameLabel, 2106, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"", IDC_NAME, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"", IDC_TOTAL_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"0.00", IDC_TOTAL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"", IDC_INIT_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"0.00", IDC_INIT_SHOW, CRect(0, 0, 10, 10), vis});
    // Created without WS_VISIBLE, because it shares its place with the IDC_INIT_SHOW text;
    // OnModifyClicked shows one and hides the other.
    t.items.push_back({L"EDIT", L"0.00", IDC_INIT_EDIT, CRect(0, 0, 10, 10), WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL,
                       WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"修改", IDC_MODIFY, CRect(0, 0, 10, 10), vis | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", m_texts.oweOnly, IDC_OWE_ONLY, CRect(0, 0, 10, 10), vis | BS_AUTOCHECKBOX});
    t.items.push_back({L"BUTTON", L"导出数据", IDC_EXPORT, CRect(0, 0, 10, 10), vis | BS_OWNERDRAW});
    return t;
}

BOOL CPartnerAmountsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The mode decides captions, sign rule and visible controls here once, so m_nMode has to be
    // set before the dialog opens.
    const bool owed = m_nMode == 0;
    SetWindowText(owed ? m_texts.owedCaption : m_texts.balanceCaption);
    m_nameLabel.SubclassDlgItem(2106, this);
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_totalLabel.SubclassDlgItem(IDC_TOTAL_LABEL, this);
    m_total.SubclassDlgItem(IDC_TOTAL, this);
    m_initLabel.SubclassDlgItem(IDC_INIT_LABEL, this);
    m_initShow.SubclassDlgItem(IDC_INIT_SHOW, this);
    m_initEdit.SubclassDlgItem(IDC_INIT_EDIT, this);
    m_btnModify.SubclassDlgItem(IDC_MODIFY, this);
    m_oweOnly.SubclassDlgItem(IDC_OWE_ONLY, this);
    m_btnExport.SubclassDlgItem(IDC_EXPORT, this);
    m_totalLabel.SetWindowTextW(owed ? CString(L"总欠款：") : CString(m_texts.balanceCaption) + L"：");
    m_initLabel.SetWindowTextW(owed ? L"初始欠款：" : L"初始余额：");
    m_name.SetWindowTextW(PartnerName());
    // A prepaid balance is never below zero; an owed amount may be.
    m_initEdit.SetPositiveNumber(owed ? 0 : 1);
    m_oweOnly.ShowWindow(owed ? SW_SHOW : SW_HIDE);
    m_btnExport.ShowWindow(owed ? SW_SHOW : SW_HIDE);
    // Restores the filter saved by OnShowOweOnlyClicked. "1" ticks the box; a missing entry counts
    // as "0", and text without digits also reads as 0.
    m_oweOnly.SetCheck(std::wcstol(CUtil::GetVelClientINIVal(m_texts.iniSection, L"INITSHOWOWEBILL", L"0"), nullptr, 10) != 0
                           ? 1
                           : 0);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    // The last two columns have width 0; the ID column keeps each entry's key out of sight. The
    // widths appear again in LayoutControls and must stay in the same order.
    const vel::controls::ListColumn cols[9] = {
        {L"行号", LVCFMT_CENTER, 0.08}, {L"日期", LVCFMT_LEFT, 0.12},  {L"单据编号", LVCFMT_LEFT, 0.2},
        {L"类型", LVCFMT_CENTER, 0.1},  {L"金额", LVCFMT_RIGHT, 0.2}, {L"备注", LVCFMT_LEFT, 0.21},
        {L"操作", LVCFMT_LEFT, 0.08},   {L"ID", LVCFMT_LEFT, 0},      {m_texts.extraColumn, LVCFMT_LEFT, 0},
    };
    vel::controls::InsertColumns(m_list, cols, 9);
    LayoutControls();
    return TRUE;
}

void CPartnerAmountsDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive while the dialog is being created, before OnInitDialog has made
    // the list, so the layout waits until the list exists.
    if (m_list.IsWindow()) LayoutControls();
}

void CPartnerAmountsDlg::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width();
    m_nameLabel.MoveWindow(12, 40, 90, 22);
    m_name.MoveWindow(102, 40, std::max(0, w - 114), 22);
    m_totalLabel.MoveWindow(12, 70, 90, 26);
    m_total.MoveWindow(102, 70, 110, 26);
    m_initLabel.MoveWindow(230, 70, 80, 26);
    m_initShow.MoveWindow(310, 70, 110, 26);
    m_initEdit.MoveWindow(310, 70, 110, 26);
    m_btnModify.MoveWindow(430, 68, 70, 30);
    // Mode 0 keeps 44 pixels free for the check box and export button. With a client height of 480
    // the list is 330 high and ends at 436, above the check box at 444; in the other mode it is
    // 364 high and ends at 470.
    const int bottom = m_nMode == 0 ? 44 : 10;
    m_list.MoveWindow(12, 106, w - 24, std::max(0, rc.Height() - 106 - bottom));
    if (m_nMode == 0) {
        m_oweOnly.MoveWindow(12, rc.Height() - 36, 200, 24);
        m_btnExport.MoveWindow(w - 112, rc.Height() - 38, 100, 30);
    }
    // A client width of 700 gives 660 to share out, so the date column gets 79.2, cut to 79.
    // Cutting off fractions keeps the sum within that width.
    const int lw = w - 24 - 16;
    static const double widths[9] = {0.08, 0.12, 0.2, 0.1, 0.2, 0.21, 0.08, 0, 0};
    for (int i = 0; i < 9; ++i) m_list.SetColumnWidth(i, static_cast<int>(lw * widths[i]));
}

// A control that does not exist gives an empty string.
CString CPartnerAmountsDlg::Text(UINT nID) const
{
    CString s;
    if (const CWnd* w = GetDlgItem(nID)) w->GetWindowText(s);
    return s;
}

void CPartnerAmountsDlg::Tip(const CString& text)
{
    m_strLastMessage = text;
    ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32);
}

// Rebuilds the list from the start and refreshes the three amounts. The running sum counts only if
// the whole detail was read, so that a partial sum never reaches StoreRunning.
void CPartnerAmountsDlg::LoadList()
{
    const bool owed = m_nMode == 0;
    m_list.DeleteAllItems();
    double running = 0;
    bool complete = false;
    const vel::controls::MoneyRowLayout at{1, 2, COL_TYPE, COL_AMOUNT, 5};
    try {
        // The check box counts in owed mode alone; in the other mode it is hidden and the filter
        // is off whatever its state.
        CppSQLite3Query q = ReadDetail(owed && m_oweOnly.GetCheck() != 0);
        for (; !q.eof(); q.nextRow()) {
            const vel::controls::MoneyRow r = owed ? vel::controls::AddOwedRow(m_list, at, q, q.getIntField(L"ID") == 0)
                                                   : vel::controls::AddBalanceRow(m_list, at, q);
            running += r.signedAmount;
            // Owed bills are deleted with their own documents, not here.
            if (!owed || r.type == L"还") m_list.SetLinkItemText(r.row, COL_LINK, L"删除", 1);
            // Keeps the entry's ID in the hidden column, so that a row number from a click can be
            // led back to its record.
            m_list.SetItemText(r.row, COL_ID, q.getStringField(L"ID", L""));
            FillRow(r, q);
        }
        // Reached only when the loop ran to the end; an exception jumps past it and leaves
        // complete false.
        complete = true;
    } catch (CppSQLite3Exception&) {
        // An unreadable detail shows what was read, and rewrites nothing.
    }
    if (complete) StoreRunning(running);
    else Tip(L"读取明细出错，余额未重新计算！");
    double initial = 0, total = 0;
    // Runs after a failed read as well, so the amounts on screen are set on both paths. Initial
    // and total start at 0 in case they are left untouched.
    AfterLoad(initial, total);
    m_total.SetWindowTextW(AmountsMoney(total));
    m_initEdit.SetWindowText(AmountsMoney(initial));
    m_initShow.SetWindowTextW(AmountsMoney(initial));
}

// One button both starts and ends editing, and its caption is the state: "修改" opens the edit box,
// any other caption saves. Renaming the button in the template without changing the comparison
// here would break the first click.
void CPartnerAmountsDlg::OnModifyClicked()
{
    // Checked before anything is switched, so a refused click leaves the dialog as it was.
    if (CUtil::GetMemoryValue(L"_ISCLIENT") == L"1") {
        Tip(L"分机不允许修改期初数据！");
        return;
    }
    CString caption;
    m_btnModify.GetWindowText(caption);
    if (caption == L"修改") {
        m_btnModify.SetWindowTextW(L"保存");
        m_initEdit.ShowWindow(SW_SHOW);
        m_initShow.ShowWindow(SW_HIDE);
        m_initEdit.SetFocus();
        return;
    }
    // Text without a number is read as 0. A failed save also leaves editing, and the LoadList
    // below then replaces the typed value with the one from AfterLoad.
    if (!SaveInitial(std::wcstod(m_initEdit.GetWindowStr(), nullptr))) Tip(L"保存失败！");
    m_initEdit.ShowWindow(SW_HIDE);
    m_initShow.ShowWindow(SW_SHOW);
    m_btnModify.SetWindowTextW(L"修改");
    LoadList();
}

LRESULT CPartnerAmountsDlg::OnListLinkClicked(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    // Ignores clicks outside the link column and row numbers the list does not have, before any
    // cell is read.
    if (static_cast<int>(lParam) != COL_LINK || row < 0 || row >= m_list.GetItemCount()) return 0;
    // Repeats the rule LoadList uses for showing the link, so that an owed bill's row cannot reach
    // OnDeleteLink.
    if (m_nMode == 0 && m_list.GetItemText(row, COL_TYPE) != L"还") return 0;
    OnDeleteLink(row);
    return 0;
}

// Saves the filter under the key OnInitDialog reads, then reloads, because the filter is applied
// when the detail is read and not to rows already shown.
void CPartnerAmountsDlg::OnShowOweOnlyClicked()
{
    CString v;
    v.Format(L"%d", m_oweOnly.GetCheck() ? 1 : 0);
    CUtil::SetVelClientINIVal(m_texts.iniSection, L"INITSHOWOWEBILL", v);
    LoadList();
}
