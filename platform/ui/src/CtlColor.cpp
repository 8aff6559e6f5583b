// WM_CTLCOLOR*: a control asks its parent for its colours before it paints.
#include "ControlImpl.h"

#include <QPainter>
#include <QPalette>
#include <QVariant>

#include "AfxGdi.h"
#include "GdiQt.h"

namespace vel::ui {
namespace {

// The property holding the widget's palette from before the first answer.
constexpr const char* kBasePalette = "velBasePalette";

} // namespace

CtlColors QueryCtlColor(HWND h, UINT msg)
{
    CtlColors c;
    HWND parent = GetParent(h);
    if (!parent) return c;
    // Edits and list boxes start from the window colour, other controls from the button face.
    const bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
    HDC hdc = AcquirePaintDC(h);
    CDC* dc = CDC::FromHandle(hdc);
    // What the system's default processing would leave in the context.
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc->SetBkColor(GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    dc->SetBkMode(OPAQUE);
    const auto brush = reinterpret_cast<HBRUSH>(::SendMessage(parent, msg, reinterpret_cast<WPARAM>(hdc),
                                                              reinterpret_cast<LPARAM>(h)));
    // The handler may have destroyed the control. Its colours are read after the send and before
    // the release, since the parent leaves them in the context.
    if (brush && IsWindow(h)) {
        c.answered = true;
        LOGBRUSH lb{};
        CBrush* b = CBrush::FromHandle(brush);
        // A brush that can't be read counts as hollow, so its colour is not used.
        c.hollow = !b || !b->GetLogBrush(&lb) || lb.lbStyle == BS_NULL;
        c.back = lb.lbColor;
        c.text = dc->GetTextColor();
        c.bkMode = dc->GetBkMode();
        c.bk = dc->GetBkColor();
    }
    ReleasePaintDC(h, hdc);
    return c;
}

void ApplyCtlColor(HWND h, UINT msg, QWidget* target, QPalette::ColorRole backRole, bool text)
{
    if (!target) return;
    const CtlColors c = QueryCtlColor(h, msg);
    if (!IsWindow(h)) return;
    QVariant saved = target->property(kBasePalette);
    if (!saved.isValid()) {
        // A widget whose parent has never answered keeps its palette untouched.
        if (!c.answered) return;
        saved = QVariant::fromValue(target->palette());
        target->setProperty(kBasePalette, saved);
        target->setProperty("velBaseAutoFill", target->autoFillBackground());
    }
    // Each call starts from the saved palette, not the current one, so colours from an earlier
    // answer don't linger and no answer brings back the widget's own look.
    QPalette pal = saved.value<QPalette>();
    bool fill = target->property("velBaseAutoFill").toBool();
    if (c.answered) {
        // A hollow brush leaves the parent showing, unless the text is opaque;
        // then the text's background colour fills the control.
        QColor back = c.hollow ? (c.bkMode == OPAQUE ? vel::gdi::ToQColor(c.bk) : QColor(Qt::transparent))
                               : vel::gdi::ToQColor(c.back);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(group, backRole, back);
            pal.setColor(group, target->backgroundRole(), back);
            // A disabled control takes the background but keeps its own greyed text.
            if (text && group != QPalette::Disabled)
                for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                    pal.setColor(group, role, vel::gdi::ToQColor(c.text));
        }
        // A hollow brush with transparent text gives alpha 0 and so no fill; with opaque text the
        // text background fills the control.
        fill = back.alpha() != 0;
    }
    // This runs in the course of painting, and a new palette or fill makes Qt paint again. Setting
    // them only on a real difference keeps that from going round without end.
    const bool changed = target->autoFillBackground() != fill || !(pal == target->palette());
    if (target->autoFillBackground() != fill) target->setAutoFillBackground(fill);
    if (!(pal == target->palette())) target->setPalette(pal);
    // Qt filled the background of this paint before asking: fill it again.
    Window* w = Lookup(h);
    // Only while this window's paint is in progress; otherwise the repaint Qt schedules shows the
    // new colour.
    if (changed && fill && w && w->painting && w->painter && w->painter->isActive()) {
        QPaintDevice* d = w->painter->device();
        w->painter->fillRect(QRect(0, 0, d->width(), d->height()), pal.color(backRole));
    }
}

} // namespace vel::ui
