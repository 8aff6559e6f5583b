/*
 * Runs a member card's operations from a child panel: use, top-up, return, loss or its removal,
 * stop or enabling. The chosen radio button leads to InitOperation, which reads the card again,
 * shows the fields that operation needs and fills in proposals; for a top-up LoadCardKind adds the
 * terms of the card kind. While the user types, OnEditLeft keeps amount, discount and money
 * received in step. SettleOperation checks the card's state and the privilege, asks for
 * confirmation, writes in one transaction, tells the card window, prints and returns to use. The
 * card type's bits steer these steps, and the count bit wins over the period bit.
 */
#include "VipCardOptDlg.h"

#include "AESHelper.h"
#include "JsonHelper.h"
#include "CustPluginDlg.h"
#include "DBAdapter.h"
#include "PaintDC.h"
#include "PrintDBAdapter.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VipCardPswDlg.h"
#include "VipCardText.h"

#include <json/json.h>

#include <cmath>
#include <cwchar>

using namespace vel::vipcard;

namespace {

// Ties a field to its caption. The label index is the slot in m_labels and has nothing to do with
// the row's place on the page: slot 9 comes first in kPairs. InitOperation uses the slots as bare
// numbers, so renumbering here means changing them there too.
struct OptPair {
    int label; // index into the labels
    UINT labelID;
    UINT fieldID;
};
// The field rows, in the order they flow on the page.
const OptPair kPairs[] = {
    {9, CVipCardOptDlg::IDC_KIND_LABEL, CVipCardOptDlg::IDC_KIND},
    {8, CVipCardOptDlg::IDC_USE_LABEL, CVipCardOptDlg::IDC_USE_VALUE},
    {2, CVipCardOptDlg::IDC_ADD_LABEL, CVipCardOptDlg::IDC_ADD},
    {3, CVipCardOptDlg::IDC_FREE_LABEL, CVipCardOptDlg::IDC_FREE},
    {0, CVipCardOptDlg::IDC_START_LABEL, CVipCardOptDlg::IDC_START},
    {1, CVipCardOptDlg::IDC_END_LABEL, CVipCardOptDlg::IDC_END},
    {4, CVipCardOptDlg::IDC_AMOUNT_LABEL, CVipCardOptDlg::IDC_AMOUNT},
    {5, CVipCardOptDlg::IDC_DISCOUNT_LABEL, CVipCardOptDlg::IDC_DISCOUNT},
    {6, CVipCardOptDlg::IDC_GET_LABEL, CVipCardOptDlg::IDC_GET},
    {7, CVipCardOptDlg::IDC_REMARK_LABEL, CVipCardOptDlg::IDC_REMARK},
};
// The position in this array is shared with m_opts and with the captions in GetTemplate.
// InitOperation also addresses slots 3 and 4 directly for loss and stop, so the order must not
// change on one side alone.
const UINT kOptIDs[5] = {CVipCardOptDlg::IDC_USE, CVipCardOptDlg::IDC_TOPUP, CVipCardOptDlg::IDC_RETURN,
                         CVipCardOptDlg::IDC_LOSS, CVipCardOptDlg::IDC_STOP};

// Reads the leading number and stops at the first character that does not fit: "12.50" gives 12.5,
// while empty or non-numeric text gives 0. Callers therefore get zero for a blank field, not an
// error.
double ToNumber(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

std::string U8(const CString& s) { return CJsonHelper::CString2stdString(s); }

// The name selects the print form and is passed on as the report's key when printing. Only a
// top-up has a second form, for a type that is exactly the period card; with the count bit also
// set it takes the ordinary one, as the count bit wins elsewhere too.
CString ReportName(int nOptType, int nCardType)
{
    switch (nOptType) {
    case kTopUp: return nCardType == kPeriodCard ? L"会员卡充值2" : L"会员卡充值";
    case kReturn: return L"会员卡退卡";
    case kLoss: return L"会员卡挂失";
    case kFound: return L"会员卡解挂";
    case kStop: return L"会员卡停用";
    case kEnable: return L"会员卡启用";
    default: return L"会员卡消费";
    }
}

} // namespace

namespace vel::vipcard {

void CardTip(CWnd* pWnd, const CString& text) { ShowToolTips(text, pWnd, 96, 0, 0, 1000, 380, 32); }

// A setting that is missing, not a number, zero or negative yields one copy, so a ticket is still
// requested when nothing was configured.
int PrintCopies()
{
    const int n = static_cast<int>(std::wcstol(CUtil::GetMemoryValue(L"_SalePrintN").GetString(), nullptr, 10));
    return n > 0 ? n : 1;
}

} // namespace vel::vipcard

CVipCardOptDlg::CVipCardOptDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    for (UINT id : {IDC_USE, IDC_RETURN, IDC_LOSS, IDC_STOP}) MapCommand(id, &CVipCardOptDlg::OnOperationClicked);
    // Top-up has its own handler because, besides rebuilding the fields, it must fill the list of
    // card kinds.
    MapCommand(IDC_TOPUP, &CVipCardOptDlg::OnTopUpClicked);
    MapCommand(IDC_SETTLE, &CVipCardOptDlg::OnSettleClicked);
    MapCommand(IDC_CANCEL, &CVipCardOptDlg::OnCancelClicked);
    MapCommand(IDC_BANK, &CVipCardOptDlg::OnBankCardClicked);
    MapMessage(MSG_EDIT_LEFT, &CVipCardOptDlg::OnEditLeft);
    MapMessage(CVelSelectWnd::MSG_PICK, &CVipCardOptDlg::OnKindPicked);
}

