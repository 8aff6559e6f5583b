/*
 * Shows quotations in a list and lets the user open, delete and export them. A refill and an
 * export both read the filter controls afresh through ReadFilter and hand the result to RunQuery,
 * so an export follows the controls, not the rows on screen. LineView is the shared switch: the
 * query, the cells filled, the column shares and the sheet layout depend on it and must agree.
 * Link clicks and tool bar buttons end in a host command, in Export or in DeleteRow, which refills
 * the list unless the user declines.
 */
#include "SaleOfferBillList.h"

#include "DBAdapter.h"
#include "MemDC.h"
#include "QueryRowCells.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelListCtrlData.h"

#include <cwchar>

namespace {

const COLORREF kOlText = RGB(60, 60, 60);
const COLORREF kOlBack = RGB(255, 255, 255);

// Entries stand in COL_ order, since cells are written by that index. The first share belongs to
// the line view, which alone fills name, count and price; the second to the view with one row per
// quotation. Columns with share 0 in both still carry data: code, attribute and discounted amount
// are merged into the cell on their left, and BillID is read back by OnLink and DeleteRow.
const vel::billlist::Column kOlColumns[CSaleOfferBillList::COL_ALL] = {
    {L"行号", LVCFMT_CENTER, 0.05, 0.05}, {L"报价日期", LVCFMT_LEFT, 0.12, 0.15}, {L"报价单号", LVCFMT_LEFT, 0, 0},
    {L"客户名称", LVCFMT_LEFT, 0.12, 0.19}, {L"货品名称", LVCFMT_LEFT, 0.17, 0},   {L"货品属性", LVCFMT_LEFT, 0, 0},
    {L"数量", LVCFMT_RIGHT, 0.12, 0},       {L"单价", LVCFMT_RIGHT, 0.12, 0},      {L"金额", LVCFMT_RIGHT, 0.12, 0.18},
    {L"折后金额", LVCFMT_RIGHT, 0, 0},      {L"营业员", LVCFMT_LEFT, 0, 0.12},     {L"备注", LVCFMT_LEFT, 0.10, 0.18},
    {L"操作", LVCFMT_LEFT, 0.04, 0.06},     {L"操作", LVCFMT_LEFT, 0.04, 0.06},    {L"BillID", LVCFMT_LEFT, 0, 0},
};

void OlMove(CWnd* w, int x, int y, int cx, int cy)
{
    // A negative width is cut to 0: for a page 100 wide OnSize gets q = 20 and asks for a customer
    // box of -20.
    if (w && w->m_hWnd) w->MoveWindow(x, y, cx > 0 ? cx : 0, cy);
}

// The query columns a fill reads.
enum OlField { OF_DATE, OF_CODE, OF_CUST, OF_USER, OF_ID, OF_PROD, OF_SKU, OF_PRODCODE, OF_COUNT, OF_UNIT, OF_PRICE,
               OF_AMOUNT, OF_ITEMREMARK, OF_BILL, OF_DISC, OF_REMARK, OF_FIELDS };
// Same order as OlField, because a column is looked up by its enum value; a name added here needs
// its enumerator at the same place.
const wchar_t* const kOlFields[OF_FIELDS] = {
    L"BillDate",      L"ClientBillCode", L"CompanyName",  L"UserName",   L"SaleID",         L"ProdName",
    L"SKUVal",        L"ProdCode",       L"ItemShowCount", L"ShowUnitName", L"ItemShowPrice", L"ItemAmount",
    L"ItemRemark",    L"BillAmount",     L"DiscountAmount", L"Remark"};
using OlCells = vel::db::QueryRowCells<OF_FIELDS>;

} // namespace

CSaleOfferBillList::CSaleOfferBillList() : CBillListPage(IDD)
{
    MapCommand(IDC_QUERY, &CSaleOfferBillList::OnQuery);
    MapCommand(IDC_LINES, &CSaleOfferBillList::OnShowLinesClick);
    MapMessage(CVelToolBar::MSG_COMMAND, &CSaleOfferBillList::OnToolBar);
    // OnPick just returns 0, so picking a customer starts no fill here; the choice counts at the
    // next query.
    MapMessage(CVelSelectWnd::MSG_PICK, &CSaleOfferBillList::OnPick);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CSaleOfferBillList::OnListLink);
}

