/*
 * Lists customer call-backs that match the selectors and date range, and opens, adds, deletes or
 * exports them. Query turns the current filters into one database query, which Search uses to fill
 * the list and Export uses to write a sheet. Clicks and double-clicks find their call-back through
 * the id kept in the row's COL_ID cell. Adding and deleting run Search again once they succeed, so
 * the list follows the database.
 */
#include "CallBackListDlg.h"

#include "CallBackEditDlg.h"
#include "ServicePageKit.h"

#include "DBAdapter.h"
#include "QueryRowCells.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"
#include "VelListCtrlData.h"

#include <algorithm>
#include <optional>
#include <vector>

using vel::service::Notice;
using vel::service::PickedDay;
using vel::service::SelectorText;
using vel::vipcard::PageColumn;

// Per file: the library is compiled in unity batches.
namespace callback_list {

const COLORREF kText = RGB(60, 60, 60);
const COLORREF kBack = RGB(255, 255, 255);

// One entry per column, in the order of the COL_ values. Neighbouring columns that Search merges
// carry headings for both halves.
const PageColumn kColumns[CCallBackListDlg::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER},         {L"客户", LVCFMT_LEFT},          {L"回访/时间", LVCFMT_LEFT},
    {L"回访/时间", LVCFMT_LEFT},      {L"护理项目/时间", LVCFMT_LEFT}, {L"护理项目/时间", LVCFMT_LEFT},
    {L"顾问/技师", LVCFMT_LEFT},      {L"顾问/*|*/技师", LVCFMT_LEFT}, {L"回访内容", LVCFMT_LEFT},
    {L"备注", LVCFMT_LEFT},           {L"操作", LVCFMT_CENTER},        {L"操作", LVCFMT_CENTER},
    {L"CBID", LVCFMT_LEFT},
};
// Shares of the page width, in column order, adding up to 0.99. A zero hides a column: the second
// half of each merged pair, the remark and the id, which is still read from its cell.
const double kShares[CCallBackListDlg::COL_COUNT] = {0.05, 0.10, 0.12, 0, 0.15, 0, 0.12, 0, 0.35, 0, 0.05, 0.05, 0};

// Index shared by kFieldNames and kFieldCells, so a new field needs an entry in the same place in
// both. F_DONE is 4, for example: it reads DoneDate and lands in COL_DONE, column 5.
enum Field { F_CUST, F_CALLER, F_CALLDATE, F_SERVICE, F_DONE, F_ADVISER, F_DOUSER, F_TEXT, F_ID, F_COUNT };
const wchar_t* const kFieldNames[F_COUNT] = {L"CustName", L"CallName", L"CallDate",   L"ServiceName", L"DoneDate",
                                             L"AdvName",  L"DoUserName", L"Txt",      L"CBID"};
// Where the fields go.
const int kFieldCells[F_COUNT] = {CCallBackListDlg::COL_CUST,    CCallBackListDlg::COL_CALLER,
                                  CCallBackListDlg::COL_CALLDATE, CCallBackListDlg::COL_SERVICE,
                                  CCallBackListDlg::COL_DONE,    CCallBackListDlg::COL_ADVISER,
                                  CCallBackListDlg::COL_DOUSER,  CCallBackListDlg::COL_TEXT,
                                  CCallBackListDlg::COL_ID};

struct Filter {
    UINT id;
    const wchar_t* label;
};
// In the same order as the selector arrays in OnInitDialog and OnSize; the label of entry i has
// the id IDC_LABEL_FIRST + i.
const Filter kFilters[] = {{CCallBackListDlg::IDC_CUST, L"客户"},
                           {CCallBackListDlg::IDC_SERVICE, L"项目"},
                           {CCallBackListDlg::IDC_ADVISER, L"顾问"},
                           {CCallBackListDlg::IDC_DOUSER, L"技师"},
                           {CCallBackListDlg::IDC_CALLER, L"回访"}};

} // namespace callback_list
using namespace callback_list;

CCallBackListDlg::CCallBackListDlg() : CCustPluginDlg(IDD)
{
    MapCommand(IDC_QUERY, &CCallBackListDlg::Search);
    MapMessage(CVelToolBar::MSG_COMMAND, &CCallBackListDlg::OnToolbarCommand);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCallBackListDlg::OnListCellClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CCallBackListDlg::OnListDblClick);
}

CCallBackListDlg::~CCallBackListDlg() = default;

