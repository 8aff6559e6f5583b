// The day business report's rows: each bill's money counted once (its card
// part under the cards, the rest as project income), product sales per type,
// the card money per card name and the card consumption, from a small shop
// that has every kind of bill, card operation and money line.
#include "DBAdapterFixture.h"
#include "SaveBetweenRuns.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

// The number of readers a long range may take, for one test.
struct ReportReaders {
    explicit ReportReaders(const char* n) { ::setenv("VEL_REPORT_READERS", n, 1); }
    ~ReportReaders() { ::unsetenv("VEL_REPORT_READERS"); }
    ReportReaders(const ReportReaders&) = delete;
    ReportReaders& operator=(const ReportReaders&) = delete;
};

class DaySaleReportTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName) VALUES ('T1','饮料'),('T2','服装')");
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName,TypeID) VALUES ('P1','茶','T1'),('P2','衬衫','T2')");
        Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID) VALUES ('P2','I2a'),('P2','I2b')");
        // 03-05: a discounted product bill; a bill selling two cards and a
        // shirt; a card-only bill whose lines have no amount (shared by
        // count); a line of a product that no longer exists; a bill without
        // lines. 03-06: one more product bill.
        Bill(1, L"XSD1", L"2024-03-05", 0.9, {{L"P1", L"", L"茶", 0, 100, 1}, {L"P2", L"I2a", L"衬衫", 0, 50, 0.8}},
             {{1, 100}, {2, 26}});
        Bill(2, L"XSD2", L"2024-03-05", 1,
             {{L"K", L"", L"金卡", 1024, 60, 1}, {L"K", L"", L"次卡", 256, 20, 1}, {L"P2", L"I2b", L"衬衫", 0, 20, 1}},
             {{1, 50}, {3, 50}});
        Bill(3, L"XSD3", L"2024-03-05", 1, {{L"K", L"", L"金卡", 1024, 0, 1}, {L"K", L"", L"金卡", 512, 0, 1}},
             {{2, 40}});
        Bill(4, L"XSD4", L"2024-03-05", 1, {{L"PX", L"", L"旧货", 0, 30, 1}}, {{1, 30}});
        Bill(5, L"XSD5", L"2024-03-05", 1, {}, {{1, 77}});
        Bill(6, L"XSD6", L"2024-03-06", 1, {{L"P1", L"", L"茶", 0, 100, 1}}, {{1, 999}});
        Exec(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,ShopName,CardType,CardName) VALUES "
             L"('C1','K1','甲','001','店',1024,'金卡'),('C2','K1','甲','002','店',256,'次卡'),"
             L"('C3','K2','乙','003','店',1024,'银卡')");
        // Opening, a return (paid out), a card paid by bank only, a deleted
        // opening, an operation without money, two counted uses and one not counted.
        Card(L"KD1", L"C1", 0, L"2024-03-05", 0, 0, 1, 5, 200);
        Card(L"KD2", L"C2", 2, L"2024-03-05", 0, 0, 1, 6, 15);
        Card(L"KD3", L"C3", 0, L"2024-03-05", 0, 0, 2, 5, 70);
        Card(L"KD4", L"C1", 0, L"2024-03-05", 0, 1, 1, 5, 500);
        Card(L"KD5", L"C1", 3, L"2024-03-05", 0, 0, 0, 0, 0);
        Card(L"KX1", L"C1", 1, L"2024-03-05", 25, 0, 0, 0, 0);
        Card(L"KX2", L"C2", 1, L"2024-03-05", 3, 0, 0, 0, 0);
        Card(L"KX3", L"C2", 1, L"2024-03-05", 100, 0, 0, 0, 0, 0);
        Card(L"KX4", L"C2", 1, L"2024-03-06", 4, 0, 0, 0, 0);
        Exec(L"CREATE TEMP TABLE R_DAYSALERPT(TypeName,CashAmount,POSAmount,TotalAmount,CashTotal,POSTotal,UserName,"
             L"RptDateStart,RptDate,ShopName)");
    }

    struct Line {
        const wchar_t *code, *item, *name;
        int flag;
        double amount, rate;
    };
    struct Money {
        int account;
        double amount;
    };
    void Bill(int id, const wchar_t* code, const wchar_t* date, double rate, std::vector<Line> lines,
              std::vector<Money> money)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,DiscountRate) VALUES (%d,'%s','%s',%g)", id, code, date,
                   rate);
        Exec(sql);
        for (const Line& l : lines) {
            sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,"
                       L"ProdSNOFlag,SaleAmount,SaleDiscountRate,SaleDate) VALUES (%d,'%s','','%s','%s','%s','%d',%g,%g,'%s')",
                       id, code, l.code, l.item, l.name, l.flag, l.amount, l.rate, date);
            Exec(sql);
        }
        for (const Money& m : money) Receipt(code, 1, m.account, m.amount);
    }
    void Receipt(const wchar_t* code, int type, int account, double amount)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Receipts(BillID,BillCode,BillType,AccountID,RecAmount) VALUES (0,'%s',%d,%d,%g)", code,
                   type, account, amount);
        Exec(sql);
    }
    void Card(const wchar_t* opt, const wchar_t* card, int kind, const wchar_t* date, double used, int deleted,
              int account, int billType, double amount, int counted = 1)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_VipCardOptList(OptID,CardID,OptType,OptDate,ShopName,AddAmount,IsDelete,IsTongji) "
                   L"VALUES ('%s','%s',%d,'%s','店',%g,%d,%d)",
                   opt, card, kind, date, used, deleted, counted);
        Exec(sql);
        if (account > 0) Receipt(opt, billType, account, amount);
    }
    // The rows the statements stage, as "type|cash|POS|total", and the two totals.
    std::vector<std::wstring> Staged(const wchar_t* from, const wchar_t* to, std::wstring& totals)
    {
        CStringArray sql;
        EXPECT_TRUE(db().SaveDaySaleRpt(sql, from, to));
        for (int i = 0; i < sql.GetSize(); ++i) Exec(sql[i]);
        std::vector<std::wstring> rows;
        std::set<std::wstring> sums;
        CppSQLite3Query q = db().ExecQuery(L"SELECT TypeName||'|'||CashAmount||'|'||POSAmount||'|'||TotalAmount,"
                                           L"CashTotal||'|'||POSTotal FROM temp.R_DAYSALERPT ORDER BY rowid");
        for (; !q.eof(); q.nextRow()) {
            rows.emplace_back(CString(q.getStringField(0, L"")).GetString());
            sums.insert(CString(q.getStringField(1, L"")).GetString());
        }
        EXPECT_EQ(1u, sums.size());
        totals = sums.empty() ? std::wstring() : *sums.begin();
        return rows;
    }
};

