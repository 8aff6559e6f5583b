/*
 * Draws a horizontal toolbar with plain buttons, split buttons, an optional check box and an
 * optional save button at the right. OnSize works out how many positions fit, DoPaint lays them
 * out and records their rectangles, and the mouse handlers rely on those. What does not fit moves
 * into a popup behind "更多操作". Menu choices come back through OnCommand in two ID ranges and are
 * passed to the parent as MSG_COMMAND. A paired split button uses the item right after it as its
 * partner, so the order of m_items matters.
 */
#include "VelToolBar.h"

#include "Menu.h"
#include "MenuMgr.h"
#include "HoverTip.h"
#include "MemDC.h"
#include "SkinWindowClass.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "xImage.h"

namespace {

CVelImage* Skin(const wchar_t* key) { return CVelImageMgr::GetInstance()->GetImage(key); }
const CRect kNine(5, 5, 5, 5);

// A look of the left- or right-hand part of a split button, by the picture's pattern.
CVelImage* Part(const wchar_t* pattern, const wchar_t* side)
{
    CString key;
    key.Format(pattern, side);
    return Skin(key);
}
// Part fills %s with the side, so "left" gives more_left_on.png.
const wchar_t* const kPartOn = L"\\images\\toolbar\\more_%s_on.png";
const wchar_t* const kPartPress = L"\\images\\toolbar\\more_%s_press.png";

// Leaves the ID, the hidden flag and the rectangle alone, so SetItem can restyle an item without
// moving it or making it visible.
void Fill(tagToolBarItem& item, const CString& caption, const CString& image, const CString& tip, CSize size,
          int bHighlight, int bDropDown, int bPaired)
{
    item.strCaption = caption;
    item.pImage = Skin(image);
    item.strTip = tip;
    item.bHighlight = bHighlight;
    item.bDropDown = bDropDown;
    item.bPaired = bPaired;
    item.nWidth = size.cx;
    item.nHeight = size.cy;
}

// The result is an index into the three-picture arrays: 0 at rest, 1 under the pointer, 2 pressed.
// A press with the pointer outside r still gives 0.
int State(const CRect& r, CPoint pt, int pressed) { return r.PtInRect(pt) ? (pressed ? 2 : 1) : 0; }

} // namespace

// Each three-picture array is ordered rest, hover, pressed, matching the indexes used in DoPaint.
CVelToolBar::CVelToolBar()
    : m_pBack(Skin(L"\\images\\toolbar\\toolbar_bg.png")),
      m_pBtn{Skin(L""), Skin(L"\\images\\toolbar\\btn_on.png"), Skin(L"\\images\\toolbar\\btn_press.png")},
      m_pSave{Skin(L"\\images\\toolbar\\btnsave_normal.png"), Skin(L"\\images\\toolbar\\btnsave_on.png"),
              Skin(L"\\images\\toolbar\\btnsave_press.png")},
      m_pCheck(Skin(L"\\images\\main\\btn\\ChexBox.png")),
      m_pLeft{Skin(L""), Part(kPartOn, L"left"), Part(kPartPress, L"left")},
      m_pRight{Skin(L""), Part(kPartOn, L"right"), Part(kPartPress, L"right")},
      m_pArrowGlyph(Skin(L"\\images\\toolbar\\dropdown.png")),
      m_tip(std::make_unique<vel::skin::HoverTip>())
{
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    CxImage mark;
    // The mark is optional: if it does not load, the drop-down menus appear without check marks.
    // Attach makes m_bmpCheckMark responsible for freeing the bitmap.
    if (mark.Load(CUtil::GetCurrentPath() + L"\\images\\toolbar\\StoreTestTipOK.bmp")) m_bmpCheckMark.Attach(mark.MakeBitmap());
    // Create passes this class name to the system, so it has to be registered by then.
    vel::skin::RegisterSkinClass(L"VelToolBar");
}

