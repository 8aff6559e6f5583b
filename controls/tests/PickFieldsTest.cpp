/*
 * Runs a table of picks through PickFields, each passed as a WPARAM that carries the text's
 * pointer, and compares the resulting fields as wide strings.
 */
#include <gtest/gtest.h>

#include "SelectRows.h"
#include "afx.h"

#include <string>
#include <vector>

namespace {

struct PickCase {
    const wchar_t* text; // nullptr: no text with the pick
    std::vector<std::wstring> fields;
};

TEST(PickFieldsTest, APickIsSplitAtItsBarsWithItsRowMarksDropped)
{
    // Empty fields count: a||c~ gives three and a lone bar two, while marks alone give none.
    const PickCase cases[] = {
        {nullptr, {}},
        {L"", {}},
        {L"~", {}},
        {L"~~", {}},
        {L"单", {L"单"}},
        {L"C001|张三|13800000000", {L"C001", L"张三", L"13800000000"}},
        {L"a||c~", {L"a", L"", L"c"}},
        {L"~a|b~", {L"a", L"b"}},
        {L"|", {L"", L""}},
        {L"a|b|", {L"a", L"b", L""}},
    };
    for (const PickCase& c : cases) {
        const std::vector<CString> got = vel::select::PickFields(reinterpret_cast<WPARAM>(c.text));
        std::vector<std::wstring> text;
        for (const CString& f : got) text.emplace_back(f.GetString());
        EXPECT_EQ(text, c.fields) << (c.text ? std::wstring(c.text).size() : 0) << " characters";
    }
}

} // namespace
