// Creates a product without leaving the purchase line being entered: the
// name typed so far, completed with code, prices, unit, category, opening
// stock, serial numbers and the attribute fields of the template in use.
// After OK the owner reads the new product's selection row, serial flag and
// serial numbers; after Cancel the row is empty.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "SupplierBll.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"

class CPluginMain;

class CQuickAddProdDlg : public CDialog {
public:
    enum {
        IDD = 8022, IDC_NAME = 4006, IDC_CODE = 4004, IDC_INPRICE = 4008, IDC_WHOLESALE = 4036, IDC_SALEPRICE = 4010,
        IDC_STOCK = 4021, IDC_SERIAL_CHECK = 2058, IDS_SERIALS = 8003, IDC_SERIALS = 8004, IDC_SKU_CHECK = 8005,
        IDS_HEAD = 2074, IDC_OK = 2124, IDC_CANCEL = 2080, IDC_UNIT = 18004, IDC_CATEGORY = 18005,
        IDS_UNIT = 2122, IDS_CATEGORY = 4206,
    };
    static const UINT kSkuLabels[8];
    static const UINT kSkuEdits[8];

    CQuickAddProdDlg();

    // Set before the run.
    CString m_strProdName;
    CPluginMain* m_pHost = nullptr; // told 117 once a product was made
    // Read after it.
    CString m_strProdRow;
    CString m_strSerials;
    CString m_strSerialFlag = L"0";

    CString LastMessage() const { return m_strLastMessage; }
    CVelSelectWnd& Unit() { return m_unit; }
    CVelSelectWnd& Category() { return m_category; }
    CVelCheckBox& SerialCheck() { return m_serialCheck; }
    CVelCheckBox& SkuCheck() { return m_skuCheck; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void ShowSkuFields();
    void PrefillFromName();
    void OnSkuCheck();
    void OnSerialCheck();
    void ApplyModes();
    void Refuse(UINT nID, const CString& text);
    // The attribute text of the template's names in order; empty when every
    // value is empty.
    CString SkuText() const;

    CSupplierBll m_bll;
    CFont m_fontHead;
    CString m_strLastMessage;
    CVelNumberEdit m_inPrice, m_wholesale, m_salePrice, m_stock;
    CVelSelectWnd m_unit, m_category;
    CVelCheckBox m_serialCheck, m_skuCheck;
    CVelBtn m_ok, m_cancel;
};
