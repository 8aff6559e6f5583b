/*
 * Keeps a partner's contacts in a list with one entry row above it for both adding and changing.
 * LoadContacts fills the list through the derived class; the edit link copies a row into the entry
 * and remembers its ID, and SaveEntry stores the entry under that ID, reloads the list and clears
 * the row. The list is also the page's working copy: later clicks read names, IDs and the greeting
 * state back from its cells. The partner's name must be set before contacts can be read or stored.
 */
#include "PartnerContactPage.h"

#include "DBAdapter.h"
#include "PartnerCardPage.h"
#include "Util.h"
#include "VelControlApi.h"

#include <algorithm>
#include <cwchar>

using vel::partnercard::AddCtl;
using vel::partnercard::JsonStr;
using vel::partnercard::WndText;

namespace {
// The shares add up to 1; the last column has none and stays hidden, carrying the contact's ID for
// the links.
const double kPartnerContactShares[8] = {0.2, 0.2, 0.18, 0.16, 0.14, 0.06, 0.06, 0};
}

// The order of the controls here is also the Tab order, which goes from telephone to QQ to
// birthday, while Enter goes from telephone to birthday to QQ. The list is not among them;
// OnInitDialog creates it.
DialogTemplate CPartnerContactPage::GetTemplate() const
{
    DialogTemplate t = vel::partnercard::ChildTemplate(760, 300);
    AddCtl(t, L"STATIC", L"联系人", 2044);
    AddCtl(t, L"EDIT", L"", IDC_NAME, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"STATIC", L"联系电话", 2028);
    AddCtl(t, L"EDIT", L"", IDC_PHONE, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"STATIC", L"QQ", 2030);
    AddCtl(t, L"EDIT", L"", IDC_QQ, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"STATIC", L"生日", 2029);
    AddCtl(t, L"SysDateTimePick32", L"", IDC_BIRTH, WS_TABSTOP);
    AddCtl(t, L"BUTTON", L"生日自动发祝福", IDC_WISH, WS_TABSTOP | BS_AUTOCHECKBOX);
    AddCtl(t, L"BUTTON", L"添加", IDC_ADD, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CPartnerContactPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // These are the label ids given in GetTemplate, in the same left-to-right order as the
    // positions in OnSize.
    const UINT labels[4] = {2044, 2028, 2030, 2029};
    for (int i = 0; i < 4; ++i) m_labels[i].SubclassDlgItem(labels[i], this);
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_phone.SubclassDlgItem(IDC_PHONE, this);
    m_qq.SubclassDlgItem(IDC_QQ, this);
    m_birth.SubclassDlgItem(IDC_BIRTH, this);
    m_birth.SetFormat(L"yyyy-MM-dd");
    m_wish.SubclassDlgItem(IDC_WISH, this);
    m_wish.SetCheck(0);
    m_add.SubclassDlgItem(IDC_ADD, this);
    m_add.SetRedBtn(1);
    MapCommand(IDC_ADD, &CPartnerContactPage::OnAddClicked);
    MapCommand(IDC_WISH, &CPartnerContactPage::OnWishClicked);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CPartnerContactPage::OnContactListClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CPartnerContactPage::OnListDblClk);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    // Without it the columns take the whole width: no stand-in scroll bar
    // over the links.
    if (!m_look.listScrollBar) m_list.SetShowVBAR(0);
    const wchar_t* cols[8] = {L"联系人", L"电话", L"QQ", L"生日", m_look.wishColumn, L"操作", L"操作", L"ID"};
    // The widths stay 0 until OnSize shares out the page's width.
    for (int i = 0; i < 8; ++i) m_list.InsertColumn(i, cols[i], LVCFMT_LEFT, 0);
    return TRUE;
}

void CPartnerContactPage::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can come while the dialog is still being created, before the button and the
    // list have windows. A minimised page has no useful size to lay out.
    if (!m_add.GetSafeHwnd() || !m_list.GetSafeHwnd() || nType == SIZE_MINIMIZED) return;
    const int y = 12, labelY = y + m_look.labelTop, h = m_look.fieldHeight;
    const int labelX[4] = {15, 131, 281, 401}, labelW[4] = {40, 60, 30, 30};
    CWnd* fields[4] = {&m_name, &m_phone, &m_qq, &m_birth};
    const int fieldX[4] = {55, 191, 311, 431}, fieldW[4] = {66, 80, 80, 100};
    for (int i = 0; i < 4; ++i) {
        m_labels[i].MoveWindow(labelX[i], labelY, labelW[i], m_look.labelHeight);
        fields[i]->MoveWindow(fieldX[i], y, fieldW[i], h);
    }
    if (m_look.fitNarrow) {
        // At cx 700 the button moves from 651 to 638 and the greeting box shrinks from 110 to 97
        // pixels. From 713 on, the button stays at 651.
        const int add = std::min(651, cx - 62);
        m_wish.MoveWindow(541, y + 2, std::max(60, add - 541), 20);
        m_add.MoveWindow(add, y - 1, 60, 26);
    } else {
        m_birth.Invalidate();
        m_wish.MoveWindow(541, labelY, 110, 16);
        m_add.MoveWindow(651, y, 60, 24);
    }
    m_list.MoveWindow(0, 48, cx, std::max(0, cy - 48));
    // With cx 760, 756 pixels are shared: 151 for the name and 45 for each of the two action
    // columns.
    for (int i = 0; i < 8; ++i) m_list.SetColumnWidth(i, static_cast<int>((cx - 4) * kPartnerContactShares[i]));
}

