// The heap tunable a program restarts itself with.
#include "HeapPages.h"

#include <gtest/gtest.h>

namespace {

TEST(HeapPagesTest, AddsHugePagesUnlessTheEnvironmentDecides)
{
    // An empty result means that the environment already names the hugetlb tunable, with whatever
    // value. Otherwise the setting is appended after a colon, so that tunables already there, such
    // as top_pad, are kept.
    struct Case {
        const char* tunables;
        const char* expected;
    } cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.top_pad=0", "glibc.malloc.top_pad=0:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", ""},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vel::WithHeapHugePages(c.tunables), c.expected) << (c.tunables ? c.tunables : "(none)");
}

} // namespace
