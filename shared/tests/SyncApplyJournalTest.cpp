// The journal of applied packet files and the one way members are read.
#include "PacketFields.h"
#include "SyncApplyFixture.h"

#include <climits>
#include <cmath>
#include <string>

namespace vel::testing {
namespace {

std::string UnitPacket(const char* name)
{
    return std::string(R"({"DataType":"PRODUNIT","AUD":"U","ClientNo":"M02","DataKey":"CLIENTKEY","Data":{"UnitID":"J1","UnitName":")") +
           name + "\"}}";
}

// A name is skipped only when it was last applied with the same text: on a
// client, unit packets share one name, and a change made and taken back
// sends the first text again.
TEST_F(SyncApplyTest, TheJournalSkipsOnlyTheSameNameWithTheSameText)
{
    struct Step {
        const char* file;
        const char* unit;
        const wchar_t* stored;
        bool relayed;
    } steps[] = {
        {"M02_APRODUNIT_J1_0.json", "箱", L"箱", true},
        {"M02_APRODUNIT_J1_0.json", "箱", L"箱", false}, // the same again: skipped
        {"M02_APRODUNIT_J1_0.json", "盒", L"盒", true},
        {"M02_APRODUNIT_J1_0.json", "箱", L"箱", true},  // back to the first text
        {"M02_APRODUNIT_J1_7.json", "箱", L"箱", true},  // another name, same text
    };
    for (const Step& s : steps) {
        ASSERT_EQ(ApplyText(UnitPacket(s.unit), s.file), 1) << s.file << s.unit;
        EXPECT_EQ(Scalar(L"SELECT UnitName FROM T_Unit WHERE UnitID='J1'"), s.stored) << s.file << s.unit;
        EXPECT_EQ(TakePackets().size(), s.relayed ? 1u : 0u) << s.file << s.unit;
    }
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SyncApplied"), 2);
    // Without a name nothing is recorded and nothing skipped.
    ASSERT_EQ(ApplyText(UnitPacket("箱")), 1);
    EXPECT_EQ(TakePackets().size(), 1u);
}

// A failing packet records nothing: applied later, once it can be, it is
// not skipped.
TEST_F(SyncApplyTest, AFailedPacketIsNotRecordedAndRunsAgainLater)
{
    const std::string packet = R"({"DataType":"PRODUNIT","AUD":"U","DataKey":"CLIENTKEY","Data":{"UnitID":"J2","UnitName":""}})";
    EXPECT_EQ(ApplyText(packet, "M02_APRODUNIT_J2_0.json"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SyncApplied"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Unit WHERE UnitID='J2'"), 0);
    // A unit that is there keeps its row when the new save fails: the
    // removal goes back with it.
    Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('J2','件')");
    EXPECT_EQ(ApplyText(packet, "M02_APRODUNIT_J2_0.json"), 0);
    EXPECT_EQ(Scalar(L"SELECT UnitName FROM T_Unit WHERE UnitID='J2'"), L"件");
    EXPECT_TRUE(TakePackets().empty());
}

// In a batch each packet has its savepoint: a failing one is undone alone,
// the others commit together, and what they pass on is published only then.
TEST_F(SyncApplyTest, ABatchCommitsItsPacketsTogetherAndUndoesAFailingOneAlone)
{
    Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('J2','件')");
    const std::string failing = R"({"DataType":"PRODUNIT","AUD":"U","DataKey":"CLIENTKEY","Data":{"UnitID":"J2","UnitName":""}})";
    ASSERT_TRUE(CVelMainBLL::BeginSyncApplyBatch());
    EXPECT_FALSE(CVelMainBLL::BeginSyncApplyBatch()) << "a batch inside a batch";
    EXPECT_EQ(ApplyText(UnitPacket("箱"), "M02_APRODUNIT_J1_1.json"), 1);
    EXPECT_EQ(ApplyText(failing, "M02_APRODUNIT_J2_2.json"), 0);
    EXPECT_EQ(ApplyText("{\"DataType\":", "M02_APRODUNIT_J9_3.json"), 0);
    std::string third = UnitPacket("盒");
    third.replace(third.find("J1"), 2, "J3");
    EXPECT_EQ(ApplyText(third, "M02_APRODUNIT_J3_4.json"), 1);
    // The failed packet's removal of its unit went back with it alone.
    EXPECT_EQ(Scalar(L"SELECT UnitName FROM T_Unit WHERE UnitID='J2'"), L"件");
    EXPECT_TRUE(TakePackets().empty()) << "published before the commit";
    ASSERT_TRUE(CVelMainBLL::EndSyncApplyBatch(TRUE));

    EXPECT_EQ(Scalar(L"SELECT UnitName FROM T_Unit WHERE UnitID='J1'"), L"箱");
    EXPECT_EQ(Scalar(L"SELECT UnitName FROM T_Unit WHERE UnitID='J3'"), L"盒");
    EXPECT_EQ(Scalar(L"SELECT group_concat(FileName,' ') FROM (SELECT FileName FROM S_SyncApplied ORDER BY 1)"),
              L"M02_APRODUNIT_J1_1 M02_APRODUNIT_J3_4");
    const std::vector<CarriedPacket> relayed = TakePackets();
    ASSERT_EQ(relayed.size(), 2u);
    for (const CarriedPacket& p : relayed) EXPECT_EQ(Parse(p.text)["DataKey"].asString(), "CLIENTKEY") << p.name;

    // A batch rolled back leaves neither rows, journal nor files.
    const std::string applied = Dump();
    ASSERT_TRUE(CVelMainBLL::BeginSyncApplyBatch());
    std::string fourth = UnitPacket("袋");
    fourth.replace(fourth.find("J1"), 2, "J4");
    EXPECT_EQ(ApplyText(fourth, "M02_APRODUNIT_J4_5.json"), 1);
    EXPECT_FALSE(CVelMainBLL::EndSyncApplyBatch(FALSE));
    EXPECT_FALSE(CVelMainBLL::EndSyncApplyBatch(TRUE)) << "no batch is open";
    EXPECT_EQ(Dump(), applied);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SyncApplied"), 2);
    EXPECT_TRUE(TakePackets().empty());
    for (const auto& e : std::filesystem::directory_iterator(Here("CSDataUp")))
        EXPECT_EQ(e.path().extension(), ".lst") << "left behind: " << e.path().filename();
}

// The worker's batches hold up to a thousand packets: one failing midway is
// still undone alone, with what it removed before it failed, and the rest
// of the batch goes in with its journal and relays.
TEST_F(SyncApplyTest, AThousandPacketBatchUndoesOnlyThePacketThatFails)
{
    constexpr int kPackets = 1000, kFailing = 600;
    Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('J2','件')");
    const std::string failing = R"({"DataType":"PRODUNIT","AUD":"U","DataKey":"CLIENTKEY","Data":{"UnitID":"J2","UnitName":""}})";
    ASSERT_TRUE(CVelMainBLL::BeginSyncApplyBatch());
    for (int i = 1; i <= kPackets; ++i) {
        const std::string n = std::to_string(i);
        if (i == kFailing) {
            EXPECT_EQ(ApplyText(failing, ("M02_APRODUNIT_J2_" + n + ".json").c_str()), 0);
            continue;
        }
        std::string packet = UnitPacket(("盒" + n).c_str());
        packet.replace(packet.find("J1"), 2, "B" + n);
        ASSERT_EQ(ApplyText(packet, ("M02_APRODUNIT_B" + n + "_" + n + ".json").c_str()), 1) << n;
    }
    ASSERT_TRUE(CVelMainBLL::EndSyncApplyBatch(TRUE));

    EXPECT_EQ(Scalar(L"SELECT UnitName FROM T_Unit WHERE UnitID='J2'"), L"件");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Unit WHERE UnitID LIKE 'B%'"), kPackets - 1);
    EXPECT_EQ(Scalar(L"SELECT UnitName FROM T_Unit WHERE UnitID='B1000'"), L"盒1000");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SyncApplied"), kPackets - 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SyncApplied WHERE FileName LIKE 'M02_APRODUNIT_J2_%'"), 0);
    EXPECT_EQ(TakePackets().size(), static_cast<size_t>(kPackets - 1));
}

