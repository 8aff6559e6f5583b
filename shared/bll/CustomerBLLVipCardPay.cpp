// Paying a counter sale from a stored-value member card, and keeping the
// change of a cash payment on the card. Runs inside the checkout's
// transaction: any failure is returned so that the whole sale is undone.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cwchar>

namespace {

struct VipPayReceiptHead {
    CString id, recCode, billCode, custCode, custName, recDate;
    double billAmount = 0;
};

VipPayReceiptHead ReadVipPayReceiptHead(CDBAdapter& db, int nSaleID)
{
    VipPayReceiptHead h;
    h.recDate = CUtil::CTime2CString(CTime::GetCurrentTime());
    // Found through the bill number (indexed): the receipt heads are not
    // indexed by bill id, and a scan of them all costs a checkout milliseconds.
    // A head whose sale row is not there is still looked for by the id.
    // The columns used, by place: a card part of every such checkout reads them.
    // The sale's number as one value (its id is the key), not as a list the
    // engine would build a table for.
    CppSQLite3Query q = db.QueryBound(L"SELECT ID,RecCode,BillCode,CompanyCode,CompanyName,RecDate,BillAmount "
                                      L"FROM T_ReceiptsMain WHERE BillCode=(SELECT BillCode FROM T_Sale "
                                      L"WHERE SaleID=?1) AND BillID=?1 AND BillType=1",
                                      {nSaleID});
    if (q.eof())
        q = db.QueryBound(L"SELECT ID,RecCode,BillCode,CompanyCode,CompanyName,RecDate,BillAmount "
                          L"FROM T_ReceiptsMain WHERE BillID=? AND BillType=1",
                          {nSaleID});
    if (q.eof()) return h;
    h.id = q.getStringField(0, L"");
    h.recCode = q.getStringField(1, L"");
    h.billCode = q.getStringField(2, L"");
    h.custCode = q.getStringField(3, L"");
    h.custName = q.getStringField(4, L"");
    h.recDate = q.getStringField(5, L"");
    h.billAmount = q.getFloatField(6, 0.0);
    return h;
}

} // namespace

