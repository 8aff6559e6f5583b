#include "NamedMutex.h"

#include "KernelInternal.h"
#include "Sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace vel {

namespace {

// A mutex. A named one also holds one descriptor of its lock file: a shared
// flock on it says "this process has a handle", a write lock on byte 0 of the
// same open file says "a thread of this process owns the mutex". Both go when
// the process ends, however it ends.
class MutexObject : public KernelObject {
public:
    explicit MutexObject(int fd = -1) : m_fd(fd) {}
    ~MutexObject() override
    {
        if (m_fd >= 0) close(m_fd);
    }
    bool Waitable() const override { return true; }
    bool Polled() const override { return m_fd >= 0; }

    bool Ready(DWORD tid) override
    {
        if (m_owner == tid) return true;
        if (m_owner != 0) return false;
        if (m_fd < 0 || m_crossHeld) return true;
        m_crossHeld = LockByte(F_WRLCK);
        return m_crossHeld;
    }

    bool Take(DWORD tid) override;

    void Untake(DWORD) override
    {
        if (m_owner == 0) DropCross();
    }

    // Under KernelLock().
    bool Release(DWORD tid)
    {
        if (m_owner != tid || m_count == 0) return false;
        if (--m_count == 0) Free(false);
        return true;
    }

    // Under KernelLock(): the owner is gone.
    void Free(bool abandoned)
    {
        m_owner = 0;
        m_count = 0;
        m_abandoned = abandoned;
        DropCross();
        WakeWaiters();
    }

    DWORD Owner() const { return m_owner; }

private:
    bool LockByte(short type)
    {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 1;
        return fcntl(m_fd, F_OFD_SETLK, &fl) == 0;
    }

    void DropCross()
    {
        if (m_fd >= 0 && m_crossHeld) LockByte(F_UNLCK);
        m_crossHeld = false;
    }

