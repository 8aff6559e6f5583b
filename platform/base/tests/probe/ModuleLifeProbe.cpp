// A module for the loading tests: it counts its starts and stops in the
// process's environment (which outlives the module), and its start makes a
// thread-local object of the loading thread, which keeps the module mapped
// after its FreeLibrary until that thread ends.
#include "ModuleLife.h"

#include <cstdlib>
#include <string>

namespace {

void CountProbe(const char* name)
{
    const char* now = std::getenv(name);
    ::setenv(name, std::to_string((now ? std::atoi(now) : 0) + 1).c_str(), 1);
}

void StartProbe()
{
    thread_local std::string kept;
    kept = "started";
    CountProbe("VEL_PROBE_STARTS");
}

} // namespace

VEL_MODULE_LIFE(StartProbe(), CountProbe("VEL_PROBE_STOPS"))
