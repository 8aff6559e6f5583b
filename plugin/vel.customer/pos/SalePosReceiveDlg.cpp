/*
 * Collects the payment of one bill in a modal dialog: cash or bank card, optionally together with
 * a stored-value card. OnInitDialog copies m_strBillAmount into the fields, and until it sets
 * m_ready the change handlers do nothing. After that, an edit of the settled amount, the money
 * received or the card amount ends in UpdateChange. OnReadBalance checks a card before accepting
 * it for payment. OnOK reads the fields again, runs its checks in order and stores the payment as
 * two-decimal texts for the caller.
 */
#include "SalePosReceiveDlg.h"

#include "ComHelper.h"
#include "CustomerBLL.h"
#include "PaintDC.h"
#include "PosCardLookup.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelImageMgr.h"
#include "VelSubClassWnd.h"

#include <cmath>
#include <cwchar>

namespace {

// Amounts are compared as doubles read from text, so equal sums can differ in the last bits: 0.1 +
// 0.2 - 0.3 is about 5.6e-17, not 0. The limit lies above such noise and far below 0.01.
constexpr double kPosPayTolerance = 0.000001;

DialogItem PosPayItem(const wchar_t* cls, const wchar_t* text, UINT id, DWORD style = 0, DWORD ex = 0)
{
    return {cls, text, id, CRect(0, 0, 10, 10), DWORD{WS_CHILD | WS_VISIBLE} | style, ex};
}

CString PosPayMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

} // namespace

CSalePosReceiveDlg::CSalePosReceiveDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_USECARD, &CSalePosReceiveDlg::OnUseCard);
    MapCommand(IDC_READ, &CSalePosReceiveDlg::OnReadBalance);
    MapCommand(IDC_BANK, &CSalePosReceiveDlg::OnBankCard);
    MapCommand(IDC_CASH, &CSalePosReceiveDlg::OnCash);
    MapCommand(IDC_TOCARD, &CSalePosReceiveDlg::OnChangeToCard);
    MapControl(EN_CHANGE, IDC_DISC, &CSalePosReceiveDlg::OnDiscChange);
    MapControl(EN_CHANGE, IDC_RECV, &CSalePosReceiveDlg::OnRecvChange);
    MapControl(EN_CHANGE, IDC_CARDPAY, &CSalePosReceiveDlg::OnCardPayChange);
}

CSalePosReceiveDlg::~CSalePosReceiveDlg() = default;

DialogTemplate CSalePosReceiveDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"结账";
    t.rect = CRect(0, 0, 470, 420);
    t.inPixels = true;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    const DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL;
    // The order of the items is also the tab order. WS_GROUP on the cash button starts the radio
    // group, so checking it or the bank button by a click unchecks the other.
    t.items = {PosPayItem(L"STATIC", L"总金额：", IDC_TOTALCAP), PosPayItem(L"STATIC", L"", IDC_TOTAL),
               PosPayItem(L"STATIC", L"折后金额：", IDC_DISCCAP),
               PosPayItem(L"EDIT", L"", IDC_DISC, edit, WS_EX_CLIENTEDGE),
               PosPayItem(L"BUTTON", L"使用会员充值卡(&V)", IDC_USECARD, WS_TABSTOP | BS_AUTOCHECKBOX),
               PosPayItem(L"STATIC", L"充值卡号：", IDC_CARDNOCAP),
               PosPayItem(L"EDIT", L"", IDC_CARDNO, edit, WS_EX_CLIENTEDGE),
               PosPayItem(L"STATIC", L"消费密码：", IDC_PSWCAP),
               PosPayItem(L"EDIT", L"", IDC_PSW, edit | ES_PASSWORD, WS_EX_CLIENTEDGE),
               PosPayItem(L"BUTTON", L"读余额(&R)", IDC_READ, WS_TABSTOP | BS_OWNERDRAW),
               PosPayItem(L"STATIC", L"充值卡余额：", IDC_BALCAP), PosPayItem(L"STATIC", L"", IDC_BAL),
               PosPayItem(L"STATIC", L"付款方式：", IDC_WAYCAP),
               PosPayItem(L"BUTTON", L"现金收款", IDC_CASH, WS_TABSTOP | BS_AUTORADIOBUTTON | WS_GROUP),
               PosPayItem(L"BUTTON", L"刷银行卡", IDC_BANK, BS_AUTORADIOBUTTON),
               PosPayItem(L"STATIC", L"", IDC_ACCOUNT), PosPayItem(L"STATIC", L"收款：", IDC_RECVCAP),
               PosPayItem(L"EDIT", L"", IDC_RECV, edit, WS_EX_CLIENTEDGE),
               PosPayItem(L"STATIC", L"扣卡余额：", IDC_CARDPAYCAP),
               PosPayItem(L"EDIT", L"", IDC_CARDPAY, edit, WS_EX_CLIENTEDGE),
               PosPayItem(L"STATIC", L"找零：", IDC_CHANGECAP), PosPayItem(L"STATIC", L"", IDC_CHANGE),
               PosPayItem(L"BUTTON", L"找零转存充值卡", IDC_TOCARD, WS_TABSTOP | BS_AUTOCHECKBOX),
               PosPayItem(L"BUTTON", L"确定(&F5)", IDOK, WS_TABSTOP | BS_OWNERDRAW),
               PosPayItem(L"BUTTON", L"取消(&C)", IDCANCEL, WS_TABSTOP | BS_OWNERDRAW)};
    return t;
}

