// Another copy of the program for the shop's day: the test program started
// again (a fork of a process with Qt threads may hang on a lock one of them
// held, so the child runs the program anew) on a program folder of the
// parent's choosing, making its own main window offscreen there, and doing
// what the parent asks, one command a line, through a socket.
//
// The child answers each command with one line, "OK ..." or "ERR <why>"
// (its test's failures while the command ran are the why). A command may
// also tell the parent a line at once (ShopDayChildTell), a moment the
// parent waits for with AwaitLine, for instance to kill the child there.
// Between commands the child's event loop runs, as a program left alone does.
//
// Commands are registered by name from any file of the test program:
//
//   const ShopDayChildCommand kSellCommand("sell", [](ShopDayTest& pc, const std::vector<std::string>& args) {
//       ...drive the child's windows...
//       return std::string("OK ") + billNo;
//   });
//
// Built in: "ping" (answers "OK pong" and its arguments, joined by '|') and
// "quit" (closes the main window, answers "OK", and the child ends with 0
// when nothing failed in it).
#pragma once

#include "ShopDay.h"

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vel::testing::shopday {

using ShopDayChildCommandFn = std::function<std::string(ShopDayTest& child, const std::vector<std::string>& args)>;

// A command of the child, registered while the program starts (keep it in a
// namespace-scope constant). A reply that starts with neither "OK" nor "ERR"
// gets "OK " in front; one with line breaks is sent on one line.
class ShopDayChildCommand {
public:
    ShopDayChildCommand(const std::string& name, ShopDayChildCommandFn run);
    // The command of that name, or null.
    static const ShopDayChildCommandFn* Find(const std::string& name);
};

// In the child, while a command runs: the line goes to the parent at once.
// Nothing outside a child.
void ShopDayChildTell(const std::string& line);
// True in a process started by ShopDayChildProcess.
bool IsShopDayChild();

// The parent's side: one child at a time per object; killed and reaped when
// the object goes while it still runs.
class ShopDayChildProcess {
public:
    // What a reply or a told line is waited for at most: the child runs
    // under the sanitizers on a busy machine, a main window's start included.
    static constexpr int kReplyLimitMs = 300000;

    ShopDayChildProcess() = default;
    ~ShopDayChildProcess();
    ShopDayChildProcess(const ShopDayChildProcess&) = delete;
    ShopDayChildProcess& operator=(const ShopDayChildProcess&) = delete;

    // Starts the child on the folder (which must be no other process's
    // program folder meanwhile) with the environment of this process, the
    // "NAME=value" entries of `env` added or put in place of the same
    // names', and waits until its main window is ready. False, with a
    // failure holding the end of the child's output, when it never was.
    bool Start(const std::string& folder, const std::vector<std::string>& env = {});
    // The entries that make the child log in as the operator (a database
    // with a password asks at the main window's start).
    static std::vector<std::string> LoginEnv(const std::wstring& user, const std::wstring& password);

    // The command sent and its reply waited for; a reply that never came
    // (the child ended or took longer than the limit) is a failure naming
    // the end of the child's output, and "ERR ..." is returned.
    std::string Send(const std::string& command, const std::vector<std::string>& args = {},
                     int limitMs = kReplyLimitMs);
    // The command sent only; false when the child is gone.
    bool Post(const std::string& command, const std::vector<std::string>& args = {});
    // The next reply ("OK ..." or "ERR ..."), lines told before it kept.
    std::string AwaitReply(int limitMs = kReplyLimitMs);
    // The next told line starting with the prefix (lines told before it that
    // do not are kept for later); "" with a failure when none came.
    std::string AwaitLine(const std::string& prefix, int limitMs = kReplyLimitMs);

    // SIGKILL, reaped: true when the kill ended it (not its own end before).
    bool Kill();
    // "quit" sent and the child reaped: true when it ended by itself with 0
    // (a child whose commands failed ends with 1: no further failure then).
    bool Stop(int limitMs = kReplyLimitMs);
    bool Running() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // The last bytes the child wrote to its output (its test's log).
    std::string OutputTail(size_t bytes = 6000) const;

private:
    // A line from the child into `line`; false at its end or the limit.
    bool ReadLine(std::string& line, int limitMs);
    bool TakeKept(const std::function<bool(const std::string&)>& which, std::string& line);
    void Reap(int& status);
    void Drop();

    pid_t m_pid = -1;
    int m_socket = -1;
    std::string m_outFolder, m_outFile;
    std::string m_buffer;             // read from the socket, not yet a whole line
    std::vector<std::string> m_kept;  // lines read while waiting for another
    int m_errors = 0;                 // "ERR" replies seen
};

} // namespace vel::testing::shopday
