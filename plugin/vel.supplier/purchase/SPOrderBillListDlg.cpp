/*
 * Lists purchase orders, one row per order or one per order line, and lets the user open, receive,
 * close and delete them. LoadOrderList runs the query of the current view, ReadOrderRows turns it
 * into list rows and sums, and the sums go into the list's totals row. The toolbar actions work on
 * ticked rows and take ids, status and quantities from their cells, hidden ones included, so the
 * cell numbers are a contract between loading and acting. Receiving stores nothing here: it
 * gathers the open quantities as bill lines and passes them to the host as text. Closing and
 * deleting are given a reload as their last step.
 */
#include "SPOrderBillListDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PurBillLine.h"
#include "PurListCommon.h"
#include "QueryRowCells.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelListCtrlData.h"

#include <chrono>
#include <cmath>
#include <cwchar>
#include <vector>

using namespace vel::purlist;

namespace {

// Whether anything of the purchase order came in: a received count, or a
// purchase bill line that points at the order or one of its lines. A check
// that cannot be made says yes, so that the order is kept.
bool PurOrderReceivedAny(const CString& purID)
{
    try {
        // The id is bound as a number; text that is no number becomes 0.
        const int id = static_cast<int>(std::wcstol(purID.GetString(), nullptr, 10));
        // Adds three counts: the order itself with a received count, its lines with one, and
        // purchase bill lines that point at the order or at one of its lines. The one bound id
        // serves the four places of ?1. The limit of 1e-9 passes over rounding remains, and abs
        // lets negative counts weigh too. Rows with an empty RowID are left out, or bill lines and
        // order lines without one would match each other.
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
            L"SELECT (SELECT COUNT(*) FROM T_PurOrderMain WHERE PurID=?1 AND abs(IFNULL(RecCount,0))>1e-9)"
            L"+(SELECT COUNT(*) FROM T_PurOrderItem WHERE PurID=?1 AND abs(IFNULL(RecCount,0))>1e-9)"
            L"+(SELECT COUNT(*) FROM T_PurchaseList WHERE PurOrderID=?1 OR (IFNULL(RowID,'')<>'' AND RowID IN "
            L"(SELECT RowID FROM T_PurOrderItem WHERE PurID=?1 AND IFNULL(RowID,'')<>'')))",
            {id});
        // The 1 is the value taken for a NULL result, so a missing answer counts as received, like
        // a result without rows. Counts of 0, 0 and 2 give 2, and the order is kept.
        const bool received = q.eof() || q.getIntField(0, 1) > 0;
        q.finalize();
        return received;
    } catch (CppSQLite3Exception&) {
        return true;
    }
}

// As on the bill page, the first share is for the line view and the second for the order view. The
// many columns without a share carry keys and figures for the actions; what they hold is settled
// by the cell numbers in ReadOrderRows, not by these captions.
const vel::billlist::Column kOrderColumns[CSPOrderBillListDlg::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER, 0.05, 0.05}, {L"选择", LVCFMT_LEFT, 0.05, 0.05},     {L"单据日期", LVCFMT_LEFT, 0.14, 0.14},
    {L"单据编号", LVCFMT_LEFT, 0, 0},     {L"供应商名称", LVCFMT_LEFT, 0.14, 0.15}, {L"货品名称", LVCFMT_LEFT, 0.14, 0},
    {L"货品属性", LVCFMT_LEFT, 0, 0},     {L"订单数量", LVCFMT_RIGHT, 0.09, 0.09},  {L"签收数量", LVCFMT_RIGHT, 0.09, 0.1},
    {L"价格", LVCFMT_RIGHT, 0, 0},        {L"金额", LVCFMT_RIGHT, 0.08, 0.1},       {L"定金", LVCFMT_RIGHT, 0, 0.1},
    {L"单位", LVCFMT_LEFT, 0, 0},         {L"营业员", LVCFMT_LEFT, 0, 0},           {L"备注", LVCFMT_LEFT, 0.11, 0.11},
    {L"交期", LVCFMT_LEFT, 0.11, 0.11},   {L"交期", LVCFMT_LEFT, 0, 0},             {L"OrderID", LVCFMT_LEFT, 0, 0},
    {L"OrderItemID", LVCFMT_LEFT, 0, 0},  {L"OrderStatus", LVCFMT_LEFT, 0, 0},      {L"ProdID", LVCFMT_LEFT, 0, 0},
    {L"ProdItemID", LVCFMT_LEFT, 0, 0},   {L"_ProdSKU", LVCFMT_LEFT, 0, 0},         {L"", LVCFMT_LEFT, 0, 0},
    {L"", LVCFMT_LEFT, 0, 0},             {L"", LVCFMT_LEFT, 0, 0},                 {L"AuditStatus", LVCFMT_LEFT, 0, 0},
    {L"RowID", LVCFMT_LEFT, 0, 0},        {L"FileKey", LVCFMT_LEFT, 0, 0},          {L"MainClientBillCode", LVCFMT_LEFT, 0, 0},
};

