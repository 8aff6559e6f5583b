// The app market page's downloads and detail view.
#include "AppMarketParts.h"

#include "AppDetailDlg.h"
#include "RightChild.h"

#include <algorithm>
#include <map>

namespace {

// The registry is made on first call. An entry is added in Of once the parts have their window and
// erased in PostNcDestroy just before the object deletes itself, so a pointer found here is still
// alive. It has no lock: keep its use on the window's thread.
std::map<const CRightChild*, CAppMarketParts*>& MarketPartsByPage()
{
    static std::map<const CRightChild*, CAppMarketParts*> parts;
    return parts;
}

// The page's detail view lives as long as its window.
class CPageAppDetail : public CAppDetailDlg {
public:
    using CAppDetailDlg::CAppDetailDlg;

protected:
    // Runs after the window is gone, which makes it the last point at which the object can delete
    // itself. It must therefore come from new, as in Detail, and nobody else may delete it once it
    // has a window.
    void PostNcDestroy() override
    {
        CAppDetailDlg::PostNcDestroy();
        delete this;
    }
};

} // namespace

CAppMarketParts::CAppMarketParts(CRightChild* pPage) : m_pPage(pPage)
{
    // `this` is the window notified, so timer 1 and the end message of the thread arrive in
    // OnTimer and WindowProc below and are passed on from there.
    m_pDownloader = std::make_unique<vel::appmarket::CAppDownloader>(pPage, &pPage->AppList(), &pPage->DownloadTask(),
                                                                     this);
}

CAppMarketParts* CAppMarketParts::Find(const CRightChild* pPage)
{
    auto it = MarketPartsByPage().find(pPage);
    return it == MarketPartsByPage().end() ? nullptr : it->second;
}

CAppMarketParts* CAppMarketParts::Of(CRightChild* pPage)
{
    // A page without a window, or one that is stopping, gets null even if its parts still exist;
    // Find does not make that check.
    if (!pPage || !pPage->GetSafeHwnd() || pPage->Stopping()) return nullptr;
    if (CAppMarketParts* parts = Find(pPage)) return parts;
    auto* parts = new CAppMarketParts(pPage);
    if (!parts->CWnd::Create(nullptr, L"CAppMarketParts", WS_CHILD, CRect(0, 0, 0, 0), pPage, 0)) {
        delete parts;
        return nullptr;
    }
    // Entered only now, so Find never gives parts whose window could not be created.
    MarketPartsByPage()[pPage] = parts;
    return parts;
}

CAppDetailDlg* CAppMarketParts::Detail()
{
    // Made once and kept. A failed creation leaves m_pDetail null, so the next call tries again.
    if (!m_pDetail) {
        auto* detail = new CPageAppDetail(m_pPage);
        if (!detail->Create(m_pPage)) {
            delete detail;
            return nullptr;
        }
        detail->ShowWindow(SW_HIDE);
        m_pDetail = detail;
    }
    return m_pDetail;
}

void CAppMarketParts::ShowDetail(const tagListItemInfo* pCard)
{
    CWnd* search = m_pPage->GetDlgItem(CRightChild::IDC_SEARCHBTN);
    if (pCard) {
        // The view is fetched before anything is hidden: if it can't be made, the card list stays
        // as it was.
        CAppDetailDlg* detail = Detail();
        if (!detail) return;
        m_pPage->AppList().ShowWindow(SW_HIDE);
        m_pPage->RecommendPanel().ShowWindow(SW_HIDE);
        if (search) search->EnableWindow(FALSE);
        PlaceDetail();
        detail->SetAppInfo(*pCard);
        detail->ShowWindow(SW_SHOW);
        detail->Invalidate();
        return;
    }
    m_pPage->AppList().ShowWindow(SW_SHOW);
    m_pPage->RecommendPanel().ShowWindow(SW_SHOW);
    if (search) search->EnableWindow(TRUE);
    if (m_pDetail) m_pDetail->ShowWindow(SW_HIDE);
    m_pPage->Invalidate();
}

void CAppMarketParts::PlaceDetail()
{
    if (!m_pDetail || !m_pDetail->GetSafeHwnd()) return;
    CRect rc;
    m_pPage->GetClientRect(&rc);
    // A client area lower than the title band would give a negative height; it becomes 0.
    m_pDetail->MoveWindow(rc.left, rc.top + CRightChild::TITLE_HEIGHT, rc.Width(),
                          std::max(0, static_cast<int>(rc.Height()) - CRightChild::TITLE_HEIGHT));
}

LRESULT CAppMarketParts::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == vel::appmarket::WM_APP_DOWNLOADED) return m_pDownloader->OnDownloaded(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

void CAppMarketParts::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == vel::appmarket::kProgressTimer) {
        m_pDownloader->OnProgressTimer();
        return;
    }
    CWnd::OnTimer(nIDEvent);
}

void CAppMarketParts::OnDestroy()
{
    // The page has signalled its stop: a running download ends after its
    // current block, and its thread is waited for before the page goes.
    m_pDownloader->Stop();
    KillTimer(vel::appmarket::kProgressTimer);
    CWnd::OnDestroy();
}

void CAppMarketParts::PostNcDestroy()
{
    // The page pointer serves only as the key here. The entry has to go before `delete this`, or
    // Find would hand out a dead object.
    MarketPartsByPage().erase(m_pPage);
    CWnd::PostNcDestroy();
    delete this;
}
