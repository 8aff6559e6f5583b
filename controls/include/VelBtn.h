// Owner-drawn push button with a skin picture, logo and caption colour for
// each of its five looks; tells its parent when the mouse rests on it
// (message 0x2341, lParam 1) or leaves it (lParam 0).
#pragma once

#include "AfxWin.h"
#include "Button.h"
#include "ToolTipCtrl.h"
#include "BackgroundCopy.h"
#include "VelImage.h"

#include <memory>

// Pictures, logos and caption colours are kept in parallel arrays with one slot per State, so a
// state number selects the matching entry in each. Setup calls fill these arrays, mouse and timer
// handlers follow the pointer, and DrawItem does the painting as an owner-drawn button. The
// setters written inline only store their value and request no repaint, so on a visible button the
// change waits for the next paint.
class CVelBtn : public CButton {
public:
    enum { MSG_HOVER = 0x2341, TIMER_LEAVE = 1 };
    // Disabled is 3 and focused is 4, while SetBackgroundImage and SetTextColor take focused
    // before disabled; their argument positions are therefore not state numbers.
    enum State { STATE_NORMAL = 0, STATE_HOVER, STATE_PRESSED, STATE_DISABLED, STATE_FOCUSED, STATE_COUNT };

    CVelBtn();
    ~CVelBtn() override;

    void SetBackgroundImage(const wchar_t* normal, const wchar_t* hover, const wchar_t* pressed,
                            const wchar_t* focused = L"", const wchar_t* disabled = L"");
    // Leaving out the points passes (0,0) for both, not the positions set earlier.
    void SetLogoImage(const wchar_t* normal, const wchar_t* hover = nullptr, const wchar_t* pressed = nullptr,
                      CPoint logoPos = CPoint(0, 0), CPoint textPos = CPoint(0, 0));
    // An omitted colour arrives as 0, the same value as RGB(0, 0, 0), so the two cannot be told
    // apart.
    void SetTextColor(COLORREF normal, COLORREF hover = 0, COLORREF pressed = 0, COLORREF focused = 0,
                      COLORREF disabled = 0);
    void SetTextFont(CFont* pFont);
    void SetRedBtn(int bRed);
    void SetLeftButtonMode(int bLeft);
    void SetStaticMode();
    void SetBorder9grid(CRect border) { m_rcBorder = border; }
    void SetBackgroundDrawStyle(unsigned style) { m_nDrawStyle = style; }
    void SetAlignLeft() { m_bAlignLeft = 1; }
    void SetButtonTip(CString tip) { m_strTip = tip; }
    // Hides the Win32 function of this name inside the class; members reach that one as
    // ::SetCursor.
    void SetCursor(HICON hCursor) { m_hCursor = hCursor; }
    void SetWindowTextW(const wchar_t* text);

    // The look the next paint uses.
    int GetDrawState() const;
    CString GetButtonTip() const { return m_strTip; }
    // No range check: state must be 0 to 4, and the result is null while that slot has no picture.
    CVelImage* GetBackgroundImage(int state) const { return m_pBack[state]; }
    CVelImage* GetLogoImage(int state) const { return m_pLogo[state]; }
    COLORREF GetTextColor(int state) const { return m_crText[state]; }
    CPoint GetLogoPos() const { return m_ptLogo; }
    CPoint GetTextPos() const { return m_ptText; }
    BOOL HasToolTip() const { return m_pTip != nullptr; }

    // Runs for created and for subclassed dialog buttons alike, whereas PreCreateWindow is skipped
    // when an existing control is subclassed.
    void PreSubclassWindow() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    // Windows sends this once per tracking request, so each new entry of the pointer needs another
    // request.
    void OnMouseLeave() override;
    void OnMouseHover(UINT nFlags, CPoint point) override;

private:
    // The array bound is not enforced by the compiler; callers must supply all five entries.
    void SetPictures(const wchar_t* const paths[STATE_COUNT]);
    void NotifyParent(LPARAM lParam);
    void DropTip();

    int m_bTracking = 0;
    int m_bPressed = 0;
    CVelImage* m_pBack[STATE_COUNT] = {};
    CRect m_rcBorder{10, 10, 10, 10};
    COLORREF m_crText[STATE_COUNT];
    CFont m_font;
    CVelImage* m_pLogo[STATE_COUNT] = {};
    CPoint m_ptLogo{0, 0};
    CPoint m_ptText{0, 0};
    unsigned m_nDrawStyle = 0;
    CString m_strTip;
    std::unique_ptr<CToolTipCtrl> m_pTip;
    HICON m_hCursor = nullptr;
    vel::skin::BackgroundCopy m_back;
    int m_bAlignLeft = 0;
};
