/*
 * Shows customers as cards with contact data, balance, debt and three links, on top of the general
 * card list. The records are held as pointers; DrawCard reads them and writes the link rectangles
 * back into them, and LinksOf hands these to the base for hit testing. Clicks, double clicks and
 * check changes go to the parent as messages.
 */
#include "VelCustomerListCtrl.h"

#include <cwchar>

namespace {

// The values are matched to VelCardLook's members by position, so a member inserted there shifts
// everything after it.
const VelCardLook kVelCustomerListCtrlLook = {40,    L"微软雅黑", 18, 600, 500, RGB(60, 60, 60), RGB(60, 60, 60), RGB(60, 60, 60), 2, 8,
                           L"没有可以显示的数据！", RGB(255, 255, 255), 20, RGB(255, 255, 255), true};

} // namespace

CVelCustomerListCtrl::CVelCustomerListCtrl() : CVelCardListOf(kVelCustomerListCtrlLook) {}

BOOL CVelCustomerListCtrl::AddVelItem(tagCustListItemInfo* pItem)
{
    return AddKeyedCard(*this, m_records, pItem, &tagCustListItemInfo::strCustName);
}

BOOL CVelCustomerListCtrl::AddVelList(std::vector<tagCustListItemInfo*> vecItems)
{
    // The new vector replaces all records and must be in place before the count is set, as the
    // view then asks for these rows.
    m_records.m_vecItems = std::move(vecItems);
    // A virtual list: the rows are the records, nothing is inserted.
    SetItemCount(m_records.Count());
    return TRUE;
}

void CVelCustomerListCtrl::ClearAllItem()
{
    ClearCards(*this, m_records);
}

BOOL CVelCustomerListCtrl::DeleteItem(CString strName)
{
    return DeleteKeyedCard(*this, m_records, strName, &tagCustListItemInfo::strCustName);
}

std::vector<tagCustListItemInfo*> CVelCustomerListCtrl::GetCheckItems() const
{
    return m_records.Checked();
}

std::vector<CVelCardListCtrl::Link> CVelCustomerListCtrl::LinksOf(int nRow) const
{
    tagCustListItemInfo* p = m_records.At(nRow);
    if (!p) return {};
    // The pointers lead into the record itself, so they hold only as long as the record does.
    return {{LINK_DEBT, &p->rcDebt}, {LINK_MODIFY, &p->rcModify}, {LINK_DEPOSIT, &p->rcDeposit}};
}

void CVelCustomerListCtrl::ColumnsFor(int cx, std::vector<std::pair<const wchar_t*, int>>& columns) const
{
    // The three widths add up to cx: 600 gives 65 + 415 + 120. Below 185 the middle one turns
    // negative, and ApplyColumns raises it to 0.
    columns = {{L"checkbox", 65}, {L"CustInfo", cx - 185}, {L"button", 120}};
}

CRect CVelCustomerListCtrl::LinkZone(int y) const
{
    CRect client;
    GetClientRect(&client);
    return CRect(120, y, client.right, y + 40);
}

void CVelCustomerListCtrl::DrawCard(CDC* pDC, int nRow, CRect card)
{
    tagCustListItemInfo* p = m_records.At(nRow);
    const int w = card.Width() - 180;
    DrawRowNumber(pDC, nRow);
    DrawCheckBox(pDC, nRow, 40);
    pDC->SetTextColor(m_crText);
    DrawOneLine(pDC, p->strCustName, CRect(65, 2, 65 + static_cast<int>(0.42 * w), 18));
    pDC->SelectObject(&m_fontBody);
    pDC->SetTextColor(m_crSecond);
    CRect addr(65, 22, 65 + static_cast<int>(0.42 * w), 40);
    pDC->DrawText(p->strAddr, &addr, DT_END_ELLIPSIS | DT_WORDBREAK | DT_EDITCONTROL | DT_VCENTER);
    // Column positions come from the full card width and text widths from w. On a card 780 wide
    // the columns start at 312 and 507, and w is 600.
    const int x1 = static_cast<int>(0.4 * card.Width());
    const int x2 = static_cast<int>(0.65 * card.Width());
    const int span = static_cast<int>(0.35 * w);
    DrawOneLine(pDC, L"电话：" + p->strTel, CRect(x1, 5, x1 + span, 17));
    DrawOneLine(pDC, L"类别：" + p->strVipTypeName, CRect(x1, 22, x1 + span, 34));
    // Empty or non-numeric text converts to 0 and keeps the normal colour; "12.50" turns the debt
    // red.
    if (std::wcstod(p->strDebt.GetString(), nullptr) != 0) pDC->SetTextColor(RGB(255, 0, 0));
    DrawOneLine(pDC, L"欠款：" + p->strDebt, CRect(x2, 5, x2 + span, 17));
    pDC->SetTextColor(m_crText);
    DrawOneLine(pDC, L"余额：" + p->strBalance, CRect(x2, 22, x2 + span, 34));
    const int r = card.right;
    // The links share the last 120 pixels, which is the width of the button column. m_bSupplier
    // changes only their labels, not their IDs.
    DrawLink(pDC, nRow, L"修改", CRect(r - 120, 8, r - 90, 28), &p->rcModify);
    DrawLink(pDC, nRow, m_bSupplier ? L"付欠款" : L"收欠款", CRect(r - 85, 8, r - 45, 28), &p->rcDebt);
    DrawLink(pDC, nRow, m_bSupplier ? L"付定金" : L"收定金", CRect(r - 40, 8, r, 28), &p->rcDeposit);
    p->rcItem = card;
}

void CVelCustomerListCtrl::CardClicked(int nRow)
{
    Tell(0x0FEF, static_cast<WPARAM>(nRow), m_records.At(nRow));
}

void CVelCustomerListCtrl::CheckToggled(int nRow)
{
    TellChecked(0x0FED, nRow);
}

void CVelCustomerListCtrl::LinkClicked(int nRow, int nLink)
{
    Tell(0x0FEA, static_cast<WPARAM>(nLink), m_records.At(nRow));
}

void CVelCustomerListCtrl::CardOpened(int nRow)
{
    // A double click sends the same message as the modify link, so the parent needs just one
    // handler for both.
    Tell(0x0FEA, LINK_MODIFY, m_records.At(nRow));
}
