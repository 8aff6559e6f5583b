/*
 * Draws function tiles on a ring of twelve places and reports the one the user picks. The base
 * window owns the tiles, numbers them, lays them out and tracks the mouse leaving; one derived
 * window posts a clicked tile to its parent, the other opens a menu from a tile's hot square and
 * sends the tile's code with the choice. The order is Create, AddItem for the tiles, then
 * SetFuncItemRect once, as it overwrites their numbers; RemoveAllItem comes before a refill.
 * LayOut sets the tile rectangles, and painting and hit tests skip empty ones.
 */
#include "VelFuncItemWnd.h"

#include <algorithm>

#include "MemDC.h"
#include "MenuMgr.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "xImage.h"

#include <cmath>

namespace {
constexpr int kPositions = 12;
constexpr UINT kCmdMore = 8001;
constexpr UINT kCmdHide = 8002;

CVelImage* VelFuncItemWndImage(const CString& key) { return CVelImageMgr::GetInstance()->GetImage(key); }

void DrawName(CDC& dc, const CString& name, CRect band)
{
    dc.DrawText(name, &band, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}
} // namespace

// The caller owns the new tile. A backslash goes in front of strIconPath for the lookup, so the
// path is given without one.
tagPLUGINFUNCITEM* NewFuncItem(const CString& strName, const CString& strCode, int nType, int nStyle,
                               const CString& strDesp, const CString& strParentCode, const CString& strIconPath)
{
    auto* item = new tagPLUGINFUNCITEM;
    item->strName = strName;
    item->strCode = strCode;
    item->nType = nType;
    item->nStyle = nStyle;
    item->strDesp = strDesp;
    item->strParentCode = strParentCode;
    item->strIconPath = strIconPath;
    item->pIcon = VelFuncItemWndImage(L"\\" + strIconPath);
    return item;
}

CVelFuncRingWnd::CVelFuncRingWnd(int bCentre, const Look& look) : m_look(look), m_bCentre(bCentre)
{
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    m_pHoverImg = VelFuncItemWndImage(L"\\images\\appicons\\funcpressbk.png");
}

CVelFuncRingWnd::~CVelFuncRingWnd()
{
    // The window goes first, so no paint or mouse message can meet tiles already deleted.
    if (::IsWindow(m_hWnd)) DestroyWindow();
    RemoveAllItem();
}

BOOL CVelFuncRingWnd::Create(const RECT& rect, CWnd* pParent, UINT nID)
{
    // Resets the count, so tiles are added after Create; earlier ones would share numbers with
    // later ones.
    m_nCount = 0;
    m_nItemId = nID;
    return CWnd::Create(nullptr, m_look.windowText, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect,
                        pParent, nID);
}

UINT CVelFuncRingWnd::GetItemId() const { return m_nItemId; }

int CVelFuncRingWnd::SetCenterImage(CString strPath)
{
    m_pCentre = VelFuncItemWndImage(L"\\" + strPath);
    if (::IsWindow(m_hWnd)) Invalidate(FALSE);
    return 1;
}

int CVelFuncRingWnd::AddItem(CString strName, CString strCode, int nType, int nStyle, CString strDesp,
                             CString strParentCode, CString strIconPath, CString strFlag, int bCentre)
{
    // A maxCounted of 0 sets no cap. A tile over the cap is dropped, and the result is 1 all the
    // same. Centre tiles neither count nor take a number.
    if (!bCentre && m_look.maxCounted && m_nCount >= m_look.maxCounted) return 1;
    tagPLUGINFUNCITEM* item = NewFuncItem(strName, strCode, nType, nStyle, strDesp, strParentCode, strIconPath);
    item->strFlag = strFlag;
    item->bCentre = bCentre;
    if (!bCentre) item->nPosition = ++m_nCount;
    m_items.push_back(item);
    return 1;
}

int CVelFuncRingWnd::SetFuncItemRect()
{
    if (m_nCount < m_look.moreBelow) {
        AddItem(L"更多", kMoreCode, 1, 2, L"点击查看更多功能", L"", m_look.moreIcon, L"", 0);
    }
    const int n = m_nCount;
    // Turns the numbers round, so the last tile added gets 1. Places run clockwise from the left,
    // which is right to left along the bottom, where the group sits; counting backwards makes the
    // tiles read left to right there.
    for (tagPLUGINFUNCITEM* p : m_items)
        if (!p->bCentre && p->nPosition > 0) p->nPosition = n - p->nPosition + 1;
    for (int i = n; i < kPositions; ++i) {
        auto* item = new tagPLUGINFUNCITEM;
        item->strCode = kNullCode;
        item->bPlaceholder = 1;
        item->nPosition = -1;
        item->pIcon = VelFuncItemWndImage(m_look.placeholderIcon);
        m_items.push_back(item);
    }
    // Twelve places on the ring: tiles numbered beyond them stay off it.
    const int placed = std::min(n, kPositions);
    m_nCounted = placed;
    // Centres the group on the bottom of the ring, at place 10. Five tiles give 8 and fill places
    // 8 to 12; four also give 8 and fill 8 to 11, which LayOut moves on by half a place. Twelve
    // start at 4 and wrap past 12 to 3.
    const int m = 10 - placed / 2;
    bool taken[kPositions + 1] = {};
    for (tagPLUGINFUNCITEM* p : m_items) {
        if (p->bCentre || p->bPlaceholder) continue;
        if (p->nPosition > kPositions) {
            // Off the ring: LayOut gives such a tile an empty rectangle. With 14 tiles, numbers 14
            // and 13 belong to the first two added.
            p->nPosition = -2;
            continue;
        }
        int pos = m + p->nPosition - 1;
        while (pos > kPositions) pos -= kPositions;
        while (pos < 1) pos += kPositions;
        p->nPosition = pos;
        taken[pos] = true;
    }
    // Placeholders take the free places from 1 up: with tiles on 8 to 12, seven of them fill 1 to
    // 7.
    int next = 1;
    for (tagPLUGINFUNCITEM* p : m_items) {
        if (!p->bPlaceholder) continue;
        while (next <= kPositions && taken[next]) ++next;
        p->nPosition = next <= kPositions ? next++ : -2;
    }
    LayOut();
    return 1;
}

void CVelFuncRingWnd::RemoveAllItem()
{
    for (tagPLUGINFUNCITEM* p : m_items) delete p;
    m_items.clear();
    m_nCount = 0;
    m_pHover = m_pPressed = nullptr;
}

tagPLUGINFUNCITEM* CVelFuncRingWnd::GetItem(CString strCode)
{
    for (tagPLUGINFUNCITEM* p : m_items)
        if (p->strCode == strCode) return p;
    return nullptr;
}

void CVelFuncRingWnd::LayOut()
{
    // Before the window exists nothing is placed; OnSize calls again once there is a size.
    if (!::IsWindow(m_hWnd)) return;
    CRect rc;
    GetClientRect(&rc);
    m_ptCentre = CPoint(rc.Width() / 2, rc.Height() / 2);
    const double pi = std::acos(-1.0);
    bool centrePlaced = false;
    for (tagPLUGINFUNCITEM* p : m_items) {
        CPoint at;
        if (p->bCentre) {
            if (centrePlaced) {
                p->rcItem.SetRectEmpty();
                continue;
            }
            centrePlaced = true;
            at = m_ptCentre;
        } else if (p->nPosition >= 1 && p->nPosition <= kPositions) {
            // Places lie 30 degrees apart, from the left over the top: without the shift, place 4
            // is at 90 degrees above the centre and place 10 at 270 below it. An even count shifts
            // all by 15, so four tiles on 8 to 11 stand at 225 to 315, evenly about the bottom.
            const double deg = (p->nPosition - 1) * 30.0 + (m_nCounted % 2 == 0 ? 15.0 : 0.0);
            const double t = deg * pi / 180.0;
            at = CPoint(m_ptCentre.x - static_cast<int>(m_look.radius * std::cos(t)),
                        m_ptCentre.y - static_cast<int>(m_look.radius * std::sin(t)));
        } else {
            p->rcItem.SetRectEmpty();
            continue;
        }
        p->rcItem = CRect(at.x - m_look.half, at.y - m_look.half, at.x + m_look.half + m_look.extra,
                          at.y + m_look.half + m_look.extra);
    }
}

void CVelFuncRingWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    LayOut();
}

