// The product-picture run against the stand-in's picture store: what is
// fetched, what moves the search time, what goes up and leaves the queue.
#include "SyncTestSupport.h"

#include "MD5Checksum.h"

namespace {

namespace fs = std::filesystem;
using vel::testing::StandInAnswer;
using SyncPictureTest = synctest::SyncRunsTest;

struct PicOnServer {
    std::string name, data, md5; // md5 "": the picture's own
};

struct PicDownloadCase {
    const char* name;
    std::vector<PicOnServer> onServer;
    std::map<std::string, std::string> local; // userPicFolder before
    const char* checkReply;                   // "": the store's own answer
    int downloadStatus;                       // 0: the store's own answer
    // Expected:
    int downloads;
    // Whether PICTUREUPDATETIME differs from the "5" each row starts with. The rows expect a move
    // only when something was fetched and every listed picture ended well; one bad digest, failed
    // transfer or skipped name holds it back.
    bool timeMoves;
    std::map<std::string, std::string> localAfter; // name -> content ("" must be absent)
    const char* logged;
};

TEST_F(SyncPictureTest, DownloadTable)
{
    // As long as an MD5 in hex, but not the digest of "CCCC", so the row using it must end in a
    // mismatch.
    const std::string wrong(32, '0');
    const std::vector<PicDownloadCase> cases = {
        {"all current: nothing fetched, time stays", {{"p1.jpg", "AAAA", ""}}, {{"p1.jpg", "AAAA"}}, "", 0, 0, false,
         {{"p1.jpg", "AAAA"}}, nullptr},
        {"a new picture fetched, time moves", {{"p1.jpg", "AAAA", ""}, {"p2.jpg", "BBBB", ""}}, {{"p1.jpg", "AAAA"}},
         "", 0, 1, true, {{"p1.jpg", "AAAA"}, {"p2.jpg", "BBBB"}}, nullptr},
        {"a changed picture replaces the old one", {{"p1.jpg", "NEW!", ""}}, {{"p1.jpg", "OLD"}}, "", 0, 1, true,
         {{"p1.jpg", "NEW!"}}, nullptr},
        {"wrong digest: removed, logged, time stays", {{"p3.jpg", "CCCC", wrong}, {"p2.jpg", "BBBB", ""}}, {}, "", 0,
         2, false, {{"p3.jpg", ""}, {"p2.jpg", "BBBB"}},
         ">>>DownloadPic DATA FILE MD5 ERROR p3.jpg: FileMD5="},
        {"failed transfer: the old picture stays, time stays", {{"p1.jpg", "NEW!", ""}}, {{"p1.jpg", "OLD"}}, "", 500,
         1, false, {{"p1.jpg", "OLD"}}, nullptr},
        {"a name leading out of the folder is skipped", {{"../evil.jpg", "EVIL", ""}, {"p2.jpg", "BBBB", ""}}, {}, "",
         0, 1, false, {{"p2.jpg", "BBBB"}}, "PictureAutoSync 文件名无效：../evil.jpg"},
        {"001: logged, nothing fetched", {{"p2.jpg", "BBBB", ""}}, {}, "001", 0, 0, false, {{"p2.jpg", ""}},
         "账号密码错误或不存在。"},
        {"nothing new", {}, {}, "", 0, 0, false, {}, "没有数据需要更新。pic "},
    };
    for (const PicDownloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders go, so no row sees an earlier row's pictures. The upload folder is not made
        // again: with nothing queued, the pauses summed below come from the download half alone.
        fs::remove_all(Path("userPicFolder"));
        fs::remove_all(Path("userPicFolderUp"));
        fs::create_directories(Path("userPicFolder"));
        server = std::make_unique<vel::testing::StandInServer>();
        vel::testing::UseMobServer(*server);
        for (const PicOnServer& p : c.onServer) server->SetPicture("boss", p.name, p.data, p.md5);
        for (const auto& [name, data] : c.local) vel::testing::WriteFileBytes(Path("userPicFolder/" + name), data);
        if (*c.checkReply) server->SetAnswer("/velhubMob/intf_picCheckUpdate", {.body = c.checkReply});
        if (c.downloadStatus) server->SetAnswer("/velhubMob/pcDownload", {.status = c.downloadStatus, .body = "x"});
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PICTUREUPDATETIME", L"5");
        // The timers and the log outlive a row; without these resets pauses would add up and an
        // earlier row's log line could satisfy this one.
        ResetTimers();
        ClearLog();

        Runs().Run(1019);

        // Requests are counted, not successes: the wrong digest row makes 2 and the failed
        // transfer 1, while the name leading out of the folder is never asked for.
        EXPECT_EQ(server->Count("/velhubMob/pcDownload"), c.downloads);
        EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PICTUREUPDATETIME", L"") != L"5", c.timeMoves);
        for (const auto& [name, data] : c.localAfter) {
            const std::string path = Path("userPicFolder/" + name);
            if (data.empty()) EXPECT_FALSE(fs::exists(path)) << name;
            else EXPECT_EQ(vel::testing::ReadFileBytes(path), data) << name;
        }
        // From userPicFolder, "../evil.jpg" would land one level up, which is here.
        EXPECT_FALSE(fs::exists(Path("evil.jpg")));
        // Nothing half-received is left beside the pictures.
        for (const auto& e : fs::directory_iterator(Path("userPicFolder")))
            EXPECT_EQ(e.path().extension(), ".jpg") << e.path();
        if (c.logged) EXPECT_NE(Logged().find(c.logged), std::string::npos) << Logged();
        // The row is found by the start of its name, so that name must keep these words for the
        // digest check to run.
        if (std::string(c.name).rfind("wrong digest", 0) == 0) {
            // Both digests are in the line: the received one and the server's.
            const std::string received = CMD5Checksum::GetMD5(reinterpret_cast<const BYTE*>("CCCC"), 4).ToUtf8();
            EXPECT_NE(Logged().find("FileMD5=" + received + ",SerMD5=" + wrong), std::string::npos) << Logged();
        }
        // One pause before each listed picture, one after each transfer.
        const int listed = *c.checkReply ? 0 : static_cast<int>(c.onServer.size());
        // A failed transfer gets no pause after it, but a skipped name still had the one before
        // it. The row with "../evil.jpg" lists 2 and transfers 1: 2 * 100 + 1 * 10 = 210 ms.
        const int transfers = c.downloadStatus ? 0 : c.downloads;
        EXPECT_EQ(timers.pausedMs, listed * 100LL + transfers * 10LL);
        // The timer is armed again after failures too; otherwise one bad run would end the picture
        // sync.
        EXPECT_EQ(timers.Armed(1019), 600000);
        EXPECT_TRUE(server->Problems().empty());
        const auto check = server->Last("/velhubMob/intf_picCheckUpdate");
        // The check carries the time stored before the run, not the one the run may save
        // afterwards.
        EXPECT_EQ(check.Field("searchTime"), "5");
        EXPECT_EQ(check.Field("shopName"), "总店");
    }
}

// One row: the forced answers to the check and to the upload, and whether a.jpg counts as sent.
struct PicUploadCase {
    const char* name;
    const char* checkReply;
    const char* uploadReply; // "": the store's own
    bool sent;
};

// Only exact ".jpg" names go up; a sent one leaves the queue, a refused one
// stays; the check's answer does not keep the upload half from running.
TEST_F(SyncPictureTest, UploadTable)
{
    const std::vector<PicUploadCase> cases = {
        {"stored", "", "", true},
        {"after a 001 check", "001", "", true},
        {"after a server error", "002", "", true},
        {"refused", "", "002", false},
    };
    for (const PicUploadCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("userPicFolderUp"));
        fs::create_directories(Path("userPicFolderUp"));
        server = std::make_unique<vel::testing::StandInServer>();
        vel::testing::UseMobServer(*server);
        if (*c.checkReply) server->SetAnswer("/velhubMob/intf_picCheckUpdate", {.body = c.checkReply});
        if (*c.uploadReply) server->SetAnswer("/velhubMob/pcUpload", {.body = c.uploadReply});
        // Of these three only a.jpg may go: b.JPG differs in case and c.jpg.part ends otherwise.
        // Both must still be in the folder afterwards.
        vel::testing::WriteFileBytes(Path("userPicFolderUp/a.jpg"), "JPEGDATA-A");
        vel::testing::WriteFileBytes(Path("userPicFolderUp/b.JPG"), "JPEGDATA-B");
        vel::testing::WriteFileBytes(Path("userPicFolderUp/c.jpg.part"), "JPEG");
        ResetTimers();
        ClearLog();

        Runs().Run(1019);

        // A refused picture is tried once per run too; it waits in the folder for the next one.
        EXPECT_EQ(server->Count("/velhubMob/pcUpload"), 1);
        const auto up = server->Last("/velhubMob/pcUpload");
        EXPECT_EQ(up.Field("fileName"), "a.jpg");
        // The size is in bytes: "JPEGDATA-A" has 10.
        EXPECT_EQ(up.Field("fileSize"), "10");
        EXPECT_EQ(up.Field("uploadType"), "pic");
        EXPECT_EQ(up.uploadData, "JPEGDATA-A");
        EXPECT_EQ(fs::exists(Path("userPicFolderUp/a.jpg")), !c.sent);
        EXPECT_TRUE(fs::exists(Path("userPicFolderUp/b.JPG")));
        EXPECT_TRUE(fs::exists(Path("userPicFolderUp/c.jpg.part")));
        // A forced reply takes the store's place, so the refused picture never gets into it.
        EXPECT_EQ(server->Pictures("boss").count("a.jpg"), c.sent ? 1u : 0u);
        EXPECT_NE(Logged().find(c.sent ? "PictureAutoSync FILE OK  a.jpg" : "PictureAutoSync Error:002"),
                  std::string::npos)
            << Logged();
        // Counted in the list of single pauses, since the total would mix in the others. The
        // refused row has this pause as well.
        EXPECT_EQ(std::count(timers.pauses.begin(), timers.pauses.end(), 500), 1);
        EXPECT_EQ(timers.Armed(1019), 600000);
        EXPECT_TRUE(server->Problems().empty());
    }
}

