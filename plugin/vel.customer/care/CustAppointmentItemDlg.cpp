/*
 * A modal editor for one appointment that starts from constructor values or, for an ID above 0,
 * from the stored record. OnInitDialog attaches the controls, fills the customer, employee and
 * time lists and then puts in the starting values. While the user edits, a change of the start
 * time can pull the end time along. OnSave checks the input, hands it to CCustomerBLL and closes
 * the window whether or not the save succeeded, so callers have to go by the DoModal result.
 * SavedEmployee and SavedDay are filled only on the IDOK path.
 */
#include "CustAppointmentItemDlg.h"

#include "CustAppointmentDlg.h"
#include "DBAdapter.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

namespace {

// Month and day are padded to two digits, so day 5 of month 3 ends in "-03-05".
CString ApptDayText(const COleDateTime& d)
{
    CString s;
    s.Format(L"%d-%02d-%02d", d.GetYear(), d.GetMonth(), d.GetDay());
    return s;
}

// Trimming makes a box that holds only blanks count as empty in the checks of OnSave.
CString ApptSelectorText(CVelSelectWnd& s)
{
    CString text;
    s.GetWindowTextW(text);
    text.Trim();
    return text;
}

CString ApptComboText(CComboBox& box)
{
    CString text;
    box.GetWindowText(text);
    text.Trim();
    return text;
}

} // namespace

CCustAppointmentItemDlg::CCustAppointmentItemDlg(int nID, const CString& strEmp, const COleDateTime& date,
                                                 const CString& strFrom, const CString& strTo, CWnd* pParent)
    : CDialog(IDD, pParent), m_nID(nID), m_strEmp(strEmp), m_strFrom(strFrom), m_strTo(strTo), m_day(date)
{
    MapCommand(IDC_SAVE, &CCustAppointmentItemDlg::OnSave);
    MapCommand(IDC_CLOSE, &CCustAppointmentItemDlg::OnClose);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CCustAppointmentItemDlg::OnFrameClose);
    MapControl(CBN_SELCHANGE, IDC_FROM, &CCustAppointmentItemDlg::OnStartPicked);
    MapControl(CBN_EDITCHANGE, IDC_FROM, &CCustAppointmentItemDlg::OnStartTyped);
}

CCustAppointmentItemDlg::~CCustAppointmentItemDlg() = default;

DialogTemplate CCustAppointmentItemDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"客户预约";
    t.rect = CRect(0, 0, 440, 360);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"客户：", 2081, CRect(20, 56, 100, 76), vis});
    t.items.push_back({L"STATIC", L"员工：", 2082, CRect(20, 94, 100, 114), vis});
    t.items.push_back({L"STATIC", L"预约日期：", 2083, CRect(20, 132, 100, 152), vis});
    t.items.push_back({L"SysDateTimePick32", L"", IDC_DATE, CRect(102, 128, 250, 154), vis | WS_TABSTOP});
    t.items.push_back({L"STATIC", L"预约时间：", 2084, CRect(20, 170, 100, 190), vis});
    // For a drop-down combo box the height in the template includes the opened list. The 234
    // pixels down to 400 are therefore mostly list, and a rectangle of the edit's height would
    // leave it no room to open.
    t.items.push_back({L"COMBOBOX", L"", IDC_FROM, CRect(102, 166, 230, 400), vis | WS_TABSTOP | CBS_DROPDOWN | WS_VSCROLL});
    t.items.push_back({L"STATIC", L"至", 2085, CRect(238, 170, 256, 190), vis});
    t.items.push_back({L"COMBOBOX", L"", IDC_TO, CRect(262, 166, 390, 400), vis | WS_TABSTOP | CBS_DROPDOWN | WS_VSCROLL});
    t.items.push_back({L"STATIC", L"预约内容：", 2086, CRect(20, 208, 100, 228), vis});
    t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(102, 204, 420, 290),
                       vis | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"保存", IDC_SAVE, CRect(230, 310, 320, 342), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"关闭", IDC_CLOSE, CRect(330, 310, 420, 342), vis | WS_TABSTOP | BS_OWNERDRAW});
    return t;
}

