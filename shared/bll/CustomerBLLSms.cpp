// The SMS templates of the care centre, the five blank texts kept between
// sends, and the contact groups of the phone book. Texts from the user or
// the server reach SQL only as bound values.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "Encode.h"
#include "JsonHelper.h"
#include "Util.h"

namespace {

// Keeps the SMS templates in T_SMS_Template and five fixed texts in S_SysSetting, and reads the
// contact groups from T_BaseData. Template content lies in the table as Base64: SaveSMSTemplate
// encodes it and DecodeSMSContent turns it back, so rows from GetSMSTemplates still hold the
// encoded form. The public methods catch database exceptions themselves, so a failed read looks
// like an empty result and a failed write is not reported to the caller.
CDBAdapter* CustomerBLLSmsDB() { return CDBAdapter::GetInstance(); }

// Position i pairs with parameter i of both GetSMSBlanks and SaveSMSBlanks; reordering the keys
// would hand stored texts to the wrong field.
const wchar_t* const kSmsBlankKeys[5] = {L"SMSBlank1", L"SMSBlank2", L"SMSBlank3", L"SMSBlank4", L"SMSBlank5"};

// One S_SysSetting value: updated when its row exists, else inserted.
void StoreSmsSetting(const wchar_t* key, const CString& value)
{
    CDBAdapter* db = CustomerBLLSmsDB();
    // The count comes back as text, hence the comparison with L"0". Exceptions pass through to
    // SaveSMSBlanks, which catches them key by key.
    if (db->ScalarBound(L"select count(1) from S_SysSetting where SetType=?", {key}, L"0") != L"0")
        db->ExecBound(L"update S_SysSetting set SetVal=? where SetType=?", {value, key});
    else
        db->ExecBound(L"insert into S_SysSetting(SetType,SetVal) values(?,?)", {key, value});
}

} // namespace

Json::Value CCustomerBLL::GetSMSTemplates()
{
    try {
        Json::Value rows =
            CJsonHelper::Query2JsonVal(CustomerBLLSmsDB()->ExecQuery(L"select * from T_SMS_Template where IsAudit = 1 order by SMSID DESC;"));
        // No audited template gives a null Value rather than an empty array, the same as a
        // database error does.
        if (!rows.isArray() || rows.empty()) return Json::Value();
        return rows;
    } catch (CppSQLite3Exception&) {
        return Json::Value();
    }
}

CString CCustomerBLL::DecodeSMSContent(const CString& strStored)
{
    return strStored.IsEmpty() ? CString() : CEncode::DecodeBase64(strStored, strStored.GetLength());
}

void CCustomerBLL::DeleteSMSTemplate(LPCTSTR szTitle)
{
    CString title(szTitle ? szTitle : L"");
    // SaveSMSTemplate puts titles through the same call, so the title is compared in the form in
    // which it was stored.
    CUtil::GetSafeString(title);
    if (title.IsEmpty()) return;
    try {
        CustomerBLLSmsDB()->ExecBound(L"delete from T_SMS_Template where Title=?", {title});
    } catch (CppSQLite3Exception&) {
    }
}

// The text may be a title or an order number: Title is tried first, OrderNo only when no title
// matches. A database error counts as "not there".
bool CCustomerBLL::SMSTemplateExists(LPCTSTR szText)
{
    CString text(szText ? szText : L"");
    CUtil::GetSafeString(text);
    if (text.IsEmpty()) return false;
    try {
        CDBAdapter* db = CustomerBLLSmsDB();
        if (db->ScalarBound(L"select count(1) from T_SMS_Template where Title=?", {text}, L"0") != L"0") return true;
        return db->ScalarBound(L"select count(1) from T_SMS_Template where OrderNo=?", {text}, L"0") != L"0";
    } catch (CppSQLite3Exception&) {
        return false;
    }
}

void CCustomerBLL::SaveSMSTemplate(int nAudit, LPCTSTR szTitle, LPCTSTR szContent, LPCTSTR szOrderNo)
{
    CString title(szTitle ? szTitle : L""), orderNo(szOrderNo ? szOrderNo : L"");
    CUtil::GetSafeString(title);
    CUtil::GetSafeString(orderNo);
    // The content is bound and stored encoded: only trimmed, so that commas,
    // quotes and the like come back as they were written.
    CString content(szContent ? szContent : L"");
    content.Trim();
    // Content that is blank after trimming saves nothing and leaves a stored template as it was.
    if (content.IsEmpty()) return;
    const CString encoded = CEncode::EncodeBase64(content, 0);
    try {
        // A blank order number makes SMSTemplateExists return false, so such a template is
        // inserted as a new row at each save.
        if (SMSTemplateExists(orderNo))
            CustomerBLLSmsDB()->ExecBound(L"update T_SMS_Template set Content=?, Title=?, IsAudit=? where OrderNo=?",
                               {encoded, title, nAudit, orderNo});
        else
            CustomerBLLSmsDB()->ExecBound(L"insert into T_SMS_Template(Title, Content, OrderNo, IsAudit) values(?, ?, ?, ?)",
                               {title, encoded, orderNo, nAudit});
    } catch (CppSQLite3Exception&) {
    }
}

CString CCustomerBLL::GetPendingTemplateOrderNos()
{
    CString numbers;
    try {
        CppSQLite3Query q =
            CustomerBLLSmsDB()->ExecQuery(L"select OrderNo from T_SMS_Template where IsAudit=0 and IFNULL(OrderNo,'')<>'' order by SMSID;");
        // Each number is followed by a comma, the last one too: 12 and 15 give "12,15,".
        for (; !q.eof(); q.nextRow()) numbers += q.getStringField(0) + CString(L",");
    } catch (CppSQLite3Exception&) {
        // The numbers gathered before the error are dropped, so the caller gets the full list or
        // an empty one.
        return CString();
    }
    return numbers;
}

void CCustomerBLL::GetSMSBlanks(CString& strBlank1, CString& strBlank2, CString& strBlank3, CString& strBlank4,
                                CString& strBlank5)
{
    CString* out[5] = {&strBlank1, &strBlank2, &strBlank3, &strBlank4, &strBlank5};
    try {
        for (int i = 0; i < 5; ++i) {
            CppSQLite3Query q = CustomerBLLSmsDB()->QueryBound(L"select SetVal from S_SysSetting where SetType=?", {kSmsBlankKeys[i]});
            // A key without a row leaves the caller's string untouched, so defaults set before the
            // call survive.
            if (!q.eof()) *out[i] = q.getStringField(0);
        }
    } catch (CppSQLite3Exception&) {
    }
}

void CCustomerBLL::SaveSMSBlanks(LPCTSTR szBlank1, LPCTSTR szBlank2, LPCTSTR szBlank3, LPCTSTR szBlank4, LPCTSTR szBlank5)
{
    const LPCTSTR in[5] = {szBlank1, szBlank2, szBlank3, szBlank4, szBlank5};
    for (int i = 0; i < 5; ++i) {
        // Caught inside the loop, so that one text that fails to save does not keep the later ones
        // from being stored.
        try {
            StoreSmsSetting(kSmsBlankKeys[i], CString(in[i] ? in[i] : L""));
        } catch (CppSQLite3Exception&) {
        }
    }
}

Json::Value CCustomerBLL::GetContactGroups()
{
    try {
        return CJsonHelper::Query2JsonVal(CustomerBLLSmsDB()->ExecQuery(L"select * from T_BaseData where BaseType=2 order by ID;"));
    } catch (CppSQLite3Exception&) {
        return Json::Value();
    }
}
