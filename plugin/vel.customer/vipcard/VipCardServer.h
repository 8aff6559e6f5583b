// The card window's dealings with the mobile service: fetching a card that
// another shop issued, reconciling a card's balance with the service's, and
// the worker runs that download a member's photo (kind 1) and send a card's
// deletion (kind 2). The window owns one and tells it what to show through
// the callbacks; the worker never touches a control.
#pragma once

#include "BaseMultiThread.h"

#include "afx.h"

#include <deque>
#include <functional>
#include <mutex>

class CWnd;

class CVipCardServer : public CBaseMultiThread {
public:
    enum { kRunPhoto = 1, kRunDelete = 2 };

    // pOwner: the window that tips are shown over; hNotify and uPhotoMsg: the
    // window and message posted after a member's photo was downloaded.
    CVipCardServer(CWnd* pOwner, HWND hNotify, UINT uPhotoMsg);
    ~CVipCardServer() override;

    // What the owner does on the user-interface thread; empty ones are left out.
    std::function<void()> onCardListChanged; // a fetched card was stored
    std::function<void(const CString&)> onTip; // default: the shared tool tip over the owner
    std::function<void()> onBlankCard;         // reconcile of a card found nowhere
    std::function<void()> onShowCard;          // a reconciled card is shown again

    // Fetches a card that is not stored here and stores it with its owner;
    // 0 when no cloud account is set (nothing sent), else 1.
    int GetWebVipCard(const CString& strCardNo);
    // Replaces the card's totals and operations by the service's.
    void ReconcileBalance(const CString& strCardNo);
    // Worker runs; each gets its own card number.
    BOOL StartPhotoDownload(const CString& strCardNo);
    BOOL StartCardDeletion(const CString& strCardNo);
    // Downloads <program folder>\userPicFolder\<file name>; always 1. A name
    // that is not a plain file name downloads nothing.
    int DownloadMemberPhoto(const CString& strFileName);

    void Run(int nThreadType) override;

private:
    enum class Use { Fetch, Reconcile };
    // Sends the card query and stores or reconciles its card data in one
    // transaction; true after the commit.
    bool QueryAndStore(const CString& strCardNo, Use use, const CString& strCardID);
    void Tip(const CString& text);
    bool TakeJob(int nKind, CString& strCardNo);

    CWnd* m_pOwner;
    HWND m_hNotify;
    UINT m_uPhotoMsg;
    std::mutex m_jobsMutex;
    std::deque<CString> m_photoJobs;
    std::deque<CString> m_deleteJobs;
};
