/*
 * Checks CSMSHelper in two layers. The PDU tests compare encoded and decoded text messages with
 * fixed hex strings and need no port. The ModemTest cases connect the helper to a PtyPeer playing
 * the modem: the test maps its slave path to a COM port or opens it directly, the helper exchanges
 * AT commands with it, and the test checks the results and the bytes received. Message text in
 * SM_PARAM is GBK, while UCS2 PDUs carry two octets for each Chinese character used here.
 */
#include "VelTest.h"

#include "PtyPeer.h"
#include "SMSHelper.h"

#include <cstring>

namespace {

using vel::testing::PtyPeer;

SM_PARAM Record(const char* sca, const char* peer, int dcs, const char* text)
{
    SM_PARAM r;
    std::memset(&r, 0, sizeof(r));
    std::strcpy(r.serviceCentre, sca);
    std::strcpy(r.peerNumber, peer);
    r.codingScheme = static_cast<char>(dcs);
    std::strcpy(r.userData, text);
    r.partCount = 1;
    r.partNumber = 1;
    return r;
}

TEST(PduCodec, EncodesSubmitPdus)
{
    struct Case {
        const char* what;
        SM_PARAM rec;
        const char* pdu;
    };
    SM_PARAM part = Record("8613800100500", "13912345678", GSM_UCS2, "\xC4\xE3\xBA\xC3");  // 你好 in GBK
    part.partCount = 2;
    part.partNumber = 1;
    part.reference = 0x37;
    // The strings are split at field borders. In the part, 51 instead of 11 marks a header in the
    // user data, the header ends in reference 37, two parts, number 1, and the length 0A counts 6
    // header octets plus 4 text octets. For 7-bit text the length counts characters, so hello
    // gives 05.
    const Case cases[] = {
        {"7-bit, five letters packed into five octets", Record("", "13800138000", GSM_7BIT, "hello"),
         "0191" "11" "00" "0B91" "3108108300F0" "00" "00" "00" "05" "E8329BFD06"},
        {"UCS2 single message without a header", Record("8613800100500", "13800138000", GSM_UCS2, "\xC4\xE3\xBA\xC3"),
         "0891683108100005F0" "11" "00" "0B91" "3108108300F0" "00" "08" "00" "04" "4F60597D"},
        {"UCS2 part with the concatenation header", part,
         "0891683108100005F0" "51" "00" "0B91" "3119325476F8" "00" "08" "00" "0A" "0500033702014F60597D"},
        {"8-bit data as they are", Record("", "10086", GSM_8BIT, "AB"),
         "0191" "11" "00" "0591" "0180F6" "00" "04" "00" "02" "4142"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(c.pdu), CSMSHelper::gsmEncodePdu(c.rec)) << c.what;
    char buf[512];
    EXPECT_EQ(static_cast<int>(std::strlen(cases[0].pdu)), CSMSHelper::gsmEncodePdu(&cases[0].rec, buf));
    EXPECT_STREQ(cases[0].pdu, buf);
}

TEST(PduCodec, DecodesDeliverPdus)
{
    SM_PARAM r;
    std::memset(&r, 0, sizeof(r));
    // The result matches the length octet: 0C means 12 characters. Numbers are stored with the
    // digits of each pair swapped and F as filler, so 1346610089F6 reads 31641600986. The
    // timestamp is swapped the same way and keeps its last pair, the time zone.
    EXPECT_EQ(12, CSMSHelper::gsmDecodePdu("07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07", &r));
    EXPECT_STREQ("31624000000", r.serviceCentre);
    EXPECT_STREQ("31641600986", r.peerNumber);
    EXPECT_STREQ("02082619374180", r.centreTimestamp);
    EXPECT_STREQ("How are you?", r.userData);

    std::memset(&r, 0, sizeof(r));
    EXPECT_EQ(4, CSMSHelper::gsmDecodePdu("0891683108100005F0040D91683119325476F8000841906011355000044F60597D", &r));
    EXPECT_STREQ("8613800100500", r.serviceCentre);
    EXPECT_STREQ("8613912345678", r.peerNumber);
    EXPECT_STREQ("14090611530500", r.centreTimestamp);
    EXPECT_STREQ("\xC4\xE3\xBA\xC3", r.userData);
}

TEST(PduCodec, MalformedPdusAreErrors)
{
    // The entries break at different points: no data, half an octet, nothing after the service
    // centre, a length of 16 characters (14 octets) with two octets present, letters outside hex,
    // and a service centre length of 255 octets.
    const char* bad[] = {
        "", "0", "07911326040000F0", "07911326040000F0040B911346610089F600002080629173140810C8F7",  // user data cut short
        "ZZ911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07", "FF91",
    };
    for (const char* pdu : bad) {
        SM_PARAM r;
        std::memset(&r, 0, sizeof(r));
        EXPECT_EQ(-1, CSMSHelper::gsmDecodePdu(pdu, &r)) << pdu;
    }
}

TEST(PduCodec, NumberAndHexHelpers)
{
    char out[64];
    // Eleven digits are an odd count, so an F fills the last pair and 12 characters are written;
    // the way back drops the F and returns 11.
    EXPECT_EQ(12, CSMSHelper::gsmInvertNumbers("13800138000", out, 11));
    EXPECT_STREQ("3108108300F0", out);
    EXPECT_EQ(11, CSMSHelper::gsmSerializeNumbers("3108108300F0", out, 12));
    EXPECT_STREQ("13800138000", out);
    unsigned char bytes[8];
    EXPECT_EQ(3, CSMSHelper::gsmString2Bytes("0aFf10", bytes, 6));
    EXPECT_EQ(0xFF, bytes[1]);
    EXPECT_EQ(-1, CSMSHelper::gsmString2Bytes("0G", bytes, 2));
    EXPECT_EQ(6, CSMSHelper::gsmBytes2String(bytes, out, 3));
    EXPECT_STREQ("0AFF10", out);
}

TEST(PduCodec, SevenBitRoundTripAtOctetBoundaries)
{
    const char* texts[] = {"a", "1234567", "12345678", "hellohello", "The quick brown fox jumps over the lazy dog"};
    for (const char* t : texts) {
        unsigned char packed[200];
        char back[300];
        const int n = static_cast<int>(std::strlen(t));
        const int octets = CSMSHelper::gsmEncode7bit(t, packed, n + 1);
        // Eight 7-bit characters fill exactly seven octets: n = 7 gives 56 / 8 = 7 and n = 8 gives
        // 63 / 8 = 7. Seven octets therefore do not tell 7 characters from 8, and only the first n
        // decoded characters are compared.
        EXPECT_EQ((n * 7 + 7) / 8, octets) << t;
        CSMSHelper::gsmDecode7bit(packed, back, octets);
        EXPECT_EQ(std::string(t), std::string(back, n)) << t;
    }
}

class ModemTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // No real serial port of this machine may be touched.
        for (int i = 1; i <= 24; ++i) {
            // Ports 1 to 24 lead to a dead path first; a test then maps one of them to its
            // PtyPeer, so a probe among them can find only that one.
            CString name;
            name.Format(L"COM%d", i);
            vel::SetSerialPortDevice(name, L"/nonexistent/serial");
        }
    }
    void TearDown() override
    {
        vel::ClearSerialPortDevices();
        ProgramFolderTest::TearDown();
    }
    static std::string Modem(const std::string& cmd)
    {
        // Sending takes two steps: the length command gets the prompt, then the PDU, which ends in
        // Ctrl-Z, gets the final answer. Commands not listed here get a plain OK.
        if (cmd.rfind("AT+CMGS=", 0) == 0) return "\r\n> ";
        if (!cmd.empty() && cmd.back() == '\x1A') return "\r\n+CMGS: 12\r\n\r\nOK\r\n";
        if (cmd == "AT+CIMI\r") return "\r\n460001234567890\r\n\r\nOK\r\n";
        if (cmd == "AT+CSCA?\r") return "\r\n+CSCA: \"+8613800100500\",145\r\n\r\nOK\r\n";
        return "\r\nOK\r\n";
    }
};

