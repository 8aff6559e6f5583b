/*
 * Shows one shared tip bubble whose arrow points at a screen position, with text split at '|' and
 * optional '<...>' links after it. ShowToolTips stores the text and anchor, SizeAndPlace measures
 * the text, and ArrowTip picks the edge and place of the arrow so that the bubble fits; the fade
 * object then runs the display time. OnPaint draws text and links, records the link rectangles
 * that the mouse handlers test, and cuts the window to the bubble's shape. Create must run before
 * ShowToolTips, which measures and moves the window.
 */
#include "VelPopupTips.h"

#include "MemDC.h"
#include "SkinWindowClass.h"
#include "TipFade.h"
#include "Util.h"

#include <cmath>

namespace {

constexpr int kDepth = 16;    // arrow depth
constexpr int kBase = 12;     // arrow base width
constexpr int kFromCorner = 16;

// A direction packs the arrow's edge in the high four bits and its place along that edge in the
// low four: 0x12 is the bottom edge, centred.
int Side(int dir) { return dir >> 4; } // 0 top, 1 bottom, 2 left, 3 right
int Place(int dir) { return dir & 0x0F; } // 0 near the start, 1 near the end, 2 centred
bool Horizontal(int dir) { return Side(dir) < 2; } // arrow on the top or bottom edge

// Agrees with the number of pieces from SplitLines: a trailing '|' opens no extra line, so "a|b"
// and "a|b|" both give 2, while an empty piece between two separators counts.
int CountLines(const CString& text)
{
    int lines = 0, start = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] == L'|') {
            ++lines;
            start = i + 1;
        }
    if (start < text.GetLength()) ++lines;
    return lines;
}

std::vector<CString> SplitLines(const CString& text)
{
    std::vector<CString> out;
    int start = 0;
    // Runs one step past the last character so the final piece is closed without a '|'; the length
    // test comes first, so text[i] is not read there.
    for (int i = 0; i <= text.GetLength(); ++i)
        if (i == text.GetLength() || text[i] == L'|') {
            if (i < text.GetLength() || start < text.GetLength()) out.push_back(text.Mid(start, i - start));
            start = i + 1;
        }
    return out;
}

bool OnlySeparators(const CString& text)
{
    CString t = text;
    t.Trim();
    if (t.IsEmpty()) return false;
    for (int i = 0; i < t.GetLength(); ++i)
        if (t[i] != L'|') return false;
    return true;
}

CRect VirtualScreen()
{
    // With several monitors the origin can be negative, so the size is added to x and y.
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return CRect(x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

} // namespace

CVelPopupTips* CVelPopupTips::s_pInstance = nullptr;

// The instance appears on first use, without a window; Create has to follow. DestroyInstance frees
// it, so callers must not keep the pointer beyond that.
CVelPopupTips* CVelPopupTips::GetInstance()
{
    if (!s_pInstance) s_pInstance = new CVelPopupTips;
    return s_pInstance;
}

void CVelPopupTips::DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

// Hides the tip if it was shown for hWnd or for a window below it. The anchor is cleared so that
// the next tip at the same position counts as new in ShowToolTips.
void CVelPopupTips::HideTipOf(HWND hWnd)
{
    CVelPopupTips* tips = s_pInstance;
    if (!tips || !hWnd || !tips->m_hShownFor || !::IsWindow(tips->m_hWnd)) return;
    if (tips->m_hShownFor != hWnd && !::IsChild(hWnd, tips->m_hShownFor)) return;
    tips->m_fade->Stop(*tips);
    tips->ShowWindow(SW_HIDE);
    tips->m_ptAnchor = CPoint(0, 0);
    tips->m_hShownFor = nullptr;
}

CVelPopupTips::CVelPopupTips() : m_fade(std::make_unique<vel::skin::TipFade>(2000))
{
    SetDefaultSizes(true);
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    m_brBorder.CreateSolidBrush(RGB(214, 180, 107));
    vel::skin::RegisterSkinClass(L"CVelPopupTips");
}

CVelPopupTips::~CVelPopupTips()
{
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

// MakeShape reads slots 0 and 1 as corner rounding, 4 as the arrow's base and 5 as its depth. With
// false all nine become 0, and MakeShape then adds no arrow.
void CVelPopupTips::SetDefaultSizes(bool bDefault)
{
    const int defaults[9] = {4, 4, 12, 12, kBase, kDepth, kFromCorner, 0, 0};
    for (int i = 0; i < 9; ++i) SetSize(i, bDefault ? defaults[i] : 0);
}

// The window starts hidden and without a size. pParent, or its top-level window, becomes the
// owner, which OnLButtonUp looks up to report link clicks.
int CVelPopupTips::Create(CWnd* pParent, UINT)
{
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"CVelPopupTips", L"", WS_POPUP, 0, 0, 0, 0,
                  pParent ? pParent->m_hWnd : nullptr, nullptr))
        return 0;
    SetDefaultSizes(true);
    return 1;
}

