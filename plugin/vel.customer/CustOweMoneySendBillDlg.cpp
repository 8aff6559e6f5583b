/*
 * Lets the user check and send one statement or quotation, and holds the two helpers that tidy
 * address lists for this dialog and the batch sender. WritePage creates the page file on first
 * need, and both the attachment link and OnSend use that same file. OnSend uploads it, keeps the
 * returned key and then sends the text message. That key also decides what a further press does:
 * once it is set, the upload is skipped.
 */
#include "CustOweMoneySendBillDlg.h"

#include "HttpHelper.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelServerUrlEx.h"
#include "VelSubClassWnd.h"

// The comma is not in the fixed list, so pass true whenever the target is something else;
// otherwise commas stay in the result. With ";" and true, "a,b；c" becomes "a;b;c".
CString JoinSeparators(CString strText, const wchar_t* pszSeparator, bool bWithComma)
{
    if (bWithComma) strText.Replace(L",", pszSeparator);
    for (const wchar_t* sep : {L";", L"；", L"，", L"、", L"/", L"\\"})
        if (CString(sep) != pszSeparator) strText.Replace(sep, pszSeparator);
    return strText;
}

// Drops at most one trailing character, before the separators are unified, so that a list ending
// in a separator gets no empty last entry. If GetSafeString yields "111；222/", the result is
// "111,222".
CString CleanPhoneList(CString strPhones)
{
    strPhones = CUtil::GetSafeString(strPhones);
    if (!strPhones.IsEmpty() && !CUtil::IsIntNum(strPhones.Right(1))) strPhones = strPhones.Left(strPhones.GetLength() - 1);
    return JoinSeparators(strPhones, L",", false);
}

CCustOweMoneySendBillDlg::CCustOweMoneySendBillDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_SEND, &CCustOweMoneySendBillDlg::OnSend);
    MapCommand(IDC_ATTACH, &CCustOweMoneySendBillDlg::OnAttachment);
    // Name and signature both appear in the message text, so a change to either rebuilds it.
    MapControl(EN_CHANGE, IDC_NAME, &CCustOweMoneySendBillDlg::OnNameChange);
    MapControl(EN_CHANGE, IDC_SIGN, &CCustOweMoneySendBillDlg::OnNameChange);
}

CCustOweMoneySendBillDlg::~CCustOweMoneySendBillDlg() = default;

DialogTemplate CCustOweMoneySendBillDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 520, 420);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const struct {
        UINT label;
        const wchar_t* text;
        UINT edit;
        int height;
    } rows[] = {{2082, L"客户：", IDC_NAME, 26}, {2083, L"手机：", IDC_PHONES, 26}, {2084, L"邮箱：", IDC_EMAILS, 26},
                {2061, L"内容：", IDC_CONTENT, 120}, {2086, L"签名：", IDC_SIGN, 26}};
    // Each row moves y on by its height plus 12: the fields start at 40, 78, 116, 154 and 286,
    // which leaves the attachment line at 324.
    int y = 40;
    for (const auto& r : rows) {
        t.items.push_back({L"STATIC", r.text, r.label, CRect(20, y + 4, 70, y + 24), vis});
        DWORD style = vis | WS_TABSTOP | ES_AUTOHSCROLL;
        if (r.edit == IDC_CONTENT) style = vis | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
        t.items.push_back({L"EDIT", L"", r.edit, CRect(75, y, 495, y + r.height), style, WS_EX_CLIENTEDGE});
        y += r.height + 12;
    }
    t.items.push_back({L"STATIC", L"附件：", 2118, CRect(20, y + 4, 70, y + 24), vis});
    // Without SS_NOTIFY a static control reports no clicks, and the attachment could not be
    // opened.
    t.items.push_back({L"STATIC", L"", IDC_ATTACH, CRect(75, y + 4, 400, y + 24), vis | SS_NOTIFY});
    t.items.push_back({L"BUTTON", L"立即发送", IDC_SEND, CRect(395, y + 40, 495, y + 72), vis | BS_OWNERDRAW});
    return t;
}

// Any ID without a case of its own, IDC_NAME included, gives the name field, so a new edit needs
// its own case here.
CVelEdit& CCustOweMoneySendBillDlg::Edit(UINT nID)
{
    switch (nID) {
    case IDC_PHONES: return m_phones;
    case IDC_EMAILS: return m_emails;
    case IDC_CONTENT: return m_content;
    case IDC_SIGN: return m_sign;
    default: return m_name;
    }
}

BOOL CCustOweMoneySendBillDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_strMode);
    // All edits are attached before any text is set, because setting the name or signature can
    // trigger RefreshContent, which reads and writes the others.
    for (UINT id : {IDC_NAME, IDC_PHONES, IDC_EMAILS, IDC_CONTENT, IDC_SIGN}) Edit(id).SubclassDlgItem(id, this);
    m_btnSend.SubclassDlgItem(IDC_SEND, this);
    m_btnSend.SetRedBtn(1);
    m_attach.SubclassDlgItem(IDC_ATTACH, this);
    CString attach;
    // Only a display name; the real path comes from WritePage.
    attach.Format(m_strMode == L"dozi" ? L"报价单_%s.html" : L"对账单_%s.html", m_strCustName.GetString());
    m_attach.SetWindowTextW(attach);
    m_attach.SetHyLink(CString(), RGB(74, 154, 227));
    m_name.SetWindowTextW(m_strCustName);
    // The lookup happens only when the caller gave neither address. With just a phone supplied,
    // the mail field stays empty.
    if (m_strPhones.IsEmpty() && m_strEmails.IsEmpty()) {
        CString reserved;
        m_strPhones = m_bll.GetCustSendAddress(m_strCustName, reserved, m_strEmails);
    }
    m_phones.SetWindowTextW(m_strPhones);
    m_emails.SetWindowTextW(m_strEmails);
    const CString sign = m_bll.GetSMSSign();
    m_sign.SetWindowTextW(sign);
    // Set after name and signature, so this text replaces whatever their change notifications put
    // there.
    m_content.SetWindowTextW(m_bll.MakeDebtMessageText(m_strCustName, m_strOwe, sign, 1, m_strMode));
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CCustOweMoneySendBillDlg::Tip(const CString& text)
{
    m_strLastMessage = text;
    ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32);
}

// Keeps the first path it gets, so previewing and then sending uses one file. An empty result is
// not kept as done, and the next call tries again. The page is made for m_strCustName, not for an
// edited name.
void CCustOweMoneySendBillDlg::WritePage()
{
    if (!m_strPagePath.IsEmpty()) return;
    m_strPagePath = m_strMode == L"dozi" ? m_bll.MakeQuoteHtml(m_strCustName, m_strQuoteID)
                                          : m_bll.MakeStatementHtml(m_strCustName);
}

void CCustOweMoneySendBillDlg::OnSend()
{
    WritePage();
    const CString name = m_name.GetWindowStr(), sign = m_sign.GetWindowStr();
    CString emails = JoinSeparators(m_emails.GetWindowStr(), L",", false);
    const CString phones = CleanPhoneList(m_phones.GetWindowStr());
    m_strEmails = emails;
    m_strPhones = phones;
    if (phones.IsEmpty() && emails.IsEmpty()) {
        Tip(L"客户联系方式为空！");
        m_phones.SetFocus();
        return;
    }
    if (sign.IsEmpty()) {
        Tip(L"请填写您的签名！");
        m_sign.SetFocus();
        return;
    }
    const CString mailText = m_bll.MakeDebtMessageText(name, m_strOwe, sign, 1, m_strMode);
    const CString smsText = m_bll.MakeDebtMessageText(name, m_strOwe, sign, 0, m_strMode);
    CString reply;
    // An empty key means that nothing has been uploaded yet. If the text message failed after a
    // good upload, pressing send again repeats only the text message.
    if (m_strPageKey.IsEmpty()) {
        if (!CHttpHelper::SendBill(m_strCloudUser, emails, mailText, m_strPagePath, m_strMode, reply)) {
            Tip(L"发送失败，请稍后重试！");
            return;
        }
        m_bll.SaveSMSSign(sign);
        CStringArray parts;
        if (CUtil::splitString(reply, '|', parts) >= 2) {
            m_strPageKey = parts[1];
            // Cuts the last five characters, the length of ".html", before adding the new ending:
            // "abc.html" becomes "abc-pc.html". The max keeps the length from going negative for a
            // shorter key.
            m_strPcPage = m_strPageKey.Left(std::max(0, m_strPageKey.GetLength() - 5)) + L"-pc.html";
            CString content = m_content.GetWindowStr();
            content += L"详情请点击：" + CVelServerUrlEx::m_BRM_HOME_PAGE + L"/c/" + m_strPcPage;
            m_content.SetWindowTextW(content);
        }
    } else {
        m_bll.SaveSMSSign(sign);
    }
    // Without a phone number or a key there is no text message to send, so the finished upload
    // already counts as success.
    if (phones.IsEmpty() || m_strPageKey.IsEmpty()) {
        Tip(L"发送成功！");
        return;
    }
    CString message;
    // The text message links to the page key itself, while the content field shows the "-pc"
    // address.
    message.Format(L"%s详情请点击：%s/c/%s 【%s】", smsText.GetString(), CVelServerUrlEx::m_BRM_HOME_PAGE.GetString(),
                   m_strPageKey.GetString(), sign.GetString());
    if (CHttpHelper::SendSMS(m_strCloudUser, phones, message, 1) == L"0") Tip(L"发送成功！");
    else Tip(L"短信发送失败，请稍后重试！");
}

void CCustOweMoneySendBillDlg::OnAttachment()
{
    WritePage();
    if (!m_strPagePath.IsEmpty()) CHttpHelper::OpenUrl(m_strPagePath);
}

void CCustOweMoneySendBillDlg::RefreshContent()
{
    // A change notification may come before the content field is attached.
    if (!m_content.IsWindow()) return;
    const CString text = m_bll.MakeDebtMessageText(m_name.GetWindowStr(), m_strOwe, L"", 0, m_strMode);
    CString content;
    // After an upload the link is put back in, since rebuilding the text would otherwise lose what
    // OnSend appended.
    if (!m_strPcPage.IsEmpty())
        content = text + L"详情请点击：" + CVelServerUrlEx::m_BRM_HOME_PAGE + L"/c/" + m_strPcPage + L" 【" +
                  m_sign.GetWindowStr() + L"】";
    else
        content.Format(L"%s【%s】", text.GetString(), m_sign.GetWindowStr().GetString());
    m_content.SetWindowTextW(content);
}
