/*
 * Runs the client against a StandInServer that each request test sets up with the answers it
 * needs. The tests follow a request through Open, then Read until it returns 0 or -1, and compare
 * the error with the way the exchange was made to end. Time-outs, a cancel from another thread, a
 * closed port and a body cut short are each provoked on purpose. The upload tests also look at
 * what the server received, and the last test covers the URL helpers without any server.
 */
#include "NetClient.h"
#include "StandInServer.h"
#include "VelTest.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers" // answers name only what differs

#include <atomic>
#include <chrono>
#include <future>

using vel::net::Connection;
using vel::net::Error;
using vel::net::Request;
using vel::testing::StandInAnswer;
using vel::testing::StandInServer;

namespace {

// Reads until Read stops giving bytes and hands that final value out through last: 0 for a
// complete body, -1 for a failure. The body gathered so far is returned either way. chunk must not
// be 0, as Read answers that with -1.
std::string ReadAll(Connection& c, std::size_t chunk, long* last = nullptr)
{
    std::string out(chunk, '\0'), body;
    long n;
    while ((n = c.Read(out.data(), chunk)) > 0) body.append(out.data(), n);
    if (last) *last = n;
    return body;
}

} // namespace

TEST(NetClient, StatusLengthHeadersAndBodyInChunks)
{
    StandInServer server;
    std::string big(100000, 'x');
    // The repeating alphabet makes a lost, doubled or misplaced piece visible, which a run of one
    // letter would hide apart from its length.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    // The server sends pieces of 7000 bytes while the client reads 1024 at a time, so the
    // boundaries of the two seldom meet.
    server.SetAnswer("/big", {.body = big, .chunkSize = 7000});
    Request r;
    r.url = server.Url("/big?q=1");
    r.headers = {"Accept: */*", "X-Shop: 7"};
    r.userAgent = "Mozilla/4.0 (Compatible; MSIE 6.0;)";
    Connection c(r);
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(200, c.Status());
    EXPECT_EQ(100000, c.ContentLength());
    // Starts at a value that Read cannot end with, so the check below fails unless ReadAll really
    // set it.
    long last = 1;
    EXPECT_EQ(big, ReadAll(c, 1024, &last));
    EXPECT_EQ(0, last);
    auto seen = server.Last("/big");
    EXPECT_EQ("7", seen.headers["X-Shop"]);
    EXPECT_EQ("Mozilla/4.0 (Compatible; MSIE 6.0;)", seen.headers["User-Agent"]);
}

TEST(NetClient, ReadNeverGivesMoreThanAsked)
{
    StandInServer server;
    server.SetAnswer("/b", {.body = std::string(5000, 'k')});
    Request r;
    r.url = server.Url("/b");
    Connection c(r);
    ASSERT_TRUE(c.Open());
    char buf[300];
    long n = c.Read(buf, sizeof buf);
    // The body has 5000 bytes, so the buffer's 300 is what limits this read.
    EXPECT_EQ(300, n);
}

TEST(NetClient, AnswersOtherThan200ArriveWithTheirBody)
{
    StandInServer server;
    struct Case { int status; std::string body; };
    for (const Case& k : {Case{500, "boom"}, Case{302, "moved"}, Case{404, "none"}}) {
        // Every case carries a location, so following the redirect would show up as a request for
        // /elsewhere.
        server.SetAnswer("/s", {.status = k.status, .body = k.body, .location = "/elsewhere"});
        Request r;
        r.url = server.Url("/s");
        Connection c(r);
        ASSERT_TRUE(c.Open()) << k.status;
        EXPECT_EQ(k.status, c.Status());
        EXPECT_EQ(k.body, ReadAll(c, 4096)) << k.status; // redirects are not followed
    }
    EXPECT_EQ(0, server.Count("/elsewhere"));
}

TEST(NetClient, ChunkedBodyHasNoLength)
{
    StandInServer server;
    // Ten bytes leave in pieces of 3, 3, 3 and 1 and are read 4 at a time, without any announced
    // length.
    server.SetAnswer("/c", {.body = "0123456789", .chunkSize = 3, .noLength = true});
    Request r;
    r.url = server.Url("/c");
    Connection c(r);
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(-1, c.ContentLength());
    EXPECT_EQ("0123456789", ReadAll(c, 4));
}

TEST(NetClient, TruncatedBodyIsAReceiveFailure)
{
    StandInServer server;
    // Announces 5000 bytes but sends 1000, so the connection ends 4000 short.
    server.SetAnswer("/t", {.body = std::string(1000, 'z'), .announce = 5000});
    Request r;
    r.url = server.Url("/t");
    Connection c(r);
    ASSERT_TRUE(c.Open());
    long last = 0;
    std::string body = ReadAll(c, 512, &last);
    EXPECT_EQ(-1, last);
    EXPECT_EQ(Error::Receive, c.error());
    // Bytes that arrived before the break may still be delivered, hence an upper bound and not an
    // exact size.
    EXPECT_LE(body.size(), 1000u);
}

TEST(NetClient, SlowServerEndsInTimeOut)
{
    StandInServer server;
    // Answers later than any wait of the test: only the idle time-out ends them.
    server.SetAnswer("/slow-head", {.body = "late", .delayMs = 2 * vel::testing::kEventBoundMs});
    server.SetAnswer("/slow-body", {.body = "abcdef", .chunkSize = 2, .chunkDelayMs = 2 * vel::testing::kEventBoundMs});
    Request r;
    r.idleTimeoutMs = 200;
    r.url = server.Url("/slow-head");
    auto t0 = std::chrono::steady_clock::now();
    Connection a(r);
    EXPECT_FALSE(a.Open());
    EXPECT_EQ(Error::Timeout, a.error());
    // The answer is held back for twice this bound, so finishing earlier shows that the client
    // gave up by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(vel::testing::kEventBoundMs));

    r.url = server.Url("/slow-body");
    Connection b(r);
    // The headers and the first piece come at once, so Open succeeds and the idle time-out strikes
    // during reading.
    ASSERT_TRUE(b.Open());
    long last = 0;
    std::string got = ReadAll(b, 1024, &last);
    EXPECT_EQ("ab", got);
    EXPECT_EQ(-1, last);
    EXPECT_EQ(Error::Timeout, b.error());
}

