/*
 * Shows records as cards with a logo, name, price, description and size, plus either a rating with
 * a button or a progress bar, and reports the user's choices through Tell. A record's index in
 * m_records is also its row in the list, so both must grow and shrink together. Mouse moves store
 * the pointer position and the hot row, which painting and button presses read afterwards. One row
 * at a time, m_nProgressRow, can show progress, and while it is not -1 no button on any card
 * responds.
 */
#include "VelAppListCtrl.h"

#include "SkinLook.h"

#include <algorithm>
#include <cwchar>

namespace {

const VelCardLook kLook = {68,    L"宋体", 12, 600, 400, RGB(60, 60, 60), RGB(60, 60, 60), RGB(128, 128, 128),
                           1,     20,      L"数据加载中...", RGB(255, 255, 255), 20, RGB(255, 255, 255), false};

constexpr UINT kFormatD = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_CENTER;

// Reads the leading number of a text; an empty or non-numeric text gives 0, which the callers
// treat as no price or no size.
double VelAppListCtrlNumber(const CString& text)
{
    return std::wcstod(text.GetString(), nullptr);
}

} // namespace

CVelAppListCtrl::CVelAppListCtrl() : CVelCardListOf(kLook)
{
    m_nHotRow = -1;
    m_pProgressBack = vel::skin::Picture(L"\\mainframe\\skin\\AppStore\\progress_bg.png");
    m_pProgress = vel::skin::Picture(L"\\mainframe\\skin\\AppStore\\progress.png");
    m_pBought = vel::skin::Picture(L"\\images\\funitem\\已买.png");
    m_pPaid = vel::skin::Picture(L"\\images\\funitem\\付费.png");
    m_pButton = vel::skin::Picture(L"\\mainframe\\skin\\AppStore\\added.png");
}

// Takes over pItem whenever it is not null. TRUE is also the answer for a code already listed, in
// which case pItem has been deleted, so the caller must not use the pointer after the call.
BOOL CVelAppListCtrl::AddVelItem(tagListItemInfo* pItem)
{
    if (!pItem) return FALSE;
    if (m_records.IndexOf(pItem->strAppCode, &tagListItemInfo::strAppCode) < m_records.Count()) {
        // The list keeps the record it has; the copy is not the caller's any more.
        delete pItem;
        return TRUE;
    }
    // Record and row are both appended at the end, which keeps the two indexes equal.
    m_records.m_vecItems.push_back(pItem);
    InsertItem(GetItemCount(), pItem->strAppCode);
    return TRUE;
}

int CVelAppListCtrl::InsertVelItem(int, tagListItemInfo*)
{
    return 0;
}

void CVelAppListCtrl::ClearAllItem()
{
    ClearCards(*this, m_records);
    // The old index would point into a list that is gone, and as long as it was not -1 ButtonLive
    // would refuse every button of the next list.
    m_nProgressRow = -1;
}

// Moves the progress display to nRow and starts it at 0; the other two arguments are ignored. The
// row must exist in both the list and the records, otherwise 0 is returned and the current
// progress row stays as it was.
int CVelAppListCtrl::SetProgress(int nRow, int, const wchar_t*)
{
    if (nRow < 0 || nRow >= std::min(GetItemCount(), m_records.Count())) return 0;
    // The index is -1 when nothing is in progress; the null test covers that case.
    if (tagListItemInfo* before = m_records.At(m_nProgressRow)) {
        before->nDownloading = 0;
        before->nPercent = 0;
        RepaintRow(m_nProgressRow, TRUE);
    }
    m_nProgressRow = nRow;
    tagListItemInfo* p = m_records.At(nRow);
    p->nDownloading = 1;
    p->nPercent = 0;
    RepaintRow(nRow, TRUE);
    return 1;
}

// Acts on the row chosen by SetProgress and does nothing without one. nPercent should lie within 0
// to 100, as DrawProgress scales the bar by it directly.
void CVelAppListCtrl::UpdateProgress(int nPercent)
{
    tagListItemInfo* p = m_nProgressRow < GetItemCount() ? m_records.At(m_nProgressRow) : nullptr;
    if (!p) return;
    p->nDownloading = 1;
    p->nPercent = nPercent;
    RepaintRow(m_nProgressRow, TRUE);
}

void CVelAppListCtrl::DeleteProgress()
{
    RepaintRow(m_nProgressRow, TRUE);
    // DrawCard compares the row with this index and does not look at nDownloading, so this is what
    // brings back the rating and button and makes the buttons respond again.
    m_nProgressRow = -1;
}

void CVelAppListCtrl::OnDetailOpen(const wchar_t* pszAppCode)
{
    const int row = m_records.IndexOf(CString(pszAppCode ? pszAppCode : L""), &tagListItemInfo::strAppCode);
    if (row < m_records.Count()) Tell(0x0FD8, static_cast<WPARAM>(row), m_records.At(row));
}

