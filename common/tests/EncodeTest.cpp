/*
 * Pins text encodings and ciphers to fixed answers: AES-128 in CBC mode with PKCS#7 padding,
 * Base64, URL escapes and MD5. Wide text is turned into GBK bytes before encryption or plain
 * Base64, while the URL functions work on UTF-8. The parameter test joins the steps: key and
 * vector come from the settings, the text is encrypted, put into Base64 and then URL-escaped.
 */
#include "AESHelper.h"
#include "Base64.h"
#include "Encode.h"
#include "MD5Checksum.h"
#include "Util.h"

#include "VelTest.h"

#include <gtest/gtest.h>

namespace {

const wchar_t* const kKey = L"7F03A6D2-C1E8-5B";
const wchar_t* const kIV = L"2A7D1E90-B3F5-1C";

// Known answers made with another AES implementation (openssl enc -aes-128-cbc).
struct AesCase {
    const wchar_t* plain;
    const wchar_t* key;
    const wchar_t* cipher;
};
const AesCase kAesCases[] = {
    {L"", kKey, L"LGylX3KcyHqyEmWTy5sVTQ=="},
    {L"abc", kKey, L"DbLkT83Z1350Kj8Z1YIP0Q=="},
    {L"0123456789abcdef", kKey, L"1dk88Pn0Ivq4osF0nU5BOrclF5ctj3HLfYW6Dx4p+jI="},
    {L"张三", kKey, L"gD03fPJ2gEiPICmUxd2oSg=="},        // GBK bytes D5C5 C8FD
    {L"abc", L"short", L"DFHa/zeohSW1A8w5iTIKbg=="},      // key padded with zero bytes
};

} // namespace

TEST(AESHelper, KnownAnswersAndRoundTrip)
{
    for (const AesCase& c : kAesCases) {
        CAESHelper aes;
        CString cipher = aes.AESEncryption(c.plain, c.key, kIV, 0);
        EXPECT_EQ(CString(c.cipher), cipher) << CString(c.plain).ToUtf8();
        EXPECT_EQ(CString(c.plain), aes.AESDecryption(cipher, c.key, kIV));
    }
}

TEST(AESHelper, UrlEncodedCipherEscapesPlusSlashEquals)
{
    CAESHelper aes;
    CString encoded = aes.AESEncryption(L"0123456789abcdef", kKey, kIV, 1);
    EXPECT_EQ(CString(L"1dk88Pn0Ivq4osF0nU5BOrclF5ctj3HLfYW6Dx4p%2BjI%3D"), encoded);
    EXPECT_EQ(CString(L"DFHa%2FzeohSW1A8w5iTIKbg%3D%3D"), aes.AESEncryption(L"abc", L"short", kIV, 1));
}

TEST(AESHelper, KeyOrVectorLongerThan16GivesEmptyText)
{
    CAESHelper aes;
    // A 17th character is refused, not cut off. For encryption an empty result clearly means
    // failure, since even an empty plain text yields 24 characters; for decryption it can also be
    // the real content.
    EXPECT_TRUE(aes.AESEncryption(L"abc", L"0123456789abcdefX", kIV, 0).IsEmpty());
    EXPECT_TRUE(aes.AESEncryption(L"abc", kKey, L"0123456789abcdefX", 0).IsEmpty());
    EXPECT_TRUE(aes.AESDecryption(L"DbLkT83Z1350Kj8Z1YIP0Q==", L"0123456789abcdefX", kIV).IsEmpty());
}

TEST(AESHelper, CorruptOrShortCipherIsRefused)
{
    CAESHelper aes;
    // Decrypted under another key the padding is not PKCS#7.
    EXPECT_TRUE(aes.AESDecryption(L"DbLkT83Z1350Kj8Z1YIP0Q==", L"another key", kIV).IsEmpty());
    EXPECT_TRUE(aes.AESDecryption(L"DbLkT83Z", kKey, kIV).IsEmpty()); // shorter than a block
    // A final block whose last byte claims 16 bytes of padding that are not there.
    unsigned char key[16], iv[16];
    memcpy(key, "7F03A6D2-C1E8-5B", 16);
    memcpy(iv, "2A7D1E90-B3F5-1C", 16);
    aes.init(key, 16, iv);
    unsigned char plain[32] = {0}, cipher[48], back[48];
    plain[15] = 16; // a whole block that ends in 16 but is not padding
    // The 16 plain bytes fill a block, so a whole block of padding follows and the cipher is 32
    // bytes long. If only the first 16 are decrypted, the final 16 has zeros before it instead of
    // fifteen more 16s, hence -1.
    int n = aes.encrypt(plain, 16, cipher);
    ASSERT_EQ(32, n);
    EXPECT_EQ(16, aes.decrypt(cipher, n, back)); // with its real padding it is fine
    EXPECT_EQ(-1, aes.decrypt(cipher, 16, back)); // its first block alone is not
}

