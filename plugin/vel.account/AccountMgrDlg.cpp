/*
 * Lists the accounts with their balances and paints a side panel with the income and expense of
 * the selected one. LoadList is the centre: opening the window, host commands, a transfer, a
 * deletion and the refresh button lead to it, and it ends by showing the first row in the panel.
 * List clicks open the account card, delete a row or move the selection, with the hidden id column
 * linking a row to its account. ShowSummary stores the selected name and sums in members, and
 * OnPaint draws them from there.
 */
#include "AccountMgrDlg.h"

#include "AccExchangeDlg.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PrintDBAdapter.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <algorithm>

using vel::account::Allowed;
using vel::account::ToolTip;

namespace {
// share is the fraction of the list's client width given to a column. A share of 0 keeps the
// column's data but takes it out of sight.
struct MgrColumn {
    const wchar_t* title;
    double share;
};
// Must stay in the order of the COL_ constants, since the same index is used for the title, the
// width and the cells. At a list width of 1000, the line number gets 70 pixels and the account
// name 150. The id column has no width but is read back by the click handlers.
const MgrColumn kMgrColumns[CAccountMgrDlg::COL_COUNT] = {
    {L"行号", 0.07},   {L"账户名称", 0.15}, {L"银行名称", 0},    {L"银行帐号", 0.16}, {L"币别", 0.12},
    {L"期初金额", 0.15}, {L"当前余额", 0.15}, {L"操作", 0.09}, {L"操作", 0.09},     {L"ACCID", 0},
};
const COLORREF kMgrLabel = 3947580, kMgrIncome = 3375902, kMgrExpense = 3759305, kMgrLine = 11970202;
// The key under which this window's print templates and its default template are stored.
const wchar_t kMgrFuncCode[] = L"FZHGL01";
} // namespace

CAccountMgrDlg::CAccountMgrDlg() : CAccPluginDlg(IDD)
{
    // The panel can be painted before a summary has been read, or with no accounts at all, so the
    // sums start with displayable text.
    m_sum.in1 = m_sum.out1 = m_sum.in7 = m_sum.out7 = m_sum.in30 = m_sum.out30 = L"0.00 元";
    MapMessage(CVelToolBar::MSG_COMMAND, &CAccountMgrDlg::OnToolBar);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CAccountMgrDlg::OnClick);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CAccountMgrDlg::OnClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CAccountMgrDlg::OnDblClick);
}

CAccountMgrDlg::~CAccountMgrDlg() = default;

DialogTemplate CAccountMgrDlg::GetTemplate() const
{
    return vel::account::PixelTemplate(1000, 600, WS_CHILD | WS_CLIPCHILDREN, L"");
}

// The list and its columns must exist before OnSize, which sets the widths, and LoadList comes
// last because it writes to the finished columns.
BOOL CAccountMgrDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_fontLabel.CreateFont(12, 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
    m_fontName.CreateFont(14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.SetSaveBtn(0);
    m_toolBar.AddItem(1, L"新增账户", L"\\images\\toolbar\\add_red.png", L"新增账户", CSize(85, 27), 1, 0, 0);
    m_toolBar.AddItem(2, L"账户转账", L"\\images\\toolbar\\accexchg.png", L"账户转账", CSize(85, 27), 0, 0, 0);
    m_toolBar.AddItem(3, L"导出", L"\\images\\toolbar\\export.png", L"导出账户列表", CSize(66, 27), 0, 0, 0);
    m_toolBar.AddItem(5, L"资金统计报表", L"\\images\\toolbar\\rpt.png", L"资金报表", CSize(112, 27), 0, 0, 0);
    // Called between two AddItem calls so that the print button, if there is one, is added before
    // the refresh button.
    AddTemplates();
    m_toolBar.AddItem(4, L"刷新余额", L"\\images\\toolbar\\refresh.png", L"刷新账户余额", CSize(85, 27), 0, 0, 0);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 100, 100), this, IDC_LIST);
    // Columns start at width 0 and get their real width in OnSize.
    for (int c = 0; c < COL_COUNT; ++c)
        m_list.InsertColumn(c, kMgrColumns[c].title,
                            c == COL_INIT || c == COL_CUR ? LVCFMT_RIGHT : c == COL_NO ? LVCFMT_CENTER : LVCFMT_LEFT, 0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);
    m_list.SetItemHeight(30);
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    LoadList();
    return TRUE;
}

