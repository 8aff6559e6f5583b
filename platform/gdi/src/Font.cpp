/*
 * Turns LOGFONT descriptions into Qt fonts. The creation functions and CFont members just fill a
 * LOGFONT and pass it to NewFont; the QFont is built by MadeFont when FontOf or FontTextsKey first
 * needs it, and is kept in the FontData with its key. MakeQFont does the conversion, with
 * ResolveFamily choosing an installed family for the requested face. The text code relies on the
 * font and the key describing the same thing.
 */
#include "GdiData.h"
#include "GdiQt.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <cwchar>

namespace vel::gdi {

namespace {

const char* const kCjkFamily = "WenQuanYi Micro Hei";

// Faces of the original platform that draw Chinese; none is installed here.
bool IsChineseFace(const QString& face)
{
    static const char* const names[] = {"simsun", "nsimsun", "simhei", "microsoft yahei", "microsoft yahei ui",
                                        "kaiti", "kaiti_gb2312", "fangsong", "fangsong_gb2312", "lisu", "youyuan",
                                        "stsong", "stheiti", "stkaiti", "dengxian", "ms song"};
    // Names written in Chinese characters are recognised by their code points, so the list needs
    // just the Latin spellings.
    for (QChar c : face)
        if (c.unicode() >= 0x2E80) return true;
    const QString lower = face.toLower();
    for (const char* n : names)
        if (lower == QLatin1String(n)) return true;
    return false;
}

// Expects a name already in lower case, as ResolveFamily passes it; a capital letter would prevent
// a match.
bool IsMonospaceFace(const QString& lower)
{
    return lower.contains(QLatin1String("courier")) || lower == QLatin1String("consolas") ||
           lower.contains(QLatin1String("lucida console")) || lower == QLatin1String("fixedsys") ||
           lower == QLatin1String("terminal");
}

bool IsSerifFace(const QString& lower)
{
    return lower.contains(QLatin1String("times")) || lower == QLatin1String("georgia") ||
           lower.contains(QLatin1String("garamond")) || lower.contains(QLatin1String("book antiqua"));
}

// The order of the candidates is the order of preference; the system font is used when none of
// them is installed.
QString Installed(std::initializer_list<const char*> candidates, QFontDatabase::SystemFont fallback)
{
    for (const char* c : candidates)
        if (QFontDatabase::hasFamily(QString::fromLatin1(c))) return QString::fromLatin1(c);
    return QFontDatabase::systemFont(fallback).family();
}

QString CjkFamily()
{
    // Chosen once, on the first call, and kept for the life of the process, so a font installed
    // later is not picked up. MakeQFont compares against this name, which therefore has to stay
    // the same.
    static const QString family = [] {
        if (QFontDatabase::hasFamily(QString::fromLatin1(kCjkFamily))) return QString::fromLatin1(kCjkFamily);
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        return chinese.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() : chinese.first();
    }();
    return family;
}

} // namespace

QString ResolveFamily(const QString& face)
{
    // Tested before the installed check, so a Chinese face goes to the common Chinese family even
    // if a font of that name exists.
    if (face.isEmpty() || IsChineseFace(face)) return CjkFamily();
    if (QFontDatabase::hasFamily(face)) return face;
    // The face is not installed, so a family of the same kind stands in: "Courier New" becomes
    // "DejaVu Sans Mono" if that is present.
    const QString lower = face.toLower();
    if (IsMonospaceFace(lower)) return Installed({"DejaVu Sans Mono", "Liberation Mono"}, QFontDatabase::FixedFont);
    if (IsSerifFace(lower)) return Installed({"DejaVu Serif", "Liberation Serif"}, QFontDatabase::GeneralFont);
    return Installed({"DejaVu Sans", "Liberation Sans"}, QFontDatabase::GeneralFont);
}

QFont MakeQFont(const LOGFONT& lf)
{
    // The length is bounded because a face name may fill the whole array without a closing zero.
    const QString face = QString::fromWCharArray(lf.lfFaceName, static_cast<int>(wcsnlen(lf.lfFaceName, LF_FACESIZE)));
    const QString family = ResolveFamily(face);
    QFont f;
    // The Chinese family follows as a second choice, so characters missing from a Latin face still
    // find a glyph. It is not listed twice.
    f.setFamilies(family == CjkFamily() ? QStringList{family} : QStringList{family, CjkFamily()});
    // Qt's weights use the same 1 to 1000 scale as LOGFONT; zero or less means no preference and
    // becomes normal.
    f.setWeight(static_cast<QFont::Weight>(lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 1, 1000)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY) f.setStyleStrategy(QFont::NoAntialias);
    // A negative height is the character height; a positive one the cell
    // height, which includes the face's internal leading. The Chinese faces
    // of the original have none, so their cell height is the pixel size.
    int px = 12;
    if (lf.lfHeight < 0) {
        px = -lf.lfHeight;
    } else if (lf.lfHeight > 0) {
        px = lf.lfHeight;
        if (!(face.isEmpty() || IsChineseFace(face))) {
            // Sets a trial size to learn how high the cell gets, then scales down by that ratio.
            // For a height of 16 whose cell measures 19, the size becomes 16 * 16 / 19 = 13.
            f.setPixelSize(px);
            const QFontMetrics fm(f);
            const int cell = fm.ascent() + fm.descent();
            if (cell > px) px = std::max(1, px * px / cell);
        }
    }
    f.setPixelSize(std::max(1, px));
    // Must follow the final pixel size, since the average width is measured at that size. Stretch
    // is a percentage: a width of 8 against an average of 6 gives 133.
    if (lf.lfWidth > 0) {
        const int avg = QFontMetrics(f).averageCharWidth();
        if (avg > 0) f.setStretch(std::clamp<int>(static_cast<int>(lf.lfWidth * 100 / avg), 1, 4000));
    }
    return f;
}

namespace {

// A handle without font data falls back to the default GUI font; the result is null if that has
// none either. The font and its key are set together, so callers may use both whenever the result
// is not null.
FontData* MadeFont(HFONT h)
{
    FontData* d = FontDataOf(h);
    if (!d) d = FontDataOf(GetStockObject(DEFAULT_GUI_FONT));
    if (d && !d->font) {
        d->font = MakeQFont(d->lf);
        // Building a font's key costs more than measuring a short text.
        d->textsKey = d->font->key() + QLatin1Char('|') + d->font->families().join(QLatin1Char(','));
    }
    return d;
}

} // namespace

QFont FontOf(HFONT h)
{
    const FontData* d = MadeFont(h);
    return d ? *d->font : QFont();
}

QString FontTextsKey(HFONT h)
{
    const FontData* d = MadeFont(h);
    // Without font data the key describes the same default QFont that FontOf returns, so key and
    // font still agree.
    return d ? d->textsKey : QFont().key() + QLatin1Char('|') + QFont().families().join(QLatin1Char(','));
}

} // namespace vel::gdi

