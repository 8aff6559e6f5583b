/*
 * Checks GUIDs as text in both directions, the making of random ones, also on both sides of a
 * fork, and the environment switch for debug output. The text tests set the stricter COM functions
 * beside the vel helpers, which also take text without braces or dashes.
 */
#include "VelTest.h"

#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Guid, KnownTextRoundTrips)
{
    GUID g{};
    ASSERT_EQ(S_OK, CLSIDFromString(L"{0002df01-0000-0000-C000-000000000046}", &g));
    EXPECT_EQ(0x0002DF01u, g.Data1);
    EXPECT_EQ(0u, g.Data2);
    EXPECT_EQ(0u, g.Data3);
    EXPECT_EQ(0xC0, g.Data4[0]);
    EXPECT_EQ(0x46, g.Data4[7]);
    wchar_t text[39];
    // The text has 38 characters, and the count returned includes the terminator. A buffer of 38
    // is therefore one too small and gives 0.
    EXPECT_EQ(39, StringFromGUID2(g, text, 39));
    EXPECT_EQ(std::wstring(L"{0002DF01-0000-0000-C000-000000000046}"), text);
    EXPECT_EQ(0, StringFromGUID2(g, text, 38));

    struct Case {
        bool braces, dashes;
        const wchar_t* text;
    };
    const Case cases[] = {
        {true, true, L"{0002DF01-0000-0000-C000-000000000046}"},
        {false, true, L"0002DF01-0000-0000-C000-000000000046"},
        {true, false, L"{0002DF0100000000C000000000000046}"},
        {false, false, L"0002DF0100000000C000000000000046"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.text), vel::GuidToString(g, c.braces, c.dashes));
        GUID back{};
        // Parsing takes lower-case digits, although the text produced is in upper case.
        EXPECT_TRUE(vel::GuidFromString(CString(c.text).MakeLower(), &back)) << CString(c.text).ToUtf8();
        EXPECT_TRUE(back == g);
    }
}

TEST(Guid, MalformedTextIsRefused)
{
    const wchar_t* bad[] = {
        L"",
        L"{0002DF01-0000-0000-C000-000000000046",  // one brace
        L"0002DF01-0000-0000-C000-000000000046}",
        L"0002DF010000-0000-C000-0000-00000046",   // dashes in the wrong places
        L"0002DF01-0000-0000-C000-00000000004G",   // not hex
        L"0002DF01-0000-0000-C000-0000000000460",  // too long
        L"0002DF0100000000C00000000000004",       // too short
    };
    for (const wchar_t* b : bad) {
        GUID g{};
        EXPECT_FALSE(vel::GuidFromString(b, &g)) << CString(b).ToUtf8();
        // Starts with non-zero fields to show that a refused text clears the result instead of
        // leaving it alone.
        GUID c = {1, 2, 3, {4}};
        EXPECT_EQ(E_INVALIDARG, CLSIDFromString(b, &c)) << CString(b).ToUtf8();
        EXPECT_TRUE(c == GUID_NULL);
    }
    GUID g{};
    EXPECT_EQ(E_INVALIDARG, CLSIDFromString(L"0002DF01-0000-0000-C000-000000000046", &g)) << "COM wants the braces";
}

TEST(Guid, NewGuidsAreRandomVersionFour)
{
    std::set<std::wstring> seen;
    for (int i = 0; i < 200; ++i) {
        GUID g{};
        ASSERT_EQ(S_OK, CoCreateGuid(&g));
        // The version is in the top four bits of Data3. The variant is in the top two bits of
        // Data4[0], which must be binary 10, so that byte lies between 0x80 and 0xBF.
        EXPECT_EQ(4, g.Data3 >> 12) << "version";
        EXPECT_EQ(0x80, g.Data4[0] & 0xC0) << "variant";
        seen.insert(vel::GuidToString(g).str());
    }
    EXPECT_EQ(200u, seen.size());
    CString plain = vel::NewGuidString(false, false);
    EXPECT_EQ(32, plain.GetLength());
    // No brace, dash or lower-case digit may occur, which leaves 32 upper-case hex digits.
    EXPECT_EQ(-1, plain.FindOneOf(L"{}-abcdef"));
}

// A forked child and its parent go on making GUIDs: none may be made twice.
TEST(Guid, AForkedChildMakesNoneOfItsParentsGuids)
{
    GUID first{};
    ASSERT_EQ(S_OK, CoCreateGuid(&first)); // the parent holds random bytes for later ones
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    constexpr int kEach = 40;
    // The fork has to come after the first GUID: the child then inherits a copy of the parent's
    // stored bytes, and using them unchanged would repeat the parent's GUIDs.
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        ::close(fds[0]);
        for (int i = 0; i < kEach; ++i) {
            GUID g{};
            CoCreateGuid(&g);
            // The 40 GUIDs take 640 bytes, which fit in the pipe, so the child can finish before
            // the parent reads. _exit keeps it from running the exit handlers inherited from the
            // test program.
            if (::write(fds[1], &g, sizeof(g)) != static_cast<ssize_t>(sizeof(g))) ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::set<std::wstring> seen;
    for (int i = 0; i < kEach; ++i) {
        GUID g{};
        ASSERT_EQ(S_OK, CoCreateGuid(&g));
        seen.insert(vel::GuidToString(g).str());
    }
    GUID g{};
    int read = 0;
    // The read returns 0 once the child has ended, which works only because the parent has closed
    // its own write end.
    while (::read(fds[0], &g, sizeof(g)) == static_cast<ssize_t>(sizeof(g))) {
        ++read;
        EXPECT_EQ(0u, seen.count(vel::GuidToString(g).str())) << "made by both";
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(kEach, read);
}

TEST(DebugOutput, GoesToStandardErrorOnlyWhenAskedFor)
{
    const char* old = std::getenv("VEL_DEBUG_OUTPUT");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    std::string keep = old ? old : "";
    // The empty entry stands for the variable being unset. All three run in one process, so a
    // change of the variable must take effect without a restart.
    for (const char* setting : {"1", "0", ""}) {
        if (*setting) {
            setenv("VEL_DEBUG_OUTPUT", setting, 1);
        } else {
            unsetenv("VEL_DEBUG_OUTPUT");
        }
        ::testing::internal::CaptureStderr();
        OutputDebugString(L"同步开始\n");
        OutputDebugStringA("narrow\n");
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(setting) == "1" ? "同步开始\nnarrow\n" : "", err) << "VEL_DEBUG_OUTPUT=" << setting;
    }
    if (old) {
        setenv("VEL_DEBUG_OUTPUT", keep.c_str(), 1);
    } else {
        unsetenv("VEL_DEBUG_OUTPUT");
    }
}

} // namespace
