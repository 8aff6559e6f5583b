/*
 * Turns a typed list of phone numbers into recipients and works out how many messages a text
 * takes.
 */
#include "SmsRecipients.h"

#include "Util.h"

namespace vel::client {

std::vector<CString> NormaliseRecipients(CString strNumbers)
{
    std::vector<CString> kept;
    if (strNumbers.IsEmpty()) return kept;
    const wchar_t last = strNumbers[strNumbers.GetLength() - 1];
    if (last < L'0' || last > L'9') strNumbers = strNumbers.Left(strNumbers.GetLength() - 1);
    for (const wchar_t* sep : {L";", L"；", L"，", L"、", L"/", L"\\"}) strNumbers.Replace(sep, L",");
    CStringArray parts;
    CUtil::splitString(strNumbers, ',', parts);
    // Parts are not trimmed, so a number with a space beside it is dropped silently.
    for (int i = 0; i < parts.GetSize(); ++i)
        if (parts[i].GetLength() == 11 && parts[i][0] == L'1') kept.push_back(L"86" + parts[i]);
    return kept;
}

int SmsPartCount(const CString& strText)
{
    const int n = strText.GetLength();
    // Rounds up: 130 characters make 2, 131 make 3.
    return n / 65 + (n % 65 ? 1 : 0);
}

} // namespace vel::client