enum OrderField {
    // Numbers and kOrderFieldNames run in parallel, so a new field needs its name at the same
    // index.
    OF_DATE, OF_CODE, OF_SUPP, OF_ORDERCOUNT, OF_RECCOUNT, OF_BILLAMOUNT, OF_GETAMOUNT, OF_USER, OF_REMARK, OF_TEXT11,
    OF_STATUS, OF_ID, OF_AUDIT, OF_BILLCODE, OF_PRODNAME, OF_SKUVAL, OF_PRODCODE, OF_UNIT, OF_DISPRICE, OF_PRODAMOUNT,
    OF_ITEMREMARK, OF_ITEMID, OF_PRODID, OF_ITEMPRODID, OF_ROWID, OF_FIELDS
};
const wchar_t* const kOrderFieldNames[OF_FIELDS] = {
    L"BillDate",  L"ClientBillCode", L"CompanyName", L"OrderCount",   L"RecCount",     L"BillAmount", L"GetAmount",
    L"UserName",  L"Remark",         L"Text11",      L"OrderStatus",  L"PurID",        L"AuditStatus", L"BillCode",
    L"ProdName",  L"SKUVal",         L"ProdCode",    L"ShowUnitName", L"ItemDisPrice", L"ProdAmount", L"ItemRemark",
    L"ItemID",    L"ProdID",         L"ProdItemID",  L"RowID"};

// ReceiveOrders compares the status cell with these very words to refuse drafts and closed orders,
// so a changed wording must be changed there too. 1 and 3 look the same in the list; a status not
// named here shows as empty.
const wchar_t* StatusText(int status)
{
    switch (status) {
    case 0: return L"草案";
    case 1:
    case 3: return L"签收中";
    case 5: return L"已关闭";
    default: return L"";
    }
}

// The deposit belongs to a whole order and is added in the order view alone; in the line view it
// stays zero. The other three are added in both.
struct OrderTotals {
    double ordered = 0, received = 0, amount = 0, deposit = 0;
};

