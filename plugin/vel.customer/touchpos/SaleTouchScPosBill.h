// The touch-screen cashier (function FKHXSD03 with SYSCONFIG USETOUCHSCPOS
// "1"): products from picture tiles by category or by scanned code, option
// tiles for items that have option groups, large plus and minus buttons on
// the lines, held bills, the second screen and the pole display, and the
// checkout through the touch payment dialog into an ordinary sale bill.
#pragma once

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelItemWnd.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelToolRadio.h"
#include "pos/PosCheckoutSave.h"
#include "pos/PosDevices.h"
#include "pos/PosHeldBill.h"
#include "pos/PosLabel.h"
#include "pos/PosSaleLines.h"

#include "GdiObject.h"

#include <json/json.h>

#include <vector>

#include "pos/PosKeys.h"

namespace vel::pos {
struct CashierLineEdit;
} // namespace vel::pos

namespace vel::touchpos {

// The columns of the touch cashier's line list.
enum TouchColumn {
    TCOL_ROWNO = 0, TCOL_PICTURE, TCOL_NAME, TCOL_LABEL, TCOL_BASECOUNT, TCOL_COUNT, TCOL_BASEUNIT, TCOL_UNIT,
    TCOL_FACTOR, TCOL_BASEPRICE, TCOL_PRICE, TCOL_DISCPRICE, TCOL_RATE, TCOL_AMOUNT, TCOL_REMARK, TCOL_TYPEFLAG,
    TCOL_SNO, TCOL_ADD, TCOL_DEC, TCOL_DELETE, TCOL_ITEMID, TCOL_PRODID, TCOL_COUNT_ALL
};

inline const vel::pos::SaleLineColumns kTouchSaleLineColumns{
    TCOL_NAME, TCOL_LABEL, TCOL_BASEUNIT, TCOL_UNIT, TCOL_FACTOR, TCOL_BASECOUNT, TCOL_COUNT, TCOL_BASEPRICE,
    TCOL_PRICE, TCOL_RATE, TCOL_DISCPRICE, TCOL_AMOUNT, TCOL_REMARK, TCOL_ITEMID, TCOL_PRODID, TCOL_TYPEFLAG, TCOL_SNO};

// What one checkout's payment dialog handed back.
struct TouchPayment {
    CString cash = L"0.00", due = L"0.00", cardPay = L"0.00", bankCard = L"0.00", change = L"0.00";
    CString cardID, posAccID, posAccName;
    int changeToCard = 0;
    std::vector<std::vector<CString>> coupons; // number, amount, ""
    CString useScore = L"0", scoreAmount = L"0.00", couponAmount = L"0.0";
};

// A tab of the option groups: a release over it tells the window, wherever
// on the tab it falls.
class CTouchGroupTab : public CVelToolRadio {
protected:
    void OnLButtonUp(UINT nFlags, CPoint point) override;
};

// The bill's extension values Num14 to Num20 of a payment.
Json::Value TouchBillExtension(const TouchPayment& pay);
// The bill remark of the coupons: "%s优惠%s;" per coupon with a number.
CString TouchCouponRemark(const std::vector<std::vector<CString>>& coupons);
// The label of a line after an option choice: the part of the old label
// before its first "(" followed by the chosen options.
CString TouchOptionLabel(const CString& oldLabel, const CString& sku0, const CString& sku1);
// The greeting of that hour.
CString TouchGreeting(int hour);

} // namespace vel::touchpos

class CSaleTouchScPosBill : public CCustPluginDlg {
public:
    using enum vel::touchpos::TouchColumn;
    enum {
        IDD = 2095, IDC_CLOSE = 2012, IDC_SERIALCAP = 2119, IDC_SERIAL = 2165, IDC_CUSTCAP = 2082, IDC_CUST = 2164,
        IDC_SCAN = 2269, IDC_CODE = 2003, IDC_CLEAR = 2167, IDC_HOLD = 2252, IDC_RESUME = 2014, IDC_LIST = 2127,
        IDC_QTY = 2241, IDC_CHECKOUT = 2124, IDC_MEMBER = 2013, IDC_CHECKOUTPRINT = 2171, IDC_TEMPLATES = 2172,
        IDC_DRAWER = 2015, IDC_FIRST = 4285, IDC_PREV = 4250, IDC_NEXT = 2018, IDC_LAST = 2019, IDC_GROUP1 = 4297,
        IDC_GROUP2 = 4298, IDC_CATEGORIES = 14001, IDC_TILES = 14002, IDC_OPTIONS1 = 14003, IDC_OPTIONS2 = 14004
    };
    enum { TIMER_CLOCK = 1, TIMER_FOCUS = 2, TIMER_START = 3, TIMER_POLE = 9 };
    // The second screen's message to the main window.
    static constexpr UINT kSecondScreenMessage = 1229;
    static constexpr UINT kCloseTabMessage = 7108;

    CSaleTouchScPosBill();
    ~CSaleTouchScPosBill() override;

