/*
 * Runs the modal dialog that either issues a card, booked as a sale with its money and points, or
 * edits a member alone, depending on m_nMode. A picked name fills the member half through
 * LoadMemberInfo; a read card number fills the card half through LoadCardInfo. On saving,
 * SaveMember and SaveCardSale check the input, question the clerk and queue their writes as steps.
 * StoreQueued then runs the steps in one transaction and calls their done handlers only after it
 * succeeded, or the failed handler of one step. A failed save leaves the dialog open for another
 * try.
 */
#include "VipCardNewDlg.h"

#include "AESHelper.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelSubClassWnd.h"
#include "cards/CardCommon.h"
#include "vipcard/VipCardPswDlg.h"

#include <cwchar>
#include <stdexcept>

namespace {

const wchar_t kDefaultPhoto[] = L"\\images\\customer\\costomer_head.png";
const COLORREF kHeadColour = RGB(74, 154, 227);
// Each kind is a separate bit and is tested with &. LoadCardInfo asks for count first, then value,
// then period, so a number with several bits set is handled as the first that fits.
constexpr int kCountCard = 256, kPeriodCard = 512, kValueCard = 1024;
// The member form is lower because it has no card half.
constexpr int kWidth = 480, kIssueHeight = 475, kMemberHeight = 200;

CString CardFmt(const wchar_t* f, double v)
{
    CString s;
    s.Format(f, v);
    return s;
}

// Takes its argument by value so that the helper works on a copy. Name, telephone, address, QQ,
// memo, remark and salesperson pass through here before they are stored.
CString Clean(CString text) { return CUtil::GetSafeString(text); }

CString Today() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 0); }

// A non-database failure inside a save step: the transaction around it rolls
// back as for a refused step, and the handler hears of it afterwards.
struct StepFailure {
    // Tells a raised exception from a plain refusal: Guarded returns false for both, and
    // StoreQueued reads this flag once the transaction is over.
    bool raised = false;
};
template <class F> bool Guarded(StepFailure& failure, F&& work)
{
    try {
        return work();
    } catch (CppSQLite3Exception&) {
        // Database errors travel on unchanged, so the transaction code around the step sees them
        // itself.
        throw;
    } catch (...) {
        failure.raised = true;
        return false;
    }
}

} // namespace

CVipCardNewDlg::CVipCardNewDlg(int nMode) : CCustPluginDlg(IDD), m_nMode(nMode), m_strPhotoPath(kDefaultPhoto)
{
    // Both dates start as today, so the pickers show a valid range even before a card is read.
    m_strStartDate = m_strEndDate = Today();
    MapCommand(IDC_SAVE, &CVipCardNewDlg::OnSaveClicked);
    MapCommand(IDC_CANCEL, &CVipCardNewDlg::OnCancelClicked);
    MapCommand(IDC_READ, &CVipCardNewDlg::OnReadCard);
    MapCommand(IDC_BANK, &CVipCardNewDlg::OnBankCard);
    MapCommand(IDC_CHOOSE, &CVipCardNewDlg::OnChoosePhoto);
    MapCommand(IDC_CAMERA, &CVipCardNewDlg::OnTakePhoto);
    MapMessage(CVelSelectWnd::MSG_PICK, &CVipCardNewDlg::OnCustSelected);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CVipCardNewDlg::OnNumberEditKillFocus);
    MapMessage(MSG_CAMERA_PHOTO, &CVipCardNewDlg::OnCameraPhoto);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CVipCardNewDlg::OnPaintBack);
}

CVipCardNewDlg::~CVipCardNewDlg() = default;

