/*
 * Checks the queues inside CSMSHelper and the worker that empties them. The queue tests need no
 * port: PutSendMessage splits a long UCS2 text into parts and GetSendMessage takes them out in
 * order. The worker tests shorten the timings, open a port to a scripted modem, start the worker
 * and wait until a telling command shows up in the received bytes. Apart from the test of the
 * destructor, they stop the worker before they count commands or read the queues.
 */
#include "VelTest.h"

#include "CodePage.h"
#include "PtyPeer.h"
#include "SMSHelper.h"

#include <atomic>
#include <cstring>
#include <memory>

namespace {

using vel::testing::PtyPeer;

SM_PARAM Ucs2Record(const CString& text)
{
    SM_PARAM r;
    // Clearing the record also ends userData, since the copy below brings no terminator, and
    // leaves partCount and partNumber at 0 for PutSendMessage to fill in.
    std::memset(&r, 0, sizeof(r));
    std::strcpy(r.peerNumber, "13800138000");
    r.codingScheme = GSM_UCS2;
    const std::string gbk = vel::ToGbk(text);
    std::memcpy(r.userData, gbk.data(), gbk.size());
    return r;
}

CString Chinese(int n) { return CString(L'中', n); }

std::vector<SM_PARAM> Drain(CSMSHelper& sms)
{
    std::vector<SM_PARAM> out;
    SM_PARAM r;
    while (sms.GetSendMessage(&r)) out.push_back(r);
    return out;
}

TEST(SMSQueue, SplitsLongUcs2TextsIntoParts)
{
    // Up to 69 characters go out as one message. Longer texts are cut after 66 characters, except
    // that a rest of up to 67 becomes the last part: 133 gives 66 and 67, while 137 leaves 71
    // after the first cut and so gives 66, 66 and 5. With a 6-octet header, a part of 67
    // characters takes 134 + 6 = 140 octets.
    struct Case {
        int chars;
        std::vector<int> partChars;
    } cases[] = {{69, {69}}, {70, {66, 4}}, {132, {66, 66}}, {133, {66, 67}}, {137, {66, 66, 5}}, {1, {1}}};
    CSMSHelper sms;
    for (const auto& c : cases) {
        SM_PARAM in = Ucs2Record(Chinese(c.chars));
        ASSERT_TRUE(sms.PutSendMessage(&in)) << c.chars;
        auto parts = Drain(sms);
        ASSERT_EQ(c.partChars.size(), parts.size()) << c.chars;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts.size(), parts[i].partCount);
            EXPECT_EQ(i + 1, parts[i].partNumber);
            EXPECT_EQ(0, parts[i].fromRetryQueue);
            EXPECT_EQ(c.partChars[i], vel::FromGbk(parts[i].userData).GetLength());
            EXPECT_EQ(parts[0].reference, parts[i].reference) << "parts of one message share their reference";
        }
    }
}

TEST(SMSQueue, EveryLongMessageGetsItsOwnReference)
{
    CSMSHelper sms;
    SM_PARAM a = Ucs2Record(Chinese(100)), b = Ucs2Record(Chinese(100));
    ASSERT_TRUE(sms.PutSendMessage(&a));
    ASSERT_TRUE(sms.PutSendMessage(&b));
    auto parts = Drain(sms);
    ASSERT_EQ(4u, parts.size());
    // Each text gives 66 + 34 characters, so records 0 and 1 belong to the first message and 2 and
    // 3 to the second.
    EXPECT_NE(parts[0].reference, parts[2].reference);
    EXPECT_NE(0, parts[0].reference);
}

