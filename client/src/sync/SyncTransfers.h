// The transfers both roads of packet synchronisation take: the timed runs of
// the main window's worker and the page on which the user synchronises by
// hand. Each step reports its result; the caller decides what the user sees
// and which flags and timers follow.
#pragma once

#include "FileIdentity.h"
#include "afx.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

class CDownLoadTask;

namespace vel::sync {

// The program folder's outgoing and incoming packet folders.
CString UpFolder();
CString DownFolder();
// The scratch folder of the upload archives (install\UpLoad), made when missing.
CString ScratchFolder();
// A new archive name in the scratch folder for the machine.
CString ArchivePath(const CString& strScratch, const CString& strMachine);
// A server answer that says it failed ("Error", "error" anywhere in it).
bool IsErrorReply(const CString& strReply);
// The upload URL with its encrypted parameter (the upload template filled
// with the values); false when a value was refused.
bool UploadUrl(CString& strUrl, std::initializer_list<CString> values);

// The waiting packets packed into one archive, and after a successful send
// exactly those of them removed that are still the files that were packed.
class PacketUpload {
public:
    enum Prepared { kReady, kNothing, kPackFailed, kNotSettled };
    // Reads the packets' identities, settles the outbox and packs the
    // folder's packets into the archive.
    Prepared Prepare(const CString& strArchive);
    // The "@"-joined packed names the upload's parameter carries.
    const CString& NameList() const { return m_listName; }
    // Posts the archive; on the server's success removes the packets sent.
    // The reply is the server's text.
    bool Send(const CString& strUrl, CString& strReply, CDownLoadTask* pTask);

private:
    CString m_archive, m_names, m_listName;
    std::unordered_map<std::string, FileIdentity> m_before;
};

// A copy of the live database carrying a new baseline, packed and posted;
// after a successful send only the packets listed before the copy go (the
// copy holds them), those written since wait for the next upload.
class DatabaseUpload {
public:
    enum Prepared { kReady, kNotSettled, kCopyFailed, kBaselineFailed };
    // Copies VelDB.db to strCopy with the baseline in S_SysSetting; on
    // kBaselineFailed strError holds the database's message.
    Prepared Prepare(const CString& strCopy, const CString& strBaseline, CString& strError);
    enum Sent { kSent, kPackFailed, kRefused };
    Sent Send(const CString& strUrl, const CString& strArchive, CString& strReply, CDownLoadTask* pTask);

private:
    CString m_copy;
    std::vector<CString> m_inCopy;
};

// A consistent copy of the live database while the program may be writing
// to it; the copy then carries the new baseline in S_SysSetting. Returns an
// empty text on success, else the failure.
CString CopyWithBaseline(const CString& strSource, const CString& strTarget, const CString& strBaseline,
                         bool& bCopied);

// Unpacks the downloaded archive into the folder and deletes it, then every
// archive it held. False when the archive itself failed; bWhole: every one
// unpacked (what came whole is there either way). strDatabase: the first
// database file lying in the folder afterwards, empty when none.
bool UnpackDownload(const CString& strZipPath, const CString& strDown, bool& bWhole, CString& strDatabase);

// Prints the received sale bills of the folder with the sale bill's default
// template: print(report) is called once per bill while its print data stand.
void PrintReceivedBills(const CString& strDown, const std::function<void(const CString&)>& print);

// Removes the file, its read-only attribute cleared when that stood in the way.
void RemoveFile(const CString& strPath);

} // namespace vel::sync
