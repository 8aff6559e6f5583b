/*
 * Shows the messages of a local file one at a time in a popup that paints the title and text
 * itself. Loading fills parallel lists of titles, texts and links together with a count, and the
 * current index picks the same entry from each of them. Paging changes only that index, then
 * refreshes the child controls and invalidates the text area, and painting reads the lists again.
 * A reply is posted to the server as an order form without touching the lists. Following a link or
 * closing destroys the window.
 */
#include "MyMsgDlg.h"

#include "BroadCastFile.h"
#include "CloudHost.h"
#include "Encode.h"
#include "HttpHelper.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "ShellUi.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"

#include <chrono>
#include <cwchar>

namespace {
// Shared by LoadMessages, which puts it in the hidden edit, and OnPaint, which draws it, so both
// say the same for an empty list.
const wchar_t kNoMessages[] = L"暂无消息";
} // namespace

CMyMsgDlg::CMyMsgDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_PREV, &CMyMsgDlg::OnPrev);
    MapCommand(IDC_NEXT, &CMyMsgDlg::OnNext);
    MapCommand(IDC_LINK, &CMyMsgDlg::OnLink);
    MapCommand(IDC_SEND, &CMyMsgDlg::OnSend);
    MapCommand(IDC_CLOSE, &CMyMsgDlg::OnClose);
}

BOOL CMyMsgDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CMyMsgDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"我的消息";
    t.rect = CRect(0, 0, 370, 328);
    t.inPixels = true;
    t.style = WS_POPUP;
    return t;
}

BOOL CMyMsgDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"我的消息");
    vel::cloud::MakeSongFont(m_fontBold, 12, FW_BOLD);
    vel::cloud::MakeSongFont(m_fontText, 12, FW_NORMAL);
    // The window is 328 high and starts 333 above the anchor, so its bottom edge ends 5 pixels
    // above the anchor point. The size repeats the one in GetTemplate.
    MoveWindow(m_ptAnchor.x + 20, m_ptAnchor.y - 333, 370, 328);
    const DWORD btn = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    m_btnPrev.Create(L"<<", btn, CRect(0, 0, 30, 25), this, IDC_PREV);
    m_btnNext.Create(L">>", btn, CRect(0, 0, 30, 25), this, IDC_NEXT);
    m_stPosition.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 25), this, IDC_POSITION);
    // The text is painted; the edit only holds it.
    m_edText.Create(WS_CHILD | ES_MULTILINE | ES_READONLY, CRect(0, 0, 10, 10), this, IDC_TEXT);
    m_stLinkLabel.Create(L"链接：", WS_CHILD, CRect(0, 0, 45, 25), this, IDC_LINK_LABEL);
    // SS_NOTIFY makes the static report clicks as a command, which the constructor's map sends to
    // OnLink; without it the link would not react.
    m_stLink.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 10, 25), this, IDC_LINK);
    m_stLink.SetHyLink(L"", RGB(74, 154, 227));
    m_edReply.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(0, 0, 10, 25), this,
                     IDC_REPLY);
    m_edReply.SetLimitText(200);
    m_edReply.SetTips(L"有什么感想，您也来说说吧！");
    m_btnSend.Create(L"回复", btn, CRect(0, 0, 80, 25), this, IDC_SEND);
    m_btnClose.Create(L"关闭", btn, CRect(0, 0, 80, 25), this, IDC_CLOSE);
    m_btnClose.SetRedBtn(1);
    m_btnSend.SetRedBtn(0);
    for (CVelStatic* s : {&m_stPosition, &m_stLinkLabel}) s->SetTextColor(RGB(96, 96, 96));
    // Runs after the controls exist, because it writes the first message into them.
    LoadMessages(L"4");
    Layout();
    return TRUE;
}

// Rebuilds the three lists from the file, so it can be called again with another filter. A message
// enters all three lists or none, which keeps one index valid for title, text and link.
void CMyMsgDlg::LoadMessages(const CString& strFilter)
{
    m_titles.clear();
    m_texts.clear();
    m_urls.clear();
    m_nCur = 0;
    m_nCount = 0;
    const int filter = static_cast<int>(std::wcstol(strFilter.GetString(), nullptr, 10));
    // The one reader of the file: anything but a list of texts shows nothing.
    for (const auto& m : vel::broadcast::ReadFile(CUtil::GetCurrentPath() + L"\\BroadCast.txt")) {
        const int gotoUrl = m.hasGotoUrl ? m.gotoUrl : 0;
        if (gotoUrl != filter && m.messageType != L"2") continue;
        // The count is still the index this message is about to get. With no matching title the
        // first message stays current; with several equal titles the last one wins.
        if (m.title == m_strSelTitle) m_nCur = m_nCount;
        m_titles.push_back(m.title);
        m_texts.push_back(m.content + L" " + m.phone);
        m_urls.push_back(m.url);
        ++m_nCount;
    }
    if (m_nCount > 0) ShowCurrent();
    else m_edText.SetWindowTextW(kNoMessages);
}

