// The main window's side of the synchronisation runs: its timers, its
// messages and its host texts behind the runs' interfaces, and the received
// packets applied through the main business class.
#include "SyncRuns.h"
#include "DataDoSyncDlg.h"
#include "DownloadJob.h"
#include "VelDataCommon.h"

#include "DataSyncDlg.h"
#include "LoadingDlg.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainDlg.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// A request the run waits for until the window has carried it out (the
// restart question, a print); the window ends the wait when it closes.
struct CSyncUiCall {
    int nMsg = 0;
    int nSubCode = 0;
    CString strText;
    std::mutex m;
    std::condition_variable cv;
    bool bDone = false;
    void Finish()
    {
        std::lock_guard<std::mutex> lock(m);
        bDone = true;
        cv.notify_all();
    }
};

class CMainWindowSync : public ISyncTimers, public ISyncSink, public CBllSyncApplier {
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
    void Post(int nMsg, int nSubCode, const CString& strText) override
    {
        HWND h = m_pMain->GetSafeHwnd();
        if (!h) return;
        if (nMsg == kMsgOpenFunc && nSubCode == 302) {
            // The receiver frees the copy.
            auto* copy = new wchar_t[static_cast<size_t>(strText.GetLength()) + 1];
            std::copy(strText.GetString(), strText.GetString() + strText.GetLength() + 1, copy);
            if (!::PostMessage(h, WM_VEL_OPENFUNCMSG, 302, reinterpret_cast<LPARAM>(copy))) delete[] copy;
            return;
        }
        if (nMsg == kLoading) {
            // The receiver frees the text.
            wchar_t* copy = nullptr;
            if (nSubCode) {
                copy = new wchar_t[static_cast<size_t>(strText.GetLength()) + 1];
                std::copy(strText.GetString(), strText.GetString() + strText.GetLength() + 1, copy);
            }
            if (!::PostMessage(h, WM_VEL_SYNCUI, kLoading, reinterpret_cast<LPARAM>(copy))) delete[] copy;
            return;
        }
        if (nMsg == kMsgOpenFunc || nMsg == kCmdPrint) {
            auto call = std::make_shared<CSyncUiCall>();
            call->nMsg = nMsg;
            call->nSubCode = nSubCode;
            call->strText = strText;
            auto* held = new std::shared_ptr<CSyncUiCall>(call);
            if (!::PostMessage(h, WM_VEL_SYNCUI, 0, reinterpret_cast<LPARAM>(held))) {
                delete held;
                return;
            }
            std::unique_lock<std::mutex> lock(call->m);
            while (!call->bDone && !m_pMain->m_bClosing)
                call->cv.wait_for(lock, std::chrono::milliseconds(100));
            return;
        }
        ::PostMessage(h, WM_VEL_SYNCUI, static_cast<WPARAM>(nMsg), nSubCode);
    }
private:
    CVelMainDlg* m_pMain;
};

// The mobile-report sends of run 1010 on the main window's job record. The
// send lock is the store's SENDMOBDB, shared with the service page and the
// run page.
class CMainMobSender : public IMobReportSender {
public:
    explicit CMainMobSender(std::shared_ptr<CDownloadJob> job) : m_job(std::move(job)) {}
    bool TakeSendLock() override { return vel::mob::TakeSendLock(); }
    void ReleaseSendLock() override { vel::mob::GiveBackSendLock(); }
    void SendChanges() override { CVelDataCommon::PrepareMobJsonFiles(m_job.get()); }
    bool BuildBase() override { return CVelDataCommon::CopyAllData2MobDB(m_job.get()) == 1; }
    void SendBase() override { CVelDataCommon::SendUpdateFiles(m_job.get()); }
    int Progress() override { return m_job ? m_job->GetProgress() : 100; }

private:
    std::shared_ptr<CDownloadJob> m_job;
};

// The job the run page's bar shows; a window gone leaves it finished.
class CPageJob {
public:
    void Set(const std::shared_ptr<CDownloadJob>& job)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_job = job;
    }
    int Progress()
    {
        const std::shared_ptr<CDownloadJob> job = Job();
        return job ? job->GetProgress() : 100;
    }
    std::shared_ptr<CDownloadJob> Job()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_job.lock();
    }

private:
    std::mutex m_lock;
    std::weak_ptr<CDownloadJob> m_job;
};

CPageJob& PageJob()
{
    static CPageJob page;
    return page;
}

