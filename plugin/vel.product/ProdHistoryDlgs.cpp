/*
 * Two history pages for one product, one listing cost changes and one stock movements, share a
 * base that builds the date band, the list and the rows. A page finds the product page among its
 * parent windows and asks it for the current product on each load, so it keeps no product ID
 * itself. A load clears the list, runs a query bounded by the two dates and adds one row per
 * record; buttons that change data check rights first and reload the list afterwards. Live pages
 * also enter themselves in a registry per page type, from which their destructors remove them.
 */
#include "ProdHistoryDlgs.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "ProdEditExDlg.h"
#include "ProdPriceDlgs.h"
#include "ProdUi.h"
#include "ProductBLL.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"

#include <algorithm>

using namespace vel::product;

namespace {

// Entries are indexed by column number, so this array and the width array below must keep the same
// order and length. Equal neighbouring captions belong to pairs in which one column has no width.
const wchar_t* const kCostHisHeaders[CProdHistoryPage::COL_COUNT_ALL] = {
    L"行号", L"货品属性", L"货品属性", L"调整类型", L"日期/单号", L"日期/单号", L"数量", L"进货价",
    L"成本价", L"备注", L"ProdID", L"ProdItemID", L"ID", L"操作", L"操作"};
// Fractions of the page width, not pixels: on an 800 pixel page the first column gets 0.05 * 800 =
// 40. Zero keeps a column in the list but out of sight, as for the ID columns. The fractions add
// up to 0.97, so a change to one needs room from another.
const double kCostHisWidths[CProdHistoryPage::COL_COUNT_ALL] = {0.05, 0.2,  0,    0.1, 0.12, 0, 0.09, 0.09,
                                                               0.09, 0.23, 0, 0, 0, 0, 0};
const wchar_t* const kStockHisHeaders[CProdHistoryPage::COL_COUNT_ALL] = {
    L"行号", L"货品属性", L"货品属性", L"调整类型", L"日期/单号", L"日期/单号", L"数量", L"价格",
    L"成本价", L"备注", L"ProdID", L"ProdItemID", L"ID", L"操作", L"操作"};
// The price and cost columns have zero width here, so this page shows quantities only, although
// the rows still carry a price text.
const double kStockHisWidths[CProdHistoryPage::COL_COUNT_ALL] = {0.05, 0.26, 0,    0.15, 0.15, 0, 0.1, 0,
                                                                0,    0.26, 0, 0, 0, 0, 0};
const COLORREF kHistorySumText = 0x3C3C3C;
// Needed for reading the cost history as well as for recalculating and adjusting cost.
const wchar_t kCostRight[] = L"9902";
// Asked for only before stock is rebuilt.
const wchar_t kStockRight[] = L"030122";

// The pages of a kind alive now (user-interface thread only).
template <class Page> std::vector<Page*>& LivePages()
{
    // Each page type gets its own list, because a static inside a template function exists once
    // per instantiation. There is no lock, so pages must be created and destroyed on the one
    // thread.
    static std::vector<Page*> pages;
    return pages;
}

template <class Page> void ForgetPage(Page* page)
{
    auto& pages = LivePages<Page>();
    // Removes by pointer value and does nothing if the page is not listed, so the page is not
    // dereferenced while it is being destroyed.
    pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
}

// The date band both pages start with.
DialogTemplate DateBand(int cx)
{
    // Only the two captions are part of the template; the date pickers between them are created in
    // OnInitDialog at matching positions. The pages add their own controls to the returned
    // template.
    DialogTemplate t = PixelTemplate(cx, 300, WS_CHILD | WS_CLIPCHILDREN);
    AddControl(t, L"STATIC", L"日期：", CProdHistoryPage::IDC_DATE_LABEL, CRect(10, 8, 50, 33), SS_CENTERIMAGE);
    AddControl(t, L"STATIC", L"至", CProdHistoryPage::IDC_TO_LABEL, CRect(170, 8, 185, 33), SS_CENTERIMAGE);
    return t;
}

// Only the exact text "1" counts; an empty or different value makes this an ordinary machine, on
// which cost may be recalculated and adjusted.
bool IsClientMachine() { return CUtil::GetMemoryValue(L"_ISCLIENT") == L"1"; }

} // namespace

