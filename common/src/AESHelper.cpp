/*
 * Encrypts request parameters and decrypts replies with AES in CBC mode under a 16-byte key,
 * carrying the cipher bytes as Base64 text. Plain text becomes GBK bytes, is padded, encrypted and
 * then encoded; decryption takes the same steps backwards. init has to run before encrypt or
 * decrypt, since it gives both cipher objects their key. The string methods call it themselves,
 * and EncryptParam and DecryptReply supply the configured key and IV to a local object.
 */
#include "AESHelper.h"

#include "Base64.h"
#include "CodePage.h"
#include "Encode.h"
#include "Util.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <cstring>
#include <string>
#include <vector>

struct CAESHelper::Cipher {
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption enc;
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption dec;
    unsigned char key[16] = {0};
    unsigned char iv[16] = {0};
    bool keyed = false;
};

CAESHelper::CAESHelper() : m_cipher(std::make_unique<Cipher>()) {}
CAESHelper::~CAESHelper() = default;

CAESHelper::CAESHelper(const CAESHelper& other) : m_cipher(std::make_unique<Cipher>())
{
    *this = other;
}

CAESHelper& CAESHelper::operator=(const CAESHelper& other)
{
    // Keys this object anew from the stored bytes. Self-assignment must be skipped: init clears
    // the key buffer before reading pKey, which would then be the same memory. A source without a
    // key leaves this object as it was.
    if (this != &other && other.m_cipher->keyed) init(other.m_cipher->key, 16, other.m_cipher->iv);
    return *this;
}

void CAESHelper::init(const unsigned char* pKey, int nKeyLen, const unsigned char* pIV)
{
    std::memset(m_cipher->key, 0, 16);
    // A shorter key is filled up with zero bytes and a longer one is cut at 16; pIV must point to
    // 16 bytes.
    std::memcpy(m_cipher->key, pKey, nKeyLen < 16 ? nKeyLen : 16);
    std::memcpy(m_cipher->iv, pIV, 16);
    m_cipher->enc.SetKeyWithIV(m_cipher->key, 16, m_cipher->iv);
    m_cipher->dec.SetKeyWithIV(m_cipher->key, 16, m_cipher->iv);
    m_cipher->keyed = true;
}

int CAESHelper::encrypt(const unsigned char* pPlain, int nCount, unsigned char* pOut)
{
    if (nCount < 0) nCount = 0;
    // 20 bytes give whole = 16 and r = 4, so the last block gets 12 bytes of value 12 and the
    // result is 32. 16 bytes also give 32, because a full block of padding follows; pOut needs
    // room for this.
    int whole = nCount / 16 * 16;
    unsigned char last[16];
    int r = nCount - whole;
    std::memcpy(last, pPlain + whole, r);
    std::memset(last + r, 16 - r, 16 - r);
    // CBC chains on from the previous call, so the IV is set again to make each message stand
    // alone.
    m_cipher->enc.Resynchronize(m_cipher->iv);
    if (whole > 0) m_cipher->enc.ProcessData(pOut, pPlain, whole);
    m_cipher->enc.ProcessData(pOut + whole, last, 16);
    return whole + 16;
}

int CAESHelper::decrypt(const unsigned char* pCipher, int nCount, unsigned char* pOut)
{
    // A trailing partial block is ignored: 50 bytes are read as 48.
    nCount = nCount / 16 * 16;
    if (nCount < 16) return 0;
    m_cipher->dec.Resynchronize(m_cipher->iv);
    // Decrypted into a scratch buffer, so pOut stays untouched when the padding is refused.
    std::vector<unsigned char> plain(nCount);
    m_cipher->dec.ProcessData(plain.data(), pCipher, nCount);
    // A reply whose padding is not PKCS#7 is corrupt or was made under
    // another key: refuse it rather than read past its end.
    unsigned n = plain[nCount - 1];
    if (n < 1 || n > 16) return -1;
    for (int i = nCount - static_cast<int>(n); i < nCount; ++i)
        if (plain[i] != n) return -1;
    std::memcpy(pOut, plain.data(), nCount - n);
    return nCount - static_cast<int>(n);
}

namespace {

bool KeyBytes(const CString& text, unsigned char out[16])
{
    // The limit counts characters, but GBK may need two bytes for one, so the copy below is cut at
    // 16 bytes as well.
    if (text.GetLength() > 16) return false;
    std::string b = vel::ToGbk(text);
    std::memset(out, 0, 16);
    std::memcpy(out, b.data(), b.size() < 16 ? b.size() : 16);
    return true;
}

} // namespace

CString CAESHelper::AESEncryption(const CString& strPlain, const CString& strKey, const CString& strIV, int bUrlEncode)
{
    unsigned char key[16], iv[16];
    if (!KeyBytes(strKey, key) || !KeyBytes(strIV, iv)) return CString();
    init(key, 16, iv);
    std::string plain = vel::ToGbk(strPlain);
    // The text ends at its first null character; anything behind it is not encrypted.
    plain.resize(strnlen(plain.c_str(), plain.size()));
    std::vector<unsigned char> out(getCipherLen(static_cast<int>(plain.size())));
    int n = encrypt(reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()), out.data());
    CBase64 codec;
    std::string text = codec.Encode(out.data(), static_cast<unsigned long>(n));
    if (bUrlEncode) text = CEncode::UrlEncode(text);
    return CString(text.c_str());
}

CString CAESHelper::AESDecryption(const CString& strCipher, const CString& strKey, const CString& strIV)
{
    unsigned char key[16], iv[16];
    if (!KeyBytes(strKey, key) || !KeyBytes(strIV, iv)) return CString();
    init(key, 16, iv);
    std::string ascii = vel::ToGbk(strCipher);
    CBase64 codec;
    codec.Decode(ascii.c_str(), static_cast<unsigned long>(ascii.size()));
    int count = static_cast<int>(codec.DecodedLength());
    std::vector<unsigned char> plain(count > 0 ? count : 1);
    int n = decrypt(codec.DecodedBytes(), count, plain.data());
    // Refused padding and an empty message both come back as an empty string.
    if (n <= 0) return CString();
    const char* p = reinterpret_cast<const char*>(plain.data());
    return vel::FromGbk(std::string_view(p, strnlen(p, n)));
}

CString CAESHelper::GetParamKey()
{
    return CUtil::GetVelClientINIVal(L"SYSCONFIG", L"ParamKey", L"7F03A6D2-C1E8-5B");
}

CString CAESHelper::GetParamIV()
{
    return CUtil::GetVelClientINIVal(L"SYSCONFIG", L"ParamIV", L"2A7D1E90-B3F5-1C");
}

CString CAESHelper::EncryptParam(const CString& strFilled)
{
    // The text is encoded once before encryption and AESEncryption encodes the cipher bytes again.
    // DecryptReply has no step for this inner layer.
    CString inner = CEncode::EncodeBase64(strFilled, 0);
    CAESHelper aes;
    return aes.AESEncryption(inner, GetParamKey(), GetParamIV(), 1);
}

CString CAESHelper::DecryptReply(const CString& strCipher)
{
    CAESHelper aes;
    return aes.AESDecryption(strCipher, GetParamKey(), GetParamIV());
}
