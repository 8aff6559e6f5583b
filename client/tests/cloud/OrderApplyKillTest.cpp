// The receiving shop killed while it applies downloaded order files: every
// order is stored whole (head and all its lines) or not at all, an order not
// stored still has its file in CloudRec, and the next query stores it.
#include "CloudTestSupport.h"

#include "KillWhileSaving.h"
#include "MobServiceStandIn.h"
#include "Soak.h"
#include "DBTransaction.h"
#include "VelDataCommon.h"
#include "cloud/CloudOrderExchange.h"

#include <json/json.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;
namespace soak = vel::testing::soak;

// Four orders of six lines make the 4 * 6 = 24 rows that the last count of a round expects in
// T_CloudOrderItem.
const int kKillOrders = 4;
const int kKillLines = 6;

std::string KillOrderJson(const std::string& key)
{
    Json::Value order(Json::objectValue);
    order["OrderKey"] = key;
    order["FileKey"] = "F" + key;
    order["BillCode"] = "XD-" + key;
    order["BillDate"] = "2026-12-16";
    order["CloudID"] = "13800000001";
    order["ShopName"] = "甲店";
    order["ToCloudID"] = "13800000001";
    order["ToShopName"] = "乙店";
    order["CompanyName"] = "张三商行";
    // The head's figures are literals that agree with six lines: 6 * 2 = 12 pieces, and 12 * 10 =
    // 120. A change of kKillLines has to change them too.
    order["BillAmount"] = "120";
    order["OrderCount"] = "12";
    for (int i = 0; i < kKillLines; ++i) {
        Json::Value line(Json::objectValue);
        line["ProdID"] = "S" + std::to_string(i);
        line["ProdItemID"] = "";
        line["ProdName"] = "货品" + std::to_string(i);
        line["ProdCode"] = "X" + std::to_string(i);
        line["UnitName"] = "件";
        line["ProdCount"] = "2";
        line["ProdPrice"] = "10";
        order["BillItem"].append(line);
    }
    return Json::FastWriter().write(order);
}

// SetUp uploads the orders once and keeps their exact text in m_files. The child puts that text
// back into CloudRec before each pass, and the test compares the files left after a kill with it.
class OrderApplyKillTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        UseMobServer(m_server);
        m_server.SetTransferAccount("13800000001", "pw1", {"甲店", "乙店"});
        CDBStartupHooks hooks;
        CDBAdapter::GetInstance()->StartUpDatabase(hooks);
        fs::create_directories(Path("out"));
        for (int i = 0; i < kKillOrders; ++i) {
            const std::string key = "KK" + std::to_string(i);
            m_files[key] = KillOrderJson(key);
            WriteFileBytes(Path("out/" + key + ".json"), m_files[key]);
            CString reply;
            // A failed upload is a fatal failure in SetUp, so the test body does not run with
            // fewer orders than it counts on.
            ASSERT_TRUE(vel::cloud::UploadOrderFile(m_sender, L"13800000001", L"乙店", CString(key.c_str()),
                                                    CString(Path("out/" + key + ".json").c_str()), L"XD", reply));
        }
    }
    // The order files in CloudRec as downloaded, each put in place whole.
    void PutFiles()
    {
        fs::create_directories(Path("CloudRec"));
        for (const auto& [key, text] : m_files) {
            // A kill during the write leaves a partial .tmp, not a partial .json. The rename also
            // replaces a .json still there from an earlier pass.
            WriteFileBytes(Path("CloudRec/" + key + ".tmp"), text);
            fs::rename(Path("CloudRec/" + key + ".tmp"), Path("CloudRec/" + key + ".json"));
        }
    }
    // The adapter is looked up at each call because the test destroys the instance and opens a new
    // one in every round.
    static int Count(const wchar_t* sql) { return CDBAdapter::GetInstance()->ExecForScalarInt(sql); }

    const vel::cloud::CloudShop m_sender{L"13800000001", L"pw1", L"甲店"};
    const vel::cloud::CloudShop m_receiver{L"13800000001", L"pw1", L"乙店"};
    std::map<std::string, std::string> m_files;
};