void CAccountMgrDlg::AddTemplates()
{
    // The print templates of this window as drop-down entries; the first one
    // becomes the default when there is none.
    const Json::Value rpts = CPrintDBAdapter::GetRptList(kMgrFuncCode);
    // Without templates the toolbar gets no print button at all.
    if (!rpts.isArray() || rpts.empty()) return;
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString def = db->GetDefaultReport(kMgrFuncCode);
    if (def.IsEmpty()) {
        def = CString(rpts[0]["RptName"].asString().c_str());
        db->SaveDefaultReport(kMgrFuncCode, def);
    }
    m_toolBar.AddItem(6, L"打印", L"\\images\\toolbar\\print.png", L"打印", CSize(86, 27), 0, 1, 0);
    for (Json::ArrayIndex n = 0; n < rpts.size(); ++n) {
        const CString name(rpts[n]["RptName"].asString().c_str());
        // Entry numbers start at 1000 to stay clear of the button numbers: the third template
        // becomes 1002. The entry whose name equals the default is marked.
        m_toolBar.AddDropDownList(6, 1000 + static_cast<int>(n), name, name == def, 0);
    }
}

// These commands reload the list whatever their arguments. The account card sends 105 with this
// window's code after a save, so new names and balances appear here.
int CAccountMgrDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR)
{
    if (nCmd == 100 || nCmd == 101 || nCmd == 105) LoadList();
    return 0;
}

// The old rows and total are removed before the right is checked, so a user without it sees an
// empty list rather than an earlier one.
void CAccountMgrDlg::LoadList()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    // Every fill, not only the search button, needs the view right.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"040201")) return;
    double total = 0;
    int n = 0;
    try {
        // n is both the row index and, plus one, the number shown in the first column. If reading
        // fails partway, the rows already inserted stay and the total covers the amounts read so
        // far.
        for (CppSQLite3Query q = m_bll.GetAccountListQuery(); !q.eof(); q.nextRow(), ++n) {
            CString no, init, cur;
            no.Format(L"%d", n + 1);
            const double amount = q.getFloatField(L"CurAmount", 0.0);
            init.Format(L"%0.02lf", q.getFloatField(L"InitAmount", 0.0));
            cur.Format(L"%0.02lf", amount);
            // Adds the amount as read, before it is rounded to two decimals for display.
            total += amount;
            m_list.InsertItem(n, no);
            m_list.SetItemText(n, COL_NAME, q.getStringField(L"AccName", L""));
            m_list.SetItemText(n, COL_BANK, q.getStringField(L"AccBankName", L""));
            m_list.SetItemText(n, COL_BANKNO, q.getStringField(L"AccBankNo", L""));
            m_list.SetItemText(n, COL_CURRENCY, q.getStringField(L"CurName", L""));
            m_list.SetItemText(n, COL_INIT, init);
            m_list.SetItemText(n, COL_CUR, cur);
            m_list.SetLinkItemText(n, COL_DETAIL, L"详情", 1);
            // The default account shows a plain mark instead of a link. OnListClick compares this
            // cell's text before deleting, so the wording here and there must stay the same.
            if (CString(q.getStringField(L"IsDefault", L"")) == L"1") m_list.SetItemText(n, COL_DELETE, L"[默认]");
            else m_list.SetLinkItemText(n, COL_DELETE, L"删除", 1);
            m_list.SetItemText(n, COL_ID, q.getStringField(L"AccID", L""));
        }
    } catch (CppSQLite3Exception& e) {
        ::MessageBox(m_hWnd, e.errorMessage(), L"", MB_OK);
    }
    // An empty list gets no total line.
    if (n > 0) {
        CString sum;
        sum.Format(L"%.02lf", total);
        m_list.SetSumText(COL_NO, L"合计", kMgrLabel, 0, DT_CENTER);
        m_list.SetSumText(COL_CUR, sum, kMgrLabel, 0, DT_RIGHT);
    }
    m_list.Invalidate();
    // Selects the first account for the panel; with no rows ShowSummary returns at once.
    ShowSummary(0);
}

