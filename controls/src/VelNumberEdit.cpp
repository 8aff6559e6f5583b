/*
 * An edit field that filters typing down to a number with limited integer digits and decimals or,
 * in calculator mode, to one operation on two operands. OnChar puts ordinary characters to
 * Accepts, which judges them against the text, the selection and the limits. Evaluate later works
 * out the result and rewrites the text with a fixed number of decimals, when the focus leaves or,
 * in calculator mode, on Enter and the up and down keys. Painting draws the frame first and the
 * text over it; hover repaints and the selection on focus wait for short timers.
 */
#include "VelNumberEdit.h"

#include <cmath>
#include <cwchar>

#include "BackgroundCopy.h"
#include "EditFrame.h"
#include "NumberField.h"
#include "SkinLook.h"

namespace {

bool IsOperator(wchar_t c)
{
    return c == L'+' || c == L'-' || c == L'*' || c == L'/';
}

double VelNumberEditNumber(const CString& text)
{
    return std::wcstod(text.GetString(), nullptr);
}

// A text that reads as a number (or nothing): what the field may rewrite as
// a formatted value. Other text (pasted past the typing filter) stays as it
// is for the owner to refuse, rather than turning into 0 or 309 digits.
bool VelNumberEditPlain(const CString& text)
{
    double value = 0;
    const vel::NumberRead read = vel::ReadNumberField(text, {-1e300, 1e300}, value);
    return read == vel::NumberRead::Ok || read == vel::NumberRead::Empty;
}

// The last c in the text that stands after its first character; -1 for none.
int LastAfterFirst(const CString& text, wchar_t c)
{
    // Position 0 is left out because a minus there is a sign: -5 gives -1, while -5-3 gives 2.
    const int p = text.ReverseFind(c);
    return p > 0 ? p : -1;
}

} // namespace

CVelNumberEdit::CVelNumberEdit() : m_crText(vel::skin::kTextColour)
{
    vel::skin::CreateCaptionFont(m_font);
    m_pFrame = vel::skin::Picture(L"\\images\\main\\edit\\edit_normal.png");
    m_pFrameHover = vel::skin::Picture(L"\\images\\main\\edit\\edit_on.png");
}

void CVelNumberEdit::PreSubclassWindow()
{
    vel::skin::SeeThroughEdit(m_hWnd);
    CEdit::PreSubclassWindow();
}

void CVelNumberEdit::SetBkImage(CString normal, CString hover)
{
    m_pFrame = vel::skin::Picture(normal);
    m_pFrameHover = vel::skin::Picture(hover.IsEmpty() ? normal : hover);
    m_bPictureFrame = 1;
}

void CVelNumberEdit::SetTextColor(COLORREF text, COLORREF back)
{
    m_crText = text;
    // Zero means that the background stays as it is, so black cannot be chosen through this call.
    if (back != 0) m_crBack = back;
}

void CVelNumberEdit::SetTextFont(CFont* pFont)
{
    if (!pFont) return;
    vel::skin::CopyFont(m_font, pFont);
    if (m_hWnd) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
}

CString CVelNumberEdit::GetWindowStr() const
{
    CString text;
    GetWindowText(text);
    return text;
}

// Reads only the number the text starts with: 12+3 not yet evaluated gives 12, and a text that
// starts with no number gives 0.
double CVelNumberEdit::GetDouble()
{
    GetWindowText(m_strWork);
    return VelNumberEditNumber(m_strWork);
}

long CVelNumberEdit::GetLong() const
{
    return std::wcstol(GetWindowStr().GetString(), nullptr, 10);
}

void CVelNumberEdit::SetWindowTextW(CString text)
{
    m_strWork = text;
    const int point = text.Find(L'.');
    // Completes a trailing point, so 12. is shown as 12.0. A point standing alone is at position 0
    // and stays. m_strWork keeps the text as it was passed in.
    if (point > 0 && point == text.GetLength() - 1) text += L"0";
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
    CWnd::SetWindowText(text);
}

