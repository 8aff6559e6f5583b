/*
 * Shows a membership card with its holder, and starts the work done on it: reading, issuing,
 * editing, password, end date, photo and balance reconcile. The number in the card box drives the
 * page: ReadCard passes it to ShowCardInfo, which looks in the local database, asks the service if
 * needed, sets m_strCardID and m_strCustCode and then calls ShowMemberInfo. The tabs get the card
 * only after that, from the same members. The handlers treat an empty m_strCardID or m_strCustCode
 * as no card read. Layout places the controls, while ShowCardPanel decides which are visible and
 * how much room the tabs get.
 */
#include "VipCardDlg.h"

#include "AESHelper.h"
#include "CustVipScore.h"
#include "CustomerApp.h"
#include "DBAdapter.h"
#include "FileSystem.h"
#include "MemDC.h"
#include "MemberSet.h"
#include "PaintDC.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VipCardHisDlg.h"
#include "VipCardOptDlg.h"
#include "VipCardPswDlg.h"
#include "VipCardSeams.h"
#include "VipCardServer.h"
#include "VipCardText.h"

#include <json/json.h>

#include <cwchar>
#include <filesystem>
#include <system_error>

using namespace vel::vipcard;

namespace {

const wchar_t kDefaultPhoto[] = L"\\images\\customer\\costomer_head.png";
// Used both to add the tab and to recognise it when F5 is pressed, so the two must stay the same
// text.
const wchar_t kOptTab[] = L"会员卡操作";
const COLORREF kBlue = RGB(74, 154, 227);

// Index into m_values, kValueIDs and kValueTexts, which must keep this order; a new entry goes
// before V_COUNT and into both tables.
enum Value { V_KIND, V_ADD, V_FREE, V_USED, V_LEAVE, V_START, V_NAME, V_SEX, V_BIRTH, V_TEL, V_QQ, V_ADDR, V_REMARK, V_COUNT };
const UINT kValueIDs[V_COUNT] = {CVipCardDlg::IDC_KIND, CVipCardDlg::IDC_ADD,   CVipCardDlg::IDC_FREE,
                                 CVipCardDlg::IDC_USED, CVipCardDlg::IDC_LEAVE, CVipCardDlg::IDC_START,
                                 CVipCardDlg::IDC_NAME, CVipCardDlg::IDC_SEX,   CVipCardDlg::IDC_BIRTH,
                                 CVipCardDlg::IDC_TEL,  CVipCardDlg::IDC_QQ,    CVipCardDlg::IDC_ADDR,
                                 CVipCardDlg::IDC_REMARK};
// Placeholder captions; ShowCardInfo and ShowMemberInfo overwrite them before the page is used.
const wchar_t* const kValueTexts[V_COUNT] = {L"类别", L"充值", L"赠送", L"已用", L"剩余", L"开始时间", L"姓名",
                                             L"性别", L"生日", L"电话", L"QQ",   L"地址",     L"备注"};

// Index into m_labels and kLabels. The order of the table must match, because Layout places labels
// by these names.
enum Label { L_CARDBOX, L_KIND, L_PSW, L_ADD, L_FREE, L_USED, L_LEAVE, L_START, L_END, L_NAME, L_POINTS, L_SEX, L_BIRTH,
             L_TEL, L_QQ, L_ADDR, L_REMARK, L_COUNT };
const struct {
    UINT id;
    const wchar_t* text;
} kLabels[L_COUNT] = {
    {CVipCardDlg::IDC_CARDBOX_LABEL, L"卡号(或电话、姓名)"}, {CVipCardDlg::IDC_KIND_LABEL, L"卡类型："},
    {CVipCardDlg::IDC_PSW_LABEL, L"密码："},                 {CVipCardDlg::IDC_ADD_LABEL, L"充值："},
    {CVipCardDlg::IDC_FREE_LABEL, L"赠送："},                {CVipCardDlg::IDC_USED_LABEL, L"已用："},
    {CVipCardDlg::IDC_LEAVE_LABEL, L"剩余："},               {CVipCardDlg::IDC_START_LABEL, L"开始日期："},
    {CVipCardDlg::IDC_END_LABEL, L"结束日期："},             {CVipCardDlg::IDC_NAME_LABEL, L"姓名："},
    {CVipCardDlg::IDC_POINTS_LABEL, L"积分："},              {CVipCardDlg::IDC_SEX_LABEL, L"类别："},
    {CVipCardDlg::IDC_BIRTH_LABEL, L"生日："},               {CVipCardDlg::IDC_TEL_LABEL, L"电话："},
    {CVipCardDlg::IDC_QQ_LABEL, L"ＱＱ："},                  {CVipCardDlg::IDC_ADDR_LABEL, L"地址："},
    {CVipCardDlg::IDC_REMARK_LABEL, L"备注："},
};

// Gives none when the row is no object or the key is missing or null. Whole numbers come out
// without decimals and other numbers with up to six significant digits, so 12.5 stays "12.5". A
// nested array or object gives an empty text, not none.
CString JsonText(const Json::Value& row, const char* key, const wchar_t* none = L"")
{
    if (!row.isObject() || !row.isMember(key) || row[key].isNull()) return none;
    const Json::Value& v = row[key];
    if (v.isString()) return CString(v.asString().c_str());
    CString s;
    if (v.isIntegral()) s.Format(L"%lld", static_cast<long long>(v.asInt64()));
    else if (v.isDouble()) s.Format(L"%g", v.asDouble());
    return s;
}

std::filesystem::path Native(const CString& path) { return std::filesystem::path(vel::NativePath(path)); }

// A path the picture dialogs give: below the program folder when it starts
// with a backslash, else a file of its own.
CString FullPath(const CString& path)
{
    // The emptiness test comes first because path[0] needs at least one character.
    if (!path.IsEmpty() && path[0] == L'\\') return CUtil::GetCurrentPath() + path;
    return path;
}

} // namespace

