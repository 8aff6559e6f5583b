// The moment the operator login would show: the start-up benchmark asks the
// program (VEL_EXIT_AT_LOGIN=1) to end right there. Before it, the moment a
// wait window of the start first shows, so that the benchmark can tell how
// long the start went without showing anything.
#pragma once

namespace vel::client {
void MarkLoginMoment();
void MarkWaitWindowMoment();
} // namespace vel::client