BOOL CVelFuncRingWnd::OnEraseBkgnd(CDC*) { return TRUE; }

bool CVelFuncRingWnd::IsRealFunction(const tagPLUGINFUNCITEM* p) const
{
    return p && !p->bPlaceholder && !p->bCentre && p->strCode != kMoreCode;
}

// Centre tiles and tiles off the ring are neither drawn nor hit.
tagPLUGINFUNCITEM* CVelFuncRingWnd::TileAt(CPoint pt) const
{
    for (tagPLUGINFUNCITEM* p : m_items)
        if (!p->bCentre && !p->rcItem.IsRectEmpty() && p->rcItem.PtInRect(pt)) return p;
    return nullptr;
}

void CVelFuncRingWnd::TrackLeave()
{
    if (m_bTracking) return;
    TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    // A refused request leaves the flag false, so the next move asks again.
    m_bTracking = ::TrackMouseEvent(&t) != FALSE;
}

BOOL CVelFuncRingWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT && m_pHover) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CVelFuncRingWnd::OnMouseLeave()
{
    m_bTracking = false;
    // A press is given up when the mouse leaves, so coming back with the button down and letting
    // go picks nothing.
    m_pHover = m_pPressed = nullptr;
    Invalidate(FALSE);
}

// ---------------------------------------------------------------- function ring

