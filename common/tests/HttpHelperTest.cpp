#pragma GCC diagnostic ignored "-Wmissing-field-initializers" // answers name only what differs

#include "HttpHelper.h"

#include "DownLoadTask.h"
#include "ServerTestSupport.h"
#include "TlsStandIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using vel::testing::ReadFileBytes;
using vel::testing::StandInAnswer;
using vel::testing::WriteFileBytes;

namespace {

using Clock = std::chrono::steady_clock;

class HttpTest : public StandInTest {
protected:
    int Post(const std::string& path, const std::string& body, CString& reply)
    {
        CString object(path.c_str());
        return CHttpHelper::SendRequestByPost(L"127.0.0.1", object, body.data(), static_cast<DWORD>(body.size()),
                                              reply, 0, server->Port());
    }
};

// Builds n bytes of capital letters. They are plain ASCII, so byte and character counts agree
// after conversion to CString.
std::string Pattern(std::size_t n)
{
    std::string s(n, '\0');
    // The text starts with A, F, K. The i / 7 term shifts the 26-letter cycle, so it repeats only
    // after 91 bytes, and a chunk lost on the way would show in a comparison.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i * 31 + i / 7) % 26);
    return s;
}

} // namespace

TEST_F(HttpTest, PostSendsTheFormWithItsHeaders)
{
    server->SetAnswer("/p", {.body = "000|ok 中文"});
    // The reply starts filled, so the comparison below also proves that it is replaced and not
    // appended to.
    CString reply = L"before";
    ASSERT_EQ(1, Post("/p?", "jsonParam=%7B%7D", reply));
    EXPECT_EQ(CString(L"000|ok 中文"), reply);
    auto seen = server->Last("/p");
    EXPECT_EQ("POST", seen.method);
    EXPECT_EQ("jsonParam=%7B%7D", seen.body);
    EXPECT_EQ("zh-cn,en-us;q=0.5", seen.headers["Accept-Language"]);
    EXPECT_EQ("application/x-www-form-urlencoded; charset=UTF-8", seen.headers["Content-Type"]);
    EXPECT_EQ("Keep-Alive", seen.headers["Proxy-Connection"]);
}

TEST_F(HttpTest, PostFailuresLeaveTheReplyAlone)
{
    struct Case { int status; };
    for (Case c : {Case{302}, Case{500}, Case{404}}) {
        // A 302 fails like 404 and 500, even though it names another address, and the caller's
        // text survives all three.
        server->SetAnswer("/p", {.status = c.status, .body = "no", .location = "/p2"});
        CString reply = L"unchanged";
        EXPECT_EQ(0, Post("/p", "a=1", reply)) << c.status;
        EXPECT_EQ(CString(L"unchanged"), reply) << c.status;
    }
}

TEST_F(HttpTest, PostReplyLimit)
{
    CString reply;
    // 262144 is 256 KiB, and the bound is inclusive: a reply of exactly that size is still a
    // success.
    server->SetAnswer("/p", {.body = Pattern(262144)});
    ASSERT_EQ(1, Post("/p", "a=1", reply));
    EXPECT_EQ(262144, reply.GetLength());
    // A longer reply would be cut: that is a failure, not a short success.
    server->SetAnswer("/p", {.body = Pattern(300000), .chunkSize = 4096});
    EXPECT_EQ(0, Post("/p", "a=1", reply));
    EXPECT_NE(std::string::npos, LogText().find("reply longer than 262144 bytes"));
    // A reply cut by the server is a failure too.
    server->SetAnswer("/p", {.body = "0001", .announce = 5000});
    // The four bytes that arrive look like a whole answer; only the announced 5000 shows that the
    // rest is missing.
    EXPECT_EQ(0, Post("/p", "a=1", reply));
}

TEST_F(HttpTest, PostToNoServerFails)
{
    CString reply = L"x";
    // The last argument is port 1, where nothing listens, so the connection itself fails, and the
    // reply is kept in this case too.
    EXPECT_EQ(0, CHttpHelper::SendRequestByPost(L"127.0.0.1", L"/p", "a", 1, reply, 0, 1));
    EXPECT_EQ(CString(L"x"), reply);
}

