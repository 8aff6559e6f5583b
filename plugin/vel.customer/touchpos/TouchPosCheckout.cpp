// The touch cashier's checkout: the payment dialog, the save of the sale bill
// with its card payment, coupons, serial numbers and log row in one
// transaction, points, the ticket and the cash drawer.
#include "SaleTouchScPosBill.h"

#include "DBAdapter.h"
#include "JsonHelper.h"
#include "Menu.h"
#include "pos/PosSaleLines.h"
#include "SaleTouchSCPosRec.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cmath>
#include <cwchar>

namespace {

double TouchSaveNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

CString TouchSaveMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

constexpr double kTouchSaveTolerance = 1e-8;

Json::Value TouchSaveFeeItem(const char* key, const CString& value)
{
    Json::Value item(Json::objectValue);
    item["FieldKey"] = key;
    item["Value"] = CJsonHelper::CString2stdString(value);
    item["DataType"] = "小数";
    item["DecimalDot"] = "2";
    item["IsFee"] = "0";
    item["AccoutName"] = "";
    return item;
}

} // namespace

namespace vel::touchpos {

Json::Value TouchBillExtension(const TouchPayment& pay)
{
    Json::Value ext(Json::objectValue);
    ext["Text"] = Json::Value();
    ext["Date"] = Json::Value();
    Json::Value fee(Json::arrayValue);
    fee.append(TouchSaveFeeItem("Num14", pay.cash));
    fee.append(TouchSaveFeeItem("Num15", pay.bankCard));
    fee.append(TouchSaveFeeItem("Num16", pay.cardPay));
    fee.append(TouchSaveFeeItem("Num17", pay.useScore));
    fee.append(TouchSaveFeeItem("Num18", pay.scoreAmount));
    fee.append(TouchSaveFeeItem("Num19", pay.couponAmount));
    fee.append(TouchSaveFeeItem("Num20", pay.change));
    ext["Fee"] = fee;
    return ext;
}

CString TouchCouponRemark(const std::vector<std::vector<CString>>& coupons)
{
    CString remark;
    for (const std::vector<CString>& c : coupons) {
        if (c.size() < 2 || c[0].IsEmpty()) continue;
        CString part;
        part.Format(L"%s优惠%s;", c[0].GetString(), c[1].GetString());
        remark += part;
    }
    return remark;
}

} // namespace vel::touchpos