// Every row of the query as a list row of 30 cells.
void ReadOrderRows(CppSQLite3Query& q, bool detail, int countDot, int priceDot, OrderTotals& totals,
                   std::vector<CVelListRow>& rows)
{
    // The caller has already made sure that the result has columns.
    if (q.eof()) return;
    vel::db::QueryRowCells<OF_FIELDS> v(q, kOrderFieldNames);
    vel::db::FixedCellText a;
    for (int n = 1; !q.eof(); q.nextRow(), ++n) {
        CVelListCtrlData r(CSPOrderBillListDlg::COL_COUNT);
        // A row that cannot be created ends the reading; rows finished before it are kept.
        if (r.InsertItem(0, L"", kListText, kListBack) < 0) break;
        // Cells a view leaves empty are not written: a long list keeps no
        // record for them.
        SetListCell(r, 0, a.Put(L"", n, 0));
        // The tick box the toolbar actions look for, created without a label.
        r.SetItemCheckBox(0, 1, L"");
        SetListCell(r, 2, v.Text(OF_DATE));
        SetListLink(r, 3, v.Text(OF_CODE), 0);
        SetListCell(r, 4, v.Text(OF_SUPP));
        // The same two fields serve both views, and both are added up at the end of the loop from
        // their raw values, not from the rounded texts.
        const double ordered = v.Num(OF_ORDERCOUNT), received = v.Num(OF_RECCOUNT);
        SetListCell(r, 8, a.Put(L"", received, countDot));
        SetListCell(r, 13, v.Text(OF_USER));
        SetListCell(r, 15, v.Text(OF_TEXT11));
        const int status = static_cast<int>(v.Num(OF_STATUS));
        // The status is kept twice, as a word here and as a number in cell 24.
        SetListCell(r, 16, StatusText(status));
        SetListCell(r, 17, v.Text(OF_ID));
        SetListCell(r, 24, a.Put(L"", status, 0));
        SetListCell(r, 25, a.Put(L"", v.Num(OF_AUDIT), 0));
        SetListCell(r, 28, v.Text(OF_BILLCODE));
        // Date and order number, product name and attributes, and the two delivery columns are
        // joined in pairs. The second of each pair has no width share of its own.
        for (int first : {2, 5, 15}) r.SetColSpan(0, first, first + 1);
        if (detail) {
            const CString unit = v.Text(OF_UNIT);
            SetListCell(r, 5, v.Text(OF_PRODNAME));
            const CString sku = v.Text(OF_SKUVAL), code = v.Text(OF_PRODCODE);
            SetListCell(r, 6, sku.IsEmpty() ? code : CUtil::GetProdSKUValSpeed(sku) + L" " + code);
            // In the line view the ordered quantity is followed by its unit, so the cell is text
            // and not a plain number. The unit also stands alone in cell 12.
            SetListCell(r, 7, CString(a.Put(L"", ordered, countDot)) + L" " + unit);
            SetListCell(r, 9, a.Put(L"", v.Num(OF_DISPRICE), priceDot));
            const double amount = v.Num(OF_PRODAMOUNT);
            SetListCell(r, 10, a.Put(L"", amount, 2));
            SetListCell(r, 12, unit);
            SetListCell(r, 14, v.Text(OF_ITEMREMARK));
            SetListCell(r, 18, v.Text(OF_ITEMID));
            SetListCell(r, 19, v.Text(OF_PRODID));
            SetListCell(r, 20, v.Text(OF_ITEMPRODID));
            SetListCell(r, 21, code);
            SetListCell(r, 22, sku);
            // The quantity still to come, which ReceiveOrders uses for the new bill line. Ordered
            // 10 and received 4 gives 6; ordered 10 and received 12 gives -2 and is written as 0,
            // as is a tiny remainder below 0.000001.
            const double left = ordered - received;
            SetListCell(r, 23, left < 0.000001 ? L"0" : a.Put(L"", left, countDot));
            const CString rowID = v.Text(OF_ROWID);
            SetListCell(r, 26, rowID);
            SetListCell(r, 27, rowID);
            totals.amount += amount;
        } else {
            SetListCell(r, 7, a.Put(L"", ordered, countDot));
            const double amount = v.Num(OF_BILLAMOUNT), deposit = v.Num(OF_GETAMOUNT);
            SetListCell(r, 10, a.Put(L"", amount, 2));
            SetListCell(r, 11, a.Put(L"", deposit, 2));
            SetListCell(r, 14, v.Text(OF_REMARK));
            // An order row has no open quantity of its own. Receiving from the order view reads
            // the order's lines from the database instead.
            SetListCell(r, 23, L"0");
            totals.amount += amount;
            totals.deposit += deposit;
        }
        totals.ordered += ordered;
        totals.received += received;
        rows.push_back(r.GetData());
    }
}

} // namespace