int CVelPopupTips::GetAlpha() const { return m_fade->Alpha(); }

CString CVelPopupTips::GetCurrentPath(bool bDoubleBackslash) { return CUtil::GetCurrentPath(bDoubleBackslash); }

// Links need text before them: "Tip<Open>" has a link, while "<Open>" is shown as plain text.
bool CVelPopupTips::IsLinkMode() const
{
    const int lt = m_strText.Find(L'<');
    return lt > 0 && m_strText.Left(1) != L">";
}

CString CVelPopupTips::ShownText() const
{
    return IsLinkMode() ? m_strText.Left(m_strText.Find(L'<')) : m_strText;
}

int CVelPopupTips::ShowToolTips(CString text, CPoint anchor, ARROW_DIRECTION direction, CString code, int displayMs)
{
    m_strText = text;
    m_direction = direction;
    m_strCode = code;
    m_fade->SetDisplayTime(displayMs);
    // A text of separators only has no line to show.
    if (OnlySeparators(text)) {
        m_fade->Stop(*this);
        ShowWindow(SW_HIDE);
        return 1;
    }
    CRect box;
    // (0, 0) asks for the main window's middle: for a window from (0, 0) to (1000, 800) the box
    // starts at (400, 370). Its 200 by 60 is only a first size; its corner is the point the arrow
    // will touch.
    if (anchor.x != 0 || anchor.y != 0) {
        box = CRect(anchor.x, anchor.y, anchor.x + 200, anchor.y + 60);
    } else {
        CRect main(0, 0, 0, 0);
        if (HWND hMain = CUtil::GetVelMainDlgHwnd(); ::IsWindow(hMain)) ::GetWindowRect(hMain, &main);
        const int left = main.left + main.Width() / 2 - 100, top = main.top + main.Height() / 2 - 30;
        box = CRect(left, top, left + 200, top + 60);
    }
    m_nLinkHeight = IsLinkMode() ? 16 : 0;
    if (box.TopLeft() != m_ptAnchor && !text.IsEmpty()) {
        m_ptAnchor = box.TopLeft();
        m_rcBubble = box;
    }
    SizeAndPlace(box);
    ::SetWindowRgn(m_hWnd, nullptr, FALSE);
    // A code whose INI value is no longer "0" keeps the tip from being started; OnLButtonUp writes
    // "1" there after a link click.
    if (m_strCode.IsEmpty() || CUtil::GetVelClientINIVal(L"POPUPWNDCONFIG", m_strCode, L"0") == L"0") {
        Invalidate();
        m_fade->Stop(*this);
        m_fade->Start(*this);
    }
    return 1;
}

