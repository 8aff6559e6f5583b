/*
 * Lets the user write a follow-up note on a customer's service record and saves it. OnInitDialog
 * builds the controls and calls LoadRecord, which fills the fields and the customer id, or makes
 * the dialog close at once when there is nothing to load. OnPicked keeps the chosen person in
 * m_strPerson, and OnSave hands that, the ids, the date and the text to CCustomerBLL. Both
 * GetTemplate and Layout walk kCallBackFields, so a plain field is added in that one table.
 */
#include "CallBackDlg.h"

#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "DialogKeys.h"
#include "RptCenterBLL.h"
#include "RptPageKit.h"
#include "SelectRows.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <vector>

namespace {

constexpr int kTitleBand = 30; // the frame's title band, drawn over the top of the face

struct CallBackField {
    UINT label;
    const wchar_t* caption;
    // With 0 the template makes just the caption, and the input is created or placed by hand.
    UINT value; // 0: a control of its own
    int x, y;
};
// Captions are 60 wide and values start right after them. The date caption at x = 240 therefore
// ends at 300, which is the fixed position of m_date in Layout; moving such a row means changing
// both places.
const CallBackField kCallBackFields[] = {
    {CCallBackDlg::IDC_CUST_LABEL, L"客户名称：", CCallBackDlg::IDC_CUST, 20, 30},
    {CCallBackDlg::IDC_PERSON_LABEL, L"回访人：", 0, 20, 65},
    {CCallBackDlg::IDC_DATE_LABEL, L"回访日期：", 0, 240, 65},
    {CCallBackDlg::IDC_SERVICE_LABEL, L"护理记录：", CCallBackDlg::IDC_SERVICE, 20, 100},
    {CCallBackDlg::IDC_ADVISER_LABEL, L"服务顾问：", CCallBackDlg::IDC_ADVISER, 20, 135},
    {CCallBackDlg::IDC_DOER_LABEL, L"护理技师：", CCallBackDlg::IDC_DOER, 240, 135},
    {CCallBackDlg::IDC_DONE_LABEL, L"护理时间：", CCallBackDlg::IDC_DONE, 20, 170},
    {CCallBackDlg::IDC_TIMES_LABEL, L"服务工时：", CCallBackDlg::IDC_TIMES, 240, 170},
    {CCallBackDlg::IDC_CONTENT_LABEL, L"回访内容：", 0, 20, 205},
};

} // namespace

CCallBackDlg::CCallBackDlg(const CString& strCSRecordID, CWnd* pParent)
    : CDialog(IDD, pParent), m_strCSRecordID(strCSRecordID)
{
    MapCommand(IDC_SAVE, &CCallBackDlg::OnSave);
    MapCommand(IDC_CANCEL_BTN, &CCallBackDlg::OnCancelBtn);
    MapMessage(CVelSelectWnd::MSG_PICK, &CCallBackDlg::OnPicked);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CCallBackDlg::OnFrameClose);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CCallBackDlg::OnFrameBack);
}

// Gives the controls no positions; Layout sets them. ES_WANTRETURN lets Enter break the line in
// the note.
DialogTemplate CCallBackDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 480, 420);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.caption = L"客户回访记录";
    t.fontFace = L"宋体";
    t.fontSize = 9;
    for (const CallBackField& f : kCallBackFields) {
        vel::rpt::AddPageItem(t, L"STATIC", f.caption, f.label, WS_VISIBLE | SS_CENTERIMAGE);
        if (f.value) vel::rpt::AddPageItem(t, L"STATIC", L"", f.value, WS_VISIBLE | SS_CENTERIMAGE);
    }
    vel::rpt::AddPageItem(t, L"STATIC", L"可选择没有回访的客户护理记录", IDC_HINT, SS_CENTERIMAGE);
    vel::rpt::AddPageItem(t, L"EDIT", L"", IDC_CONTENT,
                    WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL);
    vel::rpt::AddPageItem(t, L"BUTTON", L"保存", IDC_SAVE, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW);
    vel::rpt::AddPageItem(t, L"BUTTON", L"取消", IDC_CANCEL_BTN, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CCallBackDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"客户回访记录");
    m_person.Create(this, IDC_PERSON, 13, 1);
    CStringArray rows;
    CVelGetSelData::GetUser(&CDBAdapter::GetInstance()->m_db, rows, L" where IsDelete=0 ");
    m_person.SetListData(rows);
    // The current user is the default. Index 3 is the same field that OnPicked stores, so the
    // default and a later pick hold the same kind of value.
    m_strPerson = CUtil::GetCurUser();
    m_person.SetSelItemByVal(m_strPerson, 3);
    m_person.SetEditEnable(0);
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(300, 65, 450, 90), this, IDC_DATE);
    m_date.SetFormat(L"yyyy-MM-dd");
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    m_btnCancel.SubclassDlgItem(IDC_CANCEL_BTN, this);
    m_hint.SubclassDlgItem(IDC_HINT, this);
    m_hint.SetTextColor(RGB(146, 156, 168));
    // Has to come after CDialog::OnInitDialog, as LoadRecord writes into the template's statics.
    // Ending the dialog here closes it before it is ever shown.
    if (!LoadRecord()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    CRect rc;
    GetClientRect(&rc);
    // Earlier size messages found no save button and were skipped by Layout, so the first
    // placement happens here.
    Layout(rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_btnSave.SetFocus();
    // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the
    // first tab stop.
    return FALSE;
}

// Returns false for an empty id, a failed read or no row. A row without a CSRID still counts as
// loaded: the customer is shown and the service fields stay blank.
bool CCallBackDlg::LoadRecord()
{
    if (m_strCSRecordID.IsEmpty()) return false;
    std::vector<std::vector<CString>> rows;
    if (!CRptCenterBLL::ReadRows([&] { return CRptCenterBLL::GetCSRecordForCallBack(m_strCSRecordID); },
                                 {L"CSRID", L"CustID", L"CustName", L"ServiceName", L"AdvUserName", L"DoUserName",
                                  L"Times", L"DoneDate"},
                                 rows) ||
        rows.empty())
        return false;
    // The indexes follow the column list passed to ReadRows: r[0] is CSRID, r[1] CustID, r[7]
    // DoneDate. Reordering that list shifts them all.
    const std::vector<CString>& r = rows[0];
    m_strCustID = r[1];
    SetDlgItemText(IDC_CUST, r[2]);
    CString id = r[0];
    id.Trim();
    if (!id.IsEmpty()) {
        m_strCSRecordID = id;
        SetDlgItemText(IDC_SERVICE, r[3]);
        SetDlgItemText(IDC_ADVISER, r[4]);
        SetDlgItemText(IDC_DOER, r[5]);
        SetDlgItemText(IDC_TIMES, r[6]);
        SetDlgItemText(IDC_DONE, r[7]);
    }
    return true;
}

void CCallBackDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED) Layout(cx, cy);
}

