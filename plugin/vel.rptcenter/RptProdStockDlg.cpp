/*
 * Shows the stock statistics of a period, one row per product item, with sales, purchases,
 * transfers, other movements and the remaining stock. RunStatistics reads the rows once into
 * m_rows while adding up the totals, then lets the list fetch each row through MakeRow. The cost
 * privilege and decimal places are read at that moment and kept in members, so rows drawn later
 * match the totals. The list reads m_rows by index and has to be emptied before that store is
 * cleared. The export runs a query of its own.
 */
#include "RptProdStockDlg.h"

#include "DBAdapter.h"
#include "FixedDigits.h"
#include "Util.h"
#include "VelListCtrlData.h"

#include <string>

CRptProdStockDlg::CRptProdStockDlg() : CRptStockFilterPage(IDD, L"【 库存统计报表 】", L"0305", 200) {}

// The order is that of the COL_ values, and Widths has to give one share for each entry here.
// Pairs with the same caption are a quantity and its amount, or two other fields shown as one.
std::vector<CRptStockFilterPage::Column> CRptProdStockDlg::Columns() const
{
    const int L = LVCFMT_LEFT, R = LVCFMT_RIGHT;
    return {{L"行号", LVCFMT_CENTER}, {L"图片", L},         {L"货品名称", L},      {L"货品名称", L},
            {L"条码", L},             {L"销售/金额", R},    {L"销售/金额", R},     {L"进货/金额", R},
            {L"进货/金额", R},        {L"调入/金额", R},    {L"调入/金额", R},     {L"调出/金额", R},
            {L"调出/金额", R},        {L"其他出库/金额", R}, {L"其他出库/金额", R}, {L"其他入库/金额", R},
            {L"其他入库/金额", R},    {L"库存数量", R},     {L"库存数量", R},      {L"库存金额", R},
            {L"", L}};
}

// A 0 marks a column whose text is still set but has no room of its own; MakeRow spans such a
// column with the one before it where both are shown. The shares add up to 0.97.
std::vector<double> CRptProdStockDlg::Widths() const
{
    return {0.04, 0, 0.15, 0, 0, 0.09, 0, 0.09, 0, 0.09, 0, 0.09, 0, 0.1, 0, 0.1, 0, 0.12, 0, 0.1, 0};
}

namespace prodstock {
// The numbers of a row, in the order of kNumberColumns, then the stock.
enum {
    N_OUT, N_OUT_AMT, N_IN, N_IN_AMT, N_RIN, N_RIN_AMT, N_ROUT, N_ROUT_AMT, N_SOUT, N_SOUT_AMT, N_SIN, N_SIN_AMT,
    N_COST, N_AMOUNT, N_STOCK, N_COUNT
};
// Maps a number's index to its list column. The stock is left out because MakeRow writes it
// together with the unit.
const int kNumberColumns[N_STOCK] = {
    CRptProdStockDlg::COL_OUT,  CRptProdStockDlg::COL_OUT_AMT,  CRptProdStockDlg::COL_IN,
    CRptProdStockDlg::COL_IN_AMT, CRptProdStockDlg::COL_RIN, CRptProdStockDlg::COL_RIN_AMT,
    CRptProdStockDlg::COL_ROUT, CRptProdStockDlg::COL_ROUT_AMT, CRptProdStockDlg::COL_SOUT,
    CRptProdStockDlg::COL_SOUT_AMT, CRptProdStockDlg::COL_SIN, CRptProdStockDlg::COL_SIN_AMT,
    CRptProdStockDlg::COL_COST, CRptProdStockDlg::COL_AMOUNT};
// Shown as "*" without the cost privilege.
bool Guarded(int n) { return n == N_IN_AMT || n == N_COST || n == N_AMOUNT; }
bool IsAmount(int n) { return n == N_OUT_AMT || n == N_IN_AMT || n == N_RIN_AMT || n == N_ROUT_AMT || n == N_SOUT_AMT ||
                              n == N_SIN_AMT || n == N_AMOUNT; }
} // namespace prodstock

