/*
 * Shows the purchase locks in a list and lets the user add a lock up to a day or remove one.
 * LoadLocks is the centre: it fills the rows, remembers the date of the last one in m_strLast and
 * restricts the date picker to start there. OnLock and Unlock both write inside a transaction and
 * then call LoadLocks again, so list, m_strLast and picker range stay in step. A click on a row's
 * link reaches Unlock through OnListLink, and Unlock compares the row's date with m_strLast to
 * decide whether to ask first.
 */
#include "SupMonthBalDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "SuppPluginDlg.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

namespace {

// The share is a fraction of the list's usable width, applied in Layout. The ID column has share
// 0, which keeps it out of sight while Unlock can still read it.
struct SupMonthBalColumn {
    const wchar_t* title;
    int align;
    double share;
};
const SupMonthBalColumn kSupMonthBalColumns[CSupMonthBalDlg::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER, 0.10}, {L"锁定日期", LVCFMT_LEFT, 0.20}, {L"备注", LVCFMT_LEFT, 0.38},
    {L"营业员", LVCFMT_LEFT, 0.16}, {L"操作", LVCFMT_CENTER, 0.15}, {L"ID", LVCFMT_LEFT, 0}};

// Reduces a text to its calendar day, so two texts for the same day compare equal whatever their
// time part. Text that can't be parsed becomes 1970-01-01 and thus sorts before real locks.
COleDateTime SupMonthBalDay(const CString& text)
{
    COleDateTime t;
    if (!t.ParseDateTime(text)) t = COleDateTime(1970, 1, 1, 0, 0, 0);
    return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0);
}

} // namespace

CSupMonthBalDlg::CSupMonthBalDlg(CWnd* pParent) : CDialog(IDD, pParent), m_pParentWnd(pParent)
{
    MapCommand(IDC_LOCK, &CSupMonthBalDlg::OnLock);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CSupMonthBalDlg::OnListLink);
}

DialogTemplate CSupMonthBalDlg::GetTemplate() const
{
    // The rectangles of the items are mere placeholders; Layout gives the controls their real
    // places once they exist.
    DialogTemplate t;
    t.rect = CRect(0, 0, 640, 420);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"请选择锁定日期：（锁定后该日期之前的单据将不能修改、删除或新增）", IDC_NOTE,
                       CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"日期", 2131, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"备注", 2029, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(0, 0, 10, 10), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"锁定", IDC_LOCK, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    return t;
}

BOOL CSupMonthBalDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"进货单锁定");
    m_note.SubclassDlgItem(IDC_NOTE, this);
    m_dateLabel.SubclassDlgItem(2131, this);
    m_remarkLabel.SubclassDlgItem(2029, this);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_lock.SubclassDlgItem(IDC_LOCK, this);
    m_lock.SetRedBtn(1);
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 130, 26), this, IDC_DATE);
    m_date.SetTime(COleDateTime::GetCurrentTime());
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    for (int i = 0; i < COL_COUNT; ++i) m_list.InsertColumn(i, kSupMonthBalColumns[i].title, kSupMonthBalColumns[i].align, 0);
    Layout();
    LoadLocks();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CSupMonthBalDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has created the controls; the list is created last,
    // so its handle shows that all of them can be moved.
    if (m_list.GetSafeHwnd()) Layout();
}

void CSupMonthBalDlg::Layout()
{
    CRect rc;
    GetClientRect(&rc);
    m_note.MoveWindow(14, 40, rc.Width() - 28, 20);
    m_dateLabel.MoveWindow(14, 72, 30, 20);
    m_date.MoveWindow(46, 68, 150, 26);
    m_remarkLabel.MoveWindow(210, 72, 30, 20);
    m_remark.MoveWindow(242, 68, rc.Width() - 242 - 110, 26);
    m_lock.MoveWindow(rc.Width() - 96, 67, 82, 28);
    m_list.MoveWindow(14, 106, rc.Width() - 28, std::max(0, static_cast<int>(rc.Height()) - 120));
    // The 28 is the left and right margin of 14 each, and 16 more stay free beside the columns.
    // With a client width of 640, w is 596 and the date column gets 119 pixels.
    const double w = rc.Width() - 28 - 16;
    for (int i = 0; i < COL_COUNT; ++i) m_list.SetColumnWidth(i, static_cast<int>(w * kSupMonthBalColumns[i].share));
}

