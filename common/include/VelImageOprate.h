// CVelImageOprate: user pictures kept both as JPEG files in the picture
// folder and as rows of T_UserPicture, so that a lost file can be restored.
#pragma once

#include "afx.h"

class CppSQLite3DB;

class CVelImageOprate {
public:
    // Stores the picture file of the code; the ID of its row, or 0 when the
    // file cannot be read (the stored picture is then kept).
    static int SaveImage(CppSQLite3DB* db, CString strCode);
    // Writes the picture file from Base64 text; 0.
    static int SaveBase64Image(CppSQLite3DB* db, CString strCode, CString strBase64);
    static CString GetIamgeBase64(CppSQLite3DB* db, CString strCode);
    // The stored file name, restoring a missing file from the table.
    static CString GetImage(CppSQLite3DB* db, CString strCode);
    static int DeleteImage(CppSQLite3DB* db, CString strCode);
};
