/*
 * Shows customers' service records in a filtered list and starts the actions on them. Query reads
 * the filter controls for both Search, which fills the list, and Export, which writes a sheet.
 * Search also puts the record, callback and customer ids and the owed amount into columns of zero
 * width, and the click handlers read them back from the row. Opening, receiving money and deleting
 * first ask OfSaleBill, because a record that belongs to a sale bill has to be changed there.
 * After a change the list is filled again through Search.
 */
#include "CSRecordListDlg.h"

#include "CSRecordEditDlg.h"
#include "CallBackEditDlg.h"
#include "ServicePageKit.h"

#include "DBAdapter.h"
#include "QueryRowCells.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelListCtrlData.h"
#include "VelRecDlg.h"

#include <algorithm>
#include <optional>
#include <vector>

using vel::service::Notice;
using vel::service::PickedDay;
using vel::service::SelectorText;
using vel::vipcard::PageColumn;

// Per file: the library is compiled in unity batches.
namespace record_list {

const COLORREF kText = RGB(60, 60, 60);
const COLORREF kBack = RGB(255, 255, 255);
const COLORREF kOwed = RGB(255, 0, 0);

// Indexed by the COL_ values, so both must keep the same order. Neighbours with the same heading
// are shown as one spanned cell. The last four hold values for the handlers, not for the reader.
const PageColumn kColumns[CCSRecordListDlg::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER}, {L"客户", LVCFMT_LEFT},    {L"服务项目", LVCFMT_LEFT}, {L"服务项目", LVCFMT_LEFT},
    {L"日期 / 工时", LVCFMT_LEFT}, {L"日期 / 工时", LVCFMT_LEFT}, {L"价格", LVCFMT_LEFT}, {L"价格", LVCFMT_LEFT},
    {L"收款", LVCFMT_LEFT},   {L"收款", LVCFMT_LEFT},    {L"免单", LVCFMT_CENTER},   {L"顾问 / 技师", LVCFMT_LEFT},
    {L"顾问 / 技师", LVCFMT_LEFT}, {L"备注", LVCFMT_LEFT}, {L"回访", LVCFMT_CENTER}, {L"操作", LVCFMT_CENTER},
    {L"操作", LVCFMT_CENTER}, {L"操作", LVCFMT_CENTER},  {L"CSRID", LVCFMT_LEFT},    {L"CALLID", LVCFMT_LEFT},
    {L"CUSTID", LVCFMT_LEFT}, {L"ISOWE", LVCFMT_LEFT},
};
// Fractions of the list width: 0.19 of 1000 is 190. The second column of each pair, the remark and
// the last four columns get 0. The shares add up to 0.98, which leaves 2 percent of the width
// unassigned.
const double kShares[CCSRecordListDlg::COL_COUNT] = {0.05, 0.11, 0.19, 0, 0.10, 0, 0.11, 0, 0.11, 0, 0.05,
                                                     0.09, 0,    0,    0.05, 0.04, 0.04, 0.04, 0, 0, 0, 0};

// Each value is the index of its column name in kFieldNames, so a new field goes into the same
// place in both. F_COUNT must stay last because it sizes the name table and the cell reader.
enum Field {
    F_CUST, F_SERVICE, F_CODE, F_DATE, F_TIMES, F_PRICE, F_DISPRICE, F_LASTPAY, F_GET, F_OWE, F_FREE, F_ADVISER,
    F_DOUSER, F_REMARK, F_ID, F_CALLBACK, F_CUSTID, F_COUNT
};
const wchar_t* const kFieldNames[F_COUNT] = {
    L"CustName", L"ServiceName",   L"ServiceCode", L"DoneDate", L"Times",  L"SalePrice", L"DisPrice", L"LastPayAmount",
    L"GetAmount", L"OweAmount",    L"IsFree",      L"AdvUserName", L"DoUserName", L"Remark", L"CSRID", L"Callback",
    L"CustID"};

