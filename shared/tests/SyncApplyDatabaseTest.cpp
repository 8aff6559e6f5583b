// A received packet the database could not take (the other thread's long
// transaction, another connection's write lock, a full disk) is told apart
// from a packet that was refused: it is to be tried again, not set aside.
#include "SyncApplyFixture.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace vel::testing {
namespace {

using namespace std::chrono_literals;

// Names user 70 with Tel 138: two of the held cases must leave the dump as it was, and the last
// step looks for exactly this number once the same text goes in.
const std::string kEmployee = R"({"DataType":"AEMPDATA","AUD":"U","ClientNo":"M02","DataKey":"CLIENTKEY","Data":)"
                              R"({"ID":"70","UserName":"小王","Tel":"138"}})";

// A new customer whose address needs pages of its own.
std::string LongCustomer()
{
    // The 60000 letters cannot fit in free space on existing pages: with 4096-byte pages they need
    // about 15 more, so the insert has to grow the file.
    return R"({"DataType":"CUST","AUD":"U","ClientNo":"M02","DataKey":"CLIENTKEY","Data":{"CustType":"1",)"
           R"("CustName":"远方客户","CustCode":"KH-M02-9","Addr":")" +
           std::string(60000, 'x') + R"("}})";
}

// Holds the database in one way until the returned action lets go.
using Hold = std::function<std::function<void()>(CDBAdapter& db, const std::string& file)>;

// The transaction is begun and rolled back on one thread, while the promises carry the signals
// between it and the caller. They and the thread sit in shared pointers because std::function
// needs a copyable action, which a std::thread is not.
std::function<void()> OtherThreadsTransaction(CDBAdapter& db, const std::string&)
{
    auto begun = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    auto other = std::make_shared<std::thread>([&db, begun, let = release->get_future()] {
        db.BeginTransaction();
        begun->set_value();
        let.wait();
        db.RollbackTransaction();
    });
    // Returns only once the transaction is open; otherwise the packet could be applied before the
    // hold exists.
    begun->get_future().wait();
    return [other, release] {
        // The signal comes before the join: the thread waits for it, so the other order would
        // never end.
        release->set_value();
        other->join();
    };
}

std::function<void()> OtherConnectionsWriteLock(CDBAdapter&, const std::string& file)
{
    sqlite3* other = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the first write and
    // hold nothing.
    EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The returned action owns the connection, so it must run once: it ends the transaction, then
    // closes the handle.
    return [other] {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    };
}

std::function<void()> FullDisk(CDBAdapter& db, const std::string&)
{
    // VACUUM gives free pages back first, so that with the limit set to the present page count an
    // insert finds neither spare pages nor room to grow.
    db.ExecDML(L"VACUUM");
    const CString pages = db.ExecForScalarStr(L"PRAGMA page_count");
    db.ExecForScalarStr(L"PRAGMA max_page_count=" + pages);
    // The limit belongs to the connection, which the later cases and the final inserts go on
    // using.
    return [&db] { db.ExecForScalarStr(L"PRAGMA max_page_count=1073741823"); };
}

std::function<void()> Nothing(CDBAdapter&, const std::string&) { return [] {}; }

TEST_F(SyncApplyTest, ADatabaseFailureIsToldFromARefusedPacket)
{
    struct Case {
        const char* name;
        std::string text;
        Hold hold;
        bool databaseFailed;
    };
    const Case cases[] = {
        {"the other thread's transaction", kEmployee, &OtherThreadsTransaction, true},
        {"another connection's write lock", kEmployee, &OtherConnectionsWriteLock, true},
        {"a full disk", LongCustomer(), &FullDisk, true},
        {"an unknown kind", R"({"DataType":"NOSUCH","AUD":"U","DataKey":"CLIENTKEY","Data":{}})", &Nothing, false},
        {"a value of the wrong kind", R"({"DataType":"AEMPDATA","AUD":"U","DataKey":"CLIENTKEY","Data":{"ID":"x"}})",
         &Nothing, false},
    };
    // The two lock cases run into this wait, so a short one keeps the test quick.
    db().SetBusyWait(200ms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the hold and compared after its release, so the dump itself never meets the
        // lock.
        const std::string before = Dump();
        std::function<void()> release = c.hold(db(), Path("VelDB.db"));
        int result = -1;
        // Starts as the opposite of what is expected, so a call that leaves the flag unwritten
        // fails the check.
        bool databaseFailed = !c.databaseFailed;
        EXPECT_NO_THROW(result = CVelMainBLL::ApplySyncFile(CString(c.text), L"M02_KIND_K_5.json", databaseFailed));
        // Let go before anything is checked, as the dump needs the database free and the other
        // thread must be joined.
        release();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(databaseFailed, c.databaseFailed);
        EXPECT_EQ(Dump(), before);
        EXPECT_TRUE(TakePackets().empty());
    }
    // Once the database is free the same packets go in.
    bool databaseFailed = true;
    // The flag goes in as true here, so success has to clear it.
    EXPECT_EQ(CVelMainBLL::ApplySyncFile(CString(kEmployee), L"M02_AEMPDATA_70_5.json", databaseFailed), 1);
    EXPECT_FALSE(databaseFailed);
    EXPECT_EQ(Scalar(L"SELECT Tel FROM T_User WHERE ID=70"), L"138");
    EXPECT_EQ(CVelMainBLL::ApplySyncFile(CString(LongCustomer()), L"M02_CUST_K_6.json", databaseFailed), 1);
    EXPECT_EQ(Scalar(L"SELECT length(Addr) FROM T_Customer WHERE CustName='远方客户'"), L"60000");
    db().SetBusyWait(CDBAdapter::kBusyWait);
}

} // namespace
} // namespace vel::testing
