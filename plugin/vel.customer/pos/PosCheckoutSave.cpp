#include "PosCheckoutSave.h"

#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelDataCommonPacket.h"

#include <chrono>
#include <cmath>
#include <cwchar>
#include <utility>

namespace {

const wchar_t kCheckoutSaveDefaultCustomer[] = L"默认客户";
constexpr double kCheckoutSaveTolerance = 1e-8;

double CheckoutSaveMsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double CheckoutSaveNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

CString CheckoutSaveFailText()
{
    return L"单据保存失败，请联系Brenmora客服确认问题 " + CUtil::GetMemoryValue(L"_SERVICETEL");
}

vel::pos::CheckoutOutcome CheckoutSaveRefused(const CString& text, bool atRow = false, int row = -1)
{
    vel::pos::CheckoutOutcome out;
    out.kind = atRow ? vel::pos::CheckoutOutcome::RefusedAtRow : vel::pos::CheckoutOutcome::Refused;
    out.text = text;
    out.row = row;
    return out;
}

vel::pos::CheckoutOutcome CheckoutSaveFailed(const CString& text)
{
    vel::pos::CheckoutOutcome out;
    out.kind = vel::pos::CheckoutOutcome::Failed;
    out.text = text.IsEmpty() ? CheckoutSaveFailText() : text;
    out.saleID = L"0";
    return out;
}

// A step inside the transaction that failed and has told the cashier why.
struct CheckoutSaveStop {
    CString text;
};

void CheckoutSaveRollBack(CDBAdapter& db)
{
    try {
        db.ExecDML(L" ROLLBACK TRANSACTION ;");
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"vel::pos::SaveCheckout ") + e.errorMessage(), 1, true);
    }
}

// Takes the points spent on a bill off its customer inside the checkout's
// transaction; stops the checkout when the customer no longer holds them
// (another cashier spent them since the payment was taken) or the booking fails.
void SpendCheckoutPoints(CCustomerBLL& bll, CDBAdapter& db, const CString& cust, const CString& billCode,
                         double used, const CString& money)
{
    const CString held =
        cust == kCheckoutSaveDefaultCustomer
            ? CString()
            : db.ScalarBound(L"SELECT CurScore FROM T_Customer WHERE CustName=? AND CustType=1", {cust}, L"");
    if (held.IsEmpty() || CheckoutSaveNum(held) + kCheckoutSaveTolerance < used) {
        CString text;
        text.Format(L"客户积分不足，不能抵扣%.0lf积分（当前积分%.0lf），单据未保存！", used, CheckoutSaveNum(held));
        throw CheckoutSaveStop{text};
    }
    CString remark;
    remark.Format(L"抵扣[%s]单据%s元", billCode.GetString(), money.GetString());
    if (!bll.SaveBillScore(cust, billCode, 1, remark, 0, -used)) throw CheckoutSaveStop{L"积分抵扣失败，单据未保存！"};
}

// The settlement ways a ticket prints: the names of the accounts that took
// money, the member card that paid part of the bill and the card that kept
// the change.
CString CheckoutPaymentWays(CDBAdapter& db, const vel::pos::CheckoutBill& bill)
{
    CString ways;
    auto add = [&ways](const CString& way) {
        if (way.IsEmpty()) return;
        if (!ways.IsEmpty()) ways += L"+";
        ways += way;
    };
    for (const std::vector<CString>& row : bill.accounts)
        if (row.size() > 1 && std::fabs(CheckoutSaveNum(row[1])) > kCheckoutSaveTolerance) add(row[0]);
    const bool cardPaid = std::fabs(CheckoutSaveNum(bill.cardPay)) > kCheckoutSaveTolerance;
    const bool changeKept = bill.changeToCard && std::fabs(CheckoutSaveNum(bill.change)) > kCheckoutSaveTolerance;
    if (bill.cardID.IsEmpty() || (!cardPaid && !changeKept)) return ways;
    const CString no = db.ScalarBound(L"SELECT CardNo FROM T_VipCard WHERE CardID=?", {bill.cardID}, L"");
    const CString card = no.IsEmpty() ? CString(L"会员卡") : L"会员卡(" + no + L")";
    if (cardPaid) add(card);
    if (changeKept) add(L"找零存" + card);
    return ways;
}

} // namespace