HBITMAP CVelNumberEdit::GetBackBitmapW(HWND hWnd)
{
    return vel::skin::ParentBitmap(hWnd);
}

// Answers 0 for no operator, which cannot be confused with a position, since LastAfterFirst never
// returns 0.
int CVelNumberEdit::FindOperator(const CString& text) const
{
    if (!m_bCalc) return 0;
    for (wchar_t op : {L'+', L'-', L'*', L'/'})
        if (int p = LastAfterFirst(text, op); p > 0) return p;
    return 0;
}

// Decides about one typed character without changing the window. The variable window is the text
// as it stands, and m_strWork is what remains once the selection is taken out, which is where the
// character would go. The numbered steps run in order and each may refuse; a character that
// reaches the end is accepted.
bool CVelNumberEdit::Accepts(wchar_t c)
{
    int s = 0, e = 0;
    GetSel(s, e);
    CString window;
    GetWindowText(window);
    m_strPrev = window;
    m_strWork = window.Left(s) + window.Mid(e);
    const int q = FindOperator(window);

    // 1. The sign.
    if (c == L'-') {
        if (m_bPositive && s == 0) return false;
        if (s == 0 && m_strWork.Left(1) == L"-") return false;
        // A minus at the start was already refused above for a positive-only field, so this one is
        // a subtraction; it is refused when the field already reads as negative.
        if (m_bPositive) {
            GetWindowText(m_strWork);
            if (VelNumberEditNumber(m_strWork) < 0) return false;
        }
    }
    const int L = m_strWork.GetLength();
    const int point = m_strWork.Find(L'.');
    // The point of the second operand, when the calculator has found an operator.
    const int pointAfterOp = q > 0 ? m_strWork.Find(L'.', q) : -1;

    // 2. The decimal point.
    if (c == L'.') {
        if (m_nDecimal == 0) return false;
        // A second point is let through only for a second operand that has none yet: 1.5+2 may
        // take one, 1.5+2.5 may not.
        if (point >= 0 && !(q > 0 && pointAfterOp < 0)) return false;
    }

    // 3. What may be typed at all, and how many decimals.
    const bool digit = c >= L'0' && c <= L'9';
    if (!digit && !IsOperator(c) && c != L'.') return false;
    if (!m_bCalc && (c == L'*' || c == L'/')) return false;
    if (!m_bCalc && (c == L'+' || c == L'-') && s > 0) return false;
    if (digit || c == L'.') {
        int p = point;
        bool counts = point >= 0;
        if (q > 0) {
            p = pointAfterOp;
            counts = pointAfterOp >= 0;
        }
        if (counts) {
            // With two decimals allowed and 1.25 in the field, a digit typed behind the point is
            // refused, while one typed before it goes on to the integer test.
            if (L - p - 1 >= m_nDecimal && s > p && s == e) return false;
        } else if (point < 0 && c == L'.' && L - s > m_nDecimal) {
            // A new point turns what follows the caret into decimals: put after the 1 of 12345 it
            // would make four, too many when two are allowed.
            return false;
        }
        // Something typed in front of -5 would turn its sign into a subtraction.
        if (m_strWork.Find(L'-') >= 0 && s == 0) return false;
    }

    // 4. How many integer digits.
    if (!m_bCalc && c == L'-' && s > 0) return false;
    // L counts points and decimals as well, so this only tells whether a closer count is needed.
    // The span from..to is then the integer part being limited, that of the second operand if
    // there is an operator: in 12+345.6 it runs from 3 to 6, three digits.
    if (L >= m_nInteger) {
        int from = 0, to = L, intPoint = -1;
        if (q > 0) {
            if (c == L'-') return false;
            from = q + 1;
            intPoint = pointAfterOp;
        } else {
            if (point >= 0 && c == L'.') return false;
            intPoint = point;
        }
        if (intPoint >= 0) to = intPoint;
        const int len = to - from;
        if (len > m_nInteger) return false;
        // When the integer part is exactly full, the caret decides: with three digits allowed,
        // 123.4 refuses a digit up to the point and takes one behind it. Without a point, only a
        // point or an operator may still follow.
        if (len == m_nInteger) {
            if (intPoint >= 0) {
                if (c != L'-' && s <= intPoint) return false;
            } else if (c != L'.' && !IsOperator(c)) {
                return false;
            }
        }
    }

    // 5. One operator only.
    if (m_bCalc && IsOperator(c) && FindOperator(window) > 0) return false;
    return true;
}

