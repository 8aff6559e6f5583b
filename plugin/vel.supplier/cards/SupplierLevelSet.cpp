#include "SupplierLevelSet.h"

#include "PartnerCardPage.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

using namespace vel::partnercard;

namespace {
const struct {
    const wchar_t* caption;
    double share;
} kLevelCols[6] = {{L"供应商类别", 0.56}, {L"修改", 0.2}, {L"删除", 0.2}, {L"积分兑换额", 0}, {L"折扣率", 0}, {L"ID", 0}};
}

CSupplierLevelSet::CSupplierLevelSet() : CDialog(IDD, nullptr)
{
    MapCommand(IDC_SAVE, &CSupplierLevelSet::OnSaveClicked);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CSupplierLevelSet::OnListLink);
}

DialogTemplate CSupplierLevelSet::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 380, 420);
    t.inPixels = true;
    AddCtl(t, L"EDIT", L"", IDC_NAME, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"BUTTON", L"新增类别", IDC_SAVE, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CSupplierLevelSet::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"供应商类别设置");
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_name.SetTips(L"请输入要新增的类别名称");
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetBackgroundImage(L"\\images\\btn\\public\\redbtn_normal.png", L"\\images\\btn\\public\\redbtn_on.png",
                              L"\\images\\btn\\public\\redbtn_down.png");
    const COLORREF white = RGB(255, 255, 255);
    m_save.SetTextColor(white, white, white, white, RGB(190, 190, 190));
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    for (int i = 0; i < 6; ++i) m_list.InsertColumn(i, kLevelCols[i].caption, LVCFMT_LEFT, 0);
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    LoadLevelList();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CSupplierLevelSet::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.GetSafeHwnd()) return;
    m_name.MoveWindow(14, 44, cx - 14 - 110, 26);
    m_save.MoveWindow(cx - 100, 43, 86, 28);
    m_list.MoveWindow(14, 80, cx - 28, std::max(0, cy - 94));
    for (int i = 0; i < 6; ++i) m_list.SetColumnWidth(i, static_cast<int>((cx - 28) * kLevelCols[i].share));
}

BOOL CSupplierLevelSet::PreTranslateMessage(MSG* pMsg)
{
    // Neither key closes the dialog or saves: only the button does.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CSupplierLevelSet::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

void CSupplierLevelSet::LoadLevelList()
{
    m_list.DeleteAllItems();
    const Json::Value rows = m_bll.GetSupplierLevelList();
    if (!rows.isArray()) return;
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        m_list.InsertItem(row, JsonStr(rows[i], "LevelName"));
        m_list.SetLinkItemText(row, COL_EDIT, L"修改", 1);
        m_list.SetLinkItemText(row, COL_DELETE, L"删除", 1);
        m_list.SetItemText(row, 3, JsonStr(rows[i], "Conversion"));
        m_list.SetItemText(row, 4, JsonStr(rows[i], "Discount"));
        m_list.SetItemText(row, COL_ID, JsonStr(rows[i], "ID"));
    }
}

LRESULT CSupplierLevelSet::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    const CString name = m_list.GetItemText(row, COL_NAME), id = m_list.GetItemText(row, COL_ID);
    if (lParam == COL_EDIT) {
        m_strEditID = id;
        m_name.SetWindowTextW(name);
        m_save.SetWindowTextW(L"保存类别");
        m_name.SetFocus();
    } else if (lParam == COL_DELETE) {
        if (ShowMessageBox(L"确认要删除该类别？", 32, 1, nullptr) != 1) return 0;
        m_bll.DeleteSupplierLevel(static_cast<int>(std::wcstol(id, nullptr, 10)));
        LoadLevelList();
    }
    return 0;
}

void CSupplierLevelSet::OnSaveClicked()
{
    const CString name = m_name.GetWindowStr();
    if (name.IsEmpty()) {
        Tip(L"请输入类别名称！");
        return;
    }
    CString message;
    Tip(m_bll.SaveSupplierLevel(message, {name, m_strEditID}) == 1 ? CString(L"供应商类别保存成功！") : message);
    m_strEditID.Empty();
    m_name.SetWindowTextW(L"");
    m_save.SetWindowTextW(L"新增类别");
    LoadLevelList();
}