// x is the left edge of the label; the selector starts 32 further on and is 140 wide. The item
// label at 190 thus has its selector from 222 to 362, clear of the next label at 370. The selector
// arrays in OnInitDialog and OnSize follow this table's order.
struct Filter {
    UINT id;
    const wchar_t* label;
    int x;
};
const Filter kFilters[] = {{CCSRecordListDlg::IDC_CUST, L"客户", 10},
                           {CCSRecordListDlg::IDC_SERVICE, L"项目", 190},
                           {CCSRecordListDlg::IDC_ADVISER, L"顾问", 370},
                           {CCSRecordListDlg::IDC_DOUSER, L"技师", 550}};

// The format must contain exactly one %s, which receives the wide text of value.
CString Fmt(const wchar_t* f, const CString& value)
{
    CString s;
    s.Format(f, value.GetString());
    return s;
}

} // namespace record_list
using namespace record_list;

CCSRecordListDlg::CCSRecordListDlg() : CCustPluginDlg(IDD)
{
    MapCommand(IDC_QUERY, &CCSRecordListDlg::Search);
    MapMessage(CVelToolBar::MSG_COMMAND, &CCSRecordListDlg::OnToolbarCommand);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCSRecordListDlg::OnListCellClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CCSRecordListDlg::OnListDblClick);
}

CCSRecordListDlg::~CCSRecordListDlg() = default;

DialogTemplate CCSRecordListDlg::GetTemplate() const
{
    DialogTemplate t = vel::service::MakeTemplate(
        true, CRect(0, 0, 1000, 600), nullptr,
        {{L"STATIC", L"日期", IDC_LABEL_FIRST + 4, SS_CENTERIMAGE},
         {L"STATIC", L"至", IDC_LABEL_FIRST + 5, SS_CENTERIMAGE},
         {L"BUTTON", L"未回访", IDC_NOCALLBACK, WS_TABSTOP | BS_AUTOCHECKBOX},
         {L"BUTTON", L"有欠款", IDC_OWING, WS_TABSTOP | BS_AUTOCHECKBOX},
         {L"BUTTON", L"查询", IDC_QUERY, WS_TABSTOP | BS_OWNERDRAW}});
    // The four filter labels take offsets 0 to 3, and the two date labels above already use 4 and
    // 5. A fifth filter would collide with them unless those are moved.
    UINT id = IDC_LABEL_FIRST;
    for (const Filter& f : kFilters)
        t.items.push_back({L"STATIC", f.label, id++, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, 0});
    return t;
}

BOOL CCSRecordListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray custs, services, users;
    CVelGetSelData::GetCustList(db, custs);
    CVelGetSelData::GetSerItemList(db, services);
    CVelGetSelData::GetUser(db, users, L" where IsDelete=0 ");
    // Paired by index with kFilters, which supplies the control ids. Adviser and technician share
    // one list of users who are not deleted.
    const std::pair<CVelSelectWnd*, const CStringArray*> selectors[] = {
        {&m_cust, &custs}, {&m_service, &services}, {&m_adviser, &users}, {&m_doUser, &users}};
    for (size_t i = 0; i < std::size(selectors); ++i) {
        selectors[i].first->Create(this, kFilters[i].id, 9, 1);
        selectors[i].first->SetListData(*selectors[i].second);
    }
    vel::service::CreateMonthRange(this, m_from, IDC_FROM, m_to, IDC_TO);
    m_noCallBack.SubclassDlgItem(IDC_NOCALLBACK, this);
    m_owing.SubclassDlgItem(IDC_OWING, this);
    for (CVelCheckBox* c : {&m_noCallBack, &m_owing}) c->SetBackColor(RGB(255, 255, 255));
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_query.SetRedBtn(1);
    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.SetSaveBtn(0);
    m_toolBar.AddItem(101, L"新增护理", L"\\images\\toolbar\\add_red.png", L"新增护理记录", CSize(86, 27), 0, 0, 0);
    m_toolBar.AddItem(102, L"导出列表", L"\\images\\toolbar\\export.png", L"导出客户服务记录列表", CSize(86, 27), 0, 0, 0);
    // Created after the other controls, since OnSize takes the list's handle as the sign that the
    // whole page exists.
    vel::vipcard::CreateCardRowList(m_list, this, IDC_LIST, kColumns, COL_COUNT);
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    // Runs last because it reads the filters and the date range and writes to the list.
    Search();
    return TRUE;
}

void CCSRecordListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Skips sizes that arrive before the controls are built, and the minimized state, which has no
    // useful width to lay out.
    if (!m_list.m_hWnd || nType == SIZE_MINIMIZED) return;
    CVelSelectWnd* selectors[] = {&m_cust, &m_service, &m_adviser, &m_doUser};
    for (size_t i = 0; i < std::size(kFilters); ++i) {
        GetDlgItem(IDC_LABEL_FIRST + static_cast<UINT>(i))->MoveWindow(kFilters[i].x, 10, 30, 25);
        selectors[i]->MoveWindow(kFilters[i].x + 32, 10, 140, 25);
    }
    GetDlgItem(IDC_LABEL_FIRST + 4)->MoveWindow(10, 45, 30, 25);
    m_from.MoveWindow(42, 45, 110, 25);
    GetDlgItem(IDC_LABEL_FIRST + 5)->MoveWindow(158, 45, 20, 25);
    m_to.MoveWindow(180, 45, 110, 25);
    m_noCallBack.MoveWindow(305, 49, 70, 17);
    m_owing.MoveWindow(380, 49, 70, 17);
    m_query.MoveWindow(465, 44, 80, 27);
    m_toolBar.MoveWindow(0, 80, cx, 40);
    // The list starts at 125 and leaves 10 free at the bottom: a height of 600 gives 465. At a
    // height of 100 the result would be -35, so it is held at 0.
    m_list.MoveWindow(0, 125, cx, std::max(0, cy - 125 - 10));
    // Column widths are fractions of the page width and have to be set again on every resize.
    vel::service::SetShares(m_list, kShares, COL_COUNT, cx);
    Invalidate(FALSE);
}

void CCSRecordListDlg::OnPaint() { vel::service::PaintBand(this, 100); }

BOOL CCSRecordListDlg::PreTranslateMessage(MSG* pMsg)
{
    // Esc is swallowed so that it does not reach the dialog's default handling, which would cancel
    // the page.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

int CCSRecordListDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR, INT_PTR)
{
    // The host hands on the function code and, second, the customer.
    if (nCmd == 101) {
        // p2 is a pointer to the customer's text passed as an integer, and null clears the filter.
        // The text alone is enough because Query filters by what the selector shows. This code 101
        // is separate from the toolbar item with the same number.
        m_cust.SetWindowTextW(p2 ? reinterpret_cast<const wchar_t*>(p2) : L"");
        Search();
    }
    return 0;
}

// Reads the controls at the moment of the call. The selectors are passed as text and not as ids,
// so no picked row is needed for a filter to apply.
CppSQLite3Query CCSRecordListDlg::Query()
{
    return m_bll.GetCustServiceRecordList(L"", SelectorText(m_cust), SelectorText(m_service), SelectorText(m_adviser),
                                          SelectorText(m_doUser), PickedDay(m_from), PickedDay(m_to),
                                          m_noCallBack.GetCheck() != 0, m_owing.GetCheck() != 0);
}