// Both click messages of the list lead to the same handler, which tells links and tick boxes apart
// by the column.
CSPOrderBillListDlg::CSPOrderBillListDlg() : CBillListPage(IDD)
{
    MapCommand(IDC_QUERY, &CSPOrderBillListDlg::OnSearch);
    MapCommand(IDC_DETAIL, &CSPOrderBillListDlg::OnShowDetail);
    MapCommand(IDC_ALL, &CSPOrderBillListDlg::OnSelectAll);
    MapCommand(IDC_CLOSED, &CSPOrderBillListDlg::OnShowClosed);
    MapMessage(CVelToolBar::MSG_COMMAND, &CSPOrderBillListDlg::OnToolBar);
    MapMessage(CVelSelectWnd::MSG_PICK, &CSPOrderBillListDlg::OnSelOK);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CSPOrderBillListDlg::OnListClick);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CSPOrderBillListDlg::OnListClick);
}

CSPOrderBillListDlg::~CSPOrderBillListDlg() = default;

DialogTemplate CSPOrderBillListDlg::GetTemplate() const
{
    // The product label is 2083 here, where the bill page has 2084; Filters() must name the same
    // id.
    return ListPageTemplate(2083, IDC_KEY, IDC_QUERY,
                            {{IDC_DETAIL, L"展开明细"}, {IDC_ALL, L"全选"}, {IDC_CLOSED, L"显示已关闭订单"}});
}

// Builds the page in the same order as the bill page: selectors, filter parts, toolbar, check
// boxes, list, then one layout by hand. The list is filled later, for which a timer is set.
BOOL CSPOrderBillListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    m_supp.Create(this, IDC_SUPP, 0, 1);
    m_supp.SetListSize(200, 200);
    CStringArray rows;
    CVelGetSelData::GetCustList(db, rows, L" And CustType=2 ");
    m_supp.SetListData(rows);
    m_prod.Create(this, IDC_PROD, 1, 0);
    m_prod.SetListSize(500, 200);
    m_prod.SetListData(CVelGetSelData::GetPurProdRows(db));

    CreateFilterParts(IDC_KEY, L"请输入单据号或备注或说明", IDC_QUERY, IDC_START, IDC_END, 0);
    CreateToolBar(IDC_TOOLBAR);
    m_toolBar.AddItem(101, L"新建订单", L"\\images\\toolbar\\add_red.png", L"新建订单", CSize(80, 27), 1, 0, 0);
    m_toolBar.AddItem(102, L"签收订单", L"\\images\\toolbar\\import.png", L"根据订单内容转为进货单入库", CSize(80, 27), 0, 0, 0);
    m_toolBar.AddItem(103, L"关闭订单", L"\\images\\toolbar\\bal.png", L"订单完成处理后关闭", CSize(80, 27), 0, 0, 0);
    m_toolBar.AddItem(105, L"删除订单", L"\\images\\toolbar\\delete.png", L"删除订单", CSize(80, 27), 0, 0, 0);

    m_detail.SubclassDlgItem(IDC_DETAIL, this);
    m_all.SubclassDlgItem(IDC_ALL, this);
    m_closed.SubclassDlgItem(IDC_CLOSED, this);
    m_detail.SetCheck(vel::billlist::ReadViewSetting(L"PURORDERLIST", L"0"));
    // Despite its name, the setting holds the state of the box that shows closed orders: ticked
    // means they are shown. LoadOrderList turns it round into the query's hide value.
    m_closed.SetCheck(vel::billlist::ReadViewSetting(L"PURORDERHIDE", L"0"));
    // The boxes get a colour of their own so that they blend with the strip they stand on.
    for (CVelCheckBox* c : {&m_detail, &m_all, &m_closed}) c->SetBackColor(RGB(248, 249, 254));

    vel::billlist::CreateExtend(m_extend, this, IDC_EXTEND, L"采购订单", true);
    vel::billlist::CreateList(m_list, this, IDC_LIST, kOrderColumns, true);
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    SetTimer(TIMER_LOAD, 100, nullptr);
    return TRUE;
}

// Command 105 renews the suppliers and reloads the orders, 117 renews the products without a
// reload. Anything else is passed over with 0.
int CSPOrderBillListDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR)
{
    if (nCmd == 105) {
        CStringArray rows;
        CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, rows, L" And CustType=2 ");
        m_supp.SetListData(rows);
        LoadOrderList();
    } else if (nCmd == 117) {
        m_prod.SetListData(CVelGetSelData::GetPurProdRows(&CDBAdapter::GetInstance()->m_db));
    }
    return 0;
}

