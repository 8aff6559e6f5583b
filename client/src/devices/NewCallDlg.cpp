/*
 * Shows who is calling, takes a note on the call and leads on to the contact or company card. The
 * main window creates one dialog per call, fills it through SetCaller and then shows it; the
 * dialog only ever hides itself, and its owner destroys it. Two flags shared by the button
 * handlers, m_bRecorded and m_bNoteSaved, keep the call record and the note from being written
 * twice. The record is written as answered at the user's first action, or through RecordCallOnce
 * when the line falls idle.
 */
#include "NewCallDlg.h"

#include "ShellUi.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"
#include "VelSubClassWnd.h"

namespace {
// Has to match the default name given in ShowCallerPopup and the initial m_strContact, or
// strangers would pass for known contacts.
const wchar_t kUnknown[] = L"未知联系人";
const wchar_t kCallSkin[] = L"\\mainframe\\skin\\call\\";
} // namespace

CNewCallDlg::CNewCallDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_fontNumber.CreateFont(32, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, L"微软雅黑");
    m_fontSmall.CreateFont(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, L"宋体");
    m_fontName.CreateFont(32, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, L"微软雅黑");
    // These two messages come from the skin frame that OnInitDialog puts around the window, not
    // from Windows itself.
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CNewCallDlg::OnPaintBack);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CNewCallDlg::OnFrameClose);
    MapCommand(IDC_ADD, &CNewCallDlg::OnAddContact);
    MapCommand(IDC_DETAIL, &CNewCallDlg::OnDetail);
    MapCommand(IDC_SAVE, &CNewCallDlg::OnSaveNote);
    MapCommand(IDC_AUTOHIDE, &CNewCallDlg::OnAutoHide);
}

CNewCallDlg::~CNewCallDlg()
{
    m_fontNumber.DeleteObject();
    m_fontSmall.DeleteObject();
    m_fontName.DeleteObject();
}

DialogTemplate CNewCallDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"来电显示";
    t.rect = CRect(0, 0, 560, 340);
    t.inPixels = true;
    t.style = WS_POPUP | WS_BORDER;
    t.exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    return t;
}

// Any id other than the three named ones gives the save button.
CVelBtn& CNewCallDlg::Button(int nId)
{
    switch (nId) {
    case IDC_ADD: return m_btnAdd;
    case IDC_GROUP: return m_btnGroup;
    case IDC_DETAIL: return m_btnDetail;
    default: return m_btnSave;
    }
}

BOOL CNewCallDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"来电显示");
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, false, CString());
    m_editNote.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, CRect(0, 0, 10, 10),
                      this, IDC_NOTE);
    m_editNote.SetLimitText(500);
    m_lblNote.Create(L"电话摘要：", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, IDC_NOTELABEL);
    m_chkAutoHide.Create(L"挂机时隐藏本窗口", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 0, 10, 10), this, IDC_AUTOHIDE);
    m_chkAutoHide.SetCheck(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"AutoHideCall", L"0") != L"0" ? 1 : 0);

    const CString skin = kCallSkin;
    struct Def {
        CVelBtn* btn;
        int id;
        const wchar_t* text;
        const wchar_t* name;
    } defs[] = {{&m_btnAdd, IDC_ADD, L"添加联系人", L"add"},
                {&m_btnGroup, IDC_GROUP, L"加入分组", L"group"},
                {&m_btnDetail, IDC_DETAIL, L"查看详细", L"detail"}};
    for (const Def& d : defs) {
        // Created without WS_VISIBLE, since ShowButtons decides which of the three fits the
        // caller. The size is a placeholder until OnSize runs.
        d.btn->Create(d.text, WS_CHILD | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, d.id);
        d.btn->SetBackgroundImage(skin + d.name + L"_normal.png", skin + d.name + L"_over.png", skin + d.name + L"_down.png");
        d.btn->SetTextColor(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
    }
    // Must follow the loop, which has just given this button white text like the others.
    m_btnGroup.SetTextColor(RGB(60, 60, 60), RGB(60, 60, 60), RGB(60, 60, 60));
    m_btnSave.Create(L"保存", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, IDC_SAVE);
    m_btnSave.SetBackgroundImage(L"\\images\\btn\\public\\redbtn_normal.png", L"\\images\\btn\\public\\redbtn_on.png",
                                 L"\\images\\btn\\public\\redbtn_down.png");
    m_btnSave.SetTextColor(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                           RGB(190, 190, 190));
    CRect rc;
    GetClientRect(&rc);
    // Called directly to place the controls, because the size messages sent before they existed
    // were ignored.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

void CNewCallDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The save button is the last control created, so once it has a window all the others have one
    // too.
    if (!m_btnSave.IsWindow()) return;
    // The row is laid out from the right edge, with 20 pixels of margin and 1 pixel between
    // buttons. For cx = 560 the left edges are 466 for save, 371 for detail, 264 for group and 157
    // for add.
    const int saveX = cx - 94;
    m_btnSave.MoveWindow(saveX, cy - 37, 74, 22);
    const int detailX = saveX - 95;
    m_btnDetail.MoveWindow(detailX, cy - 37, 94, 22);
    const int groupX = detailX - 107;
    m_btnGroup.MoveWindow(groupX, cy - 37, 106, 22);
    m_btnAdd.MoveWindow(groupX - 107, cy - 37, 106, 22);
    m_chkAutoHide.MoveWindow(20, cy - 34, 120, 22);
    m_lblNote.MoveWindow(20, cy - 170, 100, 20);
    m_editNote.MoveWindow(20, cy - 148, cx - 40, 100);
}

