// The product sales report: quantities and amounts of a date range per SKU
// item or per product, filtered by product name; exported, printed and
// previewed. The page also stages and prints the day business report.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "RptCenterBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelListCtrlNew.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

// The List, date, Product and PerProduct accessors hand out the live controls, so a caller can set
// conditions through them and then call OnQuery, as the button does.
class CRptFUZProdSaleRptDlg : public CDialog {
public:
    enum {
        IDD = 10022,
        IDC_TITLE = 10053, IDC_RANGE_LABEL = 10043, IDC_FROM = 10041, IDC_TO_LABEL = 10044, IDC_TO = 10042,
        IDC_PROD_LABEL = 10003, IDC_PROD = 18110, IDC_PER_PRODUCT = 10118, IDC_QUERY = 10045, IDC_LIST = 10046,
    };
    // The values are both the column positions in the list and the indexes of the share, caption
    // and format arrays; COL_TOTAL is their length. A new column needs an entry in each array at
    // the same place.
    enum { COL_NO, COL_NAME, COL_CODE, COL_TYPE, COL_COUNT, COL_UNIT, COL_PRICE, COL_AMOUNT, COL_TOTAL };

    CRptFUZProdSaleRptDlg();
    ~CRptFUZProdSaleRptDlg() override;

    CVelListCtrlNew& List() { return m_list; }
    CVelDateTime& From() { return m_from; }
    CVelDateTime& To() { return m_to; }
    CVelSelectWnd& Product() { return m_prod; }
    CVelCheckBox& PerProduct() { return m_perProduct; }
    // Both totals cover the rows of the last successful query; they are 0 before it, after a
    // failed one and once the page was hidden.
    double CountTotal() const { return m_countTotal; }
    double AmountTotal() const { return m_amountTotal; }

    void OnQuery();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    // OnPaint fills the whole client area from a buffer, so erasing first would just flicker.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Empty, because the base versions would end the dialog, and this one is a child page.
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnPageCommand(WPARAM wParam, LPARAM lParam);
    void ReadConditions(CString& strFrom, CString& strTo, CString& strFilter, bool& bPerItem);
    void Export();
    void Print(bool bPreview);
    void PrintDayReport(bool bPreview);
    CVelListRow MakeRow(int nIndex) const;

    CVelStatic m_title;
    CVelDateTime m_from, m_to;
    CVelSelectWnd m_prod;
    CVelCheckBox m_perProduct;
    CVelBtn m_query;
    CVelListCtrlNew m_list;
    // What the list's row source reads; empty the list before changing it.
    CRptCenterBLL::ProdSaleList m_rows;
    double m_countTotal = 0, m_amountTotal = 0;
};
