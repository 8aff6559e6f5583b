// One libFuzzer program per reader: VEL_FUZZ_ENTRY names its entry.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return vel::fuzz::VEL_FUZZ_ENTRY(data, size);
}
