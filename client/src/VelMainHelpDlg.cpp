/*
 * Shows a folder of PNG pictures as a paged help overlay with buttons and a row of dots. The
 * pictures are loaded when the dialog opens, and without a usable one it closes at once. Clicks on
 * the picture or buttons and the arrow keys set a short timer, which changes the current page and
 * then sets a second timer to repaint; a click on a dot changes the page directly. Layout sets the
 * rectangles that painting, clicks and the cursor share, so it must run before them.
 */
#include "VelMainHelpDlg.h"

#include "FileSystem.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "Util.h"
#include "VelImageMgr.h"
#include "VelMainDlg.h"

namespace {

const int kMaxWidth = 880;
const int kMaxHeight = 650;
// Height of the strip below the picture that holds buttons and dots. Layout() takes it off the
// picture and DotRect() adds it back to find the bottom edge.
const int kBottomBar = 30;
const int kDotCell = 13;
// Distance from one dot to the next. Layout(), DotRect() and the click test in OnLButtonUp() all
// rely on it and have to agree.
const int kDotStep = 18;
const wchar_t kDotSprite[] = L"\\images\\helpWnd\\page.png";

bool IsArrow(UINT vk) { return vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN; }
bool IsForward(UINT vk) { return vk == VK_RIGHT || vk == VK_DOWN; }

} // namespace

CVelMainHelpDlg::CVelMainHelpDlg(CString strPage, CString strText2, CWnd* pParent, int left, int top, int right, int bottom)
    : CDialog(IDD, pParent), m_strPage(strPage), m_strText2(strText2), m_rcGiven(left, top, right, bottom)
{
    // Made once here and used for the frame at each repaint.
    m_brFrame.CreateSolidBrush(RGB(202, 207, 214));
}

CVelMainHelpDlg::~CVelMainHelpDlg() = default;

DialogTemplate CVelMainHelpDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, kMaxWidth, kMaxHeight);
    // The rectangle is meant in pixels, not in dialog units. It is a starting size, since
    // OnInitDialog() places the window by the rectangle given to the constructor.
    t.inPixels = true;
    t.style = WS_POPUP;
    return t;
}

// A rectangle within both limits is returned unchanged; otherwise the full size is centred on it.
// For 0, 0, 1000, 800 the margins are 120 / 2 = 60 and 150 / 2 = 75, giving 60, 75, 940, 725.
CRect CVelMainHelpDlg::FitRect(const CRect& given)
{
    if (given.Width() <= kMaxWidth && given.Height() <= kMaxHeight) return given;
    const int x = given.left + (given.Width() - kMaxWidth) / 2;
    const int y = given.top + (given.Height() - kMaxHeight) / 2;
    return CRect(x, y, x + kMaxWidth, y + kMaxHeight);
}

std::vector<CString> CVelMainHelpDlg::PageFiles(const CString& strFolder)
{
    std::vector<CString> files;
    CFileFind find;
    BOOL more = find.FindFile(strFolder + L"\\*.png");
    // Stops at MAX_PAGES files. The pages keep the order in which the search reports them; nothing
    // is sorted here.
    while (more && files.size() < MAX_PAGES) {
        more = find.FindNextFile();
        if (find.IsDirectory() || find.GetFileName().Left(1) == L".") continue;
        files.push_back(find.GetFilePath());
    }
    return files;
}

void CVelMainHelpDlg::LoadPages()
{
    CString folder;
    folder.Format(L"%s\\images\\helpWnd\\%s", CUtil::GetCurrentPath().GetString(), m_strPage.GetString());
    for (const CString& file : PageFiles(folder)) {
        auto page = std::make_unique<CVelImage>();
        // The format comes from the file's first bytes, not from its name.
        if (page->LoadImageW(file)) m_pages.push_back(std::move(page));
    }
}

