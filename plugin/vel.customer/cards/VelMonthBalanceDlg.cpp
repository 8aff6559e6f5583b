/*
 * Lists the sale-bill locks, adds and removes them, and shows and prints the amounts kept for one
 * lock. FillLockList reads the locks into the list, keeps the date of the last row in m_latest and
 * limits the date picker by it; OnLock and the unlock link change the database in a transaction
 * and then call it again. The two ID columns have no width but carry the keys: one goes to the
 * delete call, the other to the summary dialog. That dialog needs its key through SetBalID before
 * DoModal, because it reads its rows while it is being initialised.
 */
#include "VelMonthBalanceDlg.h"

#include "CardCommon.h"
#include "CustPluginDlg.h"
#include "DBAdapter.h"
#include "PrintDBAdapter.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelSubClassWnd.h"

using namespace vel::cards;

namespace {

struct Col {
    const wchar_t* title;
    int fmt;
    int percent;
};
// The order must match the COL_ constants of the class, since rows are filled and clicks are told
// apart by these indexes. The percentages add up to 99; the two key columns get 0 and so stay
// hidden.
const Col kLockCols[8] = {{L"行号", LVCFMT_CENTER, 8}, {L"锁定日期", LVCFMT_LEFT, 20}, {L"备注", LVCFMT_LEFT, 25},
                          {L"现金", LVCFMT_RIGHT, 16},  {L"其他", LVCFMT_RIGHT, 16},    {L"操作", LVCFMT_CENTER, 14},
                          {L"ID", LVCFMT_LEFT, 0},      {L"ID2", LVCFMT_LEFT, 0}};
const Col kAmtCols[5] = {{L"行号", LVCFMT_CENTER, 8}, {L"收款人", LVCFMT_LEFT, 15}, {L"现金", LVCFMT_RIGHT, 18},
                         {L"其他", LVCFMT_RIGHT, 18}, {L"备注", LVCFMT_LEFT, 40}};
// Caption i belongs to entry i of the values array in FillAmountList, so the two orders must
// change together.
const wchar_t* const kAmtCaptions[6] = {L"总销售额:", L"本次销售:", L"总欠款:", L"本次欠款:", L"现金收款:", L"其他收款:"};

// The columns start with width 0, so SizeColumns has to run afterwards or they stay invisible.
void MakeColumns(CVelListCtrl& list, const Col* cols, int n)
{
    list.SetHeaderShow(1, 24);
    list.SetItemHeight(24);
    for (int i = 0; i < n; ++i) list.InsertColumn(i, cols[i].title, cols[i].fmt, 0);
}

// Holds back 16 pixels and shares the rest by percentage, rounded down. A list 692 pixels wide
// gives the 20 percent date column 676 * 20 / 100 = 135 pixels.
void SizeColumns(CVelListCtrl& list, const Col* cols, int n, int width)
{
    for (int i = 0; i < n; ++i) list.SetColumnWidth(i, (width - 16) * cols[i].percent / 100);
}

CString VelMonthBalanceDlgMoney(double v) { return CUtil::GetFormatString(v, 2); }

} // namespace

// ---- the lock list ----

CVelMonthBalanceDlg::CVelMonthBalanceDlg(CWnd* pParent) : CDialog(IDD, pParent), m_pParentWnd(pParent)
{
    MapCommand(IDC_LOCK, &CVelMonthBalanceDlg::OnLock);
    // The money and unlock cells are written as link text, and their clicks arrive here as a row
    // and a column.
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CVelMonthBalanceDlg::OnListLink);
}

