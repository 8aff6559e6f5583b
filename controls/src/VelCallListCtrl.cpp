#include "VelCallListCtrl.h"

#include "SkinLook.h"

namespace {

const VelCardLook kVelCallListCtrlLook = {72,    L"微软雅黑", 22, 600, 400, RGB(67, 67, 67), RGB(82, 82, 84), RGB(128, 128, 128),
                           0,     30,          L"没有通话记录！", RGB(255, 255, 255), 0, RGB(255, 255, 255), true};

} // namespace

CVelCallListCtrl::CVelCallListCtrl() : CVelCardListOf(kVelCallListCtrlLook)
{
    m_pAnswered = vel::skin::Picture(L"\\mainframe\\skin\\call\\已接来电.png");
    m_pMissed = vel::skin::Picture(L"\\mainframe\\skin\\call\\未接来电.png");
}

void CVelCallListCtrl::PreSubclassWindow()
{
    CVelCardListCtrl::PreSubclassWindow();
    ::InitializeFlatSB(m_hWnd);
    ::FlatSB_EnableScrollBar(m_hWnd, SB_HORZ, ESB_DISABLE_BOTH);
}

BOOL CVelCallListCtrl::AddVelItem(tagCallListItemInfo* pItem)
{
    if (!pItem) return FALSE;
    m_records.m_vecItems.push_back(pItem);
    InsertItem(GetItemCount(), pItem->strTel);
    return TRUE;
}

void CVelCallListCtrl::ClearAllItem()
{
    ClearCards(*this, m_records);
}

BOOL CVelCallListCtrl::DeleteVelItem(unsigned int nRow)
{
    if (nRow >= static_cast<unsigned int>(m_records.Count())) return 0;
    m_records.Take(static_cast<int>(nRow));
    return CListCtrl::DeleteItem(static_cast<int>(nRow));
}

std::vector<CVelCardListCtrl::Link> CVelCallListCtrl::LinksOf(int nRow) const
{
    tagCallListItemInfo* p = m_records.At(nRow);
    if (!p) return {};
    // Every link reports the record's kind.
    return {{p->nLinkType, &p->rcAddContact}, {p->nLinkType, &p->rcSpare}, {p->nLinkType, &p->rcDetails}};
}

void CVelCallListCtrl::ColumnsFor(int cx, std::vector<std::pair<const wchar_t*, int>>& columns) const
{
    columns = {{L"CustInfo", cx - 12}};
}

CRect CVelCallListCtrl::LinkZone(int y) const
{
    CRect client;
    GetClientRect(&client);
    return CRect(client.right - 90, y + 30, client.right, y + 50);
}

void CVelCallListCtrl::OnSize(UINT nType, int cx, int cy)
{
    CListCtrl::OnSize(nType, cx, cy);
    if (GetColumns() > 0) ApplyColumns(false);
}

LRESULT CVelCallListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NCPAINT) return CVelCardListCtrl::WindowProc(message, wParam, lParam);
    const LRESULT r = CVelCardListCtrl::WindowProc(message, wParam, lParam);
    if (GetExStyle() & WS_EX_CLIENTEDGE) {
        CWindowDC dc(this);
        CRect rc;
        GetWindowRect(&rc);
        rc.OffsetRect(-rc.left, -rc.top);
        CBrush border(RGB(202, 209, 223));
        dc.FrameRect(&rc, &border);
    }
    return r;
}

void CVelCallListCtrl::DrawCard(CDC* pDC, int nRow, CRect card)
{
    tagCallListItemInfo* p = m_records.At(nRow);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_crText);
    pDC->SelectObject(&m_fontBody);
    DrawOneLine(pDC, p->strGroupName + L" " + p->strCompanyName, CRect(25, 8, 25 + card.Width(), 28));
    CVelImage* icon = p->strCallType == L"已接" ? m_pAnswered : m_pMissed;
    icon->Draw(pDC->GetSafeHdc(), 5, 10, 0, 0);
    DrawOneLine(pDC, p->strContactName, CRect(5, 30, card.right - 75, 50));
    const CRect link(card.right - 74, 30, card.right, 50);
    if (p->nLinkType == LINK_ADD_CONTACT) DrawLink(pDC, nRow, L"添加联系人", link, &p->rcAddContact);
    else if (p->nLinkType == LINK_DETAILS) DrawLink(pDC, nRow, L"查看详细信息", link, &p->rcDetails);
    pDC->SetTextColor(m_crText);
    pDC->SelectObject(&m_fontBody);
    DrawOneLine(pDC, p->strTel, CRect(5, 52, 105, 72));
    pDC->SetTextColor(RGB(178, 186, 195));
    DrawOneLine(pDC, p->strCallTime, CRect(107, 52, card.right, 72), DT_RIGHT);
    p->rcItem = card;
}

void CVelCallListCtrl::CheckToggled(int nRow)
{
    TellChecked(0x0FF1, nRow);
}

void CVelCallListCtrl::LinkClicked(int nRow, int nLink)
{
    Tell(0x0FF0, static_cast<WPARAM>(nLink), m_records.At(nRow));
}
