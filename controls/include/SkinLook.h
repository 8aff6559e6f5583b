// What every skinned control shares: the default caption font and colours.
#pragma once

#include "AfxGdi.h"
#include "AfxWin.h"
#include "VelImageMgr.h"

namespace vel::skin {

constexpr COLORREF kTextColour = RGB(60, 60, 60);
constexpr COLORREF kDisabledText = RGB(190, 190, 190);
constexpr COLORREF kKeyColour = RGB(255, 0, 255);

// "宋体", 12 pixels, normal weight, family swiss.
inline void CreateCaptionFont(CFont& font)
{
    font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

// A copy of another font's attributes.
inline void CopyFont(CFont& dst, CFont* src)
{
    LOGFONT lf{};
    src->GetLogFont(&lf);
    dst.DeleteObject();
    dst.CreateFontIndirect(&lf);
}

// Asks for WM_MOUSELEAVE (and, with TME_HOVER, WM_MOUSEHOVER after the
// given rest); the request's result.
inline BOOL TrackMouse(HWND hWnd, DWORD flags, DWORD hoverMs = HOVER_DEFAULT)
{
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = flags;
    tme.hwndTrack = hWnd;
    tme.dwHoverTime = hoverMs;
    return ::TrackMouseEvent(&tme);
}

inline CVelImage* Picture(const wchar_t* key)
{
    return CVelImageMgr::GetInstance()->GetImage(key ? key : L"");
}

} // namespace vel::skin