TEST_F(DaySaleReportTest, EveryBillAndCardOperationCountsOnceInItsRow)
{
    struct Case {
        const wchar_t *from, *to;
        std::vector<std::wstring> rows;
        std::wstring totals;
    } cases[] = {
        {L"2024-03-05",
         L"2024-03-05",
         {L"项目收入|140.00|36.00|176.00", L" *服装|||65.00", L" *饮料|||90.00", L"会员办卡|225.00|150.00|375.00",
          L" *次卡|-5.00|10.00|5.00", L" *金卡|230.00|70.00|300.00", L"划卡合计|||", L" *金额|25.00||",
          L" *次数|3.00||"},
         L"365.00|186.00"},
        {L"2024-03-05",
         L"2024-03-06",
         {L"项目收入|1139.00|36.00|1175.00", L" *服装|||65.00", L" *饮料|||190.00", L"会员办卡|225.00|150.00|375.00",
          L" *次卡|-5.00|10.00|5.00", L" *金卡|230.00|70.00|300.00", L"划卡合计|||", L" *金额|25.00||",
          L" *次数|7.00||"},
         L"1364.00|186.00"},
        {L"2024-03-07", L"2024-03-31", {L"项目收入|0.00|0.00|0.00", L"会员办卡|0.00|0.00|0.00"}, L"0.00|0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.to).ToUtf8());
        Exec(L"DELETE FROM temp.R_DAYSALERPT");
        std::wstring totals;
        EXPECT_EQ(c.rows, Staged(c.from, c.to, totals));
        EXPECT_EQ(c.totals, totals);
    }
}

// A line's amount is stored after its own discount: a type row counts it
// once, times its copies and the bill's discount, as the product sales
// report does, and not the line's discount a second time.
TEST_F(DaySaleReportTest, TypeRowsTakeTheLineAmountTimesCopiesAndTheBillsDiscount)
{
    struct SoldLine {
        const wchar_t *prod, *item, *type;
        double count, price, lineRate, copies;
    } lines[] = {
        {L"P1", L"", L"饮料", 2, 50, 0.8, 3},   // 2 at 50 less 20 %: stored as 80, three copies
        {L"P2", L"I2a", L"服装", 1, 30, 1, 1},  // no discount of its own
        {L"P2", L"I2b", L"服装", 4, 10, 0.5, 2}, // 20 after its discount, two copies
    };
    const double billRate = 0.9;
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,DiscountRate) VALUES (40,'XSD40','2024-04-02',0.9)");
    std::map<std::wstring, double> want;
    for (const SoldLine& l : lines) {
        const double amount = l.count * l.price * l.lineRate;
        CString sql;
        sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,ProdSNOFlag,"
                   L"SaleCount,SalePrice,SaleAmount,SaleDiscountRate,Copies,SaleDate) VALUES "
                   L"(40,'XSD40','','%s','%s','货','0',%g,%g,%g,%g,%g,'2024-04-02')",
                   l.prod, l.item, l.count, l.price, amount, l.lineRate, l.copies);
        Exec(sql);
        want[l.type] += amount * l.copies * billRate;
    }
    std::wstring totals;
    const std::vector<std::wstring> rows = Staged(L"2024-04-02", L"2024-04-02", totals);
    for (const auto& [type, amount] : want) {
        CString row;
        row.Format(L" *%s|||%0.2lf", type.c_str(), amount);
        EXPECT_NE(std::find(rows.begin(), rows.end(), std::wstring(row.GetString())), rows.end())
            << row.ToUtf8();
    }
}

