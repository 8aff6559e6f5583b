// The stock statistics report (FCCTJBJ01): per product or SKU item the
// movements of a date range by kind with their amounts, and the stock, cost
// price and stock amount at its end. Purchase amounts, cost prices and stock
// amounts need the cost-price privilege.
#pragma once

#include "RptStockFilterPage.h"

class CRptProdStockDlg : public CRptStockFilterPage {
public:
    enum { IDD = 10024 };
    enum {
        COL_NO, COL_PIC, COL_NAME, COL_SKU, COL_CODE, COL_OUT, COL_OUT_AMT, COL_IN, COL_IN_AMT, COL_RIN, COL_RIN_AMT,
        COL_ROUT, COL_ROUT_AMT, COL_SOUT, COL_SOUT_AMT, COL_SIN, COL_SIN_AMT, COL_STOCK, COL_COST, COL_AMOUNT,
        COL_SKUID, COL_COUNT
    };
    CRptProdStockDlg();

protected:
    std::vector<Column> Columns() const override;
    std::vector<double> Widths() const override;
    void RunStatistics() override;
    void ExportRows() override;
    void ReleaseRows() override;

private:
    CVelListRow MakeRow(int index) const;
    vel::rpt::CCompactRows m_rows{5, 15};
    bool m_bCost = false;
    int m_nCountDot = 2, m_nPriceDot = 2;
};
