/*
 * Runs the form in which the user fills in, previews, submits and shares the web shop card.
 * LoadShopInfo fills the edits from the local store, and ReadCard collects them again for the
 * preview and the submission. A submission needs an account number and a fingerprint that differs
 * from the stored one; the card goes first, then its pictures one by one, and MarkSubmitted
 * records the result locally. m_strAgentNo decides whether the sharing controls show, and m_strMD5
 * holds the fingerprint of the last card stored. Edits, labels and layout rows share the index of
 * ShopCardField.
 */
#include "ShopInfoUploadDlg.h"

#include "CloudHost.h"
#include "FileDialog.h"
#include "FileSystem.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "Process.h"
#include "ShellUi.h"
#include "ShopInfoDlg.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"
#include "VelServerUrlEx.h"
#include "admin/AdminUi.h"

#include <cwchar>
#include <filesystem>
#include <system_error>

using namespace vel::cloud;

namespace {

// The whole text is stored as the card's status, while ShowStatus displays only the part after
// "@".
const wchar_t kCardSubmitted[] = L"1@资料提交成功，请等待审核...";

// One field of the form: its edit, label, length limit and place.
struct CardFieldLayout {
    UINT id;
    const wchar_t* label;
    // 0 sets no limit; the picture paths use it.
    int max;
    bool multi;
    // Empty for no hint, but never null: OnInitDialog reads its first character.
    const wchar_t* hint;
    CRect label_rc, edit_rc;
};

// Two columns below the sections; the pictures read 1 to 5 across the rows.
const CardFieldLayout kCardFields[CARD_FIELDS] = {
    {1124, L"店铺名称：", 50, false, L"独特的名字，有利于客户搜索到您", {40, 58, 118, 82}, {120, 58, 440, 82}},
    {1131, L"所属行业：", 50, false, L"", {40, 88, 118, 112}, {120, 88, 440, 112}},
    {1132, L"店铺简介：", 140, true, L"请填写您的店铺简介信息、经营理念、店铺特色等 140字以内", {40, 118, 118, 142},
     {120, 118, 440, 178}},
    {1135, L"主营业务：", 100, true, L"请填写您的主营业务、主要产品或服务等 100字以内", {40, 186, 118, 210},
     {120, 186, 440, 236}},
    {1136, L"　联系人：", 50, false, L"", {40, 278, 118, 302}, {120, 278, 280, 302}},
    {1134, L"联系电话：", 50, false, L"", {296, 278, 374, 302}, {376, 278, 536, 302}},
    {1137, L"网站地址：", 50, false, L"", {40, 308, 118, 332}, {120, 308, 280, 332}},
    {1133, L"　　ＱＱ：", 50, false, L"", {296, 308, 374, 332}, {376, 308, 536, 332}},
    {1138, L"店铺地址：", 80, false, L"", {40, 338, 118, 362}, {120, 338, 536, 362}},
    {1139, L" 店铺LOGO：", 0, false, L"您的店铺或公司标志", {40, 402, 118, 426}, {120, 402, 250, 426}},
    {1140, L"　　图片2：", 0, false, L"", {296, 432, 374, 456}, {376, 432, 506, 456}},
    {1141, L"　　图片4：", 0, false, L"", {296, 462, 374, 486}, {376, 462, 506, 486}},
    {1142, L"　　图片1：", 0, false, L"", {40, 432, 118, 456}, {120, 432, 250, 456}},
    {1143, L"　　图片3：", 0, false, L"", {40, 462, 118, 486}, {120, 462, 250, 486}},
    {1144, L"　　图片5：", 0, false, L"", {40, 492, 118, 516}, {120, 492, 250, 516}},
};

// Entry i belongs to the field CARD_LOGO + i, beside which OnInitDialog places the button.
constexpr UINT kCardPickIds[6] = {1027, 1029, 1030, 1031, 1032, 1033};

// The preview page's folder below the program folder, and a file in it.
CString CardPageFile(const wchar_t* name) { return CUtil::GetCurrentPath() + L"\\ImportTemplate\\homepage\\" + name; }

CString CardDiskPath(const CString& path) { return CString(vel::Utf8ToWide(vel::NativePath(path)).c_str()); }

} // namespace

