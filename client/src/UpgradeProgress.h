// The wait window of the start while the database gets the indexes a newer
// version added: on a big shop that takes tens of seconds, and without it
// the program looks hung. Shown only when there is something to build.
#pragma once

#include "AfxWin.h"

#include <memory>

class CLoadingDlg;

class CUpgradeProgress {
public:
    static constexpr const wchar_t* kText = L"正在升级数据库，请稍候...";

    explicit CUpgradeProgress(CWnd* pOwner);
    ~CUpgradeProgress();
    CUpgradeProgress(const CUpgradeProgress&) = delete;
    CUpgradeProgress& operator=(const CUpgradeProgress&) = delete;

    // perMille as CDBStartupHooks::indexProgress gives it: the window comes
    // with the first figure, paints each one and goes with 1000.
    void Show(int perMille);

private:
    void Close();

    CWnd* m_pOwner;
    std::unique_ptr<CLoadingDlg> m_dlg;
};
