// Counter checkouts killed at random moments: a child process checks out
// bills at a cashier window offscreen until the parent kills it; then every
// bill it announced is whole (lines, stock and ledger, receipt and account,
// log row, serial numbers, card use and balance, its held bill gone) or
// absent with nothing of it left, and nothing was saved unannounced.
//
// The child is a second run of the test program (a fork of a process with Qt
// threads may hang on a lock one of them held), running one test that is
// skipped unless the parent started it: that test calls
// BecomeCheckoutChild(), which waits for the parent's word that the shop is
// its own, and then checks out until killed, telling the parent
// CheckoutIntent(...) before each save and CheckoutDone(...) after it.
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


#include <cerrno>
#include <csignal>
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
#include <sys/prctl.h>
#include <sys/wait.h>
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
    // Where it reads the parent's word that the shop is its own.
    static constexpr int kCheckoutGoFd = 4;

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
        // Started ahead, the child waits until the round before it has been
        // checked: until then the shop is the parent's. No word, no round.
        if (const char* go = std::getenv("VEL_CHECKOUT_GO")) {
            const int goFd = std::atoi(go);
            char word = 0;
            ssize_t n;
            while ((n = ::read(goFd, &word, 1)) < 0 && errno == EINTR) {
            }
            if (n != 1) ::_exit(0);
            ::close(goFd);
        }
        db().CloseDB();
        RemoveTree(m_folder); // killed, the child never tears its own folder down
        m_folder = folder;
        vel::SetProgramFolder(CString(folder));
        db().OpenDB(Folder() + L"/VelDB.db");
        return true;
    }

    // A child started ahead of its round, waiting for the word to go.
    class CheckoutChild {
    public:
        CheckoutChild() = default;
        CheckoutChild(const CheckoutChild&) = delete;
        CheckoutChild& operator=(const CheckoutChild&) = delete;
        CheckoutChild(CheckoutChild&& o) noexcept { *this = std::move(o); }
        CheckoutChild& operator=(CheckoutChild&& o) noexcept
        {
            if (this != &o) {
                Drop();
                pid = std::exchange(o.pid, -1);
                told = std::exchange(o.told, -1);
                go = std::exchange(o.go, -1);
                out = std::move(o.out);
            }
            return *this;
        }
        // One that never got its word (the test stopped) is killed, not left waiting.
        ~CheckoutChild() { Drop(); }

        // Lets it take the shop; false when it is gone.
        bool Go()
        {
            const char word = 'g';
            const bool told = ::write(go, &word, 1) == 1;
            ::close(go);
            go = -1;
            return told;
        }

        pid_t pid = -1;
        int told = -1; // the parent's end of the records it tells
        int go = -1;   // the parent's end of its word to go
        std::string out;

    private:
        void Drop()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            for (int fd : {told, go})
                if (fd >= 0) ::close(fd);
            pid = -1;
            told = go = -1;
        }
    };

    // Runs the test program again as the child of round `round`: it starts
    // and sets its own test up, then waits on kCheckoutGoFd. Everything it
    // needs is made before the fork: after it the child only places its
    // pipes and output and runs the program.
    CheckoutChild StartCheckoutChild(const std::string& self, const char* childTest, unsigned seed, int round)
    {
        CheckoutChild c;
        // Two files: the next child starts while this one still writes to its own.
        c.out = Path("child" + std::to_string(round % 2) + ".out");
        const int outFd = ::open(c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int toldPipe[2] = {-1, -1}, goPipe[2] = {-1, -1};
        // Close-on-exec: a child started ahead must not hold the pipes of the one checking out.
        if (outFd < 0 || ::pipe2(toldPipe, O_CLOEXEC) != 0 || ::pipe2(goPipe, O_CLOEXEC) != 0) {
            for (int fd : {outFd, toldPipe[0], toldPipe[1], goPipe[0], goPipe[1]})
                if (fd >= 0) ::close(fd);
            return c;
        }
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v(*e);
            if (v.rfind("GTEST_", 0) != 0 && v.rfind("VEL_CHECKOUT_", 0) != 0 &&
                v.rfind("VEL_OUTBOX_AWAIT_FILES=", 0) != 0)
                env.push_back(v);
        }
        // The cashier commits as the program does: its files follow the
        // commit on the outbox's thread, and the kill may come first.
        env.push_back("VEL_OUTBOX_AWAIT_FILES=0");
        env.push_back("VEL_CHECKOUT_CHILD=" + m_folder);
        env.push_back("VEL_CHECKOUT_FD=" + std::to_string(kCheckoutChildFd));
        env.push_back("VEL_CHECKOUT_GO=" + std::to_string(kCheckoutGoFd));
        env.push_back("VEL_CHECKOUT_SEED=" + std::to_string(seed * 31u + static_cast<unsigned>(round)));
        std::vector<std::string> args = {self, std::string("--gtest_filter=") + childTest};
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A parent that dies takes its children along, also the one still waiting.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(7);
            // Above the fds placed below, so that no dup2 overwrites another's source.
            const int toldW = ::fcntl(toldPipe[1], F_DUPFD_CLOEXEC, 10);
            const int goR = ::fcntl(goPipe[0], F_DUPFD_CLOEXEC, 10);
            ::dup2(outFd, 1);
            ::dup2(outFd, 2);
            ::dup2(toldW, kCheckoutChildFd);
            ::dup2(goR, kCheckoutGoFd);
            ::execve(self.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(outFd);
        ::close(toldPipe[1]);
        ::close(goPipe[0]);
        if (pid < 0) {
            ::close(toldPipe[0]);
            ::close(goPipe[1]);
            return c;
        }
        c.pid = pid;
        c.told = toldPipe[0];
        c.go = goPipe[1];
        return c;
    }

    // Rounds of a child checking out and killed after 2 to 5 checkouts and a
    // random pause; the database is checked after each. A round costs a start
    // of the test program: a few rounds keep the test within seconds. Each
    // child is started while the round before it runs and waits until that
    // round is checked: the program's start and the child's own set-up were
    // more than half a round.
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
        CheckoutChild next = StartCheckoutChild(self, kind.childTest, seed, 0);
        for (int round = 0; round < rounds && !HasFailure(); ++round) {
            SCOPED_TRACE(std::string(kind.name) + " round " + std::to_string(round));
            const int checkouts = 2 + static_cast<int>(rnd() % 4);
            const double share = std::uniform_real_distribution<double>(0, 1.1)(rnd);
            CheckoutChild child = std::move(next);
            ASSERT_GT(child.pid, 0) << "the child could not be started";
            const bool went = child.Go();
            if (round + 1 < rounds) next = StartCheckoutChild(self, kind.childTest, seed, round + 1);
            KilledSaver k = KillStartedWithinSave(child.pid, std::exchange(child.told, -1), checkouts, share,
                                                  {"B|", {"S|", "F|"}}, 60000);
            child.pid = -1; // reaped
            ASSERT_TRUE(went) << "the child ended before its round:\n" << ReadFileBytes(child.out);
            ASSERT_FALSE(k.stuck) << "the child checked nothing out:\n" << ReadFileBytes(child.out);
            ASSERT_TRUE(k.signalled) << "the child stopped by itself:\n" << ReadFileBytes(child.out);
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
            soak::Report(kind.name, round + 1, covered);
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
            // T_ProdIMEI has no index on BillCode: its rows are counted per
            // bill in one pass (a count for each bill read the whole table
            // each time, most of a round's checks after a few hundred rounds).
            {"every serial number of a bill is recorded, and only those",
             L"SELECT (SELECT COUNT(*) FROM T_Sale s LEFT JOIN (SELECT BillCode,COUNT(*) AS n FROM T_ProdIMEI WHERE "
             L"BillType='销售单' GROUP BY BillCode) i ON i.BillCode=s.BillCode LEFT JOIN (SELECT SaleID,SUM(SaleShowCount) "
             L"AS n FROM T_SaleList WHERE IFNULL(ProdSNO,'')<>'' GROUP BY SaleID) l ON l.SaleID=s.SaleID WHERE "
             L"IFNULL(i.n,0)<>IFNULL(l.n,0))+(SELECT COUNT(*) FROM T_ProdIMEI WHERE BillType='销售单' AND BillCode NOT "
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