// Empties the page, reads the period's rows and shows them with their totals. Without rows no row
// source is set, and the totals show zeros.
void CRptProdStockDlg::RunStatistics()
{
    using namespace prodstock;
    using namespace vel::rpt;
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    m_rows.Clear();
    // Kept for MakeRow, which runs later, when a row is drawn.
    m_bCost = CDBAdapter::GetInstance()->CheckPrivilege(L"9902") != FALSE;
    m_nCountDot = CUtil::GetCountDecimalDot();
    m_nPriceDot = CUtil::GetPriceDecimalDot();
    // The numbers come in the order of the centre's PS_ values. This checks the count and two
    // positions; the order of the others has to be kept equal by hand.
    static_assert(int(N_COUNT) == int(CRptCenterBLL::PS_COUNT) && int(N_STOCK) == int(CRptCenterBLL::PS_STOCK) &&
                  int(N_COST) == int(CRptCenterBLL::PS_COST));
    std::vector<double> sums(N_COUNT, 0.0);
    try {
        // Each row is stored and added to the totals in the same step, so after a failed read the
        // totals still fit exactly the rows shown.
        m_bll.ReadProdStockRows(m_strTypeID, m_keyword.GetWindowStr(), StartText(), EndText(), kProductTexts,
                                [&](const std::vector<std::string_view>& texts, const double* numbers) {
                                    m_rows.Add(texts, numbers);
                                    for (int n = 0; n < N_COUNT; ++n) sums[static_cast<size_t>(n)] += numbers[n];
                                });
    } catch (CppSQLite3Exception&) {
        // The adapter logged the statement; what was read is shown.
    }
    if (m_rows.Size())
        m_list.SetRowSource(static_cast<int>(m_rows.Size()), [this](int i) { return MakeRow(i); });

    const COLORREF sum = RGB(60, 60, 60);
    auto count = [&](double v) { return CUtil::GetFormatString(v, m_nCountDot); };
    auto money = [](double v) {
        CString s;
        s.Format(L"%.02lf", v);
        return s;
    };
    m_list.SetSumText(COL_NO, L"合计", sum, COL_NO, DT_CENTER);
    m_list.SetSumText(COL_OUT, count(sums[N_OUT]), sum, COL_OUT, DT_RIGHT);
    m_list.SetSumText(COL_OUT_AMT, money(sums[N_OUT_AMT]), sum, COL_OUT_AMT, DT_RIGHT);
    m_list.SetSumText(COL_IN, count(sums[N_IN]), sum, COL_IN, DT_RIGHT);
    m_list.SetSumText(COL_IN_AMT, m_bCost ? money(sums[N_IN_AMT]) : CString(L"*"), sum, COL_IN_AMT, DT_RIGHT);
    // For transfers and other movements just the quantity is totalled, and it takes the amount's
    // column as well.
    m_list.SetSumText(COL_RIN, count(sums[N_RIN]), sum, COL_RIN_AMT, DT_RIGHT);
    m_list.SetSumText(COL_ROUT, count(sums[N_ROUT]), sum, COL_ROUT_AMT, DT_RIGHT);
    m_list.SetSumText(COL_SOUT, count(sums[N_SOUT]), sum, COL_SOUT_AMT, DT_RIGHT);
    m_list.SetSumText(COL_SIN, count(sums[N_SIN]), sum, COL_SIN_AMT, DT_RIGHT);
    m_list.SetSumText(COL_STOCK, count(sums[N_STOCK]), sum, COL_STOCK, DT_RIGHT);
    m_list.SetSumText(COL_AMOUNT, m_bCost ? money(sums[N_AMOUNT]) : CString(L"*"), sum, COL_AMOUNT, DT_RIGHT);
    m_list.Invalidate();
}

