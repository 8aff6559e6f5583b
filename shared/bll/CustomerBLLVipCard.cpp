// Member card, coupon and product look-ups that the card windows, card
// issuing and the cashiers call.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"

#include <cwctype>
#include <exception>
#include <vector>

namespace {

// Looks up member cards, their operations, coupons, products and category trees, and writes card
// owners and used coupons. Most statements are built as text with SqlEscape around each value, and
// several methods keep that text outside the try block so that the log shows the statement that
// failed. Queries are returned open for the caller to read. FindCardOwner and GetProdTypeTree
// catch nothing, so their callers must expect database exceptions. No method here starts a
// transaction; undoing a half-done write is left to the caller.
void LogFailure(LPCTSTR szFormat, LPCTSTR szOperation, const CString& sql)
{
    CString line;
    line.Format(szFormat, szOperation, sql.GetString());
    vel::billdata::Log(line);
}

CString PrintableOwnerName(const CString& strName)
{
    CString name = strName;
    name.Trim();
    bool hasDigit = false;
    for (int i = 0; i < name.GetLength() && !hasDigit; ++i) hasDigit = std::iswdigit(name[i]) != 0;
    // A name without digits is returned as it is, so an underscore or hyphen at its end survives.
    // With a digit anywhere, the tail of digits, "_" and "-" is cut: "张三_2" gives "张三", "3号店"
    // stays whole, and a name of digits alone becomes empty.
    if (!hasDigit) return name;
    // Names made unique with a telephone or a counter ("张三_13800000000")
    // print without that tail.
    int end = name.GetLength();
    while (end > 0 && (std::iswdigit(name[end - 1]) || name[end - 1] == L'_' || name[end - 1] == L'-')) --end;
    return name.Left(end);
}

} // namespace

BOOL CCustomerBLL::GetVipCardCount()
{
    try {
        CString sql;
        // In SQLite "&" binds tighter than "=", so this tests whether bit 1024 is set in CardType.
        // The result says whether such a card exists, not how many there are.
        sql.Format(L"select count(1) as Num from T_VipCard where CardType & %d =%d;", 1024, 1024);
        return CDBAdapter::GetInstance()->ExecForScalarInt(sql) > 0;
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
}

// Works in two steps: the bill leads to its BillListExID, and that value is then looked up as the
// CardID of an operation with OptType 0. Either step without a match gives an empty text.
CString CCustomerBLL::GetCardOptIDByBillCode(LPCTSTR szBillCode)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    try {
        sql.Format(L"select BillListExID from T_BillListExtend where BillID='%s'", SqlEscape(szBillCode));
        const CString strExID = vel::billdata::FirstText(*db, sql);
        if (strExID.IsEmpty()) return CString();
        sql.Format(L"select OptID from T_VipCardOptList where CardID='%s' And OptType=%d ", SqlEscape(strExID), 0);
        return vel::billdata::FirstText(*db, sql);
    } catch (CppSQLite3Exception&) {
        LogFailure(L"%s_Error SQL:%s", L"CCustomerBLL::GetCardOptIDByBillCode", sql);
        return CString();
    }
}

CppSQLite3Query CCustomerBLL::GetVipCardOpt(LPCTSTR szOptID)
{
    const CString strOptID = szOptID ? szOptID : L"";
    if (strOptID.IsEmpty()) return CppSQLite3Query();
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    try {
        sql.Format(L"select CustName from T_VipCardOptList where OptID='%s'", SqlEscape(strOptID));
        // The owner's name is fetched separately because its tail is cut in C++; the cleaned name
        // then enters the main query as a literal.
        const CString strName = PrintableOwnerName(vel::billdata::FirstText(*db, sql));
        // Where CardType has bit 512, the remaining amount is shown as 0, and so is the added
        // amount of an operation with OptType 1. The inner join means that an operation whose card
        // is gone yields no row.
        sql.Format(L"select b.CardID as CardID,'%s' as CustName,b.CardNo as CardNo,b.OptDate as OptDate,"
                   L"b.ShopName as ShopName,(case when b.OptType=1 and (b.CardType&512)>0 then 0 else b.AddAmount end) "
                   L"as AddAmount,b.FreeAmount as FreeAmount,b.StartDate as StartDate,b.EndDate as EndDate,"
                   L"b.BillAmount as BillAmount,b.Discount as Discount,b.GetAmount as GetAmount,b.UserName as UserName,"
                   L"b.Remark as Remark,(case b.IsTongji when 1 then '否' else '是' end) as IsFree,a.CardName as CardName,"
                   L"(a.AddAmount+a.FreeAmount) as SumAddAmount,a.UsedAmount as SumUseAmount,"
                   L"(case when (a.CardType&512)>0 then 0 else a.LeaveAmount end) as SumLeaveAmount,"
                   L"a.StartDate as CardStartDate,a.EndDate as CardEndDate from T_VipCardOptList b "
                   L"inner join T_VipCard a on a.CardID=b.CardID where b.OptID='%s' limit 1;",
                   SqlEscape(strName), SqlEscape(strOptID));
        return db->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        LogFailure(L"%s_Error SQL:%s", L"CCustomerBLL::GetVipCardOpt", sql);
        return CppSQLite3Query();
    }
}