    int m_fd;
    bool m_crossHeld = false;
    DWORD m_owner = 0;
    int m_count = 0;
    bool m_abandoned = false;
};

// Mutexes owned by some thread right now; a thread that ends still owning
// one abandons it. Under KernelLock().
std::vector<std::weak_ptr<MutexObject>>& Owned()
{
    static auto* v = new std::vector<std::weak_ptr<MutexObject>>;
    return *v;
}

bool MutexObject::Take(DWORD tid)
{
    if (m_owner != tid) {
        m_owner = tid;
        m_count = 0;
        Owned().push_back(std::static_pointer_cast<MutexObject>(shared_from_this()));
    }
    ++m_count;
    bool abandoned = m_abandoned;
    m_abandoned = false;
    return abandoned;
}

struct ThreadExitSentinel {
    DWORD tid = GetCurrentThreadId();
    ~ThreadExitSentinel()
    {
        std::lock_guard<std::mutex> lock(detail::KernelMutex());
        auto& owned = Owned();
        std::vector<std::shared_ptr<MutexObject>> mine;
        for (auto it = owned.begin(); it != owned.end();) {
            auto m = it->lock();
            if (!m || m->Owner() == 0) {
                it = owned.erase(it);
            } else {
                if (m->Owner() == tid) mine.push_back(m);
                ++it;
            }
        }
        for (auto& m : mine) m->Free(true);
    }
};

void NoteOwnerThread()
{
    thread_local ThreadExitSentinel sentinel;
    (void)sentinel.tid;
}

bool SafeFolder(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (lstat(path.c_str(), &st) != 0) return false;
    }
    // A folder in /tmp with a guessable name must be ours, or another user
    // could hold our locks or point them elsewhere.
    return S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// Kernel-object names may carry a session prefix; the rest must not escape
// the folder.
std::string LockFileName(LPCTSTR name)
{
    std::wstring n(name);
    for (const wchar_t* prefix : {L"Global\\", L"Local\\"}) {
        if (n.rfind(prefix, 0) == 0) n.erase(0, wcslen(prefix));
    }
    for (wchar_t& c : n) {
        if (c == L'/' || c == L'\\' || c == 0) c = L'_';
    }
    if (n == L"." || n == L"..") n = L"_" + n;
    return WideToUtf8(n) + ".mutex";
}

// Opens the lock file of `name` and registers this process's handle on it.
// `existed`: another process already had one.
int OpenLockFile(LPCTSTR name, bool create, bool* existed)
{
    std::string folder = NamedObjectFolder().ToUtf8();
    if (!SafeFolder(folder)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    std::string path = folder + "/" + LockFileName(name);
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return -1;
    }
    // Byte 1 serialises the check below between processes, so two programs
    // starting together cannot both see themselves as the first.
    struct flock guard {};
    guard.l_type = F_WRLCK;
    guard.l_whence = SEEK_SET;
    guard.l_start = 1;
    guard.l_len = 1;
    while (fcntl(fd, F_OFD_SETLKW, &guard) != 0 && errno == EINTR) {
    }
    bool first = flock(fd, LOCK_EX | LOCK_NB) == 0;
    flock(fd, LOCK_SH);
    guard.l_type = F_UNLCK;
    fcntl(fd, F_OFD_SETLK, &guard);
    if (!create && first) {
        // Nobody has it: OpenMutex finds nothing.
        close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    *existed = !first;
    return fd;
}

// Under KernelLock(): this process's mutex called `name` (null when there is
// none); false when the name belongs to another kind of object.
bool FindNamedMutex(LPCTSTR name, std::shared_ptr<MutexObject>* m)
{
    auto found = FindNamedObject(name);
    *m = std::dynamic_pointer_cast<MutexObject>(found);
    if (found && !*m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

std::shared_ptr<MutexObject> MutexOf(HANDLE h)
{
    auto m = HandleObjectAs<MutexObject>(h);
    if (!m) SetLastError(ERROR_INVALID_HANDLE);
    return m;
}

} // namespace

namespace detail {
void NoteThreadMayOwnMutex() { NoteOwnerThread(); }
} // namespace detail

CString NamedObjectFolder()
{
    if (const char* env = std::getenv("XDG_RUNTIME_DIR"); env && *env) {
        struct stat st {};
        if (stat(env, &st) == 0 && S_ISDIR(st.st_mode)) return CString(env);
    }
    return CString((std::string("/tmp/brenmora-") + std::to_string(getuid())).c_str());
}

} // namespace vel

using vel::detail::KernelMutex;

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCTSTR lpName)
{
    const DWORD tid = GetCurrentThreadId();
    std::shared_ptr<vel::MutexObject> m;
    bool existed = false;
    if (lpName && *lpName) {
        std::lock_guard<std::mutex> lock(KernelMutex());
        if (!vel::FindNamedMutex(lpName, &m)) return nullptr;
        if (m) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return vel::NewHandle(m);
        }
    }
    if (lpName && *lpName) {
        int fd = vel::OpenLockFile(lpName, true, &existed);
        if (fd < 0) return nullptr;
        m = std::make_shared<vel::MutexObject>(fd);
    } else {
        m = std::make_shared<vel::MutexObject>();
    }
    {
        std::lock_guard<std::mutex> lock(KernelMutex());
        std::shared_ptr<vel::MutexObject> found;
        if (!vel::FindNamedMutex(lpName, &found)) return nullptr;
        if (found) {
            // Another thread of this process created it meanwhile.
            m = found;
            existed = true;
        } else {
            vel::AddNamedObject(lpName, m);
            if (bInitialOwner && !existed && m->Ready(tid)) {
                m->Take(tid);
                vel::detail::NoteThreadMayOwnMutex();
            }
        }
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return vel::NewHandle(m);
}

HANDLE OpenMutex(DWORD, BOOL, LPCTSTR lpName)
{
    if (!lpName || !*lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(KernelMutex());
        std::shared_ptr<vel::MutexObject> m;
        if (!vel::FindNamedMutex(lpName, &m)) return nullptr;
        if (m) return vel::NewHandle(m);
    }
    bool existed = false;
    int fd = vel::OpenLockFile(lpName, false, &existed);
    if (fd < 0) return nullptr;
    auto m = std::make_shared<vel::MutexObject>(fd);
    std::lock_guard<std::mutex> lock(KernelMutex());
    if (auto found = std::dynamic_pointer_cast<vel::MutexObject>(vel::FindNamedObject(lpName))) return vel::NewHandle(found);
    vel::AddNamedObject(lpName, m);
    return vel::NewHandle(m);
}

BOOL ReleaseMutex(HANDLE hMutex)
{
    auto m = vel::MutexOf(hMutex);
    if (!m) return FALSE;
    std::lock_guard<std::mutex> lock(KernelMutex());
    if (!m->Release(GetCurrentThreadId())) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
