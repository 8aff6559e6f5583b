/*
 * Takes a template typed by the user through one submission to the server. The two boxes are
 * trimmed and checked first, then a GET fetches an application number, a POST carries the form as
 * GBK bytes, and the local row is written once the reply equals the OK text. A failed check or
 * request returns before the boxes are emptied, so the typed text is still there for another try.
 * Success leaves the dialog open with both boxes blank.
 */
#include "CustCareCenterSMSTmplateDlg.h"

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "Encode.h"
#include "HttpHelper.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelServerUrlEx.h"
#include "VelSubClassWnd.h"

#include "CodePage.h"

namespace {
// Shared by the failed POST and the catch block, so both end in the same words.
const wchar_t* const kSmsSubmitFailed = L"服务器异常，模板提交失败，请稍候重试！";
}

CCustCareCenterSMSTmplateDlg::CCustCareCenterSMSTmplateDlg(const CString& strUserName, CWnd* pParent)
    : CDialog(IDD, pParent), m_strUserName(strUserName)
{
    MapCommand(IDC_SUBMIT, &CCustCareCenterSMSTmplateDlg::OnSubmit);
    // The button's id is 2080, not IDCANCEL, so the dialog's built-in cancel handling would not
    // pick it up.
    MapCommand(IDC_CANCEL, &CCustCareCenterSMSTmplateDlg::OnCancelButton);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CCustCareCenterSMSTmplateDlg::OnFrameClose);
}

CCustCareCenterSMSTmplateDlg::~CCustCareCenterSMSTmplateDlg() = default;

// Positions are pixels; the first row starts at 50 to leave the top strip to the heading.
DialogTemplate CCustCareCenterSMSTmplateDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"自定义短信模板";
    t.rect = CRect(0, 0, 520, 380);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"模板标题：", 2082, CRect(20, 54, 90, 74), vis});
    t.items.push_back({L"EDIT", L"", IDC_TITLE, CRect(92, 50, 500, 76), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"STATIC", L"模板内容：", 2083, CRect(20, 92, 90, 112), vis});
    // ES_WANTRETURN lets Enter break the line here, which works together with the exception in
    // PreTranslateMessage.
    t.items.push_back({L"EDIT", L"", IDC_CONTENT, CRect(92, 88, 500, 256),
                       vis | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"STATIC", L"模板提交后由客服审核，急用请致电客服 400-800-2366 加急审核。", IDC_NOTE,
                       CRect(92, 262, 500, 300), vis});
    t.items.push_back({L"BUTTON", L"提交", IDC_SUBMIT, CRect(310, 324, 400, 356), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"取消", IDC_CANCEL, CRect(410, 324, 500, 356), vis | WS_TABSTOP | BS_OWNERDRAW});
    return t;
}

BOOL CCustCareCenterSMSTmplateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The frame paints the heading, the caption, beside its small logo.
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, true, CString());
    m_note.SubclassDlgItem(IDC_NOTE, this);
    m_note.SetTextColor(RGB(120, 120, 120));
    m_note.EnableMulLine(1);
    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_content.SubclassDlgItem(IDC_CONTENT, this);
    // The limits are set after subclassing because they need a live window. They bound what the
    // user types, not text set by code.
    m_title.SetLimitText(50);
    m_content.SetLimitText(280);
    m_submit.SubclassDlgItem(IDC_SUBMIT, this);
    m_submit.SetRedBtn(1);
    m_cancel.SubclassDlgItem(IDC_CANCEL, this);
    CenterWindow();
    m_title.SetFocus();
    // FALSE keeps the focus just set; TRUE would let the dialog manager choose the control.
    return FALSE;
}

void CCustCareCenterSMSTmplateDlg::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

void CCustCareCenterSMSTmplateDlg::OnSubmit()
{
    CCustomerBLL bll;
    CString title = m_title.GetWindowStr();
    CString content = m_content.GetWindowStr();
    title.Trim();
    content.Trim();
    if (title.IsEmpty()) return Tip(L"短信模板标题必填！");
    // Checked before any request, so a title already taken uses up no application number. The
    // title is trimmed by now, so " A " is looked up as "A".
    if (bll.SMSTemplateExists(title)) return Tip(L"此短信模板已存在，请另取一个标题！");
    if (content.IsEmpty()) return Tip(L"短信模板内容必填！");
    using U = CVelServerUrlEx;
    try {
        CWaitCursorScope wait;
        CString url;
        url.Format(L"%s:%s%s", U::m_VELSERVER_URL_ROOT_GET.GetString(), U::m_VELSERVER_URL_POINT.GetString(),
                   U::m_VELSERVER_NEWORDERCODE_METHOD.GetString());
        CString number = CHttpHelper::SendRequestByGet(url, 0);
        number.Trim();
        // The server can report trouble as text in the reply body, so a reply containing "Error"
        // is refused just like an empty one.
        if (number.IsEmpty() || number.Find(L"Error") >= 0)
            return Tip(L"服务器错误，无法生成本次申请单号，请稍候重试！");
        CString form;
        // The arguments fill the format's placeholders by position, so their number and order must
        // match it, empty ones included. User text is URL-encoded, or an "&" in it would split the
        // form.
        form.Format(U::m_VELSERVER_UPLOAD_TEMPLATE_PARAM.GetString(), number.GetString(),
                    CEncode::EncodeURL(m_strUserName).GetString(), L"", L"", L"", L"3", L"", L"", L"",
                    CEncode::EncodeURL(content).GetString(), CEncode::EncodeURL(title).GetString(), L"");
        const std::string body = vel::ToGbk(form);
        CString reply;
        const int port = static_cast<int>(std::wcstol(U::m_VELSERVER_URL_POINT.GetString(), nullptr, 10));
        // The length passed is the count of GBK bytes, not of characters in the form.
        if (!CHttpHelper::SendRequestByPost(U::m_VELSERVER_URL_ROOT_POST, U::m_VELSERVER_UPLOAD_TEMPLATE, body.data(),
                                            static_cast<DWORD>(body.size()), reply, 0, port))
            return Tip(kSmsSubmitFailed);
        reply.Trim();
        if (reply != U::m_VELSERVER_RESULT_OK) return;
        bll.SaveSMSTemplate(0, title, content, number);
        Tip(L"您的模板已成功提交，审核通过后会自动出现在选择模板列表中！");
        // With the title emptied, a second click stops at the first check instead of submitting
        // the same template again.
        m_title.SetWindowTextW(L"");
        m_content.SetWindowTextW(L"");
    } catch (...) {
        Tip(kSmsSubmitFailed);
    }
}

LRESULT CCustCareCenterSMSTmplateDlg::OnFrameClose(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 1;
}

BOOL CCustCareCenterSMSTmplateDlg::PreTranslateMessage(MSG* pMsg)
{
    // Swallows Enter outside the content box, before the dialog can treat it as the default
    // button.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd != m_content.GetSafeHwnd()) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}
