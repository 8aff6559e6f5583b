// Importing the app catalogue and fetching its logos.
#include "AppCatalogue.h"
#include "AppCatalogueText.h"

#include "FileSystem.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "MD5Checksum.h"
#include "ProductBLLTransferCommon.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"
#include "cloud/OnlineReport.h"

#include <json/value.h>

#include <cwctype>
#include <filesystem>
#include <vector>

namespace {

void WriteCatalogueLogLine(const wchar_t* text) { CSuperLog::WriteLog(text, 1, true); }

// The catalogue's contents, or a null value when the file holds none.
Json::Value ReadCatalogue(const CString& path, Json::Value* root)
{
    // A missing or unreadable file gives a null value, which callers must tell apart from a valid
    // but empty catalogue. root may be null; it is filled only when the text could be read.
    if (!CUtil::FileIsExist(path)) return Json::Value();
    Json::Value value, contents;
    if (!vel::appmarket::ReadCatalogueText(CUtil::ReadDataFromFile(path), value, contents)) return Json::Value();
    if (root) *root = value;
    return contents;
}

bool IsDigestText(const CString& strText)
{
    // An MD5 digest written in hexadecimal has exactly 32 digits; empty or cut text fails here.
    if (strText.GetLength() != 32) return false;
    for (int i = 0; i < 32; ++i)
        if (!std::iswxdigit(strText[i])) return false;
    return true;
}

// Whether a list holds at least one whole run of 32 hexadecimal digits.
bool ListsADigest(const CString& strList)
{
    int run = 0;
    // The loop goes one step past the end, so that a run reaching the last character is closed and
    // tested too.
    for (int i = 0; i <= strList.GetLength(); ++i) {
        const bool hex = i < strList.GetLength() && std::iswxdigit(strList[i]);
        if (hex) {
            ++run;
            continue;
        }
        // Only a run of exactly 32 counts: 33 or 64 digits in a row are not a digest.
        if (run == 32) return true;
        run = 0;
    }
    return false;
}

} // namespace

namespace vel::appmarket {

// Looks for the digest as a whole run in the list, whatever characters separate the entries. Both
// sides are lowered first, so the case of the letters does not matter.
bool DigestListed(const CString& strList, const CString& strDigest)
{
    if (!IsDigestText(strDigest)) return false;
    CString list = strList;
    list.MakeLower();
    CString digest = strDigest;
    digest.MakeLower();
    int start = -1;
    for (int i = 0; i <= list.GetLength(); ++i) {
        const bool hex = i < list.GetLength() && std::iswxdigit(list[i]);
        if (hex && start < 0) start = i;
        if (!hex && start >= 0) {
            // A run that starts at 0 and meets a comma at 32 has length 32 and is compared. A
            // longer run that merely contains the digest is not a match.
            if (i - start == 32 && list.Mid(start, 32) == digest) return true;
            start = -1;
        }
    }
    return false;
}

// Tells whether there is anything to check a package against, before a file exists. The sources
// are those PackageDigestAccepted uses: the app's own MD5 and, for "help" alone, the digests
// listed in strExpanPropt.
bool HasPackageChecksum(const CString& strAppCode, const CString& strAppMD5, const CString& strExpanPropt)
{
    if (IsDigestText(strAppMD5)) return true;
    return strAppCode == L"help" && ListsADigest(strExpanPropt);
}

bool PackageDigestAccepted(const CString& strAppCode, const CString& strAppMD5, const CString& strExpanPropt,
                           const CString& strFileDigest)
{
    // Rejects an empty or malformed file digest first, so that failed hashing cannot equal an
    // equally empty stored value.
    if (!IsDigestText(strFileDigest)) return false;
    if (IsDigestText(strAppMD5) && strAppMD5.CompareNoCase(strFileDigest) == 0) return true;
    // For "help" a mismatch with the app's own MD5 is not final; one of the listed digests may
    // still match.
    return strAppCode == L"help" && DigestListed(strExpanPropt, strFileDigest);
}

bool AppHasChecksum(const CString& strAppCode)
{
    return HasPackageChecksum(strAppCode, CVelMainBLL::GetAppMD5(strAppCode), CVelMainBLL::GetAppExpanPropt(strAppCode));
}

// Hashes the file on disk and compares it with the stored values. A missing file is refused, and
// so is an app that has no usable checksum.
bool AppFileAccepted(const CString& strAppCode, const CString& strFile)
{
    if (!CUtil::FileIsExist(strFile)) return false;
    return PackageDigestAccepted(strAppCode, CVelMainBLL::GetAppMD5(strAppCode),
                                 CVelMainBLL::GetAppExpanPropt(strAppCode), CMD5Checksum::GetMD5(strFile));
}

// Asks the server for the catalogue, sending the digest of the one already known, and writes a new
// one to strAppInfoPath. Only Written means that the file holds this answer.
CatalogueFetch FetchCatalogue(const CString& strAppInfoPath, const CString& strKnownMD5)
{
    using U = CVelServerUrlEx;
    CString url;
    url.Format(U::m_VELSERVER_APPGET_URL.GetString(), U::m_VELSERVER_URL_ROOT_POST.GetString(),
               U::m_VELSERVER_URL_POINT.GetString(), U::m_VELSERVER_APPGET_ALL.GetString(), L"",
               CUtil::GetMemoryValue(L"_VELSOFTVER").GetString(), strKnownMD5.Left(256).GetString());
    CHttpHelper http;
    CString answer = http.SendRequestByGetAsync(url, 10000, 0);
    std::error_code ec;
    // "000": the catalogue is unchanged, and the page keeps what it stored.
    if (answer == U::m_VELSERVER_RESULT_OK || answer.Find(L"Error") >= 0 || answer.IsEmpty())
        std::filesystem::remove(vel::NativePath(strAppInfoPath), ec);
    // This has to come before the JSON test, which would take the short result code for a broken
    // catalogue.
    if (answer == U::m_VELSERVER_RESULT_OK) return CatalogueFetch::Unchanged;
    if (CJsonHelper::ParseJsonData(answer).isNull()) {
        // Asked once more; that answer only decides whether an older file stays.
        answer = http.SendRequestByGetAsync(url, 10000, 0);
        if (CJsonHelper::ParseJsonData(answer).isNull()) std::filesystem::remove(vel::NativePath(strAppInfoPath), ec);
        // Even a good second answer is not written, so the result is Failed either way.
        return CatalogueFetch::Failed;
    }
    return CUtil::WriteAnsiStringDataToFile(strAppInfoPath, answer) ? CatalogueFetch::Written : CatalogueFetch::Failed;
}

// Reads the catalogue file into rows and saves them in one call. Returns 1 only after the save; a
// stop, an unreadable or empty catalogue and an exception all give 0. The file stays, because
// DownloadAppLogos reads it too.
int ImportAppInfo(const CString& strAppInfoPath, const std::function<bool()>& stopped)
{
    try {
        if (stopped && stopped()) return 0;
        Json::Value root;
        const Json::Value contents = ReadCatalogue(strAppInfoPath, &root);
        // Null is tested before empty() because jsoncpp calls a null value empty as well, and only
        // a catalogue that was really read should be logged as having no apps.
        if (contents.isNull()) return 0;
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"APPMD5", CatalogueText(root, "md5"));
        if (contents.empty()) {
            WriteCatalogueLogLine(L"OnGetAppInfo 没有应用内容。");
            return 0;
        }
        std::vector<CStringArray> rows;
        for (const Json::Value& item : contents) {
            CStringArray row;
            CatalogueRow(item, row);
            rows.push_back(row);
        }
        // Asked again after the rows are built, so a stop during that time saves none of them.
        if (stopped && stopped()) return 0;
        CVelMainBLL::SaveAppInfo(rows);
        return 1;
    } catch (...) {
        WriteCatalogueLogLine(L"OnGetAppInfo 获取应用商店出错。");
        return 0;
    }
}

