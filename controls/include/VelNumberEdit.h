// Edit for amounts, prices and quantities: accepts only what can still form
// a number of the configured integer and decimal digits, can work as a
// one-operator calculator, formats its value when the focus leaves, and tells
// its parent then (0x229B, to the grandparent too when the parent answers 0).
#pragma once

#include "AfxWin.h"
#include "Edit.h"
#include "VelImage.h"

class CVelNumberEdit : public CEdit {
public:
    enum { MSG_FOCUS_LEFT = 0x229B, TIMER_SELECT = 100, TIMER_HOVER = 10000 };

    CVelNumberEdit();

    void SetDecimalDigits(unsigned n) { m_nDecimal = static_cast<int>(n); }
    unsigned GetDecimalDigits() const { return static_cast<unsigned>(m_nDecimal); }
    void SetIntegerDigits(unsigned n) { m_nInteger = static_cast<int>(n); }
    unsigned GetIntegerDigits() const { return static_cast<unsigned>(m_nInteger); }
    void SetPositiveNumber(int bPositive) { m_bPositive = bPositive; }
    void SetEnableCale(int bCalc) { m_bCalc = bCalc; }
    void SetListEdit(int bList) { m_bListEdit = bList; }
    void SetBorderEnable(int bPicture) { m_bPictureFrame = bPicture; }
    void SetEdgeEnable(int bEdge) { m_bEdge = bEdge; }
    void SetBkImage(CString normal, CString hover);
    void SetTextColor(COLORREF text, COLORREF back);
    void SetTextFont(CFont* pFont);
    void SetFlagTxt(CString flag) { m_strFlag = flag; }
    CString GetFlagTxt() const { return m_strFlag; }
    CString GetWindowStr() const;
    double GetDouble();
    long GetLong() const;
    void SetWindowTextW(CString text);
    static HBITMAP GetBackBitmapW(HWND hWnd);

    // Whether a character typed now, at the present selection, would be taken.
    bool Accepts(wchar_t c);
    // The value the field shows after Enter: the expression worked out and
    // formatted to the decimal places.
    void Evaluate();
    COLORREF GetBorderColor() const;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PreSubclassWindow() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    void OnSetFocusReflect();
    int FindOperator(const CString& text) const;
    void RepaintNow();

    CString m_strFlag;
    CString m_strWork{L"0"};
    CString m_strPrev;
    int m_nDecimal = 2;
    int m_nInteger = 8;
    int m_bPositive = 0;
    COLORREF m_crText;
    COLORREF m_crBack = RGB(255, 255, 255);
    COLORREF m_crDisabledBack = RGB(255, 255, 255);
    COLORREF m_crBorder = RGB(149, 149, 149);
    COLORREF m_crBorderHover = RGB(87, 199, 255);
    COLORREF m_crBorderDisabled = RGB(149, 149, 149);
    int m_bHover = 0;
    CFont m_font;
    int m_bCalc = 0;
    int m_bPictureFrame = 1;
    int m_bEdge = 1;
    int m_bListEdit = 0;
    CVelImage* m_pFrame = nullptr;
    CVelImage* m_pFrameHover = nullptr;
};
