// A vertical strip of tabs whose captions run top to bottom, one character
// under the other. A release over the bar sends 0x13A5 to the parent with the
// hovered tab's record (0 when none is hovered).
#pragma once

#include "AfxWin.h"

#include <memory>
#include <vector>

class CVelImage;

struct tagTabBarItem {
    int nID = 0;
    CString strCaption;
    CVelImage* pNormal = nullptr;
    CVelImage* pHover = nullptr;
    CVelImage* pSelected = nullptr;
    CRect rcItem{0, 0, 0, 0};
};

class CVelTabBar : public CWnd {
public:
    enum { MSG_CLICK = 0x13A5 };

    CVelTabBar();
    ~CVelTabBar() override;

    int Create(const RECT& rect, CWnd* pParent, UINT nID);
    void AddItem(int nID, CString caption);

    int GetItemCount() const { return m_nCount; }
    tagTabBarItem* GetItem(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    tagTabBarItem* GetSelected() const { return m_pSelected; }
    tagTabBarItem* GetHovered() const { return m_pHover; }
    int GetSpareHeight() const { return m_nSpare; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnMouseHover(UINT nFlags, CPoint point) override;

private:
    void DoPaint(CDC* pDC, CRect rc);
    void DoDrawText(CDC* pDC, const tagTabBarItem& item);

    std::vector<std::unique_ptr<tagTabBarItem>> m_items;
    int m_nCount = 0;
    int m_bTracking = 0;
    tagTabBarItem* m_pHover = nullptr;
    tagTabBarItem* m_pSelected = nullptr;
    CVelImage* m_pBack = nullptr;
    CFont m_font;
    int m_nSpare = 0;
};
