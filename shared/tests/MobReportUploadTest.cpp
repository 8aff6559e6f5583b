// The change upload of the mobile reports against the stand-in service: the
// batches and their lists, what is left alone or removed, archives of a
// failed run, and change files replaced while a run collects.
#include "MobReportFiles.h"
#include "DBTransaction.h"
#include "MobReportFixture.h"

#include <filesystem>
#include <memory>

namespace vel::testing {
namespace {

// Puts change files into MobData, runs PrepareMobJsonFiles and compares what the service received
// with what is left on disk. A change moves from MobData into an archive in SendJsonZip, and the
// archive is deleted once the service accepts it, so after a run a change should be found in one
// of these places or at the service. The service's list of archives grows over the runs of a test,
// which is why the tests compare whole sequences or count from an earlier size.
class MobReportUploadTest : public MobReportTest {
protected:
    void SetUp() override
    {
        MobReportTest::SetUp();
        // The tests write their files before the first run, so the folder has to be there already.
        std::filesystem::create_directories(Path("MobData"));
    }
    void TearDown() override
    {
        // Cleared first because the installed function refers to local variables of the test that
        // set it.
        vel::mob::SetBatchPackedHook({});
        MobReportTest::TearDown();
    }
    // A change file of exactly `size` bytes carrying the version.
    void ChangeFile(const std::string& name, int size, const std::string& ver)
    {
        // The size is counted in UTF-8 bytes, so the two Chinese characters in the tail count as
        // six. With a one-digit version, head and tail take 28 + 27 = 55 bytes, and a file of 600
        // gets 545 filler characters.
        const std::string head = "{\"DBVer\":\"" + ver + "\",\r\n\"contents\":[\"";
        const std::string tail = "\"],\r\n\"datatype\":\"客户\"}\r\n";
        // Sizes are unsigned, so a smaller size would wrap round to a huge filler length below
        // instead of going negative.
        ASSERT_GT(size, static_cast<int>(head.size() + tail.size()));
        WriteFileBytes(Path("MobData/" + name), head + std::string(size - head.size() - tail.size(), 'x') + tail);
    }
    std::vector<std::string> Sent(std::vector<StandInServer::MobArchive>* archives = nullptr)
    {
        // Names are listed in the order of arrival over all runs so far, not just the latest one.
        std::vector<std::string> names;
        for (const auto& a : server->MobArchives())
            for (const auto& [name, data] : a.files) names.push_back(name);
        if (archives) *archives = server->MobArchives();
        return names;
    }
};

TEST_F(MobReportUploadTest, ChangeFilesGoUpInBatchesOfAlittleOver1024Bytes)
{
    struct Case {
        std::vector<int> sizes;
        std::vector<size_t> perArchive;
    };
    // A batch takes files until its sum passes 1024, and the file that passes it still belongs to
    // the batch. 600 + 600 = 1200 closes the first archive and leaves one file for a second; 1100
    // closes one by itself; 300 x 4 passes the limit with the fourth file, so all four travel
    // together. Without files no archive is sent.
    const Case cases[] = {
        {{600, 600, 600}, {2, 1}},
        {{1100, 200}, {1, 1}},
        {{300, 300, 300, 300}, {4}},
        {{}, {}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round);
        // Archives of earlier rounds are still in the service's list, so this round's begin at
        // this index.
        const size_t before = server->MobArchives().size();
        std::map<std::string, std::string> written;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const std::string name = "CUST_R" + std::to_string(round) + "_" + std::to_string(i) + ".json";
            ChangeFile(name, c.sizes[i], std::to_string(10 * round + static_cast<int>(i) + 2));
            written[name] = ReadFileBytes(Path("MobData/" + name));
        }
        // Emptied so that the check at the end of the round proves this run wrote the time, which
        // it does even in the round without files.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATALASTUPDATE_JSON", L"");
        ASSERT_EQ(CVelDataCommon::PrepareMobJsonFiles(&job), 1);

        const auto archives = server->MobArchives();
        ASSERT_EQ(archives.size() - before, c.perArchive.size());
        std::map<std::string, std::string> received;
        for (size_t k = 0; k < c.perArchive.size(); ++k) {
            const auto& a = archives[before + k];
            EXPECT_EQ(a.files.size(), c.perArchive[k]);
            EXPECT_EQ(a.shop, "总店");
            EXPECT_EQ(a.user, "boss");
            // The expected list is rebuilt from the files received, in the archive's order, as
            // name@size@version|. A file of 600 bytes with version 2 gives CUST_R0_0.json@600@2|.
            std::string list;
            for (const auto& [name, data] : a.files) {
                list += name + "@" + std::to_string(data.size()) + "@" + Parse(data)["DBVer"].asString() + "|";
                received[name] = data;
            }
            EXPECT_EQ(a.list, list);
            EXPECT_EQ(a.listName.size(), 32u + 4u) << a.listName;
        }
        // Compares names and contents together, so a file that was lost, sent under another name
        // or altered on the way fails here.
        EXPECT_EQ(received, written);
        EXPECT_EQ(Files("MobData"), (std::vector<std::string>{"SendJson", "SendJsonZip"}));
        EXPECT_TRUE(Files("MobData/SendJson").empty());
        EXPECT_TRUE(Files("MobData/SendJsonZip").empty());
        EXPECT_EQ(Ini(L"MOBDATALASTUPDATE_JSON").size(), 19u);
        ++round;
    }
    EXPECT_EQ(job.m_strShopName, CString(L"总店"));
    EXPECT_TRUE(server->Problems().empty()) << server->Problems().front();
}

TEST_F(MobReportUploadTest, LeftoversAreRemovedAndFilesBeingWrittenLeftAlone)
{
    WriteFileBytes(Path("MobData/MobDB.zip"), "PK old base");
    WriteFileBytes(Path("MobData/MobDB.db"), "old base");
    // Three change files without a usable version: the field is missing, it is null, or the JSON
    // breaks off. None can be numbered for the service, so they are removed, and the run still
    // returns 1 and sends the good file.
    WriteFileBytes(Path("MobData/CUST_NOVER.json"), "{\"contents\":[],\r\n\"datatype\":\"客户\"}\r\n");
    WriteFileBytes(Path("MobData/CUST_NULL.json"), "{\"DBVer\":null,\"contents\":[]}");
    WriteFileBytes(Path("MobData/CUST_BAD.json"), "{\"DBVer\":\"3\",\"contents\":[");
    // A writer's temporary name and the folder of replaced versions.
    WriteFileBytes(Path("MobData/~CUST_C9.json.1a2b0000000000000001.tmp"), "{\"DBVer\":\"9\"");
    WriteFileBytes(Path("MobData/~other"), "kept");
    ChangeFile("CUST_OK.json", 200, "4");

    ASSERT_EQ(CVelDataCommon::PrepareMobJsonFiles(&job), 1);
    EXPECT_EQ(Sent(), std::vector<std::string>{"CUST_OK.json"});
    EXPECT_EQ(Files("MobData"), (std::vector<std::string>{"SendJson", "SendJsonZip", "~CUST_C9.json.1a2b0000000000000001.tmp",
                                                          "~other"}));
}

TEST_F(MobReportUploadTest, AnArchiveOfAFailedRunGoesFirstAndIsDeletedWhenAccepted)
{
    ChangeFile("CUST_A.json", 300, "2");
    server->SetMobRefuse(true);
    // The run reports 1 although the service refused the archive, so the return value does not
    // tell whether anything was delivered; the waiting archive does.
    ASSERT_EQ(CVelDataCommon::PrepareMobJsonFiles(&job), 1);
    // The archive holds the change: the file has left MobData, the archive waits.
    const auto waiting = Files("MobData/SendJsonZip");
    // Has to stop the test on failure, because waiting[0] is used further down.
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(Files("MobData"), (std::vector<std::string>{"SendJson", "SendJsonZip"}));
    EXPECT_TRUE(server->MobArchives().empty());

    server->SetMobRefuse(false);
    ChangeFile("CUST_B.json", 300, "3");
    ASSERT_EQ(CVelDataCommon::PrepareMobJsonFiles(&job), 1);
    std::vector<StandInServer::MobArchive> archives;
    // The older change goes first, so the service receives the versions in rising order, 2 and
    // then 3.
    EXPECT_EQ(Sent(&archives), (std::vector<std::string>{"CUST_A.json", "CUST_B.json"}));
    ASSERT_EQ(archives.size(), 2u);
    // The last four characters, ".zip", are replaced by ".lis". Equal names show that the waiting
    // archive itself was sent again and not packed anew under another name.
    EXPECT_EQ(archives[0].listName, waiting[0].substr(0, waiting[0].size() - 4) + ".lis");
    EXPECT_TRUE(Files("MobData/SendJsonZip").empty());
}

TEST_F(MobReportUploadTest, AFailedSendRemovesOnlyItsOwnArchive)
{
    // An archive the resend could not deliver either stays for the next run
    // when a new batch of the same run goes through.
    ChangeFile("CUST_A.json", 300, "2");
    server->SetMobRefuse(true);
    ASSERT_EQ(CVelDataCommon::PrepareMobJsonFiles(&job), 1);
    ASSERT_EQ(Files("MobData/SendJsonZip").size(), 1u);
    // The prepared answer is used up by the first upload of the next run, which is the resend of
    // the older archive. The new batch after it gets the normal, accepting answer.
    server->SetAnswerOnce("/velhubMob/pcUpload", MobReply("002"));
    server->SetMobRefuse(false);
    ChangeFile("CUST_B.json", 300, "3");
    ASSERT_EQ(CVelDataCommon::PrepareMobJsonFiles(&job), 1);
    EXPECT_EQ(Sent(), std::vector<std::string>{"CUST_B.json"});
    // The one archive left is that of CUST_A: the next run delivers it, after CUST_B.
    EXPECT_EQ(Files("MobData/SendJsonZip").size(), 1u);
    ASSERT_EQ(CVelDataCommon::PrepareMobJsonFiles(&job), 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"CUST_B.json", "CUST_A.json"}));
    EXPECT_TRUE(Files("MobData/SendJsonZip").empty());
}

