// The window of the template designer program: one template's working copy
// (Report\Desgin\<name>.grf, made from the shipped Report\<name>.grf when
// missing) in the designer control, saved back on Ctrl+S or "保存".
#pragma once

#include "AfxWin.h"
#include "Static.h"
#include "VelReport.h"
#include "VelReportDesigner.h"

class CRptDesignWnd : public CWnd {
public:
    CRptDesignWnd();
    ~CRptDesignWnd() override;

    // A template name is a plain file name: no folder separators, no "..",
    // no control characters, not empty.
    static bool IsSafeName(const CString& name);
    // The working copy of a template, below the program folder.
    static CString WorkingCopyPath(const CString& name);
    static CString ShippedPath(const CString& name);

    // Checks the name, makes the working copy when there is none and loads
    // it; FALSE (the user was told why) when the name is refused, no file
    // exists or the file cannot be read. Nothing is written on a refusal.
    BOOL Open(const CString& name);
    // The window, once a template is open.
    BOOL Create();
    // Commits the edits and writes the working copy; FALSE (and told) when
    // the file cannot be written.
    BOOL Save();

    CVelReportDesigner& Designer() { return m_designer; }
    CVelReport& Report() { return m_report; }
    CString StatusText() const;

private:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnClose() override;
    void OnDesignerEvent(int event);

    CString m_name, m_path;
    CVelReport m_report;
    CVelReportDesigner m_designer;
    CStatic m_status;
    CFont m_font;
};
