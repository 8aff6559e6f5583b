// Code 128 and EAN-13 bars through libzint, drawn as rectangles so that a
// PDF keeps them sharp at any size.
#include "ReportLayout.h"

#include <QFontMetricsF>
#include <QPainter>

#include <zint.h>

#include <cwctype>
#include <memory>

namespace vel::report {

namespace {
// Empty text gives false, so a blank code is not taken for an EAN.
bool AllDigits(const std::wstring& s)
{
    for (wchar_t c : s)
        if (!std::iswdigit(c)) return false;
    return !s.empty();
}
} // namespace

// zint encodes into a vector picture in its own units, which is then stretched to the rectangle.
// On false nothing has been painted, and DrawPage prints the code as plain text instead.
bool DrawBarcode(QPainter& painter, const QRectF& rect, const std::wstring& code, const std::wstring& symbology,
                 bool showCode, const QFont& font)
{
    // The deleter releases the symbol together with its vector on every return path.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) return false;
    // A code that is no EAN-13 still prints, as Code 128.
    const bool ean = symbology == L"ean13" && AllDigits(code) && (code.size() == 12 || code.size() == 13);
    sym->symbology = ean ? BARCODE_EANX : BARCODE_CODE128;
    sym->show_hrt = 0;
    // Blank modules on each side let a scanner find the first and last bar. They count in the
    // vector's width, so they take up part of the rectangle.
    sym->whitespace_width = 10;
    sym->height = 40;
    const std::string data = WideToUtf8(code);
    // Results below ZINT_ERROR are warnings, and the bars are still drawn.
    if (ZBarcode_Encode_and_Buffer_Vector(sym.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                          static_cast<int>(data.size()), 0) >= ZINT_ERROR ||
        !sym->vector || sym->vector->width <= 0 || sym->vector->height <= 0)
        return false;
    QRectF bars = rect;
    QRectF textRect;
    if (showCode) {
        // The caption gets at most 30% of the height: in a rectangle 100 high, a font line of 40
        // asks for 44 but gets 30, leaving 70 for the bars.
        const double th = std::min(rect.height() * 0.3, QFontMetricsF(font, painter.device()).height() * 1.1);
        bars.setHeight(rect.height() - th);
        textRect = QRectF(rect.left(), bars.bottom(), rect.width(), th);
    }
    const double sx = bars.width() / sym->vector->width, sy = bars.height() / sym->vector->height;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (zint_vector_rect* r = sym->vector->rectangles; r; r = r->next)
        painter.fillRect(QRectF(bars.left() + r->x * sx, bars.top() + r->y * sy, r->width * sx, r->height * sy),
                         Qt::black);
    if (showCode) {
        painter.setPen(Qt::black);
        painter.setFont(font);
        painter.drawText(textRect, Qt::AlignCenter, QString::fromStdWString(code));
    }
    painter.restore();
    return true;
}

} // namespace vel::report
