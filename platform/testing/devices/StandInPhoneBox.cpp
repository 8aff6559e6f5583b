/*
 * Plays a phone box in memory: while an object lives it is the installed library, and it answers
 * calls from the public channel settings. Each library call is first written to a call list that
 * tests read back. Windows registered through Event are kept by channel, and Inject sends them
 * events until they unregister or CloseDevice clears them. One mutex guards the call list and the
 * registrations, so methods call Record before taking it themselves.
 */
#include "StandInPhoneBox.h"

#include "CodePage.h"

#include <algorithm>
#include <cstring>

namespace vel::testing {

StandInPhoneBox::StandInPhoneBox() : StandInPhoneBox(std::vector<Channel>(1)) {}

// The library is given this object's own address, so the object has to outlive the code that calls
// through it.
StandInPhoneBox::StandInPhoneBox(std::vector<Channel> list) : channels(std::move(list))
{
    vel::devices::SetPhoneBoxLib(this);
}

StandInPhoneBox::~StandInPhoneBox() { vel::devices::SetPhoneBoxLib(nullptr); }

// Builds the line before taking the lock. Arguments 1, 90, 1 for General give General(1,90,1); a
// non-null text follows in double quotes, and a null text adds nothing.
void StandInPhoneBox::Record(const std::string& name, std::initializer_list<long long> args, const char* text)
{
    std::string line = name + "(";
    bool first = true;
    for (long long a : args) {
        if (!first) line += ",";
        line += std::to_string(a);
        first = false;
    }
    if (text) line += std::string(first ? "" : ",") + "\"" + text + "\"";
    line += ")";
    std::lock_guard<std::mutex> g(m_lock);
    m_calls.push_back(line);
}

std::vector<std::string> StandInPhoneBox::Calls() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_calls;
}

void StandInPhoneBox::ClearCalls()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_calls.clear();
}

std::vector<std::string> StandInPhoneBox::CallsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> out;
    // Calls() returns a copy, so the loop runs without the lock.
    for (const std::string& c : Calls())
        if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
}

// Returns a copy and releases the lock, which lets Inject send messages while handlers call Event.
// Holding the mutex there would deadlock, as it is not recursive.
std::vector<HWND> StandInPhoneBox::Registered(int32_t channel) const
{
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_windows.find(channel);
    return it == m_windows.end() ? std::vector<HWND>() : it->second;
}

int StandInPhoneBox::Inject(int32_t channel, int32_t type, const std::string& data, int32_t result, int32_t handle)
{
    BRI_EVENT ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.uChannelID = static_cast<short>(channel);
    ev.lEventType = type;
    ev.lEventHandle = handle;
    ev.lResult = result;
    const std::string ansi = vel::ToGbk(CString(data.c_str()));
    // The struct was zeroed and the last byte is never written, so text that is too long is cut
    // but still terminated.
    std::strncpy(ev.szData, ansi.c_str(), sizeof(ev.szData) - 1);
    int reached = 0;
    // Handlers may register and unregister while the event goes round.
    for (HWND h : Registered(channel)) {
        // A window destroyed without unregistering is skipped and not counted.
        if (!::IsWindow(h)) continue;
        // Each window gets its own copy, so one handler's changes don't reach the next.
        // SendMessage returns only after the handler has run, so a local is enough.
        BRI_EVENT copy = ev;
        ::SendMessage(h, BRI_EVENT_MESSAGE, static_cast<WPARAM>(type), reinterpret_cast<LPARAM>(&copy));
        ++reached;
    }
    return reached;
}

int32_t StandInPhoneBox::OpenDevice(int32_t type, int32_t value, int32_t reserved)
{
    Record("OpenDevice", {type, value, reserved});
    // Only DevInfo looks at this flag; the other calls answer the same whether the device is open
    // or not.
    m_open = openResult > 0;
    return openResult;
}

int32_t StandInPhoneBox::CloseDevice(int32_t type, int32_t value)
{
    Record("CloseDevice", {type, value});
    m_open = false;
    std::lock_guard<std::mutex> g(m_lock);
    // Registrations don't survive a close: a window must register again after reopening to get
    // events.
    m_windows.clear();
    return 1;
}

int32_t StandInPhoneBox::SetParam(int32_t channel, int32_t param, int32_t value)
{
    Record("SetParam", {channel, param, value});
    return Valid(channel) ? 1 : -1;
}

