// Contacts of partners and their groups in the SMS phone book.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <exception>

namespace {

CDBAdapter* CustomerBLLCustContactDB() { return CDBAdapter::GetInstance(); }

CString CustomerBLLCustContactField(const CStringArray& arr, int i) { return i >= 0 && i < arr.GetSize() ? arr[i] : CString(); }

} // namespace

// The subquery yields the name only if a CustType 1 partner bears it, so a name held solely by
// another kind of partner gives no contacts. A failed query returns the JSON value true.
Json::Value CCustomerBLL::GetContactList(LPCTSTR szCustName)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_Contact WHERE CompanyName IN (SELECT CustName FROM T_Customer WHERE CustType=1 AND "
               L"CustName='%s');",
               SqlEscape(szCustName));
    try {
        return CJsonHelper::Query2JsonVal(CustomerBLLCustContactDB()->ExecQuery(sql));
    } catch (CppSQLite3Exception&) {
        return Json::Value(true);
    }
}

// Fields are, in order: contact ID, customer name, contact name, telephone, birthday, QQ and the
// SMS flag; a missing one reads as empty. The method first settles which contact is meant, then
// updates or inserts it, and last refreshes what depends on it: the birthday warning, the
// customer's contact summary and the packet for the other machines.
int CCustomerBLL::SaveContact(CString& strError, const CStringArray& f)
{
    CDBAdapter* db = CustomerBLLCustContactDB();
    CString contactID = CustomerBLLCustContactField(f, 0);
    const CString custName = CustomerBLLCustContactField(f, 1);
    const CString contactName = CustomerBLLCustContactField(f, 2);
    const CString tel = CustomerBLLCustContactField(f, 3);
    const CString birth = CustomerBLLCustContactField(f, 4);
    const CString qq = CustomerBLLCustContactField(f, 5);
    const int sendMsg = vel::cust::ToInt(CustomerBLLCustContactField(f, 6));
    const CString search = CUtil::GetFirstLetter(contactName);
    CString sql;
    try {
        // The hold lives until the try block ends. It spans the look-up, the write and
        // last_insert_rowid(), which reports the latest insert of the connection, whoever made it.
        auto hold = db->Lock();
        const CString custCode = GetCustCodeByName(custName);
        const CString eCode = SqlEscape(custCode);
        // A contact is the one its key names. Without a key, only a contact of
        // this same customer can be meant: the one with the same telephone, or
        // else the one with the same name.
        bool foundByPhone = false;
        // An ID of "0" means the same as an empty one: no key was given.
        if ((contactID.IsEmpty() || contactID == L"0") && !tel.IsEmpty()) {
            sql.Format(L"SELECT ID FROM T_Contact WHERE CompanyCode='%s' AND ContactPhone='%s' ORDER BY ID LIMIT 1;",
                       eCode, SqlEscape(tel));
            contactID = db->ExecForScalarStr(sql);
            foundByPhone = !contactID.IsEmpty();
        }
        // This is reached with an empty ID also when the telephone look-up above ran and found
        // nothing, so the name is the second choice and not an alternative to it.
        if (contactID.IsEmpty() || contactID == L"0") {
            sql.Format(L"SELECT ID FROM T_Contact WHERE ContactName='%s' AND CompanyCode='%s' ORDER BY ID LIMIT 1;",
                       SqlEscape(contactName), eCode);
            contactID = db->ExecForScalarStr(sql);
        }

        int id = 0;
        if (!contactID.IsEmpty() && contactID != L"0") {
            id = vel::cust::ToInt(contactID);
            CString phonePart;
            // A contact found by telephone already holds this number, so the column is left out.
            // One found by key or by name takes the given number, and an empty one clears what was
            // stored.
            if (!foundByPhone) phonePart.Format(L",ContactPhone='%s'", SqlEscape(tel));
            // The row is addressed by ID alone and its company columns are rewritten, so a key
            // that names another customer's contact moves that contact to this customer.
            sql.Format(L"UPDATE T_Contact SET ContactName='%s',SearchCode='%s',ContactBirth='%s',ContactQQ='%s',"
                       L"CompanyCode='%s',CompanyName='%s',IsSendMsg=%d%s WHERE ID=%d;",
                       SqlEscape(contactName), SqlEscape(search), SqlEscape(birth), SqlEscape(qq), eCode,
                       SqlEscape(custName), sendMsg, phonePart, id);
            db->ExecDML(sql);
            // The group rows and the communication records hold their own copies of the contact's
            // name, and the latter of its telephone too. They are matched by ContactID, so they
            // follow even when the name itself has changed.
            sql.Format(L"UPDATE T_ContactGroup SET ContactName='%s',SearchCode='%s' WHERE ContactID=%d;",
                       SqlEscape(contactName), SqlEscape(search), id);
            db->ExecDML(sql);
            sql.Format(L"UPDATE T_Communicate SET ContactName='%s',ContactTel='%s' WHERE ContactID=%d;",
                       SqlEscape(contactName), SqlEscape(tel), id);
            db->ExecDML(sql);
        } else {
            sql.Format(L"INSERT INTO T_Contact(ContactName,SearchCode,CompanyCode,CompanyName,ContactPhone,ContactBirth,"
                       L"ContactQQ,IsSendMsg) VALUES ('%s','%s','%s','%s','%s','%s','%s',%d);",
                       SqlEscape(contactName), SqlEscape(search), eCode, SqlEscape(custName), SqlEscape(tel),
                       SqlEscape(birth), SqlEscape(qq), sendMsg);
            if (db->ExecDML(sql) < 1) return 0;
            // Must come before the group insert below: that insert would replace the value of
            // last_insert_rowid() with the ID of the group row.
            id = db->ExecForScalarInt(L"SELECT last_insert_rowid();");
            // Joins the new contact to the customers' group. GetContactsByGroup and
            // SetGroupContactsChecked find contacts only through such rows, so without one the
            // contact would be absent from both.
            sql.Format(L"INSERT INTO T_ContactGroup(ContactID,ContactName,SearchCode,BaseTypeID,BaseTypeName) "
                       L"VALUES (%d,'%s','%s','3','客户');",
                       id, SqlEscape(contactName), SqlEscape(search));
            db->ExecDML(sql);
        }

        CString idText;
        idText.Format(L"%d", id);
        // The old warning is deleted before the new one is added under the same type 3 and contact
        // ID, so a repeated save or a changed birthday replaces the reminder instead of adding
        // another.
        db->DeleteWarning(3, idText);
        db->AddWarning(idText, idText, birth, L"客户生日，发短信问候", 3);
        // The summary is read back from T_Contact, so it has to be rebuilt after the contact's row
        // is written. The packet follows last, and is left out while this machine applies changes
        // it received.
        UpdateCustContactList(custName);
        if (!vel::cust::IsClientUpdate()) CVelDataCommon::MakeCustContactFile(custCode, contactName, 1, CString());
        return 1;
    } catch (CppSQLite3Exception& e) {
        strError.Format(L"保存客户失败！错误信息%s", e.errorMessage());
    } catch (std::exception&) {
        strError = L"保存客户失败!";
    }
    return 0;
}

