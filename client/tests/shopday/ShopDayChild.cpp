/*
 * Runs the test program a second time as a child and lets a parent test drive it over a socket
 * pair. Start forks and executes the same binary with a filter that selects one test; that test
 * opens its window, sends READY, then reads command lines, looks each up in a table filled during
 * static initialisation, and writes back one reply line. On the parent's side all reading goes
 * through ReadLine, and lines that the current wait did not want collect in m_kept, where later
 * waits look first. Start must succeed before commands are sent, and Stop, Kill or the destructor
 * reaps the child.
 */
#include "ShopDayChild.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// The environment as a null-ended array of "NAME=value" strings; Start copies it for the child.
extern char** environ;

namespace vel::testing::shopday {

namespace {

// The child's end of its socket to the parent, and the variables that make a
// run of the test program a child.
constexpr int kShopChildFd = 3;
// Its mere presence makes a process a child, and its value is the program folder. The two names
// below begin with the same text, which Start relies on to strip all three at once.
constexpr const char* kShopChildFolderVar = "VEL_SHOPDAY_CHILD";
constexpr const char* kShopChildUserVar = "VEL_SHOPDAY_CHILD_USER";
constexpr const char* kShopChildPasswordVar = "VEL_SHOPDAY_CHILD_PASSWORD";
// Must stay equal to the suite and test name of the TEST_F below: it becomes the child's filter,
// and with another name the child would run no test and never send READY.
constexpr const char* kShopChildTest = "ShopDayChildTest.ServesTheParent";

std::map<std::string, ShopDayChildCommandFn>& ShopChildCommands()
{
    // A function-local static is built at its first use, so command constants in other source
    // files can register whatever order their initialisers run in.
    static std::map<std::string, ShopDayChildCommandFn> commands;
    return commands;
}

// A command travels as one line: its name and arguments parted by tabs, the
// tab, the line break and the backslash of an argument escaped.
std::string ShopChildEscape(const std::string& text)
{
    // An argument of a, tab, b leaves as the four characters a, backslash, t, b. A raw tab in the
    // finished line is therefore a separator and a raw line break its end.
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::vector<std::string> ShopChildSplit(const std::string& line)
{
    // Starts with one empty part, so even an empty line yields a name and the caller may use
    // front() unchecked. Two tabs in a row yield an empty argument.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            parts.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            // An escaped character other than t, n or r stands for itself, which is how a doubled
            // backslash becomes one. A lone backslash at the very end has nothing after it and is
            // kept by the branch below.
            parts.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// A reply or a told line on one line.
std::string ShopChildOneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Both sides use this test to tell replies from told lines. The word must stand alone or be
// followed by a space: "OK 5" is a reply, "OKAY" is not.
bool ShopChildIsReply(const std::string& line)
{
    return line == "OK" || line.rfind("OK ", 0) == 0 || line == "ERR" || line.rfind("ERR ", 0) == 0;
}

bool ShopChildSendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // A stream socket may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
        // vanished peer into an error return; without it SIGPIPE would end the process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string ShopChildUtf8(const std::wstring& s) { return QString::fromStdWString(s).toStdString(); }

// The failures the running test recorded from the part `from` on, as one text.
std::string ShopChildFailuresSince(int from)
{
    // Null when no test is running; there is then nothing to collect.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return std::string();
    const ::testing::TestResult* result = info->result();
    std::string text;
    for (int i = from; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        // Parts also include successes and skips, which are no reason for an ERR.
        if (!part.failed()) continue;
        if (!text.empty()) text += " | ";
        if (part.file_name()) text += std::string(part.file_name()) + ":" + std::to_string(part.line_number()) + ": ";
        text += part.message();
    }
    return ShopChildOneLine(text);
}

// Taken before a command as the starting index for ShopChildFailuresSince. With 2 parts before and
// 3 after, only index 2 is looked at, so an earlier command's failure is not blamed on this one.
int ShopChildPartsSoFar()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? info->result()->total_part_count() : 0;
}

const ShopDayChildCommand kShopChildPing("ping", [](ShopDayTest&, const std::vector<std::string>& args) {
    std::string reply = "OK pong";
    // A space goes before the first argument and a bar before the others: a and b give "OK pong
    // a|b".
    for (size_t i = 0; i < args.size(); ++i) reply += (i ? "|" : " ") + args[i];
    return reply;
});

} // namespace

ShopDayChildCommand::ShopDayChildCommand(const std::string& name, ShopDayChildCommandFn run)
{
    // A second registration under the same name replaces the first.
    ShopChildCommands()[name] = std::move(run);
}

const ShopDayChildCommandFn* ShopDayChildCommand::Find(const std::string& name)
{
    // The pointer returned stays good while other commands are added, since map entries do not
    // move.
    const auto at = ShopChildCommands().find(name);
    return at == ShopChildCommands().end() ? nullptr : &at->second;
}

bool IsShopDayChild() { return std::getenv(kShopChildFolderVar) != nullptr; }

void ShopDayChildTell(const std::string& line)
{
    // Outside a child, descriptor 3 may belong to anything, so nothing may be written to it.
    if (!IsShopDayChild()) return;
    // A child whose parent is gone has no one to tell: it ends.
    if (!ShopChildSendAll(kShopChildFd, ShopChildOneLine(line) + "\n")) ::_exit(3);
}

// ---- the child --------------------------------------------------------------

namespace {

// The test that turns a run of the program into a child. In an ordinary run of the test program it
// skips itself, because the folder variable is not set.
class ShopDayChildTest : public ShopDayTest {
protected:
    void SetUp() override
    {
        const char* folder = std::getenv(kShopChildFolderVar);
        if (!folder) GTEST_SKIP() << "run by ShopDayChildProcess";
        // Set ahead of the base SetUp so that the folder is already in place when that runs.
        m_givenFolder = folder;
        ShopDayTest::SetUp();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skip in SetUp too; the base was not set up then and
        // must not be torn down.
        if (IsShopDayChild()) ShopDayTest::TearDown();
    }

