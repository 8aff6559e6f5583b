/*
 * Carries one HTTP request over a libcurl multi handle, driven entirely by the thread that calls
 * Open and Read. Both calls enter WaitFor, which runs the transfer in small steps until the
 * headers are in or a body byte is waiting. During those steps libcurl calls back into Impl, which
 * collects headers, buffers body bytes and feeds the upload. Open has to come first, as it creates
 * the handles; Read then empties the shared buffer. The first failure recorded is the one
 * reported. The URL helpers at the end stand apart from the transfer.
 */
#include "NetClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vel::net {

namespace {

using Clock = std::chrono::steady_clock;

void GlobalInit()
{
    // curl_global_init must run before other libcurl use, and call_once makes threads that arrive
    // together wait until it has finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Received bytes beyond this wait inside libcurl until the caller reads.
constexpr std::size_t kMaxBuffered = 1 << 20;
// Upper bound for one wait in WaitFor, and so for how late a cancel or an idle time-out is noticed
// on a silent connection.
constexpr long kPollMs = 20;

// The cast to unsigned char matters: tolower is undefined for the negative values that bytes above
// 127 can have as plain char. Header names are stored and looked up in this form.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

// State shared by the libcurl callbacks and the Connection methods. libcurl holds this object's
// address as callback data, so it must stay where it is; the unique_ptr in Connection sees to
// that.
struct Connection::Impl {
    Request req;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headerList = nullptr;
    std::vector<std::pair<std::string, std::string>> replyHeaders;
    std::string noProxy;

    std::string inbuf;
    // Bytes before inpos have been read by the caller; those from inpos on are still waiting.
    std::size_t inpos = 0;
    bool paused = false;
    bool headersDone = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    long status = 0;
    long long contentLength = -1;
    Error error = Error::None;
    std::string errorText;
    // A callback can only tell libcurl to abort. This flag and fileFailed keep the reason until
    // Finish turns it into an Error.
    bool cancelledByUs = false;
    bool fileFailed = false;

    // upload state: 0 body, 1 file, 2 tail, 3 done
    int upPhase = 0;
    // Offset into body or bodyTail, set back to 0 at each change of phase; the file keeps its own
    // position.
    std::size_t upPos = 0;
    FILE* file = nullptr;
    Clock::time_point lastActivity = Clock::now();

    ~Impl()
    {
        // The easy handle leaves the multi handle before either is cleaned up, and the header list
        // goes after the easy handle that refers to it. Each part is tested because Setup may have
        // stopped halfway.
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        if (headerList) curl_slist_free_all(headerList);
        if (file) std::fclose(file);
    }

    void Fail(Error e, std::string text)
    {
        // Later errors are often results of the first, so only the first is kept.
        if (error == Error::None) {
            error = e;
            errorText = std::move(text);
        }
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        std::size_t n = size * count;
        // Pausing takes none of this data; libcurl delivers it again after the pause. The test
        // comes before the append, so the buffer can pass the limit by one delivery: with exactly
        // 1048576 bytes waiting another piece is still accepted, with one more it is not.
        if (self->inbuf.size() - self->inpos > kMaxBuffered) {
            self->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        // Storage is reset only when everything in it was read, so unread bytes never have to be
        // moved.
        if (self->inpos > 0 && self->inpos == self->inbuf.size()) {
            self->inbuf.clear();
            self->inpos = 0;
        }
        self->inbuf.append(data, n);
        self->lastActivity = Clock::now();
        self->headersDone = true;
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        std::size_t n = size * count;
        self->lastActivity = Clock::now();
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // A status line starts a new reply, so headers of an interim answer before it are dropped
        // and Header() sees those of the last one.
        if (line.rfind("HTTP/", 0) == 0) {
            self->replyHeaders.clear();
            return n;
        }
        // The blank line ends a header block.
        if (line.empty()) {
            long code = 0;
            curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &code);
            if (code >= 200) self->headersDone = true; // not an interim 1xx answer
            return n;
        }
        auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            // For a blank value find_first_not_of gives npos, and erase then removes the whole
            // string.
            value.erase(0, value.find_first_not_of(" \t"));
            self->replyHeaders.emplace_back(Lower(line.substr(0, colon)), value);
        }
        return n;
    }

    static size_t OnRead(char* buffer, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        std::size_t room = size * count;
        self->lastActivity = Clock::now();
        // Returning 0 would end the upload, so an exhausted or empty part moves on to the next
        // phase inside the loop. With a file the phases run 0, 1, 2, 3; without one 0, 2, 3.
        for (;;) {
            if (self->upPhase == 0 || self->upPhase == 2) {
                const std::string& src = self->upPhase == 0 ? self->req.body : self->req.bodyTail;
                if (self->upPos < src.size()) {
                    std::size_t n = std::min(room, src.size() - self->upPos);
                    std::memcpy(buffer, src.data() + self->upPos, n);
                    self->upPos += n;
                    return n;
                }
                self->upPhase = self->upPhase == 0 ? (self->file ? 1 : 2) : 3;
                self->upPos = 0;
                if (self->upPhase == 3) return 0;
                continue;
            }
            if (self->upPhase == 1) {
                std::size_t want = std::min(room, self->req.uploadChunk);
                std::size_t n = std::fread(buffer, 1, want, self->file);
                if (n == 0) {
                    // fread gives 0 both at the end of the file and on an error; only ferror tells
                    // them apart.
                    if (std::ferror(self->file)) {
                        self->fileFailed = true;
                        return CURL_READFUNC_ABORT;
                    }
                    self->upPhase = 2;
                    self->upPos = 0;
                    continue;
                }
                // The callback is told the number of bytes really read, which may be below
                // uploadChunk when libcurl offers less room or the file ends.
                if (self->req.onFileChunk && !self->req.onFileChunk(n)) {
                    self->cancelledByUs = true;
                    return CURL_READFUNC_ABORT;
                }
                return n;
            }
            return 0;
        }
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<Impl*>(user);
        // A non-zero return makes libcurl abort the transfer. This covers cancels during
        // curl_multi_perform; WaitFor asks again between its steps.
        if (self->req.cancelled && self->req.cancelled()) {
            self->cancelledByUs = true;
            return 1;
        }
        return 0;
    }

    bool Setup()
    {
        GlobalInit();
        easy = curl_easy_init();
        multi = curl_multi_init();
        if (!easy || !multi) {
            Fail(Error::Other, "out of resources");
            return false;
        }
        curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for time-outs, which would disturb a program with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, req.connectTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        // Certificates and host names are always checked.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!req.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, req.caFile.c_str());
        // The loopback never goes through a proxy.
        const char* envNoProxy = std::getenv("no_proxy");
        if (!envNoProxy) envNoProxy = std::getenv("NO_PROXY");
        noProxy = "localhost,127.0.0.1,::1";
        if (envNoProxy && *envNoProxy) noProxy += std::string(",") + envNoProxy;
        curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
        if (!req.userAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, req.userAgent.c_str());
        for (const auto& h : req.headers) headerList = curl_slist_append(headerList, h.c_str());
        // A name without a value removes that header, so a POST does not stop to wait for a 100
        // Continue.
        headerList = curl_slist_append(headerList, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        if (req.method == "POST") {
            // This sum becomes the announced length and must equal what OnRead delivers: 4 bytes
            // of body, 70000 of file and 4 of tail make 70008.
            long long total = static_cast<long long>(req.body.size() + req.bodyTail.size());
            if (!req.bodyFile.empty()) {
                file = std::fopen(req.bodyFile.c_str(), "rb");
                if (!file) {
                    Fail(Error::File, "cannot open " + req.bodyFile);
                    return false;
                }
                std::fseek(file, 0, SEEK_END);
                total += std::ftell(file);
                // Back to the start after measuring, since OnRead reads from the current position.
                std::fseek(file, 0, SEEK_SET);
            }
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Impl::OnRead);
            curl_easy_setopt(easy, CURLOPT_READDATA, this);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(total));
        } else if (req.method != "GET") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, req.method.c_str());
        }
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            Fail(Error::Other, "cannot start the request");
            return false;
        }
        // Time spent between constructing the object and this point does not count as idle.
        lastActivity = Clock::now();
        return true;
    }

    void Finish(CURLcode code)
    {
        done = true;
        result = code;
        if (code == CURLE_OK) return;
        // Our own reasons come before the code, because libcurl reports a cancel and a failed file
        // read alike as an aborted callback.
        if (cancelledByUs) {
            Fail(Error::Cancelled, "cancelled");
            return;
        }
        if (fileFailed) {
            Fail(Error::File, "cannot read " + req.bodyFile);
            return;
        }
        Error e = Error::Other;
        switch (code) {
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            e = Error::BadUrl;
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            e = Error::Connect;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            // The only time limit given to libcurl is the one for connecting; idle time is watched
            // in WaitFor. A time-out before any reply therefore means there was no connection.
            e = headersDone || status ? Error::Timeout : Error::Connect;
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            e = Error::Tls;
            break;
        case CURLE_SEND_ERROR:
        case CURLE_ABORTED_BY_CALLBACK:
            e = Error::Send;
            break;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            e = Error::Receive;
            break;
        default:
            break;
        }
        Fail(e, curl_easy_strerror(code));
    }

    // Runs the transfer until pred() holds or it ends; false on failure.
    template <class Pred>
    bool WaitFor(Pred pred)
    {
        for (;;) {
            // Tested before the error, so bytes already buffered are still handed out after the
            // transfer has failed.
            if (pred()) return true;
            if (done) return pred() && error == Error::None;
            if (error != Error::None) return false;
            if (req.cancelled && req.cancelled()) {
                cancelledByUs = true;
                Fail(Error::Cancelled, "cancelled");
                return false;
            }
            // OnWrite, OnHeader and OnRead each restart this clock, so a long transfer is fine as
            // long as something moves.
            if (req.idleTimeoutMs > 0 &&
                Clock::now() - lastActivity > std::chrono::milliseconds(req.idleTimeoutMs)) {
                Fail(Error::Timeout, "no data within the time-out");
                return false;
            }
            int running = 0;
            // The callbacks run inside this call, on this thread, so the state they share needs no
            // lock.
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) Finish(msg->data.result);
            }
            // Skips the wait when there is already something to decide at the top of the loop.
            if (done || pred()) continue;
            curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
        }
    }
};