CVipCardDlg::CVipCardDlg() : CCustPluginDlg(IDD)
{
    m_pBack = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\custom_bg.png");
    MapCommand(IDC_READ, &CVipCardDlg::OnReadClicked);
    MapCommand(IDC_ISSUE, &CVipCardDlg::OnIssueClicked);
    MapCommand(IDC_PSW_LINK, &CVipCardDlg::OnPasswordClicked);
    MapCommand(IDC_PICK_PHOTO, &CVipCardDlg::OnPickPhoto);
    MapCommand(IDC_CAMERA, &CVipCardDlg::OnCameraClicked);
    MapCommand(IDC_RECONCILE, &CVipCardDlg::OnReconcileClicked);
    MapCommand(IDC_EDIT_MEMBER, &CVipCardDlg::OnEditMemberClicked);
    MapCommand(IDC_POINTS, &CVipCardDlg::OnPointsClicked);
    MapCommand(IDC_END_LINK, &CVipCardDlg::OnEndDateClicked);
    MapCommand(IDC_END_SAVE, &CVipCardDlg::OnEndDateSave);
    MapMessage(CVelSelectWnd::MSG_PICK, &CVipCardDlg::OnCardPicked);
    MapMessage(MSG_CARD_CHANGED, &CVipCardDlg::OnCardChanged);
    MapMessage(MSG_PHOTO, &CVipCardDlg::OnPhotoTaken);
    MapMessage(MSG_EXPAND, &CVipCardDlg::OnExpand);
    MapMessage(MSG_PHOTO_DOWNLOADED, &CVipCardDlg::OnPhotoDownloaded);
}

CVipCardDlg::~CVipCardDlg() = default;

DialogTemplate CVipCardDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 640);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    for (const auto& l : kLabels) t.items.push_back({L"STATIC", l.text, l.id, CRect(0, 0, 10, 10), vis});
    // The values are owner-drawn buttons rather than statics; OnInitDialog puts them in static
    // mode so that they only display text.
    for (int i = 0; i < V_COUNT; ++i)
        t.items.push_back({L"BUTTON", kValueTexts[i], kValueIDs[i], CRect(0, 0, 10, 10), vis | BS_OWNERDRAW});
    const struct {
        UINT id;
        const wchar_t* text;
    } links[] = {{IDC_RECONCILE, L"刷新余额"}, {IDC_CARD_TITLE, L"会员卡信息"}, {IDC_MEMBER_TITLE, L"会员信息"},
                 {IDC_PSW_LINK, L"修改密码"},  {IDC_END_LINK, L"结束日期"},     {IDC_POINTS, L"静态"},
                 {IDC_EDIT_MEMBER, L"资料修改"}};
    // A static control reports clicks to its parent only with SS_NOTIFY, and the links among these
    // depend on that for their MapCommand handlers.
    for (const auto& l : links) t.items.push_back({L"STATIC", l.text, l.id, CRect(0, 0, 10, 10), vis | SS_NOTIFY});
    t.items.push_back({L"BUTTON", L"读卡(&R)", IDC_READ, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"开卡(&N)", IDC_ISSUE, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    // Created hidden, as it belongs to the end-date edit that OnEndDateClicked opens.
    t.items.push_back({L"BUTTON", L"保存", IDC_END_SAVE, CRect(0, 0, 10, 10), WS_CHILD | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"", IDC_PHOTO, CRect(0, 0, 10, 10), vis | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"查看", IDC_PICK_PHOTO, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"拍照", IDC_CAMERA, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"EDIT", L"", IDC_PSW_EDIT, CRect(0, 0, 10, 10), WS_CHILD | ES_PASSWORD});
    return t;
}

// The order matters: the card box and the server must exist before ShowCardInfo, which reads the
// one and may call the other, and the tabs must exist before Layout, which otherwise returns
// without placing anything.
BOOL CVipCardDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_hPluginWnd = m_hWnd;
    CVelCustomerApp::Get().SetSlot(L"FHYK01", this);
    SetWindowText(L"会员卡");
    for (int i = 0; i < L_COUNT; ++i) m_labels[i].SubclassDlgItem(kLabels[i].id, this);
    for (int i = 0; i < V_COUNT; ++i) {
        m_values[i].SubclassDlgItem(kValueIDs[i], this);
        m_values[i].SetBackgroundImage(L"", L"", L"");
        m_values[i].SetStaticMode();
        m_values[i].SetAlignLeft();
    }
    m_values[V_LEAVE].SetTextColor(RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(190, 190, 190));
    m_linkReconcile.SubclassDlgItem(IDC_RECONCILE, this);
    m_linkReconcile.SetHyLink(L"", RGB(134, 148, 159));
    m_cardTitle.SubclassDlgItem(IDC_CARD_TITLE, this);
    m_memberTitle.SubclassDlgItem(IDC_MEMBER_TITLE, this);
    for (CVelStatic* title : {&m_cardTitle, &m_memberTitle}) {
        title->SetTextColor(kBlue);
        title->SetFontSize(12, 0, 0, 0);
    }
    m_linkPsw.SubclassDlgItem(IDC_PSW_LINK, this);
    m_linkEnd.SubclassDlgItem(IDC_END_LINK, this);
    m_linkPoints.SubclassDlgItem(IDC_POINTS, this);
    m_linkEdit.SubclassDlgItem(IDC_EDIT_MEMBER, this);
    for (CVelStatic* link : {&m_linkPsw, &m_linkEnd, &m_linkPoints, &m_linkEdit}) link->SetHyLink(L"", kBlue);
    m_pswEdit.SubclassDlgItem(IDC_PSW_EDIT, this);
    m_pswEdit.ShowWindow(SW_HIDE);
    m_btnRead.SubclassDlgItem(IDC_READ, this);
    m_btnIssue.SubclassDlgItem(IDC_ISSUE, this);
    m_btnIssue.SetRedBtn(1);
    m_btnEndSave.SubclassDlgItem(IDC_END_SAVE, this);
    m_photo.SubclassDlgItem(IDC_PHOTO, this);
    m_photo.SetBackgroundDrawStyle(1);
    m_btnPick.SubclassDlgItem(IDC_PICK_PHOTO, this);
    m_btnCamera.SubclassDlgItem(IDC_CAMERA, this);
    m_endPicker.Create(WS_CHILD | WS_TABSTOP, CRect(0, 0, 10, 10), this, IDC_END_PICKER);

    m_cardBox.Create(this, IDC_CARDBOX, 16, 1);
    m_cardBox.SetListSize(500, 200);
    ReloadCardList();

    // The server gets the window and a message number, so that a downloaded photo is reported to
    // OnPhotoDownloaded. The callbacks below capture this and must not be called after the page is
    // gone.
    m_server = std::make_unique<CVipCardServer>(this, m_hWnd, MSG_PHOTO_DOWNLOADED);
    m_server->onCardListChanged = [this] { ReloadCardList(); };
    m_server->onBlankCard = [this] { PopTip(L"空白卡，请先开卡！"); };
    m_server->onShowCard = [this] { ShowCardInfo(true, true); };

    m_tabs.Create(CRect(0, 0, 100, 100), this, IDC_TABS);
    m_pOpt = new CVipCardOptDlg(&m_tabs);
    m_pOpt->Create(CVipCardOptDlg::IDD, &m_tabs);
    m_pHis = new CVipCardHisDlg(&m_tabs);
    m_pHis->Create(CVipCardHisDlg::IDD, &m_tabs);
    m_pScore = new CCustVipScore(&m_tabs);
    // Set before Create, so that the flag already holds while the window is being built.
    m_pScore->m_bEmbedded = true;
    m_pScore->Create(CCustVipScore::IDD, &m_tabs);
    m_tabs.AddItem(kOptTab, L"会员卡消费，充值，退卡等操作", m_pOpt);
    m_tabs.AddItem(L"消费记录", L"会员卡消费，充值，退卡等历史记录", m_pHis);
    m_tabs.AddItem(L"会员积分", L"会员卡积分和兑换历史", m_pScore);
    m_tabs.SetCurrentItem(0);

    m_btnEndSave.ShowWindow(SW_HIDE);
    m_endPicker.ShowWindow(SW_HIDE);
    m_linkEnd.ShowWindow(SW_SHOW);
    Layout();
    // The card box is still empty here, so no query runs and the page shows its defaults: zeros,
    // today's date and the standard photo.
    ShowCardInfo(true, true);
    SetTimer(1, 100, nullptr);
    return TRUE;
}

