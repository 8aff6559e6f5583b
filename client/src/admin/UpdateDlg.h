// The program's own view of updates: the installed version, a pending update
// the updater left in VelUpdate.ini ("立即升级"), or a look at the version
// list of the web site ("检查升级").
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelStatic.h"

class CVelImage;

class CUpdateDlg : public CDialog {
public:
    enum { IDD = 158, IDC_UPDATENOW = 1017, IDC_CHECK = 1018, IDC_CLOSE = 1001, IDC_ADDRLABEL = 1085, IDC_LINK = 1086 };

    explicit CUpdateDlg(CWnd* pParent = nullptr);
    ~CUpdateDlg() override;

    int LoadPendingUpdate();
    void CheckWebVersion();
    CString VersionText() const;

    // The newest version of the product in a "STD=1.2.3;..." list when it is
    // newer than the installed one (versions compared number by number); empty otherwise.
    static CString NewerVersion(const CString& strList, const CString& strProduct, const CString& strInstalled);
    // Whether the list has a line for the product at all.
    static bool ListsProduct(const CString& strList, const CString& strProduct);
    // The web site the version list and the installers are read from.
    static CString& WebSite();

    int m_bPending = 0;
    CString m_strInstalled;
    CString m_strUpdateFile;
    CString m_strNewVersion;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;

private:
    void OnUpdateNow();
    void OnClose() override;

    CVelBtn m_btnNow, m_btnCheck, m_btnClose;
    CVelStatic m_stLabel, m_stLink;
    CVelImage* m_pBack = nullptr;
    CVelImage* m_pTop = nullptr;
    CVelImage* m_pLogo = nullptr;
};
