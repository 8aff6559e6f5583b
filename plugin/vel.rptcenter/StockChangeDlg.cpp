/*
 * Reports stock changes for the chosen products and dates in two modes that share one list and one
 * set of columns. The summary mode reads compact rows into memory and totals them on the way,
 * while the detail mode opens a paged reader and fetches lines as they are needed. In both, the
 * list gets a row count and a callback that makes a row on request, so the data behind it must
 * outlive the list's use of it. The check box decides the mode, which in turn decides column
 * widths, reader and export layout.
 */
#include "StockChangeDlg.h"

#include "FixedDigits.h"
#include "Utf8Into.h"
#include "Util.h"
#include "VelListCtrlData.h"

#include <string>
#include <string_view>
#include <vector>

CStockChangeDlg::CStockChangeDlg() : CRptStockFilterPage(IDD, L"【 库存变动报表 】", L"0305", 200)
{
    MapCommand(IDC_DETAIL, &CStockChangeDlg::OnModeSwitch);
}

void CStockChangeDlg::AddItems(DialogTemplate& t) const
{
    t.items.push_back(DialogItem{L"BUTTON", L"明细报表", IDC_DETAIL, CRect(0, 0, 10, 10),
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0});
}

BOOL CStockChangeDlg::OnInitDialog()
{
    // The box is bound and its saved state set before the base class initialises, because Widths
    // and PlaceAfterButton ask for its window and mode. Done later, a layout made by the base
    // would miss the box and use the summary widths.
    m_chkDetail.SubclassDlgItem(IDC_DETAIL, this);
    m_chkDetail.SetCheck(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"RPTSTOCKCHANGEMODE", L"0") == L"1" ? 1 : 0);
    CRptStockFilterPage::OnInitDialog();
    m_list.SetShowProdPic(COL_PIC, 1);
    return TRUE;
}

int CStockChangeDlg::PlaceAfterButton(int x, int top, int height)
{
    // Without a window for the box no room is taken. Otherwise an x of 300 puts the box at 305 to
    // 385 and returns 390 for whatever follows.
    if (!m_chkDetail.GetSafeHwnd()) return x;
    m_chkDetail.MoveWindow(x + 5, top, 80, height);
    return x + 90;
}

std::vector<CRptStockFilterPage::Column> CStockChangeDlg::Columns() const
{
    const int L = LVCFMT_LEFT, R = LVCFMT_RIGHT, C = LVCFMT_CENTER;
    return {{L"行号", C},         {L"货品名称", L},     {L"货品名称", L},     {L"货品名称", L}, {L"销售数量", R},
            {L"进货数量", R},     {L"其他出库数量", R}, {L"其他入库数量", R}, {L"手动调整数量", R},
            {L"变动类别", C},     {L"相关单号", C},     {L"变动数量", R},     {L"变动时间", C}};
}

std::vector<double> CStockChangeDlg::Widths() const
{
    // Both sets hold one share per COL_ value and add up to 0.97. A zero hides the columns that
    // belong to the other mode, so the column indexes stay the same in both.
    if (m_chkDetail.GetSafeHwnd() && DetailMode()) return {0.05, 0.05, 0.28, 0, 0, 0, 0, 0, 0, 0.15, 0.15, 0.15, 0.14};
    return {0.05, 0.05, 0.28, 0, 0.12, 0.12, 0.12, 0.12, 0.11, 0, 0, 0, 0};
}

void CStockChangeDlg::OnModeSwitch()
{
    // The rows and totals on display belong to the mode just left, so they go before the widths
    // change. Nothing is read here; the new mode stays empty until the statistics are run.
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    ApplyWidths();
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"RPTSTOCKCHANGEMODE", DetailMode() ? L"1" : L"0");
    m_list.Invalidate();
}

