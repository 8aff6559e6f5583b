// The usage-event log of the main window: Log.db, its upload and the lock
// that keeps the window's thread and the upload runs off each other.
#include "UsageEventLog.h"

#include "CppSQLite3U.h"
#include "Encode.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelServerUrlEx.h"

#include <json/value.h>

#include <cwchar>
#include <vector>

namespace {

// AUTOINCREMENT never gives an ID out twice, so a row added during an upload cannot take the ID of
// one that the upload is about to delete.
const wchar_t kEventLogTable[] =
    L"CREATE TABLE [EventLog](  [ID] INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT,[EventCode] [nvarchar](50) NULL, "
    L"[EventDate]  [nvarchar](50) NULL, [EventTimes]  [int] DEFAULT 0);";

// A copy of one table row, so that Upload can let go of m_dbLock before it talks to the server.
struct UsageRow {
    long long id = 0;
    CString code, date;
    int times = 0;
};

void WriteUsageLogLine(const CString& text) { CSuperLog::WriteLog(text, 1, true); }

// Runs a step on the connection; a database failure is logged with its
// message after pszDbPrefix, any other as pszOther.
template <class Fn> void RunLoggedStep(const wchar_t* pszDbPrefix, const wchar_t* pszOther, Fn fn)
{
    try {
        fn();
    } catch (CppSQLite3Exception& e) {
        WriteUsageLogLine(CString(pszDbPrefix) + e.errorMessage());
    } catch (...) {
        WriteUsageLogLine(pszOther);
    }
}

} // namespace

// The constructor and destructor are defined here because the header only declares CppSQLite3DB,
// and unique_ptr needs the full type to delete it.
CUsageEventLog::CUsageEventLog() : m_db(std::make_unique<CppSQLite3DB>()) {}

CUsageEventLog::~CUsageEventLog() { Close(); }

void CUsageEventLog::Open(const CString& strPath)
{
    std::lock_guard<std::mutex> lock(m_dbLock);
    RunLoggedStep(L"OpenEventDB ERR：", L"OpenEventDB open ERR", [&] {
        m_db->open(strPath);
        if (!m_db->tableExists(L"EventLog")) m_db->execDML(kEventLogTable);
        // Set last: a failed open or table creation throws before this line, and the log counts as
        // closed.
        m_bOpen = true;
    });
}

void CUsageEventLog::Close()
{
    // A running upload finishes with the connection before it goes.
    std::lock_guard<std::mutex> upload(m_uploadLock);
    // The two locks are taken in the order Upload takes them, upload lock first; the reverse order
    // could deadlock with a running upload.
    std::lock_guard<std::mutex> lock(m_dbLock);
    if (!m_bOpen) return;
    // Cleared before the close, so a close that throws still leaves the log marked as closed.
    m_bOpen = false;
    RunLoggedStep(L"CloseEventDB ERR：", L"CloseEventDB CLOSE ERR", [&] { m_db->close(); });
}

bool CUsageEventLog::Add(const CString& strCode, const std::function<void()>& onStart)
{
    if (!Enabled() || strCode.IsEmpty()) return false;
    // onStart runs before m_dbLock is taken, so it may call back into this log; a std::mutex
    // cannot be locked twice by one thread.
    if (strCode == L"00" && onStart) onStart();
    std::lock_guard<std::mutex> lock(m_dbLock);
    RunLoggedStep(L"AddEventLog ERR：", L"AddEventLog  ERR", [&] {
        // The code comes from plug-ins too: it is a bound value.
        CppSQLite3Statement st =
            m_db->compileStatement(L"INSERT INTO EventLog(EventCode,EventDate,EventTimes)VALUES(?,?,1);");
        st.bind(1, strCode);
        st.bind(2, CUtil::GetCurDateTimeString(1));
        st.execDML();
    });
    return true;
}

