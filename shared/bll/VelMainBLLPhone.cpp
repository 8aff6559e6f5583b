// CVelMainBLL: call records, contacts, the GSM outbox and text-message data.
#include "VelMainBLL.h"

#include "JsonHelper.h"
#include "MainBLLSupport.h"
#include "Util.h"

#include <ctime>

using namespace vel::mainbll;

namespace {

// Keeps the phone side of the database: the call log, contacts and their groups, notes on calls, a
// queue of outgoing text messages and the data such messages need. Each method builds its SQL as
// text, passing the caller's strings through Q() into quoted literals. Callers learn of a database
// failure only through a fallback result such as -1, 0 or an empty string, or not at all, except
// in GetCallList, which lets the exception through. Numbers are matched in two ways:
// FindContactByPhone wants the whole number, while GetContactByPhone, GetContactCustType and
// SaveCallNote accept one that contains the given digits.
const wchar_t kUnknownContact[] = L"未知联系人";

Json::Value JsonStr(const CString& s) { return Json::Value(CJsonHelper::CString2stdString(s)); }

} // namespace

// An empty number is not recorded. A failed insert is only logged, so the caller cannot tell it
// from success.
void CVelMainBLL::AddCallRecord(CString strTel, CString strCallType)
{
    if (strTel.IsEmpty()) return;
    CString sql;
    sql.Format(L"Insert into T_CallList(Tel,CallType,CallTime)  values('%s','%s','%s');", Q(strTel), Q(strCallType),
               CUtil::GetCurDateTimeString(1));
    try {
        Db().ExecDML(sql);
    } catch (CppSQLite3Exception&) {
        Log(L"保存通话记录失败!");
    }
}

void CVelMainBLL::DeleteCallRecord()
{
    try {
        Db().ExecDML(L"delete from T_CallList; ");
    } catch (CppSQLite3Exception&) {
        Log(L"删除通话记录失败!");
    }
}

// Replaces the content of arrLines with one text line per call, highest CallID first. The filter
// matches anywhere in CallType.
void CVelMainBLL::GetCallList(CString strFilter, CStringArray& arrLines)
{
    // The entry for "all" becomes an empty filter, which turns the pattern into '%%' and so
    // matches every call type that is not NULL.
    if (strFilter == L"全部") strFilter.Empty();
    arrLines.RemoveAll();
    CString sql;
    // Format turns '%%%s%%' into the filter between two percent signs: "in" becomes '%in%'.
    sql.Format(L"Select * from T_CallList \t\t\t\t\t where CallType like '%%%s%%' order by CallID DESC; ", Q(strFilter));
    CppSQLite3Query q = Db().ExecQuery(sql);
    for (; !q.eof(); q.nextRow()) {
        CString line;
        // Four fields joined by "~", as in "7~123~in~time". GetCallListJson splits at the same
        // sign and reads the fields by position, so both have to change together.
        line.Format(L"%d~%s~%s~%s", q.getIntField(L"CallID", 0), q.getStringField(L"Tel", L""),
                    q.getStringField(L"CallType", L""), q.getStringField(L"CallTime", L""));
        arrLines.Add(line);
    }
}

// Adds the matching contact's details to each call from GetCallList, at the cost of one contact
// query per line. The result is an object with the calls under "FData", or the plain number 0 if
// anything throws.
Json::Value CVelMainBLL::GetCallListJson(CString strFilter)
{
    try {
        if (strFilter == L"全部") strFilter.Empty();
        CStringArray lines;
        GetCallList(strFilter, lines);
        // The first append turns the null value into an array. With no calls, "FData" therefore
        // stays null and is not an empty array.
        Json::Value items(Json::nullValue);
        for (int i = 0; i < lines.GetSize(); ++i) {
            CStringArray f;
            if (CUtil::splitString(lines[i], '~', f) < 4) continue;
            // Declared inside the loop so that each call starts with empty texts.
            // GetContactByPhone leaves them untouched for an empty number, and a previous caller's
            // details would otherwise carry over.
            CString strArea, strCode, strCompany, strGroup, strContact, strPic;
            GetContactByPhone(f[1], strArea, strCode, strCompany, strGroup, strContact, strPic);
            // Forward slashes need no escaping in JSON and also work in a URL.
            strPic.Replace(L"\\", L"/");
            Json::Value item(Json::objectValue);
            // The values are passed on as text, the numeric CallID included.
            item["CallID"] = JsonStr(f[0]);
            item["Tel"] = JsonStr(f[1]);
            item["CallType"] = JsonStr(f[2]);
            item["CallTime"] = JsonStr(f[3]);
            item["Area"] = JsonStr(L"");
            item["CompanyCode"] = JsonStr(strCode);
            item["CompanyName"] = JsonStr(strCompany);
            item["PicName"] = JsonStr(strPic);
            item["GroupName"] = JsonStr(strGroup);
            item["ContactName"] = JsonStr(strContact);
            items.append(item);
        }
        Json::Value root(Json::objectValue);
        root["FData"] = items;
        return root;
    } catch (...) {
        return Json::Value(0);
    }
}

