#include "VelTest.h"

#include "CodePage.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vel::testing {

std::string MakeTempFolder(const char* tag)
{
    std::string tmpl = (fs::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

bool PollUntil(const std::function<bool()>& cond, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (cond()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

long CurrentThreadNumber() { return static_cast<long>(::syscall(SYS_gettid)); }

bool ThreadIsWaiting(long threadNumber)
{
    const std::string task = "/proc/self/task/" + std::to_string(threadNumber);
    // The state follows the name in parentheses, which may hold anything.
    const std::string stat = ReadFileBytes(task + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S') return false;
    const std::string call = ReadFileBytes(task + "/syscall");
    if (call.empty()) return true; // a kernel that does not tell: asleep is all there is to know
    std::istringstream in(call);
    long number = -1;
    if (!(in >> number)) return false;
    return number == SYS_futex || number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

void RemoveTree(const std::string& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

void ProgramFolderTest::SetUp()
{
    m_folder = MakeTempFolder("velprog");
    vel::SetProgramFolder(CString(m_folder));
    // Tests never touch the user's real registry store.
    vel::SetRegistryFile(CString((m_folder + "/registry.json").c_str()));
}

namespace {

// With VEL_SECRET_SCAN_DIR set, the files a test left in its program folder
// (logs, settings, packets; no databases or pictures) are kept there for
// the secret scan that ctest runs after every test.
void KeepForSecretScan(const std::string& folder)
{
    const char* out = std::getenv("VEL_SECRET_SCAN_DIR");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!out || !*out || !info) return;
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const fs::path target = fs::path(out) / name;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Links lead out of the folder (the build's pictures, system files):
        // not what the test wrote, and resolved they would name places
        // outside the scan folder.
        if (it->is_symlink(ec) || !it->is_regular_file(ec) || it->file_size(ec) > 4 * 1024 * 1024) continue;
        const std::string ext = it->path().extension().string();
        if (ext == ".db" || ext == ".png" || ext == ".bmp" || ext == ".jpg" || ext == ".so") continue;
        const fs::path to = target / it->path().lexically_relative(folder);
        fs::create_directories(to.parent_path(), ec);
        fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, ec);
    }
}

} // namespace

void ProgramFolderTest::TearDown()
{
    KeepForSecretScan(m_folder);
    vel::ResetProgramFolder();
    vel::ResetRegistryFile();
    if (!HasFailure() || std::getenv("VEL_KEEP_TEST_FOLDERS") == nullptr) RemoveTree(m_folder);
}

std::string ProgramFolderTest::Path(const std::string& relative) const
{
    return (fs::path(m_folder) / relative).string();
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::wstring ReadTextFile(const std::string& path)
{
    std::string b = ReadFileBytes(path);
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE)
        return vel::Utf16LeToWide(std::string_view(b).substr(2));
    if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) b.erase(0, 3);
    return vel::Utf8ToWide(b);
}

} // namespace vel::testing