BOOL CVelMainHelpDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CString pub = L"\\images\\btn\\public\\";
    m_btnPrev.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 28, 26), this, IDC_PREV);
    m_btnPrev.SetBackgroundImage(pub + L"l_normal.png", pub + L"l_press.png", pub + L"l_down.png");
    m_btnNext.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 28, 26), this, IDC_NEXT);
    m_btnNext.SetBackgroundImage(pub + L"r_normal.png", pub + L"r_press.png", pub + L"r_down.png");
    m_btnClose.Create(L"我知道了", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 90, 26), this, IDC_CLOSE);
    m_btnClose.SetBackgroundImage(pub + L"btn_normal.png", pub + L"btn_on.png", pub + L"btn_down.png");
    m_btnClose.SetLogoImage(L"\\images\\helpWnd\\laugh.png", nullptr, nullptr, CPoint(8, 3), CPoint(34, 0));
    m_btnCancel.Create(L"", WS_CHILD | BS_OWNERDRAW, CRect(0, 0, 24, 24), this, IDC_CANCELBTN);
    m_btnCancel.SetLogoImage(L"\\images\\helpWnd\\cancel.png");

    LoadPages();
    // Without a picture the dialog ends before it is placed or laid out. This path skips Close(),
    // so no closing event is counted.
    if (m_pages.empty()) {
        EndDialog(IDOK);
        return TRUE;
    }
    const CRect rc = FitRect(m_rcGiven);
    m_rcPlaced = rc;
    ::SetWindowPos(m_hWnd, HWND_TOP, rc.left, rc.top, rc.Width(), rc.Height(), SWP_SHOWWINDOW);
    Layout();
    // The right and bottom edges of a region lie outside it, hence the added 1. After
    // SetWindowRgn() the system owns the region, so it must not be deleted or used again here.
    HRGN rgn = ::CreateRoundRectRgn(0, 0, rc.Width() + 1, rc.Height() + 1, 4, 4);
    SetWindowRgn(rgn, TRUE);
    return TRUE;
}

// Must run after LoadPages(), because the dot strip and the next button depend on the page count.
// With 3 pages at 880 by 650 the picture ends at 620, the dots run from 335 to 389 and the next
// button starts at 399.
void CVelMainHelpDlg::Layout()
{
    CRect rc;
    GetClientRect(&rc);
    const int n = PageCount();
    m_rcPicture = CRect(rc.left, rc.top, rc.right, rc.bottom - kBottomBar);
    m_rcDots = CRect(rc.left + 335, rc.bottom - 28, rc.left + 335 + kDotStep * n, rc.bottom);
    m_nDotsRight = m_rcDots.right;
    m_btnPrev.MoveWindow(rc.left + 300, rc.bottom - 28, 28, 26);
    m_btnNext.MoveWindow(m_nDotsRight + 10, rc.bottom - 28, 28, 26);
    m_btnClose.MoveWindow(rc.right - 105, rc.bottom - 28, 90, 26);
}

CRect CVelMainHelpDlg::DotRect(int k) const
{
    // The dots sit 22 pixels above the bottom edge (628 on a full-size overlay),
    // so they stay inside one made smaller by a small main window.
    const int x = m_rcPicture.left + 340 + kDotStep * k;
    const int y = m_rcPicture.bottom + kBottomBar - 22;
    return CRect(x, y, x + kDotCell, y + kDotCell);
}

// OnPaint() fills the whole client area, so erasing beforehand would only cause flicker.
BOOL CVelMainHelpDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelMainHelpDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    {
        CMemDC mem(&dc, rc);
        const HDC h = mem->GetSafeHdc();
        mem->FillSolidRect(&rc, RGB(255, 255, 255));
        if (m_nCurrent >= 0 && m_nCurrent < PageCount()) m_pages[static_cast<size_t>(m_nCurrent)]->Draw(h, m_rcPicture);
        // The page's own grey runs on below it and into its bottom corners.
        const COLORREF grey = mem->GetPixel(m_rcPicture.left + 30, m_rcPicture.top + 130);
        mem->FillSolidRect(rc.left, m_rcPicture.bottom, rc.Width(), rc.bottom - m_rcPicture.bottom, grey);
        mem->FillSolidRect(m_rcPicture.left, m_rcPicture.bottom - 3, 3, 3, grey);
        mem->FillSolidRect(m_rcPicture.right - 3, m_rcPicture.bottom - 3, 3, 3, grey);
        if (CVelImage* dots = CVelImageMgr::GetInstance()->GetImage(kDotSprite); dots && dots->IsValid())
            for (int k = 0; k < PageCount(); ++k) {
                const CRect d = DotRect(k);
                // The sprite has one column per page and two rows, the lower one for the current
                // page. For k = 2 the source starts at x = 26, and at y = 13 if that page is
                // showing.
                dots->StretchBlt(h, d.left, d.top, kDotCell, kDotCell, kDotCell * k, k == m_nCurrent ? kDotCell : 0, kDotCell, kDotCell);
            }
        CRgn frame;
        frame.CreateRoundRectRgn(0, 0, rc.Width() + 1, rc.Height() + 1, 4, 4);
        mem->FrameRgn(&frame, &m_brFrame, 1, 1);
    }
}