BOOL CSalePosReceiveDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"结账");
    struct {
        CWnd* w;
        UINT id;
    } const items[] = {
        {&m_totalCap, IDC_TOTALCAP}, {&m_total, IDC_TOTAL},     {&m_discCap, IDC_DISCCAP}, {&m_disc, IDC_DISC},
        {&m_useCard, IDC_USECARD},   {&m_cardNoCap, IDC_CARDNOCAP}, {&m_cardNo, IDC_CARDNO}, {&m_pswCap, IDC_PSWCAP},
        {&m_psw, IDC_PSW},           {&m_read, IDC_READ},       {&m_balCap, IDC_BALCAP},   {&m_bal, IDC_BAL},
        {&m_wayCap, IDC_WAYCAP},     {&m_cash, IDC_CASH},       {&m_bank, IDC_BANK},       {&m_account, IDC_ACCOUNT},
        {&m_recvCap, IDC_RECVCAP},   {&m_recv, IDC_RECV},       {&m_cardPayCap, IDC_CARDPAYCAP},
        {&m_cardPay, IDC_CARDPAY},   {&m_changeCap, IDC_CHANGECAP}, {&m_change, IDC_CHANGE}, {&m_toCard, IDC_TOCARD},
        {&m_ok, IDOK},               {&m_cancel, IDCANCEL}};
    for (const auto& it : items) it.w->SubclassDlgItem(it.id, this);

    m_font.CreateFont(12, 0, 0, 0, 600, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"宋体");
    for (vel::pos::CPosLabel* s : {&m_totalCap, &m_total, &m_recvCap, &m_changeCap, &m_change, &m_balCap, &m_bal})
        s->SetTextFont(&m_font);
    for (vel::pos::CPosLabel* s : {&m_total, &m_change, &m_bal}) s->SetTextColor(RGB(0, 0, 255));
    for (CVelNumberEdit* e : {&m_disc, &m_recv, &m_cardPay}) {
        e->SetPositiveNumber(1);
        e->SetDecimalDigits(2);
    }
    m_disc.SetWindowTextW(m_strBillAmount);
    m_total.SetWindowTextW(m_strBillAmount);
    const bool recall = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"POSRECALL", L"0") == L"1" ||
                        CUtil::GetMemoryValue(L"_VELCUSTVER") == L"TAMWERIK";
    m_recv.SetWindowTextW(recall ? m_strBillAmount : CString(L"0.00"));
    m_cardPay.SetWindowTextW(L"0.00");
    m_change.SetWindowTextW(L"0.00");
    m_bal.SetWindowTextW(L"0.00");
    m_ok.SetRedBtn(1);
    Layout();
    m_useCard.SetCheck(0);
    ShowCardGroup(false);
    m_cash.SetCheck(1);
    m_bank.SetCheck(0);
    m_bBankCard = 0;
    CCustomerBLL().GetPOSAccount(m_strPosAccID, m_strPosAccName);
    if (!m_strPosAccName.IsEmpty()) {
        CString s;
        s.Format(L"[%s]", m_strPosAccName.GetString());
        m_account.SetWindowTextW(s);
    }
    // Set only after every field has its text: the SetWindowTextW calls above fire EN_CHANGE, and
    // the handlers would calculate with half-filled fields and pass a received amount to showData.
    // The single UpdateChange call then makes up for them.
    m_ready = true;
    UpdateChange();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_recv.SetFocus();
    return FALSE;
}

