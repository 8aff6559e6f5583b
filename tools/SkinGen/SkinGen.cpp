// Draws the suite's skin: one palette, one corner radius, whole-pixel edges.
// Usage: SkinGen <list file> <program folder>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

// The palette every picture is drawn with.
const QColor kAccent(0x2F, 0x80, 0xED);
const QColor kAccentHover(0x4A, 0x94, 0xF5);
const QColor kAccentPress(0x1F, 0x66, 0xC9);
const QColor kDanger(0xE5, 0x48, 0x4D);
const QColor kOk(0x27, 0xAE, 0x60);
const QColor kChrome(0x5F, 0x6B, 0x7A);
const QColor kBorder(0xC3, 0xCB, 0xD6);
const QColor kBorderHover(0x57, 0xC7, 0xFF);
const QColor kFace(0xFF, 0xFF, 0xFF);
const QColor kFaceHover(0xEE, 0xF5, 0xFE);
const QColor kFacePress(0xDC, 0xE9, 0xFB);
const QColor kFaceDisabled(0xF2, 0xF3, 0xF5);
const QColor kPanel(0xF8, 0xF9, 0xFE);
const QColor kPanelEdge(0xE1, 0xE6, 0xEE);
const QColor kMagenta(0xFF, 0x00, 0xFF);
const int kRadius = 4;

struct Entry {
    QString key, kind, state, arg;
    int w = 0, h = 0;
    QString value; // what filled the key's placeholder, for pattern-named pictures
};

// The values of a pattern line: "a,b,c" or a range "0-5", or both mixed.
QStringList Values(const QString& field)
{
    QStringList out;
    for (const QString& part : field.split(',', Qt::SkipEmptyParts)) {
        const QStringList range = part.split('-');
        bool a = false, b = false;
        const int from = range.size() == 2 ? range[0].toInt(&a) : 0, to = range.size() == 2 ? range[1].toInt(&b) : 0;
        if (a && b)
            for (int i = from; i <= to; ++i) out << QString::number(i);
        else
            out << part;
    }
    return out;
}

// The nine skins' title bands, top and bottom colour; skin 7 (index 6) is the
// one a new program folder starts with.
QLinearGradient BandGradient(int skin, int height)
{
    static const QColor kBands[9][2] = {
        {QColor(0x1F, 0x4E, 0x79), QColor(0x2E, 0x6D, 0xA4)}, {QColor(0x1E, 0x56, 0x31), QColor(0x2E, 0x7D, 0x46)},
        {QColor(0x4A, 0x23, 0x5A), QColor(0x6C, 0x34, 0x83)}, {QColor(0x7B, 0x24, 0x1C), QColor(0xA9, 0x32, 0x26)},
        {QColor(0x8A, 0x4B, 0x12), QColor(0xB0, 0x65, 0x1A)}, {QColor(0x0E, 0x62, 0x51), QColor(0x14, 0x8F, 0x77)},
        {QColor(0x1B, 0x3A, 0x6B), QColor(0x25, 0x52, 0x94)}, {QColor(0x7D, 0x1F, 0x4F), QColor(0xA0, 0x30, 0x6A)},
        {QColor(0x2C, 0x3E, 0x50), QColor(0x3E, 0x58, 0x70)},
    };
    const QColor* c = kBands[std::clamp(skin, 0, 8)];
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, c[0]);
    g.setColorAt(1, c[1]);
    return g;
}

QColor RoleColour(const QString& role, const QString& state)
{
    QColor c = role == "danger" ? kDanger : role == "ok" ? kOk : role == "chrome" ? kChrome : kAccent;
    if (state == "hover") return c.lighter(115);
    if (state == "pressed") return c.darker(120);
    if (state == "disabled") return QColor(0xB8, 0xBE, 0xC7);
    return c;
}