CVelToolBar::~CVelToolBar()
{
    // The window goes first, while the items, the tip and the fonts that its message handlers use
    // still exist.
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CVelToolBar::Create(const RECT& rect, CWnd* pParent, UINT nID)
{
    return CWnd::Create(L"VelToolBar", L"VelToolBar", WS_CHILD | WS_VISIBLE, rect, pParent, nID) ? 1 : 0;
}

void CVelToolBar::AddItem(int nID, CString caption, CString image, CString tip, CSize size, int bHighlight,
                          int bDropDown, int bPaired)
{
    // The save button is created along with the first item, so SetSaveBtn has to be called before
    // any AddItem for it to appear.
    if (m_bSaveMode && m_items.empty()) {
        auto save = std::make_unique<tagToolBarItem>();
        save->nID = ID_SAVE;
        save->strCaption = L"保存";
        save->pImage = Skin(L"");
        save->strTip = L"保存数据";
        save->bHighlight = 1;
        save->nWidth = 66;
        save->nHeight = 27;
        m_items.push_back(std::move(save));
    }
    // A caption already on the bar makes the call do nothing, even under another ID. This also
    // covers the caption of the save button.
    for (const auto& item : m_items)
        if (item->strCaption == caption) return;
    auto item = std::make_unique<tagToolBarItem>();
    item->nID = nID;
    Fill(*item, caption, image, tip, size, bHighlight, bDropDown, bPaired);
    // Inserting before the last element keeps the save button at the end: with A and save present,
    // adding B gives A, B, save. A partner must be added directly after its split button.
    if (m_bSaveMode) m_items.insert(m_items.end() - 1, std::move(item));
    else m_items.push_back(std::move(item));
}

void CVelToolBar::SetItem(int nID, CString caption, CString image, CString tip, CSize size, int bHighlight,
                          int bDropDown, int bPaired)
{
    for (const auto& item : m_items) {
        if (item->nID != nID) continue;
        Fill(*item, caption, image, tip, size, bHighlight, bDropDown, bPaired);
        // Repaints the place where the item was last drawn. How many items fit is not recomputed
        // here but in OnSize.
        if (::IsWindow(m_hWnd)) InvalidateRect(item->rcItem, FALSE);
        return;
    }
}

void CVelToolBar::HideItem(int nID, int bHidden)
{
    for (const auto& item : m_items)
        if (item->nID == nID) {
            item->bHidden = bHidden;
            // An empty rectangle stops the item from being hit by the mouse until a paint gives it
            // a new place.
            item->rcItem = CRect(0, 0, 0, 0);
        }
    if (!::IsWindow(m_hWnd)) return;
    // Runs OnSize again so the fit reflects the change. The zero size in lParam does no harm,
    // because OnSize measures the client area itself.
    SendMessage(WM_SIZE, SIZE_RESTORED, 0);
    Invalidate(FALSE);
}

// Turning the mode on just records it, and the first AddItem creates the button. Turning it off
// removes the button at once.
void CVelToolBar::SetSaveBtn(int bSave)
{
    m_bSaveMode = bSave;
    if (bSave) return;
    std::erase_if(m_items, [](const auto& item) { return item->nID == ID_SAVE; });
}

// nCmdID becomes the menu ID, so it must lie between DROP_FIRST and DROP_LAST for OnCommand to
// pick it up. Returns 0 if the entry is refused.
int CVelToolBar::AddDropDownList(int nItemID, int nCmdID, CString text, int bChecked, int bSeparator)
{
    // A command ID may be used once among entries that belong to a non-zero item. This applies to
    // separators as well, so they need distinct IDs too.
    for (const auto& d : m_drops)
        if (d->nCmdID == nCmdID && d->nItemID != 0) return 0;
    // The structure holds the separator flag before the checked flag, the reverse of the parameter
    // order.
    m_drops.push_back(std::make_unique<tagToolBarDropDown>(tagToolBarDropDown{nItemID, nCmdID, text, bSeparator, bChecked}));
    return 1;
}

// Returns the first entry with this ID, or null. The bar still owns it.
const tagToolBarDropDown* CVelToolBar::GetDropDown(int nCmdID) const
{
    for (const auto& d : m_drops)
        if (d->nCmdID == nCmdID) return d.get();
    return nullptr;
}

// Changes the box without telling the parent; MSG_CHECK is sent when the user clicks.
void CVelToolBar::SetCheckBox(int bChecked)
{
    m_bChecked = bChecked;
    if (::IsWindow(m_hWnd)) InvalidateRect(m_rcCheck, FALSE);
}

bool CVelToolBar::HasEntries(int nItemID) const
{
    for (const auto& d : m_drops)
        if (d->nItemID == nItemID) return true;
    return false;
}

// Subtracts item widths from the client width until nothing is left, counting positions in m_nFit.
// Hidden items take a position but no width, which matches how DoPaint counts.
void CVelToolBar::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    CRect rc;
    GetClientRect(&rc);
    int w = rc.Width() - (m_bShowCheck ? 80 : 0) - (m_bSaveMode ? 80 : 0);
    m_nFit = 0;
    m_bMoreShown = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const tagToolBarItem& item = *m_items[i];
        if (item.bHidden) {
            ++m_nFit;
            continue;
        }
        w -= item.nWidth + 4;
        // SplitParts carves the partner out of this item's rectangle, so its own width is not
        // subtracted and the visible pair counts as one position.
        if (item.bDropDown && item.bPaired) ++i; // the partner shares this position
        if (w > 0) {
            ++m_nFit;
            continue;
        }
        m_bMoreShown = 1;
        // A deep overflow gives up one more position, which leaves more space beside the "更多操作"
        // button. With three items 90 wide, a width of 270 ends at -12 and keeps two, while 250
        // ends at -32 and keeps one.
        if (w < -20) --m_nFit;
        break;
    }
}

