// The quick run of a benchmark ("--quick" among its arguments), which CI
// makes after the tests: the same steps on a small shop, so that a
// benchmark that no longer builds its shop, fails a step or crashes is seen.
// Its times on a small shop under the sanitizers tell nothing: its goals
// are not checked, only a full run on a release build checks them.
#pragma once

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace vel::bench {

// Read from the process's own command line, so that the shop's sizes,
// fixed before main runs, can follow it.
inline bool Quick()
{
    static const bool quick = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at = 0; at < args.size();) {
            const std::string arg(args.c_str() + at);
            if (arg == "--quick") return true;
            at += arg.size() + 1;
        }
        return false;
    }();
    return quick;
}

// A size of the full run, or the small one of a quick run.
inline int Sized(int full, int quick) { return Quick() ? quick : full; }

// The rounds of a timed step: a quick run takes two at the most.
inline int Rounds(int full) { return Quick() && full > 2 ? 2 : full; }

// A goal: whether it was met in a full run; a quick run passes it.
inline bool Goal(bool met) { return Quick() || met; }

} // namespace vel::bench