// Sizes three cases: one line, wrapped text, and text split at '|'. ArrowTip may afterwards move
// the arrow to the opposite edge, but not from top or bottom to a side, so the room reserved for
// it here stays right.
void CVelPopupTips::SizeAndPlace(CRect box)
{
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    const bool sideArrow = !Horizontal(m_direction);
    const int limit = box.Width() - 6 - (sideArrow ? 20 : 0);
    CString text = ShownText();
    int w = m_rcBubble.Width(), h = m_rcBubble.Height();
    if (text.Find(L'|') < 0) {
        text.Trim();
        const int tw = dc.GetTextExtent(text).cx;
        // Text 400 wide in a 200 box with the arrow on top has a limit of 194 and needs 3 lines,
        // so without links the height is 12 * 3 + 10 + 20 = 66.
        const int lines = limit > 0 ? std::max(1, static_cast<int>(std::ceil(tw / double(limit)))) : 1;
        if (lines == 1) {
            if (sideArrow) {
                h = 45;
                w = tw + 30;
            } else {
                w = tw + 10;
            }
        } else {
            h = 12 * lines + m_nLinkHeight + 10 + (sideArrow ? 0 : 20);
        }
    } else {
        const std::vector<CString> lines = SplitLines(text);
        const int n = CountLines(text);
        // The first line alone sets the width; a later line that does not fit ends in an ellipsis
        // when drawn.
        w = dc.GetTextExtent(lines.empty() ? CString() : lines.front()).cx + 10 + (sideArrow ? 20 : 0);
        h = 12 * n + m_nLinkHeight + 10 + (sideArrow ? 0 : 20) + (n == 1 ? 20 : 0);
    }
    dc.SelectObject(old);
    // ArrowTip reads the size from m_rcBubble, so it must be stored before the call; the position
    // can only follow once the tip's offset inside the bubble is known.
    m_rcBubble = CRect(m_rcBubble.TopLeft(), CSize(w, h));
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, w, h, SWP_NOMOVE | SWP_NOACTIVATE);
    const CPoint tip = ArrowTip();
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_ptAnchor.x - tip.x, m_ptAnchor.y - tip.y, w, h, SWP_NOACTIVATE);
    m_rcBubble = CRect(CPoint(m_ptAnchor.x - tip.x, m_ptAnchor.y - tip.y), CSize(w, h));
}

CPoint CVelPopupTips::ArrowTip()
{
    // A hint pointing into the main window stays inside it, where it is
    // read whole and does not hang off the program's edge.
    CRect bounds = VirtualScreen();
    if (const HWND hMain = CUtil::GetVelMainDlgHwnd(); ::IsWindow(hMain)) {
        CRect main;
        ::GetWindowRect(hMain, &main);
        if (main.PtInRect(m_ptAnchor) && main.Width() >= m_rcBubble.Width() && main.Height() >= m_rcBubble.Height())
            bounds = main;
    }
    CPoint tip;
    m_direction = AdjustDirection(m_direction, m_ptAnchor, m_rcBubble.Width(), m_rcBubble.Height(), bounds, tip);
    return tip;
}

