/*
 * Shows one employee's appointments for one day as a strip of half-hour cells and as a list, and
 * lets the user add, change, delete and send reminders for them. A click in the employee list sets
 * m_strEmp, and Query then reads the picked day, fills the list and marks the cells in m_booked,
 * which PaintCells turns into pictures. Saving, deleting and sending end in Query again, so the
 * strip and the list follow the database. Cells are numbered from 1 in the time helpers, while
 * m_booked and the buttons count from 0. Layout and OnPaint work out the same cell width, so the
 * drawn legend lines up with the controls.
 */
#include "CustAppointmentDlg.h"

#include "CustAppointmentItemDlg.h"
#include "DBAdapter.h"
#include "HttpHelper.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <algorithm>
#include <cwchar>

namespace vel::appointment {

// Cell 1 starts at 9 o'clock and each further cell 30 minutes later: cell 4 gives 540 + 90 = 630
// minutes, which is 10：30. The colon is the full-width one, and the hour has no leading zero.
CString StartText(int nCell)
{
    const int minutes = 9 * 60 + 30 * (nCell - 1);
    CString s;
    s.Format(L"%d：%02d", minutes / 60, minutes % 60);
    return s;
}

// A cell ends where the next one starts, so cell 3 runs from 10：00 to 10：30. The last cell works
// too, because StartText does not limit its argument.
CString EndText(int nCell) { return StartText(nCell + 1); }

// Brings typed or displayed text into the form StartText builds, so that the two can be compared
// as strings. It does not touch the digits: 09:00 becomes 09：00, which matches no cell because
// StartText writes 9：00.
CString StoredTime(CString text)
{
    text.Trim();
    text.Replace(L":", L"：");
    return text;
}

// The way back for display: the full-width colon becomes an ordinary one.
CString ShownTime(CString text)
{
    text.Replace(L"：", L":");
    return text;
}

// Finds the cell that starts at the given time, or 0 when none does. Both colon forms are accepted
// through StoredTime.
int StartCell(const CString& text)
{
    const CString stored = StoredTime(text);
    for (int k = 1; k <= kCells; ++k)
        if (StartText(k) == stored) return k;
    return 0;
}

// Finds the cell that ends at the given time, or 0. The same text gives another cell here than in
// StartCell: 10:30 ends cell 3 but starts cell 4. An end of 9:00 gives 0, as no cell ends there.
int EndCell(const CString& text)
{
    const CString stored = StoredTime(text);
    for (int k = 1; k <= kCells; ++k)
        if (EndText(k) == stored) return k;
    return 0;
}

} // namespace vel::appointment

namespace {

using vel::appointment::kCells;

// The rows must stay in the order of the COL_ constants, because the index is used as the column
// number. Share is the part of the width that Layout gives the column; the AgendaID column has 0
// and only carries the key for edit, delete and reminder.
const struct {
    const wchar_t* caption;
    double share;
    int format;
} kApptCols[CCustAppointmentDlg::COL_COUNT] = {
    {L"行号", 0.05, LVCFMT_CENTER},   {L"时间段", 0.15, LVCFMT_LEFT},  {L"客户名称", 0.13, LVCFMT_LEFT},
    {L"客户电话", 0.15, LVCFMT_LEFT}, {L"预约内容", 0.22, LVCFMT_LEFT}, {L"短信提醒", 0.10, LVCFMT_CENTER},
    {L"操作", 0.07, LVCFMT_CENTER},   {L"操作", 0.05, LVCFMT_CENTER},  {L"操作", 0.05, LVCFMT_CENTER},
    {L"AgendaID", 0, LVCFMT_LEFT}};

// Vertical positions shared by the template, Layout and OnPaint. The cells end at 75 + 27 = 102
// and the legend at 115 + 25 = 140, so both stay above the list at 150; a change to one row has to
// keep that order.
constexpr int kBand = 50, kTopRow = 15, kHourRow = 45, kCellRow = 75, kLegendRow = 115, kListTop = 150;
constexpr COLORREF kNotSentRed = RGB(230, 0, 0);

// At least 136 pixels are kept for the employee column and the rest is divided evenly. The
// division drops its remainder, which Layout adds to the employee column. A window narrower than
// 136 gives 0 instead of a negative width.
int CellWidth(int cx) { return std::max(0, (cx - 136) / kCells); }

} // namespace

