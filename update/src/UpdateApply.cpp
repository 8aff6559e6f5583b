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
#include "UpdateProcesses.h"
#include "UpdateState.h"
#include "Util.h"
#include "VelUpdateDlg.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vel::update {

namespace {

namespace fs = std::filesystem;

void ApplyLog(const CString& line) { CSuperLog::WriteLog(line, 1, true); }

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

ApplyResult ReplaceFiles(const CString& folder, std::vector<Replacement>& files)
{
    const std::string aside = vel::NativePath(UpdateFolder(folder) + L"\\.replaced");
    std::error_code ec;
    fs::remove_all(aside, ec);
    fs::create_directories(aside, ec);
    // Every new file is written and flushed beside its target first.
    for (Replacement& f : files) {
        const fs::path target(f.target);
        fs::create_directories(target.parent_path(), ec);
        f.staged = f.target + ".velupdate-new";
        fs::copy_file(vel::NativePath(f.source), f.staged, fs::copy_options::overwrite_existing, ec);
        if (ec || !SyncPath(f.staged, false)) {
            ApplyLog(L"散包升级失败，copy文件失败：" + CString(target.filename().string()));
            UndoReplacements(files);
            return ApplyResult::KeptPending;
        }
    }
    // Then each old file goes aside and the new one takes its name.
    for (size_t i = 0; i < files.size(); ++i) {
        Replacement& f = files[i];
        if (fs::exists(fs::symlink_status(f.target))) {
            const std::string moved = aside + "/" + std::to_string(i);
            fs::rename(f.target, moved, ec);
            if (ec) {
                ApplyLog(L"散包升级失败，copy文件失败：" + CString(fs::path(f.target).filename().string()));
                UndoReplacements(files);
                return ApplyResult::KeptPending;
            }
            f.movedTo = moved;
        }
        fs::rename(f.staged, f.target, ec);
        if (ec) {
            ApplyLog(L"散包升级失败，copy文件失败：" + CString(fs::path(f.target).filename().string()));
            UndoReplacements(files);
            return ApplyResult::KeptPending;
        }
        f.staged.clear();
        f.placed = true;
        CString line;
        line.Format(L"复制文件%d/%d OK ： %s,%s", static_cast<int>(i), static_cast<int>(files.size()),
                    f.source.GetString(), CString(f.target).GetString());
        ApplyLog(line);
    }
    for (const Replacement& f : files) SyncPath(fs::path(f.target).parent_path().string(), true);
    return ApplyResult::Installed;
}

ApplyResult ApplyLooseFiles(const CString& folder, const CString& manifestPath)
{
    const CString text = CUtil::ReadDataFromFile(manifestPath);
    const Json::Value root = CJsonHelper::ParseJsonData(text);
    if (text.IsEmpty() || root.isNull() || !root.isObject() || !root.isMember("contents") || !root["contents"].isArray()) {
        ApplyLog(L"!" + manifestPath);
        return ApplyResult::Dropped;
    }
    const Json::Value& contents = root["contents"];
    std::vector<Replacement> files;
    for (Json::ArrayIndex i = 0; i < contents.size(); ++i) {
        const Json::Value& entry = contents[i];
        for (const char* required : {"fileName", "fileVersion", "fileDir", "fileDownLoadUrl", "fileMD5"}) {
            if (!entry.isObject() || !entry.isMember(required)) {
                ApplyLog(L"散包升级配置解析失败，" + text);
                return ApplyResult::KeptPending;
            }
        }
        const CString name = ReplyField(entry, "fileName");
        const CString dir = ReplyField(entry, "fileDir");
        if (!StaysInsideFolder(name) || !StaysInsideFolder(dir)) {
            ApplyLog(L"升级文件路径超出程序目录，拒绝升级:" + dir + L"|" + name);
            return ApplyResult::Dropped;
        }
        const CString relative = dir.IsEmpty() ? name : dir + L"\\" + name;
        const CString source = UpdateFolder(folder) + L"\\" + relative;
        // The file must still be the one that was verified when it was fetched.
        const CString expected = ReplyField(entry, "fileMD5");
        const CString actual = CMD5Checksum::GetMD5(source);
        if (actual.IsEmpty() || actual != expected) {
            CString line;
            line.Format(L"升级文件MD5验证失败,%s,%s,%s", expected.GetString(), actual.GetString(), source.GetString());
            ApplyLog(line);
            return ApplyResult::Dropped;
        }
        Replacement r;
        r.source = source;
        r.target = vel::NativePath(folder + L"\\" + relative);
        files.push_back(r);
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
