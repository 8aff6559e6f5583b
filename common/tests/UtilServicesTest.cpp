// Identifiers, component registration, registry values, starting with the
// session, and text messages cut into parts.
#include "Util.h"

#include "GuidText.h"
#include "PtyPeer.h"
#include "SMSHelper.h"
#include "SerialPort.h"
#include "VelTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

using vel::testing::ProgramFolderTest;
using vel::testing::PtyPeer;

namespace {

// Checks GenerateGUID and GetMiliSecondTime by shape and by difference, since their values can't
// be known beforehand. Fifty ids go into a set, which drops repeats, so a size of 50 means that no
// two were equal.
TEST(RecordIds, GuidTextsAndSuffix)
{
    // The first three groups may be short because they are written without leading zeros. The last
    // two are built from single bytes of two digits, so their widths are fixed at 4 and 12.
    const std::wregex plain(L"[0-9a-f]{1,8}-[0-9a-f]{1,4}-[0-9a-f]{1,4}-[0-9a-f]{4}-[0-9a-f]{12}");
    std::set<std::wstring> seen;
    for (int i = 0; i < 50; ++i) {
        const CString id = CUtil::GenerateGUID(CString());
        EXPECT_TRUE(std::regex_match(std::wstring(id.GetString()), plain)) << id;
        seen.insert(id.GetString());
    }
    EXPECT_EQ(seen.size(), 50u);

    // The suffix has 12 letters and is cut to its first ten. With the hyphen before them that
    // makes the 11 characters compared here.
    const CString withSuffix = CUtil::GenerateGUID(L"ABCDEFGHIJKL");
    EXPECT_EQ(withSuffix.Right(11), CString(L"-ABCDEFGHIJ"));

    const CString compact = CUtil::GetMiliSecondTime();
    EXPECT_LE(compact.GetLength(), 32);
    EXPECT_GE(compact.GetLength(), 20);
    EXPECT_TRUE(std::regex_match(std::wstring(compact.GetString()), std::wregex(L"[0-9a-f]+"))) << compact;
    EXPECT_NE(compact, CUtil::GetMiliSecondTime());
}

TEST(RecordIds, GuidTextIsTheFormattedGroups)
{
    // The cases put zeros at the front of groups and of bytes. The third one gives
    // abcd-12-a00-0110-000ff09a0550: short groups at the front, full bytes behind.
    const GUID cases[] = {
        {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x0000ABCD, 0x0012, 0x0A00, {0x01, 0x10, 0x00, 0x0F, 0xF0, 0x9A, 0x05, 0x50}},
        {0x12345678, 0x9ABC, 0xDEF0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {0x80000000, 0x1, 0x10, {0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0x0, 0x1}},
    };
    for (const GUID& g : cases) {
        CString expected;
        // This is the reference text: %x drops leading zeros in the three number groups, while
        // %02x keeps two digits for each of the eight bytes.
        expected.Format(L"%x-%x-%x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<unsigned>(g.Data1),
                        static_cast<unsigned>(g.Data2), static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1],
                        g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
        EXPECT_EQ(vel::GuidText(g), expected);
    }
}

// Row keys and codes (a customer made while applying a downloaded packet)
// are compact identifiers: always 32 digits, so that no two identifiers
// give one text.
TEST(RecordIds, CompactIdsKeepEveryDigit)
{
    std::set<std::wstring> seen;
    for (int i = 0; i < 400; ++i) {
        const CString id = CUtil::GetMiliSecondTime();
        // A malformed id stops the test at once, so the count below is made over well-formed
        // texts.
        ASSERT_TRUE(std::regex_match(std::wstring(id.GetString()), std::wregex(L"[0-9a-f]{32}"))) << id;
        seen.insert(id.GetString());
    }
    EXPECT_EQ(seen.size(), 400u);

    // Written without their groups' leading zeros, these two gave one text.
    const GUID shortFirst = {0x01234567, 0x89AB, 0xCDEF, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
    // Without padding the first two groups would be 1234567 and 89ab in one id, 12345678 and 9ab
    // in the other, and both join to 123456789ab. Padding to 8 and 4 digits keeps the two ids
    // apart.
    const GUID shortSecond = {0x12345678, 0x09AB, 0xCDEF, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
    EXPECT_EQ(vel::CompactGuidText(shortFirst), CString(L"0123456789abcdef0011223344556677"));
    EXPECT_EQ(vel::CompactGuidText(shortSecond), CString(L"1234567809abcdef0011223344556677"));
    // Nearly everything is zero here, so the 32 digits (8, 4, 4 and 16) come almost wholly from
    // padding.
    const GUID zero = {0, 0, 0x000F, {0, 0, 0, 0, 0, 0, 0, 0x01}};
    EXPECT_EQ(vel::CompactGuidText(zero), CString(L"000000000000000f0000000000000001"));
}

// Points the registry file and the XDG configuration folder into the test's own folder, so that
// registering components or a session start leaves the user's real settings alone. TearDown undoes
// it in the reverse order, with the base class last.
class RegistryServices : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        vel::SetRegistryFile(CString(Path("registry.json").c_str()));
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        // The old value is copied because the pointer from getenv may stop being valid once setenv
        // changes the variable. The flag beside it tells an unset variable from an empty one.
        m_oldXdg = xdg ? xdg : "";
        m_hadXdg = xdg != nullptr;
        setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    }
    void TearDown() override
    {
        // Putting back an empty string where nothing was set would change the environment for
        // later tests, so that case is unset instead.
        if (m_hadXdg) setenv("XDG_CONFIG_HOME", m_oldXdg.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        // The tests below set these two variables for the component library. They belong to the
        // process and would otherwise reach the next test.
        unsetenv("VEL_TEST_COM_LOG");
        unsetenv("VEL_TEST_COM_RESULT");
        vel::ResetRegistryFile();
        ProgramFolderTest::TearDown();
    }
    std::string m_oldXdg;
    bool m_hadXdg = false;
};

// The test library writes a line to the log for each entry called, which proves the calls and
// their order. The result variable decides what the entry answers.
TEST_F(RegistryServices, RegistersAndUnregistersAComponent)
{
    setenv("VEL_TEST_COM_LOG", Path("com.log").c_str(), 1);
    setenv("VEL_TEST_COM_RESULT", "0", 1);
    EXPECT_EQ(CUtil::RegisterCOM(CString(VEL_TEST_COM_SERVER)), 1);
    EXPECT_EQ(CUtil::UnRegisterCOM(CString(VEL_TEST_COM_SERVER)), 1);
    EXPECT_EQ(vel::testing::ReadFileBytes(Path("com.log")), "register\nunregister\n");

    // This is a failing HRESULT. The library still loads and only its entry refuses, so the log
    // must hold the line for DllRegisterServer and not the one for loading.
    setenv("VEL_TEST_COM_RESULT", "0x80004005", 1);
    EXPECT_EQ(CUtil::RegisterCOM(CString(VEL_TEST_COM_SERVER)), 0);
    const std::wstring log = vel::testing::ReadTextFile(Path("log1.txt"));
    EXPECT_NE(log.find(L"RegisterCOM::DllRegisterServer 失败！"), std::wstring::npos);
    EXPECT_EQ(log.find(L"RegisterCOM::LoadLibibrary 失败！"), std::wstring::npos);
}

TEST_F(RegistryServices, MissingLibraryOrEntry)
{
    EXPECT_EQ(CUtil::RegisterCOM(CString(Path("NoSuchControl.ocx").c_str())), 0);
    EXPECT_NE(vel::testing::ReadTextFile(Path("log1.txt")).find(L"RegisterCOM::LoadLibibrary 失败！"),
              std::wstring::npos);
    // A library without the entry is refused without a log line.
    const std::string noEntry = vel::ModuleFilePath(L"VelCommon.dll");
    // The log still holds the line from the first half. With the file removed, its absence
    // afterwards shows that the second call wrote nothing.
    std::filesystem::remove(Path("log1.txt"));
    EXPECT_EQ(CUtil::RegisterCOM(CString(noEntry.c_str())), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("log1.txt")));
}

TEST_F(RegistryServices, KeysAndDefaultValues)
{
    {
        // Both keys live in an inner block, so their destructors close them before the values are
        // read back through CUtil.
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, L"CLSID\\{12345678-0000-0000-0000-000000000001}"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetStringValue(nullptr, L"收银控件"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue(L"Count", 3), ERROR_SUCCESS);
        CRegKey number;
        ASSERT_EQ(number.Create(HKEY_CURRENT_USER, L"Software\\Brenmora\\Number"), ERROR_SUCCESS);
        ASSERT_EQ(number.SetDWORDValue(nullptr, 7), ERROR_SUCCESS);
    }
    EXPECT_EQ(CUtil::IsOcxRegist(L"CLSID\\{12345678-0000-0000-0000-000000000001}"), 1);
    EXPECT_EQ(CUtil::IsOcxRegist(L"CLSID\\{12345678-0000-0000-0000-000000000002}"), 0);
    EXPECT_EQ(CUtil::IsOcxRegist(L""), 0);

    CString value = L"unchanged";
    EXPECT_EQ(CUtil::QueryRegKeyValue(HKEY_CLASSES_ROOT, L"CLSID\\{12345678-0000-0000-0000-000000000001}", value), 1);
    EXPECT_EQ(value, CString(L"收银控件"));
    value = L"unchanged";
    // The default value here is a number, so asking for it as text fails. The check of "unchanged"
    // below covers this call and the one for the missing key: a failed query must leave the
    // caller's text alone.
    EXPECT_EQ(CUtil::QueryRegKeyValue(HKEY_CURRENT_USER, L"Software\\Brenmora\\Number", value), 0);
    EXPECT_EQ(CUtil::QueryRegKeyValue(HKEY_CURRENT_USER, L"Software\\Nothing", value), 0);
    EXPECT_EQ(value, CString(L"unchanged"));
}

// Follows the session entry through its life: no Run key, created, deleted, deleted again. The
// same call answers 0 before the key exists and 1 afterwards, even with no value left in it.
TEST_F(RegistryServices, StartsWithTheSession)
{
    // No Run key yet: deleting still succeeds once the key can be opened.
    EXPECT_EQ(CUtil::DeleteAutoRun(), 0);
    ASSERT_EQ(CUtil::CreateAutoRun(), 1);

    CString stored;
    ASSERT_EQ(CUtil::QueryRegKeyValue(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                      stored), 0); // the value is named, not the default one
    CRegKey run;
    ASSERT_EQ(run.Open(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", KEY_READ),
              ERROR_SUCCESS);
    wchar_t buf[300] = {};
    // On input this is the room in the buffer, on output the length of the text. That is why it is
    // set to 300 again before the second query.
    ULONG chars = 300;
    ASSERT_EQ(run.QueryStringValue(L"Brenmora", buf, &chars), ERROR_SUCCESS);
    EXPECT_EQ(CString(buf), vel::GetModuleFilePath());
    run.Close();

    const std::string entry = vel::testing::ReadFileBytes(Path("config/autostart/Brenmora.desktop"));
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    // The desktop file holds the native path in quotes, so a folder name with a blank in it stays
    // one word. The registry value above holds the module path as it is.
    EXPECT_NE(entry.find("Exec=\"" + vel::NativePath(vel::GetModuleFilePath()) + "\"\n"), std::string::npos);

    EXPECT_EQ(CUtil::DeleteAutoRun(), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("config/autostart/Brenmora.desktop")));
    ASSERT_EQ(run.Open(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", KEY_READ),
              ERROR_SUCCESS);
    chars = 300;
    EXPECT_NE(run.QueryStringValue(L"Brenmora", buf, &chars), ERROR_SUCCESS);
    // Nothing left to delete is still success.
    EXPECT_EQ(CUtil::DeleteAutoRun(), 1);
}

// One submitted message as the modem saw it.
struct SentPart {
    // A message without a concatenation header keeps these defaults and so counts as part 1 of 1.
    int total = 1;
    int number = 1;
    std::wstring text;
};

// Reads two hex digits as one byte and moves the position past them. At the end of the text
// std::stoi throws, so a PDU that is too short fails the test rather than giving a made-up value.
int Octet(const std::string& hex, size_t& pos)
{
    const int v = std::stoi(hex.substr(pos, 2), nullptr, 16);
    pos += 2;
    return v;
}

// Takes an SMS-SUBMIT apart field by field. The fields have no fixed offsets, so even the octets
// of no interest must be read to move the position on.
SentPart ParseSubmit(const std::string& pdu)
{
    SentPart part;
    size_t pos = 0;
    const int scaLen = Octet(pdu, pos);
    // The service centre's length counts octets, and each octet is two characters of hex.
    pos += 2 * scaLen;
    const int first = Octet(pdu, pos);
    Octet(pdu, pos); // message reference
    const int digits = Octet(pdu, pos);
    Octet(pdu, pos); // number type
    // This length counts digits, not octets. Digits are packed in pairs with an odd one filled up:
    // 11 digits take 6 octets, which is 12 characters of hex.
    pos += 2 * ((digits + 1) / 2);
    Octet(pdu, pos); // protocol identifier
    EXPECT_EQ(Octet(pdu, pos), GSM_UCS2);
    Octet(pdu, pos); // validity
    // For UCS2 text the length counts octets, header included. The limit of 140 is room for 70
    // characters.
    int udl = Octet(pdu, pos);
    EXPECT_LE(udl, 140);
    // This bit says that the user data starts with a header, which here carries the reference, the
    // number of parts and this part's place.
    if (first & 0x40) {
        const int udhl = Octet(pdu, pos);
        EXPECT_EQ(udhl, 5);
        Octet(pdu, pos);
        Octet(pdu, pos);
        Octet(pdu, pos); // reference
        part.total = Octet(pdu, pos);
        part.number = Octet(pdu, pos);
        // The header takes its five octets and the one holding its length. Left in, they would be
        // read as three more characters.
        udl -= 6;
    }
    for (int i = 0; i < udl / 2; ++i) {
        const int hi = Octet(pdu, pos);
        const int lo = Octet(pdu, pos);
        part.text += static_cast<wchar_t>(hi << 8 | lo);
    }
    return part;
}

// Plays a GSM modem on a pseudo terminal and keeps each PDU that CSMSHelper submits, so a test can
// read back what would have gone out.
class GsmSending : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Every port from COM1 to COM24 first gets a path that doesn't exist, so that no real
        // device is reached. COM4 is set after the loop, which would otherwise overwrite it.
        for (int i = 1; i <= 24; ++i) {
            CString name;
            name.Format(L"COM%d", i);
            vel::SetSerialPortDevice(name, L"/nonexistent/serial");
        }
        // The modem's side of the dialogue: a CMGS command gets the prompt, a text ending in
        // Ctrl-Z is taken as the PDU and gets a message number, and the rest gets a plain OK.
        m_modem.Serve([this](const std::string& cmd) -> std::string {
            if (cmd.rfind("AT+CMGS=", 0) == 0) return "\r\n> ";
            if (!cmd.empty() && cmd.back() == '\x1A') {
                std::lock_guard<std::mutex> lock(m_lock);
                m_pdus.push_back(cmd.substr(0, cmd.size() - 1));
                return "\r\n+CMGS: 12\r\n\r\nOK\r\n";
            }
            return "\r\nOK\r\n";
        });
        vel::SetSerialPortDevice(L"COM4", CString(m_modem.SlavePath().c_str()));
        m_sms.m_timing.partPause = 0;
        m_sms.m_portTimeouts.readInterval = 10;
        m_sms.m_portTimeouts.readTotalConstant = 200;
    }
    void TearDown() override
    {
        // The port table is not part of the fixture, so the paths set above would outlast it.
        vel::ClearSerialPortDevices();
        ProgramFolderTest::TearDown();
    }
    std::vector<SentPart> Sent()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<SentPart> parts;
        for (const std::string& pdu : m_pdus) parts.push_back(ParseSubmit(pdu));
        return parts;
    }

