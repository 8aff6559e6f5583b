// The outbox of the packet and mobile-record files. A file a transaction
// makes is written as a row of T_PacketOutbox in that transaction, so the
// commit's one sync of the database's log makes it durable. After the commit
// a thread of the outbox writes the file under its name (never half of it: a
// temporary name, then a rename), another syncs the files written in a batch
// together, and the next transaction removes their rows. The next
// opening of the database writes out every row left (a process or machine
// that stopped in between). Whatever reads the folders to send files away
// settles the outbox first, and so does a clean close of the database, so
// that no file sent and removed is ever written again.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class CDBAdapter;

namespace vel::packet {

// The file (its path as the disk knows it) is one of the open transaction's:
// its row is added; after the commit the file is written. False when the row
// cannot be written; the transaction then cannot commit.
bool AddToOutbox(CDBAdapter& db, const std::string& path, const std::string& bytes, bool notify);

// The text of an outbox row's body: `packed` when the body is a blob (kept
// compressed), text as it is otherwise. False when a blob does not hold a
// whole compressed text.
bool OutboxBodyText(const void* body, size_t size, bool packed, std::string& text);

// Waits until the files of every transaction committed so far are whole
// under their names (not yet synced, perhaps).
void AwaitOutboxFiles();

// Whether a commit returns only once its files are under their names (the
// thread still writes them). Read from VEL_OUTBOX_AWAIT_FILES=1 until set:
// the test programs check the folders right after a save.
void AwaitFilesAtCommit(bool await);

// Before a file is written outside any transaction, synced: a committed text
// of the same file still waiting is never written over it.
void BeforeDirectWrite(const std::string& path);

// Every file of the outbox whole under its name and synced, and the rows of
// those removed. Waits for the connection. False when a file cannot be made
// durable (its row stays).
bool SettleOutbox();

// Waits until the syncing thread has taken every file written so far and is
// done with it (synced, or the sync failed), at most `limit`; true when it
// is. Leaves the rows alone: for tests and tools that need the thread quiet.
bool AwaitSyncThreadQuiet(std::chrono::milliseconds limit);

// At the opening of the database, on its connection: the rows a stopped
// process left are written out (the in-process record of written files
// belongs to the database closed before).
void ReplayOutbox(CDBAdapter& db);

// Before the database closes, on its connection: the syncing thread ends
// (none outlives the connection), and the outbox is settled, so that files
// sent away after a clean close are never written again.
void CloseOutbox(CDBAdapter& db);

} // namespace vel::packet