// Command 101 opens the card whose number or customer name is given in p4, where null counts as
// empty text. Command 105 redraws the current card from the local database without tips or a
// service call. Other commands do nothing.
int CVipCardDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR p4)
{
    if (nCmd == 101) {
        ReloadCardList();
        CString text = p4 ? CString(reinterpret_cast<const wchar_t*>(p4)) : CString();
        // A name stands for that customer's newest card.
        if (!text.IsEmpty() && !CUtil::IsDigit(text)) text = CVelDataCommon::GetVIPCardNoByCustName(text);
        m_cardBox.SetWindowTextW(text);
        ReadCard();
    } else if (nCmd == 105) {
        ShowCardInfo(false, false);
        HandCardToTabs();
    }
    return 0;
}

CString CVipCardDlg::Text(UINT nID) const
{
    // The card box is a composite control, so its text comes from its own method and is trimmed,
    // unlike the other controls' text.
    if (nID == IDC_CARDBOX) return CardBoxText();
    CString s;
    if (const CWnd* w = GetDlgItem(nID)) w->GetWindowText(s);
    return s;
}

CString CVipCardDlg::CardBoxText() const
{
    CString s;
    m_cardBox.GetWindowTextW(s);
    s.Trim();
    return s;
}

void CVipCardDlg::SetValue(CVelBtn& value, const CString& text)
{
    value.SetWindowTextW(text);
    // The value is owner-drawn, so the new text is followed by a request to repaint.
    value.Invalidate();
}

void CVipCardDlg::Tip(const CString& text)
{
    m_strLastMessage = text;
    CardTip(this, text);
}

// For messages about the typed number: the bubble is placed at the card box, and the focus goes
// back there so that the number can be corrected.
void CVipCardDlg::PopTip(const CString& text)
{
    m_strLastMessage = text;
    CRect rc;
    m_cardBox.GetWindowRect(&rc);
    ShowPopupTips(text, this, rc.left + 15, rc.top, ARROW_BOTTOM_LEFT, L"", 2000);
    m_cardBox.SetEditFocus();
}

