// The usage-event log against the stand-in server: counting into Log.db,
// batches of 30, the closing upload of everything, the answers, and two
// runs at once sending and deleting each row once.
#include "ReportTestSupport.h"

#include "CppSQLite3U.h"
#include "UiTest.h"
#include "cloud/UsageEventLog.h"

#include <algorithm>
#include <cstring>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace vel::testing {
namespace {

const char kUploadPath[] = "/dodirUV/funcOperate";

class UsageEventLogTest : public ServerFolderTest {
protected:
    void SetUp() override
    {
        ServerFolderTest::SetUp();
        m_log.Open(Folder() + L"\\Log.db");
    }
    void TearDown() override
    {
        // The log is closed before the base class tears down, in reverse of SetUp.
        m_log.Close();
        ServerFolderTest::TearDown();
    }
    struct Row {
        long long id;
        std::string code, date;
        int times;
    };
    // Log.db as another connection reads it.
    std::vector<Row> Rows()
    {
        // A connection of its own sees only what the log has committed. It reads Log.db by name,
        // so it is of no use to a test that has opened the log on another file.
        CppSQLite3DB db;
        db.open(Folder() + L"\\Log.db");
        std::vector<Row> rows;
        for (CppSQLite3Query q = db.execQuery(L"SELECT ID,EventCode,EventDate,EventTimes FROM EventLog ORDER BY ID");
             !q.eof(); q.nextRow())
            rows.push_back({q.getInt64Field(0), q.getStringField(1).ToUtf8(), q.getStringField(2).ToUtf8(),
                            q.getIntField(3)});
        return rows;
    }
    void Store(const std::vector<std::string>& codes)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        for (const auto& c : codes) ASSERT_TRUE(m_log.Add(CString(c.c_str())));
    }
    void StoreNumbered(int n)
    {
        for (int i = 0; i < n; ++i) {
            CString code;
            // Gives "0001" to "0075" for n = 75: every code is different, and the text order is
            // the order of storing.
            code.Format(L"%04d", i + 1);
            ASSERT_TRUE(m_log.Add(code));
        }
    }
    // The codes each upload request carried, in order.
    std::vector<std::vector<std::string>> SentCodes()
    {
        // One entry for each upload request since the test began, so a caller that loops over
        // cases must drop the earlier ones.
        std::vector<std::vector<std::string>> out;
        for (const auto& r : m_server.Requests()) {
            if (r.path != kUploadPath) continue;
            const Json::Value root = UploadedJson(r);
            std::vector<std::string> codes;
            for (const auto& item : root["params"]) codes.push_back(item["funcId"].asString());
            out.push_back(codes);
        }
        return out;
    }

    // A batch run whose reply is slow; meanwhile runs while it waits for it.
    // A batch upload whose reply is held while `meanwhile` runs: the reply
    // comes once it is over, or once it waits (for the batch).
    void BatchWithSlowReply(const std::function<void()>& meanwhile)
    {
        std::promise<void> reply;
        // Set before the thread starts, so the batch cannot get its reply before the hold is in
        // place.
        m_server.SetAnswerOnce(kUploadPath, StandInAnswer{.body = "000", .hold = reply.get_future().share()});
        std::thread batch([&] { m_log.Upload(false, L"G"); });
        // Once the request has arrived, the batch has already picked its rows. The count covers
        // the whole test, so this helper must make the test's first upload.
        EXPECT_TRUE(PumpUntil([&] { return m_server.Count(kUploadPath) == 1; }));
        std::atomic<bool> over{false};
        // The capture is evaluated on the calling thread, so self is the thread that runs
        // meanwhile, not the replier.
        std::thread replier([&, self = CurrentThreadNumber()] {
            // Waiting for over alone would deadlock with a second upload: it waits for the batch,
            // the batch for the reply, and the reply for the upload to end.
            PollUntil([&] { return over || ThreadIsWaiting(self); });
            reply.set_value();
        });
        meanwhile();
        over = true;
        replier.join();
        batch.join();
    }

    CUsageEventLog m_log;
};

