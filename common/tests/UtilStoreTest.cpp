/*
 * Checks the key and text store that CUtil keeps for the whole process, and the readers built on
 * it for decimal places, the current user, the old stock and the main window. The store outlives
 * each test, so tests use keys of their own or set shared ones back to empty. A missing key and an
 * empty value read the same, which is why the return codes matter. One test runs readers against a
 * writer, and another checks the program folder's path.
 */
#include "Util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ValueStore, CreateInsertsOrReplacesAndUpdateNeverInserts)
{
    EXPECT_EQ(CUtil::CreateMemoryMapping(L"store.a", L"1"), 1);
    // The 0 is not a failure: it says that the key was there already and its value has been
    // replaced.
    EXPECT_EQ(CUtil::CreateMemoryMapping(L"store.a", L"2"), 0);
    EXPECT_EQ(CUtil::GetMemoryValue(L"store.a"), L"2");

    // An update of an unknown key answers 0 and stores nothing, whereas the empty text set below
    // is a real value and answers 1.
    EXPECT_EQ(CUtil::UpdateMemoryValue(L"store.never", L"x"), 0);
    EXPECT_EQ(CUtil::GetMemoryValue(L"store.never"), L"");
    EXPECT_EQ(CUtil::UpdateMemoryValue(L"store.a", L""), 1);
    EXPECT_EQ(CUtil::GetMemoryValue(L"store.a"), L"");
    EXPECT_EQ(CUtil::GetDataKey(CString(L"store.a")), L"");
}

TEST(ValueStore, KeysAreCaseSensitive)
{
    CUtil::CreateMemoryMapping(L"_STORECASE", L"upper");
    CUtil::CreateMemoryMapping(L"_storecase", L"lower");
    EXPECT_EQ(CUtil::GetMemoryValue(L"_STORECASE"), L"upper");
    EXPECT_EQ(CUtil::GetMemoryValue(L"_storecase"), L"lower");
    EXPECT_EQ(CUtil::GetMemoryValue(L"_StoreCase"), L"");
}

TEST(ValueStore, DecimalPlacesFromTheStore)
{
    struct Case { const wchar_t* key; const wchar_t* value; int (*reader)(); int expected; };
    // The first row leaves the key unset and must stay first, since later rows create it. Empty
    // text gives the default of 2 or 5, text with leading digits gives those digits, and x gives 0
    // rather than the default.
    const Case cases[] = {
        {L"_PRICEDOT", nullptr, &CUtil::GetPriceDecimalDot, 2},
        {L"_PRICEDOT", L"", &CUtil::GetPriceDecimalDot, 2},
        {L"_PRICEDOT", L"0", &CUtil::GetPriceDecimalDot, 0},
        {L"_PRICEDOT", L"4", &CUtil::GetPriceDecimalDot, 4},
        {L"_PRICEDOT", L"3abc", &CUtil::GetPriceDecimalDot, 3},
        {L"_PRICEDOT", L"x", &CUtil::GetPriceDecimalDot, 0},
        {L"_COUNTDOT", L"", &CUtil::GetCountDecimalDot, 2},
        {L"_COUNTDOT", L"1", &CUtil::GetCountDecimalDot, 1},
        {L"_EXRATE", L"", &CUtil::GetExRateDecimalDot, 5},
        {L"_EXRATE", L"6", &CUtil::GetExRateDecimalDot, 6},
    };
    for (const Case& c : cases) {
        if (c.value) CUtil::CreateMemoryMapping(c.key, c.value);
        EXPECT_EQ(c.reader(), c.expected) << CString(c.key) << "=" << CString(c.value ? c.value : L"(unset)");
        // Empty reads as the default again, so the next row and later tests don't inherit this
        // value.
        CUtil::CreateMemoryMapping(c.key, L"");
    }
}

TEST(ValueStore, CurrentUserBeforeAndAfterLogin)
{
    CString id;
    int admin = -1;
    // With nobody logged in the user counts as number 1 with administrator rights, whatever the
    // two variables held before.
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"");
    EXPECT_EQ(CUtil::GetCurUser(id, admin), 1);
    EXPECT_EQ(id, L"1");
    EXPECT_EQ(admin, 1);

    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"7");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"0");
    CUtil::GetCurUser(id, admin);
    EXPECT_EQ(id, L"7");
    EXPECT_EQ(admin, 0);
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    CUtil::GetCurUser(id, admin);
    EXPECT_EQ(admin, 1);
    EXPECT_EQ(CUtil::GetCurUser(), L"7");
    // Leaves the store as it is before a login.
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"");
}

