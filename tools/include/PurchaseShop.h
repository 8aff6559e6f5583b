// The purchase shop of PurBillBench and the purchase bill editor's
// benchmark: the history of PurHistoryBuilder.h at their sizes, 50,000
// bills of 20 lines and 5,000 orders. Runs inside the caller's transaction.
#pragma once

#include "PurHistoryBuilder.h"

#include <cstdlib>

namespace vel::bench {

// VEL_BENCH_BILLS: fewer history bills, for a quick look.
inline const int kPurBills =
    std::getenv("VEL_BENCH_BILLS") ? std::atoi(std::getenv("VEL_BENCH_BILLS")) : Sized(50000, 60);
inline const int kOrders = Sized(5000, 20);
inline const wchar_t* const kSupplier = L"供应商1";

inline void MakePurchaseHistory(CppSQLite3DB& c) { MakePurchaseHistory(c, kPurBills, kLinesPerBill, kOrders); }

} // namespace vel::bench
