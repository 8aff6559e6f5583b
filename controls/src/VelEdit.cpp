/*
 * Draws a see-through edit with its own frame, a border that fades under the mouse and a grey
 * prompt. The prompt is real window text: ApplyPromptRule writes it into an empty edit that is not
 * being edited, and PromptInWindow knows it by comparing the text with m_strTips. WM_SETTEXT,
 * WM_ENABLE and loss of focus lead to that rule, so m_bEditing has to be right before the text
 * changes. GetWindowStr leaves the prompt out of what it returns. MSG_RECREATE swaps the window
 * for a new one while the object and its settings stay.
 */
#include "VelEdit.h"

#include <cwchar>

#include "BackgroundCopy.h"
#include "EditFrame.h"
#include "SkinLook.h"
#include "WindowPlace.h"

namespace {
const COLORREF kPromptGrey = RGB(149, 149, 149);
const COLORREF kVelEditWhite = RGB(255, 255, 255);
} // namespace

CVelEdit::CVelEdit()
    : m_crText(vel::skin::kTextColour), m_crOwnText(vel::skin::kTextColour), m_crFixedText(vel::skin::kTextColour)
{
    vel::skin::CreateCaptionFont(m_font);
    m_pFrame = vel::skin::Picture(L"\\images\\main\\edit\\edit_normal.png");
    m_pFrameHover = vel::skin::Picture(L"\\images\\main\\edit\\edit_on.png");
}

BOOL CVelEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext)
{
    if (!CWnd::Create(L"EDIT", nullptr, dwStyle, rect, pParentWnd, nID, pContext)) return FALSE;
    SetFont(&m_font, TRUE);
    vel::skin::SeeThroughEdit(m_hWnd);
    return TRUE;
}

void CVelEdit::PreSubclassWindow()
{
    ModifyStyle(0, ES_MULTILINE);
    vel::skin::SeeThroughEdit(m_hWnd);
    CEdit::PreSubclassWindow();
}

void CVelEdit::SetTips(CString tips)
{
    if (tips.IsEmpty()) return;
    // Kept before the text is written, so the WM_SETTEXT that follows finds text and prompt equal
    // and picks grey.
    m_strTips = tips;
    // Put up even in a focused edit; the first typed character clears it.
    SetWindowTextW(tips);
}

CString CVelEdit::GetWindowStr() const
{
    CString text;
    GetWindowText(text);
    if (!m_strTips.IsEmpty() && text == m_strTips) return CString();
    return text;
}

void CVelEdit::SetWindowTextW(const wchar_t* text)
{
    // The CWnd:: prefix matters: in this Unicode build SetWindowText is a macro for
    // SetWindowTextW, and without the prefix the method would call itself.
    CWnd::SetWindowText(text);
    const int n = GetWindowTextLength();
    SendMessage(EM_SETSEL, static_cast<WPARAM>(n), n);
    SendMessage(EM_SCROLLCARET);
}

int CVelEdit::GetValueInt() const
{
    CString text;
    GetWindowText(text);
    return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10));
}

double CVelEdit::GetValue() const
{
    CString text;
    GetWindowText(text);
    return std::wcstod(text.GetString(), nullptr);
}

void CVelEdit::SetTextColor(COLORREF text, COLORREF back)
{
    // m_crOwnText keeps the caller's colour apart from m_crText, which turns grey while the prompt
    // stands and has to find its way back.
    m_crOwnText = text;
    if (back != 0) m_crBack = back;
    ChooseTextColour();
}

void CVelEdit::SetBorderStyles(COLORREF normal, COLORREF hover, int bPicture)
{
    m_crBorder = normal;
    m_crBorderHover = hover;
    m_bPictureFrame = bPicture;
}

void CVelEdit::SetBkImage(CString normal, CString hover)
{
    m_pFrame = vel::skin::Picture(normal);
    m_pFrameHover = vel::skin::Picture(hover.IsEmpty() ? normal : hover);
    m_bPictureFrame = 1;
}

void CVelEdit::EnableMultline(int bMulti)
{
    m_bMultiLine = bMulti;
    // Whatever the argument: callers only ever turn it on.
    ModifyStyle(ES_AUTOHSCROLL, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN);
}

