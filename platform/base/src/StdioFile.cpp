/*
 * Reads and writes files through a C stream laid over a descriptor that the base class opens and
 * also holds. The open flags choose between two forms: text, kept as GBK bytes whose CR LF line
 * ends callers see as LF, and binary, where strings are UTF-16 little-endian and Read and Write
 * pass bytes unchanged. Reads, writes and seeks first go through CheckStream, which throws when no
 * stream is open. A stream is closed with fclose, paired with Detach on the base class's side
 * because both refer to one descriptor.
 */
#include "AfxFile.h"

#include "CodePage.h"
#include "FileSystem.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// Wraps a stream that stays the caller's: m_bCloseOnDelete is cleared, so Close, Abort and the
// destructor leave it open. A null stream leaves the object closed.
CStdioFile::CStdioFile(FILE* pOpenStream)
{
    if (!pOpenStream) return;
    m_pStream = pOpenStream;
    Attach(fileno(pOpenStream), L"");
    m_bCloseOnDelete = FALSE;
}

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error)) throw new CFileException(error);
}

CStdioFile::~CStdioFile()
{
    if (m_pStream && m_bCloseOnDelete) fclose(m_pStream);
    m_pStream = nullptr;
    Detach();
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Whatever was open before is closed first, and an error from that close is not reported.
    Abort();
    int fd = OpenDescriptor(lpszFileName, nOpenFlags, pError);
    if (fd < 0) return FALSE;
    // The low two bits of the flags hold the access mode. Unlike fopen, fdopen does not truncate
    // for "w", so the file's contents depend on how the descriptor was opened.
    const char* mode = (nOpenFlags & 3) == modeWrite ? "w" : (nOpenFlags & 3) == modeReadWrite ? "r+" : "r";
    FILE* stream = fdopen(fd, mode);
    if (!stream) {
        // Saved before close, which may itself change errno.
        int err = errno;
        ::close(fd);
        vel::SetLastErrorFromErrno(err);
        if (pError) *pError = CFileException(CFileException::ErrnoToException(err), static_cast<LONG>(GetLastError()), lpszFileName);
        return FALSE;
    }
    m_pStream = stream;
    m_text = (nOpenFlags & typeBinary) == 0;
    Attach(fd, lpszFileName);
    return TRUE;
}

void CStdioFile::CheckStream() const
{
    if (!m_pStream) CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFileName);
}

// Returns FALSE only when no bytes were left, so an empty line gives TRUE and an empty string, and
// a last line without a line feed still counts. For the bytes "ab\r\n" text mode yields "ab"; in
// binary mode, where only the line feed is removed, the same characters yield "ab\r".
BOOL CStdioFile::ReadString(CString& rString)
{
    CheckStream();
    rString.Empty();
    std::string bytes;
    if (m_text) {
        int c;
        // Searching for the bare byte is sound because a GBK trail byte is never a line feed.
        while ((c = getc(m_pStream)) != EOF) {
            bytes += static_cast<char>(c);
            if (c == '\n') break;
        }
    } else {
        unsigned char unit[2];
        size_t got;
        while ((got = fread(unit, 1, 2, m_pStream)) > 0) {
            bytes.append(reinterpret_cast<char*>(unit), got);
            // The line feed is matched as a whole 16-bit unit, since 0x0A can also be one half of
            // another character.
            if (got == 2 && unit[0] == '\n' && unit[1] == 0) break;
        }
    }
    if (ferror(m_pStream)) {
        // Clears the error flag, which would otherwise make the next read report this failure
        // again.
        clearerr(m_pStream);
        ThrowErrno(errno);
    }
    if (bytes.empty()) return FALSE;
    if (m_text) {
        if (bytes.back() == '\n') {
            bytes.pop_back();
            if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
        }
        rString = vel::FromGbk(bytes);
    } else {
        std::wstring text = vel::Utf16LeToWide(bytes);
        if (!text.empty() && text.back() == L'\n') text.pop_back();
        rString = CString(std::move(text));
    }
    return TRUE;
}

// Decodes one character for the buffer form of ReadString; false means that nothing more could be
// read, and the caller tells an error from the end with ferror.
bool CStdioFile::GetChar(wchar_t& ch)
{
    if (m_text) {
        int c = getc(m_pStream);
        if (c == EOF) return false;
        if (c == '\r') {
            int next = getc(m_pStream);
            // A CR not followed by LF is kept, and the byte after it goes back to the stream.
            if (next == '\n') c = '\n';
            else if (next != EOF) ungetc(next, m_pStream);
        }
        if (c < 0x80) {
            ch = static_cast<wchar_t>(c);
            return true;
        }
        char pair[2] = {static_cast<char>(c), 0};
        // Bytes 0x81 to 0xFE can lead a two-byte character: D6 D0 becomes U+4E2D. If the pair does
        // not decode to one character, the first byte is decoded alone.
        if (c >= 0x81 && c <= 0xFE) {
            int trail = getc(m_pStream);
            if (trail != EOF) {
                pair[1] = static_cast<char>(trail);
                CString decoded = vel::FromGbk(std::string_view(pair, 2));
                if (decoded.GetLength() == 1 && decoded[0] != L'\xFFFD') {
                    ch = decoded[0];
                    return true;
                }
                // Not a pair: the second byte starts the next character.
                ungetc(trail, m_pStream);
            }
        }
        CString single = vel::FromGbk(std::string_view(pair, 1));
        ch = single.IsEmpty() ? L'\xFFFD' : single[0];
        return true;
    }
    unsigned char unit[4];
    size_t got = fread(unit, 1, 2, m_pStream);
    if (got == 0) return false;
    // An odd byte at the end of the file cannot form a unit and becomes U+FFFD.
    if (got == 1) {
        ch = L'\xFFFD';
        return true;
    }
    unsigned v = unit[0] | (unit[1] << 8);
    if (v >= 0xD800 && v <= 0xDBFF) {
        if (fread(unit + 2, 1, 2, m_pStream) == 2) {
            unsigned lo = unit[2] | (unit[3] << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // A surrogate pair fits in one wchar_t here: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600.
                ch = static_cast<wchar_t>(0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00));
                return true;
            }
            // The second unit was no low surrogate, so it is left to be read as the next
            // character.
            fseeko(m_pStream, -2, SEEK_CUR);
        }
        ch = L'\xFFFD';
        return true;
    }
    ch = (v >= 0xDC00 && v <= 0xDFFF) ? L'\xFFFD' : static_cast<wchar_t>(v);
    return true;
}

