// The customer sales report's rows read by several readers at once against
// the rows of the single statements it always ran: groups, sums to the last
// bit, the order of equal amounts and the week and year labels.
#include "DBAdapterFixture.h"
#include "JsonHelper.h"
#include "ParallelRead.h"
#include "RptCenterBLL.h"
#include "SqlEscape.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

struct Readers {
    explicit Readers(const char* n) { ::setenv("VEL_REPORT_READERS", n, 1); }
    ~Readers() { ::unsetenv("VEL_REPORT_READERS"); }
};

class CustSaleRowsTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"INSERT INTO T_Sale(BillCode,BillType,CompanyCode,CompanyName,DiscountRate,BillDate,IsSystem) VALUES"
             L"('B1',0,'x','x',0.9,'2024-01-01',0),('B2',0,'x','x',1,'2024-01-01',0),"
             L"('B3',0,'x','x',0.3,'2024-01-01',0),('S1',0,'x','x',1,'2024-01-01',1)");
        // Customers as SQL values: no name, an empty one, quotes, texts that
        // differ only in case or a trailing space, a number beside its text,
        // a blob beside its text, 1 and 1.0 (equal values, other texts).
        std::vector<std::wstring> names = {L"NULL",   L"''",   L"'O''Neil'", L"'a\"b'", L"'顾客甲'", L"'顾客乙'",
                                           L"'Zed'",  L"'zed'", L"'zed '",   L"7",      L"'7'",      L"X'41'",
                                           L"'A'",    L"1",    L"1.0"};
        for (int i = 0; i < 30; ++i) names.push_back(L"'C" + std::to_wstring(i / 10) + std::to_wstring(i % 10) + L"'");
        // Amounts whose sum depends on the order they are added in, and NULL.
        const wchar_t* const amounts[] = {L"1e20", L"0.5", L"-1e20", L"0.1", L"0.2", L"0.3", L"12.25", L"NULL", L"0.7"};
        const wchar_t* const bills[] = {L"B1", L"B2", L"B3", L"S1", L"GONE"};
        std::wstring sql = L"INSERT INTO T_SaleList(SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleDate,SaleCount,"
                           L"SaleAmount,Copies,IsSystem) VALUES";
        for (size_t c = 0; c < names.size(); ++c) {
            // C00..C09, and 1 beside 1.0, sell alike: equal amounts.
            const size_t like = c >= 15 && c < 25 ? 15 : (c == 14 ? 13 : c);
            for (size_t k = 0; k < 9; ++k) {
                const size_t month = 1 + (like * 5 + k * 4) % 12, day = 1 + (like * 7 + k * 11) % 28;
                wchar_t date[32];
                std::swprintf(date, 32, L"2024-%02zu-%02zu%ls", month, day, k % 4 == 1 ? L" 12:30:00" : L"");
                if (c > 0 || k > 0) sql += L",";
                sql += L"(" + std::wstring(L"'") + bills[(like + k) % 5] + L"','x'," + names[c] + L",'P','" + date +
                       L"'," + std::to_wstring(1 + k % 3) + L"," + amounts[(like + k) % 9] + L"," +
                       (k % 3 == 2 ? L"3" : L"1") + L",0)";
            }
        }
        Exec(sql.c_str());
        // A customer whose lines of a year fall in different runs of days.
        Exec(L"INSERT INTO T_SaleList(SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleDate,SaleCount,SaleAmount,"
             L"Copies,IsSystem) VALUES('B2','x','Y','P','2025-01-05',1,0.5,1,0),('B2','x','Y','P','2025-04-20',1,1e20,1,0),"
             L"('B2','x','Y','P','2025-07-20',1,-1e20,1,0)");
    }

    // The statements the report ran before readers were added, their rows.
    CString OldRows(int group, const CString& from, const CString& to)
    {
        const CString f = SqlEscape(from), t = SqlEscape(to);
        CString sql;
        auto lines = [&](const wchar_t* index) {
            CString s;
            s.Format(L"FROM T_SaleList AS A INDEXED BY %s LEFT JOIN T_Sale AS B INDEXED BY SALE_BILLRATEINDEX ON "
                     L"A.SaleBillCode=B.BillCode WHERE B.IsSystem=0 AND A.SaleDate >= '%s' AND A.SaleDate <= '%s'",
                     index, f.GetString(), t.GetString());
            return s;
        };
        if (group == CRptCenterBLL::CUST_BY_CUSTOMER) {
            sql.Format(L"SELECT A.CompanyName AS CompanyName,'' AS SaleContent,SUM(A.SaleCount*A.Copies) AS SaleCount,"
                       L"SUM(A.SaleAmount*B.DiscountRate*A.Copies) AS SaleAmount,'' AS SaleDate,'%s' AS StartDate,"
                       L"'%s' AS EndDate %s GROUP BY A.CompanyName||'' ORDER BY SaleAmount DESC,CompanyName DESC",
                       f.GetString(), t.GetString(), lines(L"SALELIST_CUSTRPTINDEX").GetString());
        } else {
            Exec(L"DELETE FROM tmp_CustSaleRpt");
            CString fill;
            fill.Format(L"WITH RECURSIVE D(Day) AS (SELECT date('%s') UNION ALL SELECT date(Day,'+1 day') FROM D WHERE "
                        L"Day < date('%s')) INSERT INTO tmp_CustSaleRpt(CompanyName,SaleContent,SaleCount,SaleAmount,"
                        L"SaleDate) SELECT '','',0,0,Day FROM D;",
                        f.GetString(), t.GetString());
            Exec(fill);
            fill.Format(L"INSERT INTO tmp_CustSaleRpt(CompanyName,SaleContent,SaleCount,SaleAmount,SaleDate) SELECT '','',"
                        L"SUM(A.SaleCount*A.Copies),SUM(A.SaleAmount*B.DiscountRate*A.Copies),substr(A.SaleDate,1,10) %s "
                        L"AND substr(A.SaleDate,1,10) >= substr('%s',1,10) AND substr(A.SaleDate,1,10) <= "
                        L"substr('%s',1,10) GROUP BY substr(A.SaleDate,1,10);",
                        lines(L"SALELIST_DAYRPTINDEX").GetString(), f.GetString(), t.GetString());
            Exec(fill);
            switch (CRptCenterBLL::CustSaleDateStep(from, to)) {
            case CRptCenterBLL::STEP_WEEK:
                Exec(L"UPDATE tmp_CustSaleRpt SET SaleDate = (substr(SaleDate,1,4) ||'年'|| strftime('%W',SaleDate) "
                     L"|| '周')");
                break;
            case CRptCenterBLL::STEP_YEAR:
                Exec(L"UPDATE tmp_CustSaleRpt SET SaleDate = (substr(SaleDate,1,4))||'年'");
                break;
            case CRptCenterBLL::STEP_DAY:
                break;
            }
            sql.Format(L"SELECT '' AS CompanyName,'' AS SaleContent,SUM(SaleCount) AS SaleCount,SUM(SaleAmount) AS "
                       L"SaleAmount,SaleDate,'%s' AS StartDate,'%s' AS EndDate FROM tmp_CustSaleRpt GROUP BY SaleDate "
                       L"ORDER BY SaleDate",
                       f.GetString(), t.GetString());
        }
        return CJsonHelper::JsonValue2CString(CJsonHelper::Query2JsonVal(db().ExecQuery(sql)));
    }
    static CString NewRows(int group, const wchar_t* from, const wchar_t* to)
    {
        return CJsonHelper::JsonValue2CString(CRptCenterBLL::GetCustSaleRpt(group, from, to));
    }
};

