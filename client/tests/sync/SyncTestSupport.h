// The synchronisation runs driven without windows: a recording clock and
// sink, a program folder with the stand-in packet service, and the log.
#pragma once

#include "MobServiceStandIn.h"
#include "ServerTestSupport.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SyncRuns.h"
#include "XZipHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace synctest {

namespace fs = std::filesystem;
using vel::testing::StandInAnswer;

class RecordingTimers : public ISyncTimers {
public:
    void SetTimer(int nId, int nElapseMs) override
    {
        std::lock_guard<std::mutex> lock(m);
        armed[nId] = nElapseMs;
    }
    void KillTimer(int nId) override
    {
        std::lock_guard<std::mutex> lock(m);
        armed.erase(nId);
    }
    // The runs' pauses are counted, not waited for.
    void Pause(int nMs) override
    {
        std::lock_guard<std::mutex> lock(m);
        pausedMs += nMs;
        pauses.push_back(nMs);
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m);
        armed.clear();
        pausedMs = 0;
        pauses.clear();
    }
    int Armed(int nId)
    {
        std::lock_guard<std::mutex> lock(m);
        auto it = armed.find(nId);
        return it == armed.end() ? -1 : it->second;
    }
    std::mutex m;
    std::map<int, int> armed;
    long long pausedMs = 0;
    std::vector<int> pauses;
};

class RecordingSink : public ISyncSink {
public:
    struct Item {
        int msg, sub;
        std::string text;
    };
    void Post(int nMsg, int nSubCode, const CString& strText) override
    {
        std::lock_guard<std::mutex> lock(m);
        posted.push_back(nMsg);
        items.push_back({nMsg, nSubCode, strText.ToUtf8()});
        if (onPost) onPost(nMsg, nSubCode, strText);
    }
    int Count(int nMsg, int nSub) const
    {
        return static_cast<int>(
            std::count_if(items.begin(), items.end(), [&](const Item& i) { return i.msg == nMsg && i.sub == nSub; }));
    }
    std::mutex m;
    std::vector<int> posted;
    std::vector<Item> items;
    // Called on the run's thread before Post returns (a print reads the print table).
    std::function<void(int, int, const CString&)> onPost;
};

// Applies packets by recording them; a name holding "FAIL" is refused, one
// holding "BUSY" finds the database failing while busyFails. With
// useBatches, the names given in each batch are recorded too, onEndBatch
// sees them before the batch ends, and the batch commits when commitBatches.
class RecordingApplier : public ISyncApplier {
public:
    int ApplySyncFile(const CString& strText, const CString& strFileName) override
    {
        applied.push_back(strFileName.ToUtf8());
        texts.push_back(strText.ToUtf8());
        if (inBatch) batches.back().push_back(strFileName.ToUtf8());
        if (onApply) onApply();
        if (busyFails && strFileName.Find(L"BUSY") >= 0) return kDatabaseFailed;
        return strFileName.Find(L"FAIL") < 0;
    }
    bool BeginBatch() override
    {
        if (!useBatches || inBatch) return false;
        inBatch = true;
        batches.emplace_back();
        return true;
    }
    bool EndBatch(bool bCommit) override
    {
        inBatch = false;
        if (onEndBatch) onEndBatch(batches.back());
        return bCommit && commitBatches;
    }
    std::vector<std::string> applied, texts;
    std::function<void()> onApply;
    bool useBatches = false, commitBatches = true, inBatch = false, busyFails = true;
    std::vector<std::vector<std::string>> batches;
    std::function<void(const std::vector<std::string>&)> onEndBatch;
};

// The mobile-report sends of run 1010, recorded: the send lock as the
// named value's compare-and-set would keep it, the changes waiting (names
// a test adds) sent once each, the base built and sent.
class RecordingMobSender : public IMobReportSender {
public:
    bool TakeSendLock() override
    {
        std::lock_guard<std::mutex> lock(m);
        ++takes;
        if (held || heldElsewhere) return false;
        held = true;
        return true;
    }
    void ReleaseSendLock() override
    {
        std::lock_guard<std::mutex> lock(m);
        held = false;
    }
    void SendChanges() override
    {
        std::lock_guard<std::mutex> lock(m);
        heldWhileSending = heldWhileSending && held;
        ++changeRuns;
        for (const auto& c : waiting) sent.push_back(c);
        waiting.clear();
    }
    bool BuildBase() override
    {
        {
            std::lock_guard<std::mutex> lock(m);
            heldWhileSending = heldWhileSending && held;
            ++builds;
        }
        if (onBuild) onBuild();
        return buildOk;
    }
    void SendBase() override
    {
        std::lock_guard<std::mutex> lock(m);
        heldWhileSending = heldWhileSending && held;
        ++baseSends;
        progress = 100;
        if (onSendBase) onSendBase();
        // The base holds every change made before it.
        for (const auto& c : waiting) sent.push_back(c);
        waiting.clear();
    }
    int Progress() override { return progress; }
    // Runs when the base is sent (the service learning it).
    std::function<void()> onSendBase;
    void Change(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m);
        waiting.push_back(name);
    }
    std::mutex m;
    bool held = false, heldElsewhere = false, buildOk = true, heldWhileSending = true;
    int takes = 0, changeRuns = 0, builds = 0, baseSends = 0;
    std::atomic<int> progress{0};
    std::vector<std::string> waiting, sent;
    std::function<void()> onBuild;
};

