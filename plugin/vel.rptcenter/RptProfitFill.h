#pragma once
// The sale lines of a period copied into the sales profit work table, each
// with its bill's discount, its product's code, unit and category, and its
// bill's extension texts and numbers.
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vel::rpt {

struct ProfitFill {
    std::string begin, end; // the lines' dates, compared as texts
    bool byUser = false;    // only the lines of bills made by `user`
    std::string user;
    std::string cost; // the line's cost: an expression over A (T_SaleList), for the copy
    // Makes what `cost` calls known on another connection to the shop (the
    // rows of a long range are made on several); empty when it calls
    // nothing of the program's.
    std::function<bool(sqlite3*)> prepareReader;
};

// Files of their own that the rows of a long range are made in on several
// threads, a run of days each, and that the fill copies into the work table
// as they are, record by record. They are attached to the fill's connection
// from before its transaction (no database is attached inside one) until
// they are gone with this.
class ProfitRuns {
public:
    // n runs' files attached to db; none (Count() 0) when one could not be
    // made, and the fill makes its rows on its own thread.
    ProfitRuns(sqlite3* db, int n);
    ~ProfitRuns();
    ProfitRuns(const ProfitRuns&) = delete;
    ProfitRuns& operator=(const ProfitRuns&) = delete;
    int Count() const { return static_cast<int>(m_files.size()); }
    const std::string& File(int k) const { return m_files[static_cast<size_t>(k)]; }
    // The name run k's file is attached to db under.
    static std::string Schema(int k);

private:
    void Release();
    sqlite3* m_db;
    std::vector<std::string> m_files;
    int m_attached = 0;
};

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
    // Appends the rows to T_SaleProfitData, in the caller's transaction on
    // db: a line once per row of its bill (T_Sale; none when the bill is
    // gone) and per row that its product view row (V_PRODLISTEX), category
    // (T_ProdType) and extension (T_BillExtend) give, as left joins on the
    // texts do, the lines in the order of their dates and ids. False on a
    // failure, with the statement and message.
    bool Copy(sqlite3* db, const ProfitFill& fill, std::string& failedSql, std::string& error) const;
    // The same rows made on runs.Count() threads, each reading its run of
    // days on a connection of its own into its file, and copied into the
    // table on db in the order of the runs, with the ids the rows would
    // have had written one by one. Called in the transaction that db began
    // and holds the shop's write lock in (so that no save is committed while
    // the runs read), begun deferred: BEGIN IMMEDIATE would lock the runs'
    // files too, as every attached database.
    bool CopyInRuns(sqlite3* db, const ProfitFill& fill, const ProfitRuns& runs, std::string& failedSql,
                    std::string& error) const;

    struct Data; // what was read

private:
    std::unique_ptr<Data> m;
};

// A year's fill still writes a million rows into the shop's log, seconds on
// a busy machine; asked for again with nothing changed, the rows are kept. `key`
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

} // namespace vel::rpt