// Reading hands the value over and empties it, so a second reader gets 0 and not the stock of an
// earlier product.
TEST(ValueStore, OldStockIsReadOnce)
{
    CUtil::SetProdOldStock(L"12.5");
    EXPECT_DOUBLE_EQ(CUtil::GetProdOldStock(), 12.5);
    EXPECT_DOUBLE_EQ(CUtil::GetProdOldStock(), 0.0);
    EXPECT_EQ(CUtil::GetMemoryValue(L"_PRODOLDCURSTOCK"), L"");
}

TEST(ValueStore, MainWindowHandle)
{
    // Just a number to store and compare; no window stands behind it here.
    HWND h = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(CUtil::SetVelMainDlgHwnd(h), 1);
    EXPECT_EQ(CUtil::GetVelMainDlgHwnd(), h);
    CUtil::SetVelMainDlgHwnd(nullptr);
    EXPECT_EQ(CUtil::GetVelMainDlgHwnd(), nullptr);
}

// Worker threads read while one thread keeps inserting and replacing: the map
// must never be seen half-changed (without the lock this crashes under ASan).
TEST(ValueStore, ReadersAndWriterAtOnce)
{
    // The value switches between two long texts of one letter each, so a read that caught half a
    // change would match neither.
    CUtil::CreateMemoryMapping(L"race.fixed", L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    std::atomic<bool> done{false};
    std::atomic<long> badReads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!done) {
                CString v = CUtil::GetMemoryValue(L"race.fixed");
                if (v != L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" && v != L"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")
                    ++badReads;
                // This key is absent until the writer's 18th round, so the readers also look up a
                // key while it is being inserted.
                CUtil::GetMemoryValue(L"race.k17");
            }
        });
    }
    // Each round inserts a new key, which makes the map grow, and replaces the fixed value: even
    // rounds write b, odd ones a.
    for (int i = 0; i < 1000; ++i) {
        CString key;
        key.Format(L"race.k%d", i);
        CUtil::CreateMemoryMapping(key, key);
        CUtil::UpdateMemoryValue(L"race.fixed", (i % 2) ? L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                                                        : L"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    }
    // The readers loop until this is set, so joining before it would wait forever.
    done = true;
    for (auto& r : readers) r.join();
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_EQ(CUtil::GetMemoryValue(L"race.k999"), L"race.k999");
}

TEST(ProgramFolder, CurrentPathWithAndWithoutDoubledBackslashes)
{
    vel::SetProgramFolder(L"C:\\Shop\\Brenmora");
    EXPECT_EQ(CUtil::GetCurrentPath(false), L"C:\\Shop\\Brenmora");
    EXPECT_EQ(CUtil::GetCurrentPath(true), L"C:\\\\Shop\\\\Brenmora");
    // The folder is shared by the whole process and must not stay at the made-up path. The last
    // check then runs on the real one.
    vel::ResetProgramFolder();
    EXPECT_FALSE(CUtil::GetCurrentPath().IsEmpty());
}

} // namespace

// The new text is stored only if the held one equals the expected one. A missing key counts as
// empty: expecting "" creates it, while expecting "0" answers 0 and leaves it reading as empty.
TEST(ValueStore, CompareAndSetOnlyFromTheExpectedValue)
{
    struct Case { const wchar_t* held; const wchar_t* expected; int result; const wchar_t* after; };
    const Case cases[] = {
        {nullptr, L"", 1, L"new"}, {nullptr, L"0", 0, nullptr}, {L"0", L"0", 1, L"new"},
        {L"1", L"0", 0, L"1"},     {L"", L"", 1, L"new"},       {L"x", L"", 0, L"x"},
    };
    int n = 0;
    for (const Case& c : cases) {
        CString key;
        // Each row gets its own key, so rows without a held value really start with a missing one.
        key.Format(L"store.cas%d", n++);
        if (c.held) CUtil::CreateMemoryMapping(key, c.held);
        EXPECT_EQ(c.result, CUtil::CompareAndSetMemoryValue(key, c.expected, L"new")) << key.ToUtf8();
        EXPECT_EQ(CString(c.after ? c.after : L""), CUtil::GetMemoryValue(key)) << key.ToUtf8();
    }
}
