/*
 * Lists sale bills, or their single lines in detail mode, for the filter at the top of the window,
 * with totals painted over the list and links in each row to open, receive on or delete a bill.
 * Refresh reads the filter, picks one of three queries and has ReadSaleListRows build the rows and
 * totals in one pass; OnPaint later draws the totals from the stored texts. The links work back
 * from the row's cells, hidden ones included, so cell texts and their prefixes are data as well as
 * display. Receiving and deleting end in a new Refresh.
 */
#include "SaleListDlg.h"

#include "BillListPaint.h"
#include "DBAdapter.h"
#include "SaleEntrySeams.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelListCtrlData.h"
#include "VelRecDlg.h"

#include "QueryRowCells.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cwchar>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kRowBack = RGB(252, 252, 252);
const COLORREF kRowText = RGB(60, 60, 60);

// The position in this table is the column number used when rows are filled. The two numbers are
// shares of the list width, first for detail mode, then for the bill list; in either mode they add
// up to about 1, so widening one column means narrowing another. A share of 0 in both still holds
// data, such as the BillID the row links need or the second half of a joined pair.
const vel::billlist::Column kColumns[CSaleListDlg::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER, 0.048, 0.048}, {L"单据日期", LVCFMT_LEFT, 0.11, 0.15},  {L"单据编号", LVCFMT_LEFT, 0, 0},
    {L"客户名称", LVCFMT_LEFT, 0.11, 0.17}, {L"货品名称", LVCFMT_LEFT, 0.13, 0},     {L"货品属性", LVCFMT_LEFT, 0, 0},
    {L"数量", LVCFMT_RIGHT, 0.09, 0},       {L"数量", LVCFMT_RIGHT, 0, 0},           {L"数量", LVCFMT_CENTER, 0.03, 0},
    {L"单价", LVCFMT_RIGHT, 0.11, 0},       {L"折后价", LVCFMT_RIGHT, 0, 0},         {L"折扣率(%)", LVCFMT_RIGHT, 0.08, 0},
    {L"金额", LVCFMT_RIGHT, 0.1, 0.14},     {L"折后金额", LVCFMT_RIGHT, 0, 0},       {L"收款", LVCFMT_RIGHT, 0, 0.14},
    {L"欠款", LVCFMT_RIGHT, 0, 0},          {L"销售员", LVCFMT_LEFT, 0, 0.08},       {L"备注", LVCFMT_LEFT, 0.09, 0.15},
    {L"备注", LVCFMT_LEFT, 0, 0},           {L"操作", LVCFMT_LEFT, 0.035, 0.035},    {L"操作", LVCFMT_LEFT, 0.035, 0.035},
    {L"操作", LVCFMT_LEFT, 0.035, 0.035},   {L"BillID", LVCFMT_LEFT, 0, 0},
};

// The format must take exactly one double.
CString Fmt(const wchar_t* f, double v)
{
    CString s;
    s.Format(f, v);
    return s;
}

// A cell of the row being built; a red text stands on white.
void SetCell(CVelListCtrlData& row, int col, const wchar_t* text, COLORREF color = kRowText)
{
    row.SetItemText(0, col, text, color, color == kRed ? RGB(255, 255, 255) : kRowBack);
}

void SetLinkCell(CVelListCtrlData& row, int col, const wchar_t* text, unsigned style)
{
    row.SetLinkItemText(0, col, text, style, kRowText, kRowBack);
}

// Pairs a column with its right neighbour: Join(r, 9) puts the price and the discounted price
// together, the latter having no width of its own.
void Join(CVelListCtrlData& row, int first) { row.SetColSpan(0, first, first + 1); }

// The query columns a refresh reads.
enum SaleListField {
    // These values index kSaleListFieldNames, and SLF_FIELDS, kept last, is their number. Product
    // fields are read in detail mode only, bill sums in the bill list only.
    SLF_COPIES, SLF_BILLDATE, SLF_CLIENTCODE, SLF_COMPANY, SLF_OWE, SLF_USER, SLF_SALEID, SLF_PRODNAME, SLF_SKUVAL,
    SLF_PRODCODE, SLF_SHOWCOUNT, SLF_DEDUCT, SLF_UNIT, SLF_SHOWPRICE, SLF_DISPRICE, SLF_DISCOUNT, SLF_DISAMOUNT,
    SLF_ITEMREMARK, SLF_SNO, SLF_COST, SLF_BONUS, SLF_BILLAMOUNT, SLF_DISCAMOUNT, SLF_ALLGET, SLF_REMARK, SLF_TOTALCOST,
    SLF_TOTALBONUS, SLF_FIELDS
};
// Same order as SaleListField, entry for entry. A name left out still compiles: the later names
// move up by one field and the last entry becomes null.
const wchar_t* const kSaleListFieldNames[SLF_FIELDS] = {
    L"Copies",        L"BillDate",     L"ClientBillCode", L"CompanyName",  L"OweAmount",     L"UserName",
    L"SaleID",        L"ProdName",     L"SKUVal",         L"ProdCode",     L"ItemShowCount", L"DeductCount",
    L"ShowUnitName",  L"ItemShowPrice", L"ItemDisPrice",  L"ItemDiscount", L"ItemDisAmount", L"ItemRemark",
    L"ProdSNO",       L"SaleCost",     L"Bonus",          L"BillAmount",   L"DiscountAmount", L"AllGetAmount",
    L"Remark",        L"TotalSaleCost", L"TotalBonus"};