// A rounded rectangle on whole pixels: the 0.5 offset keeps one-pixel lines sharp.
void RoundRect(QPainter& p, QRectF r, const QColor& fill, const QColor& edge, int radius = kRadius)
{
    p.setPen(edge.isValid() ? QPen(edge, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void DrawFace(QPainter& p, const Entry& e)
{
    QColor fill, edge;
    if (e.arg == "accent") {
        fill = e.state == "hover" ? kAccentHover : e.state == "pressed" ? kAccentPress : kAccent;
        edge = fill.darker(110);
        if (e.state == "disabled") fill = edge = QColor(0xB8, 0xBE, 0xC7);
    } else {
        fill = e.state == "hover" ? kFaceHover : e.state == "pressed" ? kFacePress : e.state == "disabled" ? kFaceDisabled : kFace;
        edge = e.state == "hover" || e.state == "pressed" ? kAccent : kBorder;
    }
    RoundRect(p, QRectF(0, 0, e.w, e.h), fill, edge);
}

void DrawMark(QPainter& p, int x, bool radio, bool checked, int look)
{
    // look: 0 normal, 1 hover, 2 pressed
    QColor edge = look == 0 ? kBorder : kAccent;
    QColor fill = look == 2 ? kFacePress : look == 1 ? kFaceHover : kFace;
    if (checked) fill = look == 2 ? kAccentPress : look == 1 ? kAccentHover : kAccent, edge = fill;
    QRectF r(x + 1, 1, 13, 13);
    if (radio) {
        p.setPen(QPen(edge, 1));
        p.setBrush(checked ? kFace : fill);
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        if (checked) {
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawEllipse(QRectF(x + 4.5, 4.5, 6, 6));
        }
        return;
    }
    RoundRect(p, r, fill, edge, 3);
    if (checked) {
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(x + 4, 7.5), QPointF(x + 6.5, 10), QPointF(x + 11, 5)}));
    }
}

void DrawGlyph(QPainter& p, const QString& glyph, QRectF r, const QColor& ink, const QString& name)
{
    const double s = r.width();
    const QPointF c = r.center();
    QPen pen(ink, std::max(1.5, s / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double a = s * 0.22;
    if (glyph == "plus") {
        p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a));
    } else if (glyph == "minus") {
        p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
    } else if (glyph == "cross") {
        p.drawLine(QPointF(c.x() - a, c.y() - a), QPointF(c.x() + a, c.y() + a));
        p.drawLine(QPointF(c.x() + a, c.y() - a), QPointF(c.x() - a, c.y() + a));
    } else if (glyph == "check") {
        p.drawPolyline(QPolygonF({QPointF(c.x() - a, c.y()), QPointF(c.x() - a / 3, c.y() + a * 0.8), QPointF(c.x() + a, c.y() - a * 0.7)}));
    } else if (glyph == "left" || glyph == "right" || glyph == "down" || glyph == "up") {
        double d = glyph == "left" || glyph == "up" ? -1 : 1;
        if (glyph == "down" || glyph == "up")
            p.drawPolyline(QPolygonF({QPointF(c.x() - a, c.y() - d * a / 2), QPointF(c.x(), c.y() + d * a / 2), QPointF(c.x() + a, c.y() - d * a / 2)}));
        else
            p.drawPolyline(QPolygonF({QPointF(c.x() - d * a / 2, c.y() - a), QPointF(c.x() + d * a / 2, c.y()), QPointF(c.x() - d * a / 2, c.y() + a)}));
    } else if (glyph == "lines") {
        for (int i = -1; i <= 1; ++i) p.drawLine(QPointF(c.x() - a, c.y() + i * a * 0.8), QPointF(c.x() + a, c.y() + i * a * 0.8));
    } else if (glyph == "barcode") {
        // Bars of two widths, as a scanner's code reads.
        const double widths[] = {0.18, 0.08, 0.08, 0.18, 0.08, 0.18, 0.08};
        double x = c.x() - a;
        const double step = 2 * a / 7;
        for (double w : widths) {
            p.fillRect(QRectF(x, c.y() - a * 0.8, std::max(1.0, w * 2 * a), a * 1.6), ink);
            x += step;
        }
    } else if (glyph == "square") {
        p.drawRect(QRectF(c.x() - a, c.y() - a, 2 * a, 2 * a));
    } else if (glyph == "slot") {
        // An empty place on a ring of tiles: a faint dashed tile outline.
        QPen dashed(QColor(ink.red(), ink.green(), ink.blue(), 110), 1.5, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(dashed);
        p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), s * 0.18, s * 0.18);
    } else if (glyph == "squares") {
        p.drawRect(QRectF(c.x() - a, c.y() - a * 0.5, a * 1.5, a * 1.5));
        p.drawPolyline(QPolygonF({QPointF(c.x() - a * 0.5, c.y() - a * 0.5), QPointF(c.x() - a * 0.5, c.y() - a), QPointF(c.x() + a, c.y() - a), QPointF(c.x() + a, c.y() + a * 0.5), QPointF(c.x() + a * 0.5, c.y() + a * 0.5)}));
    } else if (glyph == "print") {
        p.drawRect(QRectF(c.x() - a, c.y() - a * 0.3, 2 * a, a));
        p.drawRect(QRectF(c.x() - a * 0.6, c.y() - a, a * 1.2, a * 0.7));
    } else if (glyph == "refresh") {
        p.drawArc(QRectF(c.x() - a, c.y() - a, 2 * a, 2 * a), 30 * 16, 280 * 16);
    } else if (glyph == "info" || glyph == "question" || glyph == "warn") {
        QFont f("DejaVu Sans");
        f.setPixelSize(int(s * 0.55));
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, glyph == "info" ? "i" : glyph == "question" ? "?" : "!");
    } else if (glyph == "lock") {
        p.drawRect(QRectF(c.x() - a, c.y() - a * 0.2, 2 * a, a * 1.2));
        p.drawArc(QRectF(c.x() - a * 0.6, c.y() - a, a * 1.2, a * 1.4), 0, 180 * 16);
    } else if (glyph == "person") {
        p.drawEllipse(QRectF(c.x() - a * 0.5, c.y() - a, a, a));
        p.drawArc(QRectF(c.x() - a, c.y() + a * 0.1, 2 * a, 2 * a), 0, 180 * 16);
    } else if (glyph == "box") {
        // A parcel: body, lid and the tape over both.
        p.drawRect(QRectF(c.x() - a, c.y() - a * 0.45, 2 * a, a * 1.45));
        p.drawRect(QRectF(c.x() - a * 1.15, c.y() - a, 2.3 * a, a * 0.55));
        p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a));
    } else if (glyph == "phone") {
        p.drawRoundedRect(QRectF(c.x() - a * 0.6, c.y() - a, a * 1.2, 2 * a), 2, 2);
    } else if (glyph == "camera") {
        p.drawRoundedRect(QRectF(c.x() - a, c.y() - a * 0.6, 2 * a, a * 1.5), 2, 2);
        p.drawEllipse(c + QPointF(0, a * 0.15), a * 0.4, a * 0.4);
    } else if (glyph == "star") {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            double rr = i % 2 ? a * 0.45 : a * 1.1, t = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(c.x() + rr * std::cos(t), c.y() + rr * std::sin(t));
        }
        p.setBrush(ink);
        p.drawPolygon(star);
    } else if (glyph == "gear") {
        p.drawEllipse(c, a * 0.8, a * 0.8);
        p.drawEllipse(c, a * 0.25, a * 0.25);
    } else if (glyph == "search") {
        p.drawEllipse(c - QPointF(a * 0.3, a * 0.3), a * 0.6, a * 0.6);
        p.drawLine(c + QPointF(a * 0.2, a * 0.2), c + QPointF(a, a));
    } else if (glyph == "currency") {
        const QString sign = name == "EUR" ? "€" : name == "GBP" ? "£" : (name == "CNY" || name == "JPY") ? "¥" : "$";
        QFont f("DejaVu Sans");
        f.setPixelSize(int(s * 0.75));
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, sign);
    } else {
        QFont f("WenQuanYi Micro Hei");
        f.setPixelSize(int(s * 0.5));
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, name.left(1).toUpper());
    }
}