TEST_F(CustSaleRowsTest, SeveralReadersGiveTheRowsOfTheSingleStatement)
{
    {
        Readers four("4");
        ASSERT_EQ(4, vel::db::ReaderCount(db().m_db.getHandle())) << "the shop must be one several readers can read";
    }
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
        int customers; // rows by customer
    } cases[] = {
        {L"2024-01-01", L"2024-12-31", 43},          // a year, by year
        {L"2024-02-10 12:00:00", L"2024-11-30", 43}, // a bound inside a day
        {L"2024-01-01", L"2024-07-20", 43},          // by week
        {L"2024-03-01", L"2024-03-31", 8},           // a month: one reader
        {L"2023-01-01", L"2023-12-31", 0},           // nothing sold
        {L"2025-01-01", L"2025-12-31", 1},           // sums that depend on the order
    };
    for (const Case& c : cases) {
        for (int group : {CRptCenterBLL::CUST_BY_CUSTOMER, CRptCenterBLL::CUST_BY_DATE}) {
            SCOPED_TRACE(CString(c.from).ToUtf8() + " " + std::to_string(group));
            const CString old = OldRows(group, c.from, c.to);
            if (group == CRptCenterBLL::CUST_BY_CUSTOMER)
                EXPECT_EQ(c.customers, static_cast<int>(CRptCenterBLL::GetCustSaleRpt(group, c.from, c.to).size()));
            for (const char* n : {"1", "2", "3", "4"}) {
                Readers readers(n);
                EXPECT_EQ(old, NewRows(group, c.from, c.to)) << n << " readers";
            }
        }
    }
    // The year by customer was read in runs: the groups went through the
    // sort of their own.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM sqlite_temp_master WHERE name='CustSaleGroups'"));
    // The customer of 2025 adds its lines in their order: 0.5, 1e20, -1e20
    // make 0 (in another order, 0.5), and so on any number of readers.
    Readers three("3");
    const Json::Value year = CRptCenterBLL::GetCustSaleRpt(CRptCenterBLL::CUST_BY_CUSTOMER, L"2025-01-01", L"2025-12-31");
    ASSERT_EQ(1u, year.size());
    EXPECT_EQ("0.0", year[0]["SaleAmount"].asString());
}

TEST_F(CustSaleRowsTest, InsideATransactionTheReportSeesItsUncommittedLines)
{
    Readers four("4");
    db().m_db.execDML(L"BEGIN");
    Exec(L"INSERT INTO T_SaleList(SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleDate,SaleCount,SaleAmount,Copies,"
         L"IsSystem) VALUES('B2','x','新客','P','2024-06-01',1,1e22,1,0)");
    const Json::Value byCustomer =
        CRptCenterBLL::GetCustSaleRpt(CRptCenterBLL::CUST_BY_CUSTOMER, L"2024-01-01", L"2024-12-31");
    ASSERT_EQ(44u, byCustomer.size());
    EXPECT_EQ("新客", byCustomer[0]["CompanyName"].asString());
    EXPECT_EQ(OldRows(CRptCenterBLL::CUST_BY_CUSTOMER, L"2024-01-01", L"2024-12-31"),
              CJsonHelper::JsonValue2CString(byCustomer));
    db().m_db.execDML(L"ROLLBACK");
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleList WHERE CompanyName='新客'"));
}

} // namespace
} // namespace vel::testing
