/*
 * Draws and runs a small pop-up that shows one picture with three hot areas: close, choose a file
 * and take a photo. HotRect is the one source of their positions, so painting and hit testing
 * agree. Mouse moves keep m_nHover, a button release acts through HitTest, and leaving the window
 * starts a timer that hides it unless a sub-dialog is open. A new picture comes in as
 * MSG_NEW_PICTURE: its key is kept here and its full path is sent on to the owner.
 */
#include "ProdPicShowDlg.h"

#include "PaintDC.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImage.h"
#include "VelImageMgr.h"

namespace {

CVelImage* Image(const wchar_t* path) { return CVelImageMgr::GetInstance()->GetImage(path); }

} // namespace

CProdPicShowDlg::CProdPicShowDlg(CString strPicKey, CWnd* pOwner)
    : CDialog(IDD, pOwner), m_strPicKey(strPicKey), m_pOwner(pOwner)
{
    MapMessage(MSG_NEW_PICTURE, &CProdPicShowDlg::OnNewPicture);
}

CProdPicShowDlg::~CProdPicShowDlg()
{
    if (IsWindow()) DestroyWindow();
}

DialogTemplate CProdPicShowDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 300, 300);
    t.inPixels = true;
    t.style = WS_POPUP;
    t.exStyle = WS_EX_TOOLWINDOW;
    return t;
}

BOOL CProdPicShowDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
    // Sits inside the owner's top right corner: with the owner's right edge at 1000 and its top at
    // 100, the pop-up covers x 680 to 980 and y 120 to 420.
    if (m_pOwner && m_pOwner->IsWindow()) {
        CRect rc;
        m_pOwner->GetWindowRect(&rc);
        MoveWindow(rc.right - 320, rc.top + 20, 300, 300);
    }
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
    return TRUE;
}

CString CProdPicShowDlg::GetPicPath() const
{
    if (!m_strPicKey.IsEmpty() && m_strPicKey != L"ProdDeft") return CUtil::GetProdPicByCode(m_strPicKey);
    return L"\\images\\ProdDeft.jpg";
}

CString CProdPicShowDlg::KeyOfPath(const CString& strPath)
{
    // Slashes are unified first so that one search finds the last separator. With no separator the
    // search gives -1 and the +1 takes the whole string. "a/b.c.jpg" gives "b.c".
    CString path = strPath;
    path.Replace(L'/', L'\\');
    CString name = path.Mid(path.ReverseFind(L'\\') + 1);
    const int dot = name.ReverseFind(L'.');
    return dot >= 0 ? name.Left(dot) : name;
}

CRect CProdPicShowDlg::HotRect(int nHot) const
{
    CRect rc;
    GetClientRect(&rc);
    // In the 300 by 300 window the two lower buttons start at y 260, clear of the picture, which
    // OnPaint ends at 250.
    const int y = rc.bottom - 50 + 10;
    switch (nHot) {
    case HOT_CLOSE: return CRect(rc.right - 20, 2, rc.right - 2, 20);
    case HOT_CHOOSE: return CRect(90, y, 155, y + 25);
    case HOT_PHOTO: return CRect(165, y, 225, y + 25);
    default: return CRect(0, 0, 0, 0);
    }
}

int CProdPicShowDlg::HitTest(CPoint pt) const
{
    for (int hot : {HOT_CLOSE, HOT_CHOOSE, HOT_PHOTO})
        if (HotRect(hot).PtInRect(pt)) return hot;
    return HOT_NONE;
}