void CVipCardDlg::ReloadCardList()
{
    CStringArray rows;
    CVelGetSelData::GetVipCardList(&CDBAdapter::GetInstance()->m_db, rows);
    // The typed number is kept across the change of list, so a refresh does not disturb the card
    // on the page.
    const CString text = CardBoxText();
    m_cardBox.SetListData(rows);
    m_cardBox.SetWindowTextW(text);
}

// Fills the card half of the page from the number in the box and then the member half. With bFetch
// a card missing locally is asked for from the service; without it a miss just shows the defaults.
// bTips matters only together with bFetch, as tips are given only after a failed fetch.
void CVipCardDlg::ShowCardInfo(bool bTips, bool bFetch)
{
    const CString today = CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime());
    CString name, add = L"0", free = L"0", used = L"0", leave = L"0", start = today, end = today;
    int type = 0, state = 0;
    // Cleared before the look-up, so that a number that is not found cannot leave the previous
    // card's identity behind for the handlers to act on.
    m_strCardID.Empty();
    m_strCustCode.Empty();
    m_strPhotoPath.Empty();
    m_nCardType = 0;
    const CString number = CardBoxText();
    if (!number.IsEmpty()) {
        CppSQLite3Query q = CVelDataCommon::GetVipCardInfo(number, L"");
        if (q.eof()) {
            const BOOL returned = m_bll.VipCardIsRefund(number);
            if (bFetch) {
                // The statement is closed before the service call, so that no read is still open
                // on the table if the call stores the card. A returned card is not requested
                // again.
                q.finalize();
                if (!returned) m_server->GetWebVipCard(number);
                q = CVelDataCommon::GetVipCardInfo(number, L"");
                if (q.eof()) {
                    // A number known only as a blank card needs issuing, an unknown one needs
                    // importing, hence the two tips.
                    const BOOL blank = m_bll.GetVipCardBaseInfo(number);
                    if (bTips) PopTip(blank ? L"空白卡，请先开卡！" : L"卡信息不存在，请先导入！");
                }
                // Queried afresh after the look-ups above, so the fields below are read from the
                // table as it stands now.
                q.finalize();
                q = CVelDataCommon::GetVipCardInfo(number, L"");
            }
        }
        if (!q.eof()) {
            m_strCustCode = q.getStringField(L"CustCode", L"");
            name = q.getStringField(L"CardName", L"");
            m_strCardID = q.getStringField(L"CardID", L"");
            type = q.getIntField(L"CardType", 0);
            add = q.getStringField(L"AddAmount", L"0");
            free = q.getStringField(L"FreeAmount", L"0");
            used = q.getStringField(L"UsedAmount", L"0");
            leave = q.getStringField(L"LeaveAmount", L"0");
            start = q.getStringField(L"StartDate", L"");
            end = q.getStringField(L"EndDate", L"");
            state = q.getIntField(L"Status", 0);
            m_nCardType = type;
        }
    }
    // The type is a set of bits and the count bit is tested first, here and below, so a card with
    // both bits is treated as a count card. A card with neither, or no card, counts as a
    // stored-value card.
    if (name.IsEmpty()) name = (type & kCountCard) ? L"次卡" : (type & kPeriodCard) ? L"期限卡" : L"充值卡";
    if (state == kReturned) name += L"(退卡)";
    else if (state == kLost) name += L"(挂失)";
    else if (state == kStopped) name += L"(停用)";
    const auto number2 = [](const CString& s, int decimals) {
        return CUtil::GetFormatString(std::wcstod(s.GetString(), nullptr), decimals);
    };
    // Count cards hold numbers of visits, so they are shown without decimals; stored-value cards
    // below get two.
    if (type & kCountCard) {
        add = number2(add, 0);
        free = number2(free, 0);
        used = number2(used, 0);
        leave = number2(leave, 0);
    } else if (type & kPeriodCard) {
        add.Empty();
        free.Empty();
        used = number2(used, 0);
        // A period card has no balance, so the days left stand in its place, such as "30天". At
        // zero or below the text says stopped or expired, depending on the state.
        const int days = DaysLeft(COleDateTime::GetCurrentTime(), end);
        if (days > 0) leave.Format(L"%d天", days);
        else leave = state == kStopped ? L"停用" : L"已过期";
    } else {
        add = number2(add, 2);
        free = number2(free, 2);
        used = number2(used, 2);
        leave = number2(leave, 2);
    }
    SetValue(m_values[V_KIND], name);
    SetValue(m_values[V_ADD], add);
    SetValue(m_values[V_FREE], free);
    SetValue(m_values[V_USED], used);
    SetValue(m_values[V_LEAVE], leave);
    SetValue(m_values[V_START], start);
    m_linkEnd.SetWindowTextW(end);
    m_linkEnd.Invalidate();
    // The picker starts from the date shown in the link. The lines below close a running end-date
    // edit, so a redisplay drops a date that was picked but not saved.
    m_endPicker.SetTime(ParseDay(end));
    m_endPicker.ShowWindow(SW_HIDE);
    m_btnEndSave.ShowWindow(SW_HIDE);
    m_linkEnd.ShowWindow(m_nPanelState ? SW_SHOW : SW_HIDE);
    m_bEndEditing = false;
    // Comes last because it looks the member up by the m_strCustCode set above.
    ShowMemberInfo();
}

