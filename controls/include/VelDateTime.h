// Date (and time) picker with a skinned frame and drop arrow, an optional
// jump to the next field after a change that keeps the day, and a notice to
// the parent at every change (0x0FFB, lParam the NMDATETIMECHANGE).
#pragma once

#include "AfxWin.h"
#include "DateTimeCtrl.h"
#include "VelImage.h"

class CVelDateTime : public CDateTimeCtrl {
public:
    enum { MSG_CHANGED = 0x0FFB, MSG_RECREATE = WM_USER + 102 };

    CVelDateTime();

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    BOOL SetTime(const COleDateTime& time);
    BOOL SetTime(const CTime* pTime);
    BOOL SetTime(SYSTEMTIME* pTime);
    void SetAutoJump(int bJump) { m_bAutoJump = bJump; }
    void SetFlagTxt(CString flag) { m_strFlag = flag; }
    CString GetFlagTxt() const { return m_strFlag; }

    const SYSTEMTIME& GetLastTime() const { return m_lastTime; }
    CRect GetArrowRect() const { return m_rcArrow; }
    int IsHovered() const { return m_bHover; }
    int IsOverArrow() const { return m_bOverArrow; }
    int IsPressed() const { return m_bPressed; }

    void PreSubclassWindow() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseHover(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

private:
    void OnChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void PaintSkin(CDC* dc);
    LRESULT Recreate();

    CString m_strFlag;
    int m_bAutoJump = 0;
    SYSTEMTIME m_lastTime{};
    int m_bHover = 0;
    int m_bPressed = 0;
    int m_bOverArrow = 0;
    CRect m_rcArrow{0, 0, 0, 0};
    CVelImage* m_pFrame = nullptr;
    CVelImage* m_pFrameHover = nullptr;
    CVelImage* m_pArrow = nullptr;
    CVelImage* m_pArrowHover = nullptr;
    CVelImage* m_pArrowPressed = nullptr;
    CVelImage* m_pArrowDisabled = nullptr;
    CFont m_font;
};
