/*
 * Runs the window that maintains the names of income and expense items. A click on a row's edit
 * link copies that row into the name field and the m_strEdit members, and OnSave then writes
 * either a rename or a new item, depending on whether m_strEditID holds an id. A successful save
 * or delete rebuilds the list, makes the matching project file, writes a log entry and sets
 * m_nChanged. The caller reads that flag after DoModal, since the window ends with IDCANCEL even
 * when items were changed.
 */
#include "ProjectEditDlg.h"

#include "AccPluginDlg.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelSubClassWnd.h"

using vel::account::ToolTip;

namespace {
// Shares of the list's client width, indexed by the COL_ values like the headers below. They add
// up to 0.95, and the two zeros hide the id and system columns, whose cells still hold text:
// ClickLink reads the item's id from there.
const double kItemWidths[CProjectEditDlg::COL_COUNT] = {0.10, 0.40, 0.23, 0.11, 0.11, 0, 0};
const wchar_t* const kItemHeaders[CProjectEditDlg::COL_COUNT] = {L"行号", L"项目名称", L"类别", L"操作",
                                                             L"操作", L"ID", L"ID"};
} // namespace

CProjectEditDlg::CProjectEditDlg(const CString& strCategory, CWnd* pParent)
    : CDialog(IDD, pParent), m_strCategory(strCategory)
{
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProjectEditDlg::OnLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CProjectEditDlg::OnDblClick);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CProjectEditDlg::OnFrameClose);
    MapCommand(IDC_SAVE, &CProjectEditDlg::OnSave);
    MapCommand(IDC_RESET, &CProjectEditDlg::OnReset);
}

DialogTemplate CProjectEditDlg::GetTemplate() const
{
    using vel::account::AddControl;
    DialogTemplate t = vel::account::PixelTemplate(560, 420, WS_POPUP | WS_CAPTION | WS_SYSMENU, L"其他收支项目管理");
    AddControl(t, L"STATIC", L" 项目名称：", IDC_NAME_LABEL, CRect(10, 44, 80, 65));
    AddControl(t, L"EDIT", L"", IDC_NAME, CRect(81, 40, 231, 65), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"STATIC", L"收支类别：", IDC_KIND_LABEL, CRect(241, 44, 301, 65));
    AddControl(t, L"BUTTON", L"保存", IDC_SAVE, CRect(391, 40, 461, 65), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"重置", IDC_RESET, CRect(471, 40, 541, 65), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"STATIC", L"【已经使用和系统默认的项目不允许删除】", IDC_NOTE, CRect(10, 70, 400, 70));
    return t;
}

BOOL CProjectEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"其他收支项目管理");
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_name.SetTips(L"请输入项目名称");
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    m_btnReset.SubclassDlgItem(IDC_RESET, this);
    m_selKind.Create(this, IDC_KIND, 4, 0);
    CStringArray rows;
    // A selector row has four fields: the text shown and its key last.
    rows.Add(L"收入|||1");
    rows.Add(L"支出|||2");
    m_selKind.SetListData(rows);
    m_selKind.SetEditEnable(0);
    m_selKind.SetEnableAdd(0);
    m_selKind.SetListSize(80, 100);
    // The category travels as text, not as the key 1 or 2: OnSave reads this same text back and
    // hands it to SaveProject, so the caller must pass one of the two row texts above.
    m_selKind.SetWindowTextW(m_strCategory);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 75, 560, 415), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT; ++c) m_list.InsertColumn(c, kItemHeaders[c], c == COL_NO ? LVCFMT_CENTER : LVCFMT_LEFT, 0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(30);
    CRect rc;
    GetClientRect(&rc);
    // The columns were inserted with width 0, and an OnSize that came before the list existed
    // returned early. This call by hand gives the selector its place and the columns their widths.
    OnSize(0, rc.Width(), rc.Height());
    LoadItems();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    CenterWindow();
    return TRUE;
}

