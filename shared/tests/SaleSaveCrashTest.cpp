// A process killed at any moment while it saves, edits and deletes sale
// bills leaves only whole bills: lines, stock, ledger, receipts, accounts, the customer's amounts and
// deposits all agree afterwards, and no bill that was not saved has a packet.
#include "DBAdapterFixture.h"
#include "DBTransaction.h"
#include "DiskErrorWalk.h"
#include "KillWhileSaving.h"
#include "MainBLLSupport.h"
#include "SaleSaveFixture.h"

#include "Util.h"

#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace vel::testing {
namespace {

constexpr int kSaleSaveCrashTestProducts = 8;     // P0..P7 plain, P8 with the items I0 and I1
constexpr double kStock = 100000;
constexpr double kSaleSaveCrashTestDeposit = 1000000;

class SaleSaveCrashTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        SetValue(L"MACHNO", L"M01");
        SetValue(L"CLTDBVER", L"56");
        SetValue(L"_ISCLIENT", L"0");
        SetValue(L"_DATAKEY_", L"HOSTKEY");
        Exec(L"DELETE FROM T_Account");
        Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',0,1,0),(2,'银行',0,0,0)");
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,BalanceAmount) VALUES "
             L"(1,'C1','顾客','gk',0,0)");
        for (int i = 0; i <= kSaleSaveCrashTestProducts; ++i) {
            CString sql;
            sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,CurStock,TypeFlag,SalePrice,Status) VALUES "
                       L"('P%d','货品%d','111',%f,%d,10,'1')",
                       i, i, i == kSaleSaveCrashTestProducts ? 2 * kStock : kStock, i == kSaleSaveCrashTestProducts ? 3 : 1);
            Exec(sql);
        }
        Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,CurStock,SalePrice,Status) VALUES ('P8','I0',100000,10,'1'),"
             L"('P8','I1',100000,10,'1')");
        CString acc = L"现金";
        ASSERT_EQ(CCustomerBLL().ReceiveDeposit(L"顾客", L"", L"0", L"", acc, L"", L"2024-05-01", L"老板", 0, kSaleSaveCrashTestDeposit, 0),
                  1);
    }

    // A bill of 1-6 random lines saved inside the caller's transaction:
    // a new one, or with `again` (drawn when not given) one saved before
    // saved again under its number. The bill's id, or "0" when it failed.
    static CString SaveOne(CDBAdapter& d, CCustomerBLL& bll, std::mt19937& rnd, std::optional<bool> again,
                           CString& error)
    {
        std::vector<std::vector<CString>> lines;
        const int n = 1 + static_cast<int>(rnd() % 6);
        for (int i = 0; i < n; ++i) {
            const int p = static_cast<int>(rnd() % (kSaleSaveCrashTestProducts + 1));
            CString prod, item;
            prod.Format(L"P%d", p);
            if (p == kSaleSaveCrashTestProducts) item.Format(L"I%d", static_cast<int>(rnd() % 2));
            const bool box = rnd() % 3 == 0;
            lines.push_back(MakeLine({.prod = prod, .item = item, .showUnit = box ? L"箱" : L"个",
                                      .coef = box ? 12.0 : 1.0, .showCount = 1.0 + rnd() % 3,
                                      .showPrice = box ? 100.0 : 10.0}));
        }
        const double total = LinesTotal(lines);
        const double get = static_cast<double>(rnd() % static_cast<unsigned>(total + 1));
        const double bal = std::min(get, static_cast<double>(rnd() % 5));
        const double cash = get - bal;
        const double first = static_cast<double>(rnd() % static_cast<unsigned>(cash + 1));
        CString remark, saleID = L"", code = L"";
        remark.Format(L"n=%d", n);
        if (again ? *again : rnd() % 4 == 0) {
            CppSQLite3Query q = d.ExecQuery(L"SELECT SaleID,BillCode FROM T_Sale ORDER BY RANDOM() LIMIT 1");
            if (!q.eof()) {
                saleID = q.getStringField(0, L"");
                code = q.getStringField(1, L"");
            }
        }
        std::vector<CString> head = MakeHead({.saleID = saleID, .code = code, .get = get, .bal = bal}, total);
        head[CCustomerBLL::SALEMAIN_REMARK] = remark;
        return bll.SaveSaleBill(error, head, lines, {{L"现金", Num(first), L"1"}, {L"银行", Num(cash - first), L"2"}},
                                Json::Value(), {});
    }

    // A saved bill, picked at random, deleted inside the caller's
    // transaction; false when there was none or the deletion failed.
    static bool DeleteOne(CDBAdapter& d, CCustomerBLL& bll)
    {
        const CString id = d.ExecForScalarStr(L"SELECT SaleID FROM T_Sale ORDER BY RANDOM() LIMIT 1");
        return !id.IsEmpty() && bll.DeleteSaleBill(id, 0, 1) == 1;
    }

    // Saves bills until killed: new ones mostly, now and then one saved
    // again and, with `deletes`, one deleted. Each save is told through the
    // pipe before it begins and once it is over.
    [[noreturn]] void SaveForever(unsigned seed, int committed, bool deletes = false)
    {
        CDBAdapter& d = *CDBAdapter::GetInstance();
        d.OpenDB(Folder() + L"/VelDB.db");
        std::mt19937 rnd(seed);
        CCustomerBLL bll;
        for (;;) {
            if (deletes && rnd() % 8 == 0) {
                if (d.ExecForScalarStr(L"SELECT COUNT(*) FROM T_Sale") == L"0") continue;
                TellParent(committed, "B");
                d.BeginTransaction();
                if (DeleteOne(d, bll)) {
                    d.CommitTransaction();
                    TellParent(committed, "D");
                } else {
                    d.RollbackTransaction();
                    TellParent(committed, "F");
                }
                continue;
            }
            CString error;
            TellParent(committed, "B");
            d.BeginTransaction();
            const CString id = SaveOne(d, bll, rnd, std::nullopt, error);
            if (id == L"0") {
                d.RollbackTransaction();
                TellParent(committed, "F");
            } else {
                d.CommitTransaction();
                // The bill's number: saved again, a bill keeps it, not its id.
                TellParent(committed,
                           "S|" + d.ExecForScalarStr(L"SELECT BillCode FROM T_Sale WHERE SaleID=" + id).ToUtf8());
            }
        }
    }

    void CheckPackets()
    {
        // The saved bills' numbers, read at once instead of once for each packet.
        std::map<CString, int> saved;
        for (CppSQLite3Query q = db().ExecQuery(L"SELECT BillCode,COUNT(*) FROM T_Sale GROUP BY BillCode"); !q.eof();
             q.nextRow())
            saved[q.getStringField(0, L"")] = q.getIntField(1, 0);
        m_packets.Check(Path("CSDataUp"), [&saved](const CString& code) {
            const auto at = saved.find(code);
            return at == saved.end() ? 0 : at->second;
        });
    }

    void CheckWhole()
    {
        CheckRules();
        CheckPackets();
        // The mobile reports' versions: none ahead of the settings file.
        const long long ver =
            std::wcstoll(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"DBVer", L"0").GetString(), nullptr, 10);
        if (!std::filesystem::is_directory(Path("MobData"))) return;
        for (const auto& e : std::filesystem::directory_iterator(Path("MobData"))) {
            const std::string name = e.path().filename().string();
            if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
            const std::string* v = m_mobile.Read(e.path());
            ASSERT_TRUE(v) << name;
            EXPECT_LE(std::atoll(v->c_str()), ver) << name;
        }
    }

    // The database alone: whole bills and everything that follows from them.
    void CheckRules()
    {
        EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
        struct Rule {
            const char* what;
            const wchar_t* sql; // counts what breaks it
        } rules[] = {
            {"every bill has all its lines",
             L"SELECT COUNT(*) FROM T_Sale s WHERE s.Remark<>'n='||(SELECT COUNT(*) FROM T_SaleList l WHERE "
             L"l.SaleID=s.SaleID) OR abs(s.BillAmount-(SELECT SUM(SaleAmount) FROM T_SaleList l WHERE "
             L"l.SaleID=s.SaleID))>0.01"},
            {"stock is what the lines took",
             L"SELECT COUNT(*) FROM T_Prod p WHERE ProdID<>'P8' AND abs(p.CurStock-(100000-IFNULL((SELECT "
             L"SUM(SaleCount*Copies-DeductCount) FROM T_SaleList WHERE SaleCode=p.ProdID),0)))>1e-6"},
            {"item stock is what the lines took, the product their sum",
             L"SELECT COUNT(*) FROM T_ProdItem i WHERE abs(i.CurStock-(100000-IFNULL((SELECT "
             L"SUM(SaleCount*Copies-DeductCount) FROM T_SaleList WHERE SaleItemID=i.ProdItemID),0)))>1e-6 OR "
             L"abs((SELECT CurStock FROM T_Prod WHERE ProdID='P8')-(SELECT SUM(CurStock) FROM T_ProdItem))>1e-6"},
            {"every paid bill has its receipt",
             L"SELECT COUNT(*) FROM T_Sale s WHERE s.GetAmount>0 AND (SELECT COUNT(*) FROM T_ReceiptsMain m WHERE "
             L"m.BillType=1 AND m.BillCode=s.BillCode AND abs(m.RecAmount-s.GetAmount)<0.005)<>1"},
            {"no receipt without its bill",
             L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=1 AND BillCode NOT IN (SELECT BillCode FROM T_Sale)"},
            {"accounts hold what the receipts booked",
             L"SELECT COUNT(*) FROM T_Account a WHERE abs(a.CurAmount-(CASE a.AccID WHEN 1 THEN 1000000 ELSE 0 END)-"
             L"IFNULL((SELECT SUM(RecAmount) FROM T_Receipts WHERE AccountID=a.AccID AND BillType=1 AND "
             L"AmountType=1),0))>0.005"},
            {"the customer owes what the bills owe",
             L"SELECT COUNT(*) FROM T_Customer c WHERE c.CustCode='C1' AND abs(c.CurAmount-IFNULL((SELECT SUM(OweAmount) "
             L"FROM T_Sale),0))>0.005"},
            {"balance and deposits move together",
             L"SELECT COUNT(*) FROM T_Customer c WHERE c.CustCode='C1' AND (abs(c.BalanceAmount-(1000000-IFNULL((SELECT SUM(BalAmount) FROM "
             L"T_Sale),0)))>0.005 OR abs(c.BalanceAmount+(SELECT SUM(BalanceAmount) FROM T_Receipts WHERE MainBillID "
             L"IN (SELECT ID FROM T_ReceiptsMain WHERE BillType=17)))>0.005)"},
        };
        for (const Rule& r : rules) EXPECT_EQ(Count(r.sql), 0) << r.what;
        for (const SavedRule& r : kNothingOfABillWithoutIt) EXPECT_EQ(Count(r.sql), 0) << r.what;
    }

    PacketNumbersSeen m_packets;
    JsonFilesRead m_mobile{[](const Json::Value& v) { return v["DBVer"].asString(); }};
};

