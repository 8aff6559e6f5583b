// The rows the lines of a sale bill add to the stock ledger and to
// T_SaleList, held while SaveSaleBill works its lines out and then written a
// few to a statement: a statement for each row cost a bill's lines more than
// storing the rows. Each table's rows keep their order, and so their ids.
#pragma once

#include "CustomerBLL.h"
#include "DBAdapter.h"

#include <vector>

struct CCustomerBLL::SaleRows {
    // A T_SaleList row as InsertSaleItem writes it.
    struct Line {
        int saleID = 0, copies = 0;
        CString billCode, custCode, custName, prodID, itemID, searchCode, name, property, unitID, showUnitID, date,
            remark, picture, typeFlag, sno, rowID;
        double coefficient = 0, count = 0, showCount = 0, price = 0, showPrice = 0, amount = 0, discountPrice = 0,
               discountRate = 0, cost = 0, bonus = 0, deduct = 0;
    };
    std::vector<CDBAdapter::ProdStockRow> stock;
    std::vector<Line> lines;

    // Writes the held lines' rows (a line alone when it is all there is);
    // the lines' new ids in their order.
    static std::vector<long long> WriteLines(CDBAdapter& db, const std::vector<Line>& lines);
    // Writes the ledger rows, then the lines; the lines' ids.
    std::vector<long long> Write(CDBAdapter& db);
};

// Holds the lines' rows in `rows` while it lives.
class SaleRowsScope {
public:
    SaleRowsScope(CCustomerBLL::SaleRows*& slot, CCustomerBLL::SaleRows& rows) : m_slot(slot), m_outer(slot)
    {
        m_slot = &rows;
    }
    ~SaleRowsScope() { m_slot = m_outer; }
    SaleRowsScope(const SaleRowsScope&) = delete;
    SaleRowsScope& operator=(const SaleRowsScope&) = delete;

private:
    CCustomerBLL::SaleRows*& m_slot;
    CCustomerBLL::SaleRows* m_outer;
};
