// Employee cards: row number, check box, name with sex, position, telephone
// and remark, and the links "修改" and "删除".
//   0x0FEF card pressed (row, record)   0x105D check box flipped (checked count, record)
//   0x105C link clicked (1 modify, 2 delete; a double click is 1)
#pragma once

#include <vector>

#include "VelCardListCtrl.h"

struct tagEmployeeListItemInfo {
    CString strID;
    CString strEmployeeNo;
    CString strUserName;  // title; the key
    CString strSex;
    CString strBirthday;
    CString strTel;
    CString strEmail;
    CString strPosition;
    CString strAddr;
    int nCheck = 0;
    CString strRemark;
    CString strHeadPic;
    CString strImg;
    RECT rcCheck{};
    RECT rcModify{};
    RECT rcDelete{};
    RECT rcItem{};
};

class CVelEmployeeListCtrl : public CVelCardListOf<tagEmployeeListItemInfo> {
public:
    enum { LINK_MODIFY = 1, LINK_DELETE = 2 };

    CVelEmployeeListCtrl();

    BOOL AddVelItem(tagEmployeeListItemInfo* pItem);
    BOOL AddVelList(std::vector<tagEmployeeListItemInfo*> vecItems);
    void ClearAllItem();
    BOOL DeleteItem(CString strName);
    std::vector<tagEmployeeListItemInfo*> GetCheckItems() const;
    // Kept for the callers of the customer list; changes nothing here.
    void SetSupplier(int) {}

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
