// The main window's side of the synchronisation runs: its timers, its
// messages and its host texts behind the runs' interfaces.
#include "SyncRuns.h"

#include "VelMainDlg.h"

#include <algorithm>
#include <mutex>

namespace {

class CMainWindowSync : public ISyncTimers, public ISyncSink {
public:
    explicit CMainWindowSync(CVelMainDlg* pMain) : m_pMain(pMain) {}
    // A run sets the window's timers by a posted message: a worker that waited
    // for the window would hang while the window waits for the workers to end
    // (closing, restoring a backup).
    void SetTimer(int nId, int nElapseMs) override
    {
        if (HWND h = m_pMain->GetSafeHwnd()) ::PostMessage(h, WM_VEL_SYNCTIMERSET, nId, std::max(nElapseMs, 1));
    }
    void KillTimer(int nId) override
    {
        if (HWND h = m_pMain->GetSafeHwnd()) ::PostMessage(h, WM_VEL_SYNCTIMERSET, nId, 0);
    }
    // The upload runs post nothing yet.
    void Post(int, int, const CString&) override {}

private:
    CVelMainDlg* m_pMain;
};

// Owns the adapter together with the runs.
struct CSyncBundle {
    explicit CSyncBundle(CVelMainDlg* pMain)
        : adapter(pMain),
          runs({pMain->m_bGroupRun1013, pMain->m_bApplyAllowed, pMain->m_bAutoApplyDownload}, adapter,
               [pMain] { return SyncHostTexts{pMain->m_strCloudUser, pMain->m_strCloudPsw, pMain->m_strMobShopName}; },
               adapter)
    {
    }
    CMainWindowSync adapter;
    CSyncRuns runs;
};

} // namespace

CSyncRuns& CVelMainDlg::SyncRuns()
{
    static std::mutex guard;
    std::lock_guard<std::mutex> lock(guard);
    if (!m_pSyncRuns) {
        auto bundle = std::make_shared<CSyncBundle>(this);
        m_pSyncRuns = std::shared_ptr<CSyncRuns>(bundle, &bundle->runs);
    }
    return *m_pSyncRuns;
}