TEST(AESHelper, CipherLengths)
{
    struct Case { int plain, cipher; };
    // Padding adds 1 to 16 bytes, so the length is (n / 16 + 1) * 16: 15 gives 16, but 16 gives
    // 32. In Base64 these two lengths take 24 and 44 characters.
    for (Case c : {Case{0, 16}, Case{1, 16}, Case{15, 16}, Case{16, 32}, Case{17, 32}}) {
        EXPECT_EQ(c.cipher, CAESHelper::getCipherLen(c.plain)) << c.plain;
    }
    CAESHelper aes;
    CString empty = aes.AESEncryption(L"", kKey, kIV, 0);
    EXPECT_EQ(24, empty.GetLength());
    EXPECT_EQ(CString(L"=="), empty.Right(2));
    EXPECT_EQ(44, aes.AESEncryption(L"0123456789abcdef", kKey, kIV, 0).GetLength());
}

TEST(Encode, Base64KnownAnswers)
{
    // A count of 0 takes the whole text up to its terminator; a positive one limits the bytes
    // encoded.
    struct Case { const wchar_t* text; int count; const wchar_t* base64; };
    const Case cases[] = {
        {L"", 0, L""},
        {L"f", 0, L"Zg=="},
        {L"fo", 0, L"Zm8="},
        {L"foo", 0, L"Zm9v"},
        {L"foobar", 3, L"Zm9v"},       // only the first three bytes
        {L"张三", 0, L"1cXI/Q=="},      // GBK bytes
        {L"userName=shop|password=p1", 0, L"dXAhrk5hbEF4l5gdlLurTYEuz61qNK3jMU=="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CString(c.base64), CEncode::EncodeBase64(CString(c.text), c.count)) << CString(c.text).ToUtf8();
        if (*c.text && c.count == 0) {
            EXPECT_EQ(CString(c.text), CEncode::DecodeBase64(c.base64, CString(c.base64).GetLength()));
        }
    }
    const unsigned char bytes[] = {0xFF, 0x00, 0x41};
    EXPECT_EQ(CString(L"/wBB"), CEncode::EncodeBase64(bytes, 3));
    EXPECT_EQ(CString(L"/w=="), CEncode::EncodeBase64(bytes, 0)); // up to the first zero byte
}

TEST(Encode, Base64DecodingDropsLineBreaksAndCountsMatter)
{
    std::wstring longText(200, L'x');
    // 200 characters make 268 in Base64, which the loop splits into three lines of 76 and one of
    // 40.
    CString encoded = CEncode::EncodeBase64(CString(longText), 0);
    CString broken;
    for (int i = 0; i < encoded.GetLength(); i += 76) broken += encoded.Mid(i, 76) + L"\r\n";
    EXPECT_EQ(CString(longText), CEncode::DecodeBase64(broken, broken.GetLength()));
    EXPECT_TRUE(CEncode::DecodeBase64(L"Zm9v", 0).IsEmpty());
    EXPECT_TRUE(CEncode::DecodeBase64(L"Zm9v", -3).IsEmpty());
    // The same name takes 6 bytes in UTF-8 instead of 4 in GBK, so its Base64 text differs and
    // needs this separate decoder.
    EXPECT_EQ(CString(L"张三"), CEncode::DecodeBase64Utf8(L"5byg5LiJ", 8));
}