CShopInfoUploadDlg::CShopInfoUploadDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_PREVIEW, &CShopInfoUploadDlg::OnPreview);
    MapCommand(IDC_SUBMIT, &CShopInfoUploadDlg::OnSubmit);
    MapCommand(IDC_BACK, &CShopInfoUploadDlg::OnBack);
    MapCommand(IDC_OPEN_CARD, &CShopInfoUploadDlg::OnOpenCard);
    MapCommand(IDC_REFRESH, &CShopInfoUploadDlg::OnRefresh);
    // Range mapping hands the handler the id of the button pressed, which OnPickPicture and
    // OnShare need. The logo and QQ Zone buttons therefore get ranges of a single id.
    MapCommandRange(IDC_PICK_PIC1, IDC_PICK_PIC5, &CShopInfoUploadDlg::OnPickPicture);
    MapCommandRange(IDC_PICK_LOGO, IDC_PICK_LOGO, &CShopInfoUploadDlg::OnPickPicture);
    MapCommandRange(IDC_SHARE_TENCENT, IDC_SHARE_SINA, &CShopInfoUploadDlg::OnShare);
    MapCommandRange(IDC_SHARE_QZONE, IDC_SHARE_QZONE, &CShopInfoUploadDlg::OnShare);
}

CShopInfoUploadDlg::~CShopInfoUploadDlg() = default;

BOOL CShopInfoUploadDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

// Sized to the page it fills as soon as it is shown.
DialogTemplate CShopInfoUploadDlg::GetTemplate() const { return vel::cloud::PageTemplate(L"网络名片"); }

