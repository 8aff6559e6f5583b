// HTTPS: the server's certificate and host name are checked.
#include "NetClient.h"
#include "TlsStandIn.h"

#include <gtest/gtest.h>

using vel::net::Connection;
using vel::net::Error;
using vel::net::Request;
using vel::testing::TlsStandIn;

namespace {

// A failed read (negative) ends the loop just as the end of the body (0) does, so a broken
// transfer shows up only as a shorter text in the caller's comparison.
std::string Body(Connection& c)
{
    std::string body;
    char buf[256];
    long n;
    while ((n = c.Read(buf, sizeof(buf))) > 0) body.append(buf, n);
    return body;
}

Request Get(const std::string& url, const std::string& caFile)
{
    Request r;
    r.url = url;
    r.caFile = caFile;
    r.connectTimeoutMs = 5000;
    r.idleTimeoutMs = 5000;
    return r;
}

TEST(NetTls, TrustedCertificateForTheHost)
{
    TlsStandIn server("127.0.0.1");
    Connection c(Get(server.Url("/velhub/check?x=1"), server.CaFile()));
    // ASSERT rather than EXPECT: the checks below need an open connection, so the test stops here
    // if there is none.
    ASSERT_TRUE(c.Open()) << c.errorText();
    EXPECT_EQ(200, c.Status());
    EXPECT_EQ("hello over tls", Body(c));
    EXPECT_EQ(1, server.Answered());
    // Position 0 means the request starts with this line, so path and query arrived exactly as
    // they were given in the URL.
    EXPECT_EQ(0u, server.LastRequest().find("GET /velhub/check?x=1 HTTP/1.1\r\n"));
}

TEST(NetTls, RefusedCertificates)
{
    struct Case {
        const char* certifiedHost;
        bool trusted;
    };
    // An unknown issuer, and a trusted certificate made out to another host.
    const Case cases[] = {{"127.0.0.1", false}, {"localhost", true}, {"shop.example", true}};
    for (const Case& k : cases) {
        // Each case gets its own server, so its count of answers belongs to that case alone.
        TlsStandIn server(k.certifiedHost);
        Connection c(Get(server.Url("/"), k.trusted ? server.CaFile() : std::string()));
        EXPECT_FALSE(c.Open()) << k.certifiedHost;
        EXPECT_EQ(Error::Tls, c.error()) << k.certifiedHost << ": " << c.errorText();
        // Open() failing is not enough: the server must also have answered no request.
        EXPECT_EQ(0, server.Answered()) << k.certifiedHost;
    }
}

} // namespace
