/*
 * Fills and stores one customer call-back in a modal dialog. OnInitDialog creates the selectors,
 * then loads an existing call-back if its id was set, or presets the customer and record if both
 * of those were set. Later picks arrive in OnPicked, which keeps the chosen ids in members, and
 * OnSave writes those ids, not the names on screen. The opener must set its ids before the run and
 * can read m_nSaved after it.
 */
#include "CallBackEditDlg.h"

#include "ServicePageKit.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "DialogKeys.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <algorithm>

using vel::service::PickField;
using vel::service::PickFields;

// Per file: the library is compiled in unity batches.
namespace callback_editor {

struct FieldLabel {
    const wchar_t* text;
    int x, y;
};
// Order matters: GetTemplate and OnSize both walk this table and number the labels from
// IDC_LABEL_FIRST, so the nine entries get 2300 to 2308. Text and position stay matched as long as
// both count the same way.
const FieldLabel kLabels[] = {{L"客户名称：", 20, 30},  {L"回访人：", 20, 65},   {L"回访日期：", 250, 65},
                         {L"护理记录：", 20, 100}, {L"服务顾问：", 20, 135}, {L"护理技师：", 250, 135},
                         {L"护理时间：", 20, 170}, {L"服务工时：", 250, 170}, {L"回访内容：", 20, 205}};

} // namespace callback_editor
using namespace callback_editor;

CCallBackEditDlg::CCallBackEditDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_SAVE, &CCallBackEditDlg::OnSave);
    MapCommand(IDC_CANCEL_BTN, &CCallBackEditDlg::OnCancelBtn);
    // The three selectors send the same message; OnPicked tells them apart by the control id in
    // lParam.
    MapMessage(CVelSelectWnd::MSG_PICK, &CCallBackEditDlg::OnPicked);
}

CCallBackEditDlg::~CCallBackEditDlg() = default;

// The selectors and the date picker are missing from the template on purpose of order:
// OnInitDialog creates them itself, before OnSize places them.
DialogTemplate CCallBackEditDlg::GetTemplate() const
{
    DialogTemplate t = vel::service::MakeTemplate(
        false, CRect(0, 0, 480, 420), L"客户回访记录",
        {{L"STATIC", L"", IDC_ADVISER, SS_CENTERIMAGE},
         {L"STATIC", L"", IDC_DOUSER, SS_CENTERIMAGE},
         {L"STATIC", L"", IDC_DONE, SS_CENTERIMAGE},
         {L"STATIC", L"", IDC_TIMES, SS_CENTERIMAGE},
         {L"STATIC", L"可根据客户以往服务记录做回访", IDC_HINT, SS_CENTERIMAGE},
         {L"EDIT", L"", IDC_CONTENT, WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL},
         {L"BUTTON", L"保存", IDC_SAVE, WS_TABSTOP | BS_OWNERDRAW},
         {L"BUTTON", L"取消", IDC_CANCEL_BTN, WS_TABSTOP | BS_OWNERDRAW}});
    UINT id = IDC_LABEL_FIRST;
    // The 10 by 10 rectangle is a placeholder that OnSize replaces.
    for (const FieldLabel& l : kLabels)
        t.items.push_back({L"STATIC", l.text, id++, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, 0});
    return t;
}

BOOL CCallBackEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"客户回访记录");
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray rows;
    m_cust.Create(this, IDC_CUST, 9, 1);
    CVelGetSelData::GetCustList(db, rows);
    m_cust.SetListData(rows);
    m_cust.SetEditEnable(0);
    m_record.Create(this, IDC_RECORD, 13, 1);
    LoadRecords(L"");
    m_caller.Create(this, IDC_CALLER, 13, 1);
    CVelGetSelData::GetUser(db, rows, L" where IsDelete=0 ");
    m_caller.SetListData(rows);
    m_caller.SetEditEnable(0);
    // The current user is the default caller; LoadCallBack replaces it with the stored one.
    m_strCallerID = CUtil::GetCurUser();
    // Field 3 of a user row is matched here and read again in OnPicked, so both must name the same
    // position.
    m_caller.SetSelItemByVal(m_strCallerID, 3);
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 150, 25), this, IDC_DATE);
    m_date.SetFormat(L"yyyy-MM-dd");
    m_date.SetTime(COleDateTime::GetCurrentTime());
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetRedBtn(1);
    m_cancel.SubclassDlgItem(IDC_CANCEL_BTN, this);
    // An existing call-back wins over a preset. This runs after the controls exist and the default
    // caller and day are set, so loaded values overwrite the defaults.
    if (!m_strCallBackID.IsEmpty()) LoadCallBack();
    else if (!m_strCustID.IsEmpty() && !m_strRecordID.IsEmpty()) PresetFromRecord();
    CRect rc;
    GetClientRect(&rc);
    // Size messages sent before the controls existed placed nothing, so the layout is run once by
    // hand.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_save.SetFocus();
    // FALSE keeps the focus just given to the save button; TRUE would let Windows choose the first
    // control.
    return FALSE;
}

