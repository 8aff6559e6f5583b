// The commissions on profit (the setting PerformBase "2"): their rows, read
// without filling the profit work table, are value for value and in order
// the rows the statements gave over the table freshly filled for the
// period, whatever the cost setting, the salesperson asked for and the
// number of readers.
#include "DBAdapterFixture.h"
#include "ProfitRows.h"
#include "RptCenterBLL.h"
#include "RptLineSums.h"
#include "Util.h"

#include <sqlite3.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

constexpr const wchar_t* kBegin = L"2024-01-01";
constexpr const wchar_t* kEnd = L"2024-04-30";

class CommissionProfitRowsTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"INSERT OR REPLACE INTO S_SysSetting(SetType,SetVal) VALUES('PerformBase','2')");
    }
    void TearDown() override
    {
        ::unsetenv("VEL_REPORT_READERS");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0");
        DBAdapterTest::TearDown();
    }

    // Every row, each value with its type and a real with every digit, so
    // that a sum added in another order shows.
    static std::vector<std::wstring> Exact(CppSQLite3Query q)
    {
        std::vector<std::wstring> rows;
        for (; !q.isNull() && !q.eof(); q.nextRow()) {
            std::wstring row;
            for (int c = 0; c < q.numFields(); ++c) {
                CString one;
                switch (q.fieldDataType(c)) {
                case SQLITE_NULL: one = L"null"; break;
                case SQLITE_FLOAT: one.Format(L"real:%.17g", q.getFloatField(c, 0)); break;
                case SQLITE_INTEGER: one = L"int:" + CString(q.getStringField(c, L"")); break;
                default: one = L"text:" + CString(q.getStringField(c, L"")); break;
                }
                row += std::wstring(q.fieldName(c).GetString()) + L"=" + one.GetString() + L"|";
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The statements as they read the work table, after the fill the pages
    // made before them.
    std::vector<std::wstring> OldPerEmployee(const CString& user)
    {
        EXPECT_EQ(1, CRptCenterBLL::FillSaleProfitData(kBegin, kEnd, L""));
        CString who = L" ";
        if (!user.IsEmpty()) {
            const CString id = CRptCenterBLL::GetUserIDByName(user);
            who.Format(L" WHERE T.UserID=%s ", id.IsEmpty() ? L"-1" : id.GetString());
        }
        CString sql;
        sql.Format(L"SELECT T.BillType AS BillType,T.UserID AS UserID,T.UserName AS UserName ,SUM(T.Amount) AS Amount"
                   L" FROM (SELECT '产品' AS BillType,B.UserID AS UserID,C.UserName AS UserName,"
                   L"A.ProdCount*(A.SalePrice-A.CostPrice) AS Amount FROM T_SaleProfitData AS A"
                   L" JOIN T_Sale AS B ON A.BillCode=B.BillCode LEFT JOIN T_User AS C ON B.UserID=C.ID) AS T%s"
                   L"GROUP BY T.UserID ORDER BY Amount DESC",
                   who.GetString());
        return Exact(db().ExecQuery(sql));
    }
    std::vector<std::wstring> OldPerProduct(const CString& user)
    {
        EXPECT_EQ(1, CRptCenterBLL::FillSaleProfitData(kBegin, kEnd, user));
        return Exact(db().ExecQuery(vel::rpt::EmpProdPerformSql(
            L"SELECT A.ProdName AS ProdName,B.UserID AS UserID,'' AS Remark,A.ProdID AS ProdID,A.ProdItemID AS "
            L"ProdItemID,SUM(A.ProdCount*(A.SalePrice-A.CostPrice)) AS Amount FROM T_SaleProfitData AS A"
            L" JOIN T_Sale AS B ON A.BillCode=B.BillCode GROUP BY B.UserID,A.ProdName",
            user)));
    }

    // Bills of salespeople present, removed and none, with and without a
    // discount, one with two extension rows; products listed once, under a
    // category listed twice, under none, and not at all; costs changed
    // twice on one date and first changed after a sale; lines over four
    // months (several readers' runs), of no bill, system, outside the
    // period, without a name, and reals whose sum depends on the order the
    // lines are added in.
    void AddShop()
    {
        AddTeaAndShirt(db()); // P1 under T1, P2 under T2
        AddType(db(), L"T2", L"服装二", L"服装->二"); // T2 twice: P2's lines are copied twice
        AddProduct(db(), L"P3", L"C01", L"帽子", L"T9"); // a category the shop does not have
        Exec(L"INSERT INTO T_User(ID,UserName) VALUES(11,'小王'),(12,'O''Neil'),(14,'小李')");
        Exec(L"INSERT INTO T_Sale(SaleID,BillCode,UserID,DiscountRate,BillDate) VALUES"
             L"(1,'S1',11,0.9,'2024-01-05'),(2,'S2',12,1,'2024-01-20'),(3,'S3',13,1,'2024-03-10'),"
             L"(4,'S4',NULL,0.5,'2024-02-10'),(5,'S5',11,NULL,'2024-02-11'),(6,'S6',14,1,'2024-03-20'),"
             L"(7,'S7',11,1,'2024-01-15')");
        Exec(L"INSERT INTO T_BillExtend(BillID,CurName) VALUES('S6','美元'),('S6','欧元')");
        // P1: two changes on 02-01 (the larger id holds from then, the
        // smaller one before it), another on 03-01; P2 first on 03-15.
        AddCost(db(), L"P1", L"", L"2024-02-01", 6);
        AddCost(db(), L"P1", L"", L"2024-02-01", 7);
        AddCost(db(), L"P1", L"", L"2024-03-01", 6.5);
        AddCost(db(), L"P2", L"", L"2024-03-15", 12.25);
        struct Line {
            const wchar_t* bill;
            const wchar_t* date;
            const wchar_t* code;
            const wchar_t* content; // NULL: none
            const wchar_t* count;
            int copies;
            const wchar_t* price;
            const wchar_t* cost;
            const wchar_t* bonus;
            int isSystem;
        };
        const Line lines[] = {
            {L"S7", L"2024-04-03", L"P3", L"帽子", L"1", 1, L"0.3", L"0.05", L"0", 0},
            {L"S1", L"2024-01-05", L"P1", L"绿茶", L"3", 2, L"50", L"4", L"0.5", 0},
            {L"S1", L"2024-02-01", L"P1", L"绿茶", L"1", 1, L"50", L"4.1", L"0", 0},
            {L"S2", L"2024-01-20", L"P2", L"衬衫", L"2", 1, L"30", L"11", L"0.35", 0},
            {L"S3", L"2024-03-10", L"P1", L"绿茶", L"1", 1, L"10", L"6", L"0", 0},
            {L"S4", L"2024-02-10", L"P3", L"帽子", L"4", 1, L"9.99", L"1.1", L"0.01", 0},
            {L"S5", L"2024-02-11", L"P1", L"绿茶", L"1", 1, L"20", L"5", L"0", 0},
            {L"S6", L"2024-03-20", L"P9", L"旧货", L"1", 3, L"8.5", L"2", L"0", 0},
            {L"S7", L"2024-01-15", L"P3", L"帽子", L"1", 1, L"0.1", L"0.01", L"0", 0},
            {L"S7", L"2024-01-16", L"P3", L"帽子", L"1", 1, L"0.2", L"0.02", L"0", 0},
            // Entered late, dated first: its product is the group's.
            {L"S1", L"2024-01-04", L"P1X", L"绿茶", L"1", 1, L"5", L"1", L"0", 0},
            {L"S2", L"2024-02-02", L"P2", L"衬衫", L"5", 1, L"30", L"1", L"0", 1},
            {L"S2", L"2024-05-02", L"P2", L"衬衫", L"5", 1, L"30", L"1", L"0", 0},
            {L"S2", L"2024-04-30 23:00:00", L"P2", L"衬衫", L"5", 1, L"30", L"1", L"0", 0},
            {L"GONE", L"2024-02-03", L"P1", L"绿茶", L"7", 1, L"3", L"1", L"0", 0},
            {L"S2", L"2024-03-03", L"P2", nullptr, L"1", 1, L"17.3", L"2.2", L"0", 0},
        };
        for (const Line& l : lines) {
            CString sql;
            sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleDate,"
                       L"SaleCount,Copies,SaleDiscountPrice,SaleAmount,SaleCost,Bonus,IsSystem) VALUES("
                       L"(SELECT SaleID FROM T_Sale WHERE BillCode='%s'),'%s','C','%s','',%s,'%s',%s,%d,%s,0,%s,%s,%d)",
                       l.bill, l.bill, l.code, l.content ? (L"'" + CString(l.content) + L"'").GetString() : L"NULL",
                       l.date, l.count, l.copies, l.price, l.cost, l.bonus, l.isSystem);
            Exec(sql);
        }
    }
};

TEST_F(CommissionProfitRowsTest, TheRowsAreTheWorkTablesWithoutFillingIt)
{
    AddShop();
    const struct {
        const wchar_t* entered; // SALECOSTINPUTSET
        const wchar_t* user;
        const char* readers;
        size_t perEmployee, perProduct, perProductOnce; // rows, the last with the category listed once
    } cases[] = {
        {L"0", L"", "1", 5, 9, 7},       {L"0", L"", "4", 5, 9, 7},     {L"1", L"", "1", 5, 9, 7},
        {L"1", L"", "4", 5, 9, 7},       {L"0", L"小王", "4", 1, 2, 2}, {L"1", L"O'Neil", "4", 1, 4, 2},
        {L"0", L"无此人", "4", 0, 0, 0}, {L"0", L"小李", "1", 1, 1, 1},
    };
    // With a category listed twice the product view is read; listed once,
    // no table repeats a key and it is not.
    for (const bool twice : {true, false}) {
        if (!twice) Exec(L"DELETE FROM T_ProdType WHERE ProdTypeName='服装二'");
        for (const auto& c : cases) {
            const std::string label = CString(c.entered).ToUtf8() + " " + CString(c.user).ToUtf8() + " " + c.readers +
                                      (twice ? " twice" : " once");
            CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", c.entered);
            ::setenv("VEL_REPORT_READERS", c.readers, 1);
            const std::vector<std::wstring> oldEmployee = OldPerEmployee(c.user);
            const std::vector<std::wstring> oldProduct = OldPerProduct(c.user);
            EXPECT_EQ(c.perEmployee, oldEmployee.size()) << label;
            EXPECT_EQ(twice ? c.perProduct : c.perProductOnce, oldProduct.size()) << label;
            // The table the fill left, to show that nothing writes to it.
            Exec(L"DELETE FROM T_SaleProfitData");
            Exec(L"INSERT INTO T_SaleProfitData(BillCode,ProdName) VALUES('S1','left over')");
            EXPECT_EQ(oldEmployee, Exact(CRptCenterBLL::GetEmpPerformList(L"产品", L"金额", kBegin, kEnd, c.user)))
                << label;
            EXPECT_EQ(oldProduct, Exact(CRptCenterBLL::GetEmpProdPerformList(kBegin, kEnd, c.user))) << label;
            EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SaleProfitData WHERE ProdName='left over'")) << label;
        }
    }
}

// The fixture tells the rules apart: each sum below is one the rows would
// lose if a rule were dropped (the first change of a date before it, the
// larger id on it, the copies of a category listed twice and of two
// extension rows, the order the lines are added in).
TEST_F(CommissionProfitRowsTest, EachRuleShowsInTheSums)
{
    AddShop();
    const std::vector<std::wstring> rows =
        Exact(CRptCenterBLL::GetEmpPerformList(L"产品", L"金额", kBegin, kEnd, L""));
    auto amountOf = [&](const wchar_t* user) {
        for (const std::wstring& r : rows)
            if (r.find(std::wstring(L"UserID=") + user + L"|") != std::wstring::npos)
                return r.substr(r.find(L"Amount=") + 7);
        return std::wstring();
    };
    auto real = [](double v) {
        CString t;
        t.Format(L"real:%.17g|", v);
        return std::wstring(t.GetString());
    };
    // 小王, by date: P1X's 1 x 4.5, S1's 6 x (45 - 6) before 02-01 (the
    // first change after: the smaller id), S7's 0.1 and 0.2, S1's 1 x
    // (45 - 7) on 02-01 (the larger id), S5's none (no discount), S7's 0.3.
    // Added in the order the lines were entered, they give another sum.
    auto sum = [](std::initializer_list<double> values) {
        double s = 0;
        for (const double v : values) s += v;
        return s;
    };
    EXPECT_EQ(real(sum({4.5, 234.0, 0.1, 0.2, 38.0, 0.3})), amountOf(L"int:11"));
    EXPECT_NE(real(sum({0.3, 234.0, 38.0, 0.1, 0.2, 4.5})), amountOf(L"int:11"));
    // O'Neil: P2 before its first change, at 12.25, copied for both rows
    // of its category in the product view and both again in the work
    // table: 4 x 2 x (30 - 12.25), and the nameless line's 17.3 - 12.25
    // four times; then S2's 5 x (30 - 12.25) of the last evening of the
    // range (its end day is taken whole) four times.
    const double nameless = 17.3 - 12.25, evening = 5 * (30 - 12.25);
    EXPECT_EQ(real(sum({35.5, 35.5, 35.5, 35.5, nameless, nameless, nameless, nameless, evening, evening, evening,
                        evening})),
              amountOf(L"int:12"));
    // 小李: an unlisted product, three copies, copied for two extension rows.
    EXPECT_EQ(L"real:51|", amountOf(L"int:14"));
    // A removed salesperson (03-10 at 6.5) and none at all (half price).
    EXPECT_EQ(L"real:3.5|", amountOf(L"int:13"));
    EXPECT_EQ(real(4 * (9.99 * 0.5)), amountOf(L"null"));
}

} // namespace
} // namespace vel::testing
