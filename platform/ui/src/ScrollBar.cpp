// The scroll bar class and CScrollBar.
#include "ScrollBar.h"
#include "ControlImpl.h"

#include <QScrollBar>

namespace vel::ui {
namespace {

// The bar keeps the position its owner set; what the user does only asks
// the parent to move it.
class ScrollBarWidget : public QScrollBar {
public:
    // With tracking off, a drag moves the slider position while the value waits. The three
    // connections cover what the user can do: actions go to OnAction, letting go of the thumb
    // sends SB_THUMBPOSITION and then SB_ENDSCROLL, and a change of value not made by the owner is
    // taken back by Keep.
    ScrollBarWidget(HWND h, Qt::Orientation o) : QScrollBar(o), m_h(h)
    {
        setTracking(false);
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { OnAction(action); });
        connect(this, &QAbstractSlider::sliderReleased, this, [this] {
            const int at = sliderPosition();
            Tell(SB_THUMBPOSITION, at);
            Tell(SB_ENDSCROLL, 0);
        });
        connect(this, &QAbstractSlider::valueChanged, this, [this](int) { Keep(); });
    }
    // The position as the owner set it. Qt's value is made to follow this field, not the other way
    // round.
    int pos = 0;
    int page = 0;
    int maxi = 100;  // the owner's nMax (Qt's maximum has the page taken off)
    // True while this code itself changes the Qt bar. Keep then stays out; otherwise it would undo
    // a value that a new range has just shifted.
    bool setting = false;