    int OnHostCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }

    // The bill in progress.
    void NewBill();
    void UpdateTotals();
    void EnterSearchText();
    int AddProductLine(float fCount);
    int MergeProductLine(CppSQLite3Query& prod, double dCount, double dPrice, int& row);
    void ShowLineOptions(int row, int bClearOnly);
    void ModifyLine(int nMode);
    void DeleteSelectedLine();
    void OnMemberCustomer();
    int RepriceLines();
    void OnClearScreen();
    void OnProductList();
    void OnSaleList();
    // Checkout.
    void OnCheckout();
    void OnCheckoutPrint();
    // The SaleID of the saved bill, "0" after a failed save (rolled back),
    // or empty when a check refused the bill.
    CString SaveCashierBill();
    void OpenCashDrawer();
    void OnTemplateMenu();
    void OnTemplateChosen(UINT nID);
    // Held bills.
    void OnHoldBill();
    int HoldBill();
    void OnResumeBill();
    int LoadHeldBill(const CString& strCode);
    // Loads the held bill and remembers it as the one this bill came from.
    int ResumeHeldBill(const CString& strCode);
    void OnCloseButton();

    // What tests and benchmarks look at.
    CVelListCtrl& List() { return m_list; }
    CVelEdit& CodeEdit() { return m_code; }
    CVelNumberEdit& QtyEdit() { return m_qty; }
    CVelItemWnd& Categories() { return m_categories; }
    CVelItemWnd& Tiles() { return m_tiles; }
    CVelItemWnd& Options(int group) { return group == 0 ? m_options1 : m_options2; }
    CString CellText(int row, int col) const { return m_list.GetItemText(row, col); }
    int RowCount() const { return m_list.GetItemCount(); }
    const CString& TotalAmount() const { return m_strTotalAmount; }
    const CString& TotalCount() const { return m_strTotalCount; }
    const CString& BillCode() const { return m_strBillCode; }
    const CString& ResumedCode() const { return m_strResumedCode; }
    const Json::Value& LineOptions(int row) const;
    const vel::touchpos::TouchPayment& Payment() const { return m_pay; }
    // A payment as the payment dialog hands it back, for a save driven
    // without the dialog (benchmark, kill test).
    void SetPayment(const vel::touchpos::TouchPayment& pay) { m_pay = pay; }
    // A press on a tile of one of the four tile windows, as the window sends it.
    LRESULT PressTile(tagITEMWND* item, UINT nWndID)
    {
        return OnItemWndClick(reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(nWndID));
    }
    const vel::pos::CPosTicketPrinter& Printer() const { return m_printer; }
    CString CustomerName() const;
    CRect GreetingRect() const { return m_rcGreeting; }
    void SelectRow(int row);

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

    // The end of a checkout reaches the tips and the resumed held bill.
    template <class Cashier>
    friend CString vel::pos::EndCheckout(Cashier&, const vel::pos::CheckoutOutcome&);
    // The steps on the lines that both cashiers share.
    friend struct vel::pos::CashierLineEdit;

private:
    void OnScanButton() { m_code.SetFocus(); }
    void OnFirstPage() { m_tiles.SetFirst(); }
    void OnPrevPage() { m_tiles.SetPItem(); }
    void OnNextPage() { m_tiles.SetNItem(); }
    void OnLastPage() { m_tiles.SetLast(); }
    void OnGroup1();
    void OnGroup2();
    void OnQtyEditChange();
    void OnQtyEditKillFocus() { HideQtyEdit(); }
    LRESULT OnNumberEditDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnItemWndClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListCellButton(WPARAM wParam, LPARAM lParam);
    LRESULT OnListCellClick(WPARAM wParam, LPARAM lParam);
    void LoadCategories();
    void ShowCategory(const CString& strTypeID);
    void OnOptionTileClick();
    void SetCountOfRow(int row, double count);
    // The options of a removed line go with it.
    void ForgetLineOptions(int row);
    // The checks and the payment dialog; true when the payment was accepted.
    enum { PAY_STOPPED, PAY_CANCELLED, PAY_ACCEPTED };
    int TakePayment(bool bWithCustomer);
    void InsertLine(int row, const vel::pos::CashierLine& cells, const CString& picture);
    void SetCell(int row, int col, const CString& text) { m_list.SetItemText(row, col, text); }
    int ProductRows() const;
    int SelectedRow();
    void HideQtyEdit();
    void Tip(const CString& text, int displayMs = 1000);
    void LinePopup(int row, const CString& text);
    void SendSecondScreen(const CString* pText);
    std::vector<std::vector<CString>> SaleLines() const;

    CCustomerBLL m_bll;
    vel::pos::CPosPoleDisplay m_pole;
    vel::pos::CPosTicketPrinter m_printer;
    vel::touchpos::TouchPayment m_pay;
    CFont m_totalFont, m_labelFont, m_editFont, m_titleFont;

    CString m_strTotalCount = L"0.00", m_strTotalAmount = L"0.00";
    CString m_strBillCode, m_strResumedCode, m_strSearch;
    CString m_strProdID, m_strItemID;
    int m_nFromSearch = 1;
    std::vector<Json::Value> m_lineOptions;
    int m_nOptionRow = -1;
    int m_nQtyRow = 0;
    int m_bCategoriesLoaded = 0;
    bool m_bSecondScreen = false;
    CRect m_rcGreeting{0, 0, 0, 0}, m_rcTotals{0, 0, 0, 0};

    vel::pos::CPosLabel m_serialCap, m_serial, m_custCap, m_cust;
    CVelBtn m_close, m_scan, m_clear, m_hold, m_resume, m_checkout, m_member, m_checkoutPrint, m_templates, m_drawer,
        m_first, m_prev, m_next, m_last;
    vel::touchpos::CTouchGroupTab m_group1, m_group2;
    CVelEdit m_code;
    CVelListCtrl m_list;
    CVelNumberEdit m_qty;
    CVelItemWnd m_categories, m_tiles, m_options1, m_options2;
};
