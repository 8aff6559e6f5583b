/*
 * Runs the page that lists services and course cards and starts their editing, deletion, export
 * and import. LoadList reads the keyword, queries the business layer and fills the rows, including
 * two zero-width columns with the id and type. Clicks and double clicks read those two cells back
 * to know which record is meant. A saved edit, a successful deletion and the return from an import
 * each run LoadList again, so the list follows the database.
 */
#include "ServicesListDlg.h"

#include "ServiceEditDlg.h"
#include "ServicePageKit.h"

#include "DBAdapter.h"
#include "QueryRowCells.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelListCtrlData.h"

#include <algorithm>
#include <optional>
#include <vector>

using vel::vipcard::PageColumn;

// Per file: the library is compiled in unity batches.
namespace item_list {

const COLORREF kText = RGB(60, 60, 60);
const COLORREF kBack = RGB(255, 255, 255);

// The entries follow the COL_ enum. Name and code carry the same caption because LoadList joins
// the two cells.
const PageColumn kColumns[CServicesListDlg::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER},  {L"项目名称", LVCFMT_LEFT}, {L"项目名称", LVCFMT_LEFT}, {L"项目类型", LVCFMT_LEFT},
    {L"标准价格", LVCFMT_RIGHT}, {L"成本价", LVCFMT_RIGHT}, {L"标准工时", LVCFMT_RIGHT}, {L"备注", LVCFMT_LEFT},
    {L"操作", LVCFMT_CENTER},  {L"操作", LVCFMT_CENTER},   {L"ServiceID", LVCFMT_LEFT}, {L"SerTyp", LVCFMT_LEFT},
};
// The shares add up to 0.98 of the width. The columns at 0 (code, cost, id and type) take no
// space, yet the id and type cells are still read by the click handlers.
const double kShares[CServicesListDlg::COL_COUNT] = {0.05, 0.25, 0, 0.16, 0.10, 0, 0.10, 0.20, 0.06, 0.06, 0, 0};

// The index into kFieldNames, so both lists must change together and in the same order.
enum Field { F_NAME, F_CODE, F_TYPE, F_PRICE, F_TIMES, F_REMARK, F_ID, F_SERTYPE, F_COUNT };
const wchar_t* const kFieldNames[F_COUNT] = {L"ServiceName", L"ServiceCode", L"TypeName", L"SalePrice",
                                             L"Times",       L"Remark",      L"ServiceID", L"SerType"};

} // namespace item_list
using namespace item_list;

CServicesListDlg::CServicesListDlg() : CCustPluginDlg(IDD)
{
    // The query button runs the same LoadList that opening the page and saving an item use.
    MapCommand(IDC_QUERY, &CServicesListDlg::LoadList);
    MapMessage(CVelToolBar::MSG_COMMAND, &CServicesListDlg::OnToolbarCommand);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CServicesListDlg::OnListCellClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CServicesListDlg::OnListDblClick);
}

CServicesListDlg::~CServicesListDlg() = default;

DialogTemplate CServicesListDlg::GetTemplate() const
{
    return vel::service::MakeTemplate(true, CRect(0, 0, 1000, 600), nullptr,
                                      {{L"STATIC", L"关键字", IDC_LABEL, SS_CENTERIMAGE},
                                       {L"EDIT", L"", IDC_KEYWORD, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
                                       {L"BUTTON", L"查询", IDC_QUERY, WS_TABSTOP | BS_OWNERDRAW}});
}

BOOL CServicesListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_keyword.SubclassDlgItem(IDC_KEYWORD, this);
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_query.SetRedBtn(1);
    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.SetSaveBtn(0);
    // The first argument is the command that OnToolbarCommand switches on, so a new number needs a
    // case there too.
    m_toolBar.AddItem(101, L"新增服务项目", L"\\images\\toolbar\\add_red.png", L"新增单次服务项目", CSize(105, 27), 0, 0, 0);
    m_toolBar.AddItem(104, L"新增疗程卡", L"\\images\\toolbar\\add.png", L"新增多次使用的服务疗程卡", CSize(96, 27), 0, 0,
                      0);
    m_toolBar.AddItem(102, L"导出列表", L"\\images\\toolbar\\export.png", L"导出服务项目列表", CSize(86, 27), 0, 0, 0);
    m_toolBar.AddItem(103, L"导入列表", L"\\images\\toolbar\\import.png", L"导入列表", CSize(86, 27), 0, 0, 0);
    vel::vipcard::CreateCardRowList(m_list, this, IDC_LIST, kColumns, COL_COUNT);
    CRect rc;
    GetClientRect(&rc);
    // The layout runs once the list exists, and before LoadList, so the rows arrive in columns
    // that already have their widths.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    LoadList();
    return TRUE;
}

void CServicesListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The list is created last in OnInitDialog, so its window stands for the others: once it
    // exists, the controls moved below exist as well.
    if (!m_list.m_hWnd || nType == SIZE_MINIMIZED) return;
    GetDlgItem(IDC_LABEL)->MoveWindow(10, 10, 50, 25);
    m_keyword.MoveWindow(60, 10, 200, 25);
    m_query.MoveWindow(270, 10, 80, 25);
    m_toolBar.MoveWindow(0, 45, cx, 40);
    // The list starts at 95 and leaves 10 below. A height of 600 gives it 495, while a height of
    // 100 would give -5 and is raised to 0.
    m_list.MoveWindow(0, 95, cx, std::max(0, cy - 95 - 10));
    vel::service::SetShares(m_list, kShares, COL_COUNT, cx);
    Invalidate(FALSE);
}

void CServicesListDlg::OnPaint() { vel::service::PaintBand(this, 72); }

