/*
 * Lists products whose stock is above the upper or below the lower warning limit, exports them and
 * starts a purchase order. A run reads the query row by row into complete list rows, marks each
 * with an arrow and hands them to the list in one go. The export repeats the query with the
 * keyword as it stands, so it does not depend on what the list shows. Seeing the purchase price
 * has its own privilege, which masks the cell on screen but blocks the export entirely.
 */
#include "RptStockWarningDlg.h"

#include "DBAdapter.h"
#include "PluginMain.h"
#include "RptCenterApp.h"
#include "Util.h"
#include "VelListCtrlData.h"

#include <string>

namespace {

// Captions and widths are both indexed by the COL_ values, so a new column needs an entry in each
// at the same position. Leaving one out still compiles, with a null caption or a width of 0 at the
// end.
const wchar_t* const kWarningCaptions[CRptStockWarningDlg::COL_COUNT] = {
    L"行号", L"货品", L"货品", L"货品", L"单位类别", L"单位类别", L"价格", L"价格", L"价格", L"价格",
    L"当前库存", L"当前库存", L"当前库存", L"预警库存", L"预警库存", L"备注", L"操作", L"操作", L"ProdID", L"ProdITemID"};
// Shares of the client width; 0 hides a column that still carries data. They add up to 0.98, which
// leaves about 20 px free at a width of 1000.
const double kWarningWidths[CRptStockWarningDlg::COL_COUNT] = {0.05, 0.05, 0.29, 0, 0, 0, 0.09, 0, 0.09, 0,
                                                        0.03, 0.09, 0.02, 0.12, 0, 0.15, 0, 0, 0, 0};

} // namespace

// "030403" is the print and preview code; the run uses "030401" and the export "030402".
CRptStockWarningDlg::CRptStockWarningDlg() : CRptStockPage(IDD, L"030403")
{
    MapCommand(IDC_QUERY, &CRptStockWarningDlg::OnQuery);
    MapCommand(IDC_ORDER, &CRptStockWarningDlg::OnPurchaseOrder);
}

DialogTemplate CRptStockWarningDlg::GetTemplate() const
{
    DialogTemplate t = PageTemplate();
    vel::rpt::AddShownPageItem(t, L"STATIC", L"【 库存预警报表 】", IDC_TITLE, 0);
    vel::rpt::AddShownPageItem(t, L"STATIC", L"关键字", IDC_KEY_LABEL, SS_CENTERIMAGE | SS_RIGHT);
    vel::rpt::AddShownPageItem(t, L"EDIT", L"", IDC_KEYWORD, WS_TABSTOP | ES_AUTOHSCROLL);
    vel::rpt::AddShownPageItem(t, L"BUTTON", L"统计", IDC_QUERY, WS_TABSTOP | BS_OWNERDRAW);
    vel::rpt::AddShownPageItem(t, L"BUTTON", L"生成采购订单", IDC_ORDER, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CRptStockWarningDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_title.SetTextFont(CVelRptCenterApp::Get().TitleFont());
    m_lblKey.SubclassDlgItem(IDC_KEY_LABEL, this);
    m_keyword.SubclassDlgItem(IDC_KEYWORD, this);
    m_keyword.SetTips(L"输入货品名称、属性或备注信息");
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);
    m_btnOrder.SubclassDlgItem(IDC_ORDER, this);
    m_btnOrder.SetLogoImage(L"\\images\\toolbar\\export.png");
    // Read once when the page opens, so a change of privilege does not reach the price cells until
    // the page is created again.
    m_bInPrice = CDBAdapter::GetInstance()->CheckPrivilege(L"9901") != FALSE;

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, 0, 10, 10), this,
                  IDC_LIST);
    for (int c = 0; c < COL_COUNT; ++c) {
        const int fmt = c == COL_NO ? LVCFMT_CENTER
                        : c == COL_STOCK || c == COL_LOW || c == COL_HIGH ? LVCFMT_RIGHT
                                                                          : LVCFMT_LEFT;
        m_list.InsertColumn(c, kWarningCaptions[c], fmt, 0);
    }
    m_list.SetItemHeight(35);
    m_list.SetSortEnable(0);
    m_list.SetShowProdPic(COL_PIC, 1);
    m_list.SetHeaderShow(1, 24);
    // Must follow the creation of the list, since OnSize moves it and sets its column widths. The
    // call below does the first layout, which earlier size messages skipped.
    m_bReady = true;
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

