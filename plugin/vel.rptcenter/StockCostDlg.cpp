/*
 * Reports quantities and amounts sold, bought and in stock per product item. One pass over the
 * query stores compact rows and adds up the totals; list rows are made from that store when the
 * list asks for them. The cost privilege and the decimal settings are read at the start of a run
 * and kept in members, so rows made later agree with the totals. The export runs its own query
 * with the current filter and does not use the stored rows.
 */
#include "StockCostDlg.h"

#include "DBAdapter.h"
#include "FixedDigits.h"
#include "Util.h"
#include "VelListCtrlData.h"

#include <string>

CStockCostDlg::CStockCostDlg() : CRptStockFilterPage(IDD, L"【 库存金额报表 】", L"0306", 250) {}

std::vector<CRptStockFilterPage::Column> CStockCostDlg::Columns() const
{
    const int L = LVCFMT_LEFT, R = LVCFMT_RIGHT;
    return {{L"行号", LVCFMT_CENTER}, {L"图片", L},     {L"货品名称", L}, {L"货品名称", L}, {L"条码", L},
            {L"销售数量", R},         {L"销售成本", R}, {L"进货数量", R}, {L"进货成本", R}, {L"库存数量", R},
            {L"库存数量", L},         {L"成本价", R},   {L"库存金额", R}, {L"", L}};
}

std::vector<double> CStockCostDlg::Widths() const
{
    // One share per COL_ value, 0.97 in total. The zero columns take no width but keep their
    // place, so the COL_ indexes hold and their cells can still be filled.
    return {0.05, 0, 0.35, 0, 0, 0.08, 0.07, 0.08, 0.07, 0.08, 0.02, 0.08, 0.09, 0};
}

namespace stockcost {
// The order in which the reader delivers the numbers of a record. It indexes the stored numbers,
// the sums and the column table alike.
enum { N_OUT, N_OUT_AMT, N_IN, N_IN_AMT, N_STOCK, N_COST, N_AMOUNT, N_COUNT };
// A table rather than an offset, because COL_UNIT, a text column, lies between the stock and the
// cost price.
const int kNumberColumns[N_COUNT] = {CStockCostDlg::COL_OUT,   CStockCostDlg::COL_OUT_AMT, CStockCostDlg::COL_IN,
                                     CStockCostDlg::COL_IN_AMT, CStockCostDlg::COL_STOCK,  CStockCostDlg::COL_COST,
                                     CStockCostDlg::COL_AMOUNT};
// Shown as "*" without the cost privilege.
bool Guarded(int n) { return n == N_OUT_AMT || n == N_IN_AMT || n == N_COST || n == N_AMOUNT; }
} // namespace stockcost

void CStockCostDlg::RunStatistics()
{
    using namespace stockcost;
    using namespace vel::rpt;
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    m_rows.Clear();
    // Looked up once per run. A privilege changed afterwards shows after the next run, not in rows
    // made meanwhile.
    m_bCost = CDBAdapter::GetInstance()->CheckPrivilege(L"9902") != FALSE;
    m_nCountDot = CUtil::GetCountDecimalDot();
    m_nPriceDot = CUtil::GetPriceDecimalDot();
    // Stops the build if the count, the stock or the amount position drifts from the reader's
    // numbering. The other positions are not compared and must be kept in step by hand.
    static_assert(int(N_COUNT) == int(CRptCenterBLL::SC_COUNT) && int(N_STOCK) == int(CRptCenterBLL::SC_STOCK) &&
                  int(N_AMOUNT) == int(CRptCenterBLL::SC_AMOUNT));
    std::vector<double> sums(N_COUNT, 0.0);
    try {
        m_bll.ReadStockCostRows(m_strTypeID, m_keyword.GetWindowStr(), StartText(), EndText(), kProductTexts,
                                [&](const std::vector<std::string_view>& texts, const double* numbers) {
                                    m_rows.Add(texts, numbers);
                                    // The cost price is summed along with the rest to keep the
                                    // loop simple, but that sum is not displayed, as adding unit
                                    // prices means nothing.
                                    for (int n = 0; n < N_COUNT; ++n) sums[static_cast<size_t>(n)] += numbers[n];
                                });
    } catch (CppSQLite3Exception&) {
        // The adapter logged the statement; what was read is shown.
    }
    // The callback reads m_rows by index later, so the store must stay as it is while the list
    // shows it.
    if (m_rows.Size())
        m_list.SetRowSource(static_cast<int>(m_rows.Size()), [this](int i) { return MakeRow(i); });

    const COLORREF sum = RGB(60, 60, 60);
    const bool cost = m_bCost;
    // Gives "*" without the privilege, otherwise two decimals: 1234.5 becomes "1234.50". It takes
    // a copy of the flag.
    auto money = [cost](double v) {
        if (!cost) return CString(L"*");
        CString s;
        s.Format(L"%.02lf", v);
        return s;
    };
    m_list.SetSumText(COL_NO, L"合计", sum, COL_NO, DT_CENTER);
    m_list.SetSumText(COL_OUT, CUtil::GetFormatString(sums[N_OUT], m_nCountDot), sum, COL_OUT, DT_RIGHT);
    m_list.SetSumText(COL_OUT_AMT, money(sums[N_OUT_AMT]), sum, COL_OUT_AMT, DT_RIGHT);
    m_list.SetSumText(COL_IN, CUtil::GetFormatString(sums[N_IN], m_nCountDot), sum, COL_IN, DT_RIGHT);
    m_list.SetSumText(COL_IN_AMT, money(sums[N_IN_AMT]), sum, COL_IN_AMT, DT_RIGHT);
    // The one total that names a second column, since the stock and its unit stand under the same
    // heading.
    m_list.SetSumText(COL_STOCK, CUtil::GetFormatString(sums[N_STOCK], m_nCountDot), sum, COL_UNIT, DT_RIGHT);
    m_list.SetSumText(COL_AMOUNT, money(sums[N_AMOUNT]), sum, COL_AMOUNT, DT_RIGHT);
    m_list.Invalidate();
}

