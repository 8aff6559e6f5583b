// Member cards shared between the shops of one cloud account: the cards and
// card operations made here go up to the mobile service, and what the other
// shops did comes down as received packets for the applier.
#include "VelMainBLL.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "MainBLLSupport.h"
#include "ServerListReplies.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelDataCommonPacket.h"
#include "VelServerUrlEx.h"

#include <cstdio>

namespace {

using U = CVelServerUrlEx;
using vel::mainbll::Db;
using vel::mainbll::Log;

// What differs between the two uploads; SendCards does the rest. The parameter text is held by
// reference, so it must outlive the call.
struct CardUpload {
    const wchar_t* table;
    const wchar_t* kind;        // middle word of the file name
    const CString& paramFormat; // the upload's parameter text
    const wchar_t* errorLog;
    // Makes the upload text and sets strRange, which becomes part of the file name. An empty text
    // means that there is nothing to send.
    CString (*json)(CString& strRange);
};

// Stamps the rows that went up, in one transaction, and only those that
// are still as they were sent: a save meanwhile puts UpdateDate back to ''
// and changes the row, which must then go up again.
bool StampSent(const wchar_t* table, const Json::Value& contents, const CString& now)
{
    // A row that is passed over is no failure: the lambda still ends with true, and the other rows
    // keep their stamps.
    return vel::db::InTransaction([&] {
        CDBAdapter& db = Db();
        for (const Json::Value& sent : contents) {
            if (!sent.isObject() || !sent.isMember("ID") || !sent["ID"].isString()) continue;
            const CString id(sent["ID"].asString().c_str());
            // The ID goes into the statement without quotes, so only an integer may pass.
            if (!vel::packet::IsIntegerKey(id)) continue;
            CString sql;
            sql.Format(L"SELECT * FROM %s WHERE ID=%s", table, id.GetString());
            const Json::Value rows = CJsonHelper::Query2JsonVal(db.ExecQuery(sql));
            // The comparison takes in all members of the row. It can match only if the upload text
            // was made with the same columns that SELECT * gives, so a column added to the table
            // has to appear in the upload as well.
            if (!rows.isArray() || rows.size() != 1 || rows[0] != sent) continue;
            sql.Format(L"UPDATE %s SET UpdateDate='%s' WHERE ID=%s", table, now.GetString(), id.GetString());
            db.ExecDML(sql);
        }
        return true;
    });
}

// Writes the cards to a temporary file, uploads it, stamps the rows that went up and removes the
// file. FALSE means nothing to send or no file; TRUE says only that an upload was tried, since a
// failed one is just logged and its rows stay unstamped for the next run.
BOOL SendCards(const CardUpload& u)
{
    CString range;
    const CString text = u.json(range);
    if (text.IsEmpty()) return FALSE;
    const CString folder = CUtil::GetCurrentPath() + L"\\install";
    CUtil::CreateDirRecur(folder + L"\\");
    CString path;
    path.Format(L"%s\\%s_%s_%s_%s.json", folder.GetString(),
                vel::packet::SafeFileKey(CUtil::GetMemoryValue(L"MACHNO")).GetString(), u.kind,
                vel::packet::SafeFileKey(range).GetString(), CUtil::GetMiliSecondTime().GetString());
    // The text goes up as it was made: a "\" in it escapes a quote or itself.
    if (!CUtil::WriteUTF8DataToFile(path, text)) {
        Log(L"WRITE C DATA ERROE");
        ::DeleteFile(path);
        return FALSE;
    }
    // The address needs the account and this shop's name.
    const CString url = CCustomerBLL::MobUploadUrl(
        u.paramFormat, {CUtil::GetMemoryValue(L"APPACCOUNT"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"")});
    CString reply;
    // An empty address counts as a failed upload, without any request.
    const bool sent = !url.IsEmpty() && CHttpHelper::HttpUpLoadFile(url, path, reply, CString()) != 0;
    if (!sent) {
        Log(CString(u.errorLog) + reply);
    } else {
        Json::Value root;
        // The rows are read back from the very text that was sent, not from the database, so
        // StampSent has the sent state to compare with.
        if (CJsonHelper::ParseJsonData(text, root) && root.isObject() && root["contents"].isArray()) {
            if (!StampSent(u.table, root["contents"], CUtil::GetCurDateTimeString(1)))
                Log(CString(u.errorLog) + L" UpdateDate");
        }
    }
    ::DeleteFile(path);
    return TRUE;
}

// What differs between the three downloads; GetCards does the rest.
struct CardDownload {
    // The INI key of the time up to which this download has fetched. Each download has its own, so
    // progress in one does not make another skip changes.
    const wchar_t* timeKey;
    const CString& path;
    bool async;
    const char* listMember;
    // Names the packet's type in the envelope and also appears in its file name.
    const wchar_t* dataType;
    const wchar_t* serverErrorLog;
    const wchar_t* missingLog;
    const wchar_t* name;
};

// Fetches what changed since the stored time and leaves it as a packet file in CSDataDown. Returns
// 1 only when a packet was published and the time moved on; no shop name, an error reply, an
// unreadable list or an exception gives 0 and keeps the old time.
int GetCards(const CardDownload& d)
{
    try {
        const CString time = CUtil::GetVelClientINIVal(L"SYSCONFIG", d.timeKey, L"");
        const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
        // Without a shop name this shop takes no part in the exchange.
        if (shop.IsEmpty()) return 0;
        const CString url = CCustomerBLL::MobServiceUrl(d.path, L"userName=%s|searchTime=%s|shopName=%s",
                                                        {CUtil::GetMemoryValue(L"APPACCOUNT"), time, shop});
        if (url.IsEmpty()) return 0;
        CString reply;
        if (d.async) {
            CHttpHelper http;
            reply = http.SendRequestByGetAsync(url, 60000, 0, CHttpHelper::kCardReplyMax);
        } else {
            reply = CHttpHelper::SendRequestByGet(url, 0, CHttpHelper::kCardReplyMax);
        }
        reply.Trim();
        // The service answers errors as short plain texts, so they are sorted out before the reply
        // is decoded.
        if (reply == L"001") {
            Log(L"账号密码错误或不存在。");
            return 0;
        }
        if (reply == U::m_VELSERVER_RESULT_SERERR || reply.Find(U::m_VELSERVER_RESULT_ERROR) >= 0) {
            Log(d.serverErrorLog);
            return 0;
        }
        if (reply.IsEmpty()) return 0;
        const CString text = CCustomerBLL::DecodeMobReply(reply);
        Json::Value root;
        CString next;
        if (!vel::replies::ReadCardReply(text, d.listMember, root, next)) {
            // A missing list is logged with the reply as received. When the list's name is in the
            // text but the reply could not be read, the call ends without a log line.
            if (text.Find(CString(d.listMember)) < 1) Log(CString(d.missingLog) + reply);
            return 0;
        }
        const Json::Value envelope = CVelDataCommon::MakeSyncHeader(d.dataType, root, L"U", CString());
        CString path;
        path.Format(L"%s\\CSDataDown\\%s_%s_%s.json", CUtil::GetCurrentPath().GetString(),
                    vel::packet::SafeFileKey(CUtil::GetMemoryValue(L"MACHNO")).GetString(), d.dataType,
                    CUtil::GetMiliSecondTime().GetString());
        CUtil::CreateDirRecur(CUtil::GetCurrentPath() + L"\\CSDataDown\\");
        // Whole or not at all: the apply run may list the folder at any moment.
        if (!vel::packet::PublishFile(path, CJsonHelper::JsonValue2CString(envelope).ToUtf8(), false)) {
            Log(L"WRITE C DATA ERROE");
            return 0;
        }
        // The time moves only after the packet is on the disk, so a failed write makes the next
        // call ask for the same changes again. The time taken from the reply is preferred; this
        // computer's clock is used only when there is none.
        if (next.IsEmpty()) next = CUtil::GetCurDateTimeString(1);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", d.timeKey, next);
        return 1;
    } catch (...) {
        CString line;
        line.Format(L"%s:Error", d.name);
        Log(line);
        return 0;
    }
}

} // namespace

