// The small window in which a shop sends one of its sale orders (7) or
// purchase orders (8) to another shop of its cloud account: the receiving
// shop picked from the account's shops, the own company name and address
// for a purchase order, an optional SMS notice. Opened by the main window
// for message 5035 after an order was submitted; its sent flag is what the
// message answers.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CPluginMain;

class COrderExchangeDlg : public CDialog {
public:
    enum {
        IDD = 208,
        IDC_LBL_ACCOUNT = 4215,
        IDC_LBL_SHOP = 4216,
        IDC_LBL_COMPANY = 1274,
        IDC_LBL_ADDRESS = 1054,
        IDC_ACCOUNT = 17003,
        IDC_SHOP = 17004,
        IDC_COMPANY = 1104,
        IDC_ADDRESS = 1044,
        IDC_SMS = 1275,
        IDC_PHONE = 1062,
        IDC_SEND = 1023,
        IDC_CANCEL = 2012,
        IDC_REFRESH = 4221,
    };
    enum { TIMER_SHOPS = 10 };

    // pMain: the host whose three texts are the cloud account, its password
    // and the own shop (the main window in the program).
    COrderExchangeDlg(int nOrderType, CString strBillCode, CPluginMain* pMain, CWnd* pParent = nullptr);

    // The selector's rows of the other shops; false when none is left.
    bool FillShopList(const CString& strList, const CString& strOwnShop);

    int m_nOrderType;
    CString m_strBillCode;
    int m_bSent = 0;

    CVelSelectWnd& AccountSelector() { return m_selAccount; }
    CVelSelectWnd& ShopSelector() { return m_selShop; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override;

private:
    void OnSend();
    void OnRefresh();
    void OnSmsBox();
    void OnCancelButton();
    LRESULT OnFrameClose(WPARAM wParam, LPARAM lParam);
    void LoadShopList(bool bTell);
    void FillCompany();
    void Say(const wchar_t* text);

    CPluginMain* m_pMain;
    CVelStatic m_lblAccount, m_lblShop, m_lblCompany, m_lblAddress;
    CVelSelectWnd m_selAccount, m_selShop;
    CVelEdit m_edCompany, m_edAddress, m_edPhone;
    CVelCheckBox m_chkSms;
    CVelBtn m_btnSend, m_btnCancel, m_btnRefresh;
};