// May be called before the window exists, as both the buttons and the repaint check for it. It
// leaves the recorded and saved flags alone, so an object must not be reused for another call.
void CNewCallDlg::SetCaller(CString strNumber, CString strArea, CString strContact, CString strGroup,
                            CString strCompanyCode, CString strCompanyName, CString strPicPath)
{
    m_strNumber = strNumber;
    m_strArea = strArea;
    m_strContact = strContact;
    m_strGroup = strGroup;
    m_strCompanyCode = strCompanyCode;
    m_strCompanyName = strCompanyName;
    m_strPicPath = strPicPath;
    ShowButtons();
    if (IsWindow()) Invalidate();
}

BOOL CNewCallDlg::IsKnownContact() const { return !m_strContact.IsEmpty() && m_strContact != kUnknown; }

// Shows exactly one of three buttons: add for a stranger, group for a known contact without a
// company, detail for one with a company.
void CNewCallDlg::ShowButtons()
{
    if (!m_btnAdd.IsWindow()) return;
    if (IsKnownContact()) {
        m_btnAdd.ShowWindow(SW_HIDE);
        const bool company = !m_strCompanyName.IsEmpty();
        m_btnGroup.ShowWindow(company ? SW_HIDE : SW_SHOW);
        m_btnDetail.ShowWindow(company ? SW_SHOW : SW_HIDE);
    } else {
        m_btnAdd.ShowWindow(SW_SHOW);
        m_btnGroup.ShowWindow(SW_HIDE);
        m_btnDetail.ShowWindow(SW_HIDE);
    }
}

// Draws the whole background into the device context passed in wParam: an 89-pixel skinned head,
// white below it, the picture on the left and the texts from x = 174.
LRESULT CNewCallDlg::OnPaintBack(WPARAM wParam, LPARAM)
{
    CDC* pDC = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    if (!pDC) return 0;
    ShowButtons();
    CRect rc;
    GetClientRect(&rc);
    const CString skin = kCallSkin;
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    pDC->FillSolidRect(CRect(rc.left, rc.top + 89, rc.right, rc.bottom), RGB(255, 255, 255));
    if (CVelImage* head = images->GetImage(skin + L"headbackground.png"); head && head->IsValid())
        head->Draw9grid(pDC->GetSafeHdc(), CRect(rc.left, rc.top, rc.right, rc.top + 89), CRect(5, 5, 5, 5));
    if (CVelImage* pic = images->GetImage(skin + L"headpic.png"); pic && pic->IsValid())
        pic->Draw(pDC->GetSafeHdc(), 45, 45, 0, 0);
    // The company picture is loaded from disk at each paint and laid over the default head
    // picture, which stays visible if loading fails.
    if (!m_strPicPath.IsEmpty()) {
        CVelImage company;
        if (company.LoadImageW(CUtil::GetCurrentPath() + m_strPicPath) && company.IsValid())
            company.Draw(pDC->GetSafeHdc(), 51, 49, 101, 102);
    }
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = pDC->SetTextColor(RGB(40, 40, 40));
    CFont* oldFont = pDC->SelectObject(&m_fontNumber);
    const UINT line = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    CRect r(174, 50, 374, 80);
    pDC->DrawText(m_strNumber, &r, line);
    pDC->SelectObject(&m_fontSmall);
    r = CRect(rc.right - 110, 57, rc.right - 10, 87);
    pDC->DrawText(m_strArea, &r, line);
    r = CRect(174, 99, rc.right, 129);
    pDC->DrawText(m_strGroup + L" " + m_strCompanyName, &r, line);
    pDC->SelectObject(&m_fontName);
    r = CRect(174, 129, rc.right, 159);
    pDC->DrawText(m_strContact, &r, line);
    // The context belongs to the sender, so its font, colour and mode are put back. The dialog's
    // fonts must not stay selected in it, as the destructor deletes them.
    pDC->SelectObject(oldFont);
    pDC->SetTextColor(oldColour);
    pDC->SetBkMode(oldMode);
    return 0;
}

