// The keyboard cashier (function FKHXSD03): products by barcode, scale code
// or name, counts and prices changed by keys, a member's prices, held bills,
// checkout through the payment dialog into an ordinary sale bill, tickets,
// the cash drawer and the customer pole display.
#pragma once

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "PosCheckoutSave.h"
#include "PosDevices.h"
#include "PosHeldBill.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "PosLabel.h"
#include "PosTopSellers.h"

#include "GdiObject.h"

#include <vector>

#include "PosKeys.h"

namespace vel::pos {

struct CashierLineEdit;

// What the payment dialog hands the checkout (amounts as texts, two decimals).
struct CashierPayment {
    CString cash = L"0.00";     // cash taken for the bill, at most the amount due
    CString discount = L"0.00"; // the amount the bill is settled at
    // Paid from the stored-value card cardID; change kept on that card when changeToCard.
    CString cardPay = L"0.00";
    CString cardID;
    CString change = L"0.00";
    int changeToCard = 0;
    int bankCard = 0;
    CString posAccID, posAccName;
};

} // namespace vel::pos

class CSalePosBill : public CCustPluginDlg {
public:
    using enum vel::pos::CashierColumn;
    enum {
        IDD = 2040, IDC_DATECAP = 2062, IDC_DATE = 2166, IDC_SERIALCAP = 2119, IDC_SERIAL = 2165,
        IDC_CUSTCAP = 2082, IDC_CUST = 2164, IDC_NAMEMODE = 2270, IDC_CODEMODE = 2269, IDC_CODE = 2003,
        IDC_SELECT = 18415, IDC_TOP1 = 4242, IDC_TOP2 = 2084, IDC_CLEAR = 2167, IDC_HOLD = 2252, IDC_RESUME = 2012,
        IDC_LIST = 2127, IDC_QTY = 2241, IDC_TOTALCAP = 2168, IDC_TOTAL = 2169, IDC_CHECKOUT = 2124,
        IDC_MEMBER = 2013, IDC_MODCOUNT = 2017, IDC_PRODLIST = 2049, IDC_MODPRICE = 2050, IDC_SALELIST = 2059,
        IDC_DELETE = 2170, IDC_CHECKOUTPRINT = 2171, IDC_TEMPLATES = 2172
    };
    enum { TIMER_TOTAL = 2, TIMER_CLEAR = 9 };
    // Posted to itself when the page is shown or hidden: the list's totals row
    // is a window of its own and follows the page once its visibility changed.
    enum { MSG_SYNC_TOTALS_ROW = WM_APP + 0x136 };

    CSalePosBill();
    ~CSalePosBill() override;

    int OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override;

    // Operations of the bill, public for the keys and for tests.
    void NewBill();
    void UpdateTotals();
    void AddByCode();
    void AddProductLine(float fCount);
    int MergeIntoLine(CppSQLite3Query& prod, double dCount, double dDiscPrice);
    void ModifyLine(int nMode);
    void DeleteSelectedLine();
    void OnMemberCustomer();
    void RepriceLines();
    void OnCheckout();
    void OnCheckoutPrint();
    // The SaleID of the saved bill, "0" after a failed save (rolled back),
    // or empty when a check refused the bill.
    CString SaveCashierBill();
    // The payment a checkout saves, as the payment dialog accepted it.
    void SetPayment(const vel::pos::CashierPayment& pay);
    void OnHoldBill();
    int HoldBill();
    void OnResumeBill();
    int LoadHeldBill(const CString& strCode);
    // Loads a held bill as the current one; its row goes with the bill's checkout.
    int ResumeHeldBill(const CString& strCode);
    void OpenCashDrawer();
    void OnNameMode();
    void OnBarcodeMode();
    void OnTopSeller1() { AddTopSeller(0); }
    void OnTopSeller2() { AddTopSeller(1); }
    void OnClearScreen();
    void OnProductList();
    void OnSaleList();
    void OnTemplateMenu();
    void OnTemplateChosen(UINT nID);

    // What tests look at.
    CVelListCtrl& List() { return m_list; }
    CVelEdit& CodeEdit() { return m_code; }
    CVelSelectWnd& Selector() { return m_select; }
    CVelNumberEdit& QtyEdit() { return m_qty; }
    int EntryMode() const { return m_nEntryMode; }
    const CString& TotalAmount() const { return m_strTotalAmount; }
    const CString& BillCode() const { return m_strBillCode; }
    const CString& ResumedCode() const { return m_strResumedCode; }
    const vel::pos::CPosTicketPrinter& Printer() const { return m_printer; }
    CString CellText(int row, int col) const;
    // The one selected line.
    void SelectRow(int row);
    vel::pos::CashierLine Line(int row) const;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;
    void OnShowWindow(BOOL bShow, UINT nStatus) override;
    void OnOK() override {}
    void OnCancel() override {}

    // The end of a checkout reaches the tips and the resumed held bill.
    template <class Cashier>
    friend CString vel::pos::EndCheckout(Cashier&, const vel::pos::CheckoutOutcome&);
    // The steps on the lines that both cashiers share.
    friend struct vel::pos::CashierLineEdit;

private:
    void OnModifyCount() { ModifyLine(1); }
    void OnModifyPrice() { ModifyLine(2); }
    void OnQtyEditChange();
    void OnQtyEditKillFocus();
    LRESULT OnNumberEditDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnListCellClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListCellDblClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnProductPicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnSyncTotalsRow(WPARAM, LPARAM);
    enum { PAY_STOPPED, PAY_CANCELLED, PAY_ACCEPTED };
    // The checks and the payment dialog of a checkout; the payment is kept
    // when it was accepted.
    int TakePayment();
    void AddTopSeller(int n);
    void AddPartsOrProduct(float fCount);
    void SkinModeButtons();
    void LoadSelectorRows();
    void SetCell(int row, int col, const CString& text);
    int RowCount() const;
    int ProductRows() const;
    int SelectedRow();
    void HideQtyEdit();
    void Tip(const CString& text, int displayMs = 1000);
    void LinePopup(int row, const CString& text);
    CString CustomerName() const;
    std::vector<std::vector<CString>> SaleLines() const;

    CCustomerBLL m_bll;
    vel::pos::CPosPoleDisplay m_pole;
    vel::pos::CPosTicketPrinter m_printer;
    vel::pos::CPosTopSellers m_topSellers;
    CFont m_totalFont;

    CString m_strTotalCount = L"0.00", m_strTotalAmount = L"0.00", m_strDiscount = L"0.00", m_strCash = L"0.00";
    CString m_strCardPay = L"0.00", m_strChange = L"0.00", m_strCardID;
    int m_bChangeToCard = 0;
    CString m_strBillCode;
    CString m_strResumedCode;
    CString m_strPosAccID, m_strPosAccName;
    int m_bBankCard = 0;
    int m_nEntryMode = 1;
    CString m_strProdID, m_strItemID, m_strCode;
    CString m_strTopProdID[2], m_strTopItemID[2];
    int m_nQtyRow = 0;

    vel::pos::CPosLabel m_dateCap, m_date, m_serialCap, m_serial, m_custCap, m_cust, m_top1, m_top2, m_totalCap, m_total;
    CVelBtn m_nameMode, m_codeMode, m_clear, m_hold, m_resume, m_checkout, m_member, m_modCount, m_prodList,
        m_modPrice, m_saleList, m_delete, m_checkoutPrint, m_templates;
    CVelEdit m_code;
    CVelSelectWnd m_select;
    CVelListCtrl m_list;
    CVelNumberEdit m_qty;
};