// The rows are fixed pixel positions tied to the separator lines that OnPaint draws at y 105, 205
// and 290; moving a row means checking those lines too.
void CSalePosReceiveDlg::Layout()
{
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    const int c1 = 20, v1 = 110, c2 = 240, v2 = 320;
    m_totalCap.MoveWindow(c1, 50, 90, 22);
    m_total.MoveWindow(v1, 50, 150, 22);
    m_discCap.MoveWindow(c1, 80, 90, 22);
    m_disc.MoveWindow(v1, 78, 120, 24);
    m_useCard.MoveWindow(c1, 108, 200, 22);
    m_cardNoCap.MoveWindow(c1, 140, 90, 22);
    m_cardNo.MoveWindow(v1, 138, 120, 24);
    m_pswCap.MoveWindow(c2, 140, 80, 22);
    m_psw.MoveWindow(v2, 138, 80, 24);
    m_read.MoveWindow(w - 65, 137, 55, 26);
    m_balCap.MoveWindow(c1, 172, 90, 22);
    m_bal.MoveWindow(v1, 172, 120, 22);
    m_toCard.MoveWindow(c2, 172, 150, 22);
    m_wayCap.MoveWindow(c1, 218, 90, 22);
    m_cash.MoveWindow(v1, 218, 90, 22);
    m_bank.MoveWindow(v1 + 95, 218, 90, 22);
    m_account.MoveWindow(v1 + 190, 218, w - v1 - 200, 22);
    m_recvCap.MoveWindow(c1, 250, 90, 22);
    m_recv.MoveWindow(v1, 248, 120, 24);
    m_cardPayCap.MoveWindow(c2, 250, 80, 22);
    m_cardPay.MoveWindow(v2, 248, 120, 24);
    m_changeCap.MoveWindow(c1, 305, 90, 22);
    m_change.MoveWindow(v1, 305, 150, 22);
    m_ok.MoveWindow(w - 200, h - 42, 90, 27);
    m_cancel.MoveWindow(w - 100, h - 42, 90, 27);
}

void CSalePosReceiveDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    CVelImage* line = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\CloudLogin\\line.png");
    for (int y : {95 + 10, 205, 290}) {
        CRect band(rc.left + 15, y, rc.right - 15, y + 2);
        if (!line || !line->Draw(dc.GetSafeHdc(), band)) dc.FillSolidRect(&band, RGB(220, 226, 235));
    }
}

// Empty or non-numeric text counts as 0, so a cleared field behaves like 0.00 in the checks of
// OnOK.
double CSalePosReceiveDlg::Amount(const CWnd& w)
{
    CString s;
    w.GetWindowText(s);
    return std::wcstod(s.GetString(), nullptr);
}

// Change is the money received minus the settled amount plus the card amount: 100.00 received on
// 88.00 shows 12.00, and 80.00 shows -8.00 until enough is entered.
void CSalePosReceiveDlg::UpdateChange()
{
    if (!m_ready) return;
    m_change.SetWindowTextW(PosPayMoney(Amount(m_recv) - Amount(m_disc) + Amount(m_cardPay)));
}

