/*
 * Turns the text of a number edit into a double checked against an inclusive range, and builds the
 * prompt naming that range. The text is trimmed, tested for plain decimal form, converted, then
 * range-checked; value is 0 unless the result is Ok.
 */
#include "NumberField.h"

#include <cmath>
#include <cwchar>

namespace vel {

namespace {

bool NumberFieldDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// [-]digits[.digits] or [-].digits: what the number edits let one type.
bool PlainDecimal(const CString& text)
{
    const int n = text.GetLength();
    int i = 0, digits = 0, points = 0;
    if (i < n && text[i] == L'-') ++i;
    for (; i < n; ++i) {
        const wchar_t c = text[i];
        if (NumberFieldDigit(c)) {
            ++digits;
        } else if (c == L'.' && points == 0) {
            ++points;
        } else {
            return false;
        }
    }
    // Rejects a lone "-" or ".", while "5." and "-.5" pass.
    return digits > 0;
}

CString NumberFieldPlain(double d)
{
    CString s;
    s.Format(L"%.2f", d);
    return s;
}

} // namespace

NumberRead ReadNumberField(const CString& text, NumberRange range, double& value)
{
    value = 0.0;
    CString t = text;
    t.Trim(L" \t");
    if (t.IsEmpty()) return NumberRead::Empty;
    // Comes before wcstod, which would also take "1e5", "0x10" or "inf".
    if (!PlainDecimal(t)) return NumberRead::NotNumber;
    const double d = std::wcstod(t.GetString(), nullptr);
    if (!std::isfinite(d) || d < range.low || d > range.high) return NumberRead::OutOfRange;
    // Turns the -0.0 read from "-0" into plain zero.
    value = d == 0.0 ? 0.0 : d;
    return NumberRead::Ok;
}

CString NumberFieldTip(const CString& caption, NumberRange range)
{
    CString tip;
    tip.Format(L"%s请输入%s到%s之间的数字！", caption.GetString(), NumberFieldPlain(range.low).GetString(),
               NumberFieldPlain(range.high).GetString());
    return tip;
}

} // namespace vel