CCustAppointmentDlg::CCustAppointmentDlg() : CCustPluginDlg(IDD)
{
    MapCommand(IDC_QUERY, &CCustAppointmentDlg::Query);
    MapCommand(IDC_NEW, &CCustAppointmentDlg::NewAppointment);
    // Both lists send this message to the same handler, which has to find out which one was
    // clicked.
    MapMessage(CVelListCtrl::MSG_CLICK, &CCustAppointmentDlg::OnCellClick);
    MapMessage(CVelListCtrl::MSG_CLICK_ACTIVE, &CCustAppointmentDlg::OnLink);
}

CCustAppointmentDlg::~CCustAppointmentDlg() = default;

DialogTemplate CCustAppointmentDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 640);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"日程表", IDC_CAPTION, CRect(10, kTopRow, 130, kTopRow + 25), vis | SS_CENTERIMAGE});
    t.items.push_back({L"STATIC", L"预约日期", IDC_DATE_LABEL, CRect(140, kTopRow, 190, kTopRow + 25), vis | SS_CENTERIMAGE});
    t.items.push_back({L"SysDateTimePick32", L"", IDC_DATE, CRect(190, kTopRow, 310, kTopRow + 25), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"查询", IDC_QUERY, CRect(320, kTopRow, 400, kTopRow + 25), vis | WS_TABSTOP | BS_OWNERDRAW});
    // One caption stands for two half-hour cells, hence kCells / 2 of them. The x positions here
    // are placeholders until Layout spreads the controls.
    for (int h = 0; h < kCells / 2; ++h) {
        CString caption;
        caption.Format(L"%d:00", 9 + h);
        t.items.push_back({L"STATIC", caption, static_cast<UINT>(IDC_HOUR_FIRST + h), CRect(0, kHourRow, 60, kHourRow + 25),
                           vis | SS_CENTERIMAGE});
    }
    for (int k = 0; k < kCells; ++k)
        t.items.push_back({L"BUTTON", L"", static_cast<UINT>(IDC_CELL_FIRST + k), CRect(0, kCellRow, 30, kCellRow + 27),
                           vis | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"＋新增预约", IDC_NEW, CRect(0, kLegendRow, 100, kLegendRow + 25),
                       vis | WS_TABSTOP | BS_OWNERDRAW});
    return t;
}

BOOL CCustAppointmentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_captionFont.CreateFont(14, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, L"宋体");
    m_caption.SubclassDlgItem(IDC_CAPTION, this);
    m_caption.SetTextFont(&m_captionFont);
    m_caption.SetTextMode(TRANSPARENT);
    m_dateLabel.SubclassDlgItem(IDC_DATE_LABEL, this);
    m_dateLabel.SetTextMode(TRANSPARENT);
    m_date.SubclassDlgItem(IDC_DATE, this);
    m_date.SetFormat(L"yyyy-MM-dd");
    m_date.SetTime(COleDateTime::GetCurrentTime());
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_query.SetRedBtn(1);
    for (int h = 0; h < kCells / 2; ++h) {
        m_hours[h].SubclassDlgItem(IDC_HOUR_FIRST + h, this);
        m_hours[h].SetTextMode(TRANSPARENT);
    }
    for (int k = 0; k < kCells; ++k) m_cells[k].SubclassDlgItem(IDC_CELL_FIRST + k, this);
    m_new.SubclassDlgItem(IDC_NEW, this);
    m_new.SetRedBtn(1);

    // With LVS_OWNERDATA a list control has to be told its number of rows, which is why both
    // filling loops end in SetItemCount.
    m_emps.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, kBand, 136, 640), this,
                  IDC_EMPLOYEES);
    m_emps.InsertColumn(EMP_NO, L"行号", LVCFMT_CENTER, 0);
    m_emps.InsertColumn(EMP_NAME, L"员工名称", LVCFMT_LEFT, 0);
    m_emps.InsertColumn(EMP_ID, L"EmpID", LVCFMT_LEFT, 0);
    m_emps.SetItemHeight(40);
    m_emps.SetBkColor(RGB(255, 255, 255));
    m_emps.SetSortEnable(0);
    m_emps.SetHeaderShow(0, 0);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(136, kListTop, 1000, 640), this,
                  IDC_LIST);
    for (int c = 0; c < COL_COUNT; ++c) m_list.InsertColumn(c, kApptCols[c].caption, kApptCols[c].format, 0);
    m_list.SetItemHeight(40);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);

    // Layout comes last because it returns at once while m_list has no window. PaintCells gives
    // the buttons their pictures before any employee is chosen.
    LoadEmployees();
    PaintCells();
    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    return TRUE;
}

