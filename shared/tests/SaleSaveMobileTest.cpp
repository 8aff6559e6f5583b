// The mobile-report records a sale bill's save, edit and deletion leave:
// each file holds what its records read once the transaction is over.
#include "SaleSaveFixture.h"

#include "DiskErrorWalk.h"
#include "KillWhileSaving.h"

#include "VelDataCommon.h"
#include "VelDataCommonPacket.h"

#include <filesystem>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace vel::testing {
namespace {

class SaleSaveMobileTest : public SaleSaveTest {
protected:
    Json::Value Mob(const CString& key)
    {
        const std::string path = Path("MobData/" + key.ToUtf8() + ".json");
        if (!std::filesystem::exists(path)) return Json::Value();
        return Parse(ReadFileBytes(path))["contents"];
    }
    // The records of the bill's lines' products, each read alone, in the
    // order of the lines.
    Json::Value ProductsOfLines(const CString& code)
    {
        Json::Value records(Json::arrayValue);
        CppSQLite3Query q =
            db().QueryBound(L"SELECT SaleCode,SaleItemID FROM T_SaleList WHERE SaleBillCode=? ORDER BY ID", {code});
        for (; !q.eof(); q.nextRow()) {
            Json::Value rec = CVelDataCommon::MakeMobProdData(q.getStringField(0, L""), q.getStringField(1, L""), 0);
            if (!rec.isNull()) records.append(rec);
        }
        return records;
    }
    // The bill's files hold what its records are now.
    void ExpectCurrent(const CString& code)
    {
        SCOPED_TRACE(code.ToUtf8());
        const Json::Value products = ProductsOfLines(code);
        EXPECT_EQ(Mob(L"PROD_SALEBILL_" + code), products);
        const Json::Value bill = Mob(L"SALE_" + code);
        ASSERT_EQ(bill.size(), 1u);
        EXPECT_EQ(bill[0], CVelDataCommon::MakeMobSaleBillData(code, 0));
        EXPECT_EQ(bill[0]["items"].size(), static_cast<Json::ArrayIndex>(products.size()));
    }
    // The bills noted for deferred records (the first note makes the table).
    CString Notes()
    {
        if (Scalar(L"SELECT COUNT(*) FROM sqlite_master WHERE name='T_PendingMob'") == L"0") return L"0";
        return Scalar(L"SELECT COUNT(*) FROM T_PendingMob");
    }
    // The stock in a product record of the file, by product and item.
    std::string StockIn(const Json::Value& records, const char* prod, const char* item)
    {
        for (const Json::Value& r : records)
            if (r["ProdID"] == prod && r["ProdItemID"] == item) return r["CurStock"].asString();
        return "none";
    }
};

TEST_F(SaleSaveMobileTest, SaveEditUnderAnotherNumberAndDeletionLeaveCurrentRecords)
{
    // A new customer; the same product on two lines; both SKU items of P2.
    const std::vector<SaleLineSpec> lines = {{.showCount = 3},
                                             {.showCount = 2},
                                             {.name = L"衬衫", .prod = L"P2", .item = L"I1", .showCount = 1},
                                             {.name = L"衬衫", .prod = L"P2", .item = L"I2", .showCount = 2}};
    const CString first = Save({.cust = L"新客"}, lines);
    ASSERT_NE(first, L"0") << m_error.GetString();
    const CString code = Of(first, L"BillCode");
    const CString cust = Scalar(L"SELECT CustCode FROM T_Customer WHERE CustName='新客'");
    ASSERT_FALSE(cust.IsEmpty());
    ExpectCurrent(code);
    const Json::Value products = Mob(L"PROD_SALEBILL_" + code);
    ASSERT_EQ(products.size(), 4u);
    // Read after the last line took its stock, for every line of the product.
    EXPECT_EQ(products[0]["CurStock"], "95");
    EXPECT_EQ(products[1]["CurStock"], "95");
    EXPECT_EQ(StockIn(products, "P2", "I2"), "3");
    Json::Value customer(Json::arrayValue);
    customer.append(CVelDataCommon::MakeMobCustData(cust, 0));
    EXPECT_EQ(Mob(L"CUST_" + cust), customer);

    // The same bill saved again under its number, then under another: the
    // files of the number it leaves tell of its deletion, with the stock
    // given back.
    struct Edit {
        const wchar_t* code; // nullptr: the bill's own
        double count;
        const char* stock;   // of P1 in the new number's records
    };
    const Edit edits[] = {{nullptr, 4, "96"}, {L"XSD-EDIT", 1, "99"}};
    CString id = first, now = code;
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.code ? CString(e.code).ToUtf8() : "own number");
        const CString target = e.code ? CString(e.code) : now;
        id = Save({.saleID = id, .code = target, .cust = L"新客"},
                  {{.showCount = e.count}, {.name = L"衬衫", .prod = L"P2", .item = L"I1", .showCount = 1}});
        ASSERT_NE(id, L"0") << m_error.GetString();
        ASSERT_EQ(Of(id, L"BillCode"), target);
        ExpectCurrent(target);
        EXPECT_EQ(StockIn(Mob(L"PROD_SALEBILL_" + target), "P1", ""), e.stock);
        if (target != now) {
            EXPECT_EQ(Mob(L"SALE_" + now)[0]["OperateType"], "D");
            EXPECT_EQ(StockIn(Mob(L"PROD_SALEBILL_" + now), "P1", ""), "100");
        }
        now = target;
    }

    db().BeginTransaction();
    ASSERT_EQ(m_bll.DeleteSaleBill(id, 0, 1), 1);
    db().CommitTransaction();
    const Json::Value gone = Mob(L"SALE_" + now);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0]["OperateType"], "D");
    EXPECT_EQ(gone[0]["BillCode"], now.ToUtf8());
    const Json::Value restored = Mob(L"PROD_SALEBILL_" + now);
    EXPECT_EQ(StockIn(restored, "P1", ""), "100");
    EXPECT_EQ(StockIn(restored, "P2", "I1"), "10");
}

