// How far a schema upgrade has come in building indexes over the rows a shop
// already holds: on a big shop that takes tens of seconds, and the start
// must show it instead of looking hung.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class CppSQLite3DB;

namespace vel::db {

class IndexBuildProgress {
public:
    // perMille: 0 before the first index, 1000 when all are built.
    using Report = std::function<void(int perMille)>;

    // planned: the statements the upgrade is about to run, in their order.
    IndexBuildProgress(CppSQLite3DB& db, const std::vector<std::wstring>& planned, Report report);
    ~IndexBuildProgress();
    IndexBuildProgress(const IndexBuildProgress&) = delete;
    IndexBuildProgress& operator=(const IndexBuildProgress&) = delete;

    // Whether the statement builds an index (or drops one to make it anew).
    static bool Builds(const std::wstring& sql);
    // Whether the plan builds an index at all; without one nothing is reported.
    bool HasWork() const { return m_total > 0; }

    // Reports 0 and follows the engine from now on.
    void Begin();
    // Runs one statement of the upgrade through exec, moving the report on.
    int Run(const std::wstring& sql, const std::function<int(const std::wstring&)>& exec);
    // Reports 1000 and stops following the engine.
    void End();

private:
    enum class When { Planned, Running };
    double Weight(const std::wstring& sql, When when);
    double IndexWeight(const std::wstring& table, int columns);
    void Tick();
    void Send(int perMille, bool always);
    static int OnEngineProgress(void* self);

    CppSQLite3DB& m_db;
    Report m_report;
    double m_total = 0;
    bool m_following = false;
    double m_done = 0;        // weight of the statements run
    double m_stepWeight = 0;  // of the statement running
    double m_stepOps = 0;     // engine instructions it has run
    int m_sent = -1;
    std::chrono::steady_clock::time_point m_sentAt;
};

} // namespace vel::db