// A picture saved again under its name while the earlier one is on its way
// stays queued: deleting it would lose the new picture.
TEST_F(SyncPictureTest, PictureReplacedDuringItsUploadStays)
{
    vel::testing::UseMobServer(*server);
    fs::create_directories(Path("userPicFolderUp"));
    vel::testing::WriteFileBytes(Path("userPicFolderUp/a.jpg"), "OLD-PICTURE");
    // Only the first upload is held and answered "000"; the second run's upload reaches the store
    // itself.
    server->SetAnswerOnce("/velhubMob/pcUpload", HeldUpload());
    // The run blocks until its upload is answered, so it needs a thread of its own while the test
    // swaps the file.
    std::thread worker([this] { Runs().Run(1019); });
    // Once the request is recorded, the old bytes have already been sent. This is an EXPECT
    // because an ASSERT would return with the worker still joinable, and destroying such a thread
    // ends the program.
    EXPECT_TRUE(UploadAsked());
    // As the writers do: a whole copy under another name, then renamed.
    vel::testing::WriteFileBytes(Path("userPicFolderUp/a.jpg.tmp"), "NEW-PICTURE!");
    // The rename swaps the file in one step, and the temporary name does not end in ".jpg", so a
    // run would not pick up a half-written copy.
    fs::rename(Path("userPicFolderUp/a.jpg.tmp"), Path("userPicFolderUp/a.jpg"));
    // Has to come before the join, which would otherwise wait for a worker that is itself waiting
    // for this answer.
    ReleaseUpload();
    worker.join();
    // The upload was accepted, yet the file must remain, because its content is no longer what was
    // sent.
    EXPECT_EQ(vel::testing::ReadFileBytes(Path("userPicFolderUp/a.jpg")), "NEW-PICTURE!");
    // With nothing replaced this time, the second run sends the new picture and clears the queue.
    Runs().Run(1019);
    EXPECT_FALSE(fs::exists(Path("userPicFolderUp/a.jpg")));
    EXPECT_EQ(server->Pictures("boss")["a.jpg"].data, "NEW-PICTURE!");
}

} // namespace
