/*
 * Writes debug strings to stderr, and only while the environment variable VEL_DEBUG_OUTPUT is
 * exactly "1"; wide text goes out as UTF-8, narrow text byte for byte. The variable is read on
 * each call.
 */
#include "DebugOut.h"

#include "AfxString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Enabled()
{
    const char* v = std::getenv("VEL_DEBUG_OUTPUT");
    return v && std::strcmp(v, "1") == 0;
}

} // namespace

void OutputDebugStringW(LPCWSTR lpOutputString)
{
    if (!lpOutputString || !Enabled()) return;
    std::string s = vel::WideToUtf8(lpOutputString);
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::fflush(stderr);
}

void OutputDebugStringA(LPCSTR lpOutputString)
{
    if (!lpOutputString || !Enabled()) return;
    std::fputs(lpOutputString, stderr);
    std::fflush(stderr);
}