// Owns the adapter together with the runs.
struct CSyncBundle {
    explicit CSyncBundle(CVelMainDlg* pMain)
        : adapter(pMain),
          runs({pMain->m_bGroupRun1013, pMain->m_bApplyAllowed, pMain->m_bAutoApplyDownload, &pMain->m_bLoginHeld,
                &pMain->m_bGroupRun1017},
               adapter,
               [pMain] {
                   SyncHostTexts texts;
                   pMain->CopyHostTexts(texts.strUser, texts.strPassword, texts.strShopAlias);
                   return texts;
               },
               adapter, &adapter)
    {
        runs.BindProgress(pMain->m_nProgressDone, pMain->m_nProgressTotal);
        if (!pMain->m_pMobJob) pMain->m_pMobJob = std::make_shared<CDownloadJob>();
        if (!pMain->m_pMobSender) pMain->m_pMobSender = std::make_shared<CMainMobSender>(pMain->m_pMobJob);
        // The run page's bar follows the job of the latest main window.
        PageJob().Set(pMain->m_pMobJob);
        if (!CDataDoSyncDlg::MobReportProgress())
            CDataDoSyncDlg::MobReportProgress() = [] { return PageJob().Progress(); };
        // The run page's send of the whole report database, on the same job.
        if (!CDataDoSyncDlg::MobReportRefresh())
            CDataDoSyncDlg::MobReportRefresh() = [] {
                const std::shared_ptr<CDownloadJob> job = PageJob().Job();
                return job && CVelDataCommon::CopyAllData2MobDB(job.get()) == 1;
            };
        if (!CDataDoSyncDlg::MobReportSend())
            CDataDoSyncDlg::MobReportSend() = [] {
                const std::shared_ptr<CDownloadJob> job = PageJob().Job();
                return job && CVelDataCommon::SendUpdateFiles(job.get()) == 1;
            };
        if (!CDataDoSyncDlg::MobReportStop())
            CDataDoSyncDlg::MobReportStop() = [](bool bStop) {
                if (const std::shared_ptr<CDownloadJob> job = PageJob().Job()) {
                    if (bStop) job->RequestStop();
                    else job->ClearStop();
                }
            };
        runs.SetMobSender(pMain->m_pMobSender);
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

void CVelMainDlg::DoWebUpdate() { SyncRuns().DoWebUpdate(); }

void CVelMainDlg::MarkSyncPageNewData(bool bNewData)
{
    // Only the settings page of "mob" carries the badge; another window
    // under that code is left alone.
    if (auto* page = dynamic_cast<CDataSyncDlg*>(m_tabCtrl.GetTabPage(L"mob")); page && page->IsWindow()) {
        page->m_bNewData = bNewData;
        page->ShowNewDataIcon();
    }
}

namespace {

// The switches run on the user-interface thread: the window's own timers.
class CWindowTimers : public ISyncTimers {
public:
    explicit CWindowTimers(CVelMainDlg* pMain) : m_pMain(pMain) {}
    void SetTimer(int nId, int nElapseMs) override { m_pMain->SetTimer(nId, nElapseMs, nullptr); }
    void KillTimer(int nId) override { m_pMain->KillTimer(nId); }

private:
    CVelMainDlg* m_pMain;
};

} // namespace

void CVelMainDlg::SetWebSyncOnOff(BOOL bOn)
{
    CWindowTimers timers(this);
    CSyncRuns::SetWebSyncOnOff(timers, bOn != FALSE);
}

void CVelMainDlg::SetMobDataSyncOnOff(BOOL bOn)
{
    CWindowTimers timers(this);
    CSyncRuns::SetMobDataSyncOnOff(timers, bOn != FALSE);
}

int CVelMainDlg::MobJobProgress()
{
    SyncRuns();
    return m_pMobSender ? m_pMobSender->Progress() : 100;
}

LRESULT CVelMainDlg::OnSyncUi(WPARAM wParam, LPARAM lParam)
{
    switch (static_cast<int>(wParam)) {
    case 0: {
        std::unique_ptr<std::shared_ptr<CSyncUiCall>> held(reinterpret_cast<std::shared_ptr<CSyncUiCall>*>(lParam));
        CSyncUiCall& call = **held;
        if (call.nMsg == ISyncSink::kCmdPrint) {
            const CString report = call.strText;
            OnPluginCommand(114, reinterpret_cast<INT_PTR>(report.GetString()), call.nSubCode, 0, 0);
        } else {
            SendMessage(WM_VEL_OPENFUNCMSG, static_cast<WPARAM>(call.nSubCode), 0);
        }
        call.Finish();
        break;
    }
    case ISyncSink::kMobHot:
        for (MODULEBTN* b : m_moduleBtns)
            if (b->FuncCode == L"mob" && b->pBtn) {
                b->pBtn->SetHotStatus(lParam != 0);
                break;
            }
        MarkSyncPageNewData(lParam != 0);
        break;
    case ISyncSink::kLoading: {
        std::unique_ptr<wchar_t[]> text(reinterpret_cast<wchar_t*>(lParam));
        if (!m_pLoadingDlg) break;
        if (text) {
            m_pLoadingDlg->SetProgressPos(0);
            m_pLoadingDlg->ShowLoading(CString(text.get()));
        } else if (m_pLoadingDlg->IsWindow()) {
            m_pLoadingDlg->HideLoading(100);
        }
        break;
    }
    case ISyncSink::kApplying:
        // Only what the run disabled is enabled again: a modal dialog (the
        // login) holds the window disabled for itself.
        if (lParam != 0) {
            if (IsWindowEnabled()) {
                EnableWindow(FALSE);
                m_bRunDisabledWindow = true;
            }
            if (lParam == 1 && m_pLoadingDlg) m_pLoadingDlg->ShowLoading(L"");
        } else {
            for (MODULEBTN* b : m_moduleBtns)
                if (b->FuncCode == L"mob" && b->pBtn) {
                    b->pBtn->SetHotStatus(0);
                    break;
                }
            MarkSyncPageNewData(false);
            if (m_bRunDisabledWindow) EnableWindow(TRUE);
            m_bRunDisabledWindow = false;
            if (m_pLoadingDlg && m_pLoadingDlg->IsWindow()) m_pLoadingDlg->HideLoading(10);
        }
        break;
    default: break;
    }
    return 1;
}