CVelListRow CStockCostDlg::MakeRow(int index) const
{
    using namespace stockcost;
    using namespace vel::rpt;
    const size_t i = static_cast<size_t>(index);
    const COLORREF back = RGB(252, 252, 252), text = RGB(60, 60, 60);
    CVelListCtrlData row(COL_COUNT);
    const CString skuID = StartProductRow(row, m_rows, index, COL_NAME, COL_SKU, COL_CODE, text, back);
    std::wstring cell;
    for (int n = 0; n < N_COUNT; ++n) {
        // Quantities follow the count setting, the purchase and stock amounts have two decimals,
        // and the sales cost and cost price follow the price setting. With settings of 0 and 3 the
        // seven cells take 0, 3, 0, 2, 0, 3 and 2 decimals.
        const int decimals = n == N_OUT || n == N_IN || n == N_STOCK ? m_nCountDot
                             : n == N_IN_AMT || n == N_AMOUNT      ? 2
                                                                   : m_nPriceDot;
        // The last argument asks for masking, which needs both a guarded number and a missing
        // privilege; quantities stay readable for everyone.
        row.SetItemText(0, kNumberColumns[n], NumberText(cell, m_rows.Number(i, n), decimals, Guarded(n) && !m_bCost),
                        text, back);
    }
    row.SetItemText(0, COL_UNIT, m_rows.Text(i, T_UNIT), text, back);
    row.SetItemText(0, COL_SKUID, skuID, text, back);
    row.SetColSpan(0, COL_NAME, COL_SKU);
    return row.GetData();
}

void CStockCostDlg::ExportRows()
{
    // Two layouts, without and with the SKU column. Headings, fields and numbers pair up by
    // position, 10 of each in the first and 11 in the second.
    ExportRange({L"货品库存金额统计报表【%s-%s】",
                 L"货品条码,货品名称,销售数量,销售成本,进货数量,进货成本,库存数量,单位,成本价,库存金额",
                 L"ProdCode,ProdName,OutCount,OutAmount,InCount,InAmount,LastStock,UnitName,CostPrice,LastAmount",
                 L"-1,-1,8,8,8,8,8,-1,8,8",
                 L"货品条码,货品名称,[SKU],销售数量,销售成本,进货数量,进货成本,库存数量,单位,成本价,库存金额",
                 L"ProdCode,ProdName,SKUVal,OutCount,OutAmount,InCount,InAmount,LastStock,UnitName,CostPrice,"
                 L"LastAmount",
                 L"-1,-1,-1,8,8,8,8,8,-1,8,8"},
                [this](const CString& start, const CString& end) {
                    return m_bll.GetStockCostRpt(m_strTypeID, m_keyword.GetWindowStr(), start, end, L"");
                });
}

void CStockCostDlg::ReleaseRows()
{
    CRptStockFilterPage::ReleaseRows();
    m_rows.Release();
}
