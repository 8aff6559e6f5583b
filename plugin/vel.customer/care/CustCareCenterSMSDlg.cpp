/*
 * Composes a text message from a stored template, five blanks and a signature, checks recipients
 * and balance, and sends it through the web service or hands it to the main window's modem. A send
 * runs from SendMessageOf through ComposeMessage, CleanRecipients and BalanceRefusal to Deliver. A
 * refresh starts with a timer: OnTimer starts Run on a worker thread, which stores the balance
 * under a lock and posts MSG_BALANCE, and OnBalance then updates the controls. m_bBusy admits one
 * run at a time, and StopWorker has to end that run before the window and the events go away.
 */
#include "CustCareCenterSMSDlg.h"

#include "AESHelper.h"
#include "CustCareBookDlg.h"
#include "CustCareCenterSMSTmplateDlg.h"
#include "CustomerApp.h"
#include "Encode.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "MenuMgr.h"
#include "Process.h"
#include "Sync.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelServerUrlEx.h"

#include <algorithm>
#include <thread>

namespace {

// This text is both the first line of the list and the mark for "nothing chosen": the lookups
// compare titles with it, so a stored template with this very title could not be used.
const wchar_t* const kSmsPickTemplate = L"请选择短信模板";
const wchar_t* const kSmsWelcome =
    L"尊敬的用户您好！注册Brenmora云账号即送5条免费短信，输入您的手机号码并选择一个短信模板点发送试试吧。";
const wchar_t* const kSmsNoLogin = L"请先登录/注册Brenmora云账号，注册即送5条体验短信！";
const wchar_t* const kSmsSendFailed = L"因网络原因，短信发送失败，请检查网络后重试。";
const wchar_t* const kSmsNoTels = L"请输入接收短信的手机号码！";
// Characters charged as one message; PiecesOf rounds up to it.
const int kSmsPieceLength = 65;

struct SmsPackage {
    UINT cmd;
    const wchar_t* text;
    const wchar_t* code;
};
// OnBuy builds the menu from this table and OnPackage finds the code by cmd, so each cmd must be
// unique and lie within CMD_PACKAGE_FIRST to CMD_PACKAGE_LAST, or the choice is not routed.
const SmsPackage kSmsPackages[] = {
    {8001, L"10 元  （67条短信）", L"sms10"},     {8002, L"30 元  （200条短信）", L"sms30"},
    {8003, L"50 元  （333条短信）", L"sms50"},    {8004, L"100 元 （1000条短信）", L"sms100"},
    {8005, L"200 元 （2000条短信）", L"sms200"},  {8006, L"500 元 （6250条短信）", L"sms500"},
    {8007, L"1000 元（12500条短信）", L"sms1000"}, {8008, L"5000 元（83333条短信）", L"sms5000"},
};

// Gives an empty string for a missing member, null, array or object, so callers need no checks of
// their own. Numbers become text, which is why Run can compare a status with "2" whether the
// service sends a number or a string.
CString SmsJsonText(const Json::Value& v, const char* member)
{
    if (!v.isObject() || !v.isMember(member)) return CString();
    const Json::Value& m = v[member];
    if (m.isNull() || m.isArray() || m.isObject()) return CString();
    return CString(m.asString());
}

} // namespace

CCustCareCenterSMSDlg::CCustCareCenterSMSDlg() : CCustPluginDlg(IDD)
{
    // Both events are manual-reset and start unsignalled: once set they stay set, so a stop or an
    // acknowledgement is not lost if the other side looks later.
    m_hStop = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hAck = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    MapCommand(IDC_ACCOUNT, &CCustCareCenterSMSDlg::OnAccount);
    MapCommand(IDC_REFRESH, &CCustCareCenterSMSDlg::OnRefresh);
    MapCommand(IDC_BUY, &CCustCareCenterSMSDlg::OnBuy);
    MapCommand(IDC_BOOK, &CCustCareCenterSMSDlg::OnBook);
    MapCommand(IDC_TEST, &CCustCareCenterSMSDlg::SendTestMessage);
    MapCommand(IDC_DELETE, &CCustCareCenterSMSDlg::OnDeleteTemplate);
    MapCommand(IDC_SUBMIT, &CCustCareCenterSMSDlg::OnSubmitTemplate);
    MapCommand(IDC_PREVIEW, &CCustCareCenterSMSDlg::Preview);
    MapCommand(IDC_SEND_AD, &CCustCareCenterSMSDlg::OnSendAd);
    MapCommand(IDC_SEND_NOTICE, &CCustCareCenterSMSDlg::OnSendNotice);
    MapCommand(IDC_AGREEMENT, &CCustCareCenterSMSDlg::OnAgreement);
    MapCommand(IDC_HISTORY, &CCustCareCenterSMSDlg::OnHistory);
    MapControl(CBN_SELCHANGE, IDC_TEMPLATE, &CCustCareCenterSMSDlg::OnTemplateChanged);
    // The whole range goes to one handler, which tells the packages apart by the id it is given.
    MapCommandRange(CMD_PACKAGE_FIRST, CMD_PACKAGE_LAST, &CCustCareCenterSMSDlg::OnPackage);
    MapMessage(MSG_BOOK_PICKED, &CCustCareCenterSMSDlg::OnBookPicked);
    MapMessage(MSG_BALANCE, &CCustCareCenterSMSDlg::OnBalance);
}

