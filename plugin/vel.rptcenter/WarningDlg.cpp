/*
 * Shows customer reminders of one kind for a date range and lets the user deal with them row by
 * row. The code given at construction picks the kind, which then steers the query, the link text
 * and what a click does. Handling a row closes the reminder and reloads the list, so the list is
 * rebuilt from the database rather than edited in place. Toolbar, list and main window reach the
 * page through mapped messages, and the export queries again instead of reading the list.
 */
#include "WarningDlg.h"

#include "CallBackDlg.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "RptCenterApp.h"
#include "RptCenterBLL.h"
#include "RptCenterMainDlg.h"
#include "RptPageKit.h"
#include "Util.h"

namespace {

struct WarningKind {
    const wchar_t* code;
    int kind;
    const wchar_t* title;
    const wchar_t* exportTitle;
};
// The code is matched against the page's own code. The number goes to the query and decides how
// HandleRow closes a reminder.
const WarningKind kWarningKinds[] = {
    {L"FHFTX", 0, L"【客户回访提醒】", L"客户回访提醒"},
    {L"FYYTX", 1, L"【客户预约提醒】", L"客户预约提醒"},
    {L"FSRTX", 2, L"【客户生日提醒】", L"客户生日提醒"},
};

// Headings and widths are both indexed by column and must keep the same order. Columns with a zero
// width still hold texts that other methods read back, such as the phone number and the reminder's
// id.
const wchar_t* const kWarningHeaders[CWarningDlg::COL_COUNT_ALL] = {
    L"行号", L"选择", L"类别", L"客户", L"客户", L"提醒日期", L"提醒内容", L"操作", L"操作", L"BillCode", L"CustID", L"VAL"};
const double kReminderWidths[CWarningDlg::COL_COUNT_ALL] = {0.05, 0.05, 0.10, 0.18, 0, 0.10, 0.40, 0.10, 0, 0, 0, 0};

} // namespace

// Opens the dialog for a follow-up record and tells whether it was saved. It is a replaceable
// function object, and HandleRow closes the reminder only after a true result.
std::function<bool(const CString&, CWnd*)> CWarningDlg::callBack = [](const CString& id, CWnd* parent) {
    CCallBackDlg dlg(id, parent);
    dlg.DoModal();
    return dlg.Saved();
};

CWarningDlg::CWarningDlg(const CString& strCode) : CDialog(IDD), m_strCode(strCode)
{
    // A code that matches no entry leaves the kind and title at their initial values.
    for (const WarningKind& k : kWarningKinds)
        if (strCode == k.code) {
            m_nKind = k.kind;
            m_strTitle = k.title;
        }
    MapMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, &CWarningDlg::OnReportCommand);
    MapMessage(CVelToolBar::MSG_COMMAND, &CWarningDlg::OnToolCommand);
    MapMessage(CVelToolBar::MSG_CHECK, &CWarningDlg::OnToolCheck);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CWarningDlg::OnListLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CWarningDlg::OnListDblClk);
    MapCommand(IDC_QUERY, &CWarningDlg::OnQuery);
}

CWarningDlg::~CWarningDlg()
{
    // The window goes while the member controls still exist; they are destroyed only after this
    // body ends.
    if (IsWindow()) DestroyWindow();
}

