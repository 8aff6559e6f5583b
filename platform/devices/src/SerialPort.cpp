/*
 * Drives a serial line through termios and a non-blocking descriptor, and waits with poll to give
 * the time-outs of the Windows serial API. Open finds the device path, checks the settings, locks
 * and sets up the device, and stores the descriptor last, so a failed Open leaves the port closed.
 * Write and Read then work against a deadline computed from the stored time-outs. The port mapping
 * is shared by the whole process under one lock, while a port object has no lock of its own.
 */
#include "SerialPort.h"

#include "WinError.h"
#include "Profile.h"
#include "ProgramFolder.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vel {

namespace {

std::mutex g_mapLock;
// Callers must hold g_mapLock for as long as they use the map or an iterator into it.
std::map<std::wstring, CString>& PortMap()
{
    static std::map<std::wstring, CString> m;
    return m;
}

// Makes the map key: " com3 " and "COM3" become the same entry, and null becomes an empty name.
std::wstring Upper(LPCTSTR s)
{
    CString u(s ? s : L"");
    u.Trim();
    u.MakeUpper();
    return u.str();
}

speed_t BaudConstant(DWORD baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    // 0 marks an unsupported rate, which Open refuses.
    default: return 0;
    }
}

long long NowMs()
{
    using namespace std::chrono;
    // The steady clock keeps a change of the system time from cutting or stretching a time-out.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

CString SerialDevicePath(LPCTSTR portName)
{
    std::wstring name = Upper(portName);
    // The path is returned as given, not from the upper-cased name, because Linux paths are
    // case-sensitive.
    if (portName && portName[0] == L'/') return CString(portName);
    // Strips the Windows device prefix, so \\.\COM12 is looked up as COM12.
    if (name.rfind(L"\\\\.\\", 0) == 0) name.erase(0, 4);
    {
        std::string env = "VEL_SERIAL_" + CString(name).ToUtf8();
        // An empty variable counts as not set and the search goes on.
        if (const char* v = std::getenv(env.c_str()); v && *v) return CString(v);
    }
    {
        std::lock_guard<std::mutex> lock(g_mapLock);
        auto it = PortMap().find(name);
        if (it != PortMap().end()) return it->second;
    }
    {
        // The shop's own mapping, e.g. [SERIALPORTS] COM3=/dev/ttyUSB0.
        wchar_t buf[MAX_PATH] = {};
        const CString ini = GetProgramFolder() + L"\\VelClient.ini";
        GetPrivateProfileString(L"SERIALPORTS", name.c_str(), L"", buf, MAX_PATH, ini);
        CString mapped(buf);
        mapped.Trim();
        if (!mapped.IsEmpty()) return mapped;
    }
    if (name.rfind(L"COM", 0) == 0 && name.size() > 3) {
        // COM10 gives 10 and so /dev/ttyS9. COM0 and COMX both give 0 and end up with the empty
        // path.
        int n = std::wcstol(name.c_str() + 3, nullptr, 10);
        if (n >= 1) {
            CString dev;
            dev.Format(L"/dev/ttyS%d", n - 1);
            return dev;
        }
    }
    return CString();
}

void SetSerialPortDevice(LPCTSTR portName, LPCTSTR devicePath)
{
    std::lock_guard<std::mutex> lock(g_mapLock);
    // A null or empty device path removes the mapping, so the later sources of SerialDevicePath
    // apply again.
    if (!devicePath || !*devicePath) PortMap().erase(Upper(portName));
    else PortMap()[Upper(portName)] = CString(devicePath);
}

void ClearSerialPortDevices()
{
    std::lock_guard<std::mutex> lock(g_mapLock);
    PortMap().clear();
}

CSerialPort::~CSerialPort() { Close(); }

BOOL CSerialPort::Open(LPCTSTR portName, DWORD baudRate, BYTE parity, BYTE byteSize, BYTE stopBits,
                       const SerialTimeouts& timeouts)
{
    // A port that was open is given up first, even if the new settings are then refused.
    Close();
    const CString dev = SerialDevicePath(portName);
    if (dev.IsEmpty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const speed_t speed = BaudConstant(baudRate);
    // Checked before the device is touched, so bad settings never disturb a line.
    if (!speed || byteSize < 5 || byteSize > 8 || parity > SPACEPARITY || stopBits > TWOSTOPBITS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // O_NOCTTY keeps the line from becoming the controlling terminal. O_NONBLOCK stops open from
    // waiting for a carrier and leaves the waiting to poll. O_CLOEXEC keeps child programs from
    // inheriting the descriptor and, with it, the lock.
    int fd = ::open(dev.ToUtf8().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Exclusive, as the Windows port is: a second opener is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct termios tio;
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    // Clears each field set below, so that nothing remains of what the previous user of the line
    // configured.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines, so a device that does not drive them still works;
    // CREAD turns the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag |= byteSize == 5 ? CS5 : byteSize == 6 ? CS6 : byteSize == 7 ? CS7 : CS8;
    if (parity == ODDPARITY || parity == MARKPARITY) tio.c_cflag |= PARENB | PARODD;
    else if (parity == EVENPARITY || parity == SPACEPARITY) tio.c_cflag |= PARENB;
    if (stopBits != ONESTOPBIT) tio.c_cflag |= CSTOPB;
    // With both at 0 a read returns at once with what is there; the time-outs are kept by poll in
    // Read.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    m_fd = fd;
    m_device = dev;
    m_timeouts = timeouts;
    return TRUE;
}

void CSerialPort::Close()
{
    // Closing also releases the lock taken in Open. A second call does nothing, which Open and the
    // destructor rely on.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

DWORD CSerialPort::Write(const void* data, DWORD length)
{
    if (m_fd < 0 || !data || !length) return 0;
    // With the default time-outs, 3 bytes get 100 + 1 * 3 = 103 ms. The cast makes the product 64
    // bits wide, so a long block cannot overflow it.
    const long long deadline = NowMs() + m_timeouts.writeTotalConstant + static_cast<long long>(m_timeouts.writeTotalPerByte) * length;
    const char* p = static_cast<const char*>(data);
    DWORD done = 0;
    while (done < length) {
        ssize_t n = ::write(m_fd, p + done, length - done);
        if (n > 0) {
            done += static_cast<DWORD>(n);
            continue;
        }
        // A full output buffer (EAGAIN) or a signal leads to the wait below; another error ends
        // the write with the count so far.
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        const long long left = deadline - NowMs();
        if (left <= 0) break;
        struct pollfd pfd = {m_fd, POLLOUT, 0};
        if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) break;
    }
    return done;
}

DWORD CSerialPort::Read(void* buffer, DWORD length)
{
    if (m_fd < 0 || !buffer || !length) return 0;
    const long long deadline = NowMs() + m_timeouts.readTotalConstant + static_cast<long long>(m_timeouts.readTotalPerByte) * length;
    char* p = static_cast<char*>(buffer);
    DWORD done = 0;
    while (done < length) {
        // Worked out anew in each round, so the interval starts again after each piece received.
        // With the defaults and 128 bytes asked for, the first byte may take 1128 ms, later ones
        // 500 ms each within that total. An interval of 0 leaves only the total.
        long long wait = deadline - NowMs();
        // After the first byte, a pause longer than the interval ends the read.
        if (done > 0 && m_timeouts.readInterval > 0 && wait > m_timeouts.readInterval) wait = m_timeouts.readInterval;
        if (wait <= 0) break;
        struct pollfd pfd = {m_fd, POLLIN, 0};
        int r = ::poll(&pfd, 1, static_cast<int>(wait));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        // POLLHUP is not tested here, so that bytes which arrived before the hang-up are still
        // read.
        if (pfd.revents & (POLLERR | POLLNVAL)) break;
        // EAGAIN or EINTR from this read goes round the loop again, still bound by the deadline.
        ssize_t n = ::read(m_fd, p + done, length - done);
        if (n > 0) {
            done += static_cast<DWORD>(n);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // A hung-up peer: nothing more will come.
            if (pfd.revents & POLLHUP) break;
            if (n == 0) break;
            break;
        }
    }
    return done;
}

} // namespace vel
