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

} // namespace vel::rpt