// A bill, a card operation or a money line stamped with a time of day on the
// range's last day is in the range.
TEST_F(DaySaleReportTest, TheEndDayIsTakenWhole)
{
    Bill(41, L"XSD41", L"2024-04-05 18:30:00", 1, {{L"P1", L"", L"茶", 0, 40, 1}}, {{1, 40}, {2, 8}});
    Bill(42, L"XSD42", L"2024-04-06 00:00:00", 1, {{L"P1", L"", L"茶", 0, 900, 1}}, {{1, 900}});
    Card(L"KD41", L"C1", 0, L"2024-04-05 20:00:00", 0, 0, 1, 5, 30);
    Card(L"KX41", L"C1", 1, L"2024-04-05 21:00:00", 6, 0, 0, 0, 0);
    std::wstring totals;
    EXPECT_EQ((std::vector<std::wstring>{L"项目收入|40.00|8.00|48.00", L" *饮料|||40.00", L"会员办卡|30.00|0.00|30.00",
                                         L" *金卡|30.00|0.00|30.00", L"划卡合计|||", L" *金额|6.00||"}),
              Staged(L"2024-04-01", L"2024-04-05", totals));
    EXPECT_EQ(L"70.00|8.00", totals);
}

// The rows per product type come from the lines read once and summed in
// memory; they must be those of one grouped statement over the bills of the
// range, for lines that such a statement treats apart: lines dated apart
// from their bill (earlier, later, without a date), a line of a bill dated
// outside the range, card lines (counted apart even under a product's code),
// lines without item or amount, products without a type
// or whose type is doubled in the catalogue, and names whose byte order is
// not their UTF-16 order. Each range is asked with few products in the
// shop and again with many, which changes how the types are looked up.
TEST_F(DaySaleReportTest, TypeRowsAreThoseOfTheGroupedStatement)
{
    Exec(L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName) VALUES ('T4',''),('T5','ｱ'),('T5','𠀀')");
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,TypeID) VALUES ('P3','无类','TX'),('P4','空类','T4'),('P5','双类','T5')");
    Bill(7, L"XSD7", L"2024-03-05", 0.95, {{L"P1", L"", L"茶", 0, 10.01, 0.5}, {L"P5", L"", L"双类", 0, 3.2, 1}}, {});
    Exec(L"UPDATE T_SaleList SET SaleDate='2024-03-01' WHERE SaleBillCode='XSD7' AND SaleCode='P1'");
    Exec(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,ProdSNOFlag,SaleAmount,"
         L"SaleDiscountRate,SaleDate) VALUES (7,'XSD7','','P2','I2a','0',7.77,1,'2024-03-08'),"
         L"(7,'XSD7','','P3','','0',12,1,NULL),(7,'XSD7','','P4','','0',NULL,1,'2024-03-05'),"
         L"(7,'XSD7','','P1',NULL,'0',40,1,'2024-03-05'),(7,'XSD7','','P1','','256',500,1,'2024-03-02'),"
         L"(7,'XSD7','','P1','','1024',800,1,'2024-03-05')");
    Bill(8, L"XSD8", L"2024-03-09", 1, {{L"P5", L"", L"双类", 0, 2, 1}, {L"P4", L"", L"空类", 0, 1.5, 1}}, {});
    Exec(L"UPDATE T_SaleList SET SaleDate='2024-03-05' WHERE SaleBillCode='XSD8' AND SaleCode='P4'");
    Bill(9, L"XSD9", L"2024-03-05", 1, {{L"P1", L"", L"茶", 0, 1, 1}}, {});
    Exec(L"UPDATE T_Sale SET DiscountRate=NULL WHERE BillCode='XSD9'");
    // A product whose SKU template has two title rows (each doubles its
    // rows in the product list) besides a value row, and an item row
    // without an item id (listed as '').
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('S6','色','红',1),('S6','码','L',1),('S6','色','蓝',0)");
    Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U6','件')");
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,TypeID,SKUID,UnitID) VALUES ('P6','多码','T2','S6','U6'),"
         L"('P7','无号','T1','','')");
    Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID) VALUES ('P6','I6'),('P7',NULL)");
    Bill(10, L"XSD10", L"2024-03-20", 1, {{L"P6", L"I6", L"多码", 0, 6, 1}, {L"P7", L"", L"无号", 0, 0.5, 1}}, {});

    auto grouped = [&](const wchar_t* from, const wchar_t* to) {
        std::vector<std::wstring> rows;
        CppSQLite3Query q = db().QueryBound(
            L"SELECT B.ProdTypeName,SUM(G.Amount) FROM (SELECT L.SaleCode AS ProdID,L.SaleItemID AS ItemID,"
            L"SUM(L.SaleAmount*L.Copies*S.DiscountRate) AS Amount FROM T_SaleList L INNER JOIN T_Sale S ON "
            L"S.SaleID=L.SaleID WHERE S.BillDate BETWEEN ?1 AND ?2 AND (IFNULL(L.ProdSNOFlag,0) & 1792)=0 "
            L"GROUP BY L.SaleCode,L.SaleItemID) G INNER JOIN V_PRODLISTEX B ON G.ProdID=B.ProdID AND "
            L"G.ItemID=B.ProdItemID GROUP BY B.ProdTypeName ORDER BY B.ProdTypeName",
            {from, to});
        for (; !q.eof(); q.nextRow()) {
            CString row;
            row.Format(L" *%s|||%0.2lf", q.getStringField(0, L"").GetString(), q.getFloatField(1, 0.0));
            rows.emplace_back(row.GetString());
        }
        return rows;
    };
    auto staged = [&](const wchar_t* from, const wchar_t* to) {
        Exec(L"DELETE FROM temp.R_DAYSALERPT");
        std::wstring totals;
        std::vector<std::wstring> rows;
        bool types = false;
        for (const std::wstring& r : Staged(from, to, totals)) {
            if (r.rfind(L"会员办卡", 0) == 0) break;
            if (types) rows.push_back(r);
            types = types || r.rfind(L"项目收入", 0) == 0;
        }
        return rows;
    };
    const std::pair<const wchar_t*, const wchar_t*> ranges[] = {{L"2024-03-05", L"2024-03-05"},
                                                               {L"2024-03-01", L"2024-03-31"},
                                                               {L"2024-03-05", L"2024-03-06"},
                                                               {L"2024-03-09", L"2024-03-09"}};
    // Pass 2 adds a bill whose number lies far from the others', with a line
    // dated apart: the line counts are then found bill by bill.
    for (int many = 0; many < 3; ++many) {
        if (many == 2) {
            Bill(50000, L"XSD50000", L"2024-03-05", 1, {{L"P2", L"I2b", L"衬衫", 0, 9, 1}}, {});
            Exec(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,ProdSNOFlag,SaleAmount,"
                 L"SaleDiscountRate,SaleDate) VALUES (50000,'XSD50000','','P1','','0',70,1,'2024-02-01')");
        }
        if (many == 1) {
            for (int i = 0; i < 200; ++i) {
                CString sql;
                sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,TypeID) VALUES ('U%d','未售','T1')", i);
                Exec(sql);
            }
        }
        for (const auto& [from, to] : ranges) {
            SCOPED_TRACE(CString(from).ToUtf8() + " " + CString(to).ToUtf8() + " pass " + std::to_string(many));
            const std::vector<std::wstring> expected = grouped(from, to);
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(expected, staged(from, to));
        }
    }
    EXPECT_EQ((std::vector<std::wstring>{L" *服装|||12.00", L" *饮料|||0.50"}), staged(L"2024-03-20", L"2024-03-20"));
    // The odd lines show: no type first, then the empty name, both halves
    // of the doubled type, and the earlier and later lines of XSD7 and
    // XSD50000 counted.
    EXPECT_EQ((std::vector<std::wstring>{L" *|||11.40", L" *|||0.00", L" *服装|||81.38", L" *饮料|||269.51",
                                         L" *ｱ|||3.04", L" *𠀀|||3.04"}),
              staged(L"2024-03-05", L"2024-03-06"));
}