void CStockChangeDlg::RunStatistics()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    // The data of both modes is dropped, whichever ran last, so a run never leaves the other
    // mode's rows in memory.
    m_pages.Release();
    m_summary.Clear();
    m_pictures = vel::rpt::CProdPictures();
    if (DetailMode()) {
        RunDetail(StartText(), EndText());
        return;
    }
    // Kept in a member because rows are made long after this method returns and must show the same
    // decimals as the totals.
    m_countDot = CUtil::GetCountDecimalDot();
    std::vector<double> sums(5, 0.0);
    try {
        // The callback receives the texts in the order of the names listed here, which SummaryRow
        // relies on when it reads them back by position. Each record is stored and totalled in the
        // same pass, so after an exception the totals still match the rows kept. CHG_COUNT must
        // not exceed the five sums.
        m_bll.ReadStockChangeSums(m_strTypeID, m_keyword.GetWindowStr(), StartText(), EndText(),
                                  {L"Img", L"ProdName", L"SKUVal", L"ProdCode"},
                                  [&](const std::vector<std::string_view>& texts, const double* numbers) {
                                      m_summary.Add(texts, numbers);
                                      for (int k = 0; k < CRptCenterBLL::CHG_COUNT; ++k)
                                          sums[static_cast<size_t>(k)] += numbers[k];
                                  });
    } catch (CppSQLite3Exception&) {
        // The adapter logged the statement; what was read is shown.
    }
    // The callback reads m_summary by index each time a row is wanted. With no records no source
    // is set.
    if (m_summary.Size())
        m_list.SetRowSource(static_cast<int>(m_summary.Size()), [this](int i) { return SummaryRow(i); });
    const COLORREF sum = RGB(60, 60, 60);
    m_list.SetSumText(COL_NO, L"合计", sum, COL_NO, DT_CENTER);
    // The five sums follow the column order from COL_SALE to COL_ADJUST, so k serves as the offset
    // for both.
    for (int k = 0; k < 5; ++k)
        m_list.SetSumText(COL_SALE + k, CUtil::GetFormatString(sums[static_cast<size_t>(k)], m_countDot), sum,
                          COL_SALE + k, DT_RIGHT);
    m_list.Invalidate();
}

CVelListRow CStockChangeDlg::SummaryRow(int index) const
{
    // Positions in the text list requested by RunStatistics; the two must change together.
    enum { S_IMG, S_NAME, S_SKU, S_CODE };
    const size_t i = static_cast<size_t>(index);
    const COLORREF back = RGB(255, 255, 255), text = RGB(60, 60, 60);
    CVelListCtrlData row(COL_COUNT);
    vel::rpt::StartRow(row, index, text, back);
    row.SetItemImage(0, COL_PIC, L"", m_pictures.Of(m_summary.Text(i, S_IMG)));
    row.SetItemText(0, COL_NAME, m_summary.Text(i, S_NAME), text, back);
    const CString code = m_summary.Text(i, S_CODE), sku = m_summary.Text(i, S_SKU);
    // An item without a SKU value shows its product code alone.
    row.SetItemText(0, COL_SKU, sku.IsEmpty() ? code : vel::rpt::SkuAndCode(sku, code), text, back);
    row.SetColSpan(0, COL_NAME, COL_SKU);
    std::wstring cell;
    for (int k = 0; k < 5; ++k)
        row.SetItemText(0, COL_SALE + k, vel::rpt::NumberText(cell, m_summary.Number(i, k), m_countDot, false), text,
                        back);
    return row.GetData();
}

namespace {

CString Utf8Text(std::string_view bytes)
{
    // The CString is built from a terminated string, so the text ends at an embedded zero
    // character if there is one.
    std::wstring w;
    vel::Utf8ToWideInto(bytes, w);
    return CString(w.c_str());
}

} // namespace

void CStockChangeDlg::RunDetail(const CString& start, const CString& end)
{
    m_countDot = CUtil::GetCountDecimalDot();
    try {
        // The texts asked for here are the ones DetailRow picks by its D_ positions.
        m_pages.Read(m_strTypeID, m_keyword.GetWindowStr(), start, end, {L"Img", L"ProdName", L"SKUVal", L"ProdCode"});
    } catch (CppSQLite3Exception&) {
        // The adapter logged the statement; nothing is shown.
        m_pages.Release();
    }
    // The size is the count found by the read; the lines themselves are fetched in DetailRow. A
    // line may therefore be gone by the time it is asked for.
    if (m_pages.Size()) m_list.SetRowSource(static_cast<int>(m_pages.Size()), [this](int i) { return DetailRow(i); });
    const COLORREF sum = RGB(60, 60, 60);
    m_list.SetSumText(COL_NO, L"合计", sum, COL_NO, DT_CENTER);
    m_list.SetSumText(COL_CHANGE, CUtil::GetFormatString(m_pages.Total(), m_countDot), sum, COL_CHANGE, DT_RIGHT);
    m_list.Invalidate();
}

