// Top-level windows of the other processes of the user: a program finds
// another program's window by its title and shows it, brings it to the front
// or posts it a message (integers only; pointers mean nothing there). Every
// process that has a top-level window answers on a local socket in the
// named-object folder; a window found there gets a local handle of its own
// (odd, so it never meets a handle of this process).
#include "RemoteWindows.h"

#include "NamedMutex.h"
#include "WindowImpl.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <algorithm>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vel::ui {
namespace {

// Lets processes find and drive each other's top-level windows through one Unix socket per
// process, named after its pid. On the asking side FindRemoteWindow tries each socket in the
// folder and maps the answer, a pid and a handle valid there, to a local handle; the Remote
// functions translate that handle back and send one request. On the answering side
// PublishTopLevelWindows listens, and a Qt notifier runs OnRequest and Answer. A connection
// carries one tab-separated line each way, and "0" or silence means failure.
struct Remote {
    pid_t pid = 0;
    unsigned long long hwnd = 0;
};

// Guards g_remotes and g_nextRemote. It is not held while a socket is in use, so a slow process
// does not block other threads that look up a handle.
std::mutex g_lock;
std::map<uintptr_t, Remote> g_remotes;
// Starts odd and grows by 2, which keeps each handle odd: 0x7F000001, 0x7F000003 and so on.
uintptr_t g_nextRemote = 0x7F000001;
int g_listenFd = -1;
QSocketNotifier* g_notifier = nullptr;

std::string SocketPath(pid_t pid)
{
    return vel::NamedObjectFolder().ToUtf8() + "/wnd-" + std::to_string(pid);
}

bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    // The terminating zero must fit too, so a path as long as sun_path is refused instead of being
    // cut to a different name.
    if (path.size() >= sizeof(addr.sun_path)) return false;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Reads byte by byte up to the newline, which is not stored. The timeout starts anew for each
// byte. False means timeout, error, closed connection or a line too long; the longest line
// accepted has 4095 characters.
bool ReadLine(int fd, std::string& line, int timeoutMs)
{
    line.clear();
    char c = 0;
    while (line.size() < 4096) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return false;
        if (c == '\n') return true;
        line.push_back(c);
    }
    return false;
}

void WriteAll(int fd, const std::string& s)
{
    size_t off = 0;
    while (off < s.size()) {
        // MSG_NOSIGNAL turns a peer that has hung up into an error return; without it SIGPIPE
        // would by default end this process. A send may take part of the data, hence the loop.
        const ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> out;
    size_t start = 0;
    // Running i up to size() itself closes the last field. Empty fields are kept, so "FIND"
    // followed by a tab gives two fields, the second one empty.
    for (size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == '\t') {
            out.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// A request of another process, answered on the user-interface thread.
std::string Answer(const std::string& line)
{
    const std::vector<std::string> f = Fields(line);
    if (f.empty()) return "0";
    auto handle = [&](size_t i) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(f[i]))); };
    // The number conversions, including those inside handle, throw on text that is no number or is
    // too large; the catch turns such a request into the answer "0".
    try {
        if (f[0] == "FIND" && f.size() == 2) {
            const CString title(f[1].c_str());
            HWND h = ::FindWindowEx(nullptr, nullptr, nullptr, title);
            return std::to_string(reinterpret_cast<uintptr_t>(h));
        }
        if (f[0] == "ISWIN" && f.size() == 2) return ::IsWindow(handle(1)) ? "1" : "0";
        if (f[0] == "SHOW" && f.size() == 3) return ::ShowWindow(handle(1), std::stoi(f[2])) ? "1" : "0";
        if (f[0] == "FORE" && f.size() == 2) return ::SetForegroundWindow(handle(1)) ? "1" : "0";
        // Fields are handle, message, wParam and lParam in decimal. wParam is read as unsigned and
        // lParam as signed, matching how RemotePostMessage writes them, so an lParam of -1 travels
        // as "-1".
        if (f[0] == "POST" && f.size() == 5)
            return ::PostMessage(handle(1), static_cast<UINT>(std::stoul(f[2])), static_cast<WPARAM>(std::stoull(f[3])),
                                 static_cast<LPARAM>(std::stoll(f[4])))
                       ? "1"
                       : "0";
    } catch (const std::exception&) {
    }
    return "0";
}

