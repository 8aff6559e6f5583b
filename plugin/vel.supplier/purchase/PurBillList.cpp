/*
 * Fills a page with the purchase bills of a period, one row per bill or one per bill line, and
 * lets the user open, pay, delete and export them. LoadBillList is the centre: it reads the
 * filter, runs the query for the current view, has ReadPurBillRows turn the result into list rows
 * and totals, and hands the rows to the list. Export takes the same filter and query path but
 * writes a sheet instead. Row actions read hidden cells of the clicked row, so the column numbers
 * written while loading and the COL_ constants must stay in step. Paying, deleting and switching
 * the view end in a fresh load.
 */
#include "PurBillList.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PurListCommon.h"
#include "QueryRowCells.h"
#include "SupMonthBalDlg.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImageMgr.h"
#include "VelListCtrlData.h"
#include "VelPayDlg.h"

#include <chrono>
#include <cmath>
#include <cwchar>
#include <vector>

using namespace vel::purlist;

namespace {

// The two numbers are shares of the list width, the first for the line view and the second for the
// bill view; zero hides the column. In the line view the shares add up to 1.00, in the bill view
// to 0.99. Hidden columns still carry text that the row actions read, such as the bill id in the
// last one. The order must match the cell numbers in ReadPurBillRows and the COL_ constants.
const vel::billlist::Column kPurBillColumns[CPurBillList::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER, 0.05, 0.05},    {L"单据日期", LVCFMT_LEFT, 0.11, 0.15}, {L"单据编号", LVCFMT_LEFT, 0, 0},
    {L"供应商名称", LVCFMT_LEFT, 0.11, 0.16}, {L"货品名称", LVCFMT_LEFT, 0.13, 0},   {L"货品属性", LVCFMT_LEFT, 0, 0},
    {L"数量", LVCFMT_RIGHT, 0.1, 0},         {L"单价", LVCFMT_RIGHT, 0.1, 0},       {L"折后价", LVCFMT_RIGHT, 0, 0},
    {L"折扣率(%)", LVCFMT_RIGHT, 0.09, 0},   {L"金额", LVCFMT_RIGHT, 0.1, 0.14},    {L"折后金额", LVCFMT_RIGHT, 0, 0},
    {L"收款", LVCFMT_RIGHT, 0, 0.14},        {L"欠款", LVCFMT_RIGHT, 0, 0},         {L"营业员", LVCFMT_LEFT, 0, 0.08},
    {L"备注", LVCFMT_LEFT, 0.09, 0.15},      {L"操作", LVCFMT_CENTER, 0.04, 0.04},  {L"操作", LVCFMT_CENTER, 0.04, 0.04},
    {L"操作", LVCFMT_CENTER, 0.04, 0.04},    {L"BillID", LVCFMT_LEFT, 0, 0},
};

// The query columns a load reads.
enum PurBillField {
    // The order is tied to kPurBillFieldNames: a field's number is also the index of its name
    // there. A field added here needs its name at the same place, before PBF_FIELDS, which gives
    // the array size.
    PBF_DATE, PBF_CODE, PBF_SUPP, PBF_ID, PBF_OWE, PBF_USER, PBF_BILLAMOUNT, PBF_DISCAMOUNT, PBF_ALLGET, PBF_REMARK,
    PBF_PRODNAME, PBF_SKUVAL, PBF_PRODCODE, PBF_SHOWCOUNT, PBF_UNIT, PBF_SHOWPRICE, PBF_DISPRICE, PBF_DISCOUNT,
    PBF_DISAMOUNT, PBF_ITEMREMARK, PBF_FIELDS
};
const wchar_t* const kPurBillFieldNames[PBF_FIELDS] = {
    L"BillDate",     L"ClientBillCode", L"CompanyName",   L"PurID",        L"OweAmount",    L"UserName",
    L"BillAmount",   L"DiscountAmount", L"AllGetAmount",  L"Remark",       L"ProdName",     L"SKUVal",
    L"ProdCode",     L"ItemShowCount",  L"ShowUnitName",  L"ItemShowPrice", L"ItemDisPrice", L"ItemDiscount",
    L"ItemDisAmount", L"ItemRemark"};

