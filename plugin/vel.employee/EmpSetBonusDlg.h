// The commission rules: for each kind of business a fixed percentage of the
// turnover, a tiered percentage over four bands, or (manual services) an
// amount per service. Modal; each kind is read again when it is chosen.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelNumberEdit.h"
#include "VelRadioBox.h"
#include "VelRelFuncItemWnd.h"

class CEmpSetBonusDlg : public CDialog {
public:
    enum { IDD = 9007 };
    enum { IDC_SAVE = 9001, IDC_CLOSE = 9002, IDC_FIXED = 9004, IDC_FIXED_RATE = 9005, IDC_TIERED = 9006,
           IDC_BAND1_AMT = 9007, IDC_BAND1_RATE = 9008, IDC_BAND2_AMT = 9009, IDC_BAND2_RATE = 9010,
           IDC_BAND3_AMT = 9011, IDC_BAND3_RATE = 9012, IDC_BAND4_AMT = 9013, IDC_BAND4_RATE = 9014,
           IDC_PER_SERVICE = 9015, IDC_PER_SERVICE_AMT = 9016, IDC_FIRST_LABEL = 9017, IDC_PER_SERVICE_LABEL = 9030,
           IDC_NAV = 9030 };
    enum { EDIT_COUNT = 10 };

    explicit CEmpSetBonusDlg(CWnd* pParent = nullptr);
    ~CEmpSetBonusDlg() override;

    int CurrentKind() const { return m_nKind; }
    CVelSettingCtrl& Navigation() { return m_nav; }
    CVelNumberEdit& Edit(UINT nID);
    CVelRadioBox& Radio(UINT nID);
    HWND PerServiceLabel() const { return m_hPerServiceLabel; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}

    void OnSave();
    void OnCloseClicked();
    LRESULT OnKindChosen(WPARAM wParam, LPARAM lParam);

private:
    void LoadKind(int nTypeID);
    void Select(UINT nRadio);
    // The rule as typed; false with the message when a rate is 100 or more.
    bool ReadRule(CString& type, CString& value, CString& message);

    int m_nKind = 1;
    CVelSettingCtrl m_nav;
    CVelNumberEdit m_edits[EDIT_COUNT];
    CVelRadioBox m_fixed, m_tiered, m_perService;
    HWND m_hPerServiceLabel = nullptr;
    CVelBtn m_save, m_close;
};
