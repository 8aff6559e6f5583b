// What a control re-created in place takes over from its old window.
#pragma once

#include "AfxWin.h"

namespace vel::skin {

struct WindowPlace {
    BOOL focused;
    DWORD style;
    DWORD exStyle;
    CRect rect;     // in the parent's client co-ordinates (the screen's without a parent)
    CWnd* parent;
    UINT id;
    HGDIOBJ font;   // the window's font, else the parent's
};

inline WindowPlace TakePlace(CWnd* w)
{
    WindowPlace p{CWnd::GetFocus() == w, w->GetStyle(), w->GetExStyle(), CRect(), w->GetParent(),
                  static_cast<UINT>(w->GetDlgCtrlID()), nullptr};
    w->GetWindowRect(&p.rect);
    if (p.parent) p.parent->ScreenToClient(&p.rect);
    CFont* font = w->GetFont();
    p.font = font ? font->GetSafeHandle() : nullptr;
    if (!p.font && p.parent && p.parent->GetFont()) p.font = p.parent->GetFont()->GetSafeHandle();
    return p;
}

} // namespace vel::skin
