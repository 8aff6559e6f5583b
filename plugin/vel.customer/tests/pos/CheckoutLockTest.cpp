// A checkout while another connection (another cashier, the synchronisation
// worker) is writing: it waits for the other's commit instead of failing.
#include "PosFixture.h"

#include "pos/PosCheckoutSave.h"

#include <filesystem>

#include <sqlite3.h>

namespace vel::testing {
namespace {

class CheckoutLockTest : public PosTest {};

// Releases the other writer the first time the checkout finds the database
// locked, as that writer's commit would in a shop.
struct OtherWriter {
    sqlite3* db = nullptr;
    int waits = 0;
    static int Busy(void* self, int)
    {
        auto* w = static_cast<OtherWriter*>(self);
        if (w->waits++ == 0) sqlite3_exec(w->db, "COMMIT", nullptr, nullptr, nullptr);
        return w->waits < 50;
    }
};

TEST_F(CheckoutLockTest, ACheckoutWaitsForAnotherWritersCommit)
{
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    Scan(*pos, L"6901001");
    Scan(*pos, L"6901002");
    vel::pos::CashierPayment pay;
    pay.cash = pos->TotalAmount();
    pay.discount = pos->TotalAmount();
    pos->SetPayment(pay);

    CDBAdapter* db = CDBAdapter::GetInstance();
    OtherWriter other;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(sqlite3_db_filename(db->m_db.getHandle(), "main"), &other.db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other.db, "BEGIN IMMEDIATE; INSERT INTO T_Log(ModelName) VALUES('other')",
                                      nullptr, nullptr, nullptr));
    sqlite3_busy_handler(db->m_db.getHandle(), &OtherWriter::Busy, &other);
    const CString id = pos->SaveCashierBill();
    db->SetBusyWait(CDBAdapter::kBusyWait);
    sqlite3_close(other.db);

    // A transaction that read before it wrote would have found the lock
    // only at its first write, where the engine does not wait.
    EXPECT_GE(other.waits, 1);
    EXPECT_FALSE(id.IsEmpty() || id == L"0") << CString(id).ToUtf8();
    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_Sale"));
    EXPECT_EQ(2, Num(L"SELECT count(*) FROM T_SaleList"));
    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_Log WHERE ModelName='other'"));
}

// The bill's mobile records, written when the cashier is idle, wait while
// another writer holds the database and follow once it is free.
TEST_F(CheckoutLockTest, MobileRecordsWaitForAnotherWriterAndFollowItsCommit)
{
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    Scan(*pos, L"6901001");
    vel::pos::CashierPayment pay;
    pay.cash = pos->TotalAmount();
    pay.discount = pos->TotalAmount();
    pos->SetPayment(pay);
    const CString code = pos->BillCode();

    CDBAdapter* db = CDBAdapter::GetInstance();
    sqlite3* other = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(sqlite3_db_filename(db->m_db.getHandle(), "main"), &other));
    const CString id = pos->SaveCashierBill();
    ASSERT_FALSE(id.IsEmpty() || id == L"0");
    // The other writer comes before the cashier's idle moment, and this
    // connection does not wait for it.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    sqlite3_busy_handler(db->m_db.getHandle(), [](void*, int) { return 0; }, nullptr);
    const std::string mobile = Path("MobData/SALE_" + code.ToUtf8() + ".json");
    PumpUntil([] { return false; }, 3 * vel::pos::kMobileRecordsIdleMs);
    EXPECT_FALSE(std::filesystem::exists(mobile));
    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_PendingMob"));

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    db->SetBusyWait(CDBAdapter::kBusyWait);
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(mobile); }, 3 * vel::pos::kMobileRecordsRetryMs))
        << mobile;
    EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_PendingMob"));
}

} // namespace
} // namespace vel::testing