BOOL CShopInfoUploadDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    MakeSongFont(m_fontBold, 12, FW_BOLD);
    const DWORD shown = WS_CHILD | WS_VISIBLE;
    const struct {
        const wchar_t* text;
        UINT id;
        CRect rc;
    } sections[] = {{L"  基本信息", IDC_SEC_BASIC, {30, 30, 440, 50}},
                    {L"  联系方式", IDC_SEC_CONTACT, {30, 250, 440, 270}},
                    {L"  橱窗图片", IDC_SEC_PICTURES, {30, 374, 440, 394}}};
    for (int i = 0; i < 3; ++i) {
        m_stSections[i].Create(sections[i].text, shown, sections[i].rc, this, sections[i].id);
        // The labels are given the address of the font, so it is a member and not a local.
        m_stSections[i].SetTextFont(&m_fontBold);
    }
    const struct {
        UINT id;
        CRect rc;
    } stars[] = {{IDC_STAR_NAME, {444, 62, 456, 80}}, {IDC_STAR_TEL, {540, 282, 552, 300}},
                 {IDC_STAR_ADDR, {540, 342, 552, 360}}};
    for (int i = 0; i < 3; ++i) {
        m_stStars[i].Create(L"*", shown, stars[i].rc, this, stars[i].id);
        m_stStars[i].SetTextColor(RGB(255, 0, 0));
    }
    for (int i = 0; i < CARD_FIELDS; ++i) {
        const CardFieldLayout& f = kCardFields[i];
        m_stLabels[i].Create(f.label, shown, f.label_rc, this, IDC_LABEL_FIRST + i);
        m_stLabels[i].SetAlignRight(1);
        CVelEdit& e = m_edFields[i];
        // ES_WANTRETURN lets Enter start a new line in the long texts. The single-line edits
        // scroll sideways, so a path may be longer than its box.
        const DWORD lines = f.multi ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN : ES_AUTOHSCROLL;
        e.Create(shown | WS_BORDER | WS_TABSTOP | lines, f.edit_rc, this, f.id);
        if (f.multi) e.EnableMultline(1);
        e.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
        e.SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
        if (f.max > 0) {
            e.SetTextLengLimit(f.max);
            e.LimitText(f.max);
        }
        if (*f.hint) e.SetTips(f.hint);
    }
    const DWORD btn = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    for (int i = 0; i < 6; ++i) {
        // The button stands 4 pixels right of its field and is 30 wide: the logo edit ends at 250,
        // so its button runs from 254 to 284. Moving a field in the table moves its button too.
        const CRect& edit = kCardFields[CARD_LOGO + i].edit_rc;
        m_btnPick[i].Create(L"...", btn, CRect(edit.right + 4, edit.top, edit.right + 34, edit.bottom), this,
                            kCardPickIds[i]);
        m_btnPick[i].SetRedBtn(0);
    }
    auto redButton = [&](CVelBtn& b, const wchar_t* text, UINT id, CRect rc) {
        b.Create(text, btn, rc, this, id);
        b.SetBackgroundImage(L"\\images\\btn\\public\\redbtn_normal.png", L"\\images\\btn\\public\\redbtn_on.png",
                             L"\\images\\btn\\public\\redbtn_down.png");
        b.SetTextColor(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), 12500670);
    };
    redButton(m_btnPreview, L"预览", IDC_PREVIEW, CRect(120, 536, 200, 564));
    redButton(m_btnSubmit, L"提交", IDC_SUBMIT, CRect(212, 536, 292, 564));
    m_btnBack.Create(L"返回 >>", btn, CRect(304, 536, 384, 564), this, IDC_BACK);
    m_btnBack.SetRedBtn(0);
    // Made without WS_VISIBLE, like the refresh button below: both stay hidden until there is a
    // status to show.
    m_stStatus.Create(L"", WS_CHILD, CRect(396, 540, 620, 560), this, IDC_STATUS);
    m_stStatus.SetTextColor(RGB(255, 0, 0));
    m_btnRefresh.Create(L"刷新", WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, CRect(624, 540, 664, 560), this, IDC_REFRESH);
    m_btnRefresh.SetBackgroundImage(L"\\blank.png", L"\\blank.png", L"\\blank.png");
    m_btnRefresh.SetTextColor(13008439, RGB(0, 0, 255), RGB(0, 0, 255), 13008439);

    // The published card: opening and sharing it.
    m_btnOpenCard.Create(L"打开名片", WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, CRect(600, 58, 700, 86), this,
                         IDC_OPEN_CARD);
    m_btnOpenCard.SetRedBtn(0);
    // The sharing controls start hidden as well; LoadAgentNo shows them once an account number is
    // known.
    m_stShare.Create(L"将我的名片分享到：", WS_CHILD, CRect(600, 100, 760, 120), this, IDC_SHARE_LABEL);
    const struct {
        CVelBtn* b;
        UINT id;
        const wchar_t* normal;
        const wchar_t* on;
        int x;
    } shares[] = {
        {&m_btnQZone, IDC_SHARE_QZONE, L"\\mainframe\\skin\\share\\qqzone.png", L"\\mainframe\\skin\\share\\qqzone_on.png", 600},
        {&m_btnTencent, IDC_SHARE_TENCENT, L"\\mainframe\\skin\\share\\tencent.png",
         L"\\mainframe\\skin\\share\\tencent_on.png", 634},
        {&m_btnSina, IDC_SHARE_SINA, L"\\mainframe\\skin\\share\\sina.png", L"\\mainframe\\skin\\share\\sina_on.png", 668},
    };
    for (const auto& s : shares) {
        s.b->Create(L"", WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, CRect(s.x, 126, s.x + 24, 150), this, s.id);
        // The highlighted picture serves for both the hovered and the pressed state.
        s.b->SetBackgroundImage(s.normal, s.on, s.on);
    }
    // Has to come last, as it writes into the edits and shows or hides controls that must exist by
    // then.
    LoadShopInfo();
    return TRUE;
}

CVelEdit& CShopInfoUploadDlg::FieldEdit(int nField) { return m_edFields[nField]; }

void CShopInfoUploadDlg::Tip(const CString& strText) { vel::client::ShowToolTip(this, strText); }

void CShopInfoUploadDlg::ShowStatus(const CString& strStatus)
{
    CStringArray parts;
    // "1@text" splits into "1" and "text", and the second part is shown. An empty status or one
    // without "@" changes nothing, so the line keeps what it showed before.
    if (strStatus.IsEmpty() || CUtil::splitString(strStatus, '@', parts) < 2) return;
    m_stStatus.SetWindowTextW(parts[1]);
    m_stStatus.ShowWindow(SW_SHOW);
    m_btnRefresh.ShowWindow(SW_SHOW);
}

