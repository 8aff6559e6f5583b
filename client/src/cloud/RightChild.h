// The app market page ("应用超市", function FYYCS01): the catalogue kept in
// S_VelApp as group tabs, a list of app cards and a panel of recommended
// apps, with a search within the selected group. At opening it stores the
// catalogue the online report left in AppInfo.txt, then fetches the missing
// logos on a thread of its own, which the page's closing stops and waits for.
#pragma once

#include "Dialog.h"
#include "DownLoadTask.h"
#include "VelAppListCtrl.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelRelFuncItemWnd.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class CVelImage;
class CVelMainDlg;

class CRightChild : public CDialog {
public:
    enum {
        IDD = 130,
        IDC_SEARCHBTN = 1017,
        IDC_APPLIST = 1018,
        IDC_SEARCHEDIT = 1020,
        IDC_RELFUNC = 19030,
    };
    enum {
        MSG_DOWNLOADAPP = 4054,
        MSG_SHOWDETAIL = 4056,
        MSG_INSTALLAPP = 4058,
        MSG_RELOADAPPS = 4059,
        MSG_OPENDETAIL = 4060,
        MSG_REINSTALLAPP = 4061,
        MSG_RELFUNC = 7528,
        MSG_RELFUNC_APP = 7529,
        // The logo thread is done (wParam: the logos it fetched).
        MSG_LOGOSDONE = 4181,
        // The catalogue fetch asked by 重新加载 is done (wParam: it was written).
        MSG_CATALOGUEDONE = 4182,
    };
    enum { IDC_RELOAD = 1021 };
    enum { TIMER_PROGRESS = 1, TIMER_LOGOS = 4 };
    // Layout of the page, in pixels.
    enum { TAB_WIDTH = 80, TAB_HEIGHT = 21, TAB_MARGIN = 13, RECOMMEND_WIDTH = 205, TITLE_HEIGHT = 48 };
    // The first row of tabs and the step to the next row.
    enum { TAB_TOP = 60, TAB_ROW_STEP = 31 };

    struct AppGroup {
        int nAppType = 1;
        CString strName;
        CString strCode;
        CRect rcTab{0, 0, 0, 0};
    };

    explicit CRightChild(CWnd* pParent = nullptr);
    ~CRightChild() override;
    BOOL Create(CWnd* pParent);

    // Stores AppInfo.txt of the program folder into S_VelApp: 1 when a
    // catalogue was stored.
    int OnGetAppInfo();
    void LoadAppGroups();
    // Which group a filling of the card list keeps to.
    enum GroupScope { SCOPE_SELECTED, SCOPE_GIVEN, SCOPE_ALL };
    // Fills the card list: the apps of the type (-1 or 0 any, 911 the
    // installed ones) whose name or code holds the fragment, within the
    // selected group, the given group code or all groups.
    void FillAppList(int nAppType, const CString& strName, GroupScope nScope = SCOPE_SELECTED,
                     const CString& strGroupCode = CString());
    // The selected tab's apps whose name or code holds the fragment.
    void ListSelectedGroup(const CString& strName);
    void LoadRecommendApps();
    void OnBnClickedSearch();

    // App market: download and installation, the app detail view and its browser host.
    virtual LRESULT OnDownloadApp(WPARAM wParam, LPARAM lParam);
    // App market: download and installation, the app detail view and its browser host.
    virtual LRESULT OnReinstallApp(WPARAM wParam, LPARAM lParam);
    // App market: download and installation, the app detail view and its browser host.
    virtual LRESULT OnInstallApp(WPARAM wParam, LPARAM lParam);
    // App market: download and installation, the app detail view and its browser host.
    virtual LRESULT OnShowAppDetail(WPARAM wParam, LPARAM lParam);

    LRESULT OnReloadApps(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenAppDetail(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenRelFunc(WPARAM wParam, LPARAM lParam);

    // For the tests and the windows that build on the page.
    const std::vector<std::unique_ptr<AppGroup>>& Groups() const { return m_groups; }
    AppGroup* SelectedGroup() const { return m_pSelected; }
    AppGroup* HoveredGroup() const { return m_pHover; }
    CVelAppListCtrl& AppList() { return m_listApps; }
    CVelRelFuncItemWnd& RecommendPanel() { return m_wndRecommend; }
    CVelEdit& SearchEdit() { return m_editSearch; }
    CString Caption() const;
    bool LogoThreadRunning() const { return m_bLogoRunning.load(); }
    bool CatalogueFetchRunning() const { return m_bCatalogueRunning.load(); }
    // 重新加载: fetches the whole catalogue again when the page has none.
    void OnReload();
    // The job record the page's downloads report to.
    CDownLoadTask& DownloadTask() { return m_downTask; }
    // The stop event: signalled when the page's window goes.
    bool Stopping() const;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnDestroy() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

    CVelMainDlg* Host() const;

    CVelAppListCtrl m_listApps;
    CVelEdit m_editSearch;
    CVelBtn m_btnSearch;
    CVelBtn m_btnReload;
    CVelRelFuncItemWnd m_wndRecommend{1};
    CDownLoadTask m_downTask;

private:
    LRESULT OnLogosDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnCatalogueDone(WPARAM wParam, LPARAM lParam);
    // The list's text while empty, and 重新加载 when the catalogue is empty.
    void ShowEmptyState();
    void PlaceReload();
    void StartLogoThread();
    void StopLogoThread();
    void FreeGroups();
    AppGroup* GroupAt(CPoint point) const;
    CRect TabArea() const;
    // Places every group's tab for the page's width; how far the rows past
    // the first push the list and the panel down.
    void LayoutTabs(int nWidth);
    int TabRowsBelow() const;
    void DrawPage(CDC* pDC, const CRect& rc);
    void DrawTabs(CDC* pDC, const CRect& rc);

    std::vector<std::unique_ptr<AppGroup>> m_groups;
    AppGroup* m_pSelected = nullptr;
    AppGroup* m_pHover = nullptr;
    bool m_bTracking = false;
    HANDLE m_hStopEvent = nullptr;
    // What the list shows now, to show it again with the logos fetched.
    int m_nListType = -1;
    CString m_strListName;
    GroupScope m_nListScope = SCOPE_SELECTED;
    CString m_strListGroup;

    std::thread m_logoThread;
    std::atomic<bool> m_bLogoRunning{false};
    CDownLoadTask m_logoTask;
    std::thread m_catalogueThread;
    std::atomic<bool> m_bCatalogueRunning{false};

    CVelImage* m_pTitle = nullptr;
    CVelImage* m_pSep = nullptr;
    CVelImage* m_pTabHover = nullptr;
    CVelImage* m_pTabPress = nullptr;
    CVelImage* m_pTopBack = nullptr;
    CFont m_fontBold;
};