HBITMAP CVelEdit::GetBackBitmapW(HWND hWnd)
{
    return vel::skin::ParentBitmap(hWnd);
}

COLORREF CVelEdit::GetBorderColor() const
{
    if (!IsWindowEnabled()) return m_crBorderDisabled;
    if (m_nFade > 0 && m_nFade < 255) return vel::skin::BlendColour(m_crBorder, m_crBorderHover, m_nFade);
    return m_bHover ? m_crBorderHover : m_crBorder;
}

void CVelEdit::RepaintNow()
{
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

int CVelEdit::PromptInWindow() const
{
    if (m_strTips.IsEmpty() || !m_hWnd) return 0;
    CString text;
    GetWindowText(text);
    return text == m_strTips ? 1 : 0;
}

void CVelEdit::ChooseTextColour() { m_crText = PromptInWindow() ? kPromptGrey : m_crOwnText; }

void CVelEdit::ApplyPromptRule()
{
    if (m_strTips.IsEmpty() || !m_hWnd || m_bWritingPrompt) return;
    // Runs when the text, the focus or the enabled state changed, never while
    // painting: the write below tells the parent of a change, which must come
    // at a moment the program chose, not whenever a paint happens to run.
    if (!m_bEditing && GetWindowTextLength() == 0) {
        // Stops the write from coming back in: SetWindowTextW sends WM_SETTEXT, whose handler
        // calls this method again before the first call has ended.
        m_bWritingPrompt = 1;
        SetWindowTextW(m_strTips);
        m_bWritingPrompt = 0;
    }
    ChooseTextColour();
}

void CVelEdit::PaintFrame()
{
    ChooseTextColour();
    const BOOL enabled = IsWindowEnabled();
    vel::skin::EditFrame look{enabled ? m_crBack : m_crDisabledBack, m_bEdge, m_bPictureFrame,
                              m_bHover ? m_pFrameHover : m_pFrame, GetBorderColor()};
    vel::skin::PaintEditFrame(this, look);
}

LRESULT CVelEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCPAINT:
        if (!(GetExStyle() & WS_EX_CLIENTEDGE)) break;
        PaintFrame();
        return 0;
    case WM_SETTEXT: {
        // The edit must take the new text first, as the rule looks at what the window then holds.
        const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
        ApplyPromptRule();
        return r;
    }
    case WM_ENABLE: {
        const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
        ApplyPromptRule();
        return r;
    }
    case MSG_RECREATE:
        return Recreate();
    case WM_VSCROLL: {
        LRESULT r = CEdit::WindowProc(message, wParam, lParam);
        RepaintNow();
        return r;
    }
    default:
        break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

BOOL CVelEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A read-only or disabled edit asks through WM_CTLCOLORSTATIC, so both messages are answered.
    // An MFC parent passes them back to the control here.
    if (message != WM_CTLCOLOREDIT && message != WM_CTLCOLORSTATIC)
        return CEdit::OnChildNotify(message, wParam, lParam, pResult);
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    dc->SetBkMode(TRANSPARENT);
    // The prompt stays grey in a disabled edit, so it never reads as a value.
    const int prompt = PromptInWindow();
    dc->SetTextColor(prompt ? kPromptGrey : !IsWindowEnabled() ? m_crFixedText : m_crText);
    dc->SetBkColor(kVelEditWhite);
    // The frame painting has filled the inside with the back colour already;
    // a solid brush here would cover the frame, which lies inside the window.
    if (pResult) *pResult = reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
    return TRUE;
}

void CVelEdit::OnPaint()
{
    // With the client edge style set, the frame goes down first and fills the inside; Default then
    // lets the edit write its text on top.
    SendMessage(WM_NCPAINT, 1);
    Default();
}

BOOL CVelEdit::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, m_crBack);
    return TRUE;
}

void CVelEdit::StartFade(int level)
{
    m_nFade = level;
    // m_nFadeTimer is -1 when no fade runs. The mouse handlers test it and leave a running fade
    // alone, since OnTimer follows m_bHover at each tick and turns round by itself.
    m_nFadeTimer = SetTimer(TIMER_FADE, 30) ? TIMER_FADE : -1;
}

