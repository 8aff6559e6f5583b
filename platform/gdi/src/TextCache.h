// Widths and shortened forms of texts, kept per font: lists and labels
// measure and shorten the same texts at every paint, and each measure shapes
// the text anew.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QString>

class QPainter;

namespace vel::gdi {

class FontTexts {
public:
    explicit FontTexts(const QFont& font) : fm(font), m_font(font) {}
    const QFontMetrics fm;
    // fm.horizontalAdvance(s), remembered.
    int Advance(const QString& s);
    // ElideEnd(s, fm, width), remembered.
    QString ElidedEnd(const QString& s, int width);
    // Draws s with its left end on the baseline at (x, baseline) as
    // p->drawText does, from glyphs laid out the first time; false (nothing
    // drawn) where the laid-out glyphs would not be Qt's own (right-to-left
    // or control characters, decorated fonts, a painter that is not a plain
    // raster one).
    bool Draw(QPainter* p, int x, int baseline, const QString& s);

private:
    const QFont m_font;
    QHash<QString, int> m_widths;
    QHash<QString, QList<QGlyphRun>> m_glyphs;
    QHash<QPair<QString, int>, QString> m_elided;
};

// The longest head of s that fits in width with "..." after it (s itself
// when it fits).
QString ElideEnd(const QString& s, const QFontMetrics& fm, int width);

// The texts of a font (key: all that makes its glyphs and their places) on
// the GUI thread; null elsewhere and without an application (callers then
// measure with metrics of their own).
FontTexts* TextsOf(const QString& key, const QFont& font);

} // namespace vel::gdi
