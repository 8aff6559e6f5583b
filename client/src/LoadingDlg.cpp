/*
 * Shows a small wait pop-up and holds its owner disabled meanwhile. OnInitDialog builds the
 * controls of both forms and shows those that m_nForm picks. ShowLoading takes the owner, centres
 * the pop-up and resets the bar; HideLoading gives the owner back at once and leaves the window up
 * until timer 1 hides it. Create must come before ShowLoading, which uses the windows without
 * testing for them.
 */
#include "LoadingDlg.h"

#include "PaintDC.h"
#include "VelImage.h"
#include "VelImageMgr.h"

CLoadingDlg::CLoadingDlg(int nForm, CString strText) : m_nForm(nForm), m_strText(strText) {}

DialogTemplate CLoadingDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 360, 96);
    t.inPixels = true;
    t.style = WS_POPUP;
    return t;
}

BOOL CLoadingDlg::Create(CWnd* pOwner)
{
    m_pOwner = pOwner;
    return CDialog::Create(IDD, pOwner);
}

BOOL CLoadingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect rc;
    GetClientRect(&rc);
    const int L = rc.left, T = rc.top, R = rc.right;
    // Below the minimize button in the top right corner, not under it.
    m_text.Create(m_strText, WS_CHILD | WS_VISIBLE, CRect(L + 20, T + 24, R - 20, T + 40), this, IDC_TEXT);
    m_progress.Create(WS_CHILD, CRect(L + 20, T + 46, R - 20, T + 70), this, IDC_PROGRESS);
    m_progress.SetRange(0, 100);
    // Centres the 120 wide button between the 20 pixel margins: a client 360 wide gives 20 + (360
    // - 40 - 120) / 2 = 120, so it spans 120 to 240.
    const int x = L + 20 + (R - L - 40 - 120) / 2;
    m_usePc.Create(L"我要用电脑", WS_CHILD | BS_OWNERDRAW, CRect(x, T + 46, x + 120, T + 76), this, IDC_USEPC);
    const CString pub = L"\\images\\btn\\public\\";
    m_usePc.SetBackgroundImage(pub + L"btn_normal.png", pub + L"btn_on.png", pub + L"btn_down.png");
    m_minimize.Create(L"", WS_CHILD | BS_OWNERDRAW, CRect(R - 31, T, R, T + 23), this, IDC_MINIMIZE);
    const CString sys = L"/mainframe/skin/SysButton/";
    m_minimize.SetBackgroundImage(sys + L"button_min_normalbackground.png", sys + L"button_min_highlightbackground.png",
                                  sys + L"button_min_pushedbackground.png");
    if (m_nForm == 0) {
        m_progress.ShowWindow(SW_SHOW);
    } else {
        m_usePc.ShowWindow(SW_SHOW);
        m_minimize.ShowWindow(SW_SHOW);
    }
    return TRUE;
}

BOOL CLoadingDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_MINIMIZE) {
        PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return TRUE;
    }
    // "我要用电脑" only lets the user know that the work goes on.
    if (LOWORD(wParam) == IDC_USEPC) return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

void CLoadingDlg::ShowLoading(CString strText)
{
    // An owner that is already disabled is left alone, and the flag stays false unless an earlier
    // ShowLoading set it.
    if (m_pOwner && m_pOwner->IsWindowEnabled()) {
        m_pOwner->EnableWindow(FALSE);
        m_bDisabledOwner = true;
    }
    CenterWindow();
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOCOPYBITS);
    // A hide still pending from an earlier HideLoading would otherwise close the pop-up just
    // shown.
    KillTimer(1);
    m_progress.SetPos(0);
    // HideLoading hid the bar, so a reused pop-up has to show it again.
    if (m_nForm == 0) m_progress.ShowWindow(SW_SHOW);
    SetTipText(strText);
}

void CLoadingDlg::SetTipText(CString strText)
{
    m_strText = strText;
    // Before the window exists the text is only stored; OnInitDialog then creates the line with
    // it.
    if (m_text.IsWindow()) {
        m_text.SetWindowText(strText);
        m_text.ShowWindow(SW_SHOW);
    }
}

void CLoadingDlg::SetProgressPos(int nPos)
{
    if (m_progress.IsWindow()) m_progress.SetPos(nPos);
}

int CLoadingDlg::ProgressPos() const { return m_progress.IsWindow() ? m_progress.GetPos() : 0; }

void CLoadingDlg::HideLoading(int nMilliseconds)
{
    if (m_pOwner && m_bDisabledOwner) m_pOwner->EnableWindow(TRUE);
    m_bDisabledOwner = false;
    m_progress.ShowWindow(SW_HIDE);
    SetTimer(1, static_cast<UINT>(nMilliseconds), nullptr);
}

void CLoadingDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == 1) {
        // Windows timers repeat until killed, and this one is to fire once.
        KillTimer(1);
        ShowWindow(SW_HIDE);
    } else if (nIDEvent == 2) {
        KillTimer(2);
        if (m_nForm == 0) m_progress.ShowWindow(SW_SHOW);
        m_text.ShowWindow(SW_SHOW);
    }
    CDialog::OnTimer(nIDEvent);
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CLoadingDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CLoadingDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    if (CVelImage* bk = CVelImageMgr::GetInstance()->GetImage(L"\\images\\sysset\\rclick.png"); bk && bk->IsValid())
        bk->Draw9grid(dc.GetSafeHdc(), rc, CRect(5, 5, 5, 5));
}
