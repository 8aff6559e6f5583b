/*
 * Draws and measures text for the GDI calls with Qt's painter and font metrics. A call looks up
 * the DcData behind its HDC, builds a QFont from the state kept there and, for drawing, paints
 * through the painter that Begin() returns. DrawTextW lays out lines in a box: prefix marks and
 * tabs first, then line breaks, then ellipsis, then painting. TextOutW and ExtTextOutW share
 * TextOutImpl, which places one run at a point and can move the current position in the device
 * state. The CDC members forward to these functions or read the same state directly.
 */
#include "GdiData.h"
#include "GdiQt.h"
#include "TextCache.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cwchar>
#include <optional>

using namespace vel::gdi;

namespace {

// A negative n means the text ends at its zero; otherwise exactly n units are read, zeros
// included. Where wchar_t has 32 bits, a character beyond U+FFFF becomes two QChars, so the result
// can be longer than n.
QString ToQ(LPCTSTR s, int n)
{
    if (!s) return QString();
    const size_t len = n < 0 ? wcslen(s) : static_cast<size_t>(n);
    return QString::fromWCharArray(s, static_cast<qsizetype>(len));
}

// Extra character spacing goes into the font itself, so measuring and painting with this font both
// include it.
QFont FontFor(const DcData* d)
{
    QFont f = FontOf(d->st.font);
    if (d->st.charExtra) f.setLetterSpacing(QFont::AbsoluteSpacing, d->st.charExtra);
    return f;
}

const QString kDots = QStringLiteral("...");

// A font's metrics, measuring with the texts it remembers where it has them.
class Measure {
public:
    // Plain metrics are built just when TextsOf gives nothing, so exactly one of m_texts and m_own
    // is set and the other methods need to test m_texts alone.
    Measure(const DcData* d, const QFont& font) : m_texts(TextsOf(Key(d), font))
    {
        if (!m_texts) m_own.emplace(font);
    }
    const QFontMetrics& Fm() const { return m_texts ? m_texts->fm : *m_own; }
    int Advance(const QString& s) const { return m_texts ? m_texts->Advance(s) : m_own->horizontalAdvance(s); }
    FontTexts* Texts() const { return m_texts; }

private:
    // Spacing changes every advance, so it must be part of the key; otherwise a font with spacing
    // 2 would share remembered widths with the same font at spacing 0. With spacing 2 the key ends
    // in "|2".
    static QString Key(const DcData* d)
    {
        QString key = FontTextsKey(d->st.font);
        if (d->st.charExtra) key += QStringLiteral("|%1").arg(d->st.charExtra);
        return key;
    }
    // Not owned here; null means that m_own does the measuring.
    FontTexts* m_texts;
    std::optional<QFontMetrics> m_own;
};

QString TrimRight(QString s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
    return s;
}

// Keeps the last part of a path whole and shortens what comes before it.
QString ElidePath(const QString& s, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(s) <= width) return s;
    // Both kinds of slash count as separators, and the later one starts the last part.
    const int slash = static_cast<int>(std::max(s.lastIndexOf(QLatin1Char('\\')), s.lastIndexOf(QLatin1Char('/'))));
    // With no separator (-1), or one at the very start (0), there is nothing in front to shorten.
    if (slash <= 0) return ElideEnd(s, fm, width);
    // The tail keeps its separator. For "C:\dir\file.txt" the tail is "\file.txt" and the head
    // "C:\dir" loses characters from its end, giving for example "C:\d...\file.txt".
    const QString tail = s.mid(slash);
    QString head = s.left(slash);
    while (!head.isEmpty() && fm.horizontalAdvance(head + kDots + tail) > width) head.chop(1);
    // Nothing of the head could be kept, so the dots and the tail must meet the width on their
    // own.
    if (head.isEmpty()) return ElideEnd(kDots + tail, fm, width);
    return head + kDots + tail;
}

