// Sums of sale lines made in memory on several readers: what the purchase
// bills' items sold (extended profit) and the product commission's groups
// are, value for value, the rows of the grouped statements they replace,
// however many readers share the lines.
#include "DBAdapterFixture.h"
#include "ProfitRows.h"
#include "RptCenterBLL.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

class LineSumsTest : public DBAdapterTest {
protected:
    void TearDown() override
    {
        ::unsetenv("VEL_REPORT_READERS");
        DBAdapterTest::TearDown();
    }
    // Every row of the statement, each value with its type and every digit
    // of a real, so that a sum added in another order shows.
    std::vector<std::wstring> Exact(const CString& select, int columns)
    {
        CString row;
        for (int c = 0; c < columns; ++c) {
            CString one;
            one.Format(L"typeof(c%d)||':'||CASE WHEN typeof(c%d)='real' THEN printf('%%!.17g',c%d) ELSE "
                       L"IFNULL(CAST(c%d AS TEXT),'') END",
                       c, c, c, c);
            row += (c ? L"||'|'||" : L"") + one;
        }
        CString names;
        for (int c = 0; c < columns; ++c) {
            CString one;
            one.Format(L"%sc%d", c ? L"," : L"", c);
            names += one;
        }
        CString sql;
        sql.Format(L"WITH R(%s) AS (%s) SELECT %s FROM R", names.GetString(), select.GetString(), row.GetString());
        std::vector<std::wstring> out;
        for (CppSQLite3Query q = db().ExecQuery(sql); !q.eof(); q.nextRow()) out.push_back(CString(q.getStringField(0)).GetString());
        return out;
    }
    // Bills of each kind the statements treat apart, and lines over four
    // months that cut into several readers' runs: no date, a time of day,
    // lines of a bill that is gone or has no code, no discount, system
    // lines, no product name, digit ids that differ in leading zeros, and
    // reals whose sum depends on the order they are added in.
    void AddShop()
    {
        Exec(L"INSERT INTO T_User(ID,UserName) VALUES(11,'小王'),(12,'O''Neil')");
        Exec(L"INSERT INTO T_Sale(SaleID,BillCode,UserID,DiscountRate,BillDate) VALUES"
             L"(1,'S1',11,0.9,'2024-01-10'),(2,'S2',12,NULL,'2024-02-10'),(3,'S3',11,1,'2024-02-10'),"
             L"(4,'',11,1,'2024-03-01'),(5,'S5',NULL,0.5,'2024-03-05'),(6,'S6',12,1,'2024-04-30'),"
             L"(7,'S7','x',1,'2024-01-01'),(8,NULL,11,1,'2024-02-01')");
        struct Line {
            int saleID;
            const wchar_t* bill;
            const wchar_t* date; // NULL: none
            const wchar_t* code;
            const wchar_t* item;
            const wchar_t* content; // NULL: none
            const wchar_t* amount;  // as SQL
            const wchar_t* isSystem;
            const wchar_t* remark;
        };
        const Line lines[] = {
            {1, L"S1", L"2024-01-10", L"P1", L"", L"绿茶", L"1000000000000000.3", L"0", L"一"},
            {3, L"S3", L"2024-02-10", L"P1", L"", L"绿茶", L"0.35", L"0", L"二"},
            {3, L"S3", L"2024-02-10 10:30:00", L"P1", L"", L"绿茶", L"0.35", L"0", L"三"},
            {3, L"S3", L"2024-02-11", L"P1", L"", L"绿茶", L"0.35", L"0", L"四"},
            {2, L"S2", L"2024-03-02", L"P1", L"", L"绿茶", L"2.5", L"0", L"no discount"},
            {1, L"S1", L"2024-01-10", L"P2", L"I1", L"衬衫", L"0.1", L"0", L"x'y"},
            {6, L"S6", L"2024-04-30", L"P2", L"I1", L"衬衫", L"0.2", L"0", L"%"},
            {6, L"S6", L"2024-04-30", L"P2", L"I2", L"衬衫", L"7", L"0", L"其他项"},
            {3, L"S3", L"2024-01-01", L"0042", L"", L"四二", L"4", L"0", L"零"},
            {3, L"S3", L"2024-03-20", L"42", L"", L"四二", L"5", L"0", L"无零"},
            {4, L"", L"2024-03-01", L"P1", L"", L"绿茶", L"3", L"0", L"no bill code"},
            {5, L"S5", L"2024-03-05", L"P3", L"", nullptr, L"9.99", L"0", L"no name"},
            {5, L"S5", L"2024-03-06", L"P1", L"", nullptr, L"0.01", L"0", L"no name 2"},
            {6, L"S6", L"2024-04-01", L"P1", L"", L"绿茶", L"100", L"1", L"system"},
            {6, L"S6", L"2024-04-02", L"P1", L"", L"绿茶", L"50", L"NULL", L"no system flag"},
            {99, L"GONE", L"2024-02-15", L"P1", L"", L"绿茶", L"1.25", L"0", L"bill gone"},
            {7, L"S7", L"2024-01-01", L"P2", L"I1", L"衬衫", L"0.3", L"0", L"text user"},
            {8, L"S8", L"2024-02-01", L"P2", L"I1", L"衬衫", L"11", L"0", L"null code bill"},
            {1, L"S1", nullptr, L"P1", L"", L"绿茶", L"0.7", L"0", L"no date"},
            {3, L"S3", L"2023-12-31", L"P1", L"", L"绿茶", L"8", L"0", L"before"},
            {3, L"S3", L"2024-05-01", L"P1", L"", L"绿茶", L"16", L"0", L"after"},
            {3, L"S3", L"2024-04-15", L"P1", L"", L"绿茶", L"NULL", L"0", L"no amount"},
            {0, nullptr, L"2024-04-16", L"P2", L"I1", L"衬衫", L"0.6", L"0", L"no bill"},
            // Entered last, dated early: first in the date index's order.
            {1, L"S1", L"2024-01-02", L"P2", L"I9", L"衬衫", L"0.05", L"0", L"entered late"},
        };
        auto text = [](const wchar_t* t) { return t ? CppSQLite3Value(t) : CppSQLite3Value::Null(); };
        for (const Line& l : lines) {
            CString sql;
            sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleDate,"
                       L"SaleCount,SaleAmount,Copies,IsSystem,Remark) VALUES(%d,?,'C',?,?,?,?,1,%s,1,%s,?)",
                       l.saleID, l.amount, l.isSystem);
            db().ExecBound(sql, {text(l.bill), text(l.code), text(l.item), text(l.content), text(l.date), text(l.remark)});
        }
    }
};