TEST_F(HttpTest, TimedGetReadsTheBodyInEitherCodePage)
{
    server->SetAnswer("/u", {.body = "张三 ok"});
    // These are the GBK bytes of the name. The last argument of the timed GET chooses the code
    // page: 1 for GBK, 0 for UTF-8.
    server->SetAnswer("/g", {.body = std::string("\xD5\xC5\xC8\xFD", 4)});
    // No length is announced, so the end must come from the transfer itself. 5000 bytes in pieces
    // of 999 leave a last one of 5.
    server->SetAnswer("/chunked", {.body = Pattern(5000), .chunkSize = 999, .noLength = true});
    CHttpHelper http;
    EXPECT_EQ(CString(L"张三 ok"), http.SendRequestByGetAsync(Url("/u"), 3000, 0));
    EXPECT_EQ(CString(L"张三"), http.SendRequestByGetAsync(Url("/g"), 3000, 1));
    EXPECT_EQ(CString(Pattern(5000).c_str()), http.SendRequestByGetAsync(Url("/chunked"), 3000, 0));
    auto seen = server->Last("/u");
    EXPECT_EQ("Mozilla/4.0 (Compatible; MSIE 6.0;)", seen.headers["User-Agent"]);
    EXPECT_EQ("*/*", seen.headers["Accept"]);
}

TEST_F(HttpTest, TimedGetFailures)
{
    server->SetAnswer("/empty", {.body = ""});
    // Answers later than any wait of the test: only the request's own time-out ends it.
    server->SetAnswer("/slow", {.body = "late", .delayMs = 2 * vel::testing::kEventBoundMs});
    // Half of the body arrives, then nothing for a long time: the time-out must hold while reading
    // too, not only while waiting for the answer to begin.
    server->SetAnswer("/stall", {.body = "abcdefgh", .chunkSize = 4, .chunkDelayMs = 2 * vel::testing::kEventBoundMs});
    server->SetAnswer("/cut", {.body = "abc", .announce = 100});
    CHttpHelper http;
    // An empty body is reported as Error just like a lost connection, so the result alone does not
    // tell them apart.
    EXPECT_EQ(CString(L"Error"), http.SendRequestByGetAsync(Url("/empty"), 3000, 0));

    auto t0 = Clock::now();
    EXPECT_EQ(CString(L"Error"), http.SendRequestByGetAsync(Url("/slow?param=SECRET"), 300, 0));
    // The server holds its answer for twice this span, so ending within one span shows that the
    // request's own 300 ms limit ended it.
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(vel::testing::kEventBoundMs));
    std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("InternetOpenUrl: 网络超时!" + server->Url("/slow")));
    EXPECT_EQ(std::string::npos, log.find("SECRET")); // the query stays out of the log

    EXPECT_EQ(CString(L"Error"), http.SendRequestByGetAsync(Url("/stall"), 300, 0));
    EXPECT_NE(std::string::npos, LogText().find("错误码=12002.网络超时!"));
    EXPECT_EQ(CString(L"Error"), http.SendRequestByGetAsync(Url("/cut"), 3000, 0));
    EXPECT_NE(std::string::npos, LogText().find("网络读取数据出错!"));
}

TEST_F(HttpTest, PlainGetReturnsTheBodyOfAnyAnswer)
{
    // Unlike the POST, this call ignores the status: the text of a 500 or 302 is returned as if it
    // had succeeded, so a caller must judge the content itself.
    server->SetAnswer("/e", {.status = 500, .body = "server broke"});
    server->SetAnswer("/r", {.status = 302, .body = "moved", .location = "/x"});
    server->SetAnswer("/big", {.body = Pattern(20000), .chunkSize = 3000});
    EXPECT_EQ(CString(L"server broke"), CHttpHelper::SendRequestByGet(Url("/e"), 0));
    EXPECT_EQ(CString(L"moved"), CHttpHelper::SendRequestByGet(Url("/r"), 0));
    EXPECT_EQ(CString(Pattern(20000).c_str()), CHttpHelper::SendRequestByGet(Url("/big"), 0));
    EXPECT_EQ(CString(L"Error"), CHttpHelper::SendRequestByGet(L"http://127.0.0.1:1/x?param=SECRET", 0));
    std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("InternetOpenUrl: ERROR Code 12029!http://127.0.0.1:1/x"));
    EXPECT_EQ(std::string::npos, log.find("SECRET"));
}

