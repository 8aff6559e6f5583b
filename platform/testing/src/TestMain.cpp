// The main function of every test program.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Windows are real but need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // ctest names the build's program folder and the sources; a test program
    // started by hand (one test picked with --gtest_filter) finds the same
    // skin pictures, templates and fixtures instead of running without them.
    setenv("VEL_BIN_DIR", VEL_TEST_BIN_DIR, 0);
    setenv("VEL_SOURCE_DIR", VEL_TEST_SOURCE_DIR, 0);
    // A commit's packet files are written by a thread of their own; the
    // tests look into the folders right after a save, so a commit waits for
    // them here. The tests of that thread turn the wait off.
    setenv("VEL_OUTBOX_AWAIT_FILES", "1", 0);
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
