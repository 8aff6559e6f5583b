/*
 * Carries out form POSTs, text GETs, file downloads and file uploads over vel::net::Connection.
 * The methods fill a Request, open the connection and then read the answer; text replies and
 * downloads are held to a byte bound and refused whole when they exceed it. DownLoad and UpLoad
 * can share a CDownLoadTask with another thread, adding to its byte count and ending early when
 * its stop event is set. Failures come back as 0 or as the text "Error", and addresses are logged
 * through LogUrl, without their query.
 */
#include "HttpHelper.h"

#include "CodePage.h"
#include "DownLoadTask.h"
#include "FileSystem.h"
#include "NetClient.h"
#include "SuperLog.h"
#include "Sync.h"
#include "VelServerUrlEx.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kBrowser = "Mozilla/4.0 (Compatible; MSIE 6.0;)";
const char* const kBoundary = "---------------------------7b4a6d158c9";
constexpr std::size_t kPostReplyMax = 262144;
constexpr std::size_t kDownloadChunk = 51200;
constexpr std::size_t kUploadChunk = 32768;
// The pause after each chunk of a transfer with a task. It also caps the speed: 51200 bytes per
// 300 ms is about 170 KB a second for a download.
constexpr DWORD kProgressPauseMs = 300;
// Error numbers of the log lines, as the Windows internet library numbers them.
constexpr int kErrTimeout = 12002;
constexpr int kErrAborted = 12030;
constexpr int kErrCannotConnect = 12029;

void Log(const CString& text)
{
    CSuperLog::WriteLog(text, CSuperLog::enLogInfoNormal, true);
}

std::string Utf8(LPCTSTR text)
{
    return CString(text ? text : L"").ToUtf8();
}

// The address for a log line: never its query, which may carry "param=".
CString LogUrl(LPCTSTR url)
{
    return CString(vel::net::UrlWithoutQuery(Utf8(url)).c_str());
}

int ErrorNumber(vel::net::Error e)
{
    switch (e) {
    case vel::net::Error::Timeout: return kErrTimeout;
    case vel::net::Error::Connect: return kErrCannotConnect;
    // Everything but a timeout or a failed connect shares this number, so the log does not tell
    // such errors apart.
    default: return kErrAborted;
    }
}

CString DecodeText(const std::string& bytes, int iCodePage)
{
    // Text ends at the first zero byte. Code page 0 selects UTF-8 and any other value GBK.
    std::string_view upToZero(bytes.data(), strnlen(bytes.data(), bytes.size()));
    return iCodePage == 0 ? CString(vel::DecodeCodePage(CP_UTF8, upToZero)) : vel::FromGbk(upToZero);
}

// A request to one of the servers: a root set to https stays on TLS, and the
// shop's own authority is trusted besides the system's.
vel::net::Request ServerRequest(LPCTSTR url)
{
    vel::net::Request r;
    r.url = Utf8(CVelServerUrlEx::SecureUrl(url));
    r.caFile = CVelServerUrlEx::CaFile();
    return r;
}

void LogTooLong(const char* who, long long bound, LPCTSTR url)
{
    CString line;
    line.Format(L"%s: reply longer than %lld bytes, ", CString(who).GetString(), bound);
    Log(line + LogUrl(url));
}

// The whole body up to the bound: false when it failed, was longer or
// announced more (then nothing of it is read).
bool ReadBounded(vel::net::Connection& c, long long bound, std::string& body, bool& tooLong)
{
    tooLong = false;
    body.clear();
    // A negative length, meaning none was announced, passes this test, so the loop below has to
    // count the bytes as well.
    if (c.ContentLength() > bound) {
        tooLong = true;
        return false;
    }
    char chunk[4096];
    for (;;) {
        long n = c.Read(chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) return true;
        // Tested before appending, so the body never grows past the bound; a body of exactly that
        // size is accepted.
        if (static_cast<long long>(body.size()) + n > bound) {
            tooLong = true;
            body.clear();
            return false;
        }
        body.append(chunk, static_cast<std::size_t>(n));
    }
}

bool IsSet(HANDLE ev)
{
    // A wait of zero only polls. The task's event is manual-reset, so polling does not use the
    // signal up and later checks still see it.
    return ev && WaitForSingleObject(ev, 0) == WAIT_OBJECT_0;
}

