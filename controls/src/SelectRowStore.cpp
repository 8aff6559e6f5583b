#include "SelectRowStore.h"

#include "VelProdRows.h"

#include "HugeBlock.h"
#include "Util.h"

#include <algorithm>
#include <array>
#include <cstring>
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

// UTF-8 of one character; surrogates keep their bits (as any value up to
// U+10FFFF), so that a row reads back as it was given; a value beyond is U+FFFD.
inline char* Put(char* out, wchar_t c)
{
    auto v = static_cast<uint32_t>(c);
    if (v > 0x10FFFF) v = 0xFFFD;
    if (v < 0x80) {
        *out++ = static_cast<char>(v);
    } else if (v < 0x800) {
        *out++ = static_cast<char>(0xC0 | (v >> 6));
        *out++ = static_cast<char>(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (v >> 12));
        *out++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (v & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (v >> 18));
        *out++ = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (v & 0x3F));
    }
    return out;
}

} // namespace

void RowStore::Assign(const CStringArray& rows, int dropFields)
{
    const CString* in = rows.GetData();
    Build(
        static_cast<size_t>(rows.GetSize()), [in](size_t i) -> const std::wstring& { return in[i].str(); },
        [in](size_t i) { return in[i].str().size(); }, dropFields);
}

void RowStore::Assign(const CVelProdRows& rows, int dropFields)
{
    std::wstring row;
    Build(
        static_cast<size_t>(rows.Size()), [&rows, &row](size_t i) -> const std::wstring& {
            rows.Row(i, row);
            return row;
        },
        [&rows](size_t i) { return rows.Units(i); }, dropFields);
}