void DrawIcon(QPainter& p, const Entry& e, const QString& name)
{
    const QString glyph = e.arg.section(':', 0, 0), role = e.arg.section(':', 1, 1);
    const QColor c = RoleColour(role, e.state);
    QRectF r(0, 0, e.w, e.h);
    if (role == "onband" || role == "onbandplate") {
        // Caption buttons on the main window's dark band: a white glyph, a see-through plate when hot
        // ("onbandplate": a dim plate always, for pictures also shown on light pop-ups).
        if (role == "onbandplate" && e.state == "normal") RoundRect(p, r, QColor(40, 60, 100, 120), QColor());
        if (e.state == "hover") RoundRect(p, r, QColor(255, 255, 255, 50), QColor());
        if (e.state == "pressed") RoundRect(p, r, QColor(255, 255, 255, 90), QColor());
        DrawGlyph(p, glyph, r.adjusted(e.w * 0.25, e.h * 0.25, -e.w * 0.25, -e.h * 0.25), Qt::white, name);
        return;
    }
    if (glyph == "slot") {
        DrawGlyph(p, glyph, r, kChrome, name);
        return;
    }
    if (role == "placeholder") {
        // Stands in for a picture nobody has chosen: quiet, so that a page of
        // them does not shout.
        RoundRect(p, r, QColor(0xEB, 0xEF, 0xF4), QColor(0xD5, 0xDC, 0xE5), std::max(kRadius, e.w / 8));
        DrawGlyph(p, glyph, r.adjusted(e.w * 0.06, e.h * 0.06, -e.w * 0.06, -e.h * 0.06), QColor(0x9A, 0xA6, 0xB5), name);
        return;
    }
    if (role == "chrome") {
        // Title-bar buttons: a glyph on a plate that shows only when hovered or pressed.
        if (e.state == "hover") RoundRect(p, r, QColor(0xE5, 0xEA, 0xF1), QColor());
        if (e.state == "pressed") RoundRect(p, r, QColor(0xD0, 0xD8, 0xE3), QColor());
        DrawGlyph(p, glyph, r.adjusted(e.w * 0.2, e.h * 0.2, -e.w * 0.2, -e.h * 0.2), kChrome, name);
        return;
    }
    RoundRect(p, r, c, QColor(), std::max(kRadius, e.w / 6));
    DrawGlyph(p, glyph, r.adjusted(e.w * 0.15, e.h * 0.15, -e.w * 0.15, -e.h * 0.15), Qt::white, name);
}