BOOL CCustAppointmentItemDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, true, CString());
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray rows;
    // The two select boxes are not in the template. They are created here and placed to the right
    // of their labels, at x 102 like the template's other fields.
    m_cust.Create(this, IDC_CUST, 0, 1);
    m_cust.MoveWindow(102, 52, 318, 26);
    m_cust.SetListSize(240, 200);
    CVelGetSelData::GetCustList(db, rows);
    m_cust.SetListData(rows);
    m_emp.Create(this, IDC_EMP, 13, 1);
    m_emp.MoveWindow(102, 90, 318, 26);
    CVelGetSelData::GetUser(db, rows);
    m_emp.SetListData(rows);
    m_date.SubclassDlgItem(IDC_DATE, this);
    m_date.SetFormat(L"yyyy-MM-dd");
    m_from.SubclassDlgItem(IDC_FROM, this);
    m_to.SubclassDlgItem(IDC_TO, this);
    // The combo boxes have no CBS_SORT style, so entries stay in the order added and cell k sits
    // at index k−1 in both lists. OnStartChanged relies on this when it selects an end by index.
    for (int k = 1; k <= vel::appointment::kCells; ++k) {
        m_from.AddString(vel::appointment::StartText(k));
        m_to.AddString(vel::appointment::EndText(k));
    }
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_remark.EnableMultline(1);
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetRedBtn(1);
    m_close.SubclassDlgItem(IDC_CLOSE, this);

    CString cust, emp = m_strEmp, date, from = m_strFrom, to = m_strTo, remark;
    // An invalid date from the caller falls back to the current day, so the picker gets a usable
    // value.
    COleDateTime day = m_day.GetStatus() == COleDateTime::valid ? m_day : COleDateTime::GetCurrentTime();
    // For a stored appointment the record replaces the constructor's values. Its date comes back
    // as text, and if that cannot be parsed the day chosen above stays.
    if (m_nID > 0) {
        m_bll.GetAppointmentByID(m_nID, cust, emp, date, from, to, remark);
        const COleDateTime stored = CUtil::CString2COleDateTime(date);
        if (stored.GetStatus() == COleDateTime::valid) day = stored;
    }
    m_cust.SetWindowTextW(cust);
    m_emp.SetWindowTextW(emp);
    m_date.SetTime(day);
    m_from.SetWindowText(from);
    m_to.SetWindowText(to);
    m_remark.SetWindowTextW(remark);
    CenterWindow();
    return TRUE;
}

void CCustAppointmentItemDlg::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

// Checks run from the top field down and the first one missing ends the save with a tip, leaving
// the window open. The remark may be empty.
void CCustAppointmentItemDlg::OnSave()
{
    const CString cust = ApptSelectorText(m_cust), emp = ApptSelectorText(m_emp);
    // Stored as the lists hold them, however the colon was typed.
    const CString from = vel::appointment::StoredTime(ApptComboText(m_from)),
                  to = vel::appointment::StoredTime(ApptComboText(m_to));
    if (cust.IsEmpty()) {
        Tip(L"请选择客户！");
        m_cust.SetFocus();
        return;
    }
    if (emp.IsEmpty()) return Tip(L"请选择员工！");
    if (from.IsEmpty()) return Tip(L"请选择开始时间！");
    if (to.IsEmpty()) return Tip(L"请选择结束时间！");
    COleDateTime day;
    m_date.GetTime(day);
    CString remark = m_remark.GetWindowStr();
    remark.Trim();
    // The tip is shown over the window that stays: the dialog closes at once.
    CWnd* owner = GetParent() ? GetParent() : this;
    if (m_bll.SaveAppointment(cust, emp, ApptDayText(day), from, to, remark, m_nID)) {
        // Set before EndDialog, so that the caller can read which employee and day were stored
        // once DoModal returns IDOK.
        m_strSavedEmp = emp;
        m_savedDay = day;
        ShowToolTips(L"预约记录保存成功！", owner, 96, 0, 0, 1000, 380, 32);
        EndDialog(IDOK);
    } else {
        ShowToolTips(L"保存失败，请重试！", owner, 96, 0, 0, 1000, 380, 32);
        EndDialog(IDCANCEL);
    }
}

void CCustAppointmentItemDlg::OnStartPicked()
{
    // The text a pick brings may not be in the edit yet.
    CString text;
    // With no list entry selected the text stays empty, and OnStartChanged then normally has
    // nothing to act on.
    if (const int sel = m_from.GetCurSel(); sel >= 0) m_from.GetLBText(sel, text);
    OnStartChanged(text);
}

void CCustAppointmentItemDlg::OnStartTyped() { OnStartChanged(ApptComboText(m_from)); }

// Example: picking 10:00 gives start cell 3. An end of 10:00 is end cell 2, which is below 3, so
// index 2 is selected, the entry for 10:30. An end of 10:30 or later is kept. An empty or unlisted
// end counts as cell 0 and is replaced as well.
void CCustAppointmentItemDlg::OnStartChanged(const CString& text)
{
    const int start = vel::appointment::StartCell(text);
    // A start that is only half typed matches no cell, so the end is left alone until the text is
    // a listed time.
    if (start <= 0) return;
    // An end before the start (or none) becomes the end of the start's half
    // hour, selected, so that the end list opens there and not at 9:30.
    const int end = vel::appointment::EndCell(ApptComboText(m_to));
    if (end < start) m_to.SetCurSel(start - 1);
}

// Closing from the frame gives the same IDCANCEL result as the close button.
LRESULT CCustAppointmentItemDlg::OnFrameClose(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 1;
}

// Returning TRUE drops the key before any control or the dialog's default handling sees it. Enter
// and Escape therefore neither close the window nor reach the remark field.
BOOL CCustAppointmentItemDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}