// When several contacts share the customer and the name, one call removes only the one with the
// lowest ID. Finding none is no error: the summary is rebuilt and the result is still 1; 0 stands
// for a database error.
int CCustomerBLL::DeleteContact(LPCTSTR szCustName, LPCTSTR szContactName)
{
    CDBAdapter* db = CustomerBLLCustContactDB();
    CString sql;
    try {
        sql.Format(L"SELECT ID FROM T_Contact WHERE CompanyName='%s' AND ContactName='%s' ORDER BY ID LIMIT 1;",
                   SqlEscape(szCustName), SqlEscape(szContactName));
        const CString idText = db->ExecForScalarStr(sql);
        // The group rows and the warning hang on the contact's ID, so they go together with it;
        // left behind, they would point to a contact that no longer exists.
        if (!idText.IsEmpty()) {
            const int id = vel::cust::ToInt(idText);
            sql.Format(L"DELETE FROM T_Contact WHERE ID=%d;", id);
            db->ExecDML(sql);
            sql.Format(L"DELETE FROM T_ContactGroup WHERE ContactID=%d;", id);
            db->ExecDML(sql);
            db->DeleteWarning(3, idText);
        }
        UpdateCustContactList(szCustName);
    } catch (CppSQLite3Exception&) {
        return 0;
    }
    return 1;
}

// Rebuilds the text in T_Customer.ContactList, which the search of GetActiveCustomers looks
// through. Name and telephone are joined without a gap and each contact ends with a comma: Ann
// with 138 and Bob with 139 give "Ann138,Bob139,".
void CCustomerBLL::UpdateCustContactList(LPCTSTR szCustName)
{
    CDBAdapter* db = CustomerBLLCustContactDB();
    CString sql;
    try {
        sql.Format(L"SELECT ContactName,ContactPhone FROM T_Contact WHERE CompanyName='%s';", SqlEscape(szCustName));
        CppSQLite3Query q = db->ExecQuery(sql);
        CString summary;
        for (; !q.eof(); q.nextRow()) summary += q.getStringField(0) + q.getStringField(1) + L",";
        q.finalize();
        if (summary.IsEmpty()) return;
        sql.Format(L"UPDATE T_Customer SET ContactList='%s' WHERE CustName='%s';", SqlEscape(summary),
                   SqlEscape(szCustName));
        db->ExecDML(sql);
    } catch (CppSQLite3Exception&) {
    }
}

