#include "CustVipSet.h"

#include "CardCommon.h"
#include "VelControlApi.h"
#include "Util.h"
#include "VelSubClassWnd.h"

using namespace vel::cards;

CCustVipSet::CCustVipSet(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_SAVE, &CCustVipSet::OnSaveClicked);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCustVipSet::OnListLink);
}

DialogTemplate CCustVipSet::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 380, 420);
    t.inPixels = true;
    AddCtl(t, L"EDIT", L"", IDC_NAME, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"BUTTON", L"新增类别", IDC_SAVE, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CCustVipSet::OnInitDialog()
{
    CDialog::OnInitDialog();
    const bool mer = CUtil::GetMemoryValue(L"_VELSOFTVER") == L"MER";
    SetWindowText(mer ? L"卡类别设置" : L"客户类别设置");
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
    const wchar_t* cols[6] = {mer ? L"卡类别" : L"客户类别", L"修改", L"删除", L"积分兑换额", L"折扣率", L"ID"};
    for (int i = 0; i < 6; ++i) m_list.InsertColumn(i, cols[i], i == 0 ? LVCFMT_LEFT : LVCFMT_CENTER, 0);
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    FillList();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CCustVipSet::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.GetSafeHwnd()) return;
    m_name.MoveWindow(14, 44, cx - 14 - 110, 26);
    m_save.MoveWindow(cx - 100, 43, 86, 28);
    m_list.MoveWindow(14, 80, cx - 28, std::max(0, cy - 94));
    const int w = cx - 28;
    const double shares[6] = {0.56, 0.20, 0.20, 0, 0, 0};
    for (int i = 0; i < 6; ++i) m_list.SetColumnWidth(i, static_cast<int>((w - 28) * shares[i]));
}

void CCustVipSet::FillList()
{
    m_list.DeleteAllItems();
    const Json::Value rows = m_bll.GetCustCategories();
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

LRESULT CCustVipSet::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    if (lParam == COL_EDIT) {
        m_strEditID = m_list.GetItemText(row, COL_ID);
        m_name.SetWindowTextW(m_list.GetItemText(row, 0));
        m_save.SetWindowTextW(L"保存类别");
        m_name.SetFocus();
    } else if (lParam == COL_DELETE) {
        if (ShowMessageBox(L"确认要删除该类别？", 32, 1, this) != 1) return 0;
        m_bll.DeleteCustCategory(m_list.GetItemText(row, COL_ID));
        m_strEditID.Empty();
        m_save.SetWindowTextW(L"新增类别");
        FillList();
    }
    return 0;
}

void CCustVipSet::OnSaveClicked()
{
    const CString name = m_name.GetWindowStr();
    if (name.IsEmpty()) {
        Tip(this, L"请输入类别名称！");
        return;
    }
    CStringArray f;
    f.Add(name);
    f.Add(m_strEditID);
    CString error;
    Tip(this, m_bll.SaveCustCategory(error, f) ? CString(L"类别保存成功！") : error);
    m_strEditID.Empty();
    m_name.SetWindowTextW(L"");
    m_save.SetWindowTextW(L"新增类别");
    FillList();
}
