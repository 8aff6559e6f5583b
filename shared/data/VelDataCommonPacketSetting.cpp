// Packets of settings, month-balance marks, fund accounts, income and
// expense items and the bill extension field set-up; applying received
// settings and month-balance marks.
#include "VelDataCommonPacket.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommon.h"

using namespace vel::packet;

namespace {

// The one failure text that MakeSysSetFile, MakeAccountFile and MakeProjectFile hand to the log or
// to WriteRowPacket.
const LPCTSTR kVelDataCommonPacketSettingWriteError = L"WRITE DATA ERROE";

// Gives a member as text whatever its JSON type. A missing or null member, or data that is no
// object, gives an empty string. A number goes through toStyledString, which ends its text with a
// line break, so 3 becomes "3\n" and Trim makes it "3"; untrimmed it could not serve as a key or
// go into SQL.
CString VelDataCommonPacketSettingMember(const Json::Value& data, const char* name)
{
    // The isObject test has to come first, because isMember on an array or a string fails an
    // assertion in jsoncpp.
    if (!data.isObject() || !data.isMember(name)) return CString();
    const Json::Value& v = data[name];
    return v.isString() ? CString(v.asString()) : (v.isNull() ? CString() : CString(v.toStyledString()).Trim());
}

} // namespace

// A setting is sent from the arguments alone, with no table read. An empty result from WritePacket
// is the sign of failure and gives 0.
int CVelDataCommon::MakeSysSetFile(CString strSetRoot, CString strSetType, CString strSetVal, int iNotify,
                                   CString strDataKey)
{
    Json::Value data(Json::objectValue);
    data["SetRoot"] = U8(strSetRoot);
    data["SetType"] = U8(strSetType);
    data["SetVal"] = U8(strSetVal);
    if (WritePacket(L"SYSSET", L"U", L"SYSSET", NewKey(), data, strDataKey, iNotify != 0).IsEmpty()) {
        Log(kVelDataCommonPacketSettingWriteError);
        return 0;
    }
    return 1;
}

// An update sends the whole stored row, a removal only the three fields built here. Both use the
// same key part, so the two kinds of packet for one mark can be matched.
int CVelDataCommon::MakeMonthBal(int iBillType, CString strBalDate, int iRemove, CString strDataKey)
{
    CString billType;
    billType.Format(L"%d", iBillType);
    Json::Value data;
    if (iRemove) {
        // Built from the arguments and not from the table, so a removal can be sent when the row
        // is already gone.
        data = Json::Value(Json::objectValue);
        data["OperateType"] = "D";
        data["BalDate"] = U8(strBalDate);
        data["BillType"] = U8(billType);
    } else {
        CString sql;
        sql.Format(L"Select * from T_MonthBalance where BalDate='%s' And BillType=%d", SqlEscape(strBalDate).GetString(),
                   iBillType);
        data = FirstRow(sql);
        // With no row there is nothing to send: the query is logged and 0 returned before a packet
        // is written.
        if (data.isNull()) {
            Log(sql + L"找不到数据！");
            return 0;
        }
    }
    CString date = strBalDate;
    // Type 2 and 2024-01-31 give the key part 220240131.
    date.Remove(L'-');
    const CString keyPart = billType + date;
    if (WritePacket(L"MONTHBAL", iRemove ? L"D" : L"U", L"MONTHBAL", keyPart, data, strDataKey, true).IsEmpty()) {
        Log(L"MakeMonthBal ERROR  " + keyPart);
        return 0;
    }
    return 1;
}

int CVelDataCommon::MakeAccountFile(CString strAccID, CString strDataKey)
{
    // The id stands unquoted in the SELECT below, so it has to pass as an integer first.
    if (strAccID.IsEmpty() || !AcceptIntegerKey(L"MakeAccountFile", strAccID)) return 0;
    CString sql;
    sql.Format(L"SELECT * FROM T_Account WHERE AccID=%s ", strAccID.GetString());
    return WriteRowPacket(sql, L"找不到账户！", L"ACCOUNT", L"ACCOUNT", strAccID, true, strDataKey, kVelDataCommonPacketSettingWriteError);
}

