/*
 * Exercises the log writer through its static interface: line layout, buffering, file rotation,
 * settings, file mode, the shared level block and use from several threads. A line goes into a
 * memory buffer first and reaches log1.txt when the caller asks for a flush, when the buffer
 * passes its limit or when the writer thread picks it up. Past the size limit the output moves on
 * to log2.txt and log3.txt and then returns to an emptied log1.txt. The log state is static and
 * follows the program folder, so tests change folders to make it open other files.
 */
#include "SuperLog.h"

#include "VelTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <regex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using vel::testing::ProgramFolderTest;
using vel::testing::ReadFileBytes;
using vel::testing::ReadTextFile;
using vel::testing::WriteFileBytes;

namespace {

// 5 * 1024 * 1024 bytes, the size past which the log moves to its next file.
constexpr size_t kLimit = 5242880;

class LogTest : public ProgramFolderTest {
protected:
    std::wstring Log(int n) const { return ReadTextFile(Path("log" + std::to_string(n) + ".txt")); }
    // Raw bytes, for checks on the byte-order mark and on exact sizes; Log above gives decoded
    // text instead.
    std::string LogBytes(int n) const { return ReadFileBytes(Path("log" + std::to_string(n) + ".txt")); }
    size_t LogSize(int n) const { return std::filesystem::file_size(Path("log" + std::to_string(n) + ".txt")); }
};

std::string Utf8(const std::wstring& w) { return CString(w).ToUtf8(); }

TEST_F(LogTest, LineLayoutPerLevel)
{
    struct Case { int level; const char* pattern; };
    // Levels 0 and 1 share one layout, and level 2 puts "Error! " between the time and the text.
    const Case cases[] = {
        {0, R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d level0 text\r\n)"},
        {1, R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d level1 text\r\n)"},
        {2, R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Error! level2 text\r\n)"},
    };
    for (const Case& c : cases) {
        CString text;
        text.Format(L"level%d text", c.level);
        EXPECT_EQ(CSuperLog::WriteLog(text, c.level, true), 0);
    }
    std::string all = Utf8(Log(1));
    std::string expected;
    for (const Case& c : cases) expected += c.pattern;
    // regex_match has to cover the whole text, so the joined patterns also prove the order of the
    // lines and that nothing stands between or after them.
    EXPECT_TRUE(std::regex_match(all, std::regex(expected))) << all;
    std::string bytes = LogBytes(1);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos) << "a second byte-order mark";
}

TEST_F(LogTest, OnlyItsOwnerReadsALogNewOrOlder)
{
    // Under the widest mask, and for a file left readable by an older run.
    const mode_t mask = ::umask(0);
    std::string other = vel::testing::MakeTempFolder("velprog-mode");
    // The older file exists before the log opens it, and its mode is widened to 0666 next. The log
    // therefore has to narrow an existing file, not just create new ones with a narrow mode.
    WriteFileBytes(other + "/log1.txt", "");
    ::chmod((other + "/log1.txt").c_str(), 0666);
    struct Case {
        std::string folder;
        const char* what;
    } cases[] = {{Folder().ToUtf8(), "new"}, {other, "older"}};
    for (const Case& c : cases) {
        // Changing the program folder makes the next write open log1.txt in that folder, which
        // gives one pass with a new file and one with the older file.
        vel::SetProgramFolder(CString(c.folder.c_str()));
        CSuperLog::WriteLog(L"SELECT * FROM T_Prod WHERE ProdName='绿茶'", 1, true);
        struct stat st {};
        ASSERT_EQ(0, ::stat((c.folder + "/log1.txt").c_str(), &st)) << c.what;
        EXPECT_EQ(0600u, st.st_mode & 0777u) << c.what;
    }
    ::umask(mask);
    // Points the log back to the fixture's folder before the other folder is deleted.
    vel::SetProgramFolder(Folder());
    vel::testing::RemoveTree(other);
}

TEST_F(LogTest, NullTextIsRefusedAndEmptyTextOnlyFlushes)
{
    // The cast gives the null pointer a string type. The result is -1, where an accepted line
    // returns 0.
    EXPECT_EQ(CSuperLog::WriteLog(static_cast<const wchar_t*>(nullptr), 1, true), -1);
    CSuperLog::WriteLog(L"kept in memory", 1, false);
    EXPECT_EQ(Log(1).find(L"kept in memory"), std::wstring::npos);
    // An empty text with the flush flag pushes out what is buffered and adds no line of its own,
    // hence the single line break counted below.
    CSuperLog::WriteLog(L"", 1, true);
    std::wstring text = Log(1);
    EXPECT_NE(text.find(L"kept in memory\r\n"), std::wstring::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 1);
}