// Fills the buffer up to its size unless the body ends first: the count,
// or -1 on failure.
long ReadFull(vel::net::Connection& c, char* buf, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        long n = c.Read(buf + got, size - got);
        if (n < 0) return -1;
        // A count below size therefore means the body has ended, which both DownLoad and UpLoad
        // rely on.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

} // namespace

const wchar_t* const CHttpHelper::kParamError = L"参数错误";

// Manual-reset and initially unset; SendRequestByGetAsync sets it once its connection is open.
CHttpHelper::CHttpHelper() : m_hEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

CHttpHelper::~CHttpHelper()
{
    if (m_hEvent) CloseHandle(m_hEvent);
}

// A copy gets an event of its own. Sharing the handle would make two destructors close it.
CHttpHelper::CHttpHelper(const CHttpHelper&) : CHttpHelper() {}

CHttpHelper& CHttpHelper::operator=(const CHttpHelper&)
{
    // Each object keeps its own event and request pointer, so there is nothing to take over.
    return *this;
}

// ---------------------------------------------------------------- POST

int CHttpHelper::SendRequestByPost(LPCTSTR pszServer, LPCTSTR pszObject, const char* pBody, DWORD dwLength,
                                   CString& strReply, int bSecure, int nPort)
{
    vel::net::Request r;
    r.method = "POST";
    r.caFile = CVelServerUrlEx::CaFile();
    // TLS is used when the caller asks for it or when the host is known as secure, so bSecure 0
    // does not force plain HTTP. The port is used as given in both cases.
    std::string scheme = bSecure || CVelServerUrlEx::IsSecureHost(pszServer) ? "https://" : "http://";
    r.url = scheme + Utf8(pszServer) + ":" + std::to_string(nPort) + Utf8(pszObject);
    r.headers = {"Accept-Language: zh-cn,en-us;q=0.5",
                 "Content-Type: application/x-www-form-urlencoded; charset=UTF-8",
                 "Proxy-Connection: Keep-Alive"};
    r.connectTimeoutMs = 3000;
    if (pBody && dwLength > 0) r.body.assign(pBody, dwLength);
    vel::net::Connection c(r);
    // On this return and the next, strReply still holds the caller's old text; it is emptied only
    // after the status and the announced length have passed.
    if (!c.Open() || c.Status() != 200) return 0;
    if (c.ContentLength() > static_cast<long long>(kPostReplyMax)) {
        LogTooLong("SendRequestByPost", kPostReplyMax, CString(r.url.c_str()));
        return 0;
    }
    strReply.Empty();
    std::string reply;
    char chunk[1024];
    for (;;) {
        long n = c.Read(chunk, sizeof chunk);
        if (n < 0) return 0;
        if (n == 0) break;
        // A reply that does not fit is not one the caller can use.
        if (reply.size() + static_cast<std::size_t>(n) > kPostReplyMax) {
            LogTooLong("SendRequestByPost", kPostReplyMax, CString(r.url.c_str()));
            return 0;
        }
        reply.append(chunk, static_cast<std::size_t>(n));
    }
    strReply = DecodeText(reply, 0);
    return 1;
}

int CHttpHelper::HttpsSendRequestByPost(LPCTSTR pszServer, int nPort, LPCTSTR pszObject, const char* pBody,
                                        DWORD dwLength, CString& strReply)
{
    return SendRequestByPost(pszServer, pszObject, pBody, dwLength, strReply, 1, nPort);
}

// ---------------------------------------------------------------- GET

