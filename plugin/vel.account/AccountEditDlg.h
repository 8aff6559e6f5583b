// The account card: one account at a time, created, corrected and stepped
// through; other income and expense booked on it; its movements below.
#pragma once

#include "AccPluginDlg.h"
#include "AccountBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelPreviousNextBtn.h"
#include "VelSSTab.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

class CAccRPListDlg;
class CVelImage;

// The public accessors return references to the live controls, so whatever a caller changes
// through them is what OnSave will read.
class CAccountEditDlg : public CAccPluginDlg {
public:
    enum { IDD = 7002 };
    // IDC_CUR and IDC_CUR_LABEL belong to the current amount, whereas IDC_CUR_LABEL2 and the
    // IDC_CURRENCY names belong to the currency. The ids from 18001 up are for windows created in
    // OnInitDialog and do not appear in the template.
    enum {
        IDC_NAME = 7000, IDC_BANK = 7001, IDC_BANKNO = 7002, IDC_INIT = 7003, IDC_CUR = 7009, IDC_HINT = 7012,
        IDC_NAME_LABEL = 7020, IDC_BANK_LABEL = 7021, IDC_BANKNO_LABEL = 7022, IDC_INIT_LABEL = 7023,
        IDC_CUR_LABEL = 7024, IDC_DEFAULT = 7040, IDC_POS = 7041, IDC_CUR_LABEL2 = 7045, IDC_CURRENCY_BTN = 7046,
        IDC_CURRENCY_HINT = 7047, IDC_CURRENCY = 18008, IDC_TOOLBAR = 18001, IDC_NAV = 18007, IDC_TABS = 198202
    };

    CAccountEditDlg();
    ~CAccountEditDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadAccount();
    void NewAccount();
    void OnSave();
    void OnToolbarCommand(int nID);

    CString AccID() const { return m_strAccID; }
    bool MultiCurrency() const { return m_bMulti; }
    CVelEdit& Name() { return m_name; }
    CVelEdit& Bank() { return m_bank; }
    CVelEdit& BankNo() { return m_bankNo; }
    CVelNumberEdit& InitAmount() { return m_init; }
    CVelNumberEdit& CurAmount() { return m_cur; }
    CVelCheckBox& Default() { return m_default; }
    CVelCheckBox& Pos() { return m_pos; }
    CVelSelectWnd& Currency() { return m_currency; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    CVelPreviousNextBtnMgr& Navigator() { return m_nav; }
    CVelSSTab& Tabs() { return m_tabs; }
    // Valid only after OnInitDialog has created the list; before that the pointer is null.
    CAccRPListDlg& Movements() { return *m_pMovements; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    // OnPaint fills the entire client area, so erasing first would only add flicker.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // Left empty so that the default OK and Cancel handling cannot end a page that lives inside
    // the host.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void FillNavigator();
    void FillCurrencies();
    void ShowFields(bool bShow);
    void Layout(int cx, int cy);
    void ClearFields();
    void NewRecord(int nIncome);
    void OnInitChanged();
    void OnCurrencyButton();
    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam);
    LRESULT OnNavStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnExpand(WPARAM wParam, LPARAM lParam);

    // Empty for an account not yet saved; OnSave sets it after the transaction has succeeded.
    CString m_strAccID;
    // m_bMulti is read once in OnInitDialog, so a changed setting shows when the card is next
    // created.
    bool m_bMulti = false, m_bCollapsed = false;
    // The amounts shown when the account was read: a save books only what
    // the user changed from them.
    bool m_bLoaded = false;
    // Meaningful only while m_bLoaded is true: NewAccount clears the flag but leaves these at
    // their last values.
    double m_dLoadedInit = 0, m_dLoadedCur = 0;
    CAccountBLL m_bll;
    CVelEdit m_name, m_bank, m_bankNo;
    CVelNumberEdit m_init, m_cur;
    CVelCheckBox m_default, m_pos;
    CVelSelectWnd m_currency;
    CVelBtn m_btnCurrency;
    CVelToolBar m_toolBar;
    CVelPreviousNextBtnMgr m_nav;
    CVelSSTab m_tabs;
    CAccRPListDlg* m_pMovements = nullptr; // owned by the tab strip
    // Fetched from CVelImageMgr and not freed by this class. OnPaint copes with either being null.
    CVelImage *m_pBack = nullptr, *m_pPin = nullptr;
};
