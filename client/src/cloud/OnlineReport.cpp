// The online-report thread's steps, over the main window's interface.
#include "OnlineReport.h"

#include "AppCatalogue.h"

#include "AESHelper.h"
#include "Encode.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "OleDateTime.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"

#include <chrono>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

using U = CVelServerUrlEx;

void WriteReportLogLine(const wchar_t* text) { CSuperLog::WriteLog(text, 1, true); }

// The port is configured as text; text that does not start with a number gives 0.
int MainServerPort() { return static_cast<int>(std::wcstol(U::m_VELSERVER_URL_POINT.GetString(), nullptr, 10)); }

// The local time as seconds since 1970 and its milliseconds.
CString MillisecondStamp()
{
    const auto now = std::chrono::system_clock::now();
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    CString s;
    // Padding to three digits keeps the length constant: second 1700000000 and 7 ms give
    // "1700000000007".
    s.Format(L"%ld%03ld", static_cast<long>(CUtil::COleDateTime2TimeStamp(COleDateTime::GetCurrentTime())), ms);
    return s;
}

} // namespace

bool COnlineReport::IsWebAddress(const CString& strUrl)
{
    CString lower = strUrl;
    lower.MakeLower();
    const int rest = lower.Find(L"://");
    if (rest < 0) return false;
    const CString scheme = lower.Left(rest);
    return (scheme == L"http" || scheme == L"https") && lower.GetLength() > rest + 3;
}

// Encrypts all the fields as one text and puts it into the path, so strPathFormat must hold a
// single string placeholder. The path follows the port directly and has to bring its own leading
// slash.
CString COnlineReport::MobServerUrl(const CString& strPathFormat, const CString& strFields)
{
    CString path;
    path.Format(strPathFormat.GetString(), CAESHelper::EncryptParam(strFields).GetString());
    CString url;
    url.Format(L"%s:%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(),
               path.GetString());
    return url;
}

// A step that returns early ends only itself and the next one still runs. An exception skips all
// remaining steps, the web sync included, but is logged here and does not leave the thread.
void COnlineReport::Run()
{
    try {
        ReportOnline();
        RefreshAccount();
        FetchLoginKey();
        FetchCatalogue();
        SwitchMobData();
        m_host.StartWebSync();
    } catch (...) {
        WriteReportLogLine(L"提交上线异常！");
    }
}

void COnlineReport::ReportOnline()
{
    CString form;
    form.Format(U::m_VELSERVER_URL_LOGINOUT_PARAM.GetString(), CEncode::EncodeURL(m_texts.strGuid).GetString(), L"1",
                CEncode::EncodeURL(m_texts.strReferrer).GetString(), CEncode::EncodeURL(m_texts.strCloudUser).GetString(),
                CEncode::EncodeURL(m_texts.strAgentNo).GetString(),
                CEncode::EncodeURL(L"STD_" + m_texts.strVersion).GetString());
    // The form is ASCII after the encoding; it goes in a buffer of 8192 bytes.
    std::string body = form.ToUtf8();
    // Leaves one byte of the 8192 for the terminating zero.
    if (body.size() > 8191) body.resize(8191);
    CString reply;
    if (!CHttpHelper::SendRequestByPost(U::m_VELSERVER_URL_ROOT_POST, U::m_VELSERVER_URL_LOGINOUT, body.c_str(),
                                        static_cast<DWORD>(body.size()), reply, 0, MainServerPort())) {
        m_host.SetLogSwitch(false);
        // Emptied so that a partial answer cannot pass the check below.
        reply.Empty();
    }
    if (reply.Find(U::m_VELSERVER_RESULT_OK) < 0) {
        m_host.SetLogSwitch(false);
        return;
    }
    CStringArray fields;
    CUtil::splitString(reply, '|', fields);
    // The reply is split at "|": the second field turns logging on only when it is exactly "Y",
    // and the optional third one is an encrypted address.
    m_host.SetLogSwitch(fields.GetSize() >= 2 && fields.GetAt(1) == L"Y");
    if (fields.GetSize() < 3 || fields.GetAt(2).IsEmpty()) return;
    CAESHelper aes;
    CString url = aes.AESDecryption(fields.GetAt(2), CAESHelper::GetParamKey(), CAESHelper::GetParamIV());
    // The reply names an address to visit; nothing but a web address is asked.
    if (url.IsEmpty() || !IsWebAddress(url)) return;
    // Only the servers the shop configured are visited.
    if (!U::IsConfiguredHostUrl(url)) {
        const int query = url.FindOneOf(L"?#");
        CSuperLog::WriteLog(L"上线回复的地址不在配置的服务器上，未访问：" + (query < 0 ? url : url.Left(query)), 1, true);
        return;
    }
    // Appended without a separator, so an address ending in "t=" gets the stamp as that
    // parameter's value.
    url += MillisecondStamp();
    CHttpHelper http;
    http.SendRequestByGetAsync(url, 5000, 0);
}

void COnlineReport::RefreshAccount()
{
    // The query needs the agent number and the update concerns the signed-in user, so both must be
    // known.
    if (m_texts.strCloudUser.IsEmpty() || m_texts.strAgentNo.IsEmpty()) return;
    const Json::Value user = CHttpHelper::GetUserInfo(m_texts.strAgentNo, L"1");
    // The helper answers the number 0 for no account.
    if (user.isObject() && !user.empty()) CVelMainBLL::UpdateCloudUserByJson(user);
}

void COnlineReport::FetchLoginKey()
{
    if (CUtil::GetMemoryValue(L"_ISCLIENT") != L"1") return;
    CString text;
    text.Format(U::m_VELCLIENT_QUERY_LOGINKEY_PARAM.GetString(), m_texts.strCloudUser.GetString(),
                CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"").GetString(),
                m_host.MachineCode().GetString());
    CString key = CHttpHelper::SendRequestByGet(MobServerUrl(U::m_VELCLIENT_QUERY_LOGINKEY_URL, text), 0);
    key.Trim();
    const int n = key.GetLength();
    // A key outside 5 to 100 characters, such as the empty answer of a failed request, is replaced
    // by empty text, so readers get either a plausible key or none.
    CUtil::CreateMemoryMapping(L"CLIENTLOGINKEY", n >= 5 && n <= 100 ? key.GetString() : L"");
}

void COnlineReport::FetchCatalogue()
{
    const vel::appmarket::CatalogueFetch got = vel::appmarket::FetchCatalogue(
        m_texts.strAppInfoPath, CUtil::GetVelClientINIVal(L"SYSCONFIG", L"APPMD5", L""));
    // Other results leave the app market's mark as it is.
    if (got == vel::appmarket::CatalogueFetch::Written) m_host.LightAppMarket();
}

void COnlineReport::SwitchMobData()
{
    // Needs a shop alias, a cloud user and the shared status "1" together; if one is lacking, the
    // sync is switched off explicitly rather than left in its earlier state.
    if (!m_texts.strMobShop.IsEmpty() && !m_texts.strCloudUser.IsEmpty() &&
        CUtil::GetMemoryValue(L"_MOBDATASTATUS") == L"1") {
        m_host.SetMobDataSync(true);
        WriteReportLogLine(L" CHECK MOBSTATUS OK");
        return;
    }
    m_host.SetMobDataSync(false);
    WriteReportLogLine(L" CHECK MOBSTATSU 0");
}