// A rating: five stars, the first n filled.
void DrawStars(QPainter& p, const Entry& e)
{
    const int n = e.value.toInt();
    const double step = e.w / 5.0, r = std::min(step, double(e.h)) * 0.45;
    for (int i = 0; i < 5; ++i) {
        const QPointF c(step * i + step / 2, e.h / 2.0);
        QPolygonF star;
        for (int k = 0; k < 10; ++k) {
            const double rr = k % 2 ? r * 0.45 : r, t = -M_PI / 2 + k * M_PI / 5;
            star << QPointF(c.x() + rr * std::cos(t), c.y() + rr * std::sin(t));
        }
        const QColor gold(0xF2, 0xA9, 0x00), empty(0xD5, 0xDA, 0xE1);
        p.setPen(QPen(i < n ? gold : empty, 1));
        p.setBrush(i < n ? gold : QColor(Qt::white));
        p.drawPolygon(star);
    }
}

// The product's mark: an accent plate with its initial, and its name.
// The program's mark: a white "B" on the accent square, the same wherever the
// program shows itself (title band, about and update dialogs, window icon).
void DrawBrand(QPainter& p, int s)
{
    RoundRect(p, QRectF(0, 0, s, s), kAccent, QColor(), std::max(kRadius, s / 6));
    QFont f("DejaVu Sans");
    f.setPixelSize(int(s * 0.6));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, "B");
}

void DrawLogo(QPainter& p, const Entry& e)
{
    const int s = e.h;
    DrawBrand(p, s);
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(int(s * 0.5));
    p.setFont(f);
    // The argument "light" writes the name for a dark background.
    p.setPen(e.arg == "light" ? QColor(Qt::white) : kChrome);
    p.drawText(QRectF(s + s / 4.0, 0, e.w - s, s), Qt::AlignVCenter | Qt::AlignLeft, "Brenmora");
}

// A small pill with a short word, for items that are new or popular.
void DrawBadge(QPainter& p, const Entry& e)
{
    RoundRect(p, QRectF(0, 0, e.w, e.h), kDanger, QColor(), e.h / 2);
    QFont f("DejaVu Sans");
    f.setPixelSize(e.h - 5);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, e.w, e.h), Qt::AlignCenter, "HOT");
}


// A chevron inside a cell, for the glyph sheets that controls cut by coordinates.
void Chevron(QPainter& p, QRectF cell, const QString& dir, const QColor& ink)
{
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = cell.center();
    const double a = std::min(cell.width(), cell.height()) * 0.3;
    if (dir == "left" || dir == "right") {
        const double d = dir == "left" ? -1 : 1;
        p.drawPolyline(QPolygonF({QPointF(c.x() - d * a / 2, c.y() - a), QPointF(c.x() + d * a / 2, c.y()), QPointF(c.x() - d * a / 2, c.y() + a)}));
    } else {
        const double d = dir == "up" ? -1 : 1;
        p.drawPolyline(QPolygonF({QPointF(c.x() - a, c.y() - d * a / 2), QPointF(c.x(), c.y() + d * a / 2), QPointF(c.x() + a, c.y() - d * a / 2)}));
    }
}

const char* const kLooks[3] = {"normal", "hover", "pressed"};

// Three button looks (normal, hover, pressed) in one picture: stacked
// vertically, or side by side in frames of equal width.
void DrawLooks(QPainter& p, const Entry& e, bool vertical)
{
    for (int i = 0; i < 3; ++i) {
        Entry one = e;
        one.state = kLooks[i];
        const QPointF at = vertical ? QPointF(0, i * e.h / 3) : QPointF(i * e.w / 3, 0);
        (vertical ? one.h : one.w) /= 3;
        p.save();
        p.translate(at);
        DrawFace(p, one);
        p.restore();
    }
}

