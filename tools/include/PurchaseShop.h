// The purchase shop of PurBillBench and the purchase bill editor's
// benchmark: the history of PurHistoryBuilder.h at their sizes, 50,000
// bills of 20 lines and 5,000 orders. Runs inside the caller's transaction.
#pragma once

#include "BenchDatabase.h"
#include "BenchTiming.h"
#include "PurHistoryBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace vel::bench {

// VEL_BENCH_BILLS: fewer history bills, for a quick look.
inline const int kPurBills =
    std::getenv("VEL_BENCH_BILLS") ? std::atoi(std::getenv("VEL_BENCH_BILLS")) : Sized(50000, 60);
inline const int kOrders = Sized(5000, 20);
inline const wchar_t* const kSupplier = L"供应商1";

inline void MakePurchaseHistory(CppSQLite3DB& c) { MakePurchaseHistory(c, kPurBills, kLinesPerBill, kOrders); }

// The whole purchase shop in its own transaction: the products and the
// history above (a builder for StartShop).
inline void MakePurchaseShop(CDBAdapter& db)
{
    db.m_db.execDML(L"BEGIN");
    MakeProducts(db.m_db);
    MakePurchaseHistory(db.m_db);
    db.m_db.execDML(L"COMMIT");
}

// The purchase shop in the program folder (built, or copied from the one
// VEL_BENCH_SHOP keeps), the boss logged in, its size printed; false when
// the database could not be started.
inline bool StartPurchaseShop(const std::string& folder)
{
    const auto t0 = Clock::now();
    bool started = false;
    const bool built = StartShop(folder, MakePurchaseShop, started);
    if (!started) return false;
    LogInAsBoss();
    std::printf("shop: %d products, %d purchase lines in %d bills, %s in %.0f ms\n", kProducts, kPurBills * kLinesPerBill,
                kPurBills, built ? "built" : "copied", Ms(Clock::now() - t0));
    return true;
}

// A number with two decimals, as the purchase editors hand it over.
inline CString Text2(double v)
{
    CString s;
    s.Format(L"%.2f", v);
    return s;
}

// The lines of a big purchase bill or order as the editors hand them to the
// business save: `count` random products (items where they have them), each
// name, units, counts, prices and amount, item and product, with empty
// columns up to `columns`; `total` is what they come to.
inline std::vector<std::vector<CString>> RandomPurchaseLines(unsigned seed, int count, size_t columns, double& total)
{
    std::mt19937 rnd(seed);
    std::vector<std::vector<CString>> lines;
    total = 0;
    for (int l = 0; l < count; ++l) {
        const int p = static_cast<int>(rnd() % kProducts);
        const double n = 1 + static_cast<double>(rnd() % 5), price = 1 + p % 97;
        CString name;
        name.Format(L"货品%d", p);
        total += n * price;
        std::vector<CString> line{name, L"", L"个", L"个", L"1", Text2(n), Text2(n), Text2(price), Text2(price), L"1",
                                  Text2(price), Text2(n * price), L"", L"", HasItems(p) ? ItemID(p, l % 3) : CString(),
                                  ProdID(p)};
        line.resize(columns);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace vel::bench
