// One "other" stock movement (stock-taking gain or loss, lending and return,
// consumption and scrapping, finished goods): one product, one count, kept
// as one ledger row under its own bill key; an existing bill can have its
// remark and related number changed and be saved again.
#pragma once

#include "ProdModalDlg.h"
#include "ProductBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelRadioBox.h"
#include "VelSelectWnd.h"

class CProdStockEditDlg : public CProdModalDlg {
public:
    enum {
        IDD = 4059, IDC_FIRST = 4274, IDC_SECOND = 4275, IDC_KIND_LABEL = 4040, IDC_PROD = 18015,
        IDC_PROD_LABEL = 4272, IDC_PROD_TEXT = 4089, IDC_DATE = 4140, IDC_COUNT = 4205, IDC_PRICE = 4207,
        IDC_USER = 18016, IDC_USER_LABEL = 4273, IDC_CUST = 18014, IDC_CUST_LABEL = 4271, IDC_RELATED = 4285,
        IDC_RELATED_LABEL = 4284, IDC_REMARK = 4206, IDC_CONTINUOUS = 4276, IDC_SAVE = 4100, IDC_CANCEL = 4155,
        IDC_DATE_LABEL = 4301, IDC_COUNT_LABEL = 4302, IDC_PRICE_LABEL = 4303, IDC_REMARK_LABEL = 4304
    };

    CProdStockEditDlg(const CString& strKind, const CString& strFileKey, CWnd* pParent);

    BOOL OnInitDialog() override;

    // The family's title of a kind; empty for a text that is none of the kinds.
    static CString FamilyOf(const CString& strKind);
    static bool IsInKind(const CString& strKind);
    // Checks and stores the bill; false with the reason shown.
    bool SaveBill();
    void OnBtnSave();

    CString FileKey() const { return m_strFileKey; }
    CVelSelectWnd& ProdSelector() { return m_selProd; }
    CVelSelectWnd& UserSelector() { return m_selUser; }
    CVelSelectWnd& CustSelector() { return m_selCust; }
    CVelDateTime& DatePicker() { return m_date; }
    CVelRadioBox& FirstRadio() { return m_radFirst; }
    CVelRadioBox& SecondRadio() { return m_radSecond; }
    CVelCheckBox& ContinuousBox() { return m_chkContinuous; }

private:
    LRESULT OnSelectDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaintBack(WPARAM wParam, LPARAM lParam);
    void OnChkContinuous();
    void OnBtnCancel() { Close(IDCANCEL); }
    void LoadBill();
    void ResetForNext();
    void EnableFields(BOOL bEnable);
    void Layout();
    CString CheckedKind();

    CString m_strKind, m_strFileKey;
    CString m_strProdID, m_strItemID, m_strCustCode, m_strUserID;

    CStatic m_lblKind, m_lblProd, m_lblDate, m_lblCount, m_lblPrice, m_lblUser, m_lblCust, m_lblRelated, m_lblRemark,
        m_lblProdText;
    CVelRadioBox m_radFirst, m_radSecond;
    CVelSelectWnd m_selProd, m_selUser, m_selCust;
    CVelDateTime m_date;
    CVelNumberEdit m_editCount, m_editPrice;
    CVelEdit m_editRelated, m_editRemark;
    CVelCheckBox m_chkContinuous;
    CVelBtn m_btnSave, m_btnCancel;
    CProductBLL m_bll;
};