// Without a customer code the member fields return to their defaults, which also clears the
// previous member. If several rows come back, the last one is shown.
void CVipCardDlg::ShowMemberInfo()
{
    CString name, tel, qq, addr, remark, points, sex = L"男", birth = L"1900-01-01", photo = kDefaultPhoto;
    if (!m_strCustCode.IsEmpty()) {
        const Json::Value rows = m_bll.GetCustomerList(L"", m_strCustCode);
        // A failed look-up (not an empty one) leaves the member shown.
        if (!rows.isArray() && !rows.isNull()) return;
        for (const Json::Value& r : rows) {
            birth = JsonText(r, "BirthDay");
            sex = JsonText(r, "Sex") == L"1" ? L"男" : L"女";
            tel = JsonText(r, "Tel");
            qq = JsonText(r, "QQ");
            addr = JsonText(r, "Addr");
            remark = JsonText(r, "Remark");
            name = JsonText(r, "CustName");
            // Points are the opening plus the earned score; a missing field counts as 0, so 100
            // and nothing gives "100".
            const double score = std::wcstod(JsonText(r, "InitScore", L"0"), nullptr) +
                                 std::wcstod(JsonText(r, "CurScore", L"0"), nullptr);
            points.Format(L"%.0lf", score);
            // The row holds a picture code, not a path. A missing code and a code without a
            // picture both end at the standard photo.
            const CString code = JsonText(r, "CustPhotoName");
            photo = code.IsEmpty() ? CString() : CUtil::GetPicturePathByCode(code);
            if (photo.IsEmpty()) photo = kDefaultPhoto;
        }
    }
    m_strPhotoPath = photo;
    SetValue(m_values[V_NAME], name);
    SetValue(m_values[V_SEX], sex);
    SetValue(m_values[V_TEL], tel);
    SetValue(m_values[V_QQ], qq);
    SetValue(m_values[V_ADDR], addr);
    SetValue(m_values[V_REMARK], remark);
    // These two dates mean that no birthday was entered and are shown as blank. ReadCard relies on
    // that: a blank text is too short for its birthday check, so no greeting appears.
    SetValue(m_values[V_BIRTH], birth == L"1900-01-01" || birth == L"1984-01-01" ? CString() : birth);
    m_linkPoints.SetWindowTextW(points);
    // Hiding the link makes the page repaint the area beneath it, so the old digits do not show
    // through the transparent text.
    m_linkPoints.ShowWindow(SW_HIDE);
    m_linkPoints.ShowWindow(SW_SHOW);
    m_photo.SetBackgroundImage(photo, photo, photo);
    m_photo.Invalidate();
}

// Call only after ShowCardInfo, which sets the ID and type passed on here. The history tab gets
// its ID before loading, because the load depends on it.
void CVipCardDlg::HandCardToTabs()
{
    m_pOpt->SetCardID(m_strCardID);
    m_pOpt->SetCardType(m_nCardType);
    m_pHis->SetCardID(m_strCardID);
    m_pHis->LoadHistory();
}

void CVipCardDlg::ReadCard()
{
    ShowCardInfo(true, true);
    HandCardToTabs();
    // The name is read back from the control ShowMemberInfo has just filled, so this must stay
    // below ShowCardInfo.
    m_pScore->SetCustName(Text(IDC_NAME));
    m_pScore->LoadScoreList();
    CRect rc;
    GetClientRect(&rc);
    // Repaints only the card and member half, not the tabs. On a page 1000 by 640 that is from x
    // 20 and y 50 down to 50 + 590 * 42 / 100 = 297.
    InvalidateRect(CRect(rc.left + 20, rc.top + 50, rc.right, rc.top + 50 + (rc.Height() - 50) * 42 / 100), FALSE);
    const CString birth = Text(IDC_BIRTH);
    if (!m_strCardID.IsEmpty() && birth.GetLength() >= 10) {
        // Compares month and day only: "1990-05-17" gives "05-17". The length test above makes
        // sure those characters are there.
        if (birth.Mid(5, 5) == CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime()).Mid(5, 5)) {
            CString greeting;
            greeting.Format(L"祝：【%s】生日快乐！", Text(IDC_NAME).GetString());
            ShowMessageBox(greeting, 16, 0, nullptr);
        }
    }
    SetTimer(1, 100, nullptr);
}

LRESULT CVipCardDlg::OnCardPicked(WPARAM, LPARAM lParam)
{
    // The message carries the ID of the sending control; picks from others are ignored.
    if (static_cast<UINT>(lParam) != IDC_CARDBOX) return 0;
    ReadCard();
    SetTimer(2, 100, nullptr);
    return 0;
}

LRESULT CVipCardDlg::OnCardChanged(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 1) {
        // The text behind lParam belongs to the sender, so it is copied into a member before the
        // deletion starts.
        m_strCardToDelete = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
        m_server->StartCardDeletion(m_strCardToDelete);
        return 0;
    }
    // The change is already in the local database, so the card is shown again without asking the
    // service.
    ShowCardInfo(true, false);
    ReloadCardList();
    m_pHis->SetCardID(m_strCardID);
    m_pHis->LoadHistory();
    return 0;
}

LRESULT CVipCardDlg::OnExpand(WPARAM wParam, LPARAM)
{
    // 5 and 0 are the values of SW_SHOW and SW_HIDE, which ShowCardPanel passes straight to
    // ShowWindow.
    ShowCardPanel(wParam ? 5 : 0);
    return wParam ? 0 : 1;
}

LRESULT CVipCardDlg::OnPhotoDownloaded(WPARAM, LPARAM)
{
    // Looks the member up again, so that the picture code now leads to the downloaded file.
    ShowMemberInfo();
    return 0;
}

