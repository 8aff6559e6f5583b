// A serial port opened by its Windows name ("COM3") and configured as the
// shop's devices need: raw bytes, given line settings, read and write
// time-outs. Errors are reported by results, never by exceptions.
#pragma once

#include "AfxString.h"

#include <mutex>

// Parity and stop-bit values of the Windows serial API.
#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

namespace vel {

// The device behind a port name. "COM<n>" maps, in this order, to the
// environment variable VEL_SERIAL_COM<n>, a mapping set with
// SetSerialPortDevice, the key COM<n> of section SERIALPORTS in VelClient.ini
// in the program folder, or /dev/ttyS<n-1>. A name
// that already is a path ("/dev/ttyUSB0") is taken as it is.
CString SerialDevicePath(LPCTSTR portName);
void SetSerialPortDevice(LPCTSTR portName, LPCTSTR devicePath);
void ClearSerialPortDevices();

struct SerialTimeouts {
    DWORD readInterval = 500;       // ms allowed between two received bytes
    DWORD readTotalPerByte = 1;     // ms per requested byte ...
    DWORD readTotalConstant = 1000; // ... plus this, for one whole read
    DWORD writeTotalPerByte = 1;
    DWORD writeTotalConstant = 100;
};

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the port exclusively as an existing device. FALSE with
    // GetLastError() ERROR_FILE_NOT_FOUND when it does not exist,
    // ERROR_ACCESS_DENIED when another program holds it.
    BOOL Open(LPCTSTR portName, DWORD baudRate, BYTE parity, BYTE byteSize, BYTE stopBits,
              const SerialTimeouts& timeouts = SerialTimeouts());
    void Close();
    BOOL IsOpen() const { return m_fd >= 0; }
    const CString& DevicePath() const { return m_device; }

    // Bytes written or read; 0 when the port is not open. A read returns what
    // came before the interval or total time-out ran out.
    DWORD Write(const void* data, DWORD length);
    DWORD Read(void* buffer, DWORD length);

private:
    int m_fd = -1;
    CString m_device;
    SerialTimeouts m_timeouts;
};

} // namespace vel
