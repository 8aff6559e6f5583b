// Creates a product while a bill line is entered: name, code, prices,
// category, unit, opening stock, serial numbers and the attribute fields of
// the current template. The owner reads the record, serial flag and serial
// numbers after OK; Cancel leaves the record empty. Compiled into every
// plug-in whose bill editors create products.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"

class CQuickAddProdDlg : public CDialog {
public:
    enum {
        IDD = 2091, IDC_NAME = 4006, IDC_CODE = 4004, IDC_INPRICE = 4008, IDC_WHOLESALE = 4036, IDC_SALEPRICE = 4010,
        IDC_STOCK = 4021, IDC_SERIAL_CHECK = 2058, IDC_SERIALS = 2043, IDC_SKU_CHECK = 8005, IDC_OK = 2124,
        IDC_CANCEL = 2080, IDC_CATEGORY = 18004, IDC_UNIT = 18005
    };
    static const UINT kSkuLabels[8];
    static const UINT kSkuEdits[8];

    explicit CQuickAddProdDlg(CWnd* pParent = nullptr);
    ~CQuickAddProdDlg() override;

    // What the owner sets before and reads after the run.
    CString m_strProdNameIn;
    CString m_strProdRecord;
    CString m_strSerials;
    CString m_strSerialFlag = L"0";

    void ShowSKUFields();
    // The attribute value text of the shown fields, in field order.
    CString MakeSkuText() const;
    CString LastMessage() const { return m_strLastMessage; }
    CVelSelectWnd& Category() { return m_category; }
    CVelSelectWnd& Unit() { return m_unit; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnSkuCheck();
    void OnSerialCheck();
    void ApplyModes();
    void Refuse(UINT nID, const CString& text);

    int m_nSkuMode = 0;
    int m_nSerialMode = 0;
    bool m_bInPrice = true; // the operator may set the purchase price (9901)
    CFont m_fontHead;
    CCustomerBLL m_bll;
    CString m_strLastMessage;
    CStatic m_head;
    CVelSelectWnd m_category, m_unit;
    CVelCheckBox m_serialCheck, m_skuCheck;
    CVelBtn m_ok, m_cancel;
    // The prices and the stock take only what can form a number.
    CVelNumberEdit m_numbers[4];
};
