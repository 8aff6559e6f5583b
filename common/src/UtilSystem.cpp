// Operating-system services through the platform's seams.
#include "Util.h"

#include "Process.h"
#include "SuperLog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/utsname.h>
#include <vector>

int CUtil::OpenUrl(CString strUrl)
{
    CString url = strUrl;
    url.Trim();
    // Only web pages and the chat client's links: an address taken from data
    // must never start a file or a program.
    CString lower = url;
    lower.MakeLower();
    const bool web = lower.Find(L"http://") == 0 || lower.Find(L"https://") == 0 || lower.Find(L"tencent://") == 0;
    if (!web || url.FindOneOf(L"\r\n") >= 0) {
        CSuperLog::WriteLog(L"OpenUrl refused: " + url, CSuperLog::enLogInfoError, true);
        return 0;
    }
    return vel::ShellOpen(url) ? 1 : 0;
}

int CUtil::KillProcess(CString strExeName)
{
    if (strExeName.IsEmpty()) strExeName = L"VelClient.exe";
    std::vector<DWORD> pids = vel::FindProcesses(strExeName);
    if (pids.empty()) return 0;
    return vel::Processes().End(pids.front(), 1) ? 1 : 0;
}

void CUtil::StartProcess(CString strCommandLine)
{
    strCommandLine = strCommandLine.Left(2047);
    std::vector<CString> parts = vel::SplitCommandLine(strCommandLine);
    if (parts.empty()) return;
    std::vector<std::string> args;
    for (size_t i = 1; i < parts.size(); ++i) args.push_back(parts[i].ToUtf8());
    DWORD error = 0;
    const DWORD pid = vel::Processes().Start(vel::ProgramPathOnDisk(parts[0]), args, std::string(), &error);
    // Nobody waits for a program started this way: its end is collected
    // here, or it stays a defunct child for as long as this program runs.
    if (pid) vel::Processes().WatchExit(pid, [](DWORD) {});
}

int CUtil::GetOSInfo(CString& /*strName*/, CString& strDetails)
{
    // Not one of the Windows versions of the table: the name stays as it was.
    struct utsname u {};
    if (uname(&u) != 0) return 0;
    strDetails.Format(L"%s %s (Build %d)\n", CString(u.sysname).GetString(), CString(u.release).GetString(), 0);
    return 1;
}

CString CUtil::GetHardDiskSerailNo() { return GetHardDiskSerailNoFrom(L"/sys"); }

CString CUtil::GetHardDiskSerailNoFrom(CString strSysRoot)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path block = fs::path(strSysRoot.ToUtf8()) / "block";
    std::vector<std::string> disks;
    for (const auto& entry : fs::directory_iterator(block, ec)) {
        std::string name = entry.path().filename().string();
        // Physical disks only: no loop, RAM or device-mapper devices.
        if (name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("dm-", 0) == 0 ||
            name.rfind("zram", 0) == 0 || name.rfind("sr", 0) == 0)
            continue;
        disks.push_back(name);
    }
    std::sort(disks.begin(), disks.end());
    for (const std::string& disk : disks) {
        for (const char* file : {"device/serial", "device/vpd_pg80"}) {
            std::ifstream in(block / disk / file, std::ios::binary);
            std::string serial((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The unit serial number page starts with a four-byte header.
            if (std::string(file) == "device/vpd_pg80") serial.erase(0, std::min<size_t>(4, serial.size()));
            serial.erase(std::remove_if(serial.begin(), serial.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                         serial.end());
            CString text = vel::FromGbk(serial);
            text.Trim();
            if (!text.IsEmpty()) return text;
        }
    }
    return CString();
}