BOOL CServicesListDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CServicesListDlg::LoadList()
{
    CWaitCursorScope wait;
    CString key = m_keyword.GetWindowStr();
    CUtil::GetSafeString(key);
    const int priceDecimals = CUtil::GetPriceDecimalDot();
    // Built on the first row, since the query exists only inside FillRows. Later rows reuse it,
    // and it must not be read after FillRows returns, when that query is gone.
    std::optional<vel::db::QueryRowCells<F_COUNT>> cells;
    vel::service::FillRows(m_list, COL_COUNT, [&] { return m_bll.GetServiceList(key); },
                           [&](CppSQLite3Query& q, CVelListCtrlData& r, int) {
                               if (!cells) cells.emplace(q, kFieldNames);
        auto& v = *cells;
                               auto set = [&](int col, const CString& text) { r.SetItemText(0, col, text, kText, kBack); };
                               set(COL_NAME, v.Text(F_NAME));
                               set(COL_CODE, v.Text(F_CODE));
                               // The name cell spans the code cell. As the code column has no
                               // width, the name column alone sets the visible space.
                               r.SetColSpan(0, COL_NAME, COL_CODE);
                               set(COL_TYPE, v.Text(F_TYPE));
                               set(COL_PRICE, CUtil::GetFormatString(v.Num(F_PRICE), priceDecimals));
                               set(COL_COST, L"");
                               set(COL_TIMES, CUtil::GetFormatString(v.Num(F_TIMES), 2));
                               set(COL_REMARK, v.Text(F_REMARK));
                               // The two links carry no id of their own; OnListCellClick tells
                               // them apart by column.
                               r.SetLinkItemText(0, COL_EDIT, L"修改", 0, kText, kBack);
                               r.SetLinkItemText(0, COL_DELETE, L"删除", 0, kText, kBack);
                               set(COL_ID, v.Text(F_ID));
                               set(COL_SERTYPE, v.Text(F_SERTYPE));
                           });
}

// Runs the query again with the keyword now in the box, so a text typed but not yet searched
// changes the export and not the list on screen. The rows come from the query, so the cost price
// is written although the list leaves that cell blank.
void CServicesListDlg::Export()
{
    CString key = m_keyword.GetWindowStr();
    CUtil::GetSafeString(key);
    CppSQLite3Query q = m_bll.GetServiceList(key);
    if (q.numFields() == 0 || q.eof()) {
        vel::service::Notice(this, L"没有需要导出的数据，请重新选择查询条件！");
        return;
    }
    // Captions, field names and the last list run in parallel with seven entries each: the fourth
    // caption, 标准工时, belongs to Times.
    CUtil::WriteExcel(L"服务项目列表", q, L"项目代码,项目名称,项目类型,标准工时,标准价格,成本价,备注",
                      L"ServiceCode,ServiceName,TypeName,Times,SalePrice,CostPrice,Remark", L"-1,-1,-1,8,8,8,-1");
}

// An empty id opens the editor for a new item of the given type. With an id, the editor takes the
// type from the stored row.
void CServicesListDlg::Edit(int nSerType, const CString& strID)
{
    // Adding and changing an item set the prices the shop sells at.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"012501")) {
        vel::service::Notice(this, L"您没有权限，请联系管理员！");
        return;
    }
    CServiceEditDlg dlg(nSerType, strID, this);
    dlg.DoModal();
    // Closing without a save skips both the reload and the notice.
    if (dlg.m_nSaved != 1) return;
    LoadList();
    vel::service::Notice(this, L"保存成功！");
}

void CServicesListDlg::Delete(const CString& strID)
{
    // Asked once and used twice: it picks the wording of the question and is then passed to
    // DeleteService, so the deletion matches what the user agreed to.
    const BOOL inUse = m_bll.IsServiceUsed(strID);
    if (ShowMessageBox(inUse ? L"该服务项目已经发生了交易业务，是否确认要删除？" : L"是否确认要删除该服务项目？", 32, 1,
                       this) != 1)
        return;
    if (!m_bll.DeleteService(strID, inUse)) {
        ShowMessageBox(L"删除服务项目失败！", 64, 0, this);
        return;
    }
    LoadList();
    // strID refers to the click handler's own string and not to a list cell, so it is still valid
    // after the reload.
    CVelDataCommon::MakeDelServiceItemFile(strID, 1, L"");
}

// Takes the id from its zero-width column and returns a trimmed copy; the handlers treat an empty
// result as no record.
CString CServicesListDlg::RowID(int row) const
{
    CString id = m_list.Cell(row, COL_ID);
    id.Trim();
    return id;
}

LRESULT CServicesListDlg::OnToolbarCommand(WPARAM wParam, LPARAM)
{
    switch (static_cast<int>(wParam)) {
    case 101: Edit(0, L""); break;
    case 104: Edit(1, L""); break;
    case 102: Export(); break;
    case 103:
        ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5030, 101, 8);
        // SendMessage returns after the main window has dealt with the request, so the reload
        // comes after its handling.
        LoadList();
        break;
    default: break;
    }
    return 0;
}

LRESULT CServicesListDlg::OnListCellClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    const CString id = RowID(row);
    if (id.IsEmpty()) return 0;
    // The type cell holds text: "1" gives 1, and an empty cell gives 0.
    if (col == COL_EDIT) Edit(static_cast<int>(std::wcstol(m_list.Cell(row, COL_SERTYPE), nullptr, 10)), id);
    else if (col == COL_DELETE) Delete(id);
    return 0;
}

LRESULT CServicesListDlg::OnListDblClick(WPARAM wParam, LPARAM)
{
    const int row = static_cast<int>(wParam);
    const CString id = RowID(row);
    if (!id.IsEmpty()) Edit(static_cast<int>(std::wcstol(m_list.Cell(row, COL_SERTYPE), nullptr, 10)), id);
    return 0;
}
