/*
 * Gives edits a custom frame: SeeThroughEdit strips the Qt widget's own background and border, and
 * PaintEditFrame draws the replacement behind the text. BlendColour mixes two colours for the
 * steps between normal and hover.
 */
#include "EditFrame.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "MemDC.h"
#include "PaintDC.h"
#include "UiQt.h"

namespace vel::skin {

void SeeThroughEdit(HWND hWnd)
{
    QWidget* w = vel::ui::WindowWidget(hWnd);
    if (!w) return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    w->setPalette(pal);
    w->setAutoFillBackground(false);
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setFrame(false);
        // Inside the four-pixel corners of the frame pictures.
        line->setTextMargins(4, 0, 4, 0);
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) {
        multi->setFrameShape(QFrame::NoFrame);
        multi->viewport()->setAutoFillBackground(false);
    }
}

void PaintEditFrame(CWnd* edit, const EditFrame& look)
{
    CWindowDC target(edit);
    CRect w;
    edit->GetWindowRect(&w);
    // A window context counts from the window's own corner, so the screen rectangle is moved to
    // 0,0.
    w.OffsetRect(-w.left, -w.top);
    CMemDC dc(&target, w);
    CRect inner = w;
    inner.DeflateRect(1, 1);
    dc->FillSolidRect(&inner, look.back);
    // The fill leaves the outermost pixel untouched, and without an edge nothing is drawn there.
    if (!look.edge) return;
    if (look.picture && look.image) {
        look.image->Draw9grid(dc->GetSafeHdc(), w, CRect(4, 4, 4, 4));
    } else {
        CBrush brush(look.border);
        dc->FrameRect(&w, &brush);
    }
}

// Level 0 gives normal and 256 gives hover; halfway, at 128, channels of 0 and 200 give 100.
COLORREF BlendColour(COLORREF normal, COLORREF hover, int level)
{
    auto mix = [level](int n, int h) { return static_cast<int>((1.0 - level / 256.0) * n + (level / 256.0) * h); };
    return RGB(mix(GetRValue(normal), GetRValue(hover)), mix(GetGValue(normal), GetGValue(hover)),
               mix(GetBValue(normal), GetBValue(hover)));
}

} // namespace vel::skin
