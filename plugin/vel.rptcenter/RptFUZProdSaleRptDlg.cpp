/*
 * Runs the product sales page. OnQuery reads the conditions, fetches the summed rows into m_rows,
 * adds up the totals and gives the list a row source, so that MakeRow formats a row when the list
 * asks for it. The list reads m_rows for as long as it has items, so it is emptied before m_rows
 * is replaced, both for a new query and when the page is hidden. Export and Print read the
 * conditions again and run a query of their own: they follow the pickers, not the rows on screen.
 * The day report uses just the two dates.
 */
#include "RptFUZProdSaleRptDlg.h"

#include "DBAdapter.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "RptCenterApp.h"
#include "RptCenterBLL.h"
#include "RptPageItems.h"
#include "RptCenterMainDlg.h"
#include "RptWaitCursor.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelListCtrlData.h"
#include "VelListRow.h"

#include <algorithm>

namespace {

const COLORREF kRowText = RGB(60, 60, 60), kRowBack = RGB(255, 255, 255), kProdSumText = RGB(60, 60, 60);
// Each column's share of the list's inside width, in the order of the COL_ values. An inside of
// 1000 pixels gives 50, 300, 0, 150, 120, 100, 120 and 130, together 970, so 30 pixels stay free.
// The code column has no width of its own: its text belongs to the cell that MakeRow spans from
// the name.
const double kProdShares[CRptFUZProdSaleRptDlg::COL_TOTAL] = {0.05, 0.3, 0, 0.15, 0.12, 0.1, 0.12, 0.13};
const wchar_t kReport[] = L"货品销售报表";
// The host receives just the address of this text, as an integer, so it has to be static storage
// and not a temporary CString.
const wchar_t kDayReport[] = L"日营业报表";


CString Picked(CVelDateTime& d)
{
    COleDateTime t;
    d.GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

} // namespace

using vel::rpt::AddPageItem;

CRptFUZProdSaleRptDlg::CRptFUZProdSaleRptDlg() : CDialog(IDD)
{
    // The report centre sends its tool bar commands as this one message, with the command in
    // wParam.
    MapMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, &CRptFUZProdSaleRptDlg::OnPageCommand);
    MapCommand(IDC_QUERY, &CRptFUZProdSaleRptDlg::OnQuery);
}

CRptFUZProdSaleRptDlg::~CRptFUZProdSaleRptDlg() = default;