CSaleOfferBillList::~CSaleOfferBillList() = default;

DialogTemplate CSaleOfferBillList::GetTemplate() const
{
    using namespace vel::billlist;
    DialogTemplate t = PageFrame();
    AddLabels(t, {{IDC_CUST_LABEL, L"客户"}, {IDC_START_LABEL, L"日期"}, {IDC_END_LABEL, L"至"}});
    AddKeywordAndQuery(t, IDC_SEARCH, IDC_QUERY);
    AddCheck(t, IDC_LINES, L"展开明细", 80);
    return t;
}

BOOL CSaleOfferBillList::OnInitDialog()
{
    CDialog::OnInitDialog();
    CStringArray rows;
    m_cust.Create(this, IDC_CUST, 0, 1);
    m_cust.SetListSize(200, 200);
    CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, rows);
    m_cust.SetListData(rows);
    CreateFilterParts(IDC_SEARCH, L"请输入单号或货品名称等", IDC_QUERY, IDC_START, IDC_END, 7);
    CreateToolBar(IDC_TOOLBAR);
    // The ids 101 and 102 come back as wParam in OnToolBar.
    m_toolBar.AddItem(101, L"新增报价单", L"\\images\\toolbar\\add_red.png", L"新增报价单", CSize(103, 27), 1, 0, 0);
    m_toolBar.AddItem(102, L"导出", L"\\images\\toolbar\\export.png", L"导出", CSize(66, 27), 0, 0, 0);

    m_detail.SubclassDlgItem(IDC_LINES, this);
    // The setting name must match the one OnShowLinesClick passes to SwitchView, or the page would
    // open with another setting than the click works on.
    m_detail.SetCheck(vel::billlist::ReadViewSetting(L"OFFERLISTSHOWPROD", L"1"));
    m_detail.SetBackColor(RGB(248, 249, 254));

    vel::billlist::CreateList(m_list, this, IDC_LIST, kOlColumns);
    CRect rc;
    GetClientRect(&rc);
    // Laid out by hand, because a size message that came before m_list had a window was turned
    // away by the guard in OnSize.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    SetTimer(TIMER_REFRESH, 100, nullptr);
    return TRUE;
}

CSaleOfferBillList::Filter CSaleOfferBillList::ReadFilter()
{
    Filter f;
    f.cust = vel::billlist::SelectorText(m_cust);
    f.search = m_key.GetWindowStr();
    f.start = vel::billlist::PickerDate(m_start);
    f.end = vel::billlist::PickerDate(m_end);
    return f;
}

CppSQLite3Query CSaleOfferBillList::RunQuery(const Filter& f)
{
    // Callers ask LineView again to choose the fields they read, so the view must not change
    // between the query and the reading.
    return LineView() ? m_bll.GetSaleOfferItemListQ(f.start, f.end, f.cust, f.search)
                      : m_bll.GetSaleOfferListQ(f.start, f.end, f.cust, f.search);
}