DialogTemplate CWarningDlg::GetTemplate() const
{
    DialogTemplate t = vel::rpt::PageTemplate();
    vel::rpt::AddPageItem(t, L"STATIC", m_strTitle, IDC_TITLE, WS_VISIBLE);
    vel::rpt::AddPageItem(t, L"STATIC", L"日期范围", IDC_RANGE_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    vel::rpt::AddPageItem(t, L"STATIC", L"至", IDC_TO_LABEL, WS_VISIBLE | SS_CENTERIMAGE | SS_CENTER);
    vel::rpt::AddPageItem(t, L"BUTTON", L"统计(&Q)", IDC_QUERY, WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CWarningDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblTitle.SubclassDlgItem(IDC_TITLE, this);
    m_lblTitle.SetTextFont(CVelRptCenterApp::Get().TitleFont());
    m_lblRange.SubclassDlgItem(IDC_RANGE_LABEL, this);
    m_lblTo.SubclassDlgItem(IDC_TO_LABEL, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);

    m_toolbar.Create(CRect(0, 67, 100, 107), this, IDC_TOOLBAR);
    m_toolbar.SetSaveBtn(0);
    m_toolbar.EnableCheckBox(1);
    m_toolbar.AddItem(TOOL_SMS, L"发短信", L"\\images\\toolbar\\sms.png", L"发短信", CSize(76, 27), 0, 0, 1);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 117, 1000, 590), this, IDC_LIST);
    // Columns start with no width; Layout gives them their shares of the real width.
    for (int c = 0; c < COL_COUNT_ALL; ++c)
        m_list.InsertColumn(c, kWarningHeaders[c], c == COL_NO || c == COL_LINK ? LVCFMT_CENTER : LVCFMT_LEFT, 0);
    vel::rpt::SetUpPlainList(m_list, false);

    m_dateFrom.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(70, 35, 170, 62), this, IDC_FROM);
    m_dateTo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(192, 35, 292, 62), this, IDC_TO);
    m_dateFrom.SetFormat(L"yyyy-MM-dd");
    m_dateTo.SetFormat(L"yyyy-MM-dd");
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // The range starts 15 days back and ends 15 days ahead, so on 20 June it runs from 5 June to 5
    // July.
    m_dateFrom.SetTime(now - COleDateTimeSpan(15, 0, 0, 0));
    m_dateTo.SetTime(now + COleDateTimeSpan(15, 0, 0, 0));

    CRect rc;
    GetClientRect(&rc);
    // Size messages that came before the controls existed were ignored by Layout, so it is called
    // once here. The dates are set by now, which LoadList needs.
    Layout(rc.Width(), rc.Height());
    LoadList();
    return TRUE;
}

void CWarningDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED) Layout(cx, cy);
}

void CWarningDlg::Layout(int cx, int cy)
{
    // Size messages can arrive while OnInitDialog is still creating controls. The end date is
    // created last, so its window means that the others are there too.
    if (!m_list.GetSafeHwnd() || !m_dateTo.GetSafeHwnd()) return;
    const int y = 35, h = 27;
    m_lblTitle.MoveWindow(10, 5, cx - 10, 20);
    m_lblRange.MoveWindow(10, y, 60, h);
    m_dateFrom.MoveWindow(70, y, 100, h);
    m_lblTo.MoveWindow(174, y, 18, h);
    m_dateTo.MoveWindow(192, y, 100, h);
    m_btnQuery.MoveWindow(302, y, 80, h);
    m_toolbar.MoveWindow(-2, 67, cx + 4, 40);
    // The list starts at 117 and leaves 10 pixels below: a height of 600 gives 473 for the list,
    // which ends at 590.
    vel::rpt::PlaceList(m_list, 117, cx, cy - 127, kReminderWidths, COL_COUNT_ALL);
}

void CWarningDlg::OnPaint()
{
    vel::rpt::PaintPage(this);
}

