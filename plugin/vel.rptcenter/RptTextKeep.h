#pragma once
// Texts the reports keep by the hundred thousand: maps found by a text's
// bytes without making a string for the look-up, and many texts in one
// buffer (as strings of their own they took three times the room).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vel::rpt {

// Not noexcept: the maps then keep each key's hash beside it, so a look-up
// compares texts only when their hashes match.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <class V> using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

class TextPool {
public:
    struct Ref {
        uint32_t at = 0, size = 0;
    };
    Ref Add(std::string_view text)
    {
        const Ref r{static_cast<uint32_t>(m_text.size()), static_cast<uint32_t>(text.size())};
        m_text += text;
        return r;
    }
    std::string_view operator[](Ref r) const { return std::string_view(m_text).substr(r.at, r.size); }
    void Reserve(size_t bytes) { m_text.reserve(bytes); }

private:
    std::string m_text;
};

} // namespace vel::rpt