TEST_F(ModemTest, ProbeSearchesDownwardsAndKeepsTheModemPortOpen)
{
    PtyPeer modem;
    modem.Serve(Modem);
    vel::SetSerialPortDevice(L"COM3", CString(modem.SlavePath().c_str()));
    CSMSHelper sms;
    ASSERT_EQ(1, sms.CheckGSM(0));
    EXPECT_EQ("AT\rATE0\rAT+CMGF=0\r", modem.Received());
    // No OpenComm comes before this call, so the delete command can reach the modem only over the
    // port that CheckGSM left open.
    EXPECT_GT(sms.gsmDeleteMessage(7), 0);
    const std::string all = "AT\rATE0\rAT+CMGF=0\rAT+CMGD=7\r";
    ASSERT_TRUE(modem.WaitReceived(all.size(), vel::testing::kEventBoundMs));
    EXPECT_EQ(all, modem.Received());
}

TEST_F(ModemTest, ProbeReadsImsiAndServiceCentre)
{
    PtyPeer modem;
    modem.Serve(Modem);
    vel::SetSerialPortDevice(L"COM2", CString(modem.SlavePath().c_str()));
    CSMSHelper sms;
    char imsi[32] = {}, sca[32] = {};
    ASSERT_EQ(1, sms.CheckGSM(imsi, sca, 0));
    EXPECT_STREQ("460001234567890", imsi);
    EXPECT_STREQ("8613800100500", sca);
}