void CMyMsgDlg::ShowCurrent()
{
    // Guards the list accesses below, also when there are no messages and the index is 0.
    if (m_nCur < 0 || m_nCur >= m_nCount) return;
    const size_t i = static_cast<size_t>(m_nCur);
    m_edText.SetWindowTextW(m_texts[i]);
    m_stLinkLabel.ShowWindow(m_urls[i].IsEmpty() ? SW_HIDE : SW_SHOW);
    m_stLink.SetWindowTextW(m_urls[i]);
    CString pos;
    // The index counts from 0 and the display from 1: index 0 of 3 messages reads "第1条 / 共3条".
    pos.Format(L"第%d条 / 共%d条", m_nCur + 1, m_nCount);
    m_stPosition.SetWindowTextW(pos);
    // Hiding uncovers the dialog behind the control and showing draws it anew, so nothing of the
    // previous, perhaps longer, text stays visible.
    for (CWnd* w : {static_cast<CWnd*>(&m_stLink), static_cast<CWnd*>(&m_stPosition)}) {
        w->ShowWindow(SW_HIDE);
        w->ShowWindow(SW_SHOW);
    }
    CRect rc;
    GetClientRect(&rc);
    // Covers the area where OnPaint draws title and text; without this the old message would stay
    // on screen after paging.
    CRect text(rc.left + 16, rc.top + 25, rc.right - 16, rc.bottom - 40);
    InvalidateRect(&text, FALSE);
}

void CMyMsgDlg::OnPrev()
{
    if (m_nCount <= 0) return;
    // Wraps around: from index 0 of 3 messages it goes to index 2.
    m_nCur = m_nCur > 0 ? m_nCur - 1 : m_nCount - 1;
    ShowCurrent();
}

void CMyMsgDlg::OnNext()
{
    if (m_nCount <= 0) return;
    // Wraps the other way: from index 2 of 3 messages it goes back to 0.
    m_nCur = m_nCur + 1 < m_nCount ? m_nCur + 1 : 0;
    ShowCurrent();
}

void CMyMsgDlg::OnLink()
{
    CString url;
    m_stLink.GetWindowText(url);
    url.Trim();
    if (url.IsEmpty()) return;
    // Only a web address: the browser helper refuses everything else, so a
    // message cannot start a program or open a local file.
    CHttpHelper::OpenUrl(url);
    OnClose();
}

void CMyMsgDlg::Tip(const CString& strText) { vel::client::ShowToolTip(this, strText); }

void CMyMsgDlg::OnSend()
{
    const CString reply = m_edReply.GetWindowStr();
    if (reply.IsEmpty()) return Tip(L"请填写您的意见！");
    const auto now = std::chrono::system_clock::now();
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    CString order;
    // The milliseconds are padded to four digits, so 7 becomes "0007", and set apart orders made
    // within the same second.
    order.Format(L"NO_%s%04ld", CUtil::COleDateTime2CStringLong(COleDateTime::GetCurrentTime()).GetString(), ms);
    CString user, psw;
    CVelMainBLL::GetCurCloudAccount(user, psw);
    // Someone without a cloud account can still reply, under this name.
    if (user.IsEmpty()) user = L"guest";
    CString kind, guid, agent, referrer;
    CVelMainBLL::GetSysGUID(kind, L"", guid, agent, referrer);
    CString body;
    // The twelve arguments must match the placeholders of the configured format in number and
    // order. The reply text fills two of them, and the empty ones keep the later values in their
    // places.
    body.Format(CVelServerUrlEx::m_VELSERVER_UPLOADORDER_PARAM.GetString(), CEncode::EncodeURL(order).GetString(),
                CEncode::EncodeURL(user).GetString(), L"", L"", CEncode::EncodeURL(reply).GetString(), L"4", L"",
                CEncode::EncodeURL(guid).GetString(), L"", CEncode::EncodeURL(reply).GetString(), L"",
                CEncode::EncodeURL(L"7").GetString());
    // Held in a local because the call below gets a pointer into it; the length passed is in UTF-8
    // bytes, not characters.
    const std::string bytes = body.ToUtf8();
    CString answer;
    const int ok = CHttpHelper::SendRequestByPost(
        CVelServerUrlEx::m_VELSERVER_URL_ROOT_POST, CVelServerUrlEx::m_VELSERVER_UPLOADORDER_METHOD, bytes.data(),
        static_cast<DWORD>(bytes.size()), answer, 0,
        static_cast<int>(std::wcstol(CVelServerUrlEx::m_VELSERVER_URL_POINT.GetString(), nullptr, 10)));
    if (!ok) return Tip(L"回复提交失败，请稍候重试！");
    if (answer == CVelServerUrlEx::m_VELSERVER_RESULT_OK) {
        Tip(L"您的回复已成功提交，感谢您的支持！");
        // Stops the same reply from being sent twice. After a failure the button stays enabled and
        // the text stays in the box for another try.
        m_btnSend.EnableWindow(FALSE);
        return;
    }
    Tip(L"服务器异常，回复提交失败，请稍候重试！");
}

