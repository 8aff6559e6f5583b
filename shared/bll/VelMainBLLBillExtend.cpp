// CVelMainBLL: the set-up of the bill extension fields.
#include "VelMainBLL.h"

#include "JsonHelper.h"
#include "MainBLLSupport.h"
#include "OleDateTime.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cwchar>

using namespace vel::mainbll;

namespace {

// InitBillExtendSet compares the bill type with these two texts exactly. Both kinds get the extra
// 月结天数 field, but only kSaleBill gets the payment captions for Num14 to Num20.
const wchar_t kSaleBill[] = L"销售单";
const wchar_t kPurBill[] = L"进货单";

// A text field: the short column list, DataType/DecimalDot/IsFee from the defaults.
CString TextFieldSql(const CString& strKind, int nPage, const CString& strCaption,
                     const CString& strKey, int nIndex, int nShow, const CString& strNow)
{
    CString sql;
    // Only strKind goes through Q. Caption and key go in as they are, so they must hold no single
    // quote; the callers here pass literals and generated names such as Text2.
    sql.Format(L"Insert into T_BillExtendSet(ExtendID,BillType,PageType,Caption,FieldKey,ListIndex,IsShow,IsSystem,"
               L"CreateDate,LastUpdateDate)values('%s','%s',%d,'%s','%s',%d,%d,0,'%s','%s')",
               CUtil::GetMiliSecondTime(), Q(strKind), nPage, strCaption, strKey, nIndex, nShow, strNow, strNow);
    return sql;
}

// Unlike TextFieldSql, this writes DataType, DecimalDot and IsFee itself. The last three integers
// are decimals, fee and shown, in that order; swapping them still compiles.
CString NumFieldSql(const CString& strKind, int nPage, const CString& strCaption,
                    const CString& strKey, int nIndex, int nDecimals, int nFee, int nShow, const CString& strNow)
{
    CString sql;
    sql.Format(L"Insert into T_BillExtendSet(ExtendID,BillType,PageType,Caption,FieldKey,ListIndex,DataType,DecimalDot,"
               L"IsFee,IsShow,IsSystem,CreateDate,LastUpdateDate)values('%s','%s',%d,'%s','%s',%d,'小数',%d,%d,%d,0,'%s','%s')",
               CUtil::GetMiliSecondTime(), Q(strKind), nPage, strCaption, strKey, nIndex, nDecimals, nFee, nShow, strNow,
               strNow);
    return sql;
}

} // namespace

// Seeds a bill type that has no rows of its own yet: ten text fields on page 1, ten on page 2 and
// twenty numbers on page 3, plus one more for the two known kinds. Database errors are caught and
// logged here, so GetBillExtendSetList goes on to its query either way.
void CVelMainBLL::InitBillExtendSet(CString strBillType)
{
    try {
        CString sql;
        sql.Format(L"Select count(*) from T_BillExtendSet where BillType='%s' And IsSystem = 0; ", Q(strBillType));
        // One existing row is enough to stop the seeding, so a set that has lost some of its
        // fields is not filled up again.
        if (static_cast<int>(ScalarDouble(sql)) >= 1) return;
        const CString strNow = CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 1);
        std::vector<CString> rows;
        if (strBillType == kSaleBill || strBillType == kPurBill)
            rows.push_back(NumFieldSql(strBillType, 1, L"月结天数", L"PaymentTime", 5, 0, 0, 1, strNow));
        rows.push_back(TextFieldSql(strBillType, 1, L"业务单号", L"Text1", 10, 1, strNow));
        CString caption, key;
        // ListIndex is ten times the field number: Text2 gets 20 and Text10 gets 100, so Text11 on
        // the next page carries on at 110. The gaps leave room for PaymentTime at 5, ahead of
        // Text1.
        for (int i = 2; i <= 10; ++i) {
            caption.Format(L"文本%d", i);
            key.Format(L"Text%d", i);
            rows.push_back(TextFieldSql(strBillType, 1, caption, key, i * 10, 0, strNow));
        }
        rows.push_back(TextFieldSql(strBillType, 2, L"发货日期", L"Text11", 110, 1, strNow));
        for (int i = 12; i <= 20; ++i) {
            caption.Format(L"文本%d", i);
            key.Format(L"Text%d", i);
            rows.push_back(TextFieldSql(strBillType, 2, caption, key, i * 10, 0, strNow));
        }
        rows.push_back(NumFieldSql(strBillType, 3, L"其他费用", L"Num1", 210, 2, 1, 1, strNow));
        static const wchar_t* const kSaleNames[] = {L"收款", L"刷卡", L"充值卡", L"扣积分", L"积分抵扣", L"优惠券", L"找零"};
        for (int i = 2; i <= 20; ++i) {
            // i = 14 takes entry 0 (收款) and i = 20 takes entry 6 (找零), so the seven names and the
            // loop's upper bound must change together. Num14 gets ListIndex 200 + 140 = 340.
            if (i >= 14 && strBillType == kSaleBill)
                caption = kSaleNames[i - 14];
            else
                caption.Format(L"数字%d", i);
            key.Format(L"Num%d", i);
            rows.push_back(NumFieldSql(strBillType, 3, caption, key, 200 + i * 10, 2, 0, 0, strNow));
        }
        for (const CString& s : rows) Db().ExecDML(s);
    } catch (CppSQLite3Exception&) {
        Log(L"插入扩展信息记录失败!");
    }
}

