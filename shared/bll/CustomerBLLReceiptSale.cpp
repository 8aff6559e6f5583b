/*
 * Books a customer's payment against a sale, a service card or a service record. A kind number
 * selects the table, key and amount column, so one sequence serves all three. That sequence writes
 * the receipt head, then the lines with their account bookings, lowers the bill's debt, takes any
 * part paid from the customer's balance, and finally adjusts the customer's totals. Later steps
 * use the customer code, head ID and last bill found by earlier ones, so the order matters.
 * Database errors and failed steps meet in one handler, and the files are made only after all
 * bookings have succeeded.
 */
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelDataCommonBillHelpers.h"

#include <cwchar>

using namespace vel::billdata;

namespace {

// The texts are pasted into SQL unescaped, so they must stay constants from the code. amountColumn
// may be an expression, as it is for sales.
struct ReceiptKind {
    int billType;         // written on the receipt
    LPCTSTR table;        // the bill, card or record paid
    LPCTSTR keyColumn;
    LPCTSTR amountColumn; // its amount after discount
};

ReceiptKind CustomerBLLReceiptSaleKindOf(int nKind)
{
    switch (nKind) {
    case 2: return {12, L"T_CustSerCard", L"CSCID", L"DiscountPrice"};
    case 3: return {10, L"T_CSRecords", L"CSRecordID", L"DiscountPrice"};
    // Every kind other than 2 and 3 is treated as a sale. The amount is multiplied by the copies:
    // 120 with 3 copies gives 360.
    default: return {3, L"T_Sale", L"SaleID", L"DiscountAmount*Copies"};
    }
}

// Lowers what one bill still owes by the amount received for it.
void LowerDebt(CDBAdapter& db, int nKind, const CString& strBillID, double dAmount)
{
    CString sql;
    // The brackets around the amounts matter for negative values: OweAmount-(-20.00) raises the
    // debt by 20, whereas two minus signs in a row would start an SQL comment. The paid total and
    // the debt move by the same amount, so their sum stays the same.
    switch (nKind) {
    case 2:
        sql.Format(L"Update T_CustSerCard set LastPayAmount=LastPayAmount+(%.02lf),OweAmount=OweAmount-(%.02lf) where "
                   L"CSCID='%s';",
                   dAmount, dAmount, SqlEscape(strBillID));
        break;
    case 3:
        sql.Format(L"Update T_CSRecords set LastPayAmount=LastPayAmount+(%.02lf),OweAmount=OweAmount-(%.02lf) where "
                   L"CSRecordID='%s';",
                   dAmount, dAmount, SqlEscape(strBillID));
        break;
    default:
        // SaleID is numeric, so the text is converted here; the keys of the other two tables are
        // text and are quoted.
        sql.Format(L"Update T_Sale set RecBillGetAmount=RecBillGetAmount+(%.02lf),OweAmount=OweAmount-(%.02lf) where "
                   L"SaleID=%d ",
                   dAmount, dAmount, static_cast<int>(std::wcstol(strBillID.GetString(), nullptr, 10)));
        break;
    }
    db.ExecDML(sql);
}

CString CustomerBLLReceiptSaleMoney(double d)
{
    CString s;
    s.Format(L"%.02lf", d);
    return s;
}

} // namespace