TEST_F(HttpTest, DownloadWritesTheWholeBody)
{
    std::string data = Pattern(130000);
    // 130000 bytes in pieces of 7000 make 18 full ones and a last one of 4000, so the file has to
    // be put together from many reads.
    server->SetAnswer("/f.zip", {.body = data, .chunkSize = 7000});
    ASSERT_EQ(1, CHttpHelper::HttpDownLoadFile(Url("/f.zip"), P("f.zip")));
    EXPECT_TRUE(data == ReadFileBytes(Path("f.zip")));

    // The task is optional. When given, it receives the address and both counters, and at the end
    // done equals total, which makes 100 percent.
    CDownLoadTask task;
    ASSERT_EQ(1, CHttpHelper::HttpDownLoadFile(Url("/f.zip"), P("g.zip"), &task));
    EXPECT_TRUE(data == ReadFileBytes(Path("g.zip")));
    EXPECT_EQ(130000u, task.m_dwTotalLen.load());
    EXPECT_EQ(130000u, task.m_dwDoneLen.load());
    EXPECT_EQ(100, task.GetPos());
    EXPECT_EQ(Url("/f.zip"), task.m_strUrl);
}

TEST_F(HttpTest, RefusedOrBrokenDownloadKeepsTheExistingFile)
{
    server->SetAnswer("/missing", {.status = 404, .body = "nothing here"});
    server->SetAnswer("/cut", {.body = Pattern(1000), .announce = 90000});
    for (const char* path : {"/missing", "/cut"}) {
        // Each path is tried with a task and without one, since progress reporting must not change
        // how a failed download treats the file already there.
        WriteFileBytes(Path("keep.dat"), "precious");
        CDownLoadTask task;
        EXPECT_EQ(0, CHttpHelper::HttpDownLoadFile(Url(path), P("keep.dat"), &task)) << path;
        EXPECT_EQ("precious", ReadFileBytes(Path("keep.dat"))) << path;
        EXPECT_EQ(0, CHttpHelper::HttpDownLoadFile(Url(path), P("keep.dat"))) << path;
        EXPECT_EQ("precious", ReadFileBytes(Path("keep.dat"))) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("keep.dat.part")));
}

TEST_F(HttpTest, StoppingADownloadEndsItWithinAChunk)
{
    // 40 blocks of 51200 bytes are 2048000 bytes, enough that much is still to come when the stop
    // arrives.
    server->SetAnswer("/big", {.body = Pattern(51200 * 40)});
    CDownLoadTask task;
    DWORD doneAtStop = 0;
    // HttpDownLoadFile blocks the calling thread until it ends, so the stop has to come from
    // another one.
    std::thread stopper([&task, &doneAtStop] {
        // Stopped once the first chunk is in, with most of the file to come.
        EXPECT_TRUE(vel::testing::PollUntil([&task] { return task.m_dwDoneLen.load() > 0; }));
        doneAtStop = task.m_dwDoneLen.load();
        task.Stop();
    });
    EXPECT_EQ(0, CHttpHelper::HttpDownLoadFile(Url("/big"), P("big.bin"), &task));
    // doneAtStop is a plain DWORD written by the other thread, so it may be read only after this
    // join.
    stopper.join();
    EXPECT_LE(task.m_dwDoneLen.load(), doneAtStop + 51200u) << "at most the chunk being read when stopped";
    EXPECT_LT(task.m_dwDoneLen.load(), 51200u * 40);
    EXPECT_FALSE(std::filesystem::exists(Path("big.bin")));
}

TEST_F(HttpTest, MultipartUploadBodyAndLength)
{
    std::string data = Pattern(70000);
    WriteFileBytes(Path("bill.html"), data);
    CString reply;
    // The announced length counts the file name's UTF-8 bytes.
    ASSERT_EQ(1, CHttpHelper::HttpUpLoadFile(Url("/cloudServer/sc/uploadHtml?userName=a&upload="), P("bill.html"),
                                             reply, CString(L"账单.html")));
    EXPECT_EQ(CString(L"000"), reply);
    auto seen = server->Last("/cloudServer/sc/uploadHtml");
    EXPECT_EQ("账单.html", seen.uploadName);
    EXPECT_TRUE(data == seen.uploadData);
    EXPECT_EQ("hello", seen.submitted);
    EXPECT_EQ("multipart/form-data; boundary=---------------------------7b4a6d158c9", seen.headers["Content-Type"]);
    // Each delimiter line is the boundary from the header with two more hyphens in front, and the
    // closing one also ends in two. The server's parsed fields hide such details, so the exact
    // text is rebuilt here for its length.
    std::string head = "-----------------------------7b4a6d158c9\r\nContent-Disposition: form-data; name=\"upload\"; "
                       "filename=\"账单.html\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    std::string tail = "\r\n-----------------------------7b4a6d158c9\r\nContent-Disposition: form-data; "
                       "name=\"submitted\"\r\n\r\nhello\r\n-----------------------------7b4a6d158c9--\r\n";
    // The name has 7 characters but 11 bytes in UTF-8, three for each of the two Chinese ones.
    // Counting characters would announce 4 bytes too few and cut the end of the closing delimiter.
    EXPECT_EQ(std::to_string(head.size() + data.size() + tail.size()), seen.headers["Content-Length"]);
}