// Reads the filter, runs the query of the current view and replaces the rows only if it was
// answered in full. Without the right the list is emptied and nothing is queried.
void CSPOrderBillListDlg::LoadOrderList()
{
    // Every fill, not only the search button, needs the list's right.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"0208")) {
        m_list.DeleteAllItems();
        return;
    }
    ListWaitCursor wait;
    vel::billlist::FillClock clock;
    CString key = m_key.GetWindowStr();
    key.Trim();
    // The hide value is the box turned round: ticked gives "0" and closed orders come along,
    // unticked gives "1".
    const CString supp = WindowText(m_supp), prod = WindowText(m_prod), start = PickerDate(m_start),
                  end = PickerDate(m_end), hide = m_closed.GetCheck() ? L"0" : L"1";
    const bool detail = DetailMode();
    OrderTotals totals;
    std::vector<CVelListRow> rows;
    bool answered = false;
    try {
        CppSQLite3Query q = detail ? m_bll.GetPurOrderItemList(start, end, supp, prod, key, hide)
                                   : m_bll.GetPurOrderList(start, end, supp, prod, key, hide);
        clock.Queried();
        // Tells an answer without rows from no answer. Columns without rows empty the list; a
        // result without columns leaves the old rows in place.
        answered = q.numFields() > 0;
        if (answered) ReadOrderRows(q, detail, CUtil::GetCountDecimalDot(), CUtil::GetPriceDecimalDot(), totals, rows);
        q.finalize();
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
        // The error may come halfway through the rows, after answered was set. It has to be taken
        // back, or the part read so far would replace the list.
        answered = false;
        totals = {};
        Tip(L"查询出现错误！");
    }
    clock.Read();
    // A query that failed leaves the rows shown.
    if (answered) {
        m_list.DeleteAllItems();
        if (!rows.empty()) m_list.SetAllItems(std::move(rows));
    }
    clock.Handed();
    const int cd = CUtil::GetCountDecimalDot();
    // The column numbers are those ReadOrderRows writes the figures to: ordered, received, amount
    // and deposit. A moved column has to be moved here as well.
    vel::billlist::WriteTotalsRow(m_list, {{7, CUtil::GetFormatString(totals.ordered, cd)},
                                           {8, CUtil::GetFormatString(totals.received, cd)},
                                           {10, CUtil::GetFormatString(totals.amount, 2)},
                                           {11, CUtil::GetFormatString(totals.deposit, 2)}});
    m_times = clock.Times();
}

LRESULT CSPOrderBillListDlg::OnSelOK(WPARAM, LPARAM lParam)
{
    try {
        // The pick only changes the supplier's text; the list waits for a search.
        if (static_cast<UINT>(lParam) == IDC_SUPP) WindowText(m_supp);
    } catch (...) {
        LogFailure(L"SPOrderBillListDlg", L"CSPOrderBillListDlg::OnSelOK", __LINE__);
    }
    return 1;
}

LRESULT CSPOrderBillListDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    // The row is checked before the cells are used, as a click may name a row outside the list.
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    if (col == COL_CODE) {
        ShowExtend(row);
    } else if (col == COL_CHECK && DetailMode()) {
        // The first line of an order ticks the whole order.
        vel::billlist::TickBillLines(m_list, row, COL_CHECK, COL_CODE);
    }
    return 0;
}

// Opens the order after two checks: a row without an order id and a user without the right both
// end it quietly at this point. The host is first sent command 106 with the code of that right,
// then 101 with the form and the order id.
int CSPOrderBillListDlg::OpenRow(int nRow)
{
    const CString purID = m_list.Cell(nRow, COL_ID);
    if (purID.IsEmpty()) return 0;
    if (!Allowed(L"020701")) return 0;
    HostCommand(106, Arg(CString(L"020701")));
    HostCommand(101, Arg(CString(L"FCGDD01")), 0, 0, Arg(purID));
    return 0;
}

