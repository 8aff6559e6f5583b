/*
 * Turns a SIGTERM and Qt's commitDataRequest into the same onEnd callback. The signal handler
 * writes one byte to a global socket pair; a QSocketNotifier on the other end reads it in the
 * event loop and makes the call there. As the pair is global, one handler object at a time may
 * exist.
 */
#include "EndSession.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace vel::client {

namespace {
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed, so onEnd
// can't be called from here.
void OnSigterm(int)
{
    const char c = 1;
    (void)!::write(g_signalPipe[1], &c, 1);
}
} // namespace

struct EndSessionHandler::Impl {
    std::function<void()> onEnd;
    QSocketNotifier* notifier = nullptr;
    QMetaObject::Connection commit;
    struct sigaction old {};
};

EndSessionHandler::EndSessionHandler(std::function<void()> onEnd) : m_impl(new Impl)
{
    m_impl->onEnd = std::move(onEnd);
    // If this fails, notifier stays null and SIGTERM keeps its former action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        m_impl->notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read);
        Impl* impl = m_impl;
        QObject::connect(m_impl->notifier, &QSocketNotifier::activated, [impl] {
            char c = 0;
            (void)!::read(g_signalPipe[0], &c, 1);
            if (impl->onEnd) impl->onEnd();
        });
        struct sigaction sa {};
        sa.sa_handler = OnSigterm;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &sa, &m_impl->old);
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        Impl* impl = m_impl;
        m_impl->commit = QObject::connect(app, &QGuiApplication::commitDataRequest, [impl](QSessionManager&) {
            if (impl->onEnd) impl->onEnd();
        });
    }
}

EndSessionHandler::~EndSessionHandler()
{
    QObject::disconnect(m_impl->commit);
    // The old action comes back before the descriptors close, so no late signal writes to a closed
    // one.
    if (m_impl->notifier) {
        ::sigaction(SIGTERM, &m_impl->old, nullptr);
        delete m_impl->notifier;
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
    delete m_impl;
}

} // namespace vel::client
