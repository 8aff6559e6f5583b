/*
 * Reads each sort text once into a key holding its flags and value, then compares keys by value
 * when both are numeric and by collation otherwise.
 */
#include "ListCompare.h"

#include "Util.h"

#include <QCollator>
#include <QLocale>

#include <cwchar>

namespace vel::lists {
namespace {

bool OnlyNumberChars(const QString& s)
{
    // An empty text passes, so MakeSortKey checks for one separately.
    for (QChar c : s)
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-')) return false;
    return true;
}

bool IsDate(const QString& s)
{
    if (s.size() < 8) return false;
    const int a = s.indexOf(u'-');
    const int b = a >= 0 ? s.indexOf(u'-', a + 1) : -1;
    if (a < 0 || b < 0) return false;
    return OnlyNumberChars(s.left(a)) || OnlyNumberChars(s.mid(a + 1, b - a - 1)) || OnlyNumberChars(s.mid(b + 1));
}

} // namespace

int CompareText(const QString& a, const QString& b)
{
    // Built once and reused by every comparison; the order is that of the Chinese locale.
    static const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    return collator.compare(a, b);
}

SortKey MakeSortKey(const CString& text)
{
    SortKey k;
    k.text = QString::fromWCharArray(static_cast<LPCTSTR>(text), text.GetLength());
    k.number = !k.text.isEmpty() && OnlyNumberChars(k.text);
    k.date = IsDate(k.text);
    k.integer = !k.text.isEmpty() && CUtil::IsIntNum(text);
    if (k.number || k.integer) k.value = std::wcstod(static_cast<LPCTSTR>(text), nullptr);
    return k;
}

int CompareNumbersOrText(const SortKey& a, const SortKey& b)
{
    // A date such as 2024-01-05 also counts as a number, but its value stops at the second '-'
    // sign's side as 2024, so two dates of one year would tie; they are compared as text instead.
    if (!a.text.isEmpty() && !b.text.isEmpty() && a.number && b.number && !(a.date && b.date))
        return a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
    return CompareText(a.text, b.text);
}

int CompareIntegersOrText(const SortKey& a, const SortKey& b)
{
    if (!a.text.isEmpty() && !b.text.isEmpty() && a.integer && b.integer)
        return a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
    return CompareText(a.text, b.text);
}

} // namespace vel::lists
