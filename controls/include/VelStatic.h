// The label of every dialog: text painted over what the parent shows beneath
// it, clicks reported as commands, its full text as a tip, link looks, and a
// group-box mode.
#pragma once

#include <memory>

#include "AfxWin.h"
#include "Static.h"
#include "ToolTipCtrl.h"

// Holds the look of a label as separate settings (colours, alignment, background mode, three
// fonts) that painting reads later. The setters written inline here only store their value and do
// not invalidate the window, so a change shows with the next paint. Plain labels and group boxes
// have separate drawing methods.
class CVelStatic : public CStatic {
public:
    // Timer ids belong to one window, so labels do not disturb each other; a derived class that
    // sets timer 1 on the same window would replace this one.
    enum { TIMER_HOVER = 1 };

    CVelStatic();
    ~CVelStatic() override;

    void SetWindowTextW(const wchar_t* text);
    void StaticUpdata();
    void SetTextColor(COLORREF cr) { m_crText = cr; }
    void SetHyLink(CString target, COLORREF cr);
    void SetHyTextColor(COLORREF cr) { m_crHover = cr; }
    void SetHyLinkToolTip(CString tip);
    int SetHyLinkCursor(HCURSOR hCursor);
    int SetHyLinkCursor(UINT nCursorId);
    void SetTextFont(CFont* pFont);
    void SetTextFont(CFont& font) { SetTextFont(&font); }
    int SetFontSize(int nHeight, int nWidth, int bBold, int bUnderline);
    int SetFontName(CString face);
    // Takes a GDI background mode. With OPAQUE, text output fills the cells behind the letters and
    // so covers the parent's picture there.
    void SetTextMode(int mode) { m_nBkMode = mode; }
    // Independent of SetAlignCenter: neither clears the other, so going from right to centred
    // leaves both set unless this is also called with 0.
    void SetAlignRight(int b) { m_bAlignRight = b; }
    void SetAlignCenter(int b) { m_bAlignCenter = b; }
    void EnableMulLine(int b) { m_bMultiLine = b; }
    void SetGroupBoxStyle(COLORREF text, COLORREF frame, int round);
    void ShowWindowPos(int x, int y);
    HBITMAP GetBackBitmap();
    void DrawNormalStatic(CDC* pDC, CRect rc);
    void DrawGroupBoxStatic(CDC* pDC);

    // What the next paint uses.
    COLORREF GetTextColor() const { return m_crText; }
    int IsHovering() const { return m_bHover; }
    UINT GetDrawFormat() const;
    CString GetTipText() const { return m_strTip; }
    HCURSOR GetLinkCursor() const { return m_hCursor; }
    CFont* GetNormalFont() { return &m_fontNormal; }

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnStnClicked();

private:
    void DropTip();

    CString m_strLink;
    int m_bHover = 0;
    // Has no default here, unlike the frame and hover colours, so the constructor has to set it.
    COLORREF m_crText;
    COLORREF m_crFrame = RGB(0, 255, 25);
    COLORREF m_crHover = RGB(0, 0, 255);
    int m_nBkMode = TRANSPARENT;
    int m_nPaintMode = 0;
    int m_bRound = 1;
    int m_bAlignRight = 0;
    int m_bAlignCenter = 0;
    int m_bLink = 0;
    int m_bMultiLine = 0;
    bool m_bClickGuard = false;
    CFont m_fontLink;
    CFont m_fontNormal;
    CFont m_fontHover;
    HCURSOR m_hCursor = nullptr;
    CString m_strTip;
    CString m_strLinkTip;
    // Null until a tip is made. As the last member it is destroyed first, before the fonts and
    // strings above.
    std::unique_ptr<CToolTipCtrl> m_pTip;
};