Json::Value CVelMainBLL::GetBillExtendSetList(CString strBillType)
{
    // Failure and an empty type both give the integer 0, not an empty array, so callers must check
    // the value's type before walking it.
    if (strBillType.IsEmpty()) return Json::Value(0);
    try {
        {
            Savepoint sp(L"BillExtendInit");
            InitBillExtendSet(strBillType);
            sp.Release();
        }
        CString sql;
        // Shown fields come first whatever their page: a visible Num1 on page 3 precedes a hidden
        // Text2 on page 1.
        sql.Format(L"Select * from T_BillExtendSet where BillType='%s' And IsSystem = 0 order by IsShow DESC, "
                   L"PageType, ListIndex; ",
                   Q(strBillType));
        return CJsonHelper::Query2JsonVal(Db().ExecQuery(sql));
    } catch (CppSQLite3Exception&) {
        return Json::Value(0);
    }
}

// An empty id and a database error both return a default-constructed query, so the caller cannot
// tell them apart.
CppSQLite3Query CVelMainBLL::GetBillExtendSet(CString strExtendID)
{
    if (strExtendID.IsEmpty()) return CppSQLite3Query();
    CString sql;
    sql.Format(L"Select * from T_BillExtendSet where ExtendID='%s'; ", Q(strExtendID));
    try {
        return Db().ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

int CVelMainBLL::UpdateBillExtendSet(CString strExtendID, CString strDataType, CString strCaption,
                                     CString strPageType, CString strDecimals, CString strState)
{
    if (strExtendID.IsEmpty() || strCaption.IsEmpty() || strDataType.IsEmpty()) return 0;
    // The fee flag follows from the page and is not passed in. A page name matching neither text
    // below means page 1 without a fee.
    int nPage = 1, nFee = 0;
    if (strPageType == L"日期信息") {
        nPage = 2;
    } else if (strPageType == L"费用信息") {
        nPage = 3;
        nFee = 1;
    }
    // Done before the number check, so a text field passes even when the decimals came in blank.
    if (strDataType == L"文本") strDecimals = L"0";
    // The decimals are a count written into the statement as a number.
    strDecimals.Trim();
    wchar_t* end = nullptr;
    const long nDecimals = std::wcstol(strDecimals.GetString(), &end, 10);
    // The whole string must be a number: "2" passes, "2a" stops at the a, and "-1" is refused.
    // Empty text needs its own test because wcstol then also ends on the terminator.
    if (strDecimals.IsEmpty() || end == nullptr || *end != L'\0' || nDecimals < 0) return 0;
    const int nShow = strState == L"启用" ? 1 : 0;
    CString sql;
    sql.Format(L"Update T_BillExtendSet SET Caption='%s', PageType=%d, DecimalDot=%ld, IsFee=%d, IsShow=%d where "
               L"ExtendID='%s'; ",
               Q(strCaption), nPage, nDecimals, nFee, nShow, Q(strExtendID));
    try {
        Db().ExecDML(sql);
    } catch (CppSQLite3Exception&) {
        return 0;
    }
    // Rows being applied from another machine's packet are not sent back.
    if (CUtil::GetMemoryValue(L"_CLIENT_UPDATE") != L"1") CVelDataCommon::MakeBillExtendSetFile(strExtendID, 1, CString());
    // 1 means the statement ran; the number of rows it changed is not looked at.
    return 1;
}