BOOL CCustomerBLL::SaveVipCardPay(LPCTSTR szSaleID, LPCTSTR szCardID, LPCTSTR szCardPay, int bChangeToCard,
                                  LPCTSTR szChange, CString* pstrError)
{
    CString dummy;
    CString& why = pstrError ? *pstrError : dummy;
    auto fail = [&](LPCTSTR szText) {
        why = szText;
        CSuperLog::WriteLog(szText, 1, true);
        return FALSE;
    };
    const CString strCardID = szCardID ? szCardID : L"";
    const CString strPay = szCardPay ? szCardPay : L"";
    const CString strChange = szChange ? szChange : L"";
    const double dPay = std::wcstod(strPay.GetString(), nullptr);
    const double dChange = std::wcstod(strChange.GetString(), nullptr);
    const bool bPayPart = dPay != 0;
    const bool bChangePart = bChangeToCard && dChange != 0;
    if (!bPayPart && !bChangePart) return TRUE;
    // Money taken from or put on a card nobody named would vanish.
    if (strCardID.IsEmpty()) {
        return fail(bPayPart ? L"保存会员卡消费记录失败！" : L"保存会员卡其他收支记录失败！");
    }

    CDBAdapter* db = CDBAdapter::GetInstance();
    const int nSaleID = vel::cust::ToInt(szSaleID);
    try {
        const VipPayReceiptHead h = ReadVipPayReceiptHead(*db, nSaleID);
        const CString strCardNo = db->ScalarBound(L"select CardNo from T_VipCard where CardID=?;", {strCardID}, L"");
        const CString strUser = CUtil::GetMemoryValue(L"_CURUSERNAME");
        const CString strNow = CUtil::CTime2CString(CTime::GetCurrentTime());

        if (bPayPart) {
            CString remark;
            remark.Format(L"扣充值卡[%s]余额%.02lf", strCardNo.GetString(), dPay);
            CString strSaleID;
            strSaleID.Format(L"%d", nSaleID);
            if (InsertReceiptItem(h.id.IsEmpty() ? L"0" : h.id.GetString(), h.recCode, strSaleID, h.billCode, 20,
                                  h.custCode, h.custName, 1, h.recDate, remark, 0, L"", 1, L"销售收入", h.billAmount,
                                  dPay, 0, dPay, 0) < 0) {
                return fail(L"保存会员卡消费记录失败！");
            }
            Json::Value card;
            card["AddAmount"] = CJsonHelper::CString2stdString(strPay);
            card["FreeAmount"] = "0.00";
            card["StartDate"] = CJsonHelper::CString2stdString(strNow);
            card["EndDate"] = CJsonHelper::CString2stdString(strNow);
            const CString optID = CUtil::GetMiliSecondTime();
            if (!CVelDataCommon::SaveVipCardOpt(optID, h.custCode, strCardID, strUser, L"", 1, h.recDate, remark, 1, 1,
                                                0, card, 0, 1.0, 0)) {
                return fail(L"保存会员卡消费记录失败！");
            }
            // The other machines take the card's use and the receipt with
            // its card line: both were written after the bill's packets.
            if (!vel::cust::IsClientApplying() &&
                (!CVelDataCommon::MakeWebVipOptFile(optID, 1, L"") ||
                 (!h.recCode.IsEmpty() && !CVelDataCommon::MakeRecBillFile(h.recCode, 1, L""))))
                return fail(L"保存会员卡消费记录失败！");
        }

        if (bChangePart) {
            CString remark;
            remark.Format(L"充值卡[%s]存零%.02lf", strCardNo.GetString(), dChange);
            Json::Value card;
            card["AddAmount"] = CJsonHelper::CString2stdString(strChange);
            card["FreeAmount"] = "0.00";
            card["StartDate"] = CJsonHelper::CString2stdString(strNow);
            card["EndDate"] = "2100-01-01";
            // Two operations within one millisecond must not share an id.
            CString optID = CUtil::GetMiliSecondTime();
            if (bPayPart) optID += L"1";
            if (!CVelDataCommon::SaveVipCardOpt(optID, h.custCode, strCardID, strUser, L"", 2, h.recDate, remark, 1, 1,
                                                0, card, dChange, 1.0, dChange) ||
                (!vel::cust::IsClientApplying() && !CVelDataCommon::MakeWebVipOptFile(optID, 1, L""))) {
                return fail(L"保存会员卡其他收支记录失败！");
            }
            const Json::Value accounts = GetAccountByID(1);
            const CString accName =
                accounts.isArray() && !accounts.empty() ? CString(accounts[0]["AccName"].asString().c_str()) : CString();
            if (!CVelDataCommon::SaveBillReceipt(5, L"", optID, accName, L"存零收入", h.recDate, remark, L"", dChange,
                                                 1)) {
                return fail(L"保存会员卡其他收支记录失败！");
            }
        }
    } catch (CppSQLite3Exception& e) {
        CString line;
        line.Format(L"CCustomerBLL::SaveVipCardPay ERROR %s", e.errorMessage());
        CSuperLog::WriteLog(line, 1, true);
        return fail(bPayPart ? L"保存会员卡消费记录失败！" : L"保存会员卡其他收支记录失败！");
    }
    return TRUE;
}

CString CCustomerBLL::FindCustName(LPCTSTR szText)
{
    const CString text = szText ? szText : L"";
    if (text.IsEmpty()) return CString();
    // The mobile number is kept in Email; an issued card is found by its
    // number in the card table, which the customer's VipCard does not follow.
    // A member whose name is the text comes first.
    static const wchar_t* const kSql =
        L"select CustName from T_Customer where CustType=1 and (CustName=?1 or VipCard=?1 or Tel=?1 or Email=?1 or "
        L"SearchCode=?1 or instr(ContactList,?1)>0 or CustCode in (select CustCode from T_VipCard where CardNo=?1)) "
        L"order by CustName=?1 desc limit 1";
    try {
        return CDBAdapter::GetInstance()->ScalarBound(kSql, {text}, L"");
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}
