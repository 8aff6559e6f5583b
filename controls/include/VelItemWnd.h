// The touch cashier's paged grid of large buttons (text buttons or picture
// cards) and its on-screen key pad, which types into the focused edit.
#pragma once

#include "AfxWin.h"
#include "ToolTipCtrl.h"

#include <memory>
#include <vector>

class CVelImage;
namespace vel::skin {
class BackgroundCopy;
}

struct tagITEMWND {
    CString strName;
    CString strLeftCaption;
    CString strRightCaption = L"0.00";
    CString strValue1 = L"0.00";
    CString strValue2 = L"0.00";
    CString strValue3 = L"0.00";
    CString strTip;
    // Below 0: greyed and not pressable; below 1: marked disabled on cards.
    // The key pad keeps the key's kind here.
    int nState = 1;
    bool bSelected = false;
    // The key pad keeps the key's virtual-key code in the first, as decimal text.
    CString strExtra1;
    CString strExtra2;
    CString strPicture;
    CRect rcItem{0, 0, 0, 0};
};

class CVelItemWnd : public CWnd {
public:
    // To the parent when a button is pressed: wParam the record, lParam the grid's id.
    static constexpr UINT kPressMessage = 0x0FFA;

    CVelItemWnd();
    ~CVelItemWnd() override;

    BOOL Create(CWnd* pParent, UINT nID);
    int AddItem(const tagITEMWND& item);
    void SetAllItems(const std::vector<tagITEMWND>& items);
    std::vector<tagITEMWND*> GetAllItems() const { return m_items; }
    void ClearAllItems();

    void SetShowMode(int nMode);
    void SetItemSize(CSize size);
    void SetItemImage(LPCTSTR pszNormal, LPCTSTR pszHover, LPCTSTR pszSelected);
    void SetMultiSel(int bMulti);
    void ShowPNBtn(int bShow);
    void SetTextColor(COLORREF cr) { m_crText = cr; }

    void SetFirst();
    void SetPItem();
    void SetNItem();
    void SetLast();
    int GetFirstIndex() const { return m_nFirst; }
    // The tip of the hovered button, while one is shown.
    CToolTipCtrl* GetToolTip() const { return m_tip.get(); }
    // Buttons on one page (columns x rows); 0 when not even one fits.
    int GetPageSize() const { return m_nCols * m_nRows; }

    int m_nItemWidth = 60;
    int m_nItemHeight = 24;
    int m_nShowMode = 1;
    bool m_bShowPN = false;
    bool m_bMultiSel = false;
    COLORREF m_crText = RGB(52, 56, 65);

protected:
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    void CountCells();
    void Layout();
    void PaintButtons(CDC& dc, const CRect& rc);
    void PaintCards(CDC& dc, const CRect& rc);
    tagITEMWND* HitItem(CPoint pt) const;
    CRect LeftStrip() const;
    CRect RightStrip() const;
    void Refresh();
    void ShowTip();

    std::vector<tagITEMWND*> m_items;
    int m_nFirst = 0;
    int m_nCols = 0;
    int m_nRows = 0;
    tagITEMWND* m_pHover = nullptr;
    tagITEMWND* m_pPressed = nullptr;
    CPoint m_ptMouse{-1, -1};
    bool m_bDown = false;
    bool m_bTracking = false;
    bool m_bTipPending = false; // the hovered button changed: its tip comes with timer 1
    std::unique_ptr<vel::skin::BackgroundCopy> m_back;
    std::unique_ptr<CToolTipCtrl> m_tip;
    CFont m_fontText;
    CFont m_fontCard;
    CVelImage* m_pNormal = nullptr;
    CVelImage* m_pHoverImg = nullptr;
    CVelImage* m_pSelected = nullptr;
    CVelImage* m_pCheck = nullptr;
    CVelImage* m_pDisable = nullptr;
    CVelImage* m_pArrow[6] = {};
};

class CVelVKeyWordCtrl : public CWnd {
public:
    CVelVKeyWordCtrl();
    ~CVelVKeyWordCtrl() override;

    BOOL Create(CWnd* pParent, UINT nID);
    void SetShowBackAndClear(int bShow);
    const std::vector<tagITEMWND>& GetKeys() const { return m_keys; }
    CRect GetBackRect() const { return m_rcBack; }
    CRect GetClearRect() const { return m_rcClear; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

private:
    void Layout();
    int HitKey(CPoint pt) const;
    static HWND FocusedEdit();

    std::vector<tagITEMWND> m_keys;
    int m_nHover = -1;
    int m_nPressed = -1;
    bool m_bDown = false;
    CPoint m_ptMouse{-1, -1};
    CRect m_rcBack{0, 0, 0, 0};
    CRect m_rcClear{0, 0, 0, 0};
    int m_nCols = 4;
    bool m_bShowBackAndClear = true;
    COLORREF m_crText = RGB(0, 0, 255);
    CFont m_font;
    CVelImage* m_pBack = nullptr;
    CVelImage* m_pNormal = nullptr;
    CVelImage* m_pOn = nullptr;
    CVelImage* m_pPress = nullptr;
};