void CSaleOfferBillList::RefreshList()
{
    CWaitCursorScope wait;
    // The new rows are written into the pages of the rows shown.
    CVelListRowReuse reuse;
    // Emptied before the query runs, so a result without columns leaves an empty list and not the
    // rows of an older filter.
    m_list.DeleteAllItems();
    const Filter f = ReadFilter();
    CppSQLite3Query q = RunQuery(f);
    if (q.numFields() == 0) return;
    const bool lines = LineView();
    // Each value decoded into a reused buffer that the cell copies at once:
    // a month of quotation lines makes many cells.
    OlCells v(q, kOlFields);
    vel::db::FixedCellText number;
    const int cd = CUtil::GetCountDecimalDot(), pd = CUtil::GetPriceDecimalDot();
    std::vector<CVelListRow> rows;
    // Room for 4096 rows up front; a longer result merely makes the vector grow.
    rows.reserve(4096);
    std::wstring text;
    for (int n = 1; !q.eof(); q.nextRow(), ++n) {
        // A block of a single row is built per record, hence the row index 0 in the calls below.
        CVelListCtrlData r(COL_ALL);
        // A failed insert ends the loop; the rows built so far are still shown.
        if (r.InsertItem(0, L"", kOlText, kOlBack) < 0) break;
        auto put = [&r](int col, const wchar_t* s) { r.SetItemText(0, col, s, kOlText, kOlBack); };
        put(COL_NO, number.Put(L"", n, 0));
        put(COL_DATE, v.Text(OF_DATE));
        put(COL_CODE, v.Text(OF_CODE));
        put(COL_CUST, v.Text(OF_CUST));
        put(COL_USER, v.Text(OF_USER));
        put(COL_ID, v.Text(OF_ID));
        if (lines) {
            put(COL_PROD, v.Text(OF_PROD));
            // Copied out first, because the next Text call may reuse the buffer.
            const CString sku = v.Text(OF_SKU);
            text = v.Text(OF_PRODCODE);
            // The converted SKU text goes before the product code with a space between: "red" and
            // "A01" give "red A01", while a line without SKU shows "A01" alone.
            if (!sku.IsEmpty()) text = std::wstring(CUtil::GetProdSKUValSpeed(sku).GetString()) + L" " + text;
            put(COL_PROP, text.c_str());
            text = number.Put(L"", v.Num(OF_COUNT), cd);
            text += v.Text(OF_UNIT);
            put(COL_COUNT, text.c_str());
            put(COL_PRICE, number.Put(L"", v.Num(OF_PRICE), pd));
            // Amounts have a fixed 2 decimals, while count and price follow the configured cd and
            // pd.
            put(COL_AMOUNT, number.Put(L"", v.Num(OF_AMOUNT), 2));
            put(COL_REMARK, v.Text(OF_ITEMREMARK));
        } else {
            put(COL_AMOUNT, number.Put(L"原：", v.Num(OF_BILL), 2));
            put(COL_DISC, number.Put(L"折：", v.Num(OF_DISC), 2));
            put(COL_REMARK, v.Text(OF_REMARK));
            // Original and discounted amount share one cell, told apart by their prefixes.
            r.SetColSpan(0, COL_AMOUNT, COL_DISC);
        }
        r.SetColSpan(0, COL_DATE, COL_CODE);
        r.SetColSpan(0, COL_PROD, COL_PROP);
        r.SetLinkItemText(0, COL_OPEN, L"修改", 1, kOlText, kOlBack);
        r.SetLinkItemText(0, COL_DELETE, L"删除", 1, kOlText, kOlBack);
        rows.push_back(r.GetData());
    }
    // An empty result skips the call and leaves the list as DeleteAllItems left it.
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));
    m_list.Invalidate(FALSE);
}

void CSaleOfferBillList::OnQuery()
{
    if (vel::billlist::Allowed(this, L"011601")) RefreshList();
}

void CSaleOfferBillList::OnShowLinesClick()
{
    CWaitCursorScope wait;
    SwitchView(L"OFFERLISTSHOWPROD");
}