CCustCareCenterSMSDlg::~CCustCareCenterSMSDlg()
{
    // The worker waits on m_hStop and sets m_hAck, so it has to be finished before the handles are
    // closed.
    StopWorker();
    ::CloseHandle(m_hStop);
    ::CloseHandle(m_hAck);
}

// Lays the page out in pixels. The template combo box is not among the items: OnInitDialog creates
// it in the gap between the label and the delete button.
DialogTemplate CCustCareCenterSMSDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 640);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const DWORD link = vis | BS_OWNERDRAW;
    const DWORD edit = vis | WS_TABSTOP | ES_AUTOHSCROLL;
    auto add = [&t](const wchar_t* cls, const wchar_t* text, UINT id, CRect rc, DWORD style, DWORD ex = 0) {
        t.items.push_back({cls, text, id, rc, style, ex});
    };
    add(L"STATIC", L"请登录您的云账号：", IDC_ACCOUNT_LABEL, CRect(20, 18, 150, 38), vis);
    add(L"BUTTON", L"[登录/注册]", IDC_ACCOUNT, CRect(150, 14, 300, 40), link);
    add(L"STATIC", L"短信条数：0条", IDC_BALANCE, CRect(320, 18, 470, 38), vis);
    add(L"BUTTON", L"[刷新条数]", IDC_REFRESH, CRect(470, 14, 550, 40), link);
    add(L"BUTTON", L"[短信充值 10元起]", IDC_BUY, CRect(560, 14, 700, 40), link);
    add(L"STATIC", L"接收号码：", 2091, CRect(20, 66, 100, 86), vis);
    add(L"EDIT", L"", IDC_TELS, CRect(100, 60, 700, 120), vis | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL,
        WS_EX_CLIENTEDGE);
    add(L"BUTTON", L"通讯录", IDC_BOOK, CRect(710, 60, 800, 88), vis | BS_OWNERDRAW);
    add(L"BUTTON", L"给自己发测试短信", IDC_TEST, CRect(710, 92, 860, 120), vis | BS_OWNERDRAW);
    add(L"STATIC", L"短信模板：", 2092, CRect(20, 138, 100, 158), vis);
    add(L"BUTTON", L"删除模板", IDC_DELETE, CRect(410, 132, 490, 158), link);
    add(L"BUTTON", L"提交自定义模板", IDC_SUBMIT, CRect(500, 132, 630, 158), link);
    // The two route buttons lack WS_VISIBLE and so start hidden.
    add(L"BUTTON", L"普通通道", IDC_NORMAL_ROUTE, CRect(640, 132, 710, 158), WS_CHILD | BS_OWNERDRAW);
    add(L"BUTTON", L"快速通道", IDC_FAST_ROUTE, CRect(720, 132, 790, 158), WS_CHILD | BS_OWNERDRAW);
    add(L"STATIC", L"短信内容：", 2093, CRect(20, 174, 100, 194), vis);
    add(L"EDIT", L"", IDC_CONTENT, CRect(100, 168, 700, 300), vis | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL,
        WS_EX_CLIENTEDGE);
    add(L"STATIC", L"通知短信：单发，速度快，1分钟左右到达。", 2094, CRect(710, 176, 990, 196), vis);
    add(L"STATIC", L"营销短信：群发，速度稍慢，30分钟到达。", 2095, CRect(710, 206, 990, 226), vis);
    // Five rows 32 pixels apart: the first edit starts at y = 312 and the fifth at 440, ending at
    // 466, just above the signature at 472. The ids run on from IDC_BLANK1, which OnInitDialog
    // relies on when it attaches them by index.
    for (int i = 0; i < 5; ++i) {
        CString label;
        label.Format(L"【空白%d】：", i + 1);
        const int y = 312 + i * 32;
        t.items.push_back({L"STATIC", label, static_cast<UINT>(2100 + i), CRect(20, y + 4, 100, y + 24), vis});
        add(L"EDIT", L"", static_cast<UINT>(IDC_BLANK1 + i), CRect(100, y, 400, y + 26), edit, WS_EX_CLIENTEDGE);
    }
    add(L"BUTTON", L"发送签名", IDC_SIGN_CHECK, CRect(20, 476, 100, 498), vis | BS_AUTOCHECKBOX);
    add(L"EDIT", L"", IDC_SIGN, CRect(100, 472, 400, 498), edit, WS_EX_CLIENTEDGE);
    add(L"STATIC", L"", IDC_COUNT, CRect(100, 506, 400, 526), vis);
    add(L"BUTTON", L"预览", IDC_PREVIEW, CRect(100, 536, 180, 568), vis | BS_OWNERDRAW);
    add(L"BUTTON", L"发广告", IDC_SEND_AD, CRect(190, 536, 290, 568), vis | BS_OWNERDRAW);
    add(L"BUTTON", L"发通知", IDC_SEND_NOTICE, CRect(300, 536, 400, 568), vis | BS_OWNERDRAW);
    add(L"BUTTON", L"用户协议", IDC_AGREEMENT, CRect(420, 540, 490, 564), link);
    add(L"BUTTON", L"发送记录", IDC_HISTORY, CRect(500, 540, 580, 564), link);
    return t;
}