void CSPOrderBillListDlg::ShowExtend(int nRow)
{
    // The bill number column serves as the place of the pop-up, and the table name tells the
    // shared code that the row is a purchase order.
    vel::billlist::ShowRowExtend(m_extend, m_list, nRow, COL_CODE, L"T_PurOrderMain", L"采购订单");
}

// A new order goes straight to the host. Receiving, closing and deleting have a right of their
// own, checked before the action starts.
LRESULT CSPOrderBillListDlg::OnToolBar(WPARAM wParam, LPARAM)
{
    switch (static_cast<int>(wParam)) {
    case 101: HostCommand(100, Arg(CString(L"FCGDD01"))); break;
    case 102:
        if (UseRight(L"020801")) ReceiveOrders();
        break;
    case 103:
        if (UseRight(L"020802")) CloseOrders();
        break;
    case 105:
        if (Allowed(L"020804")) DeleteOrders();
        break;
    default: break;
    }
    return 0;
}

// The shared code walks the ticked rows and calls back for an order to be closed; the last
// function reloads the list.
void CSPOrderBillListDlg::CloseOrders()
{
    vel::billlist::CloseTickedOrders(
        m_list, this, {COL_CHECK, COL_ID, COL_CODE, COL_STATUS},
        [this](int, const CString& purID) {
            // The closed-order packet names the order by its file key, as the
            // other machines know it; it goes out with the commit.
            const CString fileKey = CVelDataCommon::GetTableFieldStr(L"FileKey", L"T_PurOrderMain", L"PurID", purID);
            // The packet is made only after the status change reported 1, and success needs both.
            // If the first fails, the second is not tried.
            return m_bll.SetPurOrderStatusByIDs(purID) == 1 &&
                   CVelDataCommon::MakePurOrderClosedFile(fileKey, CString()) == 1;
        },
        [this] { LoadOrderList(); });
}

void CSPOrderBillListDlg::DeleteOrders()
{
    // An order that received anything is kept: its purchase bills point at
    // its lines. The order, its log row and its delete packet stand or fall
    // together.
    vel::billlist::DeleteTickedOrders(
        m_list, this, vel::billlist::TickedRows(m_list, COL_CHECK), {COL_CHECK, COL_ID, COL_CODE, COL_STATUS},
        L"您确认要删除选中的订单吗？（这些订单已经完成关闭，不需要再处理了）", L"（已经签收，不能删除）",
        PurOrderReceivedAny,
        [this](int row, const CString& purID) {
            // Has to be read before the delete, since the lookup goes by the order's row, which is
            // gone afterwards.
            const CString fileKey = CVelDataCommon::GetTableFieldStr(L"FileKey", L"T_PurOrderMain", L"PurID", purID);
            CString log;
            // Number and quantity come from the list's cells, so the quantity is logged as shown,
            // in the line view with its unit.
            log.Format(L"删除订单[%s],订购数量[%s]", m_list.Cell(row, COL_CODE).GetString(),
                       m_list.Cell(row, COL_ORDERCOUNT).GetString());
            // The steps run in this order and stop at the first that fails: a delete that fails
            // leaves no log row and no packet.
            return m_bll.DeletePurOrder(purID) &&
                   CDBAdapter::GetInstance()->WriteOperateLog(L"供应商", L"采购订单列表", L"删除", log) &&
                   CVelDataCommon::MakePURORDERBILL(fileKey, CString()) == 1;
        },
        [this] { LoadOrderList(); });
}

