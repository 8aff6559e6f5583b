// The self-fading notice strip of the whole process: shows 25 ms after it is
// asked for at opacity 235, stays for its display time, then fades by 25
// every 25 ms and hides; the pointer over it holds it opaque.
#pragma once

#include "AfxWin.h"

#include <memory>

class CVelImage;
namespace vel::skin {
class TipFade;
}

class CVelToolTips : public CWnd {
public:
    static CVelToolTips* GetInstance();
    static void DestroyInstance();

    CVelToolTips();
    ~CVelToolTips() override;

    int Create(CWnd* pParent, UINT nID);
    int ShowToolTips(CString text, CPoint pt, int kind, int displayMs, CSize size);
    CString GetText() const { return m_strText; }
    int GetAlpha() const;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;

private:
    static constexpr int kPadding = 5;
    // Height of the text wrapped to the tip's width, in the tip's font.
    int TextHeight(const CString& text, int width);

    static CVelToolTips* s_pInstance;
    std::unique_ptr<vel::skin::TipFade> m_fade;
    int m_nKind = 96;
    int m_nLastX = 0;
    int m_nLastY = 0;
    CRect m_rcWnd{0, 0, 0, 0};
    CString m_strText;
    CFont m_font;
    CVelImage* m_pBack = nullptr;
};
