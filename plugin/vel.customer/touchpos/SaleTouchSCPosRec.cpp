/*
 * Runs the payment window of the touch cashier: it works out the amount due, takes cash, bank and
 * member-card amounts, and checks them against each other before it closes with IDOK. The edit
 * controls hold the typed state, and their change handlers pass it on: UpdateDue writes the
 * discounted amount, OnDiscChange may copy it to the cash, and UpdateTotal adds up what was
 * received. The caller has to set the bill amount and customer name before the window is
 * initialised, because OnInitDialog copies them into the controls. OnOK formats the accepted
 * amounts into the members that the getters return.
 */
#include "SaleTouchSCPosRec.h"

#include "ComHelper.h"
#include "CustomerBLL.h"
#include "JsonHelper.h"
#include "PaintDC.h"
#include "SaleTouchPosCharge.h"
#include "SaleTouchSCCoupon.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelImageMgr.h"
#include "pos/PosCardLookup.h"
#include "vipcard/VipCardPswDlg.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include <cmath>

namespace {

// Amounts are parsed from text and added as doubles, so sums that are equal on paper can differ in
// the last bits: 0.1 + 0.2 gives 0.30000000000000004. The tolerance hides that noise but still
// lets a difference of 0.01 count.
constexpr double kTouchPayTolerance = 0.000001;

// The 10 x 10 rectangle is a placeholder until Layout moves the control. A new template item
// therefore also needs an entry in the subclass table of OnInitDialog and a MoveWindow in Layout,
// or it stays tiny in the top left corner.
DialogItem TouchPayItem(const wchar_t* cls, const wchar_t* text, UINT id, DWORD style = 0, DWORD ex = 0)
{
    return {cls, text, id, CRect(0, 0, 10, 10), static_cast<DWORD>(WS_CHILD | WS_VISIBLE | style), ex};
}

CString TouchPayMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

// wcstod stops at the first character that cannot belong to a number and gives 0 when there is
// none, so "" counts as 0 and "12.50元" as 12.5. The callers rely on this and do not test for an
// empty edit. A thousands separator would cut the number short: "1,200" reads as 1.
double TouchPayNumber(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

double TouchPayAmount(const CWnd& w)
{
    CString s;
    w.GetWindowText(s);
    return TouchPayNumber(s);
}

constexpr const wchar_t* kTouchPayOkLogo = L"\\images\\main\\touchscpos\\submit.png";

// The tick and the caption side by side, the pair centred on the button: the
// caption is measured in the font it is drawn with, so a wider font pushes the
// pair out from the middle instead of drawing the caption over the tick.
void TouchPayPlaceOkCaption(CVelBtn& ok, CFont& font)
{
    CRect rc;
    ok.GetClientRect(&rc);
    CString caption;
    ok.GetWindowText(caption);
    // By Windows convention the ampersand marks the access key and is not drawn, so it must not
    // add to the measured width.
    caption.Remove(L'&');
    CClientDC dc(&ok);
    CFont* old = dc.SelectObject(&font);
    const int textWidth = dc.GetTextExtent(caption).cx;
    // The old font goes back before the device context ends, so that the caller's font is not left
    // selected in it.
    dc.SelectObject(old);
    // The size is read from the logo that OnInitDialog has already set on the button. Without a
    // usable picture a 24 x 24 tick is assumed, so the caption still gets a sensible place.
    const CVelImage* logo = ok.GetLogoImage(CVelBtn::STATE_NORMAL);
    const int logoWidth = logo && logo->IsValid() ? logo->GetWidth() : 24;
    const int logoHeight = logo && logo->IsValid() ? logo->GetHeight() : 24;
    constexpr int gap = 8;
    // For a 140 pixel button, a 24 pixel tick and a 60 pixel caption, left is (140 - 24 - 8 - 60)
    // / 2 = 24 and the caption starts at 24 + 24 + 8 = 56. A caption too wide for the button
    // starts from the minimum of 4 instead of a negative position.
    const int left = std::max(4, (rc.Width() - logoWidth - gap - textWidth) / 2);
    ok.SetLogoImage(kTouchPayOkLogo, nullptr, nullptr, CPoint(left, std::max(0, (rc.Height() - logoHeight) / 2)),
                    CPoint(left + logoWidth + gap, 0));
    ok.SetAlignLeft();
}

} // namespace

namespace vel::touchpos {

// Rounding is done on whole tenths and scaled back at the end. 12.34 becomes 123.4 tenths: rule
// "0" gives floor(123.9) = 123, so 12.3; rule "1" gives 124, so 12.4; rule "2" gives 123, so 12.3.
double TouchWipeZero(double dAmount, const CString& strRule, bool* pApplied)
{
    // The tenfold amount is cleaned of binary noise first (12.3 x 10 is
    // 123.00000000000001), so "up" does not add a tenth to a round amount.
    const double tenfold = std::round(dAmount * 10.0 * 1e6) / 1e6;
    double rounded = 0;
    if (strRule == L"0")
        rounded = std::floor(tenfold + 0.5);
    else if (strRule == L"1")
        rounded = std::ceil(tenfold);
    else if (strRule == L"2")
        rounded = std::floor(tenfold);
    else {
        if (pApplied) *pApplied = false;
        return dAmount;
    }
    if (pApplied) *pApplied = true;
    return rounded / 10.0;
}

double TouchAmountDue(double dBill, double dCoupon, double dScoreMoney, bool bWipeZero, const CString& strWipeRule)
{
    // The order matters: deductions first, then the floor at 0, then the rounding. A bill of 100
    // with 20 in coupons and 3.27 in points leaves 76.73, which rule "0" turns into 76.7. A bill
    // of 10 with a coupon of 15 is due 0, not -5.
    double due = dBill - dCoupon - dScoreMoney;
    if (due < 0) due = 0;
    return bWipeZero ? TouchWipeZero(due, strWipeRule) : due;
}

} // namespace vel::touchpos

CSaleTouchSCPosRec::CSaleTouchSCPosRec(CWnd* pParent) : CDialog(IDD, pParent)
{
    // The two links are STATIC controls, so their clicks are mapped as STN_CLICKED, while the
    // buttons below use the plain command mapping.
    MapControl(STN_CLICKED, IDC_COUPON, &CSaleTouchSCPosRec::OnClickedCoupon);
    MapControl(STN_CLICKED, IDC_WIPEZERO, &CSaleTouchSCPosRec::OnBnClickedButtonWipezero);
    MapCommand(IDC_USESCORE, &CSaleTouchSCPosRec::OnUseScore);
    MapCommand(IDC_READ, &CSaleTouchSCPosRec::OnReadCard);
    MapCommand(IDC_CLOSE, &CSaleTouchSCPosRec::OnCancel);
    // A single-line edit sends EN_CHANGE for text set by code as well as for typing. The handlers
    // use this as a chain, for example from UpdateDue to OnDiscChange to OnCashChange to
    // UpdateTotal, and m_ready keeps them quiet during setup.
    MapControl(EN_CHANGE, IDC_DISC, &CSaleTouchSCPosRec::OnDiscChange);
    MapControl(EN_CHANGE, IDC_CASH, &CSaleTouchSCPosRec::OnCashChange);
    MapControl(EN_CHANGE, IDC_BANK, &CSaleTouchSCPosRec::OnBankChange);
    MapControl(EN_CHANGE, IDC_CARDPAY, &CSaleTouchSCPosRec::OnCardPayChange);
    MapControl(EN_CHANGE, IDC_SCORE, &CSaleTouchSCPosRec::OnScoreChange);
    MapMessage(WM_COUPON_CHANGED, &CSaleTouchSCPosRec::OnCouponChanged);
}

CSaleTouchSCPosRec::~CSaleTouchSCPosRec()
{
    // The window has to go before its C++ object, which m_pCoupon frees after this body. The
    // handle test covers a coupon window that is already gone, for instance destroyed together
    // with its owner.
    if (m_pCoupon && ::IsWindow(m_pCoupon->m_hWnd)) m_pCoupon->DestroyWindow();
}

DialogTemplate CSaleTouchSCPosRec::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"结账";
    t.rect = CRect(0, 0, 640, 400);
    // Sizes are taken as pixels, not dialog units, to agree with the fixed pixel positions in
    // Layout and OnPaint.
    t.inPixels = true;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    const DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL;
    t.items = {TouchPayItem(L"STATIC", L"总金额：", IDC_TOTALCAP), TouchPayItem(L"STATIC", L"", IDC_TOTAL),
               TouchPayItem(L"STATIC", L"使用优惠券", IDC_COUPON), TouchPayItem(L"STATIC", L"折后金额：", IDC_DISCCAP),
               TouchPayItem(L"EDIT", L"", IDC_DISC, edit, WS_EX_CLIENTEDGE), TouchPayItem(L"STATIC", L"抹零", IDC_WIPEZERO),
               TouchPayItem(L"EDIT", L"", IDC_CASH, edit, WS_EX_CLIENTEDGE),
               TouchPayItem(L"EDIT", L"", IDC_BANK, edit, WS_EX_CLIENTEDGE),
               TouchPayItem(L"EDIT", L"", IDC_CARDPAY, edit, WS_EX_CLIENTEDGE), TouchPayItem(L"STATIC", L"余额", IDC_BALCAP),
               TouchPayItem(L"STATIC", L"", IDC_BAL), TouchPayItem(L"EDIT", L"", IDC_CARDNO, edit, WS_EX_CLIENTEDGE),
               TouchPayItem(L"BUTTON", L"读", IDC_READ, WS_TABSTOP | BS_OWNERDRAW),
               TouchPayItem(L"BUTTON", L"使用积分：", IDC_USESCORE, WS_TABSTOP | BS_AUTOCHECKBOX),
               TouchPayItem(L"STATIC", L"(可用0分)", IDC_AVAILSCORE),
               TouchPayItem(L"EDIT", L"", IDC_SCORE, edit, WS_EX_CLIENTEDGE), TouchPayItem(L"STATIC", L"-￥", IDC_SCOREYEN),
               TouchPayItem(L"STATIC", L"0.00", IDC_SCOREMONEY), TouchPayItem(L"STATIC", L"收款合计：", IDC_RECVCAP),
               TouchPayItem(L"STATIC", L"", IDC_RECVSUM),
               TouchPayItem(L"BUTTON", L"结账(&F5)", IDOK, WS_TABSTOP | BS_OWNERDRAW),
               TouchPayItem(L"BUTTON", L"", IDC_CLOSE, BS_OWNERDRAW)};
    return t;
}

