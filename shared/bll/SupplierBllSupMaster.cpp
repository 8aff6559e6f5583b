// Suppliers (CustType 2 rows of T_Customer), their contacts, communication
// records, categories and finance data.
#include "SupplierBll.h"

#include "SupplierBllSupCommon.h"

#include "CustomerBLL.h"
#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "MainBLLSupport.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cwchar>
#include <exception>

using vel::cust::NowText;
using vel::supplier::AfterCommit;
using vel::cust::ToInt;

namespace {

CDBAdapter* SupplierBllSupMasterDB() { return CDBAdapter::GetInstance(); }

// Reads a field by position. A position past the end gives empty text instead of an out-of-range
// access, so a short list reads as one with blank fields.
CString Field(const std::vector<CString>& f, size_t i) { return i < f.size() ? f[i] : CString(); }

// The group's name and number are both written into each T_ContactGroup row, so the two constants
// have to be changed as a pair, together with the rows already stored.
const LPCTSTR kSupplierGroup = L"供应商";
const int kSupplierGroupID = 4;

// The tables besides the contacts and records that repeat a supplier's name
// next to its code.
const LPCTSTR kSupplierBllSupMasterNameCarriers[] = {L"T_CustomerPriceSet", L"T_Receipts",     L"T_ReceiptsMain",
                                 L"T_PurOrderMain",     L"T_PurOrderItem"};

// Puts a contact into the supplier group. The row repeats the contact's name and search code,
// which is why SaveContact rewrites T_ContactGroup whenever it changes a contact. Errors are not
// caught here: they reach the caller's catch block and end the whole save.
void AddSupplierGroupRow(CDBAdapter& db, int contactID, const CString& name, const CString& search)
{
    CString sql;
    sql.Format(L"Insert into T_ContactGroup(ContactID,ContactName,SearchCode,BaseTypeID,BaseTypeName)values(%d,'%s',"
               L"'%s',%d,'%s');",
               contactID, SqlEscape(name), SqlEscape(search), kSupplierGroupID, kSupplierGroup);
    db.ExecDML(sql);
}

} // namespace

