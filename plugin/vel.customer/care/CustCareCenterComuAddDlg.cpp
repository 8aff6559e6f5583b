/*
 * A modal editor for one communication record. OnInitDialog fills the customer list, selects the
 * customer passed in and, for a record ID above 0, lays the stored record over that. Picking a
 * customer later fills in a contact and telephone through OnPick. OnSave validates, stores through
 * CCustomerBLL and closes with IDOK only on success, so a failed save keeps what was typed.
 */
#include "CustCareCenterComuAddDlg.h"

#include "DBAdapter.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

namespace {
// The customer list's field holding the CustCode.
constexpr int kCodeField = 4;
} // namespace

// The two IDs are only kept here; the database is first read in OnInitDialog, once the controls
// exist.
CCustCareCenterComuAddDlg::CCustCareCenterComuAddDlg(int nRecordID, int nCustID, CWnd* pParent)
    : CDialog(IDD, pParent), m_nRecordID(nRecordID), m_nCustID(nCustID)
{
    MapCommand(IDC_SAVE, &CCustCareCenterComuAddDlg::OnSave);
    MapCommand(IDC_CLOSE, &CCustCareCenterComuAddDlg::OnClose);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CCustCareCenterComuAddDlg::OnFrameClose);
    MapMessage(CVelSelectWnd::MSG_PICK, &CCustCareCenterComuAddDlg::OnPick);
}

CCustCareCenterComuAddDlg::~CCustCareCenterComuAddDlg() = default;

// The customer box is missing from this list because OnInitDialog creates it, in the gap to the
// right of the first label.
DialogTemplate CCustCareCenterComuAddDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"记沟通";
    t.rect = CRect(0, 0, 460, 400);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"客户：", 2081, CRect(20, 56, 110, 76), vis});
    t.items.push_back({L"STATIC", L"联系人：", 2082, CRect(20, 94, 110, 114), vis});
    t.items.push_back({L"EDIT", L"", IDC_CONTACT, CRect(112, 90, 440, 116), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"STATIC", L"电话：", 2083, CRect(20, 132, 110, 152), vis});
    t.items.push_back({L"EDIT", L"", IDC_TEL, CRect(112, 128, 440, 154), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"STATIC", L"沟通内容：", 2084, CRect(20, 170, 110, 190), vis});
    t.items.push_back({L"EDIT", L"", IDC_CONTENT, CRect(112, 166, 440, 276),
                       vis | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"STATIC", L"下次沟通时间：", 2085, CRect(10, 292, 110, 312), vis});
    t.items.push_back({L"SysDateTimePick32", L"", IDC_DATE, CRect(112, 288, 260, 314), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"保存", IDC_SAVE, CRect(250, 346, 340, 378), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"关闭", IDC_CLOSE, CRect(350, 346, 440, 378), vis | WS_TABSTOP | BS_OWNERDRAW});
    return t;
}

BOOL CCustCareCenterComuAddDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, true, CString());
    m_cust.Create(this, IDC_CUST, 0, 1);
    m_cust.MoveWindow(112, 52, 328, 26);
    m_cust.SetListSize(200, 200);
    CStringArray rows;
    CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, rows);
    // The rows must be in the box before the selections by code below, which look the customer up
    // among them.
    m_cust.SetListData(rows);
    m_contact.SubclassDlgItem(IDC_CONTACT, this);
    m_tel.SubclassDlgItem(IDC_TEL, this);
    m_content.SubclassDlgItem(IDC_CONTENT, this);
    m_content.EnableMultline(1);
    m_date.SubclassDlgItem(IDC_DATE, this);
    m_date.SetFormat(L"yyyy-MM-dd");
    // Today is the starting value; a stored record replaces it further down if its date can be
    // parsed.
    m_date.SetTime(COleDateTime::GetCurrentTime());
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetRedBtn(1);
    m_close.SubclassDlgItem(IDC_CLOSE, this);
    // Without a customer ID, or when no code is found for it, the box starts empty.
    const CString code = m_nCustID > 0 ? m_bll.GetCustCodeByID(m_nCustID) : CString();
    if (!code.IsEmpty()) m_cust.SetSelItemByVal(code, kCodeField);
    if (m_nRecordID > 0) {
        CppSQLite3Query q = m_bll.GetCommunicateByID(m_nRecordID);
        if (!q.eof()) {
            // The record's customer takes precedence over the one passed in. A record without a
            // code shows just its company name as text, with no list row selected.
            const CString recordCode = q.getStringField(L"CompanyCode", L"");
            if (!recordCode.IsEmpty()) m_cust.SetSelItemByVal(recordCode, kCodeField);
            else m_cust.SetWindowTextW(q.getStringField(L"CompanyName", L""));
            // Written after the customer is selected, so the record's own contact and telephone
            // are what ends up in the fields.
            m_contact.SetWindowTextW(q.getStringField(L"ContactName", L""));
            m_tel.SetWindowTextW(q.getStringField(L"ContactTel", L""));
            m_content.SetWindowTextW(q.getStringField(L"ComContent", L""));
            COleDateTime date;
            if (date.ParseDateTime(q.getStringField(L"ComDate", L""))) m_date.SetTime(date);
            // Handed back to SaveCommunicateRecord, so that the save carries the key of the record
            // opened. For a new record it is still empty at that point.
            m_strFileKey = q.getStringField(L"FileKey", L"");
        }
    }
    CenterWindow();
    return TRUE;
}

