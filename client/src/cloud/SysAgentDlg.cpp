/*
 * Shows the account's own invitation code and takes a friend's code, which can be entered only
 * while none is stored. Both come from the first row of CVelMainBLL::GetCurCloudUserJson, and
 * LoadPage turns that row into the state of the box and the buttons. OnSave and OnRegister act on
 * the stored data first and then call LoadPage again, so the controls follow what was stored, not
 * what was typed.
 */
#include "SysAgentDlg.h"

#include "CloudHost.h"
#include "JsonHelper.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "ShellUi.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"

#include <cwchar>

namespace {

// "null" is what an empty code was stored as.
CString CodeText(const Json::Value& row, const char* name)
{
    const CString text = vel::cloud::RowText(row, name);
    return text == L"null" ? CString() : text;
}

} // namespace

CSysAgentDlg::CSysAgentDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_SAVE, &CSysAgentDlg::OnSave);
    MapCommand(IDC_REGISTER, &CSysAgentDlg::OnRegister);
}

BOOL CSysAgentDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CSysAgentDlg::GetTemplate() const
{ return vel::cloud::PageTemplate(L"邀请码"); }

BOOL CSysAgentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    vel::cloud::MakeSongFont(m_font, 12, FW_BOLD);
    const DWORD label = WS_CHILD | WS_VISIBLE;
    m_stOwnLabel.Create(L"我的邀请码：", label, CRect(70, 62, 150, 87), this, IDC_OWN_LABEL);
    m_stOwnCode.Create(L"", label, CRect(150, 62, 290, 87), this, IDC_OWN_CODE);
    m_stOwnCode.SetTextColor(RGB(0, 0, 255));
    m_stOwnHint.Create(L"（请朋友安装Brenmora后填写我的邀请码）", label, CRect(295, 62, 620, 87), this, IDC_OWN_HINT);
    // Created without WS_VISIBLE: LoadPage shows it when the account row has no agent number, and
    // it stays hidden when no row can be read.
    m_btnRegister.Create(L"注册云账号", WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, CRect(150, 97, 250, 124), this,
                         IDC_REGISTER);
    m_btnRegister.SetRedBtn(0);
    m_stFriendLabel.Create(L"朋友邀请码：", label, CRect(70, 212, 150, 237), this, IDC_FRIEND_LABEL);
    m_edFriend.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(150, 212, 290, 237), this,
                      IDC_FRIEND_EDIT);
    m_edFriend.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    m_edFriend.SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
    m_stFriendHint.Create(L"（请向邀请您下载的朋友索取，没有可以不填）", label, CRect(295, 212, 620, 237), this,
                          IDC_FRIEND_HINT);
    for (CVelStatic* s : {&m_stOwnHint, &m_stFriendHint}) s->SetTextColor(RGB(146, 156, 168));
    m_btnSave.Create(L"保存", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(150, 250, 230, 277), this,
                     IDC_SAVE);
    m_btnSave.SetRedBtn(1);
    LoadPage();
    return TRUE;
}

void CSysAgentDlg::LoadPage()
{
    Json::Value rows;
    try {
        rows = CVelMainBLL::GetCurCloudUserJson();
    } catch (...) {
        return;
    }
    // Without a row the controls keep their present state, so on a page just opened the friend's
    // code can still be typed.
    if (!rows.isArray() || rows.empty()) return;
    const Json::Value& row = rows[0];
    // A referrer, once stored, stays: the page only shows it.
    const CString referrer = CodeText(row, "Referrer");
    m_edFriend.SetWindowTextW(referrer);
    // A stored code makes the box read-only and disables the save button; an empty or "null" one
    // leaves both open.
    m_edFriend.SetReadOnly(referrer.IsEmpty() ? FALSE : TRUE);
    m_btnSave.EnableWindow(referrer.IsEmpty());
    m_strAgentNo = CodeText(row, "AgentNo");
    m_btnRegister.ShowWindow(m_strAgentNo.IsEmpty() ? SW_SHOW : SW_HIDE);
    // Hiding the control invalidates the page beneath it, so the new code is drawn on a fresh
    // background.
    m_stOwnCode.ShowWindow(SW_HIDE);
    m_stOwnCode.SetWindowTextW(m_strAgentNo);
    m_stOwnCode.ShowWindow(SW_SHOW);
}

void CSysAgentDlg::OnSave()
{
    const CString code = m_edFriend.GetWindowStr();
    if (code.IsEmpty()) {
        vel::client::ShowToolTip(this, L"请输入朋友给您的邀请码！");
        return;
    }
    try {
        // A failure arrives as an exception; the typed code then stays in the box for another try.
        CVelMainBLL::SetReferrer(code);
    } catch (...) {
        vel::client::ShowToolTip(this, L"邀请码保存失败，请稍候重试！");
        return;
    }
    LoadPage();
}

void CSysAgentDlg::OnRegister()
{
    // SendMessage returns only when the main window has handled the message, so LoadPage reads the
    // data as they are afterwards.
    if (CVelMainDlg* main = VelMainDlg()) main->SendMessage(WM_VEL_OPENFUNCMSG, 102, 1);
    LoadPage();
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CSysAgentDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CSysAgentDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CFont* old = mem.SelectObject(&m_font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(96, 96, 96));
    const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT;
    const struct {
        const wchar_t* text;
        int y;
    } heads[] = {{L"我邀请朋友使用Brenmora时：", 30}, {L"朋友邀请我使用Brenmora时：", 180}};
    for (const auto& h : heads) {
        CRect text(50, h.y, 230, h.y + 20);
        mem.DrawText(h.text, &text, fmt);
        // The rule begins at x = 235 and ends 10 pixels before the right edge: a client width of
        // 700 gives 455 pixels, and below 245 the length is held at 0 instead of turning negative.
        mem.FillSolidRect(235, h.y + 10, std::max(0, static_cast<int>(rc.right - 10 - 235)), 1, RGB(220, 224, 230));
    }
    mem.SelectObject(old);
}

void CSysAgentDlg::OnDestroy()
{
    CDialog::OnDestroy();
    m_font.DeleteObject();
}