BOOL CSaleTouchSCPosRec::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"结账");
    CComHelper::GetInstance();
    struct {
        CWnd* w;
        UINT id;
    } const items[] = {{&m_totalCap, IDC_TOTALCAP}, {&m_total, IDC_TOTAL},       {&m_couponLink, IDC_COUPON},
                       {&m_discCap, IDC_DISCCAP},   {&m_disc, IDC_DISC},         {&m_wipeLink, IDC_WIPEZERO},
                       {&m_cash, IDC_CASH},         {&m_bank, IDC_BANK},         {&m_cardPay, IDC_CARDPAY},
                       {&m_balCap, IDC_BALCAP},     {&m_bal, IDC_BAL},           {&m_cardNo, IDC_CARDNO},
                       {&m_read, IDC_READ},         {&m_useScore, IDC_USESCORE}, {&m_availScore, IDC_AVAILSCORE},
                       {&m_score, IDC_SCORE},       {&m_scoreYen, IDC_SCOREYEN}, {&m_scoreMoney, IDC_SCOREMONEY},
                       {&m_recvCap, IDC_RECVCAP},   {&m_recvSum, IDC_RECVSUM},   {&m_ok, IDOK},
                       {&m_close, IDC_CLOSE}};
    // The member objects have no window until this loop has run, so every call on them has to come
    // after it.
    for (const auto& it : items) it.w->SubclassDlgItem(it.id, this);
    m_keypad.Create(this, IDC_KEYPAD);
    // The coupon window is created along with this one and not on the click. One object keeps its
    // rows however often it is opened, and OnOK can ask for its total even if the link was not
    // used.
    m_pCoupon = std::make_unique<CSaleTouchSCCoupon>();
    m_pCoupon->Create(this);

    m_font12.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"宋体");
    m_font22.CreateFont(22, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"微软雅黑");
    m_font30.CreateFont(30, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"微软雅黑");
    const COLORREF grey = RGB(82, 92, 105);
    for (vel::pos::CPosLabel* s : {&m_totalCap, &m_total, &m_discCap}) s->SetTextFont(&m_font22);
    for (vel::pos::CPosLabel* s : {&m_totalCap, &m_discCap, &m_recvCap}) s->SetTextColor(grey);
    for (vel::pos::CPosLabel* s : {&m_total, &m_bal, &m_scoreYen, &m_scoreMoney}) s->SetTextColor(RGB(0, 0, 255));
    m_recvCap.SetTextFont(&m_font30);
    m_recvSum.SetTextFont(&m_font30);
    m_recvSum.SetTextColor(RGB(255, 0, 0));
    m_couponLink.SetLink(RGB(74, 154, 227));
    m_wipeLink.SetLink(RGB(74, 154, 227));
    for (CVelNumberEdit* e : {&m_disc, &m_cash, &m_bank, &m_cardPay}) {
        e->SetPositiveNumber(1);
        e->SetDecimalDigits(2);
        e->SetTextFont(&m_font22);
        e->SetTextColor(grey, RGB(255, 255, 255));
    }
    m_score.SetPositiveNumber(1);
    // Points are whole numbers, unlike the four money fields above with their two decimals.
    m_score.SetDecimalDigits(0);
    m_cardNo.SetTips(L"输卡号读余额");
    m_ok.SetRedBtn(1);
    m_ok.SetLogoImage(kTouchPayOkLogo);
    m_ok.SetTextColor(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
    m_ok.SetTextFont(&m_font22);
    m_close.SetBackgroundImage(L"\\images\\main\\touchscpos\\close_normal.png", L"\\images\\main\\touchscpos\\close_on.png",
                               L"\\images\\main\\touchscpos\\close_down.png");

    CCustomerBLL bll;
    // Without any member card the five card controls are disabled, so the card amount stays at the
    // "0.00" set below and the card checks in OnOK have nothing to refuse.
    const bool cards = bll.GetVipCardCount() != FALSE;
    for (CWnd* w : {static_cast<CWnd*>(&m_cardNo), static_cast<CWnd*>(&m_read), static_cast<CWnd*>(&m_balCap),
                    static_cast<CWnd*>(&m_bal), static_cast<CWnd*>(&m_cardPay)})
        w->EnableWindow(cards ? TRUE : FALSE);
    if (cards) {
        // This only fills in the number. The card still has to pass OnReadCard before it counts as
        // accepted.
        const CString no = CVelDataCommon::GetVIPCardNoByCustName(m_strCustName);
        if (!no.IsEmpty()) m_cardNo.SetWindowTextW(no);
    }
    bll.GetPOSAccount(m_strPosAccID, m_strPosAccName);
    // With no account to book to, the bank field is disabled and its amount stays 0.
    if (m_strPosAccName.IsEmpty()) m_bank.EnableWindow(FALSE);

    // From here to the end of the setup the texts are set while m_ready is still false, so the
    // change handlers they trigger return at once.
    m_disc.SetWindowTextW(m_strBillAmount);
    m_total.SetWindowTextW(m_strBillAmount);
    // Either condition fills the cash with the whole bill amount at the start. OnDiscChange tests
    // only the POSRECALL setting, so only that one makes the cash follow later changes of the
    // amount due.
    const bool recall = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"POSRECALL", L"0") == L"1" ||
                        CUtil::GetMemoryValue(L"_VELCUSTVER") == L"TAMWERIK";
    m_cash.SetWindowTextW(recall ? m_strBillAmount : CString(L"0.00"));
    m_cardPay.SetWindowTextW(L"0.00");
    m_bank.SetWindowTextW(L"0.00");
    m_bal.SetWindowTextW(L"0.00");
    m_score.SetWindowTextW(L"0");

    if (!m_strCustName.IsEmpty()) {
        // The points available are CurScore plus InitScore, so 120 and 30 give 150. Without a
        // customer name the value stays 0, and OnScoreChange then cuts any points typed.
        const Json::Value rows = bll.GetCustomerByName(m_strCustName);
        if (rows.isArray())
            for (const Json::Value& row : rows)
                m_dAvailScore = std::atof(row["CurScore"].asString().c_str()) + std::atof(row["InitScore"].asString().c_str());
        CString s;
        s.Format(L"(可用%.0lf分)", m_dAvailScore);
        m_availScore.SetWindowTextW(s);
    }
    m_useScore.SetCheck(0);
    for (CWnd* w : {static_cast<CWnd*>(&m_availScore), static_cast<CWnd*>(&m_score), static_cast<CWnd*>(&m_scoreYen),
                    static_cast<CWnd*>(&m_scoreMoney)})
        w->ShowWindow(SW_HIDE);

    // Layout comes after the fonts and the logo are set, because it measures the OK caption with
    // m_font22.
    Layout();
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
    // UpdateTotal does nothing while m_ready is false, so the flag has to be set before the first
    // sum is shown.
    m_ready = true;
    UpdateTotal();
    m_cash.SetFocus();
    // FALSE tells the dialog manager that the focus was set here. With TRUE it would move the
    // focus away from the cash field to its own first choice.
    return FALSE;
}

