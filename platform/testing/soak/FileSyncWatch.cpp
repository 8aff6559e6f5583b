#include "FileSyncWatch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace vel::testing::fault {
namespace {

struct Watch {
    std::mutex lock;
    std::string part;
    // What each file synced looked like then: a file changed since, or a
    // new file that got the number of one removed, is not synced.
    std::map<std::pair<dev_t, ino_t>, std::pair<off_t, struct timespec>> synced;
    std::vector<std::string> unsynced;
    int namings = 0;
    std::string failPart;
    int failNth = 0;
    int syncs = 0;
    std::condition_variable counted; // syncs went up
};

Watch& W()
{
    static Watch* w = new Watch;
    return *w;
}

template <class F>
F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Whether this sync is to fail.
bool FailThisSync(int fd)
{
    std::lock_guard<std::mutex> g(W().lock);
    Watch& w = W();
    if (w.failPart.empty()) return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = 0;
    if (std::string(path).find(w.failPart) == std::string::npos) return false;
    w.counted.notify_all();
    return ++w.syncs == w.failNth;
}

void Synced(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    std::lock_guard<std::mutex> g(W().lock);
    if (!W().part.empty()) W().synced[{st.st_dev, st.st_ino}] = {st.st_size, st.st_mtim};
}

// A sync of the whole file system writes the files of every folder: it
// counts for whichever is to fail.
bool FailFileSystemSync()
{
    std::lock_guard<std::mutex> g(W().lock);
    Watch& w = W();
    if (w.failPart.empty()) return false;
    w.counted.notify_all();
    return ++w.syncs == w.failNth;
}

// A sync of the whole file system: every watched file on it is on the disk.
void SyncedFileSystem(int fd)
{
    struct stat on;
    if (::fstat(fd, &on) != 0) return;
    std::lock_guard<std::mutex> g(W().lock);
    Watch& w = W();
    if (w.part.empty()) return;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(w.part, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st;
        if (::stat(it->path().c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) &&
            st.st_dev == on.st_dev)
            w.synced[{st.st_dev, st.st_ino}] = {st.st_size, st.st_mtim};
    }
    // The folders' entries as well, the watched one's among them.
    struct stat top;
    if (::stat(w.part.c_str(), &top) == 0 && S_ISDIR(top.st_mode) && top.st_dev == on.st_dev)
        w.synced[{top.st_dev, top.st_ino}] = {top.st_size, top.st_mtim};
}

// A file given a name: renamed from a watched path, or (linked) to one.
void Naming(const char* from, const char* to, bool linked = false)
{
    std::lock_guard<std::mutex> g(W().lock);
    Watch& w = W();
    const char* watched = linked ? to : from;
    if (w.part.empty() || !from || !watched || std::string(watched).find(w.part) == std::string::npos) return;
    struct stat st;
    if (::stat(from, &st) != 0 || !S_ISREG(st.st_mode)) return;
    ++w.namings;
    const auto at = w.synced.find({st.st_dev, st.st_ino});
    const bool same = at != w.synced.end() && at->second.first == st.st_size &&
                      at->second.second.tv_sec == st.st_mtim.tv_sec && at->second.second.tv_nsec == st.st_mtim.tv_nsec;
    if (!same) w.unsynced.push_back(std::string(from) + " -> " + (to ? to : ""));
}

// A sync by the C library's call, failed when asked to, noted when done.
int Sync(int (*next)(int), int fd)
{
    if (FailThisSync(fd)) {
        errno = ENOSPC;
        return -1;
    }
    const int rc = next(fd);
    if (rc == 0) Synced(fd);
    return rc;
}

} // namespace

void WatchNaming(const std::string& part)
{
    std::lock_guard<std::mutex> g(W().lock);
    W().part = part;
    W().synced.clear();
    W().unsynced.clear();
    W().namings = 0;
}

void FailFileSync(const std::string& part, int nth)
{
    std::lock_guard<std::mutex> g(W().lock);
    W().failPart = part;
    W().failNth = nth;
    W().syncs = 0;
}

int FileSyncs()
{
    std::lock_guard<std::mutex> g(W().lock);
    return W().syncs;
}

int AwaitFileSyncs(int count, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> g(W().lock);
    W().counted.wait_for(g, limit, [count] { return W().syncs >= count; });
    return W().syncs;
}

std::vector<std::string> UnsyncedNamings()
{
    std::lock_guard<std::mutex> g(W().lock);
    return W().unsynced;
}

int Namings()
{
    std::lock_guard<std::mutex> g(W().lock);
    return W().namings;
}

bool SyncedSinceWatching(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    std::lock_guard<std::mutex> g(W().lock);
    return W().synced.count({st.st_dev, st.st_ino}) > 0;
}

} // namespace vel::testing::fault

// The process's own calls come here first and go on to the C library.
extern "C" {

int fsync(int fd)
{
    static auto next = vel::testing::fault::Next<int (*)(int)>("fsync");
    return vel::testing::fault::Sync(next, fd);
}

int fdatasync(int fd)
{
    static auto next = vel::testing::fault::Next<int (*)(int)>("fdatasync");
    return vel::testing::fault::Sync(next, fd);
}

int syncfs(int fd)
{
    static auto next = vel::testing::fault::Next<int (*)(int)>("syncfs");
    if (vel::testing::fault::FailFileSystemSync()) {
        errno = ENOSPC;
        return -1;
    }
    const int rc = next(fd);
    if (rc == 0) vel::testing::fault::SyncedFileSystem(fd);
    return rc;
}

int rename(const char* from, const char* to)
{
    static auto next = vel::testing::fault::Next<int (*)(const char*, const char*)>("rename");
    vel::testing::fault::Naming(from, to);
    return next(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    static auto next = vel::testing::fault::Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (fromDir == AT_FDCWD) vel::testing::fault::Naming(from, to);
    return next(fromDir, from, toDir, to, flags);
}

// A file made without a name (O_TMPFILE) gets one by a link of its
// descriptor's entry in /proc: the file followed is the one named.
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    static auto next = vel::testing::fault::Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (fromDir == AT_FDCWD && toDir == AT_FDCWD) vel::testing::fault::Naming(from, to, true);
    return next(fromDir, from, toDir, to, flags);
}

} // extern "C"
