#include "CustCommunicate.h"

#include "DBAdapter.h"
#include "PartnerCardPage.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"

using namespace vel::partnercard;

namespace {

const struct {
    const wchar_t* caption;
    double share;
} kTabCols[8] = {{L"DATE", 0.12},  {L"CONTACT", 0.09}, {L"COMMCONTENT", 0.38}, {L"AFTER", 0.2},
                 {L"STATUS", 0.06}, {L"CHANGE", 0.09},  {L"MODIFY", 0.06},      {L"ID", 0}};

} // namespace

DialogTemplate CCustCommunicate::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(820, 300);
    AddCtl(t, L"STATIC", L"日期", 2062);
    AddCtl(t, L"SysDateTimePick32", L"", IDC_DATE, WS_TABSTOP);
    AddCtl(t, L"STATIC", L"联系人", 2044);
    AddCtl(t, L"STATIC", L"内容", 2061);
    AddCtl(t, L"EDIT", L"", IDC_CONTENT, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"STATIC", L"跟进事项", 2067);
    AddCtl(t, L"EDIT", L"", IDC_AFTER, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"BUTTON", L"添加", IDC_ADD, WS_TABSTOP | BS_OWNERDRAW);
    AddCtl(t, L"BUTTON", L"沟通管理", IDC_MANAGE, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CCustCommunicate::OnInitDialog()
{
    CDialog::OnInitDialog();
    const UINT labels[4] = {2062, 2044, 2061, 2067};
    for (int i = 0; i < 4; ++i) m_labels[i].SubclassDlgItem(labels[i], this);
    // The follow-up note is kept but not offered here.
    m_labels[3].ShowWindow(SW_HIDE);
    m_date.SubclassDlgItem(IDC_DATE, this);
    m_date.SetFormat(L"yyyy-MM-dd");
    m_content.SubclassDlgItem(IDC_CONTENT, this);
    m_after.SubclassDlgItem(IDC_AFTER, this);
    m_content.EnableMultline(1);
    m_after.EnableMultline(1);
    m_after.ShowWindow(SW_HIDE);
    m_add.SubclassDlgItem(IDC_ADD, this);
    m_add.SetRedBtn(1);
    m_manage.SubclassDlgItem(IDC_MANAGE, this);
    MapCommand(IDC_ADD, &CCustCommunicate::OnAdd);
    MapCommand(IDC_MANAGE, &CCustCommunicate::OnManage);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCustCommunicate::OnListLinkClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CCustCommunicate::OnListDblClk);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(0, 0);
    m_list.SetItemHeight(24);
    for (int i = 0; i < 8; ++i) m_list.InsertColumn(i, kTabCols[i].caption, LVCFMT_LEFT, 0);
    m_contact.Create(this, IDC_CONTACT, 3, 1);
    m_contact.SetListHeight(120);
    return TRUE;
}

void CCustCommunicate::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_add.GetSafeHwnd() || !m_contact.GetSafeHwnd() || nType == SIZE_MINIMIZED) return;
    m_list.MoveWindow(0, 63, cx, std::max(0, cy - 63));
    for (int i = 0; i < 8; ++i) m_list.SetColumnWidth(i, static_cast<int>((cx - 4) * kTabCols[i].share));
    m_labels[0].MoveWindow(15, 14, 30, 16);
    m_date.MoveWindow(45, 12, 100, 23);
    m_labels[1].MoveWindow(150, 14, 40, 16);
    m_contact.MoveWindow(190, 12, 80, 23);
    m_labels[2].MoveWindow(275, 14, 30, 16);
    m_content.MoveWindow(305, 10, 300, 36);
    m_add.MoveWindow(615, 11, 45, 24);
    m_manage.MoveWindow(670, 11, 70, 24);
}

void CCustCommunicate::OnPaint() { PaintPageTop(this, 56); }

void CCustCommunicate::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

BOOL CCustCommunicate::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const HWND f = ::GetFocus();
        auto in = [f](const CWnd& w) { return f == w.GetSafeHwnd() || ::IsChild(w.GetSafeHwnd(), f); };
        if (in(m_content) || in(m_after)) return CDialog::PreTranslateMessage(pMsg);
        if (in(m_date)) m_contact.SetEditFocus();
        else if (in(m_contact)) m_content.SetFocus();
        else if (f == m_add.GetSafeHwnd()) OnAdd();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CCustCommunicate::SetCustName(const CString& name)
{
    m_strName = name;
    CStringArray rows;
    CString filter;
    if (!name.IsEmpty()) filter.Format(L" And CompanyName='%s' ", SqlEscape(name).GetString());
    CVelGetSelData::GetCustContact(&CDBAdapter::GetInstance()->m_db, rows, filter.IsEmpty() ? nullptr : filter.GetString());
    m_contact.SetListData(rows);
}