// Returns until the save button is attached, which also covers sizes that come during creation. In
// a client area of 480 by 400 the note spans 240 to 360 and the buttons start at 370. The hint's
// width and the note's height stop at 0 in a window too small for them.
void CCallBackDlg::Layout(int cx, int cy)
{
    if (!m_btnSave.GetSafeHwnd()) return;
    for (const CallBackField& f : kCallBackFields) {
        if (CWnd* label = GetDlgItem(f.label)) label->MoveWindow(f.x, f.y, 60, 25);
        if (f.value)
            if (CWnd* value = GetDlgItem(f.value)) value->MoveWindow(f.x + 60, f.y, 150, 25);
    }
    m_person.MoveWindow(80, 65, 150, 25);
    m_date.MoveWindow(300, 65, 150, 25);
    if (CWnd* hint = GetDlgItem(IDC_HINT)) hint->MoveWindow(240, 100, cx - 260 > 0 ? cx - 260 : 0, 25);
    if (CWnd* content = GetDlgItem(IDC_CONTENT)) content->MoveWindow(20, 240, cx - 40, cy - 280 > 0 ? cy - 280 : 0);
    m_btnSave.MoveWindow(cx - 220, cy - 30, 80, 25);
    m_btnCancel.MoveWindow(cx - 130, cy - 30, 80, 25);
}

BOOL CCallBackDlg::PreTranslateMessage(MSG* pMsg)
{
    // Enter makes a new line in the content and nothing elsewhere: the
    // report page under this dialog eats Enter.
    if (vel::keys::TakeNoteDialogKey(this, pMsg, IDC_CONTENT)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CCallBackDlg::OnPicked(WPARAM wParam, LPARAM lParam)
{
    if (!lParam) return 0;
    const std::vector<CString> fields = vel::select::PickFields(wParam);
    // lParam carries the id of the picking control. The size test guards index 3, so a shorter row
    // leaves the person unchanged.
    if (fields.size() >= 4 && static_cast<UINT>(lParam) == IDC_PERSON) m_strPerson = fields[3];
    return 0;
}

LRESULT CCallBackDlg::OnFrameBack(WPARAM wParam, LPARAM lParam)
{
    // The frame's background keeps its header colour down to 220 pixels from
    // the bottom, its edge line stretched into a grey stripe across the
    // fields: below the title band the face is plain white.
    if (!wParam || !lParam) return 0;
    const RECT* rc = reinterpret_cast<const RECT*>(lParam);
    // The one-pixel inset at the left, right and bottom spares the frame's edge line. A 480 by 420
    // rectangle at the origin gives a face from 1 to 479 across and 30 to 419 down.
    CRect face(rc->left + 1, rc->top + kTitleBand, rc->right - 1, rc->bottom - 1);
    CDC::FromHandle(reinterpret_cast<HDC>(wParam))->FillSolidRect(&face, RGB(255, 255, 255));
    return 0;
}

LRESULT CCallBackDlg::OnFrameClose(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 0;
}

// A failed save leaves the dialog open with the note in place, so the user can try again.
void CCallBackDlg::OnSave()
{
    CString content;
    GetDlgItemText(IDC_CONTENT, content);
    CUtil::GetSafeString(content);
    COleDateTime day;
    m_date.GetTime(day);
    if (CCustomerBLL().SaveCallBack(L"", m_strCustID, m_strPerson, CUtil::COleDateTime2CString(day, 0),
                                    m_strCSRecordID, content)) {
        // The dialog ends with IDCANCEL even after a save, so m_bSaved, not the dialog result,
        // tells the two apart.
        m_bSaved = true;
        EndDialog(IDCANCEL);
        return;
    }
    CRptCenterBLL::ToolTip(this, L"保存回访记录失败！");
}