// The current row's values by field, and the numbers written into cells.
using CSaleListCells = vel::db::QueryRowCells<SLF_FIELDS>;
using CSaleListNumber = vel::db::FixedCellText;

// The cells each kind of row leaves empty; the others are written once.
const int kSaleListDetailBlank[] = {14};
// Cells 0 to 3, 15, 16 and 19 to 22 are written for both kinds of row, and 12, 13, 14 and 17 by
// the bill branch; with these nine that makes all 23. A cell moved into or out of a branch needs
// the matching change here, or it stays unwritten.
const int kSaleListBillBlank[] = {4, 5, 6, 7, 8, 9, 10, 11, 18};

// How rows are written: detail picks the branch, clinic shows the count and the copies as a
// product, deductJoined pairs the count with its shortage, and the dots are the decimals of counts
// and prices.
struct SaleListRowStyle {
    bool detail = false, clinic = false, deductJoined = false;
    int countDot = 2, priceDot = 2;
};

// The debt is summed in the bill list only and the count in detail mode only; the other one stays
// 0.
struct SaleListTotals {
    double sale = 0, owe = 0, count = 0, cost = 0, bonus = 0;
};

// Every row of the query as a list row of 23 cells, the totals added up on
// the way; a database error leaves the rows read so far.
void ReadSaleListRows(CppSQLite3Query& q, const SaleListRowStyle& style, SaleListTotals& totals,
                      std::vector<CVelListRow>& rows)
{
    // An empty result leaves the totals at zero and the list without rows.
    if (q.numFields() == 0 || q.eof()) return;
    // A starting size that saves early regrowth, not a limit on the rows.
    rows.reserve(4096);
    CSaleListCells v(q, kSaleListFieldNames);
    // Three buffers because texts must stand side by side: a and b hold the two prices while they
    // are compared, and c goes into two cells and then into the total.
    CSaleListNumber a, b, c;
    // The bill's own cells, read again only when a row starts another bill:
    // a bill's lines come together.
    struct {
        std::wstring id, date, code, company, user, owe;
        double copies = 0, oweAmount = 0;
    } bill;
    // n numbers the list rows, not the bills: in detail mode a bill with three lines takes three
    // numbers.
    for (int n = 1; !q.eof(); q.nextRow(), ++n) {
        CVelListCtrlData r(CSaleListDlg::COL_COUNT);
        if (r.InsertItem(0, L"", kRowText, kRowBack) < 0) break;
        for (int col : style.detail ? std::span<const int>(kSaleListDetailBlank) : std::span<const int>(kSaleListBillBlank))
            SetCell(r, col, L"");
        const wchar_t* id = v.Text(SLF_SALEID);
        // The id starts out empty, so the test for the first row makes sure the bill's cells are
        // read even if the first id is empty too.
        if (n == 1 || bill.id != id) {
            bill.id = id;
            bill.date = v.Text(SLF_BILLDATE);
            bill.code = v.Text(SLF_CLIENTCODE);
            bill.company = v.Text(SLF_COMPANY);
            bill.user = v.Text(SLF_USER);
            bill.copies = v.Num(SLF_COPIES);
            bill.oweAmount = v.Num(SLF_OWE);
            // An amount within a millionth of zero counts as zero, so a rounding leftover such as
            // -0.0000003 shows as 0.00; the debt total below uses the same limit. The prefix must
            // stay two characters long, because Receive cuts off exactly two.
            bill.owe = std::fabs(bill.oweAmount) < 0.000001 ? L"欠:0.00" : a.Put(L"欠:", bill.oweAmount, 2);
        }
        const double copies = bill.copies, oweAmount = bill.oweAmount;
        SetCell(r, 0, a.Put(L"", n, 0));
        SetCell(r, 1, bill.date.c_str());
        SetLinkCell(r, 2, bill.code.c_str(), 0);
        SetCell(r, 3, bill.company.c_str());
        SetCell(r, 15, bill.owe.c_str(), oweAmount > 0 ? kRed : kRowText);
        SetCell(r, 16, bill.user.c_str());
        SetLinkCell(r, 19, L"修改", 1);
        SetLinkCell(r, 20, L"收款", 1);
        SetLinkCell(r, 21, L"删除", 1);
        // The id has no width on screen, but opening, receiving and deleting all take the bill
        // from this cell.
        SetCell(r, 22, bill.id.c_str());
        // The pairs are date and number, product name and attributes, price and discounted price,
        // received and owed.
        Join(r, 1);
        Join(r, 4);
        Join(r, 9);
        Join(r, 14);
        if (style.deductJoined) Join(r, 6);
        if (style.detail) {
            const double showCount = v.Num(SLF_SHOWCOUNT);
            SetCell(r, 4, v.Text(SLF_PRODNAME));
            const CString skuVal = v.Text(SLF_SKUVAL);
            // Without attributes the product code stands alone; otherwise the attribute text comes
            // first, then a space and the code.
            if (skuVal.IsEmpty()) SetCell(r, 5, v.Text(SLF_PRODCODE));
            else SetCell(r, 5, CUtil::GetProdSKUValSpeed(skuVal) + L" " + v.Text(SLF_PRODCODE));
            // With a count of 3, 7 copies and two decimals the clinic row shows 3.00*7 and any
            // other row 21.00. The first text is copied into a CString so that the second can be
            // appended.
            if (style.clinic) SetCell(r, 6, CString(a.Put(L"", showCount, style.countDot)) + b.Put(L"*", copies, 0));
            else SetCell(r, 6, a.Put(L"", showCount * copies, style.countDot));
            const double deduct = v.Num(SLF_DEDUCT);
            SetCell(r, 7, deduct != 0 ? a.Put(L"短：", deduct, style.countDot) : L"");
            SetCell(r, 8, v.Text(SLF_UNIT));
            // Both prefixes are two characters, which the comparison below skips. Since it
            // compares texts, 9.999 and 10.001 at two decimals both read 10.00 and are not marked
            // red.
            a.Put(L"原：", v.Num(SLF_SHOWPRICE), style.priceDot);
            b.Put(L"折：", v.Num(SLF_DISPRICE), style.priceDot);
            // The prices differ as shown, past their prefixes.
            const COLORREF discColor = std::wcscmp(a.Text() + 2, b.Text() + 2) != 0 ? kRed : kRowText;
            SetCell(r, 9, a.Text());
            SetCell(r, 10, b.Text(), discColor);
            SetCell(r, 11, a.Put(L"", v.Num(SLF_DISCOUNT), 6));
            c.Put(L"", v.Num(SLF_DISAMOUNT) * copies, 2);
            SetCell(r, 12, c.Text());
            SetCell(r, 13, c.Text(), discColor);
            SetCell(r, 17, v.Text(SLF_ITEMREMARK));
            SetCell(r, 18, v.Text(SLF_SNO));
            Join(r, 17);
            // The total adds the amount as shown, rounded to two decimals, so it agrees with the
            // visible column: two lines of 10.004 give 20.00, not 20.01.
            totals.sale += std::wcstod(c.Text(), nullptr);
            totals.count += showCount * copies;
            // Cost and bonus are taken per unit: a cost of 12 with a count of 3 and 2 copies adds
            // 72.
            totals.cost += v.Num(SLF_COST) * showCount * copies;
            totals.bonus += v.Num(SLF_BONUS) * showCount * copies;
        } else {
            // From here to the end of the branch this name hides the struct of the same name, so
            // the bill's cached texts are out of reach; the copies and the debt were taken out
            // above.
            const double bill = v.Num(SLF_BILLAMOUNT), disc = v.Num(SLF_DISCAMOUNT);
            // The query's amounts are for one copy: 100 with 7 copies shows as 700.00. The colour
            // compares the two amounts before they are multiplied.
            SetCell(r, 12, a.Put(L"原:", bill * copies, 2));
            SetCell(r, 13, a.Put(L"折:", disc * copies, 2), bill != disc ? kRed : kRowText);
            SetCell(r, 14, a.Put(L"收:", v.Num(SLF_ALLGET), 2));
            SetCell(r, 17, v.Text(SLF_REMARK));
            Join(r, 12);
            totals.sale += disc * copies;
            // Added in this branch only: in detail mode each line repeats its bill's debt, so a
            // bill with three lines would count it three times.
            totals.owe += std::fabs(oweAmount) < 0.000001 ? 0 : oweAmount;
            totals.cost += v.Num(SLF_TOTALCOST);
            totals.bonus += v.Num(SLF_TOTALBONUS);
        }
        // A row is handed over only when complete, so an error halfway through a row drops that
        // row and keeps the earlier ones.
        rows.push_back(r.GetData());
    }
}

} // namespace

