// What the change upload and the report database of the mobile reports
// share: their folders, durable files, and the upload address.
#pragma once

#include "FileIdentity.h"
#include "afx.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vel::mob {

// Level 1, flushed at once.
void Log(const CString& text);
// <program folder>\MobData, or the named folder below it.
CString Folder(LPCTSTR sub);
// The file's bytes and, when asked, the identity of the file they were read
// from (one open: a file put under the name meanwhile is not mixed in).
bool ReadWhole(const CString& path, std::string& bytes, vel::sync::FileIdentity* id);
// The bytes whole and synced; no file when that fails.
bool WriteDurable(const CString& path, const std::string& bytes);
bool SyncFile(const CString& path);
bool SyncFolder(const CString& folder);
bool Rename(const CString& from, const CString& to);
// The pcUpload address with the encrypted parameter text.
CString UploadUrl(const CString& paramFormat, std::initializer_list<CString> values);
// The cloud account the main window published.
CString Account();
CString AccountPassword();

// For tests: called when a batch's archive exists, before the change files
// it holds leave MobData; empty by default.
void SetBatchPackedHook(std::function<void()> hook);
const std::function<void()>& BatchPackedHook();

// Each table of a base with the query that reads its rows from VelDB.db,
// in the order of the build: for the benchmark's plain copy.
std::vector<std::pair<std::string, std::string>> BaseSources();

// For tests: called with the target table's name after each table of a
// base build was copied; empty by default.
void SetBuildTableHook(std::function<void(const char*)> hook);
const std::function<void(const char*)>& BuildTableHook();

} // namespace vel::mob
