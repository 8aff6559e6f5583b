// The pairs of names a transaction's files wait under: the next transaction
// drops those of the files that got their names, and only those.
#include "PacketTestFixture.h"

#include "DBAdapter.h"
#include "VelDataCommonPacket.h"

#include <filesystem>
#include <string>

namespace vel::testing {
namespace {

using PendingNameTest = PacketTest;

CString PendingNameFile(int n)
{
    CString path;
    path.Format(L"%s\\MobData\\R%d.json", CUtil::GetCurrentPath().GetString(), n);
    return path;
}

// One committed transaction that publishes the files numbered from..to-1.
void PendingNamePublish(CDBAdapter& db, int from, int to)
{
    db.BeginTransaction();
    for (int n = from; n < to; ++n) ASSERT_TRUE(vel::packet::PublishFile(PendingNameFile(n), "x\n", false));
    db.CommitTransaction();
}

TEST_F(PendingNameTest, NextTransactionDropsThePairsOfTheFilesNamed)
{
    std::filesystem::create_directories(Path("MobData"));
    // Around the number of pairs dropped by one statement.
    int next = 0;
    for (const int count : {1, 6, 100, 101, 230}) {
        SCOPED_TRACE(count);
        PendingNamePublish(db(), next, next + count);
        next += count;
        EXPECT_EQ(Files("MobData").size(), static_cast<size_t>(next));
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PendingName"), CString(std::to_wstring(count).c_str()));
    }
    PendingNamePublish(db(), next, next + 1);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PendingName"), L"1");
    const CString last = L"SELECT COUNT(*) FROM T_PendingName WHERE Path LIKE '%/R" + CString(std::to_wstring(next).c_str()) + L".json'";
    EXPECT_EQ(Scalar(last), L"1");
}

TEST_F(PendingNameTest, PairOfAFileThatCouldNotBeNamedStays)
{
    std::filesystem::create_directories(Path("MobData"));
    // A folder holds the name of the second file: it keeps its temporary name.
    std::filesystem::create_directories(Path("MobData/R1.json"));
    PendingNamePublish(db(), 0, 3);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PendingName"), L"3");
    PendingNamePublish(db(), 3, 4);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PendingName"), L"2");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PendingName WHERE Path LIKE '%/R1.json'"), L"1");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PendingName WHERE Path LIKE '%/R3.json'"), L"1");
}

} // namespace
} // namespace vel::testing
