// "客户积分设置": a customer's points, the customer's opening points, the
// shop-wide rate of money per point, and the recompute of all customers'
// earned points.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "GdiObject.h"
#include "VelBtn.h"
#include "VelNumberEdit.h"
#include "VelStatic.h"

class CVelImage;

class CMemberSet : public CDialog {
public:
    enum { IDD = 2037, IDC_NAME_LABEL = 2106, IDC_NAME = 2018, IDC_HELD_LABEL = 2069, IDC_HELD = 2108,
           IDC_INIT_LABEL = 2109, IDC_INIT = 2033, IDC_INIT_EDIT = 2003, IDC_INIT_BTN = 2110, IDC_RULE_HEAD = 2146,
           IDC_RULE_PRE = 2147, IDC_RATE = 2148, IDC_RULE_POST = 2149, IDC_RATE_EDIT = 2042, IDC_RATE_BTN = 2150,
           IDC_REFRESH = 2012, IDC_REFRESH_NOTE = 2159 };

    explicit CMemberSet(CWnd* pParent = nullptr);
    ~CMemberSet() override;

    CString m_strCustName;
    CString m_strCustCode;

    void LoadData();
    void OnInitButton();
    void OnRateButton();
    void OnRefreshClicked();

    CVelNumberEdit& InitEdit() { return m_initEdit; }
    CVelNumberEdit& RateEdit() { return m_rateEdit; }
    CString Text(UINT nID) const;
    CString LastMessage() const { return m_strLastMessage; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnOK() override {}
    LRESULT OnPaintTop(WPARAM wParam, LPARAM lParam);
    void LayoutControls();

private:
    void Tip(const CString& text);
    // Value and the words after it stand where the text needs them.
    void PlaceRate(int nValueWidth);

    CCustomerBLL m_bll;
    CFont m_headFont;
    CVelImage* m_pLine = nullptr;
    CVelStatic m_nameLabel, m_name, m_heldLabel, m_held, m_initLabel, m_init, m_ruleHead, m_rulePre, m_rate,
        m_rulePost, m_refreshNote;
    CVelNumberEdit m_initEdit, m_rateEdit;
    CVelBtn m_btnInit, m_btnRate, m_btnRefresh;
    CString m_strLastMessage;
};
