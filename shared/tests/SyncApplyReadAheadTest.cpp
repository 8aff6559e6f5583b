// Received packets read and parsed a few ahead of their turn on a thread of
// their own: each is applied in order, as its bytes applied alone would be,
// and one that cannot be read fails at its turn.
#include "SyncApplyFixture.h"
#include "PacketFields.h"
#include "SyncPacketRead.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vel::testing {
namespace {

using vel::apply::ApplyReadPacket;
using vel::apply::PacketDigest;
using vel::apply::PacketReadAhead;
using vel::apply::ReadPacket;
using vel::apply::ReadPacketText;

ReadPacket Numbered(std::size_t i)
{
    ReadPacket p;
    p.bytes = std::to_string(i);
    return p;
}

TEST(PacketReadAheadTest, PacketsComeInOrderAndTheReaderStaysWithinItsDepth)
{
    constexpr std::size_t kCount = 200, kDepth = 4;
    std::atomic<std::size_t> taken{0}, mostAhead{0};
    PacketReadAhead ahead(kCount, [&](std::size_t i) {
        const std::size_t gap = i - taken.load();
        for (std::size_t m = mostAhead.load(); gap > m && !mostAhead.compare_exchange_weak(m, gap);) {
        }
        return Numbered(i);
    }, kDepth);
    for (std::size_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(ahead.Take(i).bytes, std::to_string(i));
        taken = i + 1;
        // Now and then the applier is slow: the reader fills its queue.
        if (i % 50 == 0) std::this_thread::yield();
    }
    // Read while `taken` packets were taken: at most the queue's depth ahead
    // of the one to be taken next.
    EXPECT_LE(mostAhead.load(), kDepth);
}

TEST(PacketReadAheadTest, AFailedReadComesOutAtItsTurnAndTheOthersStill)
{
    PacketReadAhead ahead(6, [](std::size_t i) {
        if (i == 2) throw std::runtime_error("disk gone");
        return Numbered(i);
    });
    EXPECT_EQ(ahead.Take(0).bytes, "0");
    EXPECT_EQ(ahead.Take(1).bytes, "1");
    EXPECT_THROW(ahead.Take(2), std::runtime_error);
    EXPECT_EQ(ahead.Take(3).bytes, "3");
}

TEST(PacketReadAheadTest, OneTakenOutOfOrderIsReadThereAndAStopLeavesTheRest)
{
    std::atomic<int> reads{0};
    {
        PacketReadAhead ahead(1000, [&](std::size_t i) {
            ++reads;
            return Numbered(i);
        }, 3);
        EXPECT_EQ(ahead.Take(0).bytes, "0");
        EXPECT_EQ(ahead.Take(7).bytes, "7"); // not the next one: read on this thread
        EXPECT_EQ(ahead.Take(1).bytes, "1");
        // The run stops here (a failed packet): the object ends its thread.
    }
    EXPECT_LT(reads.load(), 20);
}

// Read ahead or not, the text the journal digests and the tree are those of
// the bytes applied alone: bytes that are not UTF-8 as the wide text had
// them; a text that does not parse is left for its turn.
TEST(PacketReadAheadTest, ReadingKeepsTheTextTheApplierWouldRead)
{
    const struct {
        const char* what;
        std::string bytes;
        bool parses;
    } cases[] = {
        {"plain", R"({"DataType":"CUST","Data":{"CustName":"顾客"}})", true},
        {"a lead byte without its follower", "{\"DataType\":\"CUST\",\"Data\":{\"CustName\":\"a\xC3(b\"}}", true},
        {"a stray byte outside a string", "\xFF{\"DataType\":\"CUST\"}", false},
        {"not JSON", "{\"DataType\":", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        const ReadPacket p = ReadPacketText(c.bytes);
        EXPECT_EQ(p.bytes, c.bytes) << c.what;
        ASSERT_EQ(p.read, c.parses) << c.what;
        if (!c.parses) continue;
        const std::string wide = CString(c.bytes).ToUtf8();
        EXPECT_EQ(p.Utf8(), wide) << c.what;
        EXPECT_EQ(p.digest, PacketDigest(wide)) << c.what;
        ASSERT_NE(p.env, nullptr) << c.what;
        EXPECT_EQ(p.env->dataType, CString(L"CUST")) << c.what;
        EXPECT_TRUE(vel::packet::SameTree(p.env->data, vel::packet::ParsePacketText(wide)["Data"])) << c.what;
        EXPECT_TRUE(p.step) << c.what << ": a partner's reading needs nothing but its text";
    }
}

// A client's day (partners, products, sale bills, a purchase paid in part)
// with refused packets among them, applied through the read-ahead in
// batches: each result, the journal's digests, the log's refusals and the
// stored rows are those of the same bytes applied one by one.
TEST_F(SyncApplyTest, PacketsReadAheadApplyAsTheirBytesAppliedAlone)
{
    std::vector<CarriedPacket> packets = MakeClientDay(4, true);
    ASSERT_GT(packets.size(), 10u);
    const auto cust = [](const std::string& code, const std::string& name) {
        return R"({"DataType":"CUST","AUD":"U","ClientNo":"M02","DataKey":"CLIENTKEY","Data":{"CustType":"1","CustCode":")" +
               code + R"(","CustName":")" + name + R"(","CurName":"人民币"}})";
    };
    // Among the bills: a text mended at its turn, two refused, a kind no
    // branch takes, and a file applied already.
    packets.insert(packets.begin() + 3, {"M02_CUST_R1_901.json", cust("R1", "a\xC3(b")});
    packets.insert(packets.begin() + 5, {"M02_CUST_R2_902.json", "{\"DataType\":"});
    packets.insert(packets.begin() + 6, {"M02_CUST_R3_903.json", "\xFF" + cust("R3", "x")});
    packets.insert(packets.begin() + 8, {"M02_NOSUCH_R4_904.json", R"({"DataType":"NOSUCH","AUD":"U","Data":{}})"});
    packets.push_back(packets[3]);
    // A sale bill whose amount is not finite: refused when read ahead too,
    // and at its turn.
    const auto bill = std::find_if(packets.begin(), packets.end(),
                                   [](const CarriedPacket& p) { return Parse(p.text)["DataType"] == "SALEBILL"; });
    ASSERT_NE(bill, packets.end());
    Json::Value bad = Parse(bill->text);
    bad["Data"]["BillAmount"] = "1e999";
    packets.insert(packets.begin() + 10, {"M02_SALEBILL_R5_905.json", Json::writeString(Json::StreamWriterBuilder(), bad)});
    const std::vector<int> expected = [&] {
        std::vector<int> r(packets.size(), 1);
        r[5] = r[6] = r[8] = r[10] = 0;
        return r;
    }();

    std::vector<int> results;
    PacketReadAhead ahead(packets.size(), [&packets](std::size_t i) { return ReadPacketText(packets[i].text); }, 2);
    for (std::size_t at = 0; at < packets.size();) {
        ASSERT_TRUE(CVelMainBLL::BeginSyncApplyBatch());
        for (const std::size_t end = std::min(packets.size(), at + 7); at < end; ++at) {
            bool databaseFailed = true;
            ReadPacket read = ahead.Take(at);
            results.push_back(ApplyReadPacket(read, CString(packets[at].name), databaseFailed));
            ahead.Free(std::move(read));
            EXPECT_FALSE(databaseFailed) << packets[at].name;
        }
        ASSERT_TRUE(CVelMainBLL::EndSyncApplyBatch(TRUE));
    }
    EXPECT_EQ(results, expected) << CString(LogText().c_str()).ToUtf8();
    EXPECT_EQ(LogLines(L"ApplySyncFile refused M02_CUST_R2_902: not JSON"), 1);
    EXPECT_EQ(LogLines(L"ApplySyncFile refused M02_CUST_R3_903: "), 1);
    EXPECT_EQ(LogLines(L"ApplySyncFile refused M02_NOSUCH_R4_904: unknown DataType NOSUCH"), 1);
    const std::wstring log = LogText();
    const size_t at = log.find(L"ApplySyncFile refused M02_SALEBILL_R5_905: ");
    ASSERT_NE(at, std::wstring::npos) << CString(log.c_str()).ToUtf8();
    const std::wstring billRefusal = log.substr(at, log.find(L'\n', at) - at);
    EXPECT_EQ(Scalar(L"SELECT CustName FROM T_Customer WHERE CustCode='R1'"), CString(L"a\uFFFD(b"));

    // Each journalled packet under the digest its bytes applied alone leave:
    // the same bytes again are known and change nothing.
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (expected[i] == 0) continue;
        const CString name = CString(packets[i].name).Left(CString(packets[i].name).GetLength() - 5);
        EXPECT_EQ(Scalar(L"SELECT Digest FROM S_SyncApplied WHERE FileName='" + name + L"'"),
                  CString(PacketDigest(CString(packets[i].text).ToUtf8())))
            << packets[i].name;
    }
    const std::string dump = Dump();
    TakePackets();
    for (const CarriedPacket& p : packets) {
        bool databaseFailed = true;
        EXPECT_EQ(CVelMainBLL::ApplySyncFileUtf8(p.text, CString(p.name), databaseFailed),
                  expected[&p - packets.data()])
            << p.name;
    }
    EXPECT_EQ(Dump(), dump);
    EXPECT_TRUE(TakePackets().empty()) << "a packet applied again passed on";
    // Refused alone with the same words.
    EXPECT_EQ(LogLines(billRefusal), 2) << CString(billRefusal.c_str()).ToUtf8();
}

