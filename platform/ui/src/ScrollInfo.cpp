// The scroll bars of a window itself (SB_HORZ, SB_VERT): those of its Qt
// scroll area. Flat scroll bars are the same bars.
#include "ControlImpl.h"
#include "Wnd.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

using namespace vel::ui;

namespace {

// Reads and changes the scroll bars that belong to a window by way of the QAbstractScrollArea
// behind it. The global functions pick the bar here, or pass SB_CTL on as a message because the
// handle is then a scroll bar control itself. Position, range and page are held by the Qt bars
// alone, so the work lies in converting between Qt's maximum and the caller's nMax. The flat
// variants and the CWnd methods end in the same global functions. A window without a scroll area
// has no bar, which the callers report as 0 or FALSE.
QScrollBar* BarOf(HWND h, int bar)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(WidgetOf(h));
    if (!area) return nullptr;
    SyncListLayout(h);
    if (bar == SB_HORZ) return area->horizontalScrollBar();
    if (bar == SB_VERT) return area->verticalScrollBar();
    return nullptr;
}

} // namespace

BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO si)
{
    if (!si) return FALSE;
    if (bar == SB_CTL) return static_cast<BOOL>(::SendMessage(h, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)));
    QScrollBar* sb = BarOf(h, bar);
    if (!sb) return FALSE;
    // Qt's maximum is the last first position; the original's is the last unit.
    if (si->fMask & SIF_RANGE) {
        si->nMin = sb->minimum();
        // The reverse of the sum in SetScrollInfo: a Qt maximum of 91 with page 10 gives 91 + 10 -
        // 1 = 100.
        si->nMax = sb->maximum() + sb->pageStep() - 1;
    }
    if (si->fMask & SIF_PAGE) si->nPage = static_cast<UINT>(sb->pageStep());
    if (si->fMask & SIF_POS) si->nPos = sb->value();
    if (si->fMask & SIF_TRACKPOS) si->nTrackPos = sb->sliderPosition();
    return TRUE;
}

int SetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL)
{
    if (!si) return 0;
    if (bar == SB_CTL) return static_cast<int>(::SendMessage(h, SBM_SETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)));
    QScrollBar* sb = BarOf(h, bar);
    if (!sb) return 0;
    // The order matters. The range is worked out from the page step, and setValue limits the
    // position to the range in force, so page comes first and position last.
    if (si->fMask & SIF_PAGE) sb->setPageStep(static_cast<int>(si->nPage));
    // For 0 to 100 with page 10 the Qt maximum is 100 - 10 + 1 = 91. A page larger than the range
    // would put it below nMin; std::max then leaves a single position.
    if (si->fMask & SIF_RANGE) sb->setRange(si->nMin, std::max(si->nMin, si->nMax - sb->pageStep() + 1));
    if (si->fMask & SIF_POS) sb->setValue(si->nPos);
    // Read back after Qt has limited it, so it can differ from the nPos asked for.
    return sb->value();
}

int GetScrollPos(HWND h, int bar)
{
    if (bar == SB_CTL) return static_cast<int>(::SendMessage(h, SBM_GETPOS, 0, 0));
    QScrollBar* sb = BarOf(h, bar);
    return sb ? sb->value() : 0;
}

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw)
{
    if (bar == SB_CTL) return static_cast<int>(::SendMessage(h, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
    QScrollBar* sb = BarOf(h, bar);
    if (!sb) return 0;
    // Must be read before setValue, as the caller is owed the former position.
    const int old = sb->value();
    sb->setValue(pos);
    return old;
}

BOOL ShowScrollBar(HWND h, int bar, BOOL show)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(WidgetOf(h));
    if (!area) {
        // ShowWindow tells whether the window was visible before, not whether the call worked; the
        // comma drops that and answers TRUE.
        if (bar == SB_CTL) return ShowWindow(h, show ? SW_SHOW : SW_HIDE), TRUE;
        return FALSE;
    }
    // Showing means as needed: Qt still hides the bar while there is nothing to scroll.
    const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (bar == SB_HORZ || bar == 3 /* SB_BOTH */) area->setHorizontalScrollBarPolicy(policy);
    if (bar == SB_VERT || bar == 3) area->setVerticalScrollBarPolicy(policy);
    return TRUE;
}

BOOL EnableScrollBar(HWND h, UINT bar, UINT arrows)
{
    if (bar == SB_CTL) return static_cast<BOOL>(::SendMessage(h, SBM_ENABLE_ARROWS, arrows, 0));
    auto* area = qobject_cast<QAbstractScrollArea*>(WidgetOf(h));
    if (!area) return FALSE;
    // A Qt bar is enabled as a whole, so it goes off when both arrows are disabled and stays on
    // for a single one.
    const bool on = arrows != ESB_DISABLE_BOTH;
    if (bar == SB_HORZ || bar == 3) area->horizontalScrollBar()->setEnabled(on);
    if (bar == SB_VERT || bar == 3) area->verticalScrollBar()->setEnabled(on);
    return TRUE;
}

// There is no flat state to set up or take down, so this just tells whether the handle is a
// window.
BOOL InitializeFlatSB(HWND h) { return IsWindow(h); }
HRESULT UninitializeFlatSB(HWND) { return 0; }
BOOL FlatSB_EnableScrollBar(HWND h, int bar, UINT arrows) { return EnableScrollBar(h, static_cast<UINT>(bar), arrows); }
BOOL FlatSB_ShowScrollBar(HWND h, int bar, BOOL show) { return ShowScrollBar(h, bar, show); }
BOOL FlatSB_GetScrollInfo(HWND h, int bar, LPSCROLLINFO si) { return GetScrollInfo(h, bar, si); }
int FlatSB_SetScrollInfo(HWND h, int bar, LPSCROLLINFO si, BOOL redraw) { return SetScrollInfo(h, bar, si, redraw); }
int FlatSB_GetScrollPos(HWND h, int bar) { return GetScrollPos(h, bar); }
int FlatSB_SetScrollPos(HWND h, int bar, int pos, BOOL redraw) { return SetScrollPos(h, bar, pos, redraw); }

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* si, UINT mask)
{
    if (!si) return FALSE;
    // The mask argument replaces what the caller had in fMask.
    si->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, si);
}
// Answers TRUE for a non-null structure, whereas the global function returns the resulting
// position.
BOOL CWnd::SetScrollInfo(int bar, SCROLLINFO* si, BOOL redraw)
{
    if (!si) return FALSE;
    ::SetScrollInfo(m_hWnd, bar, si, redraw);
    return TRUE;
}
// The leading :: is needed here and in the methods around it: without it the name would resolve to
// the member itself, which takes other arguments.
int CWnd::GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
void CWnd::ShowScrollBar(UINT bar, BOOL show) { ::ShowScrollBar(m_hWnd, static_cast<int>(bar), show); }
BOOL CWnd::EnableScrollBar(int bar, UINT arrows) { return ::EnableScrollBar(m_hWnd, static_cast<UINT>(bar), arrows); }