template <class RowAt, class Units>
void RowStore::Build(size_t n, RowAt rowAt, Units units, int dropFields)
{
    Clear();
    const Letters& t = Table();
    // Room for the worst case (four bytes a character in the row, its search
    // text and its initials): pages never written are never given.
    size_t bound = 1;
    for (size_t i = 0; i < n; ++i) bound += 12 * units(i);
    if (bound > UINT32_MAX) throw std::bad_alloc();
    const bool huge = bound > vel::kHugeBlock;
    m_text = Text(static_cast<char*>(huge ? vel::AllocateHugeBlock(bound) : std::malloc(bound)));
    if (!m_text) throw std::bad_alloc();
    m_entries.resize(n);
    char* const base = m_text.get();
    char* out = base;
    for (size_t i = 0; i < n; ++i) {
        const std::wstring& row = rowAt(i);
        const size_t searchChars = SearchLength(row, dropFields);
        Entry& e = m_entries[i];
        e.at = static_cast<uint32_t>(out - base);
        bool caseBeyondAscii = false, initialsDiffer = false;
        char* searchEnd = out;
        for (size_t k = 0; k < row.size(); ++k) {
            out = Put(out, row[k]);
            if (k < searchChars) {
                const wchar_t u = t.Upper(row[k]);
                caseBeyondAscii = caseBeyondAscii || (u != row[k] && static_cast<unsigned>(row[k]) >= 128);
                initialsDiffer = initialsDiffer || t.Initial(u) != u;
                searchEnd = out;
            }
        }
        e.length = static_cast<uint32_t>(out - base) - e.at;
        e.fold = !caseBeyondAscii;
        const size_t firstEnd = row.find(L'|');
        e.marked = row.find(L'~') < firstEnd;
        e.searchAt = e.at;
        e.search = static_cast<uint32_t>(searchEnd - base) - e.at;
        if (caseBeyondAscii) {
            e.searchAt = static_cast<uint32_t>(out - base);
            for (size_t k = 0; k < searchChars; ++k) out = Put(out, t.Upper(row[k]));
            e.search = static_cast<uint32_t>(out - base) - e.searchAt;
        }
        e.initialsAt = e.searchAt;
        e.initials = e.search;
        if (initialsDiffer) {
            // An ASCII character's initial is itself upper-cased, which folding gives.
            e.initialsAt = static_cast<uint32_t>(out - base);
            for (size_t k = 0; k < searchChars; ++k) {
                const wchar_t c = row[k];
                out = Put(out, e.fold && static_cast<unsigned>(c) < 128 ? c : t.Initial(t.Upper(c)));
            }
            e.initials = static_cast<uint32_t>(out - base) - e.initialsAt;
        }
    }
    // A store that does not fill a huge page is not kept on one (a touched
    // huge page is resident whole): the lists of a few hundred rows that
    // every page's selectors hold.
    const size_t used = std::max<size_t>(1, static_cast<size_t>(out - base));
    if (!huge) {
        if (void* shrunk = std::realloc(m_text.get(), used)) {
            m_text.release();
            m_text.reset(static_cast<char*>(shrunk));
        }
    } else if (used < vel::kHugeBlock) {
        Text exact(static_cast<char*>(std::malloc(used)));
        if (!exact) throw std::bad_alloc();
        std::memcpy(exact.get(), base, used);
        m_text = std::move(exact);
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
    const auto* s = reinterpret_cast<const unsigned char*>(m_text.get() + e.at);
    const unsigned char* const end = s + e.length;
    std::wstring out;
    out.reserve(e.length);
    // Only what Put wrote is read back: a lead byte and its continuations.
    while (s < end) {
        const unsigned c = *s++;
        uint32_t v = c;
        int more = 0;
        if (c >= 0xF0) {
            v = c & 0x07;
            more = 3;
        } else if (c >= 0xE0) {
            v = c & 0x0F;
            more = 2;
        } else if (c >= 0xC0) {
            v = c & 0x1F;
            more = 1;
        }
        for (; more > 0 && s < end; --more) v = (v << 6) | (*s++ & 0x3F);
        out.push_back(static_cast<wchar_t>(v));
    }
    return CString(std::move(out));
}

namespace {

// ASCII letters upper-cased; every other byte (also of UTF-8 sequences) kept.
struct Fold {
    unsigned char to[256];
    Fold()
    {
        for (int b = 0; b < 256; ++b) to[b] = static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
    }
};
const Fold kFold;

bool Holds(std::string_view text, std::string_view word, bool fold)
{
    if (!fold) return text.find(word) != std::string_view::npos;
    if (word.size() > text.size()) return false;
    if (word.empty()) return true;
    const auto* h = reinterpret_cast<const unsigned char*>(text.data());
    const auto* w = reinterpret_cast<const unsigned char*>(word.data());
    // Candidates by the first byte in either case, found as the unfolded search finds them.
    const unsigned char upper = kFold.to[w[0]];
    const unsigned char lower = upper >= 'A' && upper <= 'Z' ? static_cast<unsigned char>(upper - 'A' + 'a') : upper;
    const size_t last = text.size() - word.size();
    for (size_t i = 0; i <= last; ++i) {
        const size_t span = last + 1 - i;
        const auto* a = static_cast<const unsigned char*>(std::memchr(h + i, upper, span));
        const auto* b = lower == upper ? nullptr : static_cast<const unsigned char*>(std::memchr(h + i, lower, span));
        if (!a && !b) return false;
        i = static_cast<size_t>((!a ? b : !b ? a : std::min(a, b)) - h);
        size_t k = 1;
        while (k < word.size() && kFold.to[h[i + k]] == kFold.to[w[k]]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

} // namespace

bool RowStore::SearchHas(size_t i, std::string_view word) const
{
    const Entry& e = m_entries[i];
    return Holds({m_text.get() + e.searchAt, e.search}, word, e.fold);
}

bool RowStore::InitialsHas(size_t i, std::string_view word) const
{
    const Entry& e = m_entries[i];
    return Holds({m_text.get() + e.initialsAt, e.initials}, word, e.fold);
}

std::string RowStore::Word(const CString& upper)
{
    std::string out;
    out.reserve(upper.str().size() * 3);
    char buffer[4];
    for (wchar_t c : upper.str()) out.append(buffer, static_cast<size_t>(Put(buffer, c) - buffer));
    return out;
}

long RowStore::FindFirstField(const CString& text) const
{
    // A text with a "~" never equals a field read without its marks, nor
    // one with a "|" a first field.
    if (text.Find(L'~') >= 0 || text.Find(L'|') >= 0) return -1;
    const std::string want = Word(text);
    const char* const base = m_text.get();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (!e.marked) {
            if (e.length >= want.size() && std::memcmp(base + e.at, want.data(), want.size()) == 0 &&
                (e.length == want.size() || base[e.at + want.size()] == '|'))
                return static_cast<long>(i);
            continue;
        }
        const char* s = base + e.at;
        const char* const end = s + e.length;
        size_t k = 0;
        // "~" and "|" are single bytes that no UTF-8 sequence holds.
        for (; s < end && *s != '|'; ++s) {
            if (*s == '~') continue;
            if (k == want.size() || *s != want[k]) break;
            ++k;
        }
        if (k == want.size() && (s == end || *s == '|')) return static_cast<long>(i);
    }
    return -1;
}

} // namespace vel::select