// The template's controls start with AddPageItem's 10 x 10 rectangle and get their places in
// OnSize. The two date pickers and the product picker are not among them: OnInitDialog creates
// those.
DialogTemplate CRptFUZProdSaleRptDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 800, 500);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    AddPageItem(t, L"STATIC", L"【 货品销售报表 】", IDC_TITLE, WS_VISIBLE);
    AddPageItem(t, L"STATIC", L"日期范围", IDC_RANGE_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    AddPageItem(t, L"STATIC", L"至", IDC_TO_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    AddPageItem(t, L"STATIC", L"货品", IDC_PROD_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    AddPageItem(t, L"BUTTON", L"高级货品合计显示", IDC_PER_PRODUCT, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
    AddPageItem(t, L"BUTTON", L"统计(&Q)", IDC_QUERY, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW);
    // With LVS_OWNERDATA the control stores no row texts and asks for them when it draws, which is
    // what the row source set in OnQuery answers.
    AddPageItem(t, L"SysListView32", L"", IDC_LIST, WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL);
    return t;
}

BOOL CRptFUZProdSaleRptDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_title.SetTextFont(CVelRptCenterApp::Get().TitleFont());
    m_from.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 95, 25), this, IDC_FROM);
    m_to.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 95, 25), this, IDC_TO);
    m_from.SetTime(COleDateTime::GetCurrentTime());
    m_to.SetTime(COleDateTime::GetCurrentTime());
    m_prod.Create(this, IDC_PROD, 1, 1);
    m_prod.SetListSize(500, 200);
    m_prod.SetEnableAdd(0);
    // The 100,000 products of a shop are read when the picker is first
    // used: most statistics are run without naming a product.
    m_prod.SetListSource([] { return CVelGetSelData::GetProdRows(&CDBAdapter::GetInstance()->m_db); });
    m_perProduct.SubclassDlgItem(IDC_PER_PRODUCT, this);
    m_perProduct.SetBackColor(RGB(255, 255, 255));
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_query.SetRedBtn(1);

    m_list.SubclassDlgItem(IDC_LIST, this);
    const wchar_t* const heads[COL_TOTAL] = {L"行号",     L"货品名称", L"货品名称", L"类别",
                                             L"销售数量", L"单位",     L"价格",     L"金额"};
    const int formats[COL_TOTAL] = {LVCFMT_CENTER, LVCFMT_LEFT, LVCFMT_LEFT,  LVCFMT_LEFT,
                                    LVCFMT_RIGHT,  LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_RIGHT};
    // The columns start with width 0; the OnSize call at the end of this method gives them their
    // shares, so they must be inserted before it.
    for (int c = 0; c < COL_TOTAL; ++c) m_list.InsertColumn(c, heads[c], formats[c], 0);
    m_list.SetItemHeight(35);
    m_list.SetBkColor(kRowBack);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);
    CRect rc;
    GetClientRect(&rc);
    // A size message that came before the list was attached was ignored by OnSize, so the layout
    // is done once here with the present client size.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CRptFUZProdSaleRptDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The list is the last control OnInitDialog attaches, so its window stands for all of them:
    // before it exists there is nothing that could be moved.
    if (nType == SIZE_MINIMIZED || !m_list.GetSafeHwnd()) return;
    const int y = 35, h = 25;
    m_title.MoveWindow(10, 5, std::max(0, cx - 10), 20);
    GetDlgItem(IDC_RANGE_LABEL)->MoveWindow(10, y, 50, h);
    m_from.MoveWindow(60, y, 95, h);
    GetDlgItem(IDC_TO_LABEL)->MoveWindow(159, y, 18, h);
    m_to.MoveWindow(177, y, 95, h);
    GetDlgItem(IDC_PROD_LABEL)->MoveWindow(277, y, 30, h);
    m_prod.MoveWindow(307, y, 200, h);
    m_perProduct.MoveWindow(512, 40, 120, 20);
    m_query.MoveWindow(642, y, 80, h);
    // The list begins below the condition row at 70 and ends 30 pixels above the page's bottom: a
    // page 500 high gives it 400, from 70 to 470. Below a height of 100 it gets 0 and not a
    // negative height.
    m_list.MoveWindow(0, 70, cx, std::max(0, cy - 100));
    CRect lc;
    m_list.GetClientRect(&lc);
    for (int c = 0; c < COL_TOTAL; ++c) m_list.SetColumnWidth(c, static_cast<int>(lc.Width() * kProdShares[c]));
    Invalidate(FALSE);
}

void CRptFUZProdSaleRptDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CRect band(rc.left, rc.top, rc.right + 3, rc.bottom);
    CRptCenterBLL::PaintPageTop(mem, band, 72);
}

