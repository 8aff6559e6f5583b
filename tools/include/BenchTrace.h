// The statements of a benchmark's connection timed while a StatementTimer
// lives: their total, and with shapes on, per statement shape (the text
// with its literals taken out), to show where a save's statement time goes.
#pragma once

#include "BenchTiming.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vel::bench {

class StatementTimer {
public:
    StatementTimer(sqlite3* db, bool shapes) : m_db(db), m_shapes(shapes)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &StatementTimer::Event, this);
    }
    ~StatementTimer() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    StatementTimer(const StatementTimer&) = delete;
    StatementTimer& operator=(const StatementTimer&) = delete;

    // Statements run while it is off are not counted.
    void On(bool on) { m_on = on; }
    double TotalMs() const { return m_totalMs; }
    int Count() const { return m_count; }
    void Reset()
    {
        m_totalMs = 0;
        m_count = 0;
    }

    // The shapes that took most, as time and count per run of `runs`.
    void PrintTop(size_t most, int runs) const
    {
        std::vector<std::pair<std::string, Shape>> all(m_byShape.begin(), m_byShape.end());
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second.ms > b.second.ms; });
        std::printf("statements by shape, per save (ms, count; in all: compiled, rows walked by full scans and "
                    "automatic indexes):\n");
        for (size_t i = 0; i < all.size() && i < most; ++i)
            std::printf("%8.3f %5.1f %6d %8lld  %.160s\n", all[i].second.ms / runs,
                        static_cast<double>(all[i].second.count) / runs, all[i].second.compiled,
                        all[i].second.scanned, all[i].first.c_str());
    }

    // The shapes that walked most rows without an index of their own.
    void PrintScans(size_t most) const
    {
        std::vector<std::pair<std::string, Shape>> all(m_byShape.begin(), m_byShape.end());
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second.scanned > b.second.scanned; });
        std::printf("statements by rows walked in full scans (rows, runs):\n");
        for (size_t i = 0; i < all.size() && i < most && all[i].second.scanned > 0; ++i)
            std::printf("%10lld %7d  %.200s\n", all[i].second.scanned, all[i].second.count, all[i].first.c_str());
    }

private:
    struct Shape {
        double ms = 0;
        int count = 0;
        int compiled = 0; // first runs of a statement: how often the shape was prepared
        long long scanned = 0; // a look-up that lacks its index shows here
    };

    // Quoted texts become '?' and numbers 0: statements built as text with
    // different values count as one shape.
    static std::string ShapeOf(const char* sql)
    {
        std::string out;
        for (const char* p = sql; *p != 0; ++p) {
            if (*p == '\'') {
                out += "'?'";
                for (++p; *p != 0 && !(*p == '\'' && p[1] != '\''); ++p)
                    if (*p == '\'') ++p;
                if (*p == 0) break;
            } else if (std::isdigit(static_cast<unsigned char>(*p)) &&
                       (out.empty() || !(std::isalnum(static_cast<unsigned char>(out.back())) || out.back() == '_'))) {
                while (std::isdigit(static_cast<unsigned char>(p[1])) || p[1] == '.') ++p;
                out += '0';
            } else if (std::isspace(static_cast<unsigned char>(*p))) {
                if (!out.empty() && out.back() != ' ') out += ' ';
            } else {
                out += *p;
            }
        }
        return out;
    }

    // The engine's own statement times are whole milliseconds: each
    // statement is timed from its start instead.
    static int Event(unsigned event, void* self, void* p, void* x)
    {
        auto* t = static_cast<StatementTimer*>(self);
        if (!t->m_on) return 0;
        if (event == SQLITE_TRACE_STMT) {
            const char* text = static_cast<const char*>(x);
            if (text == nullptr || std::strncmp(text, "--", 2) != 0) t->m_started = Clock::now();
            return 0;
        }
        const double ms = Ms(Clock::now() - t->m_started);
        t->m_totalMs += ms;
        ++t->m_count;
        if (t->m_shapes) {
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
            Shape& s = t->m_byShape[ShapeOf(sql ? sql : "")];
            s.ms += ms;
            ++s.count;
            auto* stmt = static_cast<sqlite3_stmt*>(p);
            if (sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_RUN, 0) <= 1) ++s.compiled;
            s.scanned += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1) +
                         sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_AUTOINDEX, 1);
        }
        return 0;
    }

    sqlite3* m_db;
    bool m_shapes;
    bool m_on = true;
    Clock::time_point m_started;
    double m_totalMs = 0;
    int m_count = 0;
    std::map<std::string, Shape> m_byShape;
};

} // namespace vel::bench
