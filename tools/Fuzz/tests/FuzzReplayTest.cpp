// Every seed of the fuzz targets and every input that once made a reader
// fail, run through its reader in the ordinary (sanitizer) build: a fault
// stops the program here as it stopped the fuzzer.
#include "FuzzEntries.h"
#include "VelTest.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path FuzzReplayRoot()
{
    const char* src = std::getenv("VEL_SOURCE_DIR");
    return fs::path(src ? src : ".") / "tools" / "Fuzz";
}

std::vector<fs::path> FuzzReplayInputs(const fs::path& dir)
{
    std::vector<fs::path> out;
    if (!fs::is_directory(dir)) return out;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

class FuzzReplayTest : public vel::testing::ProgramFolderTest,
                       public ::testing::WithParamInterface<vel::fuzz::Entry> {};

TEST_P(FuzzReplayTest, SeedsAndKeptFailuresReadWithoutFault)
{
    const vel::fuzz::Entry entry = GetParam();
    const std::vector<fs::path> seeds = FuzzReplayInputs(FuzzReplayRoot() / "corpus" / entry.name);
    // A target without seeds would fuzz from nothing in CI.
    ASSERT_GE(seeds.size(), 2u) << entry.name;
    std::vector<fs::path> inputs = seeds;
    for (const fs::path& p : FuzzReplayInputs(FuzzReplayRoot() / "regressions" / entry.name)) inputs.push_back(p);
    for (const fs::path& p : inputs) {
        SCOPED_TRACE(p.string());
        const std::string bytes = vel::testing::ReadFileBytes(p.string());
        EXPECT_EQ(0, entry.fn(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzReplayTest, ::testing::ValuesIn(vel::fuzz::Entries()),
                         [](const ::testing::TestParamInfo<vel::fuzz::Entry>& info) { return std::string(info.param.name); });

} // namespace
