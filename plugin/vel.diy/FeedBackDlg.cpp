/*
 * Shows the feedback form and sends what the user enters. Opening it fills the contact fields from
 * the current cloud user, and the host can later replace the user name. Submitting runs strictly
 * in order: check the fields, save the contact data, get an order number, upload the attachment
 * under that number, then post the order itself. A failure at one of the network steps shows a tip
 * and ends the run, leaving the entered text in place. The window reports to CVelDIYApp when it is
 * destroyed and again when it is finally gone.
 */
#include "FeedBackDlg.h"

#include "DBAdapter.h"
#include "Encode.h"
#include "FileDialog.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "MemDC.h"
#include "SuperLog.h"
#include "VelControlApi.h"
#include "VelDIYApp.h"
#include "VelImageMgr.h"
#include "VelServerUrlEx.h"

#include <algorithm>
#include <cwchar>

namespace {

const wchar_t* const kNoOrderNumber = L"服务器错误，无法生成本次反馈单号，请稍候重试！";
const wchar_t* const kFileMissing = L"文件不存在或为空 ，请确认所选的文件是否存在！";

// The order number names the uploaded file and goes into its query: only a
// plain token may do that.
bool IsPlainToken(const CString& s)
{
    if (s.IsEmpty()) return false;
    for (int i = 0; i < s.GetLength(); ++i) {
        const wchar_t c = s[i];
        // Plain ASCII letters and digits only, so an error page or a sentence sent in place of a
        // number fails on its first blank, bracket or other sign.
        const bool ok = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'-' ||
                        c == L'_';
        if (!ok) return false;
    }
    return true;
}

// The upload's name: the order number and the last dot-separated part of
// the file's name (the whole name when it has no dot).
CString UploadName(const CString& orderNumber, const CString& path)
{
    CString name = path;
    // Either kind of slash may be missing and then gives -1, so the larger position is the last
    // separator present. Cutting the folder first keeps a dot in a folder name from passing for
    // the extension.
    const int slash = std::max(name.ReverseFind(L'\\'), name.ReverseFind(L'/'));
    if (slash >= 0) name = name.Mid(slash + 1);
    const int dot = name.ReverseFind(L'.');
    // With number F12, "C:\a.b\plan.v2.docx" becomes "F12.docx" and "C:\a.b\README" becomes
    // "F12.README".
    return orderNumber + L"." + (dot >= 0 ? name.Mid(dot + 1) : name);
}

CString JsonText(const Json::Value& row, const char* key)
{
    const Json::Value& v = row[key];
    // Missing and null fields give an empty text, while a number, such as a telephone number
    // stored as one, is turned into its digits.
    return v.isString() || v.isNumeric() ? CString(v.asString().c_str()) : CString();
}

} // namespace

CFeedBackDlg::CFeedBackDlg() : CDialog(IDD)
{
    m_fontNormal.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 32, L"宋体");
    m_fontBold.CreateFont(12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 32, L"宋体");
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    // Any of these images may be absent or invalid; DrawLabels tests each one before it draws.
    m_pBg = images->GetImage(L"\\images\\diy\\bg.png");
    m_pShadow = images->GetImage(L"\\images\\diy\\shadow.png");
    m_pLine = images->GetImage(L"\\images\\diy\\line.png");
    m_pPin = images->GetImage(L"\\images\\customer\\Pin.png");
    MapCommand(IDC_BROWSE, &CFeedBackDlg::OnBnClickedBrowse);
    MapCommand(IDC_SUBMIT, &CFeedBackDlg::OnBnClickedSubmit);
}

CFeedBackDlg::~CFeedBackDlg() = default;