TEST(PacketFieldsTest, MembersAreReadAsTheAppliersReadThem)
{
    const Json::Value v = vel::packet::ParsePacketText(
        R"({"s":"a'b","i":-7,"big":3000000000,"t":true,"n":null,"r":1.5,"a":[],"o":{},"num":"12.5abc",)"
        R"("inf":"inf","nan":"nan","huge":"1e400","id":" 42 ","idx":"4x","e":""})");
    const vel::packet::Fields f(v);
    struct TextCase {
        const char* name;
        const wchar_t* text; // nullptr: refused
    } texts[] = {{"s", L"a'b"}, {"i", L"-7"}, {"t", L"true"}, {"n", L""}, {"missing", L"dflt"},
                 {"big", nullptr}, {"r", nullptr}, {"a", nullptr}, {"o", nullptr}};
    for (const TextCase& c : texts) {
        if (c.text == nullptr) {
            EXPECT_THROW(f.Text(c.name), vel::packet::Refusal) << c.name;
        } else {
            EXPECT_EQ(f.Text(c.name, L"dflt"), c.text) << c.name;
        }
    }
    EXPECT_DOUBLE_EQ(f.Number("num"), 12.5);
    EXPECT_DOUBLE_EQ(f.Number("s"), 0);
    EXPECT_DOUBLE_EQ(f.Number("missing", 3), 3);
    for (const char* bad : {"inf", "nan", "huge"}) EXPECT_THROW(f.Number(bad), vel::packet::Refusal) << bad;
    EXPECT_EQ(f.Int("id"), 42);
    EXPECT_EQ(f.Int("e", 9), 9);
    EXPECT_THROW(f.Int("idx"), vel::packet::Refusal);
    EXPECT_THROW(vel::packet::ToInt(L"2147483648", 0, "x"), vel::packet::Refusal);
    EXPECT_EQ(vel::packet::ToInt(L"-2147483648", 0, "x"), INT_MIN);
    EXPECT_THROW(vel::packet::Fields(Json::Value("text")), vel::packet::Refusal);
}

TEST(PacketFieldsTest, OnlyStrictJsonOfLimitedDepthIsRead)
{
    const std::string ok = R"({"a":[[[["x"]]]]})";
    EXPECT_NO_THROW(vel::packet::ParsePacketText(ok));
    const std::string refused[] = {
        "",
        "{",
        R"({"a":1,"a":2})",
        R"({"a":1} x)",
        R"({'a':1})",
        R"({"a":1,})",
        R"(// c
{"a":1})",
        std::string(vel::packet::kMaxDepth + 1, '[') + std::string(vel::packet::kMaxDepth + 1, ']'),
        std::string(100000, '[') + std::string(100000, ']'),
    };
    for (const std::string& text : refused)
        EXPECT_THROW(vel::packet::ParsePacketText(text), vel::packet::Refusal) << text.substr(0, 40);
}

} // namespace
} // namespace vel::testing
