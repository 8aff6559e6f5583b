// The stock amount report (FCCJE01): the range's sales and purchases and the
// stock at its end, all valued at today's cost price of the product.
#pragma once

#include "RptStockFilterPage.h"

class CStockCostDlg : public CRptStockFilterPage {
public:
    enum { IDD = 10029 };
    enum {
        COL_NO, COL_PIC, COL_NAME, COL_SKU, COL_CODE, COL_OUT, COL_OUT_AMT, COL_IN, COL_IN_AMT, COL_STOCK, COL_UNIT,
        COL_COST, COL_AMOUNT, COL_SKUID, COL_COUNT
    };
    CStockCostDlg();

protected:
    std::vector<Column> Columns() const override;
    std::vector<double> Widths() const override;
    void RunStatistics() override;
    void ExportRows() override;
    void ReleaseRows() override;

private:
    CVelListRow MakeRow(int index) const;
    vel::rpt::CCompactRows m_rows{5, 7};
    bool m_bCost = false;
    int m_nCountDot = 2, m_nPriceDot = 2;
};