DialogTemplate CVelMonthBalanceDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 720, 460);
    t.inPixels = true;
    AddCtl(t, L"STATIC", L"请选择锁定日期：（锁定后该日期之前的单据将不能修改、删除或新增）", 2100);
    AddCtl(t, L"STATIC", L"日期", 2131);
    AddCtl(t, L"SysDateTimePick32", L"", IDC_DATE, WS_TABSTOP);
    AddCtl(t, L"STATIC", L"备注", 2029);
    AddCtl(t, L"EDIT", L"", IDC_REMARK, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"BUTTON", L"锁定", IDC_LOCK, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CVelMonthBalanceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"销售单锁定");
    m_note.SubclassDlgItem(2100, this);
    m_dateLabel.SubclassDlgItem(2131, this);
    m_remarkLabel.SubclassDlgItem(2029, this);
    m_date.SubclassDlgItem(IDC_DATE, this);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_lock.SubclassDlgItem(IDC_LOCK, this);
    m_lock.SetRedBtn(1);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    MakeColumns(m_list, kLockCols, 8);
    LayoutControls();
    FillLockList();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CVelMonthBalanceDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // OnInitDialog creates the list last, so its handle shows that the other controls are attached
    // too. A size message that comes earlier is dropped, and the LayoutControls call there makes
    // up for it.
    if (m_list.GetSafeHwnd()) LayoutControls();
}

void CVelMonthBalanceDlg::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    m_note.MoveWindow(14, 40, rc.Width() - 28, 20);
    m_dateLabel.MoveWindow(14, 72, 30, 20);
    m_date.MoveWindow(46, 68, 170, 26);
    m_remarkLabel.MoveWindow(230, 72, 30, 20);
    // The remark box takes the width the fixed parts leave: in a client area of 720 it is 348 wide
    // and ends at 610, 14 pixels before the lock button at 624.
    m_remark.MoveWindow(262, 68, rc.Width() - 262 - 110, 26);
    m_lock.MoveWindow(rc.Width() - 96, 67, 82, 28);
    m_list.MoveWindow(14, 106, rc.Width() - 28, std::max(0, rc.Height() - 120));
    SizeColumns(m_list, kLockCols, 8, rc.Width() - 28);
}

// Rebuilds the list and the picker's range from the database. A database error ends the reading
// without a message, and the range is still set from the last date that was read.
void CVelMonthBalanceDlg::FillLockList()
{
    // Without any lock this stays at the present moment; otherwise the date of the last row
    // replaces it below.
    m_latest = COleDateTime::GetCurrentTime();
    CString last;
    try {
        CppSQLite3Query q = m_bll.GetLastMonthBalance(FALSE, 1);
        m_list.DeleteAllItems();
        m_date.SetTime(COleDateTime::GetCurrentTime());
        m_date.SetFormat(L"yyyy-MM-dd HH:mm:ss");
        for (int row = 0; !q.eof(); q.nextRow(), ++row) {
            CString no;
            no.Format(L"%d", row + 1);
            m_list.InsertItem(row, no);
            // Overwritten on each row, so the last row's date is left after the loop. This relies
            // on the query returning the locks in ascending date order.
            last = q.getStringField(L"BalDate", L"");
            m_list.SetItemText(row, COL_DATE, last);
            m_list.SetItemText(row, 2, q.getStringField(L"Remark", L""));
            m_list.SetLinkItemText(row, COL_CASH, VelMonthBalanceDlgMoney(q.getFloatField(L"Amount1", 0)), 1);
            m_list.SetLinkItemText(row, COL_OTHER, VelMonthBalanceDlgMoney(q.getFloatField(L"Amount2", 0)), 1);
            m_list.SetLinkItemText(row, COL_UNLOCK, L"解除锁定", 1);
            m_list.SetItemText(row, COL_ID, q.getStringField(L"ID", L""));
            m_list.SetItemText(row, COL_BALID, q.getStringField(L"BalID", L""));
        }
    } catch (CppSQLite3Exception&) {
    }
    // A new lock can only come after the latest one.
    if (!last.IsEmpty()) m_latest = ParseDate(last);
    // With no lock the picker opens from 1970-01-01. With locks of 31 January and 28 February it
    // opens from the February one.
    COleDateTime from = last.IsEmpty() ? COleDateTime(1970, 1, 1, 0, 0, 0) : m_latest;
    const COleDateTime to(2100, 12, 31, 23, 59, 59);
    m_date.SetRange(&from, &to);
}

