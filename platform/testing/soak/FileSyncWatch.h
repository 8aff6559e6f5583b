// For tests: watches the files the process gives a name by renaming (or by
// linking a file made without one) and tells which were named before their
// contents were synced, the files a power loss could leave empty or short
// under their final names.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vel::testing::fault {

// Starts watching renames out of paths that hold `part` and links into them
// (empty: stops). A syncfs marks the files under `part` (a folder) on its
// file system synced.
void WatchNaming(const std::string& part);
// "from -> to" of every watched naming of a file not synced since it was written.
std::vector<std::string> UnsyncedNamings();
// Watched namings seen since WatchNaming.
int Namings();
// Whether the file or folder at path was synced since WatchNaming, by a sync
// of its own or of its file system.
bool SyncedSinceWatching(const std::string& path);

// The nth sync (1 the next one) of a file whose path holds `part` fails with
// ENOSPC, as a full disk shows itself when written data is flushed (a
// syncfs, of a whole file system, counts for any `part`); 0 fails
// none. Answers nothing; FileSyncs counts the syncs of such files since.
void FailFileSync(const std::string& part, int nth);
int FileSyncs();
// Waits until `count` such syncs were seen, at most `limit`: the files a
// save writes are synced by a thread after the save returned. FileSyncs() then.
int AwaitFileSyncs(int count, std::chrono::milliseconds limit);

} // namespace vel::testing::fault
