// What the card list tests share: a host with a list of each kind, and
// texts read back from the pixels by comparing their ink with the same text
// drawn in the same font.
#pragma once

#include "GdiQt.h"
#include "SkinTest.h"
#include "VelCardListCtrl.h"

#include <QImage>

#include <algorithm>

namespace vel::testing {

struct CardFont {
    const wchar_t* face;
    int height;
    int weight;
    bool underline;
};
inline constexpr CardFont kBodyFont{L"宋体", 12, 500, false};
inline constexpr CardFont kPlainBody{L"宋体", 12, 400, false};
inline constexpr CardFont kLinkFont{L"宋体", 12, 400, true};

inline COLORREF PixelAt(const QImage& img, int x, int y)
{
    return vel::gdi::FromQRgb(img.pixel(x, y));
}

// Where a pixel differs from the background by more than a faint edge, in
// any colour of ink.
inline int Distance(QRgb c, COLORREF back)
{
    return std::max({std::abs(qRed(c) - GetRValue(back)), std::abs(qGreen(c) - GetGValue(back)),
                     std::abs(qBlue(c) - GetBValue(back))});
}
inline bool Ink(QRgb c, COLORREF back, int threshold = 80)
{
    return Distance(c, back) > threshold;
}

// The text drawn as a card draws it, in a picture of the rectangle's size.
inline QImage DrawnText(const CString& text, CardFont f, CSize size, UINT format, COLORREF ink, COLORREF back)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateBitmap(size.cx, size.cy, 1, 32, nullptr);
    CBitmap* oldBmp = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, size.cx, size.cy, back);
    CFont font;
    font.CreateFont(f.height, 0, 0, 0, f.weight, FALSE, f.underline, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, f.face);
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(ink);
    CRect rc(0, 0, size.cx, size.cy);
    dc.DrawText(text, &rc, format);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBmp);
    return vel::gdi::BitmapImage(static_cast<HBITMAP>(bmp.GetSafeHandle()));
}

// The share of pixels whose ink differs between the shot's rectangle and
// the text drawn alone in the same colours; 0 when they are one text.
inline double InkDifference(const QImage& shot, CRect at, COLORREF back, const CString& text, CardFont f,
                            UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, COLORREF ink = RGB(60, 60, 60))
{
    const QImage want = DrawnText(text, f, at.Size(), format, ink, back);
    // Half-way between the background and the ink, so that light ink counts.
    const int threshold = Distance(qRgb(GetRValue(ink), GetGValue(ink), GetBValue(ink)), back) / 2;
    int inked = 0, differ = 0;
    for (int y = 0; y < at.Height(); ++y)
        for (int x = 0; x < at.Width(); ++x) {
            const bool a = Ink(shot.pixel(at.left + x, at.top + y), back, threshold);
            const bool b = Ink(want.pixel(x, y), back, threshold);
            inked += a || b;
            differ += a != b;
        }
    return inked ? static_cast<double>(differ) / inked : 1.0;
}

// The ink colour of a rectangle: the pixel farthest from the background.
inline COLORREF InkColour(const QImage& shot, CRect at, COLORREF back)
{
    COLORREF best = back;
    int far = 0;
    for (int y = at.top; y < at.bottom; ++y)
        for (int x = at.left; x < at.right; ++x) {
            const QRgb c = shot.pixel(x, y);
            const int d = std::abs(qRed(c) - GetRValue(back)) + std::abs(qGreen(c) - GetGValue(back)) +
                          std::abs(qBlue(c) - GetBValue(back));
            if (d > far) {
                far = d;
                best = PixelAt(shot, x, y);
            }
        }
    return best;
}

// A host window holding one card list, attached as a dialog's control is.
class CardListTest : public SkinTest {
protected:
    template <class List> bool Make(List& list, DWORD extra = 0, CRect rc = CRect(0, 0, 680, 360))
    {
        if (!host.m_hWnd && !host.Make(rc.right + 20, rc.bottom + 20)) return false;
        const bool ok = Attach(list, host, L"SysListView32", L"", LVS_REPORT | LVS_OWNERDRAWFIXED | extra, rc, ++m_nextId);
        Pump();
        return ok;
    }
    // The pointer passes over the list and leaves it: no card stays hot.
    void Settle(CVelCardListCtrl& list)
    {
        MouseMove(list.m_hWnd, POINT{5, 5});
        MouseAway();
        Pump();
    }
    CRect Row(CVelCardListCtrl& list, int row)
    {
        CRect rc;
        list.GetItemRect(row, &rc, LVIR_BOUNDS);
        return rc;
    }
    // A card-local rectangle of a row in client co-ordinates.
    CRect On(CVelCardListCtrl& list, int row, CRect local)
    {
        local.OffsetRect(Row(list, row).TopLeft());
        return local;
    }
    // How far the list's empty text, read a line high at the top (plus the
    // offset), is from the given text.
    double EmptyText(CVelCardListCtrl& list, const wchar_t* text, int offset, CardFont font, COLORREF ink,
                     COLORREF fill = RGB(255, 255, 255))
    {
        CRect client;
        list.GetClientRect(&client);
        const QImage shot = Grab(list.m_hWnd);
        return InkDifference(shot, CRect(0, offset, client.right, offset + 16), fill, text, font,
                             DT_CENTER | DT_WORDBREAK | DT_NOPREFIX, ink);
    }

    RecordingParent host;
    UINT m_nextId = 1300;
};

} // namespace vel::testing
