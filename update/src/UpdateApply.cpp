// Installing a pending update. Nothing is written into a file of the program
// folder: every new file is written beside its target, flushed, and renamed
// over it, and the file it replaces is first moved aside under update/, so
// that a failure can put every old file back. A running program keeps the
// copy it has open.
#include "FileSystem.h"
#include "JsonHelper.h"
#include "MD5Checksum.h"
#include "Process.h"
#include "SuperLog.h"
#include "UpdateCheck.h"
#include "UpdatePlan.h"
#include "UpdateProcesses.h"
#include "UpdateState.h"
#include "Util.h"
#include "VelUpdateDlg.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace vel::update {

namespace {

namespace fs = std::filesystem;

void ApplyLog(const CString& line) { CSuperLog::WriteLog(line, 1, true); }

// VelClient's argument that loads its libraries and plug-ins and ends.
constexpr char kCheckStartArgument[] = "CHECKSTART";
constexpr int kCheckStartSeconds = 60;

enum class ApplyResult {
    Installed,
    KeptPending, // nothing changed; the update is offered again
    Dropped,     // the pending files are unusable; the record is reset
};

// Flushes a file or folder to the disk; false when it could not be.
bool SyncPath(const std::string& path, bool folder)
{
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

struct Replacement {
    CString source;       // below update/
    std::string staged;   // the new file beside its target
    std::string target;
    std::string movedTo;  // where the old file went; empty when there was none
    bool placed = false;
};

ReplaceHook& ReplaceHookSlot()
{
    static ReplaceHook hook;
    return hook;
}

std::string AsideFolder(const CString& folder) { return vel::NativePath(UpdateFolder(folder) + L"\\.replaced"); }
std::string JournalPath(const CString& folder) { return AsideFolder(folder) + "/journal"; }

// The journal names every target before the first one is touched: its
// number (the name of its old file in the aside folder), whether it had an
// old file, and its path. It is flushed, so that after a crash the next
// start of the updater can put the old files back.
bool WriteJournal(const CString& folder, const std::vector<Replacement>& files)
{
    std::ostringstream text;
    for (size_t i = 0; i < files.size(); ++i)
        text << i << '\t' << (fs::exists(fs::symlink_status(files[i].target)) ? 1 : 0) << '\t' << files[i].target << '\n';
    const std::string path = JournalPath(folder);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text.str();
        if (!out.flush()) return false;
    }
    return SyncPath(path, false) && SyncPath(AsideFolder(folder), true);
}

void RemoveJournal(const CString& folder)
{
    std::error_code ec;
    fs::remove(JournalPath(folder), ec);
    SyncPath(AsideFolder(folder), true);
}

// Puts every moved file back and removes what was placed or staged.
void UndoReplacements(std::vector<Replacement>& files)
{
    std::error_code ec;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->placed) fs::remove(it->target, ec);
        if (!it->movedTo.empty()) {
            fs::rename(it->movedTo, it->target, ec);
            if (ec) ApplyLog(CString(L"散包升级回退失败：") + CString(it->target));
        }
        if (!it->staged.empty()) fs::remove(it->staged, ec);
    }
}

