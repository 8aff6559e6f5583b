// A small picture button floating in a top-most tool window over a panel of a
// module page. It follows the published main window: a move makes each
// panel re-place its button (WM_SIZE), a page switch (0x1BC0/0x1BC2) shows
// it only over its own page. A click sends 0x2345 with the caption.
#pragma once

#include "AfxWin.h"

class CVelImage;

class CVelPopupBtn : public CWnd {
public:
    enum { MSG_CLICK = 0x2345, MSG_PANEL_MOVE = 0x2344, MSG_PAGE = 0x1BC0, MSG_PAGE2 = 0x1BC2 };

    CVelPopupBtn();
    ~CVelPopupBtn() override;

    int Create(CString caption, CWnd* pNotify, HWND hMain, int reserved);
    void ShowWindowEx(int bShow);
    CString GetBtnText() const { return m_strCaption; }
    int IsPressed() const { return m_bPressed; }
    int IsHover() const { return m_bHover; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseHover(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    LRESULT OnPanelMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnPopupBtnSetItem(WPARAM wParam, LPARAM lParam);

    int m_bHover = 0;
    int m_bPressed = 0;
    int m_bVisible = 1;
    CVelImage* m_pImage[3];
    CFont m_font;
    CString m_strCaption;
    HWND m_hNotify = nullptr;
};