TEST_F(LineSumsTest, WhatThePurchasedItemsSoldIsTheStatementsSumWhateverTheReaders)
{
    AddShop();
    Exec(L"INSERT INTO T_Purchase(BillCode,CompanyCode,CompanyName,DiscountRate,BillDate) VALUES"
         L"('J1','S1','供应商甲',1,'2024-05-02'),('J2','S1','供应商甲',1,'2024-05-03')");
    Exec(L"INSERT INTO T_PurchaseList(PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,BillDate,ProdCount,"
         L"ProdAmount,IsSystem) VALUES('J1','S1','供应商甲','P1','','2024-05-02',1,10,0),"
         L"('J1','S1','供应商甲','P2','I1','2024-05-02',1,10,0),('J1','S1','供应商甲','0042','','2024-05-02',1,10,0),"
         L"('J2','S1','供应商甲','P3','','2024-05-03',1,10,0),('J2','S1','供应商甲','P9','','2024-05-03',1,10,0),"
         L"('J2','S1','供应商甲','42','','2024-05-03',1,10,1)");
    // The statement the sums replace, for the items purchased in the period.
    const CString old =
        L"SELECT SOLD.SaleCode,SOLD.SaleItemID,SOLD.SaleAmount FROM (SELECT C.SaleCode AS SaleCode,"
        L"C.SaleItemID AS SaleItemID,SUM(C.SaleAmount*IFNULL(SB.DiscountRate,1)) AS SaleAmount FROM T_SaleList AS C"
        L" JOIN T_Sale AS SB ON C.SaleBillCode=SB.BillCode WHERE C.SaleCode IN (SELECT ProdCode FROM"
        L" T_PurchaseList WHERE BillDate>='2024-05-01' AND BillDate<='2024-05-31' AND IsSystem =0)"
        L" GROUP BY C.SaleCode,C.SaleItemID) AS SOLD WHERE EXISTS (SELECT 1 FROM T_PurchaseList AS A WHERE"
        L" A.BillDate>='2024-05-01' AND A.BillDate<='2024-05-31' AND A.IsSystem =0 AND A.ProdCode=SOLD.SaleCode"
        L" AND A.ProdItemID=SOLD.SaleItemID) ORDER BY 1,2";
    // What the fill joins to each purchased item, as the one statement it
    // was joined it: the product view (a category listed twice, an item of
    // a product with items, products it no longer lists) and the sales.
    AddType(db(), L"T1", L"饮料", L"食品->饮料");
    AddType(db(), L"T1", L"饮料二", L"食品->饮料二");
    AddType(db(), L"T2", L"服装", L"服装");
    AddProduct(db(), L"P1", L"A01", L"绿茶");
    AddProduct(db(), L"0042", L"C42", L"四二", L"T2");
    AddProduct(db(), L"P2", L"B01", L"衬衫", L"T2");
    Exec(L"UPDATE T_Prod SET SKUID='DFT' WHERE ProdID='P2'");
    Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal) VALUES('P2','I1','B01-1','DFT','{}'),"
         L"('P2','I2','B01-2','DFT','{}')");
    Exec(L"INSERT INTO T_BillExtend(BillID,ExRate) VALUES('J1',6.5)");
    const CString joined =
        L"SELECT G.PurBillCode,G.ProdCode,G.ProdItemID,B.ProdCode,B.ProdName,B.SKUVal,B.UnitName,B.TypeID,"
        L"P.ProdTypeName,P.Remark,IFNULL(SOLD.SaleAmount,0)*IFNULL(E.ExRate,1.0),G.PurAmount*IFNULL(E.ExRate,1.00)"
        L" FROM (SELECT MIN(A.BillDate) AS BillDate,A.PurBillCode AS PurBillCode,A.ProdCode AS ProdCode,"
        L"A.ProdItemID AS ProdItemID,SUM(A.ProdAmount*IFNULL(Pur.DiscountRate,1)) AS PurAmount FROM T_PurchaseList"
        L" AS A LEFT JOIN T_Purchase AS Pur ON A.PurBillCode=Pur.BillCode WHERE A.BillDate>='2024-05-01' AND"
        L" A.BillDate<='2024-05-31' AND A.IsSystem =0 GROUP BY A.PurBillCode,A.ProdCode,A.ProdItemID) AS G"
        L" LEFT JOIN (" + old.Left(old.Find(L" WHERE EXISTS")) + L") AS SOLD"
        L" ON G.ProdCode=SOLD.SaleCode AND G.ProdItemID=SOLD.SaleItemID"
        L" LEFT JOIN T_BillExtend AS E ON G.PurBillCode=E.BillID"
        L" LEFT JOIN V_PRODLISTEX AS B ON G.ProdCode=B.ProdID AND G.ProdItemID=B.ProdItemID"
        L" LEFT JOIN T_ProdType AS P ON B.TypeID=P.ProdTypeID";
    // Kept in columns of the work table's own types, as the fill keeps them.
    const wchar_t* const filled = L"BillCode,ProdID,ProdItemID,ProdCode,ProdName,SKUVal,UnitName,ProdTypeID,"
                                  L"ProdTypeName,ProdTypeFullName,SaleAmount,CostPrice";
    Exec(L"CREATE TEMP TABLE OldFill AS SELECT " + CString(filled) + L" FROM T_SaleProfitData WHERE 0");
    Exec(L"INSERT INTO temp.OldFill " + joined);
    const std::vector<std::wstring> joinedRows = Exact(L"SELECT * FROM temp.OldFill ORDER BY rowid", 12);
    ASSERT_EQ(8u, joinedRows.size());
    const std::vector<std::wstring> expected = Exact(old, 3);
    ASSERT_EQ(4u, expected.size());
    // P1's lines added in another order than the date index's give another
    // sum: the fixture tells an order kept from one that is not.
    const std::vector<std::wstring> backwards = Exact(
        L"SELECT 'P1','',SUM(V) FROM (SELECT C.SaleAmount*IFNULL(SB.DiscountRate,1) AS V FROM T_SaleList AS C"
        L" JOIN T_Sale AS SB ON C.SaleBillCode=SB.BillCode WHERE C.SaleCode='P1' ORDER BY C.SaleDate DESC)",
        3);
    EXPECT_EQ(0u, expected[1].find(L"text:P1|text:|real:"));
    EXPECT_NE(backwards, std::vector<std::wstring>{expected[1]});
    std::vector<std::wstring> shown;
    for (const char* readers : {"1", "2", "4"}) {
        ::setenv("VEL_REPORT_READERS", readers, 1);
        CppSQLite3Query q = CRptCenterBLL::GetSaleProfitExList(L"2024-05-01", L"2024-05-31");
        const std::vector<std::wstring> rows = AllRowsAsText(q);
        EXPECT_EQ(expected, Exact(L"SELECT * FROM temp.T_PurchaseSold ORDER BY 1,2", 3)) << readers;
        EXPECT_EQ(joinedRows, Exact(L"SELECT " + CString(filled) + L" FROM T_SaleProfitData ORDER BY rowid", 12))
            << readers;
        EXPECT_EQ(2u, rows.size()) << readers;
        if (shown.empty()) shown = rows;
        EXPECT_EQ(shown, rows) << readers;
    }
}

