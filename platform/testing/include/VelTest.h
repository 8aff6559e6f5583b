// What every test program shares: a temporary program folder per test and
// small readers of the files the system writes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "afx.h"

namespace vel::testing {

// A bound for waits that end on an event: far above what a machine running
// many test programs at once takes, so only a wait that never ends meets it.
inline constexpr int kEventBoundMs = 30000;

// Checks the condition every few milliseconds until it holds or the time is
// up; returns the condition. For what another thread or process does; window
// tests use PumpUntil, which runs the event loop meanwhile.
bool PollUntil(const std::function<bool()>& cond, int timeoutMs = kEventBoundMs);

// The kernel's number of the calling thread.
long CurrentThreadNumber();
// Whether the thread of this process is asleep in a wait for a lock, a
// condition or a time (a futex or a sleep), as a thread waiting for another
// thread's or process's lock is. Another wait on the way there reads alike:
// a test acts on it only where acting early cannot make it fail.
bool ThreadIsWaiting(long threadNumber);

// A fresh, empty program folder for each test, removed afterwards, with a
// registry store of its own inside it.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Absolute path below the temporary program folder ("a/b.txt").
    std::string Path(const std::string& relative) const;
    CString Folder() const { return CString(m_folder); }
    std::string m_folder;
};

// Makes a unique temporary folder and returns its path.
std::string MakeTempFolder(const char* tag = "vel");
void RemoveTree(const std::string& path);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// Reads a text file as the system writes them: UTF-16LE with a mark, UTF-8
// with or without a mark.
std::wstring ReadTextFile(const std::string& path);

} // namespace vel::testing
