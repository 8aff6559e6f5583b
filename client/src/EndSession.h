// The desktop's log-out and SIGTERM reach the main window on the user-interface
// thread as the end-of-session query, for as long as this object lives.
#pragma once

#include <functional>

namespace vel::client {

class EndSessionHandler {
public:
    explicit EndSessionHandler(std::function<void()> onEnd);
    ~EndSessionHandler();
    EndSessionHandler(const EndSessionHandler&) = delete;
    EndSessionHandler& operator=(const EndSessionHandler&) = delete;

private:
    struct Impl;
    Impl* m_impl;
};

} // namespace vel::client