// The project income is summed from the bills and receipts read in memory;
// it must be that of the statement over the bills of the range, for
// receipts that statement passes over or splits: without account, amount
// or bill number, on accounts 0, above 2 and not a number, of bills without
// lines and of a bill without number, and cents whose sum depends on its
// order. Each range is asked with few receipts in the shop and again with
// many, which changes how the receipts are read.
TEST_F(DaySaleReportTest, ProjectIncomeIsThatOfTheReceiptsStatement)
{
    Receipt(L"XSD1", 1, 2, 0.1);
    Receipt(L"XSD1", 1, 1, 0.7);
    Receipt(L"XSD2", 1, 1, 0.2);
    Receipt(L"XSD4", 1, 5, 0.3);
    Receipt(L"XSD4", 1, 0, 1000);
    Receipt(L"XSD6", 5, 1, 0.1);
    Exec(L"INSERT INTO T_Receipts(BillID,BillCode,BillType,AccountID,RecAmount) VALUES "
         L"(0,'XSD1',1,NULL,500),(0,'XSD1',1,1,NULL),(0,NULL,1,1,800),(0,'XSD6',1,2,'7.25'),(0,'XSD1',1,'x',3)");
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,DiscountRate) VALUES (11,NULL,'2024-03-05',1)");
    Exec(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,ProdSNOFlag,SaleAmount,"
         L"SaleDiscountRate,SaleDate) VALUES (11,'','','P1','','茶','0',5,1,'2024-03-05')");

    auto statement = [&](const wchar_t* from, const wchar_t* to) {
        CppSQLite3Query q = db().QueryBound(
            L"WITH K AS (SELECT S.SaleID AS SaleID,S.BillCode AS BillCode,SUM(L.SaleAmount) AS Total,COUNT(*) AS Lines,"
            L"SUM(CASE WHEN (IFNULL(L.ProdSNOFlag,0) & 1792)<>0 THEN 1 ELSE 0 END) AS CardLines FROM T_Sale S INNER "
            L"JOIN T_SaleList L ON L.SaleID=S.SaleID WHERE S.BillDate BETWEEN ?1 AND ?2 AND S.SaleID IN (SELECT "
            L"C.SaleID FROM T_SaleList C WHERE (IFNULL(C.ProdSNOFlag,0) & 1792)<>0) GROUP BY S.SaleID),"
            L"W AS (SELECT K.BillCode AS BillCode,SUM(CASE WHEN K.Total<>0 THEN 1.0*L.SaleAmount/K.Total ELSE "
            L"1.0/K.Lines END) AS Share FROM K INNER JOIN T_SaleList L ON L.SaleID=K.SaleID WHERE "
            L"(IFNULL(L.ProdSNOFlag,0) & 1792)<>0 GROUP BY K.BillCode),"
            L"P AS (SELECT S.BillCode AS BillCode,1 AS Share FROM T_Sale S WHERE S.BillDate BETWEEN ?1 AND ?2 AND "
            L"S.SaleID NOT IN (SELECT SaleID FROM K) AND EXISTS (SELECT 1 FROM T_SaleList L WHERE L.SaleID=S.SaleID) "
            L"UNION ALL SELECT K.BillCode,1-IFNULL((SELECT SUM(W.Share) FROM W WHERE W.BillCode=K.BillCode),0) FROM K "
            L"WHERE K.Lines>K.CardLines) "
            L"SELECT IFNULL(SUM(CASE WHEN R.AccountID=1 THEN R.RecAmount*P.Share ELSE 0 END),0),"
            L"IFNULL(SUM(CASE WHEN R.AccountID>1 THEN R.RecAmount*P.Share ELSE 0 END),0) FROM P INNER JOIN T_Receipts R "
            L"ON R.BillCode=P.BillCode",
            {from, to});
        const double cash = q.getFloatField(0, 0.0), pos = q.getFloatField(1, 0.0);
        CString row;
        row.Format(L"项目收入|%0.2lf|%0.2lf|%0.2lf", cash, pos, cash + pos);
        return std::wstring(row.GetString());
    };
    const std::pair<const wchar_t*, const wchar_t*> ranges[] = {
        {L"2024-03-05", L"2024-03-05"}, {L"2024-03-05", L"2024-03-06"}, {L"2024-03-06", L"2024-03-06"}};
    for (int many = 0; many < 2; ++many) {
        if (many == 1) {
            for (int i = 0; i < 100; ++i) Receipt(L"XSD99", 1, 1, 1);
        }
        for (const auto& [from, to] : ranges) {
            SCOPED_TRACE(CString(from).ToUtf8() + " " + CString(to).ToUtf8() + " pass " + std::to_string(many));
            Exec(L"DELETE FROM temp.R_DAYSALERPT");
            std::wstring totals;
            const std::vector<std::wstring> rows = Staged(from, to, totals);
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(statement(from, to), rows.front());
        }
    }
    // Of 03-05: XSD1 100+0.7 cash, 26+0.1+3 POS (an account that is text
    // compares above 1); XSD2 its shirt's share of 50 cash and 50 POS and of
    // 0.2; XSD4 30 cash, 0.3 POS; the bill without number nothing.
    Exec(L"DELETE FROM temp.R_DAYSALERPT");
    std::wstring totals;
    EXPECT_EQ(L"项目收入|140.74|39.40|180.14", Staged(L"2024-03-05", L"2024-03-05", totals).front());
}

