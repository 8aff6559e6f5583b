// Data-change packets: envelope, file names and counters, and the frame every
// writer goes through.
#include "VelDataCommonPacket.h"

#include "DBAdapter.h"
#include "FileSystem.h"
#include "Guid.h"
#include "JsonHelper.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "WinUser.h"

#include <cwchar>
#include <memory>
#include <cwctype>

namespace vel::packet {

std::string U8(const CString& text) { return CJsonHelper::CString2stdString(text); }

CString NewKey() { return vel::NewGuidString(false, false); }

void Log(const CString& text) { CSuperLog::WriteLog(text, CSuperLog::enLogInfoNormal, true); }

Json::Value RowObject(CppSQLite3Query& q)
{
    Json::Value row(Json::objectValue);
    for (int i = 0; i < q.numFields(); ++i) row[U8(q.fieldName(i))] = U8(q.getStringField(i, L""));
    return row;
}

Json::Value FirstRow(const CString& sql)
{
    CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
    Json::Value row;
    if (!q.eof()) row = RowObject(q);
    q.finalize();
    return row;
}

Json::Value MergedRows(const CString& sql)
{
    CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
    Json::Value merged;
    for (; !q.eof(); q.nextRow()) {
        Json::Value row = RowObject(q);
        if (merged.isNull()) merged = Json::Value(Json::objectValue);
        for (const std::string& name : row.getMemberNames()) merged[name] = row[name];
    }
    q.finalize();
    return merged;
}

Json::Value RowArray(const CString& sql)
{
    CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
    Json::Value rows;
    for (; !q.eof(); q.nextRow()) rows.append(RowObject(q));
    q.finalize();
    return rows;
}

CString Column(CppSQLite3Query& q, LPCTSTR name)
{
    for (int i = 0; i < q.numFields(); ++i)
        if (q.fieldName(i).CompareNoCase(name) == 0) return q.getStringField(i, L"");
    return CString();
}

CString SafeFileKey(CString key)
{
    for (int i = 0; i < key.GetLength(); ++i)
        if (key[i] < 0x20 || std::wcschr(L"\\/:*?\"<>|", key[i]) != nullptr) key.SetAt(i, L'_');
    return key;
}

bool IsIntegerKey(const CString& key)
{
    CString k = key;
    k.Trim();
    int start = (k.GetLength() > 1 && k[0] == L'-') ? 1 : 0;
    if (k.GetLength() == start || k.GetLength() > 18) return false;
    for (int i = start; i < k.GetLength(); ++i)
        if (!std::iswdigit(k[i])) return false;
    return true;
}

int WriteRowPacket(const CString& sql, LPCTSTR notFound, LPCTSTR dataType, LPCTSTR label, const CString& keyPart,
                   bool notify, const CString& dataKey, LPCTSTR failure)
{
    Json::Value row = FirstRow(sql);
    if (row.isNull()) {
        Log(sql + notFound);
        return 0;
    }
    if (WritePacket(dataType, L"U", label, keyPart, row, dataKey, notify).IsEmpty()) {
        Log(failure);
        return 0;
    }
    return 1;
}

bool AcceptIntegerKey(LPCTSTR writer, const CString& key)
{
    if (IsIntegerKey(key)) return true;
    Log(CString(writer) + L" ERROR KEY=" + key);
    return false;
}

void PostNotice()
{
    HWND h = CUtil::GetVelMainDlgHwnd();
    if (h != nullptr) ::PostMessage(h, 5033, 1, 1013);
}

BOOL PublishFile(const CString& path, const std::string& utf8, bool notify)
{
    if (path.IsEmpty() || utf8.empty()) return FALSE;
    // The synchronisation worker takes "*.json" only: the text is complete
    // under a name it never looks at before it gets its own.
    const int slash = path.ReverseFind(L'\\');
    const CString temp = path.Left(slash + 1) + L"~" + path.Mid(slash + 1) + L"." + NewKey() + L".tmp";
    if (!CUtil::WriteUTF8DataToFile(temp, CString(utf8))) {
        ::DeleteFile(temp);
        return FALSE;
    }
    // Outside a transaction the file gets its name at once, and a failure
    // to give it is this write's failure.
    auto named = std::make_shared<bool>(true);
    try {
        CDBAdapter::GetInstance()->AtTransactionEnd([temp, path, notify, named](bool committed) {
            if (committed && ::MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING)) {
                if (notify) PostNotice();
                return;
            }
            *named = false;
            ::DeleteFile(temp);
            if (committed) Log(L"Publish data file ERROR  " + path);
        });
    } catch (...) {
        ::DeleteFile(temp);
        throw;
    }
    return *named ? TRUE : FALSE;
}

CString WriteEnvelope(const Json::Value& envelope, const CString& label, const CString& keyPart, bool notify)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    const std::string text = Json::writeString(builder, envelope) + "\n";
    CString path = CVelDataCommon::GetSyncFileName(label, keyPart);
    if (path.IsEmpty()) return CString();
    path += L".json";
    return PublishFile(path, text, notify) ? path : CString();
}

CString WritePacket(LPCTSTR dataType, LPCTSTR aud, LPCTSTR label, const CString& keyPart, const Json::Value& data,
                    const CString& dataKey, bool notify)
{
    return WriteEnvelope(CVelDataCommon::MakeSyncHeader(dataType, data, aud, dataKey), label, keyPart, notify);
}

} // namespace vel::packet

using namespace vel::packet;

Json::Value CVelDataCommon::MakeSyncHeader(CString strDataType, const Json::Value& data, CString strAUD,
                                           CString strDataKey)
{
    Json::Value env(Json::objectValue);
    env["CLTDBVER"] = U8(CUtil::GetMemoryValue(L"CLTDBVER"));
    env["DataType"] = U8(strDataType);
    env["ClientNo"] = U8(CUtil::GetMemoryValue(L"MACHNO"));
    env["AUD"] = U8(strAUD);
    if (strDataKey.IsEmpty()) strDataKey = CUtil::GetDataKey(L"_DATAKEY_");
    env["DataKey"] = U8(strDataKey);
    env["Data"] = data;
    return env;
}

CString CVelDataCommon::GetSyncFileName(CString strLabel, CString strKey)
{
    const CString folder = CUtil::GetCurrentPath() + L"\\CSDataUp";
    if (!CUtil::DirIsExist(folder, 1)) return CString();
    CString seq = L"0";
    const bool host = CUtil::GetMemoryValue(L"_ISCLIENT") == L"0";
    if (host || (strLabel != L"APRODTYPE" && strLabel != L"APRODUNIT")) {
        const LPCTSTR counter = host ? L"JSONVER" : L"CLTJSONVER";
        const CString old = CUtil::GetVelClientINIVal(L"SYSCONFIG", counter, L"0");
        const long long next = (IsIntegerKey(old) ? std::wcstoll(old.GetString(), nullptr, 10) : 0) + 1;
        seq.Format(L"%lld", next);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", counter, seq);
    }
    return folder + L"\\" + CUtil::GetMemoryValue(L"MACHNO") + L"_" + strLabel + L"_" + SafeFileKey(strKey) + L"_" + seq;
}