TEST_F(HttpTest, UploadReplyCodes)
{
    WriteFileBytes(Path("a.bin"), "data");
    struct Case { const char* answer; int result; const char* logLine; };
    // The code at the start decides: 000|abc succeeds like 000. The codes 001 to 003 are logged
    // with a message, an unknown answer as it came.
    const Case cases[] = {
        {"000", 1, nullptr},
        {"000|abc", 1, nullptr},
        {"001", 0, "ERROR CODE=001，MESSAGE=云账号密码错误或不存在"},
        {"002", 0, "ERROR CODE=002，MESSAGE=服务器异常。"},
        {"003", 0, "ERROR CODE=003，MESSAGE=上传文件内容为空"},
        {"refused", 0, "refused"},
    };
    for (const Case& c : cases) {
        server->SetAnswer("/up", {.body = c.answer});
        CString reply;
        EXPECT_EQ(c.result, CHttpHelper::HttpUpLoadFile(Url("/up?param=SECRET&upload="), P("a.bin"), reply, L"a.bin"))
            << c.answer;
        // The server's text is handed over on a refusal too, so a caller can read the code from
        // it.
        EXPECT_EQ(CString(c.answer), reply);
        if (c.logLine) {
            std::string log = LogText();
            EXPECT_NE(std::string::npos, log.find(std::string("HttpUpLoadFile Error:\r\n")));
            EXPECT_NE(std::string::npos, log.find(c.logLine)) << c.answer;
        }
    }
    EXPECT_EQ(std::string::npos, LogText().find("SECRET"));
}

TEST_F(HttpTest, UploadReplyTellsARefusalFromAFailedConnection)
{
    WriteFileBytes(Path("a.bin"), "data");
    server->SetAnswer("/up", {.body = "002"});
    CString reply;
    ASSERT_EQ(0, CHttpHelper::HttpUpLoadFile(Url("/up?upload="), P("a.bin"), reply, L"a.bin"));
    EXPECT_EQ(CString(L"002"), reply);
    // Nothing listens on port 1: the same variable must not keep the server's last answer.
    ASSERT_EQ(0, CHttpHelper::HttpUpLoadFile(L"http://127.0.0.1:1/up?upload=", P("a.bin"), reply, L"a.bin"));
    // Find returns 0 when the text starts with the message, so the old 002 must be replaced, not
    // added to.
    EXPECT_EQ(0, reply.Find(L"上传时网络异常!")) << reply.ToUtf8();
    reply = L"002";
    EXPECT_EQ(0, CHttpHelper::HttpUpLoadFile(Url("/up"), P("none.bin"), reply, L""));
    // A missing local file leaves the reply empty, a third outcome besides a server code and the
    // network message.
    EXPECT_TRUE(reply.IsEmpty());
}

TEST_F(HttpTest, UploadRefusesEmptyMissingFilesAndBadAddresses)
{
    WriteFileBytes(Path("empty.bin"), "");
    WriteFileBytes(Path("a.bin"), "data");
    CString reply;
    EXPECT_EQ(0, CHttpHelper::HttpUpLoadFile(Url("/up"), P("empty.bin"), reply, L""));
    EXPECT_EQ(0, CHttpHelper::HttpUpLoadFile(Url("/up"), P("none.bin"), reply, L""));
    EXPECT_EQ(0, CHttpHelper::HttpUpLoadFile(L"no address", P("a.bin"), reply, L""));
    // A count of 0 shows that all three calls fail before the server sees a request on this path.
    EXPECT_EQ(0, server->Count("/up"));
}