void CVelMonthBalanceDlg::OnLock()
{
    COleDateTime moment;
    m_date.GetTime(moment);
    const CString date = CUtil::COleDateTime2CString(moment, 1);
    const CString remark = m_remark.GetWindowStr();
    // Both steps share one transaction. When SaveMonthBalance refuses, the lambda returns false
    // before MakeMonthBal runs, and the user is told that the period is already locked.
    const bool ok = InTransaction([&] {
        if (!m_bll.SaveMonthBalance(date, remark)) return false;
        // The third argument is 0 for a new lock and 1 when OnListLink removes one.
        CVelDataCommon::MakeMonthBal(1, date, 0, CString());
        return true;
    });
    if (!ok) {
        Tip(this, L"该期间已锁定！");
        return;
    }
    Tip(this, L"设置锁定成功！");
    FillLockList();
}

void CVelMonthBalanceDlg::RunSummary(const CString& balID)
{
    CVelMonthBalAmt dlg(this);
    dlg.SetBalID(balID);
    dlg.DoModal();
}

// wParam is the row and lParam the column. The money columns open the summary; the unlock column
// goes through the privilege check, the question for an older lock and the transaction. A click in
// another column does nothing.
LRESULT CVelMonthBalanceDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    if (col == COL_CASH || col == COL_OTHER) {
        RunSummary(m_list.GetItemText(row, COL_BALID));
        return 0;
    }
    if (col != COL_UNLOCK) return 0;
    // With a parent of another kind the cast gives null and the host command is skipped; the
    // privilege check below applies either way.
    if (m_pParentWnd) {
        if (auto* item = dynamic_cast<CCustPluginDlg*>(m_pParentWnd)) item->HostCommand(106, CCustPluginDlg::Arg(CString(L"010411")));
    }
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"010411")) {
        Tip(this, L"您没有权限，请联系管理员！");
        return 0;
    }
    const CString date = m_list.GetItemText(row, COL_DATE);
    // With locks of 31 January, 28 February and 31 March, choosing February asks first, because
    // the March lock would go too. Choosing March is not before m_latest and goes straight on. An
    // answer other than 1 leaves the locks as they are.
    if (ParseDate(date) < m_latest &&
        ShowMessageBox(L"你解除锁定的日期不是最后一次锁定日期，如果你继续解除锁定，该日期之后的锁定也将解除，是否继续", 32, 4,
                       this) != 1)
        return 0;
    // The lock rows, the summaries and the packet go together.
    const CString id = m_list.GetItemText(row, COL_ID);
    const bool ok = InTransaction([&] {
        if (!m_bll.DeleteMonthBalance(id)) return false;
        CVelDataCommon::MakeMonthBal(1, date, 1, CString());
        return true;
    });
    if (!ok) {
        Tip(this, L"解除锁定失败！");
        return 0;
    }
    Tip(this, L"解除锁定成功！");
    FillLockList();
    return 0;
}

// ---- the summary of one lock ----

CVelMonthBalAmt::CVelMonthBalAmt(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_PRINT, &CVelMonthBalAmt::OnPrint);
}

