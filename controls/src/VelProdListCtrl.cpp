/*
 * Shows products as cards in a list, with a check box, two rows of details and links to modify or
 * delete. The records stand beside the list rows in the same order, so one row number finds both.
 * DrawCard paints a card and passes on the record's rectangles for its links, LinksOf returns
 * those rectangles, and CheckToggled and LinkClicked report what the user did.
 */
#include "VelProdListCtrl.h"

namespace {

const VelCardLook kVelProdListCtrlLook = {60,    L"微软雅黑", 22, 600, 400, RGB(60, 60, 60), RGB(60, 60, 60), RGB(128, 128, 128),
                           2,     8,           L"没有可以显示的内容！", RGB(248, 249, 255), 20, RGB(248, 249, 255), true};

constexpr UINT kFormatC = DT_END_ELLIPSIS | DT_WORDBREAK | DT_VCENTER;

} // namespace

CVelProdListCtrl::CVelProdListCtrl() : CVelCardListOf(kVelProdListCtrlLook) {}

BOOL CVelProdListCtrl::AddVelItem(tagProdListItemInfo* pItem)
{
    return AddKeyedCard(*this, m_records, pItem, &tagProdListItemInfo::strKey);
}

BOOL CVelProdListCtrl::DeleteVelItem(unsigned int nRow)
{
    // Record and row must go together, or the later cards would show the wrong records. A negative
    // number arrives here as a huge unsigned one and is refused.
    if (nRow >= static_cast<unsigned int>(m_records.Count())) return 0;
    m_records.Take(static_cast<int>(nRow));
    return CListCtrl::DeleteItem(static_cast<int>(nRow));
}

void CVelProdListCtrl::ClearAllItem()
{
    ClearCards(*this, m_records);
}

std::vector<CVelCardListCtrl::Link> CVelProdListCtrl::LinksOf(int nRow) const
{
    tagProdListItemInfo* p = m_records.At(nRow);
    if (!p) return {};
    // The pointers lead into the record and hold only as long as it exists.
    return {{LINK_FIRST, &p->rcFirst}, {LINK_MODIFY, &p->rcModify}, {LINK_DELETE, &p->rcDelete}};
}

void CVelProdListCtrl::ColumnsFor(int cx, std::vector<std::pair<const wchar_t*, int>>& columns) const
{
    // 505 is 45 + 460, the x at which LinkZone and the links in DrawCard begin as well; change
    // them together.
    columns = {{L"checkbox", 45}, {L"prodInfo", 460}, {L"button", cx - 505}};
}

CRect CVelProdListCtrl::LinkZone(int y) const
{
    CRect client;
    GetClientRect(&client);
    return CRect(505, y + 8, client.right, y + 28);
}

void CVelProdListCtrl::DrawCard(CDC* pDC, int nRow, CRect card)
{
    tagProdListItemInfo* p = m_records.At(nRow);
    DrawCheckBox(pDC, nRow, 20);
    pDC->SetTextColor(m_crText);
    DrawOneLine(pDC, p->strTitle, CRect(45, 8, 230, 28));
    pDC->SelectObject(&m_fontBody);
    pDC->SetTextColor(m_crSecond);
    auto lower = [pDC](const CString& text, CRect rc) { pDC->DrawText(text, &rc, kFormatC); };
    lower(p->strSecondA + L" " + p->strSecondB, CRect(45, 35, 230, 55));
    DrawOneLine(pDC, L"单位：" + p->strUnit, CRect(250, 8, 380, 28));
    lower(L"类别：" + p->strCategory, CRect(250, 35, 380, 55));
    DrawOneLine(pDC, L"销售价：" + p->strSalePrice, CRect(390, 8, 505, 28));
    lower(L"进货价：" + p->strPurchasePrice, CRect(390, 35, 520, 55));
    DrawOneLine(pDC, L"库存：" + p->strStock, CRect(450, 8, 565, 28));
    lower(L"成本：" + p->strCost, CRect(450, 35, 565, 55));
    DrawLink(pDC, nRow, L"修改", CRect(505, 8, 535, 28), &p->rcModify);
    DrawLink(pDC, nRow, L"删除", CRect(545, 8, 575, 28), &p->rcDelete);
    p->rcItem = card;
}

void CVelProdListCtrl::CheckToggled(int nRow)
{
    TellChecked(0x0FED, nRow);
}

void CVelProdListCtrl::LinkClicked(int nRow, int nLink)
{
    Tell(0x0FEA, static_cast<WPARAM>(nLink), m_records.At(nRow));
}