// Turns ticked orders into the lines of one purchase bill. It first checks the ticked rows, then
// builds a line for each open item, and at the end sends the lines to the host. A refusal during
// the check comes before anything is built or sent.
void CSPOrderBillListDlg::ReceiveOrders()
{
    CString supplier;
    std::vector<int> ticked;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (!vel::billlist::Ticked(m_list, row, COL_CHECK)) continue;
        const CString name = m_list.Cell(row, COL_SUPP), status = m_list.Cell(row, COL_STATUS);
        // The first ticked row sets the supplier and later ones must match it, because the lines
        // go into a single bill. One row of another supplier ends the whole action, not just that
        // row.
        if (ticked.empty()) supplier = name;
        else if (name != supplier) {
            Tip(L"系统不允许同时签收不同供应商的订单，请选择同一个供应商的订单签收！");
            return;
        }
        if (status == L"草案") {
            Tip(L"您选择的订单有草案状态的，需要先提交为签收状态才能进行进货入库！");
            return;
        }
        if (status == L"已关闭") {
            Tip(L"您选择的订单有【已关闭】状态的，需要先提交为发货状态才能进行发货！");
            return;
        }
        ticked.push_back(row);
    }
    if (ticked.empty()) {
        Tip(L"请勾选需要签收的订单货品！");
        return;
    }
    std::vector<vel::purline::PurBillLine> lines;
    // Builds one bill line and ties it to its origin. A line that cannot be built is logged if
    // there is an error text and then left out, as is one with empty content; the others go on.
    auto add = [&](const CString& code, const CString& name, const CString& sku, const CString& unit,
                   const CString& count, const CString& price, const CString& orderID, const CString& rowID) {
        vel::purline::PurBillLine line;
        CString error;
        if (!m_bll.BuildOrderLine(code, name, sku, unit, count, price, line, error)) {
            if (!error.IsEmpty()) CSuperLog::WriteLog(L"订单签收错误：" + error, 1, true);
            return;
        }
        if (line.content.IsEmpty()) return;
        // The order id and the row id link the bill line to the order line. PurOrderReceivedAny
        // looks for such links in the stored bill lines before an order may be deleted.
        line.orderID = orderID;
        line.rowID = rowID;
        // One name fits each line, since the check above let a single supplier through.
        line.custName = supplier;
        lines.push_back(line);
    };
    const int cd = CUtil::GetCountDecimalDot(), pd = CUtil::GetPriceDecimalDot();
    // In the line view a ticked row is one order line, and its hidden cells hold what a bill line
    // needs, so the order is not read again.
    if (DetailMode()) {
        for (int row : ticked) {
            CString left = m_list.Cell(row, COL_LEFT);
            // The cell is text, so it is read as a number and a remainder near zero is passed on
            // as a plain "0".
            if (std::wcstod(left, nullptr) < 0.000001) left = L"0";
            add(m_list.Cell(row, COL_PRODCODE), m_list.Cell(row, COL_PRODNAME), m_list.Cell(row, COL_SKU),
                m_list.Cell(row, COL_UNIT), left, m_list.Cell(row, COL_PRICE), m_list.Cell(row, COL_ID),
                m_list.Cell(row, COL_ROWID));
        }
    } else {
        // In the order view a ticked row stands for the whole order, so its lines are read from
        // the database by the order id.
        for (int row : ticked) {
            const CString purID = m_list.Cell(row, COL_ID);
            try {
                CppSQLite3Query q = m_bll.GetPurOrderByID(purID);
                for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
                    // Ordered less received, with NULL taken as 0. Ordered 5 and received 7 gives
                    // -2, which becomes 0; ordered 10 and received 4 gives 6, written with the
                    // configured count decimals.
                    double left = q.getFloatField(L"ItemOrderCount", 0) - q.getFloatField(L"ItemRecCount", 0);
                    if (left < 0.0000000001) left = 0;
                    add(q.getStringField(L"ProdCode", L""), q.getStringField(L"ProdName", L""),
                        q.getStringField(L"SKUVal", L""), q.getStringField(L"ShowUnitName", L""),
                        CUtil::GetFormatString(left, cd), CUtil::GetFormatString(q.getFloatField(L"ProdDiscountPrice", 0), pd),
                        purID, q.getStringField(L"RowID", L""));
                }
            } catch (CppSQLite3Exception& e) {
                // An order that cannot be read is logged and the loop goes on with the next one.
                // Lines already added stay in the list.
                CSuperLog::WriteLog(CString(L"订单签收错误：") + e.errorMessage(), 1, true);
            }
        }
    }
    // Reached when rows were ticked but not one gave a usable line; the host is not called.
    if (lines.empty()) {
        Tip(L"请选择有效的订单签收！");
        return;
    }
    // Kept in a named variable so that the text lives on through the host call, which is handed an
    // argument made from it.
    const CString text = vel::purline::WriteLinesText(lines);
    HostCommand(122, Arg(CString(L"FGYSJHD01")), 0, 5, Arg(text));
}