void CSaleTouchSCPosRec::Layout()
{
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    m_close.MoveWindow(w - 47, 0, 47, 24);
    m_totalCap.MoveWindow(30, 42, 110, 32);
    m_total.MoveWindow(140, 42, 150, 32);
    m_couponLink.MoveWindow(140, 76, 150, 20);
    m_discCap.MoveWindow(300, 42, 110, 32);
    m_disc.MoveWindow(410, 42, 130, 32);
    m_wipeLink.MoveWindow(410, 76, 60, 20);
    // The three amount fields start at 40, 175 and 310. OnPaint draws their captions with the same
    // 40 + 135 * i, so both places have to change together.
    const int x0 = 40, step = 135;
    m_cash.MoveWindow(x0, 200, 105, 28);
    m_bank.MoveWindow(x0 + step, 200, 105, 28);
    m_cardPay.MoveWindow(x0 + 2 * step, 200, 105, 28);
    m_balCap.MoveWindow(x0 + 2 * step, 232, 32, 20);
    m_bal.MoveWindow(x0 + 2 * step + 32, 232, 73, 20);
    m_cardNo.MoveWindow(x0 + 2 * step - 30, 255, 105, 24);
    m_read.MoveWindow(x0 + 2 * step + 78, 255, 27, 24);
    m_useScore.MoveWindow(x0, 287, 90, 22);
    m_availScore.MoveWindow(x0 + 90, 287, 85, 22);
    m_score.MoveWindow(x0 + 175, 286, 70, 24);
    m_scoreYen.MoveWindow(x0 + 250, 287, 25, 22);
    m_scoreMoney.MoveWindow(x0 + 275, 287, 80, 22);
    // The key pad hangs on the right edge: in a 640 pixel window it starts at 458, clear of the
    // painted frame, which ends at 450.
    m_keypad.MoveWindow(w - 182, 103, 172, 213);
    m_recvCap.MoveWindow(30, h - 60, 150, 40);
    m_recvSum.MoveWindow(180, h - 60, 220, 40);
    m_ok.MoveWindow(w - 160, h - 60, 140, 40);
    TouchPayPlaceOkCaption(m_ok, m_font22);
}

