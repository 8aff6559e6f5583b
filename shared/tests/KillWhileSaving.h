// A child process that saves until it is killed, and what the parent then
// checks: the child tells each step through a pipe in records of a fixed
// size (a record is written whole or not at all), the parent kills it at a
// random moment and reads what it was told; packets left in CSDataUp must
// name saved bills only and never reuse a number.
#pragma once

#include "PacketOutbox.h"
#include "Soak.h"
#include "Util.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::testing {

struct SaverRecord {
    char text[160];
};

// In the child: one record to the parent; a child that cannot tell stops.
inline void TellParent(int fd, const std::string& text)
{
    SaverRecord r{};
    std::snprintf(r.text, sizeof r.text, "%s", text.c_str());
    if (::write(fd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) ::_exit(3);
}

// The records waiting in the pipe, waiting at most waitMs for the first.
inline std::vector<std::string> ReadTold(int fd, int waitMs)
{
    std::vector<std::string> told;
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        SaverRecord r{};
        if (::poll(&p, 1, told.empty() ? waitMs : 0) != 1 || ::read(fd, &r, sizeof r) != sizeof r) return told;
        told.emplace_back(r.text, strnlen(r.text, sizeof r.text));
    }
}

// A saver's commit returns before the outbox's thread has written its
// files, as in the program: a kill may fall before they exist, and the
// rows committed with the save bring them back at the next opening.
inline void SaverCommitsAsTheProgramDoes() { vel::packet::AwaitFilesAtCommit(false); }

// A child running body(write end) that never returns; readFd is the parent's end.
inline pid_t StartSaver(const std::function<void(int)>& body, int& readFd)
{
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        SaverCommitsAsTheProgramDoes();
        body(fds[1]);
        ::_exit(4);
    }
    ::close(fds[1]);
    readFd = fds[0];
    return child;
}

// Savers forked by a process the test forks once, before its checks grow
// its heap. A fork of the grown parent took that heap along: after a few
// hundred rounds of checks the child's first allocations walked, and so
// copied page by page, the thousands of blocks the parent had freed, and
// every round was slower than the one before. A fresh start of the program
// for each child would cost more than the save it is killed in.
class SaverForks {
public:
    // Forks the server; each child runs body(seed, write end), never
    // returning. Made while the test holds no database open.
    explicit SaverForks(std::function<void(unsigned, int)> body)
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
        const pid_t server = ::fork();
        if (server == 0) {
            ::close(pair[0]);
            Serve(pair[1], body);
        }
        ::close(pair[1]);
        if (server < 0) {
            ::close(pair[0]);
            return;
        }
        m_server = server;
        m_socket = pair[0];
    }
    SaverForks(const SaverForks&) = delete;
    SaverForks& operator=(const SaverForks&) = delete;
    ~SaverForks()
    {
        if (m_socket >= 0) ::close(m_socket); // the server ends when it reads the end
        if (m_server > 0) ::waitpid(m_server, nullptr, 0);
    }

    // A child drawing from `seed`; readFd is the parent's end of its pipe.
    // -1 when it could not be started.
    pid_t Start(unsigned seed, int& readFd) const
    {
        int fds[2];
        if (m_socket < 0 || ::pipe2(fds, O_CLOEXEC) != 0) return -1;
        Ask ask{kStart, seed, 0};
        Answer answer{};
        const bool sent = Send(m_socket, ask, fds[1]) && Receive(m_socket, answer);
        ::close(fds[1]);
        if (!sent || answer.pid <= 0) {
            ::close(fds[0]);
            return -1;
        }
        readFd = fds[0];
        return answer.pid;
    }

    // The end of a child it started, as waitpid tells it.
    int Wait(pid_t child) const
    {
        Answer answer{};
        if (!Send(m_socket, Ask{kWait, 0, child}, -1) || !Receive(m_socket, answer)) return 0;
        return answer.status;
    }