int CSaleTouchScPosBill::TakePayment(bool bWithCustomer)
{
    HideQtyEdit();
    HostCommand(106, Arg(L"011002"));
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"011002")) {
        Tip(L"您没有权限，请联系管理员！");
        return PAY_STOPPED;
    }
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
    using B = CCustomerBLL;
    CString cust = CustomerName();
    if (cust.IsEmpty()) cust = L"默认客户";
    CUtil::GetSafeString(cust);
    const double cash = TouchSaveNum(m_pay.cash), bank = TouchSaveNum(m_pay.bankCard), card = TouchSaveNum(m_pay.cardPay);
    const double received = cash + bank + card;
    const double due = TouchSaveNum(m_pay.due);
    const double total = TouchSaveNum(m_strTotalAmount);
    CDBAdapter* db = CDBAdapter::GetInstance();
    int userID = 1;
    CString userName;
    {
        auto hold = db->Lock();
        CUtil::GetCurrentUser(&db->m_db, userID, userName);
    }
    const COleDateTime now = COleDateTime::GetCurrentTime();
    B::SaleBillMainFields main(B::SALEMAIN_COUNT);
    main[B::SALEMAIN_SALEID] = L"0";
    main[B::SALEMAIN_BILLCODE] = m_strBillCode;
    main[B::SALEMAIN_CUSTNAME] = cust;
    main[B::SALEMAIN_BILLDATE] = CUtil::COleDateTime2CString(now, 0);
    main[B::SALEMAIN_REMARK] = vel::touchpos::TouchCouponRemark(m_pay.coupons);
    main[B::SALEMAIN_USERNAME] = userName;
    main[B::SALEMAIN_BILLAMOUNT] = m_strTotalAmount;
    CString s;
    s.Format(L"%.06lf", total != 0 ? due / total : 0.0);
    main[B::SALEMAIN_DISCOUNTRATE] = s;
    main[B::SALEMAIN_DISCOUNTAMOUNT] = m_pay.due;
    main[B::SALEMAIN_GETAMOUNT] = TouchSaveMoney(received);
    main[B::SALEMAIN_BILLTYPE] = L"1";
    main[B::SALEMAIN_COPIES] = L"1";
    main[B::SALEMAIN_EMPNAME] = userName;
    main[B::SALEMAIN_BALAMOUNT] = L"0.0";

    if (std::fabs(received - due) > kTouchSaveTolerance && cust == L"默认客户") {
        Tip(L"单据有欠款，必须输入客户！");
        return CString();
    }
    const std::vector<std::vector<CString>> lines = SaleLines();
    if (ProductRows() == 0) {
        Tip(L"请录入一个货品！");
        return CString();
    }
    int failRow = 0;
    CString msg;
    if (CUtil::GetMemoryValue(L"_NegativeStock") == L"0" && !m_bll.CheckNegativeStock(L"0", failRow, msg, lines)) {
        LinePopup(failRow - 1, msg);
        return CString();
    }
    if (db->GetSysSetting(L"LowPrice", L"") == L"0" && !m_bll.CheckLowSalePrice(failRow, msg, lines)) {
        LinePopup(failRow - 1, msg);
        return CString();
    }
    B::SaleBillAccountRows accounts;
    if (cash > 0) {
        const Json::Value list = m_bll.GetAccountByID(1);
        const Json::Value first = list.isArray() && !list.empty() ? list[0] : Json::Value();
        accounts.push_back({CString(first["AccName"].asString().c_str()), m_pay.cash,
                            CString(first["AccID"].asString().c_str())});
    } else {
        accounts.push_back({L"", L"", L""});
    }
    if (bank > 0) accounts.push_back({m_pay.posAccName, m_pay.bankCard, m_pay.posAccID});
    else accounts.push_back({L"", L"", L""});
    const Json::Value extension = vel::touchpos::TouchBillExtension(m_pay);
    std::vector<Json::Value> lineExtends;
    for (int r = 0; r < RowCount(); ++r) lineExtends.push_back(LineOptions(r));

    CStringArray couponNos;
    for (const std::vector<CString>& c : m_pay.coupons)
        if (!c.empty() && !c[0].IsEmpty()) couponNos.Add(c[0]);

    CString saleID, error, savedCode;
    bool begun = false;
    const CString failText = L"单据保存失败，请联系Brenmora客服确认问题 " + CUtil::GetMemoryValue(L"_SERVICETEL");
    try {
        db->ExecDML(L" BEGIN  TRANSACTION ;");
        begun = true;
        saleID = m_bll.SaveSaleBill(error, main, lines, accounts, extension, lineExtends);
        if (saleID.IsEmpty() || saleID == L"0") {
            db->ExecDML(L" ROLLBACK TRANSACTION ;");
            Tip(error.IsEmpty() ? failText : error);
            return L"0";
        }
        // The save may have renumbered the bill; what follows uses the number it kept.
        savedCode = m_bll.GetBillCodeByID(saleID, 1);
        if (savedCode.IsEmpty()) savedCode = m_strBillCode;
        CString payError;
        if (!m_bll.SaveVipCardPay(saleID, m_pay.cardID, m_pay.cardPay, m_pay.changeToCard, m_pay.change, &payError)) {
            db->ExecDML(L" ROLLBACK TRANSACTION ;");
            Tip(payError.IsEmpty() ? failText : payError);
            return L"0";
        }
        CVelDataCommon::SaveSaleBillIMEI(savedCode);
        // A coupon is spent exactly when the bill that used it is saved.
        if (couponNos.GetSize() > 0 && !m_bll.SaveCoupons(savedCode, couponNos))
            throw CppSQLite3Exception(-1, L"T_Coupons");
        CString remark;
        remark.Format(L"单据号：%s，单据金额%.02lf/%s", savedCode.GetString(), due, m_strTotalAmount.GetString());
        if (!db->WriteOperateLog(L"客户", L"收银台", L"新增", remark)) throw CppSQLite3Exception(-1, L"T_Log");
        if (!m_strResumedCode.IsEmpty() && !m_bll.DeleteTempPosBill(m_strResumedCode))
            throw CppSQLite3Exception(-1, L"T_TempPosBill");
        db->ExecDML(L" COMMIT  TRANSACTION; ");
        begun = false;
    } catch (CppSQLite3Exception& e) {
        if (begun) {
            try {
                db->ExecDML(L" ROLLBACK TRANSACTION ;");
            } catch (CppSQLite3Exception&) {
            }
        }
        CSuperLog::WriteLog(CString(L"CSaleTouchScPosBill::SaveCashierBill ") + e.errorMessage(), 1, true);
        Tip(failText);
        return L"0";
    }
    if (TouchSaveNum(m_pay.useScore) > 0) {
        CString remark;
        remark.Format(L"抵扣[%s]单据%s元", savedCode.GetString(), m_pay.scoreAmount.GetString());
        m_bll.SaveBillScore(cust, savedCode, 1, remark, 0, -TouchSaveNum(m_pay.useScore));
    }
    m_bll.SaveBillScore(cust, savedCode, 3, L"", received, 0);
    m_strResumedCode.Empty();
    NewBill();
    HostCommand(105, Arg(L"FKHXSL01"));
    return saleID;
}

void CSaleTouchScPosBill::OpenCashDrawer()
{
    CString tip;
    if (!vel::pos::CPosTicketPrinter::OpenCashDrawer(*this, tip)) Tip(tip);
}

void CSaleTouchScPosBill::OnTemplateMenu()
{
    CMenu menu;
    menu.CreatePopupMenu();
    for (const vel::pos::CPosTicketPrinter::MenuEntry& e : m_printer.Entries())
        menu.AppendMenu(MF_STRING | (e.checked ? MF_CHECKED : 0), e.id, e.name);
    CRect r;
    m_templates.GetWindowRect(&r);
    const UINT cmd = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, r.left, r.bottom, this);
    if (cmd) OnTemplateChosen(cmd);
}

void CSaleTouchScPosBill::OnTemplateChosen(UINT nID)
{
    if (nID < vel::pos::CPosTicketPrinter::kFirstMenuID) return;
    m_printer.Choose(nID - vel::pos::CPosTicketPrinter::kFirstMenuID);
}
