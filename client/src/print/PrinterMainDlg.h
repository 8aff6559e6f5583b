// The print dialog: loads a report's template, feeds it from the print
// database through CReportEvent and prints it without a dialog (mode 0),
// previews it (1), exports it to a spreadsheet (2), or exports the query of
// the quick-export request (3).
#pragma once

#include "Dialog.h"

#include <memory>

class CVelReport;
class CVelReportPreview;
class CReportEvent;

class CPrinterMainDlg : public CDialog {
public:
    enum { IDD = 160, IDC_PREVIEW = 1088, WM_PRINT_DONE = 5038, WM_PAINT_CAPTION = 1557 };

    CPrinterMainDlg(LPCTSTR szRptName, int nMode, int nCopies, CWnd* pParent = nullptr);
    ~CPrinterMainDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnSize(UINT nType, int cx, int cy) override;

    CVelReport* GetReport() const { return m_pReport.get(); }
    CVelReportPreview* GetPreview() const { return m_pPreview.get(); }
    // After a print on the PDF printer: a tip on the main window says which
    // file below the program folder's Print it wrote.
    void TellWherePrinted();
    int GetMode() const { return m_nMode; }
    int GetCopies() const { return m_nCopies; }
    CString GetRptName() const { return m_strRptName; }
    CString GetTemplatePath() const { return m_strTemplatePath; }

    // The shop texts, copied from the main window when the dialog starts.
    CString m_strCompName, m_strAddress, m_strTel, m_strContact, m_strLogoPath;

private:
    void ShowPreview();
    void ExportReport();
    void QuickExport();
    // The folder the user picks; empty (after the message) when none.
    CString ChooseFolder();
    void AttachSink(const CString& strTable);
    void LayoutPreview();

    CString m_strRptName;
    CString m_strTemplatePath;
    CString m_strTableName;
    int m_nMode;
    int m_nCopies;
    std::unique_ptr<CVelReport> m_pReport;
    std::unique_ptr<CReportEvent> m_pEvent;
    std::unique_ptr<CVelReportPreview> m_pPreview;
};