TEST_F(MobReportUploadTest, AChangeReplacedOrPublishedWhileARunCollectsIsSentByTheNextRun)
{
    Seed({L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Sex) VALUES (1,'C1','张三','ZS',1),(1,'C2','李四','LS',2)"});
    ASSERT_EQ(CVelDataCommon::MakeMobCustFile(L"C1", 0), 1);
    const std::string first = ReadFileBytes(Path("MobData/CUST_C1.json"));
    int calls = 0;
    vel::mob::SetBatchPackedHook([&] {
        // The hook may be called again in the second run, where another save would leave new files
        // behind and spoil the final checks.
        if (calls++ > 0) return;
        // A save of the same customer, and of another one, while the batch is packed.
        Exec(L"UPDATE T_Customer SET CustName='张三丰' WHERE CustCode='C1'");
        ASSERT_EQ(CVelDataCommon::MakeMobCustFile(L"C1", 0), 1);
        ASSERT_EQ(CVelDataCommon::MakeMobCustFile(L"C2", 0), 1);
    });
    ASSERT_EQ(CVelDataCommon::PrepareMobJsonFiles(&job), 1);
    std::vector<StandInServer::MobArchive> archives;
    ASSERT_EQ(Sent(&archives), std::vector<std::string>{"CUST_C1.json"});
    // The archive holds the bytes from before the save, so the replacement did not slip into a
    // batch that was already packed.
    EXPECT_EQ(archives[0].files[0].second, first);
    // CUST_C1.json is here again because the save wrote a newer version under the same name.
    // Clearing away sent files by name alone would delete it and lose the change.
    EXPECT_EQ(Files("MobData"), (std::vector<std::string>{"CUST_C1.json", "CUST_C2.json", "SendJson", "SendJsonZip"}));

    ASSERT_EQ(CVelDataCommon::PrepareMobJsonFiles(&job), 1);
    Sent(&archives);
    ASSERT_EQ(archives.size(), 2u);
    // Looked up by name, so the test does not depend on the order of the two files in the archive.
    std::map<std::string, Json::Value> second;
    for (const auto& [name, data] : archives[1].files) second[name] = Parse(data);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second["CUST_C1.json"]["contents"][0]["CustName"], "张三丰");
    EXPECT_EQ(second["CUST_C2.json"]["contents"][0]["CustName"], "李四");
    // Compared as numbers, because as text "10" would sort before "9".
    EXPECT_GT(std::stoll(second["CUST_C1.json"]["DBVer"].asString()), std::stoll(Parse(first)["DBVer"].asString()));
    EXPECT_EQ(Files("MobData"), (std::vector<std::string>{"SendJson", "SendJsonZip"}));
}

TEST_F(MobReportUploadTest, AFileSentAwayHasNoOutboxRowLeftThatCouldWriteItAgain)
{
    Seed({L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Sex) VALUES (1,'C1','张三','ZS',1)"});
    // A save's change file: written after its commit, its row kept until settled.
    ASSERT_TRUE(vel::db::InTransaction([] { return CVelDataCommon::MakeMobCustFile(L"C1", 0) == 1; }));
    ASSERT_TRUE(std::filesystem::exists(Path("MobData/CUST_C1.json")));
    // Without a row at this point, the count of zero at the end would prove nothing.
    ASSERT_GT(Count(L"SELECT COUNT(*) FROM T_PacketOutbox"), 0);
    ASSERT_EQ(CVelDataCommon::PrepareMobJsonFiles(&job), 1);
    EXPECT_EQ(Sent(), std::vector<std::string>{"CUST_C1.json"});
    // A row still there after the upload could write the same file once more, and the change would
    // be sent twice.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_PacketOutbox"), 0);
}

} // namespace
} // namespace vel::testing