void CMyMsgDlg::OnClose() { OnCancel(); }

void CMyMsgDlg::OnCancel()
{
    // Modeless: hidden and destroyed; the main window deletes the object.
    DestroyWindow();
}

void CMyMsgDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Layout();
}

void CMyMsgDlg::Layout()
{
    // A size message can arrive before OnInitDialog has made the buttons, and then there is
    // nothing to place.
    if (IsIconic() || !m_btnPrev.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    auto place = [&](CWnd& w, int x, int y, int cx, int cy) {
        w.SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // Three rows of 25 pixels stand 27 apart, measured from the bottom edge, so they stay there at
    // any height.
    place(m_btnPrev, l + 10, b - 35, 30, 25);
    place(m_stPosition, l + 52, b - 35, 100, 25);
    place(m_btnNext, l + 154, b - 35, 30, 25);
    place(m_btnClose, r - 90, b - 35, 80, 25);
    // At a client width of 370 the box is 260 wide and ends at 270, leaving 10 pixels before the
    // send button at 280.
    place(m_edReply, l + 10, b - 62, r - l - 110, 25);
    place(m_btnSend, r - 90, b - 62, 80, 25);
    place(m_stLinkLabel, l + 10, b - 89, 45, 25);
    place(m_stLink, l + 56, b - 89, r - l - 66, 25);
    place(m_edText, l + 10, t + 35, r - l - 20, b - t - 134);
}

// OnPaint fills the whole client area, so erasing first would only cause flicker.
BOOL CMyMsgDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CMyMsgDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    // Remains as a plain background when the skin image cannot be loaded.
    mem.FillSolidRect(&rc, RGB(248, 249, 254));
    if (CVelImage* bg = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\mainBottom\\help_bg.png");
        bg && bg->IsValid())
        bg->Draw9grid(mem.GetSafeHdc(), rc, CRect(16, 25, 16, 10));
    mem.SetBkMode(TRANSPARENT);
    if (m_nCount <= 0) {
        // An empty window says so rather than showing a bare box.
        mem.SetTextColor(RGB(96, 96, 96));
        CFont* old = mem.SelectObject(&m_fontText);
        CRect text(rc.left + 16, rc.top + 25, rc.right - 16, rc.bottom - 40);
        mem.DrawText(kNoMessages, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        // The old font goes back before the device context ends, since a selected font cannot be
        // deleted properly in OnDestroy.
        mem.SelectObject(old);
        return;
    }
    if (m_nCur < 0 || m_nCur >= m_nCount) return;
    const size_t i = static_cast<size_t>(m_nCur);
    mem.SetTextColor(RGB(0, 0, 0));
    CFont* old = mem.SelectObject(&m_fontBold);
    CRect title(rc.left + 16, rc.top + 25, rc.right - 16, rc.top + 50);
    mem.DrawText(L" " + m_titles[i], &title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT);
    mem.SelectObject(&m_fontText);
    CString text = m_texts[i];
    // Only the drawn copy is cut, to 250 characters plus dots; the list and the edit keep the full
    // text.
    if (text.GetLength() > 250) text = text.Left(250) + L"...";
    CUtil::DrawMultLineText(&mem, rc.left + 16, rc.top + 50, 336, 25, L"  " + text);
    mem.SelectObject(old);
}

void CMyMsgDlg::OnDestroy()
{
    CDialog::OnDestroy();
    m_fontBold.DeleteObject();
    m_fontText.DeleteObject();
}
