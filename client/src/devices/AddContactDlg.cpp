/*
 * Shows a small form for a number, a name, a group and a company, and stores them as a contact.
 * OnInitDialog builds the controls and fills them from the public strings, which the caller must
 * set before that. The chosen group decides which companies FillCompanies lists, and OnSave reads
 * the controls back, refuses empty fields, then adds or updates the contact, saves the note and
 * puts the contact in its group. Last, the main window is told to open the page that belongs to
 * the group.
 */
#include "AddContactDlg.h"

#include "ShellUi.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"
#include "VelSubClassWnd.h"

#include <json/json.h>

CAddContactDlg::CAddContactDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    // The save button and the Enter key end in the same place, because OnOK in the header also
    // calls OnSave.
    MapCommand(IDC_SAVE, &CAddContactDlg::OnSave);
}

DialogTemplate CAddContactDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"添加联系人";
    t.rect = CRect(0, 0, 330, 250);
    t.inPixels = true;
    t.style = WS_POPUP | WS_BORDER;
    return t;
}

BOOL CAddContactDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"添加联系人");
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    struct Label {
        CVelStatic* lbl;
        int id;
        const wchar_t* text;
        int y;
    } labels[] = {{&m_lblTel, IDC_LBLTEL, L"电　　话：", 45},
                  {&m_lblName, IDC_LBLNAME, L"备注姓名：", 80},
                  {&m_lblGroup, IDC_LBLGROUP, L"分　　组：", 115},
                  {&m_lblCompany, IDC_LBLCOMPANY, L"选择公司：", 150}};
    // Labels sit 4 pixels below the top of their field to line up with its text: the field at 45
    // gets a label from 49 to 69.
    for (const Label& l : labels) l.lbl->Create(l.text, WS_CHILD | WS_VISIBLE, CRect(20, l.y + 4, 95, l.y + 24), this, l.id);
    m_editTel.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(100, 45, 300, 70), this, IDC_TEL);
    m_editName.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(100, 80, 300, 105), this, IDC_NAME);
    // For a drop-down list the height includes the opened part, so 115 to 300 is the room for the
    // list, not the height of the closed box.
    m_cmbGroup.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, CRect(100, 115, 300, 300), this, IDC_GROUP);
    m_cmbCompany.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, CRect(100, 150, 300, 400), this, IDC_COMPANY);
    // The 10 by 10 rectangle is a placeholder; OnSize gives both buttons their real place.
    m_btnSave.Create(L"保存", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, IDC_SAVE);
    m_btnSave.SetBackgroundImage(L"\\images\\btn\\public\\redbtn_normal.png", L"\\images\\btn\\public\\redbtn_on.png",
                                 L"\\images\\btn\\public\\redbtn_down.png");
    m_btnSave.SetTextColor(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
    m_btnCancel.Create(L"取消", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, IDC_CANCELBTN);
    m_btnCancel.SetBackgroundImage(L"\\images\\btn\\public\\btn_normal.png", L"\\images\\btn\\public\\btn_on.png",
                                   L"\\images\\btn\\public\\btn_down.png");
    m_editTel.SetWindowText(m_strTel);
    m_editName.SetWindowText(m_strName);
    m_cmbGroup.AddString(L"客户");
    m_cmbGroup.AddString(L"供应商");
    // Selecting by code sends no CBN_SELCHANGE, so OnGroupChanged does not run. The companies are
    // filled by hand below, and the 1 there must match the group at index 0, the customers.
    m_cmbGroup.SetCurSel(0);
    FillCompanies(1);
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

void CAddContactDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitDialog has created the buttons. It is dropped here,
    // and OnInitDialog calls OnSize itself once they exist.
    if (!m_btnSave.IsWindow()) return;
    // The buttons keep their distance from the right and bottom edges. With cx 330, cancel spans
    // 230 to 310 and save 140 to 220, which leaves 10 pixels between them.
    m_btnCancel.MoveWindow(cx - 100, cy - 35, 80, 25);
    m_btnSave.MoveWindow(cx - 190, cy - 35, 80, 25);
}

