// The backup and restore page of the settings and its two dialogs: the local
// backup (which leads to the cloud backup) and the restore from a local file
// (whose dialog also lists and restores cloud backups).
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"
#include "DownLoadTask.h"
#include "ProgressCtrl.h"
#include "VelListCtrl.h"

#include <atomic>
#include <functional>
#include <thread>

class CDBBackDlg : public CDialog {
public:
    enum { IDD = 157, IDC_LOCALBACKUP = 1017, IDC_LOCALRESTORE = 1018, IDC_CLOUDBACKUP = 1019, IDC_CLOUDRESTORE = 1020 };

    explicit CDBBackDlg(CWnd* pParent = nullptr);
    BOOL Create(CWnd* pParent);

    // The cloud account of the main window; asks for the cloud login when
    // there is none. FALSE (with the tip) when there is still none.
    static BOOL CheckCloudAccount(CWnd* pTipOwner);

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnLocalBackup();
    void OnLocalRestore();
    void OnCloudBackup();
    void OnCloudRestore();

    CVelBtn m_btn[4];
    CFont m_font;
};

class CDBBackUpDlg : public CDialog {
public:
    enum { IDD = 182, IDC_FOLDER = 1080, IDC_BROWSE = 1023, IDC_START = 1017, IDC_CLOUD = 1018, IDC_LASTLOCAL = 1228,
           IDC_LASTCLOUD = 1229 };

    explicit CDBBackUpDlg(CWnd* pParent = nullptr);

    void DoLocalBackup();
    CString SizeText() const { return m_strSize; }
    CString LastLocalText() const;
    CString LastCloudText() const;
    // The cloud backup dialog the button opens (made by the cloud part).
    static std::function<void(CWnd*)>& CloudBackupDialog();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;

private:
    LRESULT OnDrawCaption(WPARAM wParam, LPARAM lParam);
    void OnBrowse();
    void OnCloud();
    void RefreshCloudLabel();

    CVelEdit m_edFolder;
    CVelBtn m_btnBrowse, m_btnStart, m_btnCloud;
    CVelStatic m_stLastLocal, m_stLastCloud;
    unsigned long m_nSizeKB = 0;
    CString m_strSize;
    CFont m_font;
};

// Asks for the administrator's password before an operator who is not the
// administrator replaces the database (and with it the operators and their
// rights) by a copy.
class CAdminPasswordDlg : public CDialog {
public:
    enum { IDD = 184, IDC_PASSWORD = 1063, IDC_NOTE = 1064 };
    explicit CAdminPasswordDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}
    CString Password() const { return m_strPassword; }
    // TRUE when the current operator is the administrator, or typed the
    // administrator's password; a wrong one says so.
    static BOOL Confirm(CWnd* pParent);

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CString m_strPassword;
};

class CDBRestoreDlg : public CDialog {
public:
    enum { IDD = 183, IDC_FILE = 1062, IDC_BROWSE = 1027, IDC_START = 1028, IDC_CLOUD = 1017, IDC_CLOUDLIST = 4094,
           IDC_CLOUDTEXT = 1229, IDC_DLLABEL = 1230, IDC_DLBAR = 1231, MSG_LIST_CLICK = 4078,
           MSG_DOWNLOADED = 9005, TIMER_DOWNLOAD = 1 };

    explicit CDBRestoreDlg(CWnd* pParent = nullptr);
    ~CDBRestoreDlg() override;

    // Puts the file in place of the database and restarts the program; TRUE
    // when it is the database now. afterSwap, when given, puts what belongs
    // with the database in place once it is; when it fails, the database that
    // was running is put back.
    BOOL RestoreFromFile(CString strPath, const std::function<bool()>& afterSwap = {});
    void OnLocalRestore();

    // The cloud part: the shop's archives listed, one chosen with its
    // protection password, downloaded and restored from.
    void OnCloudRestore();
    // The number of archives listed, or -1 when the server's list is unreadable.
    int GetBackFileList();
    void RestoreFromZip(CString strZip);
    // The archive's templates (when chosen), pictures and settings, all or
    // none; the settings less this machine's own keys.
    bool PutBackArchiveFiles(const CString& strStaging, bool bTemplates);
    CVelListCtrl& CloudList() { return m_list; }
    BOOL IsDownloading() const { return m_bRunning; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    LRESULT OnDrawCaption(WPARAM wParam, LPARAM lParam);
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnDownloaded(WPARAM wParam, LPARAM lParam);
    LRESULT OnCloseQuery(WPARAM wParam, LPARAM lParam);
    void OnBrowse();
    void StopWorker();

    CVelEdit m_edFile;
    CVelBtn m_btnBrowse, m_btnStart, m_btnCloud;
    CVelStatic m_stCloudText, m_stDlLabel;
    CProgressCtrl m_progress;
    CVelListCtrl m_list;
    CString m_strStartFolder;
    CFont m_font;

    CString m_strArchiveId, m_strArchivePassword;
    BOOL m_bRunning = FALSE;
    BOOL m_bListShown = FALSE;
    CDownLoadTask m_task;
    std::thread m_worker;
    // 0 while the download runs, 1 done (m_strDownloaded), 2 failed.
    std::atomic<int> m_nDownload{0};
    CString m_strDownloaded;
};

// Asks for an archive's protection password; five wrong entries end it.
class CDBRestorePwdDlg : public CDialog {
public:
    enum { IDD = 186, IDC_PASSWORD = 1092, IDC_OK = 1017, IDC_LABEL = 1093 };

    CDBRestorePwdDlg(CString strExpected, CWnd* pParent = nullptr);

    void OnOK() override;
    int m_bResult = 0;
    int m_nWrong = 0;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnCancel() override {}
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    LRESULT OnCloseQuery(WPARAM wParam, LPARAM lParam);

    CString m_strExpected;
    CVelEdit m_edPassword;
    CVelStatic m_stLabel;
    CVelBtn m_btnOK;
};