int CVelDataCommon::MakeProjectFile(CString strID, int iNotify, CString strDataKey)
{
    if (strID.IsEmpty() || !AcceptIntegerKey(L"MakeProjectFile", strID)) return 0;
    CString sql;
    sql.Format(L"SELECT * FROM T_Project WHERE ID=%s ", strID.GetString());
    return WriteRowPacket(sql, L"", L"PROJECT", L"APROJECT", strID, iNotify != 0, strDataKey, kVelDataCommonPacketSettingWriteError);
}

// Here the id is quoted and escaped text, so it needs no integer check, unlike the account and
// project ids.
int CVelDataCommon::MakeBillExtendSetFile(CString strExtendID, int iNotify, CString strDataKey)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_BillExtendSet WHERE ExtendID='%s'", SqlEscape(strExtendID).GetString());
    return WriteRowPacket(sql, L"找不到数据！", L"BILLEXTEND", L"BILLEXTEND", strExtendID, iNotify != 0, strDataKey,
                          L"WRITE C DATA ERROE");
}

// An empty root leads to the database and SYSCONFIG to the ini value; another root, an empty type
// or a name from the list below gives 0 and stores nothing.
int CVelDataCommon::ApplySysSet(CString strSetRoot, CString strSetType, CString strSetVal)
{
    if (strSetType.IsEmpty()) return 0;
    // A peer's setting goes to the database or the shared section only, and
    // never over the machine's own state, keys or start-up statements.
    if (!strSetRoot.IsEmpty() && strSetRoot.CompareNoCase(L"SYSCONFIG") != 0) return 0;
    for (LPCTSTR own : {L"VELRUNSET", L"_RECALSTOCK_", L"JSONVER", L"CLTJSONVER", L"CLTDBVER", L"ParamKey", L"ParamIV",
                        L"MOBDATASHOPNAME", L"MOBDATASHOPNAME2"})
        if (strSetType.CompareNoCase(own) == 0) return 0;
    if (!strSetRoot.IsEmpty())
        CUtil::SetVelClientINIVal(strSetRoot, strSetType, strSetVal);
    else
        CDBAdapter::GetInstance()->SaveSysSetting(strSetType, strSetVal);
    return 1;
}

// Returns 1 also when there is nothing to do: a date or type is missing, or the mark is already
// here. 0 means a refused bill type or a failed statement.
int CVelDataCommon::ApplyMonthBalance(int iRemove, CString /*strDataKey*/, const Json::Value& data)
{
    const CString balDate = VelDataCommonPacketSettingMember(data, "BalDate");
    const CString billType = VelDataCommonPacketSettingMember(data, "BillType");
    const CString remark = VelDataCommonPacketSettingMember(data, "Remark");
    if (balDate.IsEmpty() || billType.IsEmpty()) return 1;
    // The bill type came from another machine and goes in without quotes.
    if (!AcceptIntegerKey(L"ApplyMonthBalance", billType)) return 0;
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    if (iRemove) {
        // Removing a mark also removes the later ones of the same type: 2024-01-31 takes
        // 2024-02-29 with it. The comparison relies on dates written year first.
        sql.Format(L"Delete from T_MonthBalance where BalDate>='%s' AND BillType=%s;", SqlEscape(balDate).GetString(),
                   billType.GetString());
    } else {
        sql.Format(L"Select count(1) from T_MonthBalance where BalDate='%s' And BillType=%s",
                   SqlEscape(balDate).GetString(), billType.GetString());
        // A packet received twice must not add a second row for the same date and type.
        if (db->ExecForScalarInt(sql) > 0) return 1;
        // The user name and creation time are this machine's, not the sender's, and the user id is
        // stored as 0.
        sql.Format(L"Insert Into T_MonthBalance(BillType,BalDate,Remark,UserID,UserName,CreateDate)"
                   L"values(%s,'%s','%s',%d,'%s','%s');",
                   billType.GetString(), SqlEscape(balDate).GetString(), SqlEscape(remark).GetString(), 0,
                   SqlEscape(CUtil::GetMemoryValue(L"_CURUSERNAME")).GetString(),
                   CUtil::GetCurDateTimeString().GetString());
    }
    return db->ExecDML(sql) <= -1 ? 0 : 1;
}
