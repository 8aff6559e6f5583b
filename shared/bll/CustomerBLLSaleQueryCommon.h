// Helpers shared by the sale-bill query, check, price and lock operations.
#pragma once

#include "afx.h"

#include <vector>

class CDBAdapter;

namespace vel::salequery {

CDBAdapter* DB();
// The first column of the first row as an integer (0 without a row); a
// database error reaches the caller.
int QueryInt(const CString& sql);
// Amount per point (VelClient.ini SYSCONFIG AMOUNTTOSCORE, default 1).
double AmountPerPoint();
// Whether bill lines are listed by product name (S_SysSetting SaleItemOrder).
bool SortLinesByName();
// ",<alias>.<column> AS <column>" for every value column of T_BillListExtend.
CString LineExtendColumns(LPCTSTR szAlias);

} // namespace vel::salequery
