// Customer (or, in supplier mode, supplier) cards: row number, check box,
// name and address, telephone and member type, debt (red when not zero)
// and balance, and the links "修改", "收欠款" and "收定金". Runs as a virtual
// list: AddVelList only sets the item count.
//   0x0FEF card pressed (row, record)   0x0FED check box flipped (checked count, record)
//   0x0FEA link clicked (0 debt, 1 modify, 2 deposit; a double click is 1)
#pragma once

#include <vector>

#include "VelCardListCtrl.h"

struct tagCustListItemInfo {
    CString strCustCode;
    CString strCustName;   // title; the key
    CString strVipTypeName;
    CString strAddr;
    int nCheck = 0;
    CString strSpare;
    CString strTel;
    CString strDebt;
    CString strBalance;
    CString strFax;
    CString strRemark;
    CString strPhoto;
    RECT rcCheck{};
    RECT rcDebt{};
    RECT rcModify{};
    RECT rcDeposit{};
    RECT rcItem{};
};

class CVelCustomerListCtrl : public CVelCardListOf<tagCustListItemInfo> {
public:
    enum { LINK_DEBT = 0, LINK_MODIFY = 1, LINK_DEPOSIT = 2 };

    CVelCustomerListCtrl();

    BOOL AddVelItem(tagCustListItemInfo* pItem);
    BOOL AddVelList(std::vector<tagCustListItemInfo*> vecItems);
    void ClearAllItem();
    // Deletes the first record with this name.
    BOOL DeleteItem(CString strName);
    std::vector<tagCustListItemInfo*> GetCheckItems() const;
    void SetSupplier(int bSupplier) { m_bSupplier = bSupplier; }

    int m_bSupplier = 0;

protected:
    std::vector<Link> LinksOf(int nRow) const override;
    void DrawCard(CDC* pDC, int nRow, CRect card) override;
    void ColumnsFor(int cx, std::vector<std::pair<const wchar_t*, int>>& columns) const override;
    CRect LinkZone(int y) const override;
    void CardClicked(int nRow) override;
    void CheckToggled(int nRow) override;
    void LinkClicked(int nRow, int nLink) override;
    void CardOpened(int nRow) override;

};
