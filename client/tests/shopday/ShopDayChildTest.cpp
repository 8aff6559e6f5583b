// Another copy of the program on the test's program folder, driven through
// its socket: arguments arrive as sent, a failure in the child comes back as
// its reply, told lines wait for whoever awaits them, and "quit" ends it.
#include "ShopDayChild.h"

#include <filesystem>

#include <csignal>
#include <unistd.h>

namespace vel::testing::shopday {
namespace {

// Commands this test gives its child: one whose check fails, one that tells
// a line before it answers.
const ShopDayChildCommand kHarnessFailing("harness-fail", [](ShopDayTest&, const std::vector<std::string>& args) {
    EXPECT_EQ("expected", args.empty() ? std::string() : args.front()) << "the child's check";
    return std::string("OK checked");
});
const ShopDayChildCommand kHarnessTelling("harness-tell", [](ShopDayTest& pc, const std::vector<std::string>& args) {
    ShopDayChildTell("MOMENT " + (args.empty() ? std::string() : args.front()));
    // The child works on the folder it was given: its database is there.
    return "OK " + std::to_string(static_cast<int>(pc.Number(L"SELECT COUNT(*) FROM T_Account")));
});

// One that tells it is waiting and waits for its end.
const ShopDayChildCommand kHarnessWaiting("harness-wait", [](ShopDayTest&, const std::vector<std::string>&) {
    ShopDayChildTell("MOMENT waiting");
    for (;;) ::pause();
    return std::string("OK");
});

class ShopDayChildHarnessTest : public ShopDayTest {};

TEST_F(ShopDayChildHarnessTest, AnotherCopyOfTheProgramDoesWhatItIsToldOnTheGivenFolder)
{
    ShopDayChildProcess child;
    ASSERT_TRUE(child.Start(ProgramPath()));
    // Its first start made the shop database in this folder.
    EXPECT_TRUE(std::filesystem::exists(Path("VelDB.db")));
    EXPECT_TRUE(Main() == nullptr) << "the child's main window is not this process's";

    const struct {
        std::vector<std::string> args;
        std::string reply;
    } pings[] = {
        {{}, "OK pong"},
        {{"a b"}, "OK pong a b"},
        {{"", "二"}, "OK pong |二"},
        // Tabs and backslashes arrive as sent; a line break comes back as a space.
        {{"tab\there", "back\\slash\\t", "line\nbreak"}, "OK pong tab\there|back\\slash\\t|line break"},
    };
    for (const auto& p : pings) EXPECT_EQ(p.reply, child.Send("ping", p.args));

    EXPECT_EQ(0u, child.Send("no-such-command").rfind("ERR no command", 0));
    const std::string failed = child.Send("harness-fail", {"other"});
    EXPECT_EQ(0u, failed.rfind("ERR harness-fail: ", 0)) << failed;
    EXPECT_NE(std::string::npos, failed.find("the child's check")) << failed;
    EXPECT_EQ("OK checked", child.Send("harness-fail", {"expected"})) << "a failure is told once";

    // A line told before the reply waits for AwaitLine.
    const std::string accounts = child.Send("harness-tell", {"first"});
    EXPECT_EQ("OK " + std::to_string(static_cast<int>(Number(L"SELECT COUNT(*) FROM T_Account"))), accounts);
    EXPECT_NE("OK 0", accounts);
    ASSERT_TRUE(child.Post("harness-tell", {"second"}));
    EXPECT_EQ("MOMENT second", child.AwaitLine("MOMENT s"));
    EXPECT_EQ("MOMENT first", child.AwaitLine("MOMENT"));
    EXPECT_EQ(accounts, child.AwaitReply());

    // Its commands failed once: it ends with 1, which was told already.
    EXPECT_FALSE(child.Stop());
    EXPECT_FALSE(child.Running());
    EXPECT_TRUE(std::filesystem::exists(Path("VelDB.db"))) << "the child removed its folder";
}

// A child that did all it was told ends with 0 at "quit"; one killed while
// it waits dies of the kill, and what it told before stays to be read.
TEST_F(ShopDayChildHarnessTest, AChildEndsCleanlyAtQuitAndDiesAtItsKill)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "quit");
        ShopDayChildProcess child;
        ASSERT_TRUE(child.Start(ProgramPath()));
        const pid_t pid = child.Pid();
        EXPECT_EQ("OK pong x", child.Send("ping", {"x"}));
        if (killed) {
            ASSERT_TRUE(child.Post("harness-wait"));
            EXPECT_EQ("MOMENT waiting", child.AwaitLine("MOMENT"));
            EXPECT_TRUE(child.Kill());
        } else {
            EXPECT_TRUE(child.Stop());
        }
        EXPECT_FALSE(child.Running());
        EXPECT_NE(0, ::kill(pid, 0)) << "the child's process is still there";
    }
}

} // namespace
} // namespace vel::testing::shopday