CVipCardOptDlg::~CVipCardOptDlg() = default;

// The controls get a dummy 10 by 10 rectangle, as Layout places them later. Captions and fields
// lack WS_VISIBLE because InitOperation decides what is shown. The two date pickers and the kind
// selector are not in the template; OnInitDialog creates them.
DialogTemplate CVipCardOptDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 800, 300);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const wchar_t* const names[5] = {L"消费", L"充值", L"退卡", L"挂失", L"停卡"};
    for (int i = 0; i < 5; ++i)
        t.items.push_back({L"BUTTON", names[i], kOptIDs[i], CRect(0, 0, 10, 10),
                           static_cast<DWORD>(vis | WS_TABSTOP | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0))});
    t.items.push_back({L"BUTTON", L"结算(&F5)", IDC_SETTLE, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"取消", IDC_CANCEL, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    const struct {
        UINT id;
        const wchar_t* text;
    } labels[] = {{IDC_START_LABEL, L"开始日期"}, {IDC_END_LABEL, L"结束日期"}, {IDC_ADD_LABEL, L"充值"},
                  {IDC_FREE_LABEL, L"赠送"},      {IDC_AMOUNT_LABEL, L"金额"},  {IDC_DISCOUNT_LABEL, L"折扣(%)"},
                  {IDC_GET_LABEL, L"实收款"},     {IDC_REMARK_LABEL, L"备注"},  {IDC_USE_LABEL, L"本次消费"},
                  {IDC_KIND_LABEL, L"会员级别"}};
    for (const auto& l : labels) t.items.push_back({L"STATIC", l.text, l.id, CRect(0, 0, 10, 10), WS_CHILD});
    for (UINT id : {IDC_ADD, IDC_FREE, IDC_AMOUNT, IDC_DISCOUNT, IDC_GET, IDC_USE_VALUE})
        t.items.push_back({L"EDIT", L"", id, CRect(0, 0, 10, 10), WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(0, 0, 10, 10), WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"本次免单", IDC_FREEUSE, CRect(0, 0, 10, 10), WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX});
    // WS_GROUP starts a second radio group here, so choosing cash or bank does not clear the
    // chosen operation.
    t.items.push_back({L"BUTTON", L"现金收款", IDC_CASH, CRect(0, 0, 10, 10), WS_CHILD | BS_AUTORADIOBUTTON | WS_GROUP});
    t.items.push_back({L"BUTTON", L"刷银行卡", IDC_BANK, CRect(0, 0, 10, 10), WS_CHILD | BS_AUTORADIOBUTTON});
    return t;
}

// The members must be attached to their windows before InitOperation runs, since it writes to
// nearly all of them. The first option is checked just before that call because InitOperation asks
// Selected which fields to show.
BOOL CVipCardOptDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < 5; ++i) m_opts[i].SubclassDlgItem(kOptIDs[i], this);
    m_cash.SubclassDlgItem(IDC_CASH, this);
    m_bank.SubclassDlgItem(IDC_BANK, this);
    m_btnSettle.SubclassDlgItem(IDC_SETTLE, this);
    m_btnSettle.SetRedBtn(1);
    m_btnCancel.SubclassDlgItem(IDC_CANCEL, this);
    for (const OptPair& p : kPairs) m_labels[p.label].SubclassDlgItem(p.labelID, this);
    m_add.SubclassDlgItem(IDC_ADD, this);
    m_free.SubclassDlgItem(IDC_FREE, this);
    m_amount.SubclassDlgItem(IDC_AMOUNT, this);
    m_discount.SubclassDlgItem(IDC_DISCOUNT, this);
    m_get.SubclassDlgItem(IDC_GET, this);
    m_use.SubclassDlgItem(IDC_USE_VALUE, this);
    for (CVelNumberEdit* e : {&m_add, &m_free, &m_amount, &m_discount, &m_get, &m_use}) e->SetPositiveNumber(1);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_freeUse.SubclassDlgItem(IDC_FREEUSE, this);
    m_freeUse.SetCheck(0);
    m_start.Create(WS_CHILD | WS_TABSTOP, CRect(0, 0, 10, 10), this, IDC_START);
    m_end.Create(WS_CHILD | WS_TABSTOP, CRect(0, 0, 10, 10), this, IDC_END);
    m_start.SetAutoJump(1);
    m_end.SetAutoJump(1);
    m_kind.Create(this, IDC_KIND, 7, 1);
    m_kind.SetEditEnable(0);
    m_opts[0].SetCheck(1);
    InitOperation(false);
    return TRUE;
}

// Enter and F5 both settle, whichever control of the panel has the focus. Escape is swallowed so
// that the default dialog handling does not treat it as a cancel of this child panel.
BOOL CVipCardOptDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_F5) {
            SettleOperation();
            return TRUE;
        }
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Gives 0 when no option is checked or the buttons have no window yet. InitOperation then shows no
// operation fields and SettleOperation leaves without writing.
UINT CVipCardOptDlg::Selected() const
{
    for (int i = 0; i < 5; ++i)
        if (m_opts[i].IsWindow() && m_opts[i].GetRadioCheck()) return kOptIDs[i];
    return 0;
}

// Changes the check mark but does not rebuild the fields; SetCardType and SettleOperation follow
// it with InitOperation for that reason.
void CVipCardOptDlg::Select(UINT nID)
{
    for (int i = 0; i < 5; ++i)
        if (kOptIDs[i] == nID) m_opts[i].SetCheck(1);
}

