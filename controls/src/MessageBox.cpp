/*
 * Shows a skinned message box with one or two buttons, a wrapped text and an icon. SetMessage must
 * run before the dialog opens, because OnInitDialog places the buttons by m_nStyle and picks the
 * focus from the text and style. The text and icon are drawn later, when MSG_PAINT_TOP reaches
 * OnSkinPaint. Each way of closing stores its answer in m_nResult before EndDialog, and callers
 * need that member because three of the four closings pass the same IDCANCEL.
 */
#include "MessageBox.h"

#include "CommCtrl.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelSubClassWnd.h"

namespace {

// A template already found under IDD ends the function at once, so opening a second box does not
// register it again.
void RegisterTemplate()
{
    if (AfxFindDialogTemplate(CMessageBox::IDD)) return;
    DialogTemplate t;
    t.rect = CRect(0, 0, 238, 141);
    t.style = WS_POPUP | DS_SETFONT | 0x08L /* DS_FIXEDSYS */;
    // The third button has no WS_VISIBLE and PlaceButtons does not show it; it exists to carry the
    // IDC_HIDDEN_CLOSE command.
    t.items = {
        {L"BUTTON", L"确定(&O)", IDOK, CRect(121, 120, 171, 134), WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {L"BUTTON", L"取消(&C)", IDCANCEL, CRect(181, 120, 231, 134), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"", CMessageBox::IDC_HIDDEN_CLOSE, CRect(211, 7, 231, 21), WS_TABSTOP},
    };
    AfxRegisterDialogTemplate(CMessageBox::IDD, t);
}

// Codes 0 and 96 share one picture. A code not listed gives nullptr, which SetMessage turns into a
// box without an icon.
const wchar_t* IconKey(int icon)
{
    switch (icon) {
    case 0:
    case 96: return L"\\mainframe\\skin\\dialog\\Info_L.png";
    case 16: return L"\\mainframe\\skin\\dialog\\Pass_L.png";
    case 32: return L"\\mainframe\\skin\\dialog\\Question_L.png";
    case 48: return L"\\mainframe\\skin\\dialog\\Warrning_L.png";
    case 64: return L"\\mainframe\\skin\\dialog\\Error_L.png";
    }
    return nullptr;
}

} // namespace

// The comma expression registers the template before the CDialog base is built with IDD; the
// constructor body would run too late for that.
CMessageBox::CMessageBox(CWnd* pParent) : CDialog((RegisterTemplate(), IDD), pParent)
{
    m_font.CreateFont(13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    MapCommand(IDC_HIDDEN_CLOSE, &CMessageBox::OnHiddenClose);
    MapMessage(CVelSubClassWnd::MSG_PAINT_TOP, &CMessageBox::OnSkinPaint);
}

CMessageBox::~CMessageBox() = default;

void CMessageBox::SetMessage(const CString& text, int style, int icon)
{
    m_strText = text;
    m_nStyle = style;
    const wchar_t* key = IconKey(icon);
    m_pIcon = key ? CVelImageMgr::GetInstance()->GetImage(key) : nullptr;
}

BOOL CMessageBox::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"信息提示");
    m_btnFirst.SubclassDlgItem(IDOK, this);
    m_btnSecond.SubclassDlgItem(IDCANCEL, this);
    m_btnClose.SubclassDlgItem(IDC_HIDDEN_CLOSE, this);
    // PlaceButtons works through the button objects, so it has to follow the three SubclassDlgItem
    // calls that attach them to their windows.
    PlaceButtons();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, false, L"");
    if (IsDestructiveQuestion(m_strText, m_nStyle)) {
        m_btnSecond.SetFocus();
        // FALSE tells the dialog manager that the focus has been set here; TRUE would move it back
        // to the default button.
        return FALSE;
    }
    return TRUE;
}

// True for a two-button box (style 1 or 4) whose text contains one of the words. Style 4 with "删除"
// in the text starts on the second button, so a hasty Enter declines; style 0 never does.
bool CMessageBox::IsDestructiveQuestion(const CString& text, int style)
{
    if (style != 1 && style != 4) return false;
    for (const wchar_t* word : {L"删除", L"清空", L"覆盖", L"作废", L"恢复选中"})
        if (text.Find(word) >= 0) return true;
    return false;
}