BOOL CVelToolBar::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    m_back.Take(pDC, rc);
    // Tells OnPaint that m_back has been filled, so it is not used before the first erase.
    m_bHasBack = 1;
    return TRUE;
}

void CVelToolBar::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, CRect(0, 0, 0, 0), 1);
    // DoPaint selects no font of its own, so its captions depend on this one. It is taken out
    // again before the DC ends.
    CFont* old = dc.SelectObject(&m_font);
    if (m_bHasBack) m_back.Put(&dc, 0, 0, rc.Width(), rc.Height());
    DoPaint(&dc, rc);
    dc.SelectObject(old);
}

// Shared by DoPaint and OnLButtonUp, so the parts that react are the parts that were drawn. For an
// item from 0 to 120 with menu entries, the arrow starts at 100; a paired one then has its main
// part from 0 to 61 and the partner from 58 to 101. Without entries the arrow shrinks to 3 pixels
// and is not drawn.
void CVelToolBar::SplitParts(const tagToolBarItem& item, CRect& main, CRect& partner, CRect& arrow) const
{
    const CRect& r = item.rcItem;
    const int R = r.right;
    arrow = HasEntries(item.nID) ? CRect(R - 20, r.top, R, r.bottom) : CRect(R - 3, r.top, R, r.bottom);
    const int A = arrow.left;
    if (item.bPaired) {
        partner = CRect(A - 42, r.top, A + 1, r.bottom);
        main = CRect(r.left, r.top, A - 39, r.bottom);
    } else {
        partner = CRect(0, 0, 0, 0);
        main = CRect(r.left, r.top, A + 1, r.bottom);
    }
}