// There is no totals row here, so the list runs from y 80 to the bottom edge; a client height of
// 80 or less gives it height 0.
void CRptStockWarningDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_bReady || nType == SIZE_MINIMIZED) return;
    m_title.MoveWindow(10, 10, 400, 36);
    const int top = 48, h = 27;
    m_lblKey.MoveWindow(10, top, 60, h);
    m_keyword.MoveWindow(75, top, 200, h);
    m_btnQuery.MoveWindow(285, top, 80, h);
    m_btnOrder.MoveWindow(375, top, 110, h);
    m_list.MoveWindow(0, 80, cx, cy > 80 ? cy - 80 : 0);
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(cx * kWarningWidths[c]));
    Invalidate();
}

void CRptStockWarningDlg::OnQuery()
{
    if (!CRptCenterBLL::BeginCommand(this, L"030401")) return;
    CRptWaitCursor wait;
    // Emptied before the query, so a failed or empty result does not leave the previous run's rows
    // on screen.
    m_list.DeleteAllItems();
    const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    const COLORREF back = RGB(252, 252, 252), text = RGB(60, 60, 60), white = RGB(255, 255, 255);
    std::vector<CVelListRow> rows;
    try {
        CppSQLite3Query q = m_bll.GetStockWarningList(m_keyword.GetWindowStr());
        vel::rpt::CRowTexts r(q);
        // Columns are looked up once, not per row. The names must match the statement's exactly,
        // "HightStock" included; a name that is not found gives empty texts and zeros.
        const int fImg = r.Field(L"Img"), fName = r.Field(L"ProdName"), fSku = r.Field(L"SKUVal"),
                  fCode = r.Field(L"ProdCode"), fIn = r.Field(L"InPrice"), fWhole = r.Field(L"WholeSalePrice"),
                  fSale = r.Field(L"SalePrice"), fStock = r.Field(L"CurStock"), fUnit = r.Field(L"UnitName"),
                  fLow = r.Field(L"LowStock"), fHigh = r.Field(L"HightStock"), fRemark = r.Field(L"Remark"),
                  fProd = r.Field(L"ProdID"), fItem = r.Field(L"ProdItemID");
        // One read of the picture folder, not a file check per product.
        const vel::rpt::CProdPictures pictures;
        // One buffer serves all prefixed cells, so each result must be used before the next
        // `prefixed` call. That is why the calls sit directly in the SetItemText lines, one per
        // line.
        std::wstring cell;
        auto prefixed = [&](const wchar_t* prefix, double v, int decimals) {
            cell = prefix;
            cell += r.Fixed(v, decimals);
            return cell.c_str();
        };
        for (int i = 0; !q.eof(); q.nextRow(), ++i) {
            // Loads the texts of the row the query stands on; without it the text cells would not
            // follow nextRow().
            r.Next();
            CVelListCtrlData row(COL_COUNT);
            vel::rpt::StartRow(row, i, text, back);
            row.SetItemImage(0, COL_PIC, L"", pictures.Of(r.Text(fImg)));
            row.SetItemText(0, COL_NAME, r.Text(fName), text, back);
            const CString code = r.Text(fCode);
            // Without a SKU value the second line is just the code; SkuAndCode treats a value of
            // "0" the same way.
            row.SetItemText(0, COL_SKU, r.Empty(fSku) ? code : vel::rpt::SkuAndCode(r.Text(fSku), code), text, back);
            row.SetItemText(0, COL_UNIT1, L"", text, back);
            row.SetItemText(0, COL_UNIT2, L"", text, back);
            // Without the privilege the prefix stays and a star takes the place of the price.
            row.SetItemText(0, COL_IN, m_bInPrice ? prefixed(L"进：", r.Number(fIn), priceDot) : L"进：*", text, back);
            row.SetItemText(0, COL_WHOLE, prefixed(L"批：", r.Number(fWhole), priceDot), text, back);
            row.SetItemText(0, COL_BLANK, L"", text, back);
            row.SetItemText(0, COL_SALE, prefixed(L"零：", r.Number(fSale), priceDot), text, back);
            const double stock = r.Number(fStock), low = r.Number(fLow), high = r.Number(fHigh);
            // An upper limit of 0 means none, with 1e-11 as the tolerance for a stored zero. Stock
            // 12 with limit 10 gives the up arrow; stock 3 with a lower limit of 5 and no upper
            // one gives the down arrow. Stock equal to a limit gives no arrow, and the upper limit
            // is tested first.
            if (high > 1e-11 && stock > high)
                row.SetItemText(0, COL_ARROW, L"↑", RGB(255, 0, 0), white);
            else if (stock < low)
                row.SetItemText(0, COL_ARROW, L"↓", RGB(66, 166, 32), white);
            else
                row.SetItemText(0, COL_ARROW, L"", text, back);
            row.SetItemText(0, COL_STOCK, r.Fixed(stock, countDot), text, back);
            row.SetItemText(0, COL_UNIT, r.Text(fUnit), text, back);
            row.SetItemText(0, COL_LOW, prefixed(L"低：", low, countDot), text, back);
            row.SetItemText(0, COL_HIGH, prefixed(L"高：", high, countDot), text, back);
            row.SetItemText(0, COL_REMARK, r.Text(fRemark), text, back);
            row.SetLinkItemText(0, COL_EDIT, L"修改", DT_LEFT);
            row.SetLinkItemText(0, COL_DELETE, L"删除", DT_LEFT);
            row.SetItemText(0, COL_PROD, r.Text(fProd), text, back);
            row.SetItemText(0, COL_ITEM, r.Text(fItem), text, back);
            // Joins each of these columns with the one after it, so the pairs must stay neighbours
            // in the COL_ order.
            for (int c : {COL_NAME, COL_UNIT1, COL_IN, COL_BLANK, COL_LOW}) row.SetColSpan(0, c, c + 1);
            rows.push_back(row.GetData());
        }
    } catch (CppSQLite3Exception&) {
        // The adapter logged the statement; what was read is shown.
    }
    // Rows read before an exception are shown as well. With no rows the list simply stays empty
    // from the deletion above.
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));
    m_list.Invalidate();
}

