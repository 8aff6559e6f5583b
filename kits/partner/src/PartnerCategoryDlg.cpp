/*
 * Runs a small editor in which one name field and one button serve both adding and renaming. The
 * edit link copies a row's name and ID into the entry state, and the button then stores under that
 * ID; an empty ID means a new category. After a store the entry is reset and the list is read
 * again through the derived class, which also does the deleting and the telling.
 */
#include "PartnerCategoryDlg.h"

#include "PartnerCardPage.h"
#include "VelSubClassWnd.h"

#include <algorithm>

using vel::partnercard::JsonStr;

CPartnerCategoryDlg::CPartnerCategoryDlg(UINT idd, CWnd* pParent, const Look& look)
    : CDialog(idd, pParent), m_look(look)
{
    MapCommand(IDC_SAVE, &CPartnerCategoryDlg::OnSaveClicked);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CPartnerCategoryDlg::OnListLink);
}

DialogTemplate CPartnerCategoryDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 380, 420);
    t.inPixels = true;
    vel::partnercard::AddCtl(t, L"EDIT", L"", IDC_NAME, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    vel::partnercard::AddCtl(t, L"BUTTON", L"新增类别", IDC_SAVE, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CPartnerCategoryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_look.title);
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
    // The last three columns get width 0 in OnSize. They only carry data, and the ID column is
    // where OnListLink finds the row's ID.
    const CString cols[6] = {m_look.nameColumn, L"修改", L"删除", L"积分兑换额", L"折扣率", L"ID"};
    for (int i = 0; i < 6; ++i)
        m_list.InsertColumn(i, cols[i], i > 0 && m_look.centredColumns ? LVCFMT_CENTER : LVCFMT_LEFT, 0);
    CRect rc;
    GetClientRect(&rc);
    // Sizes that arrived before the list existed were ignored by OnSize, so the layout is done by
    // hand once all controls stand.
    OnSize(0, rc.Width(), rc.Height());
    FillList();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CPartnerCategoryDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.GetSafeHwnd()) return;
    m_name.MoveWindow(14, 44, cx - 14 - 110, 26);
    m_save.MoveWindow(cx - 100, 43, 86, 28);
    // Below a height of 94 the difference turns negative, so it is held at 0.
    m_list.MoveWindow(14, 80, cx - 28, std::max(0, cy - 94));
    const double shares[6] = {0.56, 0.2, 0.2, 0, 0, 0};
    // With cx 380 and an inset of 28, 352 pixels are shared out: 197 for the name and 70 for each
    // link column.
    for (int i = 0; i < 6; ++i) m_list.SetColumnWidth(i, static_cast<int>((cx - m_look.columnInset) * shares[i]));
}

void CPartnerCategoryDlg::FillList()
{
    // Emptied before reading, so an answer that is not an array leaves an empty list rather than
    // old rows.
    m_list.DeleteAllItems();
    const Json::Value rows = ReadCategories();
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

// wParam is the row and lParam the column clicked. The edit link only prepares the entry; nothing
// is stored until the button is pressed.
LRESULT CPartnerCategoryDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    if (lParam == COL_EDIT) {
        m_strEditID = m_list.GetItemText(row, COL_ID);
        m_name.SetWindowTextW(m_list.GetItemText(row, COL_NAME));
        m_save.SetWindowTextW(L"保存类别");
        m_name.SetFocus();
    } else if (lParam == COL_DELETE) {
        DeleteRow(row);
    }
    return 0;
}

// Leaves the text in the name field alone, unlike the reset after a store.
void CPartnerCategoryDlg::StopEditing()
{
    m_strEditID.Empty();
    m_save.SetWindowTextW(L"新增类别");
}

void CPartnerCategoryDlg::OnSaveClicked()
{
    const CString name = m_name.GetWindowStr();
    if (name.IsEmpty()) {
        Tell(L"请输入类别名称！");
        return;
    }
    CString message;
    // m_strEditID alone decides between adding and renaming, so it has to be emptied only after
    // this call.
    Tell(StoreCategory(name, m_strEditID, message) ? m_look.savedText : message);
    m_strEditID.Empty();
    m_name.SetWindowTextW(L"");
    m_save.SetWindowTextW(L"新增类别");
    FillList();
}