// The stepping buttons' and the expand button's glyphs, at the places the
// controls copy them from: next 14 x 25 at x 18, 32, 46 and previous at 93,
// 78, 64 (normal, hover, pressed) from y 22; expand 16 x 12 at x 122, 139,
// 156 and collapse at 182, 199, 216 from y 27.
void DrawGlyphSheet(QPainter& p)
{
    const QColor looks[3] = {QColor(145, 157, 171), QColor(76, 153, 225), kAccentPress};
    const int next[3] = {18, 32, 46}, previous[3] = {93, 78, 64};
    const int expand[3] = {122, 139, 156}, collapse[3] = {182, 199, 216};
    for (int i = 0; i < 3; ++i) {
        Chevron(p, QRectF(next[i], 22, 14, 25), "right", looks[i]);
        Chevron(p, QRectF(previous[i], 22, 14, 25), "left", looks[i]);
        Chevron(p, QRectF(expand[i], 27, 16, 12), "down", looks[i]);
        Chevron(p, QRectF(collapse[i], 27, 16, 12), "up", looks[i]);
    }
}

// The menu skin: a 2-pixel frame with rounded corners (magenta outside them)
// around a white body with a 26-pixel icon column inside the frame.
void DrawMenuBackground(QPainter& p, const Entry& e)
{
    RoundRect(p, QRectF(0, 0, e.w, e.h), kFace, kBorder);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kBorder, 1));
    p.drawRect(QRect(1, 1, e.w - 3, e.h - 3)); // the frame's inner ring: 2 pixels in all
    p.fillRect(QRect(2, 2, 26, e.h - 4), QColor(0xEE, 0xF1, 0xF6));
}

// A black arrow on the key colour: the menu recolours its black pixels.
void DrawMenuArrow(QPainter& p, const Entry& e)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const int cy = e.h / 2, x = e.w / 2 - 2;
    p.drawPolygon(QPolygon({QPoint(x, cy - 4), QPoint(x + 4, cy), QPoint(x, cy + 4)}));
}

// A dialog's background: a tinted top band of 20 pixels above a white body,
// framed; the body is tall enough for the 220-pixel bottom margin it is cut with.
void DrawDialogBackground(QPainter& p, const Entry& e)
{
    // A tall dialog stretches the rows between the top 5 and the bottom 220
    // (a nine-grid): they are plain, or a tint or edge there became a band
    // across the dialog. The tint stays in the top rows that are never stretched.
    p.fillRect(QRect(0, 0, e.w, e.h), kFace);
    p.fillRect(QRect(0, 0, e.w, 5), kPanel);
    p.setPen(QPen(kBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, e.w - 1, e.h - 1));
}

// A shop's web business card as the card site shows it: a band with the
// shop's mark and name, a showcase picture, the introduction and the contact
// lines. The argument "photo" draws the showcase picture alone.
void DrawShowcase(QPainter& p, const QRectF& r)
{
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(0xBF, 0xE3, 0xFF));
    sky.setColorAt(1, QColor(0xF2, 0xF9, 0xFF));
    p.fillRect(r, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD4, 0x5C));
    p.drawEllipse(QPointF(r.right() - r.width() * 0.18, r.top() + r.height() * 0.25), r.height() * 0.1, r.height() * 0.1);
    p.setBrush(QColor(0x7C, 0xC5, 0x76));
    QPainterPath hills;
    hills.moveTo(r.left(), r.bottom());
    hills.cubicTo(r.left() + r.width() * 0.3, r.top() + r.height() * 0.45, r.left() + r.width() * 0.55,
                  r.top() + r.height() * 0.9, r.right(), r.top() + r.height() * 0.55);
    hills.lineTo(r.bottomRight());
    hills.closeSubpath();
    p.drawPath(hills);
    // A shop front: awning and door.
    const QRectF shop(r.left() + r.width() * 0.28, r.top() + r.height() * 0.42, r.width() * 0.3, r.height() * 0.45);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawRect(shop);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(i % 2 ? QColor(0xFF, 0xFF, 0xFF) : kDanger);
        p.drawRect(QRectF(shop.left() + i * shop.width() / 6, shop.top() - shop.height() * 0.18, shop.width() / 6,
                          shop.height() * 0.2));
    }
    p.setBrush(QColor(0x8D, 0x6E, 0x63));
    p.drawRect(QRectF(shop.center().x() - shop.width() * 0.1, shop.top() + shop.height() * 0.4, shop.width() * 0.2,
                      shop.height() * 0.6));
    p.setBrush(QColor(0xB3, 0xE5, 0xFC));
    p.drawRect(QRectF(shop.left() + shop.width() * 0.08, shop.top() + shop.height() * 0.35, shop.width() * 0.22,
                      shop.height() * 0.25));
    p.drawRect(QRectF(shop.right() - shop.width() * 0.3, shop.top() + shop.height() * 0.35, shop.width() * 0.22,
                      shop.height() * 0.25));
}

