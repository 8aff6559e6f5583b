// CUtil: a text message through the GSM modem, cut into parts when long.
#include "Util.h"

#include "SMSHelper.h"
#include "SuperLog.h"

#include <cstring>
#include <thread>

namespace {

// Sends a text through the modem as one message or as numbered parts. GSMSendMessage checks its
// input and the modem, appends the signature, and fills a record whose numbers and coding are
// shared by all parts. PartLengths decides the cuts, and CopyGbk fills the fixed-size fields,
// cutting to fit and always terminating them.
void CopyGbk(char* dst, size_t size, const CString& text)
{
    const std::string bytes = vel::ToGbk(text);
    const size_t n = std::min(bytes.size(), size - 1);
    std::memcpy(dst, bytes.data(), n);
    dst[n] = '\0';
}

// The lengths of the parts: 66 characters while more than 70 remain
// (counting the terminator), then the rest.
std::vector<int> PartLengths(int length)
{
    // 140 characters give 66, 66 and 8. The lengths add up to the input, which the running offset
    // in GSMSendMessage relies on.
    std::vector<int> parts;
    int left = length;
    while (left + 1 > 70) {
        parts.push_back(66);
        left -= 66;
    }
    if (left > 0) parts.push_back(left);
    // A part with the concatenation header holds at most 67 UCS-2
    // characters; a longer last part would lose its end.
    if (parts.size() > 1 && parts.back() > 67) {
        // 135 characters first give 66 and 69; the 69 is then split into 66 and 3.
        const int rest = parts.back() - 66;
        parts.back() = 66;
        parts.push_back(rest);
    }
    return parts;
}

} // namespace

bool CUtil::GSMSendMessage(CSMSHelper* pModem, CString strServiceCentre, CString strPhone, CString strText,
                           CString strSign, int nPort)
{
    if (!pModem || strServiceCentre.IsEmpty() || strPhone.IsEmpty() || strText.IsEmpty()) return false;
    try {
        if (!pModem->CheckGSM(nPort)) {
            CSuperLog::WriteLog(L"GSMSendMessage - CheckGSM 失败！");
            return false;
        }
        // The text is cut before the signature is added, so the cut never removes the signature.
        CString text = strText.Left(896);
        if (!strSign.IsEmpty()) text += L"【" + strSign + L"】";

        SM_PARAM rec;
        std::memset(&rec, 0, sizeof(rec));
        CopyGbk(rec.serviceCentre, sizeof(rec.serviceCentre), strServiceCentre);
        CopyGbk(rec.peerNumber, sizeof(rec.peerNumber), strPhone);
        rec.protocolId = 1;
        rec.codingScheme = GSM_UCS2;

        // Texts of 66 to 69 characters take the path below but still yield a single part.
        if (text.GetLength() < 66) {
            CopyGbk(rec.userData, sizeof(rec.userData), text);
            rec.partCount = 1;
            rec.partNumber = 1;
            return pModem->gsmSendMessage(&rec) == 0;
        }

        const std::vector<int> parts = PartLengths(text.GetLength());
        int sent = -1;
        int offset = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!pModem->CheckGSM(nPort)) return false;
            // Each part starts from a copy of the common record, so only its text and numbering
            // differ.
            SM_PARAM part = rec;
            CopyGbk(part.userData, sizeof(part.userData), text.Mid(offset, parts[i]));
            part.partCount = static_cast<BYTE>(parts.size());
            part.partNumber = static_cast<BYTE>(i + 1);
            sent = pModem->gsmSendMessage(&part);
            offset += parts[i];
            std::this_thread::sleep_for(std::chrono::milliseconds(pModem->m_timing.partPause));
        }
        return sent == 0;
    } catch (...) {
        // Nothing thrown in here reaches the caller; it counts as not sent.
        return false;
    }
}
