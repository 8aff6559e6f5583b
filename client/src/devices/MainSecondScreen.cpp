// The main window's customer display: made over the first monitor that is
// not the primary one, and fed with the cashier's sale lines.
#include "VelMainDlg.h"

#include "SecondDlg.h"

void CVelMainDlg::CreateSecondScreen()
{
    if (m_pSecondDlg || m_monitors.size() < 2) return;
    auto* dlg = new CSecondDlg(L"广告", nullptr);
    if (!dlg->Create(CSecondDlg::IDD, nullptr)) {
        delete dlg;
        return;
    }
    m_pSecondDlg = dlg;
    const CRect& r = m_monitors[1];
    dlg->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

LRESULT CVelMainDlg::OnSecondScreen(WPARAM wParam, LPARAM lParam)
{
    if (wParam == CSecondDlg::SALELINES_WPARAM && m_pSecondDlg && m_pSecondDlg->IsWindow())
        m_pSecondDlg->SendMessage(CSecondDlg::MSG_SALELINES, wParam, lParam);
    return 1;
}
