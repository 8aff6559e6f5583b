// The sales profit report: sold, cost and gross profit with its margin for
// a date range, by customer, sale bill, product or product category.
#pragma once

#include "RptCenterBLL.h"
#include "RptRangePage.h"
#include "VelEdit.h"
#include "VelSelectWnd.h"

class CSaleProfitDlg : public CRptRangePage {
public:
    enum { IDD = 10030, IDC_MODE_LABEL = 7021, IDC_MODE = 18121, IDC_KEY_LABEL = 10075, IDC_KEYWORD = 10039,
           IDC_FIELDS_LABEL = 10055 };
    enum { COL_NO, COL_DATE, COL_BILL, COL_CUST, COL_PIC, COL_NAME, COL_PROP, COL_CODE, COL_TYPE, COL_COUNT, COL_UNIT,
           COL_SALE, COL_COST, COL_PROFIT, COL_MARGIN, COL_ALL };

    CSaleProfitDlg();

    void OnBnClickedQuery() override;
    const CString& Mode() const { return m_strMode; }
    CVelSelectWnd& ModeSelector() { return m_selMode; }
    CVelEdit& Keyword() { return m_editKey; }
    // "%0.2lf%%" of profit over sales; "0.00%" without sales.
    static CString Margin(double dProfit, double dSale);

protected:
    void AddItems(DialogTemplate& t) const override;
    void InitControls() override;
    void LayoutRow(int& x) override;
    const std::vector<Column>& Columns() const override;

    void Export() override;

private:
    LRESULT OnModeSelected(WPARAM wParam, LPARAM lParam);
    CString KeywordText() const;
    CVelListRow MakeRow(int index) const;

    CString m_strMode = L"CUST";
    std::vector<CRptCenterBLL::SaleProfitRow> m_rows; // the list's, made into list rows when shown
    void ReleaseRows() override;
    std::vector<Column> m_columns;
    CVelStatic m_lblMode, m_lblKey, m_lblFields;
    CVelSelectWnd m_selMode;
    CVelEdit m_editKey;
};
