// The progress bar class and CProgressCtrl.
#include "ProgressCtrl.h"
#include "ControlImpl.h"

#include "GdiQt.h"

#include <QProgressBar>

namespace vel::ui {
namespace {

// The step is the control's own; Qt's bar has none.
const char* kStep = "vel_step";

// Each message is answered straight from the QProgressBar behind the handle, which holds range and
// value itself; only the step lives beside it as a dynamic property. A handle without such a bar
// goes to DefWindowProc, and a message not handled here goes on to ControlDefault. The position is
// read before the switch, so the messages that move the bar can return where it stood before.
LRESULT ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* p = ControlWidget<QProgressBar>(h);
    if (!p) return ::DefWindowProc(h, msg, wp, lp);
    const int pos = p->value();
    switch (msg) {
    case PBM_SETRANGE: {
        const int lo = p->minimum(), hi = p->maximum();
        // Both ends travel as 16-bit words and are cast to short so that negative ones survive:
        // the word 0xFFCE becomes -50. PBM_SETRANGE32 takes full integers instead.
        p->setRange(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return MAKELRESULT(lo, hi);
    }
    case PBM_SETRANGE32: {
        const int lo = p->minimum(), hi = p->maximum();
        p->setRange(static_cast<int>(wp), static_cast<int>(lp));
        // The former range is packed into two words, so ends beyond 16 bits come back cut.
        return MAKELRESULT(lo, hi);
    }
    case PBM_GETRANGE: return wp ? p->minimum() : p->maximum();
    case PBM_GETPOS: return pos;
    // QProgressBar ignores a value outside its range, so the clamp is what makes an overshooting
    // request land on the nearest end.
    case PBM_SETPOS: p->setValue(std::clamp(static_cast<int>(wp), p->minimum(), p->maximum())); return pos;
    case PBM_DELTAPOS: p->setValue(std::clamp(pos + static_cast<int>(wp), p->minimum(), p->maximum())); return pos;
    case PBM_SETSTEP: {
        // The property is invalid until a step has been set; 10 stands in until then, here and in
        // PBM_STEPIT.
        const int old = p->property(kStep).isValid() ? p->property(kStep).toInt() : 10;
        p->setProperty(kStep, static_cast<int>(wp));
        return old;
    }
    case PBM_STEPIT: {
        const int step = p->property(kStep).isValid() ? p->property(kStep).toInt() : 10;
        int next = pos + step;
        // Past the end the bar starts again, as the original does.
        if (next > p->maximum()) next = p->minimum() + (next - p->maximum());
        // With range 0 to 100, step 10 and position 95, next is 105 and becomes 0 + 5 = 5. The
        // clamp covers what the wrap leaves outside: a step of -10 from 5 gives -5 and ends at 0.
        p->setValue(std::clamp(next, p->minimum(), p->maximum()));
        return pos;
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
        // palette() hands out a read-only reference, so a copy is changed and set back.
        QPalette pal = p->palette();
        pal.setColor(msg == PBM_SETBARCOLOR ? QPalette::Highlight : QPalette::Base, vel::gdi::ToQColor(static_cast<COLORREF>(lp)));
        p->setPalette(pal);
        return static_cast<LRESULT>(CLR_DEFAULT);
    }
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeProgress(HWND, const CREATESTRUCT& cs)
{
    auto* p = new QProgressBar;
    p->setRange(0, 100);
    // A new QProgressBar stands below its minimum until it gets a value; this makes PBM_GETPOS
    // answer 0 from the start.
    p->setValue(0);
    p->setTextVisible(false);
    p->setOrientation((cs.style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    return p;
}

} // namespace

void RegisterProgressClass()
{
    WindowClass c;
    // CProgressCtrl::Create asks for the class by this same name, so the two strings must stay
    // equal.
    c.name = L"msctls_progress32";
    c.proc = ProgressProc;
    c.native = true;
    c.makeWidget = MakeProgress;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"msctls_progress32", nullptr, style, rect, parent, id);
}
void CProgressCtrl::SetRange(short lo, short hi) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lo, hi)); }
void CProgressCtrl::SetRange32(int lo, int hi) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lo), hi); }
void CProgressCtrl::GetRange(int& lo, int& hi) const
{
    // TRUE asks PBM_GETRANGE for the lower end and FALSE for the upper one.
    lo = static_cast<int>(SendMessage(PBM_GETRANGE, TRUE));
    hi = static_cast<int>(SendMessage(PBM_GETRANGE, FALSE));
}
int CProgressCtrl::GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
int CProgressCtrl::SetPos(int p) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(p))); }
int CProgressCtrl::OffsetPos(int d) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(d))); }
int CProgressCtrl::SetStep(int s) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(s))); }
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
COLORREF CProgressCtrl::SetBarColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(c))); }
COLORREF CProgressCtrl::SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