BOOL CWarningDlg::PreTranslateMessage(MSG* pMsg)
{
    // Swallowed here because a dialog's default handling would take Enter as OK and Escape as
    // Cancel and close the page.
    if (pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

CString CWarningDlg::Day(CVelDateTime& picker) const
{
    COleDateTime t;
    picker.GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

void CWarningDlg::OnQuery()
{
    // The reload replaces the rows, so a select-all tick left standing would no longer match them.
    m_toolbar.SetCheckBox(0);
    LoadList();
}

void CWarningDlg::LoadList()
{
    m_list.DeleteAllItems();
    const CString from = Day(m_dateFrom), to = Day(m_dateTo);
    const wchar_t* link = m_nKind == 0 ? L"添加回访记录" : L"标记为已处理";
    // Drawing is off while rows are added. The exception is caught below so that drawing comes
    // back on either path, and the message box waits until the list can paint again.
    m_list.SetRedraw(FALSE);
    CString error;
    try {
        // A query that could not be made comes back empty (and was logged).
        CppSQLite3Query q = CRptCenterBLL::GetWarningData(m_nKind, from, to);
        std::vector<int> index;
        // Field positions are looked up once, and only if there is a record. The order of the
        // names fixes the meaning of f[0] to f[7] below.
        if (!q.eof())
            for (const wchar_t* f : {L"WarningType", L"CustName", L"Tel", L"Date", L"Txt", L"FrmCode", L"CustID", L"ID"})
                index.push_back(q.fieldIndex(f));
        for (int r = 0; !q.eof(); q.nextRow(), ++r) {
            std::vector<CString> f;
            for (int i : index) f.push_back(q.getStringField(i, L""));
            CString no;
            no.Format(L"%d", r + 1);
            const int at = m_list.InsertItem(r, no);
            m_list.SetItemCheckBox(at, COL_CHECK, L"");
            m_list.SetItemText(at, COL_TYPE, f[0]);
            m_list.SetItemText(at, COL_CUST, f[1]);
            m_list.SetItemText(at, COL_TEL, f[2]);
            m_list.SetItemText(at, COL_DATE, f[3]);
            m_list.SetItemText(at, COL_TEXT, f[4]);
            m_list.SetLinkItemText(at, COL_LINK, link, 1);
            m_list.SetItemText(at, COL_FRMCODE, f[5]);
            m_list.SetItemText(at, COL_CUSTID, f[6]);
            m_list.SetItemText(at, COL_ID, f[7]);
            // The customer name covers the phone column, whose text stays in the row for SendSms.
            m_list.SetColSpan(at, COL_CUST, COL_TEL);
        }
    } catch (CppSQLite3Exception& e) {
        // The rows read so far stay; the user learns why the rest are missing.
        error = e.errorMessage();
    }
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
    if (!error.IsEmpty()) AfxMessageBox(error);
}

LRESULT CWarningDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    // The message carries the row in wParam and the column in lParam; clicks on other active
    // columns are ignored.
    if (static_cast<int>(lParam) == COL_LINK) HandleRow(static_cast<int>(wParam));
    return 0;
}

LRESULT CWarningDlg::OnListDblClk(WPARAM wParam, LPARAM)
{
    HandleRow(static_cast<int>(wParam));
    return 0;
}

void CWarningDlg::HandleRow(int row)
{
    // A double click need not hit a row, so the index is checked before any cell is read.
    if (row < 0 || row >= m_list.GetItemCount()) return;
    CString id = m_list.GetItemText(row, COL_ID);
    id.Trim();
    if (m_nKind == 0) {
        // A follow-up reminder is closed only once its record was saved; cancelling the dialog
        // leaves it open and the list untouched.
        if (!callBack || !callBack(m_list.GetItemText(row, COL_FRMCODE), this)) return;
        if (CRptCenterBLL::CloseWarningData(0, id)) LoadList();
        return;
    }
    // Appointments and birthdays need no dialog and are marked as done directly. Without an id
    // there is nothing to mark.
    if (id.IsEmpty()) return;
    // The reload happens only when closing succeeded, so after a failure the row stays in view.
    if (CRptCenterBLL::CloseWarningData(m_nKind == 1 ? 1 : 2, id)) LoadList();
}

LRESULT CWarningDlg::OnToolCheck(WPARAM wParam, LPARAM)
{
    // The select-all box sets or clears the tick of the rows according to wParam.
    vel::rpt::TickAll(m_list, COL_CHECK, wParam ? 1 : 0);
    return 0;
}

LRESULT CWarningDlg::OnToolCommand(WPARAM wParam, LPARAM)
{
    if (wParam == TOOL_SMS) SendSms();
    return 0;
}

void CWarningDlg::SendSms()
{
    // Numbers longer than 10 characters.
    vel::rpt::SmsToTicked(this, m_list, COL_CHECK, COL_TEL, 11, L"手机号为空，请勾选需要发短信的客户！");
}

void CWarningDlg::Export()
{
    CString title;
    for (const WarningKind& k : kWarningKinds)
        if (m_strCode == k.code) title = k.exportTitle;
    const CString from = Day(m_dateFrom), to = Day(m_dateTo);
    // A fresh query with the dates now in the pickers, so the file can differ from the list if
    // they were changed since; ticks play no part. The five headings, fields and numbers passed on
    // pair up by position.
    CppSQLite3Query rows = CRptCenterBLL::GetWarningData(m_nKind, from, to);
    CUtil::WriteExcel(title, rows, L"类别,客户,电话,提醒日期,提醒内容", L"WarningType,CustName,Tel,Date,Txt",
                      L"-1,-1,-1,-1,-1");
}

LRESULT CWarningDlg::OnReportCommand(WPARAM wParam, LPARAM)
{
    if (wParam == CRptCenterMainDlg::CMD_EXPORT) {
        Export();
    } else if (wParam == CRptCenterMainDlg::CMD_PRINT) {
        if (CPluginMain* host = CRptCenterBLL::HostOf(this))
            host->OnPluginCommand(106, reinterpret_cast<INT_PTR>(L"030503"), 0, 0, 0);
        CRptCenterBLL::ToolTip(this, L"该功能正在开发中...");
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030503"))
            CRptCenterBLL::ToolTip(this, L"您没有权限，请联系管理员！");
    }
    return 0;
}