private:
    enum { kStart, kWait };
    struct Ask {
        int what;
        unsigned seed;
        pid_t child;
    };
    struct Answer {
        pid_t pid;
        int status;
    };

    static bool Send(int socket, const Ask& ask, int fd)
    {
        iovec io{const_cast<Ask*>(&ask), sizeof ask};
        alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
        msghdr m{};
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        if (fd >= 0) {
            m.msg_control = room;
            m.msg_controllen = sizeof room;
            cmsghdr* c = CMSG_FIRSTHDR(&m);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
        }
        return ::sendmsg(socket, &m, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof ask);
    }
    static bool Receive(int socket, Answer& answer)
    {
        return ::recv(socket, &answer, sizeof answer, 0) == static_cast<ssize_t>(sizeof answer);
    }

    [[noreturn]] static void Serve(int socket, const std::function<void(unsigned, int)>& body)
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (;;) {
            Ask ask{};
            iovec io{&ask, sizeof ask};
            alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
            msghdr m{};
            m.msg_iov = &io;
            m.msg_iovlen = 1;
            m.msg_control = room;
            m.msg_controllen = sizeof room;
            if (::recvmsg(socket, &m, MSG_CMSG_CLOEXEC) != static_cast<ssize_t>(sizeof ask)) ::_exit(0);
            Answer answer{-1, 0};
            if (ask.what == kWait) {
                ::waitpid(ask.child, &answer.status, 0);
                answer.pid = ask.child;
            } else {
                int fd = -1;
                if (cmsghdr* c = CMSG_FIRSTHDR(&m); c && c->cmsg_type == SCM_RIGHTS)
                    std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
                if (fd >= 0) {
                    answer.pid = ::fork();
                    if (answer.pid == 0) {
                        ::close(socket);
                        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                        SaverCommitsAsTheProgramDoes();
                        body(ask.seed, fd);
                        ::_exit(4);
                    }
                    ::close(fd);
                }
            }
            if (::send(socket, &answer, sizeof answer, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof answer)) ::_exit(0);
        }
    }

    pid_t m_server = -1;
    int m_socket = -1;
};

struct KilledSaver {
    std::vector<std::string> told; // every record, the ones before the kill included
    bool stuck = false;            // it told fewer records than awaited
    bool signalled = false;        // it died of the kill, not by itself
    double share = -1;             // where in a save the kill fell (KillWithinSave)
};

// Kills the child and reads what it told before dying.
// `forks` the server that started it, when not this process.
inline KilledSaver KillSaver(pid_t child, int readFd, std::vector<std::string> told = {},
                             const SaverForks* forks = nullptr)
{
    KilledSaver k;
    ::kill(child, SIGKILL);
    int status = 0;
    if (forks) status = forks->Wait(child);
    else ::waitpid(child, &status, 0);
    k.signalled = WIFSIGNALED(status);
    for (std::vector<std::string> more = ReadTold(readFd, 0); !more.empty(); more = ReadTold(readFd, 0))
        told.insert(told.end(), more.begin(), more.end());
    ::close(readFd);
    k.told = std::move(told);
    return k;
}

// Starts a saver, lets it tell `records` records whose text starts with
// `counted`, waits delayUs more and kills it somewhere in what follows.
inline KilledSaver RunUntilKilled(const std::function<void(int)>& body, int records, unsigned delayUs,
                                  const std::string& counted = std::string(), int waitMs = 30000)
{
    int fd = -1;
    const pid_t child = StartSaver(body, fd);
    if (child < 0) return KilledSaver{{}, true, false};
    std::vector<std::string> told;
    int seen = 0;
    bool stuck = false;
    while (seen < records && !stuck) {
        const std::vector<std::string> more = ReadTold(fd, waitMs);
        stuck = more.empty();
        for (const std::string& t : more) seen += t.rfind(counted, 0) == 0;
        told.insert(told.end(), more.begin(), more.end());
    }
    ::usleep(delayUs);
    KilledSaver k = KillSaver(child, fd, std::move(told));
    k.stuck = stuck;
    return k;
}

// The records a saver tells around each save: `start` before it begins,
// one of `ends` once it is over (saved or not). Records are timed as they
// arrive.
struct SaveMarks {
    std::string start;
    std::vector<std::string> ends;
};