// Replaces the text by its value: with two decimals 12*3 becomes 36.00. An empty second operand
// counts as 0, so 5+ becomes 5.00, and dividing by zero gives 0. If either side does not read as a
// number, or the result is not finite, the field stays as it is.
void CVelNumberEdit::Evaluate()
{
    CString text;
    GetWindowText(text);
    double value = VelNumberEditNumber(text);
    bool plain = VelNumberEditPlain(text);
    if (m_bCalc) {
        int p = -1;
        wchar_t op = 0;
        // Must try the operators in the same order as FindOperator, so that typing and calculating
        // split the text at the same place.
        for (wchar_t o : {L'+', L'-', L'*', L'/'})
            if ((p = LastAfterFirst(text, o)) > 0) {
                op = o;
                break;
            }
        if (op) {
            plain = VelNumberEditPlain(text.Left(p)) && VelNumberEditPlain(text.Mid(p + 1));
            const double a = VelNumberEditNumber(text.Left(p)), b = VelNumberEditNumber(text.Mid(p + 1));
            value = op == L'+' ? a + b : op == L'-' ? a - b : op == L'*' ? a * b : (b == 0 ? 0 : a / b);
            // A negative result in a positive-only field is refused: the
            // field keeps the value the calculation started from.
            if (m_bPositive && value < 0) value = a;
        }
    }
    if (!plain || !std::isfinite(value)) return;
    CString format, shown;
    // The format is built in two steps: with two decimals this gives %.02f, which then turns 3.5
    // into 3.50.
    format.Format(L"%%.0%df", m_nDecimal);
    shown.Format(format, value);
    SetWindowTextW(shown);
}

COLORREF CVelNumberEdit::GetBorderColor() const
{
    if (!IsWindowEnabled()) return m_crBorderDisabled;
    return m_bHover ? m_crBorderHover : m_crBorder;
}

void CVelNumberEdit::RepaintNow()
{
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CVelNumberEdit::PreTranslateMessage(MSG* pMsg)
{
    if (m_bCalc && pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd) {
        const WPARAM key = pMsg->wParam;
        if (key == VK_RETURN || key == VK_UP || key == VK_DOWN) {
            // Comes before the key is passed on, so the parent finds the result in the field. The
            // key is posted to the parent and goes no further here.
            Evaluate();
            if (CWnd* parent = GetParent()) parent->PostMessage(WM_KEYDOWN, key, 0);
            return TRUE;
        }
        if (key == VK_ADD || key == VK_SUBTRACT) {
            // Sends the keypad's plus and minus through OnChar and its filter. Returning TRUE
            // stops the key from being translated into a second character.
            SendMessage(WM_CHAR, key == VK_ADD ? L'+' : L'-');
            return TRUE;
        }
    }
    return CEdit::PreTranslateMessage(pMsg);
}

LRESULT CVelNumberEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCPAINT) {
        vel::skin::EditFrame look{IsWindowEnabled() ? m_crBack : m_crDisabledBack, m_bEdge, m_bPictureFrame,
                                  m_bHover ? m_pFrameHover : m_pFrame, GetBorderColor()};
        vel::skin::PaintEditFrame(this, look);
        return 0;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

BOOL CVelNumberEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The focus notice comes back here before the parent sees it.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_SETFOCUS) {
        OnSetFocusReflect();
        // FALSE lets the notice go on to the parent.
        return FALSE;
    }
    if (message != WM_CTLCOLOREDIT && message != WM_CTLCOLORSTATIC)
        return CEdit::OnChildNotify(message, wParam, lParam, pResult);
    // As the skinned edit's: the frame painting has filled the inside, and the
    // text goes over it without a background of its own.
    CDC::FromHandle(reinterpret_cast<HDC>(wParam))->SetBkMode(TRANSPARENT);
    if (pResult) *pResult = reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
    return TRUE;
}