// What is added depends on the view: the line view fills pur and count and leaves owe at zero, the
// bill view fills pur and owe and leaves count at zero.
struct PurBillTotals {
    double pur = 0, owe = 0, count = 0;
};

// Every row of the query as a list row of 20 cells, the totals added up on
// the way; a database error leaves the rows read so far.
void ReadPurBillRows(CppSQLite3Query& q, bool detail, int countDot, int priceDot, PurBillTotals& totals,
                     std::vector<CVelListRow>& rows)
{
    // A result without columns or rows leaves rows and totals as they came in.
    if (q.numFields() == 0 || q.eof()) return;
    rows.reserve(4096);
    vel::db::QueryRowCells<PBF_FIELDS> v(q, kPurBillFieldNames);
    // Two buffers hold the original and the discounted price at once, so that their texts can be
    // compared; a third keeps the line amount while it is shown twice and added up.
    vel::db::FixedCellText a, b, c;
    // A bill's own cells are read again only when a row starts another
    // bill: a bill's lines come together.
    struct {
        std::wstring id, date, code, supp, user, owe;
        double oweAmount = 0;
    } bill;
    for (int n = 1; !q.eof(); q.nextRow(), ++n) {
        // One row is built in its own data object, as its row 0, and then moved on to the vector
        // by GetData.
        CVelListCtrlData r(CPurBillList::COL_COUNT);
        if (r.InsertItem(0, L"", kListText, kListBack) < 0) break;
        const wchar_t* id = v.Text(PBF_ID);
        // The first row is forced through, because an empty id there would equal the still empty
        // bill.id and the bill's cells would stay unread. Rows of one bill must be neighbours, or
        // its cells are read again at each change.
        if (n == 1 || bill.id != id) {
            bill.id = id;
            bill.date = v.Text(PBF_DATE);
            bill.code = v.Text(PBF_CODE);
            bill.supp = v.Text(PBF_SUPP);
            bill.user = v.Text(PBF_USER);
            bill.oweAmount = v.Num(PBF_OWE);
            // The prefix is two characters long, and Pay cuts two characters off this cell to get
            // the number back: "欠:12.50" becomes "12.50". A change of the prefix length has to be
            // made in both places.
            bill.owe = a.Put(L"欠:", bill.oweAmount, 2);
        }
        SetListCell(r, 0, a.Put(L"", n, 0));
        SetListCell(r, 1, bill.date.c_str());
        SetListLink(r, 2, bill.code.c_str(), 0);
        SetListCell(r, 3, bill.supp.c_str());
        SetListCell(r, 13, bill.owe.c_str());
        SetListCell(r, 14, bill.user.c_str());
        // The three link columns are COL_OPEN, COL_PAY and COL_DEL; OnLink picks the action by
        // these numbers.
        SetListLink(r, 16, L"修改", 1);
        SetListLink(r, 17, L"付款", 1);
        SetListLink(r, 18, L"删除", 1);
        SetListCell(r, 19, bill.id.c_str());
        // Joins a visible column with the one to its right, which has a width share of zero in
        // both views: date with bill number, product name with attributes, price with discounted
        // price, paid with owed.
        for (int first : {1, 4, 7, 12}) r.SetColSpan(0, first, first + 1);
        if (detail) {
            const double count = v.Num(PBF_SHOWCOUNT);
            SetListCell(r, 4, v.Text(PBF_PRODNAME));
            // With an SKU the cell shows its values, a space and the product code; without one,
            // the code alone.
            const CString sku = v.Text(PBF_SKUVAL);
            if (sku.IsEmpty()) SetListCell(r, 5, v.Text(PBF_PRODCODE));
            else SetListCell(r, 5, CUtil::GetProdSKUValSpeed(sku) + L" " + v.Text(PBF_PRODCODE));
            SetListCell(r, 6, CString(a.Put(L"", count, countDot)) + v.Text(PBF_UNIT));
            // Both prices are compared as the shown text, not as numbers. With two decimals,
            // 10.001 and 10.004 both read 10.00 and the discounted price is not marked red. The
            // comparison skips two characters, so both prefixes must stay that long.
            a.Put(L"原：", v.Num(PBF_SHOWPRICE), priceDot);
            b.Put(L"折：", v.Num(PBF_DISPRICE), priceDot);
            // The prices differ as shown, past their prefixes.
            const bool marked = std::wcscmp(a.Text() + 2, b.Text() + 2) != 0;
            SetListCell(r, 7, a.Text());
            SetListCell(r, 8, b.Text(), marked ? kListRed : kListText);
            SetListCell(r, 9, a.Put(L"", v.Num(PBF_DISCOUNT), 6));
            c.Put(L"", v.Num(PBF_DISAMOUNT), 2);
            SetListCell(r, 10, c.Text());
            SetListCell(r, 11, c.Text(), marked ? kListRed : kListText);
            SetListCell(r, 15, v.Text(PBF_ITEMREMARK));
            // Adds the amount as shown, rounded to two decimals, so that the total matches the
            // column. Three lines of 1.004 show 1.00 each and add up to 3.00, while the raw values
            // would give 3.01.
            totals.pur += std::wcstod(c.Text(), nullptr);
            totals.count += count;
        } else {
            // In the bill view the amounts come from the bill itself, and the mark compares the
            // raw numbers rather than their texts.
            const double amount = v.Num(PBF_BILLAMOUNT), disc = v.Num(PBF_DISCAMOUNT);
            SetListCell(r, 10, a.Put(L"原:", amount, 2));
            SetListCell(r, 11, a.Put(L"折:", disc, 2), amount != disc ? kListRed : kListText);
            SetListCell(r, 12, a.Put(L"付:", v.Num(PBF_ALLGET), 2));
            SetListCell(r, 15, v.Text(PBF_REMARK));
            r.SetColSpan(0, 10, 11);
            totals.pur += disc;
            // Added only here, where a bill is one row. In the line view a bill of three lines
            // would have its debt counted three times.
            totals.owe += bill.oweAmount;
        }
        rows.push_back(r.GetData());
    }
}

} // namespace

