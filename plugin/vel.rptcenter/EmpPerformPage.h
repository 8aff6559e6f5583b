// What the two employee commission pages share: the date range with an
// editable employee selector ("请选择" for everybody), the header band over
// the top 220 px, and the export of the rows on screen under "员工业绩提成".
#pragma once

#include "CppSQLite3U.h"
#include "RptRangePage.h"
#include "VelListCtrlData.h"
#include "VelSelectWnd.h"

class CEmpPerformPage : public CRptRangePage {
public:
    enum { IDC_USER = 17004 };

    CVelSelectWnd& Employee() { return m_selUser; }

    // Where both lists keep the cells they fill alike.
    struct CommissionColumns {
        int count, no, user, amount, rate, bonus, id, remark;
    };

protected:
    CEmpPerformPage(UINT nIDD, const wchar_t* szTitle);

    void InitControls() override;
    void LayoutRow(int& x) override;
    int ListTop() const override { return 71; }
    int ListBottomGap() const override { return 25; }

    // The employee's user name cleaned, "" for everybody.
    CString EmployeeText() const;
    // The list's rows as the export's objects: each key from its cell.
    void ExportShown(const std::vector<std::pair<const char*, int>>& cells, const CString& strCaptions,
                     const CString& strFormats);
    static CString Money(double d);

    // A row of the query's employee with its performance and commission;
    // the page adds its own cells.
    static CVelListCtrlData CommissionRow(const CommissionColumns& cols, int nRow, CppSQLite3Query& q, double dAmount,
                                          double dRate, double dBonus, const CString& strRemark);
    // The rows made; with their totals unless the run failed (then logged).
    void ShowCommission(std::vector<CVelListRow>&& rows, const CString& strError, const CommissionColumns& cols,
                        double dAmountTotal, double dBonusTotal);

    CVelSelectWnd m_selUser;
};
