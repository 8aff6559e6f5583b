// The moment the operator login would show: the start-up benchmark asks the
// program (VEL_EXIT_AT_LOGIN=1) to end right there.
#pragma once

namespace vel::client {
void MarkLoginMoment();
} // namespace vel::client
