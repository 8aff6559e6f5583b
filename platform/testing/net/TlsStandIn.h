// A local HTTPS server for tests of the certificate checks: it makes its own
// self-signed certificate for the given host (an IP address or a name) and
// answers every request with one fixed page.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vel::testing {

class TlsStandIn {
public:
    explicit TlsStandIn(const std::string& certifiedHost = "127.0.0.1");
    ~TlsStandIn();
    TlsStandIn(const TlsStandIn&) = delete;
    TlsStandIn& operator=(const TlsStandIn&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& target) const;
    // The certificate in PEM, to be trusted by the client under test.
    const std::string& CaFile() const { return m_caFile; }
    // Requests that completed the handshake and were answered.
    int Answered() const { return m_answered.load(); }
    std::string LastRequest() const;

    std::string body = "hello over tls";

private:
    void Loop();
    void Serve(int fd);

    struct Tls;
    std::unique_ptr<Tls> m_tls;
    std::string m_folder;
    std::string m_caFile;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    mutable std::mutex m_lock;
    std::string m_lastRequest;
    std::thread m_thread;
};

} // namespace vel::testing
