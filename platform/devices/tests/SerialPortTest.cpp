/*
 * Checks how port names become device paths, and runs the port against a PtyPeer in place of
 * serial hardware. Mappings set with SetSerialPortDevice last for the whole process, so the tests
 * that set one clear it at their end.
 */
#include "VelTest.h"

#include "PtyPeer.h"
#include "SerialPort.h"
#include "WinError.h"

#include <chrono>

namespace {

using vel::CSerialPort;
using vel::testing::PtyPeer;

TEST(SerialDevicePath, MapsWindowsNames)
{
    // A mapping left over for one of these names would win over the default tested here.
    vel::ClearSerialPortDevices();
    EXPECT_EQ(CString(L"/dev/ttyS0"), vel::SerialDevicePath(L"COM1"));
    // Lower case is accepted and both digits count: 10 - 1 = 9.
    EXPECT_EQ(CString(L"/dev/ttyS9"), vel::SerialDevicePath(L"com10"));
    EXPECT_EQ(CString(L"/dev/ttyUSB0"), vel::SerialDevicePath(L"/dev/ttyUSB0"));
    // Only COM names have a default device; another name without a mapping gives the empty path.
    EXPECT_EQ(CString(L""), vel::SerialDevicePath(L"LPT1"));
    vel::SetSerialPortDevice(L"COM3", L"/dev/ttyUSB1");
    EXPECT_EQ(CString(L"/dev/ttyUSB1"), vel::SerialDevicePath(L"COM3"));
    vel::ClearSerialPortDevices();
}

class SerialSettingTest : public vel::testing::ProgramFolderTest {};

TEST_F(SerialSettingTest, TheSettingsFileMapsAPort)
{
    vel::testing::WriteFileBytes(Path("VelClient.ini"), "[SERIALPORTS]\nCOM4 = /dev/ttyUSB3\n");
    // The blanks around the equals sign must not end up in the path.
    EXPECT_EQ(CString(L"/dev/ttyUSB3"), vel::SerialDevicePath(L"COM4"));
    // COM5 has no key in the file, so it falls through to the default, 5 - 1 = 4.
    EXPECT_EQ(CString(L"/dev/ttyS4"), vel::SerialDevicePath(L"COM5"));
}

TEST(CSerialPort, WritesAndReadsThroughAPeer)
{
    PtyPeer peer;
    // The peer answers only the exact bytes, so a line that turned the carriage return into a
    // newline would get no reply.
    peer.Serve([](const std::string& cmd) { return cmd == "AT\r" ? std::string("\r\nOK\r\n") : std::string(); });
    vel::SetSerialPortDevice(L"COM7", CString(peer.SlavePath().c_str()));
    CSerialPort port;
    ASSERT_TRUE(port.Open(L"COM7", 9600, NOPARITY, 8, ONESTOPBIT));
    EXPECT_EQ(3u, port.Write("AT\r", 3));
    char buf[128] = {};
    // Asks for 128 bytes and gets 6; the pause after the last one ends the read.
    DWORD n = port.Read(buf, sizeof(buf));
    EXPECT_EQ(std::string("\r\nOK\r\n"), std::string(buf, n));
    EXPECT_EQ("AT\r", peer.Received());
    vel::ClearSerialPortDevices();
}

TEST(CSerialPort, ReadEndsOnTheIntervalAfterTheLastByte)
{
    PtyPeer peer;
    CSerialPort port;
    vel::SerialTimeouts t;
    // Short against the total time-out below, so the time taken shows which of the two ended the
    // read.
    t.readInterval = 50;
    // Longer than any wait of the test: a read that waits for it is seen.
    t.readTotalConstant = 2 * vel::testing::kEventBoundMs;
    ASSERT_TRUE(port.Open(CString(peer.SlavePath().c_str()), 9600, NOPARITY, 8, ONESTOPBIT, t));
    peer.Send("abc");
    char buf[64];
    auto start = std::chrono::steady_clock::now();
    DWORD n = port.Read(buf, sizeof(buf));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(3u, n);
    EXPECT_LT(ms, vel::testing::kEventBoundMs) << "a pause after data must end the read, not the whole time-out";
}

TEST(CSerialPort, MissingAndBusyPortsAreRefused)
{
    CSerialPort port;
    EXPECT_FALSE(port.Open(L"/dev/no-such-port", 9600, NOPARITY, 8, ONESTOPBIT));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(0u, port.Write("x", 1)) << "a port that is not open writes nothing";
    char c;
    EXPECT_EQ(0u, port.Read(&c, 1));

    PtyPeer peer;
    CSerialPort first, second;
    ASSERT_TRUE(first.Open(CString(peer.SlavePath().c_str()), 2400, NOPARITY, 8, ONESTOPBIT));
    // The lock belongs to each opening of the device, so a second one is refused even within the
    // same process.
    EXPECT_FALSE(second.Open(CString(peer.SlavePath().c_str()), 2400, NOPARITY, 8, ONESTOPBIT));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    // Closing gives up the lock, and the same open now succeeds.
    first.Close();
    EXPECT_TRUE(second.Open(CString(peer.SlavePath().c_str()), 2400, NOPARITY, 8, ONESTOPBIT));
    // The port is open at this point; Open closes it first and then refuses the rate, which is not
    // in its table.
    EXPECT_FALSE(second.Open(CString(peer.SlavePath().c_str()), 1234, NOPARITY, 8, ONESTOPBIT)) << "unknown baud rate";
}

} // namespace