// Only ties commands and messages to their handlers; the controls themselves are set up in
// OnInitDialog.
CSaleListDlg::CSaleListDlg() : CBillListPage(IDD)
{
    MapCommand(IDC_QUERY, &CSaleListDlg::OnQuery);
    MapCommand(IDC_DETAIL, &CSaleListDlg::OnDetail);
    MapCommand(IDC_OWE, &CSaleListDlg::OnOweOnly);
    MapCommand(IDC_PRINT, &CSaleListDlg::OnPrintCheck);
    MapMessage(CVelToolBar::MSG_COMMAND, &CSaleListDlg::OnToolBar);
    MapMessage(CVelSelectWnd::MSG_PICK, &CSaleListDlg::OnPick);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CSaleListDlg::OnListLink);
}

CSaleListDlg::~CSaleListDlg() = default;

// Declares the labels and plain controls. Their final places come from OnSize, which finds the
// labels by the numbers given here, so a number changed here must be changed there as well.
DialogTemplate CSaleListDlg::GetTemplate() const
{
    using namespace vel::billlist;
    DialogTemplate t = PageFrame();
    AddLabels(t, {{2199, L"类型"}, {2093, L"客户"}, {2116, L"销售员"}, {2084, L"货品"}, {2063, L"日期"}, {2087, L"至"}});
    t.items.push_back({L"STATIC", L"", IDC_PERIOD, CRect(0, 0, 200, 16), WS_CHILD | WS_VISIBLE});
    AddKeywordAndQuery(t, IDC_KEY, IDC_QUERY);
    AddCheck(t, IDC_DETAIL, L"显示销售明细", 100);
    AddCheck(t, IDC_OWE, L"有欠款", 60);
    AddCheck(t, IDC_PRINT, L"收到单据后打印", 120);
    return t;
}

