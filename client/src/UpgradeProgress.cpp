#include "UpgradeProgress.h"

#include "LoadingDlg.h"
#include "StartupMark.h"
#include "UiQt.h"

#include <algorithm>

CUpgradeProgress::CUpgradeProgress(CWnd* pOwner, const wchar_t* text) : m_pOwner(pOwner), m_strText(text) {}

CUpgradeProgress::~CUpgradeProgress() { Close(); }

void CUpgradeProgress::Show(int perMille)
{
    const bool first = !m_dlg;
    if (!m_dlg) {
        if (perMille >= 1000) return;
        m_dlg = std::make_unique<CLoadingDlg>(0, m_strText);
        if (!m_dlg->Create(m_pOwner)) {
            m_dlg.reset();
            return;
        }
        m_dlg->ShowLoading(m_strText);
    }
    m_dlg->SetProgressPos(std::clamp(perMille, 0, 1000) / 10);
    // The work runs on this thread: the window is painted from here, and
    // nothing else runs meanwhile (no clicks, keys or timers).
    vel::ui::PaintPending();
    if (first) vel::client::MarkWaitWindowMoment();
    if (perMille >= 1000) Close();
}

void CUpgradeProgress::Close()
{
    if (!m_dlg) return;
    if (m_dlg->IsWindow()) {
        // Gives the owner back its input.
        m_dlg->HideLoading(0);
        m_dlg->DestroyWindow();
    }
    m_dlg.reset();
}
