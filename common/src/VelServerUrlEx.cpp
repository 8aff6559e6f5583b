/*
 * Holds the request templates and works out which servers they are sent to. LoadSettings fills the
 * roots and ports in layers, built-in hosts first, then the branded ones, then the client's INI
 * values, and notes which hosts were given as https. That set of hosts is shared state: SecureUrl
 * uses it to lift http addresses to https, and IsConfiguredHostUrl uses it to turn down plain http
 * to such a host. Creating the single instance runs LoadSettings during static initialisation, so
 * the roots are filled before main starts. FillParam puts values into the templates without printf
 * formatting.
 */
#include "VelServerUrlEx.h"

#include "NetClient.h"
#include "Util.h"

#include <algorithm>
#include <cwctype>
#include <set>

namespace {

// The servers the suite is delivered with.
const wchar_t* const kMainHost = L"server.brenmora.com";
const wchar_t* const kMobHost = L"mob.brenmora.com";
// Stands in for the mobile and cloud hosts only; the main server has no branded counterpart.
const wchar_t* const kBrandMobHost = L"mob.tamwerik.com";

// Hosts (lower case) of the roots set to https, and the shop's authority file.
std::set<std::wstring>& SecureHosts()
{
    // A function-local static is built on first use, so it is ready when LoadSettings runs during
    // static initialisation, wherever that call comes from.
    static std::set<std::wstring> hosts;
    return hosts;
}

// The path is kept as UTF-8 and is empty when none is configured.
std::string& CaFileSetting()
{
    static std::string file;
    return file;
}

// Hosts are folded both when stored and when looked up, which makes the comparisons ignore case.
std::wstring Lower(CString text)
{
    std::wstring s(text.GetString());
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return s;
}

// "https://h/", "http://h" or "h" to its host and whether it names https.
CString SplitRoot(CString value, bool& secure)
{
    value.Trim();
    secure = false;
    // The lowered copy serves only the scheme test; the returned host keeps the case it was typed
    // in.
    CString lower = value;
    lower.MakeLower();
    if (lower.Left(8) == L"https://") {
        secure = true;
        value = value.Mid(8);
    } else if (lower.Left(7) == L"http://") {
        value = value.Mid(7);
    }
    while (!value.IsEmpty() && value.Right(1) == L"/") value = value.Left(value.GetLength() - 1);
    return value;
}

} // namespace