// A control that does not exist reads as empty text, which Number in turn reports as 0.
CString CVipCardOptDlg::Text(UINT nID) const
{
    CString s;
    if (const CWnd* w = GetDlgItem(nID)) w->GetWindowText(s);
    return s;
}

void CVipCardOptDlg::SetText(UINT nID, const CString& text)
{
    if (CWnd* w = GetDlgItem(nID)) w->SetWindowText(text);
}

double CVipCardOptDlg::Number(UINT nID) const { return ToNumber(Text(nID)); }

COleDateTime CVipCardOptDlg::PickerDate(const CVelDateTime& picker) const
{
    COleDateTime d;
    picker.GetTime(d);
    return d;
}

void CVipCardOptDlg::Tip(const CString& text)
{
    m_strLastMessage = text;
    CardTip(this, text);
}

// Points at the field that stopped the save and moves the focus there, so the user can correct it
// at once. The text is also kept in m_strLastMessage, as Tip and Ask do.
void CVipCardOptDlg::Bubble(CWnd& at, const CString& text)
{
    m_strLastMessage = text;
    CRect rc;
    at.GetWindowRect(&rc);
    ShowPopupTips(text, this, rc.left + 15, rc.bottom - 10, ARROW_BOTTOM_LEFT, L"", 2000);
    at.SetFocus();
}

// Only the result 1 counts as consent; any other answer makes the caller stop.
bool CVipCardOptDlg::Ask(const CString& text, int nButtons)
{
    m_strLastMessage = text;
    return ShowMessageBox(text, 32, nButtons, nullptr) == 1;
}

// The card window sits two levels up, above the strip that holds this panel. The result is null
// when a level is missing, so callers test it before sending messages.
CWnd* CVipCardOptDlg::CardWindow()
{
    CWnd* strip = GetParent();
    return strip ? strip->GetParent() : nullptr;
}

// Reads the card from the database on each call, so the state and balance are not those of an
// earlier display. Without a card ID or a matching row the result carries the current time as end
// date and "0" as balance, which keeps the later date and number parsing supplied with usable
// text.
CVipCardOptDlg::Card CVipCardOptDlg::ReadCard() const
{
    Card c;
    c.endDate = CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime());
    c.leave = L"0";
    if (m_strCardID.IsEmpty()) return c;
    CppSQLite3Query q = CVelDataCommon::GetVipCardInfo(L"", m_strCardID);
    if (q.eof()) return c;
    c.state = q.getIntField(L"Status", 0);
    c.cardNo = q.getStringField(L"CardNo", L"");
    c.custCode = q.getStringField(L"CustCode", L"");
    c.custName = q.getStringField(L"CustName", L"");
    c.password = q.getStringField(L"PassWord", L"");
    c.endDate = q.getStringField(L"EndDate", L"");
    c.leave = q.getStringField(L"LeaveAmount", L"0");
    c.rate = ToNumber(q.getStringField(L"DiscountRate", L"1"));
    return c;
}

// Falls back to use, because which fields make sense depends on the type and the former operation
// may have been set up for another one.
void CVipCardOptDlg::SetCardType(int nCardType)
{
    m_nCardType = nCardType;
    Select(IDC_USE);
    InitOperation(true);
}

// Counts and days are whole numbers, money has two decimals. The three fields are also reset to
// zero, so a proposal has to be written after this call.
void CVipCardOptDlg::SetDecimals(bool bWhole)
{
    for (CVelNumberEdit* e : {&m_use, &m_add, &m_free}) {
        e->SetDecimalDigits(bWhole ? 0 : 2);
        e->SetWindowTextW(bWhole ? L"0" : L"0.00");
    }
}

