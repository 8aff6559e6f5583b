// Bill numbering: formats, series, month rows, taken numbers and numbers
// taken from two threads at once.
#include "DBAdapterFixture.h"

#include "Util.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace vel::testing {
namespace {

class BillCodeTest : public DBAdapterTest {};

TEST_F(BillCodeTest, FirstNumberOfAMonthCreatesItsRow)
{
    EXPECT_EQ(db().GetNewBillCode(0, L"2014-09-06", 0), L"XSD2014090001");
    // Asking made the month's row but used nothing up: LastNO stays 0 and the number offered is
    // LastNO + 1.
    EXPECT_EQ(Scalar(L"SELECT BillType||','||PreCode||','||YearMonth||','||LastNO FROM T_BillCode"),
              L"XSD,XSD,201409,0");
    // Asking again without saving gives the same number.
    EXPECT_EQ(db().GetNewBillCode(0, L"2014-09-06", 0), L"XSD2014090001");
    // Only this step consumes the number. LastNO goes from 0 to 1, so any later day of September
    // gets 0002, while October starts a row of its own at 0001.
    EXPECT_EQ(db().IncBillCodeNo(0, L"2014-09-06", 0), 1);
    EXPECT_EQ(db().GetNewBillCode(0, L"2014-09-30", 0), L"XSD2014090002");
    EXPECT_EQ(db().GetNewBillCode(0, L"2014-10-01", 0), L"XSD2014100001");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillCode"), 2);
}

TEST_F(BillCodeTest, TypeCodesAndDates)
{
    // Nothing is consumed between the cases, so 19 and -1, which share the OTD series, both get
    // 0001. Of a longer date the first six digits count: 20141105 gives 201411.
    struct Case {
        int index;
        const wchar_t* date;
        const wchar_t* expected;
    } cases[] = {
        {1, L"2014-09-06", L"QCXSD2014090001"}, {2, L"2014-09-06", L"JHD2014090001"},
        {3, L"2014-09-06", L"QCJHD2014090001"}, {4, L"2014-09-06", L"SKD2014090001"},
        {5, L"2014-09-06", L"QCSKD2014090001"}, {6, L"2014-09-06", L"FKD2014090001"},
        {7, L"2014-09-06", L"QCFKD2014090001"}, {8, L"2014-09-06", L"SDTZ2014090001"},
        {9, L"2014-09-06", L"JFTZ2014090001"},  {10, L"2014-09-06", L"PJLS2014090001"},
        {11, L"2014-09-06", L"FWKK2014090001"}, {12, L"2014-09-06", L"FWJL2014090001"},
        {13, L"2014-09-06", L"FWSK2014090001"}, {14, L"2014-09-06", L"DBD2014090001"},
        {15, L"2014-09-06", L"CGDD2014090001"}, {16, L"2014-09-06", L"XSDD2014090001"},
        {17, L"2014-09-06", L"FXD2014090001"},  {18, L"2014-09-06", L"BJD2014090001"},
        {19, L"2014-09-06", L"OTD2014090001"},  {-1, L"2014-09-06", L"OTD2014090001"},
        // Six or fewer characters without dashes are used whole.
        {0, L"2014-9", L"XSD201490001"},        {0, L"20141105", L"XSD2014110001"},
    };
    for (const Case& c : cases) EXPECT_EQ(db().GetNewBillCode(c.index, c.date, 0), c.expected) << c.index;
}

TEST_F(BillCodeTest, PrefixComesFromAnEarlierMonthAndLongSequencesWiden)
{
    // September has no JHD row yet, so its new one takes the prefix CG from January's, but not the
    // count: it starts at 1, not at 4.
    Exec(L"INSERT INTO T_BillCode(BillType,PreCode,YearMonth,LastNO) VALUES ('JHD','CG','201401',3)");
    EXPECT_EQ(db().GetNewBillCode(2, L"2014-09-06", 0), L"CG2014090001");
    // The four digits are a least width, not a limit: 9999 + 1 is written whole as 10000.
    Exec(L"INSERT INTO T_BillCode(BillType,PreCode,YearMonth,LastNO) VALUES ('XSD','XSD','201409',9999)");
    EXPECT_EQ(db().GetNewBillCode(0, L"2014-09-06", 0), L"XSD20140910000");
}

// A month with more than one row of a series (two machines' rows merged)
// goes on from its highest number, with that row's prefix; a row without a
// number counts below every numbered one and starts its month at 1.
TEST_F(BillCodeTest, AMonthOfSeveralRowsGoesOnFromItsHighest)
{
    // The same rows come in both orders, so the result cannot hang on which was stored first; only
    // at equal numbers does the first one's prefix win here. The sign takes one of the four
    // places: -6 + 1 is -5, written -005. The last case ends on the largest 32-bit int.
    const struct {
        const wchar_t* rows;
        const wchar_t* expected;
    } cases[] = {
        {L"('AA',4),('BB',7)", L"BB2014090008"},
        {L"('BB',7),('AA',4)", L"BB2014090008"},
        {L"('AA',NULL),('BB',2)", L"BB2014090003"},
        {L"('BB',2),('AA',NULL)", L"BB2014090003"},
        {L"('CC',NULL)", L"CC2014090001"},
        {L"('AA',0),('BB',0)", L"AA2014090001"},
        // Numbers are written as "%04d" writes them, below 0 and past four digits too.
        {L"('AA',-6)", L"AA201409-005"},
        {L"('AA',-1)", L"AA2014090000"},
        {L"('AA',123455)", L"AA201409123456"},
        {L"('AA',2147483646)", L"AA2014092147483647"},
    };
    for (const auto& c : cases) {
        Exec(L"DELETE FROM T_BillCode");
        Exec(CString(L"INSERT INTO T_BillCode(PreCode,LastNO) VALUES ") + c.rows);
        // The case texts give only prefix and number; this puts all their rows into the one series
        // and month being asked for.
        Exec(L"UPDATE T_BillCode SET BillType='XSD',YearMonth='201409'");
        EXPECT_EQ(db().GetNewBillCode(0, L"2014-09-06", 0), c.expected) << CString(c.rows).ToUtf8();
        // The text "),(" stands only between two rows, so it tells how many were inserted. Asking
        // must neither add a row nor merge them.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillCode"), CString(c.rows).Find(L"),(") >= 0 ? 2 : 1);
    }
}

TEST_F(BillCodeTest, StoredNumbersAreSkipped)
{
    Exec(L"INSERT INTO T_BillCode(BillType,PreCode,YearMonth,LastNO) VALUES ('XSD','XSD','201409',4)");
    Exec(L"INSERT INTO T_Sale(BillCode) VALUES ('XSD2014090005'),('XSD2014090006')");
    // LastNO 4 offers 5, which is stored, then 6, stored too, then 7. The row is moved up to 6 on
    // the way, so that consuming the number offered lands on 7.
    EXPECT_EQ(db().GetNewBillCode(0, L"2014-09-06", 0), L"XSD2014090007");
    EXPECT_EQ(Count(L"SELECT LastNO FROM T_BillCode WHERE BillType='XSD'"), 6);
    // Kinds without stored bills are not searched.
    Exec(L"INSERT INTO T_BillCode(BillType,PreCode,YearMonth,LastNO) VALUES ('DBD','DBD','201409',0)");
    Exec(L"INSERT INTO T_Sale(BillCode) VALUES ('DBD2014090001')");
    EXPECT_EQ(db().GetNewBillCode(14, L"2014-09-06", 0), L"DBD2014090001");
    // Repair bills are searched in their own table.
    Exec(L"INSERT INTO T_ProdRepBill(RepBillCode) VALUES ('FXD2014090001')");
    // No FXD row existed, so the search began at 0001, found it in T_ProdRepBill and went on to
    // 0002.
    EXPECT_EQ(db().GetNewBillCode(17, L"2014-09-06", 0), L"FXD2014090002");
}

TEST_F(BillCodeTest, ClientMachinesNumberInTheirOwnSeries)
{
    // With this value set, the plain call with a last argument of 0 already numbers in the client
    // series: an L before the prefix and the user number after a dash.
    SetValue(L"_ISCLIENT", L"1");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", L"7");
    EXPECT_EQ(db().GetNewBillCode(0, L"2014-09-06", 0), L"LXSD2014090001-7");
    // A number stored as a client bill code on this machine is taken too.
    Exec(L"INSERT INTO T_Sale(BillCode,ClientBillCode) VALUES ('XSD2014090001','LXSD2014090001-7')");
    // The sale's own BillCode is of the XSD series; it is ClientBillCode alone that makes 0001
    // taken here.
    EXPECT_EQ(db().GetNewBillCode(0, L"2014-09-06", 0), L"LXSD2014090002-7");
    // Without a user number the dash still ends the code.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", L"");
    EXPECT_EQ(db().GetNewBillCode(4, L"2014-09-06", 0), L"LSKD2014090001-");
}

TEST_F(BillCodeTest, HostNumbersABillFromAClientInTheClientSeriesWhenAsked)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", L"3");
    // The last argument of 1 picks the client series although _ISCLIENT is not set here. It must
    // be the same in GetNewBillCode and IncBillCodeNo, or the number consumed would belong to the
    // other series.
    EXPECT_EQ(db().GetNewBillCode(0, L"2014-09-06", 1), L"LXSD2014090001-3");
    EXPECT_EQ(db().IncBillCodeNo(0, L"2014-09-06", 1), 1);
    EXPECT_EQ(Count(L"SELECT LastNO FROM T_BillCode WHERE BillType='LXSD'"), 1);
    // The two series count in separate rows, so consuming LXSD number 1 leaves XSD at its first
    // number.
    EXPECT_EQ(db().GetNewBillCode(0, L"2014-09-06", 0), L"XSD2014090001");
}