// The roots and ports down to m_BRMWEB_HOME_PAGE start empty and get their values in LoadSettings;
// the strings after them are fixed here.
CString CVelServerUrlEx::m_BRM_HOME_PAGE;
CString CVelServerUrlEx::m_VEL_HOME_PAGE;
CString CVelServerUrlEx::m_VELSERVER_URL_ROOT_GET;
CString CVelServerUrlEx::m_VELSERVER_URL_ROOT_POST;
CString CVelServerUrlEx::m_VELSERVER_URL_MOB_GET;
CString CVelServerUrlEx::m_VELSERVER_URL_MOB_POST;
CString CVelServerUrlEx::m_VEL_WEB_HOMEPAGE;
CString CVelServerUrlEx::m_VELCLOUD_ROOT_GET;
CString CVelServerUrlEx::m_VELCLOUD_ROOT_POST;
CString CVelServerUrlEx::m_VELSERVER_URL_POINT;
CString CVelServerUrlEx::m_VELSERVER_MOB_PORT;
CString CVelServerUrlEx::m_VELCLOUD_URL_POINT;
CString CVelServerUrlEx::m_BRMWEB_HOME_PAGE;
CString CVelServerUrlEx::m_VELSERVER_RESULT_OK = L"000";
CString CVelServerUrlEx::m_VELSERVER_RESULT_SERERR = L"002";
CString CVelServerUrlEx::m_VELSERVER_RESULT_FILENOTEXIST = L"003";
CString CVelServerUrlEx::m_VELSERVER_RESULT_ERROR = L"Error";
// Placeholders are filled by position, so adding, removing or reordering one means changing the
// callers that supply the values in the same step.
CString CVelServerUrlEx::m_VELSERVER_URL_CHECKUPDATE = L"/dodirUV/ajax_checkUpdate?version=%s&prodType=%s&guid=%s&updateVersion=%s";
CString CVelServerUrlEx::m_VELSERVER_URL_UPLOADLOG_METHOD = L"/dodirUV/funcOperate?";
CString CVelServerUrlEx::m_VELSERVER_URL_UPLOADLOG_PARAM = L"jsonParam=%s";
CString CVelServerUrlEx::m_VELSERVER_URL_LOGINOUT = L"/dodirUV/cLoginOrout?";
CString CVelServerUrlEx::m_VELSERVER_URL_LOGINOUT_PARAM = L"cm.guid=%s&cm.status=%s&cm.funcId=0&cm.parentNo=%s&cm.userName=%s&cm.userId=%s&cm.version=%s";
CString CVelServerUrlEx::m_VELSERVER_URL_UPDATEUSER = L"/cloudServer/sc/ajax_updateUserInfo?";
CString CVelServerUrlEx::m_VELSERVER_URL_UPDATEUSER_PARAM = L"reg.userName=%s&reg.email=%s&reg.realName=%s&reg.qq=%s&reg.phoneNumb=%s&reg.address=%s&reg.saleMainInfo=%s&reg.companyName=%s&reg.parentNo=%s";
CString CVelServerUrlEx::m_VELSERVER_URL_GETUSERINFO_URL = L"http://%s:%s/cloudServer/sc/ajax_queryUserInf?key=%s&flag=%s";
CString CVelServerUrlEx::m_VELSERVER_URL_APPLY_DEALER = L"http://%s:%s/cloudServer/sc/ajax_updUserType?key=%s&flag=2";
CString CVelServerUrlEx::m_VELSERVER_ORDERTYPE_DEMAND = L"1";
CString CVelServerUrlEx::m_VELSERVER_NEWORDERCODE_METHOD = L"/velhub/sc/ajax_creatOrderNumb";
CString CVelServerUrlEx::m_VELSERVER_UPLOADFILE_METHOD = L"/velhub/sc/orderUpload?";
CString CVelServerUrlEx::m_VELSERVER_UPLOADFILE_PARAM = L"odm.orderNumb=%s&userName=%s&odm.fileType=1&upload=";
CString CVelServerUrlEx::m_VELSERVER_UPLOADORDER_METHOD = L"/velhub/sc/ajax_addOrder?";
CString CVelServerUrlEx::m_VELSERVER_UPLOADORDER_PARAM = L"odm.orderNumb=%s&odm.userName=%s&odm.phoneNumb=%s&odm.qq=%s&odm.userRemark=%s&odm.serviceType=%s&odm.hopeDate=%s&odm.customerName=%s&odm.url=%s&odm.content=%s&odm.title=%s&odm.days=%s";
CString CVelServerUrlEx::m_VELSERVER_UPLOADSHOPINFO_METHOD = L"/cloudServer/sc/fileUpload?";
CString CVelServerUrlEx::m_VELSERVER_UPLOADSHOPINFO_PARAM = L"reg.webShopName=%s&reg.webShopPhone=%s&reg.webShopQQ=%s&reg.webShopEmail=%s&reg.webShopAdds=%s&reg.webShopLinkMan=%s&reg.webShopIndustry=%s&reg.webShopMainService=%s&reg.webShopDsc=%s&reg.id=%s&shopLogo=%s&prodPic1=%s&prodPic2=%s&prodPic3=%s&prodPic4=%s&prodPic5=%s&isUploadAndUpdate=%s&upload=";
CString CVelServerUrlEx::m_VELSERVER_UPLOADHTMLPAGE_METHOD = L"/cloudServer/sc/uploadHtml?";
CString CVelServerUrlEx::m_VELSERVER_UPLOADHTMLPAGE_PARAM = L"userName=%s&email=%s&key=%s&serviceCode=%s&upload=";
CString CVelServerUrlEx::m_VELSERVER_SENDNUM = L"/cloudServer/sc/ajax_checkCnbCount?";
CString CVelServerUrlEx::m_VELSERVER_SENDNUM_URL = L"http://%s:%s%suserName=%s&serviceCode=%s";
CString CVelServerUrlEx::m_VELSERVER_UPLOAD_TEMPLATE = L"/velhub/sc/ajax_addOrder?";
CString CVelServerUrlEx::m_VELSERVER_UPLOAD_TEMPLATE_PARAM = L"odm.orderNumb=%s&odm.userName=%s&odm.phoneNumb=%s&odm.qq=%s&odm.userRemark=%s&odm.serviceType=%s&odm.hopeDate=%s&odm.customerName=%s&odm.url=%s&odm.content=%s&odm.title=%s&odm.days=%s";
CString CVelServerUrlEx::m_VELSERVER_GET_TEMPLATE = L"/velhub/sc/ajax_queryOrdersIntf?";
CString CVelServerUrlEx::m_VELSERVER_GET_TEMPLATE_URL = L"http://%s:%s%sorderNumb=%s";
CString CVelServerUrlEx::m_VELSERVER_SMS_HISTORY = L"/velhub/sc/msgHistoryForClient?";
CString CVelServerUrlEx::m_VELSERVER_SMS_HISTORY_URL = L"http://%s:%s%sisView=1&key=%s&userName=%s";
CString CVelServerUrlEx::m_VELSERVER_GET_GSMMESSAGE = L"/velhub/sc/ajax_queryGSMMsg";
// No key follows the path here, which is why m_VELSERVER_GET_GSMMESSAGE has no "?" at its end.
CString CVelServerUrlEx::m_VELSERVER_GET_GSMMESSAGE_URL = L"http://%s:%s%s";
CString CVelServerUrlEx::m_VELSERVER_APPGET_ALL = L"/dodirUV/ajax_queryApp?";
CString CVelServerUrlEx::m_VELSERVER_APPGET_GROUP = L"/dodirUV/ajax_queryApp?appGroupCode=";
CString CVelServerUrlEx::m_VELSERVER_APPGET_URL = L"http://%s:%s%sappGroupCode=%s&version=%s&skey=%s";
// Unlike its neighbours this one has no scheme of its own, so the first value has to bring it, as
// m_VELSERVER_URL_ROOT_GET does, and not the bare POST host.
CString CVelServerUrlEx::m_VELSERVER_APPDETAIL_URL = L"%s:%s/dodirUV/ct_appDetail?appCode=%s";
CString CVelServerUrlEx::m_VELSERVER_REG = L"/cloudServer/sc/ajax_registerSave?";
// Lists joined with "|" travel as the single value of a "param=" key, whereas those joined with
// "&" are ordinary request keys. A "|" inside a value would therefore split it into two fields,
// which FillParam prevents.
CString CVelServerUrlEx::m_VELSERVER_REG_PARAM = L"userName=%s|password=%s|email=%s|parentNo=%s";
CString CVelServerUrlEx::m_VELSERVER_LOGIN = L"/cloudServer/sc/ajax_login?";
CString CVelServerUrlEx::m_VELSERVER_LOGIN_PARAM = L"userName=%s|password=%s";
CString CVelServerUrlEx::m_VELSERVER_SSO = L"/cloudServer/sc/sso?";
CString CVelServerUrlEx::m_VELSERVER_SSO_PARAM = L"url=%s|userName=%s|password=%s";
CString CVelServerUrlEx::m_VELSERVER_SSO_URL = L"http://%s:%s%sparam=%s";
CString CVelServerUrlEx::m_VELSERVER_BUY = L"/cloudServer/sc/sso?";
CString CVelServerUrlEx::m_VELSERVER_BUY_PARAM = L"url=customerBuy|serviceCode=%s|userName=%s|password=%s|orderType=%s";
CString CVelServerUrlEx::m_VELSERVER_BUY_URL = L"http://%s:%s%sparam=%s";
CString CVelServerUrlEx::m_VELSERVER_FIND = L"/cloudServer/sc/ajax_findPW?";
CString CVelServerUrlEx::m_VELSERVER_FIND_PARAM = L"email=%s|password=%s";
CString CVelServerUrlEx::m_VELSERVER_DONATEMONEY = L"/cloudServer/sc/sso?";
CString CVelServerUrlEx::m_VELSERVER_DONATEMONEY_PARAM = L"url=donateMoney|money=%s|userName=%s|password=%s|guid=%s";
CString CVelServerUrlEx::m_VELSERVER_DONATEMONEY_URL = L"http://%s:%s%sparam=%s";
CString CVelServerUrlEx::m_VELSERVER_LEAVEMSG = L"/velhub/sc/ajax_queryLeaveMsg?";
CString CVelServerUrlEx::m_VELSERVER_LEAVEMSG_URL = L"http://%s:%s%suserName=%s";
CString CVelServerUrlEx::m_VELSERVER_BROADCAST = L"/velhub/sc/ajax_broadcast?";
CString CVelServerUrlEx::m_VELSERVER_BROADCAST_URL = L"http://%s:%s%suserName=%s&guid=%s&prodType=%s&key=%s";
CString CVelServerUrlEx::m_VELSERVER_HOMEPAGE_STATUS = L"/cloudServer/sc/ajax_queryUserWebPageStatus?";
CString CVelServerUrlEx::m_VELSERVER_HOMEPAGE_STATUS_URL = L"http://%s:%s%skey=%s";
CString CVelServerUrlEx::m_VELSERVER_SETSHOPPWD = L"/velhubMob/intf_updateShopPSW?";
CString CVelServerUrlEx::m_VELSERVER_SETSHOPPWD_PARAM = L"userName=%s|password=%s|shopName=%s|shopPW=%s";
CString CVelServerUrlEx::m_VELSERVER_SETSHOPPWD_URL = L"http://%s:%s%sparam=%s";
CString CVelServerUrlEx::m_VELSERVER_SHOPNAMECHECK = L"/velhubMob/intf_queryShopNameIsUse?userName=%s&shopName=%s";
// The key is spelled dbBaseVesion in each template that carries it. It is part of the request
// text, so correcting the spelling here would change what is sent.
CString CVelServerUrlEx::m_VELSERVER_GETBASEDBVER = L"/velhubMob/pcDbVersionCheck?userName=%s&dbBaseVesion=%s&shopName=%s&userType=local";
CString CVelServerUrlEx::m_VELSERVER_GETSHOPLIST = L"/velhubMob/queryUserShops?userName=%s&userType=local";
CString CVelServerUrlEx::m_VELSERVER_GETRSBILLSTATUS_PARAM = L"userName=%s|password=%s|shopName=%s|searchTime=%s|userType=local";
CString CVelServerUrlEx::m_VELSERVER_GETRSBILLSTATUS_URL = L"/velhubMob/intf_dbdCheckUpdate?param=%s";
CString CVelServerUrlEx::m_VELSERVER_GETRCLOUDORDERLSTATUS_PARAM = L"userName=%s|password=%s|shopName=%s|searchTime=%s|userType=local";
CString CVelServerUrlEx::m_VELSERVER_GETRCLOUDORDERSTATUS_URL = L"/velhubMob/intf_feidCheckUpdate?param=%s";
CString CVelServerUrlEx::m_VELSERVER_UPDATERCLOUDORDERSTATUS_URL = L"/velhubMob/intf_updateFeid?param=%s";
CString CVelServerUrlEx::m_VELSERVER_UPDATECLOUDORDERLSTATUS_PARAM = L"userName=%s|shopName=%s|fileKey=%s|fileStatus=%s";
CString CVelServerUrlEx::m_VELSERVER_PICUPDATECHECK_URL = L"/velhubMob/intf_picCheckUpdate?param=%s";
CString CVelServerUrlEx::m_VELSERVER_PICUPDATECHECK_PARAM = L"userName=%s|password=%s|searchTime=%s|shopName=%s";
CString CVelServerUrlEx::m_VELSERVER_PICUPLOAD_PARAM = L"userName=%s|password=%s|fileName=%s|fileSize=%s|uploadType=pic|userType=local|shopName=%s";
CString CVelServerUrlEx::m_VELSERVER_PICDOWNLOAD_PARAM = L"userName=%s|password=%s|downloadFileName=%s|downloadType=pic";
CString CVelServerUrlEx::m_VELSERVER_DOWNLOAD_RSBILLDATA = L"/velhubMob/dbdDownload?param=%s";
CString CVelServerUrlEx::m_VELSERVER_DOWNLOAD_RSBILLDATA_PARAM = L"userName=%s|password=%s|downloadFileName=%s|userType=local";
CString CVelServerUrlEx::m_VELSERVER_DOWNLOAD_CLOUDDATA = L"/velhubMob/feidDownload?param=%s";
CString CVelServerUrlEx::m_VELSERVER_UPLOADDATA_PARAM_CODE = L"userName=%s|password=%s|dbBaseVesion=%s|dbCurVesion=%s|isDb=%s|userType=local|shopName=%s|iszip=1|fileNameList=%s|fileSize=%s";
CString CVelServerUrlEx::m_VELSERVER_UPLOADDATA_MOBJOSN_ZIP = L"userName=%s|password=%s|shopName=%s|iszip=1|fileNameList=%s|userType=local";
CString CVelServerUrlEx::m_VELSERVER_UPLOADDATA_PARAM_REQSTORE = L"userName=%s|toShopName=%s|uploadType=dbd|userType=local|password=%s|fileKey=%s|fileSize=%s|shopName=%s|fileStatus=%s|fileMD5=%s";
CString CVelServerUrlEx::m_VELSERVER_UPLOADDATA_PARAM_CLOUDORDER = L"userName=%s|shopName=%s|password=%s|toUserName=%s|toShopName=%s|uploadType=feid|userType=local|fileKey=%s|fileSize=%s|fileStatus=%s";
CString CVelServerUrlEx::m_VELSERVER_UPLOADDATA_PARAM_SALECHECKRPT = L"userName=%s|password=%s|shopName=%s|uploadType=xsjs|userType=local";
// Ends open at "upload=", so whatever is uploaded has to be the last part; a key added after it
// would become part of that value.
CString CVelServerUrlEx::m_VELSERVER_UPLOADDATA_PARAM = L"param=%s&upload=";
CString CVelServerUrlEx::m_VELSERVER_UPLOADDATA_METHOD = L"/velhubMob/pcUpload?";
CString CVelServerUrlEx::m_VELSERVER_DOWNLOAD_METHOD = L"/velhubMob/pcDownload?param=%s";
CString CVelServerUrlEx::m_VELSERVER_MOBSSO = L"/velhubMob/mobsso?";
CString CVelServerUrlEx::m_VELSERVER_MOBSSO_URL = L"http://%s:%s%sparam=%s";
// Has no placeholder: the parameter text is appended to the end, while most of the mobile paths
// above take it through "param=%s".
CString CVelServerUrlEx::m_VELSERVER_MOB_OTHERSTOCK = L"/velhubMob/intf_queryOtherShopStock?param=";
CString CVelServerUrlEx::m_VELSERVER_MOB_SHOPDEL = L"/velhubMob/intf_clearShopData?param=";
CString CVelServerUrlEx::m_VELCLIENT_LOGIN_PARAM = L"userName=%s|password=%s";
CString CVelServerUrlEx::m_VELCLIENT_LOGIN_URL = L"/velhubMob/intf_webCloudLogin?param=%s";
CString CVelServerUrlEx::m_VELCLIENT_CONNECT_PARAM = L"userName=%s|shopName=%s|password=%s|machineCode=%s|ishost=0|operateUser=%s|dbBaseVesion=%s|dbCurVesion=%s|prodVesion=%s";
CString CVelServerUrlEx::m_VELCLIENT_CONNECT_URL = L"/velhubMob/intf_webShopLogin?param=%s";
CString CVelServerUrlEx::m_VELCLIENT_LOGOUT_URL = L"/velhubMob/intf_webShopLogout?param=%s";
CString CVelServerUrlEx::m_VELCLIENT_LOGOUT_PARAM = L"userName=%s|shopName=%s|machineCode=%s|loginKey=%s";
CString CVelServerUrlEx::m_VELCLIENT_QUERY_LOGINKEY_URL = L"/velhubMob/intf_queryLoginKey?param=%s";
CString CVelServerUrlEx::m_VELCLIENT_QUERY_LOGINKEY_PARAM = L"userName=%s|shopName=%s|machineCode=%s";
CString CVelServerUrlEx::m_VELCLIENT_DOWNLOAD = L"/velhubMob/webDownload?param=%s";
CString CVelServerUrlEx::m_VELCLIENT_DOWNLOAD_PARAM = L"userName=%s|password=%s|downloadFileName=%s|shopName=%s";
// isDb, ishost and iszip are %d here, while isDb in m_VELSERVER_UPLOADDATA_PARAM_CODE is %s.
// printf-style formatting needs integers for these three; FillParam treats both kinds alike and
// takes text.
CString CVelServerUrlEx::m_VELCLIENT_UPLOADDATA_PARAM = L"userName=%s|password=%s|dbBaseVesion=%s|dbCurVesion=%s|isDb=%d|userType=local|shopName=%s|uploadType=web|ishost=%d|prodType=%s|machineCode=%s|iszip=%d|fileNameList=%s|prodVesion=%s";
CString CVelServerUrlEx::m_VELCLIENT_WEBUPDATE_URL = L"/velhubMob/intf_webCheckUpdate?param=%s";
CString CVelServerUrlEx::m_VELCLIENT_CLEAREXTEN_URL = L"/velhubMob/intf_clearExtenData?param=%s";
CString CVelServerUrlEx::m_VELCLIENT_WEBUPDATE_PARAM = L"userName=%s|shopName=%s|password=%s|machineCode=%s|ishost=%d|searchTime=%s|dbBaseVesion=%s|dbCurVesion=%s";
CString CVelServerUrlEx::m_VELCLIENT_LOGINWEB = L"/velhubMob/clientLogin?";
CString CVelServerUrlEx::m_VELCLIENT_LOGINWEB_PARAM = L"userName=%s|password=%s";
CString CVelServerUrlEx::m_VELCLIENT_LOGINWEB_URL = L"http://%s:%s%sparam=%s";
CString CVelServerUrlEx::m_VELVIPCARD_UPLOAD = L"/velhubMob/intf_addVipcardInfo?param=%s";
CString CVelServerUrlEx::m_VELVIPCARDOPT_UPLOAD = L"/velhubMob/intf_addVipcardOpt?param=%s";
CString CVelServerUrlEx::m_VELVIPCARDOPT_DOWNLOAD = L"/velhubMob/intf_queryVipcardInfo?param=%s";
CString CVelServerUrlEx::m_VELVIPCARDOPT_BASEDOWNLOAD = L"/velhubMob/intf_queryVipcardBaseInfo?param=%s";
CString CVelServerUrlEx::m_VELVIPCARDOPT_UPDATE = L"/velhubMob/intf_queryVipcardOtherSPOpt?param=%s";
CString CVelServerUrlEx::m_VELVIPCARDBASE_UPDATE = L"/velhubMob/intf_queryShopCard?param=%s";
CString CVelServerUrlEx::m_VELVIPCARDQC_UPDATE = L"/velhubMob/intf_queryVipcardOptQc?param=%s";
CString CVelServerUrlEx::m_VELVIPCARD_UPLOAD_PARAM = L"uploadType=addVipcardInfo|userName=%s|shopName=%s";
CString CVelServerUrlEx::m_VELVIPCARDOPT_UPLOAD_PARAM = L"uploadType=addVipcardOpt|userName=%s|shopName=%s";
CString CVelServerUrlEx::m_VELVIPCARD_DELETE = L"/velhubMob/intf_updateVipcard?param=%s";
CString CVelServerUrlEx::m_VELCLOUD_CHECK = L"/cloudBackup/intf_checkSizeCanUpload?userName=%s&size=%s";
CString CVelServerUrlEx::m_VELCLOUND_UPLOAD = L"/cloudBackup/pcUpload?";
CString CVelServerUrlEx::m_VELCLOUND_UPLOAD_PARAM = L"param=%s&size=%s&upload=";
CString CVelServerUrlEx::m_VELCLOUND_DOWNLOAD = L"/cloudBackup/download?param=%s";
CString CVelServerUrlEx::m_VELCLOUND_FILELIST = L"/cloudBackup/intf_fileList?userName=%s";