CString CVelAppListCtrl::PriceText(const tagListItemInfo& item)
{
    // Written as "not above 0" so that zero, negative and non-numeric prices all count as free. A
    // real price is printed as stored: "12.50" gives ￥12.50元, with /月 added for the group qyyfw.
    if (item.strAppDicPrice.IsEmpty() || !(VelAppListCtrlNumber(item.strAppDicPrice) > 0)) return L"免费";
    CString text;
    text.Format(item.strGroupCode == L"qyyfw" ? L"￥%s元/月" : L"￥%s元", item.strAppDicPrice.GetString());
    return text;
}

CString CVelAppListCtrl::SizeText(const tagListItemInfo& item)
{
    const double size = VelAppListCtrlNumber(item.strAppSize);
    CString text;
    // The size counts in K and turns to M at 1000, not 1024: 850 gives 850K and 2560 gives 2.56M.
    // A size of 0 gives an empty text, which DrawCard skips.
    if (size == 0) return text;
    if (size < 1000) text.Format(L"%.00fK", size);
    else text.Format(L"%.02fM", size / 1000);
    return text;
}

CString CVelAppListCtrl::ButtonText(const tagListItemInfo& item)
{
    // A record that is not installed, has an address and has size 0 is used directly, without a
    // download. With neither size nor address the text would be 下载, but HasButton keeps that
    // button from being drawn.
    if (!item.bInstalled) return !item.strUrl.IsEmpty() && VelAppListCtrlNumber(item.strAppSize) == 0 ? L"立即使用" : L"下载";
    return item.nUpdate ? L"升级" : L"重新安装";
}

bool CVelAppListCtrl::HasButton(const tagListItemInfo& item) const
{
    return VelAppListCtrlNumber(item.strAppSize) != 0 || !item.strUrl.IsEmpty();
}

bool CVelAppListCtrl::ButtonLive(const tagListItemInfo& item) const
{
    // Stricter than HasButton: during a download the other cards still draw their buttons, but
    // neither the hand cursor nor OnClick accepts them.
    return m_nProgressRow == -1 && HasButton(item);
}

CRect CVelAppListCtrl::ButtonZone(int nRow) const
{
    return LinkZone(RowRect(nRow).top);
}

void CVelAppListCtrl::ColumnsFor(int cx, std::vector<std::pair<const wchar_t*, int>>& columns) const
{
    columns = {{L"image", cx - 100}, {L"button", 100}};
}

CRect CVelAppListCtrl::LinkZone(int y) const
{
    CRect client;
    GetClientRect(&client);
    // Must match the button rectangle in DrawRatingAndButton, which is the same area in card
    // coordinates. For a client width of 500 and a card top of 136 it is (400, 156, 474, 183).
    return CRect(client.Width() - 100, y + 20, client.Width() - 26, y + 47);
}

int CVelAppListCtrl::GetItemByPoint(CPoint point)
{
    CRect client;
    GetClientRect(&client);
    int row = -1;
    if (client.PtInRect(point)) {
        // Counts whole cards down from the first visible one: with cards 68 high, row 3 on top and
        // the pointer at y 150, 150 / 68 gives 2 and so row 5. The blank area below the last card
        // gives -1.
        row = FirstVisibleRow() + (point.y - client.top) / m_look.cardHeight;
        if (row >= m_records.Count()) row = -1;
    }
    FindHotColumn(row, point);
    return row;
}

void CVelAppListCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bTracking) m_bTracking = vel::skin::TrackMouse(m_hWnd, TME_LEAVE);
    // Stored before any repaint below, because DrawCard and DrawRatingAndButton choose their hover
    // look from these two values.
    m_nMouseX = point.x;
    m_nMouseY = point.y;
    const int row = GetItemByPoint(point);
    if (row != m_nHotRow) RepaintRow(m_nHotRow);
    m_nHotRow = row;
    if (tagListItemInfo* p = m_records.At(row)) {
        // Repainted on each move, even within the same row, since the name and button change
        // colour or frame with the pointer position inside the card.
        RepaintRow(row);
        const CRect item = RowRect(row);
        // These two areas repeat the places where DrawCard puts the logo (6, 10, size 52 by 53)
        // and the name, and OnLButtonDown tests the same ones. A change to the layout has to be
        // made in all three.
        const CRect logo(item.left + 6, item.top + 10, item.left + 58, item.top + 63);
        const CRect name(item.left + 70, item.top + 8, item.right - 285, item.top + 28);
        const bool button = ButtonLive(*p) && ButtonZone(row).PtInRect(point);
        if (logo.PtInRect(point) || name.PtInRect(point) || button) ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    }
    if (row >= 0 && GetClickedAddedRect(row).PtInRect(point)) {
        m_nLinkZoneRow = row;
        RepaintRect(GetClickedAddedRect(row));
    } else if (m_nLinkZoneRow >= 0) {
        // The pointer has left the button area it was on, so that area is painted once more
        // without the hover frame.
        RepaintRect(GetClickedAddedRect(m_nLinkZoneRow));
        m_nLinkZoneRow = -1;
    }
    CListCtrl::OnMouseMove(nFlags, point);
}

void CVelAppListCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The row comes from the last mouse move, not from the point given here.
    const int row = m_nHotRow;
    if (m_records.At(row)) {
        const int before = m_nSelectedRow;
        m_nSelectedRow = row;
        RepaintRow(before);
        RepaintRow(row);
        const CRect item = RowRect(row);
        const CRect logo(item.left + 6, item.top + 10, item.left + 58, item.top + 63);
        const CRect name(item.left + 70, item.top + 8, item.right - 285, item.top + 28);
        if (logo.PtInRect(point) || name.PtInRect(point)) Tell(0x0FD8, static_cast<WPARAM>(row), m_records.At(row));
    }
    CListCtrl::OnLButtonDown(nFlags, point);
}

void CVelAppListCtrl::CardOpened(int nRow)
{
    Tell(0x0FD8, static_cast<WPARAM>(nRow), m_records.At(nRow));
}

void CVelAppListCtrl::OnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    if (pResult) *pResult = 0;
    auto* click = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    const int row = click->iItem;
    tagListItemInfo* p = m_records.At(row);
    if (!p || click->iSubItem != m_look.linkColumn || !ButtonLive(*p)) return;
    if (!GetClickedAddedRect(row).PtInRect(CPoint(click->ptAction))) return;
    const double size = VelAppListCtrlNumber(p->strAppSize);
    // The cases follow ButtonText: with a size, a missing or outdated record sends 0x0FD6 and an
    // up-to-date one 0x0FDD; without a size, a record that is not installed but has an address
    // sends 0x0FDE.
    if (size > 0 && (!p->bInstalled || p->nUpdate)) Tell(0x0FD6, static_cast<WPARAM>(row), p);
    else if (size > 0 && p->bInstalled) Tell(0x0FDD, static_cast<WPARAM>(row), p);
    else if (!p->bInstalled && !p->strUrl.IsEmpty() && size == 0) Tell(0x0FDE, static_cast<WPARAM>(row), p);
}

LRESULT CVelAppListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const UINT code = LOWORD(wParam);
    // Thumb drags alone are handled here, and the base class does not see them; the other scroll
    // codes and messages go on to it.
    if ((message != WM_VSCROLL && message != WM_HSCROLL) || (code != SB_THUMBTRACK && code != SB_THUMBPOSITION))
        return CVelCardListCtrl::WindowProc(message, wParam, lParam);
    const int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(bar, &si)) return 1;
    CRect client;
    GetClientRect(&client);
    const int clientSize = bar == SB_VERT ? client.Height() : client.Width();
    // Converts scroll units to pixels. With nMax 99, a page of 10 and a client height of 680, the
    // content is 100 * 680 / 10 = 6800 pixels; dragging from position 20 to 25 then scrolls 6800 *
    // 5 / 100 = 340 pixels, five cards of 68. The 64-bit type keeps the products from overflowing
    // on long lists.
    const long long content = si.nPage ? static_cast<long long>(si.nMax + 1) * clientSize / si.nPage : clientSize;
    const int thumb = HIWORD(wParam);
    const long long delta = content * (thumb - si.nPos) / (si.nMax + 1);
    if (bar == SB_VERT) Scroll(CSize(0, static_cast<int>(delta)));
    else Scroll(CSize(static_cast<int>(delta), 0));
    return 1;
}