// Returns what WriteSheet reports, or 0 without the right or without data. It runs its own query,
// so the list need not have been filled before.
int CSaleOfferBillList::Export()
{
    if (!vel::billlist::Allowed(this, L"010402")) return 0;
    const Filter f = ReadFilter();
    CppSQLite3Query q = RunQuery(f);
    if (q.numFields() == 0 || q.eof()) {
        Tip(L"没有需要导出的数据！");
        return 0;
    }
    const int cd = CUtil::GetCountDecimalDot(), pd = CUtil::GetPriceDecimalDot();
    const CString title =
        vel::billlist::ExportTitle(LineView() ? L"报价单明细" : L"报价单列表", f.search, f.start, f.end);
    vel::billlist::Sheet sheet;
    CString sku;
    if (LineView()) {
        // This value decides whether the sheet gets the SKU column, and it is passed on to
        // WriteSheet. Captions, names and codes run in parallel, 17 entries with that column and
        // 16 without; a change to one string needs the same change in the other two.
        sku = CUtil::GetMemoryValue(L"SKUVAL");
        if (!sku.IsEmpty()) {
            sheet.captions = L"单据日期,单据编号,客户名称,客户类别,送货地址,电话号码,货品条码,货品类别,货品名称,[SKU],单位,数量,"
                             L"单价,金额,备注,营业员,说明";
            sheet.names = L"BillDate,BillCode,CompanyName,CustTypeName,SendAddr,Tel,ProdCode,ProdTypeName,ProdName,SKUVal,"
                          L"ShowUnitName,ItemShowCount,ItemShowPrice,ItemAmount,ItemRemark,UserName,Remark";
            // One code per column: the decimals of a number, -1 for text. With cd 0 and pd 2 the
            // string ends in 0,2,2,-1,-1,-1, for count, price, amount and the three texts after
            // them.
            sheet.codes.Format(L"-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,%d,%d,2,-1,-1,-1", cd, pd);
        } else {
            sheet.captions = L"单据日期,单据编号,客户名称,客户类别,送货地址,电话号码,货品条码,货品类别,货品名称,单位,数量,单价,"
                             L"金额,备注,营业员,说明";
            sheet.names = L"BillDate,BillCode,CompanyName,CustTypeName,SendAddr,Tel,ProdCode,ProdTypeName,ProdName,"
                          L"ShowUnitName,ItemShowCount,ItemShowPrice,ItemAmount,ItemRemark,UserName,Remark";
            sheet.codes.Format(L"-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,%d,%d,2,-1,-1,-1", cd, pd);
        }
    } else {
        sheet = {L"单据日期,单据编号,客户名称,客户类别,送货地址,单据金额,折后金额,说明,营业员",
                 L"BillDate,BillCode,CompanyName,CustTypeName,SendAddr,BillAmount,DiscountAmount,Remark,UserName",
                 L"-1,-1,-1,-1,-1,2,2,-1,-1"};
    }
    // The eof test above did not advance the query, so its first row is still to be written. For
    // the view per quotation sku is empty.
    const int written = vel::billlist::WriteSheet(title, q, sheet, sku);
    CDBAdapter::GetInstance()->WriteOperateLog(L"客户", L"报价单列表", L"导出", title);
    return written;
}

// Returns 1 after a completed deletion; a missing right, an empty id, a declined question and a
// failure give 0.
int CSaleOfferBillList::DeleteRow(int nRow)
{
    if (!vel::billlist::Allowed(this, L"011603")) return 0;
    // Both are read now, because RefreshList replaces the rows and the log text at the end still
    // needs the code.
    const CString id = m_list.Cell(nRow, COL_ID), code = m_list.Cell(nRow, COL_CODE);
    if (id.IsEmpty()) return 0;
    // The delete packet goes with the deletion, and only with a real one.
    const vel::billlist::Deleted outcome = vel::billlist::DeleteBill(this, [&] {
        // The file key is fetched before the deletion, as it is looked up in the quotation's own
        // record.
        const CString fileKey = CVelDataCommon::GetTableFieldStr(L"FileKey", L"T_SaleOfferMain", L"SaleID", id);
        return m_bll.DeleteSaleOfferBill(id) && CVelDataCommon::MakeSALEOFFERBILL(fileKey, L"") == 1;
    });
    if (outcome == vel::billlist::Deleted::Declined) return 0;
    // The list is refilled after a failure too, so that it shows what the database holds.
    if (outcome == vel::billlist::Deleted::Failed) {
        Tip(L"删除单据失败！");
        RefreshList();
        return 0;
    }
    Tip(L"删除单据成功！");
    RefreshList();
    CString remark;
    remark.Format(L"单据号：%s", code.GetString());
    CDBAdapter::GetInstance()->WriteOperateLog(L"客户", L"报价单列表", L"删除", remark);
    return 1;
}

int CSaleOfferBillList::OnLink(int nRow, int nCol)
{
    // A click outside the rows, or a row number left from a longer list, is ignored.
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return 0;
    if (nCol == COL_OPEN) {
        // The quotation editor takes this as its host command 101 and loads the quotation whose id
        // is the second argument.
        HostCommand(101, Arg(CString(L"FKHBJ01")), Arg(m_list.Cell(nRow, COL_ID)));
        return 1;
    }
    if (nCol == COL_DELETE) return DeleteRow(nRow);
    return 0;
}

LRESULT CSaleOfferBillList::OnListLink(WPARAM wParam, LPARAM lParam)
{
    return OnLink(static_cast<int>(wParam), static_cast<int>(lParam));
}

// Goes through OnLink, so the row check there covers this path as well.
int CSaleOfferBillList::OpenRow(int nRow) { return OnLink(nRow, COL_OPEN); }

