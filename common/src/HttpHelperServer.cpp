// The server requests several modules share: web sign-on, account details,
// short queries, text messages and bill pages.
#include "HttpHelper.h"

#include "AESHelper.h"
#include "CodePage.h"
#include "Encode.h"
#include "FileSystem.h"
#include "JsonHelper.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelServerUrlEx.h"

#include <json/value.h>

#include <algorithm>
#include <cwctype>
#include <memory>

using U = CVelServerUrlEx;

namespace {

// Form C of the address table: "http://host:port path ... param=%s".
CString AddressWithParam(const CString& templ, const CString& host, const CString& port, const CString& path,
                         const CString& param)
{
    CString url;
    // The template serves as the format string, so it must hold exactly four "%s" places in this
    // order: host, port, path, parameter.
    url.Format(templ.GetString(), host.GetString(), port.GetString(), path.GetString(), param.GetString());
    return url;
}

bool HasErrorText(const CString& reply)
{
    // Matches anywhere in the reply, so a longer text that merely contains the word is a failure
    // too. The "Error" returned by the GET methods is caught this way.
    return reply.Find(L"Error") >= 0 || reply.Find(L"error") >= 0;
}

} // namespace

// ---------------------------------------------------------------- sign-on

int CHttpHelper::OpenUrl(LPCTSTR pszUrl)
{
    CString url = pszUrl ? pszUrl : L"";
    url.Trim();
    // The lowered copy is for the test alone. The address is opened with its own letter case,
    // since paths and encrypted parameters can depend on it.
    CString lower = url;
    lower.MakeLower();
    // Web pages only; CUtil::OpenUrl also takes the chat client's links.
    if (lower.Find(L"http://") != 0 && lower.Find(L"https://") != 0) return 0;
    return CUtil::OpenUrl(url);
}

CString CHttpHelper::LoginAndGotoUrl(CString strUserName, CString strPassword, CString strUrl)
{
    // An empty password is let through here; only the account and the target are required.
    if (strUserName.IsEmpty() || strUrl.IsEmpty()) return kParamError;
    // The target page may carry fields of its own after a "|" (the program's
    // "userCenter|key=sjtj"); they follow the url field. The account and the
    // password may hold no "|".
    CString page = strUrl, extra;
    // "userCenter|key=sjtj" splits into the page "userCenter" and the extra "|key=sjtj". The bar
    // stays with the extra, so it can be inserted without adding a separator.
    if (const int bar = strUrl.Find(L'|'); bar >= 0) {
        page = strUrl.Left(bar);
        extra = strUrl.Mid(bar);
    }
    CString plain;
    if (page.IsEmpty() || !U::FillParam(plain, U::m_VELSERVER_SSO_PARAM, {page, strUserName, strPassword}))
        return kParamError;
    // The extra goes in before the first bar, right behind the first field: "A|B" becomes
    // "A|key=sjtj|B". This must happen before encryption.
    if (!extra.IsEmpty()) plain.Insert(plain.Find(L'|'), extra);
    // The result of opening is not passed on: an empty return means that the parameters were
    // accepted, not that a page has appeared.
    OpenUrl(AddressWithParam(U::m_VELSERVER_SSO_URL, U::m_VELSERVER_URL_ROOT_POST, U::m_VELSERVER_URL_POINT,
                             U::m_VELSERVER_SSO, CAESHelper::EncryptParam(plain)));
    return CString();
}

CString CHttpHelper::OpenAppBuyUrl(CString strUserName, CString strPassword, CString strServiceCode,
                                   CString strOrderType)
{
    if (strUserName.IsEmpty() || strServiceCode.IsEmpty()) return kParamError;
    CString plain;
    if (!U::FillParam(plain, U::m_VELSERVER_BUY_PARAM, {strServiceCode, strUserName, strPassword, strOrderType}))
        return kParamError;
    OpenUrl(AddressWithParam(U::m_VELSERVER_BUY_URL, U::m_VELSERVER_URL_ROOT_POST, U::m_VELSERVER_URL_POINT,
                             U::m_VELSERVER_BUY, CAESHelper::EncryptParam(plain)));
    return CString();
}

CString CHttpHelper::ClientLoginWeb(CString strUserName, CString strPassword)
{
    CString plain;
    // There is no emptiness check ahead of this, so FillParam alone decides whether the values
    // will do.
    if (!U::FillParam(plain, U::m_VELCLIENT_LOGINWEB_PARAM, {strUserName, strPassword})) return kParamError;
    OpenUrl(AddressWithParam(U::m_VELCLIENT_LOGINWEB_URL, U::m_VELSERVER_URL_MOB_POST, U::m_VELSERVER_MOB_PORT,
                             U::m_VELCLIENT_LOGINWEB, CAESHelper::EncryptParam(plain)));
    return CString();
}

