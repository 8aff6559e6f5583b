// Text edit with its own frame (a picture, or a line whose colour fades to
// the hover colour), a grey prompt while it is empty and not being edited,
// and a limit on typed characters. Wheel turns reach the parent as 0x03F4.
#pragma once

#include "AfxWin.h"
#include "Edit.h"
#include "VelImage.h"

class CVelEdit : public CEdit {
public:
    enum { MSG_WHEEL = 0x03F4, MSG_RECREATE = WM_USER + 102, TIMER_FADE = 10000 };

    CVelEdit();

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    void SetTips(CString tips);
    // The prompt is in the window (it is put there when the edit is emptied,
    // loses the focus empty or gets its prompt, never by painting).
    int IsShowingTips() const { return PromptInWindow(); }
    // The text, or an empty one while the prompt shows.
    CString GetWindowStr() const;
    void SetWindowTextW(const wchar_t* text);
    int GetValueInt() const;
    double GetValue() const;
    void SetTextColor(COLORREF text, COLORREF back);
    void SetBorderStyles(COLORREF normal, COLORREF hover, int bPicture);
    void SetBorderEnable(int bPicture) { m_bPictureFrame = bPicture; }
    void SetEnableEdge(int bEdge) { m_bEdge = bEdge; }
    void SetBkImage(CString normal, CString hover);
    void EnableMultline(int bMulti);
    void SetTextLengLimit(int limit) { m_nLimit = limit; }
    void SetFlagTxt(CString flag) { m_strFlag = flag; }
    CString GetFlagTxt() const { return m_strFlag; }
    static HBITMAP GetBackBitmapW(HWND hWnd);

    // What the next paint uses.
    COLORREF GetBorderColor() const;
    COLORREF GetCurrentTextColor() const { return m_crText; }
    int GetFadeLevel() const { return m_nFade; }
    int IsHovered() const { return m_bHover; }

    void PreSubclassWindow() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    void PaintFrame();
    void ApplyPromptRule();
    int PromptInWindow() const;
    void ChooseTextColour();
    void RepaintNow();
    LRESULT Recreate();
    void StartFade(int level);

    int m_nLimit = 0;
    CFont m_font;
    COLORREF m_crText;
    COLORREF m_crOwnText;
    COLORREF m_crBack = RGB(255, 255, 255);
    COLORREF m_crDisabledBack = RGB(255, 255, 255);
    COLORREF m_crFixedText;
    COLORREF m_crBorder = RGB(149, 149, 149);
    COLORREF m_crBorderHover = RGB(87, 199, 255);
    COLORREF m_crBorderDisabled = RGB(149, 149, 149);
    int m_bHover = 0;
    int m_nFadeTimer = -1;
    int m_nFade = 0;
    CString m_strTips;
    int m_bEditing = 0;
    int m_bWritingPrompt = 0;
    int m_bPictureFrame = 1;
    int m_bEdge = 1;
    int m_bMultiLine = 0;
    CVelImage* m_pFrame = nullptr;
    CVelImage* m_pFrameHover = nullptr;
    CString m_strFlag;
};