TEST(SMSQueue, AFullQueueRefusesAndKeepsItsRecords)
{
    CSMSHelper sms;
    SM_PARAM r;
    std::memset(&r, 0, sizeof(r));
    r.codingScheme = GSM_7BIT;
    for (int i = 0; i < 126; ++i) {
        r.storageIndex = static_cast<short>(i);
        ASSERT_TRUE(sms.PutSendMessage(&r)) << i;
    }
    // With 126 records queued one place is left, and this text needs two. Queuing neither part
    // keeps half a message from being sent, and the next single record still gets the free place.
    SM_PARAM two = Ucs2Record(Chinese(100));
    EXPECT_FALSE(sms.PutSendMessage(&two)) << "a split text that does not fit whole is not queued";
    r.storageIndex = 126;
    EXPECT_TRUE(sms.PutSendMessage(&r));
    EXPECT_FALSE(sms.PutSendMessage(&r)) << "127 records fill the queue";
    auto all = Drain(sms);
    ASSERT_EQ(127u, all.size());
    for (int i = 0; i < 127; ++i) EXPECT_EQ(i, all[i].storageIndex);
}

class WorkerTest : public vel::testing::ProgramFolderTest {
protected:
    // The tests call this before OpenComm and StartWorker, so the worker does not run with the
    // default waits.
    void Fast(CSMSHelper& sms)
    {
        sms.m_timing = {1, 50, 1, 2000, 1, 3, 2000, 2000, 1, 1};
        sms.m_portTimeouts.readInterval = 10;
        sms.m_portTimeouts.readTotalConstant = 200;
    }
    static int Count(const std::string& haystack, const std::string& needle)
    {
        int n = 0;
        for (size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
        return n;
    }
};

TEST_F(WorkerTest, AlwaysFailingRecordIsTriedElevenTimesFromEachQueueThenDropped)
{
    PtyPeer modem;
    modem.Serve([](const std::string& cmd) {
        if (cmd.rfind("AT+CMGS=", 0) == 0) return std::string("\r\n> ");
        if (cmd.back() == '\x1A') return std::string("\r\n+CMS ERROR: 500\r\n");
        if (cmd == "AT+CMGL=4\r") return std::string("\r\nOK\r\n");
        return std::string("\r\nOK\r\n");
    });
    CSMSHelper sms;
    Fast(sms);
    ASSERT_EQ(1, sms.OpenComm(CString(modem.SlavePath().c_str()), 9600, NOPARITY, 8, ONESTOPBIT));
    SM_PARAM r;
    std::memset(&r, 0, sizeof(r));
    std::strcpy(r.peerNumber, "10086");
    std::strcpy(r.userData, "hi");
    ASSERT_TRUE(sms.PutSendMessage(&r));
    ASSERT_TRUE(sms.StartWorker());
    // The second listing comes after both queues gave the record up.
    EXPECT_TRUE(modem.WaitReceivedUntil([](const std::string& r) { return Count(r, "AT+CMGL=4\r") >= 2; },
                                        vel::testing::kEventBoundMs));
    // Stopping first means that the command count and the queue no longer change while they are
    // checked.
    sms.StopWorker();
    EXPECT_EQ(22, Count(modem.Received(), "AT+CMGS=")) << "11 tries from the send queue, 11 from the retry queue";
    SM_PARAM left;
    EXPECT_EQ(0, sms.GetSendMessage(&left)) << "the record was dropped";
}

TEST_F(WorkerTest, AnAnswerThatComesWithTheSendIsNotSentAgain)
{
    PtyPeer modem;
    modem.Serve([](const std::string& cmd) {
        if (cmd.rfind("AT+CMGS=", 0) == 0) return std::string("\r\n> ");
        if (cmd.back() == '\x1A') return std::string("\r\n+CMGS: 7\r\n\r\nOK\r\n");
        return std::string("\r\nOK\r\n");
    });
    CSMSHelper sms;
    Fast(sms);
    ASSERT_EQ(1, sms.OpenComm(CString(modem.SlavePath().c_str()), 9600, NOPARITY, 8, ONESTOPBIT));
    // 100 characters become two parts. The modem accepts each PDU at once, so a needless retry
    // would raise the count of send commands above 2.
    SM_PARAM r = Ucs2Record(Chinese(100));
    ASSERT_TRUE(sms.PutSendMessage(&r));
    ASSERT_TRUE(sms.StartWorker());
    EXPECT_TRUE(modem.WaitReceivedUntil([](const std::string& r) { return Count(r, "AT+CMGL=4\r") >= 1; },
                                        vel::testing::kEventBoundMs));
    sms.StopWorker();
    EXPECT_EQ(2, Count(modem.Received(), "AT+CMGS=")) << "each of the two parts exactly once";
}

TEST_F(WorkerTest, ReceivedMessagesAreQueuedAndDeletedFromTheSim)
{
    const std::string pdu = "0891683108100005F0040D91683119325476F8000841906011355000044F60597D";
    PtyPeer modem;
    // The card holds the two messages for the first listing of this test.
    auto listed = std::make_shared<std::atomic<int>>(0);
    // The counter sits behind a shared pointer because the handler's call operator is const and
    // could not change a number captured by value. Only the first listing shows messages; later
    // ones are empty, as after deletion.
    modem.Serve([pdu, listed](const std::string& cmd) {
        if (cmd == "AT+CMGL=4\r") {
            // The gap between 1 and 3 shows that deletion goes by the card's own index and not by
            // the place in the list. The 24 is the PDU's octet count without the service centre
            // field.
            if ((*listed)++ == 0) return "\r\n+CMGL: 1,0,,24\r\n" + pdu + "\r\n+CMGL: 3,0,,24\r\n" + pdu + "\r\n\r\nOK\r\n";
            return std::string("\r\nOK\r\n");
        }
        return std::string("\r\nOK\r\n");
    });
    CSMSHelper sms;
    Fast(sms);
    ASSERT_EQ(1, sms.OpenComm(CString(modem.SlavePath().c_str()), 9600, NOPARITY, 8, ONESTOPBIT));
    ASSERT_TRUE(sms.StartWorker());
    EXPECT_TRUE(modem.WaitReceivedUntil(
        [](const std::string& r) { return r.find("AT+CMGD=3\r") != std::string::npos; }, vel::testing::kEventBoundMs));
    sms.StopWorker();
    const std::string sent = modem.Received();
    // If the first deletion were missing, find would return npos and the comparison would fail, so
    // this checks presence and order together.
    EXPECT_LT(sent.find("AT+CMGD=1\r"), sent.find("AT+CMGD=3\r"));
    SM_PARAM got;
    ASSERT_EQ(1, sms.GetRecvMessage(&got));
    EXPECT_EQ(1, got.storageIndex);
    EXPECT_STREQ("8613912345678", got.peerNumber);
    ASSERT_EQ(1, sms.GetRecvMessage(&got));
    EXPECT_EQ(3, got.storageIndex);
    EXPECT_EQ(0, sms.GetRecvMessage(&got));
}

TEST_F(WorkerTest, DestroyingTheOwnerStopsTheWorker)
{
    PtyPeer modem;
    modem.Serve([](const std::string&) { return std::string("\r\nOK\r\n"); });
    auto* sms = new CSMSHelper;
    Fast(*sms);
    ASSERT_EQ(1, sms->OpenComm(CString(modem.SlavePath().c_str()), 9600, NOPARITY, 8, ONESTOPBIT));
    ASSERT_TRUE(sms->StartWorker());
    EXPECT_FALSE(sms->StartWorker()) << "one worker per modem";
    // The worker is at work once it lists the messages on the card.
    ASSERT_TRUE(modem.WaitReceivedUntil(
        [](const std::string& r) { return r.find("AT+CMGL=4\r") != std::string::npos; }, vel::testing::kEventBoundMs));
    HANDLE killed = sms->m_hThreadKilledEvent;
    // A zero wait only looks at the event: a time-out means that it is not set while the worker
    // runs. The destructor is then called with a live worker.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(killed, 0));
    delete sms;  // must wait for the worker instead of leaving it on freed memory
}

} // namespace
