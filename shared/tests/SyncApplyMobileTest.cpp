// Mobile-report records of received packets: applied in a batch, each
// record file is written once, at the commit, with the bytes that applying
// the packets one by one leaves.
#include "SyncApplyFixture.h"
#include "VelDataCommon.h"
#include "VelDataCommonPacket.h"

#include <filesystem>
#include <map>
#include <regex>

namespace vel::testing {
namespace {

const std::regex kSyncApplyMobileSaveTime("\"CreateDate\":\"[0-9: -]*\"");

class SyncApplyMobileTest : public SyncApplyTest {
protected:
    // Every record file of the current machine's MobData folder with its
    // bytes (the temporary ones of an open transaction left out), but for
    // the time each bill was saved here, which differs from run to run.
    std::map<std::string, std::string> MobFiles()
    {
        std::map<std::string, std::string> files;
        if (!std::filesystem::is_directory(Here("MobData"))) return files;
        for (const auto& e : std::filesystem::directory_iterator(Here("MobData")))
            if (e.path().extension() == ".json")
                files[e.path().filename().string()] = std::regex_replace(ReadFileBytes(e.path().string()), kSyncApplyMobileSaveTime,
                                                                          "\"CreateDate\":\"\"");
        return files;
    }
    // The host's database and settings as they are now, to start again from.
    void KeepHost()
    {
        db().CloseDB();
        for (const char* f : {"VelDB.db", "VelClient.ini"})
            std::filesystem::copy_file(Here(f), Here(std::string(f) + ".kept"),
                                       std::filesystem::copy_options::overwrite_existing);
        db().OpenDB(CString(Here("VelDB.db")));
    }
    void RestoreHost()
    {
        db().CloseDB();
        for (const char* f : {"VelDB.db", "VelClient.ini"})
            std::filesystem::copy_file(Here(std::string(f) + ".kept"), Here(f),
                                       std::filesystem::copy_options::overwrite_existing);
        for (const char* f : {"MobData", "CSDataUp"}) std::filesystem::remove_all(Here(f));
        db().OpenDB(CString(Here("VelDB.db")));
    }
};

TEST_F(SyncApplyMobileTest, ABatchLeavesTheMobileFilesThatApplyingOneByOneLeaves)
{
    Use(m_client);
    for (double paid : {30.0, 0.0, 12.5}) {
        const CString id = Save({.get = paid},
                                {SaleLineSpec{}, SaleLineSpec{.name = L"衬衫", .prod = L"P2", .item = L"I1",
                                                             .showCount = 2, .showPrice = 50}},
                                paid > 0 ? std::vector<std::vector<CString>>{{L"现金", Num(paid), L"1"}}
                                         : std::vector<std::vector<CString>>{});
        ASSERT_NE(id, L"0") << m_error;
    }
    const std::vector<CarriedPacket> packets = TakePackets();
    ASSERT_EQ(OfKind(packets, "SALEBILL").size(), 3u);
    ASSERT_EQ(OfKind(packets, "RECBILL").size(), 2u);

    Use(m_host);
    KeepHost();
    ASSERT_EQ(ApplyAll(packets), 0) << CString(LogText().c_str()).ToUtf8();
    const std::map<std::string, std::string> oneByOne = MobFiles();
    ASSERT_TRUE(oneByOne.count("CUST_C1.json"));
    // The customer's record holds what the last bill left.
    const Json::Value cust = Parse(oneByOne.at("CUST_C1.json"));
    EXPECT_EQ(cust["contents"][0]["CurAmount"].asString(),
              Scalar(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'").ToUtf8());
    int sales = 0;
    for (const auto& [name, bytes] : oneByOne) sales += name.rfind("SALE_", 0) == 0 ? 1 : 0;
    EXPECT_EQ(sales, 3);

    RestoreHost();
    const int written = LogLines(L"MakeMobJsonData   OK");
    ASSERT_TRUE(CVelMainBLL::BeginSyncApplyBatch());
    for (const CarriedPacket& p : packets) ASSERT_EQ(Apply(p), 1) << p.name;
    EXPECT_TRUE(MobFiles().empty()) << "written before the commit";
    ASSERT_TRUE(CVelMainBLL::EndSyncApplyBatch(TRUE));
    EXPECT_EQ(MobFiles(), oneByOne);
    // One file per record: the customer of three bills once, not three times.
    EXPECT_EQ(LogLines(L"MakeMobJsonData   OK") - written, static_cast<int>(oneByOne.size()));

    // A batch rolled back writes none.
    RestoreHost();
    ASSERT_TRUE(CVelMainBLL::BeginSyncApplyBatch());
    for (const CarriedPacket& p : packets) ASSERT_EQ(Apply(p), 1) << p.name;
    EXPECT_FALSE(CVelMainBLL::EndSyncApplyBatch(FALSE));
    EXPECT_TRUE(MobFiles().empty());
}

// A record asked for inside a savepoint that is undone is taken back; the
// key's earlier request stands, with its number and the data as it is at
// the flush. Outside a collection the record is written at once.
TEST_F(SyncApplyMobileTest, ARecordUndoneWithItsSavepointIsTakenBack)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"DBVer", L"40");
    db().BeginTransaction();
    ASSERT_TRUE(vel::packet::BeginMobCollect());
    EXPECT_FALSE(vel::packet::BeginMobCollect()) << "a collection inside a collection";
    EXPECT_EQ(CVelDataCommon::MakeMobCustFile(L"C1", 0), 1);
    db().ExecDML(L"SAVEPOINT later");
    Exec(L"UPDATE T_Customer SET Tel='555' WHERE CustCode='C1'");
    EXPECT_EQ(CVelDataCommon::MakeMobCustFile(L"C1", 1), 1);
    EXPECT_EQ(CVelDataCommon::MakeMobCustFile(L"S1", 0), 1);
    db().ExecDML(L"ROLLBACK TO SAVEPOINT later");
    db().ExecDML(L"RELEASE SAVEPOINT later");
    Exec(L"UPDATE T_Customer SET Addr='north' WHERE CustCode='C1'");
    vel::packet::FlushMobCollect();
    EXPECT_TRUE(MobFiles().empty()) << "published before the commit";
    db().CommitTransaction();

    std::map<std::string, std::string> files = MobFiles();
    ASSERT_EQ(files.size(), 1u);
    const Json::Value rec = Parse(files["CUST_C1.json"]);
    EXPECT_EQ(rec["DBVer"].asString(), "41");
    EXPECT_EQ(rec["contents"][0]["OperateType"].asString(), "U");
    EXPECT_EQ(rec["contents"][0]["Addr"].asString(), "north");
    EXPECT_EQ(rec["contents"][0]["Tel"].asString(), "");

    // The collection is closed: the next record is written at once.
    db().BeginTransaction();
    EXPECT_EQ(CVelDataCommon::MakeMobCustFile(L"S1", 0), 1);
    db().CommitTransaction();
    files = MobFiles();
    ASSERT_TRUE(files.count("CUST_S1.json"));
    EXPECT_EQ(Parse(files["CUST_S1.json"])["DBVer"].asString(), "44");
}

} // namespace
} // namespace vel::testing
