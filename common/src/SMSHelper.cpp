/*
 * Drives a GSM modem over a serial port with AT commands and converts short messages to and from
 * PDU hex text. A send encodes a record, announces its length, then writes the PDU. A listing is
 * requested, gathered into a buffer by repeated gsmGetResponse calls, then split and decoded. One
 * of the probes has to open the port and switch the modem to PDU mode before these commands can
 * work. The codec functions touch no members, so they can be used without a modem.
 */
#include "SMSHelper.h"

#include "CodePage.h"
#include "SuperLog.h"

#include <algorithm>
#include <cstring>
#include <mutex>

CSMSHelper* CSMSHelper::hInstance = nullptr;

namespace {

std::mutex g_smsHelperInstanceLock;

int SMSHelperHexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads octets of a PDU's hex text and refuses to read past its end.
class HexReader {
public:
    explicit HexReader(std::string_view text) : m_text(text) {}
    bool Octet(int& v)
    {
        // The position moves only after both digits prove valid, so a failed read leaves it where
        // it was.
        if (m_pos + 2 > m_text.size()) return false;
        int hi = SMSHelperHexValue(m_text[m_pos]), lo = SMSHelperHexValue(m_text[m_pos + 1]);
        if (hi < 0 || lo < 0) return false;
        v = hi * 16 + lo;
        m_pos += 2;
        return true;
    }
    bool Chars(size_t n, std::string& out)
    {
        if (m_pos + n > m_text.size()) return false;
        out.assign(m_text.substr(m_pos, n));
        m_pos += n;
        return true;
    }
    bool Bytes(size_t n, std::string& out)
    {
        out.clear();
        for (size_t i = 0; i < n; ++i) {
            int v;
            if (!Octet(v)) return false;
            out += static_cast<char>(v);
        }
        return true;
    }

private:
    // A view, not a copy: the text must outlive the reader.
    std::string_view m_text;
    size_t m_pos = 0;
};

void PutOctet(std::string& out, int v)
{
    static const char hex[] = "0123456789ABCDEF";
    out += hex[(v >> 4) & 0xF];
    out += hex[v & 0xF];
}

std::string Inverted(const char* digits)
{
    char buf[64];
    // Capped at 15 digits, which pad to 16 characters at most and fit buf with the terminator.
    const int n = static_cast<int>(strnlen(digits, 15));
    CSMSHelper::gsmInvertNumbers(digits, buf, n);
    return buf;
}

// A copy of at most n-1 bytes, NUL-terminated.
void CopyText(char* dst, size_t n, std::string_view src)
{
    // n must be at least 1, since n - 1 would wrap around for 0.
    const size_t k = std::min(n - 1, src.size());
    std::memcpy(dst, src.data(), k);
    dst[k] = 0;
}

} // namespace