// Gives 0 for a closed log and for a failed query as well as for an empty table, so 0 does not
// prove that nothing is stored.
int CUsageEventLog::RowCount()
{
    std::lock_guard<std::mutex> lock(m_dbLock);
    try {
        return m_bOpen ? m_db->execScalar(L"SELECT count(*) FROM EventLog;") : 0;
    } catch (...) {
        return 0;
    }
}

// Reads the rows, sends them as one request and deletes them after an accepting reply.
// m_uploadLock is held throughout, m_dbLock just for the reading and the deleting, so Add does not
// wait for the network. With 45 rows stored, a run without bAll takes the oldest 30 and leaves 15.
int CUsageEventLog::Upload(bool bAll, const CString& strGuid)
{
    std::lock_guard<std::mutex> upload(m_uploadLock);
    try {
        std::vector<UsageRow> rows;
        {
            std::lock_guard<std::mutex> lock(m_dbLock);
            if (!m_bOpen) return 0;
            // The 30 must match kBatchRows in the header; nothing links the two.
            CppSQLite3Query q = m_db->execQuery(bAll ? L"SELECT * FROM EventLog ORDER BY ID ASC "
                                                     : L"SELECT * FROM EventLog ORDER BY ID ASC LIMIT 30");
            for (; !q.eof(); q.nextRow())
                rows.push_back({q.getInt64Field(L"ID"), q.getStringField(L"EventCode"), q.getStringField(L"EventDate"),
                                q.getIntField(L"EventTimes")});
        }
        if (rows.empty()) return 0;

        CString idList;
        // IDs 7, 8 and 9 give "7,8,9", the list for the IN clause in deleteSent.
        for (const UsageRow& r : rows) {
            CString id;
            id.Format(L"%lld", r.id);
            idList += (idList.IsEmpty() ? L"" : L",") + id;
        }
        auto deleteSent = [&] {
            std::lock_guard<std::mutex> lock(m_dbLock);
            if (!m_bOpen) return 0;
            return m_db->execDML(L"DELETE FROM EventLog WHERE ID IN (" + idList + L");");
        };
        // A lone start mark carries nothing worth a request.
        if (rows.size() == 1 && rows.front().code == L"00") return deleteSent();

        Json::Value params(Json::arrayValue);
        for (const UsageRow& r : rows) {
            Json::Value item(Json::objectValue);
            CString times;
            times.Format(L"%d", r.times);
            item["funcId"] = r.code.ToUtf8();
            item["count"] = times.ToUtf8();
            item["dayTime"] = r.date.ToUtf8();
            params.append(item);
        }
        Json::Value root(Json::objectValue);
        root["params"] = params;
        root["guid"] = strGuid.ToUtf8();
        CString body;
        // The encoded text goes in as an argument of the template, so its percent signs are not
        // read as format codes.
        body.Format(CVelServerUrlEx::m_VELSERVER_URL_UPLOADLOG_PARAM.GetString(),
                    CEncode::EncodeURL(CJsonHelper::JsonValue2CString(root)).GetString());
        // Plain ASCII after the encoding.
        const std::string bytes = body.ToUtf8();
        CString reply;
        if (!CHttpHelper::SendRequestByPost(CVelServerUrlEx::m_VELSERVER_URL_ROOT_POST,
                                            CVelServerUrlEx::m_VELSERVER_URL_UPLOADLOG_METHOD, bytes.c_str(),
                                            static_cast<DWORD>(bytes.size()), reply, 0,
                                            static_cast<int>(std::wcstol(CVelServerUrlEx::m_VELSERVER_URL_POINT.GetString(), nullptr, 10))))
            return 0;
        reply.Trim();
        if (reply == CVelServerUrlEx::m_VELSERVER_RESULT_OK) return deleteSent();
        if (reply == CVelServerUrlEx::m_VELSERVER_RESULT_SERERR)
            WriteUsageLogLine(L"UploadEventLog ret=VELSERVER_RESULT_SERERR");
    } catch (...) {
        // The rows stay for the next run.
    }
    // Reached after a refusal, an unknown reply or an exception: the rows are still in the table
    // and a later run sends them again.
    return 0;
}