// A result without columns is treated like an empty one, so the loop does not ask it for rows. The
// count set at the end is then 0.
void CCustAppointmentDlg::LoadEmployees()
{
    m_emps.DeleteAllItems();
    CppSQLite3Query q = m_bll.GetActiveUsers();
    int row = 0;
    for (; q.numFields() > 0 && !q.eof(); q.nextRow(), ++row) {
        CString no;
        no.Format(L"%d", row + 1);
        m_emps.InsertItem(row, no);
        m_emps.SetItemText(row, EMP_NO, no);
        m_emps.SetItemText(row, EMP_NAME, q.getStringField(L"UserName", L""));
        m_emps.SetItemText(row, EMP_ID, q.getStringField(L"ID", L""));
    }
    m_emps.SetItemCount(row);
    m_emps.Invalidate();
}

void CCustAppointmentDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A minimised window reports no usable size, and laying out for it would squeeze the controls
    // to nothing.
    if (nType != SIZE_MINIMIZED) Layout(cx, cy);
}

// Places the controls from the right: the cells get equal widths and the employee column takes
// what is left. A width of 136 + 30 * kCells + 5 gives cells of 30 pixels and an employee column
// of 141.
void CCustAppointmentDlg::Layout(int cx, int cy)
{
    if (!m_list.GetSafeHwnd()) return;
    const int a = CellWidth(cx), left = cx - kCells * a;
    // The employee column takes what the schedule leaves.
    m_caption.MoveWindow(10, kTopRow, std::max(0, left - 10), 25);
    m_dateLabel.MoveWindow(left, kTopRow, 50, 25);
    m_date.MoveWindow(left + 50, kTopRow, 120, 25);
    m_query.MoveWindow(left + 180, kTopRow, 80, 25);
    for (int h = 0; h < kCells / 2; ++h) m_hours[h].MoveWindow(left + 2 * a * h, kHourRow, 2 * a, 25);
    for (int k = 0; k < kCells; ++k) m_cells[k].MoveWindow(left + a * k, kCellRow, a, 27);
    m_new.MoveWindow(cx - 115, kLegendRow, 100, 25);
    m_emps.MoveWindow(0, kBand, left, std::max(0, cy - kBand));
    // This is the employee column's width less 16 pixels: a remainder of 5 gives 125, split into
    // 37 for the number and 86 for the name. The second modulo keeps the value from going negative
    // when cx is below 136.
    const int empShare = ((cx - 136) % kCells + kCells) % kCells + 120;
    m_emps.SetColumnWidth(EMP_NO, static_cast<int>(empShare * 0.30));
    m_emps.SetColumnWidth(EMP_NAME, static_cast<int>(empShare * 0.69));
    m_emps.SetColumnWidth(EMP_ID, 0);
    m_list.MoveWindow(left, kListTop, kCells * a, std::max(0, cy - kListTop));
    const int shared = std::max(0, cx - 152);
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(shared * kApptCols[c].share));
    // The legend is drawn in OnPaint and moves with the width, so the whole area has to be painted
    // again.
    Invalidate();
}

