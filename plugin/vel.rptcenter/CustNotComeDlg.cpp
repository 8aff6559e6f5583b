/*
 * Runs a report page that asks for customers between two dates, both counted back from the moment
 * of the query. OnQuery turns the period box and the day count into those dates, fills the list
 * through CRptCenterBLL and keeps the SQL text it got in m_strSql. Export hands that text to
 * CPrintDBAdapter, so it follows the last query rather than the inputs on screen. Toolbar and
 * main-window commands arrive as messages mapped in the constructor, and the SMS command works on
 * the rows ticked in the list.
 */
#include "CustNotComeDlg.h"

#include "DBAdapter.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "RptCenterApp.h"
#include "RptCenterBLL.h"
#include "RptCenterMainDlg.h"
#include "RptPageKit.h"
#include "Util.h"

namespace {

// The text is also the key: OnQuery finds the days by comparing the box's text with it, so the box
// must be filled from this same table.
struct NotComePeriod {
    const wchar_t* text;
    int days;
};
// A month counts as 30 days and a year as 360, so the spans are not calendar months or years.
const NotComePeriod kNotComePeriods[] = {{L"一月内", 30},  {L"两月内", 60},  {L"半年内", 180},
                                  {L"一年内", 360}, {L"两年内", 720}, {L"三年内", 1080}};
// Counted from zero this is 一年内, 360 days, the same span OnQuery falls back to.
constexpr int kNotComeDefaultPeriod = 3;

const wchar_t* const kNotComeHeaders[CCustNotComeDlg::COL_COUNT_ALL] = {
    L"行号", L"选择", L"卡号", L"卡号", L"客户名称", L"客户名称", L"已用次/元", L"剩余次/元", L"最近时间", L"CardID"};
// Fractions of the list's width, in COL_ order. The columns with 0 still carry data: COL_TEL, for
// one, is where SendSms reads the numbers.
const double kNotComeWidths[CCustNotComeDlg::COL_COUNT_ALL] = {0.05, 0.05, 0.20, 0, 0.20, 0, 0.15, 0.15, 0.15, 0};
// The order must follow the columns from COL_CARD_NAME on, because OnQuery puts field f in column
// COL_CARD_NAME + f: Tel is f = 3, so it lands in 2 + 3 = 5, COL_TEL.
const wchar_t* const kNotComeFields[] = {L"CardName", L"CardNo",        L"CustName", L"Tel",
                                         L"UsedAmountTxt", L"LeaveAmountTxt", L"OptDate",  L"CardID"};

} // namespace

CCustNotComeDlg::CCustNotComeDlg(CRptCenterMainDlg*) : CDialog(IDD)
{
    MapMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, &CCustNotComeDlg::OnReportCommand);
    MapMessage(CVelToolBar::MSG_COMMAND, &CCustNotComeDlg::OnToolCommand);
    MapMessage(CVelToolBar::MSG_CHECK, &CCustNotComeDlg::OnToolCheck);
    MapCommand(IDC_QUERY, &CCustNotComeDlg::OnQuery);
}

CCustNotComeDlg::~CCustNotComeDlg()
{
    // The window goes while the control members still exist; they are destroyed before the base
    // destructor runs.
    if (IsWindow()) DestroyWindow();
}