// Returns the direction that suits the bounds and sets tip, the arrow's point relative to the
// bubble's top left corner. An arrow on the top edge means the bubble hangs below the anchor, so
// too little room below moves the arrow to the bottom edge.
ARROW_DIRECTION CVelPopupTips::AdjustDirection(ARROW_DIRECTION dir, CPoint a, int W, int H, CRect screen, CPoint& tip)
{
    const int m = kFromCorner;
    int side = Side(dir), place = Place(dir);
    // Along an axis: the place of the arrow by where the bubble would leave the screen.
    auto along = [](int place, int at, int size, int lo, int hi) {
        // Arrow near the start at x 1900, width 200, screen 0 to 1920: the right end would be
        // 2084, the mirrored left end is 1716, so the place becomes 1. If both ends failed it
        // would be 2.
        if (place == 0 && at + size - m > hi) return at - size + m < lo ? 2 : 1;
        if (place == 1 && at - size + m < lo) return at + size - m > hi ? 2 : 0;
        if (place == 2) {
            if (at - lo <= m) return 0;
            if (hi - at <= m) return 1;
        }
        return place;
    };
    if (side < 2) {
        place = along(place, a.x, W, screen.left, screen.right);
        if (side == 0 && a.y + H > screen.bottom) side = 1;
        else if (side == 1 && a.y - H < screen.top) side = 0;
    } else {
        if (side == 2 && a.x + W > screen.right) side = 3;
        else if (side == 3 && a.x - W < screen.left) side = 2;
        place = along(place, a.y, H, screen.top, screen.bottom);
    }
    const bool horizontal = side < 2;
    const int size = horizontal ? W : H, at = horizontal ? a.x : a.y;
    const int lo = horizontal ? screen.left : screen.top, hi = horizontal ? screen.right : screen.bottom;
    int pos = place == 0 ? m : place == 1 ? size - m : size / 2;
    if (place == 2) {
        const int start = at - size / 2;
        // The bubble slides back inside while its arrow stays on the anchor: at 1850 with width
        // 200 it would end at 1950, so pos grows from 100 to 130 and it ends at 1920.
        if (start + size > hi) pos += start + size - hi;
        if (start < lo) pos -= lo - start;
    }
    // The bubble starts at "at - pos", so pos may not exceed "at - lo"; for place 1 it is the far
    // end that may not pass hi.
    if (place == 0 || place == 2) pos = std::min(pos, at - lo);
    else pos = std::max(pos, at + size - hi);
    if (horizontal) tip = CPoint(pos, side == 0 ? 0 : H);
    else tip = CPoint(side == 2 ? 0 : W, pos);
    return static_cast<ARROW_DIRECTION>(side << 4 | place);
}

// Builds the outline in shape, which must not hold a region yet, and returns that same object.
CRgn* CVelPopupTips::MakeShape(CRgn& shape, CPoint tip) const
{
    CRect rc;
    GetClientRect(&rc);
    const int depth = GetSize(5), base = GetSize(4);
    CRect body = rc;
    const int side = Side(m_direction), place = Place(m_direction);
    if (side == 0) body.top += depth;
    if (side == 1) body.bottom -= depth;
    if (side == 2) body.left += depth;
    if (side == 3) body.right -= depth;
    shape.CreateRoundRectRgn(body.left, body.top, body.right + 1, body.bottom + 1, GetSize(0), GetSize(1));
    if (!depth || !base) return &shape;
    const bool horizontal = side < 2;
    const int size = horizontal ? rc.Width() : rc.Height();
    const int along = horizontal ? tip.x : tip.y;
    int b0 = along - base / 2, b1 = along + base / 2;
    // Near an end the base is fixed at 16 to 28 from the corner, while the tip may lie closer to
    // the edge, so the arrow can lean.
    if (place == 0) b0 = kFromCorner, b1 = kFromCorner + base;
    if (place == 1) b0 = size - kFromCorner - base, b1 = size - kFromCorner;
    const int edge = side == 0 ? body.top : side == 1 ? body.bottom : side == 2 ? body.left : body.right;
    POINT pts[3];
    if (horizontal) {
        pts[0] = POINT{b0, edge};
        pts[1] = POINT{tip.x, tip.y};
        pts[2] = POINT{b1, edge};
    } else {
        pts[0] = POINT{edge, b0};
        pts[1] = POINT{tip.x, tip.y};
        pts[2] = POINT{edge, b1};
    }
    CRgn arrow;
    arrow.CreatePolygonRgn(pts, 3, WINDING);
    shape.CombineRgn(&shape, &arrow, RGN_OR);
    return &shape;
}

