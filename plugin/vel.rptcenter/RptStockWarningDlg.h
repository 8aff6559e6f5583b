// The stock warning report (FCCYJ01): products below their minimum ("↓") or
// above a set maximum ("↑"), lowest stock first; a new purchase order of
// what is missing opens from here.
#pragma once

#include "RptStockPage.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrlNew.h"
#include "VelStatic.h"

class CRptStockWarningDlg : public CRptStockPage {
public:
    enum {
        IDD = 10027, IDC_TITLE = 10053, IDC_KEY_LABEL = 10043, IDC_KEYWORD = 10073, IDC_QUERY = 10045,
        IDC_ORDER = 10051, IDC_LIST = 10046
    };
    enum {
        COL_NO, COL_PIC, COL_NAME, COL_SKU, COL_UNIT1, COL_UNIT2, COL_IN, COL_WHOLE, COL_BLANK, COL_SALE, COL_ARROW,
        COL_STOCK, COL_UNIT, COL_LOW, COL_HIGH, COL_REMARK, COL_EDIT, COL_DELETE, COL_PROD, COL_ITEM, COL_COUNT
    };
    CRptStockWarningDlg();

    CVelEdit& Keyword() { return m_keyword; }
    CVelListCtrlNew& List() { return m_list; }
    void OnQuery() override;
    void OnPurchaseOrder();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void ExportRows() override;
    void ReleaseRows() override;

private:
    CVelStatic m_title, m_lblKey;
    CVelEdit m_keyword;
    CVelBtn m_btnQuery, m_btnOrder;
    CVelListCtrlNew m_list;
    bool m_bInPrice = false; // privilege "9901", read when the page is made
    bool m_bReady = false;
};