// FillRows gets one function that runs the query and one that turns a result row into list cells;
// n is the number shown in the first column.
void CCSRecordListDlg::Search()
{
    CWaitCursorScope wait;
    const int dec = CUtil::GetPriceDecimalDot();
    // Filled on the first row, because the column names can be bound only once a query is open.
    // Later rows reuse it, and with no rows it stays empty.
    std::optional<vel::db::QueryRowCells<F_COUNT>> cells;
    // The received cell adds two fields: a LastPayAmount of 50 and a GetAmount of 30 show as 80.
    vel::service::FillRows(m_list, COL_COUNT, [&] { return Query(); }, [&](CppSQLite3Query& q, CVelListCtrlData& r, int n) {
        if (!cells) cells.emplace(q, kFieldNames);
        auto& v = *cells;
        // Row 0 here is the row inside r, not the position in the list.
        auto set = [&](int col, const CString& text, COLORREF colour = kText) { r.SetItemText(0, col, text, colour, kBack); };
        CString no;
        no.Format(L"%d", n);
        set(COL_NO, no);
        set(COL_CUST, v.Text(F_CUST));
        set(COL_SERVICE, v.Text(F_SERVICE));
        set(COL_CODE, v.Text(F_CODE));
        set(COL_DATE, v.Text(F_DATE));
        set(COL_TIMES, CUtil::GetFormatString(v.Num(F_TIMES), 2));
        set(COL_PRICE, Fmt(L"原：%s", CUtil::GetFormatString(v.Num(F_PRICE), dec)));
        set(COL_DISPRICE, Fmt(L"折：%s", CUtil::GetFormatString(v.Num(F_DISPRICE), dec)));
        set(COL_GOT, Fmt(L"收：%s", CUtil::GetFormatString(v.Num(F_LASTPAY) + v.Num(F_GET), dec)));
        // An amount above 0 is shown in red.
        const double owe = v.Num(F_OWE);
        set(COL_OWE, Fmt(L"欠：%s", CUtil::GetFormatString(owe, dec)), owe > 0 ? kOwed : kText);
        set(COL_FREE, v.Text(F_FREE));
        set(COL_ADVISER, v.Text(F_ADVISER));
        set(COL_DOUSER, v.Text(F_DOUSER));
        set(COL_REMARK, v.Text(F_REMARK));
        // An empty callback id means that none exists yet, so the link offers to add one instead
        // of viewing it. CallBack makes the same distinction from the stored id.
        const CString callback = v.Text(F_CALLBACK);
        r.SetLinkItemText(0, COL_CALLBACK, callback.IsEmpty() ? L"添加" : L"查看", 0, kText, kBack);
        r.SetLinkItemText(0, COL_DETAIL, L"详细", 0, kText, kBack);
        r.SetLinkItemText(0, COL_RECEIVE, L"收款", 0, kText, kBack);
        r.SetLinkItemText(0, COL_DELETE, L"删除", 0, kText, kBack);
        set(COL_ID, v.Text(F_ID));
        set(COL_CALLID, callback);
        set(COL_CUSTID, v.Text(F_CUSTID));
        // Kept as a bare number, such as 12.50, because Receive parses it back; the visible cell
        // starts with a label and would not convert.
        CString isOwe;
        isOwe.Format(L"%0.2lf", owe);
        set(COL_ISOWE, isOwe);
        // Each span joins a column with the one after it, so the two halves of a pair must stay
        // adjacent in the COL_ order.
        for (int first : {COL_SERVICE, COL_DATE, COL_PRICE, COL_GOT, COL_ADVISER}) r.SetColSpan(0, first, first + 1);
    });
}

// Runs the query anew, so the sheet follows the filters as they stand now, even if they changed
// since the last search.
void CCSRecordListDlg::Export()
{
    CppSQLite3Query q = Query();
    if (q.numFields() == 0 || q.eof()) {
        Notice(this, L"没有需要导出的数据，请重新选择查询条件！");
        return;
    }
    // The three lists are matched by position and have 13 entries each: heading, field name and
    // format code. A column must be added or removed in all three at the same place.
    CUtil::WriteExcel(L"客户护理记录", q, L"客户名称,项目代码,项目名称,护理日期,顾问,技师,工时,原价,折后价,付款,欠款,免单,备注",
                      L"CustName,ServiceCode,ServiceName,DoneDate,AdvUserName,DoUserName,Times,SalePrice,DisPrice,"
                      L"GetAmount,OweAmount,IsFree,Remark",
                      L"-1,-1,-1,-1,-1,-1,2,8,8,8,8,-1,-1");
}

// True means that the caller must stop; the user has already been told why.
bool CCSRecordListDlg::OfSaleBill(const CString& id)
{
    if (!m_bll.IsServiceRecordOfSaleBill(id)) return false;
    Notice(this, L"请修改关联销售单！");
    return true;
}

void CCSRecordListDlg::OpenRecord(const CString& id)
{
    if (OfSaleBill(id)) return;
    // No customer is passed because the form takes it from the record.
    CCSRecordEditDlg dlg(id, L"", this);
    dlg.DoModal();
    // Reloads however the form was closed.
    Search();
}