// The order matters: controls are attached before anything writes to them, the combo box exists
// before FillTemplateList, and the account is read before ShowAccountLine and before the timer can
// start a run that depends on m_bLogin.
BOOL CCustCareCenterSMSDlg::OnInitDialog()
{
    CCustPluginDlg::OnInitDialog();
    m_accountLabel.SubclassDlgItem(IDC_ACCOUNT_LABEL, this);
    m_balance.SubclassDlgItem(IDC_BALANCE, this);
    m_count.SubclassDlgItem(IDC_COUNT, this);
    m_tipNotice.SubclassDlgItem(2094, this);
    m_tipAd.SubclassDlgItem(2095, this);
    m_tipNotice.SetTextColor(RGB(120, 120, 120));
    m_tipAd.SetTextColor(RGB(120, 120, 120));
    struct {
        CVelBtn* btn;
        UINT id;
        bool link;
    } buttons[] = {{&m_account, IDC_ACCOUNT, true},   {&m_refresh, IDC_REFRESH, true},   {&m_buy, IDC_BUY, true},
                   {&m_book, IDC_BOOK, false},        {&m_test, IDC_TEST, false},        {&m_delete, IDC_DELETE, true},
                   {&m_submit, IDC_SUBMIT, true},     {&m_preview, IDC_PREVIEW, false},  {&m_sendAd, IDC_SEND_AD, false},
                   {&m_sendNotice, IDC_SEND_NOTICE, false}, {&m_agreement, IDC_AGREEMENT, true}, {&m_history, IDC_HISTORY, true}};
    // Link buttons get static mode and three text colours; the others keep the normal button look.
    for (auto& b : buttons) {
        b.btn->SubclassDlgItem(b.id, this);
        if (b.link) {
            b.btn->SetStaticMode();
            b.btn->SetTextColor(RGB(0, 102, 204), RGB(255, 102, 0), RGB(255, 102, 0));
        }
    }
    m_account.SetAlignLeft();
    m_sendAd.SetRedBtn(1);
    m_sendNotice.SetRedBtn(1);
    m_sendAd.SetButtonTip(L"群发营销广告类短信，接收手机号码至少10个以上。");
    m_sendNotice.SetButtonTip(L"给个别客户发通知类短信，接收速度快，内容不能含广告语。");
    m_tels.SubclassDlgItem(IDC_TELS, this);
    m_content.SubclassDlgItem(IDC_CONTENT, this);
    for (int i = 0; i < 5; ++i) m_blanks[i].SubclassDlgItem(IDC_BLANK1 + i, this);
    m_sign.SubclassDlgItem(IDC_SIGN, this);
    m_signCheck.SubclassDlgItem(IDC_SIGN_CHECK, this);
    // For a drop-down list the height given here includes the opened list, hence 268 pixels for a
    // control that shows a single line.
    m_templates.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(100, 132, 400, 400), this,
                       IDC_TEMPLATE);
    // A control created by hand does not receive the dialog's font by itself.
    m_templates.SetFont(GetFont());

    // 1. The modem is chosen once, at start.
    m_bGsm = CUtil::GetMemoryValue(L"GSM") == L"1" ? 1 : 0;
    // 2. The templates.
    FillTemplateList();
    // 3. Signature and the last blanks.
    m_signCheck.SetCheck(1);
    m_sign.SetWindowTextW(m_bll.GetSMSSign());
    CString blanks[5];
    m_bll.GetSMSBlanks(blanks[0], blanks[1], blanks[2], blanks[3], blanks[4]);
    // The stored text goes in before the limit of 30 is set; an edit control applies that limit to
    // typing, not to text it already holds.
    for (int i = 0; i < 5; ++i) {
        m_blanks[i].SetWindowTextW(blanks[i]);
        m_blanks[i].SetLimitText(30);
    }
    m_sign.SetLimitText(30);
    // 4. The greeting in the read-only content box.
    m_content.SetWindowTextW(kSmsWelcome);
    // 5. The account line.
    m_bLogin = m_bll.GetCurCloudUser(m_strUser, m_strPassword);
    ShowAccountLine();
    // 6. The first refresh.
    SetTimer(TIMER_REFRESH, 1000, nullptr);
    return TRUE;
}

CRect CCustCareCenterSMSDlg::AccountPanel(const CRect& client)
{
    return CRect(client.left + 10, client.top + 6, client.right - 10, client.top + 48);
}