LRESULT CSaleOfferBillList::OnToolBar(WPARAM wParam, LPARAM)
{
    switch (static_cast<int>(wParam)) {
    case 101: HostCommand(100, Arg(CString(L"FKHBJ01"))); return 1;
    case 102: return Export();
    }
    return 0;
}

BOOL CSaleOfferBillList::PreTranslateMessage(MSG* pMsg)
{
    // The customer's open pick list takes Enter, wherever the focus is.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && m_cust.IsListShown()) return FALSE;
    // The focus runs from start date to end date to the query button, and from customer straight
    // to the button, where the list is refilled. A negative result means the key was not taken,
    // and the base class decides.
    const int taken = vel::billlist::FilterKeys(pMsg, {},
                                                {{&m_start, [this] { m_end.SetFocus(); }},
                                                 {&m_end, [this] { m_query.SetFocus(); }},
                                                 {&m_cust, [this] { m_query.SetFocus(); }},
                                                 {&m_query, [this] { RefreshList(); }}});
    if (taken >= 0) return taken;
    return CCustPluginDlg::PreTranslateMessage(pMsg);
}

void CSaleOfferBillList::SetColumnWidths()
{
    CRect lc;
    m_list.GetClientRect(&lc);
    // 16 pixels are held back from the shares: a list 1016 wide shares out 1000, which gives the
    // date column 120 in the line view and 150 in the other.
    vel::billlist::SetColumnShares(m_list, kOlColumns, lc.Width() - 16, LineView());
}

void CSaleOfferBillList::OnSize(UINT nType, int cx, int cy)
{
    CCustPluginDlg::OnSize(nType, cx, cy);
    // Size messages can arrive before OnInitDialog has created the list.
    if (nType == SIZE_MINIMIZED || !m_list.m_hWnd) return;
    // The customer and search boxes grow with the page, the rest of the row is fixed. For cx =
    // 1020, q is 250: customer box at 35, search box at 255, dates at 543 and 661, button from 766
    // to 836.
    const int q = (cx - 20) / 4, y = 24;
    int x = 10;
    OlMove(GetDlgItem(IDC_CUST_LABEL), x, y + 3, 25, 16);
    x = 35;
    OlMove(&m_cust, x, y - 2, q - 40, 23);
    x += q - 40 + 10;
    OlMove(&m_key, x, y, q, 23);
    x += q + 10;
    OlMove(GetDlgItem(IDC_START_LABEL), x, y + 3, 25, 16);
    x += 28;
    OlMove(&m_start, x, y, 95, 23);
    x += 100;
    OlMove(GetDlgItem(IDC_END_LABEL), x, y + 3, 15, 16);
    x += 18;
    OlMove(&m_end, x, y, 95, 23);
    x += 105;
    OlMove(&m_query, x, y - 1, 70, 25);
    OlMove(&m_toolBar, -2, 59, 180, 40);
    OlMove(&m_detail, 178, 71, 80, 16);
    // The list starts at 99 and ends 15 above the bottom: cy = 600 gives a height of 486, and 114
    // or less gives 0. The extra width pushes its side edges out of view.
    m_list.MoveWindow(-2, 99, cx + 4, cy - 15 - 99 > 0 ? cy - 15 - 99 : 0);
    // Follows the move, since the shares are taken from the list's new client width.
    SetColumnWidths();
    Invalidate(FALSE);
}

void CSaleOfferBillList::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Declared after dc and so destroyed before it, while the paint DC it was built on still
    // exists.
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(rc, RGB(255, 255, 255));
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    // A picture that cannot be had is skipped, and the plain fill stays visible in its place.
    if (CVelImage* bg = images->GetImage(L"\\images\\toolbar\\toolbar_bg.png"))
        bg->Draw(mem.m_hDC, 0, 0, rc.Width(), 72);
    mem.FillSolidRect(CRect(0, 97, rc.right, 130), 16313058);
    // Drawn last, because its band from 59 to 99 overlaps both the background picture above and
    // the filled strip that begins at 97.
    if (CVelImage* top = images->GetImage(L"\\images\\customer\\common_top_bg.png"))
        top->Draw(mem.m_hDC, 0, 59, rc.Width(), 40);
}
