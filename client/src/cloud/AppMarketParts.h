// What the app market page holds for its apps' downloads and details: a
// hidden child window of the page with the download (its progress timer and
// the thread's end message) and the detail view. Being a child, it goes
// after the page's own closing and waits there for a running download.
#pragma once

#include "AfxWin.h"
#include "AppDownload.h"

#include <memory>

class CAppDetailDlg;
class CRightChild;

class CAppMarketParts : public CWnd {
public:
    // The page's parts, made at the first use; null once the page is going.
    static CAppMarketParts* Of(CRightChild* pPage);
    static CAppMarketParts* Find(const CRightChild* pPage);

    vel::appmarket::CAppDownloader& Downloader() { return *m_pDownloader; }
    // The detail view: a hidden child of the page, made at the first use.
    CAppDetailDlg* Detail();
    // Shows the app's details in place of the card list, or (null) the list again.
    void ShowDetail(const tagListItemInfo* pCard);
    // Puts the detail view below the page's title band (at each show, and
    // for the page's size changes).
    void PlaceDetail();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;
    void PostNcDestroy() override;

private:
    explicit CAppMarketParts(CRightChild* pPage);
    CRightChild* m_pPage;
    std::unique_ptr<vel::appmarket::CAppDownloader> m_pDownloader;
    CAppDetailDlg* m_pDetail = nullptr; // deletes itself with its window
};
