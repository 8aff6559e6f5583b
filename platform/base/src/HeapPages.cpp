/*
 * Restarts the program once with a malloc tunable added, since glibc reads tunables only at
 * startup.
 */
#include "HeapPages.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vel {

std::string WithHeapHugePages(const char* tunables)
{
    const std::string current = tunables ? tunables : "";
    // An existing setting wins, even =0; this also stops the restarted process from restarting
    // again.
    if (current.find("glibc.malloc.hugetlb") != std::string::npos) return std::string();
    const std::string mine = "glibc.malloc.hugetlb=1";
    return current.empty() ? mine : current + ":" + mine;
}

// Call before other work: a successful execv discards memory and threads.
void UseHeapHugePages(char** argv)
{
    const std::string value = WithHeapHugePages(std::getenv("GLIBC_TUNABLES"));
    if (value.empty() || !argv || !argv[0]) return;
    if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
    ::execv("/proc/self/exe", argv);
    // Not restarted: go on with ordinary pages.
}

} // namespace vel
