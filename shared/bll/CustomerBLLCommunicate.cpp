// Communication records of customers: the care centre's log, the card tab's
// and the add dialog's saves and the pending/done switch. Every change is
// announced to the shop's other machines once it is committed.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SupplierBllSupCommon.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <exception>

using vel::supplier::AfterCommit;

namespace {

CDBAdapter& CommDB() { return *CDBAdapter::GetInstance(); }

CString Field(const std::vector<CString>& f, size_t i) { return i < f.size() ? f[i] : CString(); }

// The packet of the record, unless this machine is applying others' changes.
void AnnounceComm(const CString& key)
{
    if (!vel::cust::IsClientUpdate()) AfterCommit([key] { CVelDataCommon::MakeCustCommFile(key, 1, L""); });
}

// The record's writer: the operator of this machine.
struct Writer {
    int id;
    CString name;
};
Writer CurrentWriter()
{
    return {vel::cust::ToInt(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", L"0")),
            CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSER", L"")};
}

CString CustCodeOf(const CString& name)
{
    return CommDB().ScalarBound(L"select CustCode from T_Customer where CustName=? limit 1", {name});
}

// The contact of that customer and name: its row id and telephone.
void ContactOf(const CString& company, const CString& contact, int& id, CString& phone)
{
    id = 0;
    phone.Empty();
    CppSQLite3Query q = CommDB().QueryBound(
        L"select ID,ContactPhone from T_Contact where CompanyName=? And ContactName=? order by ID limit 1", {company, contact});
    if (!q.eof()) {
        id = q.getIntField(0, 0);
        phone = q.getStringField(1, L"");
    }
}

bool KeyExists(const CString& key)
{
    return !key.IsEmpty() &&
           vel::cust::ToInt(CommDB().ScalarBound(L"select ID from T_Communicate where FileKey=? limit 1", {key}, L"0")) > 0;
}

} // namespace

CppSQLite3Query CCustomerBLL::GetCommunicateByID(int nID)
{
    if (nID <= 0) return CppSQLite3Query();
    try {
        return CommDB().QueryBound(L"select * from T_Communicate where ID=? order by CompanyName,ComDate DESC,ID DESC", {nID});
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

CppSQLite3Query CCustomerBLL::GetCommunicateListFiltered(int nCustID, LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szKey,
                                                         int nStatus)
{
    try {
        const CString code = nCustID > 0 ? GetCustCodeByID(nCustID) : CString();
        CString key(szKey ? szKey : L"");
        key = CUtil::GetSafeString(key);
        const CString from(szFrom ? szFrom : L""), to(szTo ? szTo : L"");
        // Every input is bound. The customer is written only when given, so
        // that its index serves it; the dates are read from the rows ("+"):
        // a period of the log holds much of the table, which a walk reads
        // faster than look-ups through an index. An empty keyword or a status
        // below 0 switches its condition off.
        const CString like = L"%" + key + L"%";
        CString sql = L"select * from T_Communicate where 1=1";
        if (!code.IsEmpty()) sql += L" AND CompanyCode=?1";
        if (!from.IsEmpty()) sql += L" AND +ComDate>=?2";
        if (!to.IsEmpty()) sql += L" AND +ComDate<=?3||' 23:59:59'";
        sql += L" AND (?4='' OR CompanyName LIKE ?5 OR ContactName LIKE ?5 OR ContactTel LIKE ?5 OR EmployeeName LIKE ?5"
               L" OR ComContent LIKE ?5 OR ComAfter LIKE ?5 OR Status LIKE ?5)"
               L" AND (?6<0 OR Status=?6)"
               L" order by CompanyName,ComDate DESC,ID DESC";
        return CommDB().QueryBound(sql, {code, from, to, key, like, nStatus});
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

int CCustomerBLL::SaveCommunicate(CString& strMsg, std::vector<CString> f)
{
    const CString company = Field(f, 1), contact = Field(f, 6);
    try {
        const CString code = CustCodeOf(company);
        int contactID = 0;
        CString phone;
        ContactOf(company, contact, contactID, phone);
        const Writer w = CurrentWriter();
        CString key = Field(f, 0);
        const int status = vel::cust::ToInt(Field(f, 5));
        if (KeyExists(key)) {
            CommDB().ExecBound(L"Update T_Communicate set ComContent=?,CompanyCode=?,CompanyName=?,ComDate=?,ContactID=?,"
                               L"ContactName=?,ContactTel=?,ComAfter=?,Status=?,EmployeeID=?,EmployeeName=? where FileKey=?",
                               {Field(f, 2), code, company, Field(f, 3), contactID, contact, phone, Field(f, 4), status, w.id,
                                w.name, key});
        } else {
            // A key that no row has any more keeps its identity: the other
            // machines may still know the record by it.
            if (key.IsEmpty()) key = CUtil::GetMiliSecondTime();
            CommDB().ExecBound(L"Insert into T_Communicate(FileKey,ComContent,CompanyCode,CompanyName,ContactID,ContactName,"
                               L"ContactTel,ComDate,ComAfter,Status,EmployeeID,EmployeeName,CreateDate)"
                               L"values(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                               {key, Field(f, 2), code, company, contactID, contact, phone, Field(f, 3), Field(f, 4), status,
                                w.id, w.name, vel::cust::TodayText()});
        }
        AnnounceComm(key);
        return 1;
    } catch (CppSQLite3Exception& e) {
        strMsg.Format(L"保存客户失败！错误信息%s", e.errorMessage());
    } catch (std::exception&) {
        strMsg = L"保存客户失败!";
    }
    return 0;
}

int CCustomerBLL::SaveCommunicateRecord(CString& strFileKey, LPCTSTR szCustName, LPCTSTR szContact, LPCTSTR szTel,
                                        LPCTSTR szContent, LPCTSTR szDate, CString& strMsg)
{
    const CString company(szCustName ? szCustName : L""), contact(szContact ? szContact : L""),
        tel(szTel ? szTel : L""), content(szContent ? szContent : L""), date(szDate ? szDate : L"");
    try {
        const CString code = CustCodeOf(company);
        int contactID = 0;
        CString storedPhone;
        ContactOf(company, contact, contactID, storedPhone);
        const Writer w = CurrentWriter();
        if (!KeyExists(strFileKey)) strFileKey.Empty();
        if (!strFileKey.IsEmpty() && strFileKey != L"0") {
            // Status, follow-up and writer stay as they were.
            CommDB().ExecBound(L"Update T_Communicate set CompanyCode=?,CompanyName=?,ComContent=?,ComDate=?,ContactID=?,"
                               L"ContactName=?,ContactTel=? where FileKey=?",
                               {code, company, content, date, contactID, contact, tel, strFileKey});
        } else {
            strFileKey = CUtil::GetMiliSecondTime();
            CommDB().ExecBound(L"Insert into T_Communicate(FileKey,ComContent,CompanyCode,CompanyName,ContactID,ContactName,"
                               L"ContactTel,ComDate,EmployeeID,EmployeeName,CreateDate)values(?,?,?,?,?,?,?,?,?,?,?)",
                               {strFileKey, content, code, company, contactID, contact, tel, date, w.id, w.name,
                                vel::cust::TodayText()});
        }
        AnnounceComm(strFileKey);
        return strFileKey.IsEmpty() ? 0 : 1;
    } catch (CppSQLite3Exception& e) {
        strMsg.Format(L"保存客户沟通记录失败：%s", e.errorMessage());
    } catch (std::exception&) {
        strMsg = L"保存客户沟通记录失败！";
    }
    return -1;
}

BOOL CCustomerBLL::SetCommunicateStatus(int nStatus, LPCTSTR szFileKey)
{
    const CString key(szFileKey ? szFileKey : L"");
    try {
        // A record deleted meanwhile is no change, and announces none.
        if (CommDB().ExecBound(L"Update T_Communicate Set Status=? where FileKey=?", {nStatus, key}) <= 0) return FALSE;
        AnnounceComm(key);
        return TRUE;
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
}