TEST_F(LineSumsTest, TheCommissionGroupsAreTheStatementsWhateverTheReaders)
{
    AddShop();
    const wchar_t* const ranges[][2] = {{L"2024-01-01", L"2024-04-30"},
                                        {L"2024-02-10", L"2024-02-10 23:59:59"},
                                        {L"2023-12-31", L"2024-05-01"},
                                        {L"2024-06-01", L"2024-06-30"}};
    for (const auto& range : ranges) {
        CString old;
        old.Format(L"SELECT A.SaleContent AS ProdName,B.UserID AS UserID,A.Remark AS Remark,A.SaleCode AS ProdID,"
                   L"A.SaleItemID AS ProdItemID,SUM(A.SaleAmount*B.DiscountRate) AS Amount"
                   L" FROM T_SaleList AS A JOIN T_Sale AS B ON A.SaleID=B.SaleID"
                   L" WHERE A.IsSystem <> 1 and B.BillCode <> '' AND A.SaleDate>='%s' AND A.SaleDate<='%s'"
                   L" GROUP BY B.UserID,A.SaleContent",
                   range[0], range[1]);
        const std::vector<std::wstring> expected = Exact(old, 6);
        for (const char* readers : {"1", "3", "4"}) {
            ::setenv("VEL_REPORT_READERS", readers, 1);
            std::vector<std::wstring> page;
            for (CppSQLite3Query q = CRptCenterBLL::GetEmpProdPerformList(range[0], range[1], L""); !q.eof();
                 q.nextRow())
                page.push_back((CString(q.getStringField(L"UserName", L"")) + L"|" + q.getStringField(L"ProdName", L"") +
                                L"|" + q.getStringField(L"Remark", L"") + L"|" + q.getStringField(L"Amount", L""))
                                   .GetString());
            EXPECT_EQ(expected, Exact(L"SELECT * FROM temp.T_EmpProdRows ORDER BY UserID,ProdName", 6))
                << range[0] << " " << readers;
            EXPECT_EQ(expected.size(), page.size()) << range[0] << " " << readers;
        }
    }
}

// A read that fails fails the list as the statement did: the page logs it.
TEST_F(LineSumsTest, ACommissionWhoseLinesCannotBeReadThrows)
{
    AddShop();
    Exec(L"DROP INDEX IF EXISTS SALELIST_DATERPTINDEX");
    Exec(L"ALTER TABLE T_SaleList RENAME COLUMN SaleContent TO Content");
    for (const char* readers : {"1", "4"}) {
        ::setenv("VEL_REPORT_READERS", readers, 1);
        EXPECT_THROW(CRptCenterBLL::GetEmpProdPerformList(L"2024-01-01", L"2024-04-30", L""), CppSQLite3Exception)
            << readers;
    }
}

} // namespace
} // namespace vel::testing