// Resets the panel for the selected operation, in the order defaults, captions, hiding, showing,
// proposals. Whatever was typed is lost. bLayout is false where the caller needs no placement yet,
// as at creation or halfway through a save.
void CVipCardOptDlg::InitOperation(bool bLayout)
{
    // The panel can be asked to rebuild before its controls exist; the settle button's window
    // stands for the rest of them.
    if (!m_btnSettle.IsWindow()) return;
    const bool countOrPeriod = (m_nCardType & (kCountCard | kPeriodCard)) != 0;
    const bool value = !countOrPeriod;
    const bool period = !(m_nCardType & kCountCard) && (m_nCardType & kPeriodCard);
    // Undoes the lock that a period card's use put on this field earlier.
    m_use.EnableWindow(TRUE);
    const COleDateTime today = ParseDay(L"");
    const COleDateTime last(2099, 12, 31, 0, 0, 0);
    // Removes the lower bound that LoadCardKind may have set for a top-up; otherwise today could
    // lie outside the range when another operation is chosen.
    m_start.SetRange(nullptr, &last);
    m_start.SetTime(today);
    SetDecimals(countOrPeriod);
    // One use or one day is the usual entry, so it is proposed. It must come after SetDecimals,
    // which has just written "0".
    if (countOrPeriod) m_use.SetWindowTextW(L"1");
    m_amount.SetWindowTextW(L"0.00");
    m_discount.SetWindowTextW(L"100.00");
    m_get.SetWindowTextW(L"0.00");
    m_remark.SetWindowText(L"");

    const Card card = ReadCard();
    const UINT sel = Selected();
    // Options and the settle button by the card's state.
    CString lossText = L"挂失", stopText = L"停用", button = L"结算(&F5)", dateLabel = L"开始日期";
    // The same two buttons serve both directions: on a lost card the loss option lifts the loss,
    // on a stopped card the stop option enables it again. SettleOperation picks the operation by
    // the same states.
    if (card.state == kLost) lossText = L"解挂";
    if (card.state == kStopped) stopText = L"启用";
    if (sel == IDC_LOSS) {
        button = lossText + L"(&F5)";
        dateLabel = lossText + L"日期";
    } else if (sel == IDC_STOP) {
        button = stopText + L"(&F5)";
        dateLabel = stopText + L"日期";
    }
    m_opts[3].SetWindowText(lossText);
    m_opts[4].SetWindowText(stopText);
    for (int i : {3, 4}) {
        m_opts[i].ShowWindow(SW_HIDE);
        m_opts[i].ShowWindow(SW_SHOW);
    }
    m_btnSettle.SetWindowTextW(button);

    // Every field hidden, then those of the operation shown.
    for (const OptPair& p : kPairs) {
        m_labels[p.label].ShowWindow(SW_HIDE);
        if (CWnd* f = GetDlgItem(p.fieldID)) f->ShowWindow(SW_HIDE);
    }
    for (CWnd* w : std::initializer_list<CWnd*>{&m_freeUse, &m_cash, &m_bank}) w->ShowWindow(SW_HIDE);
    // Shows a field together with its caption by looking up the pair in kPairs; an ID that has no
    // pair is ignored.
    auto show = [this](std::initializer_list<UINT> fields) {
        for (UINT id : fields)
            for (const OptPair& p : kPairs)
                if (p.fieldID == id) {
                    m_labels[p.label].ShowWindow(SW_SHOW);
                    if (CWnd* f = GetDlgItem(id)) f->ShowWindow(SW_SHOW);
                }
    };
    m_start.EnableWindow(TRUE);
    m_end.EnableWindow(TRUE);
    m_labels[0].SetWindowTextW(dateLabel);
    m_freeUse.SetCheck(0);
    switch (sel) {
    case IDC_USE:
        show({IDC_USE_VALUE, IDC_START, IDC_REMARK});
        if (!period) m_freeUse.ShowWindow(SW_SHOW);
        if (value) {
            show({IDC_DISCOUNT, IDC_GET});
            // The rate is stored as a fraction and shown as a percentage: 0.9 becomes 90.00. A
            // card without a rate reads as 1, thus 100.00.
            m_discount.SetWindowTextW(Money(card.rate * 100));
        }
        m_labels[6].SetWindowTextW(L"折后金额");
        m_labels[0].SetWindowTextW(L"消费日期");
        m_start.EnableWindow(FALSE);
        // A period card is used once at a time.
        if (period) m_use.EnableWindow(FALSE);
        break;
    case IDC_TOPUP: {
        // The gift field is left out here on purpose of the flow: LoadCardKind shows it for count
        // and value cards and hides it for period cards.
        show({IDC_KIND, IDC_ADD, IDC_START, IDC_END, IDC_REMARK, IDC_DISCOUNT, IDC_AMOUNT, IDC_GET});
        m_cash.ShowWindow(SW_SHOW);
        m_bank.ShowWindow(SW_SHOW);
        m_labels[6].SetWindowTextW(L"收款金额");
        m_labels[0].SetWindowTextW(L"开始日期");
        m_labels[4].SetWindowTextW(L"应收金额");
        m_cash.SetCheck(1);
        CppSQLite3Query q = CVelDataCommon::GetVipInfoByNo(card.cardNo);
        // The product found here is proposed as the kind, and OnTopUpClicked uses the same member
        // afterwards to preselect it in the list.
        if (!q.eof()) m_strKindProd = q.getStringField(L"ProdID", L"");
        q.finalize();
        LoadCardKind(m_strKindProd);
        break;
    }
    case IDC_RETURN: {
        show({IDC_ADD, IDC_DISCOUNT, IDC_AMOUNT, IDC_GET, IDC_START, IDC_REMARK});
        m_labels[4].SetWindowTextW(L"应退金额");
        m_labels[6].SetWindowTextW(L"退款金额");
        m_labels[0].SetWindowTextW(L"退卡日期");
        // What the card has left is proposed as the refund.
        if (period) {
            m_labels[2].SetWindowTextW(L"退卡天数");
            const COleDateTime now = COleDateTime::GetCurrentTime();
            double span = static_cast<double>(ParseDay(card.endDate)) - static_cast<double>(now);
            // Adds half a second away from zero before the cast cuts the fraction off. A span 0.2
            // seconds short of 10 days would otherwise count as 9; with the half second it gives
            // 10. A real part of a day is still dropped: 9.6 days give 9.
            span += span < 0 ? -0.5 / 86400.0 : 0.5 / 86400.0;
            const int days = static_cast<int>(span);
            m_add.SetWindowTextW(days > 0 ? Whole(days) : CString(L"0"));
        } else if (m_nCardType & kCountCard) {
            m_labels[2].SetWindowTextW(L"退卡次数");
            m_add.SetWindowTextW(Whole(ToNumber(card.leave)));
        } else {
            m_labels[2].SetWindowTextW(L"退卡金额");
            const CString leave = Money(ToNumber(card.leave));
            // The balance goes into quantity, amount and refund alike, matching the discount of
            // 100.00 set above. With 80 left, the three fields read 80.00.
            m_add.SetWindowTextW(leave);
            m_amount.SetWindowTextW(leave);
            m_get.SetWindowTextW(leave);
        }
        break;
    }
    case IDC_LOSS:
    case IDC_STOP:
        show({IDC_START, IDC_REMARK});
        break;
    default:
        break;
    }
    // Return and top-up rename this caption, so the other operations put the plain text back.
    if (sel != IDC_RETURN && sel != IDC_TOPUP) m_labels[2].SetWindowTextW(L"充值");
    if (bLayout) Layout();
}