DialogTemplate CVelMonthBalAmt::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 620, 420);
    t.inPixels = true;
    // Captions take the IDs 4230 to 4235 and values 4244 to 4249 in the same order; OnInitDialog
    // attaches them by the same sums.
    for (int i = 0; i < 6; ++i) {
        AddCtl(t, L"STATIC", kAmtCaptions[i], 4230 + i);
        // The two totals of all bills are kept but not shown.
        t.items.push_back({L"STATIC", L"0.00", static_cast<UINT>(IDC_FIRST_VALUE + i), CRect(0, 0, 10, 10),
                           static_cast<DWORD>(WS_CHILD | ((i == 0 || i == 2) ? 0 : WS_VISIBLE)), 0});
    }
    AddCtl(t, L"BUTTON", L"打印(&P)", IDC_PRINT, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CVelMonthBalAmt::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"锁定结算信息");
    for (int i = 0; i < 6; ++i) {
        m_captions[i].SubclassDlgItem(4230 + i, this);
        m_values[i].SubclassDlgItem(IDC_FIRST_VALUE + i, this);
    }
    m_print.SubclassDlgItem(IDC_PRINT, this);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    MakeColumns(m_list, kAmtCols, 5);
    CRect rc;
    GetClientRect(&rc);
    // Size messages that came before the list existed were ignored, so the layout is run once by
    // hand.
    OnSize(0, rc.Width(), rc.Height());
    FillAmountList();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CVelMonthBalAmt::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.GetSafeHwnd()) return;
    for (int i = 0; i < 6; ++i) {
        // Two columns and three rows, filled from left to right: value 3 lands in the right column
        // of the second row, at x = 234 and y = 66.
        const int x = 14 + (i % 2) * 220, y = 40 + (i / 2) * 26;
        m_captions[i].MoveWindow(x, y, 70, 20);
        m_values[i].MoveWindow(x + 72, y, 120, 20);
    }
    m_print.MoveWindow(cx - 100, 40, 86, 28);
    m_list.MoveWindow(14, 124, cx - 28, std::max(0, cy - 138));
    SizeColumns(m_list, kAmtCols, 5, cx - 28);
}

CString CVelMonthBalAmt::Value(int i) const { return WndText(&m_values[i]); }

// Cash and other receipts are summed over the rows, while the four sale and debt figures are taken
// from the last row. Two rows with cash 100 and 50 that both carry a SaleAmt of 300 show cash 150
// and sale 300, not 600. With no rows the six values are zero.
void CVelMonthBalAmt::FillAmountList()
{
    m_list.DeleteAllItems();
    double cash = 0, other = 0, total = 0, sale = 0, totalOwe = 0, owe = 0;
    try {
        CppSQLite3Query q = m_bll.GetMonthBalAmtListQ(m_strBalID);
        for (int row = 0; !q.eof(); q.nextRow(), ++row) {
            CString no;
            no.Format(L"%d", row + 1);
            m_list.InsertItem(row, no);
            m_list.SetItemText(row, 1, q.getStringField(L"UserName", L""));
            const double a1 = q.getFloatField(L"Amount1", 0), a2 = q.getFloatField(L"Amount2", 0);
            m_list.SetItemText(row, 2, VelMonthBalanceDlgMoney(a1));
            m_list.SetItemText(row, 3, VelMonthBalanceDlgMoney(a2));
            m_list.SetItemText(row, 4, q.getStringField(L"ItemRemark", L""));
            cash += a1;
            other += a2;
            total = q.getFloatField(L"TotalSaleAmt", 0);
            sale = q.getFloatField(L"SaleAmt", 0);
            totalOwe = q.getFloatField(L"TotalOweAmt", 0);
            owe = q.getFloatField(L"OweAmt", 0);
        }
    } catch (CppSQLite3Exception&) {
    }
    const double values[6] = {total, sale, totalOwe, owe, cash, other};
    for (int i = 0; i < 6; ++i) m_values[i].SetWindowText(VelMonthBalanceDlgMoney(values[i]));
}

// Saves the rows as print data first and then asks the main window for the report. The query runs
// again because FillAmountList reads its own result to the end and does not keep it.
void CVelMonthBalAmt::OnPrint()
{
    bool filled = false;
    try {
        CppSQLite3Query q = m_bll.GetMonthBalAmtListQ(m_strBalID);
        // An empty result is not saved, so filled stays false and the user gets the error message
        // instead of an empty report.
        if (!q.eof()) filled = CPrintDBAdapter::GetInstance()->SavePrintData(L"锁定结算", q, TRUE) != FALSE;
    } catch (CppSQLite3Exception&) {
        filled = false;
    }
    if (!filled) {
        Tip(this, L"数据错误，无法打印！");
        return;
    }
    // Static, so the pointer sent in the message stays valid after this method returns. The name
    // is the same one the print data was saved under.
    static const CString report = L"锁定结算";
    ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5031, 1, reinterpret_cast<LPARAM>(report.GetString()));
}
