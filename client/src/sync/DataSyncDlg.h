// The synchronisation settings page (function "mob"): the cloud account, the
// shop name the shop's data is kept under on the mobile service, the
// password extension PCs connect with, the button that starts a run, and
// links to the web version and the maker's pages. On an extension PC the
// shop's settings are read-only.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CVelImage;
class CVelMainDlg;

class CDataSyncDlg : public CDialog {
public:
    enum {
        IDD = 202,
        IDC_ACCOUNT_LABEL = 2060,
        IDC_ACCOUNT = 1011,
        IDC_SHOP_LABEL = 1254,
        IDC_SHOP = 1104,
        IDC_SHOP_SAVE = 1017,
        IDC_PWD_LABEL = 1258,
        IDC_PWD = 1105,
        IDC_PWD_SAVE = 1024,
        IDC_SYNC = 1023,
        IDC_INFO_MOB = 1019,
        IDC_INFO_CLIENT = 1021,
        IDC_INFO_SHOPS = 1022,
        IDC_COPY_DOWNLOAD = 1025,
        IDC_WEB1 = 1020,
        IDC_WEB2 = 1026,
    };

    explicit CDataSyncDlg(CVelMainDlg* pMain);
    ~CDataSyncDlg() override;

    BOOL Create(CWnd* pParent);
    void ShowAccount();
    // Puts the new-data badge on 立即同步 or takes it away, after the flag.
    void ShowNewDataIcon();

    // Set on the user-interface thread only (the main window's sync
    // messages arrive there).
    bool m_bNewData = false;

    // The maker's pages the links open, and the extension PCs' download page.
    static CString InfoPageUrl(int nArea);
    static CString ClientDownloadUrl();
    // The three click areas over the picture, in page coordinates.
    CRect PictureArea(int nArea) const;

    // The stored connection password, as text; an older Base64 value is
    // rewritten encrypted on the way.
    static CString LoadShopPassword();
    static void StoreShopPassword(const CString& strPassword);

    void OnAccount();
    void OnSaveShopName();
    void OnSaveShopPassword();
    void OnSync();
    void OnCopyDownload();
    void OnWeb();
    void OnLink(UINT nID);

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void CopyAccount();
    void Tip(const CString& strText);
    // Whether the operator may change the shop's cloud set-up; tells him when not.
    bool MaySetUpShop();
    void MakeLink(CVelBtn& btn, const wchar_t* text, UINT id);
    int PictureArea(CPoint pt) const;
    CPoint PictureOrigin() const;

    CVelMainDlg* m_pMain;
    bool m_bClient = false;
    bool m_bLoggedIn = false;
    CString m_strUser, m_strPassword;
    CString m_strShopName, m_strShopPwd;
    CVelImage* m_pLine = nullptr;
    CVelImage* m_pPicture = nullptr;
    CFont m_fontBold;

    CVelStatic m_lblAccount, m_lblShop, m_lblPwd;
    CVelEdit m_edShop, m_edPwd;
    CVelBtn m_btnAccount, m_btnShopSave, m_btnPwdSave, m_btnSync;
    CVelBtn m_btnInfoMob, m_btnInfoClient, m_btnInfoShops, m_btnCopy, m_btnWeb1, m_btnWeb2;
};

// Registers the page as the main window's built-in page of "mob".
void InstallDataSyncPage();