// Both modes create every control and differ only in height, caption and the save button's text;
// hiding what a mode does not use is left to OnInitDialog and ArrangeControls. The order of the
// items is also the Tab order.
DialogTemplate CVipCardNewDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = m_nMode == MODE_MEMBER ? L"会员资料" : L"会员开卡";
    t.rect = CRect(0, 0, kWidth, m_nMode == MODE_MEMBER ? kMemberHeight : kIssueHeight);
    t.inPixels = true;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const CRect r0(0, 0, 10, 10);
    // Labels that need no name elsewhere carry bare numbers such as 2001; ArrangeControls places
    // them by the same numbers, so both places must agree.
    auto label = [&](UINT id, const wchar_t* text) { t.items.push_back({L"STATIC", text, id, r0, vis}); };
    auto edit = [&](UINT id) {
        t.items.push_back({L"EDIT", L"", id, r0, vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    };
    auto button = [&](UINT id, const wchar_t* text) {
        t.items.push_back({L"BUTTON", text, id, r0, vis | WS_TABSTOP | BS_OWNERDRAW});
    };
    auto radio = [&](UINT id, const wchar_t* text, bool first) {
        // WS_GROUP on the first button of a pair starts a new group. Without it, choosing cash or
        // bank would also clear the sex buttons.
        t.items.push_back({L"BUTTON", text, id, r0,
                           static_cast<DWORD>(vis | WS_TABSTOP | BS_AUTORADIOBUTTON | (first ? WS_GROUP : 0))});
    };
    t.items.push_back({L"BUTTON", L"", IDC_MEMBER_BOX, r0, vis | BS_GROUPBOX});
    t.items.push_back({L"BUTTON", L"", IDC_CARD_BOX, r0, vis | BS_GROUPBOX});
    label(IDC_MEMBER_HEAD, L"会员信息");
    label(IDC_CARD_HEAD, L"卡信息");
    label(2001, L"姓名");
    edit(IDC_NAME);
    button(IDC_PHOTO, L"");
    button(IDC_CHOOSE, L"选择");
    button(IDC_CAMERA, L"拍照");
    label(2002, L"性别");
    radio(IDC_MALE, L"男   ", true);
    radio(IDC_FEMALE, L"女   ", false);
    label(2004, L"生日");
    label(2005, L"电话");
    edit(IDC_TEL);
    label(2006, L"ＱＱ");
    edit(IDC_QQ);
    label(2007, L"地址");
    edit(IDC_ADDR);
    label(IDC_MEMO_LABEL, L"备注");
    edit(IDC_MEMO);
    label(2008, L"卡号");
    edit(IDC_CARDNO);
    button(IDC_READ, L"读卡(&R)");
    button(IDC_KIND, L"次卡");
    label(IDC_ADD_LABEL, L"次数");
    edit(IDC_ADD);
    label(IDC_FREE_LABEL, L"赠送");
    edit(IDC_FREE);
    label(2009, L"开始日期");
    label(2010, L"结束日期");
    label(2011, L"金额");
    edit(IDC_PRICE);
    label(2015, L"消费折扣");
    edit(IDC_DISCOUNT);
    label(IDC_PERCENT, L"%");
    radio(IDC_CASH, L"现金收款", true);
    radio(IDC_BANK, L"刷银行卡", false);
    label(2016, L"实收款");
    edit(IDC_RECEIVED);
    label(2017, L"营业员");
    label(IDC_REMARK_LABEL, L"备注");
    edit(IDC_REMARK);
    button(IDC_SAVE, m_nMode == MODE_MEMBER ? L"保存(&F5)" : L"开卡(&F5)");
    button(IDC_CANCEL, L"取消(&C)");
    return t;
}

// Attaches the controls, fills the pick lists, and only then loads member and card into them.
// Returns FALSE because the focus is set by the dialog itself, through the timer.
BOOL CVipCardNewDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const bool member = m_nMode == MODE_MEMBER;
    SetWindowText(member ? L"会员资料" : L"会员开卡");
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    m_headFont.CreateFont(16, 0, 0, 0, 600, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"微软雅黑");
    m_back.CreateSolidBrush(RGB(255, 255, 255));
    for (UINT id : {UINT(IDC_MEMBER_HEAD), UINT(IDC_CARD_HEAD)})
        if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_headFont);

    m_name.SubclassDlgItem(IDC_NAME, this);
    m_tel.SubclassDlgItem(IDC_TEL, this);
    m_qq.SubclassDlgItem(IDC_QQ, this);
    m_addr.SubclassDlgItem(IDC_ADDR, this);
    m_memo.SubclassDlgItem(IDC_MEMO, this);
    m_cardNo.SubclassDlgItem(IDC_CARDNO, this);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_male.SubclassDlgItem(IDC_MALE, this);
    m_female.SubclassDlgItem(IDC_FEMALE, this);
    m_cash.SubclassDlgItem(IDC_CASH, this);
    m_bank.SubclassDlgItem(IDC_BANK, this);
    m_add.SubclassDlgItem(IDC_ADD, this);
    m_free.SubclassDlgItem(IDC_FREE, this);
    m_price.SubclassDlgItem(IDC_PRICE, this);
    m_discount.SubclassDlgItem(IDC_DISCOUNT, this);
    m_received.SubclassDlgItem(IDC_RECEIVED, this);
    for (CVelNumberEdit* e : {&m_add, &m_price, &m_discount, &m_received}) e->SetPositiveNumber(1);
    // m_add is missing here because its decimals depend on the card kind; LoadCardInfo sets them,
    // and resets those of the gift, when a card is read.
    for (CVelNumberEdit* e : {&m_free, &m_discount, &m_received}) e->SetDecimalDigits(2);
    // The number of price decimals is a setting, unlike the fixed two of the other amounts.
    m_price.SetDecimalDigits(static_cast<unsigned>(CUtil::GetPriceDecimalDot()));
    m_photo.SubclassDlgItem(IDC_PHOTO, this);
    m_choose.SubclassDlgItem(IDC_CHOOSE, this);
    m_camera.SubclassDlgItem(IDC_CAMERA, this);
    m_read.SubclassDlgItem(IDC_READ, this);
    m_kind.SubclassDlgItem(IDC_KIND, this);
    m_kind.SetBackgroundImage(L"", L"", L"");
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetRedBtn(1);
    m_cancel.SubclassDlgItem(IDC_CANCEL, this);
    m_birthday.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 120, 25), this, IDC_BIRTHDAY);
    m_start.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 120, 25), this, IDC_START);
    m_end.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 120, 25), this, IDC_END);

    m_nameSel.Create(this, IDC_NAME_SEL, 0, 1);
    m_nameSel.SetListSize(200, 200);
    CStringArray rows;
    CVelGetSelData::GetCustList(db, rows);
    m_nameSel.SetListData(rows);
    m_userSel.Create(this, IDC_USER_SEL, 6, 1);
    rows.RemoveAll();
    CVelGetSelData::GetUser(db, rows);
    m_userSel.SetListData(rows);
    m_userSel.SetListSize(0, 100);
    // The salesperson can be picked but not typed, and starts as the current user.
    m_userSel.SetEditEnable(0);
    int userID = 0;
    CString userName;
    CUtil::GetCurrentUser(db, userID, userName);
    m_userSel.SetWindowTextW(userName);

    // Two controls exist for the name: a plain edit for the member form and a pick list for
    // issuing. The one not in use is hidden here, and SaveMember reads the name by the same mode
    // test.
    if (member) {
        for (UINT id : {UINT(IDC_MEMBER_BOX), UINT(IDC_CARD_BOX), UINT(IDC_MEMBER_HEAD), UINT(IDC_CARD_HEAD)})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
        m_nameSel.ShowWindow(SW_HIDE);
    } else {
        m_name.ShowWindow(SW_HIDE);
        m_memo.ShowWindow(SW_HIDE);
        GetDlgItem(IDC_MEMO_LABEL)->ShowWindow(SW_HIDE);
    }

    // Values handed over before DoModal reach the controls here, ahead of the two load calls that
    // work from the same members.
    m_nameSel.SetWindowTextW(m_strLoadedName);
    m_cardNo.SetWindowTextW(m_strCardNo);
    LoadMemberInfo();
    LoadCardInfo();
    ArrangeControls();
    // The focus is set a moment later, from OnTimer, after the dialog's start-up has finished.
    SetTimer(TIMER_FOCUS, 100, nullptr);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return FALSE;
}