void CSalePosReceiveDlg::OnDiscChange()
{
    if (!m_ready) return;
    // With this setting the received amount follows the settled one; writing m_recv also runs
    // OnRecvChange, which passes the new amount to showData.
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"POSRECALL", L"0") == L"1") {
        CString s;
        m_disc.GetWindowText(s);
        m_recv.SetWindowTextW(s);
    }
    UpdateChange();
}

void CSalePosReceiveDlg::OnRecvChange()
{
    if (!m_ready) return;
    CString s;
    m_recv.GetWindowText(s);
    CComHelper::GetInstance()->showData(L"收款", s);
    UpdateChange();
}

void CSalePosReceiveDlg::OnCardPayChange() { UpdateChange(); }

void CSalePosReceiveDlg::ShowCardGroup(bool show)
{
    for (CWnd* w : {static_cast<CWnd*>(&m_cardNoCap), static_cast<CWnd*>(&m_cardNo), static_cast<CWnd*>(&m_pswCap),
                    static_cast<CWnd*>(&m_psw), static_cast<CWnd*>(&m_read), static_cast<CWnd*>(&m_balCap),
                    static_cast<CWnd*>(&m_bal), static_cast<CWnd*>(&m_toCard)})
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
    m_cardPay.EnableWindow(show ? TRUE : FALSE);
}

