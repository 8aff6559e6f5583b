#include "CustContanct.h"

#include "CardCommon.h"
#include "VelControlApi.h"
#include "DBAdapter.h"
#include "Util.h"

using namespace vel::cards;

namespace {

struct CustContanctCol {
    const wchar_t* title;
    double width;
};
const CustContanctCol kCustContanctCols[8] = {{L"联系人", 0.20}, {L"电话", 0.20},  {L"QQ", 0.18}, {L"生日", 0.16},
                      {L"生日自动发祝福", 0.14}, {L"操作", 0.06}, {L"操作", 0.06}, {L"ID", 0}};

CString CloudTip() { return L"请先免费注册或登录Brenmora云帐号，并充值短信后使用此功能！"; }

} // namespace

DialogTemplate CCustContanct::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(760, 300);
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

BOOL CCustContanct::OnInitDialog()
{
    CDialog::OnInitDialog();
    const UINT labels[4] = {2044, 2028, 2030, 2029};
    for (int i = 0; i < 4; ++i) m_labels[i].SubclassDlgItem(labels[i], this);
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_phone.SubclassDlgItem(IDC_PHONE, this);
    m_qq.SubclassDlgItem(IDC_QQ, this);
    m_birth.SubclassDlgItem(IDC_BIRTH, this);
    m_birth.SetFormat(L"yyyy-MM-dd");
    m_wish.SubclassDlgItem(IDC_WISH, this);
    m_add.SubclassDlgItem(IDC_ADD, this);
    m_add.SetRedBtn(1);
    MapCommand(IDC_ADD, &CCustContanct::OnBnClickedAdd);
    MapCommand(IDC_WISH, &CCustContanct::OnBirthdayWishClick);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCustContanct::OnContactListClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CCustContanct::OnListDblClk);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    // Its columns take the whole width: no stand-in scroll bar over the links.
    m_list.SetShowVBAR(0);
    for (int i = 0; i < 8; ++i) m_list.InsertColumn(i, kCustContanctCols[i].title, LVCFMT_LEFT, 0);
    return TRUE;
}

void CCustContanct::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.GetSafeHwnd()) return;
    const int y = 12, h = 24;
    m_labels[0].MoveWindow(15, y + 3, 40, 20);
    m_name.MoveWindow(55, y, 66, h);
    m_labels[1].MoveWindow(131, y + 3, 60, 20);
    m_phone.MoveWindow(191, y, 80, h);
    m_labels[2].MoveWindow(281, y + 3, 30, 20);
    m_qq.MoveWindow(311, y, 80, h);
    m_labels[3].MoveWindow(401, y + 3, 30, 20);
    m_birth.MoveWindow(431, y, 100, h);
    // On a narrow page the button keeps to its right edge; the greeting box
    // gives way.
    const int add = std::min(651, cx - 62);
    m_wish.MoveWindow(541, y + 2, std::max(60, add - 541), 20);
    m_add.MoveWindow(add, y - 1, 60, 26);
    m_list.MoveWindow(0, 48, cx, std::max(0, cy - 48));
    for (int i = 0; i < 8; ++i) m_list.SetColumnWidth(i, static_cast<int>((cx - 4) * kCustContanctCols[i].width));
}

void CCustContanct::OnPaint() { PaintPageTop(this); }

BOOL CCustContanct::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const HWND f = ::GetFocus();
        if (f == m_name.GetSafeHwnd()) m_phone.SetFocus();
        else if (f == m_phone.GetSafeHwnd()) m_birth.SetFocus();
        else if (f == m_birth.GetSafeHwnd()) m_qq.SetFocus();
        else if (f == m_qq.GetSafeHwnd()) m_add.SetFocus();
        else OnBnClickedAdd();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CCustContanct::SetCompany(const CString& phone, const CString& contactName)
{
    m_phone.SetWindowTextW(phone);
    m_name.SetWindowTextW(contactName);
    m_qq.SetWindowTextW(L"");
    m_strEditID.Empty();
    m_list.DeleteAllItems();
}

void CCustContanct::ResetEntry()
{
    m_name.SetWindowTextW(L"");
    m_phone.SetWindowTextW(L"");
    m_qq.SetWindowTextW(L"");
    m_birth.SetTime(COleDateTime::GetCurrentTime());
    m_strEditID.Empty();
    m_add.SetWindowTextW(L"添加");
}

