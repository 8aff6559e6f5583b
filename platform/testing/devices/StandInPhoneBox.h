// A stand-in caller-ID box: channels with capability bits, extension
// channels, every call recorded in order, and events injected into the
// windows registered for a channel, as the box's library delivered them.
#pragma once

#include "PhoneBox.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vel::testing {

struct StandInPhoneChannel {
    int32_t caps = 0x2;     // capability bits (device information 4)
    bool internal = false;  // an extension channel (device information 11)
    int32_t excluded = 0;   // what General(ch, 92) answers: 1 keeps it from being chosen
    int32_t state = 0;      // what GetDevCtrl(ch, 30) answers: 1 or more is busy
    std::string lastNumber; // the call record's number (item 7)
};

class StandInPhoneBox : public vel::devices::CPhoneBoxLib {
public:
    using Channel = StandInPhoneChannel;

    // Puts itself in place of the library; the destructor takes it away.
    StandInPhoneBox();
    explicit StandInPhoneBox(std::vector<Channel> channels);
    ~StandInPhoneBox() override;

    int32_t openResult = 1;   // what OpenDevice answers
    bool playFails = false;   // PlayFile answers 0
    std::vector<Channel> channels;

    // Every call so far, as "Name(arg,arg,...)" in the order made.
    std::vector<std::string> Calls() const;
    void ClearCalls();
    // Calls that begin with the prefix ("Link(", "General(1,90").
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    // Windows registered for a channel's events.
    std::vector<HWND> Registered(int32_t channel) const;

    // Delivers an event to every window registered for the channel (data in
    // UTF-8, handed over in the ANSI code page); the number of windows reached.
    int Inject(int32_t channel, int32_t type, const std::string& data = std::string(), int32_t result = 0,
               int32_t handle = 0);

    int32_t OpenDevice(int32_t type, int32_t value, int32_t reserved) override;
    int32_t CloseDevice(int32_t type, int32_t value) override;
    int32_t SetParam(int32_t channel, int32_t param, int32_t value) override;
    int32_t GetDevCtrl(int32_t channel, int32_t ctrl) override;
    int32_t SetDevCtrl(int32_t channel, int32_t ctrl, int32_t value) override;
    int32_t PlayFile(int32_t channel, int32_t op, int32_t handle, int32_t flags, const char* file) override;
    int32_t Link(int32_t channel, int32_t link, int32_t code, int32_t value, int32_t reserved) override;
    int32_t Event(int32_t channel, int32_t code, HWND hWnd, int32_t a, int32_t b, int32_t c) override;
    int32_t General(int32_t channel, int32_t code, int32_t value, const char* text) override;
    int32_t CallLog(int32_t channel, int32_t item, char* buffer, int32_t size) override;
    int32_t DevInfo(int32_t channel, int32_t item) override;
    int32_t System(int32_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;

private:
    void Record(const std::string& name, std::initializer_list<long long> args, const char* text = nullptr);
    bool Valid(int32_t channel) const { return channel >= 0 && channel < static_cast<int32_t>(channels.size()); }

    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
    std::map<int32_t, std::vector<HWND>> m_windows;
    int32_t m_nextPlay = 1;
    int32_t m_nextLink = 100;
    bool m_open = false;
};

} // namespace vel::testing