int32_t StandInPhoneBox::GetDevCtrl(int32_t channel, int32_t ctrl)
{
    Record("GetDevCtrl", {channel, ctrl});
    if (!Valid(channel)) return -1;
    return ctrl == 30 ? channels[static_cast<size_t>(channel)].state : 0;
}

int32_t StandInPhoneBox::SetDevCtrl(int32_t channel, int32_t ctrl, int32_t value)
{
    Record("SetDevCtrl", {channel, ctrl, value});
    return Valid(channel) ? 1 : -1;
}

int32_t StandInPhoneBox::PlayFile(int32_t channel, int32_t op, int32_t handle, int32_t flags, const char* file)
{
    Record("PlayFile", {channel, op, handle, flags}, file ? file : "");
    if (!Valid(channel)) return -1;
    // Handles count up from 1, so 0 can stand for failure. A failed start uses up no handle.
    if (op == 1) return playFails ? 0 : m_nextPlay++;
    return 1;
}

int32_t StandInPhoneBox::Link(int32_t channel, int32_t link, int32_t code, int32_t value, int32_t reserved)
{
    Record("Link", {channel, link, code, value, reserved});
    // Link handles start at 100, apart from the first play handles. The channel is not checked
    // here.
    if (code == 1) return m_nextLink++;
    return 1;
}

int32_t StandInPhoneBox::Event(int32_t channel, int32_t code, HWND hWnd, int32_t a, int32_t b, int32_t c)
{
    Record("Event", {channel, code, a, b, c});
    if (!Valid(channel)) return -1;
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<HWND>& list = m_windows[channel];
    if (code == QNV_EVENT_REGWND) {
        // Registering the same window twice keeps one entry, so an event reaches it once.
        if (std::find(list.begin(), list.end(), hWnd) == list.end()) list.push_back(hWnd);
    } else if (code == QNV_EVENT_UNREGWND) {
        list.erase(std::remove(list.begin(), list.end(), hWnd), list.end());
    }
    return 1;
}

int32_t StandInPhoneBox::General(int32_t channel, int32_t code, int32_t value, const char* text)
{
    Record("General", {channel, code, value}, text);
    if (!Valid(channel)) return -1;
    Channel& ch = channels[static_cast<size_t>(channel)];
    // Code 90 stores what code 92 answers later: after General(1,90,1), General(1,92,0) gives 1.
    if (code == 92) return ch.excluded;
    if (code == 90) ch.excluded = value; // a taken extension is not offered again
    return 1;
}

int32_t StandInPhoneBox::CallLog(int32_t channel, int32_t item, char* buffer, int32_t size)
{
    Record("CallLog", {channel, item, size});
    if (!Valid(channel)) return -1;
    if (item == 7 && buffer && size > 0) {
        // One byte is kept for the terminator: with size 8, an eleven-digit number is cut to 7
        // digits and 7 is returned.
        const std::string n = channels[static_cast<size_t>(channel)].lastNumber.substr(0, static_cast<size_t>(size - 1));
        std::memcpy(buffer, n.c_str(), n.size() + 1);
        return static_cast<int32_t>(n.size());
    }
    return 0;
}

int32_t StandInPhoneBox::DevInfo(int32_t channel, int32_t item)
{
    Record("DevInfo", {channel, item});
    if (!m_open) return 0;
    const int32_t count = static_cast<int32_t>(channels.size());
    // Comes before the Valid check because -1 is accepted for this question, though it is no valid
    // channel.
    if (item == QNV_DEVINFO_GETCHANNELS) return (channel == 0 || channel == -1) ? count : 0;
    if (!Valid(channel)) return 0;
    const Channel& ch = channels[static_cast<size_t>(channel)];
    switch (item) {
    case QNV_DEVINFO_GETMODULE: return ch.caps;
    case QNV_DEVINFO_ISINTERNAL: return ch.internal ? 1 : 0;
    case QNV_DEVINFO_GETCHIPTYPE: return 3;
    case QNV_DEVINFO_GETCHANNELTYPE: return ch.internal ? 0x20 : 0x10;
    // Gives each channel a serial of its own, such as 5002 for channel 2.
    case QNV_DEVINFO_GETSERIAL: return 5000 + channel;
    case QNV_DEVINFO_GETDEVICEID: return 0;
    default: return 0;
    }
}

int32_t StandInPhoneBox::System(int32_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    Record("System", {code, a, b, c, d, e});
    return 1;
}

} // namespace vel::testing