void CCustContanct::RefreshList()
{
    m_list.DeleteAllItems();
    if (m_strCustName.IsEmpty()) {
        m_name.SetWindowTextW(L"");
        m_phone.SetWindowTextW(L"");
        m_qq.SetWindowTextW(L"");
        return;
    }
    const Json::Value rows = m_bll.GetContactList(m_strCustName);
    if (!rows.isArray()) return;
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        const Json::Value& r = rows[i];
        const int row = static_cast<int>(i);
        m_list.InsertItem(row, JsonStr(r, "ContactName"));
        m_list.SetItemText(row, 1, JsonStr(r, "ContactPhone"));
        m_list.SetItemText(row, 2, JsonStr(r, "ContactQQ"));
        m_list.SetItemText(row, 3, JsonStr(r, "ContactBirth"));
        m_list.SetLinkItemText(row, COL_WISH, JsonStr(r, "IsSendMsg") == L"1" ? L"是" : L"否", 1);
        m_list.SetLinkItemText(row, COL_EDIT, L"修改", 1);
        m_list.SetLinkItemText(row, COL_DELETE, L"删除", 1);
        m_list.SetItemText(row, COL_ID, JsonStr(r, "ID"));
    }
}

int CCustContanct::SaveContactEntry(int bShowMsg)
{
    if (m_strCustName.IsEmpty()) {
        if (bShowMsg) Tip(this, L"请先保存客户资料！");
        return 0;
    }
    CString name = WndText(&m_name);
    name = CUtil::GetSafeString(name);
    if (name.IsEmpty()) {
        if (bShowMsg) Tip(this, L"请输入联系人！");
        m_name.SetFocus();
        return 0;
    }
    CString cust = m_strCustName, phone = WndText(&m_phone), qq = WndText(&m_qq);
    phone = CUtil::GetSafeString(phone);
    phone.Replace(L"-", L"");
    COleDateTime birth;
    m_birth.GetTime(birth);
    CStringArray f;
    f.Add(m_strEditID);
    f.Add(CUtil::GetSafeString(cust));
    f.Add(name);
    f.Add(phone);
    f.Add(CUtil::COleDateTime2CString(birth));
    f.Add(CUtil::GetSafeString(qq));
    CString wish;
    wish.Format(L"%d", m_wish.GetCheck() ? 1 : 0);
    f.Add(wish);
    CString error;
    if (!m_bll.SaveContact(error, f)) {
        if (bShowMsg) Tip(this, error);
        return 0;
    }
    RefreshList();
    ResetEntry();
    return 1;
}

void CCustContanct::OnBnClickedAdd()
{
    if (m_bll.GetCustCodeByName(m_strCustName).IsEmpty()) {
        // The card stores the customer quietly first; it tells this page the name.
        if (CWnd* strip = GetParent())
            if (CWnd* card = strip->GetParent()) card->SendMessage(0x2279, 911, 1);
    }
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"010107")) {
        Tip(this, L"您没有权限，请联系管理员！");
        return;
    }
    SaveContactEntry(1);
}

bool CCustContanct::HaveCloudAccount()
{
    if (!CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty()) return true;
    Tip(this, CloudTip());
    ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5030, 102, 1);
    return !CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty();
}

void CCustContanct::OnBirthdayWishClick()
{
    if (!m_wish.GetCheck()) return;
    if (CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty()) {
        m_wish.SetCheck(0);
        HaveCloudAccount();
    }
}

LRESULT CCustContanct::OnListDblClk(WPARAM wParam, LPARAM) { return OnContactListClick(wParam, COL_EDIT); }

LRESULT CCustContanct::OnContactListClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    if (col == COL_EDIT) {
        m_name.SetWindowTextW(m_list.GetItemText(row, 0));
        m_phone.SetWindowTextW(m_list.GetItemText(row, 1));
        m_qq.SetWindowTextW(m_list.GetItemText(row, 2));
        const CString birth = m_list.GetItemText(row, 3);
        m_birth.SetTime(birth.IsEmpty() ? COleDateTime::GetCurrentTime() : ParseDate(birth));
        m_wish.SetCheck(m_list.GetItemText(row, COL_WISH) == L"是" ? 1 : 0);
        m_strEditID = m_list.GetItemText(row, COL_ID);
        m_add.SetWindowTextW(L"保存修改");
    } else if (col == COL_DELETE) {
        if (ShowMessageBox(L"确认删除该联系人？", 32, 4, this) != 1) return 0;
        if (m_bll.DeleteContact(m_strCustName, m_list.GetItemText(row, 0))) m_list.DeleteItem(row);
        else Tip(this, L"删除联系人失败！");
    } else if (col == COL_WISH) {
        if (!HaveCloudAccount()) return 0;
        const int id = static_cast<int>(std::wcstol(m_list.GetItemText(row, COL_ID), nullptr, 10));
        const bool on = m_list.GetItemText(row, COL_WISH) == L"是";
        m_bll.UpdateContactField(id, L"IsSendMsg", on ? 0 : 1);
        m_list.SetLinkItemText(row, COL_WISH, on ? L"否" : L"是", 1);
    }
    return 0;
}