// Skipping the erase avoids flicker; OnPaint fills the whole client area itself.
BOOL CProdPicShowDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CProdPicShowDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    if (CVelImage* bg = Image(L"\\mainframe\\skin\\CloudLogin\\bg.png")) bg->Draw9grid(dc.GetSafeHdc(), rc, CRect(10, 40, 10, 10));
    dc.SetTextColor(RGB(0x62, 0x62, 0x62));
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_font);
    const wchar_t* close = m_nHover == HOT_CLOSE ? (m_bPressed ? L"\\images\\editpanel\\close_press.png"
                                                               : L"\\images\\editpanel\\close_over.png")
                                                 : L"\\images\\editpanel\\close_normal.png";
    if (CVelImage* img = Image(close)) img->Draw(dc.GetSafeHdc(), HotRect(HOT_CLOSE));
    const CRect pic(10, 20, rc.right - 10, rc.bottom - 50);
    if (CVelImage* img = Image(GetPicPath())) img->Draw(dc.GetSafeHdc(), pic);
    const struct {
        int hot;
        const wchar_t* icon;
        const wchar_t* text;
        int dy;
    } buttons[] = {{HOT_CHOOSE, L"\\images\\customer\\local_photo.png", L"选择", 8},
                   {HOT_PHOTO, L"\\images\\customer\\camera.png", L"拍照", 5}};
    for (const auto& b : buttons) {
        const CRect r = HotRect(b.hot);
        if (m_nHover == b.hot)
            if (CVelImage* hover = Image(L"\\mainframe\\skin\\mainBottom\\selected.png"))
                hover->Draw9grid(dc.GetSafeHdc(), r, CRect(5, 5, 5, 5));
        if (CVelImage* icon = Image(b.icon))
            icon->Draw(dc.GetSafeHdc(), r.left + 8, r.top + b.dy, icon->GetWidth(), icon->GetHeight());
        CRect t(r.left + 30, r.top, r.right, r.bottom);
        dc.DrawText(b.text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    // The old font goes back before dc ends, so m_font is not left selected in it.
    dc.SelectObject(old);
}

void CProdPicShowDlg::OnMouseMove(UINT, CPoint point)
{
    if (!m_bTracking) {
        // TME_LEAVE reports one leave and then lapses, so tracking is asked for again on the first
        // move after a leave.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_bTracking = TRUE;
    }
    // Coming back within the 500 ms cancels the pending hide.
    KillTimer(TIMER_HIDE);
    const int hot = HitTest(point);
    ::SetCursor(::LoadCursor(nullptr, hot ? IDC_HAND : IDC_ARROW));
    if (hot != m_nHover || hot) {
        m_nHover = hot;
        Invalidate();
    }
}

void CProdPicShowDlg::OnMouseLeave()
{
    m_bTracking = FALSE;
    m_bPressed = FALSE;
    m_nHover = HOT_NONE;
    Invalidate();
    // An open sub-dialog draws the mouse away from this window, and hiding the pop-up then would
    // take it from under that dialog.
    if (!m_bSubDialog) SetTimer(TIMER_HIDE, 500, nullptr);
}

void CProdPicShowDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_HIDE) {
        KillTimer(TIMER_HIDE);
        ShowWindow(SW_HIDE);
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

void CProdPicShowDlg::OnLButtonDown(UINT, CPoint)
{
    m_bPressed = TRUE;
    Invalidate();
}

void CProdPicShowDlg::OnLButtonUp(UINT, CPoint point)
{
    m_bPressed = FALSE;
    switch (HitTest(point)) {
    case HOT_CLOSE: ShowWindow(SW_HIDE); break;
    case HOT_CHOOSE: OnChoose(); break;
    case HOT_PHOTO: OnPhoto(); break;
    default: break;
    }
    Invalidate();
}

void CProdPicShowDlg::OnChoose()
{
    // With no key the chooser gets an empty path, not that of the default picture. The call may
    // change path, so an empty or unchanged one afterwards counts as no choice.
    const CString before = m_strPicKey.IsEmpty() ? CString() : GetPicPath();
    CString path = before;
    m_bSubDialog = TRUE;
    ::ShowPictureDlg(this, path, 1);
    m_bSubDialog = FALSE;
    if (!path.IsEmpty() && path != before) SendMessage(MSG_NEW_PICTURE, reinterpret_cast<WPARAM>(path.GetString()), 0);
}

void CProdPicShowDlg::OnPhoto()
{
    m_bSubDialog = TRUE;
    ::ShowCameraDlg(this, CString());
    m_bSubDialog = FALSE;
}

LRESULT CProdPicShowDlg::OnNewPicture(WPARAM wParam, LPARAM)
{
    m_bSubDialog = FALSE;
    // The message carries a pointer to the path, copied here before use. Null or empty text
    // changes nothing and is not passed on.
    const CString path = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    if (path.IsEmpty()) return 0;
    const CString key = KeyOfPath(path);
    if (key != m_strPicKey) m_strPicKey = key;
    Invalidate();
    if (m_pOwner && m_pOwner->IsWindow())
        m_pOwner->SendMessage(MSG_NEW_PICTURE, reinterpret_cast<WPARAM>(path.GetString()), 0);
    return 0;
}

void CProdPicShowDlg::OnDestroy()
{
    // Once the window is going, the owner must get no more messages from it.
    m_pOwner = nullptr;
    CDialog::OnDestroy();
}