    // The next command line from the parent, the event loop running while
    // none is there; false when the parent closed its end.
    bool NextCommand(std::string& line)
    {
        for (;;) {
            // Buffered lines are used up before the socket is looked at: one recv may bring
            // several commands, and waiting for new bytes would leave the rest unanswered.
            const size_t end = m_read.find('\n');
            if (end != std::string::npos) {
                line = m_read.substr(0, end);
                m_read.erase(0, end + 1);
                return true;
            }
            pollfd p{kShopChildFd, POLLIN, 0};
            // A poll with no timeout only asks whether bytes are there. When none are, the event
            // loop runs until the socket becomes readable, which the parent closing its end also
            // causes.
            if (::poll(&p, 1, 0) == 0) {
                // Lives only for this wait, so no notifier watches the socket while a command runs
                // and spins event loops of its own.
                QSocketNotifier ready(kShopChildFd, QSocketNotifier::Read);
                QEventLoop loop;
                QObject::connect(&ready, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
                loop.exec();
            }
            char chunk[4096];
            // Does not block, so a wake-up without data leads back to the event loop instead of
            // freezing the window.
            const ssize_t n = ::recv(kShopChildFd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n == 0) return false;
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                return false;
            }
            m_read.append(chunk, static_cast<size_t>(n));
        }
    }

