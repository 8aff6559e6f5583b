/*
 * Runs a modal page on a skinned frame and opens a link, a chat or a function page from its
 * buttons. GetTemplate supplies the texts and the check box; OnInitDialog adds the skin, the
 * picture buttons and the final title positions, then posts WM_USER + 0x105. OnPlace answers that
 * message by moving the dialog over the main window and starting the fade. OnCommand handles the
 * clicks: links and the chat leave the page open, while help closes it through timer 1.
 */
#include "SysWelcomeDlg.h"

#include "HttpHelper.h"
#include "Process.h"
#include "Util.h"
#include "VelMainDlg.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelSubClassWnd.h"

namespace {
// The deployment's addresses and support numbers.
const wchar_t kMakerSite[] = L"https://www.brenmora.example";
const wchar_t kSysWelcomeDlgMakerQQ[] = L"800000000";
const wchar_t kSysWelcomeDlgMakerTel[] = L"400-000-0000";
} // namespace

// The buttons' pictures carry only a glyph: each says what it opens below it.
const wchar_t* const CSysWelcomeDlg::kTitles[3] = {L"视频教程", L"帮助中心", L"在线客服"};

CSysWelcomeDlg::CSysWelcomeDlg(CVelMainDlg* pMain) : CDialog(IDD, pMain), m_pMain(pMain)
{
    MapMessage(WM_USER + 0x105, &CSysWelcomeDlg::OnPlace);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CSysWelcomeDlg::OnPaintBack);
    m_brBack.CreateSolidBrush(kBackground);
}

DialogTemplate CSysWelcomeDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"欢迎使用Brenmora！";
    // Wide enough for the three 96-pixel buttons at 55, 224 and 151 from the right.
    t.rect = CRect(0, 0, 544, 330);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    CString check = L"启动时显示，点右上角菜单->欢迎界面...可再次调出本界面";
    check += L"    ";
    check += kSysWelcomeDlgMakerTel;
    // The statics need SS_NOTIFY, because without it they send no click to OnCommand.
    t.items = {
        {L"STATIC", L"欢迎使用Brenmora", IDC_SLOGAN_TOP, CRect(55, 50, 490, 70), WS_VISIBLE | SS_NOTIFY},
        {L"STATIC", L"Brenmora-店铺/小微企业客户管理、打理生意的好工具！", IDC_SLOGAN, CRect(55, 80, 490, 100), WS_VISIBLE | SS_NOTIFY},
        {L"STATIC", L"了解更多，请访问官方网站 >>", IDC_SLOGAN_BOTTOM, CRect(55, 110, 490, 130), WS_VISIBLE | SS_NOTIFY},
        {L"BUTTON", check, IDC_SHOWATSTART, CRect(55, 290, 520, 310), WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP},
    };
    // Placed under their buttons once the frame has its final width.
    for (int i = 0; i < 3; ++i)
        t.items.push_back({L"STATIC", kTitles[i], static_cast<UINT>(IDC_TITLE_FIRST + i), CRect(0, 252, 96, 270),
                           WS_VISIBLE | SS_CENTER});
    return t;
}

BOOL CSysWelcomeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_fontSlogan.CreateFont(13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
    if (CWnd* slogan = GetDlgItem(IDC_SLOGAN)) slogan->SetFont(&m_fontSlogan);
    // Anything but 1 clears the box; a missing entry is meant to count as 1 through the default.
    CheckDlgButton(IDC_SHOWATSTART, CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SHOWWELCOME", L"1") == L"1" ? BST_CHECKED : BST_UNCHECKED);

    // Measured after the skin is attached, since the positions below depend on the resulting
    // client area.
    CRect rc;
    GetClientRect(&rc);
    const wchar_t* const names[3][3] = {{L"shiping.png", L"shiping2.png", L"shiping3.png"},
                                        {L"bangzhu.png", L"bangzhu2.png", L"bangzhu3.png"},
                                        {L"kefu.png", L"kefu2.png", L"kefu3.png"}};
    // These ids, the positions, the picture names and kTitles share one order: video, help, chat.
    // A change to one array must be made in all of them.
    const UINT ids[3] = {IDC_VIDEO, IDC_HELP, IDC_CHAT};
    // The third button is tied to the right edge: with a client width of 544 they start at 55, 224
    // and 393, evenly 169 apart.
    const LONG xs[3] = {rc.left + 55, rc.left + 224, rc.right - 151};
    for (int i = 0; i < 3; ++i) {
        m_btn[i].Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(RECT{xs[i], rc.top + 150, xs[i] + 96, rc.top + 246}), this, ids[i]);
        const CString base = L"\\images\\btn\\public\\";
        m_btn[i].SetBackgroundImage(base + names[i][0], base + names[i][1], base + names[i][2]);
        if (CWnd* title = GetDlgItem(IDC_TITLE_FIRST + i)) {
            title->SetFont(&m_fontSlogan);
            // The title is 24 wider than its button and starts 12 further left, so both share one
            // centre line.
            title->MoveWindow(xs[i] - 12, rc.top + 254, 96 + 24, 18);
        }
    }
    // Placed once the dialog is up: the modal start centres it first.
    PostMessage(WM_USER + 0x105, 0, 0);
    return TRUE;
}

