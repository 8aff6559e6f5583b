// Partners: saving, look-ups and deletion of customers (CustType 1 rows of
// T_Customer).
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <exception>

using vel::cust::NowText;

namespace {

CDBAdapter* DB() { return CDBAdapter::GetInstance(); }

// The first column of the first row for one bound key, trimmed; empty when
// there is none or the statement fails. Look-ups that every received bill or
// partner makes: bound, their statements stay prepared.
CString CustMasterScalarByKey(LPCTSTR sql, LPCTSTR key)
{
    try {
        CString value = DB()->ScalarBound(sql, {CString(key ? key : L"")});
        value.Trim();
        return value;
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

CString CustomerBLLCustMasterField(const CStringArray& arr, int i) { return i >= 0 && i < arr.GetSize() ? arr[i] : CString(); }

// The tables that repeat a partner's name next to its code.
const LPCTSTR kNameCarriers[] = {L"T_CustomerPriceSet", L"T_VipMemberScore", L"T_Receipts",      L"T_ReceiptsMain",
                                 L"T_SaleOrderMain",    L"T_SaleOrderItem",  L"T_SaleOfferMain", L"T_SaleOfferItem"};

} // namespace

// Fields 0 to 16 are name, address, telephone, fax, postcode, VIP card, category, initial amount,
// remark, discount, photo ID, photo mark, person number, sex, birthday, QQ and the Email column's
// text; the last element is the code. A known code updates the customer and the copies of its name
// in other tables. Otherwise a customer is inserted and, if it has a number, given a contact.
// strCustCode returns the code used.
int CCustomerBLL::SaveCustomer(CString& strCustCode, CString& strError, const CStringArray& f)
{
    if (f.GetSize() < 18) {
        strError = L"保存客户失败！";
        return 0;
    }
    CDBAdapter* db = DB();
    const CString name = CustomerBLLCustMasterField(f, 0);
    const CString search = CUtil::GetFirstLetter(name);
    CString contactPhone = CustomerBLLCustMasterField(f, 2);
    // Both numbers go into one text for the new contact: 0571 and 138 give "0571 138". The trim
    // removes the leading blank when only the second is filled.
    if (!CustomerBLLCustMasterField(f, 16).IsEmpty()) contactPhone += L" " + CustomerBLLCustMasterField(f, 16);
    contactPhone.Trim();

    // The code is taken from the end of the array and not from a fixed index, so it must stay the
    // last element when fields are added. An empty one asks for a new customer with a fresh ID.
    const CString given = CustomerBLLCustMasterField(f, static_cast<int>(f.GetSize()) - 1);
    const CString code = given.IsEmpty() ? vel::cust::NewId() : given;

    try {
        const CString owner = GetCustCodeByName(name);
        // A name may be in use only by the customer being saved. It is refused for a new customer,
        // and for a given code when the name belongs to another one; saving a customer under its
        // own name passes.
        if (!owner.IsEmpty() && (given.IsEmpty() || owner != given)) {
            strError.Format(L"客户名称：%s 已存在！", name);
            return 0;
        }
        CString isClient = CUtil::GetMemoryValue(L"_ISCLIENT");
        if (isClient.IsEmpty()) isClient = L"0";
        const CString machNo = CUtil::GetMemoryValue(L"MACHNO");
        // A given code that no customer has is no error: it leads to the insert below, which keeps
        // that code. A customer row whose name is blank counts as absent here, since the look-up
        // returns its name.
        const bool exists = !GetCustomerNameByCode(code).IsEmpty();

        // Field 11 only tells whether there is a photo; the stored name is then the customer's
        // code. An empty field clears it.
        const CString photoName = CustomerBLLCustMasterField(f, 11).IsEmpty() ? CString() : code;
        // Set before anything is written, so the caller holds the code even if a later statement
        // fails. After a refused name it is left untouched.
        strCustCode = code;
        const double discount = wcstod(CustomerBLLCustMasterField(f, 9), nullptr);
        const CString now = NowText();
        CString sql;

        if (!given.IsEmpty() && exists) {
            // The initial amount, field 7, is not among these columns: it is written only when the
            // customer is inserted, and a later save leaves it as it was. The discount is rounded
            // to two decimals, 0.888 to 0.89.
            sql.Format(L"UPDATE T_Customer SET CustName='%s',SearchCode='%s',Addr='%s',Tel='%s',Email='%s',Fax='%s',"
                       L"PostCode='%s',VipCard='%s',VipTypeName='%s',Remark='%s',Discount=%.2lf,CustPhotoID=%d,"
                       L"CustPhotoName='%s',PersonNo='%s',Sex=%d,BirthDay='%s',QQ='%s',UpdateDate='%s' "
                       L"WHERE CustCode='%s';",
                       SqlEscape(name), SqlEscape(search), SqlEscape(CustomerBLLCustMasterField(f, 1)), SqlEscape(CustomerBLLCustMasterField(f, 2)),
                       SqlEscape(CustomerBLLCustMasterField(f, 16)), SqlEscape(CustomerBLLCustMasterField(f, 3)), SqlEscape(CustomerBLLCustMasterField(f, 4)), SqlEscape(CustomerBLLCustMasterField(f, 5)),
                       SqlEscape(CustomerBLLCustMasterField(f, 6)), SqlEscape(CustomerBLLCustMasterField(f, 8)), discount, vel::cust::ToInt(CustomerBLLCustMasterField(f, 10)),
                       SqlEscape(photoName), SqlEscape(CustomerBLLCustMasterField(f, 12)), vel::cust::ToInt(CustomerBLLCustMasterField(f, 13)), SqlEscape(CustomerBLLCustMasterField(f, 14)),
                       SqlEscape(CustomerBLLCustMasterField(f, 15)), now, SqlEscape(code));
            db->ExecDML(sql);

            const CString eName = SqlEscape(name);
            const CString eCode = SqlEscape(code);
            // The statements from here on carry a changed name into the tables that repeat it.
            // They match by code, because the old name is no longer known at this point.
            for (LPCTSTR table : {L"T_Contact", L"T_Communicate"}) {
                sql.Format(L"UPDATE %s SET CompanyName='%s' WHERE CompanyCode='%s';", table, eName, eCode);
                db->ExecDML(sql);
            }
            // The two sale tables are rewritten only when some T_Sale row of this customer still
            // has another name, which spares them on a save without a rename. T_SaleList is not
            // checked by itself; it follows the result for T_Sale.
            sql.Format(L"SELECT COUNT(1) FROM T_Sale WHERE CompanyCode='%s' AND CompanyName<>'%s';", eCode, eName);
            if (db->ExecForScalarInt(sql) > 0) {
                for (LPCTSTR table : {L"T_Sale", L"T_SaleList"}) {
                    sql.Format(L"UPDATE %s SET CompanyName='%s' WHERE CompanyCode='%s';", table, eName, eCode);
                    db->ExecDML(sql);
                }
            }
            for (LPCTSTR table : kNameCarriers) {
                sql.Format(L"UPDATE %s SET CompanyName='%s' WHERE CompanyCode='%s';", table, eName, eCode);
                db->ExecDML(sql);
            }
            // The cards follow the holder's name and telephone (kept in
            // InitPassWord, by which the card lists find them); the card's
            // own password is PassWord and stays.
            sql.Format(L"UPDATE T_VipCard SET CustName='%s',InitPassWord='%s',UpdateDate='' WHERE CustCode='%s';", eName,
                       SqlEscape(CustomerBLLCustMasterField(f, 2)), eCode);
            db->ExecDML(sql);
            sql.Format(L"UPDATE T_VipCardOptList SET CustName='%s',UpdateDate='' WHERE CustCode='%s';", eName, eCode);
            db->ExecDML(sql);
            return 1;
        }

        const double initAmount = wcstod(CustomerBLLCustMasterField(f, 7), nullptr);
        using V = CppSQLite3Value;
        const auto field = [&f](int i) { return CustomerBLLCustMasterField(f, i); };
        // The 23 bound values follow the order of the columns, with CustType 1 and VipTypeID 0
        // written into the text. Field 16 goes to Email, ahead of field 3 for Fax. A new column
        // needs its place in the column list, the placeholders and the values alike.
        db->ExecBound(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Addr,Tel,Email,Fax,PostCode,VipCard,"
                      L"VipTypeID,VipTypeName,InitAmount,Discount,Remark,CustPhotoID,CustPhotoName,PersonNo,Sex,BirthDay,"
                      L"QQ,CreateDate,UpdateDate,IsClient,ClientNo) VALUES (1,?,?,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?,?,?,?,?,?,"
                      L"?,?)",
                      {code, name, search, field(1), field(2), field(16), field(3), field(4), field(5), field(6),
                       V::Fixed(initAmount, 2), V::Fixed(discount, 2), field(8), vel::cust::ToInt(field(10)), photoName,
                       field(12), vel::cust::ToInt(field(13)), field(14), field(15), now, now,
                       vel::cust::ToInt(isClient), machNo});
        // Without any number the customer is complete as it is: no contact is created and no group
        // row written.
        if (contactPhone.IsEmpty()) return 1;

        const CString tel = CustomerBLLCustMasterField(f, 2);
        // The contact's birthday is not known from the customer's card: none
        // is set (the day of the save would greet the contact every year on
        // it), and an adopted contact keeps its own.
        // Only contacts that belong to no partner are taken over: a phone
        // number shared with another partner's contact does not move it.
        int adopted = 0;
        // Only the telephone of field 2 can lead to an existing contact. If just field 16 is
        // filled, the count is skipped and a new contact is inserted with that number.
        if (!tel.IsEmpty()) {
            adopted = vel::cust::ToInt(db->ScalarBound(
                L"SELECT COUNT(1) FROM T_Contact WHERE ContactPhone=? AND (IFNULL(CompanyCode,'')='' OR CompanyCode NOT "
                L"IN (SELECT CustCode FROM T_Customer))",
                {tel}, L"0"));
        }
        if (adopted > 0) {
            // Past conversations with the adopted number come along under the same condition: only
            // records whose code is empty or belongs to no partner. Those of other partners stay
            // where they are.
            db->ExecBound(L"UPDATE T_Communicate SET CompanyCode=?,CompanyName=? WHERE ContactTel=? AND "
                          L"(IFNULL(CompanyCode,'')='' OR CompanyCode NOT IN (SELECT CustCode FROM T_Customer))",
                          {code, name, tel});
            // Takes over each contact with this number that has no partner, so it may be more than
            // one. The contact's own name and birthday stay, while its QQ is emptied.
            db->ExecBound(L"UPDATE T_Contact SET CompanyCode=?,CompanyName=?,ContactQQ='' WHERE "
                          L"ContactPhone=? AND (IFNULL(CompanyCode,'')='' OR CompanyCode NOT IN (SELECT CustCode FROM "
                          L"T_Customer))",
                          {code, name, tel});
        } else {
            db->ExecBound(L"INSERT INTO T_Contact(ContactName,SearchCode,CompanyCode,CompanyName,ContactPhone,"
                          L"ContactBirth,ContactQQ) VALUES (?,?,?,?,?,'','')",
                          {name, search, code, name, contactPhone});
        }
        // Serves both branches: the highest ID is the contact just inserted, or the newest among
        // those now under this code. Where several were adopted, only that one gets the group row
        // below.
        const int contactID = vel::cust::ToInt(
            db->ScalarBound(L"SELECT ID FROM T_Contact WHERE CompanyCode=? ORDER BY ID DESC LIMIT 1", {code}, L"0"));
        if (contactID > 0) {
            // An adopted contact may already be in the customers' group. Removing that row first
            // keeps it from being listed there twice.
            db->ExecBound(L"DELETE FROM T_ContactGroup WHERE ContactID=? AND BaseTypeID='3'", {contactID});
            db->ExecBound(L"INSERT INTO T_ContactGroup(ContactID,ContactName,SearchCode,BaseTypeID,BaseTypeName) "
                          L"VALUES (?,?,?,'3','客户')",
                          {contactID, name, search});
        }
        return 1;
    } catch (CppSQLite3Exception& e) {
        strError.Format(L"保存客户失败！错误信息%s", e.errorMessage());
    } catch (std::exception&) {
        strError.Format(L"保存客户失败！%d行错误", 339);
    }
    return 0;
}

// An empty argument switches its condition off, so two empty ones list the customers without a
// filter. Rows marked deleted or disabled are included, unlike in GetActiveCustomers. Each value
// is passed twice because plain question marks are filled strictly in order.
Json::Value CCustomerBLL::GetCustomerList(LPCTSTR szCustName, LPCTSTR szCustCode)
{
    const CString name(szCustName ? szCustName : L""), code(szCustCode ? szCustCode : L"");
    try {
        return CJsonHelper::Query2JsonVal(DB()->QueryBound(
            L"SELECT * FROM T_Customer WHERE CustType=1 AND (?='' OR CustName=?) AND (?='' OR CustCode=?)",
            {name, name, code, code}));
    } catch (CppSQLite3Exception&) {
        return Json::Value(true);
    }
}

CppSQLite3Query CCustomerBLL::GetActiveCustomers(const vel::CustomerListFilter& filter)
{
    // The categories travel as one text, each between two char(1). A search
    // also finds the mobile number (kept in Email) and an issued card's number.
    CString categories;
    // Categories A and B become \x01A\x01B\x01. The query wraps the row's category in the same
    // character before it searches, so A is found but does not match a category AB.
    for (const CString& c : filter.categories) categories += L"\x01" + c;
    if (!categories.IsEmpty()) categories += L"\x01";
    try {
        // Numbered parameters let one value serve many places. A NULL ?1 or an empty ?2 or ?3
        // switches its condition off. Once categories are given, a customer whose VipTypeName is
        // NULL drops out, since instr then yields NULL. Cards are searched by a subquery, so a
        // customer with several matching cards still appears once.
        return DB()->QueryBound(
            L"SELECT *,(CurAmount+InitAmount) AS TotalCurAmount,(BalanceAmount+InitBalAmount) AS TotalBalanceAmount "
            L"FROM T_Customer WHERE CustType=1 AND IFNULL(IsDelete,0)=0 AND IFNULL(IsDisable,0)=0 "
            L"AND (?1 IS NULL OR CustName=?1) AND (?2='' OR instr(?2,char(1)||VipTypeName||char(1))>0) "
            L"AND (?3='' OR CustName LIKE '%'||?3||'%' OR SearchCode LIKE '%'||?3||'%' OR ContactList LIKE '%'||?3||'%' "
            L"OR Addr LIKE '%'||?3||'%' OR Tel LIKE '%'||?3||'%' OR QQ LIKE '%'||?3||'%' OR Remark LIKE '%'||?3||'%' "
            L"OR VipTypeName LIKE '%'||?3||'%' OR VipCard LIKE '%'||?3||'%' OR Email LIKE '%'||?3||'%' "
            L"OR CustCode IN (SELECT CustCode FROM T_VipCard WHERE CardNo LIKE '%'||?3||'%')) ORDER BY SearchCode ASC;",
            {vel::PartnerRecordValue(filter.custName), categories, filter.search});
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

// What a customer owes is the running amount plus the initial one, and only a sum above zero is
// listed: 100 at the start and -100 since then give 0 and drop out. The search covers name,
// telephone and QQ.
CppSQLite3Query CCustomerBLL::GetOwingCustomers(LPCTSTR szSearch)
{
    const CString text = SqlEscape(szSearch ? szSearch : L"");
    CString sql;
    sql.Format(L"SELECT *,(CurAmount+InitAmount) AS OweAmount FROM T_Customer WHERE CustType=1 AND IFNULL(IsDelete,0)=0 "
               L"AND IFNULL(IsDisable,0)=0 AND (CurAmount+InitAmount)>0.0 AND (CustName LIKE '%%%s%%' OR Tel LIKE "
               L"'%%%s%%' OR QQ LIKE '%%%s%%') ORDER BY SearchCode;",
               text, text, text);
    try {
        return DB()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

// The name must match exactly. A failed query returns the JSON value true, while a name that is
// not found gives whatever Query2JsonVal makes of an empty result.
Json::Value CCustomerBLL::GetCustomerByName(LPCTSTR szName)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_Customer WHERE CustType=1 AND CustName='%s';", SqlEscape(szName));
    try {
        return CJsonHelper::Query2JsonVal(DB()->ExecQuery(sql));
    } catch (CppSQLite3Exception&) {
        return Json::Value(true);
    }
}

// Counts sales not marked IsSystem. The name alone is not enough: the bill's code must also belong
// to a CustType 1 partner, so bills of a supplier with the same name are not counted.
BOOL CCustomerBLL::HasSaleBills(LPCTSTR szName)
{
    CString sql;
    sql.Format(L"SELECT COUNT(1) FROM T_Sale WHERE IsSystem=0 AND CompanyName='%s' AND CompanyCode IN "
               L"(SELECT CustCode FROM T_Customer WHERE CustType=1);",
               SqlEscape(szName));
    return DB()->ExecForScalarInt(sql) > 0 ? TRUE : FALSE;
}

// The ID leads to the main bill of that receipt line, and the count looks for lines of the same
// main bill with a BillType other than 17. One such line is enough for TRUE. A null ID reads as 0.
BOOL CCustomerBLL::IsPrepaymentUsed(LPCTSTR szRecLineID)
{
    CString sql;
    sql.Format(L"SELECT COUNT(1) FROM T_Receipts WHERE BillType<>17 AND MainBillID IN "
               L"(SELECT MainBillID FROM T_Receipts WHERE ID=%d);",
               vel::cust::ToInt(szRecLineID ? szRecLineID : L"0"));
    return DB()->ExecForScalarInt(sql) > 0 ? TRUE : FALSE;
}

// Only CustType 1 rows count, so the ID of another kind of partner is treated like an unknown one.
CString CCustomerBLL::GetCustCodeByID(int nID)
{
    CString sql;
    sql.Format(L"SELECT CustCode FROM T_Customer WHERE ID=%d AND CustType=1;", nID);
    return DB()->ExecForScalarStr(sql);
}

CString CCustomerBLL::GetCustCodeBySafeName(CString strName)
{
    CUtil::GetSafeString(strName);
    return GetCustCodeByName(strName);
}

// Looks among CustType 1 partners only, so a supplier's name is not found. An empty result stands
// for an unknown name and for a failed query alike. SaveCustomer reads it as a free name and
// SaveCustData as a reason to stop, so a change here affects both.
CString CCustomerBLL::GetCustCodeByName(LPCTSTR szName)
{
    CString code;
    try {
        code = DB()->ScalarBound(L"SELECT CustCode FROM T_Customer WHERE CustName=? AND CustType=1;", {szName});
    } catch (CppSQLite3Exception&) {
        return CString();
    }
    code.Trim();
    return code;
}

int CCustomerBLL::GetCustIDByName(CString strName)
{
    CUtil::GetSafeString(strName);
    CString sql;
    sql.Format(L"SELECT ID FROM T_Customer WHERE CustName='%s' AND CustType=1;", SqlEscape(strName));
    return DB()->ExecForScalarInt(sql);
}

// SaveCustomer uses this to tell an update from an insert. A code held by a partner of another
// type therefore counts as not yet existing.
CString CCustomerBLL::GetCustomerNameByCode(LPCTSTR szCode)
{
    return CustMasterScalarByKey(L"SELECT CustName FROM T_Customer WHERE CustCode=? AND CustType=1;", szCode);
}

// The same look-up without the CustType condition, for codes that may belong to a partner of any
// type.
CString CCustomerBLL::GetCompanyNameByCode(LPCTSTR szCode)
{
    return CustMasterScalarByKey(L"SELECT CustName FROM T_Customer WHERE CustCode=?;", szCode);
}

// The result is empty both for an unknown bill code and after a failed query, as the shared helper
// catches the exception.
CString CCustomerBLL::GetSaleIDByCode(LPCTSTR szBillCode)
{
    return CustMasterScalarByKey(L"SELECT SaleID FROM T_Sale WHERE BillCode=?;", szBillCode);
}

// An empty name is answered without a query. Nothing is caught here, so a database exception
// passes on to the caller, as in GetServiceIDByName.
BOOL CCustomerBLL::GetServiceByName(CString strName)
{
    if (strName.IsEmpty()) return FALSE;
    CUtil::GetSafeString(strName);
    CString sql;
    sql.Format(L"SELECT COUNT(1) FROM T_Services WHERE ServiceName='%s';", SqlEscape(strName));
    return DB()->ExecForScalarInt(sql) > 0 ? TRUE : FALSE;
}

CString CCustomerBLL::GetServiceIDByName(CString strName)
{
    CUtil::GetSafeString(strName);
    CString sql;
    sql.Format(L"SELECT ServiceID FROM T_Services WHERE ServiceName='%s';", SqlEscape(strName));
    return DB()->ExecForScalarStr(sql);
}

// The left join keeps a record whose service no longer exists, with a NULL ServiceName; an inner
// join would drop it from the bill. Rows come in the order of their IDs, and a failed query gives
// an empty query object.
CppSQLite3Query CCustomerBLL::GetServiceRecordsBySaleBill(CString strSaleBillCode)
{
    CUtil::GetSafeString(strSaleBillCode);
    CString sql;
    sql.Format(L"SELECT a.*,b.ServiceName AS ServiceName FROM T_CSRecords a LEFT JOIN T_Services b ON "
               L"a.ServiceID=b.ServiceID WHERE a.SaleBillCode='%s' ORDER BY a.ID;",
               SqlEscape(strSaleBillCode));
    try {
        return DB()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}
