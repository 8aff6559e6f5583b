// The log of every process: one buffer behind one lock, written as UTF-16LE
// to three rotating files in the program folder.
#include "SuperLog.h"

#include "CodePage.h"

#include "Util.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr long long kRotateLen = 5242880;   // a file past this size moves the log on
constexpr size_t kFlushChars = 3073;        // unflushed lines are written past this size
constexpr size_t kBufferCap = 4u << 20;     // characters kept while no file can be opened
constexpr int kDefaultMaxLen = 5242880;
constexpr int kShareMemBytes = 1024;
constexpr auto kReopenPause = std::chrono::seconds(3);

// The whole state of the log in this process. The lock is recursive because the public methods
// call each other while they hold it: WriteLog calls WriteLogToFile, which may call OpenLogFile.
// seq numbers the next file to open, so the open one has index (seq - 1) % 3.
struct LogState {
    std::recursive_mutex lock;
    std::wstring buffer;
    FILE* file = nullptr;
    CString filePath;
    CString folder;              // program folder the log was started in
    bool started = false;
    int status = CSuperLog::enLogNotOpen;
    int seq = 0;
    int level = 1;
    int maxLen = kDefaultMaxLen;
    std::atomic<bool> run{true};
    CString timeStr;
    std::chrono::steady_clock::time_point lastReopen{};
    // shared level block
    std::string shmName = "/SuperLogShareMem";
    int shmFd = -1;
    wchar_t* shmView = nullptr;
    bool shmAnnounced = false;
};

// Never destroyed: other libraries may still log from their own static
// destructors after this one has gone.
LogState& S()
{
    static LogState* s = new LogState;
    return *s;
}

// The caller must hold the lock, as buffer and the time string are shared.
void AppendLine(LogState& s, const wchar_t* text, int level)
{
    s.buffer += CSuperLog::GetCurTimeStr().str();
    if (level == CSuperLog::enLogInfoError) s.buffer += L"Error! ";
    s.buffer += text;
    s.buffer += L"\r\n";
    // Drops the oldest characters, so the newest lines survive a long time without a file; the
    // first line left may be cut in the middle.
    if (s.buffer.size() > kBufferCap) s.buffer.erase(0, s.buffer.size() - kBufferCap);
}

