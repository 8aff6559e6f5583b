#include "RptProdStockDlg.h"

#include "DBAdapter.h"
#include "Util.h"
#include "VelListCtrlData.h"

#include <string>

CRptProdStockDlg::CRptProdStockDlg() : CRptStockFilterPage(IDD, L"【 库存统计报表 】", L"0305", 200) {}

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

std::vector<double> CRptProdStockDlg::Widths() const
{
    return {0.04, 0, 0.15, 0, 0, 0.09, 0, 0.09, 0, 0.09, 0, 0.09, 0, 0.1, 0, 0.1, 0, 0.12, 0, 0.1, 0};
}

void CRptProdStockDlg::RunStatistics()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    const bool cost = CDBAdapter::GetInstance()->CheckPrivilege(L"9902") != FALSE;
    const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    const COLORREF back = RGB(252, 252, 252), text = RGB(60, 60, 60);
    std::vector<CVelListRow> rows;
    double sumOut = 0, sumOutAmt = 0, sumIn = 0, sumInAmt = 0, sumRIn = 0, sumROut = 0, sumSOut = 0, sumSIn = 0,
           sumStock = 0, sumAmount = 0;
    try {
        CppSQLite3Query q = m_bll.GetProdStockRpt(m_strTypeID, m_keyword.GetWindowStr(), StartText(), EndText(), L"");
        vel::rpt::CRowTexts r(q);
        const int fName = r.Field(L"ProdName"), fCode = r.Field(L"ProdCode"), fSkuID = r.Field(L"SKUID"),
                  fSku = r.Field(L"SKUVal"), fUnit = r.Field(L"UnitName");
        const struct {
            int col, field, decimals;
            double* sum;
            bool guarded;
        } numbers[] = {
            {COL_OUT, r.Field(L"OutCount"), countDot, &sumOut, false},
            {COL_OUT_AMT, r.Field(L"OutAmount"), 2, &sumOutAmt, false},
            {COL_IN, r.Field(L"InCount"), countDot, &sumIn, false},
            {COL_IN_AMT, r.Field(L"InAmount"), 2, &sumInAmt, true},
            {COL_RIN, r.Field(L"RInCount"), countDot, &sumRIn, false},
            {COL_RIN_AMT, r.Field(L"RInAmount"), 2, nullptr, false},
            {COL_ROUT, r.Field(L"ROutCount"), countDot, &sumROut, false},
            {COL_ROUT_AMT, r.Field(L"ROutAmount"), 2, nullptr, false},
            {COL_SOUT, r.Field(L"SOutCount"), countDot, &sumSOut, false},
            {COL_SOUT_AMT, r.Field(L"SOutAmount"), 2, nullptr, false},
            {COL_SIN, r.Field(L"SInCount"), countDot, &sumSIn, false},
            {COL_SIN_AMT, r.Field(L"SInAmount"), 2, nullptr, false},
            {COL_COST, r.Field(L"CostPrice"), priceDot, nullptr, true},
            {COL_AMOUNT, r.Field(L"LastAmount"), 2, &sumAmount, true},
        };
        const int fStock = r.Field(L"LastStock");
        std::wstring cell;
        for (int i = 0; !q.eof(); q.nextRow(), ++i) {
            r.Next();
            CVelListCtrlData row(COL_COUNT);
            vel::rpt::StartRow(row, i, text, back);
            row.SetItemText(0, COL_NAME, r.Text(fName), text, back);
            const CString code = r.Text(fCode);
            const CString skuID = r.Text(fSkuID);
            if (!skuID.IsEmpty() && skuID != L"0") {
                const CString sku = vel::rpt::SkuAndCode(r.Text(fSku), code);
                row.SetItemText(0, COL_SKU, sku, text, back);
            } else {
                row.SetItemText(0, COL_SKU, code, text, back);
            }
            row.SetItemText(0, COL_CODE, code, text, back);
            for (const auto& n : numbers) {
                const double v = r.Number(n.field);
                if (n.sum) *n.sum += v;
                row.SetItemText(0, n.col, n.guarded && !cost ? L"*" : r.Fixed(v, n.decimals), text, back);
            }
            const double stock = r.Number(fStock);
            sumStock += stock;
            cell = r.Fixed(stock, countDot);
            cell += L' ';
            cell += r.Text(fUnit);
            row.SetItemText(0, COL_STOCK, cell.c_str(), text, back);
            row.SetItemText(0, COL_SKUID, skuID, text, back);
            for (int c : {COL_NAME, COL_OUT, COL_IN, COL_RIN, COL_ROUT, COL_SOUT, COL_SIN, COL_STOCK})
                row.SetColSpan(0, c, c + 1);
            rows.push_back(row.GetData());
        }
    } catch (CppSQLite3Exception&) {
        // The adapter logged the statement; what was read is shown.
    }
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));

    const COLORREF sum = RGB(60, 60, 60);
    auto count = [&](double v) { return CUtil::GetFormatString(v, countDot); };
    auto money = [](double v) {
        CString s;
        s.Format(L"%.02lf", v);
        return s;
    };
    m_list.SetSumText(COL_NO, L"合计", sum, COL_NO, DT_CENTER);
    m_list.SetSumText(COL_OUT, count(sumOut), sum, COL_OUT, DT_RIGHT);
    m_list.SetSumText(COL_OUT_AMT, money(sumOutAmt), sum, COL_OUT_AMT, DT_RIGHT);
    m_list.SetSumText(COL_IN, count(sumIn), sum, COL_IN, DT_RIGHT);
    m_list.SetSumText(COL_IN_AMT, cost ? money(sumInAmt) : CString(L"*"), sum, COL_IN_AMT, DT_RIGHT);
    m_list.SetSumText(COL_RIN, count(sumRIn), sum, COL_RIN_AMT, DT_RIGHT);
    m_list.SetSumText(COL_ROUT, count(sumROut), sum, COL_ROUT_AMT, DT_RIGHT);
    m_list.SetSumText(COL_SOUT, count(sumSOut), sum, COL_SOUT_AMT, DT_RIGHT);
    m_list.SetSumText(COL_SIN, count(sumSIn), sum, COL_SIN_AMT, DT_RIGHT);
    m_list.SetSumText(COL_STOCK, count(sumStock), sum, COL_STOCK, DT_RIGHT);
    m_list.SetSumText(COL_AMOUNT, cost ? money(sumAmount) : CString(L"*"), sum, COL_AMOUNT, DT_RIGHT);
    m_list.Invalidate();
}

void CRptProdStockDlg::ExportRows()
{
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
                    return m_bll.GetProdStockRpt(m_strTypeID, m_keyword.GetWindowStr(), start, end, L"");
                });
}