BOOL CCustomerBLL::UpdateVipCardCust(LPCTSTR szCardNo, LPCTSTR szCustCode, LPCTSTR szCustName, LPCTSTR szTel)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    try {
        // szTel is stored in InitPassword. UpdateDate is blanked here and in the operations below,
        // so both tables are marked alike.
        sql.Format(L"Update T_VipCard set CustCode='%s',CustName='%s',InitPassword='%s',UpdateDate='' where CardNo='%s';",
                   SqlEscape(szCustCode), SqlEscape(szCustName), SqlEscape(szTel), SqlEscape(szCardNo));
        db->ExecDML(sql);
        sql.Format(L"Update T_VipCardOptList set CustCode='%s',CustName='%s',UpdateDate='' where CardNo='%s';",
                   SqlEscape(szCustCode), SqlEscape(szCustName), SqlEscape(szCardNo));
        db->ExecDML(sql);
        // TRUE means that both statements ran, not that a card with this number was found.
        return TRUE;
    } catch (CppSQLite3Exception&) {
        // The card and its operations would name different owners: the
        // caller rolls back.
        vel::billdata::Log(sql + L"UpdateVipCardCust");
        return FALSE;
    }
}

// Returns the customer's ID with the code in strCustCode, or -1. With -1 the code still tells two
// cases apart: blank means that no coded customer has the plain name, filled means that the name
// is taken by another customer and the name with telephone is not in use either.
int CCustomerBLL::FindCardOwner(LPCTSTR szCustName, LPCTSTR szTel, CString& strCustCode)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    strCustCode.Empty();
    const CString strName = szCustName ? szCustName : L"";
    const CString strTel = szTel ? szTel : L"";
    int nID = -1;
    CString sql;
    sql.Format(L"Select ID,CustCode from T_Customer where CustName='%s' And CustType=1 And Tel='%s';",
               SqlEscape(strName), SqlEscape(strTel));
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        if (!q.eof()) {
            nID = q.getIntField(0, -1);
            strCustCode = q.getStringField(1, L"");
        }
    }
    if (nID > 0) return nID;
    // From here on an ID is set only by the combined name; the plain-name query below fills the
    // code alone, since its customer is not the owner sought.
    nID = -1;
    sql.Format(L"Select ID,CustCode from T_Customer where CustName='%s' And CustType=1;", SqlEscape(strName));
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        if (!q.eof()) strCustCode = q.getStringField(1, L"");
    }
    if (!strCustCode.IsEmpty()) {
        // The plain name belongs to someone else: the owner may have been
        // made before under the name and telephone.
        sql.Format(L"Select ID,CustCode from T_Customer where CustName='%s' And CustType=1;",
                   SqlEscape(strName + L"_" + strTel));
        // For the name 张三 and telephone 555 this looks for "张三_555". A match replaces the code of
        // the other customer by the owner's own.
        CppSQLite3Query q = db->ExecQuery(sql);
        if (!q.eof()) {
            nID = q.getIntField(0, -1);
            strCustCode = q.getStringField(1, L"");
        }
    }
    return nID;
}