// A long range's lines are read in runs of days on several connections;
// the rows must be those of one reader, to the cent: sums of reals whose
// result depends on the order of the lines (within a product and across
// products of a type), a bill whose lines fall in two runs, lines dated
// outside the range or without a date, NULL amounts, rates and items, a
// bill with product and card lines, a type first sold in a later run, and
// a bill without lines.
TEST_F(DaySaleReportTest, SeveralReadersGiveTheRowsOfOne)
{
    Exec(L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName) VALUES ('T7','顺序'),('T8','杂项'),('T9','年末')");
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,TypeID) VALUES ('Q1','甲','T8'),('Q2','乙','T8'),('Q3','丙','T8'),"
         L"('Q7','序','T7'),('Q9','末','T9')");
    auto sale = [&](int id, const wchar_t* code, const wchar_t* date, const wchar_t* rate) {
        CString sql;
        sql.Format(L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,DiscountRate) VALUES (%d,'%s','%s',%s)", id, code,
                   date, rate);
        Exec(sql);
    };
    auto line = [&](int id, const wchar_t* prod, const wchar_t* item, int flag, const wchar_t* amount,
                    const wchar_t* date) {
        CString sql;
        sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,"
                   L"ProdSNOFlag,SaleAmount,SaleDiscountRate,SaleDate) VALUES (%d,'','',%s,%s,'金卡','%d',%s,1,%s)",
                   id, prod, item, flag, amount, date);
        Exec(sql);
    };
    // Q7 alone makes its type: 1e15, three times 0.1 from August, -1e15.
    sale(20, L"XSD20", L"2024-01-10", L"1");
    line(20, L"'Q7'", L"''", 0, L"1e15", L"'2024-01-10'");
    line(20, L"'Q2'", L"''", 0, L"1e15", L"'2024-01-10'");
    line(20, L"'P1'", L"''", 0, L"0.1", L"'2024-01-10'");
    sale(21, L"XSD21", L"2024-08-20", L"1");
    for (const wchar_t* day : {L"'2024-08-20'", L"'2024-09-20'", L"'2024-10-20'"})
        line(21, L"'Q7'", L"''", 0, L"0.1", day);
    line(21, L"'Q7'", L"''", 0, L"-1e15", L"'2024-12-20'");
    line(21, L"'P2'", L"'I2b'", 0, L"4.4", L"NULL");
    // Q1 and then Q3 first sold in November, after Q2 of their type in
    // January; with a card.
    sale(22, L"XSD22", L"2024-11-20", L"1");
    line(22, L"'Q1'", L"''", 0, L"-1e15", L"'2024-11-20'");
    for (const wchar_t* day : {L"'2024-11-25'", L"'2024-11-26'", L"'2024-11-27'"})
        line(22, L"'Q3'", L"''", 0, L"0.1", day);
    line(22, L"'K'", L"''", 1024, L"10", L"'2024-11-20'");
    Receipt(L"XSD22", 1, 1, 30);
    // A bill whose lines fall in February and August, and before the year.
    sale(23, L"XSD23", L"2024-02-10", L"0.5");
    line(23, L"'P1'", L"''", 0, L"7.3", L"'2024-02-10'");
    line(23, L"'P1'", L"''", 0, L"2.1", L"'2024-08-01'");
    line(23, L"'P2'", L"'I2a'", 0, L"3.3", L"'2023-12-31'");
    line(23, L"'P1'", L"''", 0, L"NULL", L"'2024-02-10'");
    line(23, L"'P1'", L"NULL", 0, L"100", L"'2024-02-10'");
    Receipt(L"XSD23", 1, 2, 0.3);
    sale(24, L"XSD24", L"2024-06-15", L"NULL");
    line(24, L"'Q2'", L"''", 0, L"5", L"'2024-06-15'");
    // A type first sold in the last run.
    sale(25, L"XSD25", L"2024-12-30", L"1");
    line(25, L"'Q9'", L"''", 0, L"0.7", L"'2024-12-30'");
    // Lines on the days where a year is cut into runs (2, 3 or 4 of them).
    sale(27, L"XSD27", L"2024-04-01", L"1");
    for (const wchar_t* day : {L"'2024-04-01'", L"'2024-05-02'", L"'2024-07-02'", L"'2024-09-01'", L"'2024-10-01'"})
        line(27, L"'P2'", L"'I2b'", 0, L"1", day);
    // A bill without lines, with money, in another run.
    sale(26, L"XSD26", L"2024-09-09", L"1");
    Receipt(L"XSD26", 1, 1, 55);

    auto rows = [&](const char* readers, const wchar_t* from, const wchar_t* to) {
        const ReportReaders set(readers);
        Exec(L"DELETE FROM temp.R_DAYSALERPT");
        std::wstring totals;
        std::vector<std::wstring> staged = Staged(from, to, totals);
        staged.push_back(totals);
        return staged;
    };
    const std::pair<const wchar_t*, const wchar_t*> ranges[] = {{L"2024-01-01", L"2024-12-31"},
                                                               {L"2024-01-10 08:00:00", L"2024-12-20 23:59:59"},
                                                               {L"2024-02-10", L"2024-11-19"}};
    for (const auto& [from, to] : ranges) {
        const std::vector<std::wstring> one = rows("1", from, to);
        for (const char* readers : {"2", "3", "4"}) {
            SCOPED_TRACE(CString(from).ToUtf8() + " " + CString(to).ToUtf8() + " readers " + readers);
            EXPECT_EQ(one, rows(readers, from, to));
        }
    }
    // Each product summed line by line in date order, then the type's
    // products in the order first sold.
    auto money = [](double v) {
        CString s;
        s.Format(L"%0.2lf", v);
        return std::wstring(s.GetString());
    };
    const double q7 = 1e15 + 0.1 + 0.1 + 0.1 - 1e15, mixed = 1e15 + -1e15 + (0.1 + 0.1 + 0.1);
    const std::vector<std::wstring> year = rows("4", L"2024-01-01", L"2024-12-31");
    const std::wstring expected[] = {L" *顺序|||" + money(q7), L" *杂项|||" + money(mixed), L" *年末|||0.70"};
    for (const std::wstring& row : expected)
        EXPECT_NE(std::find(year.begin(), year.end(), row), year.end()) << CString(row.c_str()).ToUtf8();
    EXPECT_NE(money(q7), money(1e15 + (0.1 + 0.1 + 0.1 - 1e15)));
    EXPECT_NE(money(mixed), money(1e15 + (0.1 + 0.1 + 0.1) + -1e15));
}

