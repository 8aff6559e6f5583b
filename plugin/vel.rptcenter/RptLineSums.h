#pragma once
// Sums of a period's sale lines made in memory, each line read once, for
// the reports that show them.
#include "AfxWin.h"

namespace vel::rpt {

// The lines of the period (days "YYYY-MM-DD" from strBegin to strEnd, both
// included) summed per salesperson and product name into
// temp.T_EmpProdRows(ProdName,UserID,Remark,ProdID,ProdItemID,Amount), one
// row per group in no particular order, as the product commission's grouped
// statement would give them. False, with the statement that failed and the
// engine's message, when a read fails.
bool SumEmployeeProductSales(const CString& strBegin, const CString& strEnd, CString& failedSql, CString& error);

// The profit of the period's lines, as the profit work table filled for the
// period (and salesperson, when named) would hold them, summed per
// salesperson, and product name when byProduct, into the same table's
// (ProdName, UserID, ProdID and ProdItemID of the group's first line, Remark
// empty, Amount), as the commissions on profit group that work table;
// without a product, ProdName and the product's ids are no value. Nothing
// is written to the work table. False as above when a read fails.
bool SumEmployeeProfits(const CString& strBegin, const CString& strEnd, const CString& strUserName, bool byProduct,
                        CString& failedSql, CString& error);

// The product commission's statement: the rows of strInner (ProdName,
// UserID, Remark, ProdID, ProdItemID, Amount, in the grouping's order) with
// their salesperson's name and their product's code, SKU and category, of
// the salesperson named (all for an empty name), in the order shown.
CString EmpProdPerformSql(const CString& strInner, const CString& strUserName);

} // namespace vel::rpt