CVelFuncItemWnd::CVelFuncItemWnd(int bCentre)
    : CVelFuncRingWnd(bCentre, Look{L"CVelFuncItemWnd", 12, 12, 157, 26, 4, L"\\images\\funitem\\funitem.png",
                                    L"images\\funitem\\more.png"})
{
    m_pBack = VelFuncItemWndImage(L"\\images\\funitem\\bk.png");
}

void CVelFuncItemWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    const HDC h = dc.GetSafeHdc();
    auto centred = [&](CVelImage* img) {
        if (img && img->IsValid())
            img->Draw(h, (rc.Width() - img->GetWidth()) / 2, (rc.Height() - img->GetHeight()) / 2, img->GetWidth(),
                      img->GetHeight());
    };
    // The frame keeps its four edges in a window smaller than its picture
    // (the smallest main window): it is drawn fitted, not cut.
    if (m_pBack && m_pBack->IsValid()) {
        const int w = std::min(rc.Width(), m_pBack->GetWidth()), hgt = std::min(rc.Height(), m_pBack->GetHeight());
        const CRect frame(CPoint((rc.Width() - w) / 2, (rc.Height() - hgt) / 2), CSize(w, hgt));
        if (w == m_pBack->GetWidth() && hgt == m_pBack->GetHeight()) centred(m_pBack);
        else m_pBack->Draw9grid(h, frame, CRect(10, 10, 10, 10));
    }
    if (m_bCentre) centred(m_pCentre);
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    for (tagPLUGINFUNCITEM* p : m_items) {
        if (p->bCentre || p->rcItem.IsRectEmpty()) continue;
        int iconHeight = 0;
        if (p->pIcon && p->pIcon->IsValid()) {
            p->pIcon->Draw(h, p->rcItem.left, p->rcItem.top, p->pIcon->GetWidth(), p->pIcon->GetHeight());
            iconHeight = p->pIcon->GetHeight();
        }
        if (p == m_pHover && m_pHoverImg->IsValid())
            m_pHoverImg->Draw(h, p->rcItem.left, p->rcItem.top, m_pHoverImg->GetWidth(), m_pHoverImg->GetHeight());
        // Icons here keep their own size, so the name sits under the picture's real height, not
        // under rcItem; without a picture it moves up to the tile's top.
        const int top = p->rcItem.top + iconHeight;
        DrawName(dc, p->strName, CRect(p->rcItem.left - 30, top, p->rcItem.right + 30, top + 20));
    }
    dc.SelectObject(old);
}

void CVelFuncItemWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    TrackLeave();
    tagPLUGINFUNCITEM* tile = TileAt(point);
    // Placeholders are drawn but do not answer the mouse.
    if (tile && tile->bPlaceholder) tile = nullptr;
    if (tile != m_pHover) {
        m_pHover = tile;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CVelFuncItemWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    tagPLUGINFUNCITEM* tile = TileAt(point);
    m_pPressed = tile && !tile->bPlaceholder ? tile : nullptr;
}

void CVelFuncItemWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    tagPLUGINFUNCITEM* tile = TileAt(point);
    if (!tile || tile != m_pPressed || tile->bPlaceholder) return;
    m_pPressed = nullptr;
    // The more tile also sends the ring's centre, in this window's client coordinates; other tiles
    // send 0.
    const LPARAM centre = tile->strCode == kMoreCode ? MAKELPARAM(m_ptCentre.x, m_ptCentre.y) : 0;
    // Posted, so this handler ends first. The pointer is the ring's own tile, which must still be
    // in the ring when the parent reads it.
    if (CWnd* parent = GetParent()) parent->PostMessage(kChosenMessage, reinterpret_cast<WPARAM>(tile), centre);
}

// ---------------------------------------------------------------- function-set ring