TEST_F(UsageEventLogTest, CountingStoresOneRowPerEventAndTheStartMarkStartsTheReport)
{
    struct Case {
        const char* name;
        bool on;
        std::vector<std::string> codes;
        std::vector<std::string> stored;
        // How often the callback handed to Add must run.
        int starts;
    } cases[] = {
        {"empty code", true, {""}, {}, 0},
        {"switch off", false, {"0612", "00"}, {}, 0},
        {"same code twice", true, {"0612", "0612"}, {"0612", "0612"}, 0},
        {"start mark", true, {"00"}, {"00"}, 1},
        {"code with a quote is a value", true, {"06'12", "33"}, {"06'12", "33"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied through a second connection while the log stays open, so each case
        // starts without rows.
        CppSQLite3DB db;
        db.open(Folder() + L"\\Log.db");
        db.execDML(L"DELETE FROM EventLog;");
        m_log.SetEnabled(c.on);
        int starts = 0;
        for (const auto& code : c.codes) m_log.Add(CString(code.c_str()), [&] { ++starts; });
        const std::vector<Row> rows = Rows();
        // Must stop the test on a mismatch, because the loop indexes both lists.
        ASSERT_EQ(rows.size(), c.stored.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].code, c.stored[i]);
            // Equal codes are not added up: "0612" twice gives two rows of 1, not one row of 2.
            EXPECT_EQ(rows[i].times, 1);
            // "%Y-%m-%d %H:%M:%S"
            ASSERT_EQ(rows[i].date.size(), 19u) << rows[i].date;
            EXPECT_EQ(rows[i].date[4], '-');
            EXPECT_EQ(rows[i].date[10], ' ');
            EXPECT_EQ(rows[i].date[16], ':');
        }
        EXPECT_EQ(starts, c.starts);
    }
    m_log.SetEnabled(true);
    // Even the start mark only runs the callback; Add itself sends nothing.
    EXPECT_EQ(m_server.Count(kUploadPath), 0);
}

TEST_F(UsageEventLogTest, UploadRunsSendTheOldestRowsAndKeepWhatTheServerDidNotTake)
{
    struct Case {
        const char* name;
        std::vector<std::string> codes; // empty: 75 numbered rows
        bool all;
        // One Upload run is made per answer; "<500>" stands for a failed HTTP status.
        std::vector<std::string> answers;
        // Rows in each request expected. A run that sends nothing has no entry, so this can be
        // shorter than answers.
        std::vector<size_t> sent;
        size_t left;
        bool serverErrorLogged;
    } cases[] = {
        {"three batches", {}, false, {"000", "000", "000"}, {30, 30, 15}, 0, false},
        {"closing sends all at once", {}, true, {"000"}, {75}, 0, false},
        {"lone start mark goes unsent", {"00"}, false, {"000"}, {}, 0, false},
        {"two start marks are sent", {"00", "00"}, false, {"000"}, {2}, 0, false},
        {"server error keeps the rows", {"11", "12", "13"}, false, {"002"}, {3}, 3, true},
        {"blanks around the answer", {"11", "12", "13"}, false, {" 000 \r\n"}, {3}, 0, false},
        {"file answer keeps the rows", {"11", "12"}, false, {"003"}, {2}, 2, false},
        {"a failed request keeps the rows", {"11", "12"}, false, {"<500>"}, {2}, 2, false},
        {"nothing stored sends nothing", {"<none>"}, false, {"000"}, {}, 0, false},
    };
    int caseNo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new database, Log1.db, Log2.db and so on, so rows kept by one case
        // cannot be sent by the next.
        m_log.Close();
        // Emptied so that an error line from an earlier case is not found again.
        WriteFileBytes(Path("log1.txt"), "");
        CString file;
        file.Format(L"\\Log%d.db", ++caseNo);
        m_log.Open(Folder() + file);
        if (c.codes.empty()) {
            StoreNumbered(75);
        } else if (c.codes.front() != "<none>") {
            Store(c.codes);
        }
        // The server keeps its requests across cases: the first case makes three, so the second
        // skips three and looks at the fourth.
        const int before = m_server.Count(kUploadPath);
        for (const std::string& a : c.answers) {
            if (a == "<500>")
                m_server.SetAnswerOnce(kUploadPath, StandInAnswer{.status = 500, .body = "000"});
            else
                m_server.SetAnswerOnce(kUploadPath, StandInAnswer{.body = a});
            m_log.Upload(c.all, L"{G-1}");
        }
        // A run that sends nothing leaves its one-time answer unused, and the next case would
        // receive it.
        m_server.ClearAnswers();
        std::vector<std::vector<std::string>> sent = SentCodes();
        sent.erase(sent.begin(), sent.begin() + before);
        ASSERT_EQ(sent.size(), c.sent.size());
        size_t total = 0;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].size(), c.sent[i]);
            // Oldest first, each row once.
            for (const std::string& code : sent[i]) {
                if (c.codes.empty()) {
                    CString want;
                    // The count runs on across the requests, so the second batch must begin with
                    // 0031.
                    want.Format(L"%04d", static_cast<int>(++total));
                    EXPECT_EQ(code, want.ToUtf8());
                }
            }
        }
        EXPECT_EQ(static_cast<size_t>(m_log.RowCount()), c.left);
        const bool logged = LogText().find(L"UploadEventLog ret=VELSERVER_RESULT_SERERR") != std::wstring::npos;
        EXPECT_EQ(logged, c.serverErrorLogged);
    }
}