// ---- What both pages share ----

CProdHistoryPage::CProdHistoryPage(UINT nIDD, CWnd* pParent) : CDialog(nIDD, pParent)
{
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdHistoryPage::OnListIgnored);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CProdHistoryPage::OnListIgnored);
}

// Derived pages must call this first, since it creates the list to which they then add columns. It
// also expects their template to contain IDC_QUERY, which DateBand does not supply. If no parent
// is a product page, m_pPage stays null and the page behaves as if no product were chosen.
BOOL CProdHistoryPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The page lies on the product page, or on a holder inside it.
    for (CWnd* w = GetParent(); w && !m_pPage; w = w->GetParent()) m_pPage = dynamic_cast<CProdEditExDlg*>(w);
    m_lblDate.SubclassDlgItem(IDC_DATE_LABEL, this);
    m_lblTo.SubclassDlgItem(IDC_TO_LABEL, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);
    m_dateFrom.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(50, 8, 165, 33), this, IDC_FROM);
    m_dateTo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(190, 8, 305, 33), this, IDC_TO);
    m_dateFrom.SetFormat(L"yyyy-MM-dd");
    m_dateTo.SetFormat(L"yyyy-MM-dd");
    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_dateTo.SetTime(now);
    // The default range runs from midnight on the first of the current month to now; opened on the
    // 17th, it covers the 1st to the 17th.
    m_dateFrom.SetTime(COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0));
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 42, 800, 300), this, IDC_LIST);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);
    return TRUE;
}

BOOL CProdHistoryPage::PreTranslateMessage(MSG* pMsg)
{
    // Returning TRUE ends the handling here, so CDialog does not get these keys and cannot treat
    // them as OK or Cancel, which would close a page embedded in another window.
    if (IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CProdHistoryPage::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can arrive before OnInitDialog has created the list. Those are skipped, which
    // is why each derived page calls Layout itself once its columns exist.
    if (m_list.IsWindow()) Layout(cx, cy);
}

// Reports the background as erased without drawing it; OnPaint fills the whole client area white,
// so erasing here too would only add flicker.
BOOL CProdHistoryPage::OnEraseBkgnd(CDC*) { return TRUE; }

void CProdHistoryPage::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
}

void CProdHistoryPage::SizeColumns(int cx, const double* widths)
{
    // The cast drops the fraction of a pixel, so columns can end slightly short of their share but
    // do not exceed it.
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(cx * widths[c]));
}

// Read from the product page at each call, so a step to another product is seen by the next load.
// Empty means that there is no product page or no product, and callers must test for it before
// querying.
CString CProdHistoryPage::ProdID() const { return m_pPage ? m_pPage->m_strProdID : CString(); }
CString CProdHistoryPage::ProdItemID() const { return m_pPage ? m_pPage->m_strProdItemID : CString(); }
// Tests one bit rather than the whole value: flags 2 and 3 count as advanced, while the page's
// default of 1 does not.
bool CProdHistoryPage::IsAdvanced() const { return m_pPage && (m_pPage->m_nTypeFlag & 0x2) != 0; }