BOOL CSaleListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Read once when the window opens; the value ZHY later selects the clinic's row style and its
    // way of deleting a bill.
    m_strIndustry = CUtil::GetMemoryValue(L"_VELSOFTVER");
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, 0, 0, 0, 0x20, L"宋体");
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;

    m_kind.Create(this, IDC_KIND, 7, 1);
    CStringArray kinds;
    // Builds entries such as 零售|零售||. The empty first one lets the user lift the restriction,
    // which ReadFilter turns into kind 0.
    for (const wchar_t* k : {L"", L"零售", L"批发"}) kinds.Add(CString(k) + L"|" + k + L"||");
    m_kind.SetListData(kinds);
    m_kind.SetListSize(0, 100);
    m_kind.SetEditEnable(0);
    m_cust.Create(this, IDC_CUST, 0, 1);
    m_cust.SetListSize(200, 200);
    CStringArray rows;
    CVelGetSelData::GetCustList(db, rows);
    m_cust.SetListData(rows);
    m_user.Create(this, IDC_USER, 6, 1);
    rows.RemoveAll();
    CVelGetSelData::GetUser(db, rows);
    m_user.SetListData(rows);
    m_prod.Create(this, IDC_PROD, 1, 0);
    rows.RemoveAll();
    CVelGetSelData::GetProdList(db, rows);
    m_prod.SetListData(rows);

    CreateFilterParts(IDC_KEY, L" 关键字", IDC_QUERY, IDC_START, IDC_END, 7);
    CreateToolBar(IDC_TOOLBAR);
    m_toolBar.AddItem(101, L"新增销售单", L"\\images\\toolbar\\add_red.png", L"新增销售单", CSize(103, 27), 1, 0, 0);
    m_toolBar.AddItem(103, L"导出", L"\\images\\toolbar\\export.png", L"导出", CSize(66, 27), 0, 0, 0);
    m_toolBar.AddItem(106, L"查看销售报表", L"\\images\\toolbar\\rpt.png", L"查看销售报表", CSize(112, 27), 0, 0, 0);
    m_toolBar.AddItem(107, L"锁定", L"\\images\\toolbar\\bal.png", L"锁定", CSize(66, 27), 0, 0, 0);

    vel::billlist::CreateExtend(m_extend, this, IDC_EXTEND, L"销售单", false);

    m_detail.SubclassDlgItem(IDC_DETAIL, this);
    m_owe.SubclassDlgItem(IDC_OWE, this);
    m_print.SubclassDlgItem(IDC_PRINT, this);
    // The stored states are restored before the list is sized and filled, since the debt box is
    // part of the filter and the detail box decides the view.
    m_detail.SetCheck(vel::billlist::ReadViewSetting(L"SALELISTSHOWPROD", L"0"));
    m_owe.SetCheck(vel::billlist::ReadViewSetting(L"SALELISTSHOWOWE", L"0"));
    m_print.SetCheck(vel::billlist::ReadViewSetting(L"SALEBILLPRINTIM", L""));
    // The colour of the strip they sit on (common_top_bg.png).
    for (CVelCheckBox* c : {&m_detail, &m_owe, &m_print}) c->SetBackColor(RGB(248, 249, 254));
    m_period.SubclassDlgItem(IDC_PERIOD, this);

    vel::billlist::CreateList(m_list, this, IDC_LIST, kColumns);
    CRect rc;
    GetClientRect(&rc);
    // Earlier size messages are ignored while the tool bar has no window, so the layout is done by
    // hand once all controls exist.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    // The first fill waits for the timer, so the window can open before the query runs.
    SetTimer(TIMER_REFRESH, 100, nullptr);
    return TRUE;
}

// An id that is none of the three cases also gives the customer selector.
CVelSelectWnd& CSaleListDlg::Selector(UINT nID)
{
    switch (nID) {
    case IDC_KIND: return m_kind;
    case IDC_USER: return m_user;
    case IDC_PROD: return m_prod;
    default: return m_cust;
    }
}

CString CSaleListDlg::PeriodText() const { return vel::billlist::WindowText(m_period); }

// Requests from the host window: 101 filters by the customer whose name p2 points to, a null p2
// clearing that filter; 105 reloads the customers and the rows; 117 reloads the product choices
// and leaves the rows as they are. Other commands are ignored.
int CSaleListDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR, INT_PTR)
{
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray rows;
    switch (nCmd) {
    case 101:
        m_cust.SetWindowTextW(p2 ? reinterpret_cast<const wchar_t*>(p2) : L"");
        Refresh();
        break;
    case 105:
        CVelGetSelData::GetCustList(db, rows);
        m_cust.SetListData(rows);
        Refresh();
        break;
    case 117:
        CVelGetSelData::GetProdList(db, rows);
        m_prod.SetListData(rows);
        break;
    default: break;
    }
    return 0;
}

CSaleListDlg::Filter CSaleListDlg::ReadFilter() const
{
    using namespace vel::billlist;
    Filter f;
    f.cust = SelectorText(m_cust);
    f.user = SelectorText(m_user);
    f.prod = SelectorText(m_prod);
    // The cast is there because this method is const while the edit's getter is not.
    f.key = const_cast<CVelEdit&>(m_key).GetWindowStr();
    f.start = PickerDate(m_start);
    f.end = PickerDate(m_end);
    f.owe = m_owe.GetCheck() ? 1 : 0;
    const CString kind = SelectorText(m_kind);
    // 1 is retail, 2 wholesale, and anything else, the empty choice included, puts no limit on the
    // kind.
    f.kind = kind == L"零售" ? 1 : kind == L"批发" ? 2 : 0;
    return f;
}