// Lets a started saver, telling through `fd`, go through `saves` saves,
// timing them, and kills it at `share` (0 to about 1) of the usual length of
// a save after the next one starts: kills over many rounds cover the whole
// save, its commit and what follows the commit too.
inline KilledSaver KillStartedWithinSave(pid_t child, int fd, int saves, double share, const SaveMarks& marks,
                                         int waitMs, const SaverForks* forks = nullptr)
{
    using Clock = std::chrono::steady_clock;
    if (child < 0) return KilledSaver{{}, true, false};
    auto starts = [&](const std::string& t) { return t.rfind(marks.start, 0) == 0; };
    auto ends = [&](const std::string& t) {
        for (const std::string& e : marks.ends)
            if (t.rfind(e, 0) == 0) return true;
        return false;
    };
    std::vector<std::string> told;
    double total = 0;
    int done = 0;
    Clock::time_point began{};
    bool open = false, stuck = false;
    // One record at a time, so that each is timed when it comes.
    auto next = [&]() -> const std::string* {
        pollfd p = {fd, POLLIN, 0};
        SaverRecord r{};
        if (::poll(&p, 1, waitMs) != 1 || ::read(fd, &r, sizeof r) != sizeof r) return nullptr;
        told.emplace_back(r.text, strnlen(r.text, sizeof r.text));
        return &told.back();
    };
    while (done < saves) {
        const std::string* t = next();
        if (!t) {
            stuck = true;
            break;
        }
        if (starts(*t)) {
            began = Clock::now();
            open = true;
        } else if (open && ends(*t)) {
            total += std::chrono::duration<double>(Clock::now() - began).count();
            open = false;
            ++done;
        }
    }
    double at = -1;
    if (!stuck) {
        const double usual = total / saves;
        // The next save's start, then the moment within it.
        const std::string* t = next();
        while (t && !starts(*t)) t = next();
        const Clock::time_point start = Clock::now();
        const auto kill = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(share * usual));
        while (t && Clock::now() < kill) {
        }
        if (t) at = std::chrono::duration<double>(Clock::now() - start).count() / usual;
    }
    KilledSaver k = KillSaver(child, fd, std::move(told), forks);
    k.stuck = stuck;
    k.share = at;
    return k;
}

// The same for a forked saver running body(write end).
inline KilledSaver KillWithinSave(const std::function<void(int)>& body, int saves, double share,
                                  const SaveMarks& marks, int waitMs = 30000)
{
    int fd = -1;
    const pid_t child = StartSaver(body, fd);
    return KillStartedWithinSave(child, fd, saves, share, marks, waitMs);
}

// The same for a saver the fork server starts with `seed`.
inline KilledSaver KillWithinSave(const SaverForks& forks, unsigned seed, int saves, double share,
                                  const SaveMarks& marks, int waitMs = 30000)
{
    int fd = -1;
    const pid_t child = forks.Start(seed, fd);
    return KillStartedWithinSave(child, fd, saves, share, marks, waitMs, &forks);
}

// What a sale bill killed while being saved must not leave behind: each
// query counts the rows that break a rule.
struct SavedRule {
    const char* what;
    const wchar_t* sql;
};
inline constexpr SavedRule kNothingOfABillWithoutIt[] = {
    {"no line without its bill",
     L"SELECT COUNT(*) FROM T_SaleList WHERE SaleID NOT IN (SELECT SaleID FROM T_Sale) OR SaleBillCode NOT IN "
     L"(SELECT BillCode FROM T_Sale)"},
    {"the ledger agrees with the lines",
     L"SELECT COUNT(*) FROM T_Sale s WHERE abs(IFNULL((SELECT SUM(Count) FROM T_ProdStock WHERE "
     L"BillCode=s.BillCode),0)+(SELECT SUM(SaleCount*Copies) FROM T_SaleList WHERE SaleID=s.SaleID))>1e-6"},
    {"no ledger row without its bill",
     L"SELECT COUNT(*) FROM T_ProdStock WHERE ChangeType='销售出货' AND BillCode NOT IN (SELECT BillCode FROM "
     L"T_Sale)"},
};

// A file as a check last saw it: read with one call, since the checks
// after every kill look at thousands of files. A file put in place anew (a
// rename) has another inode even when its size and time are the same.
struct FileSeen {
    std::uintmax_t size = 0;
    long long seconds = 0, nanos = 0;
    ino_t inode = 0;
    bool operator==(const FileSeen&) const = default;
};
inline FileSeen SeeFile(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<std::uintmax_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ino};
}

