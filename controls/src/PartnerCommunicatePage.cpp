/*
 * Lets the user write, list and edit the notes kept on contacts with one partner, as a page nested
 * inside a card. SetCompanyName sets m_strName, and RefreshList and SaveCommunicate both depend on
 * it. The form serves new and existing records alike: a click on a row's edit link copies the row
 * into the form and its key into m_strEditKey, and an empty key means a new record. Reading and
 * writing go through Records, Store and SetStatus, while the m_kind flags decide which controls
 * exist or show.
 */
#include "PartnerCommunicatePage.h"

#include "PartnerCardPage.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelControlApi.h"

#include <algorithm>

using namespace vel::partnercard;

namespace {

// Column order must follow the COL_ indexes used for the cells. The shares add up to 1, and the
// share of 0 keeps the record's key in each row without showing it.
const struct {
    const wchar_t* caption;
    double share;
} kRecordCols[8] = {{L"DATE", 0.12},  {L"CONTACT", 0.09}, {L"COMMCONTENT", 0.38}, {L"AFTER", 0.2},
                    {L"STATUS", 0.06}, {L"CHANGE", 0.09},  {L"MODIFY", 0.06},      {L"ID", 0}};

} // namespace

// Controls get no position here, OnSize places them. The manage button exists only under
// showManage, so each later use of it has to test the same flag.
DialogTemplate CPartnerCommunicatePage::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(760, 300);
    AddCtl(t, L"STATIC", L"日期", 2062);
    AddCtl(t, L"SysDateTimePick32", L"", IDC_DATE, WS_TABSTOP);
    AddCtl(t, L"STATIC", L"联系人", 2044);
    AddCtl(t, L"STATIC", L"内容", 2061);
    AddCtl(t, L"EDIT", L"", IDC_CONTENT, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"STATIC", L"跟进事项", 2067);
    AddCtl(t, L"EDIT", L"", IDC_AFTER, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"BUTTON", L"添加", IDC_ADD, WS_TABSTOP | BS_OWNERDRAW);
    if (m_kind.showManage) AddCtl(t, L"BUTTON", L"沟通管理", IDC_MANAGE, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CPartnerCommunicatePage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The order matters: OnSize places the labels by index, and index 3 is the one hidden together
    // with m_after.
    const UINT labels[4] = {2062, 2044, 2061, 2067};
    for (int i = 0; i < 4; ++i) m_labels[i].SubclassDlgItem(labels[i], this);
    m_date.SubclassDlgItem(IDC_DATE, this);
    m_date.SetFormat(L"yyyy-MM-dd");
    m_content.SubclassDlgItem(IDC_CONTENT, this);
    m_after.SubclassDlgItem(IDC_AFTER, this);
    m_content.EnableMultline(1);
    m_after.EnableMultline(1);
    if (!m_kind.showAfter) {
        // The note is kept with the record but not offered.
        m_labels[3].ShowWindow(SW_HIDE);
        m_after.ShowWindow(SW_HIDE);
    }
    m_add.SubclassDlgItem(IDC_ADD, this);
    m_add.SetRedBtn(1);
    MapCommand(IDC_ADD, &CPartnerCommunicatePage::OnAddCommunicate);
    if (m_kind.showManage) {
        m_manage.SubclassDlgItem(IDC_MANAGE, this);
        MapCommand(IDC_MANAGE, &CPartnerCommunicatePage::OnManage);
    }
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CPartnerCommunicatePage::OnListLinkClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CPartnerCommunicatePage::OnListDblClk);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(0, 0);
    m_list.SetItemHeight(24);
    for (int i = 0; i < 8; ++i) m_list.InsertColumn(i, kRecordCols[i].caption, LVCFMT_LEFT, 0);
    // Created after the list, so once m_contact has a window the list has one too; OnSize relies
    // on this to skip sizes that arrive during set-up.
    m_contact.Create(this, IDC_CONTACT, 3, 1);
    m_contact.SetListHeight(120);
    return TRUE;
}

