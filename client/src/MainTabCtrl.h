// The strip of opened functions across the top of the main window's content:
// the pinned home tab, the tabs in opening order, an overflow menu for the
// oldest ones when they no longer fit, and the close button of the current
// tab. The strip shows and hides the pages; the main window makes and
// releases them (messages 7104 to 7107).
#pragma once

#include "AfxWin.h"
#include "MainTabItem.h"
#include "PluginItem.h"

using MAINTABITEM = tagMainTabItem;

#include <vector>

class CVelImage;

enum {
    WM_TAB_PAGESHOWN = WM_PLUGINPAGE_SHOWN, // to the parent: the item now showing; to a page: it was shown
    WM_TAB_PAGECLOSE = 7105, // to the parent: may this item close (non-zero: yes)
    WM_TAB_PAGEFOCUS = 7106, // to the parent: give the item's page the focus
    WM_TAB_PAGEHIDDEN = WM_PLUGINPAGE_HIDDEN, // to a page: it was hidden
    WM_TAB_CLOSEFUNC = 4057, // to the strip: close the tab of a function code
    ID_TAB_OVERFLOW_FIRST = 2000,
    ID_TAB_OVERFLOW_LAST = 3000,
};

class CMainTabCtrl : public CWnd {
public:
    explicit CMainTabCtrl(CWnd* pMainWnd = nullptr);
    ~CMainTabCtrl() override;

    static CString& HomeCode();

    BOOL Create(CWnd* pParent, const RECT& rc, UINT nID);

    int AddTab(CString strCaption, CString strText, CString strCode, CWnd* pPage, CString strIcon, int nPlugin);
    void ActivateTab(CString strCaption);
    // The tab of that function (the home page for the home code): tabs may
    // share a caption, a function code names one.
    void ActivateCode(const CString& strCode);
    void SelectTabByIndex(int nIndex);
    CWnd* GetTabPage(CString strCode) const;
    // The text the tab of a function shows (its caption stays its key).
    void SetTabText(const CString& strCode, const CString& strText);
    LRESULT OnCloseFuncTab(WPARAM wParam, LPARAM lParam);
    // Drops the tabs of plug-in pages (their plug-ins are about to go).
    void RemovePluginTabs();

    // What the main window and tests read.
    MAINTABITEM* GetCurTab() const { return m_pCurTab; }
    MAINTABITEM* GetHomeItem() const { return m_pHome; }
    // The current tab, else the home tab (the page the keyboard goes to).
    MAINTABITEM* GetShownItem() const { return m_pCurTab ? m_pCurTab : m_pHome; }
    const std::vector<MAINTABITEM*>& Tabs() const { return m_tabs; }
    int VisibleCount() const { return Fit(); }
    bool IsTabVisible(int nIndex) const; // 0-based list position
    CRect ArrowRect() const { return m_rcArrow; }
    CRect HomeRect() const { return m_rcHome; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    void Draw(CDC* pDC);
    void ShowHome();
    void MakeCurrent(MAINTABITEM* pItem, bool bHideHome, bool bNotifyPage);
    void ActivateItem(MAINTABITEM* pItem);
    void HideCurrent();
    void CloseTab(MAINTABITEM* pItem, bool bDoubleClick);
    void ChooseOverflow(int k);
    MAINTABITEM* HitTab(CPoint pt) const;
    void Layout();
    // How many of the newest tabs the strip's width shows.
    int Fit() const;
    void FreeItem(MAINTABITEM* pItem);
    int IndexOf(const MAINTABITEM* pItem) const;
    LRESULT ToParent(UINT msg, MAINTABITEM* pItem);

    CWnd* m_pMainWnd;
    std::vector<MAINTABITEM*> m_tabs;
    MAINTABITEM* m_pHome = nullptr;
    MAINTABITEM* m_pCurTab = nullptr;
    MAINTABITEM* m_pHotTab = nullptr;
    int m_bPressed = 0;
    CRect m_rcArrow;
    int m_bArrowHot = 0;
    CRect m_rcHome;
    int m_bHomeHot = 0;
    int m_bTracking = 0;
    CFont m_fontBold;
    CFont m_fontNormal;
    CVelImage* m_img[10] = {};
};