void CCustCommunicate::RefreshList()
{
    m_list.DeleteAllItems();
    if (m_strName.IsEmpty()) {
        m_content.SetWindowTextW(L"");
        m_after.SetWindowTextW(L"");
        m_contact.SetWindowTextW(L"");
        return;
    }
    CppSQLite3Query q = m_bll.GetCommunicateList(m_strName, FALSE);
    for (int row = 0; !q.eof(); q.nextRow(), ++row) {
        const bool pending = CString(q.getStringField(L"Status", L"0")) == L"0";
        m_list.InsertItem(row, CString(q.getStringField(L"ComDate", L"")).Left(10));
        m_list.SetItemText(row, COL_CONTACT, q.getStringField(L"ContactName", L""));
        m_list.SetItemText(row, COL_CONTENT, q.getStringField(L"ComContent", L""));
        m_list.SetItemText(row, COL_AFTER, q.getStringField(L"ComAfter", L""));
        m_list.SetItemText(row, COL_STATUS, pending ? L"待处理" : L"已处理");
        m_list.SetLinkItemText(row, COL_CHANGE, pending ? L"设为已处理" : L"设为待处理", 1);
        m_list.SetLinkItemText(row, COL_MODIFY, L"修改", 1);
        m_list.SetItemText(row, COL_ID, q.getStringField(L"FileKey", L""));
    }
}

int CCustCommunicate::SaveCommunicate(int bShowMsg)
{
    if (m_strName.IsEmpty()) {
        if (bShowMsg) Tip(L"请先保存客户资料！");
        return 0;
    }
    CString content = m_content.GetWindowStr(), after = m_after.GetWindowStr(), contact, name = m_strName;
    m_contact.GetWindowTextW(contact);
    COleDateTime date;
    m_date.GetTime(date);
    const std::vector<CString> fields = {m_strEditKey,
                                         CUtil::GetSafeString(name),
                                         CUtil::GetSafeString(content),
                                         CUtil::COleDateTime2CString(date),
                                         CUtil::GetSafeString(after),
                                         L"0",
                                         CUtil::GetSafeString(contact)};
    if (fields[2].IsEmpty()) {
        if (bShowMsg) Tip(L"请输入内容！");
        m_content.SetFocus();
        return 0;
    }
    CString message;
    if (!m_bll.SaveCommunicate(message, fields)) {
        if (bShowMsg) Tip(message);
        return 0;
    }
    RefreshList();
    m_content.SetWindowTextW(L"");
    m_after.SetWindowTextW(L"");
    m_date.SetTime(COleDateTime::GetCurrentTime());
    m_strEditKey.Empty();
    m_add.SetWindowTextW(L"添加");
    return 1;
}

void CCustCommunicate::OnAdd()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"010108")) {
        Tip(L"您没有权限，请联系管理员！");
        return;
    }
    // A customer not saved yet is saved by the card first, which tells this
    // tab the saved name.
    if (m_bll.GetCustCodeByName(m_strName).IsEmpty())
        if (CWnd* strip = GetParent())
            if (CWnd* card = strip->GetParent()) card->SendMessage(8825, 911, 1);
    SaveCommunicate(1);
}

void CCustCommunicate::OnManage()
{
    if (m_open) m_open(L"FKHGTGL");
}

LRESULT CCustCommunicate::OnListDblClk(WPARAM wParam, LPARAM) { return OnListLinkClick(wParam, COL_MODIFY); }

LRESULT CCustCommunicate::OnListLinkClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    if (lParam == COL_MODIFY) {
        m_content.SetWindowTextW(m_list.GetItemText(row, COL_CONTENT));
        m_after.SetWindowTextW(m_list.GetItemText(row, COL_AFTER));
        m_contact.SetWindowTextW(m_list.GetItemText(row, COL_CONTACT));
        m_date.SetTime(ParseDate(m_list.GetItemText(row, COL_DATE)));
        m_strEditKey = m_list.GetItemText(row, COL_ID);
        m_add.SetWindowTextW(L"保存");
    } else if (lParam == COL_CHANGE) {
        const bool pending = m_list.GetItemText(row, COL_STATUS) == L"待处理";
        if (!m_bll.SetCommunicateStatus(pending ? 1 : 0, m_list.GetItemText(row, COL_ID))) {
            Tip(L"修改状态失败！");
            return 0;
        }
        m_list.SetItemText(row, COL_STATUS, pending ? L"已处理" : L"待处理");
        m_list.SetLinkItemText(row, COL_CHANGE, pending ? L"设为待处理" : L"设为已处理", 1);
    }
    return 0;
}