void DrawCard(QPainter& p, const Entry& e)
{
    if (e.arg == "photo") {
        DrawShowcase(p, QRectF(0, 0, e.w, e.h));
        return;
    }
    RoundRect(p, QRectF(0.5, 0.5, e.w - 1, e.h - 1), kFace, kBorder, 6);
    const double band = e.h * 0.2;
    QPainterPath top;
    top.addRoundedRect(QRectF(1, 1, e.w - 2, band + 6), 5, 5);
    p.fillPath(top, BandGradient(0, static_cast<int>(band)));
    p.fillRect(QRectF(1, band, e.w - 2, 7), kFace);
    const double mark = band * 0.7;
    RoundRect(p, QRectF(band * 0.2, band * 0.15, mark, mark), kFace, QColor(), 4);
    QFont f("WenQuanYi Micro Hei");
    f.setPixelSize(static_cast<int>(mark * 0.55));
    f.setBold(true);
    p.setFont(f);
    p.setPen(kDanger);
    p.drawText(QRectF(band * 0.2, band * 0.15, mark, mark), Qt::AlignCenter, QString::fromUtf8("花"));
    p.setPen(Qt::white);
    f.setPixelSize(static_cast<int>(band * 0.36));
    p.setFont(f);
    p.drawText(QRectF(band * 0.2 + mark + 12, 0, e.w / 2, band), Qt::AlignVCenter | Qt::AlignLeft,
               QString::fromUtf8("示例花店"));
    f.setBold(false);
    f.setPixelSize(static_cast<int>(band * 0.2));
    p.setFont(f);
    p.drawText(QRectF(e.w / 2, 0, e.w / 2 - 14, band), Qt::AlignVCenter | Qt::AlignRight,
               QString::fromUtf8("鲜花 · 绿植 · 礼品"));
    const QRectF photo(14, band + 14, e.w * 0.55, e.h - band - 28);
    DrawShowcase(p, photo);
    p.setPen(QPen(kBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(photo);
    const double x = photo.right() + 16, w = e.w - x - 14;
    f.setPixelSize(std::max(11, static_cast<int>(e.h * 0.042)));
    const double line = f.pixelSize() * 1.7;
    double y = photo.top();
    auto text = [&](const char* s, const QColor& ink, bool bold) {
        f.setBold(bold);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(x, y, w, line), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(s));
        y += line;
    };
    text("店铺简介", kAccent, true);
    text("社区里的小花店，每日新鲜到货，", kChrome, false);
    text("同城两小时送达。", kChrome, false);
    y += line * 0.3;
    p.fillRect(QRectF(x, y, w, 1), kPanelEdge);
    y += line * 0.3;
    text("联系方式", kAccent, true);
    text("联系人：王女士", kChrome, false);
    text("电话：0571-8888 6666", kChrome, false);
    text("地址：幸福路 18 号", kChrome, false);
}

void Draw(QPainter& p, const Entry& e, const QString& name)
{
    if (e.kind == "badge") {
        DrawBadge(p, e);
    } else if (e.kind == "card") {
        DrawCard(p, e);
    } else if (e.kind == "stars") {
        DrawStars(p, e);
    } else if (e.kind == "logo") {
        DrawLogo(p, e);
    } else if (e.kind == "brand") {
        DrawBrand(p, std::min(e.w, e.h));
    } else if (e.kind == "face") {
        DrawFace(p, e);
    } else if (e.kind == "stack" || e.kind == "strip") {
        DrawLooks(p, e, e.kind == "stack");
    } else if (e.kind == "glyphsheet") {
        DrawGlyphSheet(p);
    } else if (e.kind == "menubg") {
        DrawMenuBackground(p, e);
    } else if (e.kind == "menuhot") {
        RoundRect(p, QRectF(0, 0, e.w, e.h), kFaceHover, kAccent, 2);
    } else if (e.kind == "menusep") {
        p.fillRect(QRect(0, 0, e.w, e.h), kFace);
        p.fillRect(QRect(2, e.h / 2, e.w - 4, 1), kPanelEdge);
    } else if (e.kind == "menuarrow") {
        DrawMenuArrow(p, e);
    } else if (e.kind == "chevron") {
        Chevron(p, QRectF(0, 0, e.w, e.h), e.arg, kChrome);
    } else if (e.kind == "gutter") {
        // A plain strip with a hairline on its left: where a scroll bar would
        // stand, with nothing that looks like one (no arrows, no thumb).
        p.fillRect(QRect(0, 0, e.w, e.h), QColor(e.arg));
        p.fillRect(QRect(0, 0, 1, e.h), kPanelEdge);
    } else if (e.kind == "nine") {
        RoundRect(p, QRectF(0, 0, e.w, e.h), e.arg == "-" ? kFace : QColor(e.arg), kBorder);
    } else if (e.kind == "dialogbg") {
        DrawDialogBackground(p, e);
    } else if (e.kind == "vtab") {
        p.fillRect(QRect(0, 0, e.w, e.h), kFacePress);
        p.fillRect(QRect(0, 0, 3, e.h), kAccent);
        p.fillRect(QRect(e.w - 1, 0, 1, e.h), kBorder);
    } else if (e.kind == "dots") {
        // Page dots in 13-pixel cells: row 0 the other pages, row 1 the current one.
        p.setPen(Qt::NoPen);
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x + 13 <= e.w; x += 13) {
                p.setBrush(row ? kAccent : QColor(0xC4, 0xCA, 0xD3));
                p.drawEllipse(QRectF(x + 2.5, row * 13 + 2.5, 8, 8));
            }
    } else if (e.kind == "vlabel") {
        // A side tab: a glyph above a name written top to bottom (argument glyph:name).
        const bool hot = e.state == "hover" || e.state == "pressed";
        RoundRect(p, QRectF(0, 0, e.w, e.h), e.state == "pressed" ? kFacePress : e.state == "hover" ? kFaceHover : kFace,
                  hot ? kAccent : kBorder);
        DrawGlyph(p, e.arg.section(':', 0, 0), QRectF(e.w * 0.2, 5, e.w * 0.6, e.w * 0.6), kAccent, name);
        const QString text = e.arg.section(':', 1);
        QFont f("WenQuanYi Micro Hei");
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(hot ? kAccent : kChrome);
        const double top = 5 + e.w * 0.6 + 4;
        for (int i = 0; i < text.size(); ++i) p.drawText(QRectF(0, top + i * 15, e.w, 15), Qt::AlignCenter, text.mid(i, 1));
    } else if (e.kind == "veil") {
        // A see-through white plate for items on a coloured band; the argument is its opacity.
        RoundRect(p, QRectF(0, 0, e.w, e.h), QColor(255, 255, 255, e.arg.toInt()), QColor(255, 255, 255, std::min(255, e.arg.toInt() * 2)));
    } else if (e.kind == "titleband") {
        // The main window's title band of skin N (1-9): dark enough for the
        // band's white texts, lighter towards the bottom, no edges when stretched.
        p.fillRect(QRect(0, 0, e.w, e.h), BandGradient(e.value.toInt() - 1, e.h));
    } else if (e.kind == "skinpreview") {
        // The skin chooser's tile of skin N (0-8): a small window under that skin's band.
        RoundRect(p, QRectF(0.5, 0.5, e.w - 1, e.h - 1), kPanel, kBorder, 3);
        const int band = e.h * 2 / 5;
        p.save();
        p.setClipRect(QRect(1, 1, e.w - 2, band));
        QPainterPath top;
        top.addRoundedRect(QRectF(1, 1, e.w - 2, band + 4), 2, 2);
        p.fillPath(top, BandGradient(e.value.toInt(), band));
        p.restore();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(6 + i * 12, band / 2 - 2, 9, 4), 1.5, 1.5);
        p.setBrush(kPanelEdge);
        for (int i = 0; i < 3; ++i) p.drawRect(QRectF(6, band + 6 + i * 6, e.w - 12 - i * 14, 2.5));
    } else if (e.kind == "band") {
        p.fillRect(QRect(0, 0, e.w, e.h), kAccent);
    } else if (e.kind == "treestates") {
        // A check-box tree's state pictures, 13 wide: none, unticked, partly ticked, ticked.
        for (int i = 1; i < 4; ++i) {
            const int x = 13 * i;
            RoundRect(p, QRectF(x + 0.5, 0.5, 12, 12), i == 3 ? kAccent : kFace, i == 3 ? kAccent : kBorder, 2);
            if (i == 2) p.fillRect(QRectF(x + 3.5, 3.5, 6, 6), kAccent);
            if (i == 3) {
                p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(QPolygonF({QPointF(x + 3, 6.5), QPointF(x + 5.5, 9), QPointF(x + 10, 4)}));
            }
        }
    } else if (e.kind == "checkstrip") {
        for (int i = 0; i < 6; ++i) DrawMark(p, i * 15, false, i >= 3, i % 3);
    } else if (e.kind == "radiostrip") {
        // unchecked, unchecked pressed, checked, checked pressed
        for (int i = 0; i < 4; ++i) DrawMark(p, i * 15, true, i >= 2, i % 2 ? 2 : 0);
    } else if (e.kind == "frame") {
        RoundRect(p, QRectF(0, 0, e.w, e.h), kFace, e.state == "hover" ? kBorderHover : QColor(149, 149, 149), 3);
    } else if (e.kind == "arrow") {
        QColor fill = e.state == "hover" ? kFaceHover : e.state == "pressed" ? kFacePress : e.state == "disabled" ? kFaceDisabled : kFace;
        RoundRect(p, QRectF(0, 0, e.w, e.h), fill, QColor(), 3);
        DrawGlyph(p, "down", QRectF(0, 0, e.w, e.h), e.state == "disabled" ? QColor(0xB8, 0xBE, 0xC7) : kChrome, name);
    } else if (e.kind == "bar") {
        RoundRect(p, QRectF(0, 0, e.w, e.h), kAccent, QColor());
    } else if (e.kind == "track") {
        RoundRect(p, QRectF(0, 0, e.w, e.h), kPanelEdge, QColor());
    } else if (e.kind == "panel") {
        p.fillRect(QRect(0, 0, e.w, e.h), kPanel);
        p.fillRect(QRect(0, e.h - 1, e.w, 1), kPanelEdge);
    } else if (e.kind == "line") {
        p.fillRect(QRect(0, 0, e.w, e.h), e.h > 2 ? QColor(0, 0, 0, 24) : kPanelEdge);
    } else {
        DrawIcon(p, e, name);
    }
}