// Ties the controls' messages to their handlers. Clicks on list links arrive in OnListLink, which
// passes row and column on to OnLink.
CPurBillList::CPurBillList() : CBillListPage(IDD)
{
    MapCommand(IDC_QUERY, &CPurBillList::OnSearch);
    MapCommand(IDC_DETAIL, &CPurBillList::OnShowDetail);
    MapMessage(CVelToolBar::MSG_COMMAND, &CPurBillList::OnToolBar);
    MapMessage(CVelSelectWnd::MSG_PICK, &CPurBillList::OnSelOK);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CPurBillList::OnListLink);
}

CPurBillList::~CPurBillList() = default;

DialogTemplate CPurBillList::GetTemplate() const
{
    // 2084 is the id of the product label and must be the same in Filters(), which looks the label
    // up to place it.
    DialogTemplate t = ListPageTemplate(2084, IDC_KEY, IDC_QUERY, {{IDC_DETAIL, L"显示进货明细"}});
    t.items.push_back({L"STATIC", L"", IDC_PERIOD, CRect(0, 0, 200, 16), WS_CHILD | WS_VISIBLE});
    return t;
}

// Creates the controls, restores the stored view and lays the page out. The list stays empty here;
// a timer is set for the first load.
BOOL CPurBillList::OnInitDialog()
{
    CDialog::OnInitDialog();
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    m_supp.Create(this, IDC_SUPP, 0, 1);
    m_supp.SetListSize(200, 200);
    CStringArray rows;
    CVelGetSelData::GetCustList(db, rows, L" And CustType=2 ");
    m_supp.SetListData(rows);
    m_prod.Create(this, IDC_PROD, 1, 0);
    m_prod.SetListData(CVelGetSelData::GetPurProdRows(db));

    CreateFilterParts(IDC_KEY, L"请输入单据号或备注或说明", IDC_QUERY, IDC_START, IDC_END, 0);

    vel::billlist::CreateExtend(m_extend, this, IDC_EXTEND, L"进货单", true);

    CreateToolBar(IDC_TOOLBAR);
    m_toolBar.AddItem(101, L"新增进货单", L"\\images\\toolbar\\add_red.png", L"新增进货单", CSize(103, 27), 1, 0, 0);
    m_toolBar.AddItem(103, L"导出", L"\\images\\toolbar\\export.png", L"导出", CSize(66, 27), 0, 0, 0);
    m_toolBar.AddItem(107, L"锁定", L"\\images\\toolbar\\bal.png", L"锁定", CSize(66, 27), 0, 0, 0);

    m_detail.SubclassDlgItem(IDC_DETAIL, this);
    // The stored choice has to be in the box before the layout below, because the column widths
    // depend on the view.
    m_detail.SetCheck(vel::billlist::ReadViewSetting(L"PURLISTSHOWPROD", L"0"));
    // The colour of the strip it sits on (common_top_bg.png).
    m_detail.SetBackColor(RGB(248, 249, 254));
    m_period.SubclassDlgItem(IDC_PERIOD, this);

    vel::billlist::CreateList(m_list, this, IDC_LIST, kPurBillColumns);
    CRect rc;
    GetClientRect(&rc);
    // Called by hand now that the controls exist: OnSize returns early as long as the toolbar has
    // no window, so an earlier size message placed nothing.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    SetTimer(TIMER_LOAD, 100, nullptr);
    return TRUE;
}