// Places the controls from top to bottom with a running y. When issuing, the member rows start at
// 68 and end at 188, the card rows start at 224 and end at 434, and with a client height of 475
// the buttons stand at 438. A further row therefore needs a larger kIssueHeight.
void CVipCardNewDlg::ArrangeControls()
{
    const bool member = m_nMode == MODE_MEMBER;
    auto move = [this](UINT id, int x, int y, int w, int h) {
        if (CWnd* c = GetDlgItem(id)) c->MoveWindow(x, y, w, h);
    };
    // Below the frame's title band; rows 30 apart, two columns of label and field.
    const int L1 = 50, F1 = 115, L2 = 245, F2 = 305, LW = 60, FW = 120, FH = 25;
    int y = 40;
    if (!member) {
        move(IDC_MEMBER_HEAD, 20, y, 120, 22);
        y += 28;
    }
    // Remembered because the group box can be placed only when the rows below it have been
    // counted: 62 to 188 gives a height of 126.
    const int memberTop = y - 6;
    move(2001, L1, y + 3, LW, 20);
    if (member) move(IDC_NAME, F1, y, FW, FH);
    else m_nameSel.MoveWindow(F1, y, FW, FH);
    move(IDC_PHOTO, F1 + FW + 8, y - 2, 30, 30);
    move(IDC_CHOOSE, F1 + FW + 45, y, 60, FH);
    move(IDC_CAMERA, F1 + FW + 110, y, 60, FH);
    y += 30;
    move(2002, L1, y + 3, LW, 20);
    move(IDC_MALE, F1, y + 3, 55, 20);
    move(IDC_FEMALE, F1 + 60, y + 3, 55, 20);
    move(2004, L2, y + 3, LW, 20);
    m_birthday.MoveWindow(F2, y, FW, FH);
    y += 30;
    move(2005, L1, y + 3, LW, 20);
    move(IDC_TEL, F1, y, FW, FH);
    move(2006, L2, y + 3, LW, 20);
    move(IDC_QQ, F2, y, FW, FH);
    y += 30;
    move(2007, L1, y + 3, LW, 20);
    if (member) {
        move(IDC_ADDR, F1, y, FW, FH);
        move(IDC_MEMO_LABEL, L2, y + 3, LW, 20);
        move(IDC_MEMO, F2, y, FW, FH);
    } else {
        // Without the memo field beside it, the address takes the full width.
        move(IDC_ADDR, F1, y, 300, FH);
    }
    y += 30;
    CRect rc;
    GetClientRect(&rc);
    const bool showCard = !member;
    // In member mode the controls of the card half are hidden one by one, labels included, as they
    // share no parent that could be hidden instead.
    for (UINT id : {UINT(2008), UINT(IDC_CARDNO), UINT(IDC_READ), UINT(IDC_KIND), UINT(IDC_ADD_LABEL), UINT(IDC_ADD),
                    UINT(IDC_FREE_LABEL), UINT(IDC_FREE), UINT(2009), UINT(2010), UINT(2011), UINT(IDC_PRICE), UINT(2015),
                    UINT(IDC_DISCOUNT), UINT(IDC_PERCENT), UINT(IDC_CASH), UINT(IDC_BANK), UINT(2016), UINT(IDC_RECEIVED),
                    UINT(2017), UINT(IDC_REMARK_LABEL), UINT(IDC_REMARK)})
        if (!showCard) GetDlgItem(id)->ShowWindow(SW_HIDE);
    if (!showCard) {
        m_start.ShowWindow(SW_HIDE);
        m_end.ShowWindow(SW_HIDE);
        m_userSel.ShowWindow(SW_HIDE);
    } else {
        move(IDC_MEMBER_BOX, 10, memberTop, rc.Width() - 20, y - memberTop);
        y += 8;
        move(IDC_CARD_HEAD, 20, y, 120, 22);
        y += 28;
        const int cardTop = y - 6;
        move(2008, L1, y + 3, LW, 20);
        move(IDC_CARDNO, F1, y, FW, FH);
        move(IDC_READ, F1 + FW + 8, y, 65, FH);
        move(IDC_KIND, F1 + FW + 80, y, 100, FH);
        y += 30;
        move(IDC_ADD_LABEL, L1, y + 3, LW, 20);
        move(IDC_ADD, F1, y, FW, FH);
        move(IDC_FREE_LABEL, L2, y + 3, LW, 20);
        move(IDC_FREE, F2, y, FW, FH);
        y += 30;
        move(2009, L1, y + 3, LW, 20);
        m_start.MoveWindow(F1, y, FW, FH);
        move(2010, L2, y + 3, LW, 20);
        m_end.MoveWindow(F2, y, FW, FH);
        y += 30;
        move(2011, L1, y + 3, LW, 20);
        move(IDC_PRICE, F1, y, FW, FH);
        move(2015, L2, y + 3, LW, 20);
        move(IDC_DISCOUNT, F2, y, 100, FH);
        move(IDC_PERCENT, F2 + 104, y + 3, 16, 20);
        y += 30;
        move(IDC_CASH, F1, y + 3, 80, 20);
        move(IDC_BANK, F1 + 90, y + 3, 80, 20);
        y += 30;
        move(2016, L1, y + 3, LW, 20);
        move(IDC_RECEIVED, F1, y, FW, FH);
        move(2017, L2, y + 3, LW, 20);
        m_userSel.MoveWindow(F2, y, FW, FH);
        y += 30;
        move(IDC_REMARK_LABEL, L1, y + 3, LW, 20);
        move(IDC_REMARK, F1, y, 300, FH);
        y += 30;
        move(IDC_CARD_BOX, 10, cardTop, rc.Width() - 20, y - cardTop);
    }
    // Anchored to the bottom right corner of the client area, independent of the running y.
    move(IDC_SAVE, rc.right - 150, rc.bottom - 37, 60, FH);
    move(IDC_CANCEL, rc.right - 80, rc.bottom - 37, 60, FH);
}

// Windows sends the static colour request for labels, group boxes and radio buttons alike, so all
// get the white brush and transparent text. The brush stays owned by m_back and must live as long
// as the dialog.
HBRUSH CVipCardNewDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor == CTLCOLOR_STATIC && pWnd) {
        const int id = pWnd->GetDlgCtrlID();
        pDC->SetBkMode(TRANSPARENT);
        if (id == IDC_MEMBER_HEAD || id == IDC_CARD_HEAD) pDC->SetTextColor(kHeadColour);
        return static_cast<HBRUSH>(m_back.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// wParam is the device context and lParam the rectangle to fill. The upper 32 pixels and a border
// one pixel wide are left to the frame: a 480 by 475 area is filled from 1,32 to 479,474. The
// first row starts at 40, below that band.
LRESULT CVipCardNewDlg::OnPaintBack(WPARAM wParam, LPARAM lParam)
{
    if (!wParam || !lParam) return 0;
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    const RECT* rc = reinterpret_cast<const RECT*>(lParam);
    CRect face(rc->left + 1, rc->top + 32, rc->right - 1, rc->bottom - 1);
    dc->FillSolidRect(&face, RGB(255, 255, 255));
    return 0;
}

void CVipCardNewDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_FOCUS) return CDialog::OnTimer(nIDEvent);
    // The timer is used once; left running, it would pull the focus back every 100 ms while the
    // clerk types.
    KillTimer(TIMER_FOCUS);
    if (m_nMode == MODE_MEMBER) m_name.SetFocus();
    else m_nameSel.SetEditFocus();
}

// An id outside the list gives the telephone edit, so a wrong id yields a wrong field and no
// error.
CVelEdit& CVipCardNewDlg::Edit(UINT nID)
{
    switch (nID) {
    case IDC_NAME: return m_name;
    case IDC_QQ: return m_qq;
    case IDC_ADDR: return m_addr;
    case IDC_MEMO: return m_memo;
    case IDC_CARDNO: return m_cardNo;
    case IDC_REMARK: return m_remark;
    default: return m_tel;
    }
}

// Ids not listed fall through to the received amount, which is also how IDC_RECEIVED itself is
// served.
CVelNumberEdit& CVipCardNewDlg::Number(UINT nID)
{
    switch (nID) {
    case IDC_ADD: return m_add;
    case IDC_FREE: return m_free;
    case IDC_PRICE: return m_price;
    case IDC_DISCOUNT: return m_discount;
    default: return m_received;
    }
}

// Anything that is neither birthday nor start date gives the end date.
CVelDateTime& CVipCardNewDlg::Date(UINT nID)
{
    if (nID == IDC_BIRTHDAY) return m_birthday;
    return nID == IDC_START ? m_start : m_end;
}

// Cash is the fallback for ids not listed.
CVelRadioBox& CVipCardNewDlg::Radio(UINT nID)
{
    switch (nID) {
    case IDC_MALE: return m_male;
    case IDC_FEMALE: return m_female;
    case IDC_BANK: return m_bank;
    default: return m_cash;
    }
}

CString CVipCardNewDlg::KindText() const
{
    CString s;
    m_kind.GetWindowText(s);
    return s;
}

void CVipCardNewDlg::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

void CVipCardNewDlg::Popup(CWnd& at, const CString& text, int style)
{
    CRect rc;
    at.GetWindowRect(&rc);
    ShowPopupTips(text, this, rc.left + 10, rc.bottom - 10, static_cast<ARROW_DIRECTION>(style), L"", 2000);
}