BOOL CVelPopupTips::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelPopupTips::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, rc);
    dc.FillSolidRect(&rc, RGB(251, 230, 147));
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(60, 60, 60));
    CRect area = rc;
    area.DeflateRect(3, 3);
    switch (Side(m_direction)) {
    case 0: area.top += 20; break;
    case 1: area.bottom -= 20; break;
    case 2: area.left += 20; break;
    default: area.right -= 20; break;
    }
    m_links.clear();
    if (IsLinkMode()) {
        CString part = m_strText.Mid(m_strText.Find(L'<'));
        // Taken from the end, so "Tip<A><B>" yields B, then A; the layout below runs from right to
        // left and so restores the written order.
        for (;;) {
            const int lt = part.ReverseFind(L'<');
            const int gt = part.ReverseFind(L'>');
            if (lt < 0 || gt < lt) break;
            m_links.push_back({part.Mid(lt + 1, gt - lt - 1), CRect()});
            part = part.Left(lt);
        }
    }
    CString text = ShownText();
    int reference = area.bottom;
    if (text.Find(L'|') < 0) {
        text.Trim();
        const int tw = dc.GetTextExtent(text).cx;
        const int lines = area.Width() > 0 ? static_cast<int>(std::ceil(tw / double(area.Width()))) : 1;
        if (lines <= 1) dc.DrawText(text, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        else dc.DrawText(text, &area, DT_LEFT | DT_WORDBREAK | DT_END_ELLIPSIS);
    } else {
        const std::vector<CString> lines = SplitLines(text);
        if (lines.size() == 1) {
            dc.DrawText(lines.front(), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        } else {
            CRect line(area.left, area.top, area.right, area.top + 12);
            for (const CString& one : lines) {
                dc.DrawText(one, &line, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
                // Links reach from 10 above this mark to 2 below it, so they start 4 pixels under
                // the last line.
                reference = line.bottom + 14;
                line.OffsetRect(0, 14);
            }
        }
    }
    int right = area.right;
    for (Link& link : m_links) {
        const int w = dc.GetTextExtent(link.text).cx;
        link.rect = CRect(right - w, reference - 10, right, reference + 2);
        dc.SetTextColor(link.rect.PtInRect(m_ptMouse) ? m_crLinkHover : m_crLink);
        dc.DrawText(link.text, &link.rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        right = link.rect.left - 5;
    }
    dc.SelectObject(old);
    const CPoint tip = ArrowTip();
    CRgn shape;
    MakeShape(shape, tip);
    dc.FrameRgn(&shape, &m_brBorder, 1, 1);
    CRgn region;
    // CopyRgn needs an existing region to copy into. SetWindowRgn then takes over the handle,
    // which is why it is detached and not deleted here.
    region.CreateRectRgn(0, 0, 0, 0);
    region.CopyRgn(&shape);
    ::SetWindowRgn(m_hWnd, static_cast<HRGN>(region.Detach()), FALSE);
}

void CVelPopupTips::OnTimer(UINT_PTR nIDEvent)
{
    bool hidden = false;
    if (!m_fade->OnTimer(*this, nIDEvent, hidden)) return CWnd::OnTimer(nIDEvent);
    if (hidden) m_ptAnchor = CPoint(0, 0);
}

void CVelPopupTips::OnMouseMove(UINT nFlags, CPoint point)
{
    m_ptMouse = point;
    for (const Link& link : m_links)
        if (link.rect.PtInRect(point)) Invalidate(FALSE);
    m_fade->Hold(*this);
    CWnd::OnMouseMove(nFlags, point);
}

void CVelPopupTips::OnMouseLeave()
{
    m_fade->Release(*this);
    m_ptMouse = CPoint(0, 0);
    Invalidate(FALSE);
}

void CVelPopupTips::OnLButtonUp(UINT, CPoint)
{
    for (const Link& link : m_links) {
        if (!link.rect.PtInRect(m_ptMouse)) continue;
        CString word = link.text;
        word.Trim();
        if (!m_strCode.IsEmpty() && !word.IsEmpty()) CUtil::SetVelClientINIVal(L"POPUPWNDCONFIG", m_strCode, L"1");
        // The copy keeps the string alive during the synchronous SendMessage, even if the handler
        // causes a repaint that rebuilds m_links; link itself is not used again before the return.
        // The receiver must copy the text to keep it.
        const CString sent = link.text;
        if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER))
            ::SendMessage(owner, MSG_LINK, reinterpret_cast<WPARAM>(sent.GetString()), 0);
        m_fade->Stop(*this);
        ShowWindow(SW_HIDE);
        return;
    }
}