// The bottom never rises above the top: in a client area 30 pixels high, bottom - 10 would be 20,
// so 52 is used and the panel has no height instead of a negative one.
CRect CCustCareCenterSMSDlg::ComposePanel(const CRect& client)
{
    return CRect(client.left + 10, client.top + 52, client.right - 10, std::max(client.top + 52, client.bottom - 10));
}

void CCustCareCenterSMSDlg::OnPaint()
{
    CPaintDC paint(this);
    CDC& dc = paint;
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    // Nine-grid panels with 5-pixel borders: the corners stay, the middle stretches.
    const CRect border(5, 5, 5, 5);
    // A missing image just leaves the white background.
    if (CVelImage* account = CVelImageMgr::GetInstance()->GetImage(kAccountPanelImage))
        account->Draw9grid(dc.GetSafeHdc(), AccountPanel(rc), border);
    if (CVelImage* compose = CVelImageMgr::GetInstance()->GetImage(kComposePanelImage))
        compose->Draw9grid(dc.GetSafeHdc(), ComposePanel(rc), border);
}

// Command 101 carries a pointer to a wide string in p2 and replaces the recipients with it. A null
// pointer, an empty string or a page without its edit window changes nothing, and the result is 0
// in every case.
int CCustCareCenterSMSDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR, INT_PTR)
{
    if (nCmd != 101 || !p2 || !m_tels.IsWindow()) return 0;
    const CString tels(reinterpret_cast<const wchar_t*>(p2));
    if (!tels.IsEmpty()) m_tels.SetWindowTextW(tels);
    return 0;
}

// Goes by the account name, not by m_bLogin. Without a name the balance, refresh and purchase
// controls are hidden, as they have no account to act on.
void CCustCareCenterSMSDlg::ShowAccountLine()
{
    const bool in = !m_strUser.IsEmpty();
    m_accountLabel.SetWindowTextW(in ? L"您的云账号：" : L"请登录您的云账号：");
    m_account.SetWindowTextW(in ? m_strUser.GetString() : L"[登录/注册]");
    for (CWnd* w : {static_cast<CWnd*>(&m_balance), static_cast<CWnd*>(&m_refresh), static_cast<CWnd*>(&m_buy)})
        w->ShowWindow(in ? SW_SHOW : SW_HIDE);
    Invalidate();
}

// SendMessage returns only when the main window has handled the request, and the page may be gone
// by then, hence the check before any member or control is touched.
void CCustCareCenterSMSDlg::OnAccount()
{
    ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5030, 102, m_bLogin ? 1 : 0);
    if (!IsWindow()) return;
    // Emptied first, so that no part of the former account remains if the call finds nobody logged
    // in.
    m_strUser.Empty();
    m_strPassword.Empty();
    m_bLogin = m_bll.GetCurCloudUser(m_strUser, m_strPassword);
    ShowAccountLine();
}

// Reloads the templates and puts the prompt at index 0, so list positions are one ahead of the
// JSON rows. Other methods therefore find a row by its title, not by position. The selection
// always falls back to the prompt.
void CCustCareCenterSMSDlg::FillTemplateList()
{
    m_templatesJson = m_bll.GetSMSTemplates();
    m_templates.ResetContent();
    m_templates.AddString(kSmsPickTemplate);
    if (m_templatesJson.isArray())
        for (const Json::Value& row : m_templatesJson) m_templates.AddString(SmsJsonText(row, "Title"));
    m_templates.SetCurSel(0);
}

// Empty when nothing is selected; the prompt itself comes back as a title, so callers have to test
// for both.
CString CCustCareCenterSMSDlg::SelectedTitle() const
{
    const int sel = m_templates.GetCurSel();
    if (sel < 0) return CString();
    CString title;
    m_templates.GetLBText(sel, title);
    return title;
}

// Shows the template with its markers still in place; Preview shows the filled text. The prompt
// clears the box, and of several rows with the same title the first is taken.
void CCustCareCenterSMSDlg::OnTemplateChanged()
{
    const CString title = SelectedTitle();
    CString content;
    if (m_templatesJson.isArray() && title != kSmsPickTemplate)
        for (const Json::Value& row : m_templatesJson)
            if (SmsJsonText(row, "Title") == title) {
                content = CCustomerBLL::DecodeSMSContent(SmsJsonText(row, "Content"));
                break;
            }
    m_content.SetWindowTextW(content);
}

// Builds the final text from the stored template instead of the content box, so what the box shows
// at the moment does not matter. An empty result means there is no usable template, and
// SendMessageOf refuses on it.
CString CCustCareCenterSMSDlg::ComposeMessage(const CString& strTitle)
{
    if (strTitle.IsEmpty() || strTitle == kSmsPickTemplate) return CString();
    CString content;
    if (m_templatesJson.isArray())
        for (const Json::Value& row : m_templatesJson)
            if (SmsJsonText(row, "Title") == strTitle) {
                content = CCustomerBLL::DecodeSMSContent(SmsJsonText(row, "Content"));
                break;
            }
    // Marker 【空白1】 takes the first box, 【空白5】 the fifth. An empty box removes its marker, and text
    // in a box whose marker the template lacks is not used.
    for (int i = 0; i < 5; ++i) {
        CString marker;
        marker.Format(L"【空白%d】", i + 1);
        content.Replace(marker, m_blanks[i].GetWindowStr());
    }
    CString sign = m_sign.GetWindowStr();
    sign.Trim();
    // A signature "Shop" becomes 【Shop】, while one that already starts with 【 or [ stays as typed.
    if (!sign.IsEmpty() && sign[0] != L'【' && sign[0] != L'[') sign = L"【" + sign + L"】";
    // Tested before the signature is added, so that a signature alone never counts as a message.
    if (content.IsEmpty()) return CString();
    return m_signCheck.GetCheck() ? content + sign : content;
}