// Has to stay below the string definitions. Statics in one source file are built from top to
// bottom, so if this ran earlier, LoadSettings would assign to strings not yet constructed, and
// their own construction would follow afterwards.
CVelServerUrlEx* CVelServerUrlEx::hInstance = new CVelServerUrlEx();

CVelServerUrlEx::CVelServerUrlEx()
{
    LoadSettings();
}

// Can be called again after settings change: each root and port goes back to its default first, so
// a value removed from the INI file falls back properly. The first call comes from static
// initialisation, so the CUtil functions used here have to work that early.
void CVelServerUrlEx::LoadSettings()
{
    m_BRM_HOME_PAGE = L"http://www.brenmora.com";
    m_VEL_HOME_PAGE = L"http://service.brenmora.com";
    m_BRMWEB_HOME_PAGE = L"http://web.brenmora.com";
    m_VEL_WEB_HOMEPAGE = CString(L"http://") + kMobHost;
    // Each server has a GET root with the scheme and a POST root with the bare host. Both have to
    // be changed together, because the host checks below compare against the POST roots only.
    m_VELSERVER_URL_ROOT_GET = CString(L"http://") + kMainHost;
    m_VELSERVER_URL_ROOT_POST = kMainHost;
    m_VELSERVER_URL_MOB_GET = CString(L"http://") + kMobHost;
    m_VELSERVER_URL_MOB_POST = kMobHost;
    m_VELCLOUD_ROOT_GET = CString(L"http://") + kMobHost;
    m_VELCLOUD_ROOT_POST = kMobHost;
    m_VELSERVER_URL_POINT = L"8080";
    m_VELSERVER_MOB_PORT = L"80";
    m_VELCLOUD_URL_POINT = L"80";

    // A branded build keeps its mobile data and backups on its own server.
    if (CUtil::GetMemoryValue(L"_VELCUSTVER") == L"TAMWERIK") {
        // Runs after the defaults and before the INI values, so a host configured by the shop
        // still wins over the branded one. The main server and all ports keep their defaults. The
        // memory value is read only here, so setting it later has no effect until the next call.
        CString get = CString(L"http://") + kBrandMobHost;
        m_VELSERVER_URL_MOB_GET = get;
        m_VELSERVER_URL_MOB_POST = kBrandMobHost;
        m_VEL_WEB_HOMEPAGE = get;
        m_VELCLOUD_ROOT_GET = get;
        m_VELCLOUD_ROOT_POST = kBrandMobHost;
    }

    // Without this, a host switched from https back to http would stay marked as https after a
    // reload.
    SecureHosts().clear();
    auto apply = [](const wchar_t* hostKey, const wchar_t* portKey, CString& get, CString& post, CString& port) {
        bool secure = false;
        CString host = SplitRoot(CUtil::GetVelClientINIVal(L"SYSCONFIG", hostKey, L""), secure);
        if (!host.IsEmpty()) {
            post = host;
            get = CString(secure ? L"https://" : L"http://") + host;
            // The mark belongs to the host, not to the root or port. If one key names a host with
            // https and another names the same host with http, both count as https in the checks
            // below.
            if (secure) SecureHosts().insert(Lower(host));
        }
        CString p = CUtil::GetVelClientINIVal(L"SYSCONFIG", portKey, L"");
        p.Trim();
        if (!p.IsEmpty()) port = p;
    };
    apply(L"ServerHost", L"ServerPort", m_VELSERVER_URL_ROOT_GET, m_VELSERVER_URL_ROOT_POST, m_VELSERVER_URL_POINT);
    apply(L"MobServerHost", L"MobServerPort", m_VELSERVER_URL_MOB_GET, m_VELSERVER_URL_MOB_POST, m_VELSERVER_MOB_PORT);
    // The cloud root does not follow the mobile one, although both start on the same host: moving
    // only MobServerHost leaves the backups where they were. m_VEL_WEB_HOMEPAGE is not touched by
    // these keys either.
    apply(L"CloudServerHost", L"CloudServerPort", m_VELCLOUD_ROOT_GET, m_VELCLOUD_ROOT_POST, m_VELCLOUD_URL_POINT);
    CString ca = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"ServerCaFile", L"");
    ca.Trim();
    CaFileSetting() = ca.IsEmpty() ? std::string() : ca.ToUtf8();
}