Connection::Connection(Request request) : m(std::make_unique<Impl>())
{
    m->req = std::move(request);
}

Connection::~Connection() = default;

// Returns once the headers are complete; part of the body may already be in the buffer by then.
bool Connection::Open()
{
    if (!m->Setup()) return false;
    bool ok = m->WaitFor([this] { return m->headersDone; });
    if (m->headersDone) {
        curl_easy_getinfo(m->easy, CURLINFO_RESPONSE_CODE, &m->status);
        curl_off_t len = -1;
        curl_easy_getinfo(m->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
        // libcurl gives -1 when the server announced no length, which is passed on unchanged.
        m->contentLength = len;
    }
    return ok || (m->headersDone && m->status != 0 && m->error == Error::None);
}

long Connection::Status() const { return m->status; }
long long Connection::ContentLength() const { return m->contentLength; }

std::string Connection::Header(const std::string& name) const
{
    std::string key = Lower(name);
    for (const auto& [k, v] : m->replyHeaders)
        if (k == key) return v;
    return {};
}

long Connection::Read(char* buffer, std::size_t size)
{
    // Before Open there is no handle to read from. A size of 0 gives -1 as well, since 0 is kept
    // for the end of the body.
    if (!m->easy || size == 0) return -1;
    bool ok = m->WaitFor([this] { return m->inpos < m->inbuf.size(); });
    if (m->inpos < m->inbuf.size()) {
        std::size_t n = std::min(size, m->inbuf.size() - m->inpos);
        std::memcpy(buffer, m->inbuf.data() + m->inpos, n);
        m->inpos += n;
        // Receiving resumes only below half the limit, 524288 bytes, so a full buffer does not
        // pause and resume at every small read. The flag is cleared first because curl_easy_pause
        // may call OnWrite at once, and that may set it again.
        if (m->paused && m->inbuf.size() - m->inpos < kMaxBuffered / 2) {
            m->paused = false;
            curl_easy_pause(m->easy, CURLPAUSE_CONT);
        }
        return static_cast<long>(n);
    }
    // With nothing left to read, a finished transfer without an error is the end of the body;
    // anything else is a failure.
    if (m->done && m->error == Error::None) return 0;
    (void)ok;
    return -1;
}

Error Connection::error() const { return m->error; }
const std::string& Connection::errorText() const { return m->errorText; }

// parts is written only once a host was found, so on false it keeps its former contents.
bool SplitUrl(const std::string& url, UrlParts& parts)
{
    GlobalInit();
    CURLU* h = curl_url();
    if (!h) return false;
    bool ok = false;
    if (curl_url_set(h, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        char* path = nullptr;
        char* query = nullptr;
        curl_url_get(h, CURLUPART_SCHEME, &scheme, 0);
        if (curl_url_get(h, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host) {
            // With this flag a missing port is filled in from the scheme, 443 for https; a scheme
            // without a known default leaves port at 0.
            curl_url_get(h, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
            curl_url_get(h, CURLUPART_PATH, &path, 0);
            curl_url_get(h, CURLUPART_QUERY, &query, 0);
            parts.scheme = scheme ? scheme : "";
            parts.host = host;
            parts.port = port ? std::atoi(port) : 0;
            parts.object = path ? path : "/";
            if (query) parts.object += std::string("?") + query;
            ok = true;
        }
        // The strings belong to the caller, and curl_free accepts the null pointers of parts that
        // were absent.
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
        curl_free(path);
        curl_free(query);
    }
    curl_url_cleanup(h);
    return ok;
}

std::string UrlWithoutQuery(const std::string& url)
{
    auto cut = url.find_first_of("?#");
    return cut == std::string::npos ? url : url.substr(0, cut);
}

const char* ErrorName(Error error)
{
    switch (error) {
    case Error::None: return "none";
    case Error::BadUrl: return "bad address";
    case Error::Connect: return "no connection";
    case Error::Timeout: return "time-out";
    case Error::Tls: return "certificate refused";
    case Error::Send: return "send failed";
    case Error::Receive: return "receive failed";
    case Error::Cancelled: return "cancelled";
    case Error::File: return "file error";
    case Error::Other: return "error";
    }
    return "error";
}

} // namespace vel::net
