#include "SelectRowStore.h"

#include "HugeBlock.h"
#include "Util.h"

#include <array>
#include <cwctype>

namespace vel::select {

namespace {

constexpr wchar_t kFirstIdeograph = 0x4E00, kLastIdeograph = 0x9FA5;

// Case tables of the ASCII range and the initial of every ideograph, read
// once from the same functions a text's initials are made by elsewhere.
struct Letters {
    std::array<wchar_t, 128> upper{};
    std::array<wchar_t, 128> initial{};
    std::vector<wchar_t> ideograph;

    Letters()
    {
        for (wchar_t c = 0; c < 128; ++c) {
            upper[static_cast<size_t>(c)] = static_cast<wchar_t>(std::towupper(c));
            initial[static_cast<size_t>(c)] = static_cast<wchar_t>(std::towupper(std::towlower(c)));
        }
        std::wstring all;
        for (wchar_t c = kFirstIdeograph; c <= kLastIdeograph; ++c) all.push_back(c);
        const std::wstring letters = CUtil::GetFirstLetter(all.c_str()).str();
        ideograph.resize(all.size());
        for (size_t i = 0; i < all.size(); ++i)
            ideograph[i] = static_cast<wchar_t>(std::towupper(i < letters.size() ? letters[i] : all[i]));
    }
    wchar_t Upper(wchar_t c) const
    {
        return static_cast<unsigned>(c) < 128 ? upper[static_cast<size_t>(c)] : static_cast<wchar_t>(std::towupper(c));
    }
    // Of an upper-cased character: as the upper-cased first letters of the text.
    wchar_t Initial(wchar_t c) const
    {
        if (static_cast<unsigned>(c) < 128) return initial[static_cast<size_t>(c)];
        if (c >= kFirstIdeograph && c <= kLastIdeograph) return ideograph[static_cast<size_t>(c - kFirstIdeograph)];
        return static_cast<wchar_t>(std::towupper(std::towlower(c)));
    }
};

const Letters& Table()
{
    static const Letters table;
    return table;
}

// The length of a row's searched part: the row without its last dropFields fields.
size_t SearchLength(const std::wstring& row, int dropFields)
{
    size_t end = row.size();
    for (int i = 0; i < dropFields && end > 0; ++i) {
        const size_t at = row.rfind(L'|', end - 1);
        if (at == std::wstring::npos) break;
        end = at;
    }
    return end;
}

// UTF-16 of one character; a value that is no character becomes U+FFFD.
inline unsigned Units(wchar_t c) { return static_cast<unsigned>(c) > 0xFFFF && static_cast<unsigned>(c) <= 0x10FFFF ? 2 : 1; }
inline char16_t* Put(char16_t* out, wchar_t c)
{
    const auto v = static_cast<unsigned>(c);
    if (v <= 0xFFFF) {
        *out++ = static_cast<char16_t>(v);
    } else if (v <= 0x10FFFF) {
        *out++ = static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
    } else {
        *out++ = u'\uFFFD';
    }
    return out;
}

size_t UnitsOf(const wchar_t* s, size_t n)
{
    size_t units = n;
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned>(s[i]) > 0xFFFF) units += Units(s[i]) - 1;
    return units;
}

} // namespace

RowStore::Text RowStore::Buffer(size_t units)
{
    return Text(static_cast<char16_t*>(vel::AllocateHugeBlock(std::max<size_t>(units, 1) * sizeof(char16_t))));
}

void RowStore::Assign(const CStringArray& rows, int dropFields)
{
    Clear();
    const size_t n = static_cast<size_t>(rows.GetSize());
    const CString* in = rows.GetData();
    const Letters& t = Table();
    // Room for the worst case (every character two units, in the row, its
    // search text and its initials): pages never written are never given.
    size_t bound = 0;
    for (size_t i = 0; i < n; ++i) bound += 6 * in[i].str().size();
    m_text = Buffer(bound);
    m_entries.resize(n);
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        const std::wstring& row = in[i].str();
        const size_t searchChars = SearchLength(row, dropFields);
        Entry& e = m_entries[i];
        e.at = at;
        char16_t* const start = m_text.get() + at;
        char16_t* out = start;
        bool wide = false;
        for (size_t k = 0; k < row.size(); ++k) {
            out = Put(out, row[k]);
            wide = wide || (k < searchChars && static_cast<unsigned>(row[k]) > 0xFFFF);
        }
        e.length = static_cast<unsigned>(out - start);
        // One unit a character unless one beyond 16 bits is searched; then
        // each character takes the wider of its two forms, the narrower padded.
        size_t search = searchChars;
        if (wide) {
            search = 0;
            for (size_t k = 0; k < searchChars; ++k) {
                const wchar_t u = t.Upper(row[k]);
                search += std::max(Units(u), Units(t.Initial(u)));
            }
        }
        e.search = static_cast<unsigned>(search);
        char16_t* s = out;
        char16_t* f = out + search;
        for (size_t k = 0; k < searchChars; ++k) {
            const wchar_t u = t.Upper(row[k]);
            const wchar_t first = t.Initial(u);
            if (!wide) {
                // Counted one unit a character: anything wider stays one unit.
                *s++ = static_cast<unsigned>(u) <= 0xFFFF ? static_cast<char16_t>(u) : u'\uFFFD';
                *f++ = static_cast<unsigned>(first) <= 0xFFFF ? static_cast<char16_t>(first) : u'\uFFFD';
                continue;
            }
            const unsigned width = std::max(Units(u), Units(first));
            char16_t* const s0 = s;
            char16_t* const f0 = f;
            s = Put(s, u);
            f = Put(f, first);
            while (s < s0 + width) *s++ = u'\0';
            while (f < f0 + width) *f++ = u'\0';
        }
        at += e.length + 2 * search;
    }
}

void RowStore::Clear()
{
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_text.reset();
}

CString RowStore::Row(size_t i) const
{
    const Entry& e = m_entries[i];
    const char16_t* s = m_text.get() + e.at;
    std::wstring out;
    out.reserve(e.length);
    for (unsigned k = 0; k < e.length; ++k) {
        const char16_t c = s[k];
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < e.length && s[k + 1] >= 0xDC00 && s[k + 1] < 0xE000) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((static_cast<unsigned>(c) - 0xD800) << 10) +
                                               (static_cast<unsigned>(s[k + 1]) - 0xDC00)));
            ++k;
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return CString(std::move(out));
}

std::u16string_view RowStore::Search(size_t i) const
{
    const Entry& e = m_entries[i];
    return {m_text.get() + e.at + e.length, e.search};
}

std::u16string_view RowStore::Initials(size_t i) const
{
    const Entry& e = m_entries[i];
    return {m_text.get() + e.at + e.length + e.search, e.search};
}

std::u16string RowStore::Word(const CString& upper)
{
    const std::wstring& w = upper.str();
    std::u16string out(UnitsOf(w.data(), w.size()), u'\0');
    char16_t* p = out.data();
    for (wchar_t c : w) p = Put(p, c);
    return out;
}

} // namespace vel::select
