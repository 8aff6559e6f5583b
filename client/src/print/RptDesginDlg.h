// The template designer page (function FRPTDESIGN): the report engine's
// designer over the working copy of one shipped template. Message 4060
// (lParam a template name, or null) opens another one.
#pragma once

#include "Dialog.h"
#include "VelReport.h"
#include "VelReportDesigner.h"

#include "Button.h"

class CRptDesginDlg : public CDialog {
public:
    enum { IDD = 162, IDC_DESIGNER = 1089, IDC_CLOSE = 1001, WM_OPEN_TEMPLATE = 4060 };

    explicit CRptDesginDlg(LPCTSTR szRptName = nullptr, CWnd* pParent = nullptr);
    BOOL Create(CWnd* pParent);

    // Opens the working copy of a shipped template, making it once from the
    // shipped file; a name without a shipped file opens nothing.
    void OpenTemplate(const CString& strName);

    CString GetRptName() const { return m_strRptName; }
    // The working copy open now; empty when none is.
    CString GetOpenPath() const { return m_strRptFile; }
    CVelReportDesigner& Designer() { return m_designer; }
    CVelReport& Report() { return m_report; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}

private:
    void OnDesignerEvent(int nEvent);

    CString m_strRptName;
    CString m_strRptFile;
    CVelReport m_report;
    CVelReportDesigner m_designer;
    CButton m_btnClose;
};