void CShopInfoUploadDlg::LoadShopInfo()
{
    ShopCard card;
    CString status, md5;
    // The store fills the card through its arguments, in enum order and followed by status and
    // fingerprint. Locals take the values first, so the members change only once the call has
    // returned.
    CVelMainBLL::GetShopInfo(card[CARD_NAME], card[CARD_INDUSTRY], card[CARD_INTRO], card[CARD_MAINBIZ],
                             card[CARD_CONTACTOR], card[CARD_TEL], card[CARD_WEB], card[CARD_QQ], card[CARD_ADDR],
                             card[CARD_LOGO], card[CARD_PIC1], card[CARD_PIC2], card[CARD_PIC3], card[CARD_PIC4],
                             card[CARD_PIC5], status, md5);
    m_card = card;
    m_strStatus = status;
    m_strMD5 = md5;
    for (int i = 0; i < CARD_FIELDS; ++i) m_edFields[i].SetWindowTextW(card[i]);
    // No stored status means there is nothing to ask the server about yet, so the line and its
    // refresh button both go.
    if (m_strStatus.IsEmpty()) {
        m_stStatus.ShowWindow(SW_HIDE);
        m_btnRefresh.ShowWindow(SW_HIDE);
    } else {
        ShowStatus(m_strStatus);
    }
    LoadAgentNo();
}

void CShopInfoUploadDlg::LoadAgentNo()
{
    try {
        m_strAgentNo = CVelMainBLL::GetCurCloudAgentNo();
    } catch (...) {
        // A failed lookup counts as having no account: the sharing controls hide and OnSubmit asks
        // the user to register. The form itself stays usable for previews.
        m_strAgentNo.Empty();
    }
    const int show = m_strAgentNo.IsEmpty() ? SW_HIDE : SW_SHOW;
    for (CWnd* w : std::initializer_list<CWnd*>{&m_btnOpenCard, &m_stShare, &m_btnQZone, &m_btnTencent, &m_btnSina})
        w->ShowWindow(show);
}

void CShopInfoUploadDlg::RefreshHomePageStatus()
{
    // Without an account there is no page to ask about, so the line is blanked and the refresh
    // button hidden. With one, ShowStatus takes the server's answer and ignores it if it has no
    // "@".
    if (m_strAgentNo.IsEmpty()) {
        m_stStatus.SetWindowTextW(L"");
        m_stStatus.ShowWindow(SW_SHOW);
        m_btnRefresh.ShowWindow(SW_HIDE);
        return;
    }
    ShowStatus(m_http.GetHomePageStatus(m_strAgentNo));
}

void CShopInfoUploadDlg::OnRefresh()
{
    // Runs for the refresh button and also whenever the page brings the form up. If the button is
    // visible the event is logged; if not, a tip above the preview button invites the user to try
    // it. The status is asked for in both cases.
    if (m_btnRefresh.IsWindowVisible()) {
        AddEventLog(VelMainDlg(), L"0807");
    } else if (m_btnPreview.IsWindow()) {
        CRect rc;
        m_btnPreview.GetWindowRect(&rc);
        const CString hint = L"点击预览即时查看网络名片效果，\r\n来试试吧！";
        vel::admin::ShownPopupTips().push_back(hint);
        ::ShowPopupTips(hint, this, rc.left + 10, rc.top - 1, ARROW_BOTTOM_LEFT, L"", 3000);
    }
    RefreshHomePageStatus();
}

void CShopInfoUploadDlg::OnBack()
{
    AddEventLog(VelMainDlg(), L"0808");
    ShowWindow(SW_HIDE);
    // The form only hides, so the texts typed so far are still there when the page shows it again.
    // The cast leaves a parent of another type alone.
    if (auto* page = dynamic_cast<CShopInfoDlg*>(GetParent())) page->ShowExample();
}

ShopCard CShopInfoUploadDlg::ReadCard() const
{
    ShopCard card;
    // Gives the texts as typed. OnSubmit cleans them afterwards, while OnPreview shows them as
    // they are.
    for (int i = 0; i < CARD_FIELDS; ++i) card[i] = m_edFields[i].GetWindowStr();
    return card;
}

