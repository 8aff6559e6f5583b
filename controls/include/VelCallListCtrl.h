// The caller-ID call log: one 72-pixel card per call with the caller's group
// and company, an answered or missed icon, the contact, one link ("添加联系人"
// or "查看详细信息") and the number with the time. Flat border and scroll bars.
//   0x0FF0 link clicked (the record's link kind, record)
//   0x0FF1 check state flipped in the record's check-box rectangle (checked count, record)
#pragma once

#include "VelCardListCtrl.h"

struct tagCallListItemInfo {
    CString strGroupName;
    CString strCompanyCode;
    CString strCompanyName;
    CString strContactName;
    int nCheck = 0;
    CString strCallType;  // "已接": answered
    CString strTel;       // the list item text
    CString strSpare;
    CString strCallTime;
    RECT rcCheck{};       // empty unless the creator fills it
    RECT rcAddContact{};
    RECT rcSpare{};
    RECT rcDetails{};
    int nLinkType = 0;    // 1 add contact, 3 details, others no link
    RECT rcItem{};
};

class CVelCallListCtrl : public CVelCardListOf<tagCallListItemInfo> {
public:
    enum { LINK_ADD_CONTACT = 1, LINK_DETAILS = 3 };

    CVelCallListCtrl();

    BOOL AddVelItem(tagCallListItemInfo* pItem);
    void ClearAllItem();
    // Hands the row's record back to the caller and deletes the row.
    BOOL DeleteVelItem(unsigned int nRow);

    void PreSubclassWindow() override;

protected:
    std::vector<Link> LinksOf(int nRow) const override;
    void DrawCard(CDC* pDC, int nRow, CRect card) override;
    void ColumnsFor(int cx, std::vector<std::pair<const wchar_t*, int>>& columns) const override;
    CRect LinkZone(int y) const override;
    void CheckToggled(int nRow) override;
    void LinkClicked(int nRow, int nLink) override;
    void OnSize(UINT nType, int cx, int cy) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CVelImage* m_pAnswered = nullptr;
    CVelImage* m_pMissed = nullptr;
};
