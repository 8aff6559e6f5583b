// CMD5Checksum: MD5 digests (RFC 1321) of files and buffers as 32 lower-case
// hexadecimal digits.
#pragma once

#include "afx.h"

class CMD5Checksum {
public:
    // Empty when the file cannot be read.
    static CString GetMD5(const CString& strFilePath);
    static CString GetMD5(const BYTE* pBuf, UINT nLength);
};