    PtyPeer m_modem;
    CSMSHelper m_sms;
    std::mutex m_lock;
    std::vector<std::string> m_pdus;
};

// Makes a text in which odd places hold a Chinese character and even ones a letter that moves on:
// length 4 gives a店c店. Parts of 66 start at different letters, so swapped parts would show in the
// joined text.
CString Text(int length)
{
    CString s;
    for (int i = 0; i < length; ++i) s += static_cast<wchar_t>(i % 2 ? L'店' : L'a' + i % 26);
    return s;
}

// One message holds 70 characters, and the six header octets take the room of three. A text of 69
// thus goes out whole, while longer ones are cut every 66: 150 gives 66, 66 and 18.
TEST_F(GsmSending, CutsLongTextsIntoNumberedParts)
{
    struct Case {
        int length;
        // Left empty, the sizes are not compared, but the numbering and the joined text still are.
        std::vector<int> parts;
    };
    const Case cases[] = {
        {65, {65}},
        {66, {66}},
        {69, {69}},
        {150, {66, 66, 18}},
        // A last part of 69 would not fit beside the concatenation header.
        {135, {66, 66, 3}},
        {1000, {}}, // cut to 896 characters first
    };
    for (const Case& c : cases) {
        {
            // The lock must be released before sending, because the modem's handler takes it too.
            // Clearing the list makes the parts counted below those of this case alone.
            std::lock_guard<std::mutex> lock(m_lock);
            m_pdus.clear();
        }
        const CString text = Text(c.length);
        ASSERT_TRUE(CUtil::GSMSendMessage(&m_sms, L"8613800100500", L"13800138000", text, L"", 4)) << c.length;
        const std::vector<SentPart> sent = Sent();
        std::wstring joined;
        for (size_t i = 0; i < sent.size(); ++i) {
            joined += sent[i].text;
            EXPECT_EQ(sent[i].total, static_cast<int>(sent.size())) << c.length;
            EXPECT_EQ(sent[i].number, static_cast<int>(i + 1)) << c.length;
            // More parts than expected must not read past the list. The difference in number is
            // reported after the loop.
            if (!c.parts.empty() && i < c.parts.size()) {
                EXPECT_EQ(static_cast<int>(sent[i].text.size()), c.parts[i]) << c.length;
            }
        }
        if (!c.parts.empty()) {
            EXPECT_EQ(sent.size(), c.parts.size()) << c.length;
        }
        // Texts shorter than 896 come back whole from Left, so one check covers all cases: nothing
        // may be lost, doubled or reordered at a cut.
        EXPECT_EQ(joined, std::wstring(text.Left(896).GetString())) << c.length;
    }
}

