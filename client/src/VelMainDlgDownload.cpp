// The main window's background downloads (the help pictures and the media
// sounds, each unpacked only when its digest is the published one) and the
// reseller code files left in the program folder by an installer.
#include "VelMainDlg.h"

#include "FileSystem.h"
#include "HttpHelper.h"
#include "MD5Checksum.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"
#include "XZipHelper.h"
#include "cloud/AppCatalogue.h"

#include <algorithm>
#include <vector>

namespace {

// The digest of the media archive published for this build (build
// configuration); without one no archive is fetched.
#ifndef VEL_MEDIA_ARCHIVE_MD5
#define VEL_MEDIA_ARCHIVE_MD5 ""
#endif

void DownloadLog(const CString& strText) { CSuperLog::WriteLog(strText, CSuperLog::enLogInfoNormal, true); }

// Fetches the URL to the file through the transfer record; false when the
// transfer failed or was stopped.
bool FetchArchive(const CString& strUrl, const CString& strFile, CDownLoadTask& task)
{
    const int slash = strFile.ReverseFind(L'\\');
    if (slash > 0 && !CUtil::DirIsExist(strFile.Left(slash))) SHCreateDirectoryEx(nullptr, strFile.Left(slash), nullptr);
    return CHttpHelper::HttpDownLoadFile(strUrl, strFile, &task) == 1 && CUtil::FileIsExist(strFile);
}

} // namespace

CString CVelMainDlg::MediaArchiveUrl()
{
    return CVelServerUrlEx::m_VELSERVER_URL_ROOT_GET + L":" + CVelServerUrlEx::m_VELSERVER_URL_POINT +
           L"/appDownload/media2.zip";
}

CString& CVelMainDlg::MediaArchiveDigest()
{
    static CString digest = CString(VEL_MEDIA_ARCHIVE_MD5);
    return digest;
}

int CVelMainDlg::HelpDownloadProgress() const { return m_bHelpRunning ? m_helpTask.GetPos() : -1; }

void CVelMainDlg::DownloadHelp()
{
    CUtil::FreeIMEWindow();
    struct Running {
        std::atomic<int>& flag;
        ~Running() { flag = 0; }
    } running {m_bHelpRunning};
    m_bHelpRunning = 1;
    try {
        const CString url = CVelMainBLL::GetAppUrl(L"help");
        if (url.IsEmpty()) return;
        m_helpTask.Start();
        if (m_bClosing) return;
        const CString zip = m_strAppPath + L"\\install\\helpWnd.zip";
        if (!FetchArchive(url, zip, m_helpTask)) {
            DownloadLog(L"下载帮助文件失败:" + url);
            return;
        }
        // The same rule as an installation from the app market.
        if (!vel::appmarket::AppFileAccepted(L"help", zip)) {
            DownloadLog(L"下载帮助文件失败，MD5不一致");
            return;
        }
        const CString folder = m_strAppPath + L"\\images\\helpWnd\\";
        if (!CUtil::DirIsExist(folder)) SHCreateDirectoryEx(nullptr, folder, nullptr);
        if (CUtil::DirIsExist(folder) && CXZipHelper::UnzipFile(zip, folder)) {
            m_bBusy = 1;
            CVelMainBLL::SetAppFlag(L"help", L"Installed", 1);
            m_bBusy = 0;
        }
    } catch (...) {
        m_bBusy = 0;
        DownloadLog(L"DownloadHelp Error.");
    }
}

void CVelMainDlg::DownloadMedia(int bFlag)
{
    CUtil::FreeIMEWindow();
    if (!bFlag || MediaArchiveDigest().IsEmpty()) return;
    try {
        const CString url = MediaArchiveUrl();
        m_mediaTask.Start();
        if (m_bClosing) return;
        const CString zip = m_strAppPath + L"\\install\\media2.zip";
        if (!FetchArchive(url, zip, m_mediaTask)) {
            DownloadLog(L"下载media文件失败:" + url);
            return;
        }
        if (CMD5Checksum::GetMD5(zip) != MediaArchiveDigest()) {
            DownloadLog(L"下载media文件失败，MD5不一致");
            return;
        }
        // The sounds go only where the installation made their folder.
        const CString folder = m_strAppPath + L"\\media\\";
        if (CUtil::DirIsExist(folder)) CXZipHelper::UnzipFile(zip, folder);
    } catch (...) {
        DownloadLog(L"DownloadMedia Error.");
    }
}

int CVelMainDlg::LoadAgentCode()
{
    const CString folder = m_strAppPath + L"\\AgentCode";
    if (!CUtil::DirIsExist(folder)) return 0;
    std::vector<CString> names;
    CFileFind find;
    BOOL more = find.FindFile(folder + L"\\*.ac");
    while (more) {
        more = find.FindNextFile();
        if (!find.IsDirectory()) names.push_back(find.GetFileName());
    }
    find.Close();
    // The order Windows lists a folder in: by name.
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
    CString code;
    for (const CString& name : names) {
        if (name.GetLength() > 3) {
            code = name.Left(name.GetLength() - 3);
            break;
        }
    }
    if (!code.IsEmpty()) {
        SetSysIds(m_strSysGUID, m_strAgentNo, code);
        CVelMainBLL::SetReferrer(code);
        for (const CString& name : names) ::DeleteFile(folder + L"\\" + name);
    }
    return 1;
}
