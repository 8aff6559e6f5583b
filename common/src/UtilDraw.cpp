// CUtil: wrapped text drawn one character at a time.
#include "Util.h"

#include <algorithm>

#include "AfxGdi.h"

// Draws text one character at a time, wrapping at a right limit. DrawMultLineText takes the font's
// widths from the device context, draws each character at the current position and has MovePos
// advance it. MovePos first pulls the position back to the origin if it lies left of or above it,
// then takes the steps one by one and returns to the origin's x, one line lower, when a step
// passes iRight.
void CUtil::MovePos(CPoint ptOrigin, CPoint& ptPos, int iRight, int iLineHeight, int iStep, int iCount)
{
    if (iRight < iStep) return;
    ptPos.x = std::max(ptPos.x, ptOrigin.x);
    ptPos.y = std::max(ptPos.y, ptOrigin.y);
    for (int i = 0; i < iCount; ++i) {
        ptPos.x += iStep;
        if (ptPos.x > iRight) {
            ptPos.y += iLineHeight;
            ptPos.x = ptOrigin.x;
        }
    }
}

int CUtil::DrawMultLineText(CDC* pDC, int x, int y, int iRight, int iLineHeight, CString strText)
{
    TEXTMETRIC tm{};
    if (!pDC || !pDC->GetTextMetrics(&tm)) return 0;
    const CPoint origin(x, y);
    CPoint pos(x, y);
    const int n = strText.GetLength();
    for (int i = 0; i < n; ++i) {
        const wchar_t c = strText[i];
        if (c == L'\t') {
            // A tab is four average-width steps with the limit tested after each, so it can end on
            // the next line.
            if (iRight >= tm.tmAveCharWidth) MovePos(origin, pos, iRight, iLineHeight, tm.tmAveCharWidth, 4);
        } else if (c == L'\r' || c == L'\n') {
            pos.y += iLineHeight;
            pos.x = x;
            // A CR directly followed by LF is one line break, so the LF is skipped here.
            if (c == L'\r' && i + 1 < n && strText[i + 1] == L'\n') ++i;
        } else {
            const CString one(c);
            pDC->TextOut(pos.x, pos.y, one);
            MovePos(origin, pos, iRight, iLineHeight, IsChineseChar(one) ? tm.tmMaxCharWidth : tm.tmAveCharWidth, 1);
        }
    }
    // No line height gives no line count rather than a division by zero.
    if (iLineHeight <= 0) return 0;
    return (y + pos.y) / iLineHeight;
}