void CVipCardDlg::OnIssueClicked()
{
    NewCardRequest r;
    r.mode = 0;
    // A typed number that matched no card is offered as the number of the new one. If a card is
    // shown, its number is taken, so the field stays empty.
    if (m_strCardID.IsEmpty()) r.cardNo = CardBoxText();
    r.host = m_pPluginMain;
    RunNewCardDialog(this, r);
}

void CVipCardDlg::OnEditMemberClicked()
{
    if (m_strCustCode.IsEmpty()) return Tip(L"请先读卡！");
    NewCardRequest r;
    r.mode = 1;
    r.custCode = m_strCustCode;
    r.cardNo = CardBoxText();
    r.host = m_pPluginMain;
    if (RunNewCardDialog(this, r) != IDOK) return;
    // The edit may have changed the name and other details, so card, tabs and list are all
    // reloaded; a cancelled dialog leaves them alone.
    ReadCard();
    ReloadCardList();
}

void CVipCardDlg::OnPointsClicked()
{
    if (m_strCustCode.IsEmpty()) return Tip(L"请先读卡！");
    CMemberSet dlg(this);
    dlg.m_strCustCode = m_strCustCode;
    // Set before DoModal, because the dialog loads the points by this name while it opens.
    dlg.m_strCustName = Text(IDC_NAME);
    dlg.DoModal();
    // Runs whatever way the dialog was closed, since it saves points while still open.
    ShowMemberInfo();
}

void CVipCardDlg::OnPasswordClicked()
{
    if (m_strCardID.IsEmpty()) return Tip(L"请先读卡！");
    CVipCardPswDlg dlg(this);
    // An empty password counts as a cancel, so the stored one stays.
    if (dlg.DoModal() != IDOK || dlg.m_strPassword.IsEmpty()) return;
    const CString secret =
        CAESHelper().AESEncryption(dlg.m_strPassword, CAESHelper::GetParamKey(), CAESHelper::GetParamIV(), 0);
    // The password and the emptied UpdateDate, which marks the card for upload, belong together,
    // so both are written in one transaction.
    const bool stored = InTransaction([&] {
        return CVelDataCommon::UpdateTableFieldStr(L"PassWord", secret, L"T_VipCard", L"CardID", m_strCardID) &&
               CVelDataCommon::UpdateTableFieldStr(L"UpdateDate", L"", L"T_VipCard", L"CardID", m_strCardID);
    });
    if (stored) Tip(L"修改密码成功！");
}

void CVipCardDlg::OnEndDateClicked()
{
    if (m_strCustCode.IsEmpty()) return Tip(L"请先读卡！");
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"012007")) return Tip(L"您没有权限，请联系管理员！");
    // Remembered in a flag because a resize runs ShowCardPanel, which would otherwise bring the
    // link back over the picker.
    m_bEndEditing = true;
    m_linkEnd.ShowWindow(SW_HIDE);
    m_endPicker.ShowWindow(SW_SHOW);
    m_btnEndSave.ShowWindow(SW_SHOW);
    m_endPicker.SetFocus();
}

void CVipCardDlg::OnEndDateSave()
{
    COleDateTime picked;
    m_endPicker.GetTime(picked);
    const CString date = CUtil::COleDateTime2CString(picked);
    // The new date is marked for upload and logged, so that the next
    // reconcile with the service does not take it back.
    const bool stored = InTransaction([&] {
        // A step that fails returns false and skips the rest, so a date is not accepted without
        // its upload mark and log entry.
        if (!CVelDataCommon::UpdateTableFieldStr(L"EndDate", date, L"T_VipCard", L"CardID", m_strCardID)) return false;
        if (!CVelDataCommon::UpdateTableFieldStr(L"UpdateDate", L"", L"T_VipCard", L"CardID", m_strCardID)) return false;
        CString log;
        log.Format(L"修改卡号[%s]的结束日期为%s", CardBoxText().GetString(), date.GetString());
        return CDBAdapter::GetInstance()->WriteOperateLog(L"客户", L"会员卡", L"修改", log) != FALSE;
    });
    if (stored) Tip(L"修改结束日期成功！");
    m_linkEnd.SetWindowTextW(date);
    m_linkEnd.ShowWindow(m_nPanelState ? SW_SHOW : SW_HIDE);
    m_endPicker.ShowWindow(SW_HIDE);
    m_btnEndSave.ShowWindow(SW_HIDE);
    m_bEndEditing = false;
}

void CVipCardDlg::OnPickPhoto()
{
    if (m_strCardID.IsEmpty()) return Tip(L"请先开卡！");
    const CString old = m_strPhotoPath;
    // The dialog works on a copy; an empty or unchanged path means that no new picture was chosen.
    CString path = m_strPhotoPath;
    ShowPictureDlg(this, path, 1);
    if (path.IsEmpty() || path == old) return;
    TakePhoto(path);
}

void CVipCardDlg::OnCameraClicked()
{
    if (m_strCardID.IsEmpty()) return Tip(L"请先开卡！");
    ShowCameraDlg(this, L"");
}

LRESULT CVipCardDlg::OnPhotoTaken(WPARAM wParam, LPARAM)
{
    const CString path = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    // The card is checked again here, since the page may have moved to another card by the time
    // the picture arrives.
    if (!path.IsEmpty() && !m_strCardID.IsEmpty()) TakePhoto(path);
    return 0;
}