void CSaleListDlg::Refresh()
{
    CWaitCursorScope wait;
    vel::billlist::FillClock clock;
    m_list.DeleteAllItems();
    const Filter f = ReadFilter();
    // The ids are taken afresh from the selector's current choice, fields 8 and 7 as in OnPick,
    // and replace those OnPick stored. The picked text is left as OnPick set it.
    m_strPickedProdID = m_prod.GetSelValByIndex(8, 0);
    m_strPickedItemID = m_prod.GetSelValByIndex(7, 0);
    const bool detail = DetailMode();
    CppSQLite3Query q;
    // The search by id needs both a product picked from the list and its id; text that was merely
    // typed is searched as text. The bill list always goes by the text.
    if (detail && !m_strPickedProdText.IsEmpty() && !m_strPickedProdID.IsEmpty())
        q = m_bll.GetSaleItemListQByID(f.start, f.end, f.cust, m_strPickedProdID, m_strPickedItemID, f.key, f.owe, f.kind,
                                       f.user);
    else if (detail)
        q = m_bll.GetSaleItemListQ(f.start, f.end, f.cust, f.prod, f.key, f.owe, f.kind, f.user);
    else
        q = m_bll.GetSaleBillListQ(f.start, f.end, f.cust, f.prod, f.key, f.owe, f.kind, f.user);
    clock.Queried();

    SaleListRowStyle style;
    style.detail = detail;
    style.clinic = m_strIndustry == L"ZHY";
    style.deductJoined = CUtil::GetMemoryValue(L"SALEDEDUCTCOUNT") == L"1";
    style.countDot = CUtil::GetCountDecimalDot();
    style.priceDot = CUtil::GetPriceDecimalDot();
    SaleListTotals totals;
    std::vector<CVelListRow> rows;
    // finalize can throw as well, so it stands inside the block. After an error the rows and
    // totals read up to then are still shown.
    try {
        ReadSaleListRows(q, style, totals, rows);
        q.finalize();
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), CSuperLog::enLogInfoNormal, true);
    }
    clock.Read();
    // All rows go over in one call and are moved, so the vector must not be used afterwards.
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));
    clock.Handed();
    m_strTotalSale = Fmt(L"%.02lf元", totals.sale);
    m_strTotalOwe = Fmt(L"%.02lf元", totals.owe);
    m_strTotalCount = Fmt(L"%.02lf", totals.count);
    m_strTotalCost = Fmt(L"%.02lf元", totals.cost);
    m_strTotalBonus = Fmt(L"%.02lf元", totals.bonus);
    CString period;
    period.Format(L"销售记录：%s～%s", f.start.GetString(), f.end.GetString());
    m_period.SetWindowTextW(period);
    // Comes after all the total texts are set, because OnPaint draws from those members.
    vel::billlist::InvalidateTotals(this, m_period);
    m_times = clock.Times();
}