CString CPurBillList::PeriodText() const { return vel::billlist::WindowText(m_period); }

// Host command 105 renews the supplier choices and reloads the bills; 117 renews the product
// choices and leaves the shown rows alone. Other commands are ignored, and the answer is 0 in each
// case.
int CPurBillList::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR)
{
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray rows;
    if (nCmd == 105) {
        CVelGetSelData::GetCustList(db, rows, L" And CustType=2 ");
        m_supp.SetListData(rows);
        LoadBillList();
    } else if (nCmd == 117) {
        m_prod.SetListData(CVelGetSelData::GetPurProdRows(db));
    }
    return 0;
}

// Collects the filter from the controls at the moment of the call. Load and export both go through
// here, so an export follows what the filter row says now, even if the list was filled with other
// values.
CPurBillList::Filter CPurBillList::ReadFilter() const
{
    Filter f;
    f.supp = WindowText(m_supp);
    f.prod = WindowText(m_prod);
    f.key = const_cast<CVelEdit&>(m_key).GetWindowStr();
    // A keyword of blanks becomes an empty one.
    f.key.Trim();
    f.start = PickerDate(m_start);
    f.end = PickerDate(m_end);
    return f;
}

// Chooses among three queries. The bill view filters by the product text. The line view goes by
// the ids OnSelOK kept if both the picked text and the product id are set, and by the product text
// otherwise; the item id may be empty and is passed as it is.
CppSQLite3Query CPurBillList::RunQuery(const Filter& f)
{
    if (!DetailMode()) return m_bll.GetPurBillList(f.start, f.end, f.supp, f.prod, f.key);
    if (!m_strPickedProdText.IsEmpty() && !m_strPickedProdID.IsEmpty())
        return m_bll.GetPurItemListQByID(f.start, f.end, f.supp, m_strPickedProdID, m_strPickedItemID, f.key);
    return m_bll.GetPurItemListQ(f.start, f.end, f.supp, f.prod, f.key);
}

// Clears the list, checks the right, queries, reads the rows and then renews the totals and the
// period line. The clock is told after each stage, so its calls must keep their places for
// LastLoadTimes to be meaningful.
void CPurBillList::LoadBillList()
{
    ListWaitCursor wait;
    vel::billlist::FillClock clock;
    // Emptied before the right is checked, so a user without it is left with no rows.
    m_list.DeleteAllItems();
    // Every fill, not only the search button, needs the view right.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020401")) return;
    const Filter f = ReadFilter();
    const bool detail = DetailMode();
    PurBillTotals totals;
    std::vector<CVelListRow> rows;
    try {
        CppSQLite3Query q = RunQuery(f);
        clock.Queried();
        ReadPurBillRows(q, detail, CUtil::GetCountDecimalDot(), CUtil::GetPriceDecimalDot(), totals, rows);
        q.finalize();
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
        // Rows read before the error are dropped together with their sums, so that a part of the
        // result is not shown as the whole.
        rows.clear();
        totals = {};
        Tip(L"查询出现错误！");
    }
    clock.Read();
    // The rows are moved into the list and the vector must not be read after this. An empty result
    // needs no call, as the list was cleared at the start.
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));
    clock.Handed();
    m_strTotalPur = Money(totals.pur, L"元");
    // The line view adds up no debt and the bill view no count, so the figure that does not belong
    // to the view is set to zero. OnPaint shows the one that does.
    m_strTotalOwe = Money(detail ? 0.0 : totals.owe, L"元");
    m_strTotalCount = Money(detail ? totals.count : 0.0, L"");
    CString period;
    period.Format(L"进货记录：%s～%s", f.start.GetString(), f.end.GetString());
    m_period.SetWindowTextW(period);
    vel::billlist::InvalidateTotals(this, m_period);
    m_times = clock.Times();
}

