// The sale-line import: reads the lines of a spreadsheet laid out like the
// import template and hands each one to the sale-bill window as if it had
// been entered by hand; writes the template for the user as well.
//
// Use: CSaleBillImportDlg dlg(pBillWnd); dlg.DoModal(). IDOK after an import
// ran to its end (whatever the number of failed rows), IDCANCEL when closed.
// During the modal loop each line reaches the bill window as message 3024
// (wParam -1, lParam the line as a JSON array text), sent synchronously.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

#include <json/json.h>

class CSaleBillImportDlg : public CDialog {
public:
    enum {
        IDD = 2061, IDC_LABEL_FILE = 2253, IDC_LABEL_NOTE = 2254, IDC_FILE = 2003, IDC_BROWSE = 2011,
        IDC_TEMPLATE = 2255, IDC_OK = 2012, MSG_LINE = 3024
    };

    explicit CSaleBillImportDlg(CWnd* pBillWnd);

    // The column titles the file must carry ("货品条码|货品名称|<SKU names>|单位|数量|价格").
    static CString FullHeader();
    // Imports the file; true when the import ran to its end.
    bool ImportFile(const CString& strPath);
    // One row of the file turned into its line; false with the reason (may
    // be empty) when the row cannot be imported.
    static bool MakeLine(CString code, CString name, const CString& skuText, CString unit, CString qty, CString price,
                         Json::Value& line, CString& strError);

    // Counts of the last import.
    int GoodRows() const { return m_nGood; }
    int FailedRows() const { return m_nFailed; }
    CVelEdit& FileEdit() { return m_editFile; }
    void OnImport();
    void OnDownloadTemplate();

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnOK() override {}

private:
    void OnBrowse();
    void SendLine(const Json::Value& line);

    CWnd* m_pBillWnd;
    CVelStatic m_stcFile, m_stcNote, m_stcTemplate;
    CVelEdit m_editFile;
    CVelBtn m_btnBrowse, m_btnOK;
    int m_nGood = 0, m_nFailed = 0;
    // The lines refused for their numbers, for the summary.
    CString m_strRefused;
    int m_nRefused = 0;
};