BOOL CProjectEditDlg::PreTranslateMessage(MSG* pMsg)
{
    // Keys the helper recognises stop here, before the dialog's default handling could see them.
    if (vel::account::IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CProjectEditDlg::OnFrameClose(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 0;
}

// Rebuilds all rows from the database. The row index n starts at 0 and the number shown is n + 1,
// so numbers close up again after a delete. Both links are set on every row; whether an item may
// go is checked when the link is clicked.
void CProjectEditDlg::LoadItems()
{
    m_list.DeleteAllItems();
    int n = 0;
    for (CppSQLite3Query q = m_bll.GetProjectList(); !q.eof(); q.nextRow(), ++n) {
        CString no;
        no.Format(L"%d", n + 1);
        m_list.InsertItem(n, no);
        m_list.SetItemText(n, COL_NAME, q.getStringField(L"ProjectName", L""));
        m_list.SetItemText(n, COL_KIND, q.getStringField(L"AccountType", L""));
        m_list.SetLinkItemText(n, COL_EDIT, L"修改", 1);
        m_list.SetLinkItemText(n, COL_DELETE, L"删除", 1);
        m_list.SetItemText(n, COL_ID, q.getStringField(L"ID", L""));
        m_list.SetItemText(n, COL_SYSTEM, q.getStringField(L"IsSystem", L""));
    }
    m_list.Invalidate();
}

LRESULT CProjectEditDlg::OnLink(WPARAM wParam, LPARAM lParam)
{
    ClickLink(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CProjectEditDlg::OnDblClick(WPARAM wParam, LPARAM)
{
    // A double click on any cell of the row counts as a click on its edit link, so the column in
    // the message is not used.
    ClickLink(static_cast<int>(wParam), COL_EDIT);
    return 0;
}

// Carries out a row's edit or delete link. Clicks on other columns do nothing, and a row outside
// the list, such as -1, is ignored before any cell is read.
void CProjectEditDlg::ClickLink(int nRow, int nCol)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    if (nCol == COL_EDIT) {
        // From here on the window is in edit mode: a filled m_strEditID makes the next save update
        // this item instead of adding one. A successful save or OnReset ends the mode.
        m_strEditID = m_list.GetCellText(nRow, COL_ID);
        m_strEditCategory = m_list.GetCellText(nRow, COL_KIND);
        m_strEditName = m_list.GetCellText(nRow, COL_NAME);
        // An item keeps its side: records already booked on it stay there.
        m_selKind.SetWindowTextW(m_strEditCategory);
        // Enabled again by OnReset or a successful save; a refused or failed save leaves it locked
        // because the same item is still being edited.
        m_selKind.EnableWindow(FALSE);
        m_name.SetWindowTextW(m_strEditName);
        CRect rc;
        m_name.GetWindowRect(&rc);
        ::ShowPopupTips(L"请修改项目名称后，点击【保存】按钮", &m_name, rc.left, rc.top, ARROW_BOTTOM_LEFT, L"", 2000);
        m_name.SetFocus();
    } else if (nCol == COL_DELETE) {
        const CString id = m_list.GetCellText(nRow, COL_ID);
        if (m_bll.IsProjectUsed(id)) {
            ToolTip(this, L"该项目已经在收支记录中使用过，不允许删除！");
            return;
        }
        if (!vel::account::Ask(this, L"您确认要删除该收支项目吗？")) return;
        // Read before LoadItems clears the rows, because the log entry at the end still needs the
        // name.
        const CString name = m_list.GetCellText(nRow, COL_NAME);
        BOOL ok = FALSE;
        try {
            // A FALSE result and a database exception end in the same message, with the list and
            // m_nChanged left as they were.
            ok = m_bll.DeleteProject(id);
        } catch (CppSQLite3Exception&) {
            ok = FALSE;
        }
        if (!ok) {
            ToolTip(this, L"项目删除失败！");
            return;
        }
        ToolTip(this, L"项目删除成功！");
        LoadItems();
        m_nChanged = 1;
        CVelDataCommon::MakeDelProjectFile(id, 1, CString());
        vel::account::Log(L"其他收支项目", L"删除", L"删除收支项目：" + name);
    }
}

void CProjectEditDlg::OnSave()
{
    CString name = m_name.GetWindowStr(); // the prompt is not a name
    name = CUtil::GetSafeString(name);
    // The field gets the name as GetSafeString returned it, so the text the user sees is the one
    // compared, checked for duplicates and stored.
    m_name.SetWindowTextW(name);
    if (name.IsEmpty() || name == m_strEditName) {
        ToolTip(this, L"请输入或修改项目名称，并按保存按钮！");
        return;
    }
    m_strEditName = name;
    m_selKind.GetWindowTextW(m_strEditCategory);
    if (m_bll.IsProjectNameExist(m_strEditID, name)) {
        ToolTip(this, L"您输入的项目名称已经存在（或该名称为系统默认项目名称），请修改！");
        return;
    }
    // SaveProject gets a copy. Whatever it does to id, m_strEditID still tells afterwards whether
    // this was an addition, and it survives a failure so that the next attempt targets the same
    // item.
    CString id = m_strEditID;
    BOOL ok = FALSE;
    try {
        ok = m_bll.SaveProject(name, m_strEditCategory, id);
    } catch (CppSQLite3Exception&) {
        ok = FALSE;
    }
    if (!ok) {
        ToolTip(this, L"项目名称保存失败！");
        return;
    }
    // Must be taken before m_strEditID is emptied below, or a rename would be logged as an
    // addition.
    const bool added = m_strEditID.IsEmpty();
    LoadItems();
    m_name.SetWindowTextW(L"");
    m_selKind.EnableWindow(TRUE);
    ToolTip(this, L"项目名称保存成功！");
    CVelDataCommon::MakeProjectFile(id, 1, CString());
    vel::account::Log(L"其他收支项目", added ? L"新增" : L"修改", L"保存收支项目：" + name);
    m_nChanged = 1;
    m_strEditName.Empty();
    m_strEditCategory.Empty();
    m_strEditID.Empty();
}

// Leaves edit mode without saving. The category selector is unlocked but keeps its last text:
// after editing an expense item, a new one starts as expense.
void CProjectEditDlg::OnReset()
{
    m_strEditID.Empty();
    m_strEditCategory.Empty();
    m_strEditName.Empty();
    m_name.SetWindowTextW(L"");
    m_selKind.EnableWindow(TRUE);
}

void CProjectEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.IsWindow()) return;
    if (m_selKind.IsWindow()) m_selKind.MoveWindow(311, 40, 70, 25);
    // The list starts at 75 and leaves 5 pixels free at the bottom, hence cy - 80.
    m_list.MoveWindow(0, 75, cx, cy - 80);
    CRect rc;
    // Measured after the move, so the shares apply to the new width. Fractions are cut off: at 560
    // pixels the category column gets 128 (from 128.8) and each link column 61 (from 61.6).
    m_list.GetClientRect(&rc);
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * kItemWidths[c]));
}