void CShopInfoUploadDlg::OnPickPicture(UINT nID)
{
    // The logo is slot 0, and the ids from IDC_PICK_PIC1 on give 1 to 5. The slot is later added
    // to CARD_LOGO, so the test below keeps the index within the six picture fields.
    const int slot = nID == IDC_PICK_LOGO ? 0 : static_cast<int>(nID - IDC_PICK_PIC1) + 1;
    if (slot < 0 || slot > 5) return;
    CFileDialog dlg(TRUE, L"*.jpg", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    L"图片文件(*.jpg;*.gif;*.png;*.bmp)|*.jpg;*.gif;*.png;*.bmp||", this);
    if (dlg.DoModal() != IDOK) return;
    const CString path = dlg.GetPathName();
    std::error_code ec;
    // The error_code form does not throw. A file whose size cannot be read leaves the field
    // unchanged, without a message.
    const std::uintmax_t bytes = std::filesystem::file_size(vel::NativePath(path), ec);
    if (ec) return;
    // Whole MiB without fraction: a logo of 2 MiB less one byte still counts as 1.
    const std::uintmax_t mib = bytes / 1048576;
    // The division drops the remainder: a picture of 3145727 bytes counts as 2 and passes, one of
    // 3145728 counts as 3 and is refused.
    const std::uintmax_t limit = slot == 0 ? 1 : 2;
    if (mib > limit || bytes >= (std::uintmax_t{1} << 32)) {
        Tip(slot == 0 ? L"附件太大了，请压缩至1M以内！" : L"附件太大了，请压缩至2M以内！");
        return;
    }
    // Only the path is noted here; the file is read when the card is submitted.
    FieldEdit(CARD_LOGO + slot).SetWindowTextW(path);
}

void CShopInfoUploadDlg::OnSubmit()
{
    AddEventLog(VelMainDlg(), L"0805");
    if (m_strAgentNo.IsEmpty()) {
        Tip(L"您还未注册Brenmora云账号，请先注册新用户。");
        // SendMessage returns only after the main window has handled the request, so the lookup
        // that follows can already find a new account.
        if (CVelMainDlg* main = VelMainDlg()) main->SendMessage(WM_VEL_OPENFUNCMSG, 102, 1);
        // An account made there counts from now on; the card waits for the next press.
        LoadAgentNo();
        return;
    }
    // Checked, fingerprinted, sent and stored as the card store keeps the texts.
    const ShopCard card = StoredShopCard(ReadCard());
    // Every test is worked out before the loop, which reports just the first failure in table
    // order. The two length tests are needed besides the edits' limits, because an edit control's
    // limit binds typing and not text set by the program.
    const struct {
        bool failed;
        const wchar_t* text;
    } checks[] = {
        {card[CARD_NAME].IsEmpty(), L"店铺名称不能为空！"},
        {card[CARD_TEL].IsEmpty(), L"联系电话不能为空！"},
        {card[CARD_ADDR].IsEmpty(), L"店铺地址不能为空！"},
        {card[CARD_MAINBIZ].GetLength() > 100, L"主营业务长度请控制在100字以内！"},
        {card[CARD_INTRO].GetLength() > 140, L"店铺简介长度请控制在140字以内！"},
    };
    for (const auto& c : checks)
        if (c.failed) {
            Tip(c.text);
            return;
        }
    const CString fingerprint = ShopCardFingerprint(card);
    // An empty stored fingerprint means no card is on record, so the card is sent. The fingerprint
    // covers the picture paths, not the contents of the files.
    if (!m_strMD5.IsEmpty() && m_strMD5 == fingerprint) {
        Tip(L"店铺主页信息没有任何变化！");
        return;
    }
    const std::string body = ShopCardParam(card, m_strAgentNo, L"1");
    CString reply;
    const int sent = CHttpHelper::SendRequestByPost(CVelServerUrlEx::m_VELSERVER_URL_ROOT_POST,
                                                    CVelServerUrlEx::m_VELSERVER_UPLOADSHOPINFO_METHOD, body.data(),
                                                    static_cast<DWORD>(body.size()), reply, 0,
                                                    static_cast<int>(std::wcstol(CVelServerUrlEx::m_VELSERVER_URL_POINT.GetString(), nullptr, 10)));
    // The reply is compared whole with the result codes, so a trailing line break would make an
    // accepted card look refused.
    reply.Trim();
    if (sent && reply == CVelServerUrlEx::m_VELSERVER_RESULT_FILENOTEXIST) {
        Tip(L"文件不存在或为空 ，请确认所选的文件是否存在！");
        return;
    }
    // Only "000" is an accepted card: an error page is no acceptance.
    if (!sent || reply != CVelServerUrlEx::m_VELSERVER_RESULT_OK) {
        Tip(L"服务器异常，提交失败，请稍候重试！");
        return;
    }
    // Pictures follow only after the card is accepted, each in its own request. Empty paths are
    // skipped, and a failed upload does not stop the others or the local save.
    for (int slot = 0; slot < 6; ++slot)
        if (card[CARD_LOGO + slot].GetLength() > 1) UploadShopPicture(slot, card[CARD_LOGO + slot]);
    // At this point the server already has the card, so the message tells of a local failure only.
    if (!MarkSubmitted(card, fingerprint)) {
        Tip(L"网络名片已提交，但本机保存失败，请稍候重试！");
        return;
    }
    Tip(L"您的主页信息已成功提交，我们会尽快审核，感谢您的支持！");
}