BOOL CAddContactDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_GROUP && HIWORD(wParam) == CBN_SELCHANGE) {
        OnGroupChanged();
        return TRUE;
    }
    // The cancel button has no command of its own: it leaves like Escape.
    if (LOWORD(wParam) == IDC_CANCELBTN && HIWORD(wParam) == BN_CLICKED) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CAddContactDlg::FillCompanies(int nKind)
{
    m_cmbCompany.ResetContent();
    // The first row stands for a company not yet on file and is selected by default. OnSave turns
    // this text into an empty company, so a changed wording must be changed there too.
    m_cmbCompany.AddString(nKind == 1 ? L"新增客户" : L"新增供应商");
    const Json::Value rows = CVelMainBLL::GetCustNameList(nKind);
    // An answer that is not an array leaves just the first row, and the form can still be saved.
    if (rows.isArray())
        for (const Json::Value& r : rows) m_cmbCompany.AddString(CString(r["CustName"].asString().c_str()));
    m_cmbCompany.SetCurSel(0);
}

void CAddContactDlg::OnGroupChanged()
{
    CString group;
    if (m_cmbGroup.GetCurSel() >= 0) m_cmbGroup.GetLBText(m_cmbGroup.GetCurSel(), group);
    // A group other than these two gives 0, which hides the company list; OnSave then leaves the
    // company empty because it checks whether the list is visible.
    const int kind = group == L"客户" ? 1 : group == L"供应商" ? 2 : 0;
    if (kind) FillCompanies(kind);
    m_lblCompany.ShowWindow(kind ? SW_SHOW : SW_HIDE);
    m_cmbCompany.ShowWindow(kind ? SW_SHOW : SW_HIDE);
}

void CAddContactDlg::Refuse(const wchar_t* pszText, CWnd& focus)
{
    // The tip appears over the main window, or over this dialog when there is none. The dialog
    // stays open with the focus on the field to correct.
    CWnd* main = VelMainDlg();
    vel::client::ShowToolTip(main ? main : this, pszText);
    focus.SetFocus();
}

void CAddContactDlg::OnSave()
{
    CString tel, name, group, company;
    m_editTel.GetWindowText(tel);
    m_editName.GetWindowText(name);
    if (m_cmbGroup.GetCurSel() >= 0) m_cmbGroup.GetLBText(m_cmbGroup.GetCurSel(), group);
    if (m_cmbCompany.IsWindowVisible() && m_cmbCompany.GetCurSel() >= 0)
        m_cmbCompany.GetLBText(m_cmbCompany.GetCurSel(), company);
    CUtil::GetSafeString(tel);
    CUtil::GetSafeString(name);
    CUtil::GetSafeString(group);
    CUtil::GetSafeString(company);
    // These texts are prompts, not company names, and must not be stored as one.
    for (const wchar_t* none : {L"新增客户", L"新增供应商", L"请选择客户", L"请选择供应商", L"请选择"})
        if (company == none) company.Empty();
    // The first empty field ends the save before anything has been written.
    if (tel.IsEmpty()) return Refuse(L"电话不能为空！", m_editTel);
    if (name.IsEmpty()) return Refuse(L"联系人不能为空！", m_editName);
    if (group.IsEmpty()) return Refuse(L"请选择联系人分组！", m_cmbGroup);

    const int groupId = CVelMainBLL::GetContactGroupByName(group);
    // Only the contact that has exactly this number is updated.
    int contactId = CVelMainBLL::FindContactByPhone(tel);
    // An id below 1 means that no contact has this number. The new id replaces it, because
    // AddContactToGroup below needs the id of a stored contact.
    if (contactId < 1) contactId = CVelMainBLL::AddContact(name, tel, company);
    else CVelMainBLL::UpdateContact(contactId, name, tel, company);
    CVelMainBLL::SaveCallNote(tel, m_strNote);
    CVelMainBLL::AddContactToGroup(groupId, contactId, name, group);
    // Each group has its own page code. Another group name gives null, and then no page is opened.
    const wchar_t* code = group == L"客户" ? L"FKHGLXZ01" : group == L"供应商" ? L"FXJGYS01" : nullptr;
    if (code)
        if (CVelMainDlg* main = VelMainDlg())
            main->OnPluginCommand(101, reinterpret_cast<INT_PTR>(code), reinterpret_cast<INT_PTR>(tel.GetString()),
                                  reinterpret_cast<INT_PTR>(company.GetString()), reinterpret_cast<INT_PTR>(name.GetString()));
    EndDialog(IDOK);
}
