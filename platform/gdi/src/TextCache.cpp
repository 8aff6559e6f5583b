/*
 * Speeds up repeated text painting by keeping widths, shortened texts and laid-out glyphs for each
 * font. TextsOf is the way in: it finds or makes the FontTexts for a key in one store that is a
 * child of the application object. FontTexts then answers from its hash tables and falls back to
 * Qt's measuring and layout on a miss. Nothing here takes a lock, so TextsOf serves the
 * application's thread alone. Tables that fill up are emptied whole instead of evicting single
 * entries.
 */
#include "TextCache.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <QThread>

#include <memory>
#include <unordered_map>

namespace vel::gdi {
namespace {

// Texts longer than this are rare in cells and not worth a copy.
constexpr qsizetype kLongText = 256;
// A font's remembered texts are dropped wholesale past this many.
constexpr qsizetype kTextsPerFont = 8192;
constexpr size_t kFonts = 256;

const QString kEllipsis = QStringLiteral("...");

// Lives as long as the application: the fonts' metrics must go before the
// font system does.
class TextStore : public QObject {
public:
    explicit TextStore(QObject* app) : QObject(app)
    {
        // Fonts added or removed change what a family draws with.
        if (auto* gui = qobject_cast<QGuiApplication*>(app))
            connect(gui, &QGuiApplication::fontDatabaseChanged, this, [this] { fonts.clear(); });
    }
    // Clearing this map destroys the FontTexts in it, so a pointer from TextsOf must not be kept
    // across a font database change or a later TextsOf call.
    std::unordered_map<QString, std::unique_ptr<FontTexts>> fonts;
};

TextStore* g_store = nullptr;

TextStore* Store()
{
    if (g_store) return g_store;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    g_store = new TextStore(app);
    // Without this reset, a second application object in the same process would find a dangling
    // pointer here instead of getting a new store.
    QObject::connect(g_store, &QObject::destroyed, [] { g_store = nullptr; });
    return g_store;
}

// Text whose glyphs go left to right in the order of its characters, and
// that has nothing drawText treats apart (tabs, controls, direction marks).
bool PlainLeftToRight(const QString& s)
{
    // Works on UTF-16 units, so any character outside the basic plane, such as an emoji, is
    // refused as a surrogate and not decoded.
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0x0590 && u < 0x0900) || (u >= 0x200B && u <= 0x200F) ||
            (u >= 0x2028 && u <= 0x202E) || (u >= 0x2060 && u <= 0x206F) || (u >= 0xFB1D && u <= 0xFDFF) ||
            (u >= 0xFE70 && u <= 0xFEFF) || c.isSurrogate())
            return false;
    }
    return true;
}

} // namespace

QString ElideEnd(const QString& s, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(s) <= width) return s;
    // Binary search for the longest head that fits, on the assumption that width grows with
    // length. If not even one character fits beside the dots, lo stays 0 and the dots come back
    // alone, even when they are wider than width.
    int lo = 0, hi = static_cast<int>(s.size());
    while (lo < hi) {
        // Rounds up so that the loop ends: with lo = 3 and hi = 4, mid is 4, while rounding down
        // would give 3 and lo = mid would change nothing.
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(s.left(mid) + kEllipsis) <= width) lo = mid;
        else hi = mid - 1;
    }
    // Keeps the cut from splitting a surrogate pair, which would leave half a character before the
    // dots.
    if (lo > 0 && s.at(lo - 1).isHighSurrogate()) --lo;
    return s.left(lo) + kEllipsis;
}

int FontTexts::Advance(const QString& s)
{
    if (s.size() > kLongText) return fm.horizontalAdvance(s);
    if (const auto it = m_widths.constFind(s); it != m_widths.cend()) return *it;
    if (m_widths.size() >= kTextsPerFont) m_widths.clear();
    const int w = fm.horizontalAdvance(s);
    m_widths.insert(s, w);
    return w;
}

QString FontTexts::ElidedEnd(const QString& s, int width)
{
    if (Advance(s) <= width) return s;
    // The width is part of the key, since the same text shortens differently in each column width.
    const QPair<QString, int> key(s, width);
    const bool keep = s.size() <= kLongText;
    if (keep) {
        if (const auto it = m_elided.constFind(key); it != m_elided.cend()) return *it;
    }
    QString out = ElideEnd(s, fm, width);
    if (keep) {
        if (m_elided.size() >= kTextsPerFont) m_elided.clear();
        m_elided.insert(key, out);
    }
    return out;
}

FontTexts* TextsOf(const QString& key, const QFont& font)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    TextStore* store = Store();
    if (!store) return nullptr;
    auto it = store->fonts.find(key);
    if (it == store->fonts.end()) {
        if (store->fonts.size() >= kFonts) store->fonts.clear();
        // The font matters only when the key is new; later calls with that key get the metrics of
        // the first font.
        it = store->fonts.emplace(key, std::make_unique<FontTexts>(font)).first;
    }
    return it->second.get();
}

bool FontTexts::Draw(QPainter* p, int x, int baseline, const QString& s)
{
    // A font set in points reports a pixel size of -1 and is refused too.
    if (s.isEmpty() || s.size() > kLongText || m_font.underline() || m_font.strikeOut() || m_font.overline() ||
        m_font.pixelSize() <= 0)
        return false;
    QPaintEngine* engine = p->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || p->transform().type() > QTransform::TxTranslate ||
        p->font().pixelSize() != m_font.pixelSize() || !PlainLeftToRight(s))
        return false;
    auto it = m_glyphs.find(s);
    if (it == m_glyphs.end()) {
        QTextLayout layout(s, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid()) return false;
        // Each glyph's place from the left end of the baseline.
        const QPointF origin(line.x(), line.y() + line.ascent());
        QList<QGlyphRun> runs = layout.glyphRuns();
        for (QGlyphRun& run : runs) {
            // Glyph places are made relative to the baseline start so that one layout serves any
            // position: with an ascent of 12, a glyph at (0, 12) is stored as (0, 0).
            QList<QPointF> at = run.positions();
            for (QPointF& pt : at) pt -= origin;
            run.setPositions(at);
        }
        if (m_glyphs.size() >= kTextsPerFont) m_glyphs.clear();
        it = m_glyphs.insert(s, runs);
    }
    for (const QGlyphRun& run : *it) p->drawGlyphRun(QPointF(x, baseline), run);
    return true;
}

} // namespace vel::gdi