// Fills the top-up fields from the terms of a card kind: quantity, validity, price. It works from
// the start date already in the picker, so InitOperation must have set that first. Fewer than
// three parts in the terms leave quantity and dates as they are, while captions and price are
// still set.
void CVipCardOptDlg::LoadCardKind(const CString& strProdID)
{
    const double price = ToNumber(CVelDataCommon::GetTableFieldStr(L"SalePrice", L"V_PRODLISTEX", L"ProdID", strProdID));
    const Card card = ReadCard();
    const COleDateTime base = card.state == kNoCard ? ParseDay(L"") : ParseDay(card.endDate);
    CStringArray parts;
    // The terms are separated by bars: uses, days of validity, value. From "10|30|500" a count
    // card takes 10 uses, a value card 500.00, a period card the 30 days; the days set the end
    // date for the three types.
    CUtil::splitString(CDBAdapter::GetInstance()->GetSKUValue(strProdID, 3), '|', parts);
    const bool count = (m_nCardType & kCountCard) != 0;
    const bool period = !count && (m_nCardType & kPeriodCard);
    if (parts.GetSize() >= 3) {
        CString add, free;
        if (count) {
            add.Format(L"%.0lf", ToNumber(parts[0]));
            free = L"0";
        } else if (!period) {
            add.Format(L"%.2lf", ToNumber(parts[2]));
            free = L"0.00";
        }
        const int days = parts[1].IsEmpty() ? 0 : static_cast<int>(ToNumber(parts[1]));
        COleDateTime start = PickerDate(m_start);
        start = COleDateTime(start.GetYear(), start.GetMonth(), start.GetDay(), 0, 0, 0);
        // The card still runs past the chosen start, so the new term is attached to the old one
        // and no paid days overlap. With today 1 March and validity until 20 March, the start
        // moves to 20 March and becomes the earliest date the picker accepts.
        if (base > start) {
            // A top-up starts where the card's validity ends, never before.
            const COleDateTime last(base.GetYear() + 100, base.GetMonth(), base.GetDay(), 0, 0, 0);
            m_start.SetRange(&base, &last);
            m_start.SetTime(base);
            start = base;
        }
        // The start day counts as the first day, hence the minus one: 30 days from 1 March end on
        // 30 March. Zero or empty days mean no set term, for which an end ten years on is entered.
        const COleDateTime end = days == 0 ? COleDateTime(start.GetYear() + 10, start.GetMonth(), start.GetDay(), 0, 0, 0)
                                           : start + COleDateTimeSpan(days - 1, 0, 0, 0);
        m_end.SetTime(end);
        if (period) {
            m_labels[2].SetWindowTextW(L"充值天数");
            m_add.SetDecimalDigits(0);
            m_add.SetWindowTextW(Whole(days));
        } else {
            m_add.SetWindowTextW(add);
            m_free.SetWindowTextW(free);
        }
    }
    // A period card is sold by days, so its start may be chosen while the end follows from the
    // days, and there is no gift. For count and value cards it is the other way round: the start
    // is fixed and the end can be edited.
    if (period) {
        m_labels[2].SetWindowTextW(L"充值天数");
        m_labels[3].ShowWindow(SW_HIDE);
        m_free.ShowWindow(SW_HIDE);
        m_start.EnableWindow(TRUE);
        m_end.EnableWindow(FALSE);
    } else {
        m_labels[2].SetWindowTextW(count ? L"充值次数" : L"充值金额");
        m_labels[3].ShowWindow(SW_SHOW);
        m_free.ShowWindow(SW_SHOW);
        m_start.EnableWindow(FALSE);
        m_end.EnableWindow(TRUE);
    }
    // Choosing a kind discards an earlier price or discount: the sale price is due in full, so the
    // amount due and the money received start out equal.
    m_amount.SetWindowTextW(CUtil::GetFormatString(price, 2));
    m_discount.SetWindowTextW(L"100.00");
    m_get.SetWindowTextW(Text(IDC_AMOUNT));
}

void CVipCardOptDlg::OnOperationClicked() { InitOperation(true); }

void CVipCardOptDlg::OnTopUpClicked()
{
    // Must run before the list is filled, since it finds the card's present kind in m_strKindProd.
    InitOperation(true);
    if (m_strCardID.IsEmpty()) return;
    CStringArray rows;
    CString filter;
    // Offers just the kinds that share a type bit with this card, so a value card is not topped up
    // with the terms of a count card.
    filter.Format(L" And (TypeFlag & %d)>0", m_nCardType);
    CVelGetSelData::GetVipCardType(&CDBAdapter::GetInstance()->m_db, rows, filter);
    m_kind.SetListData(rows);
    if (!m_strKindProd.IsEmpty()) m_kind.SetSelItemByVal(m_strKindProd, 1);
}

LRESULT CVipCardOptDlg::OnKindPicked(WPARAM wParam, LPARAM lParam)
{
    // lParam carries the selector's ID and wParam the picked row as text with bars between its
    // columns; the third column is the product. A row with fewer than four columns changes
    // nothing.
    if (static_cast<UINT>(lParam) != IDC_KIND || !wParam) return 0;
    CStringArray parts;
    CUtil::splitString(reinterpret_cast<const wchar_t*>(wParam), '|', parts);
    if (parts.GetSize() > 3) LoadCardKind(parts[2]);
    return 0;
}