// A downloaded file has no executable bit: a replacing file takes the mode
// of the file it replaces, a new one is executable when it is a program.
fs::perms ModeFor(const std::string& target, const std::string& staged)
{
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::is_regular_file(old)) return old.permissions();
    std::ifstream in(staged, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    const bool program = (magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') ||
                         (magic[0] == '#' && magic[1] == '!');
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    return program ? readable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec : readable;
}

ApplyResult ReplaceFiles(const CString& folder, std::vector<Replacement>& files)
{
    const std::string aside = AsideFolder(folder);
    std::error_code ec;
    fs::remove_all(aside, ec);
    fs::create_directories(aside, ec);
    // The journal comes before the first new file beside a target, so that
    // an updater ended while it writes them leaves none of them behind.
    if (!WriteJournal(folder, files)) {
        ApplyLog(L"散包升级失败，无法写入升级日志");
        RemoveJournal(folder);
        return ApplyResult::KeptPending;
    }
    // Every new file is written and flushed beside its target first.
    for (Replacement& f : files) {
        const fs::path target(f.target);
        fs::create_directories(target.parent_path(), ec);
        f.staged = f.target + ".velupdate-new";
        fs::copy_file(vel::NativePath(f.source), f.staged, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::permissions(f.staged, ModeFor(f.target, f.staged), ec);
        if (ec || !SyncPath(f.staged, false)) {
            ApplyLog(L"散包升级失败，copy文件失败：" + CString(target.filename().string()));
            UndoReplacements(files);
            RemoveJournal(folder);
            return ApplyResult::KeptPending;
        }
    }
    // Then each old file goes aside and the new one takes its name.
    auto fail = [&](const std::string& target) {
        ApplyLog(L"散包升级失败，copy文件失败：" + CString(fs::path(target).filename().string()));
        UndoReplacements(files);
        RemoveJournal(folder);
        return ApplyResult::KeptPending;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        Replacement& f = files[i];
        if (fs::exists(fs::symlink_status(f.target))) {
            const std::string moved = aside + "/" + std::to_string(i);
            fs::rename(f.target, moved, ec);
            if (ec) return fail(f.target);
            f.movedTo = moved;
        }
        fs::rename(f.staged, f.target, ec);
        if (ec) return fail(f.target);
        f.staged.clear();
        f.placed = true;
        if (ReplaceHookSlot()) ReplaceHookSlot()(i);
        CString line;
        line.Format(L"复制文件%d/%d OK ： %s,%s", static_cast<int>(i), static_cast<int>(files.size()),
                    f.source.GetString(), CString(f.target).GetString());
        ApplyLog(line);
    }
    for (const Replacement& f : files) SyncPath(fs::path(f.target).parent_path().string(), true);
    RemoveJournal(folder);
    return ApplyResult::Installed;
}

// True when the file starts as a program or library of this system does.
bool IsProgramFile(const CString& path)
{
    std::ifstream in(vel::NativePath(path), std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in.gcount() == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// Runs the program with its check argument, the update's files found before
// the installed ones, and waits (bounded) for it to end; true when it ended
// with 0. The loader refuses to start it when a library it needs is not on
// this machine.
bool StartsOnThisMachine(const std::string& program, const std::string& folder, const std::string& updateFolder)
{
    // A download has no executable bit.
    std::error_code ec;
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add, ec);
    // What the program writes as it starts (its log) goes to a scratch
    // folder, not into the program folder or update/.
    std::string scratch = (fs::temp_directory_path(ec) / "velupdate-check.XXXXXX").string();
    if (ec || !::mkdtemp(scratch.data())) return false;
    struct ScratchGone {
        std::string path;
        ~ScratchGone()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } gone{scratch};
    // Everything the child needs is made before the fork.
    const char* had = std::getenv("LD_LIBRARY_PATH");
    std::vector<std::string> environment{"LD_LIBRARY_PATH=" + updateFolder + ":" + folder +
                                             (had && *had ? ":" + std::string(had) : std::string()),
                                         "VEL_PROGRAM_FOLDER=" + scratch};
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0 && std::strncmp(*e, "VEL_PROGRAM_FOLDER=", 19) != 0)
            environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string argument = kCheckStartArgument, folderArgument = updateFolder, path = program;
    char* argv[] = {path.data(), argument.data(), folderArgument.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
        }
        ::execve(path.c_str(), argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kCheckStartSeconds);
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ApplyResult ApplyLooseFiles(const CString& folder, const CString& manifestPath)
{
    const CString text = CUtil::ReadDataFromFile(manifestPath);
    const Json::Value root = CJsonHelper::ParseJsonData(text);
    if (text.IsEmpty() || root.isNull() || !root.isObject() || !root.isMember("contents") || !root["contents"].isArray()) {
        ApplyLog(L"!" + manifestPath);
        return ApplyResult::Dropped;
    }
    // Read as it was when it was fetched: a manifest that names what the
    // program writes, or names one file twice, is refused whole here too.
    const UpdatePlan plan = PlanUpdate(text, std::nullopt);
    if (!plan.refusal.IsEmpty()) {
        ApplyLog(plan.refusal);
        return plan.refusal.Find(L"散包升级配置解析失败") == 0 ? ApplyResult::KeptPending : ApplyResult::Dropped;
    }
    const std::string native = vel::NativePath(folder);
    const CString updateFolder = UpdateFolder(folder);
    std::vector<Replacement> files;
    bool programs = false;
    CString client;
    for (const PlannedFile& f : plan.files) {
        const CString source = updateFolder + L"\\" + f.relative;
        // The file must still be the one that was verified when it was fetched.
        const CString actual = CMD5Checksum::GetMD5(source);
        if (actual.IsEmpty() || actual != f.md5) {
            CString line;
            line.Format(L"升级文件MD5验证失败,%s,%s,%s", f.md5.GetString(), actual.GetString(), source.GetString());
            ApplyLog(line);
            return ApplyResult::Dropped;
        }
        Replacement r;
        r.source = source;
        // A program or library named as the system names it ("VelClient.exe",
        // "x.dll") replaces its file on disk, found by its name in any case.
        r.target = vel::ModuleFilePath(folder + L"\\" + f.relative);
        const std::string relative = r.target.compare(0, native.size() + 1, native + "/") == 0
                                         ? r.target.substr(native.size() + 1)
                                         : std::string();
        if (relative.empty() || ProgramWrites(relative)) {
            ApplyLog(L"升级文件是程序自己写的文件，拒绝升级:" + f.dir + L"|" + f.name);
            return ApplyResult::Dropped;
        }
        if (f.onlyIfMissing && fs::exists(fs::symlink_status(r.target))) {
            ApplyLog(L"报表模板已存在，保留原文件:" + f.relative);
            continue;
        }
        if (IsProgramFile(source)) programs = true;
        if (relative == "VelClient") client = source;
        files.push_back(r);
    }
    if (programs) {
        const std::string program = vel::NativePath(client.IsEmpty() ? folder + L"\\VelClient" : client);
        if (fs::exists(program) && !StartsOnThisMachine(program, native, vel::NativePath(updateFolder))) {
            ApplyLog(L"新版程序在本机无法启动（缺少运行库？请先安装依赖），暂不升级:" + CString(program));
            return ApplyResult::KeptPending;
        }
    }
    return ReplaceFiles(folder, files);
}

ApplyResult StartInstaller(const CString& installerPath, const CString& digest)
{
    const CString actual = CMD5Checksum::GetMD5(installerPath);
    if (digest.IsEmpty() || actual != digest) {
        ApplyLog(L"升级版检测失败，MD5不一至:MD5:" + installerPath);
        return ApplyResult::Dropped;
    }
    const std::string path = vel::NativePath(installerPath);
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec, fs::perm_options::add, ec);
    DWORD error = 0;
    const DWORD pid = vel::Processes().Start(path, {}, fs::path(path).parent_path().string(), &error);
    if (!pid) {
        ApplyLog(L"升级程序启动失败:" + installerPath);
        return ApplyResult::KeptPending;
    }
    return ApplyResult::Installed;
}

} // namespace

bool InstallLooseFiles(const CString& folder, const CString& manifestPath)
{
    return ApplyLooseFiles(folder, manifestPath) == ApplyResult::Installed;
}

void SetReplaceHook(ReplaceHook hook) { ReplaceHookSlot() = std::move(hook); }

bool RecoverInterruptedApply(const CString& folder)
{
    std::ifstream in(JournalPath(folder), std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    // Only what lies inside the program folder is put back or removed.
    const Journal journal = ReadJournal(text.str(), vel::NativePath(folder));
    for (const std::string& line : journal.refused) ApplyLog(L"升级日志行无效，已跳过:" + CString(line).Left(300));
    std::error_code ec;
    for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
        const std::string moved = AsideFolder(folder) + "/" + it->number;
        if (fs::exists(fs::symlink_status(moved))) {
            fs::rename(moved, it->target, ec);
            if (ec) ApplyLog(CString(L"散包升级回退失败：") + CString(it->target));
        } else if (!it->hadOld) {
            fs::remove(it->target, ec);
        }
        fs::remove(it->target + ".velupdate-new", ec);
    }
    for (const JournalEntry& e : journal.entries) SyncPath(fs::path(e.target).parent_path().string(), true);
    RemoveJournal(folder);
    ApplyLog(L"上次升级未完成，已恢复原文件");
    return true;
}

void ApplyUpdate(CVelUpdateDlg& dlg)
{
    ApplyResult result = ApplyResult::KeptPending;
    bool installer = false;
    try {
        if (!dlg.CheckPendingUpdate()) {
            // The record vanished or became invalid meanwhile: the main
            // program comes back and the window stays.
            dlg.m_strArgument.Empty();
            dlg.RestartMainProgram();
            return;
        }
        EndFolderClients(dlg.m_strFolder, dlg.m_waits.clientEnd);
        installer = dlg.m_strUpdateType == L"1";
        if (!CUtil::FileIsExist(dlg.m_strUpdateFile)) {
            ApplyLog(L"升级文件或升级配置文件不存在!!" + dlg.m_strUpdateFile);
            result = ApplyResult::Dropped;
        } else if (installer) {
            result = StartInstaller(dlg.m_strUpdateFile, ReadRecord(StateFile(dlg.m_strFolder)).md5);
        } else if (dlg.m_strUpdateType == L"2") {
            result = ApplyLooseFiles(dlg.m_strFolder, dlg.m_strUpdateFile);
        }
    } catch (...) {
        result = ApplyResult::KeptPending;
    }
    if (result != ApplyResult::KeptPending) dlg.ResetUpdateState();
    if (result == ApplyResult::Installed && !installer) {
        // The installed VelClient's version is the one nothing is pending for.
        dlg.m_strInstalled = CUtil::GetMainVersion(dlg.m_strClientPath);
        dlg.ResetUpdateState();
        CUtil::DeleteDirectory(UpdateFolder(dlg.m_strFolder));
    }
    // An installer takes over and starts the main program itself.
    if (!(result == ApplyResult::Installed && installer)) {
        dlg.m_strArgument.Empty();
        dlg.RestartMainProgram();
    }
    dlg.Finish(IDCANCEL);
}

} // namespace vel::update