void CSupMonthBalDlg::Tip(const CString& text)
{
    m_strLastMessage = text;
    ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32);
}

void CSupMonthBalDlg::LoadLocks()
{
    m_list.DeleteAllItems();
    CString last;
    try {
        CppSQLite3Query q = CCustomerBLL().GetLastMonthBalance(FALSE, 2);
        // Each pass overwrites last, so after the loop it holds the date of the final row. The
        // order in which the query returns the locks therefore decides what counts as the last
        // lock.
        for (int row = 0; !q.eof(); q.nextRow(), ++row) {
            CString no;
            no.Format(L"%d", row + 1);
            m_list.InsertItem(row, no);
            last = q.getStringField(L"BalDate", L"");
            m_list.SetItemText(row, COL_DATE, last);
            m_list.SetItemText(row, COL_REMARK, q.getStringField(L"Remark", L""));
            m_list.SetItemText(row, COL_USER, q.getStringField(L"UserName", L""));
            m_list.SetLinkItemText(row, COL_UNLOCK, L"解除锁定", 1);
            m_list.SetItemText(row, COL_ID, q.getStringField(L"ID", L""));
        }
    } catch (CppSQLite3Exception&) {
    }
    // last is still empty when there are no locks or the query throws before giving a date;
    // 1970-01-01 then leaves the picker practically open downwards.
    m_strLast = last.IsEmpty() ? CString(L"1970-01-01") : last;
    // A new lock can only come on or after the last one.
    COleDateTime from = SupMonthBalDay(m_strLast);
    const COleDateTime to(2100, 12, 31, 23, 59, 59);
    m_date.SetRange(&from, &to);
}

void CSupMonthBalDlg::OnLock()
{
    COleDateTime day;
    m_date.GetTime(day);
    const CString date = CUtil::COleDateTime2CString(day, 0);
    const CString remark = m_remark.GetWindowStr();
    // The lock's packet goes out with its row.
    bool locked = false;
    const bool ok = vel::db::InTransaction([&] {
        locked = m_bll.AddMonthBalance(date, remark) == 1;
        return locked;
    });
    if (!ok) {
        if (!locked) Tip(L"该期间已锁定！");
        return;
    }
    Tip(L"设置锁定成功！");
    LoadLocks();
}

LRESULT CSupMonthBalDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    // Clicks reported for other columns are ignored; wParam carries the row.
    if (static_cast<int>(lParam) == COL_UNLOCK) Unlock(static_cast<int>(wParam));
    return 0;
}

void CSupMonthBalDlg::Unlock(int nRow)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    if (auto* page = dynamic_cast<CSuppPluginDlg*>(m_pParentWnd))
        page->HostCommand(106, CSuppPluginDlg::Arg(CString(L"020409")));
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020409")) {
        Tip(L"您没有权限，请联系管理员！");
        return;
    }
    const CString date = m_list.GetItemText(nRow, COL_DATE);
    // Asks only when a later lock exists. With locks for January and February, removing January's
    // brings up the question and removing February's does not. An answer other than 1 leaves
    // everything as it was.
    if (SupMonthBalDay(date) < SupMonthBalDay(m_strLast) &&
        ShowMessageBox(L"你解除锁定的日期不是最后一次锁定日期，如果你继续解除锁定，该日期之后的锁定也将解除，是否继续", 32,
                       4, this) != 1)
        return;
    // The dates only decide about the question; the deletion itself goes by the ID in the hidden
    // column.
    const CString id = m_list.GetItemText(nRow, COL_ID);
    if (!vel::db::InTransaction([&] { return m_bll.DeleteMonthBalance(id) == 1; })) return;
    Tip(L"解除锁定成功！");
    LoadLocks();
}
