// The one-line strip of the maker's broadcast messages on the main window:
// one title at a time, a scroll to the next every 30 seconds, and a click
// acting on the shown message. The messages come from BroadCast.txt in the
// program folder (one JSON object with a "contents" array).
#pragma once

#include "AfxWin.h"

#include <vector>

struct BROADCASTITEM {
    CString strReserved1;
    CRect rcItem{0, 0, 0, 0};
    CString strTitle;
    CString strContent;
    CString strUrl;
    CString strPhone;
    CString strQQ;
    CString strReserved2;
    CString strMessageType;
    int nGotoUrl = 4;
};

class CVelBroadCastWnd : public CWnd {
public:
    // To the parent on a click: wParam the action code, lParam the url or title text.
    static constexpr UINT kClickMessage = 0x13A6;

    CVelBroadCastWnd();
    ~CVelBroadCastWnd() override;

    BOOL Create(CWnd* pParent, UINT nID);
    // Loads the file anew; shows the strip with messages, else hides it.
    void Refresh();
    // 1 when there are messages to show (the strip shows and the timer restarts).
    int StartBC();
    void DeleteAllItem();
    BROADCASTITEM* GetItem(int index);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetCurrentIndex() const { return m_nCurrent; }
    bool IsScrolling() const { return m_bScrolling; }
    // 0 horizontal (the default), non-zero vertical.
    void SetDirection(int nDirection) { m_nDirection = nDirection; }

protected:
    int GetData();
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    void OnDestroy() override;

private:
    void ShowOrHide(bool bShow);
    std::vector<BROADCASTITEM*> m_items;
    int m_nCurrent = 0;
    int m_nOffset = 0;
    bool m_bScrolling = false;
    bool m_bHover = false;
    int m_nDirection = 0;
    CRect m_rcClient{0, 0, 0, 0};
    CFont m_font;
};