void CCustomerBLL::UpdateContactField(int nContactID, LPCTSTR szColumn, int nValue)
{
    // Only the contact's integer flags can be set this way.
    static const LPCTSTR kColumns[] = {L"IsSendMsg", L"IsChecked", L"IsDisable", L"IsDelete", L"IsSystem"};
    // A column name cannot be bound as a value and is written into the statement as text, so only
    // an exact match with the list gets through. The comparison is case-sensitive: "ischecked" is
    // dropped without a message.
    const CString column(szColumn ? szColumn : L"");
    bool known = false;
    for (LPCTSTR c : kColumns) known = known || column == c;
    if (!known) return;
    CString sql;
    sql.Format(L"update T_Contact set %s=%d where ID=%d ;", column, nValue, nContactID);
    try {
        CustomerBLLCustContactDB()->ExecDML(sql);
    } catch (CppSQLite3Exception&) {
    }
}

void CCustomerBLL::SetContactChecked(int nContactID, int nChecked) { UpdateContactField(nContactID, L"IsChecked", nChecked); }

// Ticks or clears the contacts that have a row in the named group. The tick is stored on the
// contact and not on its membership, so it shows in any other group the contact belongs to.
void CCustomerBLL::SetGroupContactsChecked(LPCTSTR szGroup, int nChecked)
{
    CString sql;
    sql.Format(L"UPDATE T_Contact SET IsChecked=%d WHERE ID IN (SELECT ContactID FROM T_ContactGroup WHERE "
               L"BaseTypeName='%s');",
               nChecked, SqlEscape(szGroup));
    try {
        CustomerBLLCustContactDB()->ExecDML(sql);
    } catch (CppSQLite3Exception&) {
    }
}

void CCustomerBLL::ClearContactChecks()
{
    try {
        CustomerBLLCustContactDB()->ExecDML(L"UPDATE T_Contact SET IsChecked=0;");
    } catch (CppSQLite3Exception&) {
    }
}

// Collects the numbers of the contacts ticked by the setters above, separated by commas. Contacts
// without a number are passed over, and a failed query gives an empty text.
CString CCustomerBLL::GetCheckedContactPhones()
{
    CString phones;
    try {
        CppSQLite3Query q =
            CustomerBLLCustContactDB()->ExecQuery(L"SELECT ContactPhone FROM T_Contact WHERE IsChecked=1 AND IFNULL(ContactPhone,'')<>'';");
        for (; !q.eof(); q.nextRow()) phones += q.getStringField(0) + L",";
        q.finalize();
    } catch (CppSQLite3Exception&) {
        return CString();
    }
    // The loop ends each number with a comma, so the last character is one and is cut off:
    // "138,139," becomes "138,139". The test for an empty text guards the index.
    if (!phones.IsEmpty() && !iswdigit(phones[phones.GetLength() - 1])) phones = phones.Left(phones.GetLength() - 1);
    return phones;
}

// The customer and supplier groups are joined to T_Customer, so their category can be shown and
// searched. Other groups get an empty VipTypeName, which keeps the columns of both results alike.
// The left join keeps contacts whose partner is gone.
CppSQLite3Query CCustomerBLL::GetContactsByGroup(LPCTSTR szGroup, LPCTSTR szSearch)
{
    const CString group(szGroup ? szGroup : L"");
    const CString eGroup = SqlEscape(group);
    const CString text = SqlEscape(szSearch ? szSearch : L"");
    CString sql;
    if (group == L"客户" || group == L"供应商") {
        // In Format, %%%s%% leaves a percent sign on either side of the text: ann becomes '%ann%'.
        // Each placeholder takes its own argument, so the text is passed six times here and five
        // times below; a new search column needs one more.
        sql.Format(L"SELECT DISTINCT a.*,IFNULL(c.VipTypeName,'') AS VipTypeName FROM T_Contact a LEFT JOIN T_Customer c "
                   L"ON c.CustCode=a.CompanyCode WHERE a.ID IN (SELECT ContactID FROM T_ContactGroup WHERE "
                   L"BaseTypeName='%s') AND (a.ContactName LIKE '%%%s%%' OR a.SearchCode LIKE '%%%s%%' OR "
                   L"a.ContactPhone LIKE '%%%s%%' OR a.CompanyCode LIKE '%%%s%%' OR a.CompanyName LIKE '%%%s%%' OR "
                   L"c.VipTypeName LIKE '%%%s%%') ORDER BY a.CompanyName,a.ContactName;",
                   eGroup, text, text, text, text, text, text);
    } else {
        sql.Format(L"SELECT DISTINCT a.*,'' AS VipTypeName FROM T_Contact a WHERE a.ID IN (SELECT ContactID FROM "
                   L"T_ContactGroup WHERE BaseTypeName='%s') AND (a.ContactName LIKE '%%%s%%' OR a.SearchCode LIKE "
                   L"'%%%s%%' OR a.ContactPhone LIKE '%%%s%%' OR a.CompanyCode LIKE '%%%s%%' OR a.CompanyName LIKE "
                   L"'%%%s%%') ORDER BY a.CompanyName,a.ContactName;",
                   eGroup, text, text, text, text, text);
    }
    try {
        return CustomerBLLCustContactDB()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}