DialogTemplate CCustNotComeDlg::GetTemplate() const
{
    // The items are added without positions; Layout places them.
    DialogTemplate t = vel::rpt::PageTemplate();
    vel::rpt::AddPageItem(t, L"STATIC", L"【 未到店客户提醒 】", IDC_TITLE, WS_VISIBLE);
    vel::rpt::AddPageItem(t, L"STATIC", L"在", IDC_IN_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    vel::rpt::AddPageItem(t, L"STATIC", L"，未到店天数大于", IDC_DAYS_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    vel::rpt::AddPageItem(t, L"EDIT", L"15", IDC_DAYS, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
    vel::rpt::AddPageItem(t, L"BUTTON", L"统计(&Q)", IDC_QUERY, WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CCustNotComeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblTitle.SubclassDlgItem(IDC_TITLE, this);
    m_lblTitle.SetTextFont(CVelRptCenterApp::Get().TitleFont());
    m_lblIn.SubclassDlgItem(IDC_IN_LABEL, this);
    m_lblDays.SubclassDlgItem(IDC_DAYS_LABEL, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);

    m_period.Create(this, IDC_PERIOD, 12, 1);
    CStringArray rows;
    // Each row has five fields parted by "|", the first two both the text and the rest empty, as
    // in "一月内|一月内|||".
    for (const NotComePeriod& p : kNotComePeriods) rows.Add(CString(p.text) + L"|" + p.text + L"|||");
    m_period.SetListData(rows);
    m_period.SetSelItemByIndex(kNotComeDefaultPeriod);
    m_period.SetEditEnable(0);

    m_days.SubclassDlgItem(IDC_DAYS, this);
    m_days.SetPositiveNumber(1);
    m_days.SetDecimalDigits(0); // a number of whole days
    m_days.SetWindowText(L"15");

    m_toolbar.Create(CRect(0, 65, 100, 105), this, IDC_TOOLBAR);
    m_toolbar.SetSaveBtn(0);
    m_toolbar.EnableCheckBox(1);
    m_toolbar.AddItem(TOOL_SMS, L"发短信", L"\\images\\toolbar\\sms.png", L"发短信", CSize(76, 27), 0, 0, 1);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 115, 1000, 570), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT_ALL; ++c) {
        const int fmt = c == COL_NO || c >= COL_USED ? LVCFMT_CENTER : LVCFMT_LEFT;
        // Inserted with width 0; the real widths come from kNotComeWidths in Layout.
        m_list.InsertColumn(c, kNotComeHeaders[c], fmt, 0);
    }
    vel::rpt::SetUpPlainList(m_list, false);

    CRect rc;
    GetClientRect(&rc);
    // Size messages that came before the list existed were ignored by Layout, so the first placing
    // is done here.
    Layout(rc.Width(), rc.Height());
    return TRUE;
}

void CCustNotComeDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED) Layout(cx, cy);
}

void CCustNotComeDlg::Layout(int cx, int cy)
{
    // OnSize can come before OnInitDialog has made the controls, and moving them then would fail.
    if (!m_list.GetSafeHwnd()) return;
    const int y = 35, h = 25;
    m_lblTitle.MoveWindow(10, 5, cx - 10, 20);
    m_lblIn.MoveWindow(10, y, 20, h);
    m_period.MoveWindow(30, y, 80, h);
    m_lblDays.MoveWindow(110, y, 100, h);
    m_days.MoveWindow(210, y, 60, h);
    m_btnQuery.MoveWindow(280, y, 80, h);
    // Reaches from -2 to cx + 2, so the left and right edges fall outside the client area.
    m_toolbar.MoveWindow(-2, 65, cx + 4, 40);
    vel::rpt::PlaceList(m_list, 115, cx, cy - 145, kNotComeWidths, COL_COUNT_ALL);
}

void CCustNotComeDlg::OnPaint()
{
    vel::rpt::PaintPage(this);
}

