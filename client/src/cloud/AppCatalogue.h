// The app market's catalogue: AppInfo.txt (as the online report saved it)
// into S_VelApp, and the logo fetch that then deletes the file. The app
// market page runs the import at opening and the fetch on its logo thread;
// `stopped` is the page's closing, which ends both early.
#pragma once

#include "afx.h"

#include <functional>

class CDownLoadTask;

namespace vel::appmarket {

// What a fetch of the catalogue from the service came to.
enum class CatalogueFetch { Written, Unchanged, Failed };

// Asks the service for the catalogue newer than strKnownMD5 (empty: the
// whole catalogue) and writes it to strAppInfoPath. Unchanged ("000") and a
// failed fetch leave no file there.
CatalogueFetch FetchCatalogue(const CString& strAppInfoPath, const CString& strKnownMD5);

// 1 when a catalogue was stored, else 0. The file stays in place.
int ImportAppInfo(const CString& strAppInfoPath, const std::function<bool()>& stopped = {});

// Fetches the logos not yet in "<folder>\images\AppMarketIcon" and deletes
// the file. A logo named other than by a plain file name, or addressed
// other than by http or https, is skipped. Returns the logos fetched.
// Stopping pTask ends a download under way.
int DownloadAppLogos(const CString& strProgramFolder, const CString& strAppInfoPath,
                     const std::function<bool()>& stopped = {}, CDownLoadTask* pTask = nullptr);

// The app checksum. An app's file is installed only when its catalogue
// entry carries a checksum and the file's MD5 is it: the entry's appMD5,
// or, for the help pack, a digest listed in its expanPropt (digests
// separated by anything that is not a hexadecimal digit, each a whole run
// of 32 digits). Letters compare without regard to case.
bool DigestListed(const CString& strList, const CString& strDigest);
bool HasPackageChecksum(const CString& strAppCode, const CString& strAppMD5, const CString& strExpanPropt);
bool PackageDigestAccepted(const CString& strAppCode, const CString& strAppMD5, const CString& strExpanPropt,
                           const CString& strFileDigest);
// The same with the app's entry of S_VelApp and the file on disk.
bool AppHasChecksum(const CString& strAppCode);
bool AppFileAccepted(const CString& strAppCode, const CString& strFile);

} // namespace vel::appmarket
