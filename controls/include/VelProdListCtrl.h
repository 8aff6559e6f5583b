// Product cards: check box, title and a second line, unit and category,
// prices, stock and cost, and the links "修改" and "删除".
//   0x0FED check box flipped (checked count, record)
//   0x0FEA link clicked (0 first link, 1 modify, 2 delete)
#pragma once

#include <vector>

#include "VelCardListCtrl.h"

struct tagProdListItemInfo {
    int nCheck = 0;
    RECT rcCheck{};
    RECT rcFirst{};  // never drawn: holds what the creator put there
    RECT rcModify{};
    RECT rcDelete{};
    RECT rcItem{};
    CString strKey;  // the key
    CString strSecondA;
    CString strTitle;
    CString strUnit;
    CString strCategory;
    CString strSecondB;
    CString strPurchasePrice;
    CString strSalePrice;
    CString strCost;
    CString strStock;
};

class CVelProdListCtrl : public CVelCardListOf<tagProdListItemInfo> {
public:
    enum { LINK_FIRST = 0, LINK_MODIFY = 1, LINK_DELETE = 2 };

    CVelProdListCtrl();

    BOOL AddVelItem(tagProdListItemInfo* pItem);
    // Hands the row's record back to the caller and deletes the row.
    BOOL DeleteVelItem(unsigned int nRow);
    void ClearAllItem();

protected:
    std::vector<Link> LinksOf(int nRow) const override;
    void DrawCard(CDC* pDC, int nRow, CRect card) override;
    void ColumnsFor(int cx, std::vector<std::pair<const wchar_t*, int>>& columns) const override;
    CRect LinkZone(int y) const override;
    void CheckToggled(int nRow) override;
    void LinkClicked(int nRow, int nLink) override;

};
