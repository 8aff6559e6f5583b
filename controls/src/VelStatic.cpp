/*
 * Draws a text label that can also act as a link or as a group box frame, painted over a bitmap
 * obtained from its parent window. The setters mostly store fonts, colours and flags, and OnPaint
 * later picks the drawing routine from m_nPaintMode. Hover state starts in OnMouseMove under mouse
 * capture, and a timer removes the tooltip once the pointer has gone. Text changes pass through
 * WindowProc, which keeps the standard control from drawing, and a click is turned into a
 * WM_COMMAND for the parent.
 */
#include "VelStatic.h"

#include "BackgroundCopy.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "SkinLook.h"

namespace {

void MakeLabelFont(CFont& f, BOOL underline)
{
    f.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, underline, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                 DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

} // namespace

CVelStatic::CVelStatic() : m_crText(vel::skin::kTextColour)
{
    MakeLabelFont(m_fontLink, TRUE);
    MakeLabelFont(m_fontNormal, FALSE);
    MakeLabelFont(m_fontHover, TRUE);
    m_hCursor = ::LoadCursor(nullptr, IDC_HAND);
    MapReflectCommand(STN_CLICKED, &CVelStatic::OnStnClicked);
}

CVelStatic::~CVelStatic()
{
    DropTip();
}

// The copy in m_strTip is what PreTranslateMessage hands over when it next builds a tooltip.
void CVelStatic::SetWindowTextW(const wchar_t* text)
{
    CWnd::SetWindowText(text);
    m_strTip = text;
}

// Invalidates the label's area in the parent rather than in the label, so the rectangle has to be
// converted from screen to parent client coordinates first.
void CVelStatic::StaticUpdata()
{
    CWnd* parent = GetParent();
    if (!parent) return;
    CRect rc;
    GetWindowRect(&rc);
    parent->ScreenToClient(&rc);
    parent->InvalidateRect(&rc, FALSE);
}

void CVelStatic::SetHyLink(CString target, COLORREF cr)
{
    m_strLink = target;
    m_crText = cr;
    m_bLink = 1;
}

void CVelStatic::SetHyLinkToolTip(CString tip)
{
    if (!tip.IsEmpty()) m_strLinkTip = tip;
}

int CVelStatic::SetHyLinkCursor(HCURSOR hCursor)
{
    if (!hCursor) return 0;
    m_hCursor = hCursor;
    return 1;
}

int CVelStatic::SetHyLinkCursor(UINT nCursorId)
{
    if (nCursorId == 0) return 0;
    // With a null instance the ID is looked up among the system's predefined cursors, not in the
    // program's resources. A failed lookup keeps the cursor already set.
    HCURSOR h = ::LoadCursor(nullptr, MAKEINTRESOURCE(nCursorId));
    if (!h) return 0;
    m_hCursor = h;
    return 1;
}

// Changes the font of plain text and group captions. Link text is drawn with m_fontLink and
// m_fontHover, which stay as they are.
void CVelStatic::SetTextFont(CFont* pFont)
{
    if (!pFont) return;
    vel::skin::CopyFont(m_fontNormal, pFont);
    if (m_hWnd) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontNormal.GetSafeHandle()), TRUE);
}

// Zero height or width keeps the current value, and bBold can add weight but not remove it, while
// the underline is rewritten on each call. SetFontSize(16, 0, 0, 0) gives height 16, the old width
// and weight, and no underline.
int CVelStatic::SetFontSize(int nHeight, int nWidth, int bBold, int bUnderline)
{
    if (!m_fontNormal.GetSafeHandle()) return 0;
    LOGFONT lf{};
    m_fontNormal.GetLogFont(&lf);
    if (nHeight) lf.lfHeight = nHeight;
    if (nWidth) lf.lfWidth = nWidth;
    if (bBold) lf.lfWeight = 600;
    lf.lfUnderline = static_cast<BYTE>(bUnderline ? 1 : 0);
    // The description has to be read before this point, because the old GDI font must go before
    // the CFont can take a new handle. The WM_SETFONT below then replaces the handle held by the
    // window.
    m_fontNormal.DeleteObject();
    m_fontNormal.CreateFontIndirect(&lf);
    if (m_hWnd) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontNormal.GetSafeHandle()), TRUE);
    return 1;
}