void CShopInfoUploadDlg::UploadShopPicture(int nSlot, const CString& strPath)
{
    // The server gets the bare file name; the full path serves only to read the file on this
    // computer.
    const CString name = ShopPictureName(strPath);
    const CString param(ShopPictureParam(nSlot, name, m_strAgentNo).c_str());
    CString address;
    address.Format(L"%s:%s%s", CVelServerUrlEx::m_VELSERVER_URL_ROOT_GET.GetString(),
                   CVelServerUrlEx::m_VELSERVER_URL_POINT.GetString(),
                   CVelServerUrlEx::m_VELSERVER_UPLOADSHOPINFO_METHOD.GetString());
    CString reply;
    const int ok = CHttpHelper::HttpUpLoadFile(address + param, strPath, reply, name);
    reply.Trim();
    // A transport failure and the server's error code are treated alike: both are written to the
    // log, and the caller is told nothing.
    if (!ok || reply == CVelServerUrlEx::m_VELSERVER_RESULT_SERERR) {
        // The address without its fields: they name the account.
        CSuperLog::WriteLog(L"发送请求:" + address, 1, true);
        CSuperLog::WriteLog(L"获取返回值失败:" + reply, 1, true);
    }
}

bool CShopInfoUploadDlg::MarkSubmitted(const ShopCard& card, const CString& strFingerprint)
{
    // Set before saving because the status is stored together with the card. It also shows at
    // once, even if the save then fails.
    m_strStatus = kCardSubmitted;
    ShowStatus(m_strStatus);
    const BOOL stored = CVelMainBLL::SaveShopInfo(
        card[CARD_NAME], card[CARD_INDUSTRY], card[CARD_INTRO], card[CARD_MAINBIZ], card[CARD_CONTACTOR], card[CARD_TEL],
        card[CARD_WEB], card[CARD_QQ], card[CARD_ADDR], card[CARD_LOGO], card[CARD_PIC1], card[CARD_PIC2],
        card[CARD_PIC3], card[CARD_PIC4], card[CARD_PIC5], m_strAgentNo, m_strStatus, strFingerprint);
    // A card not stored keeps the old fingerprint, so the same card may be sent again.
    if (!stored) return false;
    // Card and fingerprint change together and only after the save, so the unchanged test in
    // OnSubmit always compares with a card that is really stored.
    m_card = card;
    m_strMD5 = strFingerprint;
    return true;
}

// The preview lies in the template's folder, so relative links such as img/default.png start from
// there.
CString CShopInfoUploadDlg::PreviewFile() { return CardPageFile(L"index.html"); }