// Breaks a paragraph into lines no wider than width: at the break chances of
// the text (between words, between Chinese characters), and inside a word
// that is wider than the line on its own.
QStringList Wrap(const QString& para, const QFontMetrics& fm, int width)
{
    QStringList lines;
    const int n = static_cast<int>(para.size());
    // An empty paragraph still gives one line, so blank lines keep their height.
    if (n == 0) return {QString()};
    int start = 0;
    while (start < n) {
        QTextBoundaryFinder bf(QTextBoundaryFinder::Line, para);
        bf.setPosition(start);
        // best is the furthest break that still fits, first the nearest break whether it fits or
        // not; first limits the cut inside a word below.
        int best = -1;
        int first = -1;
        for (int b = static_cast<int>(bf.toNextBoundary()); b != -1; b = static_cast<int>(bf.toNextBoundary())) {
            if (first < 0) first = b;
            // Spaces at the end of a line do not count towards its width, so a word that just fits
            // is not pushed down by the space after it.
            if (fm.horizontalAdvance(TrimRight(para.mid(start, b - start))) <= width) best = b;
            else break;
            if (b >= n) break;
        }
        // Not even the first piece fits, so it is cut between characters. One character is taken
        // even if it is too wide, which keeps the outer loop moving: a width of 0 gives one
        // character per line.
        if (best <= start) {
            const int wordEnd = first > start ? first : n;
            int k = start + 1;
            // A surrogate pair is taken as a whole, since half of one is not a character.
            if (k < n && para.at(k).isLowSurrogate()) ++k;
            while (k < wordEnd) {
                int next = k + 1;
                if (next < n && para.at(next).isLowSurrogate()) ++next;
                if (fm.horizontalAdvance(para.mid(start, next - start)) > width) break;
                k = next;
            }
            best = k;
        }
        lines << TrimRight(para.mid(start, best - start));
        // Spaces at the break belong to neither line: "ab  cd" with room for "ab" breaks at 4,
        // gives "ab" and goes on with "cd".
        start = best;
        while (start < n && para.at(start) == QLatin1Char(' ')) ++start;
    }
    return lines;
}

// Removes the '&' marks of mnemonics ("&&" stays one '&'); returns the
// position of the underlined character, or -1.
QString StripPrefix(const QString& s, int* underline)
{
    QString out;
    *underline = -1;
    for (int i = 0; i < s.size(); ++i) {
        // A lone '&' at the very end has nothing to mark and stays in the text.
        if (s.at(i) == QLatin1Char('&') && i + 1 < s.size()) {
            ++i;
            // The position is an index into the stripped text, and a later mark replaces an
            // earlier one: "Save &As" becomes "Save As" with 5.
            if (s.at(i) != QLatin1Char('&')) *underline = static_cast<int>(out.size());
        }
        out += s.at(i);
    }
    return out;
}

