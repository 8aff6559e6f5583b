// A process killed at any moment while it saves, edits and deletes purchase
// bills, saves orders, pays suppliers and pays them deposits leaves only
// whole bills: stock, ledger, cost rows, order received counts, accounts,
// the supplier's amounts and deposits all agree afterwards, and no unsaved
// bill has a packet.
#include "DBAdapterFixture.h"
#include "DBTransaction.h"
#include "DiskErrorWalk.h"
#include "KillWhileSaving.h"
#include "MainBLLSupport.h"

#include "SupplierBll.h"
#include "Util.h"

#include <json/json.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <sstream>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::testing {
namespace {

constexpr int kProducts = 8; // P0..P7 plain, P8 with the items I0 and I1
constexpr double kDeposit = 100000;
constexpr double kCash = 1000000;

CString CrashNum(double d)
{
    CString s;
    s.Format(L"%.2f", d);
    return s;
}

class PurBillCrashTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        SetValue(L"MACHNO", L"M01");
        SetValue(L"CLTDBVER", L"56");
        SetValue(L"_ISCLIENT", L"0");
        SetValue(L"_DATAKEY_", L"HOSTKEY");
        Exec(L"DELETE FROM T_Account");
        Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',1000000,1,0),"
             L"(2,'银行',1000000,0,0)");
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,BalanceAmount) VALUES "
             L"(2,'S1','供应商','gys',0,0,0)");
        for (int i = 0; i <= kProducts; ++i) {
            CString sql;
            sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,CurStock,TypeFlag,InPrice,Status,SKUID) VALUES "
                       L"('P%d','货品%d','111',0,%d,5,'1','%s')",
                       i, i, i == kProducts ? 3 : 1, i == kProducts ? L"DFT100" : L"");
            Exec(sql);
        }
        Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,CurStock,InPrice,Status) VALUES ('P8','I0',0,5,'1'),"
             L"('P8','I1',0,5,'1')");
        // Order O1 with a line for each product, to receive against.
        Exec(L"INSERT INTO T_PurOrderMain(PurID,BillCode,FileKey,CompanyCode,CompanyName,OrderStatus,RecCount,OrderCount)"
             L" VALUES (1,'CGDD1','O1','S1','供应商',3,0,900)");
        for (int i = 0; i < kProducts; ++i) {
            CString sql;
            sql.Format(L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,"
                       L"ProdName,OrderCount,RecCount,RowID,IsSystem,OrderStatus) VALUES (1,'CGDD1','S1','供应商','P%d',"
                       L"'','货品%d',100,0,'O1-%d',0,3)",
                       i, i, i);
            Exec(sql);
        }
        db().BeginTransaction();
        ASSERT_EQ(CSupplierBll().PayDeposit(L"供应商", L"", L"0", L"", L"现金", L"", L"2024-05-01", L"老板", 0, kDeposit),
                  1);
        db().CommitTransaction();
    }

    static std::vector<CString> Line(int p, const CString& item, double count, double price, const CString& row)
    {
        CString name;
        name.Format(L"货品%d", p);
        CString prod;
        prod.Format(L"P%d", p);
        return {name, L"", L"个", L"个", L"1", CrashNum(count), CrashNum(count), CrashNum(price), CrashNum(price), L"1", CrashNum(price),
                CrashNum(count * price), L"", L"", item, prod, row.IsEmpty() ? CString() : CString(L"1"), L"", L"", L"", row};
    }

    static CString RandomID(CDBAdapter& d, LPCTSTR table)
    {
        CString sql;
        sql.Format(L"SELECT PurID FROM %s WHERE PurID<>1 ORDER BY RANDOM() LIMIT 1", table);
        return d.ExecForScalarStr(sql);
    }

    // One piece of work of the kind `what` (0-21: 0-11 a new bill, 12-13
    // an edited one, 14-15 a deletion, 16-17 an order, 18-19 a later
    // payment, 20-21 a deposit), inside the caller's transaction; the id it
    // touched, or "0" when it did nothing.
    static CString WorkOnce(CDBAdapter& d, CSupplierBll& bll, unsigned what, std::mt19937& rnd, CString& error)
    {
        CString result = L"0";
        if (what < 14) {
            // A new bill (or, now and then, an edited one).
            std::vector<std::vector<CString>> lines;
            const int n = 1 + static_cast<int>(rnd() % 5);
            double total = 0;
            for (int i = 0; i < n; ++i) {
                const int p = static_cast<int>(rnd() % (kProducts + 1));
                CString item, row;
                if (p == kProducts) item.Format(L"I%d", static_cast<int>(rnd() % 2));
                else if (rnd() % 3 == 0) row.Format(L"O1-%d", p);
                // Returns only on lines that receive nothing.
                const double count = row.IsEmpty() && rnd() % 5 == 0 ? -1.0 : 1.0 + rnd() % 3;
                const double price = 5.0 + rnd() % 10;
                lines.push_back(Line(p, item, count, price, row));
                total += count * price;
            }
            const double paid = total > 0 ? static_cast<double>(rnd() % static_cast<unsigned>(total + 1)) : 0;
            const double bal = std::min(paid, static_cast<double>(rnd() % 4));
            const double cash = std::floor((paid - bal) / 2);
            const CString purID = what >= 12 ? RandomID(d, L"T_Purchase") : CString(L"0");
            // An edit keeps its number, or now and then takes a new one.
            const CString code = purID != L"0" && !purID.IsEmpty() && what == 12
                                     ? d.ExecForScalarStr(L"SELECT BillCode FROM T_Purchase WHERE PurID=" + purID)
                                     : CString();
            CString remark;
            remark.Format(L"n=%d", n);
            result = bll.SavePurBill(error,
                                     {purID.IsEmpty() ? CString(L"0") : purID, code, L"供应商", L"2024-05-10", remark,
                                      L"", L"老板", CrashNum(total), L"1", CrashNum(total), CrashNum(paid), CrashNum(bal)},
                                     lines, {{L"现金", CrashNum(cash), L"1"}, {L"银行", CrashNum(paid - bal - cash), L"2"}},
                                     Json::Value());
        } else if (what < 16) {
            const CString id = RandomID(d, L"T_Purchase");
            if (!id.IsEmpty() && bll.DeletePurBill(id, 0, 0)) result = id;
        } else if (what < 18) {
            // An order with a deposit; now and then an edited one.
            const CString purID = what == 17 ? RandomID(d, L"T_PurOrderMain") : CString(L"0");
            CString code;
            if (!purID.IsEmpty() && purID != L"0")
                code = d.ExecForScalarStr(L"SELECT BillCode FROM T_PurOrderMain WHERE PurID=" + purID);
            result = bll.SavePurOrder(error, code,
                                      {purID.IsEmpty() ? CString(L"0") : purID, L"", L"供应商", L"2024-05-09", L"",
                                       L"", L"老板", L"50", L"1", L"50", CrashNum(1.0 + rnd() % 20),
                                       CUtil::GetMiliSecondTime(), L"银行", L"0"},
                                      {{L"货品1", L"", L"个", L"个", L"1", L"5", L"5", L"10", L"10", L"1", L"10",
                                        L"50", L"", L"", L"", L"P1", L""}},
                                      Json::Value());
        } else if (what >= 20) {
            // A deposit paid to the supplier, to be deducted from later bills.
            if (bll.PayDeposit(L"供应商", L"", L"0", L"", what == 20 ? L"现金" : L"银行", L"定金", L"2024-05-12",
                               L"老板", 0, 1.0 + rnd() % 50) == 1)
                result = L"1";
        } else {
            // A later payment against a bill that still owes.
            CppSQLite3Query q =
                d.ExecQuery(L"SELECT PurID,OweAmount FROM T_Purchase WHERE OweAmount>=1 ORDER BY RANDOM() LIMIT 1");
            if (!q.eof()) {
                const CString id = q.getStringField(0, L"");
                const double amount = std::floor(q.getFloatField(1, 0.0));
                q.finalize();
                if (bll.SavePurPayment(L"供应商", id, L"", L"", error, L"老板", L"2024-05-11", Json::Value(),
                                       amount, 0) == 1)
                    result = id;
            }
        }
        return result;
    }

    // Saves, edits and deletes bills, saves orders and pays until killed;
    // each commit is told through the pipe.
    [[noreturn]] void WorkForever(unsigned seed, int committed)
    {
        CDBAdapter& d = *CDBAdapter::GetInstance();
        d.OpenDB(Folder() + L"/VelDB.db");
        std::mt19937 rnd(seed);
        CSupplierBll bll;
        for (;;) {
            const unsigned what = rnd() % 22;
            CString error;
            TellParent(committed, "B");
            d.BeginTransaction();
            const CString result = WorkOnce(d, bll, what, rnd, error);
            if (result == L"0") {
                d.RollbackTransaction();
                TellParent(committed, "F");
                continue;
            }
            d.CommitTransaction();
            TellParent(committed, "S");
        }
    }

    void CheckRules()
    {
        EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
        struct Rule {
            const char* what;
            const wchar_t* sql; // counts what breaks it
        } rules[] = {
            {"every bill has all its lines",
             L"SELECT COUNT(*) FROM T_Purchase b WHERE b.Remark<>'n='||(SELECT COUNT(*) FROM T_PurchaseList l WHERE "
             L"l.PurID=b.PurID) OR abs(b.DiscountAmount-(SELECT SUM(ProdAmount) FROM T_PurchaseList l WHERE "
             L"l.PurID=b.PurID))>0.01"},
            {"no line without its bill",
             L"SELECT COUNT(*) FROM T_PurchaseList WHERE PurID NOT IN (SELECT PurID FROM T_Purchase) OR PurBillCode NOT "
             L"IN (SELECT BillCode FROM T_Purchase)"},
            {"stock is what the lines brought",
             L"SELECT COUNT(*) FROM T_Prod p WHERE ProdID<>'P8' AND abs(p.CurStock-IFNULL((SELECT SUM(ProdCount) FROM "
             L"T_PurchaseList WHERE ProdCode=p.ProdID),0))>1e-6"},
            {"item stock is what the lines brought, the product their sum",
             L"SELECT COUNT(*) FROM T_ProdItem i WHERE abs(i.CurStock-IFNULL((SELECT SUM(ProdCount) FROM T_PurchaseList "
             L"WHERE ProdItemID=i.ProdItemID),0))>1e-6 OR abs((SELECT CurStock FROM T_Prod WHERE ProdID='P8')-(SELECT "
             L"SUM(CurStock) FROM T_ProdItem))>1e-6"},
            {"the ledger agrees with the lines",
             L"SELECT (SELECT COUNT(*) FROM T_Purchase b WHERE abs(IFNULL((SELECT SUM(Count) FROM T_ProdStock WHERE "
             L"BillCode=b.BillCode),0)-(SELECT SUM(ProdCount) FROM T_PurchaseList WHERE PurID=b.PurID))>1e-6)+(SELECT "
             L"COUNT(*) FROM T_ProdStock WHERE ChangeType='采购进货' AND BillCode NOT IN (SELECT BillCode FROM "
             L"T_Purchase))"},
            {"one cost row per line, none without its bill",
             // Counted once per bill and joined: the cost rows have no index by
             // bill, and a count for each bill made a long soak's checks grow
             // with the square of its bills.
             L"SELECT (SELECT COUNT(*) FROM T_Purchase b LEFT JOIN (SELECT BillCode AS code,COUNT(*) AS n FROM "
             L"T_ProdCost GROUP BY BillCode) c ON c.code=b.BillCode LEFT JOIN (SELECT PurID AS id,COUNT(*) AS n FROM "
             L"T_PurchaseList GROUP BY PurID) l ON l.id=b.PurID WHERE IFNULL(c.n,0)<>IFNULL(l.n,0))+(SELECT COUNT(*) "
             L"FROM T_ProdCost WHERE ChangeType='采购进货' AND BillCode NOT IN (SELECT BillCode FROM T_Purchase))"},
            {"order lines count what the bills received",
             L"SELECT COUNT(*) FROM T_PurOrderItem o LEFT JOIN (SELECT RowID AS line,SUM(ProdShowCount) AS n FROM "
             L"T_PurchaseList GROUP BY RowID) l ON l.line=o.RowID WHERE abs(o.RecCount-IFNULL(l.n,0))>1e-6"},
            {"accounts hold what the payments and deposits moved",
             L"SELECT COUNT(*) FROM T_Account a WHERE abs(a.CurAmount-1000000+IFNULL((SELECT SUM(RecAmount) FROM "
             L"T_Receipts WHERE AccountID=a.AccID AND BillType IN (2,4)),0)-IFNULL((SELECT SUM(BalanceAmount) FROM "
             L"T_Receipts WHERE AccountID=a.AccID AND BillType=18),0))>0.005"},
            {"the supplier is owed what the bills owe",
             L"SELECT COUNT(*) FROM T_Customer c WHERE c.CustCode='S1' AND abs(c.CurAmount-IFNULL((SELECT SUM(OweAmount) "
             L"FROM T_Purchase),0))>0.005"},
            {"the prepaid balance is what the deposits hold",
             L"SELECT COUNT(*) FROM T_Customer c WHERE c.CustCode='S1' AND (abs(c.BalanceAmount+(SELECT SUM(BalanceAmount) "
             L"FROM T_Receipts WHERE MainBillID IN (SELECT ID FROM T_ReceiptsMain WHERE BillType=18)))>0.005 OR "
             L"abs(c.BalanceAmount-(100000-IFNULL((SELECT SUM(BalanceAmount) FROM T_Receipts WHERE BillType=18 AND "
             L"Remark='定金'),0)+IFNULL((SELECT SUM(GetAmount) FROM T_PurOrderMain),0)-IFNULL((SELECT "
             L"SUM(BalAmount) FROM T_Purchase),0)))>0.005)"},
        };
        for (const Rule& r : rules) EXPECT_EQ(Count(r.sql), 0) << r.what;
    }

    // A bill's packet names a bill that is saved, or one whose deletion was
    // announced too.
    void CheckPackets()
    {
        const std::string folder = Path("CSDataUp");
        if (!std::filesystem::is_directory(folder)) return;
        std::set<std::string> deleted;
        std::vector<std::pair<std::string, std::string>> bills;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
            const std::string* code = m_packets.Read(e.path());
            ASSERT_TRUE(code) << name << " is not whole";
            if (name.rfind("M01_PUR_", 0) == 0) deleted.insert(name.substr(8, name.rfind('_') - 8));
            if (name.rfind("M01_PURBILL_", 0) == 0) bills.emplace_back(name, *code);
        }
        // The saved bills' numbers, read at once instead of once for each packet.
        std::map<std::string, int> saved;
        for (CppSQLite3Query q = db().ExecQuery(L"SELECT BillCode,COUNT(*) FROM T_Purchase GROUP BY BillCode"); !q.eof();
             q.nextRow())
            saved[q.getStringField(0, L"").ToUtf8()] = q.getIntField(1, 0);
        for (const auto& [name, code] : bills) {
            const auto at = saved.find(code);
            EXPECT_TRUE((at != saved.end() && at->second == 1) || deleted.count(code))
                << name << " is the packet of a bill that was not saved";
        }
    }

    JsonFilesRead m_packets{[](const Json::Value& v) { return v["Data"]["BillCode"].asString(); }};
};