BOOL CCustNotComeDlg::PreTranslateMessage(MSG* pMsg)
{
    // Both keys are taken before the dialog's own handling could turn them into OK or Cancel:
    // Enter runs the query, Escape does nothing.
    if (pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
        if (pMsg->wParam == VK_RETURN) OnQuery();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CCustNotComeDlg::OnQuery()
{
    // Checked before anything is cleared, so a refusal leaves the previous list in place.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"010001")) {
        CRptCenterBLL::ToolTip(this, L"您没有权限，请联系管理员！");
        return;
    }
    // The new rows come in unticked, so the check-all box must not stay ticked from the last list.
    m_toolbar.SetCheckBox(0);
    vel::rpt::CWaitCursorScope wait;
    m_list.DeleteAllItems();
    const int limitDays = static_cast<int>(m_days.GetDouble());
    CString text;
    m_period.GetWindowTextW(text);
    // Stays 360 if the box's text matches no entry of the table.
    int periodDays = 360;
    for (const NotComePeriod& p : kNotComePeriods)
        if (text == p.text) periodDays = p.days;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // With the defaults, 15 days and 一年内, limit is 15 days ago and start is 360 days ago.
    const CString limit = CUtil::COleDateTime2CString(now - COleDateTimeSpan(limitDays, 0, 0, 0), 0);
    const CString start = CUtil::COleDateTime2CString(now - COleDateTimeSpan(periodDays, 0, 0, 0), 0);
    std::vector<std::vector<CString>> rows;
    CString sql;
    const bool read = CRptCenterBLL::ReadRows(
        [&] { return CRptCenterBLL::GetCustNotComeData(start, limit, sql); },
        std::vector<CString>(std::begin(kNotComeFields), std::end(kNotComeFields)), rows);
    // Stored before the result is checked, so it belongs to this run even when reading failed; if
    // it is empty, Export queries again.
    m_strSql = sql;
    if (!read) return;
    // Painting is off while the rows go in, so the list is not redrawn for each one; it has to be
    // turned on again before Invalidate.
    m_list.SetRedraw(FALSE);
    for (size_t r = 0; r < rows.size(); ++r) {
        CString no;
        no.Format(L"%d", static_cast<int>(r + 1));
        const int at = m_list.InsertItem(static_cast<int>(r), no);
        m_list.SetItemCheckBox(at, COL_CHECK, L"");
        for (size_t f = 0; f < rows[r].size(); ++f) m_list.SetItemText(at, COL_CARD_NAME + static_cast<int>(f), rows[r][f]);
        // The card name's cell runs on over the card number, whose own column has no width; the
        // next line does the same for customer and phone.
        m_list.SetColSpan(at, COL_CARD_NAME, COL_CARD_NO);
        m_list.SetColSpan(at, COL_CUST, COL_TEL);
    }
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
}

LRESULT CCustNotComeDlg::OnToolCheck(WPARAM wParam, LPARAM)
{
    vel::rpt::TickAll(m_list, COL_CHECK, wParam ? 1 : 0);
    return 0;
}

LRESULT CCustNotComeDlg::OnToolCommand(WPARAM wParam, LPARAM)
{
    if (wParam == TOOL_SMS) SendSms();
    return 0;
}

void CCustNotComeDlg::SendSms()
{
    // Numbers of at least 10 characters.
    vel::rpt::SmsToTicked(this, m_list, COL_CHECK, COL_TEL, 10, L"请勾选需要发短信的客户！");
}

void CCustNotComeDlg::Export()
{
    // The code travels as a pointer inside an integer, which works because a string literal lives
    // as long as the module is loaded.
    if (CPluginMain* host = CRptCenterBLL::HostOf(this))
        host->OnPluginCommand(106, reinterpret_cast<INT_PTR>(L"010002"), 0, 0, 0);
    vel::rpt::CWaitCursorScope wait;
    if (m_strSql.IsEmpty()) OnQuery();
    // The three lists are matched by position, seven entries each; CardID is not exported. They
    // are set before the message, as SendMessage returns only once it has been handled.
    CPrintDBAdapter::GetInstance()->SetQuickExportInfo(L"卡名|卡号|客户名称|客户电话|已用|剩余|最后时间",
                                                       L"CardName|CardNo|CustName|Tel|UsedAmountTxt|LeaveAmountTxt|OptDate",
                                                       L"1|1|1|1|1|1|1", m_strSql);
    ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5037, 0, 0);
}

LRESULT CCustNotComeDlg::OnReportCommand(WPARAM wParam, LPARAM)
{
    if (wParam == CRptCenterMainDlg::CMD_EXPORT) {
        Export();
    } else if (wParam == CRptCenterMainDlg::CMD_PRINT || wParam == CRptCenterMainDlg::CMD_PREVIEW) {
        if (CPluginMain* host = CRptCenterBLL::HostOf(this))
            host->OnPluginCommand(106, reinterpret_cast<INT_PTR>(L"010003"), 0, 0, 0);
        CRptCenterBLL::ToolTip(this, L"该功能正在开发中...");
    }
    return 0;
}