// Expects a host without scheme or port. Null is looked up as an empty string, which is never
// stored, so the answer is false.
bool CVelServerUrlEx::IsSecureHost(LPCTSTR pszHost)
{
    return SecureHosts().count(Lower(pszHost ? pszHost : L"")) > 0;
}

CString CVelServerUrlEx::SecureUrl(LPCTSTR pszUrl)
{
    CString url = pszUrl ? pszUrl : L"";
    vel::net::UrlParts parts;
    // Testing the set first spares the conversion and parsing when no server is set to https.
    if (SecureHosts().empty() || !vel::net::SplitUrl(url.ToUtf8(), parts) || parts.scheme != "http") return url;
    if (!IsSecureHost(CString(parts.host.c_str()))) return url;
    return L"https://" + url.Mid(7);
}

// Tells whether an address leads to one of the three configured servers over an acceptable scheme.
// Port and path are not compared, so another port on the same host also passes.
bool CVelServerUrlEx::IsConfiguredHostUrl(LPCTSTR pszUrl)
{
    vel::net::UrlParts parts;
    if (!pszUrl || !vel::net::SplitUrl(CString(pszUrl).ToUtf8(), parts)) return false;
    if (parts.scheme != "http" && parts.scheme != "https") return false;
    // Userinfo ("user@host") or a bare IP in another spelling would make the
    // host text unlike the one compared here: SplitUrl gives the real host.
    const std::wstring host = Lower(CString(parts.host.c_str()));
    for (const CString* root : {&m_VELSERVER_URL_ROOT_POST, &m_VELSERVER_URL_MOB_POST, &m_VELCLOUD_ROOT_POST}) {
        if (Lower(*root) != host) continue;
        // The first matching root can decide, since the https mark depends on the host alone and
        // another root with the same host would give the same answer. https is accepted even for a
        // host not marked for it; http only for an unmarked one.
        return parts.scheme == "https" || !IsSecureHost(*root);
    }
    return false;
}

