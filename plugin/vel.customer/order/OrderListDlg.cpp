/*
 * Fills a page with the sale orders that match its filters and acts on the ones the user ticks. A
 * query result goes row by row into m_lines, and the list control keeps just a pointer to it,
 * making display rows on demand and reading texts and ticks from there. Clicks, toolbar commands
 * and timers arrive through the handlers mapped in the constructor; closing and deleting end in a
 * fresh LoadOrderList. The kept rows may be reset only after the list has been detached from them
 * with ShowRows(nullptr).
 */
#include "OrderListDlg.h"

#include "BillListPaint.h"
#include "DBAdapter.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <string>
#include <vector>

namespace {


// The position in this table is the column number that the COL_ constants and the totals row use,
// so inserting or moving an entry shifts them all. The two numbers are width shares for the two
// views, and each set adds up to 1.00. Columns with share 0 still carry data: the order ID, row
// key and file key are read from them through Cell.
const vel::billlist::Column kOrderListColumns[COrderListDlg::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER, 0.05, 0.05}, {L"选择", LVCFMT_LEFT, 0.05, 0.05},     {L"单据日期", LVCFMT_LEFT, 0.14, 0.14},
    {L"单据编号", LVCFMT_LEFT, 0, 0},     {L"客户名称", LVCFMT_LEFT, 0.14, 0.14},   {L"货品名称", LVCFMT_LEFT, 0.14, 0},
    {L"货品属性", LVCFMT_LEFT, 0, 0},     {L"订单数量", LVCFMT_RIGHT, 0.09, 0.09},  {L"发货数量", LVCFMT_RIGHT, 0.09, 0.10},
    {L"价格", LVCFMT_RIGHT, 0, 0},        {L"金额", LVCFMT_RIGHT, 0.08, 0.10},      {L"定金", LVCFMT_RIGHT, 0, 0.10},
    {L"单位", LVCFMT_LEFT, 0, 0},         {L"营业员", LVCFMT_LEFT, 0, 0},           {L"备注", LVCFMT_LEFT, 0.11, 0.13},
    {L"交期", LVCFMT_LEFT, 0.11, 0.10},   {L"交期", LVCFMT_LEFT, 0, 0},             {L"OrderID", LVCFMT_LEFT, 0, 0},
    {L"OrderItemID", LVCFMT_LEFT, 0, 0},  {L"ProdID", LVCFMT_LEFT, 0, 0},           {L"ProdItemID", LVCFMT_LEFT, 0, 0},
    {L"_ProdSKU", LVCFMT_LEFT, 0, 0},     {L"", LVCFMT_LEFT, 0, 0},                 {L"", LVCFMT_LEFT, 0, 0},
    {L"", LVCFMT_LEFT, 0, 0},             {L"AuditStatus", LVCFMT_LEFT, 0, 0},      {L"RowID", LVCFMT_LEFT, 0, 0},
    {L"FileKey", LVCFMT_LEFT, 0, 0},
};

// Trims the selector's text so that stray blanks do not become part of the filter passed to the
// query.
CString OrderWindowText(CVelSelectWnd& w)
{
    CString s = vel::billlist::SelectorText(w);
    s.Trim();
    return s;
}

// Whether anything of the order went out: a shipped count, or a sale bill
// line that points at one of its lines. A check that cannot be made says
// yes, so that the order is kept.
bool OrderShippedAny(const CString& orderID)
{
    try {
        // Text that does not start with a number becomes 0 here rather than raising an error; the
        // check then runs for order 0.
        const int id = static_cast<int>(std::wcstol(orderID.GetString(), nullptr, 10));
        // Adds three counts, so a single hit is enough: a shipped header and two shipped lines
        // with no sale line give 1+2+0=3. The 1e-9 margin keeps rounding residue in RecCount from
        // passing as a shipment, and abs lets negative counts count too. Empty row keys are left
        // out on both sides, otherwise unkeyed sale lines would match unkeyed order lines.
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
            L"SELECT (SELECT COUNT(*) FROM T_SaleOrderMain WHERE OrderID=?1 AND abs(IFNULL(RecCount,0))>1e-9)"
            L"+(SELECT COUNT(*) FROM T_SaleOrderItem WHERE OrderID=?1 AND abs(IFNULL(RecCount,0))>1e-9)"
            L"+(SELECT COUNT(*) FROM T_SaleList WHERE IFNULL(RowID,'')<>'' AND RowID IN (SELECT RowID FROM "
            L"T_SaleOrderItem WHERE OrderID=?1 AND IFNULL(RowID,'')<>''))",
            {id});
        // A missing result row is treated like a failed check: the order counts as shipped.
        const bool shipped = q.eof() || q.getIntField(0, 1) > 0;
        q.finalize();
        return shipped;
    } catch (CppSQLite3Exception&) {
        return true;
    }
}

} // namespace

