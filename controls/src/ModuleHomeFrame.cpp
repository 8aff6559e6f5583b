#include "ModuleHomeFrame.h"

#include <algorithm>

namespace vel::controls {

void LayOutModuleHome(int cx, int cy, CWnd& ring, CWnd& reports, CWnd* moreApps, CWnd* apps)
{
    ring.MoveWindow(20, 30, std::max(0, cx - 246), std::max(0, cy - 55));
    reports.MoveWindow(cx - 198, 35, 197, std::max(0, cy - 150 - 35));
    // Level with the "推荐功能" caption, just above the applications panel.
    if (moreApps && moreApps->IsWindow()) moreApps->MoveWindow(cx - 60, cy - 141, 60, 20);
    if (apps && apps->IsWindow()) apps->MoveWindow(cx - 198, cy - 120, 197, 119);
}

void PlaceModuleSetButton(int cx, CWnd& button)
{
    if (!button.IsWindow()) return;
    constexpr int kWidth = 76, kHeight = 24;
    const int right = 20 + std::max(0, cx - 246);
    button.MoveWindow(std::max(20, right - kWidth), 3, kWidth, kHeight);
    button.ShowWindow(SW_SHOW);
}

void PaintModuleHome(CDC& dc, const CRect& rc, CFont* font)
{
    const int cx = rc.Width(), cy = rc.Height();
    dc.FillSolidRect(&rc, RGB(248, 249, 254));
    dc.FillSolidRect(cx - 206, 0, 1, cy, RGB(220, 224, 230));
    dc.FillSolidRect(cx - 200, cy - 145, 199, 1, RGB(220, 224, 230));
    CFont* old = dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(96, 96, 96));
    CRect top(cx - 190, 15, cx - 10, 30), bottom(cx - 190, cy - 135, cx - 10, cy - 120);
    const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT;
    dc.DrawText(L"相关报表", &top, fmt);
    dc.DrawText(L"推荐功能", &bottom, fmt);
    dc.SelectObject(old);
}

} // namespace vel::controls