// Runs the query anew rather than writing out the list's rows, and logs the export once the sheet
// call is back.
void CPurBillList::Export()
{
    if (!Allowed(L"020402")) return;
    const Filter f = ReadFilter();
    const bool detail = DetailMode();
    CppSQLite3Query q = RunQuery(f);
    const CString title = vel::billlist::ExportTitle(detail ? L"进货单明细" : L"进货单列表", f.key, f.start, f.end);
    if (detail) {
        // The line view stops here with a message if there is nothing to write, and no log entry
        // is made.
        if (q.numFields() == 0 || q.eof()) {
            Tip(L"没有需要导出的数据！");
            return;
        }
        const int cd = CUtil::GetCountDecimalDot(), pd = CUtil::GetPriceDecimalDot();
        const CString sku = CUtil::GetMemoryValue(L"SKUVAL");
        // Captions, field names and codes are three comma-separated lists that must agree position
        // by position. A code of -1 stands at text fields; a number is the count of decimals. With
        // count decimals 0 and price decimals 2, the five figures get 0,2,2,2,2.
        vel::billlist::Sheet sheet;
        if (sku.IsEmpty()) {
            sheet.captions = L"单据日期,单据编号,供应商名称,送货地址,电话号码,货品条码,货品名称,单位,数量,单价,折扣率(%),"
                             L"折后价,折后金额,备注,营业员,说明";
            sheet.names = L"BillDate,BillCode,CompanyName,SendAddr,Tel,ProdCode,ProdName,ShowUnitName,ItemShowCount,"
                          L"ItemShowPrice,ItemDiscount,ItemDisPrice,ItemDisAmount,ItemRemark,UserName,Remark";
            sheet.codes.Format(L"-1,-1,-1,-1,-1,-1,-1,-1,%d,%d,2,%d,2,-1,-1,-1", cd, pd, pd);
        } else {
            // With an SKU caption configured there is one field more, 17 instead of 16, and so one
            // more -1 before the figures.
            sheet.captions = L"单据日期,单据编号,供应商名称,送货地址,电话号码,货品条码,货品名称,[SKU],单位,数量,单价,"
                             L"折扣率(%),折后价,折后金额,备注,营业员,说明";
            sheet.names = L"BillDate,BillCode,CompanyName,SendAddr,Tel,ProdCode,ProdName,SKUVal,ShowUnitName,"
                          L"ItemShowCount,ItemShowPrice,ItemDiscount,ItemDisPrice,ItemDisAmount,ItemRemark,UserName,Remark";
            sheet.codes.Format(L"-1,-1,-1,-1,-1,-1,-1,-1,-1,%d,%d,2,%d,2,-1,-1,-1", cd, pd, pd);
        }
        vel::billlist::WriteSheet(title, q, sheet, sku);
    } else {
        vel::billlist::WriteSheet(title, q,
                                  {L"单据日期,单据编号,供应商名称,送货地址,单据金额,折后金额,已付款,欠款,说明,营业员",
                                   L"BillDate,BillCode,CompanyName,SendAddr,BillAmount,DiscountAmount,AllGetAmount,"
                                   L"OweAmount,Remark,UserName",
                                   L"-1,-1,-1,-1,2,2,2,2,-1,-1"});
    }
    q.finalize();
    CDBAdapter::GetInstance()->WriteOperateLog(L"供应商", L"进货列表", L"导出", title);
}