TEST(NetClient, CancelWhileWaiting)
{
    // Declared before the server so that it is destroyed after it; a promise destroyed unfulfilled
    // would make the shared future ready and release the held answer.
    std::promise<void> never;
    StandInServer server;
    // Not answered while the test runs: the cancel ends the wait, or the
    // request's own time-out does (another error).
    server.SetAnswer("/slow", {.body = "late", .hold = never.get_future().share()});
    // Set by the helper thread and read on the thread inside Open, hence atomic.
    std::atomic<bool> stop{false};
    Request r;
    r.url = server.Url("/slow");
    r.cancelled = [&stop] { return stop.load(); };
    std::thread t([&stop, &server] {
        // Waits until the request has reached the server, so the cancel falls into the wait for
        // the answer and not into connecting.
        EXPECT_TRUE(server.AwaitCount("/slow", 1, vel::testing::kEventBoundMs));
        stop = true;
    });
    Connection c(r);
    EXPECT_FALSE(c.Open());
    t.join();
    EXPECT_EQ(Error::Cancelled, c.error());
}

TEST(NetClient, NoServerIsAConnectFailure)
{
    int port;
    {
        StandInServer gone;
        // The server is gone at the end of this block, which leaves a port number that was just in
        // use and now has no listener.
        port = gone.Port();
    }
    Request r;
    r.url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    Connection c(r);
    EXPECT_FALSE(c.Open());
    EXPECT_EQ(Error::Connect, c.error());
}

class NetUpload : public vel::testing::ProgramFolderTest {};

TEST_F(NetUpload, BodyIsHeadThenFileInChunksThenTail)
{
    StandInServer server;
    std::string data(70000, '\0');
    // Since 7 is odd, the values run through all 256 bytes, including zero and line ends, so any
    // handling of the file as text would change the data.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    vel::testing::WriteFileBytes(Path("f.bin"), data);
    Request r;
    r.method = "POST";
    r.url = server.Url("/raw/upload");
    r.headers = {"Content-Type: application/octet-stream"};
    r.body = "HEAD";
    r.bodyFile = Path("f.bin");
    r.bodyTail = "TAIL";
    std::vector<std::size_t> chunks;
    r.onFileChunk = [&chunks](std::size_t n) {
        chunks.push_back(n);
        return true;
    };
    Connection c(r);
    ASSERT_TRUE(c.Open());
    EXPECT_EQ("000", ReadAll(c, 100));
    EXPECT_EQ("HEAD" + data + "TAIL", server.Last("/raw/upload").body);
    // 70000 bytes of file plus 4 for the head and 4 for the tail: 70008.
    EXPECT_EQ(std::to_string(data.size() + 8), server.Last("/raw/upload").headers["Content-Length"]);
    std::size_t sum = 0;
    for (auto n : chunks) {
        // 32768 is the default uploadChunk. libcurl may offer less room, so only the limit and the
        // sum are fixed, not the number of chunks.
        EXPECT_LE(n, 32768u);
        sum += n;
    }
    EXPECT_EQ(data.size(), sum);
}

TEST_F(NetUpload, RefusedChunkCancelsAndMissingFileFails)
{
    StandInServer server;
    vel::testing::WriteFileBytes(Path("f.bin"), std::string(200000, 'q'));
    Request r;
    r.method = "POST";
    r.url = server.Url("/raw/upload");
    r.headers = {"Content-Type: application/octet-stream"};
    r.bodyFile = Path("f.bin");
    // Refuses the first chunk, so the upload stops before any byte of the file is passed on.
    r.onFileChunk = [](std::size_t) { return false; };
    Connection c(r);
    EXPECT_FALSE(c.Open());
    EXPECT_EQ(Error::Cancelled, c.error());

    // The missing file is noticed while the request is being set up, before any connection is
    // made.
    r.bodyFile = Path("missing.bin");
    r.onFileChunk = nullptr;
    Connection d(r);
    EXPECT_FALSE(d.Open());
    EXPECT_EQ(Error::File, d.error());
    // Neither attempt may count as a request for this path: the first broke off within its body,
    // the second never started.
    EXPECT_EQ(0, server.Count("/raw/upload"));
}

TEST(NetUrl, SplitAndStripQuery)
{
    vel::net::UrlParts p;
    ASSERT_TRUE(vel::net::SplitUrl("http://shop.example:8080/cloudServer/sc/uploadHtml?userName=a&upload=", p));
    EXPECT_EQ("shop.example", p.host);
    EXPECT_EQ(8080, p.port);
    // The object keeps the query as written, including the parameter with an empty value.
    EXPECT_EQ("/cloudServer/sc/uploadHtml?userName=a&upload=", p.object);
    ASSERT_TRUE(vel::net::SplitUrl("https://shop.example/x", p));
    // No port is given in this address, so 443 comes from the scheme.
    EXPECT_EQ(443, p.port);
    EXPECT_FALSE(vel::net::SplitUrl("not an address", p));
    EXPECT_EQ("http://h:1/a/b", vel::net::UrlWithoutQuery("http://h:1/a/b?param=SECRET"));
}