// The cashier's checkout defers a saved bill's records: its transaction only
// notes the bill, and the records written afterwards are what the bill's
// records are then. A rolled-back save leaves no note; a deletion is never
// deferred (its records must be read before the rows go).
TEST_F(SaleSaveMobileTest, DeferredRecordsAreNotedInTheTransactionAndWrittenAfterwards)
{
    const std::vector<SaleLineSpec> lines = {{.showCount = 3},
                                             {.name = L"衬衫", .prod = L"P2", .item = L"I1", .showCount = 1}};
    CString id, code;
    {
        const vel::packet::MobDeferScope defer;
        ASSERT_NE(Save({.cust = L"新客"}, lines, {}, Json::Value(), {}, false), L"0");
        EXPECT_EQ(Notes(), L"0") << "rolled back with its bill";
        EXPECT_FALSE(vel::packet::MobDeferredWaiting());
        id = Save({.cust = L"新客"}, lines);
        ASSERT_NE(id, L"0") << m_error.GetString();
        code = Of(id, L"BillCode");
    }
    EXPECT_EQ(Scalar(L"SELECT Code FROM T_PendingMob"), code) << "one note, of the committed bill";
    EXPECT_TRUE(vel::packet::MobDeferredWaiting());
    EXPECT_TRUE(Mob(L"SALE_" + code).isNull());
    EXPECT_TRUE(Mob(L"PROD_SALEBILL_" + code).isNull());

    EXPECT_EQ(vel::packet::WriteDeferredMob(), 1);
    EXPECT_EQ(Notes(), L"0");
    EXPECT_FALSE(vel::packet::MobDeferredWaiting());
    ExpectCurrent(code);
    const CString cust = Scalar(L"SELECT CustCode FROM T_Customer WHERE CustName='新客'");
    Json::Value customer(Json::arrayValue);
    customer.append(CVelDataCommon::MakeMobCustData(cust, 0));
    EXPECT_EQ(Mob(L"CUST_" + cust), customer);
    EXPECT_EQ(vel::packet::WriteDeferredMob(), 0) << "written once";

    // A deletion inside a scope writes its records with its own commit.
    {
        const vel::packet::MobDeferScope defer;
        db().BeginTransaction();
        ASSERT_EQ(m_bll.DeleteSaleBill(id, 0, 1), 1);
        db().CommitTransaction();
    }
    EXPECT_EQ(Notes(), L"0");
    EXPECT_EQ(Mob(L"SALE_" + code)[0]["OperateType"], "D");
    EXPECT_EQ(StockIn(Mob(L"PROD_SALEBILL_" + code), "P1", ""), "100");
}