int CVelStatic::SetFontName(CString face)
{
    if (!m_fontNormal.GetSafeHandle()) return 0;
    LOGFONT lf{};
    m_fontNormal.GetLogFont(&lf);
    // A name that fills the buffer is copied without a terminator, so the last element is set by
    // hand. A 40-character name is cut to 31.
    wcsncpy(lf.lfFaceName, face.GetString(), LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    m_fontNormal.DeleteObject();
    m_fontNormal.CreateFontIndirect(&lf);
    if (m_hWnd) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontNormal.GetSafeHandle()), TRUE);
    return 1;
}

// Zero means "keep the colour", and RGB(0,0,0) is zero too, so passing black leaves the earlier
// colour in place.
void CVelStatic::SetGroupBoxStyle(COLORREF text, COLORREF frame, int round)
{
    if (text) m_crText = text;
    m_nPaintMode = 1;
    if (frame) m_crFrame = frame;
    m_bRound = round;
}

void CVelStatic::ShowWindowPos(int x, int y)
{
    CRect rc;
    GetClientRect(&rc);
    SetWindowPos(nullptr, x, y, rc.Width(), rc.Height(), SWP_NOZORDER);
}

// Both drawing routines delete a non-null result after use, so it must be a bitmap the caller may
// own.
HBITMAP CVelStatic::GetBackBitmap()
{
    return m_hWnd ? vel::skin::ParentBitmap(m_hWnd) : nullptr;
}

UINT CVelStatic::GetDrawFormat() const
{
    // Right alignment wins over centring, and centring over multi-line. SS_RIGHT is a value within
    // the type field and not a flag bit, hence the mask before the comparison.
    if (m_bAlignRight || (GetStyle() & SS_TYPEMASK) == SS_RIGHT) return DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    if (m_bAlignCenter) return DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    if (m_bMultiLine) return DT_WORDBREAK | DT_EDITCONTROL;
    return DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
}

void CVelStatic::DrawNormalStatic(CDC* pDC, CRect rc)
{
    if (HBITMAP back = GetBackBitmap()) {
        CxImage img;
        img.CreateFromHBITMAP(back);
        img.Draw(pDC->GetSafeHdc(), rc);
        ::DeleteObject(back);
    }
    CString text;
    GetWindowText(text);
    // Refreshed on painting as well, so the tip also follows text that arrived by WM_SETTEXT
    // without going through SetWindowTextW.
    m_strTip = text;
    CFont* font = m_bLink ? (m_bHover ? &m_fontHover : &m_fontLink) : &m_fontNormal;
    CFont* old = font->GetSafeHandle() ? pDC->SelectObject(font) : nullptr;
    COLORREF oldColour = pDC->SetTextColor(m_bLink && m_bHover ? m_crHover : m_crText);
    // A right-aligned template label stays so for good.
    if (!m_bAlignRight && (GetStyle() & SS_TYPEMASK) == SS_RIGHT) m_bAlignRight = 1;
    pDC->DrawText(text, &rc, GetDrawFormat());
    pDC->SetTextColor(oldColour);
    if (old) pDC->SelectObject(old);
}

void CVelStatic::DrawGroupBoxStatic(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    CRect inner = rc;
    inner.DeflateRect(2, 2);
    // Keeps the frame drawing out of the interior. For a 100 by 60 client area the excluded
    // rectangle runs from (2,2) to (98,58), which leaves a border two pixels wide.
    if (pDC->ExcludeClipRect(&inner) == ERROR) return;
    CPen pen(PS_SOLID, 1, m_crFrame);
    CPen* oldPen = pDC->SelectObject(&pen);
    CGdiObject* oldBrush = pDC->SelectStockObject(NULL_BRUSH);
    if (m_bRound)
        pDC->RoundRect(&rc, CPoint(5, 5));
    else
        pDC->Rectangle(&rc);
    pDC->SelectObject(oldPen);
    if (oldBrush) pDC->SelectObject(oldBrush);
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    const CSize size = pDC->GetTextExtent(text);
    CRect band = rc;
    band.OffsetRect(15, 0);
    // The background painted over this band interrupts the top line of the frame behind the
    // caption. A caption 40 wide gives a band from x 15 to 60, two pixels high.
    band.right = band.left + size.cx + 5;
    band.bottom = band.top + 2;
    if (HBITMAP back = GetBackBitmap()) {
        CxImage img;
        img.CreateFromHBITMAP(back);
        img.Draw(pDC->GetSafeHdc(), band);
        ::DeleteObject(back);
    }
    band.InflateRect(8, 8);
    CFont* old = m_fontNormal.GetSafeHandle() ? pDC->SelectObject(&m_fontNormal) : nullptr;
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF oldColour = pDC->SetTextColor(m_crText);
    pDC->DrawText(text, &band, DT_CENTER | DT_VCENTER);
    pDC->SetTextColor(oldColour);
    pDC->SetBkMode(oldMode);
    if (old) pDC->SelectObject(old);
}

