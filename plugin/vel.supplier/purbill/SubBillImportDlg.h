// The purchase-line import: reads the lines of a spreadsheet laid out like
// the import template and hands each one to the owner (the purchase bill or
// order editor) as a bill-line record with 3024; writes the template on
// request. The dialog closes after every import that reached the file.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PurBillLine.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CSubBillImportDlg : public CDialog {
public:
    enum {
        IDD = 8019, IDC_LABEL_FILE = 2253, IDC_LABEL_NOTE = 2254, IDC_FILE = 2003, IDC_BROWSE = 8000,
        IDC_TEMPLATE = 2255, IDC_OK = 2012, MSG_LINE = 3024
    };

    explicit CSubBillImportDlg(CWnd* pOwner);

    // The template's titles: "货品条码|货品名称|<attribute titles>|单位|数量|价格".
    static CString InitImportColumns();
    // One sheet row to its line; false with the reason (may be empty) when
    // the row is refused.
    static bool RowToLine(CString code, CString name, const CString& skuText, CString unit, CString count,
                          CString price, vel::purline::PurBillLine& line, CString& strError);

    int SentRows() const { return m_nSent; }
    int FailedRows() const { return m_nFailed; }
    CVelEdit& FileEdit() { return m_file; }
    void OnBtnBrowse();
    void OnDownloadTemplate();
    void OnBtnOK();

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnOK() override {}

private:
    void ImportRows(const CString& strPath);

    CWnd* m_pOwner;
    CVelStatic m_labelFile, m_labelNote, m_template;
    CVelEdit m_file;
    CVelBtn m_browse, m_ok;
    int m_nSent = 0, m_nFailed = 0;
    // The lines refused for their numbers, for the summary.
    CString m_strRefused;
    int m_nRefused = 0;
};