void CVelMainHelpDlg::Count(const wchar_t* code)
{
    // Nothing is recorded when there is no main window.
    if (CVelMainDlg* main = VelMainDlg()) main->AddEventLog(code);
}

// The page changes in OnTimer(), not here. A second call before the timer fires just restarts it,
// so both together turn one page. The event is counted for clicks and not for keys.
void CVelMainHelpDlg::Next(bool bCount)
{
    if (bCount) Count(L"39");
    SetTimer(TIMER_NEXT, 10, nullptr);
}

void CVelMainHelpDlg::Previous(bool bCount)
{
    if (bCount) Count(L"38");
    SetTimer(TIMER_PREV, 10, nullptr);
}

void CVelMainHelpDlg::Close()
{
    Count(L"37");
    EndDialog(IDOK);
}

// Cancelling the dialog takes the same way out as the close button, so it is counted as well.
void CVelMainHelpDlg::OnCancel() { Close(); }

void CVelMainHelpDlg::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case TIMER_NEXT:
        KillTimer(TIMER_NEXT);
        m_nPrevious = m_nCurrent;
        // Forward wraps round: with 3 pages, page 2 is followed by page 0. Backward stops at page
        // 0. The test for an empty list avoids a division by zero.
        m_nCurrent = PageCount() ? (m_nCurrent + 1) % PageCount() : 0;
        SetTimer(TIMER_REPAINT, 25, nullptr);
        return;
    case TIMER_PREV:
        KillTimer(TIMER_PREV);
        m_nPrevious = m_nCurrent;
        if (m_nCurrent > 0) --m_nCurrent;
        SetTimer(TIMER_REPAINT, 10, nullptr);
        return;
    case TIMER_REPAINT:
        KillTimer(TIMER_REPAINT);
        Invalidate(FALSE);
        return;
    default: CDialog::OnTimer(nIDEvent);
    }
}

BOOL CVelMainHelpDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_NEXT: Next(true); return TRUE;
    case IDC_PREV: Previous(true); return TRUE;
    case IDC_CLOSE: Close(); return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

// Arrow keys are taken before the dialog can use them to move the focus between the buttons. The
// key is remembered so that OnKeyUp() does not turn the page again on its release. Enter is
// swallowed, so it does not press a button.
BOOL CVelMainHelpDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        const UINT vk = static_cast<UINT>(pMsg->wParam);
        if (IsArrow(vk)) {
            m_nKeyDown = vk;
            if (IsForward(vk)) Next(false);
            else Previous(false);
            return TRUE;
        }
        if (vk == VK_RETURN) return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CVelMainHelpDlg::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // A release whose press already turned the page turns nothing more.
    if (IsArrow(nChar) && m_nKeyDown != nChar) {
        if (IsForward(nChar)) Next(false);
        else Previous(false);
    }
    if (m_nKeyDown == nChar) m_nKeyDown = 0;
    CDialog::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CVelMainHelpDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_rcPicture.PtInRect(point)) {
        Next(true);
    } else if (m_rcDots.PtInRect(point)) {
        // The dot strip is divided into cells of 18 pixels, so a click in the gap beside a dot
        // counts for it. At x = 375 this gives (375 - 335) / 18 = 2. A click on the current dot
        // causes no repaint.
        const int k = (point.x - m_rcDots.left) / kDotStep;
        if (k >= 0 && k < PageCount() && k != m_nCurrent) {
            m_nPrevious = m_nCurrent;
            m_nCurrent = k;
            SetTimer(TIMER_REPAINT, 25, nullptr);
        }
    }
    CDialog::OnLButtonUp(nFlags, point);
}

BOOL CVelMainHelpDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CPoint pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    // pWnd is the window under the cursor, so the buttons keep their own cursor. The hand marks
    // the area where a click turns the page.
    if (pWnd == this && m_rcPicture.PtInRect(pt)) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return CDialog::OnSetCursor(pWnd, nHitTest, message);
}