void CCustAppointmentDlg::OnPaint()
{
    CPaintDC paint(this);
    CDC& dc = paint;
    CRect rc;
    GetClientRect(&rc);
    // The background is filled first, since the band and the legend are drawn on top of it.
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    if (CVelImage* band = CVelImageMgr::GetInstance()->GetImage(L"\\images\\toolbar\\toolbar_bg.png"))
        band->Draw9grid(dc.GetSafeHdc(), CRect(rc.left, rc.top, rc.right, rc.top + kBand), CRect(4, 4, 4, 4));
    // The legend: a free and a booked cell with their names.
    const int a = CellWidth(rc.Width()), left = rc.Width() - kCells * a;
    int x = left;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(80, 80, 80));
    CFont* font = GetFont();
    CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
    // Each entry takes 110 pixels: a picture of 30, then its name from 32 on. If a picture cannot
    // be loaded, the name is still drawn.
    for (const auto& [image, name] : {std::pair{kFreeImage, L" 空闲"}, std::pair{kBookedImage, L" 已预约"}}) {
        if (CVelImage* pic = CVelImageMgr::GetInstance()->GetImage(image)) pic->Draw(dc.GetSafeHdc(), CRect(x, kLegendRow + 4, x + 30, kLegendRow + 21));
        CRect text(x + 32, kLegendRow, x + 100, kLegendRow + 25);
        dc.DrawText(name, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        x += 110;
    }
    // The dialog's font must not stay selected in the device context when that is released.
    if (oldFont) dc.SelectObject(oldFont);
}

void CCustAppointmentDlg::Tip(const CString& text, int nMs) { ShowToolTips(text, this, 96, 0, 0, nMs, 380, 32); }

CString CCustAppointmentDlg::Caption() const
{
    CString s;
    m_caption.GetWindowText(s);
    return s;
}

// Builds the date part alone with fixed digits, so 5 March 2024 becomes 2024-03-05 whatever the
// regional settings are. The picker's time of day is dropped.
CString CCustAppointmentDlg::PickedDate()
{
    COleDateTime d;
    m_date.GetTime(d);
    CString s;
    s.Format(L"%d-%02d-%02d", d.GetYear(), d.GetMonth(), d.GetDay());
    return s;
}

void CCustAppointmentDlg::PaintCells()
{
    for (int k = 0; k < kCells; ++k) {
        const wchar_t* image = m_booked[k] ? kBookedImage : kFreeImage;
        m_cells[k].SetBackgroundImage(image, image, image);
        m_cells[k].Invalidate();
    }
}

// Reloads the schedule from m_strEmp and the picked date, and needs an employee to be chosen.
// Rows, booked marks and cell pictures are rebuilt together, so they describe the same result.
void CCustAppointmentDlg::Query()
{
    if (m_strEmp.IsEmpty()) return Tip(L"请在左边员工列表中选择一个员工！");
    CWaitCursorScope wait;
    // The loop below only sets marks, so the ones of the previous employee or day have to be
    // cleared first.
    m_booked.fill(false);
    m_list.DeleteAllItems();
    // The employee is passed by name, the text taken from the EMP_NAME column, and not by the
    // hidden EmpID.
    CppSQLite3Query q = m_bll.GetAppointmentList(m_strEmp, PickedDate());
    int row = 0;
    for (; q.numFields() > 0 && !q.eof(); q.nextRow(), ++row) {
        const CString from = q.getStringField(L"TimeFrom", L""), to = q.getStringField(L"TimeTo", L"");
        // Status 1 is what SendReminder stores after a successful send; any other value shows the
        // red text for not sent.
        const bool sent = q.getIntField(L"Status", 0) == 1;
        CString no;
        no.Format(L"%d", row + 1);
        m_list.InsertItem(row, no);
        m_list.SetItemText(row, COL_NO, no);
        m_list.SetItemText(row, COL_TIME,
                           vel::appointment::ShownTime(from) + L" - " + vel::appointment::ShownTime(to));
        m_list.SetItemText(row, COL_CUST, q.getStringField(L"CustName", L""));
        m_list.SetItemText(row, COL_TEL, q.getStringField(L"CustTel", L""));
        m_list.SetItemText(row, COL_REMARK, q.getStringField(L"Remark", L""));
        if (sent) m_list.SetItemText(row, COL_SMS, L"已发送");
        else m_list.SetItemText(row, COL_SMS, L"未发", kNotSentRed, RGB(255, 255, 255));
        m_list.SetLinkItemText(row, COL_SEND, L"发短信", DT_CENTER);
        m_list.SetLinkItemText(row, COL_EDIT, L"修改", DT_CENTER);
        m_list.SetLinkItemText(row, COL_DELETE, L"删除", DT_CENTER);
        m_list.SetItemText(row, COL_ID, q.getStringField(L"ID", L""));
        // A start after the end, or a text outside the lists, marks nothing.
        const int first = vel::appointment::StartCell(from), last = vel::appointment::EndCell(to);
        // A booking from 10:00 to 11:30 has first = 3 and last = 5, which marks entries 2 to 4 of
        // m_booked. The cell starting at 11:30 stays free, so a following booking can begin there.
        if (first > 0 && last > 0)
            for (int k = first; k <= last; ++k) m_booked[k - 1] = true;
    }
    m_list.SetItemCount(row);
    m_list.Invalidate();
    PaintCells();
}