BOOL CCustomerBLL::VipCardIsRefund(LPCTSTR szCardNo)
{
    const CString strCardNo = szCardNo ? szCardNo : L"";
    // Shorter numbers are answered with FALSE without asking the database.
    if (strCardNo.GetLength() < 12) return FALSE;
    CString sql;
    try {
        // Compared as a prefix, not with LIKE: "_" and "%" in a number are
        // plain characters.
        const CString strPrefix = strCardNo + L"-";
        // The hyphen is part of the prefix: for 123456789012 the first 13 characters must be
        // "123456789012-", so "123456789012-1" with Status 2 counts, while the card itself does
        // not.
        sql.Format(L"select count(1) as Cnt from T_VipCard where substr(CardNo,1,%d)='%s' And Status = 2; ",
                   strPrefix.GetLength(), SqlEscape(strPrefix));
        return CDBAdapter::GetInstance()->ExecForScalarInt(sql) > 0;
    } catch (CppSQLite3Exception&) {
        LogFailure(L"%s:Error +%s", L"CCustomerBLL::VipCardIsRefund", sql);
        return FALSE;
    }
}

CppSQLite3Query CCustomerBLL::GetCouponsInfo(LPCTSTR szCouponNo)
{
    CString sql;
    try {
        sql.Format(L"select * from T_Coupons where CouponNo='%s'", SqlEscape(szCouponNo));
        return CDBAdapter::GetInstance()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        LogFailure(L"%s:Error +%s", L"CCustomerBLL::GetCouponsInfo", sql);
        return CppSQLite3Query();
    }
}

BOOL CCustomerBLL::SaveCoupons(LPCTSTR szBillCode, const CStringArray& arrCouponNos)
{
    std::vector<CString> statements;
    // Taken once, so that all coupons of the bill get the same time of use.
    const CString strNow = CUtil::GetCurDateTimeString();
    for (int i = 0; i < arrCouponNos.GetSize(); ++i) {
        CString sql;
        sql.Format(L"Update T_Coupons set BillCode='%s',UsedDate='%s',Status=1 where CouponNo='%s'", SqlEscape(szBillCode),
                   SqlEscape(strNow), SqlEscape(arrCouponNos[i]));
        statements.push_back(sql);
    }
    CString sql;
    try {
        for (const CString& s : statements) {
            sql = s;
            // The first failure ends the loop, and coupons updated before it stay marked unless
            // the caller undoes them. An empty list, or a number that matches no coupon, still
            // returns TRUE.
            CDBAdapter::GetInstance()->ExecDML(sql);
        }
        return TRUE;
    } catch (CppSQLite3Exception&) {
        LogFailure(L"%s:Error +%s", L"CCustomerBLL::SaveCoupons", sql);
        return FALSE;
    }
}

CppSQLite3Query CCustomerBLL::GetProdByName(LPCTSTR szProdName)
{
    try {
        CString sql;
        // The left join keeps a product whose unit is missing; its UnitName is then null.
        sql.Format(L"SELECT p.*,t.UnitName as UnitName FROM T_Prod p left join T_Unit t ON p.UnitID=t.UnitID WHERE "
                   L"p.ProdName='%s';",
                   SqlEscape(szProdName));
        return CDBAdapter::GetInstance()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

// Appends the ids of all types below the given one, each quoted and parted by commas, as an SQL IN
// list takes them. If 1 has the children 2 and 3, and 2 has the child 4, the list becomes
// '2','4','3'. The starting id is not added by itself, and strIDList is not cleared, so text
// already in it stays.
void CCustomerBLL::GetProdTypeTree(LPCTSTR szProdTypeID, CString& strIDList)
{
    const CString strID = szProdTypeID ? szProdTypeID : L"";
    if (strID.IsEmpty()) return;
    CString sql;
    sql.Format(L"select * from T_ProdType where ParentID='%s' ", SqlEscape(strID));
    const Json::Value children = CJsonHelper::Query2JsonVal(CDBAdapter::GetInstance()->ExecQuery(sql));
    if (!children.isArray()) return;
    for (const Json::Value& child : children) {
        const CString strChild = vel::billdata::JsonText(child, "ProdTypeID");
        const CString strQuoted = L"'" + SqlEscape(strChild) + L"'";
        // A type that is its own ancestor would never end the walk.
        if ((L"," + strIDList + L",").Find(L"," + strQuoted + L",") >= 0) continue;
        // Added before going down a level, because the test above can stop a circle only if the
        // type is already in the list.
        strIDList += strIDList.IsEmpty() ? strQuoted : L"," + strQuoted;
        GetProdTypeTree(strChild, strIDList);
    }
}