// Works without a run beforehand, since no list rows are passed on. If the page has no host,
// nothing happens after the privilege check.
void CRptStockWarningDlg::OnPurchaseOrder()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020702")) {
        CRptCenterBLL::ToolTip(this, L"您没有采购订单保存权限，请联系管理员！");
        return;
    }
    // The order editor makes its own list of what is below the minimum.
    if (CPluginMain* host = CRptCenterBLL::HostOf(this))
        host->OnPluginCommand(122, reinterpret_cast<INT_PTR>(L"FCGDD01"), 0, 10, 0);
}

// The workbook has a purchase price column with no masking, so lacking "9901" refuses the whole
// export. The privilege is asked for afresh here instead of using m_bInPrice.
void CRptStockWarningDlg::ExportRows()
{
    if (!CRptCenterBLL::BeginCommand(this, L"030402")) return;
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"9901")) {
        CRptCenterBLL::ToolTip(this, L"您没有查看进货价权限，不能导出！");
        return;
    }
    CRptWaitCursor wait;
    const CString sku = CUtil::GetMemoryValue(L"SKUVAL");
    try {
        CppSQLite3Query q = m_bll.GetStockWarningList(m_keyword.GetWindowStr());
        // Captions, keys and formats are parallel lists and must keep equal lengths: 12 entries
        // here, 13 in the SKU variant, where the SKU column is inserted third in all three.
        if (sku.IsEmpty())
            CUtil::WriteExcel(L"库存预警报表", q,
                              L"货品条码,货品名称,类别,零售价,批发价,进货价,当前库存,单位,最低库存,最高库存,备注,货源",
                              L"ProdCode,ProdName,ProdTypeName,SalePrice,WholeSalePrice,InPrice,CurStock,UnitName,"
                              L"LowStock,HightStock,Remark,ProdSup",
                              L"-1,-1,-1,8,8,8,8,-1,8,8,-1,-1");
        else
            CUtil::WriteExcelForSKU(
                L"库存预警报表", q,
                L"货品条码,货品名称,[SKU],类别,零售价,批发价,进货价,当前库存,单位,最低库存,最高库存,备注,货源",
                L"ProdCode,ProdName,SKUVal,ProdTypeName,SalePrice,WholeSalePrice,InPrice,CurStock,UnitName,LowStock,"
                L"HightStock,Remark,ProdSup",
                L"-1,-1,-1,-1,8,8,8,8,-1,8,8,-1,-1", sku);
    } catch (CppSQLite3Exception&) {
        // Logged by the adapter; nothing written.
    }
}

// The keyword stays, so running the page again repeats the same search.
void CRptStockWarningDlg::ReleaseRows()
{
    m_list.DeleteAllItems();
    m_list.Invalidate();
}
