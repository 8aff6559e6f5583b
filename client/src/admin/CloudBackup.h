// The cloud backup: the database (a copy taken through SQLite's backup API),
// the settings file, the print-template designs and the pictures packed into
// one archive in the staging folder "cloudData" and uploaded with a
// protection password and a remark.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "DownLoadTask.h"
#include "ProgressCtrl.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelStatic.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace vel::admin {

// The key and vector that protect the remembered password and remark:
// settings of VelClient.ini (SYSCONFIG, "DBBackupKey" and "DBBackupIV") whose
// defaults are the values every installation used so far.
CString BackupSettingKey();
CString BackupSettingIV();

// The main window's cloud account (empty when not signed in).
CString CloudAccount();
// "cloudData" of the program folder.
CString CloudStagingFolder();
// Packs the archive into cloudData\Upload and proves it by unpacking it
// again; its full path, or empty text on failure (logged).
CString MakeCloudArchive(bool bTemplates);
// Every file of the folder with the extension (no folders, no names
// beginning with "."), copied into the target over what is there; the count.
int CopyMatching(const CString& strFolder, const wchar_t* szExtension, const CString& strTarget);
// The cloud server's URL of a path ("%s:%s%s").
CString CloudUrl(const CString& strPath);

} // namespace vel::admin

class CDBBackUpNetDlg : public CDialog {
public:
    enum { IDD = 184, IDC_PASSWORD = 1092, IDC_CONFIRM = 1093, IDC_REMARK = 1105, IDC_TEMPLATES = 1223,
           IDC_PROGRESS_LABEL = 1225, IDC_SIZE = 1226, IDC_PROGRESS = 1227, IDC_START = 1017, IDC_LABEL_FIRST = 1230,
           TIMER_PROGRESS = 1, TIMER_RUNNING = 10 };

    explicit CDBBackUpNetDlg(CWnd* pParent = nullptr);
    ~CDBBackUpNetDlg() override;

    void OnStartCloudBackup();
    void LoadBackupSetting();
    void SaveBackupSetting();
    void CalcBackupSize();

    BOOL IsRunning() const { return m_bRunning; }
    BOOL IncludesTemplates() const { return m_bTemplates; }
    unsigned long SizeKB() const { return m_nSizeKB; }
    CString ArchivePath() const { return m_strArchive; }
    CString Password() const { return m_strPassword; }
    CString Remark() const { return m_strRemark; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override;

private:
    LRESULT OnCloseQuery(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawBack(WPARAM wParam, LPARAM lParam);
    void OnTemplates();
    void ResetProgress();
    // Asks a running upload to stop and waits for its worker.
    void StopWorker();
    void Upload(CString strUrl, CString strArchive);

    CVelEdit m_edPassword, m_edConfirm, m_edRemark;
    CVelCheckBox m_chkTemplates;
    CVelStatic m_stProgress, m_stSize, m_lbl[3];
    CProgressCtrl m_progress;
    CVelBtn m_btnStart;
    CFont m_font;

    CString m_strPassword, m_strRemark, m_strArchive;
    BOOL m_bTemplates = TRUE;
    BOOL m_bRunning = FALSE;
    unsigned long m_nSizeKB = 0;

    CDownLoadTask m_task;
    std::thread m_worker;
    // 0 while the upload runs, 1 when the server took it, 2 when it failed.
    std::atomic<int> m_nUpload{0};
    std::mutex m_replyLock;
    CString m_strReply;
};