TEST_F(SaleSaveCrashTest, KilledWhileSavingLeavesOnlyWholeBills)
{
    std::mt19937 rnd(soak::Seed(20240510));
    const int rounds = soak::Rounds(5);
    soak::Coverage covered;
    db().CloseDB();
    const SaverForks savers([this](unsigned seed, int fd) { SaveForever(seed, fd, true); });
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        db().CloseDB();
        // Let the child save a bill or a few, then kill it somewhere in the
        // next save.
        const int saves = 1 + static_cast<int>(rnd() % 3);
        const double share = std::uniform_real_distribution<double>(0, 1.1)(rnd);
        const KilledSaver k = KillWithinSave(savers, soak::Seed(1000u) + static_cast<unsigned>(round), saves,
                                             share, {"B", {"S|", "F", "D"}});
        ASSERT_FALSE(k.stuck) << "the child saved nothing";
        ASSERT_TRUE(k.signalled) << "the child stopped by itself";
        covered.Add(k.share);
        db().OpenDB(Folder() + L"/VelDB.db");
        CheckWhole();
        soak::Report("sale save, edit and delete", round + 1, covered);
    }
    EXPECT_GE(Count(L"SELECT COUNT(*) FROM T_Sale"), 1);
    EXPECT_GE(m_packets.Size(), 1u);
}