void CCustCareCenterComuAddDlg::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

void CCustCareCenterComuAddDlg::OnSave()
{
    CString name;
    m_cust.GetWindowTextW(name);
    // The box also accepts typed text, so the name has to resolve to a customer ID. An unknown
    // name is refused here, before any other field is looked at.
    if (m_bll.GetCustIDByName(name) <= 0) return Tip(L"请选择客户！");
    CString contact = m_contact.GetWindowStr(), tel = m_tel.GetWindowStr(), content = m_content.GetWindowStr();
    // Cleaned before the checks, so that the emptiness tests apply to exactly the text that will
    // be stored.
    contact = CUtil::GetSafeString(contact);
    tel = CUtil::GetSafeString(tel);
    content = CUtil::GetSafeString(content);
    if (contact.IsEmpty() || tel.IsEmpty()) return Tip(L"请填客户联系人和电话！");
    if (content.IsEmpty()) return Tip(L"请填沟通内容！");
    COleDateTime date;
    m_date.GetTime(date);
    CString error;
    const int saved = m_bll.SaveCommunicateRecord(m_strFileKey, name, contact, tel, content,
                                                  CUtil::COleDateTime2CString(date), error);
    // Success takes both a positive result and an empty error text. Otherwise the reason is shown
    // and the dialog stays open for another try.
    if (saved <= 0 || !error.IsEmpty()) return Tip(L"保存失败：" + error);
    EndDialog(IDOK);
}

// lParam is the ID of the box that sent the message and wParam its row. The contact and telephone
// found replace whatever the two fields held.
LRESULT CCustCareCenterComuAddDlg::OnPick(WPARAM wParam, LPARAM lParam)
{
    // No row (wParam 0) is a selection lost, typed text that names nobody:
    // whom to talk to is left as it is.
    if (static_cast<UINT>(lParam) != IDC_CUST || !wParam) return 0;
    CString name;
    m_cust.GetWindowTextW(name);
    name.Trim();
    if (name.IsEmpty()) return 0;
    // A picked customer brings whom to talk to: his first contact, or with
    // none himself, with the telephone that goes with it.
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CString contact, tel;
    // Contacts are linked by company name, those without a name are skipped, and the lowest ID
    // wins. The name is bound as a parameter, so a quote in it cannot break the statement.
    CppSQLite3Query q = db.QueryBound(
        L"SELECT ContactName,ContactPhone FROM T_Contact WHERE CompanyName=? AND IFNULL(ContactName,'')<>'' "
        L"ORDER BY ID LIMIT 1",
        {name});
    if (!q.eof()) {
        contact = q.getStringField(0, L"");
        tel = q.getStringField(1, L"");
    } else {
        // Example: a customer with no named contact gets his own name as the contact and the Tel
        // of his T_Customer row as the telephone.
        contact = name;
        tel = db.ScalarBound(L"SELECT Tel FROM T_Customer WHERE CustName=? AND IsDelete<>1 LIMIT 1", {name}, L"");
    }
    m_contact.SetWindowTextW(contact);
    m_tel.SetWindowTextW(tel);
    return 0;
}

LRESULT CCustCareCenterComuAddDlg::OnFrameClose(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 1;
}

// Escape is dropped, so it cannot discard what was typed. For Enter in the content box FALSE skips
// the dialog's own key handling and lets the edit control receive the key.
BOOL CCustCareCenterComuAddDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    // Enter makes a new line in the content and does nothing elsewhere.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return pMsg->hwnd == m_content.GetSafeHwnd() ? FALSE : TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}
