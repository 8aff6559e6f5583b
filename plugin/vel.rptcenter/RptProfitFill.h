#pragma once
// The sale lines of a period copied into the sales profit work table, each
// with its bill's discount, its product's code, unit and category, and its
// bill's extension texts and numbers.
#include "ParallelRead.h"

#include <sqlite3.h>

#include <array>
#include <map>
#include <memory>
#include <string>

namespace vel::rpt {

struct ProfitFill {
    std::string begin, end; // the lines' dates, compared as texts
    bool byUser = false;    // only the lines of bills made by `user`
    std::string user;
    std::string cost; // the line's cost: an expression over A (T_SaleList), for the copy
};

// A day's rows in the work table: a digest of everything they were made of
// (the lines and what they were joined to, in order) and the ids they took,
// which are one run since a day's rows are written one after another.
struct FillDay {
    std::array<unsigned char, 16> digest{};
    sqlite3_int64 rows = 0;
    sqlite3_int64 first = 0, last = 0; // ids, when written
};

// The days of a fill, by the first ten bytes of their lines' dates. A line
// date shorter than that would share its run with other days': `keyed` is
// then false and the days are not kept.
struct FillDays {
    std::map<std::string, FillDay> days;
    bool keyed = true;
    sqlite3_int64 tableRows = 0; // noted: the rows the table held
    // Noted: only this connection wrote since, and its triggers tell the
    // first day it reached (`from`; empty when none).
    bool touched = false;
    std::string from;
};

// The bills; the categories and the product view's rows in two halves;
// the extension rows.
constexpr int kProfitTableParts = 4;

// The bills (with the salesperson's), categories, product view rows and
// extension rows that the lines are joined to, read once: a million lines
// searched four indexes each in a joined statement.
class ProfitTables {
public:
    ProfitTables();
    ~ProfitTables();
    ProfitTables(const ProfitTables&) = delete;
    ProfitTables& operator=(const ProfitTables&) = delete;

    // Reads them on db (any connection to the shop); false on a failure,
    // with the statement and the engine's message.
    bool Read(sqlite3* db, const ProfitFill& fill, std::string& failedSql, std::string& error);
    // Read in parts, each on its own connection and thread at once: Start,
    // Split (on any connection; without it the product view is read whole
    // by part 1), ReadPart for each of the kProfitTableParts parts, then
    // Join.
    void Start();
    bool Split(sqlite3* db);
    bool ReadPart(int part, sqlite3* db, const ProfitFill& fill, std::string& failedSql, std::string& error);
    // False when the parts were read at moments too far apart to be joined
    // (the categories changed between them): Read them again.
    bool Join();
    // Appends the rows to T_SaleProfitData, in the caller's transaction on
    // db: a line once per row of its bill (T_Sale; none when the bill is
    // gone) and per row that its product view row (V_PRODLISTEX), category
    // (T_ProdType) and extension (T_BillExtend) give, as left joins on the
    // texts do, the lines in the order of their dates and ids. False on a
    // failure, with the statement and message.
    // Only the lines of `range` (dates compared as texts) are copied; each
    // day's rows, ids and (unless `digests` is false, for a caller that
    // digests them meanwhile elsewhere) digest are noted in `days`.
    bool Copy(sqlite3* db, const ProfitFill& fill, const vel::db::DayRun& range, FillDays& days, std::string& failedSql,
              std::string& error, bool digests = true) const;
    // The digests Copy would note for `range`, nothing written: any
    // connection to the shop, as Read.
    bool Digest(sqlite3* db, const ProfitFill& fill, const vel::db::DayRun& range, FillDays& days,
                std::string& failedSql, std::string& error) const;

    struct Data;

private:
    std::unique_ptr<Data> m;
};

// A year's fill writes a million rows, seconds that no index or thread can
// take off; asked for again with nothing changed, the rows are kept. `key`
// names what the fill was made of (range, salesperson, cost setting).
//
// True when the work table holds the rows of the fill `key` made on this
// connection and nothing was written to the database since: no change by
// this connection (its count of changes), none committed by another (the
// data version) and no table made, dropped or altered (the schema version).
bool FillKept(sqlite3* db, const std::string& key);
// Notes the fill `key` as the table's, as the last change inside the
// fill's own transaction: a rolled-back fill notes nothing. The note lives
// in a temporary table, so it goes with the connection. False when it
// could not be noted (the next fill is then made anew).
bool NoteFill(sqlite3* db, const std::string& key);

// A fill made anew after a change rewrites only the days whose digest
// changed. Notes, in the fill's transaction before NoteFill, the days of
// the fill `key` and the table's state they describe (its id counter,
// last id and rows); false when not noted.
bool NoteDays(sqlite3* db, const std::string& key, const FillDays& days);
// The days noted for `key`, while the table's id counter and last id stand
// as noted; false otherwise. The caller also checks that its rows are
// still days.tableRows (TableRows), which for a year takes a while.
bool NotedDays(sqlite3* db, const std::string& key, FillDays& days);
// The database's data version as the connection sees it (another
// connection's commit moves it); -1 when it cannot be read.
sqlite3_int64 DataVersion(sqlite3* db);
// The work table's rows; -1 when they cannot be counted.
sqlite3_int64 TableRows(sqlite3* db);
// Forgets the days: the next fill is made whole.
void ForgetDays(sqlite3* db);

// Temporary triggers on what a fill is made of note the first day the
// connection's own writes reach (NoteDays sets them and starts anew). False
// when they could not all be set: nothing they note is then trusted.
bool WatchChanges(sqlite3* db);
// The triggers on the work table itself go before the fill writes it (they
// fire for each row); NoteDays sets them again.
void StopWatchingWorkTable(sqlite3* db);
// The first day noted since (`from`, empty for none); false when the
// writes noted reach every day or nothing was noted.
bool Touched(sqlite3* db, std::string& from);

} // namespace vel::rpt