void CVelEdit::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bHover) {
        m_bHover = vel::skin::TrackMouse(m_hWnd, TME_LEAVE) ? 1 : 0;
        if (m_nFadeTimer == -1) StartFade(1);
    }
    CEdit::OnMouseMove(nFlags, point);
}

void CVelEdit::OnMouseLeave()
{
    m_bHover = 0;
    if (m_nFadeTimer == -1) StartFade(254);
    CEdit::OnMouseLeave();
}

void CVelEdit::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_FADE) {
        CEdit::OnTimer(nIDEvent);
        return;
    }
    // Steps of 15 every 30 ms: from 1 the level passes 241 and is cut to 255 at the 17th tick,
    // after about half a second; from 254 it reaches 0 in as many.
    m_nFade = m_bHover ? std::min(255, m_nFade + 15) : std::max(0, m_nFade - 15);
    RepaintNow();
    if (m_nFade == 0 || m_nFade == 255) {
        KillTimer(TIMER_FADE);
        m_nFadeTimer = -1;
    }
}

BOOL CVelEdit::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (CWnd* parent = GetParent()) {
        // The high word of wParam holds the signed delta, so -120 travels as 0xFF88; lParam
        // carries the low 16 bits of this window's handle, not the mouse position.
        const LPARAM lp = MAKELPARAM(0, static_cast<WORD>(reinterpret_cast<uintptr_t>(m_hWnd) & 0xFFFF));
        parent->SendMessage(MSG_WHEEL, MAKEWPARAM(nFlags, static_cast<WORD>(zDelta)), lp);
    }
    return CEdit::OnMouseWheel(nFlags, zDelta, pt);
}

void CVelEdit::OnSetFocus(CWnd* pOldWnd)
{
    // Focused means being edited, whatever it holds: an empty focused edit
    // keeps no prompt under the cursor.
    if (!m_strTips.IsEmpty()) {
        // Set before the prompt is cleared: the clearing sends WM_SETTEXT, and with m_bEditing
        // still 0 the rule would write the prompt straight back.
        m_bEditing = 1;
        if (PromptInWindow()) {
            SetWindowTextW(L"");
            RepaintNow();
        }
    }
    CEdit::OnSetFocus(pOldWnd);
}

void CVelEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    // Has to be 0 before the rule runs, or an edit left empty would get no prompt.
    m_bEditing = 0;
    if (m_strTips.IsEmpty() || !m_hWnd) return;
    ApplyPromptRule();
    if (PromptInWindow()) RepaintNow();
}

void CVelEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (PromptInWindow()) {
        m_bEditing = 1;
        CWnd::SetWindowText(L"");
        SetSel(0, 0);
    }
    // The length is taken before the character goes in, and a limit of 0 or less means none. At
    // the limit a character passes when it is a backspace or a dot, or when text is selected.
    if (m_nLimit <= 0 || GetWindowTextLength() < m_nLimit) {
        CEdit::OnChar(nChar, nRepCnt, nFlags);
        RepaintNow();
        return;
    }
    int s = 0, e = 0;
    GetSel(s, e);
    if (nChar == VK_BACK || nChar == '.' || s != e) CEdit::OnChar(nChar, nRepCnt, nFlags);
}

void CVelEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
    if (nChar == VK_DELETE) RepaintNow();
}

LRESULT CVelEdit::Recreate()
{
    // Place and text must be read while the old window lives; after DestroyWindow there is nothing
    // left to ask.
    const vel::skin::WindowPlace place = vel::skin::TakePlace(this);
    CString text;
    GetWindowText(text);
    DestroyWindow();
    if (!CreateEx(place.exStyle, L"Edit", text, place.style | ES_MULTILINE, place.rect, place.parent, place.id))
        return -1;
    vel::skin::SeeThroughEdit(m_hWnd);
    if (place.focused) SetFocus();
    if (place.font) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(place.font), TRUE);
    SetWindowTextW(text);
    // The style carries the password echo; the character itself is the layer's.
    if (place.style & ES_PASSWORD) SetPasswordChar(L'*');
    return 0;
}