// Rounds up: 65 characters are 1 piece, 66 are 2, 130 are still 2, and zero or less gives 0.
int CCustCareCenterSMSDlg::PiecesOf(int nLength) { return nLength <= 0 ? 0 : (nLength + kSmsPieceLength - 1) / kSmsPieceLength; }

// Works on its own copy of the text: GetSafeTel tidies it in place, then the parts between commas
// are counted. The returned text and nCount belong together, since the cost is worked out from the
// count and the text is what gets sent.
CString CCustCareCenterSMSDlg::CleanRecipients(CString strText, int& nCount)
{
    CUtil::GetSafeTel(strText);
    CStringArray parts;
    nCount = CUtil::splitString(strText, ',', parts);
    return strText;
}

CString CCustCareCenterSMSDlg::TestGreeting() { return L"您好这是Brenmora发出的问候，有任何问题请联系客服400-800-2366"; }

void CCustCareCenterSMSDlg::Preview()
{
    const CString text = ComposeMessage(SelectedTitle());
    m_content.SetWindowTextW(text);
    CString count;
    count.Format(L"（字数%d，约%d条）", text.GetLength(), PiecesOf(text.GetLength()));
    m_count.SetWindowTextW(count);
}

void CCustCareCenterSMSDlg::Tip(const CString& text, int nMs) { ShowToolTips(text, this, 96, 0, 0, nMs, 380, 32); }

// Puts the cursor into the field that has to be corrected.
void CCustCareCenterSMSDlg::TipAt(const CString& text, CWnd& box)
{
    Tip(text);
    box.SetFocus();
}

// Returns a copy made under the lock, because Run replaces the string on the worker thread.
CString CCustCareCenterSMSDlg::BalanceText()
{
    std::lock_guard<std::mutex> lock(m_balanceLock);
    return m_strBalance;
}

// An empty result means the send may go on. With a balance of 50, 30 numbers at 2 pieces need 60
// and are refused. The modem has no balance to check, and before the first refresh an empty text
// would count as 0.
CString CCustCareCenterSMSDlg::BalanceRefusal(int nNeeded)
{
    if (m_bGsm) return CString();
    const int balance = static_cast<int>(std::wcstol(BalanceText(), nullptr, 10));
    if (balance <= 0) return L"短信余额不足，请及时充值！";
    if (balance < nNeeded) return L"接收短信的号码太多，余额不足请减少号码或先充值！";
    return CString();
}

void CCustCareCenterSMSDlg::Deliver(const CString& strTels, const CString& strText, int nType, const CString& strSentTip)
{
    // The numbers and the text must be in the mappings before the message is posted, because the
    // receiver takes them from there. Posting does not wait, so this path has no result to show.
    if (m_bGsm) {
        // The main window's modem front end sends one message per number.
        CUtil::CreateMemoryMapping(L"GSMTEL", strTels);
        CUtil::CreateMemoryMapping(L"GSMSMS", strText);
        ::PostMessage(CUtil::GetVelMainDlgHwnd(), MSG_GSM_SEND, 0, 0);
        return;
    }
    CWaitCursorScope wait;
    const CString reply = CHttpHelper::SendSMS(m_strUser, strTels, strText, nType);
    // Only the reply "0" counts as sent; everything else, an empty reply included, shows the
    // failure tip and starts no refresh.
    if (reply != L"0") {
        Tip(kSmsSendFailed);
        return;
    }
    Tip(strSentTip, 3000);
    // Fetches the reduced balance. With the pause at the start of Run, the query goes out about
    // two seconds after the send.
    SetTimer(TIMER_REFRESH, 1000, nullptr);
}

