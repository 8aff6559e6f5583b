// CVelServerUrlEx: everything needed to reach the three service servers
// (main, mobile data, cloud backup): addresses and ports, reply codes, and
// the path and parameter template of every request. Addresses and ports come
// from VelClient.ini (section SYSCONFIG) when a shop sets them there.
#pragma once

#include "afx.h"

#include <initializer_list>
#include <string>

class CVelServerUrlEx {
public:
    CVelServerUrlEx();

    // The one instance, made while the library loads.
    static CVelServerUrlEx* hInstance;

    // Puts back the delivered addresses, applies the brand switch of the
    // value "_VELCUSTVER" and then the settings of VelClient.ini:
    // ServerHost/ServerPort (main), MobServerHost/MobServerPort (mobile data),
    // CloudServerHost/CloudServerPort (cloud backup). A host may carry its
    // scheme ("https://h" or "http://h", none means http): the "_GET" members
    // get it in front, the "_POST" members are the bare host. ServerCaFile
    // names a certificate authority (PEM) trusted besides the system's, for a
    // shop whose own server certificate it signed.
    static void LoadSettings();

    // True when a configured root naming this host (bare, any case) has https.
    static bool IsSecureHost(LPCTSTR pszHost);
    // The address with "https://" for "http://" when its host is a root
    // configured with https: the requests built from "http://%s:%s…"
    // templates then never leave such a server's TLS.
    static CString SecureUrl(LPCTSTR pszUrl);
    // True when the address is http or https on the host of one of the three
    // configured roots (any port), and https where that root names https.
    // Whatever a reply tells the program to fetch must pass this: files come
    // only from the servers the shop configured.
    static bool IsConfiguredHostUrl(LPCTSTR pszUrl);
    // The authority file of ServerCaFile (native path), empty for none.
    static std::string CaFile();

    // Fills the %s and %d places of a "|" template with plain values (numbers
    // given as text). A value holding "|" would add or
    // override fields of the list, so it is refused: the result is false and
    // strOut is emptied.
    static bool FillParam(CString& strOut, const wchar_t* pszTemplate, std::initializer_list<CString> values);

    // ---- addresses and ports ----
    static CString m_BRM_HOME_PAGE;
    static CString m_VEL_HOME_PAGE;
    static CString m_VELSERVER_URL_ROOT_GET;
    static CString m_VELSERVER_URL_ROOT_POST;
    static CString m_VELSERVER_URL_MOB_GET;
    static CString m_VELSERVER_URL_MOB_POST;
    static CString m_VEL_WEB_HOMEPAGE;
    static CString m_VELCLOUD_ROOT_GET;
    static CString m_VELCLOUD_ROOT_POST;
    static CString m_VELSERVER_URL_POINT;
    static CString m_VELSERVER_MOB_PORT;
    static CString m_VELCLOUD_URL_POINT;
    static CString m_BRMWEB_HOME_PAGE;

    // ---- reply codes ----
    static CString m_VELSERVER_RESULT_OK;
    static CString m_VELSERVER_RESULT_SERERR;
    static CString m_VELSERVER_RESULT_FILENOTEXIST;
    static CString m_VELSERVER_RESULT_ERROR;

