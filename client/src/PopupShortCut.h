// The pop-up beside a short-cut bar item: the user's short-cuts (a click opens
// the function), the support telephone, or the on-site service offer.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"

#include <vector>

class CPopupShortCut : public CDialog {
public:
    enum { IDD = 132, TIMER_HIDE = 0, TIMER_HIDENOW = 1, HIDE_DELAY = 500, WIDTH = 165 };

    struct Item {
        CString strName;
        CString strCode;
        CString strThird;
        CString strPicture;
        CRect rcItem;
    };

    CPopupShortCut();
    ~CPopupShortCut() override;

    BOOL CreatePopup(CWnd* pMainWnd);
    void AddShortCut(CString strName, CString strCode, CString strThird, CString strPicture);
    void ShowAt(int nHeight, int x, int y);
    void StartHideTimer();
    // The cell rectangles of the short-cuts for a client width (kind 0).
    static std::vector<CRect> LayoutCells(size_t nCount, int nClientWidth);

    int m_nKind = 0;
    const std::vector<Item>& ShortCuts() const { return m_shortCuts; }
    const std::vector<Item>& ChatItems() const { return m_chats; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    Item* HitItem(CPoint pt);

    CWnd* m_pMainWnd = nullptr;
    std::vector<Item> m_shortCuts;
    std::vector<Item> m_chats;
    Item* m_pHover = nullptr;
    int m_bTracking = 0;
    CFont m_fontBold;
};
