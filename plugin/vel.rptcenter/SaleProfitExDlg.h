// The extended sales profit report: per purchase bill of the range its
// batch data, the purchased products' sales against the purchase cost and
// the bill's ten fees, and the rows handed to the host's export.
#pragma once

#include "RptRangePage.h"

class CSaleProfitExDlg : public CRptRangePage {
public:
    enum { IDD = 10040 };
    enum { COL_NO, COL_ARRIVAL, COL_BATCH, COL_SUPPLIER, COL_COUNTRY, COL_BOX, COL_PRODUCT, COL_COUNT, COL_COST,
           COL_INVOICE, COL_SALES, COL_FEE1, COL_FEES = COL_FEE1 + 10, COL_PROFIT, COL_BILL, COL_BILLID, COL_ALL };
    static constexpr const wchar_t* kReport = L"销售利润统计报表EX";

    CSaleProfitExDlg();
    void OnBnClickedQuery() override;

protected:
    void LayoutRow(int& x) override;
    const std::vector<Column>& Columns() const override;
    void Export() override;
};