// Serves one connection with one request. The wait for the line happens on the thread that runs
// the notifier, so its limit is short.
void OnRequest()
{
    const int fd = ::accept4(g_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string line;
    if (ReadLine(fd, line, 500)) WriteAll(fd, Answer(line) + "\n");
    ::close(fd);
}

// Asks the process; empty when it does not answer.
std::string Ask(pid_t pid, const std::string& request)
{
    sockaddr_un addr{};
    if (!FillAddress(SocketPath(pid), addr)) return {};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    std::string reply;
    // errno must be looked at directly after a failed connect, before another call can change it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        WriteAll(fd, request + "\n");
        ReadLine(fd, reply, 2000);
    } else if (errno == ECONNREFUSED && ::kill(pid, 0) != 0) {
        ::unlink(SocketPath(pid).c_str()); // left behind by a process that died
    }
    ::close(fd);
    return reply;
}

// A tab would split the title into two fields and a newline would end the request early, so both
// become spaces.
std::string Escape(const CString& s)
{
    std::string u = s.ToUtf8();
    for (char& c : u)
        if (c == '\t' || c == '\n') c = ' ';
    return u;
}

// Copies the entry out under the lock, so the caller can talk to the process without holding it.
bool RemoteOf(HWND h, Remote& r)
{
    std::lock_guard lock(g_lock);
    auto it = g_remotes.find(reinterpret_cast<uintptr_t>(h));
    if (it == g_remotes.end()) return false;
    r = it->second;
    return true;
}

} // namespace

void PublishTopLevelWindows()
{
    // Does nothing when already listening or before the application object exists, since the
    // notifier needs it as parent.
    if (g_listenFd >= 0 || !qApp) return;
    const std::string path = SocketPath(::getpid());
    sockaddr_un addr{};
    if (!FillAddress(path, addr)) return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    ::unlink(path.c_str());
    // bind fails when the path already exists, which is why a file left by an earlier process with
    // the same pid is removed first.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return;
    }
    // Set after listen has succeeded, so a failed attempt leaves -1 and a later call can try
    // again.
    g_listenFd = fd;
    g_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
    QObject::connect(g_notifier, &QSocketNotifier::activated, [] { OnRequest(); });
    // Built once on the first success; its destructor removes the socket file when the process
    // exits normally.
    static struct Cleanup {
        ~Cleanup()
        {
            if (g_listenFd >= 0) ::unlink(SocketPath(::getpid()).c_str());
        }
    } cleanup;
}

HWND FindRemoteWindow(LPCTSTR title)
{
    if (!title) return nullptr;
    const std::string folder = vel::NamedObjectFolder().ToUtf8();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return nullptr;
    std::vector<pid_t> pids;
    while (dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, "wnd-", 4) != 0) continue;
        const pid_t pid = static_cast<pid_t>(std::atol(e->d_name + 4));
        // atol gives 0 for a name without a number, which drops it. This process is left out as
        // well.
        if (pid > 0 && pid != ::getpid()) pids.push_back(pid);
    }
    ::closedir(dir);
    // readdir has no fixed order; sorting makes the lowest pid win whenever several processes have
    // a window with this title.
    std::sort(pids.begin(), pids.end());
    for (pid_t pid : pids) {
        const std::string reply = Ask(pid, "FIND\t" + Escape(title));
        if (reply.empty() || reply == "0") continue;
        std::lock_guard lock(g_lock);
        const unsigned long long remote = std::stoull(reply);
        // A window found before gets its earlier local handle again, so handles from repeated
        // searches compare equal.
        for (const auto& [local, r] : g_remotes)
            if (r.pid == pid && r.hwnd == remote) return reinterpret_cast<HWND>(local);
        const uintptr_t local = g_nextRemote;
        g_nextRemote += 2;
        g_remotes[local] = Remote{pid, remote};
        return reinterpret_cast<HWND>(local);
    }
    return nullptr;
}

bool IsRemoteHandle(HWND h)
{
    Remote r;
    return RemoteOf(h, r);
}

// The local entry outlives the window it stands for, so the owning process is asked each time. A
// process that does not answer counts as FALSE.
BOOL RemoteIsWindow(HWND h)
{
    Remote r;
    return RemoteOf(h, r) && Ask(r.pid, "ISWIN\t" + std::to_string(r.hwnd)) == "1";
}

BOOL RemoteShowWindow(HWND h, int cmd)
{
    Remote r;
    return RemoteOf(h, r) && Ask(r.pid, "SHOW\t" + std::to_string(r.hwnd) + "\t" + std::to_string(cmd)) == "1";
}

BOOL RemoteSetForegroundWindow(HWND h)
{
    Remote r;
    return RemoteOf(h, r) && Ask(r.pid, "FORE\t" + std::to_string(r.hwnd)) == "1";
}

BOOL RemotePostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Remote r;
    return RemoteOf(h, r) && Ask(r.pid, "POST\t" + std::to_string(r.hwnd) + "\t" + std::to_string(msg) + "\t" +
                                            std::to_string(wp) + "\t" + std::to_string(lp)) == "1";
}

} // namespace vel::ui