BOOL CVelMainBLL::SendVipCardInfo()
{
    return SendCards({L"T_VipCard", L"VIPCARDINFO", U::m_VELVIPCARD_UPLOAD_PARAM,
                      L"SendVipCardInfo HttpUpLoadFile ERROR:", &CVelDataCommon::GetVipCardUploadJson});
}

BOOL CVelMainBLL::SendVipCardOpt()
{
    return SendCards({L"T_VipCardOptList", L"VIPOPTLIST", U::m_VELVIPCARDOPT_UPLOAD_PARAM,
                      L"SendVipCardOpt HttpUpLoadFile ERROR:", &CVelDataCommon::GetVipOptUploadJson});
}

int CVelMainBLL::GetVipCardOpt()
{
    return GetCards({L"VIPLASTUPDATETIME", U::m_VELVIPCARDOPT_UPDATE, false, "cardOptList", L"VIPOPTLIST",
                     L"CVelMainBLL::GetVipCardOpt() 服务器异常。", L"CVipCardDlg::GetWebVipCard()",
                     L"CVelMainBLL::GetVipCardOpt"});
}

// Brings the same list and packet type as GetVipCardOpt, but from another address and with its own
// time key.
int CVelMainBLL::GetVipCardQCOpt()
{
    return GetCards({L"QCVIPLASTUPDATETIME", U::m_VELVIPCARDQC_UPDATE, false, "cardOptList", L"VIPOPTLIST",
                     L"CVelMainBLL::GetVipCardOpt() 服务器异常。", L"CVipCardDlg::GetVipCardQCOpt()",
                     L"CVelMainBLL::GetVipCardQCOpt"});
}

// The one download that takes the asynchronous request.
int CVelMainBLL::GetVipCardBaseInfo()
{
    return GetCards({L"VIPBASELASTUPDATETIME", U::m_VELVIPCARDBASE_UPDATE, true, "cardInfoList", L"VIPCARDBASEINFO",
                     L" CVelMainBLL::GetVipCardBaseInfo() 服务器异常。", L"CVipCardDlg::GetWebVipCard()",
                     L"CVelMainBLL::GetVipCardBaseInfo"});
}
