#include "SupplierContact.h"

#include "DBAdapter.h"
#include "PartnerCardPage.h"
#include "Util.h"
#include "VelControlApi.h"

using namespace vel::partnercard;

namespace {

const struct {
    const wchar_t* caption;
    double share;
} kContactCols[8] = {{L"联系人", 0.2},       {L"电话", 0.2},  {L"QQ", 0.18},   {L"生日", 0.16},
                     {L"发送生日短信", 0.14}, {L"操作", 0.06}, {L"操作", 0.06}, {L"ID", 0}};

const wchar_t* const kCloudTip = L"请先免费注册或登录Brenmora云帐号，并充值短信后使用此功能！";

} // namespace

DialogTemplate CSupplierContact::GetTemplate() const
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

BOOL CSupplierContact::OnInitDialog()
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
    m_wish.SetCheck(0);
    m_add.SubclassDlgItem(IDC_ADD, this);
    m_add.SetRedBtn(1);
    MapCommand(IDC_ADD, &CSupplierContact::OnAddContact);
    MapCommand(IDC_WISH, &CSupplierContact::OnWishClicked);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CSupplierContact::OnContactListClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CSupplierContact::OnListDblClk);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    for (int i = 0; i < 8; ++i) m_list.InsertColumn(i, kContactCols[i].caption, LVCFMT_LEFT, 0);
    return TRUE;
}

void CSupplierContact::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_add.GetSafeHwnd() || !m_list.GetSafeHwnd() || nType == SIZE_MINIMIZED) return;
    const int labelY = 14, y = 12;
    m_labels[0].MoveWindow(15, labelY, 40, 16);
    m_name.MoveWindow(55, y, 66, 23);
    m_labels[1].MoveWindow(131, labelY, 60, 16);
    m_phone.MoveWindow(191, y, 80, 23);
    m_labels[2].MoveWindow(281, labelY, 30, 16);
    m_qq.MoveWindow(311, y, 80, 23);
    m_labels[3].MoveWindow(401, labelY, 30, 16);
    m_birth.MoveWindow(431, y, 100, 23);
    m_birth.Invalidate();
    m_wish.MoveWindow(541, labelY, 110, 16);
    m_add.MoveWindow(651, y, 60, 24);
    m_list.MoveWindow(0, 48, cx, std::max(0, cy - 48));
    for (int i = 0; i < 8; ++i) m_list.SetColumnWidth(i, static_cast<int>((cx - 4) * kContactCols[i].share));
}

void CSupplierContact::OnPaint() { PaintPageTop(this); }

void CSupplierContact::Tip(const CString& text, int ms) { ShowToolTips(text, this, 96, 0, 0, ms, 380, 32); }

BOOL CSupplierContact::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const HWND f = ::GetFocus();
        if (f == m_name.GetSafeHwnd()) m_phone.SetFocus();
        else if (f == m_phone.GetSafeHwnd()) m_birth.SetFocus();
        else if (f == m_birth.GetSafeHwnd() || ::IsChild(m_birth.GetSafeHwnd(), f)) m_qq.SetFocus();
        else if (f == m_qq.GetSafeHwnd()) m_add.SetFocus();
        else OnAddContact();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CSupplierContact::PresetContact(const CString& phone, const CString& contactName)
{
    m_name.SetWindowTextW(contactName);
    m_phone.SetWindowTextW(phone);
    m_qq.SetWindowTextW(L"");
    m_strEditID.Empty();
    m_add.SetWindowTextW(L"添加");
    m_list.DeleteAllItems();
}

void CSupplierContact::ResetEntry()
{
    m_name.SetWindowTextW(L"");
    m_phone.SetWindowTextW(L"");
    m_qq.SetWindowTextW(L"");
    m_birth.SetTime(COleDateTime::GetCurrentTime());
    m_strEditID.Empty();
    m_add.SetWindowTextW(L"添加");
}

void CSupplierContact::LoadContacts()
{
    m_list.DeleteAllItems();
    if (m_strName.IsEmpty()) return;
    const Json::Value rows = m_bll.GetSupplierContactJson(m_strName);
    if (!rows.isArray()) return;
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        const Json::Value& r = rows[i];
        const int row = static_cast<int>(i);
        m_list.InsertItem(row, JsonStr(r, "ContactName"));
        m_list.SetItemText(row, COL_PHONE, JsonStr(r, "ContactPhone"));
        m_list.SetItemText(row, COL_QQ, JsonStr(r, "ContactQQ"));
        m_list.SetItemText(row, COL_BIRTH, JsonStr(r, "ContactBirth"));
        m_list.SetLinkItemText(row, COL_WISH, JsonStr(r, "IsSendMsg") == L"1" ? L"是" : L"否", 1);
        m_list.SetLinkItemText(row, COL_EDIT, L"修改", 1);
        m_list.SetLinkItemText(row, COL_DELETE, L"删除", 1);
        m_list.SetItemText(row, COL_ID, JsonStr(r, "ID"));
    }
}