// Passes the toolbar's commands on: 101 asks the host for a new purchase bill, 103 exports, and
// 107 opens the month balance dialog if the right is there.
LRESULT CPurBillList::OnToolBar(WPARAM wParam, LPARAM)
{
    switch (static_cast<int>(wParam)) {
    case 101: HostCommand(100, Arg(CString(L"FGYSJHD01"))); break;
    case 103: Export(); break;
    case 107:
        if (Allowed(L"020408")) {
            CSupMonthBalDlg dlg(this);
            dlg.DoModal();
        }
        break;
    default: break;
    }
    return 0;
}

// Keeps the ids of a picked product for RunQuery; picks from another selector are ignored. The
// text holds records parted by '~' and fields parted by '|', of which the first record counts.
// From "a|b|c|d|e|f|g|h|i" it takes b as the text, h as the item id and i as the product id.
LRESULT CPurBillList::OnSelOK(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<UINT>(lParam) != IDC_PROD) return 1;
    try {
        const CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
        // The old pick goes first, so that an empty or too short text leaves no ids behind and the
        // line view falls back to the product text.
        m_strPickedProdText.Empty();
        m_strPickedProdID.Empty();
        m_strPickedItemID.Empty();
        if (text.IsEmpty()) return 1;
        CStringArray records, fields;
        CUtil::splitString(text, '~', records);
        if (records.IsEmpty() || CUtil::splitString(records[0], '|', fields) < 9) return 1;
        m_strPickedProdText = fields[1];
        m_strPickedItemID = fields[7];
        m_strPickedProdID = fields[8];
    } catch (...) {
        LogFailure(L"PurBillList", L"CPurBillList::OnSelOK", __LINE__);
    }
    return 1;
}