// Tab stops lie at every eighth character of the output, counted in characters and not in pixels.
// A tab adds at least one space: "ab\tc" gets six, which puts 'c' at index 8.
QString ExpandTabs(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('\t')) {
            do out += QLatin1Char(' ');
            while (out.size() % 8);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Returns the distance from the top of the box to the bottom of the laid out lines, or 0 when the
// device, text or rectangle is missing. With DT_CALCRECT it changes the rectangle and paints
// nothing.
int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    DcData* d = DcOf(hdc);
    if (!d || !lprc || !lpchText) return 0;
    const QFont font = FontFor(d);
    const Measure measure(d, font);
    const QFontMetrics& fm = measure.Fm();
    const int lineH = fm.ascent() + fm.descent() + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
    QString text = ToQ(lpchText, cchText);
    int underline = -1;
    if (!(format & DT_NOPREFIX)) text = StripPrefix(text, &underline);
    // The marks are still removed from the text; just the line under the character is dropped.
    if (format & DT_HIDEPREFIX) underline = -1;
    if (format & DT_EXPANDTABS) text = ExpandTabs(text);
    const QRect box = Rect(*lprc);
    const bool single = (format & DT_SINGLELINE) != 0;

    QStringList lines;
    // Line ends are deleted, not replaced by a space, so "a\r\nb" becomes "ab".
    if (single) {
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        lines << text;
    } else {
        // "\r\n" has to come first in the pattern, or the pair would count as two breaks.
        const QStringList paras = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (const QString& p : paras) {
            if (format & DT_WORDBREAK) lines << Wrap(p, fm, std::max(0, box.width()));
            else lines << p;
        }
        // The index refers to the whole text, so it fits no single line once the text is split.
        if (underline >= 0 && lines.size() > 1) underline = -1;
    }

    // Wrapping has already used the incoming width; the right edge then moves to the widest line.
    // Ellipsis is not applied, so the result is the size of the full text.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const QString& l : lines) widest = std::max(widest, measure.Advance(l));
        const int height = lineH * static_cast<int>(lines.size());
        lprc->right = lprc->left + widest;
        lprc->bottom = lprc->top + height;
        return height;
    }

    for (QString& l : lines) {
        if (format & DT_PATH_ELLIPSIS) l = ElidePath(l, fm, box.width());
        else if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
            l = measure.Texts() ? measure.Texts()->ElidedEnd(l, box.width()) : ElideEnd(l, fm, box.width());
    }
    // An edit control shows no line that would be cut at the bottom; with an
    // end ellipsis the last line shown says that more text follows.
    if ((format & DT_EDITCONTROL) && !single) {
        // Counts whole lines, but at least one: a height of 50 with 16 pixel lines shows 3. The
        // inner max guards against dividing by zero.
        const int fit = std::max(1, box.height() / std::max(1, lineH));
        if (lines.size() > fit) {
            while (lines.size() > fit) lines.removeLast();
            if (format & DT_END_ELLIPSIS) {
                QString& last = lines.last();
                while (!last.isEmpty() && fm.horizontalAdvance(last + kDots) > box.width()) last.chop(1);
                last += kDots;
            }
        }
    }

    // Vertical alignment applies to single line text alone. In a box 30 high a 16 pixel line
    // starts 7 down, and the result is 7 + 16 = 23.
    int y = box.top();
    if (single && (format & DT_VCENTER)) y = box.top() + (box.height() - lineH) / 2;
    else if (single && (format & DT_BOTTOM)) y = box.top() + box.height() - lineH;
    const int result = (y - box.top()) + lineH * static_cast<int>(lines.size());

    QPainter* p = d->Begin();
    // The layout is complete here, so the height is valid even without a painter.
    if (!p) return result;
    // The box narrows a clip that is already set instead of replacing it.
    if (!(format & DT_NOCLIP)) p->setClipRect(box, Qt::IntersectClip);
    p->setFont(font);
    for (int i = 0; i < lines.size(); ++i, y += lineH) {
        const QString& l = lines.at(i);
        const int w = measure.Advance(l);
        int x = box.left();
        if (format & DT_CENTER) x = box.left() + (box.width() - w) / 2;
        else if (format & DT_RIGHT) x = box.left() + box.width() - w;
        if (d->st.bkMode == OPAQUE) p->fillRect(QRect(x, y, w, lineH), Color(d->st.bkColor));
        p->setPen(Color(d->st.textColor));
        // The remembered texts may decline to draw, and then the painter does it. Both take the
        // baseline, hence the added ascent.
        if (!measure.Texts() || !measure.Texts()->Draw(p, x, y + fm.ascent(), l)) p->drawText(QPoint(x, y + fm.ascent()), l);
        // Ellipsis may have cut the line before the marked character, so the index is checked
        // against what is left.
        if (underline >= 0 && underline < l.size()) {
            const int ux = x + fm.horizontalAdvance(l.left(underline));
            const int uw = fm.horizontalAdvance(l.mid(underline, 1));
            p->fillRect(QRect(ux, y + fm.ascent() + 1, uw, 1), Color(d->st.textColor));
        }
    }
    return result;
}