int CSupplierContact::AddContact(int bShowMsg)
{
    if (m_strName.IsEmpty()) {
        if (bShowMsg) Tip(L"请先保存供应商资料！");
        return 0;
    }
    CString name = WndText(&m_name), phone = WndText(&m_phone), qq = WndText(&m_qq);
    COleDateTime birth;
    m_birth.GetTime(birth);
    CString wish;
    wish.Format(L"%d", m_wish.GetCheck() ? 1 : 0);
    // The supplier's name as stored (see the communication tab).
    const std::vector<CString> fields = {m_strEditID,
                                         m_strName,
                                         CUtil::GetSafeString(name),
                                         CUtil::GetSafeString(phone),
                                         CUtil::COleDateTime2CString(birth),
                                         CUtil::GetSafeString(qq),
                                         wish};
    if (fields[2].IsEmpty()) {
        if (bShowMsg) Tip(L"请输入联系人！");
        m_name.SetFocus();
        return 0;
    }
    CString message;
    if (!m_bll.SaveContact(message, fields)) {
        if (bShowMsg) Tip(message);
        return 0;
    }
    LoadContacts();
    ResetEntry();
    return 1;
}

void CSupplierContact::OnAddContact()
{
    // An unsaved supplier is saved by the card first; that save hands this
    // tab the name and stores the typed contact for a user allowed to.
    if (m_bll.GetSupplierCodeByName(m_strName).IsEmpty())
        if (CWnd* strip = GetParent())
            if (CWnd* card = strip->GetParent()) card->SendMessage(8825, 911, 0);
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020107")) {
        Tip(L"您没有权限，请联系管理员！");
        return;
    }
    AddContact(1);
}

bool CSupplierContact::HaveCloudAccount()
{
    if (!CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty()) return true;
    Tip(kCloudTip, 2000);
    ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5030, 102, 1);
    return !CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty();
}

void CSupplierContact::OnWishClicked()
{
    if (!m_wish.GetCheck() || !CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty()) return;
    // The box stays unticked even when the login that follows succeeds.
    m_wish.SetCheck(0);
    HaveCloudAccount();
}

LRESULT CSupplierContact::OnListDblClk(WPARAM wParam, LPARAM) { return OnContactListClick(wParam, COL_EDIT); }

LRESULT CSupplierContact::OnContactListClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    switch (static_cast<int>(lParam)) {
    case COL_EDIT: {
        m_name.SetWindowTextW(m_list.GetItemText(row, COL_NAME));
        m_phone.SetWindowTextW(m_list.GetItemText(row, COL_PHONE));
        m_qq.SetWindowTextW(m_list.GetItemText(row, COL_QQ));
        const CString birth = m_list.GetItemText(row, COL_BIRTH);
        m_birth.SetTime(birth.IsEmpty() ? COleDateTime::GetCurrentTime() : ParseDate(birth));
        m_wish.SetCheck(m_list.GetItemText(row, COL_WISH) == L"是" ? 1 : 0);
        m_strEditID = m_list.GetItemText(row, COL_ID);
        m_add.SetWindowTextW(L"保存修改");
        break;
    }
    case COL_DELETE:
        if (ShowMessageBox(L"确认删除该联系人？", 32, 1, this) != 1) return 0;
        if (m_bll.DeleteContact(m_strName, m_list.GetItemText(row, COL_NAME))) m_list.DeleteItem(row);
        else Tip(L"删除联系人失败！");
        break;
    case COL_WISH: {
        if (!HaveCloudAccount()) return 0;
        const int id = static_cast<int>(std::wcstol(m_list.GetItemText(row, COL_ID), nullptr, 10));
        const bool on = m_list.GetItemText(row, COL_WISH) == L"是";
        m_bll.UpdateContactField(id, L"IsSendMsg", on ? 0 : 1);
        m_list.SetLinkItemText(row, COL_WISH, on ? L"否" : L"是", 1);
        break;
    }
    default:
        break;
    }
    return 0;
}
