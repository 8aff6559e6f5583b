/*
 * Turns bytes into Base64 text and back through Crypto++. Results are kept in the object: Encode
 * returns a pointer into m_text and Decode refills m_bytes, so a later call of the same kind
 * replaces the earlier result.
 */
#include "Base64.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>

#include <cstring>

const char* CBase64::Encode(const char* pszText, int nLength)
{
    // A negative length means the text ends at its null; a null pointer counts as empty.
    if (!pszText) nLength = 0;
    else if (nLength < 0) nLength = static_cast<int>(std::strlen(pszText));
    return Encode(reinterpret_cast<const unsigned char*>(pszText), static_cast<unsigned long>(nLength));
}

const char* CBase64::Encode(const unsigned char* pBytes, unsigned long nCount)
{
    m_text.clear();
    if (pBytes && nCount > 0) {
        // The source pumps everything through at once and deletes the attached encoder and sink
        // itself; false turns off line breaks.
        CryptoPP::StringSource src(pBytes, nCount, true,
                                   new CryptoPP::Base64Encoder(new CryptoPP::StringSink(m_text), false));
    }
    return m_text.c_str();
}

const unsigned char* CBase64::Decode(const char* pszText, int nLength)
{
    if (!pszText) nLength = 0;
    else if (nLength < 0) nLength = static_cast<int>(std::strlen(pszText));
    return Decode(pszText, static_cast<unsigned long>(nLength));
}

const unsigned char* CBase64::Decode(const char* pszText, unsigned long nCount)
{
    std::string clean;
    clean.reserve(nCount);
    for (unsigned long i = 0; i < nCount; ++i) {
        // The top bit goes before the white space test, so 0xA0 becomes a blank and is dropped.
        char c = static_cast<char>(pszText[i] & 0x7F);
        if (!IsWhiteSpace(c)) clean.push_back(c);
    }
    m_bytes.clear();
    CryptoPP::StringSource src(clean, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(m_bytes)));
    return DecodedBytes();
}

bool CBase64::IsWhiteSpace(char ch) const
{
    return (ch >= 7 && ch <= 13) || ch == ' ';
}