// Looks up the first contact whose number contains the given one and fills the outputs from it. If
// none is found, the texts are cleared and the name becomes the "unknown contact" text. An empty
// number or a failed query leaves the outputs as the caller passed them, so they should be set
// beforehand.
void CVelMainBLL::GetContactByPhone(CString strTel, CString& strArea, CString& strCompanyCode,
                                    CString& strCompanyName, CString& strGroupName, CString& strContactName,
                                    CString& strPicPath)
{
    if (strTel.IsEmpty()) return;
    // The prefixes are tried once each, in this order: "0123", "86123", "+86123" and "086123" all
    // end as "123". Contacts stored with or without a prefix then match the same remainder.
    if (strTel.Left(1) == L"0") strTel = strTel.Mid(1);
    if (strTel.Left(2) == L"86") strTel = strTel.Mid(2);
    if (strTel.Left(3) == L"+86") strTel = strTel.Mid(3);
    try {
        CString sql;
        // The left joins keep a contact that has no customer or no group. A contact in several
        // groups gives several rows, of which only the first by GroupID is read.
        sql.Format(L"select c.ContactPhone as tel, '' as Area, k.CustCode as CompanyCode, k.CustName as CompanyName, "
                   L"k.CustPhotoName as PicID, g.BaseTypeID as GroupID, g.BaseTypeName as GroupName, c.ContactName as "
                   L"ContactName,c.ID as ContactID from T_Contact c left join T_Customer k on c.CompanyCode = "
                   L"k.CustCode left join T_ContactGroup g on c.ID = g.ContactID where c.ContactPhone like '%%%s%%' "
                   L"order by GroupID ",
                   Q(strTel));
        CppSQLite3Query q = Db().ExecQuery(sql);
        if (q.eof()) {
            strArea.Empty();
            strCompanyCode.Empty();
            strCompanyName.Empty();
            strGroupName.Empty();
            strPicPath.Empty();
            strContactName = kUnknownContact;
            return;
        }
        strArea = q.getStringField(L"Area", L"");
        strCompanyCode = q.getStringField(L"CompanyCode", L"");
        strCompanyName = q.getStringField(L"CompanyName", L"");
        strGroupName = q.getStringField(L"GroupName", L"");
        strContactName = q.getStringField(L"ContactName", L"");
        // The customer table holds only a picture name; the path is derived from it here.
        strPicPath = CUtil::GetPicturePathByCode(q.getStringField(L"PicID", L""));
    } catch (CppSQLite3Exception&) {
    }
}

// Returns the ID of the contact with exactly this number, the lowest one if several share it, or
// -1 for an empty number, no match or a failed query.
int CVelMainBLL::FindContactByPhone(CString strTel)
{
    CUtil::GetSafeString(strTel);
    if (strTel.IsEmpty()) return -1;
    try {
        CString sql;
        // The whole number: a part of it would hand the caller another
        // contact, whose name and company would then be overwritten.
        sql.Format(L"Select ID as ContactID, ContactName from T_Contact where ContactPhone='%s' order by ID; ", Q(strTel));
        CppSQLite3Query q = Db().ExecQuery(sql);
        return q.eof() ? -1 : q.getIntField(L"ContactID", -1);
    } catch (CppSQLite3Exception&) {
        return -1;
    }
}

// Turns a customer name into its code by exact match. It catches nothing itself: AddContact and
// UpdateContact call it inside their try blocks.
static CString CompanyCodeByName(const CString& strCompany)
{
    if (strCompany.IsEmpty()) return CString();
    CString sql;
    sql.Format(L"select CustCode from T_Customer where CustName='%s' ;", Q(strCompany));
    return Scalar(sql);
}

