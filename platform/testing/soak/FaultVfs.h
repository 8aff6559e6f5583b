// A file layer put in front of the engine's own, for tests and the soak
// tool only: it fails the n-th open, write or sync with the code asked for,
// and keeps, for every database, journal and log file, whether something
// was written to it since its last sync.
#pragma once

#include <string>
#include <vector>

namespace vel::testing::fault {

enum class Op { Open, Write, Sync };

const char* OpName(Op op);

// Makes the shim the engine's default file layer; later calls do nothing.
// Connections opened before keep the layer they had.
void InstallFaultVfs();

// From now on, the nth operation of that kind (1 the next one) fails with
// code; with `persistent`, every later one of that kind fails as well (a
// full disk), until Disarm. Counting starts afresh.
void Arm(Op op, int nth, int code, bool persistent = false);
void Disarm();
// Whether an armed failure was given since the last Arm.
bool Fired();
// Operations of that kind seen since the last Arm or Disarm.
int Seen(Op op);

// Rollback journals and write-ahead logs written to since their last sync:
// what a power loss could take back from a commit reported done.
std::vector<std::string> UnsyncedLogs();

} // namespace vel::testing::fault