// Disk errors at every open, write and sync of a new bill, a bill saved
// again and a deletion, each in one transaction as the windows run them:
// work that fails is told, leaves the shop, its packets and mobile records
// as they were and the connection outside a transaction, and the next work
// goes through.
TEST_F(SaleSaveCrashTest, ADiskErrorFailsTheWorkWholeAndTheNextGoesThrough)
{
    ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    CCustomerBLL bll;
    std::mt19937 rnd(soak::Seed(20241215));
    enum class Work { New, Again, Delete };
    auto work = [&](Work what, CString& message) {
        CString error;
        const bool done = vel::db::InTransaction(
            [&] {
                return what == Work::Delete ? DeleteOne(db(), bll)
                                            : SaveOne(db(), bll, rnd, what == Work::Again, error) != L"0";
            },
            &error);
        // A window shows the reason given, or its own words.
        message = error.IsEmpty() ? CString(L"保存失败！") : error;
        return done;
    };
    const struct {
        const char* name;
        Work what;
    } kinds[] = {{"new sale bill with receipts", Work::New},
                 {"sale bill saved again", Work::Again},
                 {"sale bill deleted", Work::Delete}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        DiskErrorWalk walk;
        walk.prepare = [&] {
            // Bills to save again and delete, made undisturbed.
            for (int made = 0; Count(L"SELECT COUNT(*) FROM T_Sale") < 2; ++made) {
                CString message;
                ASSERT_TRUE(work(Work::New, message)) << message.ToUtf8();
                ASSERT_LT(made, 10) << "no bill saved";
            }
        };
        walk.save = [&](CString& message) { return work(k.what, message); };
        walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
        walk.check = [&] {
            EXPECT_FALSE(vel::mainbll::InTransaction()) << "the connection was left inside a transaction";
            CheckWhole();
        };
        walk.ci = 1;
        walk.ciKinds = 2;
        EXPECT_GT(WalkDiskErrors(k.name, walk), 0) << "no error made the work fail";
        if (HasFailure()) break;
    }
}