// wcstod reads the leading number and gives 0 for an empty field, so callers need no separate test
// for missing input.
double CVipCardNewDlg::Value(UINT nID) { return std::wcstod(Number(nID).GetWindowStr().GetString(), nullptr); }

// An invalid date comes back as empty text.
CString CVipCardNewDlg::PickerText(UINT nID)
{
    COleDateTime t;
    Date(nID).GetTime(t);
    if (t.GetStatus() != COleDateTime::valid) return CString();
    return CUtil::COleDateTime2CString(t, 0);
}

void CVipCardNewDlg::ShowPhoto()
{
    // The same picture serves all three image states of the button, so it does not change under
    // the mouse.
    m_photo.SetBackgroundImage(m_strPhotoPath, m_strPhotoPath, m_strPhotoPath);
    m_photo.Invalidate(FALSE);
}

// ---- member and card ----

void CVipCardNewDlg::LoadMemberInfo()
{
    // Used when no member is found: the fields are reset instead of keeping the previous member's
    // data.
    CString sex = L"1", birthday = L"1900-01-01", tel, qq, addr, remark;
    m_strPhotoPath = kDefaultPhoto;
    const bool member = m_nMode == MODE_MEMBER;
    Json::Value rows;
    // The member form looks its member up by code, the issue form by the picked name.
    if (member && !m_strCustCode.IsEmpty()) rows = m_bll.GetCustomerList(L"", m_strCustCode);
    else if (!member && !m_strLoadedName.IsEmpty()) rows = m_bll.GetCustomerList(m_strLoadedName, L"");
    // A name that finds nobody must also drop the old code. Otherwise the save would write the new
    // person's data over the member chosen before.
    if (!member && !m_strLoadedName.IsEmpty() && (!rows.isArray() || rows.empty())) m_strCustCode.Empty();
    if (rows.isArray()) {
        // Every returned row is applied in turn, so with several the last one stays in the fields.
        for (const Json::Value& r : rows) {
            using vel::cards::JsonStr;
            birthday = JsonStr(r, "BirthDay");
            sex = JsonStr(r, "Sex");
            tel = JsonStr(r, "Tel");
            qq = JsonStr(r, "QQ");
            addr = JsonStr(r, "Addr");
            remark = JsonStr(r, "Remark");
            m_strLoadedName = JsonStr(r, "CustName");
            if (!member) m_strCustCode = JsonStr(r, "CustCode");
            const CString photo = JsonStr(r, "CustPhotoName");
            if (!photo.IsEmpty()) {
                m_strPhotoPath = CUtil::GetPicturePathByCode(photo);
                if (m_strPhotoPath.IsEmpty()) m_strPhotoPath = kDefaultPhoto;
            }
        }
        // Left alone when no lookup was made, so the name of a new member is not overwritten.
        if (member) m_name.SetWindowTextW(m_strLoadedName);
    }
    // Only the text 1 means male; every other value, an empty one included, checks female.
    m_male.SetCheck(sex == L"1" ? 1 : 0);
    m_female.SetCheck(sex == L"1" ? 0 : 1);
    // A stored member can lack a birthday, and the picker needs a date it can show.
    if (birthday.IsEmpty()) birthday = L"1900-01-01";
    m_birthday.SetTime(CUtil::CString2COleDateTime(birthday));
    m_tel.SetWindowTextW(tel);
    m_qq.SetWindowTextW(qq);
    m_addr.SetWindowTextW(addr);
    m_memo.SetWindowTextW(remark);
    ShowPhoto();
}

// Turns a card number into product, kind, amounts and validity. The number must not have been
// issued yet and must be known as imported card data; if either fails, a tip is shown and the
// method returns before the fields are filled. With no number it just shows the starting values.
void CVipCardNewDlg::LoadCardInfo()
{
    if (m_nMode != MODE_ISSUE) return;
    m_kind.SetWindowTextW(L"次卡");
    m_strPrice = L"0";
    if (!m_strCardNo.IsEmpty()) {
        bool used = false;
        {
            // The block ends the query's life before the next database calls are made.
            CppSQLite3Query q = CVelDataCommon::GetVipCardInfo(m_strCardNo, L"");
            // The result may come without any fields, so this is tested before the row is looked
            // at.
            used = q.numFields() > 0 && !q.eof();
        }
        if (used) {
            Tip(L"该卡号已使用，不能重复开卡！");
            return;
        }
        if (!m_bll.GetVipCardBaseInfo(m_strCardNo)) {
            Tip(L"卡号不存在，请联系管理员导入卡信息！");
            return;
        }
        {
            CppSQLite3Query q = CVelDataCommon::GetVipInfoByNo(m_strCardNo);
            if (q.numFields() > 0 && !q.eof()) {
                m_nCardKind = q.getIntField(L"TypeFlag", 0);
                m_strProdID = q.getStringField(L"ProdID", L"");
                m_strPrice = q.getStringField(L"SalePrice", L"0");
                m_kind.SetWindowTextW(q.getStringField(L"ProdName", L"次卡"));
            }
        }
        CStringArray parts;
        CUtil::splitString(CDBAdapter::GetInstance()->GetSKUValue(m_strProdID, 3), '|', parts);
        // The product's setting is split at the bars: part 0 is the number of uses, part 1 the
        // days of validity, part 2 the amount of a value card. With fewer than three parts,
        // amounts and dates stay as they were.
        if (parts.GetSize() >= 3) {
            if (m_nCardKind & kCountCard) m_strAddAmount = parts[0];
            else if (m_nCardKind & kValueCard) m_strAddAmount = parts[2];
            m_strFreeAmount = L"0.00";
            const int days = static_cast<int>(std::wcstol(parts[1], nullptr, 10));
            COleDateTime start;
            m_start.GetTime(start);
            // An invalid picker date is replaced by today, since the end date is reckoned from it.
            if (start.GetStatus() != COleDateTime::valid) start = COleDateTime::GetCurrentTime();
            COleDateTime end;
            // Zero days stands for a validity of a hundred years. From 29 February 2000 this would
            // give 29 February 2100, a day that does not exist, so the next test falls back to the
            // 28th.
            if (days == 0) end.SetDate(start.GetYear() + 100, start.GetMonth(), start.GetDay());
            if (days == 0 && end.GetStatus() != COleDateTime::valid) // 29 February a century on
                end.SetDate(start.GetYear() + 100, start.GetMonth(), 28);
            // The first day counts as a day of validity: 30 days from 1 March end on 30 March.
            if (days != 0) end = start + COleDateTimeSpan(days - 1, 0, 0, 0);
            m_strStartDate = CUtil::COleDateTime2CString(start, 0);
            m_strEndDate = CUtil::COleDateTime2CString(end, 0);
        }
        // At most one of the three flags becomes true, in the order count, value, period, matching
        // the choice of the amount above.
        const bool count = (m_nCardKind & kCountCard) != 0, value = !count && (m_nCardKind & kValueCard);
        const bool period = !count && !value && (m_nCardKind & kPeriodCard);
        GetDlgItem(IDC_ADD_LABEL)->SetWindowText(count ? L"次数" : L"充值");
        // A period card is limited by its dates alone, so the amount and gift fields are hidden
        // for it and shown again when another kind is read.
        for (UINT id : {UINT(IDC_ADD_LABEL), UINT(IDC_ADD), UINT(IDC_FREE_LABEL), UINT(IDC_FREE)})
            GetDlgItem(id)->ShowWindow(period ? SW_HIDE : SW_SHOW);
        if (count || value) {
            // Uses are whole numbers and money has two decimals, so 50 is shown as 50 on a count
            // card and as 50.00 on a value card.
            const int dots = count ? 0 : 2;
            m_add.SetDecimalDigits(static_cast<unsigned>(dots));
            m_free.SetDecimalDigits(static_cast<unsigned>(dots));
            m_strAddAmount = CUtil::GetFormatString(std::wcstod(m_strAddAmount, nullptr), dots);
            m_strFreeAmount = CUtil::GetFormatString(std::wcstod(m_strFreeAmount, nullptr), dots);
        }
    }
    m_add.SetWindowTextW(m_strAddAmount);
    m_free.SetWindowTextW(m_strFreeAmount);
    m_start.SetTime(CUtil::CString2COleDateTime(m_strStartDate));
    m_end.SetTime(CUtil::CString2COleDateTime(m_strEndDate));
    const CString price = CUtil::GetFormatString(std::wcstod(m_strPrice, nullptr), CUtil::GetPriceDecimalDot());
    m_price.SetWindowTextW(price);
    // In percent: 100.00 is no reduction, and SaveCardSale divides it by 100 to store 1.00.
    m_discount.SetWindowTextW(L"100.00");
    // The clerk starts from the full price as received and lowers it if less is paid.
    m_received.SetWindowTextW(price);
    m_bank.SetCheck(0);
    m_cash.SetCheck(1);
}

