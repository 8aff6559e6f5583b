// "结账": the keyboard cashier's payment dialog. Takes the amount to collect,
// cash and change, the cashier's bank-card account, or part of the bill from
// a stored-value member card behind its password; shows the received amount
// and the change on the pole display.
#pragma once

#include "AfxWin.h"
#include "Button.h"
#include "Dialog.h"
#include "GdiObject.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelStatic.h"

class CSalePosReceiveDlg : public CDialog {
public:
    enum {
        IDD = 2041, IDC_TOTALCAP = 2168, IDC_TOTAL = 2169, IDC_DISCCAP = 2038, IDC_DISC = 2003, IDC_USECARD = 4239,
        IDC_CARDNOCAP = 2039, IDC_CARDNO = 2004, IDC_PSWCAP = 2040, IDC_PSW = 2005, IDC_READ = 3,
        IDC_BALCAP = 2170, IDC_BAL = 2073, IDC_WAYCAP = 2155, IDC_CASH = 2260, IDC_BANK = 2262, IDC_ACCOUNT = 2257,
        IDC_RECVCAP = 2136, IDC_RECV = 2042, IDC_CARDPAYCAP = 2137, IDC_CARDPAY = 2043, IDC_CHANGECAP = 2154,
        IDC_CHANGE = 2175, IDC_TOCARD = 4240
    };
    explicit CSalePosReceiveDlg(CWnd* pParent = nullptr);
    ~CSalePosReceiveDlg() override;

    void SetBillAmount(const CString& strAmount) { m_strBillAmount = strAmount; }
    CString GetDiscountAmount() const { return m_strDiscount; }
    CString GetCashAmount() const { return m_strCash; }

    CString m_strCardPay = L"0.00";
    CString m_strChange = L"0.00";
    CString m_strCardID; // only a card that was read and accepted
    int m_bChangeToCard = 0;
    int m_bBankCard = 0;
    CString m_strPosAccID, m_strPosAccName;

    // The handlers, public for the keyboard and for tests.
    void OnUseCard();
    void OnReadBalance();
    void OnBankCard();
    void OnCash();
    void OnChangeToCard();
    void OnOK() override;
    // The mobile service's copy of the typed card, stored here when it knows it.
    int GetWebVipCard();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnPaint() override;
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    void OnDiscChange();
    void OnRecvChange();
    void OnCardPayChange();
    void UpdateChange();
    void ShowCardGroup(bool show);
    void RefuseCard();
    void Popup(CWnd& at, const wchar_t* text, int dy);
    void Tip(const wchar_t* text);
    void Layout();
    static double Amount(const CWnd& w);

    CString m_strBillAmount = L"0.00";
    CString m_strDiscount = L"0.00";
    CString m_strCash = L"0.00";
    CFont m_font;
    bool m_ready = false;
    CVelStatic m_totalCap, m_total, m_discCap, m_cardNoCap, m_pswCap, m_balCap, m_bal, m_wayCap, m_account, m_recvCap,
        m_cardPayCap, m_changeCap, m_change;
    CVelNumberEdit m_disc, m_recv, m_cardPay;
    CVelEdit m_cardNo, m_psw;
    CButton m_useCard, m_cash, m_bank, m_toCard;
    CVelBtn m_read, m_ok, m_cancel;
};