CString CHttpHelper::SetShopPwd(CString strUserName, CString strPassword, CString strShopName, CString strShopPwd)
{
    if (strUserName.IsEmpty() || strPassword.IsEmpty() || strShopName.IsEmpty() || strShopPwd.IsEmpty())
        return kParamError;
    CString plain;
    if (!U::FillParam(plain, U::m_VELSERVER_SETSHOPPWD_PARAM, {strUserName, strPassword, strShopName, strShopPwd}))
        return kParamError;
    CString url = AddressWithParam(U::m_VELSERVER_SETSHOPPWD_URL, U::m_VELSERVER_URL_MOB_POST, U::m_VELSERVER_MOB_PORT,
                                   U::m_VELSERVER_SETSHOPPWD, CAESHelper::EncryptParam(plain));
    // The request runs on a helper of its own, so its event and m_hRequest are not those of
    // another request.
    CHttpHelper http;
    CString reply = http.SendRequestByGetAsync(url, 20000, 0);
    reply.Trim();
    // The caller gets the server's text unjudged, "Error" included when the request failed.
    return reply;
}

namespace {

// A null member followed by another one is read as an empty text; a text
// value that holds "null," is left as it is.
CString NullsBeforeCommasAsEmptyTexts(const CString& json)
{
    const std::wstring& in = json.str();
    std::wstring out;
    out.reserve(in.size());
    bool inText = false;
    for (size_t i = 0; i < in.size(); ++i) {
        const wchar_t c = in[i];
        if (inText) {
            out += c;
            // A backslash takes the next character along, so an escaped quote does not end the
            // text and the in-text state stays right.
            if (c == L'\\' && i + 1 < in.size())
                out += in[++i];
            else if (c == L'"')
                inText = false;
            continue;
        }
        if (c == L'"') {
            // The comma is part of the match: {"a":null,"b":null} becomes {"a":"","b":null}, with
            // the last null kept because a brace follows it.
            inText = true;
        } else if (in.compare(i, 5, L"null,") == 0) {
            out += L"\"\",";
            // Four here and one from the loop skip the five characters of "null,".
            i += 4;
            continue;
        }
        out += c;
    }
    return CString(out.c_str());
}

} // namespace

Json::Value CHttpHelper::GetUserInfo(CString strKey, CString strFlag)
{
    // The number 0, not a null value, stands for "no data" on each failure path of this method, so
    // callers need a single test.
    if (strKey.IsEmpty()) return Json::Value(0);
    CString url;
    url.Format(U::m_VELSERVER_URL_GETUSERINFO_URL.GetString(), U::m_VELSERVER_URL_ROOT_POST.GetString(),
               U::m_VELSERVER_URL_POINT.GetString(), CEncode::EncodeURL(strKey).GetString(), strFlag.GetString());
    CHttpHelper http;
    CString reply = http.SendRequestByGetAsync(url, 10000, 0);
    if (reply.IsEmpty() || reply == L"000" || reply.Find(L"error") >= 0) return Json::Value(0);
    // Decryption comes first, as the nulls can be found only in the plain JSON.
    const CString plain = NullsBeforeCommasAsEmptyTexts(CAESHelper::DecryptReply(reply));
    Json::Value value = CJsonHelper::ParseJsonData(plain);
    return value.isNull() ? Json::Value(0) : value;
}

// ---------------------------------------------------------------- queries

namespace {

CString MainServerUrl(const CString& templ, const CString& path, std::initializer_list<CString> values)
{
    // Every template here is "http://%s:%s%s" followed by the values' places.
    std::vector<CString> all = {U::m_VELSERVER_URL_ROOT_POST, U::m_VELSERVER_URL_POINT, path};
    // The address parts fill the first three places, so the values must come in the order of the
    // places that follow the path.
    all.insert(all.end(), values.begin(), values.end());
    CString url = templ;
    int pos = 0;
    for (const CString& v : all) {
        int at = url.Find(L"%s", pos);
        // Values beyond the last place are dropped, while places beyond the last value stay in the
        // address as "%s".
        if (at < 0) break;
        url = url.Left(at) + v + url.Mid(at + 2);
        pos = at + v.GetLength();
    }
    return url;
}

CString Checked(const CString& reply, int maxLength, const CString& failure)
{
    if (reply.IsEmpty() || HasErrorText(reply)) return failure;
    // The limit is in characters, and 0 means none. It turns away replies too long to be the short
    // value asked for, such as a whole web page.
    if (maxLength > 0 && reply.GetLength() > maxLength) return failure;
    return reply;
}

} // namespace

