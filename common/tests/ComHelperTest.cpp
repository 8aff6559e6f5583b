/*
 * Drives a customer display through CComHelper over a pseudo-terminal: the helper opens the peer's
 * slave path as its serial port, and the test reads back the raw bytes that arrive there. The
 * label chooses a digit in the command, and the value follows as text with a carriage return. A
 * port must be opened first; without one the output is dropped.
 */
#include "VelTest.h"

#include "ComHelper.h"
#include "PtyPeer.h"

namespace {

using vel::testing::PtyPeer;

TEST(CComHelper, ShowsValuesWithTheirIndicators)
{
    PtyPeer display;
    CComHelper pole;
    ASSERT_EQ(1, pole.OpenComm(CString(display.SlavePath().c_str()), 2400, NOPARITY, 8, ONESTOPBIT));
    struct Case {
        const wchar_t* label;
        const wchar_t* value;
        std::string bytes;
    } cases[] = {
        {L"找零", L"12.50", std::string("\x1Bs4\x1BQA12.50\r")},
        {L"单价", L"3.00", std::string("\x1Bs1\x1BQA3.00\r")},
        {L"总计", L"99", std::string("\x1Bs2\x1BQA99\r")},
        {L"收款", L"100.00", std::string("\x1Bs3\x1BQA100.00\r")},
        {L"折扣", L"0.9", std::string("\x1Bs0\x1BQA0.9\r")},
        {L"找零", L"", std::string()},
    };
    // Received() returns everything since the start, so the expected length grows from case to
    // case: 12 bytes after the first, 23 after the second.
    size_t expected = 0;
    for (const auto& c : cases) {
        const std::string before = display.Received();
        pole.showData(c.label, c.value);
        expected += c.bytes.size();
        if (!c.bytes.empty()) {
            ASSERT_TRUE(display.WaitReceived(expected, vel::testing::kEventBoundMs));
        }
        EXPECT_EQ(before + c.bytes, display.Received()) << CString(c.label);
    }
}

TEST(CComHelper, ClearAndSecondOpen)
{
    PtyPeer display, other;
    CComHelper pole;
    ASSERT_EQ(1, pole.OpenComm(CString(display.SlavePath().c_str()), 2400, NOPARITY, 8, ONESTOPBIT));
    EXPECT_EQ(1, pole.OpenComm(CString(other.SlavePath().c_str()), 2400, NOPARITY, 8, ONESTOPBIT));
    pole.clearDisplay();
    // Clearing shows 0.00 under digit 0: 6 command bytes, 4 characters and the carriage return
    // make 11.
    ASSERT_TRUE(display.WaitReceived(11, vel::testing::kEventBoundMs));
    EXPECT_EQ(std::string("\x1Bs0\x1BQA0.00\r"), display.Received());
    EXPECT_EQ("", other.Received()) << "the first port stays in use";
}

TEST(CComHelper, MissingPortSendsNothing)
{
    CComHelper pole;
    EXPECT_EQ(0, pole.OpenComm(L"/nonexistent/serial", 2400, NOPARITY, 8, ONESTOPBIT));
    EXPECT_FALSE(pole.IsOpen());
    pole.showData(L"总计", L"5.00");  // lost without a message, as on a switched-off display
    CComHelper* a = CComHelper::GetInstance();
    EXPECT_EQ(a, CComHelper::GetInstance());
    CComHelper::DestroyInstance();
}

} // namespace