void CSalePosReceiveDlg::Tip(const wchar_t* text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

void CSalePosReceiveDlg::Popup(CWnd& at, const wchar_t* text, int dy)
{
    CRect r;
    at.GetWindowRect(&r);
    ShowPopupTips(text, this, r.left + 15, r.top + dy, static_cast<ARROW_DIRECTION>(16), L"", 2000);
    at.SetFocus();
}

void CSalePosReceiveDlg::OnUseCard()
{
    // The check box is automatic and has already toggled, so GetCheck gives the new state; when no
    // card is on record it has to be unticked again here.
    if (m_useCard.GetCheck()) {
        if (CCustomerBLL().GetVipCardCount()) {
            ShowCardGroup(true);
            m_cardNo.SetFocus();
        } else {
            m_useCard.SetCheck(0);
            Tip(L"系统没有发现会员充值卡开卡记录！");
        }
    } else {
        ShowCardGroup(false);
    }
}

void CSalePosReceiveDlg::OnChangeToCard()
{
    m_changeCap.SetWindowTextW(m_toCard.GetCheck() ? L"存卡：" : L"找零：");
}

void CSalePosReceiveDlg::OnBankCard()
{
    if (!m_bank.GetCheck()) return;
    if (m_strPosAccID.IsEmpty()) {
        Tip(L"您未设置刷卡绑定账户，请到资金->账户列表->详情设置！");
        // The click has already checked the bank button, so both buttons must be set by hand to
        // return to cash.
        m_bank.SetCheck(0);
        m_cash.SetCheck(1);
        return;
    }
    CString s;
    m_disc.GetWindowText(s);
    m_recv.SetWindowTextW(s);
    m_change.SetWindowTextW(L"0.00");
    m_bBankCard = 1;
}

void CSalePosReceiveDlg::OnCash() { m_bBankCard = 0; }

int CSalePosReceiveDlg::GetWebVipCard()
{
    return vel::pos::FetchServerVipCard(m_cardNo.GetWindowStr(), L"CSalePosReceiveDlg", this);
}

// Hands the card ID, the card amount and the balance to the shared refusal step. OnReadBalance
// calls it on each failure before showing the message; a new failure branch without it would leave
// all three as an earlier read set them.
void CSalePosReceiveDlg::RefuseCard() { vel::pos::RefusePayCard({m_strCardID, m_cardPay, m_bal}); }

// The checks go from the card number over the card's existence and state to its password, each
// returning on failure, so AcceptPayCard is reached only when all have passed.
void CSalePosReceiveDlg::OnReadBalance()
{
    const CString cardNo = m_cardNo.GetWindowStr();
    CString typed;
    m_psw.GetWindowText(typed);
    if (cardNo.IsEmpty()) {
        RefuseCard();
        Popup(m_cardNo, L"会员卡号不能为空！", -10);
        return;
    }
    const vel::pos::PosVipCard card = vel::pos::LookupPosVipCard(cardNo, L"CSalePosReceiveDlg", this);
    if (!card.found) {
        RefuseCard();
        Popup(m_cardNo, L"会员卡号不存在！", -10);
        return;
    }
    if (const wchar_t* refusal = vel::pos::PosVipCardRefusal(card)) {
        RefuseCard();
        Tip(refusal);
        return;
    }
    if (!card.password.IsEmpty()) {
        const CString plain = vel::pos::PosVipCardPassword(card);
        if (typed.IsEmpty() || typed != plain) {
            RefuseCard();
            Popup(m_psw, L"消费密码不正确！", -10);
            return;
        }
    } else if (!typed.IsEmpty()) {
        // A password typed for a card that has none would seem checked.
        RefuseCard();
        Popup(m_psw, L"该会员卡没有设置消费密码！", -10);
        return;
    }
    vel::pos::AcceptPayCard({m_strCardID, m_cardPay, m_bal}, card, m_disc);
    // Cash starts again from zero, and the cashier adds only what the card does not cover: with
    // 88.00 to settle and 50.00 from the card, OnOK wants 38.00 here.
    m_recv.SetWindowTextW(L"0.00");
}

// Writes the result texts only after the last check, so a refused attempt leaves them as they
// were; m_bChangeToCard alone is set beforehand, because a check below needs it.
void CSalePosReceiveDlg::OnOK()
{
    m_bChangeToCard = m_toCard.GetCheck() ? 1 : 0;
    const double r = Amount(m_recv), d = Amount(m_disc), c = Amount(m_cardPay), b = Amount(m_bal);
    // With a card amount the sum must match: 40.00 received and 60.00 from the card settle 100.00,
    // while 50.00 and 60.00 are refused. A payment using the card therefore leaves no change.
    if (c > 0 && std::fabs(r + c - d) > kPosPayTolerance) {
        Popup(m_recv, L"收款金额不等于折后金额！", 0);
        return;
    }
    // Without a card amount, r and d are compared as read, with no sum that could round, so no
    // tolerance is needed. More than d is allowed and becomes change.
    if (c == 0 && r + c < d) {
        Popup(m_recv, L"收款金额小于折后金额！", 0);
        return;
    }
    // The balance starts at 0.00, so a card amount typed before any card was read is refused here.
    if (b < c) {
        Popup(m_cardPay, L"扣余额大于卡余额！", 0);
        return;
    }
    // Matters when no card amount is given: 100.00 received on 88.00 passes in cash with 12.00
    // change, but is refused by bank card.
    if (m_bank.GetCheck() && std::fabs(r + c - d) > kPosPayTolerance) {
        Popup(m_recv, L"刷卡收款金额必须等于单据金额！", 0);
        return;
    }
    // Change goes onto a card only when one was accepted.
    if (m_bChangeToCard && m_strCardID.IsEmpty() && std::fabs(r + c - d) > kPosPayTolerance) {
        // Popup sets the focus to the field it points at, so the received amount stands in while
        // the card number is hidden.
        Popup(m_cardNo.IsWindowVisible() ? static_cast<CWnd&>(m_cardNo) : static_cast<CWnd&>(m_recv),
              L"会员卡号不能为空！", -10);
        return;
    }
    // Cash is capped at the settled amount: 100.00 received on 88.00 stores cash 88.00 and change
    // 12.00, while 40.00 plus 60.00 from the card on 100.00 stores cash 40.00 and change 0.00.
    m_strChange = PosPayMoney(r + c - d);
    m_strCash = PosPayMoney(std::min(r, d));
    m_strDiscount = PosPayMoney(d);
    m_strCardPay = PosPayMoney(c);
    CString change;
    m_change.GetWindowText(change);
    CComHelper::GetInstance()->showData(L"找零", change);
    EndDialog(IDOK);
}

BOOL CSalePosReceiveDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        // Escape is swallowed, so a stray key does not drop the payment; the Cancel button still
        // does. F5 goes through the same checks as the OK button.
        if (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_F1) return TRUE;
        if (pMsg->wParam == VK_F5) {
            OnOK();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}
