// The employees' product sales report: per employee and product the sales
// (or, by the system setting, the gross profit) and the commission on them
// under the product-sales setting.
#pragma once

#include "EmpPerformPage.h"

class CEmpPerformRptProdDlg : public CEmpPerformPage {
public:
    enum { IDD = 10036 };
    enum { COL_NO, COL_USER, COL_TYPE, COL_NAME, COL_PROP, COL_AMOUNT, COL_RATE, COL_BONUS, COL_ID, COL_REMARK,
           COL_CODE, COL_SKU, COL_ALL };

    CEmpPerformRptProdDlg();
    void OnBnClickedQuery() override;

protected:
    void InitControls() override;
    void OnReportCommand(WPARAM nCmd) override;
    const std::vector<Column>& Columns() const override;
};