TEST_F(LogTest, BufferIsWrittenOnceItPassesItsLimit)
{
    // With 19 characters of time, a blank and the line end, each line takes 1022 characters. Three
    // make 3066 and stay in memory; the fourth brings 4088 and forces the write.
    CString line(L'x', 1000);
    CSuperLog::WriteLog(line, 1, false);
    CSuperLog::WriteLog(line, 1, false);
    CSuperLog::WriteLog(line, 1, false);
    EXPECT_EQ(Log(1), L"");
    CSuperLog::WriteLog(line, 1, false);  // past 3073 characters now
    std::wstring text = Log(1);
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 4);
}

TEST_F(LogTest, ReopeningAnExistingFileAddsNoSecondMark)
{
    CSuperLog::WriteLog(L"first", 1, true);
    std::string other = vel::testing::MakeTempFolder("velprog-other");
    // Going to another folder and back makes the log close and reopen the first log1.txt, which by
    // then already starts with a mark.
    vel::SetProgramFolder(CString(other));
    CSuperLog::WriteLog(L"elsewhere", 1, true);
    vel::SetProgramFolder(Folder());
    CSuperLog::WriteLog(L"second", 1, true);
    std::string bytes = LogBytes(1);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos);
    std::wstring text = Log(1);
    EXPECT_NE(text.find(L"first"), std::wstring::npos);
    EXPECT_NE(text.find(L"second"), std::wstring::npos);
    EXPECT_EQ(text.find(L"elsewhere"), std::wstring::npos);
    vel::testing::RemoveTree(other);
}

TEST_F(LogTest, LongFirstFileAtStartContinuesInTheSecond)
{
    // Two mark bytes plus kLimit put this file just over the limit before the log opens it.
    WriteFileBytes(Path("log1.txt"), "\xFF\xFE" + std::string(kLimit, 'a'));
    // The length is given because the text holds zero bytes: 2 for the mark and 5 characters of 2
    // bytes make 12. Without it the string would end at the first zero.
    WriteFileBytes(Path("log2.txt"), std::string("\xFF\xFEo\0l\0d\0\r\0\n\0", 12));
    CSuperLog::WriteLog(L"after restart", 1, true);
    // The full file is left as it was, and log2.txt is continued after its old line instead of
    // being emptied.
    EXPECT_EQ(LogBytes(1).size(), kLimit + 2);
    std::wstring second = Log(2);
    EXPECT_EQ(second.substr(0, 5), L"old\r\n");
    EXPECT_NE(second.find(L"after restart"), std::wstring::npos);
}

TEST_F(LogTest, RotatesWhileRunningAndTheFourthFileStartsEmpty)
{
    // Fill log1 past the limit through the log itself.
    CString chunk(L'x', 100000);
    // This first flushed line creates log1.txt; the loop below asks for its size, and file_size
    // throws when the file is missing.
    CSuperLog::WriteLog(L"start", 1, true);
    while (LogSize(1) <= kLimit) CSuperLog::WriteLog(chunk, 1, true);
    // A chunk line takes 200044 bytes at two bytes a character, so 27 of them pass the limit. The
    // line after that is the first to go to log2.txt.
    CSuperLog::WriteLog(L"now in two", 1, true);
    EXPECT_NE(Log(2).find(L"now in two"), std::wstring::npos);
    EXPECT_EQ(Log(1).find(L"now in two"), std::wstring::npos);

    while (LogSize(2) <= kLimit) CSuperLog::WriteLog(chunk, 1, true);
    CSuperLog::WriteLog(L"now in three", 1, true);
    EXPECT_NE(Log(3).find(L"now in three"), std::wstring::npos);

    while (LogSize(3) <= kLimit) CSuperLog::WriteLog(chunk, 1, true);
    // After the third file the numbering wraps to log1.txt. It must be emptied, because its old
    // content is already past the limit.
    CSuperLog::WriteLog(L"back in one", 1, true);
    std::wstring first = Log(1);
    EXPECT_LT(first.size(), 100u) << "the fourth file opened must start empty";
    EXPECT_NE(first.find(L"back in one"), std::wstring::npos);
    EXPECT_EQ(LogBytes(1).substr(0, 2), "\xFF\xFE");
}