CString CHttpHelper::GetHomePageStatus(CString strKey)
{
    if (strKey.IsEmpty()) return CString();
    CString url = MainServerUrl(U::m_VELSERVER_HOMEPAGE_STATUS_URL, U::m_VELSERVER_HOMEPAGE_STATUS, {CEncode::EncodeURL(strKey)});
    return Checked(SendRequestByGetAsync(url, 3000, 0), 100, CString());
}

CString CHttpHelper::GetSendNum(CString strUserName, CString strServiceCode)
{
    strUserName.Trim();
    if (strUserName.IsEmpty() || strServiceCode.IsEmpty()) return CString();
    CString url = MainServerUrl(U::m_VELSERVER_SENDNUM_URL, U::m_VELSERVER_SENDNUM,
                                {CEncode::EncodeURL(strUserName), CEncode::EncodeURL(strServiceCode)});
    return Checked(SendRequestByGetAsync(url, 3000, 0), 50, CString());
}

CString CHttpHelper::GetSMSBalance(CString strUserName)
{
    strUserName.Trim();
    if (strUserName.IsEmpty()) return L"0";
    CString url = MainServerUrl(U::m_VELSERVER_LEAVEMSG_URL, U::m_VELSERVER_LEAVEMSG, {CEncode::EncodeURL(strUserName)});
    // A failed query reads as a balance of "0", the same as for an empty account, so the caller
    // gets a number as text unless the server sends some other short reply.
    return Checked(SendRequestByGetAsync(url, 10000, 0), 10, L"0");
}

CString CHttpHelper::GetSMSTemplate(CString strUserName, CString strOrderNumb)
{
    strUserName.Trim();
    if (strUserName.IsEmpty()) return CString();
    CString url = MainServerUrl(U::m_VELSERVER_GET_TEMPLATE_URL, U::m_VELSERVER_GET_TEMPLATE, {strOrderNumb});
    CString reply = Checked(SendRequestByGetAsync(url, 3000, 0), 0, CString());
    // Parsing serves as a check only; the caller receives the JSON text, not the parsed value.
    if (reply.IsEmpty() || CJsonHelper::ParseJsonData(reply).isNull()) return CString();
    return reply;
}

CString CHttpHelper::GetGsmMessage()
{
    CString url = MainServerUrl(U::m_VELSERVER_GET_GSMMESSAGE_URL, U::m_VELSERVER_GET_GSMMESSAGE, {});
    CString reply = Checked(SendRequestByGetAsync(url, 30000, 0), 0, CString());
    // "000" is a code, not a message, so it becomes an empty text like a failed request.
    return reply == L"000" ? CString() : reply;
}

CString CHttpHelper::GetBroadcast(CString strUserName, CString strGuid, CString strProdType, CString strKey)
{
    strUserName.Trim();
    strGuid.Trim();
    strKey.Trim();
    // No value is required here; an empty one still fills its place, so the fields after it do not
    // shift.
    CString url = MainServerUrl(U::m_VELSERVER_BROADCAST_URL, U::m_VELSERVER_BROADCAST,
                                {CEncode::EncodeURL(strUserName), CEncode::EncodeURL(strGuid),
                                 CEncode::EncodeURL(strProdType), CEncode::EncodeURL(strKey)});
    return Checked(SendRequestByGetAsync(url, 30000, 0), 0, CString());
}

