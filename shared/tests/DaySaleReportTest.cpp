// The day business report's rows: each bill's money counted once (its card
// part under the cards, the rest as project income), product sales per type,
// the card money per card name and the card consumption, from a small shop
// that has every kind of bill, card operation and money line.
#include "DBAdapterFixture.h"

#include <set>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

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
         {L"项目收入|140.00|36.00|176.00", L" *服装|||56.00", L" *饮料|||90.00", L"会员办卡|225.00|150.00|375.00",
          L" *次卡|-5.00|10.00|5.00", L" *金卡|230.00|70.00|300.00", L"划卡合计|||", L" *金额|25.00||",
          L" *次数|3.00||"},
         L"365.00|186.00"},
        {L"2024-03-05",
         L"2024-03-06",
         {L"项目收入|1139.00|36.00|1175.00", L" *服装|||56.00", L" *饮料|||190.00", L"会员办卡|225.00|150.00|375.00",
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

} // namespace
} // namespace vel::testing
