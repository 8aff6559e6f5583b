// Counter checkouts killed at random moments: a child process checks out
// bills at a cashier window offscreen until the parent kills it; then every
// bill it announced is whole (lines, stock and ledger, receipt and account,
// log row, serial numbers, card use and balance, its held bill gone) or
// absent with nothing of it left, and nothing was saved unannounced.
//
// The child is a second run of the test program (a fork of a process with Qt
// threads may hang on a lock one of them held), running one test that is
// skipped unless the parent started it: that test calls
// BecomeCheckoutChild() and then checks out until killed, telling the
// parent CheckoutIntent(...) before each save and CheckoutDone(...) after it.
//
// Each way of checking out is a CounterCheckoutKind. Another cashier adds
// itself by including this header from its own tests folder, deriving its
// fixture from CheckoutKillTest, writing such a child test for its window
// (its payment, coupons, points) and calling KillWhileCheckingOut with a
// kind that names that test; the rows only it writes get rules of their own
// in `rules` (each query counts the rows that break one, checked after every
// kill next to the common ones below).
#pragma once

#include "PosFixture.h"

#include "KillWhileSaving.h"
#include "pos/PosCheckoutSave.h"


#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vel::testing {

// Told before a save: the bill's number, the held bill it was resumed from
// (empty when none), the card part and the change kept on the card.
inline std::string CheckoutIntent(const CString& code, const CString& held, double cardPay, double change)
{
    char text[32];
    std::snprintf(text, sizeof text, "|%.2f|%.2f", cardPay, change);
    return "B|" + code.ToUtf8() + "|" + held.ToUtf8() + text;
}

// Told after a save, whether or not it was saved.
inline std::string CheckoutDone(const CString& code, bool saved) { return (saved ? "S|" : "F|") + code.ToUtf8(); }

struct CounterCheckoutKind {
    const char* name;
    // The child's test, as --gtest_filter names it.
    const char* childTest;
    // What breaks each rule of this kind's own rows, counted.
    std::vector<std::pair<const char*, CString>> rules;
};

class CheckoutKillTest : public PosTest {
protected:
    static constexpr double kCardBalance = 100000;
    static constexpr const wchar_t* kCardID = L"KC1";
    // Where the child finds the write end of its pipe to the parent.
    static constexpr int kCheckoutChildFd = 3;

    void SetUp() override
    {
        PosTest::SetUp();
        AddCard(kCardID, L"8801", kCardBalance, L"");
    }

    // In the child's test: works in the parent's program folder and
    // database from now on; false when the test was not started as a child.
    bool BecomeCheckoutChild(int& fd, unsigned& seed)
    {
        const char* folder = std::getenv("VEL_CHECKOUT_CHILD");
        if (!folder) return false;
        fd = std::atoi(std::getenv("VEL_CHECKOUT_FD"));
        seed = static_cast<unsigned>(std::strtoul(std::getenv("VEL_CHECKOUT_SEED"), nullptr, 10));
        db().CloseDB();
        RemoveTree(m_folder); // killed, the child never tears its own folder down
        m_folder = folder;
        vel::SetProgramFolder(CString(folder));
        db().OpenDB(Folder() + L"/VelDB.db");
        return true;
    }