// A bill, its money or a partner read ahead as another machine's, and found
// this machine's own at its turn (or the other way round): its step is made again at its turn, as
// the packet applied alone would have it.
TEST_F(SyncApplyTest, ABillReadAheadIsMadeAgainWhenWhoseItIsChangedMeanwhile)
{
    std::vector<CarriedPacket> packets = MakeClientDay(2, false);
    std::vector<CarriedPacket> bills;
    for (const CarriedPacket& p : packets)
        if (Parse(p.text)["DataType"] != "PROD") bills.push_back(p);
    ASSERT_GE(bills.size(), 4u);
    for (const bool ownAtItsTurn : {true, false}) {
        for (const CarriedPacket& p : bills) {
            SetValue(L"_DATAKEY_", ownAtItsTurn ? L"HOSTKEY" : L"CLIENTKEY");
            ReadPacket read = ReadPacketText(p.text);
            ASSERT_TRUE(read.read && read.step) << p.name;
            SetValue(L"_DATAKEY_", ownAtItsTurn ? L"CLIENTKEY" : L"HOSTKEY");
            const auto outcome = [this](const std::function<int()>& apply) {
                db().BeginTransaction();
                const int result = apply();
                // The times a row is stamped with are the clock's, which
                // may turn a second between the two applyings.
                const std::string rows =
                    Rows(L"T_Sale", {L"SaleID", L"CompanyCode", L"CreateDate", L"LastUpdateDate"}) +
                    Rows(L"T_ReceiptsMain", {L"RecID", L"CompanyCode", L"CreateDate", L"LastUpdateDate"}) +
                    Rows(L"T_Customer", {L"ID", L"CustCode", L"CreateDate", L"LastUpdateDate", L"UpdateDate"});
                db().RollbackTransaction();
                return std::make_pair(result, rows);
            };
            bool databaseFailed = false;
            const auto alone = outcome([&] { return CVelMainBLL::ApplySyncFileUtf8(p.text, CString(p.name), databaseFailed); });
            const auto ahead = outcome([&] { return ApplyReadPacket(read, CString(p.name), databaseFailed); });
            EXPECT_EQ(ahead, alone) << p.name << (ownAtItsTurn ? " own at its turn" : " foreign at its turn");
        }
    }
    SetValue(L"_DATAKEY_", L"HOSTKEY");
}

} // namespace
} // namespace vel::testing
