/*
 * Shows a fixed 400 by 150 box with a version line and a rights line, drawn by hand over skin
 * pictures. OnInitDialog sizes the window, hooks the close button and rounds the corners; OnPaint
 * then hands the pictures and both texts to the shared dialog painter. The version text comes in
 * through the constructor.
 */
#include "AboutDlg.h"

#include "AdminUi.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"

CAboutDlg::CAboutDlg(CString strVersion, CWnd* pParent) : CDialog(IDD, pParent), m_strVersion(strVersion)
{
    // The pictures are fetched by path and kept as plain pointers; this class never deletes them.
    auto* mgr = CVelImageMgr::GetInstance();
    m_pBack = mgr->GetImage(L"\\mainframe\\skin\\CloudLogin\\bg.png");
    m_pTop = mgr->GetImage(L"\\mainframe\\skin\\CloudLogin\\top_bk.png");
    m_pLogo = mgr->GetImage(L"\\mainframe\\skin\\dialog\\logo64.png");
}

CAboutDlg::~CAboutDlg() = default;

CString CAboutDlg::RightsLine() { return L"Brenmora 软件有限公司 版权所有，保留一切权利。"; }

CString CAboutDlg::VersionLine() const
{
    CString s;
    s.Format(L"版本号：%s", m_strVersion.GetString());
    return s;
}

DialogTemplate CAboutDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 400, 150);
    t.inPixels = true;
    t.style = WS_POPUP;
    t.caption = L"关于";
    // This rectangle is only a start: PlaceCloseButton later moves the button to x 370..394 in a
    // client area 400 wide.
    t.items = {{L"BUTTON", L"", IDOK, CRect(356, 1, 399, 25), WS_VISIBLE}};
    return t;
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The size comes before CenterWindow, which centres by the current size.
    SetWindowPos(nullptr, 0, 0, 400, 150, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    m_btnClose.SubclassDlgItem(IDOK, this);
    vel::admin::SkinCloseButton(m_btnClose);
    m_strRights = RightsLine();
    CRect rc;
    GetClientRect(&rc);
    // The resize above ran before the button was hooked, when PlaceCloseButton skips it, so it is
    // placed here.
    vel::admin::PlaceCloseButton(m_btnClose, rc.right);
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
    return TRUE;
}

void CAboutDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    vel::admin::PlaceCloseButton(m_btnClose, cx);
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CAboutDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CAboutDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    vel::admin::PaintSkinnedDialog(this, &dc, m_pBack, m_pTop, m_pLogo, CPoint(10, 40), CRect(5, 5, rc.right, 25),
                                   L"关于", [&](CDC& mem, const CRect& rcClient) {
                                       mem.SetTextColor(RGB(112, 118, 128));
                                       // With a client width of 400 both texts run from x 80 to
                                       // 370; a long version is cut with an ellipsis, while the
                                       // rights line wraps.
                                       CRect rcVersion(80, 50, rcClient.right - 30, 70);
                                       mem.DrawText(VersionLine(), &rcVersion,
                                                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT);
                                       CRect rcRights(80, 75, rcClient.right - 30, 95);
                                       mem.DrawText(m_strRights, &rcRights, DT_WORDBREAK | DT_LEFT);
                                   });
}
