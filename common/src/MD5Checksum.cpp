/*
 * Computes the MD5 digest of a file or a memory buffer as 32 lower-case hex digits. A file that
 * cannot be opened or read gives an empty string.
 */
#include "MD5Checksum.h"

#include "FileSystem.h"

// Must precede md5.h, which offers the Weak namespace only when this is defined.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>

#include <fstream>
#include <string>

namespace {

CString Lower(const std::string& hex)
{
    CString s(hex.c_str());
    s.MakeLower();
    return s;
}

} // namespace

CString CMD5Checksum::GetMD5(const CString& strFilePath)
{
    std::ifstream in(vel::NativePath(strFilePath), std::ios::binary);
    if (!in) return CString();
    std::string hex;
    try {
        CryptoPP::Weak::MD5 md5;
        // Passing true hashes the whole stream inside the constructor, so hex is complete
        // afterwards.
        CryptoPP::FileSource src(in, true, new CryptoPP::HashFilter(md5, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex))));
    } catch (const CryptoPP::Exception&) {
        return CString();
    }
    return Lower(hex);
}

CString CMD5Checksum::GetMD5(const BYTE* pBuf, UINT nLength)
{
    std::string hex;
    CryptoPP::Weak::MD5 md5;
    // A null buffer is hashed as empty input and still gives a digest.
    CryptoPP::StringSource src(pBuf, pBuf ? nLength : 0, true,
                               new CryptoPP::HashFilter(md5, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex))));
    return Lower(hex);
}