// Fetches the logos the folder does not have yet and returns how many were downloaded. A completed
// pass deletes the catalogue file, so ImportAppInfo has to run first.
int DownloadAppLogos(const CString& strProgramFolder, const CString& strAppInfoPath,
                     const std::function<bool()>& stopped, CDownLoadTask* pTask)
{
    int fetched = 0;
    try {
        const Json::Value contents = ReadCatalogue(strAppInfoPath, nullptr);
        if (contents.isNull()) return 0;
        if (contents.empty()) {
            WriteCatalogueLogLine(L"ProcDownloadAppLogo 没有应用内容。");
            return 0;
        }
        const CString folder = strProgramFolder + L"\\images\\AppMarketIcon";
        if (!CUtil::DirIsExist(folder)) CUtil::DirIsExist(folder, 1);
        for (const Json::Value& item : contents) {
            // Asked before each logo, so closing the page waits for one download at most.
            if (stopped && stopped()) break;
            const CString name = CatalogueText(item, "appLogoName");
            const CString url = CatalogueText(item, "appLogoUrl");
            if (name.IsEmpty()) continue;
            // The server names the file and its address: only a plain name
            // in the logo folder, and only a web address.
            if (!vel::transfer::IsPlainFileName(name) || !COnlineReport::IsWebAddress(url)) continue;
            const CString file = folder + L"\\" + name;
            // A logo is known by its file name alone: a file already there is kept and not
            // counted.
            if (CUtil::FileIsExist(file)) continue;
            if (pTask ? CHttpHelper::HttpDownLoadFile(url, file, pTask) : CHttpHelper::HttpDownLoadFile(url, file)) {
                ++fetched;
            } else {
                CSuperLog::WriteLog(L"ProcDownloadAppLogo 下载图片失败： \\images\\AppMarketIcon\\" + name + url, 1, true);
            }
        }
        // A fetch the page's closing cut short leaves the file for the next
        // opening: the server sends an unchanged catalogue only once.
        if (stopped && stopped()) return fetched;
        // Reached only when the loop was not stopped; the catalogue file has then served its
        // purpose.
        std::error_code ec;
        std::filesystem::remove(vel::NativePath(strAppInfoPath), ec);
    } catch (...) {
    }
    return fetched;
}

} // namespace vel::appmarket