DialogTemplate CCallBackListDlg::GetTemplate() const
{
    DialogTemplate t = vel::service::MakeTemplate(true, CRect(0, 0, 1000, 600), nullptr,
                                                  {{L"STATIC", L"日期", IDC_LABEL_FIRST + 5, SS_CENTERIMAGE},
                                                   {L"STATIC", L"至", IDC_LABEL_FIRST + 6, SS_CENTERIMAGE},
                                                   {L"BUTTON", L"查询", IDC_QUERY, WS_TABSTOP | BS_OWNERDRAW}});
    // Filter labels take the first five ids, 2300 to 2304, which is why the two date labels start
    // at + 5.
    UINT id = IDC_LABEL_FIRST;
    for (const Filter& f : kFilters)
        t.items.push_back({L"STATIC", f.label, id++, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, 0});
    return t;
}

BOOL CCallBackListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray custs, services, users;
    CVelGetSelData::GetCustList(db, custs);
    m_bll.GetCallBackServiceList(L"", services);
    CVelGetSelData::GetUser(db, users, L" where IsDelete=0 ");
    CVelSelectWnd* selectors[] = {&m_cust, &m_service, &m_adviser, &m_doUser, &m_caller};
    for (size_t i = 0; i < std::size(selectors); ++i) {
        selectors[i]->Create(this, kFilters[i].id, 9, 1);
        // Entry 0 gets the customers, entry 1 the services, and the three people selectors share
        // one user list.
        selectors[i]->SetListData(i == 0 ? custs : i == 1 ? services : users);
    }
    vel::service::CreateMonthRange(this, m_from, IDC_FROM, m_to, IDC_TO);
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_query.SetRedBtn(1);
    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.SetSaveBtn(0);
    m_toolBar.AddItem(101, L"新增回访", L"\\images\\toolbar\\add_red.png", L"新增客户回访记录", CSize(86, 27), 0, 0, 0);
    m_toolBar.AddItem(102, L"导出列表", L"\\images\\toolbar\\export.png", L"导出客户回访记录列表", CSize(86, 27), 0, 0, 0);
    // Created last of the controls, since OnSize takes the list's window as the sign that
    // everything else exists.
    vel::vipcard::CreateCardRowList(m_list, this, IDC_LIST, kColumns, COL_COUNT);
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CCallBackListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.m_hWnd || nType == SIZE_MINIMIZED) return;
    CVelSelectWnd* selectors[] = {&m_cust, &m_service, &m_adviser, &m_doUser, &m_caller};
    for (size_t i = 0; i < std::size(selectors); ++i) {
        // Each label and selector pair takes 165 pixels: pair 0 has its label at 10 and its
        // selector at 42, pair 4 has them at 670 and 702.
        const int x = 10 + static_cast<int>(i) * 165;
        GetDlgItem(IDC_LABEL_FIRST + static_cast<UINT>(i))->MoveWindow(x, 10, 30, 25);
        selectors[i]->MoveWindow(x + 32, 10, 125, 25);
    }
    GetDlgItem(IDC_LABEL_FIRST + 5)->MoveWindow(10, 45, 30, 25);
    m_from.MoveWindow(42, 45, 110, 25);
    GetDlgItem(IDC_LABEL_FIRST + 6)->MoveWindow(158, 45, 20, 25);
    m_to.MoveWindow(180, 45, 110, 25);
    m_query.MoveWindow(305, 44, 80, 27);
    m_toolBar.MoveWindow(0, 80, cx, 40);
    // The list fills what is left below 125 less a margin of 10, so 600 gives 465; a page lower
    // than 135 gives zero, not a negative height.
    m_list.MoveWindow(0, 125, cx, std::max(0, cy - 125 - 10));
    vel::service::SetShares(m_list, kShares, COL_COUNT, cx);
    // The painted band depends on the width, so the page is redrawn. No erase is asked for, as
    // OnEraseBkgnd draws nothing.
    Invalidate(FALSE);
}

void CCallBackListDlg::OnPaint() { vel::service::PaintBand(this, 100); }

BOOL CCallBackListDlg::PreTranslateMessage(MSG* pMsg)
{
    // Escape is swallowed because the page is embedded and has nothing to cancel.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

int CCallBackListDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR, INT_PTR)
{
    // The host hands on the function code and, second, the customer.
    if (nCmd == 101) {
        // A null customer clears the selector, so the search isn't narrowed by an earlier one. The
        // other filters keep what the user set.
        m_cust.SetWindowTextW(p2 ? reinterpret_cast<const wchar_t*>(p2) : L"");
        Search();
    }
    return 0;
}