TEST(Encode, UrlEncodingAndDecoding)
{
    struct Case { const char* in; const char* out; };
    // Letters and digits pass unchanged, a blank becomes +, and the other bytes listed here turn
    // into upper-case %XX, even - _ . and ~, which many encoders leave alone.
    for (Case c : {Case{"a b+c", "a+b%2Bc"}, Case{"-_.~", "%2D%5F%2E%7E"}, Case{"AZaz09", "AZaz09"},
                   Case{"\xE5\xBC\xA0", "%E5%BC%A0"}, Case{"a&b=c", "a%26b%3Dc"}}) {
        EXPECT_EQ(c.out, CEncode::UrlEncode(c.in)) << c.in;
    }
    EXPECT_EQ(CString(L"%E5%BC%A0%E4%B8%89"), CEncode::EncodeURL(L"张三"));
    struct Back { const wchar_t* in; const wchar_t* out; };
    // Decoding leaves + as it is, so it does not undo the + that UrlEncode writes for a blank.
    // Lower-case hex is accepted, and an incomplete or invalid escape stays as literal text.
    for (Back b : {Back{L"a%2Bb+c", L"a+b+c"}, Back{L"%41BC", L"ABC"}, Back{L"%e5%bc%a0", L"张"},
                   Back{L"100%", L"100%"}, Back{L"%4", L"%4"}, Back{L"%zz", L"%zz"}}) {
        EXPECT_EQ(CString(b.out), CEncode::URLDecode(b.in)) << CString(b.in).ToUtf8();
    }
}

class ParamTest : public vel::testing::ProgramFolderTest {};

TEST_F(ParamTest, EncryptedParameterTakesKeyAndVectorFromSettings)
{
    // The protocol's parameter, made by hand with openssl.
    EXPECT_EQ(CString(L"31VdoJMvDApL8STrq%2B00G%2Ff%2FRPpX0QEmf40v9%2BLl%2FlX2R%2FPgzDD7k8EZCgsY4VTt"),
              CAESHelper::EncryptParam(L"userName=shop|password=p1"));
    CAESHelper aes;
    CString gbk = CEncode::EncodeBase64(CString(L"张三"), 0);
    // A reply carries encrypted Base64 of GBK bytes: 4 bytes for the two characters make the 8
    // Base64 characters passed as length. kKey and kIV fit here because they equal the key and
    // vector in force before the test sets another key.
    EXPECT_EQ(CString(L"张三"), CEncode::DecodeBase64(CAESHelper::DecryptReply(aes.AESEncryption(gbk, kKey, kIV, 0)), 8));

    ASSERT_TRUE(CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ParamKey", L"other-key-000000"));
    // The new key counts from the next call on, without a reload, and the vector keeps its value.
    EXPECT_EQ(CString(L"other-key-000000"), CAESHelper::GetParamKey());
    CString other = CAESHelper::EncryptParam(L"userName=shop|password=p1");
    EXPECT_NE(CString(L"31VdoJMvDApL8STrq%2B00G%2Ff%2FRPpX0QEmf40v9%2BLl%2FlX2R%2FPgzDD7k8EZCgsY4VTt"), other);
    EXPECT_EQ(CString(kIV), CAESHelper::GetParamIV());
}

TEST(MD5Checksum, KnownDigests)
{
    EXPECT_EQ(CString(L"d41d8cd98f00b204e9800998ecf8427e"), CMD5Checksum::GetMD5(reinterpret_cast<const BYTE*>(""), 0));
    EXPECT_EQ(CString(L"5d41402abc4b2a76b9719d911017c592"), CMD5Checksum::GetMD5(reinterpret_cast<const BYTE*>("hello"), 5));
    // RFC 1321's own test suite.
    EXPECT_EQ(CString(L"900150983cd24fb0d6963f7d28e17f72"), CMD5Checksum::GetMD5(reinterpret_cast<const BYTE*>("abc"), 3));
}

class MD5FileTest : public vel::testing::ProgramFolderTest {};

TEST_F(MD5FileTest, FileDigestAndMissingFile)
{
    vel::testing::WriteFileBytes(Path("a.txt"), "hello");
    // This overload takes a path and digests the file's content, so the result equals that of the
    // five bytes of hello in memory. A missing file gives empty text, not the digest of empty
    // input.
    EXPECT_EQ(CString(L"5d41402abc4b2a76b9719d911017c592"), CMD5Checksum::GetMD5(CString(Path("a.txt").c_str())));
    EXPECT_TRUE(CMD5Checksum::GetMD5(CString(Path("none.txt").c_str())).IsEmpty());
}