// A line saved while the year's runs are read counts in none of them: the
// runs read the shop as it was when the report began.
TEST_F(DaySaleReportTest, ALineSavedWhileTheRunsReadCountsNowhere)
{
    const ReportReaders four("4");
    Bill(43, L"XSD43", L"2024-08-20", 1, {{L"P1", L"", L"茶", 0, 10, 1}}, {{1, 10}});
    std::wstring totals;
    const std::vector<std::wstring> before = Staged(L"2024-01-01", L"2024-12-31", totals);
    std::vector<std::wstring> during;
    bool saved = false;
    {
        SaveBetweenRuns save(sqlite3_db_filename(db().m_db.getHandle(), "main"),
                             "INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,ProdSNOFlag,"
                             "SaleAmount,SaleDiscountRate,SaleDate) VALUES (43,'XSD43','','P2','I2a','0',500,1,"
                             "'2024-12-20')");
        Exec(L"DELETE FROM temp.R_DAYSALERPT");
        during = Staged(L"2024-01-01", L"2024-12-31", totals);
        saved = save.Saved();
    }
    ASSERT_TRUE(saved);
    EXPECT_EQ(before, during);
    // Read again, the saved line counts.
    Exec(L"DELETE FROM temp.R_DAYSALERPT");
    EXPECT_NE(before, Staged(L"2024-01-01", L"2024-12-31", totals));
}

// Inside a transaction the report reads on the program's connection alone,
// and so sees the rows the transaction has written.
TEST_F(DaySaleReportTest, InsideATransactionTheUncommittedLinesCount)
{
    const ReportReaders four("4");
    Exec(L"BEGIN");
    Bill(30, L"XSD30", L"2024-07-01", 1, {{L"P1", L"", L"茶", 0, 1000, 1}}, {{1, 1000}});
    Exec(L"DELETE FROM temp.R_DAYSALERPT");
    std::wstring totals;
    const std::vector<std::wstring> rows = Staged(L"2024-01-01", L"2024-12-31", totals);
    Exec(L"ROLLBACK");
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(L"项目收入|2139.00|36.00|2175.00", rows[0]);
    EXPECT_EQ(L" *饮料|||1190.00", rows[2]);
}

} // namespace
} // namespace vel::testing