CString CHttpHelper::GetWebDBVer(CString strUserName, CString strShopName)
{
    CString path;
    path.Format(L"/velhubMob/intf_queryWebDbVer?userName=%s&shopName=%s", CEncode::EncodeURL(strUserName).GetString(),
                CEncode::EncodeURL(strShopName).GetString());
    CString url;
    // This format adds no scheme, in contrast to the main server templates, so the configured root
    // has to bring its own.
    url.Format(L"%s:%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(), path.GetString());
    CString reply = SendRequestByGet(url, 0);
    // An empty body is turned into the text that SendRequestByGet uses for failure, leaving
    // callers one value to test.
    return reply.IsEmpty() ? CString(L"Error") : reply;
}

int CHttpHelper::CheckMobSerDBVer(CString strUserName, CString strShopName, CString strBaseVer)
{
    if (strUserName.IsEmpty()) return -1;
    if (strBaseVer.IsEmpty()) {
        // Without a base version the current time becomes one. It is saved before the request, so
        // later calls can send the same value even if this request fails.
        strBaseVer = CUtil::GetMiliSecondTime();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", strBaseVer);
    }
    CString path;
    // The base version comes before the shop name here, unlike in the parameter list; the order
    // follows the places in the template.
    path.Format(U::m_VELSERVER_GETBASEDBVER.GetString(), CEncode::EncodeURL(strUserName).GetString(),
                CEncode::EncodeURL(strBaseVer).GetString(), CEncode::EncodeURL(strShopName).GetString());
    CString url;
    url.Format(L"%s:%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(), path.GetString());
    CString reply = SendRequestByGet(url, 0);
    reply.Trim();
    if (reply == L"0") return 0;
    if (reply == L"1") return 1;
    if (reply == L"2") return 2;
    // Any other reply, "Error" among them, counts as unknown, the same result as for an empty
    // account.
    return -1;
}

// ---------------------------------------------------------------- sending

CString CHttpHelper::SendSMS(CString strUserName, CString strMobiles, CString strContent, int iRoute)
{
    strMobiles.Trim();
    if (strUserName.IsEmpty() || strMobiles.IsEmpty() || strContent.IsEmpty()) return CString();
    wchar_t last = strMobiles[strMobiles.GetLength() - 1];
    // Drops one trailing character that is not a digit, usually a separator: "111;222;" becomes
    // "111;222", and then "111,222" below. The check above ensures that there is a last character.
    if (!(last >= L'0' && last <= L'9')) strMobiles = strMobiles.Left(strMobiles.GetLength() - 1);
    // These separators, full-width ones included, become the plain comma, which already present
    // commas match.
    for (const wchar_t* sep : {L";", L"；", L"，", L"、", L"/", L"\\"}) strMobiles.Replace(sep, L",");
    CString form;
    form.Format(L"mobileNum=%s&ysUserName=%s&content=%s", CEncode::EncodeURL(strMobiles).GetString(),
                CEncode::EncodeURL(strUserName).GetString(), CEncode::EncodeURL(strContent).GetString());
    // The escaped fields are plain ASCII, so this only narrows the characters; the texts inside
    // stay UTF-8.
    std::string body = vel::ToGbk(form);
    CString reply;
    const wchar_t* object = iRoute == 1 ? L"/velhub/sms/sendMsgForAD?" : L"/velhub/sms/sendMsgForCharge?";
    // The return value can be ignored because reply starts empty and stays so on failure. The 0
    // for bSecure still allows TLS for a host known as secure.
    SendRequestByPost(U::m_VELSERVER_URL_ROOT_POST, object, body.data(), static_cast<DWORD>(body.size()), reply, 0,
                      static_cast<int>(std::wcstol(U::m_VELSERVER_URL_POINT.GetString(), nullptr, 10)));
    reply.Trim();
    return reply;
}

int CHttpHelper::SendBill(CString strUserName, CString strEmail, CString strKey, CString strFilePath,
                          CString strServiceKind, CString& strReply)
{
    strReply.Empty();
    strEmail.Trim();
    if (strUserName.IsEmpty() || strKey.IsEmpty()) {
        strReply = L"参数不正确！";
        return 0;
    }
    // Checked here so that the caller gets a message; UpLoad would return 0 with an empty text for
    // a missing file.
    if (!PathFileExists(strFilePath) || PathIsDirectory(strFilePath)) {
        strReply = L"附件不存在！";
        return 0;
    }
    // Takes what follows the last separator of either kind: in "C:\a\b.xls" it is at 4, so the
    // name starts at 5. With neither present both searches give -1, and the name starts at 0, the
    // whole text.
    CString fileName = strFilePath.Mid(std::max(strFilePath.ReverseFind(L'\\'), strFilePath.ReverseFind(L'/')) + 1);
    // Every kind other than "Quotaro" is sent as "dunmk".
    CString code = strServiceKind == L"Quotaro" ? L"quotr" : L"dunmk";
    CString query;
    query.Format(U::m_VELSERVER_UPLOADHTMLPAGE_PARAM.GetString(), CEncode::EncodeURL(strUserName).GetString(),
                 CEncode::EncodeURL(strEmail).GetString(), CEncode::EncodeURL(strKey).GetString(),
                 CEncode::EncodeURL(code).GetString());
    CString url;
    url.Format(L"%s:%s%s%s", U::m_VELSERVER_URL_ROOT_GET.GetString(), U::m_VELSERVER_URL_POINT.GetString(),
               U::m_VELSERVER_UPLOADHTMLPAGE_METHOD.GetString(), query.GetString());
    // The fields travel in the address and the file in the body. On failure strReply holds the
    // server's code or an error text, or stays empty if the upload could not begin.
    return HttpUpLoadFile(url, strFilePath, strReply, fileName);
}
