// The backup and restore page of the settings and its two dialogs: the local
// backup (which leads to the cloud backup) and the restore from a local file
// (whose dialog also lists and restores cloud backups).
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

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

class CDBRestoreDlg : public CDialog {
public:
    enum { IDD = 183, IDC_FILE = 1062, IDC_BROWSE = 1027, IDC_START = 1028 };

    explicit CDBRestoreDlg(CWnd* pParent = nullptr);

    // Puts the file in place of the database and restarts the program; TRUE
    // when it is the database now.
    BOOL RestoreFromFile(CString strPath);
    void OnLocalRestore();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;

private:
    LRESULT OnDrawCaption(WPARAM wParam, LPARAM lParam);
    void OnBrowse();

    CVelEdit m_edFile;
    CVelBtn m_btnBrowse, m_btnStart;
    CString m_strStartFolder;
    CFont m_font;
};
