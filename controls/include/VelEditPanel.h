// A slide-out side panel over a bill dialog: collapsed it is a narrow tab at
// its right edge; a click expands it over the dialog's area and shows the
// embedded window. It relays the embedded window's requests, reports each
// expand and collapse as a usage event, and follows the main window's moves
// and page changes through a thread hook.
#pragma once

#include "AfxWin.h"

class CVelImage;

// What 0x2342 carries: a message to send on, to the target or the parent.
struct tagEditPanelRelay {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hTarget;
};

class CVelEditPanel : public CWnd {
public:
    enum {
        MSG_OPEN_BASE = 0x0BD2,
        MSG_USAGE = 0x0BD4,
        MSG_RELAY = 0x2342,
        MSG_SHOW_EDIT = 0x2343,
        MSG_MAIN_MOVE = 0x2344,
        MSG_PAGE = 0x1BC0,
        MSG_PAGE2 = 0x1BC2,
    };

    CVelEditPanel();
    ~CVelEditPanel() override;

    int Create(CString strTitle, CWnd* pParent, HWND hMain, UINT nID);
    int SetWnd(CWnd* pContent);
    void ShowEditWnd(BOOL bExpand, BOOL bRefresh);
    void ShowWindowEx(BOOL bShow);
    HWND GetParentHwnd() const { return m_hParent; }
    HWND GetMainHwnd() const { return m_hMain; }

    BOOL IsExpanded() const { return m_bExpanded; }
    CRect GetTabRect() const { return m_rcTab; }
    CRect GetCloseRect() const { return m_rcClose; }
    // Whether the thread hook of the panels is in place (tests).
    static bool HookInstalled();

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseHover(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnDestroy() override;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    void Toggle();
    LRESULT OnPageChange(WPARAM wParam);
    void DrawBack(HDC hdc, CVelImage* pic, CRect dest, int col);
    void DrawTabText(CDC* pDC, CRect strip, const CString& text);
    void SetShape(const CRect& rc);
    CRect Band(const CRect& rc, CVelImage* pic) const;

    CString m_strTitle;
    HWND m_hParent = nullptr;
    HWND m_hMain = nullptr;
    HWND m_hContent = nullptr;
    BOOL m_bExpanded = FALSE;
    BOOL m_bHover = FALSE;
    BOOL m_bTracking = FALSE;
    BOOL m_bButtonDown = FALSE;
    CPoint m_ptMouse;
    BOOL m_bShown = TRUE;
    BOOL m_bRegionStale = TRUE;
    BOOL m_bPainted = FALSE;
    CRect m_rcClient, m_rcLaidOut, m_rcTab, m_rcClose;
    int m_nBand = 58;
    CFont m_font;
    CVelImage* m_pPanel[3];
    CVelImage* m_pClose[3];
};