// An existing callback is opened by its own id. Otherwise the new one is given the customer and
// the record it belongs to.
void CCSRecordListDlg::CallBack(int row)
{
    const CString callID = m_list.Cell(row, COL_CALLID);
    CCallBackEditDlg dlg(this);
    if (!callID.IsEmpty()) dlg.m_strCallBackID = callID;
    else {
        dlg.m_strCustID = m_list.Cell(row, COL_CUSTID);
        dlg.m_strRecordID = m_list.Cell(row, COL_ID);
    }
    dlg.DoModal();
    if (dlg.m_nSaved == 1) Search();
}

void CCSRecordListDlg::Receive(int row)
{
    const CString id = m_list.Cell(row, COL_ID);
    if (OfSaleBill(id)) return;
    // Any text in this cell marks the service as free, so there is nothing to collect.
    if (!m_list.Cell(row, COL_FREE).IsEmpty()) {
        Notice(this, L"本次服务为免单，不用收款！");
        return;
    }
    CString owe = m_list.Cell(row, COL_ISOWE);
    if (owe.IsEmpty()) owe = L"0";
    // The cell was rounded to two decimals, so a remainder of 0.004 reads as 0.00 and counts as
    // paid.
    if (std::wcstod(owe.GetString(), nullptr) <= 0) {
        Notice(this, L"该单没有欠款，不用收款！");
        return;
    }
    CVelRecDlg dlg(this);
    dlg.m_nBillKind = 3;
    dlg.SetBillInfo(m_list.Cell(row, COL_CUST), id, owe, m_list.Cell(row, COL_DISPRICE));
    dlg.DoModal();
    Search();
}

// Privilege, confirmation and the sale bill test all come before the transaction, so a refusal at
// any of them changes nothing.
void CCSRecordListDlg::Delete(const CString& id)
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"010123")) {
        Notice(this, L"您没有权限，请联系管理员！");
        return;
    }
    if (ShowMessageBox(L"您确认要删除该条护理记录吗？", 32, 1, this) != 1) return;
    if (OfSaleBill(id)) return;
    // A result of 0 from DeleteServiceRecord counts as failure and makes the transaction function
    // return false.
    if (!InTransaction([&] { return m_bll.DeleteServiceRecord(id) != 0; })) {
        Notice(this, L"护理记录删除失败！");
        return;
    }
    // Both steps run only after a successful deletion. The id is the click handler's own copy, so
    // it stays valid while Search replaces the rows.
    Search();
    CVelDataCommon::MakeDelSerRecordFile(id, 1, L"");
}

LRESULT CCSRecordListDlg::OnToolbarCommand(WPARAM wParam, LPARAM)
{
    // The numbers are the item ids given to the toolbar in OnInitDialog.
    if (wParam == 101) {
        CCSRecordEditDlg dlg(L"", L"", this);
        dlg.DoModal();
        // Tests the flag and not the dialog's result, because a user may save with save and new
        // and then close the form with cancel.
        if (dlg.m_nSaved == 1) Search();
    } else if (wParam == 102) {
        Export();
    }
    return 0;
}

// wParam is the row and lParam the column. A row without a record id is ignored, and so are clicks
// outside the four link columns.
LRESULT CCSRecordListDlg::OnListCellClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    CString id = m_list.Cell(row, COL_ID);
    id.Trim();
    if (id.IsEmpty()) return 0;
    switch (col) {
    case COL_DETAIL: OpenRecord(id); break;
    case COL_CALLBACK: CallBack(row); break;
    case COL_RECEIVE: Receive(row); break;
    case COL_DELETE: Delete(id); break;
    default: break;
    }
    return 0;
}

// Opens the record from any column, by the same path as the detail link.
LRESULT CCSRecordListDlg::OnListDblClick(WPARAM wParam, LPARAM)
{
    CString id = m_list.Cell(static_cast<int>(wParam), COL_ID);
    id.Trim();
    if (!id.IsEmpty()) OpenRecord(id);
    return 0;
}