COrderListDlg::COrderListDlg() : CBillListPage(IDD)
{
    MapCommand(IDC_QUERY, &COrderListDlg::OnQuery);
    MapCommand(IDC_DETAIL, &COrderListDlg::OnShowDetail);
    MapCommand(IDC_CLOSED, &COrderListDlg::OnShowClosed);
    MapCommand(IDC_ALL, &COrderListDlg::OnSelectAll);
    MapMessage(CVelToolBar::MSG_COMMAND, &COrderListDlg::OnToolBar);
    MapMessage(CVelSelectWnd::MSG_PICK, &COrderListDlg::OnSelOK);
    // Both click messages share one handler, so a click is treated alike whichever of the two the
    // list sends.
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &COrderListDlg::OnListClick);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &COrderListDlg::OnListClick);
}

COrderListDlg::~COrderListDlg() = default;

// Builds the part of the page that comes from a dialog template. The label numbers have no named
// constants and are looked up again in OnSize, so both places must change together. The three
// check boxes must exist here because OnInitDialog subclasses them by ID.
DialogTemplate COrderListDlg::GetTemplate() const
{
    using namespace vel::billlist;
    DialogTemplate t = PageFrame();
    AddLabels(t, {{2093, L"客户"}, {2083, L"货品"}, {2063, L"日期"}, {2087, L"至"}});
    AddKeywordAndQuery(t, IDC_KEY, IDC_QUERY);
    AddCheck(t, IDC_DETAIL, L"展开明细", 80);
    AddCheck(t, IDC_CLOSED, L"显示已关闭订单", 120);
    AddCheck(t, IDC_ALL, L"全选", 40);
    return t;
}

// Creates the remaining controls, restores the saved view and then lays the page out. The order
// matters: the boxes must be bound before their state is set, and the list must exist before
// OnSize places it and shares out its columns.
BOOL COrderListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    m_cust.Create(this, IDC_CUST, 0, 1);
    m_cust.SetListSize(200, 200);
    CStringArray rows;
    CVelGetSelData::GetCustList(db, rows);
    m_cust.SetListData(rows);
    m_prod.Create(this, IDC_PROD, 1, 1);
    m_prod.SetListSize(500, 200);
    // Shared with the cache, not copied: 100,000 products as separate texts
    // held the window's memory long after it opened.
    m_prod.SetListData(CVelGetSelData::GetProdRows(db));

    CreateFilterParts(IDC_KEY, L"请输入单据号或备注或说明", IDC_QUERY, IDC_START, IDC_END, 7, 98);
    CreateToolBar(IDC_TOOLBAR);
    // The same right that unmasks prices in LoadOrderList decides whether these three buttons
    // exist. The buttons below are added for every user.
    if (CDBAdapter::GetInstance()->CheckPrivilege(L"9904")) {
        m_toolBar.AddItem(101, L"新建订单", L"\\images\\toolbar\\add_red.png", L"新建订单", CSize(80, 27), 1, 0, 1);
        m_toolBar.AddItem(102, L"转销售单", L"\\images\\toolbar\\export.png", L"根据订单内容转为销售单出库", CSize(80, 27),
                          0, 0, 1);
        m_toolBar.AddItem(103, L"关闭订单", L"\\images\\toolbar\\bal.png", L"订单完成处理后关闭", CSize(80, 27), 0, 0, 1);
    }
    m_toolBar.AddItem(105, L"删除订单", L"\\images\\toolbar\\delete.png", L"删除订单", CSize(80, 27), 0, 0, 1);
    m_toolBar.AddItem(107, L"快速发货", L"\\images\\toolbar\\export.png", L"发货并打印发货清单", CSize(80, 27), 0, 0, 1);
    m_toolBar.AddItem(200, L"打印发货单", L"\\images\\toolbar\\print.png", L"打印发货单", CSize(150, 27), 0, 1, 1);
    m_toolBar.AddItem(201, L"预览", L"", L"预览", CSize(66, 27), 0, 0, 1);


    m_detail.SubclassDlgItem(IDC_DETAIL, this);
    m_closed.SubclassDlgItem(IDC_CLOSED, this);
    m_all.SubclassDlgItem(IDC_ALL, this);
    // Both view boxes are set before the load timer starts, so the first fill already uses the
    // stored choice. Anything but "1", including a missing entry, leaves the box clear.
    m_detail.SetCheck(CUtil::GetVelClientINIVal(L"BILLSETTING", L"SaleORDERLIST", L"0") == L"1" ? 1 : 0);
    m_closed.SetCheck(CUtil::GetVelClientINIVal(L"BILLSETTING", L"SaleORDERHIDE", L"0") == L"1" ? 1 : 0);
    for (CVelCheckBox* c : {&m_detail, &m_closed, &m_all}) c->SetBackColor(RGB(248, 249, 254));

    vel::billlist::CreateList(m_list, this, IDC_LIST, kOrderListColumns, true);
    CRect rc;
    GetClientRect(&rc);
    // Sizes that arrived before the toolbar existed were ignored by OnSize, so the layout is run
    // once by hand now that the controls are there.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    // The orders are not read here; the timer lets the dialog finish opening first.
    SetTimer(TIMER_LOAD, 100, nullptr);
    return TRUE;
}

int COrderListDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR)
{
    // This 105 is a command from the host, unrelated to toolbar button 105, which deletes orders.
    // Customers are read again before the list so that the selector and the rows agree.
    if (nCmd == 105) {
        CStringArray rows;
        CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, rows);
        m_cust.SetListData(rows);
        LoadOrderList();
    }
    return 0;
}

// Reads the filters, replaces the kept rows and rewrites the totals. Without the view right the
// list is emptied instead, so no earlier rows stay visible.
void COrderListDlg::LoadOrderList()
{
    // Every fill, not only the query button, needs the view right.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"011801")) {
        m_list.DeleteAllItems();
        return;
    }
    CWaitCursorScope wait;
    vel::billlist::FillClock clock;
    // The filters are captured once, before any row is read. The last one is inverted: a ticked
    // "show closed" box passes "0" for hide, a clear one "1".
    const CString cust = OrderWindowText(m_cust), prod = OrderWindowText(m_prod), key = m_key.GetWindowStr(),
                  start = vel::billlist::PickerDate(m_start), end = vel::billlist::PickerDate(m_end),
                  hide = m_closed.GetCheck() ? L"0" : L"1";
    COrderListRows::Style style;
    style.detail = DetailMode();
    style.prices = CDBAdapter::GetInstance()->CheckPrivilege(L"9904") != FALSE;
    style.countDot = CUtil::GetCountDecimalDot();
    style.priceDot = CUtil::GetPriceDecimalDot();
    // The rows shown go first: the new ones take their memory.
    m_list.ShowRows(nullptr);
    // Safe to reset only because the list was detached just above; its row source holds a raw
    // pointer to this object.
    m_lines.Reset(style);
    // Marks the moment the first row arrives, which separates query time from reading time. When
    // no row comes, the mark is set after the call instead, so the clock gets it exactly once.
    bool first = true;
    const bool read = CCustomerBLL::ReadSaleOrderList(style.detail, start, end, cust, prod, key, hide,
                                                      [&](const CSaleOrderListRow& row) {
                                                          if (first) clock.Queried();
                                                          first = false;
                                                          m_lines.Add(row);
                                                      });
    if (first) clock.Queried();
    clock.Read();
    // A failed read does not stop the fill: the rows received before the failure are still shown
    // and summed, and the message follows at the end.
    if (!read) CSuperLog::WriteLog(L"销售订单列表查询失败", 1, true);
    m_list.ShowRows(&m_lines);
    clock.Handed();
    const COrderListRows::Totals& totals = m_lines.Sums();
    // Without the right to see prices the money totals are masked.
    auto money = [&](double v) { return style.prices ? CUtil::GetFormatString(v, 2) : CString(L"*"); };
    // The keys are column numbers: ordered and shipped counts in 7 and 8, amount and deposit in 10
    // and 11. They must match the table at the top.
    vel::billlist::WriteTotalsRow(m_list, {{7, CUtil::GetFormatString(totals.ordered, style.countDot)},
                                           {8, CUtil::GetFormatString(totals.received, style.countDot)},
                                           {10, money(totals.amount)},
                                           {11, money(totals.deposit)}});
    m_list.Invalidate(FALSE);
    if (!read) Tip(L"查询出现错误！");
    m_times = clock.Times();
}

