/*
 * Plays the device at the far end of a serial-like line, using a pseudo-terminal. A thread reads
 * the master side, gathers every byte for the waiting calls and cuts the stream into commands,
 * whose answers from the responder are written back. The mutex covers m_received and m_responder;
 * the condition variable wakes waiters after each read.
 */
#include "PtyPeer.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace vel::testing {

PtyPeer::PtyPeer()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) throw std::runtime_error("no pseudo-terminal");
    char name[256];
    if (ptsname_r(m_master, name, sizeof(name)) != 0) throw std::runtime_error("no pseudo-terminal name");
    m_slavePath = name;
    // Keep the slave open and raw, so the line discipline never echoes or
    // edits bytes and the master never sees a hang-up between opens.
    m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios tio;
    if (m_slaveKeep >= 0 && tcgetattr(m_slaveKeep, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_slaveKeep, TCSANOW, &tio);
    }
    // Started last, since Loop uses the master at once.
    m_thread = std::thread([this] { Loop(); });
}

PtyPeer::~PtyPeer()
{
    m_stop = true;
    // Joined before the descriptors close, because the thread still polls and reads the master.
    if (m_thread.joinable()) m_thread.join();
    if (m_slaveKeep >= 0) ::close(m_slaveKeep);
    if (m_master >= 0) ::close(m_master);
}

void PtyPeer::Serve(Responder responder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_responder = std::move(responder);
}

std::string PtyPeer::Received() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_received;
}

bool PtyPeer::WaitReceived(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Measures n against everything gathered so far, not only bytes that arrive after the call.
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_received.size() >= n; });
}

bool PtyPeer::WaitReceivedUntil(const std::function<bool(const std::string&)>& cond, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The condition runs with m_lock held, so it must not call Received or Serve.
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return cond(m_received); });
}

void PtyPeer::Send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        // A write may take only part: if 6 of 10 bytes go out, the next one starts at offset 6
        // with 4 left.
        if (n > 0) done += static_cast<size_t>(n);
        else if (errno != EINTR && errno != EAGAIN) break;
    }
}

void PtyPeer::Loop()
{
    std::string pending;
    while (!m_stop) {
        struct pollfd pfd = {m_master, POLLIN, 0};
        // The 20 ms limit lets a silent line still notice m_stop.
        if (::poll(&pfd, 1, 20) <= 0 || !(pfd.revents & POLLIN)) continue;
        char buf[512];
        ssize_t n = ::read(m_master, buf, sizeof(buf));
        if (n <= 0) continue;
        Responder responder;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_received.append(buf, static_cast<size_t>(n));
            // Copied so that it runs without the lock and may itself call Serve or Received. A
            // replacement takes effect from the next read.
            responder = m_responder;
        }
        m_cv.notify_all();
        pending.append(buf, static_cast<size_t>(n));
        for (;;) {
            // A command ends with a carriage return or 0x1A and keeps that byte. Reads of "ab" and
            // "c\rde" give "abc\r" and leave "de" for later.
            size_t end = pending.find_first_of(std::string("\r\x1A", 2));
            if (end == std::string::npos) break;
            std::string command = pending.substr(0, end + 1);
            pending.erase(0, end + 1);
            // With no responder the command is dropped, not saved for one set later.
            if (responder) {
                std::string answer = responder(command);
                if (!answer.empty()) Send(answer);
            }
        }
    }
}

} // namespace vel::testing