void CShopInfoUploadDlg::OnPreview()
{
    AddEventLog(VelMainDlg(), L"0804");
    ShopCard card = ReadCard();
    // Kept before the paths are rewritten below, so m_card holds them as the user sees them in the
    // form.
    m_card = card;
    // The page is opened from the disk: its pictures are named the disk's way.
    for (int i = CARD_LOGO; i < CARD_FIELDS; ++i)
        if (!card[i].IsEmpty()) card[i] = CardDiskPath(card[i]);
    const CString tmpl = CUtil::ReadDataFromUFT8File(CardPageFile(L"tmpl.html"));
    const CString page =
        ShopCardPreview(tmpl, card, CardDiskPath(CardPageFile(L"images") + L"\\logo.png"));
    // Written beside and renamed: the browser never opens half a page.
    const CString target = PreviewFile();
    const CString temp = target + L".tmp";
    std::error_code ec;
    // An empty page is not reported here, since writing no text may well give 0. If the temporary
    // file is missing after that, the rename fails and reports it.
    if (CUtil::WriteUTF8DataToFile(temp, page) <= 0 && !page.IsEmpty()) {
        Tip(L"预览页面写入失败，请检查磁盘空间！");
        return;
    }
    // Replaces an earlier preview in one step. Both names lie in the same folder, so the file
    // never has to move to another volume.
    std::filesystem::rename(vel::NativePath(temp), vel::NativePath(target), ec);
    if (ec) {
        // The old preview stays in place and the leftover is removed. The second use of ec only
        // keeps remove from throwing; its result is not needed.
        std::filesystem::remove(vel::NativePath(temp), ec);
        Tip(L"预览页面写入失败，请检查磁盘空间！");
        return;
    }
    // A local file: the web-address opener would refuse it.
    vel::ShellOpen(target);
}

void CShopInfoUploadDlg::OnOpenCard()
{
    AddEventLog(VelMainDlg(), L"0806");
    // Without an account number there is no card address to build, so the general home page opens
    // instead.
    CHttpHelper::OpenUrl(m_strAgentNo.IsEmpty() ? CVelServerUrlEx::m_BRM_HOME_PAGE : ShopCardAddress(m_strAgentNo));
}

void CShopInfoUploadDlg::OnShare(UINT nID)
{
    const wchar_t* code = nID == IDC_SHARE_QZONE ? L"0811" : nID == IDC_SHARE_TENCENT ? L"0812" : L"0813";
    AddEventLog(VelMainDlg(), code);
    // The button's id goes straight to ShopCardShareUrl, which chooses the share page by it. A
    // changed id must be changed in that switch too, or the address comes back empty.
    CHttpHelper::OpenUrl(ShopCardShareUrl(nID, ShopCardAddress(m_strAgentNo)));
}

BOOL CShopInfoUploadDlg::PreTranslateMessage(MSG* pMsg)
{
    // Swallowed, so Escape cannot reach the dialog's cancel handling while a card is being typed.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        // The two long texts take Enter as a new line.
        const HWND focus = ::GetFocus();
        if (focus && (focus == FieldEdit(CARD_INTRO).GetSafeHwnd() || focus == FieldEdit(CARD_MAINBIZ).GetSafeHwnd()))
            return CDialog::PreTranslateMessage(pMsg);
        // With the focus anywhere but in those two texts, Enter acts as the submit button. TRUE
        // keeps the key from being handled a second time.
        OnSubmit();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// The white fill in OnPaint covers the whole client area, so nothing has to be erased before it.
BOOL CShopInfoUploadDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CShopInfoUploadDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    // The nine-part drawing keeps 5 pixels at each edge unstretched. The frame ends 20 pixels
    // above the bottom, where the shadow begins with the same 15 pixel margins; an image that is
    // not found is left out.
    if (CVelImage* bg = images->GetImage(L"\\images\\diy\\bg.png"))
        bg->Draw9grid(mem.GetSafeHdc(), CRect(15, 15, rc.right - 15, rc.bottom - 20), CRect(5, 5, 5, 5));
    if (CVelImage* shadow = images->GetImage(L"\\images\\diy\\shadow.png"))
        shadow->Draw(mem.GetSafeHdc(), 15, rc.bottom - 20, rc.Width() - 30, shadow->GetHeight());
}

void CShopInfoUploadDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // Releases the font that OnInitDialog made, so a window created again starts with a fresh one.
    m_fontBold.DeleteObject();
}