void CSaleListDlg::Export()
{
    if (!Allowed(L"010402")) return;
    // The filter is read and queried anew, so the sheet follows the filter as it stands now, which
    // may differ from the rows on screen.
    const Filter f = ReadFilter();
    const bool detail = DetailMode();
    const CString title = vel::billlist::ExportTitle(detail ? L"销售单明细" : L"销售单列表", f.key, f.start, f.end);
    const bool costs = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0") == L"1";
    const CString skuNames = CUtil::GetMemoryValue(L"SKUVAL");
    CppSQLite3Query q;
    if (!detail)
        q = m_bll.GetSaleBillListQ(f.start, f.end, f.cust, f.prod, f.key, f.owe, f.kind, f.user);
    else if (costs)
        q = m_bll.GetSaleItemCostListQ(f.start, f.end, f.cust, f.prod, f.key, f.owe, f.kind, f.user);
    else if (!m_strPickedProdText.IsEmpty() && !m_strPickedProdID.IsEmpty())
        q = m_bll.GetSaleItemListQByID(f.start, f.end, f.cust, m_strPickedProdID, m_strPickedItemID, f.key, f.owe, f.kind,
                                       f.user);
    else
        q = m_bll.GetSaleItemListQ(f.start, f.end, f.cust, f.prod, f.key, f.owe, f.kind, f.user);
    if (q.numFields() == 0 || q.eof()) {
        Tip(L"没有需要导出的数据！");
        return;
    }
    const int cd = CUtil::GetCountDecimalDot(), pd = CUtil::GetPriceDecimalDot();
    // Three comma lists that run in step: caption, query field and number format, where -1 marks
    // text and any other number gives the decimals. A column added to one must be added at the
    // same place in the other two.
    CString captions, names, codes;
    bool sku = false;
    if (!detail && !costs) {
        captions = L"单据日期,单据编号,客户名称,客户类别,送货地址,单据金额,折后金额,已收款,欠款,说明,销售员";
        names = L"BillDate,BillCode,CompanyName,CustTypeName,SendAddr,BillAmount,DiscountAmount,AllGetAmount,OweAmount,"
                L"Remark,UserName";
        codes = L"-1,-1,-1,-1,-1,2,2,2,2,-1,-1";
    } else if (!detail) {
        captions = L"单据日期,单据编号,客户名称,客户类别,送货地址,单据金额,折后金额,已收款,欠款,成本,提成,说明,销售员";
        names = L"BillDate,BillCode,CompanyName,CustTypeName,SendAddr,BillAmount,DiscountAmount,AllGetAmount,OweAmount,"
                L"TotalSaleCost,TotalBonus,Remark,UserName";
        codes = L"-1,-1,-1,-1,-1,2,2,2,2,2,2,-1,-1";
    } else if (!costs) {
        // With attribute names set, each list gains one column after the product name. The same
        // flag must choose all three texts, or every later column shifts by one.
        sku = !skuNames.IsEmpty();
        captions = sku ? L"单据日期,单据编号,客户名称,客户类别,送货地址,电话号码,货品条码,货品类别,货品名称,[SKU],单位,数量,"
                         L"单价,折扣率(%),折后价,折后金额,备注,销售员,说明,串号"
                       : L"单据日期,单据编号,客户名称,客户类别,送货地址,电话号码,货品条码,货品类别,货品名称,单位,数量,单价,"
                         L"折扣率(%),折后价,折后金额,备注,销售员,说明,串号";
        names = sku ? L"BillDate,BillCode,CompanyName,CustTypeName,SendAddr,Tel,ProdCode,ProdTypeName,ProdName,SKUVal,"
                      L"ShowUnitName,ItemShowCount,ItemShowPrice,ItemDiscount,ItemDisPrice,ItemDisAmount,ItemRemark,"
                      L"UserName,Remark,ProdSNO"
                    : L"BillDate,BillCode,CompanyName,CustTypeName,SendAddr,Tel,ProdCode,ProdTypeName,ProdName,"
                      L"ShowUnitName,ItemShowCount,ItemShowPrice,ItemDiscount,ItemDisPrice,ItemDisAmount,ItemRemark,"
                      L"UserName,Remark,ProdSNO";
        // The decimals go to count, price and discounted price in that order; discount rate and
        // amount keep two. With count 0 and price 3 the numeric part reads 0,3,2,3,2.
        codes.Format(sku ? L"-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,%d,%d,2,%d,2,-1,-1,-1,-1"
                         : L"-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,%d,%d,2,%d,2,-1,-1,-1,-1",
                     cd, pd, pd);
    } else {
        sku = !skuNames.IsEmpty();
        captions = sku ? L"单据日期,单据编号,客户名称,送货地址,电话号码,货品条码,货品名称,[SKU],单位,数量,折后价,折后金额,成本,"
                         L"提成,备注,销售员,说明"
                       : L"单据日期,单据编号,客户名称,送货地址,电话号码,货品条码,货品名称,单位,数量,折后价,折后金额,成本,"
                         L"提成,备注,销售员,说明";
        names = sku ? L"BillDate,BillCode,CompanyName,SendAddr,Tel,ProdCode,ProdName,SKUVal,ShowUnitName,ItemShowCount,"
                      L"ItemDisPrice,ItemDisAmount,SaleCost,Bonus,ItemRemark,UserName,Remark"
                    : L"BillDate,BillCode,CompanyName,SendAddr,Tel,ProdCode,ProdName,ShowUnitName,ItemShowCount,"
                      L"ItemDisPrice,ItemDisAmount,SaleCost,Bonus,ItemRemark,UserName,Remark";
        // Here the third value is for the cost, while amount and bonus keep two decimals.
        codes.Format(sku ? L"-1,-1,-1,-1,-1,-1,-1,-1,-1,%d,%d,2,%d,2,-1,-1,-1"
                         : L"-1,-1,-1,-1,-1,-1,-1,-1,%d,%d,2,%d,2,-1,-1,-1",
                     cd, pd, pd);
    }
    vel::billlist::WriteSheet(title, q, {captions, names, codes}, sku ? skuNames : CString());
    CDBAdapter::GetInstance()->WriteOperateLog(L"客户", L"销售列表", L"导出", title);
    q.finalize();
}

LRESULT CSaleListDlg::OnToolBar(WPARAM wParam, LPARAM)
{
    // The numbers are the item ids given to AddItem in OnInitDialog.
    switch (static_cast<int>(wParam)) {
    case 101: HostCommand(100, Arg(CString(L"FKHXSD02"))); break;
    case 103: Export(); break;
    case 106: HostCommand(112, Arg(CString(L"FKHXSBB01"))); break;
    case 107:
        // Needs both the right and a month balance function set in the seams; with the right but
        // no function the click does nothing.
        if (Allowed(L"010410") && vel::saleentry::Seams().monthBalance) vel::saleentry::Seams().monthBalance(this);
        break;
    default: break;
    }
    return 0;
}

LRESULT CSaleListDlg::OnPick(WPARAM wParam, LPARAM lParam)
{
    const UINT id = static_cast<UINT>(lParam);
    // Choosing a kind clears the customer, so a name left from before does not narrow the new
    // choice.
    if (id == IDC_KIND) {
        m_cust.SetWindowTextW(L"");
        return 1;
    }
    if (id != IDC_PROD) return 1;
    const CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    auto clear = [this] {
        m_strPickedProdText.Empty();
        m_strPickedProdID.Empty();
        m_strPickedItemID.Empty();
    };
    // An emptied selector must forget the stored product, or the next search could still go by its
    // id.
    if (text.IsEmpty()) {
        clear();
        return 1;
    }
    CStringArray rows, f;
    CUtil::splitString(text, '~', rows);
    // Only the first of the rows separated by ~ counts. It needs at least nine fields because
    // index 8 is read below; a shorter one clears the pick and returns 0.
    if (rows.IsEmpty() || CUtil::splitString(rows[0], '|', f) < 9) {
        clear();
        return 0;
    }
    m_strPickedProdText = f[1];
    m_strPickedItemID = f[7];
    m_strPickedProdID = f[8];
    return 1;
}