    // Sends exactly one READY or ERR line for the start, then one reply per command. It returns
    // after "quit" or once the parent has closed its end; in the latter case the window is not
    // closed here.
    void Serve()
    {
        const char* user = std::getenv(kShopChildUserVar);
        if (user && *user) {
            const char* password = std::getenv(kShopChildPasswordVar);
            // Comes before the main window is opened, because the login is asked for during that
            // start.
            ExpectLogin(QString::fromUtf8(user).toStdWString(), QString::fromUtf8(password ? password : "").toStdWString());
        }
        if (!OpenMainWindow() || HasFailure()) {
            // Counts from part 0, so failures recorded during the set-up are in the text as well.
            ShopDayChildTell("ERR the child's main window did not open: " + ShopChildFailuresSince(0));
            return;
        }
        ShopDayChildTell("READY " + std::to_string(::getpid()));
        std::string line;
        while (NextCommand(line)) {
            std::vector<std::string> parts = ShopChildSplit(line);
            const std::string name = parts.front();
            parts.erase(parts.begin());
            // Handled ahead of the table, so a command registered as "quit" would never be run.
            if (name == "quit") {
                // Only failures from closing the window belong in this reply; those of earlier
                // commands went out with theirs.
                const int before = ShopChildPartsSoFar();
                CloseMainWindow();
                const std::string failed = ShopChildFailuresSince(before);
                ShopDayChildTell(failed.empty() ? "OK" : "ERR " + failed);
                return;
            }
            const ShopDayChildCommandFn* run = ShopDayChildCommand::Find(name);
            if (!run) {
                ShopDayChildTell("ERR no command \"" + name + "\" in the child");
                continue;
            }
            const int before = ShopChildPartsSoFar();
            std::string reply;
            // An exception becomes a reply, so the parent gets an answer and the child goes on to
            // the next command.
            try {
                reply = (*run)(*this, parts);
            } catch (const std::exception& e) {
                reply = std::string("ERR ") + name + " threw " + e.what();
            }
            const std::string failed = ShopChildFailuresSince(before);
            // A recorded failure overrides whatever the command returned: one that returns "OK
            // checked" after a failed EXPECT is still answered with ERR. It also replaces the text
            // of a caught exception.
            if (!failed.empty()) reply = "ERR " + name + ": " + failed;
            else if (!ShopChildIsReply(reply)) reply = "OK " + reply;
            ShopDayChildTell(reply);
        }
    }

private:
    // Bytes received but not yet handed out, possibly several commands or part of one.
    std::string m_read;
};

TEST_F(ShopDayChildTest, ServesTheParent) { Serve(); }

} // namespace

// ---- the parent -------------------------------------------------------------

ShopDayChildProcess::~ShopDayChildProcess() { Drop(); }

std::vector<std::string> ShopDayChildProcess::LoginEnv(const std::wstring& user, const std::wstring& password)
{
    return {std::string(kShopChildUserVar) + "=" + ShopChildUtf8(user),
            std::string(kShopChildPasswordVar) + "=" + ShopChildUtf8(password)};
}

// Builds arguments and environment, forks, then reads lines until READY or ERR. Once the fork has
// worked, a false return leaves m_pid set, so the child still has to be ended by Stop, Kill or the
// destructor before another Start.
bool ShopDayChildProcess::Start(const std::string& folder, const std::vector<std::string>& env)
{
    if (m_pid > 0) {
        ADD_FAILURE() << "a child runs already";
        return false;
    }
    char self[4096] = {};
    // readlink writes no ending zero; the zeroed array and the byte held back supply it.
    const ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) {
        ADD_FAILURE() << "the test program's own path is unknown";
        return false;
    }
    // The last child's output outlives Stop and Kill so that OutputTail can still show it; it goes
    // here or in Drop.
    if (!m_outFolder.empty()) RemoveTree(m_outFolder);
    m_outFolder = MakeTempFolder("shopdaychild");
    m_outFile = m_outFolder + "/child.out";
    m_buffer.clear();
    m_kept.clear();
    m_errors = 0;

