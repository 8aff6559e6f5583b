// Large pages for the heap. The lookup lists fill tens of megabytes in one go,
// and on virtual machines each new 4 KB page can cost tens of microseconds;
// the C library backs its heap with transparent huge pages only when told so
// before the process starts.
#pragma once

#include <string>

namespace vel {

// The GLIBC_TUNABLES value with huge pages for the heap added; an empty
// result when the value already decides about them.
std::string WithHeapHugePages(const char* tunables);

// Starts the program again with huge pages for its heap when its environment
// does not decide about them yet; returns (and the program runs on as it is)
// when that is not possible. Call first in main().
void UseHeapHugePages(char** argv);

} // namespace vel
