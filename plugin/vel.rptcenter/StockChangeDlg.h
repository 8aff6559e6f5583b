// The stock change report (FKCBD): the ledger of a date range, summed per
// product and SKU item by kind of change, or row by row in the detail mode
// ("明细报表", kept in VelClient.ini). Quantities only.
#pragma once

#include "RptStockFilterPage.h"
#include "VelCheckBox.h"

#include <vector>

class CStockChangeDlg : public CRptStockFilterPage {
public:
    enum { IDD = 10041, IDC_DETAIL = 10115 };
    enum {
        COL_NO, COL_PIC, COL_NAME, COL_SKU, COL_SALE, COL_PUR, COL_OTHER_OUT, COL_OTHER_IN, COL_ADJUST, COL_TYPE,
        COL_BILL, COL_CHANGE, COL_DATE, COL_COUNT
    };
    CStockChangeDlg();

    CVelCheckBox& DetailBox() { return m_chkDetail; }
    bool DetailMode() const { return m_chkDetail.GetCheck() != 0; }

protected:
    BOOL OnInitDialog() override;
    void AddItems(DialogTemplate& t) const override;
    int PlaceAfterButton(int x, int top, int height) override;
    std::vector<Column> Columns() const override;
    std::vector<double> Widths() const override;
    void RunStatistics() override;
    void ExportRows() override;
    void ReleaseRows() override;

private:
    void OnModeSwitch();
    void RunDetail(const CString& start, const CString& end);
    // A row of the list, made when it is shown or read.
    CVelListRow DetailRow(int index);
    CVelListRow SummaryRow(int index) const;
    CVelCheckBox m_chkDetail;

    // The detail's rows, read a page at a time as the list shows them: a
    // year holds a million of them.
    CRptCenterBLL::StockChangePages m_pages;
    int m_countDot = 2;
    vel::rpt::CCompactRows m_summary{4, 5};
    vel::rpt::CProdPictures m_pictures;
};
