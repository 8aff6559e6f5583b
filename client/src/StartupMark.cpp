/*
 * Writes start-up marks straight to standard output when VEL_EXIT_AT_LOGIN begins with 1; the
 * login mark also ends the process.
 */
#include "StartupMark.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vel::client {

namespace {

bool Marking()
{
    const char* exitAtLogin = std::getenv("VEL_EXIT_AT_LOGIN");
    return exitAtLogin && *exitAtLogin == '1';
}

} // namespace

void MarkLoginMoment()
{
    if (!Marking()) return;
    // Neither write nor _exit goes through stdio buffers, destructors or exit handlers.
    static const char line[] = "LOGIN\n";
    (void)!::write(STDOUT_FILENO, line, sizeof(line) - 1);
    ::_exit(0);
}

void MarkWaitWindowMoment()
{
    static bool marked = false;
    if (marked || !Marking()) return;
    marked = true;
    static const char line[] = "WAIT\n";
    (void)!::write(STDOUT_FILENO, line, sizeof(line) - 1);
}

} // namespace vel::client