// Each check ends the send with a tip, and nothing leaves before the user has confirmed the cost.
// The kind decides the extra condition: a notice needs a marked template, an advertisement enough
// numbers.
void CCustCareCenterSMSDlg::SendMessageOf(SendKind kind)
{
    // 1. An account, unless the modem sends.
    if (m_strUser.IsEmpty() && !m_bGsm) return Tip(kSmsNoLogin);
    // 2. The signature as typed, when it is to be sent.
    CString blanks[5];
    for (int i = 0; i < 5; ++i) blanks[i] = m_blanks[i].GetWindowStr();
    const CString sign = m_sign.GetWindowStr();
    if (m_signCheck.GetCheck() && sign.IsEmpty()) return TipAt(L"请填短信签名，可以填您的公司名电话等！", m_sign);
    // 3. Kept for the next time.
    m_bll.SaveSMSSign(sign);
    // Saved ahead of the remaining checks, so what was typed is kept even if the send is then
    // refused or cancelled.
    m_bll.SaveSMSBlanks(blanks[0], blanks[1], blanks[2], blanks[3], blanks[4]);
    // 4. A notice needs a notice template.
    const CString title = SelectedTitle();
    // The kind is recognised by the 【通知】 mark inside the title, wherever it stands there.
    if (kind == SEND_NOTICE && title.Find(L"【通知】") < 0) return Tip(L"发通知请选择【通知】短信模板！");
    // 5. The message.
    const CString text = ComposeMessage(title);
    if (text.IsEmpty()) return Tip(L"请选择短信模板，您可以提交自已的模板，审核后即可使用！");
    // 6, 7. The recipients.
    int count = 0;
    const CString tels = CleanRecipients(m_tels.GetWindowStr(), count);
    if (count == 0) return TipAt(kSmsNoTels, m_tels);
    // Nine numbers are refused, ten pass.
    if (kind == SEND_AD && count < 10) return TipAt(L"群发广告短信手机号码至少要10个以上运营商才会处理！", m_tels);
    // 8, 9. The pieces against the balance.
    const int needed = count * PiecesOf(text.GetLength());
    // A text of 70 characters makes 2 pieces, so 12 numbers need 24 messages.
    const CString refusal = BalanceRefusal(needed);
    if (!refusal.IsEmpty()) return Tip(refusal);
    // 10. The user agrees to the cost.
    CString question;
    question.Format(L"短信长度为%d个字符，号码%d个，\r\n约消耗%d条短信，是否继续发送？", text.GetLength(), count, needed);
    // Only the result 1 goes on; any other answer drops the send without a tip.
    if (ShowMessageBox(question, 32, 4, this) != 1) return;
    // 11. Away.
    Deliver(tels, text, kind, kind == SEND_AD ? L"短信已发送！预计３０分钟后送达。" : L"短信已发送！");
}

// Sends the fixed greeting to the numbers in the recipients box, without template, blanks or a
// question about the cost. The signature is required and saved but not added to the text here.
void CCustCareCenterSMSDlg::SendTestMessage()
{
    if (m_strUser.IsEmpty() && !m_bGsm) return Tip(kSmsNoLogin);
    const CString sign = m_sign.GetWindowStr();
    if (m_signCheck.GetCheck() && sign.IsEmpty()) return TipAt(L"请填写您的短信签名，可以填您的公司名电话等！", m_sign);
    m_bll.SaveSMSSign(sign);
    const CString text = TestGreeting();
    int count = 0;
    const CString tels = CleanRecipients(m_tels.GetWindowStr(), count);
    if (count == 0) return TipAt(kSmsNoTels, m_tels);
    // Room for a signature the service may add.
    const int needed = count * PiecesOf(text.GetLength() + 5);
    // The greeting has 40 characters, 45 with the allowance, so each number costs one message and
    // three numbers need a balance of 3.
    const CString refusal = BalanceRefusal(needed);
    if (!refusal.IsEmpty()) return Tip(refusal);
    Deliver(tels, text, SEND_NOTICE, L"短信已发送！");
}

// A click during a run is ignored. Repeated clicks before the timer fires only restart it, as they
// use the same timer id.
void CCustCareCenterSMSDlg::OnRefresh()
{
    if (!m_bBusy.load()) SetTimer(TIMER_REFRESH, 100, nullptr);
}

// Makes the repeating Windows timer a single shot by killing it first, then starts a run if none
// is active.
void CCustCareCenterSMSDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_REFRESH) return CCustPluginDlg::OnTimer(nIDEvent);
    KillTimer(TIMER_REFRESH);
    int idle = 0;
    // Test and set in one step: if a run is active, this refresh is dropped, not queued.
    if (!m_bBusy.compare_exchange_strong(idle, 1)) return;
    ::ResetEvent(m_hAck);
    // Without a thread nobody would call EndRun, and a flag left at 1 would block every later
    // refresh.
    if (!StartThread(0)) m_bBusy = 0;
}

