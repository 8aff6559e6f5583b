// "结账" of the touch cashier: cash, bank-card and member-card amounts typed
// with the key pad; coupons, points and wipe-zero lower the amount due and
// combine (see vel::touchpos::TouchAmountDue, which the checkout also uses);
// the change display follows a payment with change.
#pragma once

#include "AfxWin.h"
#include "Button.h"
#include "Dialog.h"
#include "GdiObject.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelItemWnd.h"
#include "VelNumberEdit.h"
#include "pos/PosLabel.h"

#include <memory>
#include <vector>

class CSaleTouchSCCoupon;

namespace vel::touchpos {

// The title band of the touch payment windows, under their white titles.
constexpr COLORREF kTouchTitleBand = RGB(47, 111, 181);

// One coupon handed to the checkout: its number, its amount ("%.02lf") and an
// empty note; a list row without a number gives three empty texts.
struct TouchCouponRow {
    CString strCouponNo;
    CString strAmount;
    CString strNote;
};

// The wipe-zero rule of SYSCONFIG WIPETOZERO applied to an amount: "0" half
// up, "1" up, "2" down, each to tenths. Any other value leaves the amount as
// it is. *pApplied (optional) tells whether the rule was known.
double TouchWipeZero(double dAmount, const CString& strRule, bool* pApplied = nullptr);

// The amount due of a touch checkout: bill amount less the coupon total and
// the points money (pass 0 when points are not used), never below 0, then
// rounded by the wipe-zero rule when bWipeZero. The payment dialog shows this
// as its discounted amount; the checkout may recompute it from the getters.
double TouchAmountDue(double dBill, double dCoupon, double dScoreMoney, bool bWipeZero, const CString& strWipeRule);

} // namespace vel::touchpos

class CSaleTouchSCPosRec : public CDialog {
public:
    enum {
        IDD = 2097, IDC_TOTALCAP = 2168, IDC_TOTAL = 2169, IDC_COUPON = 4294, IDC_DISCCAP = 2038, IDC_DISC = 2003,
        IDC_WIPEZERO = 4299, IDC_CASH = 2042, IDC_BANK = 2009, IDC_CARDPAY = 2043, IDC_BALCAP = 2170, IDC_BAL = 2073,
        IDC_CARDNO = 2004, IDC_READ = 3, IDC_USESCORE = 4301, IDC_AVAILSCORE = 4302, IDC_SCORE = 4300,
        IDC_SCOREYEN = 2149, IDC_SCOREMONEY = 2148, IDC_RECVCAP = 2171, IDC_RECVSUM = 2172, IDC_CLOSE = 2012,
        IDC_KEYPAD = 15001,
        // From the coupon dialog: its total changed.
        WM_COUPON_CHANGED = 3030
    };
    explicit CSaleTouchSCPosRec(CWnd* pParent = nullptr);
    ~CSaleTouchSCPosRec() override;

    void SetBillAmount(const CString& strAmount) { m_strBillAmount = strAmount; }
    void SetCustName(const CString& strName) { m_strCustName = strName; }

    // Read after IDOK; amounts "%.02lf".
    CString GetDiscountAmount() const { return m_strDiscount; }
    CString GetCashAmount() const { return m_strCash; }
    CString GetBankCardAmount() const { return m_strBankCard; }
    CString GetCardPayAmount() const { return m_strCardPay; }
    CString GetChangeAmount() const { return m_strChange; }
    // Only a card that was read and accepted.
    CString GetCardID() const { return m_strCardID; }
    CString GetPosAccID() const { return m_strPosAccID; }
    CString GetPosAccName() const { return m_strPosAccName; }
    // Points used, "%.0lf", and the money they stand for, "%.02lf".
    CString GetUseScore() const { return m_strUseScore; }
    CString GetScoreAmount() const { return m_strScoreAmount; }
    // The coupon total taken at OK together with m_vecCoupons ("0.0" when none).
    CString GetCouponAmount() const { return m_strCouponAmount; }

    // 1 when the change is to be stored on the accepted card (F6 at the change display).
    int m_bChangeToCard = 0;
    // "使用积分：" at OK: the points are spent only when set.
    int m_bUseScore = 0;
    std::vector<vel::touchpos::TouchCouponRow> m_vecCoupons;

    // The handlers, public for the touch screen's keys and for tests.
    void OnClickedCoupon();
    void OnBnClickedButtonWipezero();
    void OnUseScore();
    void OnReadCard();
    void OnOK() override;
    // The mobile service's copy of the typed card, stored here when it knows it.
    int GetWebVipCard();
    CSaleTouchSCCoupon* GetCouponDlg() const { return m_pCoupon.get(); }
    double GetAvailScore() const { return m_dAvailScore; }
    CVelVKeyWordCtrl& KeyPad() { return m_keypad; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnPaint() override;
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    void OnDiscChange();
    void OnCashChange();
    void OnBankChange();
    void OnCardPayChange();
    void OnScoreChange();
    LRESULT OnCouponChanged(WPARAM wParam, LPARAM lParam);
    void TakeCouponTotal();
    void UpdateTotal();
    void UpdateDue();
    void RefuseCard();
    void Popup(CWnd& at, const wchar_t* text, int dy);
    void Tip(const wchar_t* text);
    void Layout();

    CString m_strBillAmount = L"0.00";
    CString m_strCustName;
    CString m_strDiscount = L"0.00";
    CString m_strCash = L"0.00";
    CString m_strBankCard = L"0.00";
    CString m_strCardPay = L"0.00";
    CString m_strChange = L"0.00";
    CString m_strCardID;
    CString m_strPosAccID, m_strPosAccName;
    CString m_strUseScore = L"0";
    CString m_strScoreAmount = L"0.00";
    CString m_strCouponAmount = L"0.0";
    double m_dScoreMoney = 0;
    double m_dAvailScore = 0;
    bool m_bWipeZero = false;
    bool m_ready = false;
    std::unique_ptr<CSaleTouchSCCoupon> m_pCoupon;
    CVelVKeyWordCtrl m_keypad;
    CFont m_font12, m_font22, m_font30;
    vel::pos::CPosLabel m_totalCap, m_total, m_couponLink, m_discCap, m_wipeLink, m_balCap, m_bal, m_availScore,
        m_scoreYen, m_scoreMoney, m_recvCap, m_recvSum;
    CVelNumberEdit m_disc, m_cash, m_bank, m_cardPay, m_score;
    CVelEdit m_cardNo;
    CButton m_useScore;
    CVelBtn m_read, m_ok, m_close;
};