    // ---- paths and templates ----
    static CString m_VELSERVER_URL_CHECKUPDATE;
    static CString m_VELSERVER_URL_UPLOADLOG_METHOD;
    static CString m_VELSERVER_URL_UPLOADLOG_PARAM;
    static CString m_VELSERVER_URL_LOGINOUT;
    static CString m_VELSERVER_URL_LOGINOUT_PARAM;
    static CString m_VELSERVER_URL_UPDATEUSER;
    static CString m_VELSERVER_URL_UPDATEUSER_PARAM;
    static CString m_VELSERVER_URL_GETUSERINFO_URL;
    static CString m_VELSERVER_URL_APPLY_DEALER;
    static CString m_VELSERVER_ORDERTYPE_DEMAND;
    static CString m_VELSERVER_NEWORDERCODE_METHOD;
    static CString m_VELSERVER_UPLOADFILE_METHOD;
    static CString m_VELSERVER_UPLOADFILE_PARAM;
    static CString m_VELSERVER_UPLOADORDER_METHOD;
    static CString m_VELSERVER_UPLOADORDER_PARAM;
    static CString m_VELSERVER_UPLOADSHOPINFO_METHOD;
    static CString m_VELSERVER_UPLOADSHOPINFO_PARAM;
    static CString m_VELSERVER_UPLOADHTMLPAGE_METHOD;
    static CString m_VELSERVER_UPLOADHTMLPAGE_PARAM;
    static CString m_VELSERVER_SENDNUM;
    static CString m_VELSERVER_SENDNUM_URL;
    static CString m_VELSERVER_UPLOAD_TEMPLATE;
    static CString m_VELSERVER_UPLOAD_TEMPLATE_PARAM;
    static CString m_VELSERVER_GET_TEMPLATE;
    static CString m_VELSERVER_GET_TEMPLATE_URL;
    static CString m_VELSERVER_SMS_HISTORY;
    static CString m_VELSERVER_SMS_HISTORY_URL;
    static CString m_VELSERVER_GET_GSMMESSAGE;
    static CString m_VELSERVER_GET_GSMMESSAGE_URL;
    static CString m_VELSERVER_APPGET_ALL;
    static CString m_VELSERVER_APPGET_GROUP;
    static CString m_VELSERVER_APPGET_URL;
    // The web page of one app: server address with its scheme, port, app code.
    static CString m_VELSERVER_APPDETAIL_URL;
    static CString m_VELSERVER_REG;
    static CString m_VELSERVER_REG_PARAM;
    static CString m_VELSERVER_LOGIN;
    static CString m_VELSERVER_LOGIN_PARAM;
    static CString m_VELSERVER_SSO;
    static CString m_VELSERVER_SSO_PARAM;
    static CString m_VELSERVER_SSO_URL;
    static CString m_VELSERVER_BUY;
    static CString m_VELSERVER_BUY_PARAM;
    static CString m_VELSERVER_BUY_URL;
    static CString m_VELSERVER_FIND;
    static CString m_VELSERVER_FIND_PARAM;
    static CString m_VELSERVER_DONATEMONEY;
    static CString m_VELSERVER_DONATEMONEY_PARAM;
    static CString m_VELSERVER_DONATEMONEY_URL;
    static CString m_VELSERVER_LEAVEMSG;
    static CString m_VELSERVER_LEAVEMSG_URL;
    static CString m_VELSERVER_BROADCAST;
    static CString m_VELSERVER_BROADCAST_URL;
    static CString m_VELSERVER_HOMEPAGE_STATUS;
    static CString m_VELSERVER_HOMEPAGE_STATUS_URL;
    static CString m_VELSERVER_SETSHOPPWD;
    static CString m_VELSERVER_SETSHOPPWD_PARAM;
    static CString m_VELSERVER_SETSHOPPWD_URL;
    static CString m_VELSERVER_SHOPNAMECHECK;
    static CString m_VELSERVER_GETBASEDBVER;
    static CString m_VELSERVER_GETSHOPLIST;
    static CString m_VELSERVER_GETRSBILLSTATUS_PARAM;
    static CString m_VELSERVER_GETRSBILLSTATUS_URL;
    static CString m_VELSERVER_GETRCLOUDORDERLSTATUS_PARAM;
    static CString m_VELSERVER_GETRCLOUDORDERSTATUS_URL;
    static CString m_VELSERVER_UPDATERCLOUDORDERSTATUS_URL;
    static CString m_VELSERVER_UPDATECLOUDORDERLSTATUS_PARAM;
    static CString m_VELSERVER_PICUPDATECHECK_URL;
    static CString m_VELSERVER_PICUPDATECHECK_PARAM;
    static CString m_VELSERVER_PICUPLOAD_PARAM;
    static CString m_VELSERVER_PICDOWNLOAD_PARAM;
    static CString m_VELSERVER_DOWNLOAD_RSBILLDATA;
    static CString m_VELSERVER_DOWNLOAD_RSBILLDATA_PARAM;
    static CString m_VELSERVER_DOWNLOAD_CLOUDDATA;
    static CString m_VELSERVER_UPLOADDATA_PARAM_CODE;
    static CString m_VELSERVER_UPLOADDATA_MOBJOSN_ZIP;
    static CString m_VELSERVER_UPLOADDATA_PARAM_REQSTORE;
    static CString m_VELSERVER_UPLOADDATA_PARAM_CLOUDORDER;
    static CString m_VELSERVER_UPLOADDATA_PARAM_SALECHECKRPT;
    static CString m_VELSERVER_UPLOADDATA_PARAM;
    static CString m_VELSERVER_UPLOADDATA_METHOD;
    static CString m_VELSERVER_DOWNLOAD_METHOD;
    static CString m_VELSERVER_MOBSSO;
    static CString m_VELSERVER_MOBSSO_URL;
    static CString m_VELSERVER_MOB_OTHERSTOCK;
    static CString m_VELSERVER_MOB_SHOPDEL;
    static CString m_VELCLIENT_LOGIN_PARAM;
    static CString m_VELCLIENT_LOGIN_URL;
    static CString m_VELCLIENT_CONNECT_PARAM;
    static CString m_VELCLIENT_CONNECT_URL;
    static CString m_VELCLIENT_LOGOUT_URL;
    static CString m_VELCLIENT_LOGOUT_PARAM;
    static CString m_VELCLIENT_QUERY_LOGINKEY_URL;
    static CString m_VELCLIENT_QUERY_LOGINKEY_PARAM;
    static CString m_VELCLIENT_DOWNLOAD;
    static CString m_VELCLIENT_DOWNLOAD_PARAM;
    static CString m_VELCLIENT_UPLOADDATA_PARAM;
    static CString m_VELCLIENT_WEBUPDATE_URL;
    // Drops what the shop's extension PCs uploaded and the host has not taken.
    static CString m_VELCLIENT_CLEAREXTEN_URL;
    static CString m_VELCLIENT_WEBUPDATE_PARAM;
    static CString m_VELCLIENT_LOGINWEB;
    static CString m_VELCLIENT_LOGINWEB_PARAM;
    static CString m_VELCLIENT_LOGINWEB_URL;
    static CString m_VELVIPCARD_UPLOAD;
    static CString m_VELVIPCARDOPT_UPLOAD;
    static CString m_VELVIPCARDOPT_DOWNLOAD;
    static CString m_VELVIPCARDOPT_BASEDOWNLOAD;
    static CString m_VELVIPCARDOPT_UPDATE;
    static CString m_VELVIPCARDBASE_UPDATE;
    static CString m_VELVIPCARDQC_UPDATE;
    static CString m_VELVIPCARD_UPLOAD_PARAM;
    static CString m_VELVIPCARDOPT_UPLOAD_PARAM;
    static CString m_VELVIPCARD_DELETE;
    static CString m_VELCLOUD_CHECK;
    static CString m_VELCLOUND_UPLOAD;
    static CString m_VELCLOUND_UPLOAD_PARAM;
    static CString m_VELCLOUND_DOWNLOAD;
    static CString m_VELCLOUND_FILELIST;
};
