// CXZipHelper: zip archives (deflate) of files, stored flat under their own
// names, and their extraction. Results: 1 success, 0 failure.
#pragma once

#include "afx.h"

class CXZipHelper {
public:
    static int ZipFile(CString strZipPath, CString strFilePath);
    static int ZipFile(const wchar_t* pszZipPath, const wchar_t* pszFilePath);
    // Every file of the folder (no sub-folders, no names beginning with ".");
    // strNames gets their names joined by "@@".
    static int ZipMultiFile(CString strZipPath, CString strFolder, CString& strNames);
    // A data-change packet: every "*.json" file of the folder plus the list
    // file "<archive without extension>.lst" holding their names (UTF-8).
    static int ZipMultiFileByWeb(CString strZipPath, CString strFolder, CString& strNames, CString& strListName);
    // Extracts every entry below the target folder (given with a final
    // separator). Entries whose names climb out of it ("..", absolute names)
    // are refused; an archive that cannot be opened is a failure.
    static int UnzipFile(CString strZipPath, CString strTargetFolder);
    static int UnzipFile(const wchar_t* pszZipPath, const wchar_t* pszTargetFolder);
};