LRESULT CPurBillList::OnListLink(WPARAM wParam, LPARAM lParam)
{
    OnLink(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

int CPurBillList::OpenRow(int nRow)
{
    // Goes through OnLink as if the open link had been clicked, which gives it the same row check.
    OnLink(nRow, COL_OPEN);
    return 0;
}

void CPurBillList::OnLink(int nRow, int nCol)
{
    // Guards the cell reads in the actions below against a row the list does not have.
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    switch (nCol) {
    case COL_CODE: ShowExtend(nRow); break;
    case COL_OPEN: HostCommand(101, Arg(CString(L"FGYSJHD01")), 0, 0, Arg(m_list.Cell(nRow, COL_ID))); break;
    case COL_PAY: Pay(nRow); break;
    case COL_DEL: Delete(nRow); break;
    default: break;
    }
}

void CPurBillList::ShowExtend(int nRow)
{
    vel::billlist::ShowRowExtend(m_extend, m_list, nRow, COL_CODE, L"T_Purchase", L"进货单");
}

// Logs the attempt, refuses a bill without debt, and otherwise opens the payment dialog and
// reloads. The log entry comes before the debt check, so a refused attempt is recorded too.
void CPurBillList::Pay(int nRow)
{
    const CString code = m_list.Cell(nRow, COL_CODE), purID = m_list.Cell(nRow, COL_ID);
    CString remark;
    remark.Format(L"单据号：%s", code.GetString());
    CDBAdapter::GetInstance()->WriteOperateLog(L"供应商", L"进货列表", L"付款", remark);
    // Takes the debt from the shown cell without its two-character prefix. The cell has two
    // decimals, so a debt of 0.004 reads 0.00 and counts as none.
    const CString owe = m_list.Cell(nRow, COL_OWE).Mid(2);
    if (std::wcstod(owe, nullptr) == 0) {
        Tip(L"当前单据供应商欠款为零，不能付款！");
        return;
    }
    // What the bill has been paid, from the bill itself: the detail rows
    // show no paid figure.
    CString sql;
    // IFNULL stands around each part, because in SQL a NULL in the sum would make the whole sum
    // NULL.
    sql.Format(L"SELECT IFNULL(PayBillGetAmount,0)+IFNULL(GetAmount,0) FROM T_Purchase WHERE PurID=%ld",
               std::wcstol(purID, nullptr, 10));
    const CString paid = Money(std::wcstod(CDBAdapter::GetInstance()->ExecForScalarStr(sql), nullptr), L"");
    CVelPayDlg dlg(this);
    dlg.SetPayInfo(m_list.Cell(nRow, COL_SUPP), purID, owe, paid);
    dlg.m_nSupplierMode = 0;
    dlg.DoModal();
    // Reloads whatever the dialog's outcome; nRow may mean another bill afterwards.
    LoadBillList();
}

void CPurBillList::Delete(int nRow)
{
    if (!Allowed(L"020403")) return;
    // Copied out of the list first: after a successful delete the reload replaces the rows, and
    // nRow no longer names this bill when the log text is made.
    const CString code = m_list.Cell(nRow, COL_CODE), purID = m_list.Cell(nRow, COL_ID);
    // The bill's mobile record and delete packet go with the commit.
    switch (vel::billlist::DeleteBill(nullptr, [&] { return m_bll.DeletePurBill(purID, 0, 0) != FALSE; })) {
    case vel::billlist::Deleted::Done:
        Tip(L"删除单据成功！");
        LoadBillList();
        break;
    case vel::billlist::Deleted::Failed: Tip(L"删除单据失败！请确认单据是否已锁定？"); break;
    case vel::billlist::Deleted::Declined: break;
    }
    CString remark;
    remark.Format(L"单据号：%s", code.GetString());
    CDBAdapter::GetInstance()->WriteOperateLog(L"供应商", L"进货列表", L"删除", remark);
}

void CPurBillList::OnSearch()
{
    if (Allowed(L"020401")) LoadBillList();
}

void CPurBillList::OnShowDetail()
{
    ListWaitCursor wait;
    vel::billlist::SaveViewSetting(L"PURLISTSHOWPROD", m_detail);
    // Drawing is held back while the columns change width, so the old rows are not painted in the
    // new layout.
    SetRedraw(FALSE);
    SetColumnWidths();
    SetRedraw(TRUE);
    LoadBillList();
}

BOOL CPurBillList::PreTranslateMessage(MSG* pMsg)
{
    // Enter goes from the supplier to the product and from there to the search button. An answer
    // of -1 means the key was not taken and the dialog handles it.
    const int taken = FilterRowKey(Filters(), pMsg, &m_prod, &m_query, [this] { LoadBillList(); });
    if (taken >= 0) return taken;
    return CDialog::PreTranslateMessage(pMsg);
}

vel::purlist::FilterRow CPurBillList::Filters()
{
    return {this, 2093, 2084, 2063, 2087, &m_supp, &m_prod, &m_key, &m_start, &m_end, &m_query};
}

void CPurBillList::SetColumnWidths()
{
    if (!m_list.m_hWnd) return;
    CRect rc;
    // 16 pixels are held back from the shares. A list 1016 wide shares out 1000, which gives the
    // date column 110 in the line view and 150 in the bill view.
    m_list.GetClientRect(&rc);
    vel::billlist::SetColumnShares(m_list, kPurBillColumns, rc.Width() - 16, DetailMode());
}

void CPurBillList::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_toolBar.m_hWnd || nType == SIZE_MINIMIZED) return;
    LayoutFilterRow(Filters(), cx);
    m_toolBar.MoveWindow(-2, 59, 300, 40);
    m_detail.MoveWindow(298, 71, 110, 16);
    m_period.MoveWindow(50, 104, 200, 16);
    // The list reaches two pixels past the page on both sides and leaves 15 below. A page 500 high
    // gives it 361; a page too low for it gives 0 instead of a negative height.
    m_list.MoveWindow(-2, 124, cx + 4, std::max(0, cy - 124 - 15));
    SetColumnWidths();
    Invalidate(FALSE);
}

void CPurBillList::OnPaint()
{
    CPaintDC paint(this);
    CDC& dc = paint;
    CRect rc;
    GetClientRect(&rc);
    // The bands go first, since the totals are painted on top of them. The first total is the same
    // in both views; the second is the count in the line view and the debt in the bill view.
    PaintListBands(dc, rc);
    vel::billlist::PaintTotals(dc, this, m_period,
                               {{L"总进货：", m_strTotalPur, RGB(30, 131, 53), 0},
                                DetailMode() ? vel::billlist::Total{L"总数量：", m_strTotalCount, RGB(30, 131, 53), 10}
                                             : vel::billlist::Total{L"欠款：", m_strTotalOwe, RGB(201, 93, 55), 40}});
}