TEST_F(LogTest, AllThreeFilesFullAtStart)
{
    for (int n = 1; n <= 3; ++n)
        WriteFileBytes(Path("log" + std::to_string(n) + ".txt"), "\xFF\xFE" + std::string(kLimit + 2, 'a'));
    CSuperLog::WriteLog(L"fresh", 1, true);
    std::wstring first = Log(1);
    EXPECT_LT(first.size(), 100u);
    EXPECT_NE(first.find(L"fresh"), std::wstring::npos);
    // The other two files are untouched: 2 mark bytes plus kLimit + 2 make kLimit + 4.
    EXPECT_EQ(LogBytes(2).size(), kLimit + 4);
    EXPECT_EQ(LogBytes(3).size(), kLimit + 4);
}

TEST_F(LogTest, ManyThreadsLoseNoLineAndTearNone)
{
    constexpr int kThreads = 8, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                CString text;
                text.Format(L"thread %d line %d end", t, i);
                // Every third line is an error line and every fifth one asks for a flush, so both
                // layouts and both write paths meet across the threads.
                CSuperLog::WriteLog(text, (i % 3 == 0) ? 2 : 1, i % 5 == 0);
            }
        });
    }
    for (auto& th : threads) th.join();
    // Lines still in the buffer must be flushed before the file is read. The 2400 lines have at
    // most 50 characters, about 240 KB in all, so no rotation spreads them over two files.
    CSuperLog::WriteLog(L"", 1, true);
    std::string all = Utf8(Log(1));
    // The thread number is matched as one digit, so kThreads must stay at 10 or below unless this
    // pattern changes too.
    std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (Error! )?thread (\d) line (\d+) end\r\n)");
    std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kLines, 0));
    size_t consumed = 0;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), line); it != std::sregex_iterator(); ++it) {
        // Each match must begin where the one before it ended. A gap means that two threads mixed
        // their text inside a line.
        EXPECT_EQ(static_cast<size_t>(it->position()), consumed) << "torn text before a line";
        consumed = it->position() + it->length();
        seen[std::stoi((*it)[2])][std::stoi((*it)[3])]++;
    }
    EXPECT_EQ(consumed, all.size());
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i) EXPECT_EQ(seen[t][i], 1) << "thread " << t << " line " << i;
}

TEST_F(LogTest, UnwritableFolderKeepsLinesUntilItComesBack)
{
    std::string locked = Path("locked");
    std::filesystem::create_directories(locked);
    // The folder does not exist yet, so opening the log fails and the line below stays in memory.
    vel::SetProgramFolder(CString(locked + "/missing"));
    CSuperLog::WriteLog(L"while missing", 1, true);
    EXPECT_EQ(CSuperLog::GetStatus(), CSuperLog::enLogFailed);
    std::filesystem::create_directories(locked + "/missing");
    // The open is repeated by hand once the folder exists. The next flushed write then brings out
    // the kept line together with the new one.
    EXPECT_EQ(CSuperLog::OpenLogFile(), CSuperLog::enLogReady);
    CSuperLog::WriteLog(L"came back", 1, true);
    std::wstring text = ReadTextFile(locked + "/missing/log1.txt");
    EXPECT_NE(text.find(L"while missing"), std::wstring::npos);
    EXPECT_NE(text.find(L"came back"), std::wstring::npos);
}

TEST_F(LogTest, InvalidSettingsAreReplacedAndReported)
{
    // Both values are out of range: 7 is no level, and 30720 is one less than the smallest length
    // the next test sees accepted. They fall back to 1 and 5242880, and each leaves an error line
    // in the log.
    WriteFileBytes(Path("SuperLog.ini"), "[SuperLog]\r\nLogLevel=7\r\nMaxLogFileLen=30720\r\n");
    CSuperLog::WriteLog(L"go", 1, true);
    EXPECT_EQ(CSuperLog::GetLogLevel(), 1);
    EXPECT_EQ(CSuperLog::GetMaxLogFileLen(), 5242880);
    std::wstring text = Log(1);
    EXPECT_NE(text.find(L" Error! 日志级别配置非法。\r\n"), std::wstring::npos) << Utf8(text);
    EXPECT_NE(text.find(L" Error! 最大文件长度配置非法。\r\n"), std::wstring::npos);
}