LRESULT CSaleListDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    return OnLink(static_cast<int>(wParam), static_cast<int>(lParam));
}

// Takes the same path as the row's edit link, including its check of the row number.
int CSaleListDlg::OpenRow(int nRow) { return OnLink(nRow, COL_OPEN); }

int CSaleListDlg::OnLink(int nRow, int nCol)
{
    // A row outside the list, such as -1 for no row, does nothing and returns 0.
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return 0;
    switch (nCol) {
    case COL_CODE: ShowExtend(nRow); return 1;
    case COL_OPEN:
        HostCommand(101, Arg(CString(L"FKHXSD02")), 0, 0, Arg(m_list.Cell(nRow, COL_ID)));
        return 1;
    case COL_REC: return Receive(nRow);
    case COL_DEL: return Delete(nRow);
    default: return 1;
    }
}

void CSaleListDlg::ShowExtend(int nRow)
{
    vel::billlist::ShowRowExtend(m_extend, m_list, nRow, COL_CODE, L"T_Sale", L"销售单");
}

int CSaleListDlg::Receive(int nRow)
{
    // Cuts the two-character prefix, so 欠:120.50 becomes 120.50. Detail rows leave the received
    // cell blank, and then got is empty.
    const CString owe = m_list.Cell(nRow, COL_OWE).Mid(2);
    const CString got = m_list.Cell(nRow, COL_GET).Mid(2);
    // Only a debt of exactly zero as shown is refused; a negative one still opens the dialog.
    if (std::wcstod(owe, nullptr) == 0) {
        Tip(L"当前单据客户欠款为零，不能收款！");
        return 0;
    }
    CVelRecDlg dlg(this);
    dlg.SetBillInfo(m_list.Cell(nRow, COL_CUST), m_list.Cell(nRow, COL_ID), owe, got);
    dlg.DoModal();
    // Runs however the dialog was closed, so receipts stored in it show up at once.
    Refresh();
    return 1;
}

int CSaleListDlg::Delete(int nRow)
{
    if (!Allowed(L"010403")) return 0;
    const CString saleID = m_list.Cell(nRow, COL_ID);
    const CString cust = m_list.Cell(nRow, COL_CUST);
    // The clinic road deletes the receipts and service records of the bill's
    // own number, read by its key.
    const CString number = m_strIndustry == L"ZHY"
                               ? CVelDataCommon::GetTableFieldStr(L"BillCode", L"T_Sale", L"SaleID", saleID)
                               : m_list.Cell(nRow, COL_CODE);
    // Set by the step that fails. It stays empty when the deletion fails outside these steps, and
    // the general message is used then.
    CString failure;
    CString remark;
    remark.Format(L"单据号：%s", m_list.Cell(nRow, COL_CODE).GetString());
    // The steps run in order and the first one that fails ends the deletion. For the clinic,
    // receipts and service records go before the bill itself; otherwise one call does the whole
    // deletion.
    const vel::billlist::Deleted outcome = vel::billlist::DeleteBill(nullptr, [&] {
        if (m_strIndustry == L"ZHY") {
            const CString code = m_bll.GetCustCodeBySafeName(cust);
            if (!m_bll.DeleteReceiptsByBillCode(code, number, 0)) {
                failure = L"删除之前收款记录失败！";
                return false;
            }
            if (!m_bll.DeleteServiceRecordsBySaleBill(number)) {
                failure = L"删除之前服务记录失败！";
                return false;
            }
            if (!m_bll.DeleteSaleBillOnly(saleID, 0)) {
                failure = L"删除单据失败！";
                return false;
            }
        } else if (!m_bll.DeleteSaleBill(saleID, 0, 0)) {
            failure = L"删除单据失败！";
            return false;
        }
        // The log entry is one of the steps: if it cannot be written, the deletion counts as
        // failed.
        if (!CDBAdapter::GetInstance()->WriteOperateLog(L"客户", L"销售列表", L"删除", remark)) {
            failure = L"删除单据失败！";
            return false;
        }
        // The clinic road's record of the deletion goes with it: named at
        // the commit, and a record that cannot be written fails the commit.
        if (m_strIndustry == L"ZHY") CVelDataCommon::MakeMobSaleBillFile(number, 1);
        return true;
    });
    // The user said no, so there is no message and no refresh.
    if (outcome == vel::billlist::Deleted::Declined) return 1;
    if (outcome == vel::billlist::Deleted::Failed) {
        Tip(failure.IsEmpty() ? CString(L"删除单据失败！") : failure);
        return 0;
    }
    Tip(L"删除单据成功！");
    Refresh();
    return 1;
}

void CSaleListDlg::OnQuery()
{
    if (Allowed(L"010401")) Refresh();
}

void CSaleListDlg::OnDetail()
{
    CWaitCursorScope wait;
    vel::billlist::SaveViewSetting(L"SALELISTSHOWPROD", m_detail);
    // Redrawing is off while the widths change, so the columns do not jump one after another; the
    // rows of the new mode follow with Refresh.
    SetRedraw(FALSE);
    SetColumnWidths();
    SetRedraw(TRUE);
    Refresh();
}