CVelFuncSetWnd::CVelFuncSetWnd(int bCentre)
    : CVelFuncRingWnd(bCentre, Look{L"CVelFuncSetWnd", 0, 12, 125, 18, 0, L"\\images\\funitem\\funitemsmall.png",
                                    L"images\\funitem\\more32.png"})
{
    m_pBack = VelFuncItemWndImage(L"\\images\\funitem\\popfunc.png");
    m_pMark = VelFuncItemWndImage(L"\\images\\funitem\\funchide.png");
    CxImage more, hide;
    // Attach hands the bitmap to the member, which deletes it in the end. A picture that does not
    // load leaves the member empty, and the menu goes without it.
    if (more.Load(CUtil::GetCurrentPath() + L"\\images\\funitem\\menumore.bmp")) m_bmpMore.Attach(more.MakeBitmap());
    if (hide.Load(CUtil::GetCurrentPath() + L"\\images\\funitem\\menuhide.bmp")) m_bmpHide.Attach(hide.MakeBitmap());
}

CVelFuncSetWnd::~CVelFuncSetWnd() = default;

void CVelFuncSetWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    const HDC h = dc.GetSafeHdc();
    if (m_pBack->IsValid()) m_pBack->Draw9grid(h, rc, CRect(5, 5, 5, 200));
    if (m_bCentre && m_pCentre && m_pCentre->IsValid())
        m_pCentre->Draw(h, (rc.Width() - 140) / 2, (rc.Height() - 140) / 2, 140, 140);
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    for (tagPLUGINFUNCITEM* p : m_items) {
        if (p->bCentre || p->rcItem.IsRectEmpty()) continue;
        // Unlike on the function ring, the icon is drawn into rcItem, so name and mark are placed
        // by that rectangle.
        if (p->pIcon && p->pIcon->IsValid()) p->pIcon->Draw(h, p->rcItem);
        if (p == m_pHover && m_pHoverImg->IsValid()) m_pHoverImg->Draw(h, p->rcItem);
        DrawName(dc, p->strName, CRect(p->rcItem.left - 30, p->rcItem.bottom, p->rcItem.right + 30, p->rcItem.bottom + 20));
        if (IsRealFunction(p) && m_pMark->IsValid()) m_pMark->Draw(h, p->rcItem.right - 15, p->rcItem.top, 15, 15);
    }
    dc.SelectObject(old);
}

tagPLUGINFUNCITEM* CVelFuncSetWnd::HotAt(CPoint pt) const
{
    // Placeholders, centre tiles and the more tile have no menu, so they are passed over here, and
    // hover and press follow suit.
    for (tagPLUGINFUNCITEM* p : m_items)
        if (IsRealFunction(p) && !p->rcItem.IsRectEmpty() && HotSquare(p->rcItem).PtInRect(pt)) return p;
    return nullptr;
}

void CVelFuncSetWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    TrackLeave();
    tagPLUGINFUNCITEM* tile = HotAt(point);
    if (tile != m_pHover) {
        m_pHover = tile;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CVelFuncSetWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    m_pPressed = HotAt(point);
}

void CVelFuncSetWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    tagPLUGINFUNCITEM* tile = HotAt(point);
    if (!tile || tile != m_pPressed) return;
    m_pPressed = nullptr;
    const CRect square = HotSquare(tile->rcItem);
    CPoint at(square.right, square.bottom);
    ClientToScreen(&at);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kCmdMore, L"显示到[更多]中");
    menu.AppendMenu(MF_STRING, kCmdHide, L"停 用 该 功 能");
    // A menu does not own such bitmaps; they are members and so outlive it.
    if (m_bmpMore.GetSafeHandle()) menu.SetMenuItemBitmaps(kCmdMore, MF_BYCOMMAND, &m_bmpMore, &m_bmpMore);
    if (m_bmpHide.GetSafeHandle()) menu.SetMenuItemBitmaps(kCmdHide, MF_BYCOMMAND, &m_bmpHide, &m_bmpHide);
    CMenuMgr::GetInstance()->EnableSkinMenu(1, menu, m_hWnd);
    // TPM_RETURNCMD gives back the chosen id in place of a WM_COMMAND, and 0 when the menu is
    // dismissed, which ends at the test below. The skin call with 0 stands before that test, so
    // both ways out pass it.
    const UINT cmd = static_cast<UINT>(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, at.x, at.y, this));
    menu.DestroyMenu();
    CMenuMgr::GetInstance()->EnableSkinMenu(0, nullptr, m_hWnd);
    if (cmd != kCmdMore && cmd != kCmdHide) return;
    // Copied because the parent may refill the ring while it handles the message, and that deletes
    // the tile. SendMessage returns after the handler is done, so the pointer into this local
    // string holds that long.
    const CString code = tile->strCode;
    const wchar_t* flag = cmd == kCmdMore ? L"1" : L"0";
    if (CWnd* parent = GetParent())
        parent->SendMessage(kMenuMessage, reinterpret_cast<WPARAM>(code.GetString()), reinterpret_cast<LPARAM>(flag));
}