CString CHttpHelper::SendRequestByGetAsync(LPCTSTR pszUrl, DWORD dwTimeoutMs, int iCodePage, long long nMaxBytes)
{
    // The call blocks until the reply is read, in spite of its name. What other threads can follow
    // is m_hEvent, which tells that the connection is open, and m_hRequest, which points to it
    // while the call runs.
    CString result = L"Error";
    vel::net::Request r = ServerRequest(pszUrl);
    r.userAgent = kBrowser;
    r.headers = {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"};
    r.connectTimeoutMs = static_cast<long>(dwTimeoutMs);
    r.idleTimeoutMs = static_cast<long>(dwTimeoutMs);
    vel::net::Connection c(r);
    m_hRequest = &c;
    // Cleared before opening, so that a waiter does not take the signal of an earlier request for
    // this one. If opening fails, it stays unset.
    if (m_hEvent) ResetEvent(m_hEvent);
    // Declared after c and so destroyed before it: on every return m_hRequest is null before the
    // connection it points to is gone.
    struct Clear {
        void*& p;
        ~Clear() { p = nullptr; }
    } clear{m_hRequest};

    if (!c.Open()) {
        Log(CString(L"InternetOpenUrl: 网络超时!") + LogUrl(pszUrl));
        return result;
    }
    // The status is not looked at, so the text of an error page is returned like any other reply.
    if (m_hEvent) SetEvent(m_hEvent);
    // An announced empty body counts as a failure here; SendRequestByGet has no such test and can
    // return an empty text.
    if (c.ContentLength() == 0) return result;
    std::string body;
    bool tooLong = false;
    if (!ReadBounded(c, nMaxBytes, body, tooLong)) {
        if (tooLong) {
            LogTooLong("SendRequestByGetAsync", nMaxBytes, pszUrl);
        } else {
            CString line;
            line.Format(L"错误码=%d.", ErrorNumber(c.error()));
            Log(line + (c.error() == vel::net::Error::Timeout ? L"网络超时!" : L"网络读取数据出错!"));
        }
        return result;
    }
    return DecodeText(body, iCodePage);
}

CString CHttpHelper::SendRequestByGet(LPCTSTR pszUrl, int iCodePage, long long nMaxBytes)
{
    vel::net::Request r = ServerRequest(pszUrl);
    r.userAgent = kBrowser;
    r.headers = {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"};
    r.connectTimeoutMs = 50000;
    r.idleTimeoutMs = 50000;
    vel::net::Connection c(r);
    if (!c.Open()) {
        CString line;
        line.Format(L"InternetOpenUrl: ERROR Code %d!", ErrorNumber(c.error()));
        Log(line + LogUrl(pszUrl));
        return L"Error";
    }
    // The body of any answer is the result, whatever its status.
    std::string body;
    bool tooLong = false;
    if (!ReadBounded(c, nMaxBytes, body, tooLong)) {
        if (tooLong)
            LogTooLong("SendRequestByGet", nMaxBytes, pszUrl);
        else
            Log(CString(L"SendRequestByGet发生异常.") + LogUrl(pszUrl));
        return L"Error";
    }
    return DecodeText(body, iCodePage);
}

// ---------------------------------------------------------------- download

static int DownLoad(LPCTSTR pszUrl, LPCTSTR pszFilePath, CDownLoadTask* pTask, long long maxBytes)
{
    vel::net::Request r = ServerRequest(pszUrl);
    r.headers = {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"};
    // Without a task there is no stop event, no progress and no pause between chunks.
    HANDLE stop = pTask ? pTask->m_hStopEvent : nullptr;
    // The callback holds the handle itself, so the task must neither be destroyed nor have Init
    // called while the download runs.
    if (stop) r.cancelled = [stop] { return IsSet(stop); };
    vel::net::Connection c(r);
    if (!c.Open() || c.Status() != 200) return 0;
    long long length = c.ContentLength();
    // Zero stands for an unknown length from here on. It switches off the completeness check below
    // and leaves the task's total at 0, for which GetPos reports 0.
    if (length < 0) length = 0;
    if (length > maxBytes) {
        LogTooLong("HttpDownLoadFile", maxBytes, pszUrl);
        return 0;
    }
    if (pTask) {
        pTask->m_strUrl = pszUrl;
        pTask->m_strFilePath = pszFilePath;
        pTask->m_dwTotalLen = static_cast<DWORD>(length);
    }
    // The body goes to a file beside the target, which replaces the target
    // only when all of it arrived: a refused or broken download keeps the
    // file the caller had.
    std::string target = vel::NativePath(pszFilePath);
    // The name depends on the target alone, so two downloads to one target must not run at the
    // same time.
    std::string part = target + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return 0;
    std::vector<char> chunk(kDownloadChunk);
    bool ok = true;
    long long written = 0;
    for (;;) {
        long n = ReadFull(c, chunk.data(), chunk.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        // Checked before writing, since the announced length may be absent and the earlier test
        // then proves nothing.
        if (written + n > maxBytes) {
            LogTooLong("HttpDownLoadFile", maxBytes, pszUrl);
            ok = false;
            break;
        }
        if (std::fwrite(chunk.data(), 1, static_cast<std::size_t>(n), f) != static_cast<std::size_t>(n)) {
            ok = false;
            break;
        }
        written += n;
        if (pTask) {
            // Added to, not set, so the task needs Init before it is used again, or its count
            // would start from the previous transfer.
            pTask->m_dwDoneLen += static_cast<DWORD>(n);
            // The pause and the stop check are one wait: setting the event ends it at once instead
            // of after the full 300 ms.
            if (stop && WaitForSingleObject(stop, kProgressPauseMs) == WAIT_OBJECT_0) {
                ok = false;
                break;
            }
        }
        // ReadFull returns a short chunk only at the end of the body, so another read is not
        // needed.
        if (static_cast<std::size_t>(n) < chunk.size()) break;
    }
    // Closing flushes what is still buffered, so a full disk may show up only here. It has to come
    // before the rename, or an incomplete file could replace the target.
    if (std::fclose(f) != 0) ok = false;
    // A connection that ends early can look like a normal end: 900 bytes of an announced 1000 are
    // refused here.
    if (ok && length > 0 && written != length) ok = false;
    if (ok && std::rename(part.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        std::remove(part.c_str());
        return 0;
    }
    if (pTask) pTask->m_dwDoneLen = static_cast<DWORD>(length > 0 ? length : written);
    return 1;
}

int CHttpHelper::HttpDownLoadFile(LPCTSTR pszUrl, LPCTSTR pszFilePath)
{
    return DownLoad(pszUrl, pszFilePath, nullptr, kDownloadMax);
}

int CHttpHelper::HttpDownLoadFile(LPCTSTR pszUrl, LPCTSTR pszFilePath, CDownLoadTask* pTask, long long nMaxBytes)
{
    return DownLoad(pszUrl, pszFilePath, pTask, nMaxBytes);
}

// ---------------------------------------------------------------- upload

static int UpLoad(LPCTSTR pszUrl, LPCTSTR pszFilePath, CString& strReply, CDownLoadTask* pTask, CString strFileName)
{
    // The caller tells a refusal ("001"…"003") from a failed connection by this text, so never leave an old one.
    strReply.Empty();
    // Without a name of its own the upload is announced under the full path as passed in.
    if (strFileName.IsEmpty()) strFileName = pszFilePath;
    vel::net::UrlParts parts;
    // The parts are not used further; the call serves to turn down an address that cannot be split
    // before any file is touched.
    if (!vel::net::SplitUrl(Utf8(pszUrl), parts)) return 0;
    std::string path = vel::NativePath(pszFilePath);
    LONGLONG size = vel::GetFileSize(pszFilePath);
    // Opening the file once shows that it can be read before a connection is made; the transfer
    // opens it by path later.
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) return 0;
    std::fclose(probe);
    // An empty file is not sent. The result is 0 with an empty strReply, as for a file that cannot
    // be opened.
    if (size <= 0) return 0;
    if (!pTask) {
        CString line;
        line.Format(L" File:%s:Size=%d", pszFilePath, static_cast<int>(size));
        Log(line);
    } else {
        pTask->m_strUrl = pszUrl;
        pTask->m_strFilePath = pszFilePath;
        pTask->m_dwTotalLen = static_cast<DWORD>(size);
    }

    vel::net::Request r = ServerRequest(pszUrl);
    r.method = "POST";
    r.connectTimeoutMs = 5000;
    r.headers = {std::string("Content-Type: multipart/form-data; boundary=") + kBoundary};
    // The request is sent as three pieces: this head, the file's bytes, then bodyTail. A delimiter
    // line is "--" plus the boundary, and the last one has "--" after it as well. The blank line
    // ends the part's headers; without it the file's first bytes would be read as headers.
    r.body = std::string("--") + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"upload\"; filename=\"" +
             strFileName.ToUtf8() + "\"\r\n" + "Content-Type: application/octet-stream" + "\r\n\r\n";
    r.bodyFile = path;
    // The leading line break belongs to the delimiter, not to the file, so the file's content
    // arrives without an extra line at its end.
    r.bodyTail = std::string("\r\n") + "--" + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"submitted\"" +
                 "\r\n\r\n" + "hello" + "\r\n" + "--" + kBoundary + "--" + "\r\n";
    r.uploadChunk = kUploadChunk;
    HANDLE stop = pTask ? pTask->m_hStopEvent : nullptr;
    if (pTask) {
        // Returning false stops the upload. The wait also sets the pace: 1 MB is 32 chunks of
        // 32768 bytes, so it takes at least 9.6 seconds with a task.
        r.onFileChunk = [pTask, stop](std::size_t n) {
            pTask->m_dwDoneLen += static_cast<DWORD>(n);
            return !(stop && WaitForSingleObject(stop, kProgressPauseMs) == WAIT_OBJECT_0);
        };
        r.cancelled = [stop] { return IsSet(stop); };
    }
    vel::net::Connection c(r);
    if (!c.Open()) {
        // A cancelled upload leaves strReply empty, which sets it apart from the file and network
        // errors described below.
        if (c.error() != vel::net::Error::Cancelled) {
            CString text;
            if (c.error() == vel::net::Error::File) {
                text.Format(L"上传时文件异常!\r\n%d", 0);
            } else {
                text.Format(L"上传时网络异常!\r\n%s", CString(c.errorText().c_str()).Left(25).GetString());
            }
            if (pTask) CSuperLog::WriteLog(text, CSuperLog::enLogInfoNormal, true);
            strReply = text;
        }
        return 0;
    }
    // Set to the full size whatever the chunks added up to, so GetPos reports 100 from here even
    // if the reply is then refused.
    if (pTask) pTask->m_dwDoneLen = static_cast<DWORD>(size);

    // One byte more than the limit, so that a reply of exactly 32768 bytes can be told from a
    // longer one: a count of 32769 is refused.
    std::vector<char> buf(kUploadChunk + 1);
    long n = ReadFull(c, buf.data(), buf.size());
    if (n < 1 || n > static_cast<long>(kUploadChunk)) {
        if (pTask) {
            CString line;
            line.Format(L" nReadCount %d", static_cast<int>(n));
            Log(line);
        }
        return 0;
    }
    CString reply = DecodeText(std::string(buf.data(), static_cast<std::size_t>(n)), 0);
    reply.Trim();
    // Stored before it is judged, so the caller gets the server's code for a refusal too.
    strReply = reply;
    // Success is "000" alone or a reply with "000|" in it, such as "000|12".
    if (reply == L"000" || reply.Find(L"000|") >= 0) return 1;

    CSuperLog::WriteLog(L"HttpUpLoadFile Error:", CSuperLog::enLogInfoNormal, true);
    CString why = reply;
    const wchar_t* message = reply == L"001"   ? L"云账号密码错误或不存在"
                             : reply == L"002" ? L"服务器异常。"
                             : reply == L"003" ? L"上传文件内容为空"
                                               : nullptr;
    // Only the log gets the explained text; strReply keeps the bare code. A reply without a known
    // code is logged as received.
    if (message) why.Format(L"ERROR CODE=%s，MESSAGE=%s", reply.GetString(), message);
    Log(why);
    Log(LogUrl(pszUrl));
    return 0;
}

int CHttpHelper::HttpUpLoadFile(LPCTSTR pszUrl, LPCTSTR pszFilePath, CString& strReply, CString strFileName)
{
    return UpLoad(pszUrl, pszFilePath, strReply, nullptr, strFileName);
}

int CHttpHelper::HttpUpLoadFile(LPCTSTR pszUrl, LPCTSTR pszFilePath, CString& strReply, CDownLoadTask* pTask,
                                CString strFileName)
{
    return UpLoad(pszUrl, pszFilePath, strReply, pTask, strFileName);
}

int CHttpHelper::HttpUpLoadFile(LPCTSTR pszServer, int nPort, LPCTSTR pszObject, LPCTSTR pszFilePath)
{
    vel::net::Request r;
    r.method = "POST";
    r.caFile = CVelServerUrlEx::CaFile();
    r.url = (CVelServerUrlEx::IsSecureHost(pszServer) ? "https://" : "http://") + Utf8(pszServer) + ":" +
            std::to_string(nPort) + Utf8(pszObject);
    r.userAgent = "mysession ";
    r.headers = {"Content-Type: application/octet-stream"};
    // The file is the whole body here, with no form parts around it, unlike in UpLoad.
    r.bodyFile = vel::NativePath(pszFilePath);
    vel::net::Connection c(r);
    if (!c.Open()) return 0;
    char sink[4096];
    // The reply's content is dropped, but reading it to the end brings out a connection that
    // breaks midway. The result depends on that alone, not on the status.
    while (c.Read(sink, sizeof sink) > 0) {
    }
    return c.error() == vel::net::Error::None ? 1 : 0;
}