// Inserts a contact and returns its ID, or -1 when the name or number is empty or the database
// fails. It does not look for an existing contact; FindContactByPhone does that.
int CVelMainBLL::AddContact(CString strName, CString strTel, CString strCompany)
{
    CUtil::GetSafeString(strName);
    CUtil::GetSafeString(strTel);
    CUtil::GetSafeString(strCompany);
    if (strName.IsEmpty() || strTel.IsEmpty()) return -1;
    try {
        // The code is stored next to the company name because the lookups join T_Customer on it,
        // while the name is kept as entered even when no customer has it.
        const CString strCode = CompanyCodeByName(strCompany);
        CString sql;
        sql.Format(L"insert into T_Contact(ContactName,SearchCode,ContactPhone,CompanyCode,CompanyName) "
                   L"values('%s','%s','%s','%s','%s');",
                   Q(strName), Q(CUtil::GetFirstLetter(strName)), Q(strTel), Q(strCode), Q(strCompany));
        Db().ExecDML(sql);
        // The ID is read back by name and number. If several contacts share both, the lowest ID is
        // returned.
        sql.Format(L"select ID from T_Contact where ContactName='%s' and ContactPhone= '%s' order by ID;", Q(strName),
                   Q(strTel));
        CppSQLite3Query q = Db().ExecQuery(sql);
        return q.eof() ? -1 : q.getIntField(0, -1);
    } catch (CppSQLite3Exception&) {
        return -1;
    }
}

// Rewrites all five fields of the contact, so an empty strCompany clears its company as well.
void CVelMainBLL::UpdateContact(int nContactID, CString strName, CString strTel, CString strCompany)
{
    CUtil::GetSafeString(strName);
    CUtil::GetSafeString(strTel);
    CUtil::GetSafeString(strCompany);
    // An ID of 0 or below is ignored, which covers the -1 that FindContactByPhone and AddContact
    // return on failure.
    if (nContactID <= 0 || strName.IsEmpty() || strTel.IsEmpty()) return;
    try {
        const CString strCode = CompanyCodeByName(strCompany);
        CString sql;
        // SearchCode is derived from the name, so it has to be written again whenever the name is.
        sql.Format(L"update T_Contact set ContactName='%s', SearchCode='%s', ContactPhone='%s', CompanyCode='%s', "
                   L"CompanyName='%s' where ID=%d;",
                   Q(strName), Q(CUtil::GetFirstLetter(strName)), Q(strTel), Q(strCode), Q(strCompany), nContactID);
        Db().ExecDML(sql);
    } catch (CppSQLite3Exception&) {
    }
}

// Returns the CustType of the customer linked to the contact. The answer is 1 for empty arguments,
// no matching contact or a failed query.
int CVelMainBLL::GetContactCustType(CString strCompany, CString strTel)
{
    CUtil::GetSafeString(strCompany);
    CUtil::GetSafeString(strTel);
    if (strCompany.IsEmpty() || strTel.IsEmpty()) return 1;
    try {
        CString sql;
        sql.Format(L"select CustType from T_Contact t left join T_Customer c on t.CompanyCode = c.CustCode "
                   L"where t.CompanyName = '%s' AND t.ContactPhone like '%%%s%%' ;",
                   Q(strCompany), Q(strTel));
        CppSQLite3Query q = Db().ExecQuery(sql);
        // Column 0 is CustType. It is NULL when the contact matches but its company code has no
        // customer, and the result is then 0, not 1.
        return q.eof() ? 1 : q.getIntField(0, 0);
    } catch (CppSQLite3Exception&) {
        return 1;
    }
}