TEST_F(PurBillCrashTest, KilledWhileWorkingLeavesOnlyWholeBills)
{
    std::mt19937 rnd(soak::Seed(20240510));
    const int rounds = soak::Rounds(5);
    soak::Coverage covered;
    db().CloseDB();
    const SaverForks savers([this](unsigned seed, int fd) { WorkForever(seed, fd); });
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        db().CloseDB();
        // Let the child work a few times, then kill it somewhere in the next.
        const int saves = 1 + static_cast<int>(rnd() % 8);
        const double share = std::uniform_real_distribution<double>(0, 1.1)(rnd);
        const KilledSaver k = KillWithinSave(savers, soak::Seed(2000u) + static_cast<unsigned>(round), saves,
                                             share, {"B", {"S", "F"}});
        ASSERT_FALSE(k.stuck) << "the child committed nothing";
        ASSERT_TRUE(k.signalled) << "the child stopped by itself";
        covered.Add(k.share);
        db().OpenDB(Folder() + L"/VelDB.db");
        CheckRules();
        CheckPackets();
        soak::Report("purchase save, edit, delete, orders, payments and deposits", round + 1, covered);
    }
    EXPECT_GE(Count(L"SELECT COUNT(*) FROM T_Purchase"), 1);
}

// Disk errors at every open, write and sync of each kind of work, run in
// one transaction as the windows run it: work that fails is told, leaves
// the shop and its packet folders as they were and the connection outside
// a transaction, everything stays whole, and the next work goes through.
TEST_F(PurBillCrashTest, ADiskErrorFailsTheWorkWholeAndTheNextGoesThrough)
{
    ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    CSupplierBll bll;
    std::mt19937 rnd(soak::Seed(20241215));
    auto work = [&](unsigned what, CString& message) {
        CString error;
        const bool done = vel::db::InTransaction([&] { return WorkOnce(db(), bll, what, rnd, error) != L"0"; }, &error);
        // A window shows the reason given, or its own words.
        message = error.IsEmpty() ? CString(L"保存失败！") : error;
        return done;
    };
    const struct {
        const char* name;
        unsigned what;
    } kinds[] = {{"new purchase bill with payments", 0}, {"purchase bill edited", 13}, {"purchase bill renumbered", 12},
                 {"purchase bill deleted", 14},          {"purchase order with a deposit", 16},
                 {"later payment to the supplier", 18},  {"deposit paid to the supplier", 20}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        DiskErrorWalk walk;
        walk.prepare = [&] {
            // Bills to edit, delete and pay, made undisturbed.
            for (int made = 0; Count(L"SELECT COUNT(*) FROM T_Purchase WHERE OweAmount>=1 AND PurID<>1") < 2; ++made) {
                CString message;
                ASSERT_TRUE(work(0, message)) << message.ToUtf8();
                ASSERT_LT(made, 50) << "no bill that owes";
            }
        };
        walk.save = [&](CString& message) { return work(k.what, message); };
        walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
        walk.check = [&] {
            EXPECT_FALSE(vel::mainbll::InTransaction()) << "the connection was left inside a transaction";
            CheckRules();
            CheckPackets();
        };
        walk.ci = 1;
        EXPECT_GT(WalkDiskErrors(k.name, walk), 0) << "no error made the work fail";
        if (HasFailure()) break;
    }
}

} // namespace
} // namespace vel::testing