void CVelToolBar::DoPaint(CDC* pDC, CRect rc)
{
    HDC hdc = pDC->GetSafeHdc();
    if (m_pBack->IsValid() && m_bDrawBack) m_pBack->Draw9grid(hdc, rc, kNine);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(113, 120, 130));
    int x = 2;
    if (m_bShowCheck && m_pCheck->IsValid()) {
        // The picture is a row of six frames: three unchecked looks, then three checked ones.
        // Checked and hovered is frame 4, so with a picture 96 wide the copy starts at x 64.
        const int fw = m_pCheck->GetWidth() / 6;
        const int frame = (m_bChecked ? 3 : 0) + m_nCheckLook;
        m_pCheck->StretchBlt(hdc, rc.left + 20, rc.top + 12, fw, m_pCheck->GetHeight(), frame * fw, 0, fw,
                             m_pCheck->GetHeight());
        // The rectangle takes in the caption too, so a click on the text toggles the box.
        m_rcCheck = CRect(rc.left + 20, rc.top + 12, rc.left + 70, rc.top + 12 + m_pCheck->GetHeight());
        pDC->SetTextColor(m_crCheck);
        pDC->DrawText(L"全选", &m_rcCheck, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        x = rc.left + 80;
    }
    // An item that no longer fits keeps no rectangle of an earlier, wider
    // paint: a click there belongs to "更多操作".
    for (auto& item : m_items) item->rcItem = CRect(0, 0, 0, 0);
    int position = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        tagToolBarItem& item = *m_items[i];
        ++position;
        tagToolBarItem* partnerItem = item.bDropDown && item.bPaired && i + 1 < m_items.size() ? m_items[i + 1].get() : nullptr;
        if (item.bHidden) continue;
        const bool save = item.nID == ID_SAVE && m_bSaveMode;
        if (position > m_nFit) {
            // In save mode the loop has to go on past the last fitting item, because the save
            // button sits at the end of the list and is drawn even when others are dropped.
            if (!m_bSaveMode) break;
            if (!save) {
                // Skips the partner along with its owner, so the position count stays in step with
                // OnSize.
                if (partnerItem) ++i;
                continue;
            }
        }
        // The save button is placed from the right edge, leaving room for "更多操作" when that is
        // shown. On a bar 600 wide a 66-wide button starts at 524, or at 436, where it ends at 502
        // and the other begins at 510.
        const int left = save ? rc.right - item.nWidth - (m_bMoreShown ? 98 : 10) : x;
        item.rcItem = CRect(left, 6, left + item.nWidth, 6 + item.nHeight);
        const COLORREF textColour = item.bHighlight ? RGB(255, 255, 255) : RGB(60, 60, 60);
        if (!item.bDropDown) {
            const int look = &item == m_pHover ? (m_bPressed ? 2 : 1) : 0;
            CVelImage* face = item.bHighlight ? m_pSave[look] : m_pBtn[look];
            face->Draw9grid(hdc, item.rcItem, kNine);
            int textLeft = left;
            if (item.pImage->IsValid()) {
                item.pImage->Draw(hdc, left + 12, 6 + (item.nHeight - item.pImage->GetHeight()) / 2, 0, 0);
                textLeft = left + 28;
            }
            pDC->SetTextColor(textColour);
            CRect text(textLeft, 6, left + item.nWidth, 6 + item.nHeight);
            pDC->DrawText(item.strCaption, &text,
                          DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | (save ? DT_CENTER : DT_LEFT));
        } else {
            CRect main, partner, arrow;
            SplitParts(item, main, partner, arrow);
            const bool entries = HasEntries(item.nID);
            // The press counts for the hovered item alone, and State then narrows it to the part
            // under m_ptLast, so one part of a split button looks pressed at a time.
            const int pressed = m_bPressed && &item == m_pHover;
            // With an arrow to its right the partner is an inner piece and uses the left-hand
            // pictures. Without one it closes the button and uses the right-hand ones.
            if (item.bPaired) (entries ? m_pLeft : m_pRight)[State(partner, m_ptLast, pressed)]->Draw9grid(hdc, partner, kNine);
            m_pLeft[State(main, m_ptLast, pressed)]->Draw9grid(hdc, main, kNine);
            if (entries) {
                m_pRight[State(arrow, m_ptLast, pressed)]->Draw9grid(hdc, arrow, kNine);
                m_pArrowGlyph->Draw(hdc, arrow.left + 5, 16, 0, 0);
            }
            if (item.pImage->IsValid())
                item.pImage->Draw(hdc, left + 12, 6 + (item.nHeight - item.pImage->GetHeight()) / 2, 0, 0);
            pDC->SetTextColor(textColour);
            CRect text(left + 28, 6, item.rcItem.right, item.rcItem.bottom);
            if (item.bPaired) text.right = main.right;
            pDC->DrawText(item.strCaption, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            if (partnerItem) {
                CRect p = partner;
                // Steps over the 3 pixels in which the main part overlaps the partner.
                p.left += 3;
                pDC->SetTextColor(partnerItem->bHighlight ? RGB(255, 255, 255) : RGB(60, 60, 60));
                pDC->DrawText(partnerItem->strCaption, &p, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
                // This lies inside the owner's rectangle. The owner comes first in m_items, so
                // OnMouseMove finds the owner, and OnLButtonUp works out the partner from the
                // pointer position.
                partnerItem->rcItem = p;
                ++i;
            }
        }
        x = item.rcItem.right + 2;
    }
    // Emptied on each paint, so a button that is not shown cannot be hit.
    m_rcMoreCaption = m_rcMoreArrow = CRect(0, 0, 0, 0);
    if (m_bMoreShown) {
        m_rcMoreArrow = CRect(rc.right - 31, 6, rc.right - 10, 33);
        m_rcMoreCaption = CRect(rc.right - 90, 6, rc.right - 30, 33);
        m_pLeft[m_nMoreCaptionLook]->Draw9grid(hdc, m_rcMoreCaption, kNine);
        m_pRight[m_nMoreArrowLook]->Draw9grid(hdc, m_rcMoreArrow, kNine);
        pDC->SetTextColor(RGB(60, 60, 60));
        pDC->DrawText(L"更多操作", &m_rcMoreCaption, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        m_pArrowGlyph->Draw(hdc, m_rcMoreArrow.left + 5, 16, 0, 0);
    }
}

void CVelToolBar::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, HOVER_DEFAULT};
        // Keeps the outcome, so a failed request is tried again on the next move.
        m_bTracking = ::TrackMouseEvent(&tme) ? 1 : 0;
    }
    // Any move ends the pressed look. The looks are reset here and set again below from the
    // current position.
    m_bPressed = 0;
    m_nMoreCaptionLook = m_nMoreArrowLook = m_nCheckLook = 0;
    m_ptLast = point;
    tagToolBarItem* hover = nullptr;
    for (const auto& item : m_items)
        if (item->rcItem.PtInRect(point)) {
            hover = item.get();
            break;
        }
    if (hover != m_pHover) {
        m_pHover = hover;
        m_tip->Schedule(this);
        Invalidate(FALSE);
    }
    if (m_rcCheck.PtInRect(point)) {
        m_nCheckLook = 1;
        InvalidateRect(m_rcCheck, FALSE);
    } else if (m_rcMoreCaption.PtInRect(point) || m_rcMoreArrow.PtInRect(point)) {
        (m_rcMoreCaption.PtInRect(point) ? m_nMoreCaptionLook : m_nMoreArrowLook) = 1;
        Invalidate(FALSE);
    } else {
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CVelToolBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The press is tied to the item OnMouseMove found. The branches below cancel it, so releasing
    // over the check box or "更多操作" does not also run an item's command.
    if (m_pHover) m_bPressed = 1;
    if (m_rcMoreCaption.PtInRect(point) || m_rcMoreArrow.PtInRect(point)) {
        m_pHover = nullptr;
        m_bPressed = 0;
        (m_rcMoreCaption.PtInRect(point) ? m_nMoreCaptionLook : m_nMoreArrowLook) = 2;
    } else if (m_rcCheck.PtInRect(point)) {
        m_pHover = nullptr;
        m_bPressed = 0;
        m_nCheckLook = 2;
        // The state flips on the press, and OnLButtonUp reports the new value if the release is
        // over the box as well.
        m_bChecked = !m_bChecked;
    }
    Invalidate(FALSE);
    CWnd::OnLButtonDown(nFlags, point);
}

