// The express waybill: sender, recipient, goods and copies become rows of
// the waybill print table, then the main window prints or previews the
// chosen courier template.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <map>

class CExpressPrintDlg : public CDialog {
public:
    enum { IDD = 2058, IDC_TEMPLATE = 17006, IDC_PRINT = 2247, IDC_PREVIEW = 2012, IDC_COPIES = 2046 };
    enum {
        IDC_SENDER = 2248, IDC_SENDTEL = 2063, IDC_SENDCOMP = 2249, IDC_SENDADDR = 2250, IDC_RECNAME = 2042,
        IDC_RECTEL = 2043, IDC_RECCOMP = 2044, IDC_RECADDR = 2045, IDC_PROD = 2003, IDC_COUNT = 2010, IDC_REMARK = 2030
    };

    CExpressPrintDlg(CString strCustName, CString strTemplate, CWnd* pParent);
    ~CExpressPrintDlg() override;

    // Writes the rows and asks the main window to print (or preview); false when nothing was asked.
    bool PrintExpressBill(bool bPreview);
    CString Text(UINT nID) const;
    void SetText(UINT nID, const CString& text);
    CString TemplateName() const { return m_strTemplate; }
    CVelSelectWnd& TemplateSelector() { return m_template; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void InitData();
    void OnPrint() { PrintExpressBill(false); }
    void OnPreview() { PrintExpressBill(true); }

private:
    CString m_strCustName;
    CString m_strTemplate;
    std::map<UINT, CVelEdit> m_edits;
    CVelNumberEdit m_copies;
    CVelSelectWnd m_template;
    CVelBtn m_btnPrint, m_btnPreview;
};
