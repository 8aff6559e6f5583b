// The program on the benchmark shop with its everyday lists open, and the
// peak resident memory that took.
#pragma once

namespace vel::bench {

// The program folder comes from VEL_PROGRAM_FOLDER. Exit code: 0 within the
// goal, 1 over it, 2 when a window could not be opened.
int RunShopWindows(int argc, char** argv);

} // namespace vel::bench