void CPartnerCommunicatePage::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_add.GetSafeHwnd() || !m_contact.GetSafeHwnd() || nType == SIZE_MINIMIZED) return;
    // The floor of 0 keeps the height from going negative: a cy of 40 would otherwise give -23.
    m_list.MoveWindow(0, 63, cx, std::max(0, cy - 63));
    // Four pixels are held back before sharing. A cx of 1004 leaves 1000, so the content column
    // gets 380 and the key column 0; fractions are dropped, so the columns do not outgrow the
    // list.
    for (int i = 0; i < 8; ++i) m_list.SetColumnWidth(i, static_cast<int>((cx - 4) * kRecordCols[i].share));
    m_labels[0].MoveWindow(15, 14, 30, 16);
    m_date.MoveWindow(45, 12, 100, 23);
    m_labels[1].MoveWindow(150, 14, 40, 16);
    m_contact.MoveWindow(190, 12, 80, 23);
    m_labels[2].MoveWindow(275, 14, 30, 16);
    if (m_kind.showAfter) {
        m_content.MoveWindow(305, 10, 180, 36);
        m_labels[3].MoveWindow(490, 14, 50, 16);
        m_after.MoveWindow(540, 10, 120, 36);
        m_add.MoveWindow(665, 11, 45, 24);
    } else {
        m_content.MoveWindow(305, 10, 300, 36);
        m_add.MoveWindow(615, 11, 45, 24);
    }
    if (m_kind.showManage) m_manage.MoveWindow(m_kind.showAfter ? 715 : 670, 11, 70, 24);
}

void CPartnerCommunicatePage::OnPaint() { PaintPageTop(this, 56); }

void CPartnerCommunicatePage::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

// Escape is swallowed because the dialog manager would turn it into a cancel of this page. Enter
// leads from date to contact to content and presses the add button when that has the focus;
// elsewhere, apart from the two texts, it is swallowed too.
BOOL CPartnerCommunicatePage::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const HWND f = ::GetFocus();
        auto in = [f](const CWnd& w) { return f == w.GetSafeHwnd() || ::IsChild(w.GetSafeHwnd(), f); };
        // The two texts take Enter as a new line.
        if (in(m_content) || in(m_after)) return CDialog::PreTranslateMessage(pMsg);
        if (in(m_date)) m_contact.SetEditFocus();
        else if (in(m_contact)) m_content.SetFocus();
        else if (f == m_add.GetSafeHwnd()) OnAddCommunicate();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Keeps the name unescaped in m_strName and reloads only the contact choices; showing the
// partner's records takes a separate RefreshList.
void CPartnerCommunicatePage::SetCompanyName(const CString& name)
{
    m_strName = name;
    CStringArray rows;
    CString filter;
    // The name goes into the condition quoted: a name with a quote is a name.
    if (!name.IsEmpty()) filter.Format(L" And CompanyName='%s' ", SqlEscape(name).GetString());
    ContactsOf(filter, rows);
    m_contact.SetListData(rows);
}

void CPartnerCommunicatePage::RefreshList()
{
    m_list.DeleteAllItems();
    if (m_strName.IsEmpty()) {
        m_content.SetWindowTextW(L"");
        m_after.SetWindowTextW(L"");
        m_contact.SetWindowTextW(L"");
        // Without stopUnnamed the query below still runs, with an empty name.
        if (m_kind.stopUnnamed) return;
    }
    CppSQLite3Query q = Records(m_strName);
    for (int row = 0; !q.eof(); q.nextRow(), ++row) {
        // A record without a status counts as pending, the same "0" that SaveCommunicate sends.
        const bool pending = CString(q.getStringField(L"Status", L"0")) == L"0";
        m_list.InsertItem(row, CString(q.getStringField(L"ComDate", L"")).Left(10));
        m_list.SetItemText(row, COL_CONTACT, q.getStringField(L"ContactName", L""));
        m_list.SetItemText(row, COL_CONTENT, q.getStringField(L"ComContent", L""));
        m_list.SetItemText(row, COL_AFTER, q.getStringField(L"ComAfter", L""));
        // OnListLinkClick reads this text back to learn the status, so the wording must stay the
        // same in both places.
        m_list.SetItemText(row, COL_STATUS, pending ? L"待处理" : L"已处理");
        m_list.SetLinkItemText(row, COL_CHANGE, pending ? L"设为已处理" : L"设为待处理", 1);
        m_list.SetLinkItemText(row, COL_MODIFY, L"修改", 1);
        m_list.SetItemText(row, COL_ID, q.getStringField(L"FileKey", L""));
    }
}