TEST_F(HttpTest, UploadWithATaskReportsProgressAndStops)
{
    // Three blocks of 32768 and 5 bytes more, 98309 in all, so the size is no multiple of the
    // block and the remainder has to be sent as well.
    std::string data = Pattern(32768 * 3 + 5);
    WriteFileBytes(Path("a.bin"), data);
    CDownLoadTask task;
    CString reply;
    ASSERT_EQ(1, CHttpHelper::HttpUpLoadFile(Url("/cloudBackup/pcUpload?param=x&size=1&upload="), P("a.bin"), reply,
                                             &task, L"a.bin"));
    // The counters cover the file's own bytes without the multipart text around them, so they can
    // be compared with the file size directly.
    EXPECT_EQ(data.size(), task.m_dwTotalLen.load());
    EXPECT_EQ(data.size(), task.m_dwDoneLen.load());
    EXPECT_TRUE(data == server->Last("/cloudBackup/pcUpload").uploadData);

    std::string big = Pattern(32768 * 40);
    WriteFileBytes(Path("big.bin"), big);
    CDownLoadTask stopped;
    stopped.Stop(); // a stop before the start ends the transfer after its first chunk
    EXPECT_EQ(0, CHttpHelper::HttpUpLoadFile(Url("/cloudBackup/pcUpload?upload="), P("big.bin"), reply, &stopped, L"b"));
    EXPECT_LE(stopped.m_dwDoneLen.load(), 32768u) << "ended after its first chunk";
    // The one request counted is the complete upload above; the stopped one adds nothing.
    EXPECT_EQ(1, server->Count("/cloudBackup/pcUpload"));
}

TEST_F(HttpTest, RawBodyUpload)
{
    std::string data = Pattern(50000);
    WriteFileBytes(Path("raw.bin"), data);
    // This overload takes host, port and path apart and sends the file itself as the request body,
    // with no multipart text around it.
    EXPECT_EQ(1, CHttpHelper::HttpUpLoadFile(L"127.0.0.1", server->Port(), L"/raw/upload", P("raw.bin")));
    auto seen = server->Last("/raw/upload");
    EXPECT_TRUE(data == seen.body);
    EXPECT_EQ("mysession", seen.headers["User-Agent"]); // the server trims the trailing blank
    EXPECT_EQ(0, CHttpHelper::HttpUpLoadFile(L"127.0.0.1", server->Port(), L"/raw/upload", P("none.bin")));
    EXPECT_EQ(0, CHttpHelper::HttpUpLoadFile(L"127.0.0.1", 1, L"/raw/upload", P("raw.bin")));
}

// A server that never stops sending: each reader ends with its failure once
// its bound is passed (or at once when the announced length passes it), and
// so holds at most its bound, never what the server chose to send.
TEST_F(HttpTest, EndlessBodiesEndAtEachReadersBound)
{
    // The stream does stop at 64 MiB, so even a reader that ignored its bound would come to an end
    // and the test could report it.
    constexpr long long kEndless = 64LL << 20;
    // What the connection may hold in its buffers beyond what the reader took.
    constexpr long long kInFlight = 16LL << 20;
    const std::string piece = Pattern(65536);
    // 8 GiB is 8589934592 bytes, beyond a 32-bit length: its low 32 bits are all zero, so a
    // cut-off value would pass for an empty body.
    server->SetAnswer("/announced", {.body = piece, .announce = 8LL << 30, .repeatTo = kEndless});
    server->SetAnswer("/chunked", {.body = piece, .noLength = true, .repeatTo = kEndless});

    struct Reader {
        const char* name;
        long long bound;
        std::function<bool(const CString&)> fails; // true when the read ended with its failure
    };
    CHttpHelper http;
    const Reader readers[] = {
        {"timed get", CHttpHelper::kTextReplyMax,
         [&http](const CString& url) { return http.SendRequestByGetAsync(url, 5000, 0) == L"Error"; }},
        {"plain get", CHttpHelper::kTextReplyMax,
         [](const CString& url) { return CHttpHelper::SendRequestByGet(url, 0) == L"Error"; }},
        {"download", CHttpHelper::kPictureMax,
         [this](const CString& url) {
             return CHttpHelper::HttpDownLoadFile(url, P("pic.jpg"), nullptr, CHttpHelper::kPictureMax) == 0;
         }},
    };
    for (const Reader& reader : readers) {
        for (const char* path : {"/announced", "/chunked"}) {
            // The server's counter runs on across the readers, so only the difference belongs to
            // this one. It counts what was sent, not what was read, hence the allowance added to
            // the bound below.
            const long long before = server->StreamedBytes();
            EXPECT_TRUE(reader.fails(Url(path))) << reader.name << " " << path;
            const long long sent = server->StreamedBytes() - before;
            EXPECT_LT(sent, reader.bound + kInFlight) << reader.name << " " << path;
            EXPECT_FALSE(std::filesystem::exists(Path("pic.jpg"))) << reader.name << " " << path;
            EXPECT_FALSE(std::filesystem::exists(Path("pic.jpg.part"))) << reader.name << " " << path;
        }
    }
    // The log must name the limit that was passed, here 4 MiB, together with the address.
    EXPECT_NE(std::string::npos, LogText().find("reply longer than 4194304 bytes, " + server->Url("/chunked")));
}

