// The app's web page and its browser host.
#include "AppWebDetail.h"

#include "CloudHost.h"
#include "MemDC.h"
#include "OnlineReport.h"
#include "PaintDC.h"
#include "Process.h"

namespace vel::appmarket {

// Given by reference so that an engine can put its maker here. Left empty, it tests false and
// OnInitDialog builds the link instead of a view.
AppWebViewMaker& WebViewMaker()
{
    static AppWebViewMaker maker;
    return maker;
}

} // namespace vel::appmarket

CAppWebDetail::CAppWebDetail(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_OPEN_LINK, &CAppWebDetail::OnOpenLink);
}

CAppWebDetail::~CAppWebDetail() = default;

BOOL CAppWebDetail::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CAppWebDetail::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 600, 400);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    return t;
}

BOOL CAppWebDetail::OnInitDialog()
{
    CDialog::OnInitDialog();
    vel::cloud::MakeSongFont(m_font, 12, FW_NORMAL);
    // The maker is asked once per window; one set later has no effect on a window already open.
    if (const auto& maker = vel::appmarket::WebViewMaker()) m_view = maker(m_hWnd);
    if (m_view) {
        // The callback holds `this`, which is sound because the window owns the view and drops it
        // in OnDestroy. It is set before the first Navigate so that no completion is missed.
        m_view->onDocumentComplete = [this] { OnDocumentComplete(); };
        Navigate(L"about:blank");
    } else {
        m_btnLink.Create(L"在浏览器中查看", WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, CRect(0, 0, 120, 26), this,
                         IDC_OPEN_LINK);
        m_btnLink.SetRedBtn(0);
    }
    return TRUE;
}

// Leaves a frame of one pixel. In a client area of 1 by 1 the deflated right edge would be 0 with
// left at 1; the two tests turn that into an empty rectangle.
CRect CAppWebDetail::FullPlace() const
{
    CRect rc;
    GetClientRect(&rc);
    rc.DeflateRect(1, 1);
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

// Does nothing when a view exists, as there is no button then. In 600 by 400 the link goes to x
// 240, y 216, eight pixels below the loading text, which OnPaint puts at 192 to 208.
void CAppWebDetail::PlaceLink()
{
    if (!m_btnLink.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    const int x = rc.left + (rc.Width() - 120) / 2;
    const int y = rc.top + rc.Height() / 2 + 16;
    m_btnLink.MoveWindow(x, y, 120, 26);
    // Only a web address can be handed on.
    m_btnLink.ShowWindow(COnlineReport::IsWebAddress(m_strUrl) ? SW_SHOW : SW_HIDE);
}

void CAppWebDetail::Navigate(const CString& strUrl)
{
    // Stored first, because PlaceLink decides from it whether the link shows. Without a view
    // m_bLoading stays true, which keeps the loading text painted.
    m_strUrl = strUrl;
    m_bLoading = true;
    if (m_view) {
        // Out of sight: the loading text shows until the page is complete.
        m_view->MoveTo(CRect(0, 0, 1, 1));
        m_view->Navigate(strUrl);
    } else {
        PlaceLink();
    }
    Invalidate();
}

void CAppWebDetail::OnDocumentComplete()
{
    if (!m_view) return;
    m_bLoading = false;
    m_view->MoveTo(FullPlace());
    Invalidate();
}

void CAppWebDetail::OnOpenLink()
{
    if (COnlineReport::IsWebAddress(m_strUrl)) vel::ShellOpen(m_strUrl);
}

void CAppWebDetail::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A page still loading stays out of sight.
    if (m_view && !m_bLoading) m_view->MoveTo(FullPlace());
    PlaceLink();
}

// OnPaint fills the whole client area itself, so erasing first would only add flicker.
BOOL CAppWebDetail::OnEraseBkgnd(CDC*) { return TRUE; }

void CAppWebDetail::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    // With the page loaded, white is enough: the view covers everything but the one-pixel frame.
    if (m_view && !m_bLoading) return;
    CFont* old = mem.SelectObject(&m_font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(60, 60, 60));
    CRect box(rc.left + (rc.Width() - 100) / 2, rc.top + (rc.Height() - 16) / 2, 0, 0);
    box.right = box.left + 100;
    box.bottom = box.top + 16;
    mem.DrawText(kLoadingText, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS);
    mem.SelectObject(old);
}

void CAppWebDetail::OnDestroy()
{
    // The view's widget goes with the window.
    m_view.reset();
    CDialog::OnDestroy();
    m_font.DeleteObject();
}