void CPartnerContactPage::OnPaint() { vel::partnercard::PaintPageTop(this); }

// Escape is swallowed so that it cannot close the page. Enter walks from name to telephone,
// birthday, QQ and the add button; with the focus anywhere else, the add button included, it
// stores the entry.
BOOL CPartnerContactPage::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        // While a part of the date control is being edited the focus may be on a child window of
        // it, which is why enterInDateParts also accepts children.
        const HWND f = ::GetFocus();
        const HWND birth = m_birth.GetSafeHwnd();
        if (f == m_name.GetSafeHwnd()) m_phone.SetFocus();
        else if (f == m_phone.GetSafeHwnd()) m_birth.SetFocus();
        else if (f == birth || (m_look.enterInDateParts && ::IsChild(birth, f))) m_qq.SetFocus();
        else if (f == m_qq.GetSafeHwnd()) m_add.SetFocus();
        else OnAddClicked();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CPartnerContactPage::PresetEntry(const CString& phone, const CString& contactName, bool resetButton)
{
    m_name.SetWindowTextW(contactName);
    m_phone.SetWindowTextW(phone);
    m_qq.SetWindowTextW(L"");
    // Without an ID the next save is for a new contact and not for the one that was being changed.
    m_strEditID.Empty();
    if (resetButton) m_add.SetWindowTextW(L"添加");
    m_list.DeleteAllItems();
}

// Ends a change as well: with the ID gone and the button's text back, the row stands for a new
// contact. The greeting box is not touched, so its state carries over to the next entry.
void CPartnerContactPage::ResetEntry()
{
    m_name.SetWindowTextW(L"");
    m_phone.SetWindowTextW(L"");
    m_qq.SetWindowTextW(L"");
    m_birth.SetTime(COleDateTime::GetCurrentTime());
    m_strEditID.Empty();
    m_add.SetWindowTextW(L"添加");
}

// Empties the list before anything else, so a page without a partner, or an answer that is not an
// array, shows no contacts of the partner before.
void CPartnerContactPage::LoadContacts()
{
    m_list.DeleteAllItems();
    if (m_strName.IsEmpty()) {
        if (m_look.clearEntryWithoutPartner) {
            m_name.SetWindowTextW(L"");
            m_phone.SetWindowTextW(L"");
            m_qq.SetWindowTextW(L"");
        }
        return;
    }
    const Json::Value rows = ReadContacts();
    if (!rows.isArray()) return;
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        const Json::Value& r = rows[i];
        const int row = static_cast<int>(i);
        m_list.InsertItem(row, JsonStr(r, "ContactName"));
        m_list.SetItemText(row, COL_PHONE, JsonStr(r, "ContactPhone"));
        m_list.SetItemText(row, COL_QQ, JsonStr(r, "ContactQQ"));
        m_list.SetItemText(row, COL_BIRTH, JsonStr(r, "ContactBirth"));
        // Only "1" shows as yes. OnContactListClick later compares this very text to learn the
        // state, so the words here and there must stay the same.
        m_list.SetLinkItemText(row, COL_WISH, JsonStr(r, "IsSendMsg") == L"1" ? L"是" : L"否", 1);
        m_list.SetLinkItemText(row, COL_EDIT, L"修改", 1);
        m_list.SetLinkItemText(row, COL_DELETE, L"删除", 1);
        m_list.SetItemText(row, COL_ID, JsonStr(r, "ID"));
    }
}