// Unlike the CString form, this keeps the line feed. nMax counts the terminator, so at most nMax -
// 1 characters are stored and a longer line continues in the next call.
LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax)
{
    CheckStream();
    if (!lpsz || nMax == 0) return nullptr;
    UINT n = 0;
    wchar_t ch;
    while (n + 1 < nMax && GetChar(ch)) {
        lpsz[n++] = ch;
        if (ch == L'\n') break;
    }
    if (ferror(m_pStream)) {
        clearerr(m_pStream);
        ThrowErrno(errno);
    }
    lpsz[n] = L'\0';
    // With nMax of 1 there is room for the terminator alone, so an empty string is returned rather
    // than the null that means end of file.
    return n == 0 && nMax > 1 ? nullptr : lpsz;
}

void CStdioFile::WriteString(LPCTSTR lpsz)
{
    CheckStream();
    if (!lpsz) return;
    // Text mode: GBK bytes, whose line feeds Write turns into CR LF.
    std::string bytes = m_text ? vel::EncodeCodePage(CP_ACP, lpsz) : vel::WideToUtf16Le(lpsz);
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    CheckStream();
    auto* out = static_cast<unsigned char*>(lpBuf);
    UINT got = 0;
    if (!m_text) {
        got = static_cast<UINT>(fread(lpBuf, 1, nCount, m_pStream));
    } else {
        // Text mode reads CR LF as LF, as the C library of the original did.
        int c;
        // nCount limits the bytes after translation: "a\r\nb" read with a count of 3 gives "a\nb"
        // but uses up four bytes of the file.
        while (got < nCount && (c = getc(m_pStream)) != EOF) {
            if (c == '\r') {
                int next = getc(m_pStream);
                if (next == '\n') c = '\n';
                else if (next != EOF) ungetc(next, m_pStream);
            }
            out[got++] = static_cast<unsigned char>(c);
        }
    }
    if (got < nCount && ferror(m_pStream)) {
        clearerr(m_pStream);
        ThrowErrno(errno);
    }
    return got;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    CheckStream();
    if (nCount == 0) return;
    const auto* p = static_cast<const char*>(lpBuf);
    if (!m_text) {
        if (fwrite(p, 1, nCount, m_pStream) != nCount) ThrowErrno(errno);
        return;
    }
    std::string bytes;
    bytes.reserve(nCount + nCount / 16);
    for (UINT i = 0; i < nCount; ++i) {
        // Each LF gains a CR even if one is already there, so callers pass bare line feeds.
        if (p[i] == '\n') bytes += '\r';
        bytes += p[i];
    }
    if (fwrite(bytes.data(), 1, bytes.size(), m_pStream) != bytes.size()) ThrowErrno(errno);
}

// Offsets are raw file bytes, so in text mode they can differ from the counts that Read returns.
ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    CheckStream();
    int whence = nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : SEEK_SET;
    if (fseeko(m_pStream, static_cast<off_t>(lOff), whence) != 0) {
        if (errno == EINVAL) CFileException::ThrowOsError(ERROR_NEGATIVE_SEEK, m_strFileName);
        ThrowErrno(errno);
    }
    return GetPosition();
}

ULONGLONG CStdioFile::GetLength() const
{
    CheckStream();
    off_t here = ftello(m_pStream);
    if (here < 0 || fseeko(m_pStream, 0, SEEK_END) != 0) ThrowErrno(errno);
    off_t length = ftello(m_pStream);
    // The old position is restored before the length is checked, so a failed ftello does not leave
    // the stream at the end.
    if (fseeko(m_pStream, here, SEEK_SET) != 0 || length < 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(length);
}

void CStdioFile::SetLength(ULONGLONG dwNewLen)
{
    CheckStream();
    // Buffered output must reach the file first; flushed after the cut, it could lengthen the file
    // again.
    if (fflush(m_pStream) != 0 || ftruncate(fileno(m_pStream), static_cast<off_t>(dwNewLen)) != 0) ThrowErrno(errno);
}

ULONGLONG CStdioFile::GetPosition() const
{
    CheckStream();
    off_t pos = ftello(m_pStream);
    if (pos < 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

void CStdioFile::Flush()
{
    if (m_pStream && fflush(m_pStream) != 0) ThrowErrno(errno);
}

void CStdioFile::Close()
{
    if (!m_pStream) {
        CFile::Close();
        return;
    }
    FILE* stream = m_pStream;
    bool own = m_bCloseOnDelete;
    CString name = m_strFileName;
    // The object is closed before fclose runs, so it stays closed even when the final flush fails
    // and this throws.
    m_pStream = nullptr;
    Detach();
    if (own && fclose(stream) != 0) CFileException::ThrowErrno(errno, name);
}

void CStdioFile::Abort()
{
    if (m_pStream && m_bCloseOnDelete) fclose(m_pStream);
    m_pStream = nullptr;
    Detach();
}
