// What every test program shares: a temporary program folder per test and
// small readers of the files the system writes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "afx.h"

namespace vel::testing {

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