void CSaleTouchSCPosRec::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    if (CVelImage* back = images->GetImage(L"\\images\\main\\touchscpos\\touchpos_rec_bk.png"); back && back->IsValid())
        back->Draw(dc.GetSafeHdc(), rc);
    // The title band carries the white title; the labels sit on white.
    dc.FillSolidRect(CRect(0, 0, rc.right, 30), vel::touchpos::kTouchTitleBand);
    // This fill covers the background picture except for a one pixel line at the left, right and
    // bottom, which remains as the window's border.
    dc.FillSolidRect(CRect(1, 30, rc.right - 1, rc.bottom - 1), RGB(255, 255, 255));
    const CRect frame(20, 103, rc.right - 190, 319);
    if (CVelImage* bar = images->GetImage(L"\\images\\toolbar\\toolbar_bg.png"); bar && bar->IsValid())
        bar->Draw9grid(dc.GetSafeHdc(), frame, CRect(5, 5, 5, 5));
    if (CVelImage* pay = images->GetImage(L"\\images\\main\\touchscpos\\payment_bk.png"); pay && pay->IsValid())
        pay->Draw(dc.GetSafeHdc(), 50, 115, pay->GetWidth(), pay->GetHeight());
    CFont* old = dc.SelectObject(&m_font12);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    CRect title(30, 8, rc.right - 30, 22);
    dc.DrawText(L"Brenmora-结账", &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // What each amount field takes, over the field.
    dc.SetTextColor(RGB(82, 92, 105));
    const wchar_t* captions[] = {L"现金", L"银行卡", L"会员卡"};
    for (int i = 0; i < 3; ++i) {
        CRect cap(40 + 135 * i, 178, 40 + 135 * i + 105, 196);
        dc.DrawText(captions[i], &cap, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SelectObject(old);
}

void CSaleTouchSCPosRec::Tip(const wchar_t* text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

void CSaleTouchSCPosRec::Popup(CWnd& at, const wchar_t* text, int dy)
{
    CRect r;
    at.GetWindowRect(&r);
    ShowPopupTips(text, this, r.left + 15, r.top + dy, static_cast<ARROW_DIRECTION>(16), L"", 2000);
    // The focus goes to the field the message is about, so the cashier can correct it straight
    // away. A caller that wants another field has to set the focus after this call, as OnOK does
    // for the bank amount.
    at.SetFocus();
}

void CSaleTouchSCPosRec::UpdateTotal()
{
    if (!m_ready) return;
    m_recvSum.SetWindowTextW(TouchPayMoney(TouchPayAmount(m_cash) + TouchPayAmount(m_bank) + TouchPayAmount(m_cardPay)));
}

// Coupons, points (while ticked) and wipe-zero together set the amount due.
void CSaleTouchSCPosRec::UpdateDue()
{
    // The calculation starts from the bill amount each time and not from the figure on screen, so
    // repeated calls do not stack up deductions. It also means that an amount typed by hand into
    // the discounted field is replaced at the next coupon, points or wipe-zero change.
    const double due = vel::touchpos::TouchAmountDue(
        TouchPayNumber(m_strBillAmount), TouchPayNumber(m_strCouponAmount), m_useScore.GetCheck() ? m_dScoreMoney : 0,
        m_bWipeZero, CUtil::GetVelClientINIVal(L"SYSCONFIG", L"WIPETOZERO", L"0"));
    m_disc.SetWindowTextW(TouchPayMoney(due));
}

void CSaleTouchSCPosRec::OnDiscChange()
{
    if (!m_ready) return;
    // With this setting the cash follows the amount due, replacing what was typed, and setting it
    // runs OnCashChange, which renews the sum.
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"POSRECALL", L"0") == L"1") {
        CString s;
        m_disc.GetWindowText(s);
        m_cash.SetWindowTextW(s);
    }
}

void CSaleTouchSCPosRec::OnCashChange()
{
    if (!m_ready) return;
    CString s;
    m_cash.GetWindowText(s);
    CComHelper::GetInstance()->showData(L"收款", s);
    UpdateTotal();
}

void CSaleTouchSCPosRec::OnBankChange()
{
    if (!m_ready) return;
    CString s;
    m_bank.GetWindowText(s);
    CComHelper::GetInstance()->showData(L"刷卡", s);
    UpdateTotal();
}

// No test of m_ready is needed here, since UpdateTotal makes it.
void CSaleTouchSCPosRec::OnCardPayChange() { UpdateTotal(); }

void CSaleTouchSCPosRec::OnClickedCoupon()
{
    if (!m_pCoupon || !::IsWindow(m_pCoupon->m_hWnd)) return;
    CRect main;
    HWND hMain = CUtil::GetVelMainDlgHwnd();
    if (hMain && ::IsWindow(hMain))
        ::GetWindowRect(hMain, &main);
    else
        GetWindowRect(&main);
    // Centres the 560 x 360 coupon window on the main window, or on this one when there is no main
    // window. On a main window of 1920 x 1080 at the origin that is x = 680 and y = 360.
    const int x = main.left + (main.Width() - 560) / 2, y = main.top + (main.Height() - 360) / 2;
    m_pCoupon->SetWindowPos(nullptr, x, y, 560, 360, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CSaleTouchSCPosRec::TakeCouponTotal()
{
    // The total is copied so that the link text and the amount due are built from the same figure.
    // OnOK compares this copy with the coupon window once more.
    m_strCouponAmount = m_pCoupon->GetCouponAmount();
    CString link;
    link.Format(L"优惠%s元", m_strCouponAmount.GetString());
    m_couponLink.SetWindowTextW(link);
    UpdateDue();
}

LRESULT CSaleTouchSCPosRec::OnCouponChanged(WPARAM, LPARAM)
{
    if (m_pCoupon) TakeCouponTotal();
    return 0;
}

void CSaleTouchSCPosRec::OnUseScore()
{
    // Unticking does not reset m_dScoreMoney; UpdateDue just passes 0 instead. Ticking again
    // brings the earlier deduction back without retyping the points.
    const bool on = m_useScore.GetCheck() != 0;
    for (CWnd* w : {static_cast<CWnd*>(&m_availScore), static_cast<CWnd*>(&m_score), static_cast<CWnd*>(&m_scoreYen),
                    static_cast<CWnd*>(&m_scoreMoney)})
        w->ShowWindow(on ? SW_SHOW : SW_HIDE);
    // Points lower the amount only while they are to be spent.
    UpdateDue();
    if (on) m_score.SetFocus();
}

void CSaleTouchSCPosRec::OnScoreChange()
{
    if (!m_ready) return;
    int rate = static_cast<int>(std::wcstol(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBSCORESET", L"100"), nullptr, 10));
    // The rate is the number of points that make one unit of money and is used as a divisor below.
    // Zero, a negative number or text without a number falls back to 100.
    if (rate < 1) rate = 100;
    const double points = TouchPayAmount(m_score);
    if (points > m_dAvailScore) {
        CString tip;
        tip.Format(L"本次最多可用%.0lf", m_dAvailScore);
        Popup(m_score, tip, 0);
        CString cut;
        cut.Format(L"%.0lf", m_dAvailScore);
        // Setting the cut text raises EN_CHANGE, so this handler runs again inside the call and
        // works out the money for the reduced points. With 300 available, typing 500 leaves 300 in
        // the field, and the outer run returns without using the 500.
        m_score.SetWindowTextW(cut);
        m_score.SetSel(cut.GetLength(), cut.GetLength());
        m_score.SetFocus();
        return;
    }
    // At a rate of 100, 250 points are worth 2.50.
    m_dScoreMoney = points / rate;
    m_scoreMoney.SetWindowTextW(TouchPayMoney(m_dScoreMoney));
    UpdateDue();
}

void CSaleTouchSCPosRec::OnBnClickedButtonWipezero()
{
    try {
        // The flag stays set while the window lives, so coupons or points changed afterwards are
        // rounded as well.
        m_bWipeZero = true;
        UpdateDue();
    } catch (...) {
        CSuperLog::WriteLog(L"CSaleTouchSCPosRec::OnBnClickedButtonWipezero()", 1, true);
    }
}

int CSaleTouchSCPosRec::GetWebVipCard()
{
    return vel::pos::FetchServerVipCard(m_cardNo.GetWindowStr(), L"CSaleTouchSCPosRec", this);
}

void CSaleTouchSCPosRec::RefuseCard() { vel::pos::RefusePayCard({m_strCardID, m_cardPay, m_bal}); }

// The checks run from cheap to costly: empty number, unknown card, refused card, then the
// password. Each failure goes through RefuseCard and returns, so AcceptPayCard is reached only
// when all of them have passed.
void CSaleTouchSCPosRec::OnReadCard()
{
    const CString cardNo = m_cardNo.GetWindowStr();
    if (cardNo.IsEmpty()) {
        RefuseCard();
        Popup(m_cardNo, L"会员卡号不能为空！", -10);
        return;
    }
    const vel::pos::PosVipCard card = vel::pos::LookupPosVipCard(cardNo, L"CSaleTouchSCPosRec", this);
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
        CVipCardPswDlg psw(this);
        const bool entered = psw.DoModal() == IDOK;
        // An empty entry is refused on its own account, so it cannot pass by being equal to an
        // empty result of PosVipCardPassword.
        if (!entered || psw.m_strPassword.IsEmpty() || psw.m_strPassword != plain) {
            RefuseCard();
            Tip(L"消费密码不正确！");
            return;
        }
    }
    vel::pos::AcceptPayCard({m_strCardID, m_cardPay, m_bal}, card, m_disc);
    // Cash filled in earlier must not be added to the card amount. With 80 due, 80 in cash and 80
    // from the card would make 160, which OnOK refuses.
    m_cash.SetWindowTextW(L"0.00");
    m_cardPay.SetFocus();
}

// First brings the coupon total up to date, then checks the amounts, and only then writes results.
// A refused payment returns before any result member is written and leaves the window open. The
// coupon texts are compared in the same two-decimal form, because the initial "0.0" would
// otherwise differ from "0.00".
void CSaleTouchSCPosRec::OnOK()
{
    // The coupons spent and the amount they take off go together: coupons
    // added since the coupon entry last reported lower the amount now.
    if (m_pCoupon && m_pCoupon->GetCouponAmount() != TouchPayMoney(TouchPayNumber(m_strCouponAmount)))
        TakeCouponTotal();
    const double r = TouchPayAmount(m_cash), k = TouchPayAmount(m_bank), d = TouchPayAmount(m_disc),
                 c = TouchPayAmount(m_cardPay), b = TouchPayAmount(m_bal);
    const double sum = r + k + c;
    // As soon as a bank amount is involved the sum has to match exactly, with no change given: for
    // 80 due, 50 by bank and 30 in cash pass, 50 and 40 do not.
    if (k > 0 && std::fabs(sum - d) > kTouchPayTolerance) {
        Popup(m_cash, L"使用刷卡收款金额必须等于单据金额！", 0);
        m_bank.SetFocus();
        return;
    }
    if (k == 0) {
        // The same holds for a member card without a bank amount. Only a payment purely in cash
        // may exceed the amount due.
        if (c > 0 && std::fabs(sum - d) > kTouchPayTolerance) {
            Popup(m_cash, L"收款金额不等于折后金额！", 0);
            return;
        }
        if (c == 0 && sum < d - kTouchPayTolerance) {
            Popup(m_cash, L"收款金额小于折后金额！", 0);
            return;
        }
    }
    // The balance field starts at "0.00", so a deduction typed before a card was read is refused
    // here.
    if (c > b) {
        Popup(m_cardPay, L"扣余额大于卡余额！", 0);
        return;
    }
    const double change = sum - d;
    m_strChange = TouchPayMoney(change);
    // Cash is stored without the part handed back: 100 received for 80 gives 80.00 in cash and
    // 20.00 in change.
    m_strCash = TouchPayMoney(std::min(r, d));
    m_strDiscount = TouchPayMoney(d);
    m_strBankCard = TouchPayMoney(k);
    m_strCardPay = TouchPayMoney(c);
    m_bUseScore = m_useScore.GetCheck() ? 1 : 0;
    // The points and their money are written even when the box is not ticked, so the caller has to
    // look at m_bUseScore before using them.
    m_strUseScore.Format(L"%.0lf", TouchPayAmount(m_score));
    m_scoreMoney.GetWindowText(m_strScoreAmount);
    CComHelper::GetInstance()->showData(L"找零", m_strChange);
    m_bChangeToCard = 0;
    if (change > kTouchPayTolerance) {
        // The way the change window is closed decides only where the change goes. The payment
        // itself ends with IDOK either way.
        CSaleTouchPosCharge charge(this);
        charge.SetChangeText(m_strChange);
        // Change stays on a card only when one was read and accepted.
        if (charge.DoModal() == IDCANCEL && charge.m_bSaveChange && !m_strCardID.IsEmpty()) m_bChangeToCard = 1;
    }
    // The rows are copied out because the coupon window is destroyed together with this object.
    m_vecCoupons = m_pCoupon ? m_pCoupon->GetCouponRows() : std::vector<vel::touchpos::TouchCouponRow>();
    EndDialog(IDOK);
}

BOOL CSaleTouchSCPosRec::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        switch (pMsg->wParam) {
        case VK_ESCAPE:
        case VK_F1:
            // Escape would otherwise reach the dialog manager as a cancel and close the payment.
            return TRUE;
        case VK_F5:
            OnOK();
            return TRUE;
        case VK_RETURN:
            // Enter reads the card from the card number field and is swallowed elsewhere, so it
            // cannot press the OK button by accident.
            if (::GetFocus() == m_cardNo.GetSafeHwnd()) OnReadCard();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}