// ---- handlers ----

BOOL CVipCardNewDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        // Escape is swallowed so that a stray key does not close a half-filled form; the cancel
        // button still does.
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_F5) {
            // F5 works from any field. A second press during a running save is stopped at the
            // start of DoOpenCard.
            DoOpenCard();
            return TRUE;
        }
        // Enter acts by focus: in the card number it reads the card, on the save button it saves,
        // elsewhere it does nothing. It is consumed in each of these cases, so the dialog's
        // default button handling does not see it.
        if (pMsg->wParam == VK_RETURN) {
            const HWND focus = ::GetFocus();
            // The focus may be on an inner window of a composite control, so children are accepted
            // as well; a control that has no window does not match.
            auto in = [focus](const CWnd& w) { return w.m_hWnd && (focus == w.m_hWnd || ::IsChild(w.m_hWnd, focus)); };
            // An open pick list takes Enter as its pick.
            for (CVelSelectWnd* s : {&m_nameSel, &m_userSel})
                if (in(*s) && s->IsListShown() && s->GetDropWnd().IsWindowVisible()) return FALSE;
            if (in(m_cardNo)) {
                m_strCardNo = m_cardNo.GetWindowStr();
                m_strCardNo.Trim();
                LoadCardInfo();
            } else if (in(m_save)) {
                DoOpenCard();
            }
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Like Enter in the number field, except that an empty number is answered with a tip and the
// loaded card stays.
void CVipCardNewDlg::OnReadCard()
{
    CString no = m_cardNo.GetWindowStr();
    no.Trim();
    if (no.IsEmpty()) {
        Tip(L"请输入卡号！");
        return;
    }
    m_strCardNo = no;
    LoadCardInfo();
}

// Without an account set for the card terminal the choice goes back to cash at once. SaveCardSale
// looks the account up again when it books the money.
void CVipCardNewDlg::OnBankCard()
{
    CString id, name;
    if (m_bll.GetPOSAccount(id, name) && !name.IsEmpty()) return;
    Tip(L"您未设置刷卡绑定账户，请到资金->账户列表->详情设置！");
    m_bank.SetCheck(0);
    m_cash.SetCheck(1);
}

LRESULT CVipCardNewDlg::OnCustSelected(WPARAM wParam, LPARAM lParam)
{
    // Both pick lists send this message; only a pick of the name matters here, while the
    // salesperson's text is read at the save.
    if (static_cast<UINT>(lParam) != IDC_NAME_SEL) return 1;
    if (!wParam) {
        // A name typed over a picked one is a member of its own: what was
        // typed in the other fields stays, the save finds it by its name.
        m_strLoadedName.Empty();
        m_strCustCode.Empty();
        return 1;
    }
    m_nameSel.GetWindowTextW(m_strLoadedName);
    LoadMemberInfo();
    return 1;
}

LRESULT CVipCardNewDlg::OnNumberEditKillFocus(WPARAM wParam, LPARAM)
{
    // Leaving the price field copies the price over the received amount, so a lower payment has to
    // be typed after the price.
    if (static_cast<UINT>(wParam) == IDC_PRICE) m_received.SetWindowTextW(CardFmt(L"%.2f", Value(IDC_PRICE)));
    return 1;
}

void CVipCardNewDlg::OnChoosePhoto()
{
    CString path = m_strPhotoPath;
    ShowPictureDlg(this, path, 1);
    // A path that comes back empty or unchanged leaves the present photo alone.
    if (!path.IsEmpty() && path != m_strPhotoPath) TakePhoto(path);
}

// The picture does not come back from this call but arrives as MSG_CAMERA_PHOTO, handled by
// OnCameraPhoto.
void CVipCardNewDlg::OnTakePhoto() { ShowCameraDlg(this, CString()); }

LRESULT CVipCardNewDlg::OnCameraPhoto(WPARAM wParam, LPARAM)
{
    // Copied from the sender's buffer at once; a null pointer becomes an empty path and is
    // ignored.
    const CString path = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    if (!path.IsEmpty()) TakePhoto(path);
    return 0;
}

void CVipCardNewDlg::TakePhoto(const CString& relativePath)
{
    // The picture stays where the chooser or the camera put it until the save
    // moves it to the member's code; the path is kept as it is, so that a
    // picture from any folder is found then.
    m_strNewPhotoName = vel::cards::PhotoTitle(relativePath);
    // Together with this path, a non-empty m_strNewPhotoName marks a photo that is still to be
    // moved; the member's save step tests it and clears it on success.
    m_strPhotoPath = relativePath;
    ShowPhoto();
}

void CVipCardNewDlg::OnCancelClicked() { EndDialog(IDCANCEL); }

// ---- the save ----

void CVipCardNewDlg::DoOpenCard()
{
    if (!m_save.IsWindowEnabled()) return;
    // The disabled button doubles as the lock: message boxes keep the message loop running, and F5
    // could otherwise start a second save.
    m_save.EnableWindow(FALSE);
    bool done = false, threw = true;
    try {
        CString name, phone;
        // Drops steps queued by an earlier attempt that failed, which would otherwise be stored
        // twice.
        m_steps.clear();
        // The order matters: the member is queued first, and SaveCardSale takes the name as
        // SaveMember left it, possibly with the telephone added. The first false ends the chain,
        // so nothing is stored unless all checks passed.
        done = SaveMember(name, phone) && (m_nMode == MODE_MEMBER || SaveCardSale(name)) && StoreQueued();
        m_steps.clear();
        threw = false;
    } catch (CppSQLite3Exception&) {
    } catch (CException* e) {
        // MFC exceptions caught by pointer have to be released with Delete.
        e->Delete();
    } catch (...) {
    }
    if (threw) {
        CString log;
        log.Format(L"开卡发生错误，错误码%d!", static_cast<int>(::GetLastError()));
        CSuperLog::WriteLog(log, CSuperLog::enLogInfoNormal, true);
    }
    if (done) {
        Finish();
        return;
    }
    // The writes ran in one transaction that ended before this: the clerk
    // may correct and save again.
    if (IsWindow()) m_save.EnableWindow(TRUE);
}

// Settles which member the data belongs to, then queues one step to store it. Returns false only
// for a missing name. The result rests on m_strCustCode: a code updates that member, an empty one
// creates a new one.
bool CVipCardNewDlg::SaveMember(CString& name, CString& phone)
{
    const bool member = m_nMode == MODE_MEMBER;
    CString typed;
    if (member) typed = m_name.GetWindowStr();
    else m_nameSel.GetWindowTextW(typed);
    name = Clean(typed);
    if (name.IsEmpty()) {
        Popup(member ? static_cast<CWnd&>(m_name) : static_cast<CWnd&>(m_nameSel), L"请输入会员名称！", 0);
        return false;
    }
    phone = Clean(m_tel.GetWindowStr());
    // Without a picked member the name is looked up, so typing the name of an existing member
    // updates that member and does not add a second.
    if (m_strCustCode.IsEmpty()) m_strCustCode = m_bll.GetCustCodeBySafeName(name);

    bool changed = false;
    if (!m_strCustCode.IsEmpty()) {
        if (member) {
            const CString stored = m_bll.GetCustomerNameByCode(m_strCustCode);
            if (stored != name) {
                CString foundCode;
                // A result above 0 with a code is an existing member that fits, and the clerk may
                // switch to it. A result of -1 with a code means the name is taken by someone
                // else, so the telephone is added to tell them apart: Li with 5551234 becomes
                // Li_5551234.
                const int found = m_bll.FindCardOwner(name, phone, foundCode);
                CString question;
                bool swap = false;
                if (found == -1 && !foundCode.IsEmpty()) name = name + L"_" + phone;
                if (found > 0 && !foundCode.IsEmpty()) {
                    swap = true;
                    question.Format(L"该会员原姓名为[%s],现姓名已改为已存在会员[%s]，您是否要更换会员？\r\n\r\n[更换]请点“是”，[修改]请点“否”",
                                    stored.GetString(), name.GetString());
                } else {
                    question.Format(L"该会员原姓名为[%s],现姓名已改为[%s]，您是否要新增会员？\r\n\r\n[新增]请点“是”，[修改]请点“否”",
                                    stored.GetString(), name.GetString());
                }
                // Answer 1 switches to the found member, or empties the code so that a new one is
                // made. Any other answer keeps the code and so renames the present member.
                if (ShowMessageBox(question, 32, 4, nullptr) == 1) {
                    changed = true;
                    if (swap) m_strCustCode = foundCode;
                    else m_strCustCode.Empty();
                }
            }
        }
        // Skipped once the first question has changed the member, as the stored telephone would
        // then be compared with the wrong person.
        if (!changed && !m_strCustCode.IsEmpty()) {
            const CString storedTel = CVelDataCommon::GetTableFieldStr(L"Tel", L"T_Customer", L"CustCode", m_strCustCode);
            if (storedTel != phone) {
                CString question;
                question.Format(L"该会员原电话为[%s],现电话已改为[%s]，您是否要新增会员？\r\n\r\n[新增]请点“是”，[修改]请点“否”",
                                storedTel.GetString(), phone.GetString());
                if (ShowMessageBox(question, 32, 4, nullptr) == 1) {
                    changed = true;
                    m_strCustCode.Empty();
                    CString foundCode;
                    if (m_bll.FindCardOwner(name, phone, foundCode) == -1 && !foundCode.IsEmpty()) name = name + L"_" + phone;
                } else {
                    // The old number is logged because the update will overwrite it. This happens
                    // during the checks, before the transaction starts.
                    CDBAdapter::GetInstance()->WriteOperateLog(L"客户", L"会员卡", L"修改会员电话前电话",
                                                               name + L"_" + storedTel);
                }
            }
        }
    }

    const CString birthday = PickerText(IDC_BIRTHDAY);
    // SaveCustomer takes the values by position, so none may be left out or moved: name at 0,
    // address 1, telephone 2, memo 8, sex 13, birthday 14, QQ 15, e-mail 16, and the member code
    // at both 11 and 17.
    CStringArray fields;
    fields.Add(name);
    fields.Add(Clean(m_addr.GetWindowStr()));
    fields.Add(phone);
    fields.Add(L"");
    fields.Add(L"");
    fields.Add(L"");
    fields.Add(L"普通客户");
    fields.Add(L"0.0");
    fields.Add(Clean(m_memo.GetWindowStr()));
    fields.Add(L"100.0");
    fields.Add(L"0");
    fields.Add(m_strCustCode);
    fields.Add(L"");
    fields.Add(m_male.GetCheck() ? L"1" : L"0");
    fields.Add(birthday);
    fields.Add(Clean(m_qq.GetWindowStr()));
    // The form has no e-mail field, so the stored address is read and passed along; leaving it
    // empty here would pass a blank for an existing member.
    fields.Add(m_strCustCode.IsEmpty() ? CString()
                                       : CVelDataCommon::GetTableFieldStr(L"Email", L"T_Customer", L"CustCode", m_strCustCode));
    fields.Add(m_strCustCode);

    // Shared between work, which fills in the code, and done, which reads it; both run after this
    // method has returned.
    auto newCode = std::make_shared<CString>();
    StoreStep step;
    // Everything local is captured by value for the same reason. Members reached through this are
    // read when the step runs, so m_strCardNo is the number SaveCardSale has set by then.
    step.work = [this, fields, changed, name, phone, newCode](CString& error) {
        if (!m_bll.SaveCustomer(*newCode, error, fields)) return false;
        // When the clerk chose another or a new member, the card number is moved to that member in
        // the same transaction.
        if (changed && !m_strCardNo.IsEmpty() && !m_bll.UpdateVipCardCust(m_strCardNo, *newCode, name, phone)) {
            error = L"会员卡更换会员失败";
            return false;
        }
        if (!m_strNewPhotoName.IsEmpty()) {
            // The member's picture is replaced only by a picture that
            // is in place; one that cannot be moved leaves the old.
            const CString moved = vel::cards::MovePhotoToCode(m_strPhotoPath, *newCode);
            if (vel::cards::PhotoTitle(moved) == *newCode) {
                // Path and name follow the file to its new place. If a later step fails, the
                // rollback does not move the file back, and the next attempt still finds it here.
                m_strPhotoPath = moved;
                m_strNewPhotoName = *newCode;
                if (!CVelDataCommon::UpdateTableFieldStr(L"CustPhotoName", *newCode, L"T_Customer", L"CustCode", *newCode))
                    return false;
                CVelDataCommon::MakeMobCustFile(*newCode, 0);
            }
        }
        return true;
    };
    // Called when the transaction has ended, so showing a message holds up no database work.
    step.failed = [this](const CString& error) {
        CSuperLog::WriteLog(error, CSuperLog::enLogInfoNormal, true);
        Tip(L"保存会员信息失败！" + error);
    };
    // The new code enters m_strCustCode only after the commit; a failed attempt to add a member
    // thus leaves no code behind that does not exist in the database.
    step.done = [this, newCode, birthday] {
        m_strCustCode = *newCode;
        m_strNewPhotoName.Empty();
        CDBAdapter* db = CDBAdapter::GetInstance();
        // The old birthday reminder is removed before the new one is added, so saving a member
        // again does not pile up reminders.
        db->DeleteWarning(2, m_strCustCode);
        db->AddWarning(m_strCustCode, m_strCustCode, birthday, L"客户生日，发短信问候", 2);
    };
    m_steps.push_back(std::move(step));
    return true;
}

// Checks the card half and builds the sale of one line: head, line, money account and the card's
// data. Nothing of the sale is written here; that is the queued step's work. Each refusal tells
// its reason and returns false, which drops the queued member step as well.
bool CVipCardNewDlg::SaveCardSale(const CString& name)
{
    CString no = m_cardNo.GetWindowStr();
    no.Trim();
    m_strCardNo = no;
    // The product id is set by LoadCardInfo, so a number that was typed but not read is refused
    // here.
    if (m_strCardNo.IsEmpty() || m_strProdID.IsEmpty()) {
        Popup(m_cardNo, L"请先读卡！", 0);
        return false;
    }
    // The number's password, once typed right, becomes the card's payment
    // password: the cashier asks for it whenever the card pays.
    CString password, cardPassword;
    if (CVelDataCommon::VipCardIsHavePsw(m_strCardNo, password) && !password.IsEmpty()) {
        CVipCardPswDlg dlg(this);
        dlg.DoModal();
        // Leaving the password dialog without an entry counts as a wrong password and stops the
        // issue.
        if (dlg.m_strPassword.IsEmpty() || dlg.m_strPassword != password) {
            Tip(L"验证码不正确！");
            return false;
        }
        cardPassword = dlg.m_strPassword;
    }

    const CString add = m_add.GetWindowStr(), free = m_free.GetWindowStr();
    const CString start = PickerText(IDC_START), end = PickerText(IDC_END);
    const double price = Value(IDC_PRICE), received = Value(IDC_RECEIVED);
    const CString priceText = CardFmt(L"%.2f", price), receivedText = CardFmt(L"%.2f", received);
    // From percent to fraction: 85 becomes 0.85.
    const CString rate = CardFmt(L"%.2f", Value(IDC_DISCOUNT) / 100.0);
    const CString today = Today();

    CCustomerBLL::SaleBillMainFields head(CCustomerBLL::SALEMAIN_COUNT);
    // Kept in a member because the points and the ticket are later found by this bill code.
    m_strBillCode = CDBAdapter::GetInstance()->GetNewBillCode(0, today, 0);
    // The head is filled by position, and places not set stay empty. The received amount goes into
    // 7, 9 and 10 alike.
    head[0] = L"0";
    head[1] = m_strBillCode;
    head[2] = name;
    head[3] = today;
    head[4] = Clean(m_remark.GetWindowStr());
    CString user;
    m_userSel.GetWindowTextW(user);
    head[6] = Clean(user);
    head[7] = receivedText;
    head[8] = L"1.0";
    head[9] = receivedText;
    head[10] = receivedText;
    head[11] = L"1";
    head[12] = L"1";
    head[16] = L"0.0";

    // Also by position, with 22 places of which 12, 14 and 21 stay empty. Quantities are 1.00
    // because a sale issues one card.
    CCustomerBLL::SaleBillLineFields line(22);
    {
        CppSQLite3Query q = CVelDataCommon::GetProdViewRow(m_strProdID, L"");
        if (q.numFields() == 0 || q.eof()) {
            Tip(L"读取卡号出现错误，请重新读取！");
            return false;
        }
        const CString prodName = q.getStringField(L"ProdName", L"");
        if (!prodName.IsEmpty()) {
            line[0] = prodName;
            line[1].Format(L"(卡:%s充:%s送:%s起:%s止:%s)", m_strCardNo.GetString(), add.GetString(), free.GetString(),
                           start.GetString(), end.GetString());
            line[2] = line[3] = q.getStringField(L"UnitName", L"");
            line[4] = line[5] = line[6] = L"1.00";
            line[7] = line[8] = priceText;
            line[9] = price == 0 ? CString(L"1.00") : CardFmt(L"%.2f", received / price);
            // The line's discount is what was paid against the price: 80 received on 100 gives
            // 0.80. A price of 0 is caught first, as it cannot be divided by.
            line[10] = line[11] = receivedText;
            line[13] = CUtil::GetProdPicByCode(m_strProdID);
            line[15] = m_strProdID;
            line[16] = L"1";
            line[17] = line[18] = L"0";
            line[19] = q.getStringField(L"TypeFlag", L"0");
            line[20] = m_strCardNo;
        }
    }

    CCustomerBLL::SaleBillAccountRows accounts;
    // Nothing received books no money line; money received goes to the card
    // terminal's account or, as the card operations book it, to the default
    // account. Without one the money would be reported received and be lost.
    if (received > 0) {
        CString id, accName;
        if (m_bank.GetCheck()) m_bll.GetPOSAccount(id, accName);
        else m_bll.GetDefaultAccountIDName(id, accName);
        if (id.IsEmpty() || accName.IsEmpty()) {
            Tip(m_bank.GetCheck() ? L"您未设置刷卡绑定账户，请到资金->账户列表->详情设置！"
                                  : L"没有收款账户，请到资金->账户列表新增账户！");
            return false;
        }
        accounts.push_back({accName, receivedText, id});
    }

    // This object extends the one sale line and is passed beside it, one for one. Values are
    // stored as text, the numbers included, and the places that a card does not use are sent as
    // empty strings.
    Json::Value ext(Json::objectValue);
    for (int i = 0; i < 8; ++i) ext["SKUVal" + std::to_string(i)] = "";
    ext["SecUnitName"] = ext["SecCount"] = ext["SecPrice"] = "";
    // The kind bits are written as a decimal number, so a count card gives 256.
    ext["SNOFlag"] = std::to_string(m_nCardKind);
    ext["SNO"] = m_strCardNo.ToUtf8();
    ext["AddAmount"] = add.ToUtf8();
    ext["FreeAmount"] = free.ToUtf8();
    // A new card's balance is the amount bought plus the gift: 10 and 2 give 12.00.
    ext["LeaveAmount"] = CardFmt(L"%.2f", std::wcstod(add, nullptr) + std::wcstod(free, nullptr)).ToUtf8();
    ext["StartDate"] = start.ToUtf8();
    ext["EndDate"] = end.ToUtf8();
    ext["DiscountRate"] = rate.ToUtf8();
    ext["Remark"] = head[4].ToUtf8();

    // Compares texts, not dates. This holds for year-first dates with leading zeros, where
    // 2024-09-30 sorts before 2024-10-01.
    if (start > end) {
        Popup(m_start, L"开始日期不能大于结束日期！", 16);
        m_start.SetFocus();
        return false;
    }
    // Period cards are exempt, since they have no amount. For the others the sum counts, so a card
    // made up of a gift alone is accepted.
    if (!(m_nCardKind & kPeriodCard) && std::wcstod(add, nullptr) + std::wcstod(free, nullptr) <= 0) {
        Popup(m_add, L"开卡次数(或金额)不能小于等于零！", 16);
        m_add.SetFocus();
        return false;
    }
    // Issuing without payment is allowed but has to be confirmed; any answer other than 1 stops
    // the save.
    if (received <= 0 && ShowMessageBox(L"本次收款为零，确认要继续？", 32, 1, nullptr) != 1) return false;

    // The card, its issue, the money and the points go in together, with the
    // member; a sale that fails leaves nothing and the dialog open with the
    // reason.
    StoreStep step;
    // The captured copies are what the clerk confirmed. The order inside is fixed: the sale comes
    // first, because KeepCardPassword looks the card up by its number and the points refer to the
    // bill.
    step.work = [this, head, line, accounts, ext, name, received, cardPassword](CString& error) {
        const CString saleID = m_bll.SaveSaleBill(error, head, {line}, accounts, Json::Value(), {ext});
        // Both 0 and an empty id mean that the sale was refused, with the reason in error.
        if (saleID == L"0" || saleID.IsEmpty()) return false;
        if (!cardPassword.IsEmpty() && !KeepCardPassword(cardPassword)) {
            error = L"保存会员卡密码失败！";
            return false;
        }
        return BookCardPoints(name, m_strBillCode, received);
    };
    step.failed = [this](const CString& error) { Tip(error.IsEmpty() ? CString(L"开卡失败！") : error); };
    // Printing waits for the commit, so no ticket is printed for a sale that was rolled back.
    step.done = [this] { PrintIssueTicket(); };
    m_steps.push_back(std::move(step));
    return true;
}

// Runs the queued steps in order inside one transaction and stops at the first that refuses.
// Handlers that show messages or print are called after it, outside the transaction.
bool CVipCardNewDlg::StoreQueued()
{
    if (m_steps.empty()) return false;
    CString error;
    StepFailure failure;
    // Declared outside the lambda so that the failing step is known afterwards. With two steps, a
    // refusal by the second leaves 1; when both pass and the commit fails, it is 2, beyond the
    // list, and step 0 reports.
    size_t at = 0;
    const bool saved = InTransaction(
        [&] {
            for (at = 0; at < m_steps.size(); ++at)
                if (!Guarded(failure, [&] { return m_steps[at].work(error); })) return false;
            return true;
        },
        &error);
    // Thrown only now, with the transaction ended, so that DoOpenCard logs it like any other
    // exception.
    if (failure.raised) throw std::runtime_error("card issue save");
    if (!saved) {
        // A commit that failed is told as the first step's failure.
        m_steps[at < m_steps.size() ? at : 0].failed(error);
        return false;
    }
    for (StoreStep& step : m_steps) step.done();
    return true;
}

// Stores the password encrypted on the card's own row and asks for the card's web file to be made
// again. An unknown card or an empty encryption result returns false, which undoes the whole
// issue.
bool CVipCardNewDlg::KeepCardPassword(const CString& password)
{
    const CString cardID =
        CDBAdapter::GetInstance()->ScalarBound(L"SELECT CardID FROM T_VipCard WHERE CardNo=?", {m_strCardNo}, L"");
    if (cardID.IsEmpty()) return false;
    // Kept as the card window's password change keeps it; the card goes out
    // again with it.
    const CString secret = CAESHelper().AESEncryption(password, CAESHelper::GetParamKey(), CAESHelper::GetParamIV(), 0);
    if (secret.IsEmpty() || !CVelDataCommon::UpdateTableFieldStr(L"PassWord", secret, L"T_VipCard", L"CardID", cardID))
        return false;
    CVelDataCommon::MakeWebVipCardFile(cardID, 1, L"");
    return true;
}

bool CVipCardNewDlg::BookCardPoints(const CString& strCustName, const CString& strBillCode, double dReceived)
{
    // Nothing received earns nothing (and the points store refuses it).
    if (dReceived <= 0) return true;
    // A refusal here fails the sale step, and with it the card and the money.
    return m_bll.SaveBillScore(strCustName, strBillCode, 3, L"", dReceived, 0) != FALSE;
}

// Finds the issue operation through the bill code and hands its data to the print store. A missing
// operation, an empty query and a refused store all end in the same tip.
void CVipCardNewDlg::PrintIssueTicket()
{
    // The sale is in: a ticket that cannot be printed is told, and the card
    // is issued all the same.
    const CString optID = m_bll.GetCardOptIDByBillCode(m_strBillCode);
    bool filled = false;
    if (!optID.IsEmpty()) {
        CppSQLite3Query q = m_bll.GetVipCardOpt(optID);
        if (q.numFields() > 0 && !q.eof()) filled = CPrintDBAdapter::GetInstance()->SavePrintData(L"会员卡开卡", q, 1) != FALSE;
    }
    if (!filled) {
        Tip(L"数据错误，无法打印！");
        return;
    }
    static const CString report = L"会员卡开卡";
    // An unset value is read as 0 copies and passed on as such.
    const CString copies = CUtil::GetMemoryValue(L"_SalePrintN");
    ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5031, static_cast<WPARAM>(std::wcstol(copies.GetString(), nullptr, 10)),
                  reinterpret_cast<LPARAM>(report.GetString()));
}

// The cached card and member lists are cleared first, so whatever is opened next reads the new
// entries. After an issue the host is asked for the card window with the new number, and the
// dialog ends last.
void CVipCardNewDlg::Finish()
{
    CVelGetSelData::ClearVipCard();
    CVelGetSelData::ClearCustList();
    if (m_nMode == MODE_ISSUE) HostCommand(101, Arg(CString(L"FHYK01")), 0, 0, Arg(m_strCardNo));
    EndDialog(IDOK);
}

// Card number and member code must be set before DoModal, because OnInitDialog loads from them.
// True means that something was saved: Finish is the one place here that ends the dialog with
// IDOK.
bool ShowVipCardNewDlg(CPluginMain* pMain, int nMode, const CString& strCardNo, const CString& strCustCode)
{
    CVipCardNewDlg dlg(nMode);
    dlg.m_pPluginMain = pMain;
    dlg.m_strFuncCode = L"FHYKK";
    dlg.SetCardNo(strCardNo);
    dlg.SetCustCode(strCustCode);
    return dlg.DoModal() == IDOK;
}