DialogTemplate CFeedBackDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 700, 470);
    t.inPixels = true;
    // A child without WS_VISIBLE, so creating the form does not show it yet.
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"MS Shell Dlg";
    t.fontSize = 8;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const DWORD edit = vis | WS_TABSTOP | ES_AUTOHSCROLL;
    // ES_WANTRETURN lets Enter start a new line here; PreTranslateMessage leaves the key to this
    // edit for the same reason.
    t.items.push_back({L"EDIT", L"", IDC_OPINION, CRect(77, 87, 623, 192),
                       vis | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, WS_EX_CLIENTEDGE});
    // Read-only, so a path gets in only through the browse button, which checks the file's size
    // first.
    t.items.push_back({L"EDIT", L"", IDC_ATTACHMENT, CRect(77, 242, 538, 267), edit | ES_READONLY, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"浏览", IDC_BROWSE, CRect(548, 241, 623, 268), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"EDIT", L"", IDC_CONTACT, CRect(182, 299, 352, 324), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"EDIT", L"", IDC_PHONE, CRect(502, 299, 623, 324), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"EDIT", L"", IDC_QQ, CRect(182, 339, 352, 364), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"提交", IDC_SUBMIT, CRect(548, 394, 623, 421), vis | WS_TABSTOP | BS_OWNERDRAW});
    return t;
}

BOOL CFeedBackDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The entry put this form into the application's slot before its window
    // was made (see CVelDIYApp::LoadPluginItem).
    m_opinion.SubclassDlgItem(IDC_OPINION, this);
    m_contact.SubclassDlgItem(IDC_CONTACT, this);
    m_phone.SubclassDlgItem(IDC_PHONE, this);
    m_qq.SubclassDlgItem(IDC_QQ, this);
    m_attachment.SubclassDlgItem(IDC_ATTACHMENT, this);
    m_browse.SubclassDlgItem(IDC_BROWSE, this);
    m_submit.SubclassDlgItem(IDC_SUBMIT, this);
    // Called for its side effect too: it sets m_strUserName, which SubmitFeedback sends.
    const Json::Value rows = LoadCloudUser();
    if (rows.isArray() && !rows.empty()) {
        m_contact.SetWindowTextW(JsonText(rows[0], "Contactor"));
        m_phone.SetWindowTextW(JsonText(rows[0], "Tel"));
        m_qq.SetWindowTextW(JsonText(rows[0], "QQ"));
    }
    m_opinion.EnableMultline(1);
    const COLORREF white = RGB(255, 255, 255);
    m_submit.SetTextColor(white, white, white, white, RGB(190, 190, 190));
    m_submit.SetBackgroundImage(L"\\images\\btn\\public\\redbtn_normal.png", L"\\images\\btn\\public\\redbtn_on.png",
                                L"\\images\\btn\\public\\redbtn_down.png", L"", L"");
    CRect rc;
    GetClientRect(&rc);
    // Called by hand because a size message that came before the controls were attached returned
    // early in OnSize and placed nothing.
    OnSize(0, rc.Width(), rc.Height());
    return 1;
}

Json::Value CFeedBackDlg::LoadCloudUser()
{
    Json::Value rows(Json::arrayValue);
    try {
        rows = CJsonHelper::Query2JsonVal(CDBAdapter::GetInstance()->ExecQuery(L"SELECT * FROM T_CloudUser where IsCurrent=1 ;"));
        // With no current user the name is emptied, and SubmitFeedback then sends "guest".
        m_strUserName = rows.isArray() && !rows.empty() ? JsonText(rows[0], "UserName") : CString();
    } catch (const CppSQLite3Exception&) {
        // A failed query gives an empty array, so the form opens with blank contact fields instead
        // of failing.
        return Json::Value(Json::arrayValue);
    }
    return rows;
}

int CFeedBackDlg::OnHostCommand(int nCmd, INT_PTR p1, INT_PTR, INT_PTR, INT_PTR)
{
    // For these two commands p1 must point to a CStringArray, since it is cast without a check;
    // its first entry is the user name. An empty array leaves the present name alone.
    if ((nCmd == 100 || nCmd == 102) && p1) {
        const auto* account = reinterpret_cast<const CStringArray*>(p1);
        if (account->GetSize() > 0) m_strUserName = account->GetAt(0);
    }
    return 0;
}

void CFeedBackDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can arrive before OnInitDialog has attached the controls, when there is
    // nothing to move.
    if (!m_opinion.IsWindow()) return;
    const int w = cx;
    // Heights and top positions are fixed; only the width follows the window. At 900 wide this box
    // is 746 wide and ends at 823, the same right edge as the browse and submit buttons.
    m_opinion.MoveWindow(77, 87, w - 154, 105);
    m_attachment.MoveWindow(77, 242, w - 239, 25);
    m_browse.MoveWindow(w - 152, 241, 75, 27);
    m_contact.MoveWindow(182, 299, 170, 25);
    m_phone.MoveWindow(502, 299, w - 664, 25);
    m_qq.MoveWindow(182, 339, 170, 25);
    m_submit.MoveWindow(w - 152, 394, 75, 27);
    // The panel, its shadow and its lines are drawn to the window's width, so the whole area has
    // to be painted again.
    Invalidate();
}

void CFeedBackDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Drawing goes to a memory bitmap first, which avoids flicker. Declared after dc, it is
    // destroyed before it, while the paint context it was built on still exists.
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    DrawLabels(&mem, rc);
}

void CFeedBackDlg::DrawLabels(CDC* pDC, const CRect& rc)
{
    const HDC hdc = pDC->GetSafeHdc();
    const int right = rc.right;
    // Without the background image a height of 400 stands in, so the rest keeps its place: the
    // shadow then starts at 435 and the lines at 389 and 289.
    const int h = m_pBg && m_pBg->IsValid() ? m_pBg->GetHeight() : 400;
    // The outer five pixels keep their size and only the middle is stretched, so the panel's
    // corners stay sharp at any width.
    if (m_pBg && m_pBg->IsValid()) m_pBg->Draw9grid(hdc, CRect(35, 35, right - 35, h + 35), CRect(5, 5, 5, 5));
    if (m_pPin && m_pPin->IsValid()) m_pPin->Draw(hdc, 35, 28, m_pPin->GetWidth(), m_pPin->GetHeight());
    if (m_pShadow && m_pShadow->IsValid()) m_pShadow->Draw(hdc, 35, h + 35, right - 70, m_pShadow->GetHeight());
    if (m_pLine && m_pLine->IsValid()) {
        m_pLine->Draw(hdc, 55, h - 11, right - 110, m_pLine->GetHeight());
        m_pLine->Draw(hdc, 55, h - 111, right - 110, m_pLine->GetHeight());
    }
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(90, 90, 90));
    CFont* old = pDC->SelectObject(&m_fontBold);
    const UINT line = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER;
    // The label positions are fixed numbers that fit the tops and left edges set in OnSize; a
    // control moved there needs its label moved here.
    CRect r(77, 55, 427, 75);
    pDC->DrawText(L"请填写您的意见与建议（500字以内，必填）", -1, &r, line | DT_LEFT);
    r = CRect(77, 210, 427, 230);
    pDC->DrawText(L"您还可以上传附件（Word、Excel、图片等，10M以内）", -1, &r, line | DT_LEFT);
    pDC->SelectObject(&m_fontNormal);
    r = CRect(77, 305, 174, 325);
    pDC->DrawText(L"联系人（必填）：", -1, &r, line | DT_RIGHT);
    r = CRect(379, 305, 499, 325);
    pDC->DrawText(L"电 话（必填）：", -1, &r, line | DT_LEFT);
    r = CRect(77, 345, 174, 365);
    pDC->DrawText(L"QQ：", -1, &r, line | DT_RIGHT);
    // The old font goes back before the context is released, so that none of the form's own fonts
    // stays selected in it.
    pDC->SelectObject(old);
}

// Returns nothing, which lets callers write "return Tip(...)" to report and leave in one step.
void CFeedBackDlg::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

void CFeedBackDlg::OnBnClickedBrowse()
{
    CFileDialog dlg(TRUE, L"*.doc", nullptr, OFN_HIDEREADONLY,
                    L"附件文件(Word文档*.doc;*.docx)|*.doc;*.docx|Excel文档(*.xls;*.xlsx)|*.xls;*.xlsx;|"
                    L"图片文件(*.jpg;*.gif;*.png;*.bmp)|*.jpg;*.gif;*.png;*.bmp|文本文件(*.txt)|*.txt||",
                    this);
    if (dlg.DoModal() != IDOK) return;
    const CString path = dlg.GetPathName();
    const LONGLONG size = vel::GetFileSize(path);
    // A negative size means that the file could not be measured; the earlier attachment, if there
    // was one, stays.
    if (size < 0) return;
    // A file of exactly kTooLarge bytes is refused too.
    if (size >= kTooLarge) return Tip(L"附件太大了，请压缩至10M以内！");
    m_attachment.SetWindowTextW(path);
}