    // Rounds of a child checking out and killed after 2 to 5 checkouts and a
    // random pause; the database is checked after each. A round costs a start
    // of the test program: a few rounds keep the test within seconds.
    void KillWhileCheckingOut(const CounterCheckoutKind& kind, int rounds, unsigned seed)
    {
        char self[4096] = {};
        const ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(len, 0);
        seed = soak::Seed(seed);
        std::mt19937 rnd(seed);
        std::vector<std::string> told;
        rounds = soak::Rounds(rounds);
        soak::Coverage covered;
        for (int round = 0; round < rounds && !HasFailure(); ++round) {
            SCOPED_TRACE(std::string(kind.name) + " round " + std::to_string(round));
            const int checkouts = 2 + static_cast<int>(rnd() % 4);
            const double share = std::uniform_real_distribution<double>(0, 1.1)(rnd);
            // Everything the child needs is made before the fork: after it
            // the child only redirects its output and runs the program again.
            const std::string out = Path("child.out");
            const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(outFd, 0);
            std::vector<std::string> env;
            for (char** e = environ; *e; ++e) {
                const std::string v(*e);
                if (v.rfind("GTEST_", 0) != 0 && v.rfind("VEL_CHECKOUT_", 0) != 0) env.push_back(v);
            }
            env.push_back("VEL_CHECKOUT_CHILD=" + m_folder);
            env.push_back("VEL_CHECKOUT_FD=" + std::to_string(kCheckoutChildFd));
            env.push_back("VEL_CHECKOUT_SEED=" + std::to_string(seed * 31u + static_cast<unsigned>(round)));
            std::vector<std::string> args = {self, std::string("--gtest_filter=") + kind.childTest};
            std::vector<char*> argv, envp;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            for (std::string& v : env) envp.push_back(v.data());
            envp.push_back(nullptr);
            const KilledSaver k = KillWithinSave(
                [&](int fd) {
                    ::dup2(outFd, 1);
                    ::dup2(outFd, 2);
                    ::dup2(fd, kCheckoutChildFd);
                    ::execve(self, argv.data(), envp.data());
                },
                checkouts, share, {"B|", {"S|", "F|"}}, 60000);
            ::close(outFd);
            ASSERT_FALSE(k.stuck) << "the child checked nothing out:\n" << ReadFileBytes(out);
            ASSERT_TRUE(k.signalled) << "the child stopped by itself:\n" << ReadFileBytes(out);
            covered.Add(k.share);
            told.insert(told.end(), k.told.begin(), k.told.end());
            // Checked as the program finds the shop when it opens again: the
            // opening names the files of a commit whose process was killed
            // before it named them (a long soak killed a child between the
            // commit of two bills' deferred mobile records and their naming).
            db().CloseDB();
            db().OpenDB(Folder() + L"/VelDB.db");
            // Whole integrity checks grow with the shop: a long soak runs
            // one every 25 rounds and at its end, quick ones between.
            CheckCheckouts(told, kind, round < 25 || round % 25 == 0 || round + 1 == rounds);
            soak::Report(kind.name, round + 1, covered.Text());
        }
        if (HasFailure()) return;
        EXPECT_GE(Count(L"SELECT COUNT(*) FROM T_Sale"), rounds);
    }

