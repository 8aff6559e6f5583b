// What a bill page reads of the partner picked: the first row of the
// look-up, with the debt as opening plus current.
#include "BillPage.h"

#include "DBAdapterFixture.h"

namespace vel::testing {
namespace {

using namespace vel::billedit;

class BillPartnerTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"CREATE TABLE T_PartnerScratch(Name TEXT, CurName TEXT, InitAmount REAL, CurAmount REAL, Addr TEXT,"
             L" PaymentTime INTEGER)");
        Exec(L"INSERT INTO T_PartnerScratch VALUES ('甲','美元',100.5,-20.25,'北街2号',15),"
             L"('乙','',0,0,'',0),('乙','欧元',9,9,'南街',30)");
    }
};

TEST_F(BillPartnerTest, ThePartnerIsReadFromTheFirstRowOfItsLookUp)
{
    struct Case {
        const wchar_t* name;
        bool found;
        const wchar_t *curName, *addr;
        double owed;
        int paymentTime;
    } const cases[] = {
        {L"甲", true, L"美元", L"北街2号", 80.25, 15},
        {L"乙", true, L"", L"", 0, 0}, // the second 乙 row is not read
        {L"丙", false, L"", L"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        CString sql;
        sql.Format(L"SELECT * FROM T_PartnerScratch WHERE Name='%s' ORDER BY rowid", c.name);
        CppSQLite3Query q = CDBAdapter::GetInstance()->m_db.execQuery(sql);
        const PartnerFacts f = ReadPartnerFacts(q);
        EXPECT_EQ(c.found, f.found);
        EXPECT_EQ(CString(c.curName), f.curName);
        EXPECT_EQ(CString(c.addr), f.addr);
        EXPECT_DOUBLE_EQ(c.owed, f.owed);
        EXPECT_EQ(c.paymentTime, f.paymentTime);
    }
}

} // namespace
} // namespace vel::testing