// Closing by the frame takes the same path as cancelling. A dialog procedure hands its result to
// the sender through DWLP_MSGRESULT, hence the explicit 1.
LRESULT CNewCallDlg::OnFrameClose(WPARAM, LPARAM)
{
    OnCancel();
    ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, 1);
    return 1;
}

// If the idle line has already recorded the call as missed, a later click changes only
// m_strCallType; the stored record stays as it is.
void CNewCallDlg::MarkAnswered()
{
    m_strCallType = L"已接";
    if (!m_bRecorded) {
        CVelMainBLL::AddCallRecord(m_strNumber, m_strCallType);
        m_bRecorded = 1;
    }
}

// Writes the type held at that moment, which is still 未接 if no action came first. The number
// reported by the device is preferred to the one shown.
void CNewCallDlg::RecordCallOnce(CString strNumber)
{
    if (m_bRecorded) return;
    if (strNumber.IsEmpty()) strNumber = m_strNumber;
    CVelMainBLL::AddCallRecord(strNumber, m_strCallType);
    m_bRecorded = 1;
}

// Refreshes m_strNote from the edit box, or returns the last text read when the box has no window.
CString CNewCallDlg::ReadNote()
{
    if (m_editNote.IsWindow()) m_editNote.GetWindowText(m_strNote);
    return m_strNote;
}

void CNewCallDlg::Tip(const CString& strText)
{
    vel::client::ShowToolTip(this, strText);
}

void CNewCallDlg::OnCancel()
{
    MarkAnswered();
    // A stranger is stored under his number as name before the note is saved, because a note needs
    // an existing contact, as the message in OnSaveNote shows.
    if (!IsKnownContact()) CVelMainBLL::AddContact(m_strNumber, m_strNumber, CString());
    ReadNote();
    if (!m_bNoteSaved) {
        CVelMainBLL::SaveCallNote(m_strNumber, m_strNote);
        m_bNoteSaved = 1;
    }
    ShowWindow(SW_HIDE);
}

void CNewCallDlg::OnAddContact()
{
    ReadNote();
    MarkAnswered();
    // The pop-up is topmost and would otherwise cover the modal dialog opened next.
    ShowWindow(SW_HIDE);
    if (CVelMainDlg* main = VelMainDlg())
        main->RunAddContact(m_strNumber, IsKnownContact() ? m_strContact : CString(), m_strNote);
    ShowWindow(SW_HIDE);
}

// Saves the note if that has not been done, then opens one of two plugin pages, chosen by whether
// the contact's customer type is 1.
void CNewCallDlg::OnDetail()
{
    ReadNote();
    if (!m_bNoteSaved) {
        MarkAnswered();
        CVelMainBLL::SaveCallNote(m_strNumber, m_strNote);
        m_bNoteSaved = 1;
    }
    const CString code = CVelMainBLL::GetContactCustType(m_strCompanyName, m_strNumber) == 1 ? L"FKHGLXZ01" : L"FXJGYS01";
    // Code and company name travel as raw pointers. The code's buffer is a local that ends with
    // this method, so the pointer must not be kept after the call.
    if (CVelMainDlg* main = VelMainDlg())
        main->OnPluginCommand(101, reinterpret_cast<INT_PTR>(code.GetString()), 0,
                              reinterpret_cast<INT_PTR>(m_strCompanyName.GetString()), 0);
    ShowWindow(SW_HIDE);
}

void CNewCallDlg::OnSaveNote()
{
    CString note = ReadNote();
    CUtil::GetSafeString(note);
    if (note.IsEmpty()) {
        Tip(L"请填写沟通内容。");
        return;
    }
    CString text = L"联系人沟通内容已保存。";
    if (!m_bNoteSaved) {
        MarkAnswered();
        // A result of 0 or less means there is no such contact. The flag then stays clear, so the
        // same note can be saved after the contact has been added.
        if (CVelMainBLL::SaveCallNote(m_strNumber, note) > 0) m_bNoteSaved = 1;
        else text = L"联系人不存在，请先点添加联系人。";
    }
    Tip(text);
    ShowWindow(SW_SHOW);
}

// Stores the tick at once under the key that the main window reads when the line falls idle.
void CNewCallDlg::OnAutoHide()
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AutoHideCall", m_chkAutoHide.GetCheck() ? L"1" : L"0");
}
