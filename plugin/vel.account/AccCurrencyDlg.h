// The currencies: name, code, rate to the base currency, the base currency
// itself, enabled or not, and the decimal places of every exchange rate.
// Existing currencies only; none is added or deleted here.
#pragma once

#include "AccountBLL.h"
#include "ComboBox.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"

class CAccCurrencyDlg : public CDialog {
public:
    enum { IDD = 7010, IDC_NAME_LABEL = 7044, IDC_NAME = 4105, IDC_CODE_LABEL = 7045, IDC_CODE = 4107,
           IDC_RATE_LABEL = 7046, IDC_RATE = 4108, IDC_BASE = 7040, IDC_DOT_LABEL = 7047, IDC_DOT = 7035,
           IDC_SAVE = 7027, IDC_CLEAR = 4106, IDC_LIST = 7048 };
    enum { COL_NO, COL_PICTURE, COL_NAME, COL_CODE, COL_RATE, COL_BASE, COL_ENABLED, COL_EDIT, COL_SWITCH, COL_ID,
           COL_COUNT };

    explicit CAccCurrencyDlg(CWnd* pParent = nullptr);

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void LoadCurrencies();
    void OnSave();
    void OnClear();
    void OnBaseClicked();
    void ClickLink(int nRow, int nCol);
    CVelListCtrl& List() { return m_list; }
    CComboBox& Places() { return m_places; }
    CString EditingID() const { return m_strCurID; }

protected:
    void OnCancel() override { EndDialog(IDCANCEL); }
    void OnOK() override {}

private:
    LRESULT OnLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnDblClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnFrameClose(WPARAM wParam, LPARAM lParam);

    CString m_strCurID;
    int m_nDecimal = 5;
    CVelEdit m_name, m_code;
    CVelNumberEdit m_rate;
    CVelCheckBox m_chkBase;
    CComboBox m_places;
    CVelBtn m_btnSave, m_btnClear;
    CVelListCtrl m_list;
    CAccountBLL m_bll;
};