// Copies the id and name from the row and has the sums filled into m_sum, then repaints just the
// panel strip at the right, leaving the list untouched.
void CAccountMgrDlg::ShowSummary(int nRow)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    m_strAccID = m_list.GetCellText(nRow, COL_ID);
    m_strAccName = m_list.GetCellText(nRow, COL_NAME);
    try {
        m_bll.GetAccountSummary(m_strAccID, m_sum);
    } catch (CppSQLite3Exception&) {
        // The adapter logged it; the panel keeps its figures.
    }
    CRect rc;
    GetClientRect(&rc);
    rc.left = rc.right - kPanelWidth;
    InvalidateRect(&rc, FALSE);
}

LRESULT CAccountMgrDlg::OnClick(WPARAM wParam, LPARAM lParam)
{
    OnListClick(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

// A double click in any column acts as a click on the detail link.
LRESULT CAccountMgrDlg::OnDblClick(WPARAM wParam, LPARAM)
{
    OnListClick(static_cast<int>(wParam), COL_DETAIL);
    return 0;
}

// Rows outside the list are ignored. A detail click hands the account id to the card as the last
// argument, the place from which the card's OnHostCommand takes it first.
void CAccountMgrDlg::OnListClick(int nRow, int nCol)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    if (nCol == COL_DETAIL) {
        HostCommand(106, Arg(CString(L"040205")));
        HostCommand(101, Arg(CString(L"FXJZH01")), 0, 0, Arg(m_list.GetCellText(nRow, COL_ID)));
    } else if (nCol == COL_DELETE && m_list.GetCellText(nRow, COL_DELETE) == L"删除") {
        DeleteAccount(nRow);
        // After a deletion the list is shorter, so the row may no longer exist. Deleting the last
        // of three rows, index 2, leaves two rows and stops here; deleting index 0 goes on to show
        // the account that moved up.
        if (nRow >= m_list.GetItemCount()) return;
    }
    ShowSummary(nRow);
}

// The right, the cash account's name, booked records and the user's answer can each stop the
// deletion, in that order, before anything is written.
void CAccountMgrDlg::DeleteAccount(int nRow)
{
    HostCommand(106, Arg(CString(L"040203")));
    if (!Allowed(this, L"040203")) return;
    // Copied out of the grid now, because LoadList empties it after the deletion.
    const CString id = m_list.GetCellText(nRow, COL_ID), name = m_list.GetCellText(nRow, COL_NAME);
    if (name == L"现金") {
        ToolTip(this, L"默认账户，不允许删除！");
        return;
    }
    if (m_bll.GetAccountRecordCount(id) > 0) {
        ToolTip(this, L"该账户已经发生收付款业务，不允许删除！");
        return;
    }
    if (!vel::account::Ask(this, L"您确认要删除该账户吗？")) return;
    // The account, its adjustment records, its log row and the delete packet
    // for the peers go together.
    const bool ok = vel::db::InTransaction([&] {
        // Chained with && so that the first failing step skips the rest and makes the whole result
        // false. The packet call reports success as 1.
        return m_bll.DeleteAccount(id) &&
               CDBAdapter::GetInstance()->WriteOperateLog(L"资金", L"账户列表", L"删除", L"账户名：" + name) &&
               CVelDataCommon::MakeDelAccountFile(id, CString()) == 1;
    });
    // On failure the list keeps its rows and selection.
    if (ok) LoadList();
}

LRESULT CAccountMgrDlg::OnToolBar(WPARAM wParam, LPARAM)
{
    OnToolbarCommand(static_cast<int>(wParam));
    return 0;
}

void CAccountMgrDlg::OnToolbarCommand(int nID)
{
    switch (nID) {
    case 1:
        HostCommand(106, Arg(CString(L"040204")));
        // An empty id in the last argument makes the card start a new account; the detail link
        // uses the same command with a real id.
        HostCommand(101, Arg(CString(L"FXJZH01")), 0, 0, Arg(CString()));
        break;
    case 2: {
        if (!Allowed(this, L"040204")) return;
        CAccExchangeDlg dlg(CString(), this);
        // Balances change only when the transfer was confirmed, so a cancelled dialog leaves the
        // list alone.
        if (dlg.DoModal() == IDOK) LoadList();
        break;
    }
    case 3:
        HostCommand(106, Arg(CString(L"040202")));
        if (Allowed(this, L"040202")) Export();
        break;
    case 5:
        HostCommand(106, Arg(CString(L"0305")));
        if (Allowed(this, L"040401")) HostCommand(112, Arg(CString(L"FZJTJBB01")));
        break;
    case 4:
        HostCommand(106, Arg(CString(L"040201")));
        if (Allowed(this, L"040201")) LoadList();
        break;
    default: break; // a template entry: nothing more here
    }
}

// Exports from a fresh query, not from the grid. The captions, column names and format numbers are
// parallel lists of five, so a column added to one must be added to the others. The log row is
// written only after the file was produced; a failed or abandoned export leaves none.
void CAccountMgrDlg::Export()
{
    try {
        if (!CUtil::WriteExcel(L"账户列表", m_bll.GetAccountListQuery(), L"账户名称,银行名称,帐号,初始金额,当前余额",
                               L"AccName,AccBankName,AccBankNo,InitAmount,CurAmount", L"-1,-1,-1,2,2"))
            return;
    } catch (CppSQLite3Exception& e) {
        ::MessageBox(m_hWnd, e.errorMessage(), L"", MB_OK);
        return;
    }
    vel::account::Log(L"账户列表", L"导出", CString());
}

// The right-hand kPanelWidth pixels are kept free for the panel that OnPaint draws. The list
// starts below the toolbar at 45 and leaves 30 at the bottom, so a height of 600 gives it 525.
void CAccountMgrDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.m_hWnd || nType == SIZE_MINIMIZED) return;
    m_toolBar.MoveWindow(10, 0, std::max(0, cx - kPanelWidth - 20), 40);
    const int w = std::max(0, cx - kPanelWidth - 10);
    m_list.MoveWindow(0, 45, w, std::max(0, cy - 45 - 30));
    // Measured after the move, so the shares apply to the new width, without borders or scroll
    // bar.
    CRect rc;
    m_list.GetClientRect(&rc);
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * kMgrColumns[c].share));
    Invalidate(FALSE);
}

void CAccountMgrDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(252, 252, 252));
    CRect panel(rc.right - kPanelWidth, rc.top, rc.right, rc.bottom);
    dc.FillSolidRect(panel, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    const int x = panel.left + 15;
    // A running position that the two helpers below capture by reference: text draws at it, and
    // line moves it on, so the order of the calls determines the layout.
    int y = 50;
    auto text = [&](const CString& s, CFont& f, COLORREF c, int left, int cx) {
        CFont* old = dc.SelectObject(&f);
        dc.SetTextColor(c);
        CRect r(left, y, left + cx, y + 20);
        dc.DrawText(s, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        dc.SelectObject(old);
    };
    // Moves down 40 pixels in total: 28 to the rule and 12 past it.
    auto line = [&] {
        y += 28;
        dc.FillSolidRect(CRect(x, y, panel.right - 15, y + 1), kMgrLine);
        y += 12;
    };
    text(L"账户名称", m_fontLabel, kMgrLabel, x, 170);
    y += 24;
    text(m_strAccName, m_fontName, kMgrLabel, x, 170);
    const std::pair<const wchar_t*, std::pair<const CString*, const CString*>> periods[] = {
        {L"今日", {&m_sum.in1, &m_sum.out1}}, {L"最近7天", {&m_sum.in7, &m_sum.out7}}, {L"最近30天", {&m_sum.in30, &m_sum.out30}}};
    // Each period takes 86 pixels: 40 for the rule, 24 after the label and 22 between income and
    // expense. The period labels therefore land at 114, 200 and 286.
    for (const auto& [label, sums] : periods) {
        line();
        text(label, m_fontLabel, kMgrLabel, x, 170);
        y += 24;
        text(L"收入：", m_fontLabel, kMgrLabel, x, 50);
        text(*sums.first, m_fontLabel, kMgrIncome, x + 50, 120);
        y += 22;
        text(L"支出：", m_fontLabel, kMgrLabel, x, 50);
        text(*sums.second, m_fontLabel, kMgrExpense, x + 50, 120);
    }
}
