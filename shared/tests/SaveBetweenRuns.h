// A save committed on another connection while a parallel read's runs
// read: made on run 1's thread before it reads, while the other runs wait
// for it before they read.
#pragma once

#include "ParallelRead.h"
#include "VelTest.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace vel::testing {

class SaveBetweenRuns {
public:
    // `file` the database, `sql` the save.
    SaveBetweenRuns(const char* file, std::string sql) : m_sql(std::move(sql))
    {
        if (sqlite3_open(file, &m_writer) == SQLITE_OK) sqlite3_busy_timeout(m_writer, 5000);
        vel::db::SetRunStartHook([this](int k) {
            std::unique_lock<std::mutex> hold(m_lock);
            if (k == 1) {
                m_saved = sqlite3_exec(m_writer, m_sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
                m_done = true;
                m_told.notify_all();
            } else {
                m_told.wait_for(hold, std::chrono::milliseconds(vel::testing::kEventBoundMs), [this] { return m_done; });
            }
        });
    }
    ~SaveBetweenRuns()
    {
        vel::db::SetRunStartHook({});
        sqlite3_close(m_writer);
    }
    SaveBetweenRuns(const SaveBetweenRuns&) = delete;
    SaveBetweenRuns& operator=(const SaveBetweenRuns&) = delete;

    bool Saved()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_saved;
    }

private:
    std::string m_sql;
    sqlite3* m_writer = nullptr;
    std::mutex m_lock;
    std::condition_variable m_told;
    bool m_saved = false, m_done = false;
};

} // namespace vel::testing