LRESULT COrderListDlg::OnSelOK(WPARAM, LPARAM)
{
    // A pick only changes the selector's text; the list waits for a query.
    return 1;
}

LRESULT COrderListDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    // Clicks that hit no row are dropped here, before any cell is looked up.
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    // The number is drawn under the date in one cell, which the list reports
    // as the date's column. It is a link: it opens the order, whose editor
    // shows the extension fields too.
    if (col == COL_CODE || (col == COL_CODE - 1 && m_list.InLowerHalf(row, col))) {
        OpenOrder(row);
    } else if (col == COL_CHECK && DetailMode()) {
        // The first line of an order ticks the whole order.
        vel::billlist::TickBillLines(m_list, row, COL_CHECK, COL_CODE);
    }
    return 0;
}

int COrderListDlg::OpenRow(int nRow)
{
    OpenOrder(nRow);
    return 0;
}

// Asks the host to open the order editor with this order's ID as the last argument. Rows without
// an ID do nothing.
void COrderListDlg::OpenOrder(int nRow)
{
    const CString orderID = m_list.Cell(nRow, COL_ID);
    if (!orderID.IsEmpty()) HostCommand(101, Arg(CString(L"FKHDD01")), 0, 0, Arg(orderID));
}

// Dispatches the button numbers given in OnInitDialog. The close and delete rights are checked at
// the click, since the delete button is there whatever the user's rights.
LRESULT COrderListDlg::OnToolBar(WPARAM wParam, LPARAM)
{
    switch (static_cast<int>(wParam)) {
    case 101: HostCommand(100, Arg(CString(L"FKHDD01"))); break;
    case 102: OrdersToSaleBill(); break;
    case 103:
        if (Allowed(L"011804")) CloseOrders();
        break;
    case 105:
        if (Allowed(L"011803")) DeleteOrders();
        break;
    case 107: QuickShip(); break;
    case 200:
    case 201: {
        CString orderID, code;
        // The null closed message lets closed orders through: they may still be printed, while
        // drafts may not. Print and preview share this path, and the command number passed on
        // tells them apart.
        if (!FirstTickedOrder(orderID, code, L"您选择的订单有草案状态的，需要先提交为发货状态才能进行打印发货单！", nullptr))
            break;
        PrintDeliveryNote(CVelDataCommon::GetTableFieldStr(L"BillCode", L"T_SaleOrderMain", L"ClientBillCode", code),
                          static_cast<int>(wParam));
        break;
    }
    default: break;
    }
    return 0;
}

// Walks the rows from the top and stops at the first ticked one that decides the matter. With a
// good order ticked in row 2 and a draft in row 5, row 2 is returned and the draft is never looked
// at; the other way round, the draft message ends the search. Both output texts are left untouched
// on false.
bool COrderListDlg::FirstTickedOrder(CString& orderID, CString& code, const wchar_t* draftMessage,
                                     const wchar_t* closedMessage)
{
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (!Ticked(row)) continue;
        const CString status = m_list.Cell(row, COL_STATUS);
        if (status == L"草案") {
            Tip(draftMessage);
            return false;
        }
        if (closedMessage && status == L"已关闭") {
            Tip(closedMessage);
            return false;
        }
        const CString id = m_list.Cell(row, COL_ID);
        // Ticked rows whose ID is blank or not a positive number are passed over, not reported.
        if (!id.IsEmpty() && std::wcstol(id, nullptr, 10) > 0) {
            orderID = id;
            code = m_list.Cell(row, COL_CODE);
            return true;
        }
    }
    Tip(L"您选择的需要发货的订单！");
    return false;
}

// Gives the shared closing routine the columns to read and the work for one order. The packet is
// made only once the status change has returned 1, and both must succeed for the order to count as
// closed.
void COrderListDlg::CloseOrders()
{
    vel::billlist::CloseTickedOrders(
        m_list, this, {COL_CHECK, COL_ID, COL_CODE, COL_STATUS},
        [this](int row, const CString& orderID) {
            // The closed-order packet names the order by its file key, as the
            // other machines know it; it goes out with the commit.
            return m_bll.SetSaleOrderListStatus(orderID) == 1 &&
                   CVelDataCommon::MakeSaleOrderClosedFile(m_list.Cell(row, COL_FILEKEY), CString()) == 1;
        },
        [this] { LoadOrderList(); });
}