void CCustAppointmentDlg::NewAppointment()
{
    // The proposal spans the bookings shown: the earliest start to the latest end.
    CString from, to;
    // Stops at the first booked cell from the left, and the next loop at the first from the right.
    // With cells 3 and 6 booked the dialog gets 10：00 and 12：00, even though cells 4 and 5 are
    // free; with none booked both texts stay empty.
    for (int k = 1; k <= kCells && from.IsEmpty(); ++k)
        if (m_booked[k - 1]) from = vel::appointment::StartText(k);
    for (int k = kCells; k >= 1 && to.IsEmpty(); --k)
        if (m_booked[k - 1]) to = vel::appointment::EndText(k);
    COleDateTime day;
    m_date.GetTime(day);
    // The ID 0 stands for a new appointment; EditAppointment passes the stored ID instead.
    CCustAppointmentItemDlg dlg(0, m_strEmp, day, from, to, this);
    if (dlg.DoModal() == IDOK) ShowSaved(dlg);
}

// When an employee is already chosen, the schedule stays on that employee and day, even if the
// appointment was saved for another, and is just read again.
void CCustAppointmentDlg::ShowSaved(const CCustAppointmentItemDlg& dlg)
{
    // With no employee chosen the schedule would show nothing: it takes the
    // employee and day the appointment was saved for.
    if (m_strEmp.IsEmpty() && !dlg.SavedEmployee().IsEmpty()) {
        // The name and the date have to be in place before Query, which reads both. An invalid
        // saved day leaves the picker unchanged.
        m_strEmp = dlg.SavedEmployee();
        m_caption.SetWindowTextW(m_strEmp + L"的日程表");
        if (dlg.SavedDay().GetStatus() == COleDateTime::valid) m_date.SetTime(dlg.SavedDay());
        for (int r = 0; r < m_emps.GetItemCount(); ++r)
            if (m_emps.Text(r, EMP_NAME) == m_strEmp) m_emps.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
    }
    Query();
}

// The times are passed empty here, unlike for a new appointment, where they come from the booked
// cells.
void CCustAppointmentDlg::EditAppointment(int nID)
{
    COleDateTime day;
    m_date.GetTime(day);
    CCustAppointmentItemDlg dlg(nID, m_strEmp, day, CString(), CString(), this);
    if (dlg.DoModal() == IDOK) ShowSaved(dlg);
}

// Takes the clicked employee's name as the key of the schedule and loads it. An empty name puts
// the plain caption back, and Query then asks for an employee.
LRESULT CCustAppointmentDlg::OnCellClick(WPARAM wParam, LPARAM)
{
    // Both lists report plain cells; only the employee list chooses.
    CPoint pt;
    ::GetCursorPos(&pt);
    // The message carries no list, so the mouse position decides. Both the cursor position and the
    // window rectangle are in screen coordinates and can be compared directly.
    CRect rc;
    m_emps.GetWindowRect(&rc);
    if (!rc.PtInRect(pt)) return 0;
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= m_emps.GetItemCount()) return 0;
    m_strEmp = m_emps.Text(row, EMP_NAME);
    m_caption.SetWindowTextW(m_strEmp.IsEmpty() ? CString(L"日程表") : m_strEmp + L"的日程表");
    Query();
    return 0;
}

// lParam is the column of the link and selects the action. The row is checked first because the
// handlers read the hidden ID from it.
LRESULT CCustAppointmentDlg::OnLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    if (lParam == COL_EDIT) EditAppointment(static_cast<int>(std::wcstol(m_list.Text(row, COL_ID), nullptr, 10)));
    else if (lParam == COL_DELETE) DeleteRow(row);
    else if (lParam == COL_SEND) SendReminder(row);
    return 0;
}

