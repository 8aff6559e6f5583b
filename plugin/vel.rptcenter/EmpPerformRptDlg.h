// The employee performance report: per employee and kind of commission
// (product sales, card openings, manual services, service performance and,
// for the "MER" industry, top-ups) the performance and the commission on it.
#pragma once

#include "EmpPerformPage.h"

class CEmpPerformRptDlg : public CEmpPerformPage {
public:
    enum { IDD = 10020 };
    enum { COL_NO, COL_USER, COL_TYPE, COL_AMOUNT, COL_RATE, COL_BONUS, COL_ID, COL_REMARK, COL_ALL };

    CEmpPerformRptDlg();
    void OnBnClickedQuery() override;

protected:
    void OnReportCommand(WPARAM nCmd) override;
    const std::vector<Column>& Columns() const override;
};