std::string CVelServerUrlEx::CaFile()
{
    return CaFileSetting();
}

// Fills the placeholders from left to right. Values left over once the placeholders run out are
// dropped, and placeholders left without a value stay in the text; both still return true. Nothing
// is URL-encoded here.
bool CVelServerUrlEx::FillParam(CString& strOut, const wchar_t* pszTemplate, std::initializer_list<CString> values)
{
    // Cleared first so that a refused value leaves an empty result instead of an old one. The
    // template must not point into strOut, as it is copied only after this.
    strOut.Empty();
    CString text = pszTemplate;
    int pos = 0;
    for (const CString& value : values) {
        // "|" separates the fields, so a value such as "a|shopName=b" would arrive as an extra
        // field; the whole fill is refused.
        if (value.Find(L'|') >= 0) return false;
        int at = pos;
        // Stops at %s or %d and steps over any other percent sign. One at the very end of the text
        // has no letter after it and ends the search.
        while ((at = text.Find(L'%', at)) >= 0 && at + 1 < text.GetLength() && text[at + 1] != L's' &&
               text[at + 1] != L'd')
            ++at;
        if (at < 0 || at + 1 >= text.GetLength()) break;
        // The placeholder is two characters long, hence at + 2.
        text = text.Left(at) + value + text.Mid(at + 2);
        // Continuing behind the inserted value keeps its own percent signs from being filled. With
        // "userName=%s|password=%s" and the values "a%s" and "b", the first goes in at 9 and pos
        // becomes 12, so the next match is the real one at 22 and the result is
        // "userName=a%s|password=b".
        pos = at + value.GetLength();
    }
    strOut = text;
    return true;
}
