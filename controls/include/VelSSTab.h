// A 24-pixel strip of named tabs over page windows it owns: shows the current
// tab's page, lays the pages out below itself, moves the tabs that do not fit
// into a menu behind an arrow, and carries an expand button whose state the
// parent decides (0x227A, answered with the new state). Shown and hidden pages
// tell their report lists with 0x0BD5 (5 shown, 0 hidden).
#pragma once

#include "AfxWin.h"

#include <memory>
#include <vector>

class CVelImage;
namespace vel::skin {
class HoverTip;
}

struct tagSSTabItem {
    CString strName;
    CString strTip;
    CWnd* pWnd = nullptr;
    CRect rcItem{0, 0, 0, 0};
    int bHidden = 0;
};

class CVelSSTab : public CWnd {
public:
    enum { MSG_EXPAND = 0x227A, MSG_LIST_SHOWN = 0x0BD5, MENU_FIRST = 1500, MENU_LAST = 2500 };

    CVelSSTab();
    ~CVelSSTab() override;

    int Create(const RECT& rect, CWnd* pParent, UINT nID);
    int AddItem(CString name, CString tip, CWnd* pWnd);
    void SetCurrentWnd(CString name);
    void SetCurrentItem(int index);
    CString GetCurrentWndName() const;
    void HideWnd(CString name, int bHidden);
    void SetExpandInfo(int state, CString first, CString second);
    void SetDisableExpand() { m_bExpandEnabled = 0; }
    void ResizeAllWindow();
    int GetShowItemCount() const;
    void DeleteAllItem();

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    const tagSSTabItem& GetItem(int index) const { return *m_items.at(static_cast<size_t>(index)); }
    int GetFitCount() const { return m_nFit; }
    int GetExpandState() const { return m_nExpand; }
    CRect GetArrowRect() const { return m_rcArrow; }
    CRect GetExpandRect() const { return m_rcExpand; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnMouseLeave() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void DoPaint(CDC* pDC, CRect rc);
    void MakeCurrent(tagSSTabItem* item, bool tellLists);
    void TellLists(CWnd* page, WPARAM shown);
    void OnMenuClick(UINT nID);
    void AskExpand();
    CRect TabArea() const;

    std::vector<std::unique_ptr<tagSSTabItem>> m_items;
    tagSSTabItem* m_pHover = nullptr;
    tagSSTabItem* m_pCurrent = nullptr;
    CVelImage* m_pBack;
    CVelImage* m_pTab[3];
    CVelImage* m_pArrow[3];
    CVelImage* m_pGlyphs;
    int m_nExpand = 0;
    CString m_strLabel[2] = {L"扩展", L"收缩"};
    int m_bPressed = 0;
    int m_bTracking = 0;
    int m_nFit = 0;
    int m_bExpandHover = 0;
    int m_bExpandEnabled = 1;
    int m_bArrowHover = 0;
    CRect m_rcArrow{0, 0, 0, 0};
    CRect m_rcExpand{0, 0, 0, 0};
    CFont m_font;
    std::unique_ptr<vel::skin::HoverTip> m_tip;
};
