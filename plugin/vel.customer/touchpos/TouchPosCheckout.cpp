// The touch cashier's checkout: the payment dialog, the bill handed to the
// cashiers' common save (pos/PosCheckoutSave), the ticket and the cash drawer.
#include "SaleTouchScPosBill.h"

#include "DBAdapter.h"
#include "JsonHelper.h"
#include "Menu.h"
#include "pos/PosCheckoutSave.h"
#include "pos/PosSaleLines.h"
#include "SaleTouchSCPosRec.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cmath>
#include <cwchar>
#include <utility>

namespace {

// Carries a sale from the payment dialog to a saved bill and, if wanted, a printed ticket, and
// also opens the cash drawer and offers the ticket templates. TakePayment runs the checks and
// copies the dialog's results into m_pay; SaveCashierBill then builds the bill from m_pay, the
// list and the bill's own fields, so m_pay must be filled before a save. Amounts travel as text
// and become doubles just for comparisons and sums, where text that doesn't start with a number
// counts as 0.
double TouchSaveNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

constexpr double kTouchSaveTolerance = 1e-8;

} // namespace

namespace vel::touchpos {

// The amount due and the card number are not among these values; they reach the bill through its
// discount and cardID fields.
Json::Value TouchBillExtension(const TouchPayment& pay)
{
    return vel::pos::CheckoutExtension({{"Num14", pay.cash},
                                        {"Num15", pay.bankCard},
                                        {"Num16", pay.cardPay},
                                        {"Num17", pay.useScore},
                                        {"Num18", pay.scoreAmount},
                                        {"Num19", pay.couponAmount},
                                        {"Num20", pay.change}});
}

// Coupons {"A1", "5.00", ""} and {"A2", "3.00", ""} give "A1优惠5.00;A2优惠3.00;"; no coupons give an
// empty remark.
CString TouchCouponRemark(const std::vector<std::vector<CString>>& coupons)
{
    CString remark;
    for (const std::vector<CString>& c : coupons) {
        // The size test must come first, since c[0] and c[1] are read without a bounds check.
        if (c.size() < 2 || c[0].IsEmpty()) continue;
        CString part;
        part.Format(L"%s优惠%s;", c[0].GetString(), c[1].GetString());
        remark += part;
    }
    return remark;
}

} // namespace vel::touchpos

// PAY_STOPPED means the dialog never opened, PAY_CANCELLED that it was left without OK. In both
// cases m_pay keeps the values of the previous payment, so callers may save only after
// PAY_ACCEPTED.
int CSaleTouchScPosBill::TakePayment(bool bWithCustomer)
{
    HideQtyEdit();
    HostCommand(106, Arg(L"011002"));
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"011002")) {
        Tip(L"您没有权限，请联系管理员！");
        return PAY_STOPPED;
    }
    // The absolute value lets a negative total through: "-12.00" goes on to the dialog, "0.00"
    // stops here.
    if (std::fabs(TouchSaveNum(m_strTotalAmount)) < kTouchSaveTolerance) {
        Tip(L"单据金额为零，不能结账！");
        return PAY_STOPPED;
    }
    CSaleTouchSCPosRec dlg(this);
    dlg.SetBillAmount(m_strTotalAmount);
    // The checkout that prints names no customer: no points can be used.
    if (bWithCustomer) dlg.SetCustName(CustomerName());
    if (dlg.DoModal() != IDOK) return PAY_CANCELLED;
    m_pay.cash = dlg.GetCashAmount();
    m_pay.due = dlg.GetDiscountAmount();
    m_pay.cardPay = dlg.GetCardPayAmount();
    m_pay.bankCard = dlg.GetBankCardAmount();
    m_pay.change = dlg.GetChangeAmount();
    m_pay.cardID = dlg.GetCardID();
    m_pay.changeToCard = dlg.m_bChangeToCard;
    m_pay.posAccID = dlg.GetPosAccID();
    m_pay.posAccName = dlg.GetPosAccName();
    // m_pay outlives a checkout, so without this the coupons of the previous payment would be
    // added to this one.
    m_pay.coupons.clear();
    for (const vel::touchpos::TouchCouponRow& c : dlg.m_vecCoupons)
        m_pay.coupons.push_back({c.strCouponNo, c.strAmount, c.strNote});
    // Points count only while "使用积分：" is ticked, as the amount due took them.
    m_pay.useScore = dlg.m_bUseScore ? dlg.GetUseScore() : CString(L"0");
    m_pay.scoreAmount = dlg.m_bUseScore ? dlg.GetScoreAmount() : CString(L"0.00");
    m_pay.couponAmount = dlg.GetCouponAmount();
    return PAY_ACCEPTED;
}