// Reads the controls at the moment of the call, so Search and Export can't differ in how they
// filter.
CppSQLite3Query CCallBackListDlg::Query()
{
    return m_bll.GetCallBackList(SelectorText(m_cust), SelectorText(m_service), SelectorText(m_adviser),
                                 SelectorText(m_doUser), SelectorText(m_caller), PickedDay(m_from), PickedDay(m_to));
}

void CCallBackListDlg::Search()
{
    CWaitCursorScope wait;
    // Lives outside the row callback so that one object serves every row; it can be built only
    // once the query is at hand, hence the optional.
    std::optional<vel::db::QueryRowCells<F_COUNT>> cells;
    vel::service::FillRows(m_list, COL_COUNT, [&] { return Query(); }, [&](CppSQLite3Query& q, CVelListCtrlData& r, int n) {
        if (!cells) cells.emplace(q, kFieldNames);
        auto& v = *cells;
        CString no;
        no.Format(L"%d", n);
        r.SetItemText(0, COL_NO, no, kText, kBack);
        for (int f = 0; f < F_COUNT; ++f) r.SetItemText(0, kFieldCells[f], v.Text(f), kText, kBack);
        r.SetLinkItemText(0, COL_DETAIL, L"详细", 0, kText, kBack);
        r.SetLinkItemText(0, COL_DELETE, L"删除", 0, kText, kBack);
        // Joins caller with call date, service with service date, and adviser with technician,
        // each pair being two adjacent columns.
        for (int first : {COL_CALLER, COL_SERVICE, COL_ADVISER}) r.SetColSpan(0, first, first + 1);
    });
}

// Runs its own query, so the sheet follows the filters as they stand now, even if the list was
// filled with earlier ones.
void CCallBackListDlg::Export()
{
    CppSQLite3Query q = Query();
    if (q.numFields() == 0 || q.eof()) {
        Notice(this, L"没有需要导出的数据，请重新选择查询条件！");
        return;
    }
    // The three strings run in parallel, with eight headings, eight fields and eight numbers; a
    // column added to one must be added to all at the same position.
    CUtil::WriteExcel(L"客户回访记录", q, L"客户名称,回访人,回访时间,护理项目,护理时间,顾问,技师,回访内容",
                      L"CustName,CallName,CallDate,ServiceName,DoneDate,AdvName,DoUserName,Txt",
                      L"-1,-1,-1,-1,-1,-1,-1,-1");
}

void CCallBackListDlg::Open(const CString& id)
{
    CCallBackEditDlg dlg(this);
    dlg.m_strCallBackID = id;
    dlg.DoModal();
}

void CCallBackListDlg::Delete(const CString& id)
{
    // Checked before the question, so a user without the right is never asked to confirm.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"010124")) {
        Notice(this, L"您没有权限，请联系管理员！");
        return;
    }
    // Any answer but 1 leaves the call-back alone.
    if (ShowMessageBox(L"您确认要删除该条回访记录吗？", 32, 1, this) != 1) return;
    // FALSE from DeleteCallBack makes the transaction fail; the list is then left as it was.
    if (!InTransaction([&] { return m_bll.DeleteCallBack(id) != FALSE; })) {
        Notice(this, L"回访记录删除失败！");
        return;
    }
    Search();
}

LRESULT CCallBackListDlg::OnToolbarCommand(WPARAM wParam, LPARAM)
{
    if (wParam == 101) {
        CCallBackEditDlg dlg(this);
        dlg.DoModal();
        // A cancelled dialog leaves m_nSaved at 0, which spares a needless query.
        if (dlg.m_nSaved == 1) Search();
    } else if (wParam == 102) {
        Export();
    }
    return 0;
}

LRESULT CCallBackListDlg::OnListCellClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    CString id = m_list.Cell(row, COL_ID);
    id.Trim();
    // A cell without an id belongs to no call-back, so the click is ignored.
    if (id.IsEmpty()) return 0;
    if (col == COL_DETAIL) Open(id);
    else if (col == COL_DELETE) Delete(id);
    return 0;
}

// A double-click in any column opens the call-back, where a single click must hit the detail link.
LRESULT CCallBackListDlg::OnListDblClick(WPARAM wParam, LPARAM)
{
    CString id = m_list.Cell(static_cast<int>(wParam), COL_ID);
    id.Trim();
    if (!id.IsEmpty()) Open(id);
    return 0;
}
