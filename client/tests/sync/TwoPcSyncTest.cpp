// Two PCs of one shop, each a SyncPeer process with its own program folder,
// synchronising through the stand-in packet service while uploads and
// downloads are cut off, refused or lose their answer, and while a run is
// stopped between a packet's commit and its deletion.
#include "SyncTestSupport.h"

#include <cstdio>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using vel::testing::StandInAnswer;

class TwoPcSyncTest : public StandInTest {
protected:
    // Runs the peer in the folder with the commands; its output.
    std::string Peer(const std::string& folder, const std::string& commands, int expectedRc = 0)
    {
        const std::string line = std::string(VEL_SYNCPEER) + " '" + Path(folder) + "' " + commands + " 2>&1";
        FILE* pipe = ::popen(line.c_str(), "r");
        std::string out;
        if (!pipe) return out;
        char buf[4096];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
        const int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expectedRc) << commands << "\n" << out;
        return out;
    }
    std::set<std::string> Files(const std::string& folder) const
    {
        std::set<std::string> names;
        if (fs::exists(Path(folder)))
            for (const auto& e : fs::recursive_directory_iterator(Path(folder)))
                if (e.is_regular_file()) names.insert(e.path().filename().string());
        return names;
    }
    // The dump's section as lines.
    static std::vector<std::string> Section(const std::string& dump, const std::string& title)
    {
        std::vector<std::string> lines;
        std::size_t at = dump.find(title + "\n");
        if (at == std::string::npos) return lines;
        at += title.size() + 1;
        while (at < dump.size() && dump[at] == ' ') {
            const std::size_t end = dump.find('\n', at);
            lines.push_back(dump.substr(at + 1, end - at - 1));
            at = end + 1;
        }
        return lines;
    }
    std::size_t Uploads() const { return static_cast<std::size_t>(server->Count("/velhubMob/pcUpload")); }
};

TEST_F(TwoPcSyncTest, HostAndExtensionEndAlike)
{
    const std::string port = std::to_string(server->Port());
    // One baseline: the host's new database, copied to the extension and
    // known to the service.
    const std::string made = Peer("host", "make M01 0 HOSTKEY " + port);
    const std::size_t at = made.find("baseline=");
    ASSERT_NE(at, std::string::npos) << made;
    const std::string baseline = made.substr(at + 9, made.find('\n', at) - at - 9);
    server->SetWebBaseline("boss", "总店", baseline);
    fs::create_directories(Path("ext"));
    fs::copy_file(Path("host/VelDB.db"), Path("ext/VelDB.db"));
    Peer("ext", "join M02 1 EXTKEY " + port + " " + baseline);

    // Both save bills paid in part or in full, the money in cash; the
    // extension's first upload is cut off half-way and sent again by its
    // next run.
    Peer("host", "sale 老客户 P1 2 15 + customer K7 新客户 + run 1013");
    server->SetAnswerOnce("/velhubMob/pcUpload", {.body = "000", .announce = 4096});
    Peer("ext", "sale 老客户 P2 1 20 + run 1013");
    EXPECT_FALSE(Files("ext/CSDataUp").empty()) << "a cut upload keeps the packets";
    Peer("ext", "run 1013");
    EXPECT_TRUE(Files("ext/CSDataUp").empty());

    // The host's first download is cut off: nothing is applied, the next
    // check lists the same packets again.
    server->SetAnswerOnce("/velhubMob/webDownload", {.body = "PK\x03\x04", .announce = 8192});
    Peer("host", "run 1014 + run 1016 + run 1014 + run 1016 + run 1013");

    // The extension's second bill: refused ("002"), then stored with its
    // answer lost, then sent again; it gets the host's data meanwhile.
    server->SetAnswerOnce("/velhubMob/pcUpload", {.body = "002"});
    server->SetAnswerAfterStore({.body = "000", .announce = 4096});
    const std::size_t before = Uploads();
    Peer("ext", "sale 老客户 P1 1 4 + run 1013 + run 1013 + run 1013 + run 1014 + run 1016");
    // Part of a bill's debt taken back at the host from the customer card,
    // which books no points for it: nor does the extension.
    Peer("host", "repay 老客户 4 0");
    EXPECT_EQ(Uploads(), before + 3);

    // The host stops after applying a packet and before deleting it; the
    // next application must not apply it twice.
    Peer("host", "run 1014 + crash-after-apply");
    EXPECT_FALSE(Files("host/CSDataDown").empty());
    const std::string host = Peer("host", "run 1016 + run 1013 + dump");
    const std::string ext = Peer("ext", "run 1014 + run 1016 + run 1013 + dump");

    for (const char* title : {"bills", "stock", "customers", "accounts", "receipts", "receipt lines"}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(Section(host, title), Section(ext, title)) << "host:\n" << host << "\nextension:\n" << ext;
    }
    // Three bills, each once.
    const auto bills = Section(host, "bills");
    EXPECT_EQ(bills.size(), 3u) << host;
    EXPECT_EQ(std::set<std::string>(bills.begin(), bills.end()).size(), bills.size());
    EXPECT_EQ(Section(host, "stock"), (std::vector<std::string>{"P1|47.00", "P2|39.00"}));
    for (const char* folder : {"host/CSDataUp", "host/CSDataDown", "ext/CSDataUp", "ext/CSDataDown"})
        EXPECT_TRUE(Files(folder).empty()) << folder;
    // The service kept every packet once, by name, and only from its machine.
    for (const auto& p : server->WebPackets("boss", "总店"))
        EXPECT_EQ(p.name.substr(0, 4), p.machine + "_") << p.name;
    EXPECT_TRUE(server->Problems().empty());
}

} // namespace