// Builds the row at the index from m_rows. The product's texts come first through StartProductRow,
// which also returns the SKU id stored in the last column.
CVelListRow CRptProdStockDlg::MakeRow(int index) const
{
    using namespace prodstock;
    using namespace vel::rpt;
    const size_t i = static_cast<size_t>(index);
    const COLORREF back = RGB(252, 252, 252), text = RGB(60, 60, 60);
    CVelListCtrlData row(COL_COUNT);
    const CString skuID = StartProductRow(row, m_rows, index, COL_NAME, COL_SKU, COL_CODE, text, back);
    std::wstring cell;
    for (int n = 0; n < N_STOCK; ++n) {
        // Amounts have 2 decimals, the cost price has the price setting's, and the rest are
        // quantities with the count setting's. So N_OUT_AMT gets 2, N_COST m_nPriceDot and N_OUT
        // m_nCountDot.
        const int decimals = IsAmount(n) ? 2 : n == N_COST ? m_nPriceDot : m_nCountDot;
        row.SetItemText(0, kNumberColumns[n], NumberText(cell, m_rows.Number(i, n), decimals, Guarded(n) && !m_bCost),
                        text, back);
    }
    // The buffer is used again for the stock, so the last number's text has to go first. The cell
    // reads quantity, blank, unit.
    cell.clear();
    vel::AppendFixed(cell, m_rows.Number(i, N_STOCK), m_nCountDot);
    cell += L' ';
    cell += m_rows.Text(i, T_UNIT).GetString();
    row.SetItemText(0, COL_STOCK, cell.c_str(), text, back);
    row.SetItemText(0, COL_SKUID, skuID, text, back);
    // Each of these columns is joined with the one to its right, so a quantity and its amount
    // share one cell.
    for (int c : {COL_NAME, COL_OUT, COL_IN, COL_RIN, COL_ROUT, COL_SOUT, COL_SIN, COL_STOCK})
        row.SetColSpan(0, c, c + 1);
    return row.GetData();
}

void CRptProdStockDlg::ExportRows()
{
    // Two sets of title captions, field names and formats, without and with the SKU column. Within
    // a set the three texts match by position. Fields are found by name, so the transfers out can
    // stand before the transfers in, unlike in the list.
    ExportRange({L"货品库存统计报表【%s-%s】",
                 L"货品条码,货品名称,类别,销售数量,销售金额,进货数量,进货金额,调出数量,调出金额,调入数量,调入金额,"
                 L"其他出库数量,其他出库金额,其他入库数量,其他入库金额,库存数量,单位,成本价,库存金额,备注",
                 L"ProdCode,ProdName,TypeName,OutCount,OutAmount,InCount,InAmount,ROutCount,ROutAmount,RInCount,"
                 L"RInAmount,SOutCount,SOutAmount,SInCount,SInAmount,LastStock,UnitName,CostPrice,LastAmount,Remark",
                 L"-1,-1,-1,8,8,8,8,8,8,8,8,8,8,8,8,8,-1,8,8,-1",
                 L"货品条码,货品名称,[SKU],类别,销售数量,销售金额,进货数量,进货金额,调出数量,调出金额,调入数量,"
                 L"调入金额,其他出库数量,其他出库金额,其他入库数量,其他入库金额,库存数量,单位,成本价,库存金额,备注",
                 L"ProdCode,ProdName,SKUVal,TypeName,OutCount,OutAmount,InCount,InAmount,ROutCount,ROutAmount,"
                 L"RInCount,RInAmount,SOutCount,SOutAmount,SInCount,SInAmount,LastStock,UnitName,CostPrice,"
                 L"LastAmount,Remark",
                 L"-1,-1,-1,-1,8,8,8,8,8,8,8,8,8,8,8,8,8,-1,8,8,-1"},
                [this](const CString& start, const CString& end) {
                    // Category and keyword are read when the query runs, so the export follows the
                    // present conditions even if the list still shows older ones.
                    return m_bll.GetProdStockRpt(m_strTypeID, m_keyword.GetWindowStr(), start, end, L"");
                });
}

// Extends the base page's release with this page's own row store, which the base does not know.
void CRptProdStockDlg::ReleaseRows()
{
    CRptStockFilterPage::ReleaseRows();
    m_rows.Release();
}
