// CBase64: the Base64 codec object behind CEncode and CAESHelper. Encoding
// uses the standard alphabet without line breaks; decoding drops white space
// and reads a character with its top bit set as the same character without it.
#pragma once

#include "afx.h"

#include <string>

class CBase64 {
public:
    CBase64() = default;
    virtual ~CBase64() = default;

    // A zero-terminated string (nLength < 0) or its first nLength characters.
    virtual const char* Encode(const char* pszText, int nLength = -1);
    virtual const char* Encode(const unsigned char* pBytes, unsigned long nCount);
    // A zero-terminated text (nLength < 0) or its first nLength characters.
    virtual const unsigned char* Decode(const char* pszText, int nLength = -1);
    virtual const unsigned char* Decode(const char* pszText, unsigned long nCount);

    virtual const unsigned char* DecodedBytes() const { return reinterpret_cast<const unsigned char*>(m_bytes.c_str()); }
    virtual unsigned long DecodedLength() const { return static_cast<unsigned long>(m_bytes.size()); }
    virtual const char* EncodedText() const { return m_text.c_str(); }
    virtual unsigned long EncodedLength() const { return static_cast<unsigned long>(m_text.size()); }

protected:
    virtual bool IsWhiteSpace(char ch) const;

    // Both stay zero-terminated, so callers may read them as C strings.
    std::string m_bytes;
    std::string m_text;
};