void CVipCardDlg::TakePhoto(const CString& strPath)
{
    namespace fs = std::filesystem;
    const CString code = m_strCustCode;
    if (code.IsEmpty()) return;
    const CString folder = CUtil::GetCurrentPath() + L"\\userPicFolder";
    const fs::path source = Native(FullPath(strPath));
    const fs::path target = Native(folder + L"\\" + code + L".jpg");
    const fs::path staged = Native(folder + L"\\" + code + L".jpg.new");
    std::error_code ec;
    fs::create_directories(Native(folder), ec);
    // If the chosen file is already the stored photo, copying and renaming are skipped and only
    // the later steps run. The existence test comes first, because equivalent reports an error for
    // a missing file.
    const bool same = fs::exists(target, ec) && fs::equivalent(source, target, ec);
    if (!same) {
        // Copied next to the member's photo first and renamed over it only
        // when whole: a failing step leaves the old photo as it was.
        ec.clear();
        if (!fs::copy_file(source, staged, fs::copy_options::overwrite_existing, ec) || ec) {
            fs::remove(staged, ec);
            return Tip(L"照片保存失败！");
        }
        fs::rename(staged, target, ec);
        if (ec) {
            fs::remove(staged, ec);
            return Tip(L"照片保存失败！");
        }
        // A picture the dialogs left in the photo folder under another name was only a step.
        std::error_code ignored;
        if (source.parent_path() == target.parent_path() && source.filename() != target.filename())
            fs::remove(source, ignored);
    }
    CUtil::CopyPictureToUpload(code + L".jpg");
    const CString relative = L"\\userPicFolder\\" + code + L".jpg";
    // The new photo has the same path as the old one, so the cached image must go or the old
    // picture would be drawn again.
    CVelImageMgr::GetInstance()->RemoveItem(relative);
    // The row stores the customer code as the picture code, which ShowMemberInfo later turns back
    // into a path.
    if (!InTransaction([&] {
            return CVelDataCommon::UpdateTableFieldStr(L"CustPhotoName", code, L"T_Customer", L"CustCode", code) != FALSE;
        }))
        return;
    m_photo.SetBackgroundImage(relative, relative, relative);
    m_photo.Invalidate();
    // OnPickPhoto compares against this path to see whether another picture was chosen.
    m_strPhotoPath = relative;
    CVelDataCommon::MakeMobCustFile(code, 0);
}

void CVipCardDlg::OnReconcileClicked() { m_server->ReconcileBalance(CardBoxText()); }