void CVelAppListCtrl::DrawCard(CDC* pDC, int nRow, CRect card)
{
    tagListItemInfo* p = m_records.At(nRow);
    const HDC hdc = pDC->GetSafeHdc();
    if (p->pLogo) p->pLogo->Draw(hdc, 6, 10, 52, 53);
    pDC->SetBkMode(TRANSPARENT);
    const CRect nameRect(70, 8, card.right - 285, 28);
    const CPoint mouse(m_nMouseX, m_nMouseY);
    // The card is drawn in its own coordinates, starting at 0, while the mouse position is in
    // client coordinates; the name area is therefore moved to the row's real place before the
    // test.
    const bool overName = MovedTo(nameRect, RowRect(nRow).top + 8).PtInRect(mouse);
    pDC->SetTextColor(overName ? RGB(14, 150, 217) : m_crText);
    DrawOneLine(pDC, p->strAppName, nameRect);
    p->rcName = nameRect;
    // The price follows the name. A name too long for its area ends in an ellipsis, so at most the
    // area's width is counted: with a name 90 wide, x is 70 + 90 + 4 = 164.
    int x = nameRect.left + std::min<int>(pDC->GetTextExtent(p->strAppName).cx, nameRect.Width()) + 4;
    const CString price = PriceText(*p);
    pDC->SetTextColor(m_crGrey);
    DrawOneLine(pDC, price, CRect(x, 8, x + 100, 28));
    x += pDC->GetTextExtent(price).cx + 4;
    if (p->nBuyFlag == 2) m_pBought->Draw(hdc, x, 8, 0, 0);
    pDC->SelectObject(&m_fontBody);
    CRect desp(70, 33, card.right - 285, 61);
    pDC->DrawText(p->strAppDesp, &desp, DT_END_ELLIPSIS | DT_WORDBREAK | DT_VCENTER);
    const CString size = SizeText(*p);
    if (!size.IsEmpty()) {
        CRect rc(card.right - 275, 0, card.right - 210, card.bottom);
        pDC->DrawText(size, &rc, kFormatD);
    }
    if (nRow == m_nProgressRow) DrawProgress(pDC, *p, card);
    else DrawRatingAndButton(pDC, nRow, *p, card);
}

void CVelAppListCtrl::DrawProgress(CDC* pDC, const tagListItemInfo& item, CRect card)
{
    const HDC hdc = pDC->GetSafeHdc();
    const CRect bar(card.right - 200, 25, card.right - 89, 39);
    m_pProgressBack->Draw9grid(hdc, bar, CRect(5, 4, 5, 4));
    // The bar is 111 wide; two end caps of 4 and small margins leave 101 for the middle part. At
    // 50 percent f is 50, and at 0 the middle is skipped and the caps touch.
    const int f = (111 - 10) * item.nPercent / 100;
    const int fw = m_pProgress->GetWidth();
    m_pProgress->StretchBlt(hdc, bar.left + 1, 25, 4, 12, 0, 0, 4, 12);
    if (f > 0) m_pProgress->StretchBlt(hdc, bar.left + 5, 25, f, 12, 8, 0, 2, 12);
    m_pProgress->StretchBlt(hdc, bar.left + 5 + f, 25, 4, 12, 15, 0, fw - 15, 12);
    CString percent;
    percent.Format(L"%d%%", item.nPercent);
    // At 46 percent the fill ends at 1 + 4 + 46 + 4 = 55, about the middle of the bar where the
    // text is centred, so from there on the text is white to stand out.
    pDC->SetTextColor(item.nPercent < 46 ? m_crProgressText : RGB(255, 255, 255));
    CRect rc = bar;
    pDC->DrawText(percent, &rc, kFormatD);
    pDC->SetTextColor(m_crText);
    DrawOneLine(pDC, L"正在下载...", CRect(card.right - 79, 23, card.right + 1, 43));
}

void CVelAppListCtrl::DrawRatingAndButton(CDC* pDC, int nRow, const tagListItemInfo& item, CRect card)
{
    const HDC hdc = pDC->GetSafeHdc();
    const int w = card.Width();
    const double grade = VelAppListCtrlNumber(item.strAppGrade);
    CString key;
    // The fraction is cut off for the picture but kept in the text: a grade of 4.7 shows
    // star_4.png beside 4.7分.
    key.Format(L"\\mainframe\\skin\\AppStore\\star\\star_%d.png", static_cast<int>(grade));
    CVelImage* stars = vel::skin::Picture(key);
    const int sx = w - 200;
    stars->Draw(hdc, sx, 18, 0, 0);
    CString score;
    score.Format(L"%.01f分", grade);
    pDC->SetTextColor(m_crGrey);
    CRect scoreRect(sx, 40, sx + stars->GetWidth(), 60);
    pDC->DrawText(score, &scoreRect, kFormatD);
    if (!HasButton(item)) return;
    const CRect zone = ButtonZone(nRow);
    const bool over = zone.PtInRect(CPoint(m_nMouseX, m_nMouseY));
    // The button picture holds three frames stacked vertically: 0 at rest, 1 under the pointer, 2
    // with the left button held down. A picture 81 high gives frames of 27.
    const int frame = over ? (::GetKeyState(VK_LBUTTON) < 0 ? 2 : 1) : 0;
    const int fh = m_pButton->GetHeight() / 3;
    const CRect button(w - 100, 20, w - 26, 47);
    if (fh > 0)
        m_pButton->StretchBlt(hdc, button.left, button.top, button.Width(), button.Height(), 0, frame * fh,
                              m_pButton->GetWidth(), fh);
    pDC->SetTextColor(m_crText);
    CRect caption = button;
    pDC->DrawText(ButtonText(item), &caption, kFormatD);
}
