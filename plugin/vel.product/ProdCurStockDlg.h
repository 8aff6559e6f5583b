// "修改当前库存": sets the current stock of a product or SKU item to a typed
// value, optionally marking it as counted.
#pragma once

#include "ProdModalDlg.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelNumberEdit.h"

class CProdCurStockDlg : public CProdModalDlg {
public:
    enum { IDD = 4039, IDC_LABEL = 4045, IDC_STOCK = 4021, IDC_UNIT = 4044, IDC_CHECKED = 4093, IDC_SAVE = 4100 };

    CProdCurStockDlg(const CString& strProdID, const CString& strProdItemID, BOOL bChecked, CWnd* pParent);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void LoadCurStock();
    void OnBtnSave();

    CVelNumberEdit& StockEdit() { return m_editStock; }

    // What the opener reads afterwards.
    BOOL m_bChecked;
    double m_dStock = 0;
    BOOL m_bSaved = FALSE;
    CString m_strStock;

private:
    CString m_strProdID, m_strProdItemID;
    CStatic m_lblStock, m_lblUnit;
    CVelNumberEdit m_editStock;
    CVelCheckBox m_chkChecked;
    CVelBtn m_btnSave;
};
