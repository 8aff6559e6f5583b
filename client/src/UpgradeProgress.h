// The wait window of the start while the database gets the indexes a newer
// version added, or while the one-time repairs rewrite the data an older
// version left: on a big shop that takes seconds to tens of seconds, and
// without it the program looks hung. Shown only when there is such work.
#pragma once

#include "AfxWin.h"

#include <memory>

class CLoadingDlg;

class CUpgradeProgress {
public:
    static constexpr const wchar_t* kText = L"正在升级数据库，请稍候...";
    static constexpr const wchar_t* kRepairText = L"正在修复旧版本留下的数据，请稍候...";

    explicit CUpgradeProgress(CWnd* pOwner, const wchar_t* text = kText);
    ~CUpgradeProgress();
    CUpgradeProgress(const CUpgradeProgress&) = delete;
    CUpgradeProgress& operator=(const CUpgradeProgress&) = delete;

    // perMille as the index building or the repairs give it: the window
    // comes with the first figure, paints each one and goes with 1000.
    void Show(int perMille);

private:
    void Close();

    CWnd* m_pOwner;
    CString m_strText;
    std::unique_ptr<CLoadingDlg> m_dlg;
};