void CMessageBox::PlaceButtons()
{
    CRect rc;
    GetClientRect(&rc);
    auto place = [&](CVelBtn& btn, int fromRight, const wchar_t* caption) {
        // With a client width of 400, fromRight 140 spans 260 to 320 and fromRight 70 spans 330 to
        // 390, which leaves 10 pixels between the buttons and at the edge.
        btn.MoveWindow(rc.right - fromRight, rc.bottom - 40, 60, 25);
        btn.SetWindowTextW(caption);
        btn.ShowWindow(SW_SHOW);
    };
    switch (m_nStyle) {
    case 0:
        place(m_btnFirst, 70, L"确 定");
        m_btnSecond.ShowWindow(SW_HIDE);
        break;
    case 1:
        place(m_btnFirst, 140, L"确 定");
        place(m_btnSecond, 70, L"取 消");
        break;
    case 4:
        place(m_btnFirst, 140, L"是");
        place(m_btnSecond, 70, L"否");
        break;
    default: break; // the template's buttons as they are
    }
}

void CMessageBox::OnOK()
{
    m_nResult = RESULT_FIRST;
    EndDialog(IDOK);
}

void CMessageBox::OnCancel()
{
    m_nResult = RESULT_SECOND;
    EndDialog(IDCANCEL);
}

// The frame's close box, Escape and the window's own close leave the
// question unanswered: the caller sees 0, neither yes nor no.
void CMessageBox::OnClose() { CloseUnanswered(); }

void CMessageBox::CloseUnanswered()
{
    m_nResult = RESULT_CLOSED;
    EndDialog(IDCANCEL);
}

void CMessageBox::OnHiddenClose()
{
    m_nResult = RESULT_HIDDEN;
    EndDialog(IDCANCEL);
}

BOOL CMessageBox::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_ESCAPE) {
            CloseUnanswered();
            return TRUE;
        }
        // Enter is answered here by focus, so that it follows the button in use: the second button
        // gives OnCancel, the first one or no focus gives OnOK.
        if (pMsg->wParam == VK_RETURN) {
            const HWND focus = ::GetFocus();
            if (focus && (focus == m_btnSecond.m_hWnd || focus == m_btnClose.m_hWnd)) OnCancel();
            else OnOK();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CMessageBox::OnSkinPaint(WPARAM wParam, LPARAM lParam)
{
    CDC* pDC = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    const CRect R = *reinterpret_cast<const RECT*>(lParam);
    CFont* old = pDC->SelectObject(&m_font);
    CRect T(90, 39, R.right - 5, R.bottom - 47);
    T.DeflateRect(2, 2);
    // DT_CALCRECT rewrites the rectangle it measures, so it gets a copy and T keeps its full
    // width.
    CRect calc = T;
    const int h = pDC->DrawText(m_strText, &calc, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_EDITCONTROL);
    // Centres the text vertically. For R.bottom 200, T runs from 41 to 151; a text 30 high gives
    // shift 40 and T becomes 81 to 111. A text 150 high gives shift -20, so T grows to 21 to 171,
    // is moved down to 56 to 206 and is then cut off at 152.
    const int shift = (T.bottom - h - T.top) / 2;
    T.top += shift;
    T.bottom -= shift;
    if (T.top < 30) T.OffsetRect(0, 35);
    if (T.bottom > R.bottom - 48) T.bottom = R.bottom - 48;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(60, 60, 60));
    pDC->DrawText(m_strText, &T, DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL);
    pDC->SelectObject(old);
    if (m_pIcon && m_pIcon->IsValid())
        m_pIcon->Draw(pDC->GetSafeHdc(), 20, (R.bottom - R.top) / 2 - m_pIcon->GetHeight() / 2 - 10,
                      m_pIcon->GetWidth(), m_pIcon->GetHeight());
    return 1;
}


