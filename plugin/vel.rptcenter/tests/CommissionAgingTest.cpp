// The commission rule, whose performance an employee's name selects, the
// ages of customers' debts, and the extended profit report's rows and print
// statements.
#include "DBAdapterFixture.h"
#include "PrintDBAdapter.h"
#include "ProfitRows.h"
#include "RptCenterBLL.h"

namespace vel::testing {
namespace {

// Runs report queries of CRptCenterBLL on small shops built in a test database and compares the
// rows with sums worked out by hand. Commission cases store one setting and ask for its rate and
// bonus; employee cases count sales per name. Ageing cases write bills with owed amounts and read
// them back by age. Profit cases add purchases and fees to two fixed sales, and the last one
// carries the result on into a separate print database, which needs its own setup and teardown.
class CommissionTest : public DBAdapterTest {};

TEST_F(CommissionTest, TheRuleOfEachKindOfSetting)
{
    // The first three limits are upper ends and include themselves: 3000 still earns 3 percent,
    // which is 90. The fourth is a lower end that its rate must exceed: 6000 is above 5000 and
    // earns 5 percent, 300. With the limit of 8000 in the second list, 6000 and 8000 stay at 4
    // percent and 9000 gets 5.
    const wchar_t* const tiers = L"[{\"rowno\":\"1\",\"RefAmt\":\"1000\",\"BonusRate\":\"2\"},"
                                 L"{\"rowno\":\"2\",\"RefAmt\":\"3000\",\"BonusRate\":\"3\"},"
                                 L"{\"rowno\":\"3\",\"RefAmt\":\"5000\",\"BonusRate\":\"4\"},"
                                 L"{\"rowno\":\"4\",\"RefAmt\":\"5000\",\"BonusRate\":\"5\"}]";
    // A fourth limit above the third leaves amounts between them.
    const wchar_t* const gap = L"[{\"rowno\":\"1\",\"RefAmt\":\"1000\",\"BonusRate\":\"2\"},"
                               L"{\"rowno\":\"2\",\"RefAmt\":\"3000\",\"BonusRate\":\"3\"},"
                               L"{\"rowno\":\"3\",\"RefAmt\":\"5000\",\"BonusRate\":\"4\"},"
                               L"{\"rowno\":\"4\",\"RefAmt\":\"8000\",\"BonusRate\":\"5\"}]";
    // A fixed rate is a percentage, 2000 x 5 / 100 = 100, while a fixed amount is paid per unit, 3
    // x 10 = 30. Tiers given as a single object instead of an array yield a rate of 0 and no
    // bonus.
    const struct {
        const wchar_t* type;
        const wchar_t* val;
        double amount, rate, bonus;
    } cases[] = {
        {L"固定比例", L"5", 2000, 5, 100},
        {L"固定金额", L"10", 3, 10, 30},
        {L"阶梯比例", tiers, 800, 2, 16},
        {L"阶梯比例", tiers, 3000, 3, 90},
        {L"阶梯比例", tiers, 6000, 5, 300},
        {L"阶梯比例", tiers, 0, 2, 0},
        {L"阶梯比例", gap, 6000, 4, 240},
        {L"阶梯比例", gap, 8000, 4, 320},
        {L"阶梯比例", gap, 9000, 5, 450},
        {L"阶梯比例", L"{\"RefAmt\":\"1\"}", 500, 0, 0},
        {L"阶梯比例", L"", 500, 0, 0},
    };
    for (const auto& c : cases) {
        // Every case stores type 1, so the row of the case before has to go first.
        Exec(L"DELETE FROM T_BonusSetting");
        db().ExecBound(L"INSERT INTO T_BonusSetting(TypeID,BonusType,BonusVal) VALUES(1,?,?)",
                       {CString(c.type), CString(c.val)});
        // No case expects -1, so a rate that CalcBonus left unwritten would fail.
        double rate = -1;
        EXPECT_DOUBLE_EQ(c.bonus, CRptCenterBLL::CalcBonus(1, c.amount, rate)) << c.type << " " << c.amount;
        EXPECT_DOUBLE_EQ(c.rate, rate) << c.type << " " << c.amount;
    }
    // No setting at all: a fixed rate of 0.
    CString type, val;
    // The loop stored settings for type 1 only, so type 3 has no row.
    CRptCenterBLL::GetBonusSetting(3, type, val);
    EXPECT_EQ(CString(L"固定比例"), type);
    EXPECT_EQ(CString(L"0"), val);
}

TEST_F(CommissionTest, AnEmployeeNameSelectsThatEmployeeOrNobody)
{
    AddProduct(db(), L"P1", L"A01", L"绿茶");
    db().ExecDML(L"INSERT INTO T_User(ID,UserName) VALUES(11,'小王'),(12,'小李')");
    // The last value of each sale is the seller's user ID: 11 sells twice and 12 once.
    AddSale(db(), {L"E1", L"2024-05-03", L"顾客甲", L"P1", L"", 1, 10, 10, 1, 1, 0, 0, 11});
    AddSale(db(), {L"E2", L"2024-05-04", L"顾客甲", L"P1", L"", 2, 10, 20, 1, 1, 0, 0, 12});
    AddSale(db(), {L"E3", L"2024-05-05", L"顾客甲", L"P1", L"", 3, 10, 30, 1, 1, 0, 0, 11});
    // Neither 无此人 nor O'Neil is a user here. Both must give no rows rather than everybody's, and
    // the quote must not break the statement.
    const struct {
        const wchar_t* user;
        const wchar_t* counts;
    } cases[] = {{L"", L"小李:1,小王:2"}, {L"小王", L"小王:2"}, {L"无此人", L""}, {L"O'Neil", L""}};
    for (const auto& c : cases) {
        CString got;
        // Joining the rows into one text checks their order along with names and counts.
        for (CppSQLite3Query q = CRptCenterBLL::GetEmpPerformList(L"产品", L"次数", L"2024-05-01", L"2024-05-31", c.user);
             !q.eof(); q.nextRow())
            got += CString(got.IsEmpty() ? L"" : L",") + q.getStringField(L"UserName") + L":" + q.getStringField(L"Amount");
        EXPECT_EQ(CString(c.counts), got) << c.user;
        int rows = 0;
        for (CppSQLite3Query q = CRptCenterBLL::GetEmpProdPerformList(L"2024-05-01", L"2024-05-31", c.user); !q.eof();
             q.nextRow())
            ++rows;
        // There is only one product, so a seller's bills fall into one row: the two of 小王 count as
        // 1 here.
        EXPECT_EQ(CString(c.counts).IsEmpty() ? 0 : (CString(c.user).IsEmpty() ? 2 : 1), rows) << c.user;
    }
}

class AgingTest : public DBAdapterTest {
protected:
    // The default term of -1 writes no extension row, whereas 0 would write one with a term of
    // zero days. Any name besides 顾客甲 and 顾客乙 gets the code C3, so two further customers in one
    // test would share it.
    void Bill(const wchar_t* bill, const wchar_t* cust, const wchar_t* date, double owe, int term = -1)
    {
        ProfitSale s{bill, date, cust, nullptr, L"", 0, 0, owe};
        s.owe = owe;
        AddSale(db(), s);
        db().ExecBound(L"UPDATE T_Sale SET CompanyCode=? WHERE BillCode=?",
                       {CString(cust) == L"顾客甲" ? CString(L"C1") : CString(cust) == L"顾客乙" ? CString(L"C2") : CString(L"C3"),
                        CString(bill)});
        if (term >= 0)
            db().ExecBound(L"INSERT INTO T_BillExtend(BillID,PaymentTime) VALUES(?,?)", {CString(bill), term});
    }
    // "name|owed|F1|...|F5" per row.
    std::vector<CString> Rows(const wchar_t* cust, const wchar_t* cutOff, const wchar_t* buckets = L"0|30|60|90|180")
    {
        std::vector<CString> out;
        for (CppSQLite3Query q = CRptCenterBLL::GetPaymentList(cust, cutOff, buckets); !q.eof(); q.nextRow()) {
            CString row;
            // Amounts are rounded to two decimals, so rows compare as plain text.
            row.Format(L"%s|%.2f|%.2f|%.2f|%.2f|%.2f|%.2f", q.getStringField(L"CompanyName").GetString(),
                       q.getFloatField(L"OweAmount"), q.getFloatField(L"F1"), q.getFloatField(L"F2"),
                       q.getFloatField(L"F3"), q.getFloatField(L"F4"), q.getFloatField(L"F5"));
            out.push_back(row);
        }
        return out;
    }
};

TEST_F(AgingTest, AgesCountToTheCutOffDate)
{
    // Ages at 2024-07-01: 29, 30, 179, 180 days, one of 45 days less a
    // 10-day term, one not yet due, one after the cut-off.
    Bill(L"A1", L"顾客甲", L"2024-06-02", 1);
    // An age equal to a limit belongs to the column that starts there: 29 days fall in F1 but 30
    // in F2, and 179 in F4 but 180 in F5.
    Bill(L"A2", L"顾客甲", L"2024-06-01", 2);
    Bill(L"A3", L"顾客甲", L"2024-01-04", 4);
    Bill(L"A4", L"顾客甲", L"2024-01-03", 8);
    Bill(L"A5", L"顾客乙", L"2024-05-17", 16, 10);
    // The term is taken off the age. At 2024-07-01 this bill is at 45 - 10 = 35 days, in F2, and
    // the next at 6 - 30, below zero. By 2024-08-01 they reach 66 and 7 days, in F3 and F1.
    Bill(L"A6", L"顾客乙", L"2024-06-25", 32, 30);
    Bill(L"A7", L"顾客乙", L"2024-07-02", 64);
    Bill(L"A8", L"顾客乙", L"2024-05-01", 0); // nothing owed
    // Each amount is a different power of two, so a sum tells which bills are in it: 48 is 16 +
    // 32. The 32 not yet due counts as owed but appears in no age column.
    EXPECT_EQ((std::vector<CString>{L"顾客甲|15.00|1.00|2.00|0.00|4.00|8.00", L"顾客乙|48.00|0.00|16.00|0.00|0.00|0.00"}),
              Rows(L"", L"2024-07-01"));
    EXPECT_EQ((std::vector<CString>{L"顾客乙|48.00|0.00|16.00|0.00|0.00|0.00"}), Rows(L"顾客乙", L"2024-07-01"));
    // A later cut-off: everything is older and the last bill counts.
    EXPECT_EQ((std::vector<CString>{L"顾客乙|112.00|32.00|64.00|16.00|0.00|0.00"}), Rows(L"顾客乙", L"2024-08-01"));
    // Too few limits: the default ones.
    EXPECT_EQ(Rows(L"", L"2024-07-01"), Rows(L"", L"2024-07-01", L"0|10"));
    // A quote in the name is part of the name.
    Bill(L"A9", L"O'Neil", L"2024-06-20", 5);
    EXPECT_EQ((std::vector<CString>{L"O'Neil|5.00|5.00|0.00|0.00|0.00|0.00"}), Rows(L"O'Neil", L"2024-07-01"));
}

class ProfitExTest : public DBAdapterTest {
protected:
    // The print database is created anew in the test's folder, so no print rows carry over from
    // another test.
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        CPrintDBAdapter::RecreatePrintDB(Folder() + L"/PrintDB.db");
        AddProduct(db(), L"P1", L"A01", L"绿茶");
        AddProduct(db(), L"P2", L"B01", L"衬衫");
        // These two sales are dated March and June, outside the May period both tests ask for, yet
        // their 90 + 50 = 140 is expected in the results. The sales total is therefore not limited
        // to the period.
        AddSale(db(), {L"X1", L"2024-03-01", L"顾客甲", L"P1", L"", 4, 25, 100, 0.9});
        AddSale(db(), {L"X2", L"2024-06-01", L"顾客乙", L"P1", L"", 2, 25, 50});
    }
    // The print database is closed before its instance is destroyed, and both before the base
    // fixture ends.
    void TearDown() override
    {
        CPrintDBAdapter::GetInstance()->CloseDB();
        CPrintDBAdapter::DestroyInstance();
        DBAdapterTest::TearDown();
    }
    // The bill's header is written on the first call only; later calls with the same code add
    // lines. Passing another date then would change the line's date but not the header's.
    void Purchase(const wchar_t* bill, const wchar_t* date, const wchar_t* prod, double count, double amount)
    {
        if (db().QueryBound(L"SELECT 1 FROM T_Purchase WHERE BillCode=?", {CString(bill)}).eof())
            db().ExecBound(L"INSERT INTO T_Purchase(BillCode,CompanyCode,CompanyName,DiscountRate,BillDate) "
                           L"VALUES(?,'S1','供应商甲',1,?)",
                           {CString(bill), CString(date)});
        db().ExecBound(L"INSERT INTO T_PurchaseList(PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,BillDate,"
                       L"ProdCount,ProdAmount,IsSystem) VALUES(?,'S1','供应商甲',?,'',?,?,?,0)",
                       {CString(bill), CString(prod), CString(date), count, amount});
    }
    // A fee is tied to its purchase by bill code, and its caption decides which field of the
    // report it lands in.
    void Fee(const wchar_t* bill, const wchar_t* caption, int account, double amount)
    {
        db().ExecBound(L"INSERT INTO T_Receipts(RecCode,BillID,BillCode,BillType,RecAmount,AccountID,ProjectName) "
                       L"VALUES('F',0,?,6,?,?,?)",
                       {CString(bill), amount, account, CString(caption)});
    }
};

TEST_F(ProfitExTest, OneRowPerPurchaseBillWithSalesOnceAndConvertedFees)
{
    // Captions map to Num1 and Num3 only, so Num2 has to stay 0.00 in the row.
    Exec(L"INSERT INTO T_BillExtendSet(ExtendID,BillType,PageType,Caption,FieldKey) VALUES"
         L"('e1','进货单',1,'入场费','Num1'),('e2','进货单',1,'搬运','Num3')");
    Exec(L"INSERT INTO T_Account(AccID,AccName,CurID) VALUES(71,'美元户','54c9fe7f6dd4d7ba8c3cb2af47b2d93'),"
         L"(72,'人民币户','d6e0b5daab6546948ef7019caa4109ee')");
    // Two lines of one product on one bill, and a second product.
    Purchase(L"J1", L"2024-05-02", L"P1", 10, 60);
    // The bill sums to 10 + 5 + 1 = 16 pieces and 60 + 30 + 20 = 110 in cost. P1 is on two lines,
    // so adding its sales per line would count the 140 twice.
    Purchase(L"J1", L"2024-05-02", L"P1", 5, 30);
    Purchase(L"J1", L"2024-05-02", L"P2", 1, 20);
    Purchase(L"J2", L"2024-04-02", L"P1", 1, 6); // before the period
    Exec(L"INSERT INTO T_BillExtend(BillID,Text1,Text11) VALUES('J1','B-7','2024-05-20')");
    Fee(L"J1", L"入场费", 71, 10); // in dollars
    Fee(L"J1", L"搬运", 72, 8);
    Fee(L"J1", L"杂项", 72, 99); // no such field

    CppSQLite3Query q = CRptCenterBLL::GetSaleProfitExList(L"2024-05-01", L"2024-05-31");
    std::vector<CString> rows;
    for (; !q.eof(); q.nextRow()) {
        CString row;
        // Num1 needs three decimals, as the converted fee is 10 x 6.0748 = 60.748.
        row.Format(L"%s|%s|%s|%.2f|%.2f|%.2f|%.3f|%.2f|%.2f", q.getStringField(L"BillCode").GetString(),
                   q.getStringField(L"Text1").GetString(), q.getStringField(L"Text11").GetString(),
                   q.getFloatField(L"ProdCount"), q.getFloatField(L"PurCost"), q.getFloatField(L"SaleAmount"),
                   q.getFloatField(L"Num1"), q.getFloatField(L"Num2"), q.getFloatField(L"Num3"));
        rows.push_back(row);
    }
    // Sales of P1: 100 x 0.9 + 50, once; the dollar fee at 6.0748.
    EXPECT_EQ((std::vector<CString>{L"J1|B-7|2024-05-20|16.00|110.00|140.00|60.748|0.00|8.00"}), rows);
}

TEST_F(ProfitExTest, ThePrintRowsKeepTextsThatHoldQuotes)
{
    Purchase(L"J1", L"2024-05-02", L"P1", 10, 60);
    // Doubled quotes are SQL's way to write one, so the stored texts are O'Neil批 and 中'国.
    Exec(L"INSERT INTO T_BillExtend(BillID,Text1,Text2) VALUES('J1','O''Neil批','中''国')");
    CStringArray sql;
    // The return value counts report rows, not statements: one row comes with two statements.
    ASSERT_EQ(1, CRptCenterBLL::MakeSaleProfitExPrintSql(L"2024-05-01", L"2024-05-31", sql));
    ASSERT_EQ(2, sql.GetSize());
    // The statements run as plain text in the other database, so a quote they failed to escape
    // would end its string early.
    ASSERT_TRUE(CPrintDBAdapter::GetInstance()->ExecSqlList(sql));
    CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(
        L"SELECT BillCode,Text1,Text2,ProdCount,CostPrice,SaleAmount FROM R_SaleProfitData");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(CString(L"J1"), CString(q.getStringField(0)));
    EXPECT_EQ(CString(L"O'Neil批"), CString(q.getStringField(1)));
    EXPECT_EQ(CString(L"中'国"), CString(q.getStringField(2)));
    EXPECT_DOUBLE_EQ(10, q.getFloatField(3));
    // CostPrice holds the cost of the whole bill: 60 for ten pieces, not 6 each.
    EXPECT_DOUBLE_EQ(60, q.getFloatField(4));
    EXPECT_DOUBLE_EQ(140, q.getFloatField(5));
}

} // namespace
} // namespace vel::testing
