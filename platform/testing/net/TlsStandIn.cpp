/*
 * Serves HTTPS on a loopback port from one background thread, with a key and certificate generated
 * at construction. The constructor prepares the certificate, its PEM file, the TLS context and the
 * listening socket, and starts the thread last. Loop takes one connection at a time and hands it
 * to Serve, which does the handshake, reads the request and writes the reply. The test's thread
 * and the server's share m_stop and m_answered as atomics and m_lastRequest under m_lock; body is
 * read without the lock, so it must not change while a request is being answered.
 */
#include "TlsStandIn.h"

#include <cstdlib>

#include <cctype>

#include "VelTest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace vel::testing {

// Owns the OpenSSL objects. As a member held by unique_ptr it is destroyed even when a Check in
// the constructor throws, so each pointer is stored here as soon as it exists and may still be
// null in the destructor.
struct TlsStandIn::Tls {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    SSL_CTX* ctx = nullptr;
    ~Tls()
    {
        if (ctx) SSL_CTX_free(ctx);
        if (cert) X509_free(cert);
        if (key) EVP_PKEY_free(key);
    }
};

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("TLS stand-in: ") + what);
}

void AddExtension(X509* cert, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is its own issuer, so it stands for both sides here.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    Check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext put a copy into the certificate, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

} // namespace

TlsStandIn::TlsStandIn(const std::string& certifiedHost) : m_tls(std::make_unique<Tls>())
{
    // A client that hangs up must not end the test program.
    signal(SIGPIPE, SIG_IGN);
    m_tls->key = EVP_EC_gen("P-256");
    Check(m_tls->key != nullptr, "key");
    X509* cert = X509_new();
    m_tls->cert = cert;
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago, which leaves room for small clock differences, until a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, m_tls->key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(certifiedHost.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    in_addr probe {};
    const bool ip = inet_pton(AF_INET, certifiedHost.c_str(), &probe) == 1;
    AddExtension(cert, NID_subject_alt_name, (ip ? "IP:" : "DNS:") + certifiedHost);
    AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    // The signature covers the fields and extensions, so it comes after all of them are set.
    // X509_sign returns the signature's size, hence the test for more than 0.
    Check(X509_sign(cert, m_tls->key, EVP_sha256()) > 0, "sign");

    m_folder = MakeTempFolder("veltls");
    m_caFile = m_folder + "/ca.pem";
    FILE* f = std::fopen(m_caFile.c_str(), "w");
    Check(f != nullptr, "ca file");
    PEM_write_X509(f, cert);
    std::fclose(f);

    m_tls->ctx = SSL_CTX_new(TLS_server_method());
    Check(m_tls->ctx != nullptr, "context");
    Check(SSL_CTX_use_certificate(m_tls->ctx, cert) == 1, "certificate");
    // The certificate is loaded first so that this call can also check that the key belongs to it.
    Check(SSL_CTX_use_PrivateKey(m_tls->ctx, m_tls->key) == 1, "private key");

    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    Check(m_listen >= 0, "socket");
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so tests can run side by side; getsockname below
    // reads back which it was.
    addr.sin_port = 0;
    Check(bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0, "bind");
    Check(listen(m_listen, 8) == 0, "listen");
    socklen_t len = sizeof(addr);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Loop(); });
}

TlsStandIn::~TlsStandIn()
{
    m_stop = true;
    // Loop sees m_stop after its current poll or connection ends. The socket is closed only after
    // the join, as the thread still polls it until then.
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) close(m_listen);
    RemoveTree(m_folder);
}

std::string TlsStandIn::Url(const std::string& target) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + target;
}

std::string TlsStandIn::LastRequest() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastRequest;
}

void TlsStandIn::Loop()
{
    while (!m_stop) {
        pollfd p {m_listen, POLLIN, 0};
        // The 50 ms limit is what lets the loop look at m_stop again when no client comes.
        if (poll(&p, 1, 50) <= 0) continue;
        const int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0) continue;
        Serve(fd);
        close(fd);
    }
}

void TlsStandIn::Serve(int fd)
{
    // Set before the handshake, so a client that goes silent there or later ends a read after two
    // seconds instead of holding up the only thread.
    timeval tv {2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    SSL* ssl = SSL_new(m_tls->ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        std::string request;
        char buf[4096];
        // The headers may come in several reads, and the last of them may already bring part of
        // the body.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int n = SSL_read(ssl, buf, sizeof(buf));
            if (n <= 0) break;
            request.append(buf, n);
        }
        // A client that refused the certificate sends no request.
        const size_t head = request.find("\r\n\r\n");
        if (head == std::string::npos) {
            SSL_free(ssl);
            ERR_clear_error();
            return;
        }
        // The body is read too: closing over unread bytes resets the
        // connection, and the client may lose the reply with it.
        size_t length = 0;
        std::string lower = request.substr(0, head);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The leading line break makes this match only at the start of a header line. The pattern
        // is 17 characters long, so the number begins after it, and strtoul skips the space before
        // it.
        if (const size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos)
            length = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
        // The 4 is the blank line's "\r\n\r\n": with head at 60 and a length of 5, reading goes on
        // until 69 bytes are there.
        while (request.size() < head + 4 + length) {
            const int n = SSL_read(ssl, buf, sizeof(buf));
            if (n <= 0) break;
            request.append(buf, n);
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        if (SSL_write(ssl, reply.data(), static_cast<int>(reply.size())) > 0) {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                // Stored before m_answered goes up, so a test that sees the new count also finds
                // the request that belongs to it.
                m_lastRequest = request;
            }
            ++m_answered;
        }
        SSL_shutdown(ssl);
    }
    // OpenSSL's error queue belongs to the thread, not to ssl, and would carry over into the next
    // connection.
    ERR_clear_error();
    SSL_free(ssl);
}

} // namespace vel::testing
