// The save of the sale-bill editor: its checks in order, the records for the
// one write path of sale bills, and the transaction around it.
#include "SaleBillDlg.h"

#include "BillSave.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "salebill/CustAccountEditDlg.h"
#include "salebill/VelBillEditDLg.h"

#include <cmath>

using namespace vel::saleeditor;

namespace {

// Text that is empty or does not start with a number counts as 0, and whatever follows the number
// is ignored.
double SbsNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

CString SbsMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

// Builds one field in the shape the extension fields are read in. The key "AccoutName" is spelled
// as the fee check in SaveBill reads it, so the two have to change together.
Json::Value SbsTextField(const char* key, const char* type, const CString& value)
{
    Json::Value f;
    f["FieldKey"] = key;
    f["DataType"] = type;
    f["Caption"] = "ID";
    f["IsFee"] = "0";
    f["Value"] = CJsonHelper::CString2stdString(value);
    f["AccoutName"] = "";
    return f;
}

} // namespace

// Returns 1 when the bill is stored and 0 when a check, the user or the database stops it. The
// checks all come before BeginTransaction, so the transaction never stays open while a message box
// waits for an answer.
int CSaleBillDlg::SaveBill()
{
    CDBAdapter* dba = CDBAdapter::GetInstance();
    // 1. Lock.
    const COleDateTime date = PickedDate();
    // The bill's date has to be strictly later than the lock date; one equal to it is locked as
    // well. Without a valid lock date only m_bLocked counts.
    if (m_bLocked || (m_dtLock.GetStatus() == COleDateTime::valid && !(date > m_dtLock))) {
        Tip(L"单据已锁定不能修改!");
        return 0;
    }
    // 2. Fee fields without an account.
    Json::Value text = m_extText.GetExtendValue(), dates = m_extDate.GetExtendValue(), fees = m_extFee.GetExtendValue();
    if (fees.isArray())
        for (const Json::Value& f : fees)
            if (JsonText(f["IsFee"]) == L"1" && SbsNum(JsonText(f["Value"])) != 0 && JsonText(f["AccoutName"]).IsEmpty()) {
                Tip(L"请选择费用账户！");
                OnExtButton(IDC_FEEBTN);
                return 0;
            }
    // 3. Currency into the text fields.
    if (!text.isArray()) text = Json::Value(Json::arrayValue);
    // The currency fields are appended to the local copy, so the extension window's own fields do
    // not gain another set with each save.
    CString curName;
    m_currency.GetWindowTextW(curName);
    text.append(SbsTextField("CurID", "文本", CVelDataCommon::GetCurrencyID(curName)));
    text.append(SbsTextField("CurName", "文本", curName));
    text.append(SbsTextField("ExRate", "小数", LabelText(IDC_EXRATE)));
    Json::Value extend;
    extend["Text"] = text;
    // Whatever the windows return, the record carries an array under each of its three keys, empty
    // when there are no fields.
    extend["Date"] = dates.isArray() ? dates : Json::Value(Json::arrayValue);
    extend["Fee"] = fees.isArray() ? fees : Json::Value(Json::arrayValue);

    CCustomerBLL::SaleBillMainFields main(CCustomerBLL::SALEMAIN_COUNT);
    // Working copies: the customer question below may change both. The members take the new values
    // only after the commit, so a save that is refused leaves the editor on the bill it had.
    CString saleID = m_strSaleID, billCode = m_strBillCode;
    // 5. Privilege for a stored bill.
    const bool stored = !IsNewBill();
    if (stored && !dba->CheckPrivilege(L"010404")) {
        Tip(L"您没有权限，请联系管理员！");
        return 0;
    }
    // 6. Customer.
    CString cust = CustomerName();
    if (cust.IsEmpty()) cust = L"默认客户";
    cust = CUtil::GetSafeString(cust);
    // Asked before the save, because afterwards the name would be found. The answer is used again
    // at the end to refresh the customer box.
    const bool newCustomer = m_bll.GetCustCodeByName(cust).IsEmpty();
    // A name typed that no customer has becomes a customer with the bill:
    // only for whoever may make customers, as the box's "+" asks.
    if (newCustomer && !dba->CheckPrivilege(L"0101")) {
        Tip(L"您没有权限，请联系管理员！");
        return 0;
    }
    // 7. Changed customer.
    bool turnedNew = false;
    // Yes turns the edit into a new bill with its own code, and the stored bill is not the one
    // written; no keeps the number and changes the customer on it. A bill with no original
    // customer is not asked about.
    if (saleID != L"0" && !m_strOrigCustomer.IsEmpty() && m_strOrigCustomer != cust) {
        CString q;
        q.Format(L"该单据原客户为[%s],和当前客户名称不同，您是否要新增单据？\r\n\r\n[新增]请点“是”，[确认修改]请点“否”",
                 m_strOrigCustomer.GetString());
        if (ShowMessageBox(q, 32, 4, this) == 1) {
            saleID = L"0";
            billCode = dba->GetNewBillCode(0, CUtil::COleDateTime2CString(date, 0), 0);
            turnedNew = true;
        }
    }
    // Worked out from saleID and not from IsNewBill(), since the answer above may have turned a
    // stored bill into a new one. The steps below rely on this value, not on the earlier one.
    const bool isNew = saleID.IsEmpty() || saleID == L"0";
    // 8, 9. Head fields and the discount rate.
    CString salesman;
    m_user.GetWindowTextW(salesman);
    const CString rateText = m_rate.GetWindowStr();
    // The field holds a percentage and the record a fraction: "95" becomes "0.95000000", and an
    // empty field means no discount, "1". Eight decimals keep all six that the field can show, so
    // 33.333333 becomes 0.33333333.
    CString rate = L"1";
    if (!rateText.IsEmpty()) rate.Format(L"%.08lf", SbsNum(rateText) / 100);
    if (!rateText.IsEmpty() && SbsNum(rateText) == 0 && ShowMessageBox(L"单据折扣率为零,是否要继续保存？", 48, 4, nullptr) != 1) {
        m_rate.SetFocus();
        return 0;
    }
    // 10. Discounted amount.
    CString discText = m_discAmt.GetWindowStr();
    if (discText.IsEmpty()) discText = L"0.0";
    const double discounted = SbsNum(discText);
    // 11. Balance deduction.
    CString deductText = L"0.00";
    double deduct = 0;
    const Json::Value bal = m_extBal.GetExtendValue();
    if (bal.isArray() && !bal.empty()) {
        double balance = 0;
        // StaticAmount carries the customer's balance; a field with another key is taken as the
        // deduction, and if there were several the last would count.
        for (const Json::Value& f : bal) {
            if (JsonText(f["FieldKey"]) == L"StaticAmount") balance = SbsNum(JsonText(f["Value"]));
            else deduct = SbsNum(JsonText(f["Value"]));
        }
        if (deduct > 0) {
            const double limit = DeductLimit(balance, m_dOldBalanceDeduct, isNew ? CString(L"0") : saleID);
            // The small tolerance lets a deduction of exactly the whole balance through when the
            // sum in floating point lands a hair below it.
            if (deduct > limit + 1e-9) {
                Bubble(m_received, L"扣余额不能大于客户总余额！");
                m_received.SetFocus();
                return 0;
            }
            deductText = SbsMoney(deduct);
        } else if (deduct < 0) {
            Bubble(m_received, L"扣余额不能为负数！");
            m_received.SetFocus();
            return 0;
        }
    }
    const double received = SbsNum(m_received.GetWindowStr());
    // What a stored-value card paid at the counter is not in the field (it
    // moves no account) but stays received: the card is not debited twice.
    const double cardPaid = isNew ? 0.0 : m_dCardPaid;
    // 13. Doses.
    CString doses = m_doses.GetWindowStr();
    if (doses.IsEmpty()) doses = L"1";
    // Text that is not a number reads as 0 and is refused here as well.
    if (SbsNum(doses) <= 0) {
        Tip(L"付数必须大于0！");
        return 0;
    }
    // 14. Doctor.
    CString doctor;
    m_doctor.GetWindowTextW(doctor);
    doctor = CUtil::GetSafeString(doctor);
    if (doctor.IsEmpty() && m_strIndustry == L"ZHY") {
        Tip(L"请选择开处方的医生！");
        return 0;
    }
    main[CCustomerBLL::SALEMAIN_SALEID] = saleID;
    main[CCustomerBLL::SALEMAIN_BILLCODE] = billCode;
    main[CCustomerBLL::SALEMAIN_CUSTNAME] = cust;
    main[CCustomerBLL::SALEMAIN_BILLDATE] = CUtil::COleDateTime2CString(date, 0);
    CString remark = m_remark.GetWindowStr(), addr = m_addr.GetWindowStr();
    main[CCustomerBLL::SALEMAIN_REMARK] = CUtil::GetSafeString(remark);
    main[CCustomerBLL::SALEMAIN_SENDADDR] = CUtil::GetSafeString(addr);
    main[CCustomerBLL::SALEMAIN_USERNAME] = CUtil::GetSafeString(salesman);
    main[CCustomerBLL::SALEMAIN_BILLAMOUNT] = m_strTotalAmount;
    main[CCustomerBLL::SALEMAIN_DISCOUNTRATE] = rate;
    main[CCustomerBLL::SALEMAIN_DISCOUNTAMOUNT] = discText;
    // The received amount is the sum of all three sources: 100 in the field, 20 from the balance
    // and 30 by card are stored as "150.00". The bill's points are later worked out from this same
    // text.
    main[CCustomerBLL::SALEMAIN_GETAMOUNT] = SbsMoney(received + deduct + cardPaid);
    main[CCustomerBLL::SALEMAIN_BILLTYPE] = L"1";
    main[CCustomerBLL::SALEMAIN_COPIES] = doses;
    main[CCustomerBLL::SALEMAIN_EMPNAME] = doctor;
    main[CCustomerBLL::SALEMAIN_PAYMENTTYPE] = m_strPaymentType;
    main[CCustomerBLL::SALEMAIN_LOGISTICS] = m_strLogisticsName;
    main[CCustomerBLL::SALEMAIN_BALAMOUNT] = deductText;
    m_dBalanceDeduct = deduct;
    // 16. Owing without a customer.
    const double total = SbsNum(doses) * discounted;
    // Money compares in whole cents: the texts carry two decimals, their
    // sums in floating point do not.
    const auto cents = [](double v) { return std::llround(v * 100); };
    // Three doses at 33.33 make 99.99, which is 9999 cents; 90 received plus 9.99 deducted also
    // rounds to 9999, so the two sides match although their doubles may differ in the last bits.
    if (cents(deduct + received + cardPaid) != cents(total) && cust == L"默认客户") {
        Bubble(m_cust, L"单据有欠款,请输入客户名称！");
        m_cust.SetEditFocus();
        return 0;
    }
    // 17. Overpayment.
    if (cents(deduct + received + cardPaid + m_dLaterReceipts) > cents(total)) {
        CString q;
        q.Format(L"收款总金额[%.02lf]大于单据金额[%.02lf]，是否继续？", deduct + received + cardPaid + m_dLaterReceipts,
                 total);
        if (ShowMessageBox(q, 32, 1, nullptr) != 1) return 0;
    }
    // 18. Account split.
    if (m_pAccounts && !m_pAccounts->CheckReceiveAmount(received)) {
        // Only the amount in the field is compared with the account rows; the balance deduction
        // and the card payment are not part of the split.
        OnAccountBtn();
        Tip(L"多账户收款金额和实收金额不一致，请修改！");
        return 0;
    }
    // 19. Lines.
    const std::vector<std::vector<CString>> lines = m_lines.SaveLines(doses);
    if (!m_lines.AnyProduct()) {
        CRect rc;
        if (CWnd* label = GetDlgItem(2114)) label->GetWindowRect(&rc);
        ShowToolTips(L"请先点“添加行”来增加一行货品销售明细！", this, 96, rc.right - 75, rc.top + 25, 3000, 380, 32);
        if (m_pEditor && m_pEditor->m_hWnd) m_pEditor->SetTimer(CVelBillEditDLg::TIMER_FOCUS_PROD, 100, nullptr);
        return 0;
    }
    // 20. Date far from today, new bills only.
    if (isNew && std::llabs(DaysApart(date, COleDateTime::GetCurrentTime())) > 7) {
        // DaysApart counts whole days only, so the question comes from eight full days on, in the
        // past or in the future.
        CString q;
        q.Format(L"该单据日期为[%s],和当前日期相差比较大，是正确的吗？", CUtil::COleDateTime2CString(date, 0).GetString());
        if (ShowMessageBox(q, 32, 4, this) != 1) return 0;
    }
    // 21. Line checks.
    {
        const CString checkID = isNew ? CString(L"0") : saleID;
        int first = 0;
        CString msg;
        // Each check runs only when the ones before it passed, so msg belongs to the first that
        // failed. The stock and low-price checks depend on settings and run only when theirs is
        // "0".
        bool ok = m_bll.CheckBillItems(first, msg, lines) != FALSE;
        if (ok && CUtil::GetMemoryValue(L"_NegativeStock") == L"0")
            ok = m_bll.CheckNegativeStock(checkID, first, msg, lines) != FALSE;
        if (ok) ok = m_bll.CheckVipCardItemUsed(checkID, first, msg, lines) != FALSE;
        if (ok && m_bll.GetSysSetting(L"LowPrice", L"") == L"0") ok = m_bll.CheckLowSalePrice(first, msg, lines) != FALSE;
        if (!ok) {
            CRect rc;
            m_list.GetWindowRect(&rc);
            // The checks separate the parts of their message with "|"; the popup shows each part
            // on its own line.
            msg.Replace(L"|", L"\r\n");
            msg.TrimRight();
            ShowPopupTips(msg, this, rc.left + 40, rc.top + 30, ARROW_TOP_LEFT, L"", 2000);
            return 0;
        }
    }
    // 22. The operation-log text.
    CString logText, logType;
    if (!isNew) {
        // The stored amounts have to be read now: once the save has run, the old values for the
        // log text are gone.
        CppSQLite3Query q = m_bll.GetSaleBillDetailQ(saleID);
        logText = vel::billedit::SaveLogText(billCode, m_strTotalAmount, discounted, received,
                                             vel::billedit::StoredAmounts(q), L"收");
        logType = L"修改";
    } else {
        logText = vel::billedit::SaveLogText(billCode, m_strTotalAmount, discounted, received, std::nullopt, L"收");
        logType = L"新增";
    }
    // 24, 25. One transaction: the bill, its serial numbers, its log row and
    // its points go in together or not at all.
    CString error;
    // "0" stands for failure all through the block. Each step runs only while newID is something
    // else and sets it back to "0" when it fails, which skips the remaining steps and the commit.
    CString newID = L"0";
    try {
        dba->BeginTransaction();
        const CCustomerBLL::SaleBillAccountRows accounts =
            m_pAccounts ? m_pAccounts->GetAccountRows() : CCustomerBLL::SaleBillAccountRows();
        // The extension fields and the rows' extra values go only into the ordinary save; the ZHY
        // one takes neither. Extras() matches lines row by row.
        if (m_strIndustry != L"ZHY") newID = m_bll.SaveSaleBill(error, main, lines, accounts, extend, m_lines.Extras());
        else newID = m_bll.SaveSaleBillZHY(error, main, lines, accounts);
        if (newID.IsEmpty()) newID = L"0";
        if (newID != L"0" && !CVelDataCommon::SaveSaleBillIMEI(billCode)) {
            error = L"保存串号失败，单据未保存！";
            newID = L"0";
        }
        // No error text is set here, so a failed log row ends in the general message below.
        if (newID != L"0" && !dba->WriteOperateLog(L"客户", L"记销售", logType, logText)) newID = L"0";
        // The bill's points go with it, under the number it was saved with:
        // a stored bill's old ones, whoever holds them, are replaced in the
        // same transaction.
        if (newID != L"0" && m_strIndustry != L"ZHY" &&
            !m_bll.ReplaceBillScore(cust, m_bll.GetBillCodeByID(newID, 1),
                                    SbsNum(main[CCustomerBLL::SALEMAIN_GETAMOUNT]))) {
            error = L"保存积分失败，单据未保存！";
            newID = L"0";
        }
        // A commit that fails (a disk error) is a save that failed.
        if (newID != L"0") dba->CommitTransaction();
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"CSaleBillDlg::SaveBill:Error +") + e.errorMessage(), 1, true);
        // An exception, from the commit too, ends like a refused step, so both reach the rollback
        // below.
        newID = L"0";
    }
    if (newID == L"0") {
        // Has to come before the message, so that the transaction is not held open while the user
        // reads it.
        dba->RollbackIfOpen();
        if (error.IsEmpty()) error = L"单据保存失败，请联系Brenmora客服确认问题 " + CUtil::GetMemoryValue(L"_SERVICETEL");
        Tip(error);
        return 0;
    }
    m_strSaleID = newID;
    // Must be set before the source log and the navigation below, which both use the new code.
    m_strBillCode = billCode;
    (void)turnedNew;
    Tip(L"单据保存成功！");
    if (m_nSourceKind > 0) CVelDataCommon::SaveBill2BillLogs(m_strSourceText, m_strBillCode, m_nSourceKind);
    LoadBill();
    m_nav.ClearAll();
    m_nav.SetCurrentItem(m_strBillCode, 1);
    SetTimer(TIMER_FOCUS, 200, nullptr);
    // 27.
    if (newCustomer) {
        // The cached list is dropped first, so that GetCustList reads the table again and the box
        // offers the customer just created.
        CVelGetSelData::ClearCustList();
        CStringArray rows;
        CVelGetSelData::GetCustList(&dba->m_db, rows);
        m_cust.SetListData(rows);
    }
    CVelGetSelData::ClearProdList();
    // Taken after LoadBill, so it describes the bill as it was reloaded and not as it was typed.
    m_strSnapshot = BuildBillSnapshot();
    return 1;
}
