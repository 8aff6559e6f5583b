// Indexes that a later version added: a database made before them gets them
// when it is opened, and the look-ups they serve use them.
#pragma once

#include "DBAdapterFixture.h"

#include "DBSchema.h"

#include <vector>

namespace vel::testing {

// An index the schema makes, and a look-up that must use it.
struct IndexedLookUp {
    const wchar_t* index;
    const wchar_t* lookup;
};

class IndexUpgradeTest : public DBAdapterTest {
protected:
    // Drops the indexes as a database made before them lacks them; opening
    // it again makes exactly those (in their order), each look-up then uses
    // its index, and a further opening makes nothing.
    void ExpectOpeningMakesIndexes(const std::vector<IndexedLookUp>& cases)
    {
        std::vector<CString> names;
        for (const IndexedLookUp& c : cases) {
            names.emplace_back(c.index);
            Exec(CString(L"DROP INDEX ") + c.index);
        }
        EXPECT_EQ(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded, names);
        for (const IndexedLookUp& c : cases) {
            const CString plan = QueryPlan(c.lookup);
            EXPECT_NE(plan.Find(c.index), -1) << CString(c.lookup).ToUtf8() << " " << plan.ToUtf8();
        }
        EXPECT_TRUE(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded.empty());
    }
};

} // namespace vel::testing
