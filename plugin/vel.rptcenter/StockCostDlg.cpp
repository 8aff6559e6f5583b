#include "StockCostDlg.h"

#include "DBAdapter.h"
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
    return {0.05, 0, 0.35, 0, 0, 0.08, 0.07, 0.08, 0.07, 0.08, 0.02, 0.08, 0.09, 0};
}

void CStockCostDlg::RunStatistics()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    const bool cost = CDBAdapter::GetInstance()->CheckPrivilege(L"9902") != FALSE;
    const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    const COLORREF back = RGB(252, 252, 252), text = RGB(60, 60, 60);
    std::vector<CVelListRow> rows;
    double sumOut = 0, sumOutAmt = 0, sumIn = 0, sumInAmt = 0, sumStock = 0, sumAmount = 0;
    try {
        CppSQLite3Query q = m_bll.GetStockCostRpt(m_strTypeID, m_keyword.GetWindowStr(), StartText(), EndText(), L"");
        vel::rpt::CRowTexts r(q);
        const int fName = r.Field(L"ProdName"), fCode = r.Field(L"ProdCode"), fSkuID = r.Field(L"SKUID"),
                  fSku = r.Field(L"SKUVal"), fUnit = r.Field(L"UnitName");
        const struct {
            int col, field, decimals;
            double* sum;
            bool guarded;
        } numbers[] = {
            {COL_OUT, r.Field(L"OutCount"), countDot, &sumOut, false},
            {COL_OUT_AMT, r.Field(L"OutAmount"), priceDot, &sumOutAmt, true},
            {COL_IN, r.Field(L"InCount"), countDot, &sumIn, false},
            {COL_IN_AMT, r.Field(L"InAmount"), 2, &sumInAmt, true},
            {COL_STOCK, r.Field(L"LastStock"), countDot, &sumStock, false},
            {COL_COST, r.Field(L"CostPrice"), priceDot, nullptr, true},
            {COL_AMOUNT, r.Field(L"LastAmount"), 2, &sumAmount, true},
        };
        for (int i = 0; !q.eof(); q.nextRow(), ++i) {
            r.Next();
            CVelListCtrlData row(COL_COUNT);
            vel::rpt::StartRow(row, i, text, back);
            row.SetItemText(0, COL_NAME, r.Text(fName), text, back);
            const CString code = r.Text(fCode);
            const CString skuID = r.Text(fSkuID);
            const CString second = !skuID.IsEmpty() && skuID != L"0" ? vel::rpt::SkuAndCode(r.Text(fSku), code) : code;
            row.SetItemText(0, COL_SKU, second, text, back);
            row.SetItemText(0, COL_CODE, code, text, back);
            for (const auto& n : numbers) {
                const double v = r.Number(n.field);
                if (n.sum) *n.sum += v;
                row.SetItemText(0, n.col, n.guarded && !cost ? L"*" : r.Fixed(v, n.decimals), text, back);
            }
            row.SetItemText(0, COL_UNIT, r.Text(fUnit), text, back);
            row.SetItemText(0, COL_SKUID, skuID, text, back);
            row.SetColSpan(0, COL_NAME, COL_SKU);
            rows.push_back(row.GetData());
        }
    } catch (CppSQLite3Exception&) {
        // The adapter logged the statement; what was read is shown.
    }
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));

    const COLORREF sum = RGB(60, 60, 60);
    auto money = [cost](double v) {
        if (!cost) return CString(L"*");
        CString s;
        s.Format(L"%.02lf", v);
        return s;
    };
    m_list.SetSumText(COL_NO, L"合计", sum, COL_NO, DT_CENTER);
    m_list.SetSumText(COL_OUT, CUtil::GetFormatString(sumOut, countDot), sum, COL_OUT, DT_RIGHT);
    m_list.SetSumText(COL_OUT_AMT, money(sumOutAmt), sum, COL_OUT_AMT, DT_RIGHT);
    m_list.SetSumText(COL_IN, CUtil::GetFormatString(sumIn, countDot), sum, COL_IN, DT_RIGHT);
    m_list.SetSumText(COL_IN_AMT, money(sumInAmt), sum, COL_IN_AMT, DT_RIGHT);
    m_list.SetSumText(COL_STOCK, CUtil::GetFormatString(sumStock, countDot), sum, COL_UNIT, DT_RIGHT);
    m_list.SetSumText(COL_AMOUNT, money(sumAmount), sum, COL_AMOUNT, DT_RIGHT);
    m_list.Invalidate();
}

void CStockCostDlg::ExportRows()
{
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