    // The database after a kill, against what the child announced (every
    // record told so far; the ones read before are kept, not read again).
    // `full`: the engine's whole integrity check, which reads every index
    // against its table; else its quick check of every page and record.
    void CheckCheckouts(const std::vector<std::string>& told, const CounterCheckoutKind& kind, bool full = true)
    {
        EXPECT_EQ(Scalar(full ? L"PRAGMA integrity_check" : L"PRAGMA quick_check"), L"ok");
        // A number announced by a child killed before its commit is given
        // out again: only the last intent of a number can have been saved.
        for (; m_toldRead < told.size(); ++m_toldRead) {
            const std::string& t = told[m_toldRead];
            if (t.rfind("B|", 0) != 0) continue;
            std::vector<std::string> f;
            std::stringstream in(t.substr(2));
            for (std::string part; std::getline(in, part, '|');) f.push_back(part);
            ASSERT_EQ(f.size(), 4u) << t;
            m_intents.push_back({CString(f[0].c_str()), CString(f[1].c_str()), std::atof(f[2].c_str()),
                                 std::atof(f[3].c_str())});
            m_last[m_intents.back().code] = m_intents.back();
            if (!m_intents.back().held.IsEmpty()) m_lastResume[m_intents.back().held] = m_intents.size() - 1;
        }
        // Every number of a saved bill with its count, and the held bills, each read at once.
        std::map<CString, int> stored;
        for (CppSQLite3Query q = db().ExecQuery(L"SELECT BillCode,COUNT(*) FROM T_Sale GROUP BY BillCode"); !q.eof();
             q.nextRow())
            stored[q.getStringField(0, L"")] = q.getIntField(1, 0);
        std::set<CString> heldNow;
        for (CppSQLite3Query q = db().ExecQuery(L"SELECT BillCode FROM T_TempPosBill"); !q.eof(); q.nextRow())
            heldNow.insert(q.getStringField(0, L""));
        auto bills = [&stored](const CString& code) {
            const auto at = stored.find(code);
            return at == stored.end() ? 0 : at->second;
        };
        double cardPaid = 0, changeKept = 0;
        int saved = 0;
        for (const auto& [code, i] : m_last) {
            const int n = bills(code);
            EXPECT_LE(n, 1) << code.ToUtf8();
            saved += n;
            if (n) {
                cardPaid += i.cardPay;
                changeKept += i.change;
            }
        }
        // A held bill goes with the checkout of the last bill resumed from it, if that was saved.
        for (const auto& [held, k] : m_lastResume) {
            const Intent& i = m_intents[k];
            const bool current = m_last[i.code].held == held;
            const int n = current ? bills(i.code) : 0;
            EXPECT_EQ(1, n + static_cast<int>(heldNow.count(held)))
                << i.code.ToUtf8() << ": its held bill " << held.ToUtf8()
                << (n ? " outlived the checkout" : " went without it");
        }
        EXPECT_EQ(saved, Count(L"SELECT COUNT(*) FROM T_Sale")) << "a bill was saved that nobody checked out";
        EXPECT_NEAR(cardPaid, Num(L"SELECT IFNULL(SUM(AddAmount),0) FROM T_VipCardOptList WHERE OptType=1"), 0.005)
            << "card use of the saved bills";
        EXPECT_NEAR(changeKept, Num(L"SELECT IFNULL(SUM(AddAmount),0) FROM T_VipCardOptList WHERE OptType=2"), 0.005)
            << "change kept on the card for the saved bills";

        CString card;
        card.Format(L"SELECT COUNT(*) FROM T_VipCard c WHERE c.CardID='%s' AND abs(c.LeaveAmount-(%f-IFNULL((SELECT "
                    L"SUM(AddAmount) FROM T_VipCardOptList WHERE CardID=c.CardID AND OptType=1),0)+IFNULL((SELECT "
                    L"SUM(AddAmount) FROM T_VipCardOptList WHERE CardID=c.CardID AND OptType=2),0)))>0.005",
                    kCardID, kCardBalance);
        const std::pair<const char*, CString> rules[] = {
            {"every bill has all its lines",
             L"SELECT COUNT(*) FROM T_Sale s WHERE NOT EXISTS (SELECT 1 FROM T_SaleList l WHERE l.SaleID=s.SaleID) OR "
             L"abs(s.BillAmount-(SELECT SUM(SaleAmount) FROM T_SaleList l WHERE l.SaleID=s.SaleID))>0.01"},
            {"stock is what the lines took",
             L"SELECT COUNT(*) FROM T_Prod p WHERE abs(p.CurStock-(10-IFNULL((SELECT SUM(SaleCount*Copies-"
             L"IFNULL(DeductCount,0)) FROM T_SaleList WHERE SaleCode=p.ProdID),0)))>1e-6"},
            {"every bill has its receipt",
             L"SELECT COUNT(*) FROM T_Sale s WHERE (SELECT COUNT(*) FROM T_ReceiptsMain m WHERE m.BillType=1 AND "
             L"m.BillCode=s.BillCode)<>1"},
            {"no receipt without its bill",
             L"SELECT COUNT(*) FROM T_Receipts WHERE BillType IN (1,20) AND BillCode NOT IN (SELECT BillCode FROM "
             L"T_Sale)"},
            {"the cash account holds what the receipts booked",
             L"SELECT COUNT(*) FROM T_Account a WHERE a.AccID=1 AND abs(a.CurAmount-100-IFNULL((SELECT SUM(RecAmount) "
             L"FROM T_Receipts WHERE AccountID=1),0))>0.005"},
            // The rules are checked after every kill of a long soak: each
            // reads a table once (grouped or looked up in a list), never the
            // log or another table once for every bill.
            {"one log row for each bill",
             L"SELECT (SELECT COUNT(*) FROM T_Sale WHERE BillCode NOT IN (SELECT substr(OperateRemark,5,"
             L"instr(OperateRemark,'，')-5) FROM T_Log WHERE FuncName='收银台' AND OperateRemark LIKE '单据号：%，%' "
             L"GROUP BY 1 HAVING COUNT(*)=1))+abs((SELECT COUNT(*) FROM T_Log WHERE FuncName='收银台')-(SELECT "
             L"COUNT(*) FROM T_Sale))"},
            {"every serial number of a bill is recorded, and only those",
             L"SELECT (SELECT COUNT(*) FROM T_Sale s WHERE (SELECT COUNT(*) FROM T_ProdIMEI WHERE BillType='销售单' AND "
             L"BillCode=s.BillCode)<>IFNULL((SELECT SUM(SaleShowCount) FROM T_SaleList WHERE SaleID=s.SaleID AND "
             L"IFNULL(ProdSNO,'')<>''),0))+(SELECT COUNT(*) FROM T_ProdIMEI WHERE BillType='销售单' AND BillCode NOT "
             L"IN (SELECT BillCode FROM T_Sale))"},
            {"each card use has its receipt line",
             L"SELECT abs((SELECT COUNT(*) FROM T_VipCardOptList WHERE OptType=1)-(SELECT COUNT(*) FROM T_Receipts "
             L"WHERE BillType=20))+(abs(IFNULL((SELECT SUM(AddAmount) FROM T_VipCardOptList WHERE OptType=1),0)-"
             L"IFNULL((SELECT SUM(RecAmount) FROM T_Receipts WHERE BillType=20),0))>0.005)"},
            {"each change kept on the card has its income",
             L"SELECT abs((SELECT COUNT(*) FROM T_VipCardOptList WHERE OptType=2)-(SELECT COUNT(*) FROM T_Receipts "
             L"WHERE BillType=5))"},
            {"the card's balance is what was paid from it and kept on it", card},
        };
        for (const auto& [what, sql] : rules) EXPECT_EQ(Count(sql), 0) << what;
        for (const SavedRule& r : kNothingOfABillWithoutIt) EXPECT_EQ(Count(r.sql), 0) << r.what;
        for (const auto& [what, sql] : kind.rules) EXPECT_EQ(Count(sql), 0) << what;
        // The mobile records of bills whose process ended before writing
        // them are written when a cashier opens again.
        vel::pos::WriteCheckoutRecords(true);
        if (Count(L"SELECT COUNT(*) FROM sqlite_master WHERE name='T_PendingMob'") > 0)
            EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_PendingMob"), 0) << "mobile records still waiting";
        // A record once written stays: each saved bill's is looked for until it is seen.
        for (const auto& [code, n] : stored) {
            if (m_recorded.count(code)) continue;
            const bool there = std::filesystem::exists(Path("MobData/SALE_" + code.ToUtf8() + ".json"));
            EXPECT_TRUE(there) << "mobile record of " << code.ToUtf8();
            if (there) m_recorded.insert(code);
        }
        m_packets.Check(Path("CSDataUp"), bills);
    }

    struct Intent {
        CString code, held;
        double cardPay, change;
    };
    // What the children told, as read so far: every intent, the last of each
    // number, the last resumption of each held bill (an index of m_intents).
    size_t m_toldRead = 0;
    std::vector<Intent> m_intents;
    std::map<CString, Intent> m_last;
    std::map<CString, size_t> m_lastResume;
    // Saved bills whose mobile record was seen.
    std::set<CString> m_recorded;
    PacketNumbersSeen m_packets;
};

} // namespace vel::testing
