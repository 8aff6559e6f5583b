// How a transaction's few packet files are put on the disk before its
// commit: by the way that cost less lately (the program's), or always file
// by file with their folders, or always by a sync of their file system (for
// tests). Many files always take the latter.
#pragma once

namespace vel::packet {

enum class CommitSyncWay { Measured, FileByFile, WholeFileSystem };
void SetCommitSyncWay(CommitSyncWay way);

} // namespace vel::packet