// Must give a date without a time, because the loaders append " 23:59:59" to the upper bound so
// that the whole last day is included.
CString CProdHistoryPage::DateText(CVelDateTime& picker) const
{
    COleDateTime t;
    picker.GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

// Appends the query's current record and returns its row index; moving to the next record is left
// to the caller. The two histories name their quantity field differently, hence szCountField. With
// bCostColumns, InPrice fills the price column and Price the cost column; without it, Price goes
// into the price column and the cost cell stays unset.
int CProdHistoryPage::AddHistoryRow(CppSQLite3Query& q, bool bTemplate, const wchar_t* szCountField, bool bCostColumns)
{
    // The count before insertion is the index of the new row, so the first record goes to row 0
    // and is numbered 1.
    const int row = m_list.GetItemCount();
    const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    CString no;
    no.Format(L"%d", row + 1);
    m_list.InsertItem(row, no);
    m_list.SetItemText(row, COL_NO, no);
    const CString sku = q.getStringField(L"SKUVal", L"");
    // The attribute text is looked up only for products with a SKU template and a non-empty value;
    // other rows get an empty cell.
    m_list.SetItemText(row, COL_SKU, bTemplate && !sku.IsEmpty() ? CUtil::GetProdSKUValSpeed(sku) : CString());
    m_list.SetItemText(row, COL_TYPE, q.getStringField(L"ChangeType", L""));
    m_list.SetItemText(row, COL_DATE, q.getStringField(L"ChangeDate", L""));
    m_list.SetItemText(row, COL_BILL, q.getStringField(L"BillCode", L""));
    m_list.SetColSpan(row, COL_DATE, COL_BILL);
    m_list.SetItemText(row, COL_COUNT, CUtil::GetFormatString(q.getFloatField(szCountField, 0), countDot));
    if (bCostColumns) {
        m_list.SetItemText(row, COL_PRICE, CUtil::GetFormatString(q.getFloatField(L"InPrice", 0), priceDot));
        m_list.SetItemText(row, COL_COST, CUtil::GetFormatString(q.getFloatField(L"Price", 0), priceDot));
    } else {
        m_list.SetItemText(row, COL_PRICE, CUtil::GetFormatString(q.getFloatField(L"Price", 0), priceDot));
    }
    m_list.SetItemText(row, COL_REMARK, q.getStringField(L"Remark", L""));
    m_list.SetItemText(row, COL_PROD, q.getStringField(L"ProdID", L""));
    // The product and item IDs sit in zero-width columns, so a row can be traced back to its
    // record without being shown to the user.
    m_list.SetItemText(row, COL_ITEM, q.getStringField(L"ProdItemID", L""));
    return row;
}

void CProdHistoryPage::ReportReadError(const CString& strMessage)
{
    CSuperLog::WriteLog(L"LoadCostPrice ERR:" + strMessage, 1, true);
    ToolTip(this, strMessage);
}

// ---- Cost history ----

CProdCostHisDlg::CProdCostHisDlg(CWnd* pParent) : CProdHistoryPage(IDD, pParent)
{
    MapCommand(IDC_QUERY, &CProdCostHisDlg::OnBtnQuery);
    MapCommand(IDC_RECALC, &CProdCostHisDlg::OnBtnRecalcCost);
    MapCommand(IDC_ADJUST, &CProdCostHisDlg::OnBtnAdjustCost);
    // Registered at construction, before any window exists, so code walking Pages() can meet a
    // page that has no window yet.
    LivePages<CProdCostHisDlg>().push_back(this);
}

CProdCostHisDlg::~CProdCostHisDlg()
{
    ForgetPage(this);
    // The window is destroyed here while the derived object is still whole; later, in the base
    // destructor, the buttons of this class would be gone and virtual calls would no longer reach
    // it.
    if (IsWindow()) DestroyWindow();
}

// Returns the live registry, not a copy: creating or destroying a page during a loop over it
// invalidates the iterators.
const std::vector<CProdCostHisDlg*>& CProdCostHisDlg::Pages() { return LivePages<CProdCostHisDlg>(); }

DialogTemplate CProdCostHisDlg::GetTemplate() const
{
    DialogTemplate t = DateBand(800);
    AddControl(t, L"BUTTON", L"查询", IDC_QUERY, CRect(315, 8, 385, 33), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"重算成本", IDC_RECALC, CRect(395, 8, 475, 33), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"成本调整", IDC_ADJUST, CRect(485, 8, 565, 33), BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CProdCostHisDlg::OnInitDialog()
{
    CProdHistoryPage::OnInitDialog();
    m_btnRecalc.SubclassDlgItem(IDC_RECALC, this);
    m_btnAdjust.SubclassDlgItem(IDC_ADJUST, this);
    // Columns start with width 0 and get their real widths from the Layout call below, so that
    // call has to follow this loop.
    for (int c = 0; c < COL_COUNT_ALL; ++c) {
        const int fmt = c == COL_NO || c == COL_TYPE ? LVCFMT_CENTER
                        : c == COL_COUNT || c == COL_PRICE || c == COL_COST ? LVCFMT_RIGHT
                                                                            : LVCFMT_LEFT;
        m_list.InsertColumn(c, kCostHisHeaders[c], fmt, 0);
    }
    m_list.SetItemHeight(40);
    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    return TRUE;
}

void CProdCostHisDlg::Layout(int cx, int cy)
{
    // The list starts below the 42 pixel date band. At a height of 300 it gets 258; at 30 the
    // result would be -12, which is raised to 0.
    m_list.MoveWindow(0, 42, cx, std::max(0, cy - 42));
    SizeColumns(cx, kCostHisWidths);
}

void CProdCostHisDlg::LoadCostHistory(BOOL bClearOnly)
{
    // Clearing comes before every early return, so rows of the previous product do not remain when
    // the right is missing or no product is chosen.
    m_list.DeleteAllItems();
    m_list.Invalidate();
    if (bClearOnly) return;
    // Leaves the list empty without a message, as a load need not come from a click; OnBtnQuery
    // makes the same check first in order to tell the user.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(kCostRight)) return;
    const CString prod = ProdID();
    if (prod.IsEmpty()) return;
    try {
        CProductBLL bll;
        const CString skuid = bll.GetProdSKUID(prod);
        // Both an empty ID and "0" mean that the product has no SKU template.
        const bool bTemplate = !skuid.IsEmpty() && skuid != L"0";
        CppSQLite3Query q = bll.GetProdCostHistory(prod, DateText(m_dateFrom), DateText(m_dateTo) + L" 23:59:59");
        for (; q.numFields() > 0 && !q.eof(); q.nextRow()) AddHistoryRow(q, bTemplate, L"ProdCount", true);
    } catch (CppSQLite3Exception& e) {
        // Rows added before the failure stay in the list, so it may be incomplete after this
        // message.
        ReportReadError(e.errorMessage());
    }
    m_list.Invalidate();
}

void CProdCostHisDlg::OnBtnQuery()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(kCostRight)) {
        ToolTip(this, kNoRight);
        return;
    }
    LoadCostHistory(FALSE);
}

void CProdCostHisDlg::OnBtnRecalcCost()
{
    if (IsClientMachine()) {
        ToolTip(this, L"分机不可以重算成本！");
        return;
    }
    const CString prod = ProdID();
    if (prod.IsEmpty()) {
        ToolTip(this, L"请先选择一个货品！");
        return;
    }
    if (!CDBAdapter::GetInstance()->CheckPrivilege(kCostRight)) {
        ToolTip(this, kNoRight);
        return;
    }
    if (!Ask(this, L"根据进货记录重算成本，将删除现有成本记录，是否继续？")) return;
    CProductBLL bll;
    BOOL done = FALSE;
    if (vel::db::InTransaction([&] {
            done = bll.RecalcProdCost(prod);
            return true;
        }) &&
        done)
        ToolTip(this, L"重算成本成功完成！");
    // The list is reloaded whether or not the success tip appeared, so it shows what the database
    // now holds.
    LoadCostHistory(FALSE);
}

void CProdCostHisDlg::OnBtnAdjustCost()
{
    if (IsClientMachine()) {
        ToolTip(this, L"分机不可以调整成本！");
        return;
    }
    const CString prod = ProdID();
    if (prod.IsEmpty()) {
        ToolTip(this, L"请先选择一个货品！");
        return;
    }
    if (!CDBAdapter::GetInstance()->CheckPrivilege(kCostRight)) {
        ToolTip(this, kNoRight);
        return;
    }
    // An advanced product needs a chosen item before its cost can be adjusted; for other products
    // an empty item ID is passed on to the dialog.
    if (IsAdvanced() && ProdItemID().IsEmpty()) {
        ToolTip(this, L"请选择高级货品明细点修改，再调整成本！");
        return;
    }
    CProdChangeCostPriceDlg dlg(prod, ProdItemID(), nullptr);
    if (dlg.DoModal() == IDOK) LoadCostHistory(FALSE);
}

// ---- Stock history ----

CProdStockHisDlg::CProdStockHisDlg(CWnd* pParent) : CProdHistoryPage(IDD, pParent)
{
    MapCommand(IDC_QUERY, &CProdStockHisDlg::OnBtnQuery);
    MapCommand(IDC_RECHECK, &CProdStockHisDlg::OnBtnRecheck);
    LivePages<CProdStockHisDlg>().push_back(this);
}

CProdStockHisDlg::~CProdStockHisDlg()
{
    ForgetPage(this);
    if (IsWindow()) DestroyWindow();
}

const std::vector<CProdStockHisDlg*>& CProdStockHisDlg::Pages() { return LivePages<CProdStockHisDlg>(); }

DialogTemplate CProdStockHisDlg::GetTemplate() const
{
    DialogTemplate t = DateBand(830);
    AddControl(t, L"EDIT", L"", IDC_FILTER, CRect(315, 8, 445, 33), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"BUTTON", L"查询", IDC_QUERY, CRect(455, 8, 515, 33), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"STATIC", L"当前库存：", IDC_STOCK_LABEL, CRect(530, 8, 600, 33), SS_CENTERIMAGE);
    AddControl(t, L"STATIC", L"0.00", IDC_STOCK, CRect(600, 8, 700, 33), SS_CENTERIMAGE);
    AddControl(t, L"BUTTON", L"重新核对", IDC_RECHECK, CRect(710, 8, 790, 33), BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CProdStockHisDlg::OnInitDialog()
{
    CProdHistoryPage::OnInitDialog();
    m_editFilter.SubclassDlgItem(IDC_FILTER, this);
    m_editFilter.SetTips(L"高级货品属性");
    m_lblStock.SubclassDlgItem(IDC_STOCK_LABEL, this);
    m_lblStockValue.SubclassDlgItem(IDC_STOCK, this);
    m_lblStockValue.SetTextColor(0xFF0000);
    m_btnRecheck.SubclassDlgItem(IDC_RECHECK, this);
    for (int c = 0; c < COL_COUNT_ALL; ++c) {
        const int fmt = c == COL_NO || c == COL_TYPE ? LVCFMT_CENTER : c == COL_COUNT ? LVCFMT_RIGHT : LVCFMT_LEFT;
        m_list.InsertColumn(c, kStockHisHeaders[c], fmt, 0);
    }
    m_list.SetItemHeight(30);
    // The 24 is the height of the totals row and must match the 24 subtracted in Layout.
    m_list.SetSumShow(1, 24);
    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    return TRUE;
}

void CProdStockHisDlg::Layout(int cx, int cy)
{
    // The totals row hangs below the list: leave it room inside the page.
    m_list.MoveWindow(0, 42, cx, std::max(0, cy - 42 - 24));
    SizeColumns(cx, kStockHisWidths);
}

// Fills the list, its totals row and the stock label. With bClearOnly or without a product it
// stops after clearing, so the totals row stays empty and the stock label keeps its previous text.
void CProdStockHisDlg::LoadStockHistory(BOOL bClearOnly)
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    m_list.Invalidate();
    if (bClearOnly) return;
    const CString prod = ProdID();
    if (prod.IsEmpty()) return;
    CString filter = m_editFilter.GetWindowStr();
    // Trimming comes first so that outer blanks do not turn into wildcards. Separators inside the
    // text then become the SQL wildcard %, so " red L;cotton " becomes "red%L%cotton", which lets
    // other text stand between the words.
    filter.Trim();
    filter.Replace(L" ", L"%");
    filter.Replace(L";", L"%");
    filter.Replace(L"；", L"%");
    double total = 0;
    try {
        CProductBLL bll;
        const CString skuid = bll.GetProdSKUID(prod);
        const bool bTemplate = !skuid.IsEmpty() && skuid != L"0";
        CppSQLite3Query q = bll.GetProdStockHistory(prod, DateText(m_dateFrom), DateText(m_dateTo) + L" 23:59:59", filter);
        for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
            AddHistoryRow(q, bTemplate, L"Count", false);
            // Adds the raw quantity, not the formatted text of the cell, so rounding for display
            // does not build up in the total. It covers only the rows the dates and filter let
            // through.
            total += q.getFloatField(L"Count", 0);
        }
        // The header shows the product's stock as it is now, beside its movements.
        const CString stock =
            CDBAdapter::GetInstance()->ScalarBound(L"SELECT IFNULL(CurStock,0) FROM T_Prod WHERE ProdID=?", {prod}, L"0");
        // Unlike the total, this figure does not depend on the dates or the filter, so the two may
        // differ. It updates the label on this page only, not the one on the product page.
        SetCurStockText(std::wcstod(stock.GetString(), nullptr));
    } catch (CppSQLite3Exception& e) {
        ReportReadError(e.errorMessage());
    }
    // Runs after a read error too, in which case the total covers just the rows read up to then.
    m_list.ClearSumList();
    m_list.SetSumText(COL_NO, L"合计", kHistorySumText, COL_NO, DT_CENTER);
    m_list.SetSumText(COL_COUNT, CUtil::GetFormatString(total, CUtil::GetCountDecimalDot()), kHistorySumText, COL_COUNT,
                      DT_RIGHT);
    m_list.Invalidate();
}

void CProdStockHisDlg::ShowStockText(const CString& strText)
{
    m_lblStockValue.SetWindowTextW(strText);
    // Hiding and showing the label makes the page redraw the area beneath it, which invalidating
    // the label alone would not request.
    m_lblStockValue.ShowWindow(SW_HIDE);
    m_lblStockValue.ShowWindow(SW_SHOW);
    m_lblStockValue.Invalidate();
}

void CProdStockHisDlg::SetCurStockText(double dValue)
{
    ShowStockText(CUtil::GetFormatString(dValue, CUtil::GetCountDecimalDot()));
}

CString CProdStockHisDlg::CurStockText() const
{
    CString text;
    m_lblStockValue.GetWindowText(text);
    return text;
}

void CProdStockHisDlg::OnBtnRecheck()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(kStockRight)) {
        ToolTip(this, kNoRight);
        return;
    }
    const CString prod = ProdID();
    if (prod.IsEmpty()) {
        ToolTip(this, L"请先选择一个货品！");
        return;
    }
    Notices().push_back(L"重新核对将删除该货品手动调整记录，是否继续？");
    // Only the answer 1 goes on; any other result leaves the stock and its records untouched.
    if (::ShowMessageBox(L"重新核对将删除该货品手动调整记录，是否继续？", 96, 0, this) != 1) return;
    CString stock = L"0";
    bool done = false;
    {
        WaitCursor wait;
        CProductBLL bll;
        // The rebuild's result is handed to the transaction, so done is true only if the rebuild
        // itself succeeded. The new figure comes back through stock, which the lambda captures by
        // reference.
        done = vel::db::InTransaction([&] { return bll.RebuildProdStock(prod, ProdItemID(), stock) != FALSE; });
    }
    if (!done) {
        ToolTip(this, L"核对失败，请稍后重试！");
        return;
    }
    ShowStockText(stock);
    // The product page shows its own stock figure and has to be told separately. The reload that
    // follows reads CurStock from the database and writes this page's label once more.
    if (m_pPage) m_pPage->SetCurStockText(stock);
    LoadStockHistory(FALSE);
    ToolTip(this, L"已经重新核对库存！");
}
