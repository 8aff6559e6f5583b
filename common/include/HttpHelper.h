// CHttpHelper: the one HTTP client of the suite (form POST, plain and timed
// GET, downloads and uploads with progress) and the server requests that
// several modules share. Every operation blocks its caller; failures end in
// 0, an empty text or "Error", with a log line where it helps. A root set to
// https in VelClient.ini is reached over TLS with its certificate and host
// checked, whatever the caller's address or flag says. Log lines
// carry addresses without their query, so no "param=" value, password or key
// reaches the log.
#pragma once

#include "afx.h"

#include <json/value.h>

class CDownLoadTask;

class CHttpHelper {
public:
    CHttpHelper();
    ~CHttpHelper();
    // Each object has its own completion event.
    CHttpHelper(const CHttpHelper&);
    CHttpHelper& operator=(const CHttpHelper&);

    // ---- transport ----
    // 1 when the server answered 200 and the whole reply (at most 262144
    // bytes) was read; a longer reply is a failure.
    static int SendRequestByPost(LPCTSTR pszServer, LPCTSTR pszObject, const char* pBody, DWORD dwLength,
                                 CString& strReply, int bSecure, int nPort);
    static int HttpsSendRequestByPost(LPCTSTR pszServer, int nPort, LPCTSTR pszObject, const char* pBody,
                                      DWORD dwLength, CString& strReply);
    // Bounds of what a server may send. A text reply longer than its bound
    // (or announcing more) is "Error"; a download passing its ceiling fails
    // and its ".part" goes.
    static constexpr long long kTextReplyMax = 4LL << 20;      // answers, lists, the catalogue
    static constexpr long long kCardReplyMax = 32LL << 20;     // a shop's member cards and their moves
    static constexpr long long kPictureMax = 16LL << 20;       // one product picture
    static constexpr long long kDataFileMax = 256LL << 20;     // a packet archive, an order file, an app
    static constexpr long long kDownloadMax = 1LL << 30;       // anything else (program packages)
    static constexpr long long kBackupMax = 16LL << 30;        // a cloud backup of the database

    // The reply body, or "Error". iCodePage 0 reads it as UTF-8, else GBK.
    CString SendRequestByGetAsync(LPCTSTR pszUrl, DWORD dwTimeoutMs, int iCodePage,
                                  long long nMaxBytes = kTextReplyMax);
    static CString SendRequestByGet(LPCTSTR pszUrl, int iCodePage, long long nMaxBytes = kTextReplyMax);
    // 1 when the whole body of a 200 answer is in the file. The file is only
    // replaced when the download succeeded.
    static int HttpDownLoadFile(LPCTSTR pszUrl, LPCTSTR pszFilePath);
    static int HttpDownLoadFile(LPCTSTR pszUrl, LPCTSTR pszFilePath, CDownLoadTask* pTask,
                                long long nMaxBytes = kDownloadMax);
    // Multipart upload of the file as the part "upload"; 1 when the server
    // answered "000" or "000|...".
    static int HttpUpLoadFile(LPCTSTR pszUrl, LPCTSTR pszFilePath, CString& strReply, CString strFileName);
    static int HttpUpLoadFile(LPCTSTR pszUrl, LPCTSTR pszFilePath, CString& strReply, CDownLoadTask* pTask,
                              CString strFileName);
    // The whole file as the raw request body.
    static int HttpUpLoadFile(LPCTSTR pszServer, int nPort, LPCTSTR pszObject, LPCTSTR pszFilePath);

    // ---- web sign-on and account requests ----
    // Opens a web address (http or https only) in the user's browser.
    static int OpenUrl(LPCTSTR pszUrl);
    // The target page is the program's own text; fields of its own may
    // follow it after a "|" ("userCenter|key=sjtj").
    static CString LoginAndGotoUrl(CString strUserName, CString strPassword, CString strUrl);
    // Opens the purchase page of a service item for the account, signed on.
    static CString OpenAppBuyUrl(CString strUserName, CString strPassword, CString strServiceCode,
                                 CString strOrderType);
    static CString ClientLoginWeb(CString strUserName, CString strPassword);
    static CString SetShopPwd(CString strUserName, CString strPassword, CString strShopName, CString strShopPwd);
    // The account's details, or the integer 0.
    static Json::Value GetUserInfo(CString strKey, CString strFlag);

    // ---- server queries (one object must not run two at once) ----
    CString GetHomePageStatus(CString strKey);
    CString GetSendNum(CString strUserName, CString strServiceCode);
    CString GetSMSBalance(CString strUserName);
    CString GetSMSTemplate(CString strUserName, CString strOrderNumb);
    CString GetGsmMessage();
    CString GetBroadcast(CString strUserName, CString strGuid, CString strProdType, CString strKey);
    static CString GetWebDBVer(CString strUserName, CString strShopName);
    static int CheckMobSerDBVer(CString strUserName, CString strShopName, CString strBaseVer);

    // ---- message and bill sending ----
    static CString SendSMS(CString strUserName, CString strMobiles, CString strContent, int iRoute);
    static int SendBill(CString strUserName, CString strEmail, CString strKey, CString strFilePath,
                        CString strServiceKind, CString& strReply);

    // What a failed refusal of a value holding "|" returns.
    static const wchar_t* const kParamError;

private:
    HANDLE m_hEvent = nullptr;
    void* m_hRequest = nullptr; // the running timed GET's connection
};