    // Everything the child needs is made before the fork: after it the
    // child only places its socket and output and runs the program.
    std::vector<std::string> vars;
    auto nameOf = [](const std::string& v) { return v.substr(0, v.find('=')); };
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        // The parent's own GTEST_ settings, such as a filter or shard, must not steer the child's
        // run. Dropping the child variables means a login comes only from `env`.
        if (v.rfind("GTEST_", 0) == 0 || v.rfind("VEL_SHOPDAY_CHILD", 0) == 0) continue;
        bool replaced = false;
        // Compares names only: "LANG=C" in `env` drops an inherited "LANG=de_DE", so the child
        // does not get the name twice.
        for (const std::string& x : env) replaced = replaced || nameOf(x) == nameOf(v);
        if (!replaced) vars.push_back(v);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    vars.push_back(std::string(kShopChildFolderVar) + "=" + folder);
    std::vector<std::string> args = {self, std::string("--gtest_filter=") + kShopChildTest};
    std::vector<char*> argv, envp;
    // These arrays point into the strings of `args` and `vars`, so neither vector may change from
    // here to the execve.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    const int outFd = ::open(m_outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int pair[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of the new program; the copies made by dup2 do not
    // carry the flag and are what it inherits.
    if (outFd < 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        for (int fd : {outFd, pair[0], pair[1]})
            if (fd >= 0) ::close(fd);
        ADD_FAILURE() << "no socket or output file for the child";
        return false;
    }
    // Read before the fork so the child can compare. If the parent died before the death signal
    // was armed, getppid gives another process and the child exits at once.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A parent that dies takes its child along.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(7);
        // Above the fds placed below, so that no dup2 overwrites another's source.
        const int sock = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
        ::dup2(outFd, 1);
        ::dup2(outFd, 2);
        ::dup2(sock, kShopChildFd);
        ::execve(self, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outFd);
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        ADD_FAILURE() << "the child could not be started";
        return false;
    }
    // From here on the destructor kills and reaps the child.
    m_pid = pid;
    m_socket = pair[0];
    std::string line;
    // The limit counts anew for each line, so told lines during the start prolong the wait.
    while (ReadLine(line, kReplyLimitMs)) {
        if (line.rfind("READY", 0) == 0) return true;
        if (line.rfind("ERR", 0) == 0) {
            ADD_FAILURE() << line << "\n--- the child's output ends:\n" << OutputTail();
            return false;
        }
        m_kept.push_back(line);
    }
    ADD_FAILURE() << "the child on " << folder << " never became ready\n--- its output ends:\n" << OutputTail();
    return false;
}

// Does not wait for an answer. Each posted command still produces a reply, which must be fetched
// with AwaitReply, or the next Send would take it for its own.
bool ShopDayChildProcess::Post(const std::string& command, const std::vector<std::string>& args)
{
    if (m_socket < 0) return false;
    std::string line = ShopChildEscape(command);
    for (const std::string& a : args) line += "\t" + ShopChildEscape(a);
    return ShopChildSendAll(m_socket, line + "\n");
}

std::string ShopDayChildProcess::Send(const std::string& command, const std::vector<std::string>& args, int limitMs)
{
    if (!Post(command, args)) {
        ADD_FAILURE() << "the child is gone: \"" << command << "\" not sent\n--- its output ends:\n" << OutputTail();
        return "ERR the child is gone";
    }
    return AwaitReply(limitMs);
}

// Searches oldest first and removes the line it returns, so a line is handed out once.
bool ShopDayChildProcess::TakeKept(const std::function<bool(const std::string&)>& which, std::string& line)
{
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (!which(*it)) continue;
        line = *it;
        m_kept.erase(it);
        return true;
    }
    return false;
}

std::string ShopDayChildProcess::AwaitReply(int limitMs)
{
    std::string line;
    // AwaitLine may have read past the reply while looking for a told line, so the kept lines come
    // first.
    if (TakeKept(ShopChildIsReply, line)) {
        // Adds 1 for an ERR reply. Stop uses the count to decide whether a bad exit is news.
        m_errors += line.rfind("ERR", 0) == 0;
        return line;
    }
    // One deadline for the whole wait: told lines arriving meanwhile do not extend it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadLine(line, static_cast<int>(left.count()))) break;
        if (ShopChildIsReply(line)) {
            m_errors += line.rfind("ERR", 0) == 0;
            return line;
        }
        m_kept.push_back(line);
    }
    ADD_FAILURE() << "no reply from the child" << (m_pid > 0 ? "" : " (it is gone)") << "\n--- its output ends:\n"
                  << OutputTail();
    return "ERR no reply";
}

std::string ShopDayChildProcess::AwaitLine(const std::string& prefix, int limitMs)
{
    auto starts = [&prefix](const std::string& l) { return l.rfind(prefix, 0) == 0; };
    std::string line;
    if (TakeKept(starts, line)) return line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadLine(line, static_cast<int>(left.count()))) break;
        if (starts(line)) return line;
        // Replies are kept here too, for a later AwaitReply.
        m_kept.push_back(line);
    }
    std::string kept;
    for (const std::string& k : m_kept) kept += "\n  " + k;
    ADD_FAILURE() << "the child never told \"" << prefix << "...\"; it told:" << kept << "\n--- its output ends:\n"
                  << OutputTail();
    return std::string();
}

