// CAESHelper: AES-128 in CBC mode over texts, handed over as Base64. Every
// message restarts from the vector; the padding is PKCS#7 and is checked on
// the way back.
#pragma once

#include "afx.h"

#include <memory>

class CAESHelper {
public:
    CAESHelper();
    ~CAESHelper();
    CAESHelper(const CAESHelper& other);
    CAESHelper& operator=(const CAESHelper& other);

    void init(const unsigned char* pKey, int nKeyLen, const unsigned char* pIV);
    // Writes getCipherLen(nCount) bytes and returns their count.
    int encrypt(const unsigned char* pPlain, int nCount, unsigned char* pOut);
    // The plain count; -1 when the padding is not a valid PKCS#7 padding.
    int decrypt(const unsigned char* pCipher, int nCount, unsigned char* pOut);
    static int getCipherLen(int nCount) { return nCount / 16 * 16 + 16; }
    static int getPlainLen(int nCount) { return nCount; }

    // Key and vector are texts of at most 16 characters; longer ones give an
    // empty result. bUrlEncode URL-encodes the Base64 text.
    CString AESEncryption(const CString& strPlain, const CString& strKey, const CString& strIV, int bUrlEncode);
    // The plain text (GBK); empty for a corrupt cipher text.
    CString AESDecryption(const CString& strCipher, const CString& strKey, const CString& strIV);

    // The protocol's key and vector: settings of VelClient.ini (SYSCONFIG,
    // "ParamKey" and "ParamIV") whose defaults are what the servers speak.
    static CString GetParamKey();
    static CString GetParamIV();
    // A filled "|" template as the encrypted "param" value: Base64 of its GBK
    // bytes, encrypted, Base64 again and URL-encoded.
    static CString EncryptParam(const CString& strFilled);
    // An encrypted reply of the servers as text.
    static CString DecryptReply(const CString& strCipher);

private:
    struct Cipher;
    std::unique_ptr<Cipher> m_cipher;
};