void CVelToolBar::Notify(UINT message, WPARAM wParam, LPARAM lParam, bool post)
{
    CWnd* parent = GetParent();
    if (!parent) return;
    // Posting lets the mouse handler finish before the parent acts on the command. Sending waits
    // until the parent has handled it.
    if (post) parent->PostMessage(message, wParam, lParam);
    else parent->SendMessage(message, wParam, lParam);
}

// Shows the menu below the given rectangle and destroys it afterwards, so the caller's CMenu is
// empty on return. The choice arrives at this window as WM_COMMAND and is handled in OnCommand.
// Menu skinning is switched on just around the call.
void CVelToolBar::TrackMenu(CMenu& menu, CRect under)
{
    CPoint at(under.left, under.bottom);
    ClientToScreen(&at);
    CMenuMgr::GetInstance()->EnableSkinMenu(1, menu, m_hWnd);
    menu.TrackPopupMenu(TPM_LEFTALIGN, at.x, at.y, this);
    menu.DestroyMenu();
    CMenuMgr::GetInstance()->EnableSkinMenu(0, nullptr, m_hWnd);
}

void CVelToolBar::OnLButtonUp(UINT nFlags, CPoint point)
{
    m_bPressed = 0;
    if (tagToolBarItem* item = m_pHover) {
        if (!item->bDropDown) {
            Notify(MSG_COMMAND, static_cast<WPARAM>(item->nID), 0, true);
        } else {
            CRect main, partner, arrow;
            SplitParts(*item, main, partner, arrow);
            auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& p) { return p.get() == item; });
            // The main part is tested first, so it takes the 3 pixels it shares with the partner.
            // The position is that of the last mouse move, the same one DoPaint used for the
            // looks.
            if (main.PtInRect(m_ptLast)) {
                Notify(MSG_COMMAND, static_cast<WPARAM>(item->nID), 0, true);
            } else if (item->bPaired && partner.PtInRect(m_ptLast) && it != m_items.end() && it + 1 != m_items.end()) {
                Notify(MSG_COMMAND, static_cast<WPARAM>((*(it + 1))->nID), 0, true);
            } else if (arrow.PtInRect(m_ptLast) && HasEntries(item->nID)) {
                CMenu menu;
                menu.CreatePopupMenu();
                // Separators count as well, since the check mark is set by position. With an
                // entry, a separator and a checked entry, the mark goes to position 2.
                int position = 0;
                for (const auto& d : m_drops) {
                    if (d->nItemID != item->nID) continue;
                    if (d->bSeparator) menu.AppendMenu(MF_SEPARATOR);
                    else menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(d->nCmdID), d->strText);
                    if (d->bChecked && m_bmpCheckMark.GetSafeHandle())
                        menu.SetMenuItemBitmaps(static_cast<UINT>(position), MF_BYPOSITION, &m_bmpCheckMark, &m_bmpCheckMark);
                    ++position;
                }
                TrackMenu(menu, CRect(arrow.left, arrow.top, arrow.right, item->rcItem.bottom));
            }
        }
        Invalidate(FALSE);
    }
    if (m_rcCheck.PtInRect(point)) {
        m_pHover = nullptr;
        m_nCheckLook = 1;
        InvalidateRect(m_rcCheck, FALSE);
        Notify(MSG_CHECK, m_bChecked ? 1 : 0, 0, false);
    } else if (m_rcMoreCaption.PtInRect(point)) {
        m_pHover = nullptr;
        m_nMoreCaptionLook = 1;
    } else if (m_rcMoreArrow.PtInRect(point)) {
        m_pHover = nullptr;
        if (m_nFit < GetItemCount()) {
            CMenu menu;
            menu.CreatePopupMenu();
            m_moreIDs.clear();
            int position = 0;
            for (size_t i = 0; i < m_items.size(); ++i) {
                const tagToolBarItem& item = *m_items[i];
                ++position;
                const bool paired = item.bDropDown && item.bPaired;
                // Lists what DoPaint left out, so positions must be counted as they are there. The
                // save button stays out because it is drawn on the bar in any case.
                if (position > m_nFit && item.nID != ID_SAVE && !item.bHidden) {
                    // The menu ID encodes the index that the item is about to get in m_moreIDs, so
                    // the push_back has to follow directly. The third entry is MORE_FIRST + 2.
                    menu.AppendMenu(MF_STRING, MORE_FIRST + m_moreIDs.size(), item.strCaption);
                    m_moreIDs.push_back(item.nID);
                    if (paired && i + 1 < m_items.size()) {
                        menu.AppendMenu(MF_STRING, MORE_FIRST + m_moreIDs.size(), m_items[i + 1]->strCaption);
                        m_moreIDs.push_back(m_items[i + 1]->nID);
                    }
                }
                if (paired) ++i;
            }
            TrackMenu(menu, m_rcMoreArrow);
        }
        m_nMoreArrowLook = 1;
        InvalidateRect(m_rcMoreArrow, FALSE);
    }
    CWnd::OnLButtonUp(nFlags, point);
}