BOOL CFeedBackDlg::PreTranslateMessage(MSG* pMsg)
{
    // Swallowed, because the dialog would otherwise take Escape as a cancel and close the form.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const HWND opinion = m_opinion.GetSafeHwnd();
        // FALSE lets the key go on to the edit as a normal message, where it makes a new line.
        // Everywhere else in the form, the browse button included, Enter submits.
        if (pMsg->hwnd == opinion || ::IsChild(opinion, pMsg->hwnd)) return FALSE;
        OnBnClickedSubmit();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CFeedBackDlg::OnBnClickedSubmit()
{
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    m_submit.EnableWindow(FALSE);
    // SubmitFeedback leaves at many points; with the button and the cursor handled out here, each
    // of those ways restores both.
    SubmitFeedback();
    m_submit.EnableWindow(TRUE);
    ::SetCursor(old);
}

void CFeedBackDlg::SaveContactDetails(const CString& contact, const CString& phone, const CString& qq)
{
    try {
        // The texts are bound as parameters, so a quote in a name cannot break the statement.
        // Without a current user no row matches, and nothing is saved or reported.
        CDBAdapter::GetInstance()->ExecBound(L"UPDATE T_CloudUser SET Contactor=?,Tel=?,QQ=? WHERE IsCurrent=1",
                                             {contact, phone, qq});
    } catch (const CppSQLite3Exception&) {
        // The contact data is only a convenience for next time: the feedback still goes.
    }
}

void CFeedBackDlg::SubmitFeedback()
{
    const CString opinion = m_opinion.GetWindowStr();
    const CString contact = m_contact.GetWindowStr();
    const CString phone = m_phone.GetWindowStr();
    const CString qq = m_qq.GetWindowStr();
    const CString path = m_attachment.GetWindowStr();
    // The required fields are checked in the order they matter on the form, and only the first one
    // missing is reported. Nothing has been stored or sent at this point.
    if (opinion.IsEmpty()) return Tip(L"请详细填写您的意见与建议，以便我们更好的理解您的反馈！");
    if (contact.IsEmpty()) return Tip(L"请填写联系人，以便我们及时和您联系！");
    if (phone.IsEmpty()) return Tip(L"请填写您的电话，以便我们及时和您联系！");
    const CString user = m_strUserName.IsEmpty() ? CString(L"guest") : m_strUserName;
    // Done before the first request, so the contact data is kept even when the service cannot be
    // reached.
    SaveContactDetails(contact, phone, qq);

    CString url;
    url.Format(L"%s:%s%s", CVelServerUrlEx::m_VELSERVER_URL_ROOT_GET.GetString(),
               CVelServerUrlEx::m_VELSERVER_URL_POINT.GetString(), CVelServerUrlEx::m_VELSERVER_NEWORDERCODE_METHOD.GetString());
    const CString number = CHttpHelper::SendRequestByGet(url, 0);
    // Checked before its first use, because the number goes on into the upload's file name and
    // query.
    if (number.IsEmpty() || number.Find(L"Error") >= 0 || !IsPlainToken(number)) return Tip(kNoOrderNumber);

    // A shorter text cannot be a usable path and counts as no attachment; the order is then posted
    // without an upload.
    if (path.GetLength() >= 2) {
        CString query;
        // The number goes in as it is, since IsPlainToken left nothing in it that needs encoding;
        // the user name may hold any character and is encoded.
        query.Format(CVelServerUrlEx::m_VELSERVER_UPLOADFILE_PARAM, number.GetString(), CEncode::EncodeURL(user).GetString());
        CString uploadUrl;
        uploadUrl.Format(L"%s:%s%s%s", CVelServerUrlEx::m_VELSERVER_URL_ROOT_GET.GetString(),
                         CVelServerUrlEx::m_VELSERVER_URL_POINT.GetString(),
                         CVelServerUrlEx::m_VELSERVER_UPLOADFILE_METHOD.GetString(), query.GetString());
        CString reply;
        const int uploaded = CHttpHelper::HttpUpLoadFile(uploadUrl, path, reply, UploadName(number, path));
        reply.Trim();
        // The upload answers 0 for every reply but "000": the reply says which failure it was.
        if (!uploaded) {
            if (reply == CVelServerUrlEx::m_VELSERVER_RESULT_SERERR) {
                CSuperLog::WriteLog(L"发送请求:" + uploadUrl, 1, true);
                CSuperLog::WriteLog(L"获取返回值失败:" + reply, 1, true);
                return Tip(L"服务器异常，提交附件失败，请稍候重试！");
            }
            if (reply == CVelServerUrlEx::m_VELSERVER_RESULT_FILENOTEXIST) return Tip(kFileMissing);
            // Each failed upload returns before the order is posted, so no feedback goes out
            // without the file it was meant to have.
            return Tip(L"上传附件失败，请稍候重试！");
        }
    }

    CString body;
    // The arguments must keep the order and number of the placeholders in the parameter text,
    // which the compiler cannot check as it is not a literal. The empty texts hold places for
    // values this form does not supply, and the opinion fills two places.
    body.Format(CVelServerUrlEx::m_VELSERVER_UPLOADORDER_PARAM, CEncode::EncodeURL(number).GetString(),
                CEncode::EncodeURL(user).GetString(), CEncode::EncodeURL(phone).GetString(),
                CEncode::EncodeURL(qq).GetString(), CEncode::EncodeURL(opinion).GetString(),
                CVelServerUrlEx::m_VELSERVER_ORDERTYPE_DEMAND.GetString(), L"", CEncode::EncodeURL(contact).GetString(),
                L"", CEncode::EncodeURL(opinion).GetString(), L"", CEncode::EncodeURL(L"7").GetString());
    // Kept in a variable because the request takes a bare pointer; the length is the count of
    // bytes without the closing zero.
    const std::string ascii = body.ToUtf8();
    CString reply;
    // The service's port is kept as text, as the GET addresses above need it, and is turned into a
    // number only here.
    const int sent = CHttpHelper::SendRequestByPost(CVelServerUrlEx::m_VELSERVER_URL_ROOT_POST,
                                                    CVelServerUrlEx::m_VELSERVER_UPLOADORDER_METHOD, ascii.c_str(),
                                                    static_cast<DWORD>(ascii.size()), reply, 0,
                                                    static_cast<int>(std::wcstol(CVelServerUrlEx::m_VELSERVER_URL_POINT.GetString(), nullptr, 10)));
    // Trimmed as the upload's reply: "000" with a line break is success, not nothing.
    reply.Trim();
    if (!sent || reply == CVelServerUrlEx::m_VELSERVER_RESULT_SERERR) return Tip(L"服务器异常，反馈提交失败，请稍候重试！");
    if (reply == CVelServerUrlEx::m_VELSERVER_RESULT_OK) {
        Tip(L"您的反馈已成功提交，我们会尽快与您联系，感谢您的支持！");
        // Cleared only after a confirmed success, so a failed attempt can be repeated without
        // typing again. The contact fields stay for the next feedback.
        m_opinion.SetWindowTextW(L"");
        m_attachment.SetWindowTextW(L"");
        return;
    }
    if (reply == CVelServerUrlEx::m_VELSERVER_RESULT_FILENOTEXIST) return Tip(kFileMissing);
}

void CFeedBackDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The application is told while the object still exists; the second report follows from
    // PostNcDestroy.
    CVelDIYApp::Get().ReleaseForm(this);
}

void CFeedBackDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // This is the last step in the window's life and the last statement here, so nothing in this
    // method uses the object after the application has been told.
    CVelDIYApp::Get().FormGone(this);
}