TEST_F(UsageEventLogTest, TheBodyIsTheEncodedJsonOfTheRowsAndTheInstallation)
{
    Store({"0612", "33"});
    // Read before the upload, which deletes the rows once they are taken.
    const std::vector<Row> rows = Rows();
    // The blank and the "&" need encoding: a bare "&" would end the form field early.
    m_log.Upload(false, L"{GUID 1&2}");
    const StandInRequest req = m_server.Last(kUploadPath);
    ASSERT_EQ(req.method, "POST");
    // The name and "=" are the 10 characters that the check below skips.
    ASSERT_EQ(req.body.rfind("jsonParam=", 0), 0u) << req.body;
    // Encoded: nothing after the name needs quoting in a form ("+" is a blank).
    for (char ch : req.body.substr(10)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || strchr("%-_.~+", ch)) << ch;
    std::string text;
    const Json::Value root = UploadedJson(req, &text);
    ASSERT_TRUE(root.isObject()) << text;
    EXPECT_EQ(root["guid"].asString(), "{GUID 1&2}");
    ASSERT_EQ(root["params"].size(), 2u);
    for (Json::ArrayIndex i = 0; i < 2; ++i) {
        const Json::Value& item = root["params"][i];
        EXPECT_EQ(item["funcId"].asString(), rows[i].code);
        // Comparing Json values also compares their types; asString would turn a number 1 into the
        // same text.
        EXPECT_EQ(item["count"], Json::Value("1")) << "a text, not a number";
        EXPECT_EQ(item["dayTime"].asString(), rows[i].date);
    }
    // Members in key order, a line feed at the end.
    EXPECT_LT(text.find("\"guid\""), text.find("\"params\""));
    EXPECT_LT(text.find("\"count\""), text.find("\"dayTime\""));
    EXPECT_LT(text.find("\"dayTime\""), text.find("\"funcId\""));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(m_log.RowCount(), 0);
}

TEST_F(UsageEventLogTest, TheClosingUploadWaitsForARunningBatchAndSendsOnlyWhatIsLeft)
{
    StoreNumbered(75);
    // The closing upload starts while the batch waits for its reply;
    // counting goes on meanwhile: the connection is not held by the upload.
    BatchWithSlowReply([&] {
        EXPECT_TRUE(m_log.Add(L"99"));
        // Blocks this thread until the batch is done, which is what lets the replier release the
        // reply.
        m_log.Upload(true, L"G");
    });
    const auto sent = SentCodes();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 30u);
    // 75 rows less the 30 of the batch leave 45, and the "99" added meanwhile makes 46.
    EXPECT_EQ(sent[1].size(), 46u);
    std::vector<std::string> all;
    for (const auto& s : sent) all.insert(all.end(), s.begin(), s.end());
    // Sorting puts equal codes side by side for adjacent_find. All 76 codes differ, so a pair can
    // only be a row sent twice.
    std::sort(all.begin(), all.end());
    EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end()) << "a row was sent twice";
    EXPECT_EQ(m_log.RowCount(), 0);
}

TEST_F(UsageEventLogTest, OnlyTheRowsSentAreDeleted)
{
    // Stores "0001" to "0003" as rows 1 to 3. The row added meanwhile repeats the code "0001", so
    // deleting by code would take it too.
    StoreNumbered(3);
    // A row counted while the request is on its way stays for the next run.
    BatchWithSlowReply([&] { EXPECT_TRUE(m_log.Add(L"0001")); });
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // The new row was stored while rows 1 to 3 were still there, hence ID 4.
    EXPECT_EQ(rows[0].id, 4);
}

} // namespace
} // namespace vel::testing