// The parent does not see these menu IDs. They are translated here into the item's own ID or the
// chosen entry, so the two ranges must not overlap.
BOOL CVelToolBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id >= MORE_FIRST && id <= MORE_LAST) {
        OnMenuClick(id);
        return TRUE;
    }
    if (id >= DROP_FIRST && id <= DROP_LAST) {
        OnDropDoweClick(id);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CVelToolBar::OnMenuClick(UINT nID)
{
    const size_t index = nID - MORE_FIRST;
    // m_moreIDs still holds the list from the last time the menu was opened. An index beyond its
    // end is ignored.
    if (index < m_moreIDs.size()) Notify(MSG_COMMAND, static_cast<WPARAM>(m_moreIDs[index]), 0, false);
}

void CVelToolBar::OnDropDoweClick(UINT nID)
{
    tagToolBarDropDown* chosen = nullptr;
    for (const auto& d : m_drops)
        if (d->nCmdID == static_cast<int>(nID)) chosen = d.get();
    if (!chosen) return;
    // Set before the parent is told, so it sees the entry as checked. The others of the same item
    // are cleared after the call, which makes the entries of one item behave like radio buttons.
    chosen->bChecked = 1;
    // Here wParam is 0 and lParam points to the entry, whereas button commands carry the ID in
    // wParam and 0 in lParam. The entry remains owned by the bar.
    Notify(MSG_COMMAND, 0, reinterpret_cast<LPARAM>(chosen), false);
    for (const auto& d : m_drops)
        if (d.get() != chosen && d->nItemID == chosen->nItemID) d->bChecked = 0;
}

void CVelToolBar::OnMouseLeave()
{
    m_tip->Schedule(this);
    // The leave event ends the tracking, so the next move has to request it again.
    m_bTracking = 0;
    m_pHover = nullptr;
    m_bPressed = 0;
    m_nMoreCaptionLook = m_nMoreArrowLook = m_nCheckLook = 0;
    Invalidate(FALSE);
}

BOOL CVelToolBar::PreTranslateMessage(MSG* pMsg)
{
    // Null tells the tip that no item is hovered; otherwise it gets the address of the hovered
    // item's text.
    m_tip->Relay(this, pMsg, m_pHover ? &m_pHover->strTip : nullptr);
    return CWnd::PreTranslateMessage(pMsg);
}

void CVelToolBar::OnTimer(UINT_PTR nIDEvent)
{
    m_tip->OnTimer(this, nIDEvent);
    CWnd::OnTimer(nIDEvent);
}