void CVipCardOptDlg::OnBankCardClicked()
{
    CString id, name;
    m_bll.GetPOSAccount(id, name);
    // Without an account bound to card payments the money could not be booked anywhere, so the
    // choice goes back to cash.
    if (!name.IsEmpty()) return;
    Tip(L"您未设置刷卡绑定账户，请到资金->账户列表->详情设置！");
    m_cash.SetCheck(1);
}

// Recalculates the dependent fields once an edit is left, with the edit's ID in wParam. Amount is
// the figure before the discount, received the one after it. The discount is read up front, so the
// cases work with the percentage as it stood when the field was left.
LRESULT CVipCardOptDlg::OnEditLeft(WPARAM wParam, LPARAM)
{
    const bool value = !(m_nCardType & (kCountCard | kPeriodCard));
    const bool period = !(m_nCardType & kCountCard) && (m_nCardType & kPeriodCard);
    const double discount = Number(IDC_DISCOUNT);
    switch (static_cast<UINT>(wParam)) {
    case IDC_USE_VALUE:
        if (value) {
            // The amount field is hidden during a use but still has to be filled, because later
            // edits of discount or received calculate from it. A use of 200 at 90 percent gives
            // amount 200.00 and received 180.00.
            m_amount.SetWindowTextW(Money(Number(IDC_USE_VALUE)));
            m_get.SetWindowTextW(Money(Number(IDC_USE_VALUE) * discount / 100));
        }
        break;
    case IDC_ADD:
        if (value) {
            m_amount.SetWindowTextW(Money(Number(IDC_ADD)));
            m_get.SetWindowTextW(Money(Number(IDC_ADD) * discount / 100));
        } else if (period && Number(IDC_ADD) > 0) {
            const COleDateTime start = PickerDate(m_start);
            m_end.SetTime(start + COleDateTimeSpan(static_cast<LONG>(Number(IDC_ADD)), 0, 0, 0));
        }
        break;
    case IDC_AMOUNT:
        m_get.SetWindowTextW(Money(Number(IDC_AMOUNT) * discount / 100));
        break;
    case IDC_GET:
        // Typing the money received works backwards to the discount: 150 of 200 gives 75.00. An
        // amount of zero would mean a division by zero, so the entered sum becomes the amount
        // instead.
        if (Number(IDC_AMOUNT) == 0) m_amount.SetWindowTextW(Money(Number(IDC_GET)));
        else m_discount.SetWindowTextW(Money(Number(IDC_GET) * 100 / Number(IDC_AMOUNT)));
        break;
    case IDC_DISCOUNT:
        m_get.SetWindowTextW(Money(Number(IDC_AMOUNT) * discount / 100));
        break;
    default:
        break;
    }
    return 1;
}

// A card without a stored password passes unasked. Otherwise the stored one is decrypted and
// compared with the entry; an empty entry is refused even if the decrypted text were empty as
// well.
bool CVipCardOptDlg::PasswordMatches(const Card& card)
{
    if (card.password.IsEmpty()) return true;
    const CString plain = CAESHelper().AESDecryption(card.password, CAESHelper::GetParamKey(), CAESHelper::GetParamIV());
    CVipCardPswDlg dlg(this);
    dlg.DoModal();
    if (!dlg.m_strPassword.IsEmpty() && dlg.m_strPassword == plain) return true;
    Tip(L"消费密码不正确！");
    return false;
}

