/*
 * Reads and writes the SYSUPDATE section through the Windows profile functions, and scales the
 * updater's pauses by a setting in the same file. Reading goes key by key, while writing builds
 * the complete section and replaces it in one call. ResetRecord is a WriteRecord of an otherwise
 * empty record, so both follow the same rules for keys that are left out.
 */
#include "UpdateState.h"

#include "FileSystem.h"
#include "Profile.h"
#include "Util.h"

#include <algorithm>
#include <vector>

namespace vel::update {

namespace {

const wchar_t kStateSection[] = L"SYSUPDATE";

CString StateText(const CString& stateFile, const wchar_t* key)
{
    wchar_t buf[256] = {};
    ::GetPrivateProfileString(kStateSection, key, L"", buf, 256, stateFile);
    return CString(buf);
}

// A value on one line of the file: a line break would start another key.
CString OneLine(CString value)
{
    value.Replace(L"\r", L" ");
    value.Replace(L"\n", L" ");
    return value;
}

} // namespace

CString StateFile(const CString& folder) { return folder + L"\\VelUpdate.ini"; }

CString UpdateFolder(const CString& folder) { return folder + L"\\update"; }

UpdateRecord ReadRecord(const CString& stateFile)
{
    UpdateRecord r;
    r.update = static_cast<int>(::GetPrivateProfileInt(kStateSection, L"UPDATE", 0, stateFile));
    r.type = static_cast<int>(::GetPrivateProfileInt(kStateSection, L"UPDATETYPE", 0, stateFile));
    r.file = StateText(stateFile, L"UPDATEFILE");
    r.newVersion = StateText(stateFile, L"NEWVERSION");
    r.oldVersion = StateText(stateFile, L"OLDVERSION");
    r.remark = StateText(stateFile, L"REMARK");
    r.md5 = StateText(stateFile, L"UPDATEMD5");
    return r;
}

bool WriteRecord(const CString& stateFile, const UpdateRecord& record, bool withOldVersion)
{
    auto number = [](int n) {
        CString t;
        t.Format(L"%d", n);
        return t;
    };
    std::vector<CString> lines = {
        L"UPDATE=" + number(record.update),      L"UPDATETYPE=" + number(record.type),
        L"NEWVERSION=" + OneLine(record.newVersion), L"UPDATEFILE=" + OneLine(record.file),
        L"REMARK=" + OneLine(record.remark),
    };
    // The section is replaced as a whole, so a digest left out here also removes the one of an
    // earlier record.
    if (!record.md5.IsEmpty()) lines.push_back(L"UPDATEMD5=" + OneLine(record.md5));
    if (withOldVersion) {
        lines.push_back(L"OLDVERSION=" + OneLine(record.oldVersion));
    } else {
        // Kept as the file has it, or left out when it has none.
        wchar_t buf[256] = {};
        ::GetPrivateProfileString(kStateSection, L"OLDVERSION", L"\x1f", buf, 256, stateFile);
        // The default \x1f comes back only when the key is missing, which tells that case from a
        // key with an empty value.
        if (CString(buf) != L"\x1f") lines.push_back(L"OLDVERSION=" + CString(buf));
    }
    // WritePrivateProfileSection takes KEY=value strings that each end in a NUL, with one more NUL
    // after the last to close the list.
    std::wstring block;
    for (const CString& line : lines) {
        block += line.GetString();
        block += L'\0';
    }
    block += L'\0';
    return ::WritePrivateProfileSection(kStateSection, block.c_str(), stateFile) != FALSE;
}

bool ResetRecord(const CString& stateFile, const CString& installedVersion)
{
    UpdateRecord none;
    // CheckPendingUpdate compares this value with VelClient's version before it offers an update.
    none.oldVersion = installedVersion;
    return WriteRecord(stateFile, none);
}

void EnsureStateFile(const CString& stateFile)
{
    // A file that exists is not touched, so a pending record and the settings survive.
    if (CUtil::FileIsExist(stateFile)) return;
    ::WritePrivateProfileString(kStateSection, L"REMARK", L"", stateFile);
}

Waits ReadWaits(const CString& stateFile)
{
    Waits w;
    // The lower bound of 1 keeps each default pause above zero: at 1 percent, 30000 becomes 300
    // and 100 becomes 1.
    const int percent = std::clamp(static_cast<int>(::GetPrivateProfileInt(L"SETTINGS", L"WAITPERCENT", 100, stateFile)), 1, 100);
    for (int* wait : {&w.checkDelay, &w.beforeLooseFile, &w.afterStaleInstaller, &w.afterStaleFile, &w.afterInstaller,
                      &w.clientEnd})
        *wait = *wait * percent / 100;
    return w;
}

} // namespace vel::update
