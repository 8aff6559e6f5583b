#pragma once
// The sale lines of a period copied into the sales profit work table, each
// with its bill's discount, its product's code, unit and category, and its
// bill's extension texts and numbers.
#include <sqlite3.h>

#include <memory>
#include <string>

namespace vel::rpt {

struct ProfitFill {
    std::string begin, end; // the lines' dates, compared as texts
    bool byUser = false;    // only the lines of bills made by `user`
    std::string user;
    std::string cost; // the line's cost: an expression over A (T_SaleList), for the copy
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

private:
    struct Data;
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

} // namespace vel::rpt
