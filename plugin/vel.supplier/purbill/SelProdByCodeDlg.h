// Scanning product codes into a purchase bill or order: "code" or "code
// count" becomes one bill-line record sent to the owner with 3024. With
// continuous scanning off the dialog closes shortly after a line was sent.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CSelProdByCodeDlg : public CDialog {
public:
    enum { IDD = 8018, IDC_PROMPT = 4038, IDC_CODE = 2243, IDC_CONTINUOUS = 2057, MSG_LINE = 3024, TIMER_CLOSE = 10 };

    explicit CSelProdByCodeDlg(CWnd* pOwner);

    // Processes the code edit's text; true when a line was sent.
    bool ProcessScan();
    CVelEdit& CodeEdit() { return m_code; }
    CVelCheckBox& Continuous() { return m_continuous; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnOK() override {}

private:
    void OnContinuous();

    CWnd* m_pOwner;
    CVelStatic m_prompt;
    CVelEdit m_code;
    CVelCheckBox m_continuous;
};