// A reply within its bound is read whole, a larger bound lets a larger reply through.
TEST_F(HttpTest, RepliesUpToTheirBoundAreReadWhole)
{
    const std::string body = Pattern(300000);
    server->SetAnswer("/list", {.body = body, .chunkSize = 40000, .noLength = true});
    CHttpHelper http;
    // The default bound of the GET lets 300000 bytes through, although the POST stops at 262144.
    EXPECT_EQ(CString(body.c_str()), CHttpHelper::SendRequestByGet(Url("/list"), 0));
    // 299999 is one byte less than the body and must fail, while exactly 300000 must pass; the
    // timed GET and the download below keep to the same edge.
    EXPECT_EQ(CString(L"Error"), CHttpHelper::SendRequestByGet(Url("/list"), 0, 299999));
    EXPECT_EQ(CString(body.c_str()), http.SendRequestByGetAsync(Url("/list"), 5000, 0, 300000));
    EXPECT_EQ(CString(L"Error"), http.SendRequestByGetAsync(Url("/list"), 5000, 0, 299999));
    EXPECT_EQ(1, CHttpHelper::HttpDownLoadFile(Url("/list"), P("l.bin"), nullptr, 300000));
    EXPECT_TRUE(body == ReadFileBytes(Path("l.bin")));
    WriteFileBytes(Path("l.bin"), "kept");
    // With no announced length the excess is noticed only while reading, after data has already
    // come in, and the old file must still survive.
    EXPECT_EQ(0, CHttpHelper::HttpDownLoadFile(Url("/list"), P("l.bin"), nullptr, 299999));
    EXPECT_EQ("kept", ReadFileBytes(Path("l.bin")));
    EXPECT_FALSE(std::filesystem::exists(Path("l.bin.part")));
}

// A main server set to https is reached over TLS by every kind of request,
// with its certificate checked against the shop's own authority.
TEST_F(HttpTest, HttpsRootUsesTlsWithTheShopsAuthority)
{
    vel::testing::TlsStandIn tls("127.0.0.1");
    CString port;
    port.Format(L"%d", tls.Port());
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"https://127.0.0.1");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", port);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerCaFile", CString(tls.CaFile().c_str()));
    // The settings written above reach the static addresses through this call, so it must come
    // after them and before the addresses are used.
    CVelServerUrlEx::LoadSettings();
    using U = CVelServerUrlEx;
    const int nPort = tls.Port();
    // The templates of the requests name "http://": the root's scheme wins.
    CString get;
    get.Format(L"http://%s:%s/cloudServer/sc/ajax_queryUserInf?key=k", U::m_VELSERVER_URL_ROOT_POST.GetString(),
               U::m_VELSERVER_URL_POINT.GetString());

    // Sends a POST, a plain GET, a timed GET and a download, and adds 1 for each that succeeds
    // with the expected text, so 4 means that all of them work. The count is reset inside, so the
    // second round cannot inherit the first one's 4.
    auto all = [&](int& answers) {
        answers = 0;
        CString reply;
        answers += CHttpHelper::SendRequestByPost(U::m_VELSERVER_URL_ROOT_POST, L"/dodirUV/funcOperate?", "a=1", 3,
                                                  reply, 0, nPort) == 1 && reply == L"hello over tls";
        answers += CHttpHelper::SendRequestByGet(get, 0) == L"hello over tls";
        CHttpHelper http;
        answers += http.SendRequestByGetAsync(U::m_VELSERVER_URL_ROOT_GET + L":" + port + L"/x", 5000, 0) ==
                   L"hello over tls";
        answers += CHttpHelper::HttpDownLoadFile(get, P("t.txt")) == 1 &&
                   ReadFileBytes(Path("t.txt")) == "hello over tls";
    };
    int answers = 0;
    all(answers);
    EXPECT_EQ(4, answers);
    EXPECT_EQ(4, tls.Answered());

    // Without the shop's authority the certificate is unknown: nothing is sent.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerCaFile", L"");
    CVelServerUrlEx::LoadSettings();
    // The first round left this file with the expected content, which must not pass for a new
    // download.
    std::filesystem::remove(Path("t.txt"));
    all(answers);
    EXPECT_EQ(0, answers);
    EXPECT_EQ(4, tls.Answered());
}