bool Write(const Entry& e, const QString& root)
{
    QString rel = e.key;
    rel.replace('\\', '/');
    const QString path = root + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString ext = QFileInfo(path).suffix().toLower();
    const bool opaque = ext == "bmp" || ext == "jpg";
    QImage img(e.w, e.h, QImage::Format_ARGB32_Premultiplied);
    // Bitmap skins have no alpha: what should show the background is magenta.
    img.fill(ext == "bmp" ? kMagenta : ext == "jpg" ? kPanel : QColor(Qt::transparent));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        Draw(p, e, e.value.isEmpty() ? QFileInfo(path).completeBaseName() : e.value);
    }
    if (opaque) {
        // Antialiased edges over magenta would leave pink fringes: snap them.
        img = img.convertToFormat(QImage::Format_RGB32);
        if (ext == "bmp") {
            QImage alpha(e.w, e.h, QImage::Format_ARGB32_Premultiplied);
            alpha.fill(Qt::transparent);
            QPainter p(&alpha);
            p.setRenderHint(QPainter::Antialiasing, true);
            Draw(p, e, e.value.isEmpty() ? QFileInfo(path).completeBaseName() : e.value);
            p.end();
            QImage flat(e.w, e.h, QImage::Format_ARGB32_Premultiplied);
            flat.fill(kPanel);
            QPainter q(&flat);
            q.drawImage(0, 0, alpha);
            q.end();
            for (int y = 0; y < e.h; ++y)
                for (int x = 0; x < e.w; ++x)
                    img.setPixel(x, y, qAlpha(alpha.pixel(x, y)) < 128 ? kMagenta.rgb() : flat.pixel(x, y));
        }
        return img.save(path, ext == "bmp" ? "BMP" : "JPG", 95);
    }
    return img.save(path, "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: SkinGen <list> <program folder>\n");
        return 2;
    }
    QFile list(QString::fromLocal8Bit(argv[1]));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "SkinGen: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString root = QString::fromLocal8Bit(argv[2]);
    QTextStream in(&list);
    in.setEncoding(QStringConverter::Utf8);
    int written = 0, failed = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList f = line.split('|');
        const bool pattern = f.size() == 7 && (f[0].contains("%s") || f[0].contains("%d"));
        if (f.size() != 6 && !pattern) {
            std::fprintf(stderr, "SkinGen: bad line: %s\n", qPrintable(line));
            ++failed;
            continue;
        }
        // A pattern line draws one picture per value, the key's placeholder filled with it.
        const QStringList values = pattern ? Values(f[6]) : QStringList{QString()};
        for (const QString& v : values) {
            Entry e{f[0], f[1], f[4], f[5], f[2].toInt(), f[3].toInt(), v};
            if (pattern) e.key = QString(f[0]).replace("%s", v).replace("%d", v);
            if (e.w <= 0 || e.h <= 0 || !Write(e, root)) {
                std::fprintf(stderr, "SkinGen: cannot write %s\n", qPrintable(e.key));
                ++failed;
            } else {
                ++written;
            }
        }
    }
    std::printf("SkinGen: %d pictures\n", written);
    return failed ? 1 : 0;
}