namespace vel::pos {

Json::Value CheckoutExtension(const std::vector<std::pair<const char*, CString>>& numbers)
{
    Json::Value ext(Json::objectValue);
    ext["Text"] = Json::Value();
    ext["Date"] = Json::Value();
    Json::Value fee(Json::arrayValue);
    for (const auto& [key, value] : numbers) {
        Json::Value item(Json::objectValue);
        item["FieldKey"] = key;
        item["Value"] = CJsonHelper::CString2stdString(value);
        item["DataType"] = "小数";
        item["DecimalDot"] = "2";
        item["IsFee"] = "0";
        item["AccoutName"] = "";
        fee.append(item);
    }
    ext["Fee"] = fee;
    return ext;
}

std::vector<CString> CashAccountRow(const CString& amount)
{
    // Read at each checkout (the account can be renamed or closed while the
    // cashier is open), by a kept statement and without a row tree.
    CppSQLite3Query q =
        CDBAdapter::GetInstance()->QueryBound(L"SELECT AccName,AccID FROM T_Account WHERE Status=0 AND AccID=1", {});
    if (q.eof()) return {CString(), amount, CString()};
    return {q.getStringField(0, L""), amount, q.getStringField(1, L"")};
}

bool WriteCheckoutRecords(bool bAtOpen)
{
    // Failures are logged there and leave the records waiting.
    vel::packet::WriteDeferredMob(bAtOpen);
    return vel::packet::MobDeferredWaiting();
}

CheckoutSaveCost& CheckoutCost()
{
    static CheckoutSaveCost cost;
    return cost;
}

CheckoutOutcome SaveCheckout(CCustomerBLL& bll, CheckoutBill bill)
{
    using B = CCustomerBLL;
    CString cust = bill.customer;
    if (cust.IsEmpty()) cust = kCheckoutSaveDefaultCustomer;
    CUtil::GetSafeString(cust);
    const double discount = CheckoutSaveNum(bill.discount);
    const double total = CheckoutSaveNum(bill.totalAmount);

    if (std::fabs(bill.received - discount) > kCheckoutSaveTolerance && cust == kCheckoutSaveDefaultCustomer)
        return CheckoutSaveRefused(L"单据有欠款，必须输入客户！");
    int products = 0;
    for (const std::vector<CString>& line : bill.lines) products += !line.empty() && !line[0].IsEmpty();
    if (products == 0) return CheckoutSaveRefused(L"请录入一个货品！");
    CDBAdapter* db = CDBAdapter::GetInstance();
    int failRow = 0;
    CString msg;
    if (CUtil::GetMemoryValue(L"_NegativeStock") == L"0" && !bll.CheckNegativeStock(L"0", failRow, msg, bill.lines))
        return CheckoutSaveRefused(msg, true, failRow - 1);
    if (db->GetSysSetting(L"LowPrice", L"") == L"0" && !bll.CheckLowSalePrice(failRow, msg, bill.lines))
        return CheckoutSaveRefused(msg, true, failRow - 1);

    int userID = 1;
    CString userName;
    {
        auto hold = db->Lock();
        CUtil::GetCurrentUser(&db->m_db, userID, userName);
    }
    B::SaleBillMainFields main(B::SALEMAIN_COUNT);
    main[B::SALEMAIN_SALEID] = L"0";
    main[B::SALEMAIN_BILLCODE] = bill.billCode;
    main[B::SALEMAIN_CUSTNAME] = cust;
    main[B::SALEMAIN_BILLDATE] = bill.billDate;
    main[B::SALEMAIN_REMARK] = bill.remark;
    main[B::SALEMAIN_USERNAME] = userName;
    main[B::SALEMAIN_BILLAMOUNT] = bill.totalAmount;
    CString s;
    s.Format(L"%.06lf", total != 0 ? discount / total : 0.0);
    main[B::SALEMAIN_DISCOUNTRATE] = s;
    main[B::SALEMAIN_DISCOUNTAMOUNT] = bill.discount;
    s.Format(L"%.02lf", bill.received);
    main[B::SALEMAIN_GETAMOUNT] = s;
    main[B::SALEMAIN_BILLTYPE] = L"1";
    main[B::SALEMAIN_COPIES] = L"1";
    main[B::SALEMAIN_EMPNAME] = userName;
    main[B::SALEMAIN_PAYMENTTYPE] = CheckoutPaymentWays(*db, bill);
    main[B::SALEMAIN_BALAMOUNT] = L"0.0";

    bool serials = false;
    for (const std::vector<CString>& line : bill.lines) {
        if (line.size() <= B::SALELINE_SNO) continue;
        CString sno = line[B::SALELINE_SNO];
        serials = serials || !sno.Trim().IsEmpty();
    }
    CStringArray couponNos;
    for (const CString& no : bill.coupons)
        if (!no.IsEmpty()) couponNos.Add(no);

    CheckoutOutcome out;
    // The bill's mobile-report records are written after the commit, when
    // the cashier is idle (EndCheckout): the transaction only notes the bill.
    const vel::packet::MobDeferScope deferMobile;
    bool begun = false;
    const auto txnStart = std::chrono::steady_clock::now();
    try {
        // Immediate: another writer (a second cashier, the synchronisation
        // worker) is waited for here; a transaction that read first would
        // meet it at its first write, where the engine fails at once.
        db->BeginTransaction();
        begun = true;
        CString error;
        const auto saveStart = std::chrono::steady_clock::now();
        // Nothing below reads the lines, accounts or extensions again.
        out.saleID = bll.SaveSaleBill(error, std::move(main), std::move(bill.lines), std::move(bill.accounts),
                                      std::move(bill.extension), std::move(bill.lineExtends));
        const double saleSaveMs = CheckoutSaveMsSince(saveStart);
        CheckoutCost().saleSaveMs += saleSaveMs;
        if (out.saleID.IsEmpty() || out.saleID == L"0") throw CheckoutSaveStop{error};
        // The save may have renumbered the bill; what follows uses the number it kept.
        out.billCode = bll.GetBillCodeByID(out.saleID, 1);
        if (out.billCode.IsEmpty()) out.billCode = bill.billCode;
        CString payError;
        if (!bll.SaveVipCardPay(out.saleID, bill.cardID, bill.cardPay, bill.changeToCard, bill.change, &payError))
            throw CheckoutSaveStop{payError};
        // A new bill has serial records only from its own lines: with none on
        // them there is nothing to write (nor a scan of the serial records).
        if (serials) CVelDataCommon::SaveSaleBillIMEI(out.billCode);
        // A coupon is spent exactly when the bill that used it is saved.
        if (couponNos.GetSize() > 0 && !bll.SaveCoupons(out.billCode, couponNos))
            throw CppSQLite3Exception(-1, L"T_Coupons");
        // Points spent discounted the bill: they leave the customer with it
        // or the bill is not saved (a later booking could be lost, and the
        // recompute of points cannot rebuild spent ones).
        if (bill.usedScore > 0) SpendCheckoutPoints(bll, *db, cust, out.billCode, bill.usedScore, bill.scoreAmount);
        CString remark;
        remark.Format(L"单据号：%s，单据金额%.02lf/%s", out.billCode.GetString(), discount, bill.totalAmount.GetString());
        if (!db->WriteOperateLog(L"客户", L"收银台", L"新增", remark)) throw CppSQLite3Exception(-1, L"T_Log");
        if (!bill.heldCode.IsEmpty() && !bll.DeleteTempPosBill(bill.heldCode))
            throw CppSQLite3Exception(-1, L"T_TempPosBill");
        const auto commitStart = std::chrono::steady_clock::now();
        CheckoutCost().restOfTransactionMs += CheckoutSaveMsSince(txnStart) - saleSaveMs;
        const double filesBefore = vel::packet::Cost().fileMs;
        db->ExecDML(L" COMMIT  TRANSACTION; ");
        begun = false;
        CheckoutCost().commitMs += CheckoutSaveMsSince(commitStart);
        CheckoutCost().namingMs += vel::packet::Cost().fileMs - filesBefore;
    } catch (CheckoutSaveStop& stop) {
        CheckoutSaveRollBack(*db);
        return CheckoutSaveFailed(stop.text);
    } catch (CppSQLite3Exception& e) {
        if (begun) CheckoutSaveRollBack(*db);
        CSuperLog::WriteLog(CString(L"vel::pos::SaveCheckout ") + e.errorMessage(), 1, true);
        return CheckoutSaveFailed(CString());
    }
    out.kind = CheckoutOutcome::Saved;
    // Points earned follow the commit: lost, they are rebuilt from the receipts.
    const auto pointsStart = std::chrono::steady_clock::now();
    bll.SaveBillScore(cust, out.billCode, 3, L"", bill.received, 0);
    CheckoutCost().pointsMs += CheckoutSaveMsSince(pointsStart);
    return out;
}

} // namespace vel::pos
