// Walks injected disk errors over every open, write and sync of a save:
// the nth operation of a kind fails (once, or from then on as a full disk
// does), for each n the save takes. A save that fails says why and leaves
// the database and the given folders as they were; a save that goes through
// despite the error is whole; either way the next save goes through.
#pragma once

#include "DBAdapter.h"
#include "FaultVfs.h"
#include "Soak.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace vel::testing {

// Every row of every table, and the names and sizes of the files in the
// folders: what a failed save must leave as it found it.
inline std::string ShopState(CDBAdapter& d, const std::vector<std::string>& folders)
{
    std::string state;
    std::vector<CString> tables;
    {
        CppSQLite3Query q =
            d.ExecQuery(L"SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY name");
        for (; !q.eof(); q.nextRow()) tables.push_back(q.getStringField(0, L""));
    }
    for (const CString& t : tables) {
        state += "\n[" + t.ToUtf8() + "]";
        CppSQLite3Query q = d.ExecQuery(L"SELECT * FROM \"" + t + L"\"");
        for (; !q.eof(); q.nextRow()) {
            state += "\n";
            for (int i = 0; i < q.numFields(); ++i) state += q.getStringField(i, L"\x2400").ToUtf8() + "|";
        }
    }
    for (const std::string& folder : folders) {
        std::set<std::string> files;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            files.insert(it->path().filename().string() + " " +
                         std::to_string(it->is_regular_file() ? it->file_size() : 0));
        state += "\n[" + folder + "]";
        for (const std::string& f : files) state += "\n" + f;
    }
    return state;
}

// The shop's state without the operation log's rows: for a save whose log
// row is written before it, whether or not it goes through.
inline std::string WithoutLog(std::string state)
{
    const size_t at = state.find("\n[T_Log]");
    if (at == std::string::npos) return state;
    const size_t end = state.find("\n[", at + 1);
    state.erase(at, end == std::string::npos ? std::string::npos : end - at);
    return state;
}

// What holds after any save, failed or not: the connection is outside a
// transaction and the database file is whole.
inline void ExpectSoundConnection(CDBAdapter& d)
{
    sqlite3* h = d.m_db.getHandle();
    EXPECT_TRUE(h == nullptr || sqlite3_get_autocommit(h) != 0) << "the connection was left inside a transaction";
    EXPECT_EQ(d.ExecForScalarStr(L"PRAGMA integrity_check"), CString(L"ok"));
}

// Closes the adapter's connection and opens it again through the failing
// file layer: a connection keeps the layer it was opened with.
inline void ReopenThroughFaultVfs(CDBAdapter& d, const CString& path)
{
    fault::InstallFaultVfs();
    d.CloseDB();
    d.OpenDB(path);
}

struct DiskErrorCase {
    fault::Op op;
    int code;
    bool persistent;
};

// A full disk and a failing commit first: the kinds a walk that must be
// short in CI keeps (ciKinds).
inline constexpr DiskErrorCase kDiskErrorCases[] = {
    {fault::Op::Write, SQLITE_FULL, true},    {fault::Op::Sync, SQLITE_IOERR, false},
    {fault::Op::Write, SQLITE_IOERR, false},  {fault::Op::Open, SQLITE_IOERR, false},
    {fault::Op::Open, SQLITE_FULL, true},
};

struct DiskErrorWalk {
    // What comes before the save and may write (a new bill on screen).
    std::function<void()> prepare = [] {};
    // One save: true when it reports the bill saved; otherwise `message` is
    // what the user was told.
    std::function<bool(CString& message)> save;
    // The state a failed save must leave unchanged.
    std::function<std::string()> state;
    // Checks that hold after any save, failed or not (whole bills, ...).
    std::function<void()> check;
    // Operations walked in CI per case; every one under VEL_SOAK_WALK=full.
    int ci = 4;
    // Cases walked in CI, from the first; all under VEL_SOAK_WALK=full.
    int ciKinds = static_cast<int>(std::size(kDiskErrorCases));
};

// The walk; answers the number of failed saves it saw, for the soak report.
inline int WalkDiskErrors(const char* scenario, const DiskErrorWalk& w)
{
    int failed = 0, steps = 0;
    const int kinds = soak::FullWalk() ? static_cast<int>(std::size(kDiskErrorCases)) : w.ciKinds;
    for (int kind = 0; kind < kinds; ++kind) {
        const DiskErrorCase& c = kDiskErrorCases[kind];
        // How many of the operation one save takes.
        w.prepare();
        fault::Arm(c.op, INT_MAX, c.code);
        CString message;
        EXPECT_TRUE(w.save(message)) << "a save without errors failed: " << message.ToUtf8();
        const int count = fault::Seen(c.op);
        fault::Disarm();
        for (int n = 1; n <= count; n += soak::WalkStep(count, w.ci)) {
            SCOPED_TRACE(std::string(scenario) + ": " + fault::OpName(c.op) + " " + std::to_string(n) + " of " +
                         std::to_string(count) + (c.code == SQLITE_FULL ? " disk full" : " I/O error"));
            ++steps;
            w.prepare();
            const std::string before = w.state();
            message.Empty();
            fault::Arm(c.op, n, c.code, c.persistent);
            const bool saved = w.save(message);
            const bool fired = fault::Fired();
            fault::Disarm();
            if (!saved) {
                ++failed;
                EXPECT_TRUE(fired) << "the save failed with no error given";
                EXPECT_FALSE(message.IsEmpty()) << "a failed save told nothing";
                EXPECT_EQ(w.state(), before) << "a failed save left something behind";
            }
            w.check();
            CString next;
            w.prepare();
            EXPECT_TRUE(w.save(next)) << "the next save failed: " << next.ToUtf8();
            w.check();
            char covered[64];
            std::snprintf(covered, sizeof covered, "%d failed saves in %d injected errors", failed, steps);
            soak::Report(std::string(scenario) + " (disk errors)", steps, covered);
            if (::testing::Test::HasFailure()) return failed;
        }
    }
    return failed;
}

} // namespace vel::testing