// Runs on the worker thread, so it leaves the controls alone and reports by a posted message. It
// first updates templates awaiting approval, then the balance. Every way out passes through
// EndRun, which frees the flag.
void CCustCareCenterSMSDlg::Run(int)
{
    // The busy flag was set by the starter, so that two timers never start two runs.
    try {
        // Without a login nothing is asked and nothing posted, so the balance line keeps its text.
        if (!m_bLogin) {
            EndRun();
            return;
        }
        // This wait is both the pause before the queries and the point where a stop is noticed.
        // Later steps do not look at the event, so StopWorker has to wait out a request that is
        // already under way.
        if (::WaitForSingleObject(m_hStop, 1000) == WAIT_OBJECT_0) {
            ::SetEvent(m_hAck);
            EndRun();
            return;
        }
        const HWND self = m_hWnd;
        const CString user = m_strUser;
        // The worker has its own objects, which leaves m_bll to the window's thread.
        CCustomerBLL bll;
        CHttpHelper http;
        bool changed = false;
        const CString orders = bll.GetPendingTemplateOrderNos();
        if (!orders.IsEmpty()) {
            const CString reply = http.GetSMSTemplate(user, orders);
            if (!reply.IsEmpty()) {
                const Json::Value root = CJsonHelper::ParseJsonData(reply);
                if (root.isObject() && root.isMember("contents") && root["contents"].isArray()) {
                    for (const Json::Value& e : root["contents"]) {
                        const CString status = SmsJsonText(e, "status");
                        // Status 2 stores the text from auditInfo with flag 1, status -1 the
                        // submitted content with flag -1. An entry with another status is not
                        // saved.
                        if (status == L"2")
                            bll.SaveSMSTemplate(1, SmsJsonText(e, "auditTitle"), SmsJsonText(e, "auditInfo"), SmsJsonText(e, "orderNumb"));
                        else if (status == L"-1")
                            bll.SaveSMSTemplate(-1, SmsJsonText(e, "auditTitle"), SmsJsonText(e, "content"), SmsJsonText(e, "orderNumb"));
                    }
                    // Set once the service returned a list, even if no entry in it was saved; it
                    // makes OnBalance reload the templates.
                    changed = true;
                }
            }
        }
        CString balance = http.GetSMSBalance(user);
        // An error page is no balance: sends wait for a refresh that brings a number.
        balance.Trim();
        // Only digits pass: "120" is kept, while "-5", "12a" or an empty reply becomes "0", which
        // BalanceRefusal then turns down.
        if (balance.IsEmpty() || balance.SpanIncluding(L"0123456789") != balance) balance = L"0";
        {
            // The lock covers only the assignment, so the window never waits for a request to read
            // the balance.
            std::lock_guard<std::mutex> lock(m_balanceLock);
            m_strBalance = balance;
        }
        // The list is filled again on the window's own thread.
        ::PostMessage(self, MSG_BALANCE, changed ? 1 : 0, 0);
        EndRun();
    } catch (...) {
        // An exception must not leave the flag at 1: refreshes would stay blocked and StopWorker
        // would go on waiting.
        EndRun();
    }
}

// The run is counted before the flag is cleared, so whoever finds the page idle finds the finished
// run in m_nRuns.
void CCustCareCenterSMSDlg::EndRun()
{
    ++m_nRuns;
    m_bBusy = 0;
}

// Runs on the window's thread. With wParam 1 it reloads the templates and restores the selection
// by title, since positions may have shifted.
LRESULT CCustCareCenterSMSDlg::OnBalance(WPARAM wParam, LPARAM)
{
    if (wParam == 1) {
        const CString title = SelectedTitle();
        FillTemplateList();
        const int at = m_templates.FindStringExact(-1, title);
        // Index 0 is the prompt and a negative result means the title is gone; in both cases the
        // prompt, selected by the reload, stays.
        if (at > 0) m_templates.SetCurSel(at);
    }
    m_balance.SetWindowTextW(L"短信条数：" + BalanceText() + L"条");
    return 0;
}

// Returns only when no run is left. It may be called again, as OnDestroy and the destructor both
// do: with the flag at 0 the loop is skipped. m_hStop is not reset, so a run started later would
// stop at its first wait.
void CCustCareCenterSMSDlg::StopWorker()
{
    if (m_bBusy.load()) {
        ::SetEvent(m_hStop);
        // Until the worker acknowledged the stop or ended by itself.
        while (m_bBusy.load() && ::WaitForSingleObject(m_hAck, 100) != WAIT_OBJECT_0) {
        }
    }
    // The run's last steps after the flag was cleared.
    WaitForThreads();
}

// The timer goes first so that it cannot start another run, then the worker is ended while the
// window it posts to still exists.
void CCustCareCenterSMSDlg::OnDestroy()
{
    KillTimer(TIMER_REFRESH);
    StopWorker();
    // The contact window was created without a parent, so Windows does not destroy it along with
    // this page; its window and its object are both removed here.
    if (m_pBook) {
        if (m_pBook->IsWindow()) {
            m_pBook->ShowWindow(SW_HIDE);
            m_pBook->DestroyWindow();
        }
        delete m_pBook;
        m_pBook = nullptr;
    }
    CVelCustomerApp::Get().RemovePluginItem(m_strFuncCode);
    CCustPluginDlg::OnDestroy();
}

// The object is made once and kept; only its window is created anew if it has been closed in the
// meantime.
void CCustCareCenterSMSDlg::OnBook()
{
    if (!m_pBook) m_pBook = new CCustCareBookDlg(this);
    if (!m_pBook->IsWindow()) m_pBook->Create(CCustCareBookDlg::IDD, nullptr); // a window of its own, owned by this page
    m_pBook->CenterWindow();
    m_pBook->ShowWindow(SW_SHOW);
}