TEST_F(ModemTest, SendGivesTheLengthWithoutTheServiceCentre)
{
    PtyPeer modem;
    modem.Serve(Modem);
    CSMSHelper sms;
    ASSERT_EQ(1, sms.OpenComm(CString(modem.SlavePath().c_str()), 9600, NOPARITY, 8, ONESTOPBIT));
    SM_PARAM r = Record("8613800100500", "13800138000", GSM_7BIT, "hello");
    const std::string pdu = CSMSHelper::gsmEncodePdu(r);
    ASSERT_EQ(0, sms.gsmSendMessage(&r));
    char cmd[32];
    // AT+CMGS takes the octet count without the service centre field. Here the PDU has 28 octets;
    // less 8 for the centre and 1 for its length octet, 19 are announced.
    snprintf(cmd, sizeof(cmd), "AT+CMGS=%d\r", static_cast<int>(pdu.size() / 2) - 8 - 1);
    ASSERT_TRUE(modem.WaitReceived(std::strlen(cmd) + pdu.size() + 1, vel::testing::kEventBoundMs));
    EXPECT_EQ(std::string(cmd) + pdu + "\x1A", modem.Received());
}

TEST_F(ModemTest, RefusedSendIsMinusOneAndLogged)
{
    PtyPeer modem;
    // One reply holds both the prompt and the error, and the prompt must not make the send count
    // as accepted.
    modem.Serve([](const std::string&) { return std::string("\r\n> \r\nERROR\r\n"); });
    CSMSHelper sms;
    ASSERT_EQ(1, sms.OpenComm(CString(modem.SlavePath().c_str()), 9600, NOPARITY, 8, ONESTOPBIT));
    SM_PARAM r = Record("", "10086", GSM_7BIT, "hi");
    EXPECT_EQ(-1, sms.gsmSendMessage(&r));
    EXPECT_NE(std::wstring::npos, vel::testing::ReadTextFile(Path("log1.txt")).find(L"gsmSendMessage ERROR"));
}

TEST_F(ModemTest, ResponseCompletesOnlyWithTheFinalLineBreak)
{
    PtyPeer modem;
    CSMSHelper sms;
    ASSERT_EQ(1, sms.OpenComm(CString(modem.SlavePath().c_str()), 9600, NOPARITY, 8, ONESTOPBIT));
    SM_BUFF buff;
    std::memset(&buff, 0, sizeof(buff));
    modem.Send("\r\nOK");
    // 0 means not finished yet, 1 finished, -1 refused. The same buffer goes into the next call
    // uncleared, since only both pieces together form the final OK line.
    EXPECT_EQ(0, sms.gsmGetResponse(&buff));
    modem.Send("\r\n");
    EXPECT_EQ(1, sms.gsmGetResponse(&buff));
    std::memset(&buff, 0, sizeof(buff));
    modem.Send("\r\n+CMS ERROR: 500\r\n");
    EXPECT_EQ(-1, sms.gsmGetResponse(&buff));
    std::memset(&buff, 0, sizeof(buff));
    EXPECT_EQ(0, sms.gsmGetResponse(&buff)) << "nothing read";
}

TEST(ModemListing, ParsesBoundedListings)
{
    const std::string pdu = "0891683108100005F0040D91683119325476F8000841906011355000044F60597D";
    SM_BUFF buff;
    std::memset(&buff, 0, sizeof(buff));
    const std::string text = "\r\n+CMGL: 1,0,,24\r\n" + pdu + "\r\n+CMGL: 2,0,,24\r\nZZ\r\n+CMGL: 3,0,,24\r\n" + pdu +
                             "\r\n+CMGL: 4,0,,24\r\n" + pdu + "\r\n\r\nOK\r\n";
    std::memcpy(buff.data, text.data(), text.size());
    buff.len = static_cast<int>(text.size());
    CSMSHelper sms;
    SM_PARAM recs[3];
    EXPECT_EQ(2, sms.gsmParseMessageList(recs, &buff, 2)) << "never more than the array holds";
    EXPECT_EQ(1, recs[0].storageIndex);
    EXPECT_EQ(3, recs[1].storageIndex) << "a malformed entry is skipped";
    EXPECT_EQ(3, sms.gsmParseMessageList(recs, &buff, 3));
    EXPECT_EQ(4, recs[2].storageIndex);
    // These ten bytes overwrite only the start of the old listing. What follows them in the buffer
    // would complete entry 9, so the result 0 shows that reading stops at len.
    const std::string cut = "\r\n+CMGL: 9";
    std::memcpy(buff.data, cut.data(), cut.size());
    buff.len = static_cast<int>(cut.size());
    EXPECT_EQ(0, sms.gsmParseMessageList(recs, &buff, 3));
}

} // namespace
