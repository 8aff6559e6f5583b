#pragma once
// The sale lines of a period copied into the sales profit work table, each
// with its bill's discount, its product's code, unit and category, and its
// bill's extension texts and numbers.
#include <sqlite3.h>

#include <string>

namespace vel::rpt {

struct ProfitFill {
    std::string begin, end; // the lines' dates, compared as texts
    bool byUser = false;    // only the lines of bills made by `user`
    std::string user;
    std::string cost; // the line's cost: an expression over A (T_SaleList)
};

// Appends the rows to T_SaleProfitData, in the caller's transaction: a line
// once per row that its bill (T_Sale), product (V_PRODLISTEX), category
// (T_ProdType) and extension (T_BillExtend) give, as left joins on the
// texts do, the lines in the order of their dates and ids. False on a
// failure, with the statement and the engine's message.
bool CopySaleLinesForProfit(sqlite3* db, const ProfitFill& fill, std::string& failedSql, std::string& error);

} // namespace vel::rpt
