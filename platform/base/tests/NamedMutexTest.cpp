/*
 * Checks named mutexes between real processes. A Holder forks a child that creates the mutex,
 * reports what it saw through a pipe and then lives until it is killed, while the test makes its
 * own calls on the same name. The fixture points XDG_RUNTIME_DIR at a temporary folder before each
 * test, and a Holder's child inherits that setting, so both sides look in the same place.
 */
#include "VelTest.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A child process that creates the named mutex, reports GetLastError and
// whether it could take the mutex, then keeps its handle (and its initial
// ownership) until killed.
class Holder {
public:
    // Returns after the child's report has arrived, so the tests can go on without sleeping.
    Holder(const wchar_t* name, BOOL initialOwner)
    {
        if (pipe(m_report) != 0 || pipe(m_go) != 0) throw std::runtime_error("pipe");
        m_pid = fork();
        if (m_pid == 0) {
            HANDLE h = CreateMutex(nullptr, initialOwner, name);
            // A braced list is evaluated from left to right, so GetLastError is read before the
            // wait can change it. With initial ownership the wait adds a second level, which the
            // release below takes away again.
            DWORD answer[2] = {h ? GetLastError() : 0xFFFFFFFFu,
                               h ? WaitForSingleObject(h, 0) : 0xFFFFFFFFu};
            // Keeps only the initial ownership.
            if (answer[1] == WAIT_OBJECT_0) ReleaseMutex(h);
            if (write(m_report[1], answer, sizeof(answer)) != sizeof(answer)) _exit(3);
            char c;
            // Nothing is written to this pipe and the child has its own copy of the write end, so
            // the read blocks until the kill.
            if (read(m_go[0], &c, 1) < 0) _exit(4);
            _exit(0);
        }
        // A short report leaves a value that matches none of the expected errors.
        if (read(m_report[0], m_answer, sizeof(m_answer)) != sizeof(m_answer)) m_answer[0] = 0xDEAD;
    }
    ~Holder()
    {
        if (m_pid > 0) Kill();
        for (int fd : {m_report[0], m_report[1], m_go[0], m_go[1]}) close(fd);
    }
    DWORD CreateError() const { return m_answer[0]; }
    DWORD OwnWait() const { return m_answer[1]; }
    void Kill()
    {
        // SIGKILL leaves the child no chance to release or close anything. Waiting for it makes
        // sure that it is gone before the test goes on.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        // Tells the destructor that no child is left. kill with -1 would address every process the
        // user may signal.
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_report[2] = {-1, -1};
    int m_go[2] = {-1, -1};
    // The error after CreateMutex, then the result of the child's wait.
    DWORD m_answer[2] = {0, 0};
};

class NamedMutex : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Kept apart from the text, since a variable set to nothing is not the same as one that is
        // unset.
        m_hadOld = old != nullptr;
        if (old) m_old = old;
        m_folder = vel::testing::MakeTempFolder("velrun");
        setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadOld) {
            setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        vel::testing::RemoveTree(m_folder);
    }
    std::string m_folder, m_old;
    bool m_hadOld = false;
};

TEST_F(NamedMutex, AnotherProcessHavingItGivesAlreadyExistsUntilItDies)
{
    const wchar_t* name = L"Brenmora";
    Holder other(name, FALSE);
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), other.CreateError());

    HANDLE mine = CreateMutex(nullptr, FALSE, name);
    ASSERT_NE(nullptr, mine);
    // An existing mutex still gives a valid handle; only the last error tells the two cases apart.
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    HANDLE again = CreateMutex(nullptr, FALSE, name);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    // Both handles go before the kill, so that afterwards nobody has the name and the next create
    // is the first again.
    CloseHandle(again);
    CloseHandle(mine);

    other.Kill();
    HANDLE after = CreateMutex(nullptr, FALSE, name);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError()) << "the dead holder released it";
    // While this process has it, a new process sees it.
    Holder third(name, FALSE);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), third.CreateError());
    // The child has to go before the handle here is closed, or it would keep the name in use for
    // the last check.
    third.Kill();
    CloseHandle(after);

    HANDLE last = CreateMutex(nullptr, FALSE, name);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError()) << "closing the last handle released it";
    CloseHandle(last);
}

TEST_F(NamedMutex, OwnershipCrossesProcessesAndEndsWithTheOwner)
{
    const wchar_t* name = L"Local\\vel-owned";
    Holder owner(name, TRUE);
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), owner.CreateError());
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), owner.OwnWait());

    HANDLE h = CreateMutex(nullptr, TRUE, name); // initial ownership is ignored: it exists
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(h, 50));
    owner.Kill();
    // The owner's death frees the mutex, and the wait reports a plain WAIT_OBJECT_0 rather than
    // WAIT_ABANDONED. From here on this process owns it.
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(h, vel::testing::kEventBoundMs));

    Holder waiter(name, FALSE);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), waiter.CreateError());
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), waiter.OwnWait()) << "this process owns it now";
    waiter.Kill();
    EXPECT_TRUE(ReleaseMutex(h));
    Holder next(name, FALSE);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), next.OwnWait());
    next.Kill();
    CloseHandle(h);
}

TEST_F(NamedMutex, OpenFindsOnlyAMutexSomeoneHas)
{
    const wchar_t* name = L"vel-open";
    EXPECT_EQ(nullptr, OpenMutex(MUTEX_ALL_ACCESS, FALSE, name));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    Holder other(name, FALSE);
    HANDLE h = OpenMutex(MUTEX_ALL_ACCESS, FALSE, name);
    ASSERT_NE(nullptr, h);
    // The child took the mutex only for a moment and released it before reporting, so it is free.
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(h, 0));
    EXPECT_TRUE(ReleaseMutex(h));
    CloseHandle(h);
}

TEST_F(NamedMutex, ANameTakenByAnEventIsNoMutex)
{
    // Events and mutexes share one set of names. A clash of kinds is an invalid handle, not a
    // missing file.
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, L"vel-shared-name");
    EXPECT_EQ(nullptr, CreateMutex(nullptr, FALSE, L"vel-shared-name"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_EQ(nullptr, OpenMutex(MUTEX_ALL_ACCESS, FALSE, L"vel-shared-name"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    CloseHandle(e);
}

TEST_F(NamedMutex, NamesStayInsideTheRuntimeFolder)
{
    // Separators and dots in the name must not act as a path: one regular file directly in the
    // folder is expected, and nothing beside it.
    HANDLE h = CreateMutex(nullptr, FALSE, L"Global\\..\\..\\escape/x");
    ASSERT_NE(nullptr, h);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_folder)) {
        ++files;
        EXPECT_TRUE(e.is_regular_file()) << e.path();
    }
    EXPECT_EQ(1, files);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_folder).parent_path() / "escape"));
    CloseHandle(h);
}

TEST_F(NamedMutex, FallsBackToAPrivateTmpFolder)
{
    // An unset variable and one naming a missing folder lead to the same fallback, whose name
    // carries the user ID.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(CString((std::string("/tmp/brenmora-") + std::to_string(getuid())).c_str()), vel::NamedObjectFolder());
    setenv("XDG_RUNTIME_DIR", (m_folder + "/missing").c_str(), 1);
    EXPECT_EQ(CString((std::string("/tmp/brenmora-") + std::to_string(getuid())).c_str()), vel::NamedObjectFolder());
    setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    EXPECT_EQ(CString(m_folder.c_str()), vel::NamedObjectFolder());
}

} // namespace
