// The app market's catalogue: one 68-pixel card per app with logo, name,
// price, a badge for bought apps, description, download size, a star rating
// or the download's progress bar, and one action button.
//   0x0FD8 open the app's details (logo or name pressed, card double-clicked, OnDetailOpen)
//   0x0FD6 download   0x0FDD reinstall   0x0FDE open an app that is a web address
// (wParam row, lParam record.)
#pragma once

#include "VelCardListCtrl.h"

struct tagListItemInfo {
    CString strAppCode;  // the key and the list item text
    CString strGroupCode;
    CString strAppName;
    CVelImage* pLogo = nullptr;  // the picture cache's
    CString strAppDesp;
    CString strUrl;
    CString strAppPrice;
    CString strAppDicPrice;  // the price shown
    CString strCommentCount;
    CString strAppGrade;
    CString strAppSize;  // kilobytes
    CString strNewVersion;
    CString strCurVersion;
    CString strAppUpdateDate;
    CString strExpanPropt;
    bool bInstalled = false;
    int nUpdate = 0;
    int nBuyFlag = 0;  // 0 free, 1 to pay, 2 bought
    int nDownloading = 0;
    int nPercent = 0;
    RECT rcName{};
    RECT rcSpare{};
};

class CVelAppListCtrl : public CVelCardListOf<tagListItemInfo> {
public:
    CVelAppListCtrl();

    BOOL AddVelItem(tagListItemInfo* pItem);
    int InsertVelItem(int nRow, tagListItemInfo* pItem);
    void ClearAllItem();
    int SetProgress(int nRow, int nUnused, const wchar_t* pszUnused);
    void UpdateProgress(int nPercent);
    void DeleteProgress();
    void OnDetailOpen(const wchar_t* pszAppCode);
    int GetProgressRow() const { return m_nProgressRow; }

    // Texts of the card, as drawn.
    static CString PriceText(const tagListItemInfo& item);
    static CString SizeText(const tagListItemInfo& item);
    static CString ButtonText(const tagListItemInfo& item);
    // The row's button zone in client co-ordinates.
    CRect ButtonZone(int nRow) const;

    int GetItemByPoint(CPoint point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void DrawCard(CDC* pDC, int nRow, CRect card) override;
    void ColumnsFor(int cx, std::vector<std::pair<const wchar_t*, int>>& columns) const override;
    CRect LinkZone(int y) const override;
    void CardOpened(int nRow) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnClick(NMHDR* pNMHDR, LRESULT* pResult) override;

private:
    bool HasButton(const tagListItemInfo& item) const;
    // The button reacts: an app to download or open, and no download running.
    bool ButtonLive(const tagListItemInfo& item) const;
    void DrawProgress(CDC* pDC, const tagListItemInfo& item, CRect card);
    void DrawRatingAndButton(CDC* pDC, int nRow, const tagListItemInfo& item, CRect card);

    CVelImage* m_pProgressBack = nullptr;
    CVelImage* m_pProgress = nullptr;
    CVelImage* m_pBought = nullptr;
    CVelImage* m_pPaid = nullptr;
    CVelImage* m_pButton = nullptr;
    COLORREF m_crProgressText = RGB(60, 60, 60);
    COLORREF m_crGrey = RGB(128, 128, 128);
    int m_nProgressRow = -1;
};