BOOL CRptFUZProdSaleRptDlg::PreTranslateMessage(MSG* pMsg)
{
    // Escape is swallowed whether or not the drop-down is open. Enter runs the query and is
    // swallowed while the drop-down is closed, and goes on to the base class while it is open.
    if (pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
        // An open product drop-down takes Enter itself.
        if (pMsg->wParam == VK_RETURN && !m_prod.IsListShown()) OnQuery();
        return pMsg->wParam == VK_ESCAPE || !m_prod.IsListShown() ? TRUE : CDialog::PreTranslateMessage(pMsg);
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// The one reader of the conditions for the query, the export and the print, so the three agree on
// them. The filter is trimmed, so a box holding just blanks counts as empty. perItem is the
// reverse of the check box: unticked gives a row per SKU item, ticked a row per product.
void CRptFUZProdSaleRptDlg::ReadConditions(CString& from, CString& to, CString& filter, bool& perItem)
{
    from = Picked(m_from);
    to = Picked(m_to);
    m_prod.GetWindowTextW(filter);
    filter.Trim();
    perItem = m_perProduct.GetCheck() == 0;
}

void CRptFUZProdSaleRptDlg::OnQuery()
{
    // A refused command returns before anything is cleared, so the rows and totals of the last
    // query stay on the page.
    if (!CRptCenterBLL::BeginCommand(this, L"010901", false)) return;
    CRptWaitCursor wait;
    // The rows shown go first: a year's hundred thousand new ones take their memory.
    CVelListRowReuse reuse;
    m_list.DeleteAllItems();
    // The list no longer reads them: a year's rows would otherwise stay
    // beside the new ones while those are summed.
    m_rows = CRptCenterBLL::ProdSaleList();
    m_list.ClearSumList();
    // Reset before the read, so that a failed query leaves totals of 0 beside the empty list.
    m_countTotal = m_amountTotal = 0;
    CString from, to, filter;
    bool perItem = true;
    ReadConditions(from, to, filter, perItem);
    try {
        m_rows = CRptCenterBLL::GetProdSaleList(from, to, filter, perItem);
    } catch (CppSQLite3Exception&) {
        m_rows = CRptCenterBLL::ProdSaleList();
        return; // logged by the adapter; the list stays empty
    }
    // The totals add the unrounded numbers, not the texts shown: three rows of 0.004 each show
    // 0.00, while their total of 0.012 shows 0.01.
    for (size_t i = 0; i < m_rows.Size(); ++i) {
        m_countTotal += m_rows.Count(i);
        m_amountTotal += m_rows.Amount(i);
    }
    // A year's hundred thousand rows are made only as they are shown.
    m_list.SetRowSource(static_cast<int>(m_rows.Size()), [this](int i) { return MakeRow(i); });
    m_list.SetSumText(0, L"合计", kProdSumText, 0, DT_CENTER);
    m_list.SetSumText(COL_COUNT, CUtil::GetFormatString(m_countTotal, CUtil::GetCountDecimalDot()), kProdSumText,
                      COL_COUNT, DT_RIGHT);
    CString total;
    total.Format(L"%.02lf", m_amountTotal);
    m_list.SetSumText(COL_AMOUNT, total, kProdSumText, COL_AMOUNT, DT_RIGHT);
    m_list.Invalidate();
}

// Called by the list through the row source, with an index from 0 to below m_rows.Size(); the
// number shown is one higher. It builds a list of a single row, hence the row 0 in each call, and
// hands that row over.
CVelListRow CRptFUZProdSaleRptDlg::MakeRow(int index) const
{
    const CRptCenterBLL::ProdSaleRow row = m_rows.Row(static_cast<size_t>(index));
    CVelListCtrlData r(COL_TOTAL);
    CString no;
    no.Format(L"%d", index + 1);
    r.InsertItem(0, L"", kRowText, kRowBack);
    r.SetItemText(0, COL_NO, no, kRowText, kRowBack);
    r.SetItemText(0, COL_NAME, CString(row.name), kRowText, kRowBack);
    CString code(row.code);
    // An empty text or an empty JSON object means the item has no SKU values. Otherwise the values
    // go before the code: values "红 L" and code "1001" give "红 L 1001".
    if (!row.sku.empty() && row.sku != "{}") {
        const CString values = CUtil::GetProdSKUValSpeed(CString(row.sku));
        if (!values.IsEmpty()) code = values + L" " + code;
    }
    r.SetItemText(0, COL_CODE, code, kRowText, kRowBack);
    // Name and code become one cell, since the code column is 0 pixels wide.
    r.SetColSpan(0, COL_NAME, COL_CODE);
    r.SetItemText(0, COL_TYPE, CString(row.type), kRowText, kRowBack);
    r.SetItemText(0, COL_COUNT, CUtil::GetFormatString(row.count, CUtil::GetCountDecimalDot()), kRowText, kRowBack);
    r.SetItemText(0, COL_UNIT, CString(row.unit), kRowText, kRowBack);
    r.SetItemText(0, COL_PRICE, CUtil::GetFormatString(row.price, CUtil::GetPriceDecimalDot()), kRowText, kRowBack);
    CString amount;
    amount.Format(L"%0.2lf", row.amount);
    r.SetItemText(0, COL_AMOUNT, amount, kRowText, kRowBack);
    return r.GetData();
}

LRESULT CRptFUZProdSaleRptDlg::OnPageCommand(WPARAM wParam, LPARAM)
{
    switch (wParam) {
    // A hidden page gives its rows back, the list first because it reads them. The pickers keep
    // their conditions, but the list stays empty until the next query.
    case CRptCenterMainDlg::CMD_HIDDEN:
        m_list.DeleteAllItems();
        m_rows = CRptCenterBLL::ProdSaleList();
        m_list.ClearSumList();
        m_countTotal = m_amountTotal = 0;
        m_list.Invalidate();
        break;
    case CRptCenterMainDlg::CMD_EXPORT: Export(); break;
    case CRptCenterMainDlg::CMD_PRINT: Print(false); break;
    case CRptCenterMainDlg::CMD_PREVIEW: Print(true); break;
    case CRptCenterMainDlg::CMD_DAY_PRINT: PrintDayReport(false); break;
    case CRptCenterMainDlg::CMD_DAY_PREVIEW: PrintDayReport(true); break;
    default: break;
    }
    return 0;
}

void CRptFUZProdSaleRptDlg::Export()
{
    // The export shows cost-price figures: it needs the cost-price right too.
    if (!CRptCenterBLL::BeginCommand(this, L"010902", false) || !CRptCenterBLL::BeginCommand(this, L"9902", false))
        return;
    CString from, to, filter;
    bool perItem = true;
    ReadConditions(from, to, filter, perItem);
    CRptCenterBLL::ExportSpec spec;
    spec.title.Format(L"货品销售报表【%s-%s】", from.GetString(), to.GetString());
    // The SKU column is exported when SKUVAL has a value. Captions, keys and formats belong
    // together by position, 8 entries with the column and 7 without, so a new column has to be
    // added to all six texts at the same place.
    spec.sku = !CUtil::GetMemoryValue(L"SKUVAL").IsEmpty();
    spec.captions = spec.sku ? L"货品条码,货品名称,[SKU],类别,销售数量,单位,价格,金额"
                             : L"货品条码,货品名称,类别,销售数量,单位,价格,金额";
    spec.keys = spec.sku ? L"ProdCode,ProdName,SKUVal,TypeName,SaleCount,UnitName,SalePrice,SaleAmount"
                         : L"ProdCode,ProdName,TypeName,SaleCount,UnitName,SalePrice,SaleAmount";
    spec.formats = spec.sku ? L"-1,-1,-1,-1,8,-1,8,8" : L"-1,-1,-1,8,-1,8,8";
    spec.emptyTip = L"没有需要导出的数据，请重新选择查询条件！";
    // The conditions are captured by value, so the query does not depend on this method's locals.
    CRptCenterBLL::Export(this, spec, std::function<CppSQLite3Query()>([=] {
                              return CRptCenterBLL::GetProdSaleQuery(from, to, filter, perItem);
                          }));
}

void CRptFUZProdSaleRptDlg::Print(bool preview)
{
    CRptWaitCursor wait;
    if (!CRptCenterBLL::BeginCommand(this, L"010903", false)) return;
    CString from, to, filter;
    bool perItem = true;
    ReadConditions(from, to, filter, perItem);
    CRptCenterBLL::PrintSpec spec;
    spec.report = kReport;
    spec.preview = preview;
    spec.missingTemplate = L"打印模板[%s]不存在！";
    spec.emptyTip = L"没有打印数据！";
    spec.direct = true;
    if (!CRptCenterBLL::HostOf(this)) {
        CRptCenterBLL::ToolTip(this, L"打印出错！");
        return;
    }
    // This callback holds references to the locals above, so it has to run before this method
    // returns. It turns the query's rows into statements and runs them on the print database; a
    // false result means that nothing was staged for the template.
    CRptCenterBLL::Print(this, spec, [&] {
        CppSQLite3Query q = CRptCenterBLL::GetProdSaleQuery(from, to, filter, perItem);
        CStringArray sql;
        if (!CRptCenterBLL::MakeProdSalePrintSql(from, to, q, sql) || sql.IsEmpty()) return false;
        return CPrintDBAdapter::GetInstance()->ExecSqlList(sql) != FALSE;
    });
}

// Works in three steps: the day's figures are turned into statements, these are run on the print
// database, and then the host is told to print. The host is given just the report's name, so the
// data has to be staged first. A step that fails, or yields no statements, shows the tip and ends
// the command.
void CRptFUZProdSaleRptDlg::PrintDayReport(bool preview)
{
    CPluginMain* host = CRptCenterBLL::HostOf(this);
    if (!host) {
        CRptCenterBLL::ToolTip(this, L"打印出错！");
        return;
    }
    const CString from = Picked(m_from), to = Picked(m_to);
    CStringArray sql;
    if (!CDBAdapter::GetInstance()->SaveDaySaleRpt(sql, from, to) || sql.IsEmpty()) {
        CRptCenterBLL::ToolTip(this, L"打印出错！");
        return;
    }
    if (!CPrintDBAdapter::GetInstance()->ExecSqlList(sql)) {
        CRptCenterBLL::ToolTip(this, L"打印出错！");
        return;
    }
    // Command 115 previews and 114 prints.
    host->OnPluginCommand(preview ? 115 : 114, reinterpret_cast<INT_PTR>(kDayReport), 0, 0, 0);
}