namespace {

// dx, when given, must hold one advance for each QChar of s; ExtTextOutW checks this before
// passing it on.
BOOL TextOutImpl(DcData* d, int x, int y, UINT options, const RECT* lprect, const QString& s, const INT* dx)
{
    const QFont font = FontFor(d);
    const Measure measure(d, font);
    const QFontMetrics& fm = measure.Fm();
    const UINT align = d->st.textAlign;
    // The stored position replaces the x and y of the caller.
    if (align & TA_UPDATECP) {
        x = d->st.pos.x();
        y = d->st.pos.y();
    }
    int w = 0;
    if (dx) {
        for (int i = 0; i < s.size(); ++i) w += dx[i];
    } else {
        w = measure.Advance(s);
    }
    const int h = fm.ascent() + fm.descent();
    int left = x;
    // The alignment values share bits: TA_CENTER (6) contains TA_RIGHT (2), and TA_BASELINE (24)
    // contains TA_BOTTOM (8). Each field is therefore masked and compared as a whole; a plain bit
    // test would take centred text for right aligned.
    if ((align & TA_CENTER) == TA_CENTER) left = x - w / 2;
    else if ((align & TA_CENTER) == TA_RIGHT) left = x - w;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE) top = y - fm.ascent();
    else if ((align & TA_BASELINE) == TA_BOTTOM) top = y - h;
    // Right aligned text grows to the left, so the position moves to its left edge. This happens
    // before a painter is asked for, so the position moves even when nothing can be drawn.
    if (align & TA_UPDATECP) {
        const int endX = (align & TA_CENTER) == TA_RIGHT ? left : left + w;
        d->st.pos = QPoint(endX, d->st.pos.y());
    }
    QPainter* p = d->Begin();
    if (!p) return FALSE;
    // The rectangle is filled even for an empty string, which lets a caller use the call just to
    // paint a background.
    if ((options & ETO_OPAQUE) && lprect) p->fillRect(Rect(*lprect), Color(d->st.bkColor));
    if ((options & ETO_CLIPPED) && lprect) p->setClipRect(Rect(*lprect), Qt::IntersectClip);
    if (!(options & ETO_OPAQUE) && d->st.bkMode == OPAQUE && !s.isEmpty())
        p->fillRect(QRect(left, top, w, h), Color(d->st.bkColor));
    p->setFont(font);
    p->setPen(Color(d->st.textColor));
    if (dx) {
        int cx = left;
        for (int i = 0; i < s.size(); ++i) {
            // With given advances each character is placed on its own, because the painter would
            // space a whole string by the font.
            p->drawText(QPoint(cx, top + fm.ascent()), QString(s.at(i)));
            cx += dx[i];
        }
    } else if (!measure.Texts() || !measure.Texts()->Draw(p, left, top + fm.ascent(), s)) {
        p->drawText(QPoint(left, top + fm.ascent()), s);
    }
    return TRUE;
}

} // namespace

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c)
{
    DcData* d = DcOf(hdc);
    // A negative count is refused here because ToQ would read it as "up to the zero".
    if (!d || c < 0) return FALSE;
    return TextOutImpl(d, x, y, 0, nullptr, ToQ(lpString, c), nullptr);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx)
{
    DcData* d = DcOf(hdc);
    if (!d) return FALSE;
    // A null string becomes empty text, so the rectangle can still be filled.
    const QString s = ToQ(lpString, lpString ? static_cast<int>(c) : 0);
    // Per-character advances only hold when each character is one unit.
    const INT* dx = lpDx && s.size() == static_cast<qsizetype>(c) ? lpDx : nullptr;
    return TextOutImpl(d, x, y, options, lprect, s, dx);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl)
{
    DcData* d = DcOf(hdc);
    if (!d || !psizl || c < 0) return FALSE;
    // Measures with the same font and spacing as TextOutImpl, so the extent matches the width it
    // uses for alignment.
    const Measure measure(d, FontFor(d));
    psizl->cx = measure.Advance(ToQ(lpString, lpString ? c : 0));
    psizl->cy = measure.Fm().ascent() + measure.Fm().descent();
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRIC tm)
{
    DcData* d = DcOf(hdc);
    if (!d || !tm) return FALSE;
    const QFont font = FontFor(d);
    const QFontMetrics fm(font);
    LOGFONT lf{};
    ::GetObject(d->st.font, sizeof(lf), &lf);
    *tm = TEXTMETRIC{};
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmHeight = fm.ascent() + fm.descent();
    // The part of the line height beyond the pixel size: a height of 15 at 12 pixels gives 3.
    tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - font.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    // The low bit is set for a variable pitch font, as on Windows.
    tm->tmPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | (font.fixedPitch() ? 0 : 1) | 0x06);
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