// Returns 1 when stored and 0 when refused. A refusal is told only if bShowMsg is set, but a
// missing name moves the focus to its field either way.
int CPartnerContactPage::SaveEntry(int bShowMsg)
{
    if (m_strName.IsEmpty()) {
        if (bShowMsg) Tell(m_look.noPartnerText, 1000);
        return 0;
    }
    Contact c;
    CString text = WndText(&m_name);
    c.name = CUtil::GetSafeString(text);
    // Tested after GetSafeString, so a name of which that call leaves nothing is refused too.
    if (c.name.IsEmpty()) {
        if (bShowMsg) Tell(L"请输入联系人！", 1000);
        m_name.SetFocus();
        return 0;
    }
    // Comes from the edit link, and is empty for a new contact.
    c.id = m_strEditID;
    text = WndText(&m_phone);
    c.phone = CUtil::GetSafeString(text);
    COleDateTime birth;
    m_birth.GetTime(birth);
    c.birth = CUtil::COleDateTime2CString(birth);
    text = WndText(&m_qq);
    c.qq = CUtil::GetSafeString(text);
    c.wish.Format(L"%d", m_wish.GetCheck() ? 1 : 0);
    CString message;
    // On failure the entry and its ID stay, so the user can correct the fields and try again.
    if (!StoreContact(c, message)) {
        if (bShowMsg) Tell(message, 1000);
        return 0;
    }
    // Read again rather than patched, because a new contact's ID is known only from the stored
    // rows.
    LoadContacts();
    ResetEntry();
    return 1;
}

// SendMessage returns only after the card has dealt with the message, so a name it hands over is
// already set when SaveEntry looks for it. If there is still no name, SaveEntry refuses.
void CPartnerContactPage::OnAddClicked()
{
    // An unsaved partner is saved by the card first; that save hands this
    // page the name.
    if (!PartnerStored())
        if (CWnd* strip = GetParent())
            if (CWnd* card = strip->GetParent()) card->SendMessage(8825, 911, m_look.cardSaveFlag);
    if (!CDBAdapter::GetInstance()->CheckPrivilege(m_look.addRight)) {
        Tell(L"您没有权限，请联系管理员！", 1000);
        return;
    }
    SaveEntry(1);
}

// An APPACCOUNT value that is not empty counts as logged in.
bool CPartnerContactPage::HaveCloudAccount()
{
    if (!CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty()) return true;
    Tell(L"请先免费注册或登录Brenmora云帐号，并充值短信后使用此功能！", m_look.cloudTipMs);
    ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5030, 102, 1);
    // The message above was sent, not posted, so it has been handled by now and the value is read
    // afresh to see whether an account is there.
    return !CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty();
}

void CPartnerContactPage::OnWishClicked()
{
    // Unticking needs no account, and with one present the tick simply stands.
    if (!m_wish.GetCheck() || !CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty()) return;
    // The box stays unticked even when the login that follows succeeds.
    m_wish.SetCheck(0);
    HaveCloudAccount();
}

// A double click on any cell of a row acts as its edit link; the row is checked in
// OnContactListClick.
LRESULT CPartnerContactPage::OnListDblClk(WPARAM wParam, LPARAM) { return OnContactListClick(wParam, COL_EDIT); }

// wParam is the row and lParam the column, and a click outside the filled rows is ignored. Editing
// only fills the entry row, while deleting and the greeting link take effect at once.
LRESULT CPartnerContactPage::OnContactListClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    switch (static_cast<int>(lParam)) {
    case COL_EDIT: {
        m_name.SetWindowTextW(m_list.GetItemText(row, COL_NAME));
        m_phone.SetWindowTextW(m_list.GetItemText(row, COL_PHONE));
        m_qq.SetWindowTextW(m_list.GetItemText(row, COL_QQ));
        const CString birth = m_list.GetItemText(row, COL_BIRTH);
        // The picker needs some date, so a contact without a birthday shows today's.
        m_birth.SetTime(birth.IsEmpty() ? COleDateTime::GetCurrentTime() : vel::partnercard::ParseDate(birth));
        m_wish.SetCheck(m_list.GetItemText(row, COL_WISH) == L"是" ? 1 : 0);
        // From here on SaveEntry stores under this ID, until ResetEntry or PresetEntry empties it.
        m_strEditID = m_list.GetItemText(row, COL_ID);
        m_add.SetWindowTextW(L"保存修改");
        break;
    }
    case COL_DELETE:
        if (ShowMessageBox(L"确认删除该联系人？", 32, m_look.deleteAskType, this) != 1) return 0;
        // The row leaves the list only after the removal succeeded, so the list needs no reload.
        if (RemoveContact(m_list.GetItemText(row, COL_NAME))) m_list.DeleteItem(row);
        else Tell(L"删除联系人失败！", 1000);
        break;
    case COL_WISH: {
        if (!HaveCloudAccount()) return 0;
        const int id = static_cast<int>(std::wcstol(m_list.GetItemText(row, COL_ID), nullptr, 10));
        const bool on = m_list.GetItemText(row, COL_WISH) == L"是";
        // Stores the opposite of what the cell shows and then rewrites the cell: yes is stored as
        // 0 and becomes no. The cell must follow, since the next click takes the state from it.
        StoreWish(id, on ? 0 : 1);
        m_list.SetLinkItemText(row, COL_WISH, on ? L"否" : L"是", 1);
        break;
    }
    default:
        break;
    }
    return 0;
}
