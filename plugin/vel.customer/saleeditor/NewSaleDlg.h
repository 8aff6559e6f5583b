// The quick-sale panel of the sales journal: one product sold to one
// customer in a single row of fields, saved as a one-line sale bill.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"

// Hosted as a child window whose parent must handle MSG_RELAY to learn of picks and saves. Callers
// choose the sale with LoadSale after the window exists, as it writes straight into the controls.
class CNewSaleDlg : public CDialog {
public:
    enum { IDD = 2028 };
    enum { IDC_PRICE = 2003, IDC_QTY = 2042, IDC_AMOUNT = 2052, IDC_DISCOUNT = 2037, IDC_DISCAMT = 2053,
           IDC_RECEIVED = 2054, IDC_REMARK = 2030, IDC_SAVE = 2011, IDC_CLEAR = 2080, IDC_DATE = 2090,
           IDC_CUST = 18107, IDC_PROD = 18109, IDC_UNIT = 18110 };
    // MSG_RELAY is the message the parent receives; MSG_SAVED travels inside its record as the
    // message number and is not sent on its own.
    enum { MSG_RELAY = 9026, MSG_SAVED = 3024, TIMER_FOCUS = 1 };

    explicit CNewSaleDlg(CWnd* pParent = nullptr);

    // A stored sale of one line for changing, or "0" for a new one.
    void LoadSale(const CString& strSaleID);
    // Saves the panel as a sale; 1 saved.
    int Save();
    // Leaves a stored sale without changing it and returns the panel to new-sale mode.
    void Clear();

    CVelSelectWnd& Customer() { return m_cust; }
    CVelSelectWnd& Product() { return m_prod; }
    CVelSelectWnd& Unit() { return m_unit; }
    CVelNumberEdit& Field(UINT nID);
    CVelEdit& Remark() { return m_remark; }
    CVelDateTime& Date() { return m_date; }
    CString SaleID() const { return m_strSaleID; }
    CString BillCode() const { return m_strBillCode; }
    CString ButtonText() const;

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    // OnPaint fills everything, so erasing first would only add flicker.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR nIDEvent) override;
    // Both are empty because the default handlers would end the dialog, and the panel has to stay
    // while its parent shows it.
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnNumberLeft(WPARAM wParam, LPARAM lParam);
    void OnSaveBtn() { Save(); }
    void OnClearBtn() { Clear(); }
    void OnQtyOrPriceChanged();
    void OnDiscountChanged();
    void ToJournal(UINT message, WPARAM wParam);
    void FillSelectors();
    CString Text(const CVelSelectWnd& s) const;

    CCustomerBLL m_bll;
    // The fields without a control of their own. "0" as sale, item or product id means none; the
    // coefficient links the shown unit to the base unit.
    CString m_strSaleID = L"0", m_strBillCode, m_strItemID = L"0", m_strProdID = L"0", m_strProperty, m_strBaseUnit,
            m_strBaseQty = L"1.00", m_strCoef = L"1.00", m_strBasePrice = L"0.00", m_strDiscPrice = L"0.00",
            m_strPicture, m_strLineRemark;
    // Nonzero while LoadSale writes the fields, which mutes the change handlers.
    int m_bFilling = 0;
    CFont m_font;
    CBrush m_back;
    CVelSelectWnd m_cust, m_prod, m_unit;
    CVelDateTime m_date;
    CVelNumberEdit m_price, m_qty, m_amount, m_discount, m_discAmt, m_received;
    CVelEdit m_remark;
    CVelBtn m_save, m_clear;
};