CSMSHelper::CSMSHelper()
{
    m_send = new Queue;
    m_recv = new Queue;
    m_retry = new Queue;
    // Both events are manual-reset and start unset, so once set they stay set until reset
    // explicitly.
    m_hKillThreadEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hThreadKilledEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

CSMSHelper::~CSMSHelper()
{
    // A worker still running would use this object after it is gone.
    StopWorker();
    CloseComm();
    CloseHandle(m_hKillThreadEvent);
    CloseHandle(m_hThreadKilledEvent);
    delete m_send;
    delete m_recv;
    delete m_retry;
}

CSMSHelper* CSMSHelper::GetInstance()
{
    std::lock_guard<std::mutex> lock(g_smsHelperInstanceLock);
    if (!hInstance) hInstance = new CSMSHelper();
    return hInstance;
}

void CSMSHelper::DestroyInstance()
{
    std::lock_guard<std::mutex> lock(g_smsHelperInstanceLock);
    // Pointers handed out by GetInstance dangle after this. The destructor must not call
    // GetInstance, as the lock held here is not recursive.
    delete hInstance;
    hInstance = nullptr;
}

BYTE CSMSHelper::NewReference()
{
    static std::atomic<unsigned> next{static_cast<unsigned>(time(nullptr))};
    // The remainder 0..254 plus 1 gives 1..255, never 0, which gsmSendMessage reads as no
    // reference yet. A count of 509 gives 255, and 510 gives 1.
    unsigned v = next.fetch_add(1) % 255u;
    return static_cast<BYTE>(v + 1);
}

// ---- serial port ----

int CSMSHelper::OpenComm(LPCTSTR pPort, int nBaudRate, int nParity, int nByteSize, int nStopBits)
{
    return m_port.Open(pPort, static_cast<DWORD>(nBaudRate), static_cast<BYTE>(nParity), static_cast<BYTE>(nByteSize),
                       static_cast<BYTE>(nStopBits), m_portTimeouts)
               ? 1
               : 0;
}

int CSMSHelper::CloseComm()
{
    m_port.Close();
    return 1;
}

int CSMSHelper::WriteComm(const void* pData, int nLength)
{
    // A length of -1 cast to DWORD would ask for over four billion bytes, so non-positive lengths
    // stop here.
    return nLength > 0 ? static_cast<int>(m_port.Write(pData, static_cast<DWORD>(nLength))) : 0;
}

int CSMSHelper::ReadComm(void* pData, int nLength)
{
    return nLength > 0 ? static_cast<int>(m_port.Read(pData, static_cast<DWORD>(nLength))) : 0;
}

std::string CSMSHelper::Command(std::string_view cmd)
{
    WriteComm(cmd.data(), static_cast<int>(cmd.size()));
    char buf[129];
    // There is one read, so a reply longer than 128 bytes, or still arriving when the read
    // returns, comes back in part.
    int n = ReadComm(buf, 128);
    return std::string(buf, n > 0 ? n : 0);
}

// ---- probe ----

int CSMSHelper::gsmInit()
{
    if (Command("AT\r").find("OK") == std::string::npos) return 0;
    Command("ATE0\r");
    Command("AT+CMGF=0\r");
    return 1;
}

int CSMSHelper::gsmInit(char* pImsi, char* pServiceCentre, int /*nSpare*/)
{
    if (Command("AT+CMGF=0\r").find("OK") == std::string::npos) return 0;
    if (Command("AT\r").find("OK") == std::string::npos) return 0;
    // Echo goes off before the two queries, since an echoed command would shift the fixed offsets
    // 2 and 11 used on their replies.
    Command("ATE0\r");
    // Fifteen digits are copied without a terminator, so a caller that wants a string must zero
    // the sixteenth byte itself. The same holds for the 13 digits of the service centre.
    std::string reply = Command("AT+CIMI\r");
    // The IMSI follows the reply's leading line break.
    if (reply.find("OK") != std::string::npos && pImsi && reply.size() >= 2 + 15) std::memcpy(pImsi, reply.data() + 2, 15);
    reply = Command("AT+CSCA?\r\n");
    // "\r\n+CSCA: \"+8613800100500\",145": the digits start at the twelfth character.
    if (reply.find("OK") != std::string::npos && pServiceCentre && reply.size() >= 11 + 13)
        std::memcpy(pServiceCentre, reply.data() + 11, 13);
    Command("AT+CSMS=1\r");
    Command("AT+CNMI=2,1\r");
    return 1;
}

int CSMSHelper::CheckGSM(int nPort)
{
    // Port 0 scans from COM10 down to COM1; another number makes first and last equal, so just
    // that port is tried.
    const int first = nPort != 0 ? nPort : 10;
    const int last = nPort != 0 ? nPort : 1;
    for (int port = first; port >= last; --port) {
        CloseComm();
        CString name;
        name.Format(L"COM%d", port);
        // Success leaves the port open for the commands that follow.
        if (OpenComm(name, 9600, NOPARITY, 8, ONESTOPBIT) && gsmInit()) return 1;
    }
    CloseComm();
    return 0;
}

int CSMSHelper::CheckGSM(char* pImsi, char* pServiceCentre, int nSpare)
{
    // This scan runs upward and further, from COM1 to COM24, and stops at the first modem that
    // answers.
    for (int port = 1; port <= 24; ++port) {
        CloseComm();
        CString name;
        name.Format(L"COM%d", port);
        if (OpenComm(name, 9600, NOPARITY, 8, ONESTOPBIT) && gsmInit(pImsi, pServiceCentre, nSpare)) return 1;
    }
    CloseComm();
    return 0;
}

// ---- commands ----

int CSMSHelper::gsmSendMessage(SM_PARAM* pSrc)
{
    if (!pSrc) return -1;
    // Works on a copy, so the reference picked below is not written back to the caller's record.
    SM_PARAM rec = *pSrc;
    // With reference left at 0, part 1 draws a new one, say 77, and parts 2 and 3 sent after it
    // reuse 77. Parts must therefore go out in order, with no other multipart message in between.
    if (rec.partCount > 1 && rec.reference == 0) {
        // Parts sent one by one share the reference of their first part.
        if (rec.partNumber <= 1 || m_directReference == 0) m_directReference = NewReference();
        rec.reference = m_directReference;
    }
    std::string pdu = gsmEncodePdu(rec);
    int smscOctets = 0;
    HexReader(pdu).Octet(smscOctets);
    char cmd[32];
    // The modem wants the length without the service centre field and its own length octet. With
    // 13-digit numbers and "hello" in 7-bit coding the PDU has 29 octets, the centre's length
    // octet says 8, and 29 - 8 - 1 = 20 is announced.
    snprintf(cmd, sizeof(cmd), "AT+CMGS=%d\r", static_cast<int>(pdu.size() / 2) - smscOctets - 1);
    // Ctrl+Z ends the PDU entry. It is added after the length is taken, as it does not count.
    pdu += '\x1A';
    std::string reply = Command(cmd);
    // A prompt followed at once by ERROR means the command was refused, so the PDU is not written.
    if (reply.size() >= 11 && reply.compare(0, 11, "\r\n> \r\nERROR") == 0) {
        CSuperLog::WriteLog(L"gsmSendMessage ERROR", 2, TRUE);
        return -1;
    }
    // A modem that answers at once would have its final OK or error read
    // here; keep it for the worker, which would otherwise wait in vain and
    // send the message again.
    m_sendReply = Command(pdu);
    // 0 tells that the PDU was written, not that the message was accepted.
    return 0;
}

int CSMSHelper::gsmReadMessageList()
{
    static const char cmd[] = "AT+CMGL=4\r";
    // Only sends the request; the listing is collected with gsmGetResponse and split by
    // gsmParseMessageList.
    return WriteComm(cmd, static_cast<int>(sizeof(cmd) - 1));
}

int CSMSHelper::gsmDeleteMessage(int nIndex)
{
    char cmd[32];
    int n = snprintf(cmd, sizeof(cmd), "AT+CMGD=%d\r", nIndex);
    return WriteComm(cmd, n);
}

// Adds one read of at most 128 bytes to pBuff and judges the whole buffer: 1 for a final OK, -1
// for an error or a full buffer, 0 to call again. Reset len to 0 before a new command, or the old
// answer counts for it.
int CSMSHelper::gsmGetResponse(SM_BUFF* pBuff)
{
    if (!pBuff) return -1;
    // A length outside the buffer would make the read below write out of bounds, so it restarts at
    // 0.
    if (pBuff->len < 0 || pBuff->len > static_cast<int>(sizeof(pBuff->data))) pBuff->len = 0;
    const int room = static_cast<int>(sizeof(pBuff->data)) - pBuff->len;
    const int n = room > 0 ? ReadComm(pBuff->data + pBuff->len, std::min(room, 128)) : 0;
    pBuff->len += n;
    const std::string_view held(pBuff->data, pBuff->len);
    // Judged on all that is held, so a reply that came with the send itself
    // (kept by gsmSendMessage) counts as well.
    if (held.size() >= 4) {
        if (held.substr(held.size() - 4) == "OK\r\n") return 1;
        if (held.find("+CMS ERROR") != std::string_view::npos) return -1;
        // A plain refusal is as final as a numbered one.
        if (held.size() >= 7 && held.substr(held.size() - 7) == "ERROR\r\n") return -1;
    }
    // A full buffer without an answer will never complete.
    if (room <= 0) return -1;
    return 0;
}

// Each entry is a +CMGL line with the storage index, then a line of PDU hex. Returns the number of
// records written to pMsg, at most nMaxCount, leaving out entries that do not decode.
int CSMSHelper::gsmParseMessageList(SM_PARAM* pMsg, SM_BUFF* pBuff, int nMaxCount)
{
    if (!pMsg || !pBuff || nMaxCount <= 0) return 0;
    const int len = std::clamp(pBuff->len, 0, static_cast<int>(sizeof(pBuff->data)));
    const std::string_view text(pBuff->data, len);
    int count = 0;
    size_t pos = 0;
    while (count < nMaxCount) {
        size_t hit = text.find("+CMGL:", pos);
        if (hit == std::string_view::npos) break;
        size_t p = hit + 6;
        while (p < text.size() && text[p] == ' ') ++p;
        int index = 0;
        bool digits = false;
        // The bound ends a long run of digits at six, well before index could overflow.
        while (p < text.size() && text[p] >= '0' && text[p] <= '9' && index < 100000) {
            index = index * 10 + (text[p] - '0');
            ++p;
            digits = true;
        }
        size_t eol = text.find("\r\n", p);
        if (eol == std::string_view::npos) break;
        size_t start = eol + 2;
        size_t end = text.find('\r', start);
        if (end == std::string_view::npos) end = text.size();
        // Moved past this entry before the checks below, so a skipped entry is not found again in
        // an endless loop.
        pos = end;
        if (!digits) continue;
        std::string pdu(text.substr(start, end - start));
        SM_PARAM rec;
        // Fields the decoder does not set, such as the part numbers, stay 0.
        std::memset(&rec, 0, sizeof(rec));
        if (gsmDecodePdu(pdu.c_str(), &rec) < 0) continue;
        rec.storageIndex = static_cast<short>(index);
        pMsg[count++] = rec;
    }
    return count;
}

// ---- codec ----

int CSMSHelper::gsmString2Bytes(const char* pSrc, unsigned char* pDst, int nSrcLength)
{
    if (!pSrc || !pDst || nSrcLength < 0) return -1;
    // An odd last digit is ignored. On a bad digit the bytes already stored stay in pDst.
    for (int i = 0; i + 1 < nSrcLength; i += 2) {
        int hi = SMSHelperHexValue(pSrc[i]), lo = SMSHelperHexValue(pSrc[i + 1]);
        if (hi < 0 || lo < 0) return -1;
        pDst[i / 2] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return nSrcLength / 2;
}

int CSMSHelper::gsmBytes2String(const unsigned char* pSrc, char* pDst, int nSrcLength)
{
    if (!pSrc || !pDst || nSrcLength < 0) return 0;
    std::string s;
    for (int i = 0; i < nSrcLength; ++i) PutOctet(s, pSrc[i]);
    // pDst needs two characters per byte plus the terminator: 281 for 140 bytes.
    std::memcpy(pDst, s.c_str(), s.size() + 1);
    return nSrcLength * 2;
}

// Packs eight 7-bit characters into seven octets, low bits first. An octet is written when the
// next character arrives, so the caller counts in a trailing NUL to push out the last bits. "hi"
// is 68 69 in hex: 68 waits, 69 writes E8 and leaves 34, and the NUL writes 34.
int CSMSHelper::gsmEncode7bit(const char* pSrc, unsigned char* pDst, int nSrcLength)
{
    if (!pSrc || !pDst) return 0;
    int nDst = 0;
    unsigned left = 0;
    for (int nSrc = 0; nSrc < nSrcLength; ++nSrc) {
        const unsigned c = static_cast<unsigned char>(pSrc[nSrc]) & 0x7F;
        const int shift = nSrc & 7;
        if (shift == 0) {
            left = c;
        } else {
            pDst[nDst++] = static_cast<unsigned char>(((c << (8 - shift)) | left) & 0xFF);
            left = c >> shift;
        }
    }
    return nDst;
}

int CSMSHelper::gsmDecode7bit(const unsigned char* pSrc, char* pDst, int nSrcLength)
{
    if (!pSrc || !pDst) return 0;
    int nDst = 0;
    int nByte = 0;
    unsigned left = 0;
    for (int nSrc = 0; nSrc < nSrcLength; ++nSrc) {
        // The bits carried from the octet before go below the new ones: E8 gives 68 and carries 1,
        // then 34 shifted left by one plus that 1 gives 69.
        pDst[nDst++] = static_cast<char>(((pSrc[nSrc] << nByte) | left) & 0x7F);
        left = pSrc[nSrc] >> (7 - nByte);
        // After seven octets the carried bits make a whole eighth character, so 140 octets need
        // room for 160 characters and the terminator.
        if (++nByte == 7) {
            pDst[nDst++] = static_cast<char>(left);
            nByte = 0;
            left = 0;
        }
    }
    pDst[nDst] = 0;
    return nDst;
}

int CSMSHelper::gsmEncode8bit(const char* pSrc, unsigned char* pDst, int nSrcLength)
{
    if (!pSrc || !pDst || nSrcLength <= 0) return 0;
    std::memcpy(pDst, pSrc, nSrcLength);
    return nSrcLength;
}

int CSMSHelper::gsmDecode8bit(const unsigned char* pSrc, char* pDst, int nSrcLength)
{
    if (!pSrc || !pDst || nSrcLength < 0) return 0;
    std::memcpy(pDst, pSrc, nSrcLength);
    pDst[nSrcLength] = 0;
    return nSrcLength;
}

int CSMSHelper::gsmEncodeUcs2(const char* pSrc, unsigned char* pDst, int nSrcLength)
{
    if (!pSrc || !pDst || nSrcLength <= 0) return 0;
    const CString text = vel::FromGbk(std::string_view(pSrc, nSrcLength));
    int n = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        unsigned cp = static_cast<unsigned>(text[i]);
        if (cp > 0xFFFF) {
            // Outside the basic plane: a surrogate pair, as UTF-16 writes it.
            cp -= 0x10000;
            // For 0x1F600 the remainder is 0xF600: its upper bits 0x3D give D83D and its lower ten
            // bits 0x200 give DE00.
            const unsigned hi = 0xD800 + (cp >> 10), lo = 0xDC00 + (cp & 0x3FF);
            pDst[n++] = static_cast<unsigned char>(hi >> 8);
            pDst[n++] = static_cast<unsigned char>(hi & 0xFF);
            pDst[n++] = static_cast<unsigned char>(lo >> 8);
            pDst[n++] = static_cast<unsigned char>(lo & 0xFF);
            continue;
        }
        pDst[n++] = static_cast<unsigned char>(cp >> 8);
        pDst[n++] = static_cast<unsigned char>(cp & 0xFF);
    }
    return n;
}

int CSMSHelper::gsmDecodeUcs2(const unsigned char* pSrc, char* pDst, int nSrcLength)
{
    if (!pSrc || !pDst || nSrcLength < 0) return 0;
    std::wstring w;
    for (int i = 0; i + 1 < nSrcLength; i += 2) {
        unsigned v = (pSrc[i] << 8) | pSrc[i + 1];
        // A high half counts only with a low half after it, so D83D DE00 joins into 0x1F600. A
        // lone half falls through and is kept as one unit.
        if (v >= 0xD800 && v <= 0xDBFF && i + 3 < nSrcLength) {
            unsigned lo = (pSrc[i + 2] << 8) | pSrc[i + 3];
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                w += static_cast<wchar_t>(0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        w += static_cast<wchar_t>(v);
    }
    std::string gbk = vel::ToGbk(CString(w));
    // pDst needs 161 bytes: up to 160 of GBK text and the terminator.
    if (gbk.size() > 160) gbk.resize(160);
    std::memcpy(pDst, gbk.data(), gbk.size());
    pDst[gbk.size()] = 0;
    return static_cast<int>(gbk.size());
}

int CSMSHelper::gsmInvertNumbers(const char* pSrc, char* pDst, int nSrcLength)
{
    if (!pSrc || !pDst || nSrcLength < 0) return 0;
    int n = 0;
    // Digits are swapped within each pair, and an odd count is filled up with F: "12345" becomes
    // "2143F5".
    for (int i = 0; i < nSrcLength; i += 2) {
        const char a = pSrc[i];
        const char b = i + 1 < nSrcLength ? pSrc[i + 1] : 'F';
        pDst[n++] = b;
        pDst[n++] = a;
    }
    pDst[n] = 0;
    return n;
}

int CSMSHelper::gsmSerializeNumbers(const char* pSrc, char* pDst, int nSrcLength)
{
    if (!pSrc || !pDst || nSrcLength < 0) return 0;
    int n = 0;
    for (int i = 0; i + 1 < nSrcLength; i += 2) {
        pDst[n++] = pSrc[i + 1];
        pDst[n++] = pSrc[i];
    }
    // Drops the filler: "2143F5" swaps back to "12345F" and ends as "12345".
    if (n > 0 && (pDst[n - 1] == 'F' || pDst[n - 1] == 'f')) --n;
    pDst[n] = 0;
    return n;
}

std::string CSMSHelper::gsmEncodePdu(const SM_PARAM& src)
{
    std::string out;
    const std::string sca(src.serviceCentre, strnlen(src.serviceCentre, sizeof(src.serviceCentre)));
    const int scaDigits = static_cast<int>(std::min<size_t>(sca.size(), 15));
    // Counts octets, not digits: the type octet plus the digit pairs. Thirteen digits give (13 +
    // 1) / 2 + 1 = 8.
    PutOctet(out, (scaDigits + 1) / 2 + 1);
    PutOctet(out, 0x91);
    out += Inverted(sca.c_str());

    const bool header = (src.codingScheme == GSM_UCS2 || src.codingScheme == GSM_UCS2_FLASH) && src.partCount > 1;
    // The added bit 0x40 tells the receiver that the user data starts with a header.
    PutOctet(out, header ? 0x51 : 0x11);
    PutOctet(out, 0x00);
    const std::string tpa(src.peerNumber, strnlen(src.peerNumber, sizeof(src.peerNumber)));
    // Unlike the service centre's length, this one counts digits, without the filler.
    PutOctet(out, static_cast<int>(std::min<size_t>(tpa.size(), 15)));
    PutOctet(out, 0x91);
    out += Inverted(tpa.c_str());
    PutOctet(out, static_cast<unsigned char>(src.protocolId));
    PutOctet(out, static_cast<unsigned char>(src.codingScheme));
    PutOctet(out, 0x00);

    const size_t textLen = strnlen(src.userData, sizeof(src.userData));
    std::string ud;
    int udl = 0;
    // One buffer per thread, so encoders on different threads do not overwrite each other's text.
    thread_local unsigned char work[sizeof(SM_PARAM::userData) * 4 + 8];
    switch (src.codingScheme) {
    case GSM_7BIT: {
        // 160 septets fill the 140 octets of one message.
        const int chars = static_cast<int>(std::min<size_t>(textLen, 160));
        std::string text(src.userData, chars);
        // The extra 1 takes in the string's NUL, which flushes the last bits. udl counts
        // characters here, not octets: 160 characters give 140 octets but udl 160.
        int n = gsmEncode7bit(text.c_str(), work, chars + 1);
        ud.assign(reinterpret_cast<char*>(work), n);
        udl = chars;
        break;
    }
    case GSM_UCS2:
    case GSM_UCS2_FLASH: {
        int n = gsmEncodeUcs2(src.userData, work, static_cast<int>(textLen));
        if (header) {
            const BYTE ref = src.reference ? src.reference : 2;
            // Five octets follow the first: element 0, its length 3, then the reference, the
            // number of parts and this part's number. Receivers join parts by the reference.
            const char h[] = {0x05, 0x00, 0x03, static_cast<char>(ref), static_cast<char>(src.partCount),
                              static_cast<char>(src.partNumber)};
            ud.assign(h, 6);
            // The header's 6 octets leave 134 of 140, or 67 characters of two octets. Longer text
            // is cut, so the caller must split it beforehand.
            n = std::min(n, 134);
        } else {
            n = std::min(n, 140);
        }
        ud.append(reinterpret_cast<char*>(work), n);
        udl = static_cast<int>(ud.size());
        break;
    }
    default:
        ud.assign(src.userData, std::min<size_t>(textLen, 140));
        udl = static_cast<int>(ud.size());
        break;
    }
    PutOctet(out, udl);
    for (unsigned char c : ud) PutOctet(out, c);
    return out;
}

int CSMSHelper::gsmEncodePdu(const SM_PARAM* pSrc, char* pDst)
{
    if (!pSrc || !pDst) return 0;
    const std::string pdu = gsmEncodePdu(*pSrc);
    // pDst must hold the longest PDU: 10 octets for the centre, 12 up to the peer number, 4 more
    // and 140 of data make 166, so 332 digits and the terminator.
    std::memcpy(pDst, pdu.c_str(), pdu.size() + 1);
    return static_cast<int>(pdu.size());
}

// Reads the fields in the order they are sent, so the reads cannot be rearranged. Returns the text
// length, where 0 is a valid empty message, or -1 once a field is cut short or malformed; pDst may
// then be partly filled.
int CSMSHelper::gsmDecodePdu(const char* pSrc, SM_PARAM* pDst)
{
    if (!pSrc || !pDst) return -1;
    HexReader r{std::string_view(pSrc)};
    std::string chars;
    char buf[64];
    int scaLen, type, first, tpaDigits, pid, dcs, udl;
    if (!r.Octet(scaLen) || scaLen > 12) return -1;
    if (scaLen > 0) {
        // scaLen includes the type octet, so the number itself takes scaLen - 1 octets of two
        // digits each.
        if (!r.Octet(type) || !r.Chars(static_cast<size_t>(scaLen - 1) * 2, chars)) return -1;
        gsmSerializeNumbers(chars.c_str(), buf, static_cast<int>(chars.size()));
        CopyText(pDst->serviceCentre, sizeof(pDst->serviceCentre), std::string_view(buf).substr(0, 15));
    } else {
        pDst->serviceCentre[0] = 0;
    }
    if (!r.Octet(first) || !r.Octet(tpaDigits) || tpaDigits > 20 || !r.Octet(type)) return -1;
    // An odd digit count is rounded up to whole octets: 11 digits take 12 characters, the last
    // pair holding the filler.
    if (!r.Chars(static_cast<size_t>((tpaDigits + 1) / 2) * 2, chars)) return -1;
    gsmSerializeNumbers(chars.c_str(), buf, static_cast<int>(chars.size()));
    CopyText(pDst->peerNumber, sizeof(pDst->peerNumber), std::string_view(buf).substr(0, 15));
    if (!r.Octet(pid) || !r.Octet(dcs)) return -1;
    pDst->protocolId = static_cast<char>(pid);
    pDst->codingScheme = static_cast<char>(dcs);
    // The timestamp is seven octets with its digits swapped like those of the numbers.
    if (!r.Chars(14, chars)) return -1;
    gsmSerializeNumbers(chars.c_str(), buf, 14);
    CopyText(pDst->centreTimestamp, sizeof(pDst->centreTimestamp), buf);
    if (!r.Octet(udl)) return -1;
    std::string data;
    if (dcs == GSM_7BIT) {
        // Octets needed for udl characters, rounded up: 7 characters are 49 bits, so 49 / 8 = 6
        // plus 1 gives 7.
        const int octets = udl * 7 / 8 + (udl % 8 ? 1 : 0);
        if (!r.Bytes(octets, data)) return -1;
        char text[300];
        gsmDecode7bit(reinterpret_cast<const unsigned char*>(data.data()), text, octets);
        // Those 7 octets decode to 8 characters, the eighth made of padding bits, so the text is
        // cut at udl.
        text[std::min(udl, 299)] = 0;
        CopyText(pDst->userData, sizeof(pDst->userData), text);
        return udl;
    }
    // In the other codings udl already counts octets.
    if (!r.Bytes(udl, data)) return -1;
    if (dcs == GSM_UCS2 || dcs == GSM_UCS2_FLASH)
        return gsmDecodeUcs2(reinterpret_cast<const unsigned char*>(data.data()), pDst->userData, udl);
    return gsmDecode8bit(reinterpret_cast<const unsigned char*>(data.data()), pDst->userData, udl);
}