// Carries out the selected operation. The part up to the transaction just collects values and may
// stop with a message, leaving card and bills untouched; a confirmed use has then already been
// logged. Card state comes first, then privilege, then the user's consent.
void CVipCardOptDlg::SettleOperation()
{
    if (m_strCardID.IsEmpty()) {
        Tip(L"请输入会员卡号！");
        return;
    }
    const Card card = ReadCard();
    const UINT sel = Selected();
    switch (card.state) {
    case kNoCard: return Tip(L"会员卡还没有开卡，不能使用！");
    case kReturned: return Tip(L"会员卡已经退卡，不能使用！");
    case kLost:
        // A lost card accepts nothing but the loss option, which then lifts the loss; a stopped
        // card likewise accepts only the stop option.
        if (sel != IDC_LOSS) return Tip(L"会员卡已经挂失，请解挂后使用！");
        break;
    case kStopped:
        if (sel != IDC_STOP) return Tip(L"会员卡已经停用，请启用后使用！");
        break;
    default: break;
    }
    CDBAdapter* db = CDBAdapter::GetInstance();
    const bool count = (m_nCardType & kCountCard) != 0;
    const bool period = !count && (m_nCardType & kPeriodCard);
    const bool value = !count && !period;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // These start values hold for operations that do not set their own: the current time for the
    // three dates, quantities of "0", a discount factor of 1 and the default account.
    CString optDate = CUtil::COleDateTime2CString(now), startDate = optDate, endDate = optDate, remark;
    CString project = L"充值收入", account = m_bll.GetDefaultAccountName();
    CString add = L"0", free = L"0";
    double billAmount = 0, discount = 1, received = 0;
    int optType = kUse, counted = 1, receiptKind = 5;
    // True means the operation must stop, and the user has been told already.
    auto refused = [this](const wchar_t* code) {
        if (CDBAdapter::GetInstance()->CheckPrivilege(code)) return false;
        Tip(L"您没有权限，请联系管理员！");
        return true;
    };
    CString question;
    switch (sel) {
    case IDC_USE: {
        if (refused(L"012001")) return;
        optDate = CUtil::COleDateTime2CString(PickerDate(m_start));
        if (value) {
            // A value card is charged the discounted sum, while the bill keeps the full one. For
            // 200 at 90 percent, add is "180.00", billAmount 200, discount 0.9 and received 180.
            add = Text(IDC_GET);
            billAmount = Number(IDC_USE_VALUE);
            discount = Number(IDC_DISCOUNT) / 100;
            received = Number(IDC_GET);
        } else {
            add = Text(IDC_USE_VALUE);
        }
        // A waived use is still recorded, but with 0 as its counted flag.
        counted = m_freeUse.GetCheck() ? 0 : 1;
        const CString tail = counted ? L"确定吗？" : L"本次免单，确定吗？";
        if (value) question.Format(L"卡号[%s] \r\n本次消费[%.02lf]元，%s", card.cardNo.GetString(), ToNumber(add), tail.GetString());
        else question.Format(L"卡号[%s] \r\n本次消费[%d]次，%s", card.cardNo.GetString(), static_cast<int>(ToNumber(add)), tail.GetString());
        if (!Ask(question)) return;
        // The use is logged as soon as it is confirmed.
        db->WriteOperateLog(L"客户", L"会员卡", L"操作", question.GetLength() > 5 ? question.Left(question.GetLength() - 5) : question);
        if (!PasswordMatches(card)) return;
        CString why;
        // The last check before writing: the card must be able to bear this quantity on this date.
        // The reason for a refusal comes back in why and is shown as it is.
        if (!CVelDataCommon::VipCardValidate(m_strCardID, add, optDate, why)) return Tip(why);
        break;
    }
    case IDC_TOPUP: {
        if (refused(L"012002")) return;
        optType = kTopUp;
        startDate = CUtil::COleDateTime2CString(PickerDate(m_start));
        endDate = CUtil::COleDateTime2CString(PickerDate(m_end));
        add = Text(IDC_ADD);
        free = Text(IDC_FREE);
        billAmount = Number(IDC_AMOUNT);
        discount = Number(IDC_DISCOUNT) / 100;
        received = Number(IDC_GET);
        remark = Text(IDC_REMARK);
        if (count)
            question.Format(L"卡号[%s] \r\n本次充值[%d]次，赠送[%d]次，确定吗？", card.cardNo.GetString(),
                            static_cast<int>(ToNumber(add)), static_cast<int>(ToNumber(free)));
        else if (period)
            question.Format(L"卡号[%s] \r\n本次充值[%d]天，确定吗？", card.cardNo.GetString(), static_cast<int>(ToNumber(add)));
        else
            question.Format(L"卡号[%s] \r\n本次充值[%.02lf]元，赠送[%.02lf]元，确定吗？", card.cardNo.GetString(),
                            ToNumber(add), ToNumber(free));
        if (!Ask(question)) return;
        // The dates are compared as text, so the conversion has to give a format that sorts in
        // date order.
        if (startDate > endDate) return Bubble(m_start, L"开始日期不能大于结束日期！");
        // Quantity and gift are judged together: 0 plus a gift of 5 is accepted, 0 plus 0 is not.
        if (ToNumber(add) + ToNumber(free) <= 0) return Bubble(m_add, L"充值不能小于等于零！");
        if (received <= 0 && !Ask(L"本次收款为零，确认要继续？")) return;
        if (m_bank.GetRadioCheck()) {
            CString id, name;
            m_bll.GetPOSAccount(id, name);
            account = name;
        }
        break;
    }
    case IDC_RETURN:
        if (refused(L"012003")) return;
        optType = kReturn;
        optDate = CUtil::COleDateTime2CString(PickerDate(m_start));
        add = Text(IDC_ADD);
        free = Text(IDC_FREE);
        billAmount = Number(IDC_AMOUNT);
        discount = Number(IDC_DISCOUNT) / 100;
        // The refund is held as a negative sum. For 50.00 the operation and the points get -50,
        // whereas the receipt gets 50 through fabs and is marked as an expense by its kind and
        // project.
        received = -Number(IDC_GET);
        remark = Text(IDC_REMARK);
        project = L"退卡支出";
        receiptKind = 6;
        question.Format(L"卡号[%s] \r\n本次退卡[%.02lf]元，确定吗？", card.cardNo.GetString(), received);
        if (!Ask(question)) return;
        break;
    case IDC_LOSS:
        if (refused(L"012004")) return;
        optType = card.state == kLost ? kFound : kLoss;
        question.Format(L"卡号[%s] \r\n%s，确定吗？", card.cardNo.GetString(), optType == kFound ? L"解除挂失" : L"挂失");
        if (!Ask(question)) return;
        if (!PasswordMatches(card)) return;
        break;
    case IDC_STOP: {
        if (refused(L"012004")) return;
        optType = card.state == kStopped ? kEnable : kStop;
        const COleDateTime picked = PickerDate(m_start);
        optDate = CUtil::COleDateTime2CString(picked);
        if (optType == kStop && period) {
            const COleDateTime day = ParseDay(card.endDate);
            const COleDateTime end(day.GetYear(), day.GetMonth(), day.GetDay(), 23, 59, 59);
            if (now > end && ShowMessageBox(L"该卡已过期,是否继续停用?", 32, 4, nullptr) != 1) return;
            // The days the card gets back when it is enabled again.
            const COleDateTime from(picked.GetYear(), picked.GetMonth(), picked.GetDay(), now.GetHour(), now.GetMinute(),
                                    now.GetSecond());
            const int days = DaysLeft(from, card.endDate);
            if (days > 0) add = Whole(days);
        }
        question.Format(L"卡号[%s] \r\n%s，确定吗？", card.cardNo.GetString(), optType == kEnable ? L"启用" : L"停用");
        if (!Ask(question)) return;
        if (!PasswordMatches(card)) return;
        break;
    }
    default:
        return;
    }

    remark = Text(IDC_REMARK);
    Json::Value opt(Json::objectValue);
    opt["AddAmount"] = U8(add);
    opt["FreeAmount"] = U8(free);
    opt["StartDate"] = U8(startDate);
    opt["EndDate"] = U8(endDate);
    const CString user = CUtil::GetMemoryValue(L"_CURUSERNAME");
    // This ID links the operation, its receipt and its packet, and is used again after the commit
    // to fetch the ticket's data.
    const CString optID = CUtil::GetMiliSecondTime();
    // Just these two move money outside the card, so they alone get a bill code, a receipt and
    // points. A use draws on what was paid before.
    const bool money = optType == kTopUp || optType == kReturn;
    CString code, failure;
    // The operation, its money and its packet stand or fall together; a
    // ticket that cannot be printed afterwards takes nothing back.
    const bool saved = InTransaction([&] {
        // Database errors raise: the step under way names the failure.
        failure = L"保存会员卡记录失败！";
        // The failure text is set before each step, not after it, so that a step which raises has
        // already left the right message for the tip below.
        if (!CVelDataCommon::SaveVipCardOpt(optID, card.custCode, m_strCardID, user, L"", optType, optDate, remark, counted,
                                            1, 0, opt, billAmount, discount, received))
            return false;
        if (money) {
            failure = L"保存会员卡其他收支记录失败！";
            code = db->GetNewBillCode(optType == kTopUp ? 4 : 6, optDate, 0);
            if (!CVelDataCommon::SaveBillReceipt(receiptKind, code, optID, account, project, optDate, L"", L"",
                                                 std::fabs(received)))
                return false;
            // A return takes its points back.
            m_bll.SaveBillScore(card.custName, code, 4, L"", received, 0);
        }
        failure = L"保存会员卡记录失败！";
        return CVelDataCommon::MakeWebVipOptFile(optID, 1, L"") != 0;
    });
    if (!saved) {
        Tip(failure);
        return;
    }
    ::PostMessage(CUtil::GetVelMainDlgHwnd(), 5033, 1, 1017);
    CWnd* cardWnd = CardWindow();
    // Must be sent, not posted: the pointer belongs to the local card and is valid only while this
    // method waits. The value 1 with a number marks a returned card, the later 0 a plain change.
    if (optType == kReturn && cardWnd) cardWnd->SendMessage(MSG_CARD_CHANGED, 1, reinterpret_cast<LPARAM>(card.cardNo.GetString()));
    InitOperation(false);
    if (cardWnd) cardWnd->SendMessage(MSG_CARD_CHANGED, 0, 0);

    // The operation is committed by now, so trouble with the ticket brings just a message, and the
    // panel goes back to use either way.
    CppSQLite3Query print = m_bll.GetVipCardOpt(optID);
    const CString report = ReportName(optType, m_nCardType);
    if (print.eof() || !CPrintDBAdapter::GetInstance()->SavePrintData(report, print, TRUE)) {
        Tip(L"数据错误，无法打印！");
    } else {
        ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5031, static_cast<WPARAM>(PrintCopies()),
                      reinterpret_cast<LPARAM>(report.GetString()));
    }
    Select(IDC_USE);
    InitOperation(true);
}

