#include "ParallelRead.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace vel::db {
namespace {

// "YYYY-MM-DD" at the start of a text, as a day.
std::optional<std::chrono::sys_days> DayOf(const std::string& text)
{
    int y = 0;
    unsigned m = 0, d = 0;
    char tail = 0;
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    if (std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) < 3) return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
    if (!day.ok()) return std::nullopt;
    return std::chrono::sys_days(day);
}

std::string TextOf(std::chrono::sys_days day)
{
    const std::chrono::year_month_day d(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return text;
}

} // namespace

// A connection of a reader thread: it only reads, and its page cache stays
// small because it walks its run once (the system keeps the file's pages).
sqlite3* OpenReader(const char* file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA query_only=1;PRAGMA cache_size=-4096;PRAGMA temp_store=MEMORY;", nullptr, nullptr,
                 nullptr);
    return db;
}

std::string EndOfDay(const std::string& end)
{
    // '~' sorts after every character a time of day is written with.
    if (end.size() == 10 && DayOf(end)) return end + "~";
    return end;
}

int ReaderCount(sqlite3* db, int most)
{
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    if (!file || !*file || !sqlite3_get_autocommit(db)) return 1;
    // The processors this program may run on, not all the machine's: more
    // readers than those only wait for one another.
    int n = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0) n = CPU_COUNT(&cpus);
    if (const char* set = std::getenv("VEL_REPORT_READERS"); set && *set) n = std::atoi(set);
    return std::clamp(n, 1, std::max(1, most));
}

std::vector<DayRun> SplitDays(const std::string& begin, const std::string& end, int n)
{
    const auto first = DayOf(begin), last = DayOf(end);
    if (n <= 1 || !first || !last || *last <= *first) return {DayRun{begin, end, true}};
    const long days = (*last - *first).count() + 1;
    n = static_cast<int>(std::min<long>(n, days));
    std::vector<DayRun> runs;
    std::string from = begin;
    for (int k = 1; k < n; ++k) {
        std::string to = TextOf(*first + std::chrono::days(days * k / n));
        runs.push_back(DayRun{from, to, false});
        from = std::move(to);
    }
    runs.push_back(DayRun{from, end, true});
    return runs;
}

int DayReaders(sqlite3* db, const std::string& begin, const std::string& end, int most)
{
    constexpr int kMonth = 31;
    if (static_cast<int>(SplitDays(begin, end, kMonth + 1).size()) <= kMonth) return 1;
    return ReaderCount(db, most);
}

namespace {

std::function<void(int)>& RunStartHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// Begins a read on db and on each reader at one moment: a connection of its
// own holds the write lock meanwhile (waiting for a save under way), so no
// commit falls between them. True when db's transaction was begun here. A
// lock that cannot be had leaves the reads begun one after the other.
bool BeginOneMoment(sqlite3* db, const char* file, const std::vector<sqlite3*>& readers)
{
    sqlite3* lock = nullptr;
    if (sqlite3_txn_state(db, "main") != SQLITE_TXN_WRITE &&
        sqlite3_open_v2(file, &lock, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(lock, 5000);
        if (sqlite3_exec(lock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(lock);
            lock = nullptr;
        }
    } else {
        sqlite3_close(lock);
        lock = nullptr;
    }
    // A read of the schema's page starts the connection's read of the file.
    const auto pin = [](sqlite3* c) {
        sqlite3_exec(c, "SELECT 1 FROM main.sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    };
    const bool began =
        sqlite3_get_autocommit(db) && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    pin(db);
    for (sqlite3* c : readers)
        if (c && sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) pin(c);
    if (lock) {
        sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(lock);
    }
    return began;
}

void EndRead(sqlite3* c)
{
    if (!c || sqlite3_get_autocommit(c)) return;
    if (sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(c, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace

void SetRunStartHook(std::function<void(int)> hook) { RunStartHook() = std::move(hook); }

bool ReadInParallel(sqlite3* db, int runs, const std::function<bool(int, sqlite3*)>& job,
                    const std::function<void(int)>& unopened, Moment moment)
{
    if (runs <= 1) return runs < 1 || job(0, db);
    const char* file = sqlite3_db_filename(db, "main");
    const bool one = moment == Moment::One;
    // At one moment the readers are opened and their reads begun here,
    // before any job starts; else each thread opens its own.
    std::vector<sqlite3*> readers(static_cast<size_t>(runs), nullptr);
    bool began = false;
    if (one) {
        for (int k = 1; k < runs; ++k) readers[static_cast<size_t>(k)] = OpenReader(file);
        began = BeginOneMoment(db, file, readers);
    }
    std::atomic<bool> ok{true};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(runs - 1));
    for (int k = 1; k < runs; ++k)
        threads.emplace_back([&, k] {
            sqlite3* own = one ? readers[static_cast<size_t>(k)] : OpenReader(file);
            if (!own && unopened) unopened(k);
            try {
                if (own && RunStartHook()) RunStartHook()(k);
                if (!own || !job(k, own)) ok = false;
            } catch (...) { // out of memory: the run fails, the program goes on
                ok = false;
            }
            if (!one) sqlite3_close(own);
        });
    try {
        if (RunStartHook()) RunStartHook()(0);
        if (!job(0, db)) ok = false;
    } catch (...) {
        ok = false;
    }
    for (std::thread& t : threads) t.join();
    if (one) {
        for (sqlite3* c : readers) {
            EndRead(c);
            sqlite3_close(c);
        }
        if (began) EndRead(db);
    }
    return ok;
}

} // namespace vel::db