TEST_F(BillCodeTest, IncWithoutAMonthRowChangesNothing)
{
    // The month's row is made by asking for a number, not by consuming one, so there is nothing to
    // count up and the answer is 0.
    EXPECT_EQ(db().IncBillCodeNo(0, L"2014-09-06", 0), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillCode"), 0);
}

TEST_F(BillCodeTest, TakingNumbersFromTwoThreadsNeverGivesOneTwice)
{
    constexpr int kPerThread = 60;
    std::vector<CString> got[2];
    auto take = [&](int t) {
        // Each thread appends only to its own list, so the lists need no lock.
        for (int i = 0; i < kPerThread; ++i) got[t].push_back(CDBAdapter::GetInstance()->TakeNewBillCode(0, L"2014-09-06", 0));
    };
    std::thread a(take, 0), b(take, 1);
    a.join();
    b.join();
    std::set<CString> all(got[0].begin(), got[0].end());
    all.insert(got[1].begin(), got[1].end());
    // A number given twice would leave fewer than 120 in the set. An empty code must not count as
    // one of them, and LastNO at 120 shows that no number was skipped either.
    EXPECT_EQ(all.size(), 2u * kPerThread);
    EXPECT_EQ(all.count(L""), 0u);
    EXPECT_EQ(Count(L"SELECT LastNO FROM T_BillCode WHERE BillType='XSD'"), 2 * kPerThread);
}

// The way the saving operations use the numbers: ask inside the transaction,
// store the bill, consume the number, commit.
TEST_F(BillCodeTest, SavesFromTwoThreadsGetDifferentNumbers)
{
    constexpr int kPerThread = 40;
    std::atomic<int> failures{0};
    auto save = [&](int) {
        CDBAdapter* a = CDBAdapter::GetInstance();
        // The try stands inside the loop, so a failed round is counted and the next one still
        // runs; an exception leaving the thread's function would end the whole program.
        for (int i = 0; i < kPerThread; ++i) try {
            a->BeginTransaction();
            // Asking consumes nothing, so two savers asking before either had counted up would get
            // the same code. Asking, storing and counting up therefore share one transaction.
            CString code = a->GetNewBillCode(0, L"2014-09-06", 0);
            CString sql;
            sql.Format(L"INSERT INTO T_Sale(BillCode) VALUES ('%s')", code);
            a->ExecDML(sql);
            a->IncBillCodeNo(0, L"2014-09-06", 0);
            a->CommitTransaction();
        } catch (CppSQLite3Exception&) {
            ++failures; // e.g. a transaction begun inside the other thread's
        }
    };
    std::thread a(save, 0), b(save, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Count(L"SELECT COUNT(DISTINCT BillCode) FROM T_Sale"), 2 * kPerThread);
}

TEST_F(BillCodeTest, TakingInsideACallersTransactionIsUndoneWithIt)
{
    db().BeginTransaction();
    EXPECT_EQ(db().TakeNewBillCode(0, L"2014-09-06", 0), L"XSD2014090001");
    db().RollbackTransaction();
    // The rollback took back the count as well, so 0001 is offered again. Taken outside a
    // transaction it stays consumed, and the next call gives 0002.
    EXPECT_EQ(db().TakeNewBillCode(0, L"2014-09-06", 0), L"XSD2014090001");
    EXPECT_EQ(db().TakeNewBillCode(0, L"2014-09-06", 0), L"XSD2014090002");
}

} // namespace
} // namespace vel::testing