TEST_F(SaleSaveCrashTest, BackupTakenWhileSavingHoldsEveryEarlierBill)
{
    db().CloseDB();
    int readFd = -1;
    const pid_t child = StartSaver([this](int fd) { SaveForever(77u, fd); }, readFd);
    ASSERT_GE(child, 0);
    db().OpenDB(Folder() + L"/VelDB.db");
    std::filesystem::create_directories(Path("bak"));
    std::vector<std::string> committed;
    std::vector<std::string> copies;
    std::vector<size_t> reported; // bills reported before each copy started
    for (int i = 0; i < 4; ++i) {
        // Every bill reported before the backup starts must be in it.
        std::vector<std::string> more;
        while (more.empty()) {
            const std::vector<std::string> told = ReadTold(readFd, 30000);
            ASSERT_FALSE(told.empty()) << "the child saved nothing";
            for (const std::string& t : told)
                if (t.rfind("S|", 0) == 0) more.push_back(t.substr(2));
        }
        committed.insert(committed.end(), more.begin(), more.end());
        reported.push_back(committed.size());
        const std::string copy = "bak/data_" + std::to_string(i) + ".bak";
        ASSERT_TRUE(db().BackupTo(CString(Path(copy))));
        copies.push_back(copy);
        // The copy is taken while the child goes on saving.
        EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0);
    }
    KillSaver(child, readFd);
    for (size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(copies[i]);
        db().CloseDB();
        db().OpenDB(CString(Path(copies[i])));
        CheckRules();
        std::set<std::string> have;
        {
            CppSQLite3Query q = db().ExecQuery(L"SELECT BillCode FROM T_Sale");
            for (; !q.eof(); q.nextRow()) have.insert(q.getStringField(0, L"").ToUtf8());
        }
        for (size_t k = 0; k < reported[i]; ++k)
            EXPECT_TRUE(have.count(committed[k])) << "bill " << committed[k] << " is missing";
    }
}

} // namespace
} // namespace vel::testing