void CSPOrderBillListDlg::OnSearch()
{
    // The order list has no view code of its own below it: its function's code guards the query.
    if (UseRight(L"0208")) LoadOrderList();
}

void CSPOrderBillListDlg::OnShowDetail()
{
    // The key must be the one OnInitDialog reads, or the chosen view would not come back when the
    // page is opened again.
    SwitchView(L"PURORDERLIST");
}

void CSPOrderBillListDlg::OnShowClosed()
{
    // Saved first, then loaded. Closed orders change which rows come, not the columns, so the
    // widths stay as they are.
    vel::billlist::SaveViewSetting(L"PURORDERHIDE", m_closed);
    LoadOrderList();
}

// Sets the box of each row in the list to the state of the select-all box and repaints once at the
// end.
void CSPOrderBillListDlg::OnSelectAll()
{
    const int state = m_all.GetCheck() ? 1 : 0;
    for (int row = 0; row < m_list.GetItemCount(); ++row) m_list.SetCheckbox(row, COL_CHECK, state);
    m_list.Invalidate(FALSE);
}

BOOL CSPOrderBillListDlg::PreTranslateMessage(MSG* pMsg)
{
    // Enter in the supplier goes straight to the search button, and in the product it stays, as no
    // next control is given. The bill page leads through the product instead.
    const int taken = FilterRowKey(Filters(), pMsg, &m_query, nullptr, [this] { LoadOrderList(); });
    if (taken >= 0) return taken;
    return CDialog::PreTranslateMessage(pMsg);
}

vel::purlist::FilterRow CSPOrderBillListDlg::Filters()
{
    return {this, 2093, 2083, 2063, 2087, &m_supp, &m_prod, &m_key, &m_start, &m_end, &m_query};
}

void CSPOrderBillListDlg::SetColumnWidths()
{
    if (!m_list.m_hWnd) return;
    CRect rc;
    m_list.GetClientRect(&rc);
    // With a list 1016 wide, 1000 is shared out. In the order view with auditing on, columns 15
    // and 16 get 100 each; otherwise column 15 gets 110 and column 16 nothing.
    const bool detail = DetailMode(), audit = CUtil::GetMemoryValue(L"PurOrderAudit") == L"1";
    // The delivery columns widen when orders are audited; the last stays hidden.
    vel::billlist::SetColumnShares(m_list, kOrderColumns, rc.Width() - 16, detail, [&](int col, double share) {
        if (col == COL_COUNT - 1) return 0.0;
        return !detail && audit && (col == 15 || col == 16) ? 0.1 : share;
    });
}

void CSPOrderBillListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages that come before the toolbar exists, or while the page is minimised, would
    // place windows that are not there or have no room.
    if (!m_toolBar.m_hWnd || nType == SIZE_MINIMIZED) return;
    LayoutFilterRow(Filters(), cx);
    m_all.MoveWindow(20, 71, 0, 16);
    m_toolBar.MoveWindow(20, 59, 600, 40);
    m_detail.MoveWindow(620, 71, 80, 16);
    m_closed.MoveWindow(700, 71, 120, 16);
    // The list starts at 104 and leaves 30 pixels below it. A page 600 high gives it 466, and one
    // under 134 gives it 0.
    m_list.MoveWindow(-2, 104, cx + 4, std::max(0, cy - 104 - 30));
    SetColumnWidths();
    Invalidate(FALSE);
}

// Paints the bands alone. The sums stand in the list's totals row, so unlike the bill page nothing
// more is drawn above the list.
void CSPOrderBillListDlg::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    PaintListBands(paint, rc);
}