// Notes of a process that ended before writing them are written at the next
// start; a bill deleted before its records were written writes none.
TEST_F(SaleSaveMobileTest, DeferredRecordsOfAProcessThatEndedAreWrittenAtTheNextStart)
{
    CString kept, deleted;
    {
        const vel::packet::MobDeferScope defer;
        ASSERT_NE(Save({}, {{.showCount = 2}}), L"0");
        kept = Of(Scalar(L"SELECT MAX(SaleID) FROM T_Sale"), L"BillCode");
        ASSERT_NE(Save({}, {{.showCount = 1}}), L"0");
        deleted = Of(Scalar(L"SELECT MAX(SaleID) FROM T_Sale"), L"BillCode");
    }
    db().CloseDB();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A third bill, committed by a process that ends before its records.
        db().OpenDB(Folder() + L"/VelDB.db");
        {
            const vel::packet::MobDeferScope defer;
            if (Save({}, {{.showCount = 4}}) == L"0") _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    db().OpenDB(Folder() + L"/VelDB.db");
    const CString third = Scalar(L"SELECT BillCode FROM T_Sale ORDER BY SaleID DESC LIMIT 1");
    ASSERT_NE(third, deleted);
    EXPECT_EQ(Notes(), L"3");

    db().BeginTransaction();
    ASSERT_EQ(m_bll.DeleteSaleBill(Scalar(L"SELECT SaleID FROM T_Sale WHERE BillCode='" + deleted + L"'"), 0, 1), 1);
    db().CommitTransaction();
    const std::string deletion = ReadFileBytes(Path("MobData/SALE_" + deleted.ToUtf8() + ".json"));

    EXPECT_EQ(vel::packet::WriteDeferredMob(true), 3);
    EXPECT_EQ(Notes(), L"0");
    ExpectCurrent(kept);
    ExpectCurrent(third);
    EXPECT_EQ(ReadFileBytes(Path("MobData/SALE_" + deleted.ToUtf8() + ".json")), deletion)
        << "the deletion's record stands";
}

// Disk errors at every open, write and sync of writing the noted records: a
// write that fails leaves the notes, the files and the database as they
// were and the records waiting, so a later call writes them; one that goes
// through leaves the bills' current records and no note.
TEST_F(SaleSaveMobileTest, ADiskErrorWhileWritingDeferredRecordsKeepsThemWaiting)
{
    Exec(L"UPDATE T_Prod SET CurStock=100000 WHERE ProdID='P1'");
    ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    JsonFilesRead files;
    DiskErrorWalk walk;
    walk.prepare = [&] {
        // A checkout's bill, its records waiting.
        const vel::packet::MobDeferScope defer;
        ASSERT_NE(Save({}, {{.showCount = 1}}), L"0") << m_error.GetString();
        ASSERT_TRUE(vel::packet::MobDeferredWaiting());
    };
    walk.save = [&](CString& message) {
        std::vector<CString> noted;
        for (CppSQLite3Query q = db().ExecQuery(L"SELECT DISTINCT Code FROM T_PendingMob"); !q.eof(); q.nextRow())
            noted.push_back(q.getStringField(0, L""));
        const int written = vel::packet::WriteDeferredMob();
        if (written == 0) {
            // Nobody is told: the records wait for the cashier's next idle moment.
            if (vel::packet::MobDeferredWaiting()) message = L"waiting";
            return false;
        }
        EXPECT_EQ(written, static_cast<int>(noted.size()));
        EXPECT_EQ(Notes(), L"0");
        EXPECT_FALSE(vel::packet::MobDeferredWaiting());
        for (const CString& code : noted) ExpectCurrent(code);
        return true;
    };
    walk.state = [&] { return ShopState(db(), {Path("MobData")}); };
    walk.check = [&] {
        EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
        for (const auto& e : std::filesystem::directory_iterator(Path("MobData"))) {
            const std::string name = e.path().filename().string();
            EXPECT_NE(e.path().extension(), ".tmp") << name << " was left under its temporary name";
            if (e.path().extension() == ".json") EXPECT_TRUE(files.Read(e.path())) << name << " is not whole";
        }
    };
    walk.ci = 1;
    walk.ciKinds = 2;
    EXPECT_GT(WalkDiskErrors("deferred mobile records", walk), 0) << "no error made the writing fail";
}

} // namespace
} // namespace vel::testing
