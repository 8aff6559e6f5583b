// The system parameters page of the settings: a tab strip with the basic
// parameters (decimal places, stock, prices, ticket copies, barcodes, sale
// lines, commissions, start-up) and the advanced ones (transfer price, scale,
// cashier, member cards, bill extensions, short codes, pole display, expiry
// dates). Each value goes to its store (S_SysSetting or VelClient.ini), to the
// running program's shared value where it has one, and to the other machines
// of the shop as a settings packet.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelComboBox.h"
#include "VelNumberEdit.h"
#include "VelRadioBox.h"
#include "VelSSTab.h"
#include "VelStatic.h"

#include <map>
#include <memory>
#include <vector>

class CVelImage;

// What the two parameter pages share: labels in the left column, the red
// Save button in the lower right corner, the separator line under the
// caption, Enter saving and Escape swallowed.
class CSysParamPage : public CDialog {
public:
    enum { IDC_SAVE = 1017, IDC_CAPTION = 1094 };

    CSysParamPage(UINT nIDTemplate, CWnd* pParent);

    virtual void OnSave() = 0;

    // The control's window (button, edit or list) by id, for the tests.
    CWnd* Control(UINT nID) { return GetDlgItem(nID); }
    BOOL IsChecked(UINT nID);

protected:
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnDestroy() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

    // Binds the skinned control of every button, label and edit in the template.
    void BindControls();
    virtual bool IsNumberEdit(UINT nID) const = 0;
    void SetChecked(UINT nID, BOOL bChecked);
    void Tip(const CString& strText);
    // "0604", else the refusal tip.
    BOOL MayChange();
    // A table setting, its shared value (when named) and its packet.
    void SaveTableSetting(const wchar_t* szKey, const CString& strValue, const wchar_t* szShared, int nPost,
                          bool bAdapter = false);
    // An ini setting of SYSCONFIG, its shared value (when named) and its packet.
    void SaveIniSetting(const wchar_t* szKey, const CString& strValue, const wchar_t* szShared);
    // Places a row: the label at the left, then the controls from x = 126.
    void PlaceRow(UINT nLabel, int y, std::initializer_list<std::pair<UINT, int>> controls);
    void PlaceSaveButton(int cx, int cy);

    std::vector<int> m_separators; // y of the separator lines under the captions
    std::map<UINT, std::unique_ptr<CWnd>> m_controls;
    CVelBtn m_btnSave;
    CFont m_fontBold;
    CVelImage* m_pLine = nullptr;
};

class CSysParamDlg : public CSysParamPage {
public:
    enum {
        IDD = 164,
        IDC_COUNTDOT = 1147, IDC_PRICEDOT = 1148,
        IDC_NEGATIVE_ALLOW = 1009, IDC_NEGATIVE_DENY = 1010,
        IDC_LOWPRICE_ALLOW = 1011, IDC_LOWPRICE_DENY = 1012,
        IDC_COPIES = 1104,
        IDC_CODE_UNIQUE = 1181, IDC_CODE_REPEAT = 1235,
        IDC_ORDER_NAME = 1248, IDC_ORDER_INPUT = 1247,
        IDC_BASE_SALES = 1251, IDC_BASE_PROFIT = 1250,
        IDC_QUERYMODEL = 1092, IDC_STOCKALARM = 1099, IDC_SALERECALL = 1101, IDC_AUTORUN = 1090,
        IDC_LABEL_FIRST = 2300,
        // Kept hidden: the advanced page owns these settings.
        IDC_HIDDEN_PRICE_SMART = 1240, IDC_HIDDEN_PRICE_PURCHASE = 1182, IDC_HIDDEN_PRICE_RETAIL = 1236,
        IDC_HIDDEN_PRICE_WHOLESALE = 1239, IDC_HIDDEN_SETTLE_RETAIL = 1245, IDC_HIDDEN_SETTLE_WHOLESALE = 1242,
        IDC_HIDDEN_SETTLE_PURCHASE = 1243, IDC_HIDDEN_SETTLE_COST = 1244, IDC_HIDDEN_WEIGHT = 1091,
    };

    explicit CSysParamDlg(CWnd* pParent = nullptr);
    BOOL Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

    void OnSave() override;

    CVelComboBox& CountList() { return m_cbCount; }
    CVelComboBox& PriceList() { return m_cbPrice; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    bool IsNumberEdit(UINT nID) const override;

private:
    void OnQueryModel();
    void OnIniBox(UINT nID);
    void OnAutoRun();

    CVelComboBox m_cbCount, m_cbPrice;
};

class CSysParamAdvDlg : public CSysParamPage {
public:
    enum {
        IDD = 214,
        IDC_PRICE_SMART = 1240, IDC_PRICE_PURCHASE = 1182, IDC_PRICE_RETAIL = 1236, IDC_PRICE_WHOLESALE = 1239,
        IDC_WEIGHT = 1091,
        IDC_POSRECALL = 1100, IDC_IMPORTCARD = 1102, IDC_BILLEXT = 1104, IDC_SALECOST = 1106, IDC_ORDERCOUNT = 1108,
        IDC_COMPRODCOST = 1110,
        IDC_SHORTCODE = 1280, IDC_FIXED = 1009, IDC_FIXED_VALUE = 1062, IDC_RATIO = 1010, IDC_RATIO_VALUE = 1063,
        IDC_DISPLAY = 1282, IDC_PORT = 1064, IDC_PORT_LABEL = 1065,
        IDC_DATELIMIT = 1285,
        IDC_LABEL_FIRST = 2400,
        // Kept hidden: the boxes the basic page owns (loaded, not changed
        // here), the sale settlement price and the months of products a bill
        // loads.
        IDC_HIDDEN_QUERYMODEL = 1092, IDC_HIDDEN_STOCKALARM = 1093, IDC_HIDDEN_SALERECALL = 1098,
        IDC_SETTLE_LABEL = 1241, IDC_SETTLE_WHOLESALE = 1242, IDC_SETTLE_PURCHASE = 1243, IDC_SETTLE_COST = 1244,
        IDC_SETTLE_RETAIL = 1245, IDC_MONTHS_LABEL = 1246, IDC_MONTHS_FIRST = 1247, IDC_MONTHS_LAST = 1250,
    };

    explicit CSysParamAdvDlg(CWnd* pParent = nullptr);
    BOOL Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

    void OnSave() override;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    bool IsNumberEdit(UINT nID) const override;

private:
    // The stored settlement price through its hidden choice; what Save keeps.
    void LoadSettlePrice();
    CString SettlePrice();
    void LoadShortCode();
    void EnableShortCode(BOOL bOn);
    void OnIniBox(UINT nID);
    void OnComProdCost();
    void OnShortCode();
    void OnFixed();
    void OnRatio();
    void OnDisplay();
    void OnDateLimit();
    void ShowPort(BOOL bShow);
};

class CSysParamMainDlg : public CDialog {
public:
    enum { IDD = 213, IDC_TAB = 18003, IDC_CAPTION = 1094 };

    explicit CSysParamMainDlg(CWnd* pParent = nullptr);
    BOOL Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

    CVelSSTab& Tabs() { return m_tab; }
    CSysParamDlg& Basic() { return *m_pBasic; }
    CSysParamAdvDlg& Advanced() { return *m_pAdv; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    CVelSSTab m_tab; // owns the two pages
    CSysParamDlg* m_pBasic = nullptr;
    CSysParamAdvDlg* m_pAdv = nullptr;
};