void CSaleListDlg::OnOweOnly()
{
    vel::billlist::SaveViewSetting(L"SALELISTSHOWOWE", m_owe);
    Refresh();
}

void CSaleListDlg::OnPrintCheck()
{
    vel::billlist::SaveViewSetting(L"SALEBILLPRINTIM", m_print);
}

void CSaleListDlg::OnPageTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_FOCUS) m_cust.SetEditFocus();
}

// Shown again (its tab chosen): the bills may have been edited, deleted or
// added meanwhile, and an edited bill is stored under a new id, which the
// rows' links hand on.
void CSaleListDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CCustPluginDlg::OnShowWindow(bShow, nStatus);
    // The window may be shown before its list exists, hence the check. Setting a timer id that is
    // already running restarts it, so showing the window right after opening adds no second timer.
    if (bShow && m_list.m_hWnd) SetTimer(TIMER_REFRESH, 100, nullptr);
}

BOOL CSaleListDlg::PreTranslateMessage(MSG* pMsg)
{
    // The focus moves from customer to product to the query button, and from start date to end
    // date to the query button, which then runs the query. A negative result means the key was not
    // handled here and goes on to the dialog.
    const int taken = vel::billlist::FilterKeys(pMsg, {&m_cust, &m_prod, &m_user, &m_kind},
                                                {{&m_cust, [this] { m_prod.SetEditFocus(); }},
                                                 {&m_prod, [this] { m_query.SetFocus(); }},
                                                 {&m_start, [this] { m_end.SetFocus(); }},
                                                 {&m_end, [this] { m_query.SetFocus(); }},
                                                 {&m_query, [this] { OnQuery(); }}});
    if (taken >= 0) return taken;
    return CDialog::PreTranslateMessage(pMsg);
}

void CSaleListDlg::SetColumnWidths()
{
    // Called from the layout and from the detail box, either of which may come before the list
    // exists.
    if (!m_list.m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    vel::billlist::SetColumnShares(m_list, kColumns, rc.Width() - 16, DetailMode());
}

void CSaleListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages arrive before the controls are made, and a minimized window has no useful size
    // to lay out.
    if (!m_toolBar.m_hWnd || nType == SIZE_MINIMIZED) return;
    // A width of 1220 gives a cell of 200, so the selectors get 130, 160, 140 and 170 and the
    // keyword box starts at 650. In a very narrow window a width would turn negative, which the
    // max calls below stop at 0.
    const int cell = (cx - 20) / 6;
    const int top = 4;
    struct Pair {
        UINT label;
        int lw;
        CWnd* sel;
        int sw;
    } pairs[] = {{2199, 25, &m_kind, cell - 70}, {2093, 25, &m_cust, cell - 40}, {2116, 50, &m_user, cell - 60},
                 {2084, 25, &m_prod, cell - 30}};
    int x = 10;
    for (const Pair& p : pairs) {
        GetDlgItem(p.label)->MoveWindow(x, top, p.lw, 16);
        p.sel->MoveWindow(x, top + 18, std::max(0, p.sw), 23);
        x += std::max(0, p.sw) + 10;
    }
    m_key.MoveWindow(x, top + 18, cell, 23);
    x += cell + 10;
    GetDlgItem(2063)->MoveWindow(x, top, 30, 16);
    m_start.MoveWindow(x, top + 18, 95, 23);
    GetDlgItem(2087)->MoveWindow(x + 98, top + 22, 15, 16);
    m_end.MoveWindow(x + 115, top + 18, 95, 23);
    m_query.MoveWindow(x + 220, top + 17, 70, 25);
    // From here down the heights are fixed: the bar at 57, the period text at 102 and the list
    // from 122 to 15 above the bottom edge. At a height of 600 the list gets 463.
    const int barY = top + 18 + 35;
    m_toolBar.MoveWindow(-2, barY, 425, 40);
    m_detail.MoveWindow(440, barY + 12, 100, 16);
    m_owe.MoveWindow(550, barY + 12, 60, 16);
    m_print.MoveWindow(620, barY + 12, 120, 16);
    const int periodY = barY + 45;
    m_period.MoveWindow(50, periodY, 200, 16);
    m_list.MoveWindow(-2, periodY + 20, cx + 4, std::max(0, cy - (periodY + 20) - 15));
    SetColumnWidths();
    Invalidate(FALSE);
}

void CSaleListDlg::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CDC& dc = paint;
    vel::billlist::PaintListBands(dc, rc);
    const COLORREF green = RGB(30, 131, 53), orange = RGB(201, 93, 55);
    // Debt and count appear only in the mode that sums them. When costs are switched on, cost and
    // bonus take the place of the count in detail mode.
    std::vector<vel::billlist::Total> totals{{L"总销售：", m_strTotalSale, green, 40}};
    if (!DetailMode()) totals.push_back({L"欠款：", m_strTotalOwe, orange, 40});
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0") == L"1") {
        totals.push_back({L"成本：", m_strTotalCost, green, 40});
        totals.push_back({L"提成：", m_strTotalBonus, orange, 40});
    } else if (DetailMode()) {
        totals.push_back({L"总数量：", m_strTotalCount, green, 40});
    }
    vel::billlist::PaintTotals(dc, this, m_period, totals);
}