void CSaleTouchScPosBill::OnCheckout()
{
    const int paid = TakePayment(true);
    if (paid == PAY_ACCEPTED) SaveCashierBill();
    // The timer starts after a cancelled dialog and a failed save too, but not when the dialog
    // never opened.
    if (paid != PAY_STOPPED) SetTimer(TIMER_POLE, 3000, nullptr);
}

void CSaleTouchScPosBill::OnCheckoutPrint()
{
    const int paid = TakePayment(false);
    if (paid == PAY_STOPPED) return;
    if (paid == PAY_CANCELLED) {
        SetTimer(TIMER_POLE, 3000, nullptr);
        return;
    }
    const CString saleID = SaveCashierBill();
    // Only a saved bill has a ticket.
    if (!saleID.IsEmpty() && saleID != L"0") {
        // The save returns the SaleID while the printer takes a bill code, hence the lookup.
        // Printing follows the save, so a failed print leaves the bill saved.
        const CString code = m_bll.GetBillCodeByID(saleID, 1);
        CString tip;
        if (!vel::pos::CPosTicketPrinter::PrintSaleBill(*this, m_printer.Current(), code,
                                                        vel::pos::CPosTicketPrinter::Copies(m_printer.Current()), tip)) {
            Tip(tip);
            return;
        }
    }
    SetTimer(TIMER_POLE, 3000, nullptr);
}

std::vector<std::vector<CString>> CSaleTouchScPosBill::SaleLines() const
{
    return vel::pos::BuildSaleLines(
        RowCount(), [this](int r, int c) { return CellText(r, c); }, vel::touchpos::kTouchSaleLineColumns);
}

CString CSaleTouchScPosBill::SaveCashierBill()
{
    vel::pos::CheckoutBill bill;
    bill.billCode = m_strBillCode;
    bill.customer = CustomerName();
    bill.billDate = CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 0);
    bill.remark = vel::touchpos::TouchCouponRemark(m_pay.coupons);
    bill.totalAmount = m_strTotalAmount;
    bill.discount = m_pay.due;
    const double cash = TouchSaveNum(m_pay.cash), bank = TouchSaveNum(m_pay.bankCard);
    // Change, points and coupons don't enter this sum: cash 100, bank card 20 and card 30 give
    // 150, even with 10 in change.
    bill.received = cash + bank + TouchSaveNum(m_pay.cardPay);
    bill.lines = SaleLines();
    // The bill gets exactly two account rows, cash first and bank card second. An unused one is
    // filled with blanks to hold its place, so a payment by bank card alone still has its row at
    // index 1.
    bill.accounts.push_back(cash > 0 ? vel::pos::CashAccountRow(m_pay.cash) : std::vector<CString>{L"", L"", L""});
    if (bank > 0) bill.accounts.push_back({m_pay.posAccName, m_pay.bankCard, m_pay.posAccID});
    else bill.accounts.push_back({L"", L"", L""});
    bill.extension = vel::touchpos::TouchBillExtension(m_pay);
    // One entry per list row, in list order, so entry r holds the options of row r.
    for (int r = 0; r < RowCount(); ++r) bill.lineExtends.push_back(LineOptions(r));
    bill.cardID = m_pay.cardID;
    bill.cardPay = m_pay.cardPay;
    bill.changeToCard = m_pay.changeToCard;
    bill.change = m_pay.change;
    for (const std::vector<CString>& c : m_pay.coupons)
        if (!c.empty()) bill.coupons.push_back(c[0]);
    bill.heldCode = m_strResumedCode;
    bill.usedScore = TouchSaveNum(m_pay.useScore);
    bill.scoreAmount = m_pay.scoreAmount;
    // The bill is moved into the save and must not be read afterwards; EndCheckout turns the
    // outcome into the returned SaleID.
    return vel::pos::EndCheckout(*this, vel::pos::SaveCheckout(m_bll, std::move(bill)));
}

void CSaleTouchScPosBill::OpenCashDrawer()
{
    CString tip;
    if (!vel::pos::CPosTicketPrinter::OpenCashDrawer(*this, tip)) Tip(tip);
}

void CSaleTouchScPosBill::OnTemplateMenu()
{
    CRect r;
    m_templates.GetWindowRect(&r);
    m_printer.ChooseFromMenu(this, r);
}

void CSaleTouchScPosBill::OnTemplateChosen(UINT nID) { m_printer.ChooseByCommand(nID); }
