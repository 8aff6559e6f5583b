// The receivables aging report: per customer, what is owed on sale bills
// and how long overdue it is at a cut-off date, in five age buckets.
#pragma once

#include "RptRangePage.h"
#include "VelSelectWnd.h"

class CPaymentListDlg : public CRptRangePage {
public:
    enum { IDD = 10039, IDC_CUST_LABEL = 10074, IDC_CUST = 17003, IDC_CUTOFF_LABEL = 10076 };
    enum { COL_NO, COL_NAME, COL_OWE, COL_F1, COL_F2, COL_F3, COL_F4, COL_F5, COL_ALL };

    CPaymentListDlg();

    void OnBnClickedQuery() override;
    CVelSelectWnd& Customer() { return m_selCust; }
    CVelDateTime& CutOff() { return m_to; }
    // The five bucket captions of the limits.
    static std::vector<CString> Captions(const CString& strBuckets);

protected:
    void AddItems(DialogTemplate& t) const override;
    void InitControls() override;
    void LayoutRow(int& x) override;
    void Export() override;
    const std::vector<Column>& Columns() const override { return m_columns; }
    int ListTop() const override { return 71; }
    int ListBottomGap() const override { return 25; }

private:
    CString CustomerText() const;
    CString m_strBuckets = L"0|30|60|90|180";
    std::vector<Column> m_columns;
    std::vector<CString> m_captions;
    CVelStatic m_lblCust, m_lblCutOff;
    CVelSelectWnd m_selCust;
};
