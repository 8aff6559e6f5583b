#include "StartupMark.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vel::client {

void MarkLoginMoment()
{
    const char* exitAtLogin = std::getenv("VEL_EXIT_AT_LOGIN");
    if (!exitAtLogin || *exitAtLogin != '1') return;
    static const char line[] = "LOGIN\n";
    (void)!::write(STDOUT_FILENO, line, sizeof(line) - 1);
    ::_exit(0);
}

} // namespace vel::client