using namespace vel::gdi;

HFONT CreateFontIndirect(const LOGFONT* lplf)
{
    if (!lplf) return nullptr;
    LOGFONT lf = *lplf;
    // Ends the name in the copy; the caller's structure is left alone.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return NewFont(lf);
}

HFONT CreateFont(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                 DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                 DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName)
{
    LOGFONT lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = static_cast<BYTE>(bItalic);
    lf.lfUnderline = static_cast<BYTE>(bUnderline);
    lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    // Copies at most LF_FACESIZE - 1 characters into the zeroed structure, so the name stays
    // terminated even when it is cut.
    if (pszFaceName) wcsncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return NewFont(lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirect(lpLogFont)); }

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename)
{
    return Attach(::CreateFont(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                               nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // Holds tenths of a point for the moment; CreatePointFontIndirect turns it into pixels.
    lf.lfHeight = nPointSize;
    if (lpszFaceName) wcsncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf, pDC);
}

// The device is ignored and the resolution is fixed. A size of 90 (9 points) gives (90 * 96 + 360)
// / 720 = 12, stored as -12 so that MakeQFont takes it as the character height without correcting
// for the cell.
BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC*)
{
    if (!lpLogFont) return FALSE;
    LOGFONT lf = *lpLogFont;
    // Tenths of a point at 96 pixels per inch, rounded as the system does.
    lf.lfHeight = -std::abs((lf.lfHeight * 96 + 360) / 720);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const { return ::GetObject(m_hObject, sizeof(LOGFONT), pLogFont); }
