/*
 * Shows employees as cards in a list, with a row number, a check box, personal data and two links.
 * Row n shows record n, fetched through m_records.At, so rows and records have to stay in step.
 * strUserName is the key for adding and deleting. DrawCard hands the link rectangles in the record
 * to DrawLink, and LinksOf gives out the same ones; user actions go on through Tell and
 * TellChecked.
 */
#include "VelEmployeeListCtrl.h"

namespace {

const VelCardLook kVelEmployeeListCtrlLook = {40,    L"微软雅黑", 20, 600, 500, RGB(60, 60, 60), RGB(60, 60, 60), RGB(60, 60, 60), 2, 8,
                           L"没有可以显示的内容！", RGB(255, 255, 255), 20, RGB(255, 255, 255), true};

} // namespace

CVelEmployeeListCtrl::CVelEmployeeListCtrl() : CVelCardListOf(kVelEmployeeListCtrlLook) {}

BOOL CVelEmployeeListCtrl::AddVelItem(tagEmployeeListItemInfo* pItem)
{
    return AddKeyedCard(*this, m_records, pItem, &tagEmployeeListItemInfo::strUserName);
}

BOOL CVelEmployeeListCtrl::AddVelList(std::vector<tagEmployeeListItemInfo*> vecItems)
{
    // The new pointers replace the old set, while rows are added behind those already there, so
    // the list has to be empty before the call. Null entries are not allowed, as each is read for
    // its name.
    m_records.m_vecItems = std::move(vecItems);
    for (tagEmployeeListItemInfo* p : m_records.m_vecItems) InsertItem(GetItemCount(), p->strUserName);
    return TRUE;
}

void CVelEmployeeListCtrl::ClearAllItem()
{
    ClearCards(*this, m_records);
}

BOOL CVelEmployeeListCtrl::DeleteItem(CString strName)
{
    return DeleteKeyedCard(*this, m_records, strName, &tagEmployeeListItemInfo::strUserName);
}

std::vector<tagEmployeeListItemInfo*> CVelEmployeeListCtrl::GetCheckItems() const
{
    return m_records.Checked();
}

std::vector<CVelCardListCtrl::Link> CVelEmployeeListCtrl::LinksOf(int nRow) const
{
    tagEmployeeListItemInfo* p = m_records.At(nRow);
    if (!p) return {};
    return {{LINK_MODIFY, &p->rcModify}, {LINK_DELETE, &p->rcDelete}};
}

void CVelEmployeeListCtrl::ColumnsFor(int cx, std::vector<std::pair<const wchar_t*, int>>& columns) const
{
    // The three widths add up to cx: 600 gives 65, 410 and 125.
    columns = {{L"checkbox", 65}, {L"CustInfo", cx - 190}, {L"button", 125}};
}

CRect CVelEmployeeListCtrl::LinkZone(int y) const
{
    CRect client;
    GetClientRect(&client);
    return CRect(125, y, client.right, y + 40);
}

void CVelEmployeeListCtrl::DrawCard(CDC* pDC, int nRow, CRect card)
{
    tagEmployeeListItemInfo* p = m_records.At(nRow);
    // Text widths are shares of w, while x comes from the full card. A card 600 wide makes w 420,
    // so the phone runs from 240 to 366 and the remark from 240 to 471.
    const int w = card.Width() - 180;
    DrawRowNumber(pDC, nRow);
    DrawCheckBox(pDC, nRow, 40);
    pDC->SetTextColor(m_crText);
    // A sex not given shows no empty brackets after the name.
    const CString name = p->strSex.IsEmpty() ? p->strUserName : p->strUserName + L" (" + p->strSex + L")";
    DrawOneLine(pDC, name, CRect(65, 2, 65 + static_cast<int>(0.42 * w), 18));
    pDC->SelectObject(&m_fontBody);
    pDC->SetTextColor(m_crSecond);
    CRect position(65, 22, 65 + static_cast<int>(0.42 * w), 40);
    pDC->DrawText(p->strPosition, &position, DT_END_ELLIPSIS | DT_WORDBREAK | DT_EDITCONTROL | DT_VCENTER);
    const int x = static_cast<int>(0.4 * card.Width());
    DrawOneLine(pDC, L"电话：" + p->strTel, CRect(x, 5, x + static_cast<int>(0.30 * w), 17));
    DrawOneLine(pDC, L"备注：" + p->strRemark, CRect(x, 22, x + static_cast<int>(0.55 * w), 34));
    const int r = card.right;
    DrawLink(pDC, nRow, L"修改", CRect(r - 125, 8, r - 95, 28), &p->rcModify);
    DrawLink(pDC, nRow, L"删除", CRect(r - 85, 8, r - 55, 28), &p->rcDelete);
    p->rcItem = card;
}

void CVelEmployeeListCtrl::CardClicked(int nRow)
{
    Tell(0x0FEF, static_cast<WPARAM>(nRow), m_records.At(nRow));
}

void CVelEmployeeListCtrl::CheckToggled(int nRow)
{
    TellChecked(0x105D, nRow);
}

void CVelEmployeeListCtrl::LinkClicked(int nRow, int nLink)
{
    Tell(0x105C, static_cast<WPARAM>(nLink), m_records.At(nRow));
}

void CVelEmployeeListCtrl::CardOpened(int nRow)
{
    // Opening a card is reported just like a click on its modify link, so the receiver needs one
    // case for both.
    Tell(0x105C, LINK_MODIFY, m_records.At(nRow));
}