// Empty text means either that no supplier has the name or that the read failed. Rows flagged as
// deleted or disabled are not filtered out, so such a supplier still holds its name when
// SaveSupplier checks for duplicates. A null name is searched for as empty text.
CString CSupplierBll::GetSupplierCodeByName(LPCTSTR szName)
{
    try {
        CString code = SupplierBllSupMasterDB()->ScalarBound(
            L"select CustCode from T_Customer where CustType=2 And CustName=?", {CString(szName ? szName : L"")});
        code.Trim();
        return code;
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

// SaveSupplier takes a non-empty result as the sign that the code is already stored and the row
// can be updated.
CString CSupplierBll::GetSupplierNameByCode(LPCTSTR szCode)
{
    CString sql;
    sql.Format(L"select CustName from T_Customer where CustType=2 And CustCode='%s'", SqlEscape(szCode));
    try {
        return SupplierBllSupMasterDB()->ExecForScalarStr(sql);
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

// On a database error the result is the plain JSON value true rather than query data, so callers
// have to test for it before reading rows.
Json::Value CSupplierBll::GetSupplierJsonByName(LPCTSTR szName)
{
    CString sql;
    sql.Format(L"Select * from T_Customer where CustType=2 And CustName='%s'", SqlEscape(szName));
    try {
        return CJsonHelper::Query2JsonVal(SupplierBllSupMasterDB()->ExecQuery(sql));
    } catch (CppSQLite3Exception&) {
        return Json::Value(true);
    }
}

// szWhere is pasted into the statement as SQL between the fixed conditions and the Order by. It
// must therefore begin with And, and text values inside it must already be escaped; null adds
// nothing. IFNULL makes a flag that was never set count as 0, so those suppliers stay listed. The
// totals add the opening figure to the running one: CurAmount 50 with InitAmount 100 gives
// TotalCurAmount 150.
CppSQLite3Query CSupplierBll::GetSupplierListEx(LPCTSTR szWhere)
{
    CString sql;
    sql.Format(L"Select *,CurAmount+InitAmount AS TotalCurAmount,BalanceAmount+InitBalAmount AS TotalBalanceAmount "
               L"from T_Customer where CustType=2 And IFNULL(IsDelete,0) <> 1 And IFNULL(IsDisable,0) <> 1 %s "
               L"Order by SearchCode asc;",
               szWhere ? szWhere : L"");
    return vel::supplier::QueryOrEmpty(sql);
}

// The statement text is fixed and each filter switches itself off: a NULL ?1, an empty ?2 or an
// empty ?3 makes its own condition true for every row. All values are bound, so the filter's texts
// need no escaping.
CppSQLite3Query CSupplierBll::GetActiveSuppliers(const vel::SupplierListFilter& filter)
{
    // The categories travel as one text, each between two char(1).
    CString categories;
    // Categories A and B become \x01A\x01B\x01. The query wraps the row's VipTypeName in the same
    // separators before searching, so a row of category A is found but a list holding only AB does
    // not match it.
    for (const CString& c : filter.categories) categories += L"\x01" + c;
    // The last category needs a closing separator as well, or it would never match. An empty list
    // stays empty text, which turns the category filter off.
    if (!categories.IsEmpty()) categories += L"\x01";
    try {
        // ?3 is looked for anywhere in the six listed columns, and one hit is enough; a NULL
        // column does not prevent a hit in another. A % or _ in the search text acts as a LIKE
        // wildcard.
        return SupplierBllSupMasterDB()->QueryBound(
            L"SELECT *,CurAmount+InitAmount AS TotalCurAmount,BalanceAmount+InitBalAmount AS TotalBalanceAmount "
            L"FROM T_Customer WHERE CustType=2 AND IFNULL(IsDelete,0)<>1 AND IFNULL(IsDisable,0)<>1 "
            L"AND (?1 IS NULL OR CustName=?1) AND (?2='' OR instr(?2,char(1)||VipTypeName||char(1))>0) "
            L"AND (?3='' OR CustName LIKE '%'||?3||'%' OR SearchCode LIKE '%'||?3||'%' OR ContactList LIKE '%'||?3||'%' "
            L"OR Tel LIKE '%'||?3||'%' OR QQ LIKE '%'||?3||'%' OR Remark LIKE '%'||?3||'%') ORDER BY SearchCode ASC;",
            {vel::PartnerRecordValue(filter.custName), categories, filter.search});
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

// Unlike GetSupplierListEx, this also returns suppliers flagged as deleted or disabled. szWhere is
// again raw SQL that has to begin with And, or with another clause that may follow a condition,
// such as Order by.
CppSQLite3Query CSupplierBll::GetSupplierList(LPCTSTR szWhere)
{
    CString sql;
    sql.Format(L"Select * from T_Customer where CustType=2 And 1=1 %s;", szWhere ? szWhere : L"");
    return vel::supplier::QueryOrEmpty(sql);
}

CppSQLite3Query CSupplierBll::GetSupplierByName(LPCTSTR szName)
{
    // Without a name the database is not asked and the caller gets an empty query. A database
    // error further down is not caught here and passes to the caller.
    if (!szName || !*szName) return CppSQLite3Query();
    CString sql;
    sql.Format(L"Select * from T_Customer where CustName = '%s' And CustType = 2;", SqlEscape(szName));
    return SupplierBllSupMasterDB()->ExecQuery(sql);
}

// Inserts or updates a supplier and carries its name to the tables that repeat it. By position f
// holds name, address, telephone, QQ, postcode, VipCard, category, opening amount, remark,
// discount, photo id, photo and email, with the supplier code as its last element. Returns 1 and
// sets strCode on success; otherwise returns 0 with the reason in strMsg.
int CSupplierBll::SaveSupplier(CString& strCode, CString& strMsg, std::vector<CString> f)
{
    CDBAdapter& db = *SupplierBllSupMasterDB();
    const CString name = Field(f, 0);
    const CString search = CUtil::GetFirstLetter(name);
    // The code is read from the end of the list, not from a fixed position, so a new field must be
    // added before it. Empty means a new supplier.
    const CString given = f.empty() ? CString() : f.back();
    // A code that was given is kept even when no supplier has it yet; the insert branch then
    // stores the row under that code.
    const CString code = given.IsEmpty() ? vel::cust::NewId() : given;
    try {
        const CString owner = GetSupplierCodeByName(name);
        // A new supplier may not take any name in use, while an existing one may keep its own.
        // With given S1 and owner S1 the save goes on; with owner S2 it is refused.
        if (!owner.IsEmpty() && (given.IsEmpty() || owner != given)) {
            strMsg.Format(L"供应商名称：%s 已存在！", name.GetString());
            return 0;
        }
        CString isClient = CUtil::GetMemoryValue(L"_ISCLIENT");
        if (isClient.IsEmpty()) isClient = L"0";
        const CString machNo = CUtil::GetMemoryValue(L"MACHNO");
        const bool known = !GetSupplierNameByCode(code).IsEmpty();
        // Field 11 only tells whether there is a photo. The name stored is the supplier code, or
        // empty text without a photo.
        const CString photo = Field(f, 11).IsEmpty() ? CString() : code;
        // Empty or non-numeric text gives 0. The statements write two decimals, so 0.856 is stored
        // as 0.86.
        const double discount = std::wcstod(Field(f, 9), nullptr);
        const CString now = NowText();
        const CString eName = SqlEscape(name), eCode = SqlEscape(code), eSearch = SqlEscape(search);
        CString sql;

        // The row and the name carried into the other tables go in together.
        vel::mainbll::Savepoint sp(L"sup_save");
        // An update needs both a given code and a row that carries it; everything else is an
        // insert. The update leaves out InitAmount and CreateDate, so the opening amount and
        // creation date are set only when the supplier is first stored.
        if (!given.IsEmpty() && known) {
            sql.Format(L"Update T_Customer set CustName='%s',SearchCode='%s',Addr='%s',Tel='%s',Email='%s',QQ='%s',"
                       L"PostCode='%s',VipCard='%s',VipTypeName='%s',Remark='%s',Discount=%.2lf,CustPhotoID=%d,"
                       L"CustPhotoName='%s',UpdateDate='%s' Where CustCode='%s' And CustType=2",
                       eName.GetString(), eSearch.GetString(), SqlEscape(Field(f, 1)).GetString(),
                       SqlEscape(Field(f, 2)).GetString(), SqlEscape(Field(f, 12)).GetString(),
                       SqlEscape(Field(f, 3)).GetString(), SqlEscape(Field(f, 4)).GetString(),
                       SqlEscape(Field(f, 5)).GetString(), SqlEscape(Field(f, 6)).GetString(),
                       SqlEscape(Field(f, 8)).GetString(), discount, ToInt(Field(f, 10)), SqlEscape(photo).GetString(),
                       now.GetString(), eCode.GetString());
            db.ExecDML(sql);
            // The code does not change in a rename, so it finds the copies that still hold the old
            // name. DeleteContact, GetSupplierContactJson and SaveCommunicate look contacts up by
            // CompanyName and would miss them if this step were dropped.
            for (LPCTSTR table : {L"T_Contact", L"T_Communicate"}) {
                sql.Format(L"Update %s set CompanyName='%s' where CompanyCode='%s'", table, eName.GetString(),
                           eCode.GetString());
                db.ExecDML(sql);
            }
            // The purchase tables are rewritten only if some T_Purchase row still shows a
            // different name, so a save without a rename leaves both untouched.
            sql.Format(L"select count(1) from T_Purchase where CompanyCode='%s' And CompanyName<>'%s'",
                       eCode.GetString(), eName.GetString());
            if (db.ExecForScalarInt(sql) > 0) {
                for (LPCTSTR table : {L"T_Purchase", L"T_PurchaseList"}) {
                    sql.Format(L"Update %s set CompanyName='%s' where CompanyCode='%s'", table, eName.GetString(),
                               eCode.GetString());
                    db.ExecDML(sql);
                }
            }
            for (LPCTSTR table : kSupplierBllSupMasterNameCarriers) {
                sql.Format(L"Update %s set CompanyName='%s' where CompanyCode='%s'", table, eName.GetString(),
                           eCode.GetString());
                db.ExecDML(sql);
            }
        } else {
            // CustType 2 marks the row as a supplier and is what the queries here select on. The
            // creation and update dates get the same moment, as the time was read once above.
            sql.Format(L"Insert into T_Customer(CustType,CustCode,CustName,SearchCode,Addr,Tel,Email,QQ,PostCode,VipCard,"
                       L"VipTypeID,VipTypeName,InitAmount,Remark,Discount,CustPhotoID,CustPhotoName,CreateDate,"
                       L"UpdateDate,IsClient,ClientNo) values(2,'%s','%s','%s','%s','%s','%s','%s','%s','%s',0,'%s',"
                       L"%.2lf,'%s',%.2lf,%d,'%s','%s','%s',%d,'%s')",
                       eCode.GetString(), eName.GetString(), eSearch.GetString(), SqlEscape(Field(f, 1)).GetString(),
                       SqlEscape(Field(f, 2)).GetString(), SqlEscape(Field(f, 12)).GetString(),
                       SqlEscape(Field(f, 3)).GetString(), SqlEscape(Field(f, 4)).GetString(),
                       SqlEscape(Field(f, 5)).GetString(), SqlEscape(Field(f, 6)).GetString(),
                       std::wcstod(Field(f, 7), nullptr), SqlEscape(Field(f, 8)).GetString(), discount,
                       ToInt(Field(f, 10)), SqlEscape(photo).GetString(), now.GetString(), now.GetString(),
                       ToInt(isClient), SqlEscape(machNo).GetString());
            db.ExecDML(sql);

            // Only contacts that belong to no partner are taken over by the
            // telephone; another partner's contact stays where it is.
            const CString tel = Field(f, 2);
            // A contact counts as free when its company code is empty, NULL or no longer found in
            // T_Customer. The subquery does not look at CustType, so contacts of customers are
            // protected as well as those of suppliers.
            const CString orphan =
                L"(IFNULL(CompanyCode,'')='' OR CompanyCode NOT IN (SELECT CustCode FROM T_Customer))";
            int adopted = 0;
            // An empty telephone must not be used for matching: it would take over every free
            // contact that has no number.
            if (!tel.IsEmpty()) {
                sql.Format(L"select count(1) from T_Contact where ContactPhone = '%s' And %s", SqlEscape(tel).GetString(),
                           orphan.GetString());
                adopted = db.ExecForScalarInt(sql);
            }
            int contactID = 0;
            // The communication records and the contacts are each tested on their own CompanyCode,
            // so records with this telephone that belong to another partner keep it. All free
            // contacts with the number are taken over, not just one.
            if (adopted > 0) {
                sql.Format(L"Update T_Communicate set CompanyCode='%s',CompanyName='%s' where ContactTel = '%s' And %s",
                           eCode.GetString(), eName.GetString(), SqlEscape(tel).GetString(), orphan.GetString());
                db.ExecDML(sql);
                // The contact keeps the birthday it has: no one was born on
                // the day a supplier was saved.
                sql.Format(L"Update T_Contact set CompanyCode='%s',CompanyName='%s',ContactQQ='' "
                           L"where ContactPhone = '%s' And %s",
                           eCode.GetString(), eName.GetString(), SqlEscape(tel).GetString(), orphan.GetString());
                db.ExecDML(sql);
                // Several contacts may have been taken over; the one with the lowest ID gets the
                // group row. With IDs 12 and 15 that is 12.
                sql.Format(L"select ID from T_Contact where CompanyCode='%s' order by ID limit 1", eCode.GetString());
                contactID = db.ExecForScalarInt(sql);
            } else {
                // A birthday not known is left empty, out of the birthday reminders.
                sql.Format(L"Insert into T_Contact(ContactName,SearchCode,CompanyCode,CompanyName,ContactPhone,"
                           L"ContactBirth,ContactQQ)values('%s','%s','%s','%s','%s','','');",
                           eName.GetString(), eSearch.GetString(), eCode.GetString(), eName.GetString(),
                           SqlEscape(tel).GetString());
                db.ExecDML(sql);
                // Has to be read directly after the contact insert, because the group row added
                // below is an insert too and would replace the value.
                contactID = db.ExecForScalarInt(L"select last_insert_rowid();");
            }
            AddSupplierGroupRow(db, contactID, name, search);
        }
        // Reached only when every statement has succeeded; an exception on the way skips the
        // release. strCode is set after it, so a failed save leaves the caller's code as it was.
        sp.Release();
        strCode = code;
        return 1;
    } catch (CppSQLite3Exception& e) {
        strMsg.Format(L"保存供应商失败！错误信息%s", e.errorMessage());
    } catch (std::exception&) {
        strMsg.Format(L"保存供应商失败！%d行错误", 224);
    }
    return 0;
}

// Deletes the supplier and the rows that hang on its code. Returns 1 also when there is nothing to
// delete; 0 means a database error.
int CSupplierBll::DeleteSupplier(LPCTSTR szName, LPCTSTR szCode)
{
    CDBAdapter& db = *SupplierBllSupMasterDB();
    CString code = szCode ? szCode : L"";
    try {
        // A given code takes precedence, and the name is used only when there is none.
        if (code.IsEmpty()) code = GetSupplierCodeByName(szName);
        if (code.IsEmpty()) return 1;
        const CString eCode = SqlEscape(code);
        CString sql;
        vel::mainbll::Savepoint sp(L"sup_delete");
        // The group rows are found through the contacts, so they have to go before the contacts
        // do; in the opposite order the subquery would find nothing and they would be left behind.
        sql.Format(L"Delete from T_ContactGroup where ContactID in (select ID from T_Contact where CompanyCode='%s')",
                   eCode.GetString());
        db.ExecDML(sql);
        sql.Format(L"Delete from T_Contact where CompanyCode='%s'", eCode.GetString());
        db.ExecDML(sql);
        sql.Format(L"Delete from T_Communicate where CompanyCode='%s'", eCode.GetString());
        db.ExecDML(sql);
        // CompanyType 2 limits this to supplier prices; rows of another company type with the same
        // code stay.
        sql.Format(L"Delete from T_CustomerPriceSet where CompanyCode='%s' And CompanyType = 2;", eCode.GetString());
        db.ExecDML(sql);
        sql.Format(L"Delete from T_Customer where CustType=2 And CustCode='%s'", eCode.GetString());
        // The count decides about the packet below: if only leftover contacts or records were
        // removed, no supplier deletion is announced.
        const int removed = db.ExecDML(sql);
        sp.Release();
        // The code is captured by value because the writer runs when the transaction ends, at
        // which time this method's local variables may be gone.
        if (removed > 0 && CUtil::GetMemoryValue(L"_ISCLIENT") != L"1" && !vel::cust::IsClientUpdate())
            AfterCommit([code] { CVelDataCommon::MakeDelCustFile(code, L""); });
        return 1;
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}

// Stores currency, invoice name, tax rate and payment time for the supplier of that name. Both the
// name and the currency are required, and the currency must exist in T_Currency, since its CurID
// is stored beside its name. Database errors are not caught here and pass to the caller.
int CSupplierBll::SaveSupplierFinance(LPCTSTR szName, LPCTSTR szCurName, LPCTSTR szInvoiceName, int nTaxRate,
                                      int nPaymentTime, CString& strMsg)
{
    const CString name = szName ? szName : L"";
    const CString cur = szCurName ? szCurName : L"";
    if (name.IsEmpty() || cur.IsEmpty()) {
        strMsg = L"供应商名或币种为空！";
        return 0;
    }
    CDBAdapter& db = *SupplierBllSupMasterDB();
    CString sql;
    sql.Format(L"select CurID from T_Currency where CurName= '%s' ;", SqlEscape(cur).GetString());
    CppSQLite3Query q = db.ExecQuery(sql);
    if (q.eof()) {
        strMsg = L"币种不存在！";
        return 0;
    }
    const CString curID = q.getStringField(0, L"");
    // The read statement is closed before the update starts. curID has to be copied out first, as
    // the query cannot be read afterwards.
    q.finalize();
    // nTaxRate is a whole percentage and is stored as a fraction: 13 becomes 0.13. Dividing by
    // 100.0 rather than 100 avoids an integer division that would give 0.
    sql.Format(L"Update T_Customer set CurID='%s',CurName='%s',InvoiceName='%s',TaxRate=%.02lf,PaymentTime=%d where "
               L"CustName='%s' and CustType=2 ;",
               SqlEscape(curID).GetString(), SqlEscape(cur).GetString(),
               SqlEscape(szInvoiceName ? szInvoiceName : L"").GetString(), nTaxRate / 100.0, nPaymentTime,
               SqlEscape(name).GetString());
    // SQLite counts the rows matched, even if their values stay the same, so saving unchanged data
    // still succeeds and 0 means that no supplier has the name.
    if (db.ExecDML(sql) <= 0) {
        strMsg = L"供应商不存在！";
        return 0;
    }
    return 1;
}

// Saves one contact of a supplier. By position f holds contact id, supplier name, contact name,
// telephone, birthday, QQ and the IsSendMsg flag. The row to change is sought first by id, then by
// name within the supplier; if neither finds one, a contact is inserted.
int CSupplierBll::SaveContact(CString& strMsg, std::vector<CString> f)
{
    CDBAdapter& db = *SupplierBllSupMasterDB();
    const CString company = Field(f, 1), name = Field(f, 2), phone = Field(f, 3);
    const CString search = CUtil::GetFirstLetter(name);
    try {
        CString sql;
        sql.Format(L"select CustCode from T_Customer where CustName='%s' And CustType=2;", SqlEscape(company).GetString());
        const CString code = db.ExecForScalarStr(sql);
        int id = ToInt(Field(f, 0));
        if (id > 0) {
            // An id that names no contact of this supplier is a new contact.
            sql.Format(L"select ID from T_Contact where ID=%d And CompanyCode='%s'", id, SqlEscape(code).GetString());
            id = db.ExecForScalarInt(sql);
        }
        // Reusing a contact of the same name keeps a save without a valid id from creating a
        // duplicate. If the name occurs more than once, the lowest ID is taken.
        if (id <= 0) {
            sql.Format(L"select ID from T_Contact where ContactName='%s' and CompanyCode='%s' order by ID limit 1",
                       SqlEscape(name).GetString(), SqlEscape(code).GetString());
            id = db.ExecForScalarInt(sql);
        }
        if (id > 0) {
            sql.Format(L"Update T_Contact set ContactName='%s',SearchCode='%s',ContactPhone='%s',ContactBirth='%s',"
                       L"ContactQQ='%s',IsSendMsg=%d  where ID=%d;",
                       SqlEscape(name).GetString(), SqlEscape(search).GetString(), SqlEscape(phone).GetString(),
                       SqlEscape(Field(f, 4)).GetString(), SqlEscape(Field(f, 5)).GetString(), ToInt(Field(f, 6)), id);
            db.ExecDML(sql);
            // The group row and the communication records hold copies of the contact's data and
            // are tied to it by ContactID, so they follow a change of name or telephone.
            sql.Format(L"Update T_ContactGroup set ContactName='%s',SearchCode='%s' where ContactID=%d",
                       SqlEscape(name).GetString(), SqlEscape(search).GetString(), id);
            db.ExecDML(sql);
            sql.Format(L"Update T_Communicate set ContactName='%s',ContactTel='%s' where ContactID=%d",
                       SqlEscape(name).GetString(), SqlEscape(phone).GetString(), id);
            db.ExecDML(sql);
        } else {
            sql.Format(L"Insert into T_Contact(ContactName,SearchCode,CompanyCode,CompanyName,ContactPhone,ContactBirth,"
                       L"ContactQQ,IsSendMsg)values('%s','%s','%s','%s','%s','%s','%s',%d);",
                       SqlEscape(name).GetString(), SqlEscape(search).GetString(), SqlEscape(code).GetString(),
                       SqlEscape(company).GetString(), SqlEscape(phone).GetString(), SqlEscape(Field(f, 4)).GetString(),
                       SqlEscape(Field(f, 5)).GetString(), ToInt(Field(f, 6)));
            db.ExecDML(sql);
            // The argument is evaluated before the call, so the rowid is still that of the contact
            // and not that of the group row about to be inserted.
            AddSupplierGroupRow(db, db.ExecForScalarInt(L"select last_insert_rowid();"), name, search);
        }
        // Comes after both branches, once the contact row has its final content; DeleteContact
        // makes the same call after its deletion.
        CCustomerBLL().UpdateCustContactList(company);
        if (!vel::cust::IsClientUpdate())
            AfterCommit([code, name] { CVelDataCommon::MakeCustContactFile(code, name, 1, L""); });
        return 1;
    } catch (CppSQLite3Exception& e) {
        strMsg.Format(L"保存供应商失败！错误信息%s", e.errorMessage());
    } catch (std::exception&) {
        strMsg = L"保存供应商失败!";
    }
    return 0;
}

// Removes one contact, found by supplier name and contact name. If two contacts share both, only
// the one with the lower ID goes. The contact's communication records are kept. A contact that
// does not exist also gives 1; 0 means a database error.
int CSupplierBll::DeleteContact(LPCTSTR szSupplierName, LPCTSTR szContactName)
{
    CDBAdapter& db = *SupplierBllSupMasterDB();
    try {
        CString sql;
        sql.Format(L"select ID from T_Contact where CompanyName='%s' And ContactName='%s' order by ID limit 1",
                   SqlEscape(szSupplierName).GetString(), SqlEscape(szContactName).GetString());
        const int id = db.ExecForScalarInt(sql);
        if (id > 0) {
            sql.Format(L"delete from T_Contact where ID=%d;", id);
            db.ExecDML(sql);
            sql.Format(L"delete from T_ContactGroup where ContactID=%d;", id);
            db.ExecDML(sql);
        }
        CCustomerBLL().UpdateCustContactList(szSupplierName);
        return 1;
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}

Json::Value CSupplierBll::GetSupplierContactJson(LPCTSTR szName)
{
    CString sql;
    // The condition on b.CustType drops contacts without a matching partner row, so the left join
    // works like an inner one here.
    sql.Format(L"select a.* from t_Contact a left join  t_Customer b On a.CompanyName=b.CustName where b.CustType=2 and "
               L"a.CompanyName='%s'",
               SqlEscape(szName).GetString());
    try {
        return CJsonHelper::Query2JsonVal(SupplierBllSupMasterDB()->ExecQuery(sql));
    } catch (CppSQLite3Exception&) {
        return Json::Value(true);
    }
}

// Adds or changes a communication record. By position f holds the record key, supplier name,
// content, date, ComAfter, status and contact name. A contact that cannot be found does not stop
// the save: the record is then stored with ContactID 0 and an empty telephone.
int CSupplierBll::SaveCommunicate(CString& strMsg, std::vector<CString> f)
{
    CDBAdapter& db = *SupplierBllSupMasterDB();
    const CString company = Field(f, 1), contact = Field(f, 6);
    try {
        const CString code = GetSupplierCodeByName(company);
        CString sql;
        sql.Format(L"select ID,ContactPhone from T_Contact where CompanyName='%s' And CompanyCode='%s' And "
                   L"ContactName='%s' order by ID limit 1",
                   SqlEscape(company).GetString(), SqlEscape(code).GetString(), SqlEscape(contact).GetString());
        int contactID = 0;
        CString phone;
        {
            // The inner block ends the query's life, and with it the open read statement, before
            // the table is written.
            CppSQLite3Query q = db.ExecQuery(sql);
            if (!q.eof()) {
                contactID = q.getIntField(0, 0);
                phone = q.getStringField(1, L"");
            }
        }
        CString key = Field(f, 0);
        bool exists = false;
        // A key that matches no record is treated like no key at all: the insert below gives the
        // record a new one.
        if (!key.IsEmpty()) {
            sql.Format(L"select count(1) from T_Communicate where FileKey='%s'", SqlEscape(key).GetString());
            exists = db.ExecForScalarInt(sql) > 0;
        }
        if (exists) {
            // The company code and name are left alone, so an existing record stays with the
            // supplier it was created for.
            sql.Format(L"Update T_Communicate set ComContent='%s',ComDate='%s',ContactID=%d,ContactName='%s',"
                       L"ContactTel='%s',ComAfter='%s',Status=%d where FileKey='%s';",
                       SqlEscape(Field(f, 2)).GetString(), SqlEscape(Field(f, 3)).GetString(), contactID,
                       SqlEscape(contact).GetString(), SqlEscape(phone).GetString(), SqlEscape(Field(f, 4)).GetString(),
                       ToInt(Field(f, 5)), SqlEscape(key).GetString());
        } else {
            key = vel::cust::NewId();
            sql.Format(L"Insert into T_Communicate(FileKey,ComContent,CompanyCode,CompanyName,ContactID,ContactName,"
                       L"ContactTel,ComDate,ComAfter,Status)values('%s','%s','%s','%s',%d,'%s','%s','%s','%s',%d);",
                       SqlEscape(key).GetString(), SqlEscape(Field(f, 2)).GetString(), SqlEscape(code).GetString(),
                       SqlEscape(company).GetString(), contactID, SqlEscape(contact).GetString(),
                       SqlEscape(phone).GetString(), SqlEscape(Field(f, 3)).GetString(),
                       SqlEscape(Field(f, 4)).GetString(), ToInt(Field(f, 5)));
        }
        db.ExecDML(sql);
        // By now key is the one really stored, whether it was given or newly made, and the copy in
        // the lambda outlives this method.
        if (!vel::cust::IsClientUpdate()) AfterCommit([key] { CVelDataCommon::MakeCustCommFile(key, 1, L""); });
        return 1;
    } catch (CppSQLite3Exception& e) {
        strMsg.Format(L"保存供应商失败！错误信息%s", e.errorMessage());
    } catch (std::exception&) {
        strMsg = L"保存供应商失败!";
    }
    return 0;
}

// TRUE means a record was found and its status written, and only then is a record file requested
// after the commit. A null key is treated as empty text.
BOOL CSupplierBll::SetCommunicateStatus(int nStatus, LPCTSTR szFileKey)
{
    const CString key = szFileKey ? szFileKey : L"";
    CString sql;
    sql.Format(L"Update T_Communicate Set Status=%d where FileKey='%s'", nStatus, SqlEscape(key).GetString());
    try {
        // No row changed (the record was deleted meanwhile) is no change either.
        if (SupplierBllSupMasterDB()->ExecDML(sql) <= 0) return FALSE;
        if (!vel::cust::IsClientUpdate()) AfterCommit([key] { CVelDataCommon::MakeCustCommFile(key, 1, L""); });
        return TRUE;
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
}

CppSQLite3Query CSupplierBll::GetCommunicateList(LPCTSTR szName, BOOL bOpenOnly)
{
    return CCustomerBLL().GetCommunicateList(szName, bOpenOnly);
}

// Adds or renames a supplier category. The first element of f is the name and the last the id; an
// empty id means a new category. LevelType 2 keeps supplier categories apart from the other rows
// of T_VipLevelSet. Database errors pass to the caller.
int CSupplierBll::SaveSupplierLevel(CString& strMsg, std::vector<CString> f)
{
    if (f.empty()) return 0;
    const CString name = f.front(), id = f.back();
    const CString search = CUtil::GetFirstLetter(name);
    CDBAdapter& db = *SupplierBllSupMasterDB();
    CString sql;
    // The category's own ID is left out of the check, so it can be saved again under its present
    // name.
    sql.Format(L"select 1 from T_VipLevelSet where LevelName='%s' And ID<>%d And LevelType=2;",
               SqlEscape(name).GetString(), ToInt(id));
    if (db.ExecForScalarInt(sql) == 1) {
        strMsg.Format(L"[%s]已经存在，请重新输入", name.GetString());
        return 0;
    }
    if (id.IsEmpty())
        sql.Format(L"insert into T_VipLevelSet(LevelType,LevelName,SearchCode) values(%d,'%s','%s');", 2,
                   SqlEscape(name).GetString(), SqlEscape(search).GetString());
    else
        sql.Format(L"Update T_VipLevelSet Set LevelName='%s',SearchCode='%s' where ID=%d And LevelType=2;",
                   SqlEscape(name).GetString(), SqlEscape(search).GetString(), ToInt(id));
    db.ExecDML(sql);
    return 1;
}

int CSupplierBll::DeleteSupplierLevel(int nID)
{
    CString sql;
    // The LevelType condition keeps an id of another kind of level from being deleted. The method
    // returns 1 whether or not a row was there.
    sql.Format(L"Delete from T_VipLevelSet where ID=%d And LevelType=2;", nID);
    SupplierBllSupMasterDB()->ExecDML(sql);
    return 1;
}

Json::Value CSupplierBll::GetSupplierLevelList()
{
    try {
        return CJsonHelper::Query2JsonVal(SupplierBllSupMasterDB()->ExecQuery(L"select * from T_VipLevelSet where LevelType=2;"));
    } catch (CppSQLite3Exception&) {
        // As in the other JSON readers here, true stands for a failed query, while an empty
        // category table is no error.
        return Json::Value(true);
    }
}

CString CSupplierBll::GetDefaultSupplierLevel()
{
    try {
        // The query sets no order, so SQLite decides which category counts as the first when there
        // are several.
        return SupplierBllSupMasterDB()->ExecForScalarStr(L"select LevelName from T_VipLevelSet where LevelType=2 limit 1;");
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}