// Handles the keys before the focused control sees them. Enter and Escape end here wherever the
// focus is, so they cannot reach the dialog's default handling and close the page.
BOOL CVipCardDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        const HWND focus = ::GetFocus();
        // The focus usually sits in an edit inside the card box, so its child windows are tested
        // as well.
        const bool inBox = focus && (focus == m_cardBox.m_hWnd || ::IsChild(m_cardBox.m_hWnd, focus));
        const bool inPicker = focus && focus == m_endPicker.m_hWnd;
        // A key pressed elsewhere sends the focus back to the card box after 100 ms. The date
        // picker is left out, or typing a date would be interrupted.
        if (!inBox && !inPicker) SetTimer(1, 100, nullptr);
        if (pMsg->wParam == VK_F5 && m_tabs.GetCurrentWndName() == kOptTab) {
            m_pOpt->SettleOperation();
            return TRUE;
        }
        if (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE) {
            // Enter in the card box reads the card typed there.
            if (pMsg->wParam == VK_RETURN && inBox) ReadCard();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CVipCardDlg::OnTimer(UINT_PTR nIDEvent)
{
    // Makes each timer fire once. Setting timer 1 again while it is pending only restarts the
    // wait, so its many callers do not pile up.
    KillTimer(nIDEvent);
    if (nIDEvent == 1 && m_cardBox.IsWindow()) m_cardBox.SetEditFocus();
}

void CVipCardDlg::OnSetFocus(CWnd* pOldWnd)
{
    CDialog::OnSetFocus(pOldWnd);
    // Goes through the timer so that the focus moves on only after the current change has
    // finished.
    SetTimer(1, 100, nullptr);
}

// nShow is a ShowWindow value and is also kept as the panel state, where 0 means folded away.
// Later displays and Layout use the kept value.
void CVipCardDlg::ShowCardPanel(int nShow)
{
    m_nPanelState = nShow;
    for (int i = 0; i < L_COUNT; ++i)
        if (i != L_POINTS && i != L_CARDBOX) m_labels[i].ShowWindow(nShow);
    for (int i = 0; i < V_COUNT; ++i) m_values[i].ShowWindow(nShow);
    for (CWnd* w : std::initializer_list<CWnd*>{&m_cardTitle, &m_memberTitle, &m_linkEdit, &m_linkPsw, &m_photo,
                                                &m_btnPick, &m_btnCamera})
        w->ShowWindow(nShow);
    // The link and the picker share one place, so at most one of them is visible, depending on
    // whether the date is being edited.
    m_linkEnd.ShowWindow(m_bEndEditing ? SW_HIDE : nShow);
    m_endPicker.ShowWindow(m_bEndEditing ? nShow : SW_HIDE);
    m_btnEndSave.ShowWindow(m_bEndEditing ? nShow : SW_HIDE);
    CRect rc;
    GetClientRect(&rc);
    // On a page 640 high the tabs start at 288 with the panel open and at 50 with it folded, just
    // below the card box row.
    const int top = nShow ? rc.top + static_cast<int>(rc.Height() * 0.45) : rc.top + 50;
    // In a very low window the height would turn negative, so it stops at 0.
    m_tabs.MoveWindow(rc.left + 13, top, rc.Width() - 26, std::max(0, static_cast<int>(rc.bottom) - 15 - top));
}

void CVipCardDlg::Layout()
{
    // Size messages can arrive before OnInitDialog has created the controls, and a minimised
    // window has no useful client area.
    if (!m_btnIssue.IsWindow() || !m_tabs.IsWindow() || IsIconic()) return;
    CRect rc;
    GetClientRect(&rc);
    const int L = rc.left, T = rc.top, R = rc.right, W = rc.Width();
    // For a width of 1000: C is 500, the middle line; d is 230, a column on the left, and h 170,
    // its value field; g is 143, a column on the right, and k 103, its value field. The second
    // left value thus runs from 315 to 485, short of the middle.
    const int C = W / 2, d = (C - 40) / 2, h = d - 60, g = (C - 70) / 3, k = g - 40;
    m_labels[L_CARDBOX].MoveWindow(L + 10, T + 20, 120, 20);
    m_cardBox.MoveWindow(L + 130, T + 18, 150, 23);
    m_btnRead.MoveWindow(L + 282, T + 18, 60, 23);
    m_btnIssue.MoveWindow(L + 352, T + 18, 60, 23);
    m_linkReconcile.MoveWindow(R - 100, T + 21, 80, 16);
    m_cardTitle.MoveWindow(L + 15, T + 55, 80, 20);
    const int rows[4] = {T + 85, T + 116, T + 147, T + 178};
    const int leftLabels[4][2] = {{L_KIND, L_PSW}, {L_ADD, L_FREE}, {L_USED, L_LEAVE}, {L_START, L_END}};
    // -1 marks a place without a value button; the password and end-date links are placed there
    // separately.
    const int leftValues[4][2] = {{V_KIND, -1}, {V_ADD, V_FREE}, {V_USED, V_LEAVE}, {V_START, -1}};
    for (int r = 0; r < 4; ++r) {
        m_labels[leftLabels[r][0]].MoveWindow(L + 15, rows[r], 60, 20);
        m_labels[leftLabels[r][1]].MoveWindow(L + h + 85, rows[r], 60, 20);
        m_values[leftValues[r][0]].MoveWindow(L + 75, rows[r] - 2, h, 23);
        if (leftValues[r][1] >= 0) m_values[leftValues[r][1]].MoveWindow(L + h + 145, rows[r] - 2, h, 23);
    }
    m_linkPsw.MoveWindow(L + h + 145, T + 83, 60, 23);
    m_pswEdit.MoveWindow(L + h + 145, T + 83, h, 23);
    // The link and the picker get the same rectangle. At a width of 1000 it runs from 315 to 455,
    // exactly where the save button starts.
    m_linkEnd.MoveWindow(L + h + 145, T + 176, d - 90, 23);
    m_endPicker.MoveWindow(L + h + 145, T + 176, d - 90, 23);
    m_btnEndSave.MoveWindow(L + h + d + 55, T + 176, 30, 23);
    m_memberTitle.MoveWindow(L + C + 5, T + 55, 60, 20);
    m_linkEdit.MoveWindow(L + C + 65, T + 55, 60, 20);
    const int rightLabels[3][2] = {{L_NAME, L_POINTS}, {L_SEX, L_BIRTH}, {L_TEL, L_QQ}};
    const int rightValues[3][2] = {{V_NAME, -1}, {V_SEX, V_BIRTH}, {V_TEL, V_QQ}};
    for (int r = 0; r < 3; ++r) {
        m_labels[rightLabels[r][0]].MoveWindow(L + C + 5, rows[r], 40, 20);
        m_labels[rightLabels[r][1]].MoveWindow(L + C + g + 15, rows[r], 40, 20);
        m_values[rightValues[r][0]].MoveWindow(L + C + 45, rows[r] - 2, k, 23);
        if (rightValues[r][1] >= 0) m_values[rightValues[r][1]].MoveWindow(L + C + g + 55, rows[r] - 2, k, 23);
    }
    m_linkPoints.MoveWindow(L + C + g + 55, rows[0] - 2, k, 23);
    m_labels[L_ADDR].MoveWindow(L + C + 5, rows[3], 40, 20);
    m_values[V_ADDR].MoveWindow(L + C + 45, rows[3] - 2, k, 23);
    m_labels[L_REMARK].MoveWindow(L + C + k + 55, rows[3], 40, 20);
    m_values[V_REMARK].MoveWindow(L + C + k + 95, rows[3] - 2, k, 23);
    const int px = L + C + 2 * k + 100;
    m_photo.MoveWindow(px, T + 60, 150, 113);
    m_btnPick.MoveWindow(px + 10, T + 178, 60, 23);
    m_btnCamera.MoveWindow(px + 83, T + 178, 60, 23);
    // Places the tabs for the new size and applies the visibility again, so that folded or edited
    // controls stay as they were.
    ShowCardPanel(m_nPanelState);
}

void CVipCardDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED) Layout();
}

void CVipCardDlg::OnPaint()
{
    // Straight onto the window: every transparent label reads its
    // background from here, so no off-screen copy of the whole page.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    CRect inner = rc;
    inner.DeflateRect(10, 10);
    if (m_pBack) m_pBack->Draw(dc.GetSafeHdc(), inner);
    CPen pen(PS_SOLID, 1, RGB(202, 213, 231));
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(rc.left + 10, rc.top + 45);
    dc.LineTo(rc.right - 10, rc.top + 45);
    // The dividing line stands at half the width, where Layout starts the member column.
    dc.MoveTo(rc.left + rc.Width() / 2, rc.top + 45);
    dc.LineTo(rc.left + rc.Width() / 2, rc.top + rc.Height() / 2);
    // The pen must be out of the device context before it is destroyed at the end of the function.
    dc.SelectObject(old);
}