TEST_F(LogTest, ValidSettingsAreKeptAndWrittenBack)
{
    WriteFileBytes(Path("SuperLog.ini"), "[SuperLog]\r\nLogLevel=2\r\nMaxLogFileLen=30721\r\n");
    CSuperLog::WriteLog(L"go", 1, true);
    EXPECT_EQ(CSuperLog::GetLogLevel(), 2);
    EXPECT_EQ(CSuperLog::GetMaxLogFileLen(), 30721);
    EXPECT_EQ(Log(1).find(L"非法"), std::wstring::npos);
    // With the file deleted, the values found after OperaterConfig(1) can come only from the
    // settings held in memory.
    std::filesystem::remove(Path("SuperLog.ini"));
    EXPECT_EQ(CSuperLog::OperaterConfig(1), 0);
    std::string ini = ReadFileBytes(Path("SuperLog.ini"));
    EXPECT_NE(ini.find("LogLevel=2"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MaxLogFileLen=30721"), std::string::npos) << ini;
    // The limit of the rotation stays 5 MiB whatever the setting says.
    CSuperLog::WriteLog(CString(L'x', 40000), 1, true);
    EXPECT_FALSE(std::filesystem::exists(Path("log2.txt")));
}

TEST(LogFileNames, UpdaterWritesItsOwnFiles)
{
    struct Case { const wchar_t* exe; int index; const wchar_t* name; };
    // The updater is recognised by the last part of the path, with or without .exe and with exact
    // case; a folder named VelUpdate does not count. The index starts at 0, and 5 still gives the
    // third name.
    const Case cases[] = {
        {L"/opt/brenmora/VelUpdate", 0, L"logup1.txt"},
        {L"/opt/brenmora/VelUpdate.exe", 2, L"logup3.txt"},
        {L"/opt/brenmora/VelClient", 0, L"log1.txt"},
        {L"/opt/VelUpdate/VelClient", 1, L"log2.txt"},
        {L"/opt/brenmora/velupdate", 0, L"log1.txt"},
        {L"/build/tests/common_tests", 5, L"log3.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(CSuperLog::LogFileNameFor(c.exe, c.index), c.name) << CString(c.exe);
}

TEST(LogLevelBlock, ForeignTextReadsAsNormalLevel)
{
    // The process number in the name keeps two test runs on one machine from sharing a block.
    std::string name = "/velcommon-test-" + std::to_string(getpid());
    CSuperLog::UseShareMemName(name.c_str());
    CSuperLog::SetLogLevelShareMem(2);
    EXPECT_EQ(CSuperLog::GetLogLevelShareMem(), 2);
    CSuperLog::SetLogLevelShareMem(0);
    EXPECT_EQ(CSuperLog::GetLogLevelShareMem(), 0);

    // Opens the same block a second time, past the setter, to place a text there that
    // SetLogLevelShareMem was not asked to write.
    int fd = shm_open(name.c_str(), O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    void* view = mmap(nullptr, 1024, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(view, MAP_FAILED);
    wcscpy(static_cast<wchar_t*>(view), L"9");
    // "9" is no valid level, so the reader answers 1 instead of passing it on.
    EXPECT_EQ(CSuperLog::GetLogLevelShareMem(), 1);
    munmap(view, 1024);
    close(fd);
    CSuperLog::UseShareMemName(nullptr);
    shm_unlink(name.c_str());
}

TEST_F(LogTest, WriterThreadWritesUnflushedLines)
{
    std::thread writer([] { CSuperLog::LogProcStart(nullptr); });
    // One short line without a flush stays far below the buffer limit, so it can reach the file
    // only through the writer thread.
    CSuperLog::WriteLog(L"picked up by the writer", 1, false);
    const bool found =
        vel::testing::PollUntil([this] { return Log(1).find(L"picked up by the writer") != std::wstring::npos; });
    // The writer runs until it is told to stop, so this call must precede join, which would
    // otherwise not return. The text is read after join because the exit line is written last.
    CSuperLog::StopLogThread();
    writer.join();
    EXPECT_TRUE(found);
    std::wstring text = Log(1);
    EXPECT_NE(text.find(L"日志线程启动."), std::wstring::npos);
    EXPECT_NE(text.find(L"日志线程退出."), std::wstring::npos);
}

} // namespace