// Returns 1 once the record is stored and 0 otherwise. With bShowMsg 0 a refusal shows no tip,
// though empty content still takes the focus.
int CPartnerCommunicatePage::SaveCommunicate(int bShowMsg)
{
    if (m_strName.IsEmpty()) {
        if (bShowMsg) Tip(m_kind.unsavedTip);
        return 0;
    }
    CString content = WndText(&m_content), after = WndText(&m_after), contact;
    m_contact.GetWindowTextW(contact);
    COleDateTime date;
    m_date.GetTime(date);
    // The partner's name as stored: cleaned, a name with a quote would
    // file the record under another partner.
    const std::vector<CString> fields = {m_strEditKey,
                                         m_strName,
                                         CUtil::GetSafeString(content),
                                         CUtil::COleDateTime2CString(date),
                                         CUtil::GetSafeString(after),
                                         L"0",
                                         CUtil::GetSafeString(contact)};
    // Tested after cleaning, so a text that GetSafeString reduces to nothing is refused as well.
    if (fields[2].IsEmpty()) {
        if (bShowMsg) Tip(L"请输入内容！");
        m_content.SetFocus();
        return 0;
    }
    CString message;
    // A failed store returns before the form is touched, so the typed text and the edit key remain
    // for another try.
    if (!Store(message, fields)) {
        if (bShowMsg) Tip(message);
        return 0;
    }
    RefreshList();
    m_content.SetWindowTextW(L"");
    m_after.SetWindowTextW(L"");
    m_date.SetTime(COleDateTime::GetCurrentTime());
    // Without this the next note would be sent under the key of the record just edited.
    m_strEditKey.Empty();
    m_add.SetWindowTextW(L"添加");
    return 1;
}

void CPartnerCommunicatePage::OnAddCommunicate()
{
    if (!Allowed()) {
        Tip(L"您没有权限，请联系管理员！");
        return;
    }
    // An unsaved partner is saved by the card first, silently; it hands
    // this tab the saved name.
    if (CodeOf(m_strName).IsEmpty())
        if (CWnd* strip = GetParent())
            if (CWnd* card = strip->GetParent()) card->SendMessage(8825, 911, 1);
    // SendMessage returns only after the card has handled the message, so a name it hands over is
    // already in m_strName. If the name is still empty, SaveCommunicate shows the unsaved tip and
    // stores nothing.
    SaveCommunicate(1);
}

// A double click on any column edits the row, with the same range check as the link.
LRESULT CPartnerCommunicatePage::OnListDblClk(WPARAM wParam, LPARAM) { return OnListLinkClick(wParam, COL_MODIFY); }

LRESULT CPartnerCommunicatePage::OnListLinkClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    // Stops a row of -1 or one past the end before any cell is read.
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    if (lParam == COL_MODIFY) {
        m_content.SetWindowTextW(m_list.GetItemText(row, COL_CONTENT));
        m_after.SetWindowTextW(m_list.GetItemText(row, COL_AFTER));
        m_contact.SetWindowTextW(m_list.GetItemText(row, COL_CONTACT));
        m_date.SetTime(ParseDate(m_list.GetItemText(row, COL_DATE)));
        // From here the next SaveCommunicate sends this key, and the button's caption changes to
        // show that it saves rather than adds.
        m_strEditKey = m_list.GetItemText(row, COL_ID);
        m_add.SetWindowTextW(L"保存");
    } else if (lParam == COL_CHANGE) {
        const bool pending = m_list.GetItemText(row, COL_STATUS) == L"待处理";
        // The row shows what is stored: a change that did not go in is told.
        if (!SetStatus(pending ? 1 : 0, m_list.GetItemText(row, COL_ID))) {
            Tip(L"修改状态失败！");
            return 0;
        }
        // Both cells change together, since the status text decides what the next click sends. A
        // pending row sends 1, then reads as handled and offers the way back to pending.
        m_list.SetItemText(row, COL_STATUS, pending ? L"已处理" : L"待处理");
        m_list.SetLinkItemText(row, COL_CHANGE, pending ? L"设为待处理" : L"设为已处理", 1);
    }
    return 0;
}