// Stores a note under the contact that has this number and returns that contact's ID, or 0 if an
// argument is empty or no contact is found. The ID comes from the lookup, so it does not confirm
// that the note was inserted.
int CVelMainBLL::SaveCallNote(CString strTel, CString strNote)
{
    CUtil::GetSafeString(strTel);
    CUtil::GetSafeString(strNote);
    if (strTel.IsEmpty() || strNote.IsEmpty()) return 0;
    int nID = 0;
    try {
        CString sql;
        // Descending order puts contacts with a company name before those with an empty one, so
        // the note goes to the former when both have the number.
        sql.Format(L"select * from T_Contact where ContactPhone like '%%%s%%' order by CompanyName desc;", Q(strTel));
        CString strCode, strCompany, strContact;
        {
            // Only the first row is used, and the block closes the query before the insert below.
            CppSQLite3Query q = Db().ExecQuery(sql);
            if (!q.eof()) {
                strCode = q.getStringField(L"CompanyCode", L"");
                strCompany = q.getStringField(L"CompanyName", L"");
                nID = q.getIntField(L"ID", 0);
                strContact = q.getStringField(L"ContactName", L"");
            }
        }
        // Without a contact there is nothing to attach the note to, so none is written.
        if (nID <= 0) return 0;
        const CString strEmp = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSER", L"");
        // wcstol yields 0 for text that does not start with a number, so an unreadable user number
        // is stored as 0.
        const int nEmp = static_cast<int>(
            std::wcstol(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", L"0").GetString(), nullptr, 10));
        // Taken once, so that ComDate and CreateDate of the note are identical.
        const CString strNow = CUtil::GetCurDateTimeString(1);
        sql.Format(L"insert into T_Communicate(CompanyCode,CompanyName,ContactID,ContactName,ContactTel,ComContent,"
                   L"ComDate,EmployeeID,EmployeeName,CreateDate) values('%s','%s',%d,'%s','%s','%s','%s',%d,'%s','%s');",
                   Q(strCode), Q(strCompany), nID, Q(strContact), Q(strTel), Q(strNote), strNow, nEmp, Q(strEmp),
                   strNow);
        Db().ExecDML(sql);
    } catch (CppSQLite3Exception&) {
    }
    return nID;
}

Json::Value CVelMainBLL::GetCustNameList(int nCustType)
{
    // Out-of-range types are moved to the nearest of the two accepted values: 0 becomes 1 and 5
    // becomes 2.
    if (nCustType < 1) nCustType = 1;
    if (nCustType > 2) nCustType = 2;
    try {
        CString sql;
        // Disabled and deleted customers are left out.
        sql.Format(L"Select CustName from T_Customer where CustType=%d AND IsDisable=0 and IsDelete=0 order by SearchCode; ",
                   nCustType);
        return CJsonHelper::Query2JsonVal(Db().ExecQuery(sql));
    } catch (CppSQLite3Exception&) {
        return Json::Value(0);
    }
}

// Adds a contact group to the shared T_BaseData table. BaseType 2 sets groups apart from other
// entries there, and GetContactGroupByName filters on the same number.
void CVelMainBLL::AddContactGroupType(CString strGroupName)
{
    CUtil::GetSafeString(strGroupName);
    if (strGroupName.IsEmpty()) return;
    CString sql;
    sql.Format(L"insert into T_BaseData(BaseName,SearchCode,BaseType,BaseTypeName) values('%s','%s',2,'往来类别');",
               Q(strGroupName), Q(CUtil::GetFirstLetter(strGroupName)));
    try {
        Db().ExecDML(sql);
    } catch (CppSQLite3Exception&) {
    }
}

// Returns the lowest ID among the usable groups of exactly this name, or -1 if there is none, the
// name is empty or the query fails.
int CVelMainBLL::GetContactGroupByName(CString strGroupName)
{
    CUtil::GetSafeString(strGroupName);
    if (strGroupName.IsEmpty()) return -1;
    try {
        CString sql;
        // GroupName in the condition is the alias of BaseName; SQLite accepts a column alias in
        // WHERE.
        sql.Format(L"Select ID as GroupID, BaseName as GroupName from T_BaseData where BaseType = 2 and IsDisable=0 "
                   L"and IsDelete=0 and GroupName='%s' order by GroupID; ",
                   Q(strGroupName));
        CppSQLite3Query q = Db().ExecQuery(sql);
        return q.eof() ? -1 : q.getIntField(L"GroupID", -1);
    } catch (CppSQLite3Exception&) {
        return -1;
    }
}

// Links a contact to a group, storing both names beside the IDs. GetContactByPhone takes the group
// name from this table, not from T_BaseData. The IDs must be positive, so a -1 from a failed
// lookup creates no link.
void CVelMainBLL::AddContactToGroup(int nGroupID, int nContactID, CString strContactName, CString strGroupName)
{
    CUtil::GetSafeString(strContactName);
    CUtil::GetSafeString(strGroupName);
    if (nContactID <= 0 || nGroupID <= 0 || strContactName.IsEmpty() || strGroupName.IsEmpty()) return;
    CString sql;
    sql.Format(L"insert into T_ContactGroup(ContactID,ContactName,SearchCode,BaseTypeID,BaseTypeName) "
               L"values(%d,'%s','%s',%d,'%s');",
               nContactID, Q(strContactName), Q(CUtil::GetFirstLetter(strContactName)), nGroupID, Q(strGroupName));
    try {
        Db().ExecDML(sql);
    } catch (CppSQLite3Exception&) {
    }
}

// ---- GSM outbox ----

void CVelMainBLL::AddGsmMessage(CString strUserName, CString strTel, CString strText)
{
    if (strTel.IsEmpty() || strText.IsEmpty()) return;
    CString sql;
    // The entry stays queued until DeleteGsmMessage removes it, and its SendTime fixes its place
    // in the queue.
    sql.Format(L"Insert into T_GsmMessage(UserName,TPA,SMS,SendTime)  values('%s','%s','%s','%s');", Q(strUserName),
               Q(strTel), Q(strText), CUtil::GetCurDateTimeString(1));
    try {
        Db().ExecDML(sql);
    } catch (CppSQLite3Exception&) {
        Log(L"添加GSM短信待发记录失败!");
    }
}

Json::Value CVelMainBLL::GetGsmMessages()
{
    try {
        // SendTime can be equal for several entries, and rowid then decides. DeleteGsmMessage uses
        // the same order, so the entry it removes is the first of its kind in this list; change
        // both together.
        return CJsonHelper::Query2JsonVal(Db().ExecQuery(L"Select * from T_GsmMessage order by SendTime, rowid; "));
    } catch (CppSQLite3Exception&) {
        return Json::Value(0);
    }
}

void CVelMainBLL::DeleteGsmMessage(CString strTel, CString strText)
{
    if (strTel.IsEmpty() || strText.IsEmpty()) return;
    // The worker removes the entry it has just sent: the oldest of that
    // recipient and text. A duplicate queued later still waits its turn.
    CString sql;
    // The inner query picks at most one row. If nothing matches it yields NULL, the comparison is
    // never true and nothing is deleted.
    sql.Format(L"delete from T_GsmMessage where rowid = (select rowid from T_GsmMessage where TPA='%s' and SMS='%s' "
               L"order by SendTime, rowid limit 1); ",
               Q(strTel), Q(strText));
    try {
        Db().ExecDML(sql);
    } catch (CppSQLite3Exception&) {
        Log(L"删除GSM短信待发记录失败!");
    }
}

// Takes the first text that is not empty: the SMSSign setting, then the company name of the
// current cloud user, then that user's name. With none of them, or on a database error, the result
// is empty.
CString CVelMainBLL::GetSMSSign()
{
    try {
        CString strSign = Scalar(L"select SetVal from S_SysSetting where SetType='SMSSign';");
        if (!strSign.IsEmpty()) return strSign;
        CppSQLite3Query q = Db().ExecQuery(L"select * from T_CloudUser where IsCurrent=1;");
        if (q.eof()) return CString();
        strSign = q.getStringField(L"CompanyName", L"");
        if (strSign.IsEmpty()) strSign = q.getStringField(L"UserName", L"");
        return strSign;
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

// Uses the machine's local date, so the list changes at local midnight. The query is kept apart in
// GetBirthdayContactsOn, which takes any date.
Json::Value CVelMainBLL::GetBirthdayContacts()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    // Fills the caller's own struct, where localtime would use a buffer shared by the whole
    // process.
    localtime_r(&now, &tm);
    // tm_mon counts from 0, so January needs the added 1; tm_mday already starts at 1.
    return GetBirthdayContactsOn(tm.tm_mon + 1, tm.tm_mday);
}

Json::Value CVelMainBLL::GetBirthdayContactsOn(int nMonth, int nDay)
{
    // Month and day of the birth date (characters 6 to 10 of year-month-day,
    // or the whole text when it holds no year), never the year's digits.
    CString strMD;
    // The comparison is between texts, so both parts need two digits: month 3 and day 7 give
    // "03-07", which equals characters 6 to 10 of "1990-03-07".
    strMD.Format(L"%02d-%02d", nMonth, nDay);
    CString sql;
    // Besides being neither disabled nor deleted, a contact must have IsSendMsg set to 1 to be
    // listed.
    sql.Format(L"Select * from T_Contact where IsDisable=0 and IsDelete=0 and IsSendMsg=1 and "
               L"(substr(trim(ContactBirth),6,5)='%s' or trim(ContactBirth)='%s'); ",
               strMD, strMD);
    try {
        return CJsonHelper::Query2JsonVal(Db().ExecQuery(sql));
    } catch (CppSQLite3Exception&) {
        return Json::Value(0);
    }
}