CVelListRow CStockChangeDlg::DetailRow(int index)
{
    enum { D_IMG, D_NAME, D_SKU, D_CODE };
    const COLORREF back = RGB(255, 255, 255), text = RGB(60, 60, 60);
    CRptCenterBLL::StockChangeLine l{};
    // A row the ledger lost since the count (another till's change) shows its product alone.
    const bool found = m_pages.Row(static_cast<size_t>(index), l);
    CVelListCtrlData row(COL_COUNT);
    vel::rpt::StartRow(row, index, text, back);
    // Must come before the product lookup: for an index past the end, for instance after the pages
    // were released, l names no valid product. The row then carries just what StartRow put in.
    if (static_cast<size_t>(index) >= m_pages.Size()) return row.GetData();
    const std::vector<std::string_view>& t = m_pages.Texts(l.product);
    row.SetItemImage(0, COL_PIC, L"", m_pictures.Of(Utf8Text(t[D_IMG])));
    row.SetItemText(0, COL_NAME, Utf8Text(t[D_NAME]), text, back);
    const CString code = Utf8Text(t[D_CODE]);
    row.SetItemText(0, COL_SKU, t[D_SKU].empty() ? code : vel::rpt::SkuAndCode(Utf8Text(t[D_SKU]), code), text,
                    back);
    row.SetColSpan(0, COL_NAME, COL_SKU);
    if (found) {
        row.SetItemText(0, COL_TYPE, Utf8Text(l.type), text, back);
        row.SetItemText(0, COL_BILL, Utf8Text(l.bill), text, back);
        row.SetItemText(0, COL_DATE, Utf8Text(l.date), text, back);
        std::wstring count;
        vel::AppendFixed(count, l.count, m_countDot);
        row.SetItemText(0, COL_CHANGE, count.c_str(), text, back);
    }
    return row.GetData();
}

void CStockChangeDlg::ExportRows()
{
    const int detail = DetailMode() ? 1 : 0;
    // A book holds two layouts, the second with the SKU column added. Within a layout the
    // headings, field names and numbers match by position, so they need equal counts: 8 each
    // without the SKU here and 9 each with it.
    const Book summary{L"货品库存变动报表【%s-%s】",
                       L"货品条码,货品名称,类别,销售数量,进货数量,其他出库数量,其他入库数量,手动调整数量",
                       L"ProdCode,ProdName,TypeName,SaleCount,PurCount,ROutCount,RInCount,SCount",
                       L"-1,-1,-1,8,8,8,8,8",
                       L"货品条码,货品名称,[SKU],类别,销售数量,进货数量,其他出库数量,其他入库数量,手动调整数量",
                       L"ProdCode,ProdName,SKUVal,TypeName,SaleCount,PurCount,ROutCount,RInCount,SCount",
                       L"-1,-1,-1,-1,8,8,8,8,8"};
    const Book rows{L"货品库存变动报表【%s-%s】",
                    L"货品条码,货品名称,类别,变动日期,变动类型,变动数量",
                    L"ProdCode,ProdName,TypeName,ChangeDate,ChangeType,Count",
                    L"-1,-1,-1,-1,-1,8",
                    L"货品条码,货品名称,[SKU],类别,变动日期,变动类型,变动数量",
                    L"ProdCode,ProdName,SKUVal,TypeName,ChangeDate,ChangeType,Count",
                    L"-1,-1,-1,-1,-1,-1,8"};
    // The mode is read once and captured by value, so the layout chosen and the query run inside
    // the callback cannot disagree.
    ExportRange(detail ? rows : summary, [this, detail](const CString& start, const CString& end) {
        return m_bll.GetStockChangeRpt(m_strTypeID, m_keyword.GetWindowStr(), start, end, detail);
    });
}

void CStockChangeDlg::ReleaseRows()
{
    CRptStockFilterPage::ReleaseRows();
    // Both stores are freed without asking for the mode, since the box may have been switched
    // after the last run.
    m_pages.Release();
    m_summary.Release();
}