    // Pushes page, range and position into Qt. The last page must stay in view, so range 0 to 100
    // with page 10 gives a Qt maximum of 100 - 9 = 91, while page 0 or 1 leaves 100. Qt may limit
    // the value, but pos itself is not changed here.
    void Apply()
    {
        setting = true;
        setPageStep(std::max(page, 1));
        setRange(minimum(), std::max(minimum(), maxi - std::max(page - 1, 0)));
        setValue(pos);
        setSliderPosition(pos);
        setting = false;
    }

private:
    void Keep()
    {
        if (setting || value() == pos) return;
        // Without the blocker, putting the value back would emit valueChanged and enter this
        // method again.
        const QSignalBlocker block(this);
        setValue(pos);
    }
    // Qt emits actionTriggered after moving the slider position but before taking it over as the
    // value, which leaves room to put the position back here.
    void OnAction(int action)
    {
        UINT code;
        switch (action) {
        case SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case SliderSingleStepSub: code = SB_LINEUP; break;
        case SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case SliderPageStepSub: code = SB_PAGEUP; break;
        case SliderToMinimum: code = SB_TOP; break;
        case SliderToMaximum: code = SB_BOTTOM; break;
        // During a drag the thumb stays under the mouse and the parent is just told. SB_ENDSCROLL
        // comes later, from sliderReleased.
        case SliderMove: Tell(SB_THUMBTRACK, sliderPosition()); return;
        default: return;
        }
        // Undo Qt's own step; the parent decides.
        setSliderPosition(pos);
        Tell(code, 0);
        Tell(SB_ENDSCROLL, 0);
    }
    // The position shares a parameter with the code and is cut to 16 bits: 70000 arrives as 4464.
    // A parent with a larger range can read the whole number through SIF_TRACKPOS.
    void Tell(UINT code, int at)
    {
        HWND parent = GetParent(m_h);
        if (!parent || !IsWindow(m_h)) return;
        const UINT msg = orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
        ::SendMessage(parent, msg, MAKEWPARAM(code, static_cast<WORD>(at)), reinterpret_cast<LPARAM>(m_h));
    }
    HWND m_h;
};

LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* sb = dynamic_cast<ScrollBarWidget*>(WidgetOf(h));
    if (!sb) return ::DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case SBM_SETPOS: {
        const int old = sb->pos;
        // The limit is Qt's maximum, with the page taken off: in range 0 to 100 with page 10, a
        // request for 95 gives 91.
        sb->pos = std::clamp(static_cast<int>(wp), sb->minimum(), sb->maximum());
        sb->Apply();
        return old;
    }
    case SBM_GETPOS: return sb->pos;
    case SBM_SETRANGE: {
        const int old = sb->pos;
        sb->setting = true;
        sb->setMinimum(static_cast<int>(wp));
        sb->setting = false;
        sb->maxi = static_cast<int>(lp);
        // std::clamp needs its upper bound not to be below the lower one; the std::max ensures
        // that even for a reversed range.
        sb->pos = std::clamp(sb->pos, static_cast<int>(wp), std::max(static_cast<int>(wp), sb->maxi));
        sb->Apply();
        return old;
    }
    case SBM_GETRANGE:
        if (wp) *reinterpret_cast<LPINT>(wp) = sb->minimum();
        // Reports the owner's upper end, not Qt's smaller maximum. Either pointer may be null.
        if (lp) *reinterpret_cast<LPINT>(lp) = sb->maxi;
        return 0;
    case SBM_SETSCROLLINFO: {
        const auto* si = reinterpret_cast<const SCROLLINFO*>(lp);
        if (!si) return sb->pos;
        // Fields whose mask bit is missing keep their former values.
        if (si->fMask & SIF_RANGE) {
            sb->setting = true;
            sb->setMinimum(si->nMin);
            sb->setting = false;
            sb->maxi = si->nMax;
        }
        if (si->fMask & SIF_PAGE) sb->page = static_cast<int>(si->nPage);
        if (si->fMask & SIF_POS) sb->pos = si->nPos;
        // This first pass gives Qt the new limits, which the clamp below then reads. Range 0 to
        // 100, page 20 and position 95 give a maximum of 81, so pos becomes 81 and the second pass
        // stores it.
        sb->Apply();
        // The range and page may have moved the position back inside.
        sb->pos = std::clamp(sb->pos, sb->minimum(), sb->maximum());
        sb->Apply();
        return sb->pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lp);
        if (!si) return FALSE;
        if (si->fMask & SIF_RANGE) {
            si->nMin = sb->minimum();
            si->nMax = sb->maxi;
        }
        if (si->fMask & SIF_PAGE) si->nPage = static_cast<UINT>(sb->page);
        if (si->fMask & SIF_POS) si->nPos = sb->pos;
        // While the user drags, this differs from pos: it is where the thumb is now.
        if (si->fMask & SIF_TRACKPOS) si->nTrackPos = sb->sliderPosition();
        return TRUE;
    }
    case SBM_ENABLE_ARROWS:
        // Qt has no separate switch for each arrow, so disabling a single one leaves the bar
        // enabled.
        sb->setEnabled(wp != ESB_DISABLE_BOTH && IsWindowEnabled(h));
        return TRUE;
    case WM_GETDLGCODE: return 0;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeScrollBar(HWND h, const CREATESTRUCT& cs)
{
    auto* sb = new ScrollBarWidget(h, (cs.style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    // Replaces Qt's own starting range by the 0 to 100 kept in the fields.
    sb->Apply();
    return sb;
}

} // namespace

void RegisterScrollBarClass()
{
    WindowClass c;
    c.name = L"ScrollBar";
    c.proc = ScrollBarProc;
    c.native = true;
    c.makeWidget = MakeScrollBar;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"ScrollBar", nullptr, style, rect, parent, id);
}
int CScrollBar::GetScrollPos() const { return static_cast<int>(SendMessage(SBM_GETPOS)); }
int CScrollBar::SetScrollPos(int pos, BOOL redraw) { return static_cast<int>(SendMessage(SBM_SETPOS, static_cast<WPARAM>(pos), redraw)); }
void CScrollBar::GetScrollRange(LPINT lo, LPINT hi) const
{
    SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(lo), reinterpret_cast<LPARAM>(hi));
}
void CScrollBar::SetScrollRange(int lo, int hi, BOOL) { SendMessage(SBM_SETRANGE, static_cast<WPARAM>(lo), hi); }
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO si, BOOL redraw)
{
    if (!si) return FALSE;
    SendMessage(SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(si));
    return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO si, UINT mask)
{
    if (!si) return FALSE;
    // The caller's mask is overwritten by the argument, so fields outside it are left unfilled.
    si->fMask = mask;
    return static_cast<BOOL>(SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)));
}
int CScrollBar::GetScrollLimit()
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    GetScrollInfo(&si, SIF_RANGE | SIF_PAGE);
    // The highest position that can be reached, by the same sum as in Apply: nMax 100 and page 10
    // give 91. The cast keeps the subtraction signed.
    return si.nPage > 1 ? si.nMax - static_cast<int>(si.nPage) + 1 : si.nMax;
}
void CScrollBar::ShowScrollBar(BOOL show) { ShowWindow(show ? SW_SHOW : SW_HIDE); }
BOOL CScrollBar::EnableScrollBar(UINT flags) { return static_cast<BOOL>(SendMessage(SBM_ENABLE_ARROWS, flags)); }
