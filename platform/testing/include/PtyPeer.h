// A scripted device on a pseudo-terminal pair: the code under test opens the
// slave side as its serial port; the test plays the device on the master side.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vel::testing {

class PtyPeer {
public:
    // The responder sees each command the code sent (bytes up to and
    // including a '\r' or a Ctrl-Z) and returns the device's answer.
    using Responder = std::function<std::string(const std::string& command)>;

    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    // Starts answering commands on a thread of its own.
    void Serve(Responder responder);
    // Everything the code under test wrote so far.
    std::string Received() const;
    // Waits until at least n bytes were received; false on time-out.
    bool WaitReceived(size_t n, int timeoutMs) const;
    // Waits until what was received so far meets the condition; false on time-out.
    bool WaitReceivedUntil(const std::function<bool(const std::string& received)>& cond, int timeoutMs) const;
    // Writes bytes to the code under test.
    void Send(const std::string& bytes);

private:
    void Loop();
    int m_master = -1;
    int m_slaveKeep = -1;
    std::string m_slavePath;
    Responder m_responder;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    mutable std::condition_variable m_cv;
    std::string m_received;
};

} // namespace vel::testing