void CVelNumberEdit::OnPaint()
{
    // The layer has no frame area outside the client: the frame is painted
    // first, then the system draws the text over it.
    SendMessage(WM_NCPAINT, 1);
    Default();
}

BOOL CVelNumberEdit::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, m_crBack);
    return TRUE;
}

void CVelNumberEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const wchar_t c = static_cast<wchar_t>(nChar);
    if (c == 0x3000) {
        ReplaceSel(L" ");
        return;
    }
    if (c >= 0xFF10 && c <= 0xFF19) {
        // Turns a full-width digit into its ASCII form: U+FF15 lies 5 above U+FF10 and becomes 5.
        const wchar_t digit[2] = {static_cast<wchar_t>(L'0' + (c - 0xFF10)), 0};
        ReplaceSel(digit);
        RepaintNow();
        return;
    }
    // Backspace also arrives as a character, and Accepts would refuse it as neither digit, point
    // nor operator.
    if (c == VK_BACK) {
        CEdit::OnChar(nChar, nRepCnt, nFlags);
        RepaintNow();
        return;
    }
    if (!Accepts(c)) return;
    CEdit::OnChar(nChar, nRepCnt, nFlags);
    RepaintNow();
}

void CVelNumberEdit::OnSetFocusReflect()
{
    // A click that brings the focus also places the caret, which would undo a selection made at
    // once, so selecting everything waits 75 ms.
    SetTimer(TIMER_SELECT, 75);
}

void CVelNumberEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    if (CWnd* parent = GetParent()) {
        // An answer of 0 counts as not handled, and the message then goes one window further up.
        if (parent->SendMessage(MSG_FOCUS_LEFT, static_cast<WPARAM>(GetDlgCtrlID()), 0) == 0)
            if (CWnd* grand = parent->GetParent())
                grand->SendMessage(MSG_FOCUS_LEFT, static_cast<WPARAM>(GetDlgCtrlID()), 0);
    }
    // A handler of the message above may have destroyed this window.
    if (!IsWindow()) return;
    CString text;
    GetWindowText(text);
    if (text.IsEmpty() || text == L"-" || m_bListEdit) return;
    const int point = text.Find(L'.');
    // Without a point the text is evaluated straight away. With one it is evaluated only if an
    // operator follows the first character and at least m_nDecimal characters follow the first
    // point: at two decimals 1.25+2 becomes 3.25, while 1.5 stays as typed.
    if (point < 0) {
        Evaluate();
        return;
    }
    bool op = false;
    for (int i = 1; i < text.GetLength(); ++i) op = op || IsOperator(text[i]);
    if (point > 0 && text.GetLength() - point - 1 >= m_nDecimal && op) Evaluate();
}

void CVelNumberEdit::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bHover) {
        // A leave notice is given once per request, so tracking is asked for anew on each entry.
        // If the request fails, m_bHover stays 0 and the next move tries again.
        m_bHover = vel::skin::TrackMouse(m_hWnd, TME_LEAVE) ? 1 : 0;
        SetTimer(TIMER_HOVER, 30);
    }
    CEdit::OnMouseMove(nFlags, point);
}

void CVelNumberEdit::OnMouseLeave()
{
    m_bHover = 0;
    SetTimer(TIMER_HOVER, 30);
    CEdit::OnMouseLeave();
}

void CVelNumberEdit::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_SELECT) {
        // A window timer repeats until it is killed; both timers here are meant to fire once.
        KillTimer(TIMER_SELECT);
        SetSel(0, -1);
        SendMessage(EM_SCROLLCARET);
    } else if (nIDEvent == TIMER_HOVER) {
        KillTimer(TIMER_HOVER);
        RepaintNow();
    }
    CEdit::OnTimer(nIDEvent);
}