// Whole lines already buffered are returned first, even after the socket has closed. With a limit
// of 0 it takes what has already arrived and does not wait, which Kill uses to drain the socket.
bool ShopDayChildProcess::ReadLine(std::string& line, int limitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        const size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return true;
        }
        if (m_socket < 0) return false;
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        pollfd p{m_socket, POLLIN, 0};
        // Clamped because a negative timeout would make poll wait forever: -5 becomes 0, and
        // 300000 becomes 1000, after which the loop looks at the time again.
        const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, 1000)));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) {
            if (left <= 0) return false;
            continue;
        }
        char chunk[4096];
        const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The child ended: what it wrote before is still read above.
            ::close(m_socket);
            // The next pass finds no whole line and returns false on the closed socket. A last
            // line without its line break is not handed out.
            m_socket = -1;
            continue;
        }
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

// Blocks until the child has ended, so it follows a SIGKILL. Clearing m_pid keeps a later signal
// from reaching an unrelated process that was given the same number.
void ShopDayChildProcess::Reap(int& status)
{
    status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

bool ShopDayChildProcess::Kill()
{
    if (m_pid <= 0) return false;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    Reap(status);
    // What it told before it died is kept for AwaitLine.
    std::string line;
    while (m_socket >= 0 && ReadLine(line, 0)) m_kept.push_back(line);
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    // A child that had already exited keeps its own status, so the result is false although the
    // signal was sent.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The limit applies twice, first to the reply and then to the exit. An ERR reply to "quit" counts
// in m_errors like any other, because Send goes through AwaitReply.
bool ShopDayChildProcess::Stop(int limitMs)
{
    if (m_pid <= 0) return false;
    const std::string reply = Send("quit", {}, limitMs);
    bool ended = false;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!ended && std::chrono::steady_clock::now() < until) {
        // WNOHANG returns at once while the child runs, which lets the loop keep to its deadline.
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) ended = true;
        else if (r < 0 && errno != EINTR) break;
        else ::usleep(20000);
    }
    if (!ended) {
        ADD_FAILURE() << "the child did not end after \"quit\" (" << reply << ")\n--- its output ends:\n" << OutputTail();
        Kill();
        return false;
    }
    // The waitpid above has already reaped the child, so Reap must not be called again.
    m_pid = -1;
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // LeakSanitizer's tracer now and then crashes at the exit after every
    // test passed (scripts/run-test.sh runs a program again then): the
    // child's run stands, its leak check did not run.
    if (!clean) {
        const std::string tail = OutputTail();
        clean = tail.find("LeakSanitizer has encountered a fatal error") != std::string::npos &&
                tail.find("[  PASSED  ]") != std::string::npos && tail.find("[  FAILED  ]") == std::string::npos;
    }
    // A child whose commands failed said so in its replies already.
    if (!clean && m_errors == 0)
        ADD_FAILURE() << "the child ended with " << (WIFEXITED(status) ? "exit " : "signal ")
                      << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)) << "\n--- its output ends:\n"
                      << OutputTail();
    return clean;
}

std::string ShopDayChildProcess::OutputTail(size_t bytes) const
{
    if (m_outFile.empty()) return std::string();
    const std::string all = ReadFileBytes(m_outFile);
    // With 10000 bytes written and a limit of 6000, the text starts at byte 4000, which may be in
    // the middle of a line.
    return all.size() > bytes ? all.substr(all.size() - bytes) : all;
}

// Adds no failure and drains no lines, unlike Stop and Kill. The child is reaped before its output
// folder is removed, so it can no longer be writing there.
void ShopDayChildProcess::Drop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        Reap(status);
    }
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    if (!m_outFolder.empty()) RemoveTree(m_outFolder);
    m_outFolder.clear();
    m_outFile.clear();
}

} // namespace vel::testing::shopday
