// Deletions that give money back to the accounts it was booked on. Each runs
// twice in a transaction rolled back afterwards: with every account renamed
// since the booking it must succeed and leave the balances expected; with the
// accounts gone it must fail rather than report the money given back.
#pragma once

#include "DBAdapter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vel::testing {

struct AccountMoneyCase {
    const char* name;
    std::function<bool()> remove;
    const wchar_t* accounts; // the balances afterwards, in the order of AccID
};

inline void ExpectMoneyLeavesAccountsByID(const std::vector<AccountMoneyCase>& cases, const std::function<void()>& book,
                                          const wchar_t* booked)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const wchar_t* balances =
        L"SELECT group_concat(printf('%g',CurAmount),'/') FROM (SELECT CurAmount FROM T_Account ORDER BY AccID)";
    for (const AccountMoneyCase& c : cases) {
        for (const bool gone : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (gone ? ", accounts gone" : ", accounts renamed"));
            db.BeginTransaction();
            book();
            EXPECT_EQ(db.ExecForScalarStr(balances), booked);
            db.ExecDML(gone ? L"DELETE FROM T_Account" : L"UPDATE T_Account SET AccName=AccName||'(旧)'");
            if (gone) {
                EXPECT_FALSE(c.remove());
            } else {
                EXPECT_TRUE(c.remove());
                EXPECT_EQ(db.ExecForScalarStr(balances), c.accounts);
            }
            db.RollbackTransaction();
        }
    }
}

} // namespace vel::testing