void CVelStatic::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc, 1);
    if (m_nPaintMode == 1)
        DrawGroupBoxStatic(mem);
    else
        DrawNormalStatic(mem, rc);
}

void CVelStatic::OnMouseMove(UINT nFlags, CPoint point)
{
    CStatic::OnMouseMove(nFlags, point);
    if (m_bLink) ::SetCursor(m_hCursor);
    CRect rc;
    GetClientRect(&rc);
    bool changed = false;
    if (!m_bHover) {
        SetTimer(TIMER_HOVER, 100);
        m_bHover = 1;
        // Capture keeps mouse moves coming after the pointer has left the label, and that is how
        // the PtInRect test below can notice the exit and release it.
        SetCapture();
        changed = true;
    } else if (!rc.PtInRect(point)) {
        m_bHover = 0;
        ::ReleaseCapture();
        changed = true;
    }
    if (changed && m_bLink) Invalidate(FALSE);
}

void CVelStatic::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_HOVER) {
        CPoint pt;
        ::GetCursorPos(&pt);
        CRect rc;
        GetWindowRect(&rc);
        if (!rc.PtInRect(pt)) {
            KillTimer(TIMER_HOVER);
            DropTip();
        }
    }
    CStatic::OnTimer(nIDEvent);
}

BOOL CVelStatic::PreTranslateMessage(MSG* pMsg)
{
    if (m_pTip && m_pTip->m_hWnd) {
        m_pTip->RelayEvent(pMsg);
    } else if (m_hWnd) {
        // The tip is built on demand, so after DropTip the next message translated here creates a
        // new one with the current m_strTip.
        m_pTip = std::make_unique<CToolTipCtrl>();
        m_pTip->Create(this, 0);
        m_pTip->AddTool(this, m_strTip);
        m_pTip->Activate(TRUE);
    }
    return CStatic::PreTranslateMessage(pMsg);
}

void CVelStatic::DropTip()
{
    if (m_pTip && m_pTip->m_hWnd) m_pTip->DestroyWindow();
    m_pTip.reset();
}

void CVelStatic::OnStnClicked()
{
    // A click reported while an earlier one is still being handled is dropped.
    if (m_bClickGuard) return;
    m_bClickGuard = true;
    // The low word carries the control ID and lParam is 0, so the parent sees a plain command and
    // not a notification naming this window. The send is synchronous, which is why the guard
    // covers the whole handling, and the label must outlive it.
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), 0);
    m_bClickGuard = false;
}

void CVelStatic::PreSubclassWindow()
{
    // Without SS_NOTIFY a static control reports no clicks and lets mouse messages fall through to
    // the window beneath.
    ModifyStyle(0, SS_NOTIFY);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontNormal.GetSafeHandle()), TRUE);
    LOGFONT lf{};
    m_fontHover.GetLogFont(&lf);
    // The hover font was created underlined. Clearing that here gives links an underline at rest
    // and none under the pointer.
    lf.lfUnderline = 0;
    m_fontHover.DeleteObject();
    m_fontHover.CreateFontIndirect(&lf);
    CStatic::PreSubclassWindow();
}

LRESULT CVelStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT) {
        // The system's own static drawing must never show: hidden while it stores the text.
        const bool visible = (GetStyle() & WS_VISIBLE) != 0;
        // ModifyStyle flips the bit without showing or hiding anything on screen. The earlier
        // state is remembered so that setting text does not reveal a label that was hidden.
        if (visible) ModifyStyle(WS_VISIBLE, 0);
        CStatic::WindowProc(message, wParam, lParam);
        if (visible) ModifyStyle(0, WS_VISIBLE);
        Invalidate(TRUE);
        return 0;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