// The signature is put behind the text in 【】. After that a null helper and each empty required
// text are refused in turn, and so is a port that can't be opened.
TEST_F(GsmSending, SignatureAndRefusals)
{
    ASSERT_TRUE(CUtil::GSMSendMessage(&m_sms, L"8613800100500", L"13800138000", L"生日快乐", L"小店", 4));
    std::vector<SentPart> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, L"生日快乐【小店】");

    EXPECT_FALSE(CUtil::GSMSendMessage(nullptr, L"8613800100500", L"13800138000", L"x", L"", 4));
    EXPECT_FALSE(CUtil::GSMSendMessage(&m_sms, L"", L"13800138000", L"x", L"", 4));
    EXPECT_FALSE(CUtil::GSMSendMessage(&m_sms, L"8613800100500", L"", L"x", L"", 4));
    EXPECT_FALSE(CUtil::GSMSendMessage(&m_sms, L"8613800100500", L"13800138000", L"", L"", 4));
    // No modem on that port.
    EXPECT_FALSE(CUtil::GSMSendMessage(&m_sms, L"8613800100500", L"13800138000", L"x", L"", 5));
    EXPECT_NE(vel::testing::ReadTextFile(Path("log1.txt")).find(L"GSMSendMessage - CheckGSM 失败！"),
              std::wstring::npos);
    // Still the one message from the start, so the refused calls submitted nothing.
    EXPECT_EQ(Sent().size(), 1u);
}

} // namespace