// The message carries no numbers; they are read from the contacts marked in the database and added
// after a comma to what is already in the box.
LRESULT CCustCareCenterSMSDlg::OnBookPicked(WPARAM, LPARAM)
{
    const CString picked = m_bll.GetCheckedContactPhones();
    if (picked.IsEmpty()) return 0;
    const CString now = m_tels.GetWindowStr();
    m_tels.SetWindowTextW(now.IsEmpty() ? picked : now + L"," + picked);
    return 0;
}

// Templates are deleted by title, the same key the list and the lookups use.
void CCustCareCenterSMSDlg::OnDeleteTemplate()
{
    const CString title = SelectedTitle();
    if (title.IsEmpty() || title == kSmsPickTemplate) return Tip(L"请选择要删除的短信模板！");
    CString question;
    question.Format(L"您确定要删除名为\"%s\"的短信模板吗？", title.GetString());
    if (ShowMessageBox(question, 32, 4, this) != 1) return;
    m_bll.DeleteSMSTemplate(title);
    FillTemplateList();
    // Selecting an entry by code sends no CBN_SELCHANGE, so the content box, which still shows the
    // deleted template, has to be updated by hand.
    OnTemplateChanged();
}

// After the login window the method returns, so the user has to click again to open the submission
// form.
void CCustCareCenterSMSDlg::OnSubmitTemplate()
{
    if (m_strUser.IsEmpty()) {
        Tip(L"请先登录！");
        OnAccount();
        return;
    }
    CCustCareCenterSMSTmplateDlg dlg(m_strUser, this);
    dlg.DoModal();
}

void CCustCareCenterSMSDlg::OnAgreement()
{
    ::ShellExecute(nullptr, L"open", CUtil::GetCurrentPath() + L"\\短信使用协议.txt", nullptr, nullptr, SW_SHOWMAXIMIZED);
}

// Joins the account name and the parameter key, encodes the UTF-8 bytes as Base64 and encrypts
// that text; the outcome becomes one value of the address, with the account name itself as
// another.
CString CCustCareCenterSMSDlg::HistoryUrl() const
{
    // Key and vector are the protocol's, as every parameter of the service uses them.
    const CString key = CAESHelper::GetParamKey();
    const std::string plain = (m_strUser + key).ToUtf8();
    const CString inner = CEncode::EncodeBase64(reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    CAESHelper aes;
    const CString cipher = aes.AESEncryption(inner, key, CAESHelper::GetParamIV(), 1);
    using U = CVelServerUrlEx;
    CString url = U::m_VELSERVER_SMS_HISTORY_URL;
    // Each value replaces the first %s still left, so the order of this list must match the order
    // of the placeholders in the address pattern. Surplus values are dropped when no placeholder
    // remains.
    for (const CString& v : {U::m_VELSERVER_URL_ROOT_POST, U::m_VELSERVER_URL_POINT, U::m_VELSERVER_SMS_HISTORY, cipher,
                             CEncode::EncodeURL(m_strUser)}) {
        const int at = url.Find(L"%s");
        if (at < 0) break;
        url = url.Left(at) + v + url.Mid(at + 2);
    }
    return url;
}

void CCustCareCenterSMSDlg::OnHistory()
{
    if (m_strUser.IsEmpty()) return Tip(L"请先登录！");
    CHttpHelper::OpenUrl(HistoryUrl());
}

// Opens the package menu under the button. GetWindowRect gives screen coordinates, which is what
// TrackPopupMenu expects.
void CCustCareCenterSMSDlg::OnBuy()
{
    CRect rc;
    m_buy.GetWindowRect(&rc);
    CMenu menu;
    menu.CreatePopupMenu();
    for (const SmsPackage& p : kSmsPackages) menu.AppendMenu(MF_STRING, p.cmd, p.text);
    // The skin is switched on for this menu only while it is open: TrackPopupMenu returns when the
    // menu closes, and the skin is then switched off before the menu is destroyed.
    CMenuMgr::GetInstance()->EnableSkinMenu(1, menu.m_hMenu, m_hWnd);
    menu.TrackPopupMenu(TPM_LEFTBUTTON, rc.left, rc.bottom, this);
    CMenuMgr::GetInstance()->EnableSkinMenu(0, menu.m_hMenu, m_hWnd);
    menu.DestroyMenu();
}

// An id that is in the mapped range but not in the table does nothing.
void CCustCareCenterSMSDlg::OnPackage(UINT nID)
{
    for (const SmsPackage& p : kSmsPackages)
        if (p.cmd == nID) CHttpHelper::OpenAppBuyUrl(m_strUser, m_strPassword, p.code, L"1");
}

// Escape is swallowed so that it does not reach the dialog. Enter starts an advertisement send
// from any field but the content box, the multi-line recipients box included, so no line break can
// be typed there with it.
BOOL CCustCareCenterSMSDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        if (pMsg->hwnd == m_content.GetSafeHwnd()) return CCustPluginDlg::PreTranslateMessage(pMsg);
        SendMessageOf(SEND_AD);
        return TRUE;
    }
    return CCustPluginDlg::PreTranslateMessage(pMsg);
}