// Sees only bytes already flushed from the stream. A missing file or a failed query gives -1,
// which the callers treat as neither empty nor too long.
long long FileLength(FILE* f)
{
    struct stat st {};
    if (!f || fstat(fileno(f), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

// Clears the path too, so GetCurLogFilePath returns an empty string while no file is open.
void CloseFile(LogState& s)
{
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.filePath.Empty();
}

// Writes the mark of UTF-16LE into a file that is still empty.
int WriteMarkIfEmpty(FILE* f)
{
    if (!f) return -1;
    if (FileLength(f) != 0) return 0;
    if (std::fwrite("\xFF\xFE", 1, 2, f) != 2 || std::fflush(f) != 0) return -1;
    return 0;
}

// Opens file seq % 3 and moves seq on: seq 0 opens index 0, which is log1.txt or logup1.txt, and
// leaves seq at 1.
bool OpenAt(LogState& s, bool truncate)
{
    CString path = s.folder + L"/" + CSuperLog::LogFileNameFor(vel::GetModuleFilePath(), s.seq % 3);
    // Counted even if the open fails; OpenLogFile takes the step back before it tries again.
    ++s.seq;
    // The log holds statements with the shop's names and prices: its owner
    // alone reads it, as the database, whatever the process's mask and
    // however an older file was made.
    const int fd = ::open(path.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    // From here the stream owns the descriptor and fclose closes both; only when fdopen fails must
    // it be closed by hand.
    s.file = ::fdopen(fd, truncate ? "wb" : "ab");
    if (!s.file) {
        ::close(fd);
        return false;
    }
    s.filePath = path;
    WriteMarkIfEmpty(s.file);
    return true;
}

// started and folder are set first: OperaterConfig writes the log, which comes back to
// FollowProgramFolder, and that would start the log again without end. The level is shared last,
// once the configuration has been read, and replaces the one in the shared block.
void Start(LogState& s)
{
    s.started = true;
    s.folder = vel::GetProgramFolder();
    CSuperLog::OpenLogFile();
    CSuperLog::OperaterConfig(0);
    CSuperLog::SetLogLevelShareMem(s.level);
}

// The program folder can move under a running process (tests, a program
// started from another folder): the log follows it.
void FollowProgramFolder(LogState& s)
{
    CString folder = vel::GetProgramFolder();
    if (s.started && folder == s.folder) return;
    // Waiting lines belong to the old folder and are written before its file closes. Without an
    // open file they stay in the buffer for the new one.
    if (s.started && s.file && !s.buffer.empty()) {
        std::string bytes = vel::WideToUtf16Le(s.buffer);
        std::fwrite(bytes.data(), 1, bytes.size(), s.file);
        s.buffer.clear();
    }
    CloseFile(s);
    // Begins again with the first file. The status must not stay enLogFailed, or OpenLogFile would
    // step seq back.
    s.seq = 0;
    s.status = CSuperLog::enLogNotOpen;
    s.level = 1;
    s.maxLen = kDefaultMaxLen;
    Start(s);
}

// With create false it only attaches to a block that another process has made. The callers try
// that first and create one only if it fails. A mapping that exists is kept.
bool MapShareMem(LogState& s, bool create)
{
    if (s.shmView) return true;
    int fd = shm_open(s.shmName.c_str(), O_RDWR | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return false;
    if (create && ftruncate(fd, kShareMemBytes) != 0) {
        close(fd);
        return false;
    }
    void* view = mmap(nullptr, kShareMemBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        close(fd);
        return false;
    }
    s.shmFd = fd;
    s.shmView = static_cast<wchar_t*>(view);
    return true;
}

// Gives up this process's mapping only; the named block and the level in it remain for others.
void UnmapShareMem(LogState& s)
{
    if (s.shmView) munmap(s.shmView, kShareMemBytes);
    if (s.shmFd >= 0) close(s.shmFd);
    s.shmView = nullptr;
    s.shmFd = -1;
    s.shmAnnounced = false;
}

// Any level but 0 and 2 is stored as "1". wcsncpy fills the rest of its range with zeros, so no
// longer text from before shows through.
void StoreLevelText(wchar_t* view, int level)
{
    const wchar_t* text = level == 0 ? L"0" : level == 2 ? L"2" : L"1";
    std::wcsncpy(view, text, kShareMemBytes / sizeof(wchar_t) - 1);
    msync(view, kShareMemBytes, MS_SYNC);
}

// Opens the log at library load and closes it at unload.
struct LogLifetime {
    LogLifetime()
    {
        LogState& s = S();
        std::lock_guard lock(s.lock);
        // The log may already run if another static object wrote a line earlier; OpenLogFile then
        // keeps the open file.
        Start(s);
    }
    ~LogLifetime()
    {
        LogState& s = S();
        std::lock_guard lock(s.lock);
        s.run = false;
        // Lines not yet written would be lost with the process: write them.
        if (s.status == CSuperLog::enLogReady) CSuperLog::WriteLogToFile();
        // Set after the last write. It keeps later WriteLog calls from following the folder and
        // opening the log again during unload; their lines stay in memory.
        s.status = CSuperLog::enLogClosing;
        CloseFile(s);
        UnmapShareMem(s);
    }
};
LogLifetime g_logLifetime;

} // namespace

// Strips the folder and the .exe ending in any case, then maps any index to 1..3: 4 gives
// log2.txt, and -1 gives log3.txt because 3 is added before the second remainder.
CString CSuperLog::LogFileNameFor(const CString& strExePath, int iIndex)
{
    CString name = strExePath.Mid(strExePath.ReverseFind(L'/') + 1);
    if (name.Right(4).CompareNoCase(L".exe") == 0) name = name.Left(name.GetLength() - 4);
    CString stem = name == L"VelUpdate" ? L"logup" : L"log";
    CString file;
    file.Format(L"%s%d.txt", stem.GetString(), (iIndex % 3 + 3) % 3 + 1);
    return file;
}

// Lines gather in the buffer until bFlush is set or kFlushChars is passed. An empty text adds no
// line but can still force a write.
int CSuperLog::WriteLog(const CString& strText, int iLevel, bool bFlush)
{
    LogState& s = S();
    std::lock_guard lock(s.lock);
    if (s.status != enLogClosing) FollowProgramFolder(s);
    if (!strText.IsEmpty()) AppendLine(s, strText, iLevel);
    if (bFlush || s.buffer.size() > kFlushChars) WriteLogToFile();
    return 0;
}

int CSuperLog::WriteLog(const wchar_t* pszText, int iLevel, bool bFlush)
{
    if (!pszText) return -1;
    return WriteLog(CString(pszText), iLevel, bFlush);
}

int CSuperLog::WriteLogToFile()
{
    LogState& s = S();
    std::lock_guard lock(s.lock);
    if (s.status != enLogClosing) FollowProgramFolder(s);
    // While the log is in the failed state, this path tries to reopen it once per kReopenPause, so
    // that frequent log calls don't each hit the disk.
    if (s.status == enLogFailed && std::chrono::steady_clock::now() - s.lastReopen >= kReopenPause) {
        // A locked or missing folder may come back; keep the lines until then.
        s.lastReopen = std::chrono::steady_clock::now();
        OpenLogFile();
    }
    if (!s.file || s.buffer.empty()) return 0;
    // Until a file is ready the buffer is left alone, and the lines go out with a later call.
    if (s.status != enLogReady && s.status != enLogClosing) return 0;
    std::string bytes = vel::WideToUtf16Le(s.buffer);
    if (std::fwrite(bytes.data(), 1, bytes.size(), s.file) != bytes.size() || std::fflush(s.file) != 0)
        s.status = enLogFailed;
    s.buffer.clear();
    // Rotate as soon as the file passes the limit, not only at the next start.
    if (s.status == enLogReady && FileLength(s.file) > kRotateLen) OpenLogFile();
    return 0;
}

// Returns a reference to one shared string that the next call overwrites; the callers here hold
// the lock while they use it.
CString& CSuperLog::GetCurTimeStr()
{
    LogState& s = S();
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S ", &tm);
    s.timeStr = buf;
    return s.timeStr;
}

// Opens the current file or moves on to one with room. After a failure seq goes back by one, so
// that the same file is tried again and none is skipped.
int CSuperLog::OpenLogFile()
{
    LogState& s = S();
    std::lock_guard lock(s.lock);
    if (s.status == enLogFailed && s.seq != 0) {
        --s.seq;
        CloseFile(s);
    }
    if (s.folder.IsEmpty()) return s.status = enLogFailed;
    if (!s.file && !OpenAt(s, false)) return s.status = enLogFailed;
    for (int rotation = 0; rotation < 3; ++rotation) {
        if (FileLength(s.file) <= kRotateLen) break;
        // The first round appends to files from earlier runs. With all three too long, seq is 1, 2
        // and 3 at the successive checks, so only the third step empties a file, the first one.
        // From then on each rotation empties the file it enters.
        bool truncate = s.seq >= 3;
        CloseFile(s);
        if (!OpenAt(s, truncate)) return s.status = enLogFailed;
    }
    std::fseek(s.file, 0, SEEK_END);
    return s.status = enLogReady;
}

// Reads the settings for iWrite 0 and saves them otherwise. Values out of range are logged and
// replaced by the defaults: level 1 outside 0..2, and kDefaultMaxLen outside 30721..1073741824.
int CSuperLog::OperaterConfig(int iWrite)
{
    LogState& s = S();
    std::lock_guard lock(s.lock);
    CString folder = vel::GetProgramFolder();
    if (folder.IsEmpty()) {
        AppendLine(s, L"GetModuleFileName失败。", enLogInfoError);
        WriteLogToFile();
        return -1;
    }
    CString ini = folder + L"\\SuperLog.ini";
    if (iWrite) {
        CString len;
        len.Format(L"%d", s.maxLen);
        WritePrivateProfileString(L"SuperLog", L"LogLevel", s.level == 0 ? L"0" : s.level == 2 ? L"2" : L"1", ini);
        WritePrivateProfileString(L"SuperLog", L"MaxLogFileLen", len, ini);
        return 0;
    }
    int level = static_cast<int>(GetPrivateProfileInt(L"SuperLog", L"LogLevel", 1, ini));
    if (level < 0 || level > 2) {
        AppendLine(s, L"日志级别配置非法。", enLogInfoError);
        level = 1;
    }
    // The cast to int turns results above 2147483647 negative, so the lower bound rejects them.
    long long maxLen = static_cast<int>(GetPrivateProfileInt(L"SuperLog", L"MaxLogFileLen", kDefaultMaxLen, ini));
    if (maxLen < 30721 || maxLen > 1073741824) {
        AppendLine(s, L"最大文件长度配置非法。", enLogInfoError);
        maxLen = kDefaultMaxLen;
    }
    s.level = level;
    s.maxLen = static_cast<int>(maxLen);
    WriteLogToFile();
    return 0;
}

// Returns the level that all processes with the same block name share, and maps the block on first
// use. Without a block it falls back to this process's own level, so that CheckLogLevel sees no
// change.
int CSuperLog::GetLogLevelShareMem()
{
    LogState& s = S();
    std::lock_guard lock(s.lock);
    if (!s.shmView) {
        if (MapShareMem(s, false)) {
            if (!s.shmAnnounced) {
                s.shmAnnounced = true;
                std::wstring found(s.shmView, wcsnlen(s.shmView, kShareMemBytes / sizeof(wchar_t)));
                s.buffer += GetCurTimeStr().str() + found + L"\r\n";
                WriteLogToFile();
            }
        } else if (MapShareMem(s, true)) {
            StoreLevelText(s.shmView, s.level);
        } else {
            AppendLine(s, L"创建共享内存失败。", enLogInfoError);
            WriteLogToFile();
            return s.level;
        }
    }
    // Other processes write this block, so the search for the NUL stops at its end. Text other
    // than "0" or "2" counts as level 1, as does a block still full of zeros.
    std::wstring text(s.shmView, wcsnlen(s.shmView, kShareMemBytes / sizeof(wchar_t)));
    if (text == L"0") return 0;
    if (text == L"2") return 2;
    return 1;
}

int CSuperLog::SetLogLevelShareMem(int iLevel)
{
    LogState& s = S();
    std::lock_guard lock(s.lock);
    if (!MapShareMem(s, false) && !MapShareMem(s, true)) return 0;
    StoreLevelText(s.shmView, iLevel);
    return 0;
}

// Takes over a level that another process has put in the shared block and saves it to the ini
// file, where the next start finds it. s.level must change before OperaterConfig(1), which writes
// that field.
int CSuperLog::CheckLogLevel()
{
    LogState& s = S();
    std::lock_guard lock(s.lock);
    int shared = GetLogLevelShareMem();
    if (shared != s.level) {
        SetLogLevelShareMem(shared);
        s.level = shared;
        OperaterConfig(1);
    }
    return 0;
}

// Body of the log thread. A pass lasts about 300 ms: every second one writes the buffer and checks
// the level, and every fortieth, after some 12 s, calls OpenLogFile to check the length. The lock
// is not held during the pauses, so other threads can go on logging.
unsigned int CSuperLog::LogProcStart(void* /*pParam*/)
{
    LogState& s = S();
    {
        std::lock_guard lock(s.lock);
        // Follow a moved program folder before the line is kept, or the line
        // would be written to the file of the folder left behind.
        if (s.status != enLogClosing) FollowProgramFolder(s);
        AppendLine(s, L"日志线程启动.", enLogInfoNormal);
        WriteLogToFile();
    }
    for (unsigned pass = 2; s.run; ++pass) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!s.run) break;
        if (pass % 2 == 0) {
            WriteLogToFile();
            CheckLogLevel();
        }
        // A failed log is tried at once and again after 3 s, and this goes on with each pass until
        // it opens.
        if (pass % 40 == 0 || GetStatus() == enLogFailed) {
            if (OpenLogFile() == enLogFailed) {
                std::this_thread::sleep_for(std::chrono::milliseconds(3000));
                OpenLogFile();
            }
        }
    }
    std::lock_guard lock(s.lock);
    AppendLine(s, L"日志线程退出.", enLogInfoNormal);
    WriteLogToFile();
    CloseFile(s);
    s.status = enLogThreadEnded;
    return 0;
}

// Only asks the thread to end. It notices after its current pause, writes its last line and closes
// the file.
void CSuperLog::StopLogThread() { S().run = false; }

int CSuperLog::GetLogLevel()
{
    LogState& s = S();
    std::lock_guard lock(s.lock);
    return s.level;
}

int CSuperLog::GetMaxLogFileLen()
{
    LogState& s = S();
    std::lock_guard lock(s.lock);
    return s.maxLen;
}

int CSuperLog::GetStatus()
{
    LogState& s = S();
    std::lock_guard lock(s.lock);
    return s.status;
}

CString CSuperLog::GetCurLogFilePath()
{
    LogState& s = S();
    std::lock_guard lock(s.lock);
    return s.filePath;
}

void CSuperLog::UseShareMemName(const char* pszName)
{
    LogState& s = S();
    std::lock_guard lock(s.lock);
    // The old mapping must go first: MapShareMem keeps an existing view and would never look at
    // the new name. A null or empty name brings back the default.
    UnmapShareMem(s);
    s.shmName = pszName && *pszName ? pszName : "/SuperLogShareMem";
}