// Returns 1 when the payment is booked or there is nothing to book, and 0 with strError set on
// failure. dAmount is the whole payment and includes dBalanceAmount, the part taken from the
// customer's prepaid balance. bills may be empty, in which case szBillID names the one bill to
// pay.
int CCustomerBLL::SaveSaleReceipt(LPCTSTR szCustName, LPCTSTR szBillID, LPCTSTR szRecCode, int nKind,
                                  LPCTSTR szRemark, CString& strError, LPCTSTR szUserName, LPCTSTR szRecDate,
                                  const Json::Value& bills, double dAmount, double dBalanceAmount)
{
    if (dAmount == 0 && dBalanceAmount == 0) return 1;
    CDBAdapter* db = CDBAdapter::GetInstance();
    const CString strCustName = szCustName ? szCustName : L"";
    const CString strBillIDArg = szBillID ? szBillID : L"";
    const ReceiptKind kind = CustomerBLLReceiptSaleKindOf(nKind);
    CString sql;
    try {
        // An unknown customer is created here, because the receipt rows and the totals below need
        // the code.
        const CString strCustCode = SaveBillCustomer(strCustName);

        const CString strAccName = GetCustAccount(strCustName);
        if (strAccName.IsEmpty()) {
            sql = L"SELECT * FROM T_Account WHERE IsDefault=1";
        } else {
            sql.Format(L"SELECT * FROM T_Account WHERE AccName='%s'", SqlEscape(strAccName));
        }
        CString strAccID, strAccount;
        {
            CppSQLite3Query q = db->ExecQuery(sql);
            if (!q.eof()) {
                strAccID = q.getStringField(L"AccID", L"");
                strAccount = q.getStringField(L"AccName", L"");
            }
            q.finalize();
        }

        // Anything that is not an array counts as an empty list.
        Json::Value list = bills.isArray() ? bills : Json::Value(Json::arrayValue);
        CString strHeadBillCode;
        double dBillAmount = 0, dOweAmount = 0;
        // Without a list, one element is built from the bill itself, so that the loop below
        // handles both cases alike.
        if (list.size() == 0) {
            if (nKind == 2 || nKind == 3) {
                sql.Format(L"Select BillCode,%s,OweAmount from %s where %s='%s'", kind.amountColumn, kind.table,
                           kind.keyColumn, SqlEscape(strBillIDArg));
            } else {
                sql.Format(L"Select BillCode,%s,OweAmount from T_Sale where SaleID=%d", kind.amountColumn,
                           static_cast<int>(std::wcstol(strBillIDArg.GetString(), nullptr, 10)));
            }
            CppSQLite3Query q = db->ExecQuery(sql);
            if (!q.eof()) {
                strHeadBillCode = q.getStringField(0, L"");
                dBillAmount = q.getFloatField(1, 0.0);
                dOweAmount = q.getFloatField(2, 0.0);
            }
            q.finalize();
            Json::Value e(Json::objectValue);
            e["BillID"] = CJsonHelper::CString2stdString(strBillIDArg);
            e["BillCode"] = CJsonHelper::CString2stdString(strHeadBillCode);
            e["DisAmount"] = CJsonHelper::CString2stdString(CustomerBLLReceiptSaleMoney(dBillAmount));
            e["OweAmount"] = CJsonHelper::CString2stdString(CustomerBLLReceiptSaleMoney(dOweAmount));
            // Only the money actually received goes to the account: a payment of 500 with 200 from
            // the balance gives 300 here.
            e["GetAmount"] = CJsonHelper::CString2stdString(CustomerBLLReceiptSaleMoney(dAmount - dBalanceAmount));
            e["Remark"] = CJsonHelper::CString2stdString(szRemark ? szRemark : L"");
            e["AccountID"] = CJsonHelper::CString2stdString(strAccID);
            e["AccountName"] = CJsonHelper::CString2stdString(strAccount);
            list.append(e);
        }

        const CString strToday = Today();
        CString strUser = szUserName ? szUserName : L"";
        // The user is taken from the argument, then from the stored current name, then from the
        // database.
        if (strUser.IsEmpty()) {
            strUser = CUtil::GetMemoryValue(L"_CURUSERNAME");
            if (strUser.IsEmpty()) {
                int nUserID = 0;
                CUtil::GetCurrentUser(&db->m_db, nUserID, strUser);
            }
        }
        CString strDate = szRecDate ? szRecDate : L"";
        if (strDate.IsEmpty()) strDate = strToday;
        CString strRemark = szRemark ? szRemark : L"";
        if (strRemark.IsEmpty()) strRemark.Format(L"%s收款%.02lf", strToday, dAmount);

        CString strRecCode = szRecCode ? szRecCode : L"";
        // The number counter is advanced only after the receipt is written, and only if the number
        // was drawn here; a number given by the caller leaves the counter alone.
        const bool bNewCode = strRecCode.IsEmpty();
        if (bNewCode) strRecCode = db->GetNewBillCode(4, strDate, 0);

        // The head stores what is still owed after this payment: 800 owed less 500 paid gives 300.
        const CString strMainID = InsertReceiptMain(strRecCode, strBillIDArg, strHeadBillCode, kind.billType,
                                                    strCustCode, strCustName, strUser, strRemark, strDate,
                                                    dBillAmount, dAmount, dOweAmount - dAmount, 0);
        const int nMainID = static_cast<int>(std::wcstol(strMainID.GetString(), nullptr, 10));

        // Several bills when a later element names another bill than the
        // first one that names any.
        bool bSeveral = false;
        CString strFirstCode;
        for (const Json::Value& e : list) {
            const CString code = JsonText(e, "BillCode");
            if (strFirstCode.IsEmpty()) {
                strFirstCode = code;
            } else if (code != strFirstCode) {
                bSeveral = true;
            }
        }

        int nLines = 0;
        CString strLastBillID, strLastBillCode;
        double dLastDis = 0, dLastOwe = 0;
        for (const Json::Value& e : list) {
            CString strBillID = JsonText(e, "BillID", L"0");
            CString strBillCode = JsonText(e, "BillCode");
            const double dDis = JsonNumber(e, "DisAmount");
            const double dOwe = JsonNumber(e, "OweAmount");
            const double dGet = JsonNumber(e, "GetAmount");
            CString strLineRemark = JsonText(e, "Remark");
            const int nAccID = static_cast<int>(JsonNumber(e, "AccountID"));
            const CString strLineAcc = JsonText(e, "AccountName");
            const CString strSrcKey = JsonText(e, "SrcBillFileKey");
            // A source file key takes precedence over the ID and code in the element; both are
            // looked up again from it.
            if (!strSrcKey.IsEmpty()) {
                strBillID = CVelDataCommon::GetFieldByFileKey(strSrcKey, kind.table, kind.keyColumn);
                strBillCode = GetBillCodeByID(strBillID, nKind);
            }
            // Noted before the account check, so an element that is skipped still counts as the
            // last bill for the steps after the loop.
            strLastBillID = strBillID;
            strLastBillCode = strBillCode;
            dLastDis = dDis;
            dLastOwe = dOwe;
            // An element without an account writes no line and moves no money.
            if (nAccID == 0) continue;
            if (strLineRemark.IsEmpty()) strLineRemark.Format(L"%s[%s]账户收款%.02lf", strToday, strLineAcc, dGet);
            // A bill paid wholly from the balance has dGet 0, but the line is still written
            // because dBalanceAmount is not zero. That also keeps nLines above zero for such a
            // payment.
            if (InsertReceiptItem(strMainID, strRecCode, strBillID, strBillCode, kind.billType, strCustCode,
                                  strCustName, 2, strDate, strLineRemark, nAccID, strLineAcc, 1, L"销售收入", dDis, dGet,
                                  dOwe, dBalanceAmount, 0) > 0) {
                ++nLines;
            }
            // Zero is a valid result here, since it means there was no money to move; only a
            // negative one stops the receipt.
            if (UpdateAccountAmount(nAccID, strLineAcc, dGet) < 0)
                throw CppSQLite3Exception(CPPSQLITE_ERROR, L"account not moved");
            if (bSeveral) LowerDebt(*db, nKind, strBillID, dGet);
        }
        if (nLines == 0) throw CppSQLite3Exception(CPPSQLITE_ERROR, L"no receipt line");
        // One bill may have several lines, for instance one per account. Its debt is then lowered
        // once by the whole payment: lines of 100 and 200 plus 50 from the balance lower it by
        // 350. With several bills, each was lowered by its own amount in the loop.
        if (!bSeveral) LowerDebt(*db, nKind, strLastBillID, dAmount);

        if (dBalanceAmount != 0) {
            CString strBalRemark;
            strBalRemark.Format(L"扣余额%.02lf", dBalanceAmount);
            // The balance part gets its own line of type 19 without an account, since no account
            // receives money for it. The call after it books the same amount against the
            // customer's deposits.
            InsertReceiptItem(strMainID, strRecCode, strLastBillID, strLastBillCode, 19, strCustCode, strCustName, 2,
                              strDate, strBalRemark, 0, L"", 3, L"收订金/欠款", dLastDis, dBalanceAmount, dLastOwe,
                              dBalanceAmount, 0);
            if (UpdateAccountByCustBalance(strCustCode, nMainID, strRecCode, kind.billType, strDate, dBalanceAmount) ==
                -1)
                throw CppSQLite3Exception(CPPSQLITE_ERROR, L"balance not taken");
        }
        if (bNewCode) db->IncBillCodeNo(4, strDate, 0);

        // The customer's debt falls by the whole payment, the prepaid balance only by the part
        // taken from it: 500 and 200 in the example of a 500 payment with 200 from the balance.
        sql.Format(L" Update t_customer set CurAmount=CurAmount-(%.02lf),BalanceAmount=BalanceAmount-(%.02lf) where "
                   L"CustCode='%s';",
                   dAmount, dBalanceAmount, SqlEscape(strCustCode));
        db->ExecDML(sql);

        CString strLog;
        strLog.Format(L"销售单据号：%s，客户：%s，收款单号:%s，金额%.02lf", strLastBillCode, strCustName, strRecCode, dAmount);
        db->WriteOperateLog(L"客户", L"销售列表", L"收款", strLog);

        // These calls receive only codes, so the rows must already be written. They are skipped
        // while _CLIENT_UPDATE is set.
        if (!IsSet(L"_CLIENT_UPDATE")) {
            CVelDataCommon::MakeRecBillFile(strRecCode, 1, CString());
            CVelDataCommon::MakeMobRecFile(strRecCode, 0);
            CVelDataCommon::MakeMobCustFile(strCustCode, 0);
        }

    } catch (CppSQLite3Exception&) {
        // The user sees this fixed message whatever step failed; the texts thrown above are not
        // passed on.
        strError = L"客户收款失败！";
        return 0;
    }
    return 1;
}
