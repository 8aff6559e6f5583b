// A module started and stopped once for each LoadLibrary that maps it in and
// each FreeLibrary that lets it go, also when the loader keeps it mapped.
#include "Module.h"
#include "AfxString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

int ProbeCount(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : 0;
}

TEST(ModuleLifeTest, AModuleKeptMappedStartsAndStopsWithEachLoad)
{
    ::unsetenv("VEL_PROBE_STARTS");
    ::unsetenv("VEL_PROBE_STOPS");
    const CString path(VEL_MODULE_LIFE_PROBE);
    const struct {
        int loads; // LoadLibrary calls before the FreeLibrary calls of the round
    } rounds[] = {{1}, {2}, {1}};
    int starts = 0;
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.loads);
        std::vector<HMODULE> handles;
        for (int i = 0; i < r.loads; ++i) handles.push_back(LoadLibrary(path));
        ASSERT_NE(nullptr, handles.front()) << vel::LastModuleError();
        ++starts;
        EXPECT_EQ(starts, ProbeCount("VEL_PROBE_STARTS")) << "started once for the loads of the round";
        for (size_t i = 0; i + 1 < handles.size(); ++i) {
            EXPECT_TRUE(FreeLibrary(handles[i]));
            EXPECT_EQ(starts - 1, ProbeCount("VEL_PROBE_STOPS")) << "stopped while still loaded";
        }
        EXPECT_TRUE(FreeLibrary(handles.back()));
        EXPECT_EQ(starts, ProbeCount("VEL_PROBE_STOPS")) << "the last FreeLibrary stops it";
        // The case meant: the loader kept it mapped (its thread-local object waits for this thread's end).
        void* still = dlopen(VEL_MODULE_LIFE_PROBE, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(nullptr, still);
        if (still) dlclose(still);
    }
}

} // namespace