TEST_F(OrderApplyKillTest, KilledWhileApplyingLeavesWholeOrdersOrTheirFiles)
{
    // Created outside the loop, so the rounds draw different kill points from one sequence.
    std::mt19937 rnd(soak::Seed(20261217));
    const int rounds = soak::Rounds(6);
    soak::Coverage covered;
    const CString db = CString(Path("VelDB.db").c_str());
    // A failed round ends the loop, so no further round starts from a database already found
    // wrong.
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The child fetches and applies again and again: each time the files
        // are back in CloudRec, the search time empty and the orders gone.
        auto body = [&](int fd) {
            CDBAdapter& d = *CDBAdapter::GetInstance();
            d.OpenDB(db);
            for (;;) {
                // The files go back before the orders are deleted. In the other order, a kill
                // between the two steps would leave an order neither stored nor kept, and the test
                // would blame the applying code for it.
                PutFiles();
                CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTRCLOUDORDERDATETIME", L"");
                // Both deletes share one transaction: a kill between them would otherwise leave
                // heads without lines, which the checks below count as a half-stored order.
                vel::db::InTransaction([&] {
                    d.ExecDML(L"DELETE FROM T_CloudOrderItem");
                    d.ExecDML(L"DELETE FROM T_CloudOrderMain");
                    return true;
                });
                // "B" is told after the preparation, and "S" or "F" after the applying, so
                // fetching and applying lie between the marks that KillWithinSave is given.
                TellParent(fd, "B");
                const vel::cloud::CloudOrderRun run = vel::cloud::CollectCloudOrders(m_receiver);
                const vel::cloud::ApplyResult result = vel::cloud::ApplyCloudOrderFiles(run);
                TellParent(fd, result == vel::cloud::ApplyResult::Complete ? "S" : "F");
            }
        };
        // The range runs up to 1.1, so about one draw in eleven (0.1 / 1.1) is above 1.
        const double share = std::uniform_real_distribution<double>(0, 1.1)(rnd);
        const KilledSaver k = KillWithinSave(body, 1, share, {"B", {"S", "F"}}, 60000);
        ASSERT_FALSE(k.stuck);
        // The body loops without an exit, so the child is expected to end by the signal.
        EXPECT_TRUE(k.signalled);
        // An "F" comes from a pass that ran to its end without completing, which the kill cannot
        // explain.
        for (const std::string& told : k.told) EXPECT_NE(told, "F");
        covered.Add(k.share);

        // The parent drops the adapter it opened before the child wrote and reads the database
        // through a new one.
        CDBAdapter::DestroyInstance();
        CDBAdapter::GetInstance()->OpenDB(db);
        CString sql;
        // The comparison is for inequality, so an order with 0 or 5 lines is counted, and so is
        // one whose lines were stored twice and number 12.
        sql.Format(L"SELECT COUNT(*) FROM T_CloudOrderMain M WHERE (SELECT COUNT(*) FROM T_CloudOrderItem I WHERE "
                   L"I.OrderKey=M.OrderKey)<>%d",
                   kKillLines);
        EXPECT_EQ(Count(sql), 0) << "an order without all its lines";
        // The query above starts from the heads and cannot see lines whose head is absent; this
        // one looks from the other side.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudOrderItem WHERE OrderKey NOT IN (SELECT OrderKey FROM "
                        L"T_CloudOrderMain)"),
                  0)
            << "lines without their order";
        for (const auto& [key, text] : m_files) {
            // Status 0 stands for an order that is not stored here; such an order must still have
            // its file, byte for byte.
            if (CVelDataCommon::GetCloudOrderStatus(CString(key.c_str())) != 0) continue;
            EXPECT_EQ(ReadFileBytes(Path("CloudRec/" + key + ".json")), text) << key << " is neither stored nor kept";
        }
        // The next query stores what is missing.
        const vel::cloud::CloudOrderRun run = vel::cloud::CollectCloudOrders(m_receiver);
        // The result is not looked at here: the statuses and the row count below decide whether
        // the round recovered.
        vel::cloud::ApplyCloudOrderFiles(run);
        for (const auto& [key, text] : m_files)
            EXPECT_EQ(CVelDataCommon::GetCloudOrderStatus(CString(key.c_str())), 2) << key;
        // The exact total also shows that applying again after the kill added no second set of
        // lines to an order already stored.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudOrderItem"), kKillOrders * kKillLines);
        soak::Report("applying downloaded cloud orders", round + 1, covered);
    }
}

} // namespace
} // namespace vel::testing
