/*
 * Checks the settings that CUtil keeps in VelClient.ini and VelClient2.ini in the program folder.
 * Values go in through the setters and come back through the getters, and some tests compare the
 * file's bytes to see what really reached the disk. The tests count on a folder without settings
 * at the start, so each one writes what it needs. Setters answer 1 or 0, while getters fall back
 * on the caller's default.
 */
#include "Util.h"

#include "VelTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

using vel::testing::ProgramFolderTest;
using vel::testing::ReadFileBytes;
using vel::testing::WriteFileBytes;

namespace {

class SettingsTest : public ProgramFolderTest {};

TEST_F(SettingsTest, RoundTripsThroughTheFile)
{
    // What is read can differ from what was written: blanks around a value are lost, while a
    // second equals sign stays part of it.
    struct Case { const wchar_t* key; const wchar_t* value; const wchar_t* read; };
    const Case cases[] = {
        {L"restart", L"0", L"0"},
        {L"SHOPNAME", L"张记小卖部", L"张记小卖部"},
        {L"PADDED", L"  spaced  ", L"spaced"},
        {L"EQUALS", L"a=b", L"a=b"},
        {L"EMPTY", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUtil::SetVelClientINIVal(L"SYSCONFIG", c.key, c.value), 1) << CString(c.key);
        EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", c.key, L"default"), c.read) << CString(c.key);
    }
    EXPECT_TRUE(std::filesystem::exists(Path("VelClient.ini")));
    EXPECT_NE(ReadFileBytes(Path("VelClient.ini")).find("SHOPNAME="), std::string::npos);
}

TEST_F(SettingsTest, MissingKeyGivesTheDefaultAndIsNotWrittenBack)
{
    // The default is trimmed just like a stored value, and asking for a missing key creates no
    // file.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"NOSUCHKEY", L"  dflt "), L"dflt");
    EXPECT_FALSE(std::filesystem::exists(Path("VelClient.ini")));
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"OTHER", L"1");
    std::string before = ReadFileBytes(Path("VelClient.ini"));
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"NOSUCHKEY", L"x"), L"x");
    EXPECT_EQ(ReadFileBytes(Path("VelClient.ini")), before);
}

TEST_F(SettingsTest, EmptySectionOrKeyReadsEmpty)
{
    // The key is stored under a real section first. An empty section or key name still reads as
    // empty text, not as the default.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"A", L"1");
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"", L"A", L"default"), L"");
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"", L"default"), L"");
}

TEST_F(SettingsTest, LongValuesAreCutAt511Characters)
{
    CString longValue(L'x', 700);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LONG", longValue);
    // Only the length read back is checked, so the test doesn't say whether the cut happens on
    // writing or on reading.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LONG", L"").GetLength(), 511);
}

TEST_F(SettingsTest, SecondFileIsSeparate)
{
    EXPECT_EQ(CUtil::SetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERLOGO", L"logo.png"), 1);
    EXPECT_EQ(CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERLOGO", L""), L"logo.png");
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CUSTOMERLOGO", L"none"), L"none");
    EXPECT_TRUE(std::filesystem::exists(Path("VelClient2.ini")));
}

// The writer used to answer 1 whatever happened.
TEST_F(SettingsTest, FailedWriteIsReported)
{
    // The folder doesn't exist, so neither file can be written. Reading still works and gives the
    // default.
    vel::SetProgramFolder(Folder() + L"/no/such/folder");
    EXPECT_EQ(CUtil::SetVelClientINIVal(L"SYSCONFIG", L"A", L"1"), 0);
    EXPECT_EQ(CUtil::SetVelClientINIVal2(L"SYSCONFIG", L"A", L"1"), 0);
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"A", L"missing"), L"missing");
    // With the good folder back, the last refusal can only come from the empty section name.
    vel::SetProgramFolder(Folder());
    EXPECT_EQ(CUtil::SetVelClientINIVal(L"", L"A", L"1"), 0);
}

TEST_F(SettingsTest, TipSwitches)
{
    // The file is written directly so that the values are exactly these. Only 1 switches a tip on;
    // the word true does not.
    WriteFileBytes(Path("VelClient.ini"),
                   "[POPUPWNDCONFIG]\r\nT1=1\r\nT0=0\r\nTTRUE=true\r\nTEMPTY=\r\n");
    struct Case { const wchar_t* code; int on; };
    const Case cases[] = {{L"T1", 1}, {L"T0", 0}, {L"TTRUE", 0}, {L"TEMPTY", 0}, {L"MISSING", 0}, {L"", 0}};
    for (const Case& c : cases) EXPECT_EQ(CUtil::GetTipsCodeSet(c.code), c.on) << CString(c.code);
}

TEST_F(SettingsTest, ThreadsWritingDifferentKeysLoseNone)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it while the threads
        // run.
        threads.emplace_back([t] {
            for (int i = 0; i < 10; ++i) {
                CString key;
                key.Format(L"K%d_%d", t, i);
                CUtil::SetVelClientINIVal(L"SYSCONFIG", key, key);
            }
        });
    }
    // All 40 keys must be there after the join. Each write changes a file shared by four threads,
    // so two overlapping changes could drop each other's key.
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i) {
            CString key;
            key.Format(L"K%d_%d", t, i);
            EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", key, L""), key);
        }
}

} // namespace
