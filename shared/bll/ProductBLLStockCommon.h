// Helpers shared by the stock operations of CProductBLL.
#pragma once

#include "afx.h"
#include "DBAdapter.h"

namespace vel::stock {

inline CDBAdapter& DB() { return *CDBAdapter::GetInstance(); }
// A new row id or file key: 32 hexadecimal digits.
CString NewKey();
// "%Y-%m-%d %H:%M:%S" of now.
CString Now();
// One log line at level 1, flushed at once.
void Log(const CString& text);
// Rolls back, ignoring a failure of the rollback itself (the transaction may
// already be gone after a failed COMMIT).
void RollbackQuietly();
// The text, blanks trimmed, read as a whole decimal number; false when it is
// none.
bool ParseNumber(const CString& text, double& value);
// A number for SQL text: the text read as a decimal number, 0 when it is none.
double ToNumber(const CString& text);
// The leading whole number of a text ("12abc" 12), 0 when it has none.
int ToInt(const CString& text);
// The stock of a product set to the sum of its items: only the active ones,
// or all of them (deleted items hold stock 0 either way).
void SumItemStock(const CString& strProdID, bool bActiveOnly);

} // namespace vel::stock