// Collects the ticked rows whose order can still be found in the database, then hands them to the
// shared deletion routine with the shipped check and the work for one order.
void COrderListDlg::DeleteOrders()
{
    std::vector<int> ticked;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (!Ticked(row)) continue;
        CString orderID = m_list.Cell(row, COL_ID);
        orderID.Trim();
        CppSQLite3Query q = m_bll.GetSaleOrderByIDQ(orderID);
        // The list may be older than the database, so an order that is already gone is left out
        // here.
        if (q.numFields() > 0 && !q.eof()) ticked.push_back(row);
    }
    // An order that shipped anything is kept: its sale bills point at its
    // lines, and its deposit went towards them. The order with its lines,
    // extensions and deposit, its log row and its delete packet stand or
    // fall together.
    vel::billlist::DeleteTickedOrders(
        m_list, this, ticked, {COL_CHECK, COL_ID, COL_CODE, COL_STATUS},
        L"您确认要删除选中的订单吗？（这些订单已经完成关闭，不再处理了）", L"（已经发货，不能删除）", OrderShippedAny,
        [this](int row, const CString& orderID) {
            CString log;
            log.Format(L"删除订单[%s],订购数量[%s],发货数量[%s]", m_list.Cell(row, COL_CODE).GetString(),
                       m_list.Cell(row, COL_ORDERCOUNT).GetString(), m_list.Cell(row, COL_RECCOUNT).GetString());
            // The file key must be read before the deletion, because the packet needs it and the
            // order's record is gone afterwards.
            const CString fileKey =
                CVelDataCommon::GetTableFieldStr(L"FileKey", L"T_SaleOrderMain", L"OrderID", orderID);
            // The steps run left to right and stop at the first failure, so no log row or packet
            // is made for an order that was not deleted.
            return m_bll.DeleteSaleOrderBill(orderID) &&
                   CDBAdapter::GetInstance()->WriteOperateLog(L"客户", L"销售订单列表", L"删除", log) &&
                   CVelDataCommon::MakeSALEORDERBILL(fileKey, CString()) == 1;
        },
        [this] { LoadOrderList(); });
}

void COrderListDlg::OnQuery()
{
    if (Allowed(L"011801")) LoadOrderList();
}

void COrderListDlg::OnShowDetail()
{
    SwitchView(L"SaleORDERLIST");
}

void COrderListDlg::OnShowClosed()
{
    // Stores the box under the name OnInitDialog reads, where "1" means closed orders are shown
    // despite the HIDE in the name. A new query has to follow, because closed orders are filtered
    // out while reading and are not among the kept rows.
    vel::billlist::SaveViewSetting(L"SaleORDERHIDE", m_closed);
    LoadOrderList();
}

void COrderListDlg::OnSelectAll()
{
    m_list.TickAll(m_all.GetCheck() ? 1 : 0);
    m_list.Invalidate(FALSE);
}

void COrderListDlg::OnPageTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_FOCUS) m_cust.SetEditFocus();
}

BOOL COrderListDlg::PreTranslateMessage(MSG* pMsg)
{
    // A negative result means the key was not taken and goes on to the dialog; otherwise the
    // result itself is the answer. The pairs say where each control leads: start date to end date,
    // end date and customer to the query button, and the query button to a fill. That last step
    // skips OnQuery, which works because LoadOrderList checks the view right itself.
    const int taken = vel::billlist::FilterKeys(pMsg, {&m_cust, &m_prod},
                                                {{&m_start, [this] { m_end.SetFocus(); }},
                                                 {&m_cust, [this] { m_query.SetFocus(); }},
                                                 {&m_end, [this] { m_query.SetFocus(); }},
                                                 {&m_query, [this] { LoadOrderList(); }}});
    if (taken >= 0) return taken;
    return CDialog::PreTranslateMessage(pMsg);
}

void COrderListDlg::SetColumnWidths()
{
    if (!m_list.m_hWnd) return;
    CRect rc;
    m_list.GetClientRect(&rc);
    const bool detail = DetailMode(), audit = CUtil::GetMemoryValue(L"PurOrderAudit") == L"1";
    vel::billlist::SetColumnShares(m_list, kOrderListColumns, rc.Width() - 16, detail, [&](int col, double share) {
        // With order auditing on, the one-row-per-order view narrows the remark to 0.11 and gives
        // column 16, which has share 0 in the table, a width of 0.10 so that the status can be
        // seen.
        if (!detail && audit && col == 14) return 0.11;
        if (!detail && audit && col == 16) return 0.10;
        return share;
    });
}

void COrderListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Sizes can arrive before the controls are created, and moving them then would fail. A
    // minimized window keeps its last layout.
    if (!m_toolBar.m_hWnd || nType == SIZE_MINIMIZED) return;
    // The two selectors and the keyword box stretch with the window; the rest is fixed. For
    // cx=1020, w is 200: customer gets 175, product 160 and keyword 200 pixels, and the query
    // button starts at 862. In narrow windows w-25 or w-40 can go negative, hence the std::max
    // calls.
    const int w = (cx - 20) / 5;
    int x = 10;
    GetDlgItem(2093)->MoveWindow(x, 24, 36, 16);
    x += 36;
    m_cust.MoveWindow(x, 22, std::max(0, w - 25), 23);
    x += w - 20;
    GetDlgItem(2083)->MoveWindow(x, 24, 30, 16);
    x += 30;
    m_prod.MoveWindow(x, 22, std::max(0, w - 40), 23);
    x += w - 40;
    m_key.MoveWindow(x, 22, std::max(0, w), 23);
    x += w + 5;
    GetDlgItem(2063)->MoveWindow(x, 24, 25, 16);
    x += 25;
    m_start.MoveWindow(x, 22, 98, 23);
    x += 98;
    GetDlgItem(2087)->MoveWindow(x, 24, 15, 16);
    x += 15;
    m_end.MoveWindow(x, 22, 98, 23);
    x += 103;
    m_query.MoveWindow(x, 21, 70, 25);
    m_all.MoveWindow(20, 71, 0, 16);
    m_toolBar.MoveWindow(20, 59, 600, 40);
    m_detail.MoveWindow(620, 71, 80, 16);
    m_closed.MoveWindow(700, 71, 120, 16);
    // The list stands 2 pixels out on each side, which hides its side borders and matches the 2
    // given to PaintListBands. Below it 30 pixels stay free: with cy=600 it is 466 high and ends
    // at 570.
    m_list.MoveWindow(-2, 104, cx + 4, std::max(0, cy - 104 - 30));
    SetColumnWidths();
    Invalidate(FALSE);
}

void COrderListDlg::OnPaint()
{
    // Must be constructed even if nothing were drawn: it validates the window, and without it
    // Windows would keep sending paint messages.
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    // The strip reaches under the list's borders, which stand 2 pixels out.
    vel::billlist::PaintListBands(paint, rc, {RGB(226, 234, 248), 2});
}

void COrderListCtrl::ShowRows(COrderListRows* lines)
{
    // The pointer is cleared before the items are deleted, so anything the control asks while
    // emptying itself does not reach the old rows. An empty set gets no row source, yet m_lines
    // still points to it.
    m_lines = nullptr;
    DeleteAllItems();
    m_lines = lines;
    if (lines && lines->Count() > 0) SetRowSource(lines->Count(), [lines](int row) { return lines->MakeRow(row); });
}

void COrderListCtrl::TickAll(int state)
{
    if (!m_lines) {
        SetCheckbox(-1, COrderListDlg::COL_CHECK, state);
        return;
    }
    m_lines->TickAll(state);
    // Rows already made still carry the old tick, so they have to be made again.
    RemakeRows();
}

int COrderListCtrl::CheckState(int row, int col)
{
    if (m_lines && col == COrderListDlg::COL_CHECK) return m_lines->Tick(row);
    return CVelListCtrlNew::CheckState(row, col);
}

bool COrderListCtrl::SetCheckState(int row, int col, int state)
{
    // The kept row is changed first because CheckState answers from it; the base call then brings
    // the control's own state into line.
    if (m_lines && col == COrderListDlg::COL_CHECK) m_lines->SetTick(row, state);
    return CVelListCtrlNew::SetCheckState(row, col, state);
}

void COrderListCtrl::SortRows(int col, int direction)
{
    if (!m_lines) {
        CVelListCtrlNew::SortRows(col, direction);
        return;
    }
    // The complete order is worked out from the kept texts before any row moves. Moving the kept
    // rows themselves keeps list row n equal to kept row n, which Cell, the ticks and OpenOrder
    // rely on.
    m_lines->Reorder(SortOrder(RowCount(), [this, col](int row) { return m_lines->Text(row, col); }, direction));
    RemakeRows();
}
