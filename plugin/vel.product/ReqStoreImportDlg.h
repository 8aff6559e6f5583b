// The transfer-bill line import: reads the lines of a spreadsheet laid out
// like the import template and hands each product found to the transfer
// bill editor as one line record (message 9030, sent synchronously).
//
// Use: CReqStoreImportDlg dlg(pEditor); dlg.DoModal(). IDOK after an import
// ran through all rows; the dialog stays open otherwise.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CReqStoreImportDlg : public CDialog {
public:
    enum {
        IDD = 4050, IDC_LABEL_FILE = 4186, IDC_FILE = 4154, IDC_BROWSE = 4061, IDC_LABEL_NOTE = 2254,
        IDC_TEMPLATE = 2255, IDC_OK = 4191, MSG_LINES = 9030
    };

    explicit CReqStoreImportDlg(CWnd* pOwner);

    // The column titles the file must carry.
    static CString InitImportColumns();
    bool ImportFile(const CString& strPath);
    // One sheet row turned into a line record; false with the reason (may
    // be empty) when the row is refused.
    static bool RowToRecord(CString code, CString name, const CString& skuText, CString unit, CString count,
                            CString price, CString& strRecord, CString& strError);

    int GoodRows() const { return m_nGood; }
    int FailedRows() const { return m_nFailed; }
    CVelEdit& FileEdit() { return m_editFile; }
    void OnImport();
    void OnDownloadTemplate();

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}

private:
    void OnBrowse();
    void SendRecord(const CString& strRecord);

    CWnd* m_pOwner;
    CVelStatic m_stcFile, m_stcNote, m_stcTemplate;
    CVelEdit m_editFile;
    CVelBtn m_btnBrowse, m_btnOK;
    int m_nGood = 0, m_nFailed = 0;
    // The lines refused for their numbers, for the summary.
    CString m_strRefused;
    int m_nRefused = 0;
};