// CDC text members

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) { return ::TextOutW(m_hDC, x, y, lpszString, nCount); }

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, LPINT lpDxWidths)
{
    return ::ExtTextOutW(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}

int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat)
{
    return ::DrawTextW(m_hDC, lpszString, nCount, lpRect, nFormat);
}

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat)
{
    return ::DrawTextW(m_hDC, str, str.GetLength(), lpRect, nFormat);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const
{
    // Stays zero if the call below fails, so the caller gets an empty size.
    SIZE s{0, 0};
    ::GetTextExtentPoint32W(m_hDC, lpszString, nCount, &s);
    return CSize(s);
}

CSize CDC::GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }

BOOL CDC::GetTextExtentExPoint(LPCTSTR lpszString, int nCount, int nMaxExtent, LPINT lpnFit, LPINT alpDx,
                               LPSIZE lpSize) const
{
    DcData* d = DcOf(m_hDC);
    if (!d || !lpszString || nCount < 0) return FALSE;
    const QFontMetrics fm(FontFor(d));
    int fit = 0;
    bool fitting = true;
    for (int i = 0; i < nCount; ++i) {
        // Measures the whole prefix each time instead of adding up single characters, so effects
        // between neighbours such as kerning are included. alpDx receives these running widths and
        // needs room for nCount of them.
        const int w = fm.horizontalAdvance(ToQ(lpszString, i + 1));
        if (alpDx) alpDx[i] = w;
        // Once a prefix is too wide, no later one counts. Prefix widths 7, 14 and 21 with a limit
        // of 15 give a fit of 2.
        if (fitting && w <= nMaxExtent) fit = i + 1;
        else fitting = false;
    }
    if (lpnFit) *lpnFit = fit;
    if (lpSize) *lpSize = SIZE{fm.horizontalAdvance(ToQ(lpszString, nCount)), fm.ascent() + fm.descent()};
    return TRUE;
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsW(m_hDC, lpMetrics); }

int CDC::GetTextFace(int nCount, LPTSTR lpszFacename) const
{
    DcData* d = DcOf(m_hDC);
    if (!d) return 0;
    LOGFONT lf{};
    ::GetObject(d->st.font, sizeof(lf), &lf);
    const int len = static_cast<int>(wcsnlen(lf.lfFaceName, LF_FACESIZE));
    // Without a buffer the answer is the size needed, including the closing zero; with one it is
    // the number of characters copied, without it.
    if (!lpszFacename) return len + 1;
    if (nCount <= 0) return 0;
    // One place is kept for the zero: "Arial" with nCount 4 gives "Ari" and returns 3.
    const int n = std::min(len, nCount - 1);
    wmemcpy(lpszFacename, lf.lfFaceName, static_cast<size_t>(n));
    lpszFacename[n] = 0;
    return n;
}

int CDC::GetTextFace(CString& rString) const
{
    // Zeroed, so the string comes out empty when there is no device.
    wchar_t buf[LF_FACESIZE] = {};
    const int n = GetTextFace(LF_FACESIZE, buf);
    rString = buf;
    return n;
}