class SyncRunsTest : public StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        vel::testing::UseShopPc();
        fs::create_directories(Path("CSDataUp"));
        busy = 1;
    }
    void TearDown() override
    {
        CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"0");
        StandInTest::TearDown();
    }
    CSyncRuns Runs()
    {
        return CSyncRuns({busy, applyAllowed, autoApply}, timers, [this] { return host; }, sink, &applier);
    }
    void ResetTimers() { timers.Reset(); }
    void WritePacket(const std::string& name) { vel::testing::WriteFileBytes(Path("CSDataUp/" + name), "{\"DataType\":\"CUST\"}"); }
    std::set<std::string> Waiting() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Path("CSDataUp"))) names.insert(e.path().filename().string());
        return names;
    }
    // An upload answer the stand-in holds back until ReleaseUpload: what the
    // test does meanwhile surely falls while the upload is unanswered.
    vel::testing::StandInAnswer HeldUpload()
    {
        m_uploadRelease = std::promise<void>();
        return {.body = "000", .hold = m_uploadRelease.get_future().share()};
    }
    void ReleaseUpload()
    {
        try {
            m_uploadRelease.set_value();
        } catch (const std::future_error&) {
        }
    }
    // Waits until the stand-in has recorded an upload request.
    bool UploadAsked() { return server->AwaitCount("/velhubMob/pcUpload", 1, 60000); }
    // Runs one kind on a worker; with a packet name given (the upload's
    // answer held), writes it while the upload is unanswered.
    void RunWithWrite(int kind, const std::string& lateName)
    {
        std::thread worker([this, kind] { Runs().Run(kind); });
        if (!lateName.empty()) {
            EXPECT_TRUE(UploadAsked());
            WritePacket(lateName);
            ReleaseUpload();
        }
        worker.join();
    }
    std::promise<void> m_uploadRelease;
    // The names inside the uploaded archive, the list file aside.
    std::set<std::string> Uploaded(const vel::testing::StandInRequest& req, std::string* pList = nullptr)
    {
        vel::testing::WriteFileBytes(Path("got.zip"), req.uploadData);
        fs::create_directories(Path("got"));
        EXPECT_TRUE(CXZipHelper::UnzipFile(P("got.zip"), P("got") + L"\\"));
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Path("got"))) {
            const std::string n = e.path().filename().string();
            if (n.size() > 4 && n.substr(n.size() - 4) == ".lst") {
                if (pList) *pList = vel::testing::ReadFileBytes(e.path().string());
            } else {
                names.insert(n);
            }
        }
        return names;
    }

    // What the log got since ClearLog (the log keeps its file open, so it
    // is not deleted).
    std::string Logged() const
    {
        std::string text;
        for (const char* name : {"log1.txt", "log2.txt", "log3.txt"})
            if (fs::exists(Path(name))) text += CString(vel::testing::ReadTextFile(Path(name))).ToUtf8();
        return text.substr(std::min(m_logMark, text.size()));
    }
    void ClearLog()
    {
        m_logMark = 0;
        m_logMark += Logged().size();
    }
    std::size_t m_logMark = 0;

    std::atomic<int> busy{0}, applyAllowed{1}, autoApply{0};
    RecordingTimers timers;
    RecordingSink sink;
    RecordingApplier applier;
    SyncHostTexts host{L"boss", L"pw", L"总店"};
};

// The mobile service's runs over a database of their own: the member-card
// flag, the report sender, the account of the named values.
class MobRunsTest : public SyncRunsTest {
protected:
    void SetUp() override
    {
        SyncRunsTest::SetUp();
        CDBAdapter::GetInstance()->OpenDB(Folder() + L"/VelDB.db");
        CDBAdapter::GetInstance()->InitDBTables();
        CUtil::CreateMemoryMapping(L"APPACCOUNT", L"boss");
        CUtil::CreateMemoryMapping(L"_VELCUSTVER", L"");
        vel::testing::UseMobServer(*server);
        mobBusy = 1;
    }
    void TearDown() override
    {
        CDBAdapter::GetInstance()->CloseDB();
        CDBAdapter::DestroyInstance();
        SyncRunsTest::TearDown();
    }
    std::unique_ptr<CSyncRuns> MobRuns()
    {
        auto runs = std::make_unique<CSyncRuns>(SyncFlags{busy, applyAllowed, autoApply, nullptr, &mobBusy}, timers,
                                                [this] { return host; }, sink, &applier);
        runs->SetMobSender(mobSender);
        return runs;
    }
    // Cards numbered from..to-1, waiting for upload; card names as given.
    static void AddCards(int from, int to, const std::string& name = "张三")
    {
        CDBAdapter& db = *CDBAdapter::GetInstance();
        db.BeginTransaction();
        for (int i = from; i < to; ++i) {
            CString sql;
            sql.Format(L"INSERT INTO T_VipCard (CardID,CustCode,CustName,CardNo,ShopName,UpdateDate) VALUES "
                       L"('C%d','K%d','%s','%06d','总店','')",
                       i, i, SqlEscape(CString(name.c_str())).GetString(), i);
            db.ExecDML(sql);
        }
        db.CommitTransaction();
    }
    static int Waiting(const wchar_t* table)
    {
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM %s WHERE IFNULL(UpdateDate,'')=''", table);
        return static_cast<int>(std::wcstol(CDBAdapter::GetInstance()->ExecForScalarStr(sql).GetString(), nullptr, 10));
    }
    std::atomic<int> mobBusy{0};
    std::shared_ptr<RecordingMobSender> mobSender = std::make_shared<RecordingMobSender>();
};

} // namespace synctest