// What a check needs of JSON files, read once and again only when their
// size or time changes: the checks after each kill of a long soak go over
// thousands of packets and mobile records, and reading them all every round
// made the rounds ever slower. Only the text asked for is kept: the whole
// documents of thousands of files left the checking process's heap in so
// many small blocks that its every allocation searched among the freed ones
// between them.
class JsonFilesRead {
public:
    using Keep = std::function<std::string(const Json::Value&)>;
    // `keep` gives the text kept of a whole file (none by default).
    explicit JsonFilesRead(Keep keep = {}) : m_keep(std::move(keep)) {}

    // The kept text of the file, or null when it is not whole JSON.
    const std::string* Read(const std::filesystem::path& path)
    {
        const FileSeen seen = SeeFile(path);
        File& f = m_files[path.string()];
        if (f.read && f.seen == seen) return f.whole ? &f.kept : nullptr;
        std::ifstream in(path, std::ios::binary);
        std::string errs;
        Json::Value v;
        f = {seen, true, false, std::string()};
        f.whole = Json::parseFromStream(Json::CharReaderBuilder(), in, &v, &errs);
        if (f.whole && m_keep) f.kept = m_keep(v);
        return f.whole ? &f.kept : nullptr;
    }

private:
    struct File {
        FileSeen seen;
        bool read = false;
        bool whole = false;
        std::string kept;
    };
    Keep m_keep;
    std::map<std::string, File> m_files;
};

// Every sale bill's packet with its final name names a saved bill (billCount
// counts the bills of a number) or one whose deletion was announced too, and
// no packet number went out twice or is ahead of the settings file, from
// which the next run goes on. A file is read once (again only when its size
// or time changes): a long soak leaves thousands, and reading them all after
// every kill made the rounds ever slower.
class PacketNumbersSeen {
public:
    void Check(const std::string& folder, const std::function<int(const CString& billCode)>& billCount)
    {
        if (!std::filesystem::is_directory(folder)) return;
        const long long counter = std::wcstoll(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"0").GetString(),
                                               nullptr, 10);
        std::set<std::string> deleted;
        std::vector<std::filesystem::path> packets;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
            packets.push_back(e.path());
            const size_t at = name.find("_SALE_");
            if (at != std::string::npos) deleted.insert(name.substr(at + 6, name.rfind('_') - at - 6));
        }
        std::map<std::string, int> counted; // bill number -> bills, once a check
        for (const std::filesystem::path& path : packets) {
            const std::string name = path.filename().string();
            const long long seq = std::atoll(name.substr(name.rfind('_') + 1).c_str());
            EXPECT_LE(seq, counter) << name << " has a number the next run gives out again";
            const auto [at, fresh] = m_numbers.emplace(seq, name);
            EXPECT_TRUE(fresh || at->second == name) << name << " reuses the number of " << at->second;
            const Read* read = ReadPacket(path);
            ASSERT_TRUE(read) << name << " is not whole";
            // Receipts are renumbered when a bill is saved again; the bill
            // keeps its number.
            if (name.find("_SALEBILL_") == std::string::npos) continue;
            auto n = counted.find(read->billCode);
            if (n == counted.end()) n = counted.emplace(read->billCode, billCount(CString(read->billCode.c_str()))).first;
            EXPECT_TRUE(n->second == 1 || deleted.count(read->billCode))
                << name << " is the packet of a bill that was not saved";
        }
    }
    size_t Size() const { return m_numbers.size(); }

private:
    struct Read {
        FileSeen seen;
        std::string billCode;
    };
    // The packet as read before, or read now; null when it is not whole JSON.
    const Read* ReadPacket(const std::filesystem::path& path)
    {
        const FileSeen seen = SeeFile(path);
        const std::string name = path.filename().string();
        auto known = m_read.find(name);
        if (known != m_read.end() && known->second.seen == seen) return &known->second;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        Json::Value v;
        std::string errs;
        std::istringstream is(text.str());
        if (!Json::parseFromStream(Json::CharReaderBuilder(), is, &v, &errs)) return nullptr;
        Read& r = m_read[name];
        r = {seen, v["Data"]["BillCode"].asString()};
        return &r;
    }

    // Packet numbers seen so far, with the packet that has each.
    std::map<long long, std::string> m_numbers;
    std::map<std::string, Read> m_read;
};

} // namespace vel::testing
