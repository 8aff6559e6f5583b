// The narrow bar at the main window's left edge with its picture items
// (short-cuts, contact us, on-site service); tells the main window with
// message 5029 which item the mouse rests on or that it left the bar.
#pragma once

#include "AfxWin.h"

#include <vector>

struct SHORTCUTITEM {
    int nKind = 0; // 0 short-cuts, 1 contact us, 2 on-site service
    CString strName;
    CString strNormal, strHover, strPressed;
    CRect rcItem;
};

class CShortCutBar : public CWnd {
public:
    CShortCutBar();
    ~CShortCutBar() override;

    BOOL Create(CWnd* pParent, const RECT& rc, UINT nID);
    void AddItem(CString strName, int nKind, CString strNormal, CString strHover, CString strPressed);
    const std::vector<SHORTCUTITEM*>& Items() const { return m_items; }
    SHORTCUTITEM* HoverItem() const { return m_pHover; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseHover(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    SHORTCUTITEM* HitItem(CPoint pt);
    void Notify(SHORTCUTITEM* pItem, LPARAM lParam);

    std::vector<SHORTCUTITEM*> m_items;
    SHORTCUTITEM* m_pHover = nullptr;
    SHORTCUTITEM* m_pPressed = nullptr;
    int m_bTracking = 0;
};