void CCustAppointmentDlg::DeleteRow(int nRow)
{
    // Read before the deletion, because the log entry needs it and Query rebuilds the rows.
    const CString id = m_list.Text(nRow, COL_ID);
    if (ShowMessageBox(L"确认删除预约记录吗？", 32, 4, this) != 1) return;
    BOOL deleted;
    {
        CWaitCursorScope wait;
        deleted = m_bll.DeleteAppointment(static_cast<int>(std::wcstol(id, nullptr, 10)));
    }
    if (!deleted) return Tip(L"删除失败，请重试。");
    Tip(L"删除成功！");
    // Logged only after the deletion has succeeded, so a refused or failed one leaves no entry.
    CDBAdapter::GetInstance()->WriteOperateLog(L"客户", L"客户预约", L"删除", L"ID：" + id);
    Query();
}

// Runs its checks in order and stops with a message at the first that fails; nothing is sent
// before the user has agreed to the cost. The status is changed only after the service has
// accepted the message.
void CCustAppointmentDlg::SendReminder(int nRow)
{
    const int id = static_cast<int>(std::wcstol(m_list.Text(nRow, COL_ID), nullptr, 10));
    // 1. A cloud account sends; without one the main window offers its login.
    CString user, password;
    m_bll.GetCurCloudUser(user, password);
    if (user.IsEmpty()) {
        ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5030, 102, 1);
        return Tip(L"请先注册Brenmora云账号，注册即送5条体验短信！");
    }
    // 2. The text with the shop's signature.
    CString text = m_bll.GetAppointmentSMSText(id);
    if (text.IsEmpty()) return Tip(L"预约提醒短信内容为空！");
    // Added before the length is measured, because the signature is part of what is sent and paid
    // for.
    text += L"【" + m_bll.GetSMSSign() + L"】";
    // 3. The customer's numbers.
    CString tels = m_list.Text(nRow, COL_TEL);
    CUtil::GetSafeTel(tels);
    int count = 0;
    // Counts the non-empty parts between commas. The loop may run once with start at the end of
    // the text, which gives an empty part: "a,,b," counts 2.
    for (int start = 0; start <= tels.GetLength();) {
        int comma = tels.Find(L',', start);
        if (comma < 0) comma = tels.GetLength();
        CString one = tels.Mid(start, comma - start);
        one.Trim();
        if (!one.IsEmpty()) ++count;
        start = comma + 1;
    }
    if (count == 0) return Tip(L"接收短信的手机号码为空！");
    // 4. The pieces against the account's balance.
    const int needed = count * ((text.GetLength() + 5 + 64) / 65);
    CHttpHelper http;
    CString balanceText;
    {
        CWaitCursorScope wait;
        balanceText = http.GetSMSBalance(user);
    }
    balanceText.Trim();
    // A reply that does not start with a number is read as 0, so a failed balance request also
    // stops the sending here.
    const long balance = std::wcstol(balanceText, nullptr, 10);
    if (balance < 1 || balance < needed) return Tip(L"短信余额不足，请点应用超市->短信充值！");
    // 5. The user agrees to the cost.
    CString question;
    question.Format(L"短信长度为%d个字符，号码%d个，\r\n约消耗%d条短信，是否继续发送？", text.GetLength(), count, needed);
    if (ShowMessageBox(question, 32, 4, this) != 1) return;
    CString reply;
    {
        // The inner block ends the wait cursor before a result message appears.
        CWaitCursorScope wait;
        reply = CHttpHelper::SendSMS(user, tels, text, 1);
    }
    if (reply != L"0") return Tip(L"因网络原因，短信发送失败，请检查网络后重试。");
    Tip(L"短信已发送！", 3000);
    // Status 1 makes the following Query show the reminder as sent. An ID that could not be read
    // as a number is 0 and is not written.
    if (id > 0) m_bll.SetAppointmentStatus(id, 1);
    Query();
}

// A dialog normally turns Escape into Cancel and Enter into OK, which would close this page.
// Escape is swallowed, and Enter runs the query whichever control has the focus.
BOOL CCustAppointmentDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        Query();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}
