// Amounts, number texts and product codes.
#include "Util.h"

#include "FixedDigits.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cwchar>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace {

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Digits and points after one leading minus; at most maxPoints points.
int DigitsAndPoints(const CString& text, int maxPoints)
{
    if (text.IsEmpty()) return 0;
    int start = text[0] == L'-' ? 1 : 0;
    int points = 0;
    for (int i = start; i < text.GetLength(); ++i) {
        wchar_t c = text[i];
        if (c == L'.') {
            if (++points > maxPoints) return 0;
        } else if (!IsAsciiDigit(c)) {
            return 0;
        }
    }
    return 1;
}

// The leading decimal number of a text ("12.5kg" is 12.5); words, "inf",
// "nan" and hexadecimal forms read as 0.
double LeadingDecimal(const CString& text)
{
    const std::wstring& s = text.str();
    size_t i = 0;
    while (i < s.size() && std::iswspace(s[i])) ++i;
    size_t begin = i;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) ++i;
    size_t digits = 0;
    while (i < s.size() && IsAsciiDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == L'.') {
        ++i;
        while (i < s.size() && IsAsciiDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    if (i < s.size() && (s[i] == L'e' || s[i] == L'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == L'-' || s[j] == L'+')) ++j;
        if (j < s.size() && IsAsciiDigit(s[j])) {
            while (j < s.size() && IsAsciiDigit(s[j])) ++j;
            i = j;
        }
    }
    double v = std::wcstod(s.substr(begin, i - begin).c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

CString CUtil::GetCurrencySymbol()
{
    static std::once_flag once;
    static CString symbol;
    std::call_once(once, [] {
        // The user's own locale decides; the shops' systems show the yuan sign.
        if (locale_t loc = newlocale(LC_MONETARY_MASK, "", static_cast<locale_t>(0))) {
            if (const char* s = nl_langinfo_l(CURRENCY_SYMBOL, loc)) symbol = CString(s);
            freelocale(loc);
        }
        if (symbol.IsEmpty()) symbol = L"￥";
    });
    return symbol;
}

CString CUtil::GetFormatString(double dValue, int iDecimals, int iWithSymbol)
{
    std::wstring digits;
    vel::AppendFixed(digits, dValue, iDecimals);
    // A stock or amount that rounds to nothing shows no sign: a small
    // negative remainder of sums, or a negative zero, is "0.00", not "-0.00".
    if (!digits.empty() && digits[0] == L'-' && digits.find_first_not_of(L"0.", 1) == std::wstring::npos)
        digits.erase(0, 1);
    CString s(digits.c_str());
    if (iWithSymbol) s = GetCurrencySymbol() + s;
    return s;
}

int CUtil::IsDecimal(CString strText) { return DigitsAndPoints(strText, 1); }

int CUtil::IsIntNum(CString strText) { return DigitsAndPoints(strText, INT32_MAX); }

int CUtil::GetFloatVal(CString& strText, double& dValue)
{
    strText.Remove(L'$');
    strText.Remove(L'￥');
    strText.Remove(L',');
    dValue = LeadingDecimal(strText);
    return 1;
}

CString CUtil::MakeProdCode(CString strNumber)
{
    while (strNumber.GetLength() < 12) strNumber.Insert(0, L'0');
    int total = 0;
    for (int i = 0; i < 12; ++i) {
        wchar_t c = strNumber[i];
        int digit = IsAsciiDigit(c) ? c - L'0' : 0;
        // EAN-13: the 2nd, 4th ... 12th characters weigh 3.
        total += (i % 2 == 1) ? digit * 3 : digit;
    }
    int check = (10 - total % 10) % 10;
    strNumber.AppendChar(static_cast<wchar_t>(L'0' + check));
    return strNumber;
}

namespace vel {

namespace {

// Most amounts of a list: the value times 10^decimals stays far below 2^53
// and clear of a rounding tie, so rounding the product gives the digits the
// exact decimal expansion rounds to; anything else takes the general road.
bool AppendFixedShort(std::wstring& out, double value, int decimals)
{
    static const double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals > 9 || !std::isfinite(value)) return false;
    // The product is within 2^-53 of its exact value, under 1.2e-4 here,
    // well inside the margin kept from the tie.
    const double scaled = std::fabs(value) * kScale[decimals];
    if (!(scaled < 1e12)) return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-3) return false;
    unsigned long long n = static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1 : 0);
    wchar_t digits[32];
    int length = 0;
    do {
        digits[length++] = static_cast<wchar_t>(L'0' + n % 10);
        n /= 10;
    } while (n != 0 || length <= decimals);
    if (std::signbit(value)) out += L'-';
    for (int i = length - 1; i >= 0; --i) {
        out += digits[i];
        if (i == decimals && i != 0) out += L'.';
    }
    return true;
}

} // namespace

void AppendFixed(std::wstring& out, double value, int decimals)
{
    if (decimals < 0) decimals = 2;
    if (AppendFixedShort(out, value, decimals)) return;
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, decimals);
    if (r.ec == std::errc()) {
        out.append(buf, r.ptr);
        return;
    }
    CString format, s;
    format.Format(L"%%0.%dlf", decimals);
    s.Format(format, value);
    out.append(s.GetString(), static_cast<size_t>(s.GetLength()));
}

} // namespace vel
