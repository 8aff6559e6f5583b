#pragma once
// A year of lines is read by several threads at once, each over its own run
// of days and on its own connection to the shop's database; the caller then
// joins their sums in the order of the runs.
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace vel::db {

// One reader's run of days: from <= date, and date < to (or <= to for the
// last run, which ends where the caller's range ends).
struct DayRun {
    std::string from, to;
    bool toIncluded = true;
};

// How many readers a report on the connection db may use: 1 where another
// connection would not see what db sees (a database in memory or in a
// temporary file, a transaction open on db), else the machine's processors,
// at most `most` (4 unless a reader holds little of its own). The setting
// VEL_REPORT_READERS=<n> in the environment overrides the processors (tests
// compare one reader with several).
int ReaderCount(sqlite3* db, int most = 4);

// Readers for the days from begin to end: one for a month (31 days) or
// less, where starting connections would cost more than they save, else
// ReaderCount(db, most).
int DayReaders(sqlite3* db, const std::string& begin, const std::string& end, int most);

// The days from begin to end ("YYYY-MM-DD", with or without a time) cut
// into at most n runs of whole days, in order; fewer when the range has
// fewer days, one run [begin, end] for texts of another shape.
std::vector<DayRun> SplitDays(const std::string& begin, const std::string& end, int n);

// The last bound of a range that ends on the day `end` ("YYYY-MM-DD"): every
// text of that day, with or without a time of day, is at or below it, and the
// next day above. Dates are compared as texts, and a range means its end day
// whole. An end that is not a bare day (it has a time) is a moment and stays.
std::string EndOfDay(const std::string& end);

// A connection of its own to the database file that only reads, as the
// readers' are; nullptr when it cannot be opened.
sqlite3* OpenReader(const char* file);

// Runs job(k, connection) for k in [0, runs): run 0 on the calling thread
// with db itself, the others on their own threads, each with a connection
// of its own to db's file that only reads. True when every job returned
// true; a connection that cannot be opened makes its run fail. The jobs
// must not touch db's statements; what they share they only read.
// unopened(k), if given, learns of a run whose connection could not be
// opened (its job is not called): for jobs that wait for one another.
//
// With Moment::One every run reads the database as it was at one moment:
// before any job starts, a read is begun on each connection (db too) while
// no writer can commit, and ended after the last job; a save committed
// meanwhile is counted by no run rather than by some. The jobs must then not
// write to db's main database nor begin or end its transaction themselves.
enum class Moment { Each, One };

// For tests: called with k on each run's thread just before its job (and
// after the reads of Moment::One are begun); empty by default.
void SetRunStartHook(std::function<void(int)> hook);
bool ReadInParallel(sqlite3* db, int runs, const std::function<bool(int, sqlite3*)>& job,
                    const std::function<void(int)>& unopened = {}, Moment moment = Moment::Each);

} // namespace vel::db