// Places what InitOperation left visible, three fields to a row, closing the gaps of hidden ones.
// It therefore has to run after the showing and hiding. IsWindowVisible also depends on the parent
// windows, so fields are placed only while the panel itself is on screen.
void CVipCardOptDlg::Layout()
{
    if (!m_btnSettle.IsWindow() || IsIconic()) return;
    for (int i = 0; i < 5; ++i) m_opts[i].MoveWindow(15 + i * 70, 20, 60, 23);
    int x = 15, y = 58, inRow = 0;
    for (const OptPair& p : kPairs) {
        CWnd* f = GetDlgItem(p.fieldID);
        if (!f || !f->IsWindowVisible()) continue;
        m_labels[p.label].MoveWindow(x, y + 2, 60, 20);
        f->MoveWindow(x + 62, y, 140, 23);
        x += 220;
        if (++inRow == 3) {
            inRow = 0;
            x = 15;
            y += 33;
        }
    }
    // A partly filled row still takes its full height. A value card's top-up shows nine fields,
    // exactly three rows, so y goes from 58 to 157 without this step; a period card's eight fields
    // need it to reach the same 157.
    if (inRow) y += 33;
    x = 15;
    if (m_freeUse.IsWindowVisible()) {
        m_freeUse.MoveWindow(x, y + 2, 90, 20);
        x += 100;
    }
    if (m_cash.IsWindowVisible()) {
        m_cash.MoveWindow(x, y + 2, 90, 20);
        m_bank.MoveWindow(x + 100, y + 2, 90, 20);
        x += 200;
    }
    // x has moved only if the check box or the payment buttons were placed; otherwise the settle
    // button moves up and no empty row remains.
    if (x > 15) y += 33;
    m_btnSettle.MoveWindow(15 + 62, y + 4, 90, 28);
    m_btnCancel.MoveWindow(15 + 62 + 100, y + 4, 70, 28);
    Invalidate();
}

void CVipCardOptDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can arrive while the dialog is still being created; Layout returns early until
    // the settle button has its window.
    Layout();
}

void CVipCardOptDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
}