CString CCallBackEditDlg::Label(UINT id) const
{
    CString s;
    if (const CWnd* w = GetDlgItem(id)) w->GetWindowText(s);
    return s;
}

void CCallBackEditDlg::LoadRecords(const CString& custID)
{
    CStringArray rows;
    m_bll.GetCallBackServiceList(custID, rows);
    m_record.SetListData(rows);
}

void CCallBackEditDlg::LoadCallBack()
{
    CppSQLite3Query q = m_bll.GetCallBackByID(m_strCallBackID);
    // With no columns or no row the load stops, and the defaults from OnInitDialog stay.
    if (q.numFields() == 0 || q.eof()) return;
    m_strCustID = q.getStringField(L"CustID", L"");
    // This sets the text alone, which is why the id is stored separately in the line before.
    m_cust.SetWindowTextW(q.getStringField(L"CustName", L""));
    m_cust.EnableWindow(FALSE);
    const CString record = q.getStringField(L"CSRID", L"");
    // A call-back need not be tied to a service record; without one the record selector stays
    // enabled.
    if (!record.IsEmpty()) {
        m_strRecordID = record;
        m_record.SetWindowTextW(q.getStringField(L"ServiceName", L""));
        m_record.EnableWindow(FALSE);
        SetDlgItemText(IDC_ADVISER, q.getStringField(L"AdvUserName", L""));
        SetDlgItemText(IDC_DOUSER, q.getStringField(L"DoUserName", L""));
        SetDlgItemText(IDC_TIMES, q.getStringField(L"Times", L""));
        SetDlgItemText(IDC_DONE, q.getStringField(L"DoneDate", L""));
    }
    SetDlgItemText(IDC_CONTENT, q.getStringField(L"Txt", L""));
    m_strCallerID = q.getStringField(L"CallUserID", L"");
    m_caller.SetWindowTextW(q.getStringField(L"CallName", L""));
    // The call-back keeps its own day unless the user picks another.
    const COleDateTime day = CUtil::CString2COleDateTime(q.getStringField(L"CallDate", L""));
    // An empty or unreadable stored date leaves today in the picker.
    if (day.GetStatus() == COleDateTime::valid) m_date.SetTime(day);
}

// The customer's records must be loaded before one is selected, since the selection looks among
// the list's rows. Both selectors are then locked to what the opener asked for.
void CCallBackEditDlg::PresetFromRecord()
{
    m_cust.SetSelItemByVal(m_strCustID, 4);
    m_cust.EnableWindow(FALSE);
    LoadRecords(m_strCustID);
    ShowRecordDetails(m_strRecordID);
    m_record.SetSelItemByVal(m_strRecordID, 1);
    m_record.EnableWindow(FALSE);
}

// Fills the four read-only labels from the stored record, or blanks them when it isn't found, so
// details of an earlier record never linger.
void CCallBackEditDlg::ShowRecordDetails(const CString& recordID)
{
    CppSQLite3Query q = m_bll.GetCSRecordByID(recordID);
    const bool found = q.numFields() > 0 && !q.eof();
    SetDlgItemText(IDC_ADVISER, found ? q.getStringField(L"AdvUserName", L"") : L"");
    SetDlgItemText(IDC_DOUSER, found ? q.getStringField(L"DoUserName", L"") : L"");
    SetDlgItemText(IDC_DONE, found ? q.getStringField(L"DoneDate", L"") : L"");
    SetDlgItemText(IDC_TIMES, found ? CUtil::GetFormatString(q.getFloatField(L"Times", 0.0), 2) : CString());
    if (found) m_record.SetWindowTextW(q.getStringField(L"ServiceName", L""));
}

void CCallBackEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has attached the controls; the save button stands for
    // all of them.
    if (!m_save.GetSafeHwnd()) return;
    UINT id = IDC_LABEL_FIRST;
    for (const FieldLabel& l : kLabels)
        if (CWnd* w = GetDlgItem(id++)) w->MoveWindow(l.x, l.y, 70, 25);
    m_cust.MoveWindow(90, 30, 360, 25);
    m_caller.MoveWindow(90, 65, 150, 25);
    m_date.MoveWindow(320, 65, 130, 25);
    m_record.MoveWindow(90, 100, 150, 25);
    GetDlgItem(IDC_HINT)->MoveWindow(250, 100, 200, 25);
    GetDlgItem(IDC_ADVISER)->MoveWindow(90, 135, 150, 25);
    GetDlgItem(IDC_DOUSER)->MoveWindow(320, 135, 130, 25);
    GetDlgItem(IDC_DONE)->MoveWindow(90, 170, 150, 25);
    GetDlgItem(IDC_TIMES)->MoveWindow(320, 170, 130, 25);
    // The note takes the height left over: with cy at 420 it is 140 high and ends at 375, above
    // the buttons at 385. Below 280 it is held at zero, not negative.
    GetDlgItem(IDC_CONTENT)->MoveWindow(20, 235, cx - 40, std::max(0, cy - 280));
    m_save.MoveWindow(cx - 220, cy - 35, 80, 25);
    m_cancel.MoveWindow(cx - 130, cy - 35, 80, 25);
}

BOOL CCallBackEditDlg::PreTranslateMessage(MSG* pMsg)
{
    // Keys taken here go no further, so the base class doesn't act on them a second time.
    if (vel::keys::TakeNoteDialogKey(this, pMsg, IDC_CONTENT)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CCallBackEditDlg::OnPicked(WPARAM wParam, LPARAM lParam)
{
    const std::vector<CString> f = PickFields(wParam);
    switch (static_cast<UINT>(lParam)) {
    case IDC_CUST: {
        const CString code = PickField(f, 4);
        // Picking the same customer again keeps the record. Another customer drops the record id,
        // its name and its details, because a record of the former customer must not be saved with
        // the new one.
        if (code != m_strCustID) {
            m_record.SetWindowTextW(L"");
            m_strRecordID.Empty();
            m_strCustID = code;
            LoadRecords(code);
            for (UINT id : {IDC_ADVISER, IDC_DOUSER, IDC_DONE, IDC_TIMES}) SetDlgItemText(id, L"");
        }
        break;
    }
    case IDC_RECORD:
        m_strRecordID = PickField(f, 2);
        // An empty id starts no lookup.
        if (!m_strRecordID.IsEmpty()) ShowRecordDetails(m_strRecordID);
        break;
    case IDC_CALLER: m_strCallerID = PickField(f, 3); break;
    default: break;
    }
    return 0;
}

// The customer is the one required entry; caller, record and text are passed on even when empty.
void CCallBackEditDlg::OnSave()
{
    if (m_strCustID.IsEmpty()) {
        vel::service::TipBelow(this, &m_cust, L"客户不能为空，请选择！");
        return;
    }
    CString content;
    GetDlgItemText(IDC_CONTENT, content);
    CUtil::GetSafeString(content);
    const CString day = vel::service::PickedDay(m_date);
    // FALSE from SaveCallBack makes the transaction fail. The dialog then stays open with the
    // input in place, so the user can try again.
    if (vel::db::InTransaction([&] {
            return m_bll.SaveCallBack(m_strCallBackID, m_strCustID, m_strCallerID, day, m_strRecordID, content) != FALSE;
        })) {
        // Set before the dialog ends, because the opener reads it once the modal run returns.
        m_nSaved = 1;
        EndDialog(IDOK);
        return;
    }
    vel::service::Notice(this, L"保存回访记录失败！");
}