LRESULT CSysWelcomeDlg::OnPlace(WPARAM, LPARAM)
{
    if (m_pMain && m_pMain->IsWindow()) {
        CRect main, me;
        m_pMain->GetWindowRect(&main);
        GetWindowRect(&me);
        // Centred, then shifted about 90 left and 25 down. For a main window at left 100, 1000
        // wide, and a dialog 544 wide, x is 100 + 277 / 2 = 238.
        const int x = main.left + (main.Width() - me.Width() - 179) / 2;
        const int y = main.top + (main.Height() - me.Height() + 50) / 2;
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // The fade frees itself when it ends, so m_pAlpha may point at a dead object; it is compared
    // with the current fade and not dereferenced.
    if (m_pAlpha && CAlpha::GetCurrent() == m_pAlpha) return 0; // already fading in
    m_pAlpha = new CAlpha;
    m_pAlpha->Create(m_hWnd);
    m_pAlpha->AlphaWindowShow(1, 22, 2);
    return 0;
}

void CSysWelcomeDlg::OnDestroy()
{
    // Closed while still fading in: the fade's timer goes with the window,
    // so the fade is freed here.
    if (m_pAlpha && CAlpha::GetCurrent() == m_pAlpha) {
        ::KillTimer(m_hWnd, CAlpha::TIMER_FADE);
        delete m_pAlpha;
    }
    m_pAlpha = nullptr;
    CDialog::OnDestroy();
}

BOOL CSysWelcomeDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, kBackground);
    return TRUE;
}

// The skinned frame paints the whole window; the page's grey goes below its title band.
LRESULT CSysWelcomeDlg::OnPaintBack(WPARAM wParam, LPARAM lParam)
{
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    const CRect* rc = reinterpret_cast<const CRect*>(lParam);
    if (!dc || !rc) return 0;
    // The band height used when the title picture cannot be had. With a picture 40 high and a
    // window 330 high, the grey covers 40 to 330.
    int band = 30;
    if (CVelImage* title = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\CloudLogin\\top_bk.png"); title && title->IsValid())
        band = title->GetHeight();
    dc->FillSolidRect(rc->left, rc->top + band, rc->Width(), rc->Height() - band, kBackground);
    return 0;
}

HBRUSH CSysWelcomeDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor != CTLCOLOR_STATIC && nCtlColor != CTLCOLOR_BTN) return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // Text background and returned brush have the same colour, so the controls blend into the
    // page.
    pDC->SetBkColor(kBackground);
    pDC->SetTextColor(pWnd && pWnd->GetDlgCtrlID() == IDC_SLOGAN ? RGB(0, 0, 255) : RGB(255, 255, 255));
    // The system paints with this brush after the handler returns, so it has to be a member and
    // not a local.
    return static_cast<HBRUSH>(m_brBack.GetSafeHandle());
}

BOOL CSysWelcomeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_SHOWATSTART:
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SHOWWELCOME", IsDlgButtonChecked(IDC_SHOWATSTART) ? L"1" : L"0");
        return TRUE;
    case IDC_VIDEO: CHttpHelper::OpenUrl(CString(kMakerSite) + L"/support/video/index.html"); return TRUE;
    case IDC_SLOGAN_TOP:
    case IDC_SLOGAN:
    case IDC_SLOGAN_BOTTOM:
        // SS_NOTIFY also reports other events, such as double clicks; only a single click opens
        // the site.
        if (HIWORD(wParam) != STN_CLICKED) break;
        CHttpHelper::OpenUrl(kMakerSite);
        return TRUE;
    case IDC_HELP:
        if (m_pMain) {
            // The page has to be opened before GetTabPage can find it and message 4060 can reach
            // it.
            m_pMain->OpenFunction(L"FYYCS01", 1);
            if (CWnd* page = m_pMain->TabCtrl().GetTabPage(L"FYYCS01"); page && page->IsWindow())
                page->SendMessage(4060, 0, reinterpret_cast<LPARAM>(L"help"));
        }
        // The dialog closes 100 ms later from OnTimer, after this handler has returned, and does
        // so even without a main window.
        SetTimer(1, 100, nullptr);
        return TRUE;
    case IDC_CHAT: {
        CString link;
        link.Format(L"tencent://message/?uin=%s&Site=%s&Menu=yes", kSysWelcomeDlgMakerQQ, kMakerSite);
        ::ShellExecute(m_hWnd, L"open", link, nullptr, nullptr, SW_SHOWNORMAL);
        return TRUE;
    }
    default: break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CSysWelcomeDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == 1) {
        // Stopped before EndDialog so that it cannot tick again while the dialog closes.
        KillTimer(1);
        EndDialog(IDOK);
        return;
    }
    CDialog::OnTimer(nIDEvent);
}
