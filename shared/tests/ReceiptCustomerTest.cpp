// Receipt headers and lines, accounts, deposits and points of customers.
#include "DBAdapterFixture.h"
#include "NewKeyCheck.h"

#include "CustomerBLL.h"
#include "Util.h"

#include <string>

namespace vel::testing {
namespace {

// Runs CCustomerBLL against the fixture's database and reads the resulting rows back with plain
// SQL. SetUp adds three customers or suppliers and two accounts, and the tests add the bills,
// deposits or points they need before calling the business layer. Return values are checked along
// with the tables, because callers tell success from failure by them: an id, a key, a count, 0 or
// -1. Expected texts are columns joined with separators, so a NULL in an unguarded column would
// blank the whole text. The numbers depend on the seeded rows, so a change in SetUp shifts them.
class ReceiptCustomerTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the inserts below need its tables. The default
        // account 现金 is not inserted here either, although several tests count on it.
        DBAdapterTest::SetUp();
        // C1 starts with 50 current and 20 initial points, which the points tests calculate from.
        // S1 has CustType 2, so a search for customers must pass it over.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurID,CurScore,InitScore) VALUES "
             L"(1,'C1','张三','zs','usd',50,20),(2,'S1','李四','ls','',0,0),(1,'C2','王五','ww','eur',0,0)");
        // Account 3 matches the currency of C2 but has an empty name, which sets up the fallback
        // in the currency test.
        Exec(L"INSERT INTO T_Account(AccID,AccType,AccName,IsDefault,CurAmount,CurID) VALUES "
             L"(2,'银行','美元户',0,0,'usd'),(3,'银行','',0,0,'eur')");
    }
    CString Text(const wchar_t* sql) { return Scalar(sql); }
};

TEST_F(ReceiptCustomerTest, LinesPointAtTheirSourceBill)
{
    // The code B1 is used in five tables, so only the bill type passed in can decide whose key a
    // line gets. Service records and cards are identified by their own id column here, not by a
    // FileKey.
    Exec(L"INSERT INTO T_Sale(BillCode,FileKey) VALUES ('B1','sale-key');"
         L"INSERT INTO T_Purchase(BillCode,FileKey) VALUES ('B1','pur-key');"
         L"INSERT INTO T_SaleOrderMain(BillCode,FileKey) VALUES ('B1','order-key');"
         L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID) VALUES ('rec-id','B1','C1','');"
         L"INSERT INTO T_CustSerCard(CSCID,BillCode,CustID,ProdID) VALUES ('card-id','B1','C1','P1');");
    // The repeated query expects this machine number in ClientNo of the lines.
    SetValue(L"MACHNO", L"M1");
    // Several types share one source: 1, 3 and 19 lead to the sale, 2 and 4 to the purchase. Type
    // 5 has no source among these tables, yet its line is still booked, with an empty key.
    struct Case {
        int type;
        const wchar_t* key;
    } cases[] = {{1, L"sale-key"}, {3, L"sale-key"}, {19, L"sale-key"}, {2, L"pur-key"},  {4, L"pur-key"},
                 {17, L"order-key"}, {9, L"rec-id"}, {10, L"rec-id"},  {11, L"card-id"}, {12, L"card-id"},
                 {5, L""}};
    CCustomerBLL bll;
    for (const Case& c : cases) {
        const int id = bll.InsertReceiptItem(L"1", L"SKD1", L"0", L"B1", c.type, L"C1", L"张三", 2, L"2024-03-05", L"",
                                             1, L"现金", 1, L"销售收入", 10, 5, 5, 0, 0);
        // The id goes into the query below, so a failed insert must end the test here.
        ASSERT_GT(id, 0) << c.type;
        CString sql;
        sql.Format(L"SELECT SrcBillFileKey||'|'||ClientBillCode||'|'||ClientNo FROM T_Receipts WHERE ID=%d", id);
        EXPECT_EQ(Scalar(sql), CString(c.key) + L"|SKD1|M1") << c.type;
    }
    // Nothing received and nothing from the balance: no line.
    EXPECT_EQ(bll.InsertReceiptItem(L"1", L"SKD1", L"0", L"B1", 1, L"C1", L"张三", 2, L"2024-03-05", L"", 1, L"现金", 1,
                                    L"销售收入", 10, 0, 10, 0, 0),
              -1);
    // One line for each of the eleven cases; the refused call with zero amounts added none.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), 11);
    // Received money is 0 but 4 comes from the balance, and that alone is enough for a line, even
    // with account 0 and no account name.
    EXPECT_GT(bll.InsertReceiptItem(L"1", L"SKD1", L"0", L"B1", 19, L"C1", L"张三", 2, L"2024-03-05", L"", 0, L"", 3,
                                    L"收订金/欠款", 10, 0, 10, 4, 0),
              0);
}

TEST_F(ReceiptCustomerTest, HeadersOnlyForMoneyReceived)
{
    CCustomerBLL bll;
    // With nothing received the header is refused, and the sign of that is an empty id rather than
    // an error code.
    EXPECT_EQ(bll.InsertReceiptMain(L"SKD1", L"1", L"B1", 3, L"C1", L"张三", L"店员", L"", L"2024-03-05", 10, 0, 10, 0),
              L"");
    // The quotes in the bill code, customer name and remark would end an SQL literal early if they
    // were not escaped.
    const CString id =
        bll.InsertReceiptMain(L"SKD2", L"1", L"B'1", 3, L"C1", L"张'三", L"店员", L"it's", L"2024-03-05", 10, 4, 6, 0);
    ASSERT_FALSE(id.IsEmpty());
    // The user is passed by name and stored as id 2. The key is checked by length only, because
    // its value differs on each run.
    EXPECT_EQ(Scalar(CString(L"SELECT RecCode||'|'||BillCode||'|'||UserID||'|'||(length(FileKey) BETWEEN 19 AND 32)||'|'||ClientBillCode||'|'||"
                             L"printf('%.2f',RecAmount) FROM T_ReceiptsMain WHERE ID=") +
                     id),
              L"SKD2|B'1|2|1|SKD2|4.00");
}

TEST_F(ReceiptCustomerTest, CustomersAreFoundOrMade)
{
    CCustomerBLL bll;
    // An existing customer is matched by exact name and its code is returned.
    EXPECT_EQ(bll.SaveBillCustomer(L"张三"), L"C1");
    // A supplier of that name is no customer.
    const CString code = bll.SaveBillCustomer(L"李四");
    EXPECT_TRUE(IsNewKey(code)) << code.ToUtf8();
    // The second call must find the customer that the first one made. Otherwise each bill for that
    // name would add another row, and the count of 2 below (supplier plus customer) would grow.
    EXPECT_EQ(bll.SaveBillCustomer(L"李四"), code);
    // A customer made on the fly has the defaults of the customer editor's
    // save: full price, no member level, no opening debt, and no currency
    // yet (the bill that made it sets that).
    EXPECT_EQ(Scalar(L"SELECT SearchCode||'|'||printf('%.1f',Discount)||'|'||VipTypeID||'|'||printf('%g',InitAmount)||'|'||"
                     L"IFNULL(Sex,'null')||'|'||IFNULL(CustPhotoID,'null')||'|'||IFNULL(CurID,'')||IFNULL(CurName,'') "
                     L"FROM T_Customer WHERE CustType=1 AND CustName='李四'"),
              L"ls|100.0|0|0|0|0|");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='李四'"), 2);
    // An empty name yields an empty code.
    EXPECT_EQ(bll.SaveBillCustomer(L""), L"");
}

TEST_F(ReceiptCustomerTest, AccountsMoveByIdAndName)
{
    CCustomerBLL bll;
    // A zero amount returns 0, which is distinct from both 1 for a moved amount and -1 for a
    // failure.
    EXPECT_EQ(bll.UpdateAccountAmount(2, L"", 0), 0);
    // With an empty name the id alone selects the account; with a name given, both have to match.
    EXPECT_EQ(bll.UpdateAccountAmount(2, L"", 12.5), 1);
    EXPECT_EQ(bll.UpdateAccountAmount(2, L"美元户", -2.5), 1);
    // An id and name that belong to no one account move nothing: a failure.
    EXPECT_EQ(bll.UpdateAccountAmount(2, L"现金", 100), -1);
    EXPECT_EQ(bll.UpdateAccountAmount(99, L"", 100), -1);
    // 12.5 - 2.5 = 10, so neither of the refused bookings of 100 reached the account.
    EXPECT_EQ(Scalar(L"SELECT CurAmount FROM T_Account WHERE AccID=2"), L"10");
}

TEST_F(ReceiptCustomerTest, BalanceComesFromDepositsThatStillHoldMoney)
{
    // Two deposits of 30 and 50; 10 of the first is already used.
    Exec(L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillType,CompanyCode,CompanyName,RecAmount,RecDate) VALUES "
         L"(1,'DJ1',0,17,'C1','张三',30,'2024-01-01'),(2,'DJ2',0,17,'C1','张三',50,'2024-02-01'),"
         L"(3,'DJ3',0,18,'C1','张三',99,'2024-01-01');"
         L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillType,AccountID,AccountName,RecAmount,BalanceAmount) VALUES "
         L"(1,'DJ1',0,17,2,'美元户',30,0),(2,'DJ2',0,17,1,'现金',50,0),(1,'DJ1',5,3,2,'美元户',0,10);");
    // DJ1 has 30 - 10 = 20 left and DJ2 has 50, so 40 is taken as 20 from the older deposit and 20
    // from the newer. DJ3 is of type 18 and does not count as a deposit.
    ASSERT_EQ(CCustomerBLL().UpdateAccountByCustBalance(L"C1", 9, L"SKD9", 3, L"2024-03-05", 40), 0);
    // Each new line keeps the header, code and account of the deposit it draws on, but carries the
    // id and code of the bill that spends the money.
    EXPECT_EQ(Scalar(L"SELECT group_concat(MainBillID||':'||RecCode||':'||BillID||':'||BillCode||':'||AccountName||':'||"
                     L"printf('%g',BalanceAmount)||':'||ProjectID,' ') FROM T_Receipts WHERE BillCode='SKD9'"),
              L"1:DJ1:9:SKD9:美元户:20:3 2:DJ2:9:SKD9:现金:20:3");
    // More than is left fails; no more than what is left was booked before
    // the caller rolls back.
    EXPECT_EQ(CCustomerBLL().UpdateAccountByCustBalance(L"C1", 10, L"SKD10", 1, L"2024-03-05", 100), -1);
    // After the first call only 50 - 20 = 30 is left in DJ2, so 30 of the wanted 100 is booked
    // before the call gives up.
    EXPECT_EQ(Scalar(L"SELECT printf('%g',SUM(BalanceAmount)) FROM T_Receipts WHERE BillCode='SKD10'"), L"30");
    // Without the table the SQL itself fails; that must come back as -1 with a log entry, not as
    // an exception.
    Exec(L"DROP TABLE T_Receipts");
    EXPECT_EQ(CCustomerBLL().UpdateAccountByCustBalance(L"C1", 11, L"SKD11", 3, L"2024-03-05", 5), -1);
    EXPECT_NE(LogText().find(L"CCustomerBLL::UpdateAccountByCustBalance_Error SQL:"), std::wstring::npos);
}

TEST_F(ReceiptCustomerTest, PointsOfABillAreTakenBack)
{
    CCustomerBLL bll;
    ASSERT_EQ(bll.InsertVipMemberScore(L"张三", L"XSD1", 3, L"", 100, 10), 1);
    ASSERT_EQ(bll.InsertVipMemberScore(L"张三", L"XSD1", 2, L"", 0, 5), 1);
    ASSERT_EQ(bll.InsertVipMemberScore(L"张三", L"XSD2", 3, L"", 0, 7), 1);
    EXPECT_EQ(Scalar(L"SELECT CompanyCode FROM T_VipMemberScore LIMIT 1"), L"C1");
    EXPECT_EQ(bll.DeleteBillScore(L"张三", L"XSD1", 3), 1);
    EXPECT_EQ(bll.DeleteBillScore(L"张三", L"XSD1", 2), 1);
    // Only taking back touches the customer here: 50 - 10 = 40 for type 3 and 20 - 5 = 15 for type
    // 2. The inserts above wrote score rows without raising either total, or CurScore would be 57.
    EXPECT_EQ(Scalar(L"SELECT printf('%g|%g',CurScore,InitScore) FROM T_Customer WHERE CustCode='C1'"), L"40|15");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipMemberScore"), 1);
    // Nothing to take back is no failure.
    EXPECT_EQ(bll.DeleteBillScore(L"张三", L"XSD9", 3), 1);
}

TEST_F(ReceiptCustomerTest, PointsThatCannotBeTakenBackAreAFailure)
{
    CCustomerBLL bll;
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
    ASSERT_EQ(bll.AddSaleScore(L"张三", L"XSD1", 3, L"", 10, 0), 1);
    // Read after the first booking, so the later comparison does not depend on how many points
    // that booking gave.
    const CString before = Scalar(L"SELECT printf('%g',CurScore) FROM T_Customer WHERE CustCode='C1'");
    // The trigger makes SQLite refuse the deletion of score rows, which both taking back and
    // booking again depend on.
    Exec(L"CREATE TRIGGER keep_scores BEFORE DELETE ON T_VipMemberScore BEGIN SELECT RAISE(ABORT,'refused'); END;");
    // Starts at -1 so that the 0 checked below can only come from the call.
    int result = -1;
    EXPECT_NO_THROW(result = bll.DeleteBillScore(L"张三", L"XSD1", 3));
    EXPECT_EQ(result, 0);
    // Puts the score back to its known value, so the next check measures the second booking alone.
    Exec(L"UPDATE T_Customer SET CurScore=" + before + L" WHERE CustCode='C1'");
    // Booking the bill again cannot replace its points: nothing is booked
    // and no transaction is left open.
    EXPECT_EQ(bll.AddSaleScore(L"张三", L"XSD1", 3, L"", 20, 0), 0);
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CurScore) FROM T_Customer WHERE CustCode='C1'"), before);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipMemberScore"), 1);
    // SQLite does not nest BEGIN, so this pair probes for a transaction that the failed booking
    // left open.
    db().BeginTransaction();
    db().CommitTransaction();
}

// The customer's CurID is matched with that of the accounts, and the result is an account name. A
// missing match or an empty name must fall back to 现金, never to an empty text.
TEST_F(ReceiptCustomerTest, TheAccountOfTheCustomersCurrency)
{
    struct Case {
        const wchar_t* cust;
        const wchar_t* account;
    } cases[] = {
        {L"张三", L"美元户"},   // an account in the customer's currency
        {L"王五", L"现金"},     // that account has no name: the default one
        {L"没有此人", L"现金"}, // no customer, no currency row
    };
    for (const Case& c : cases) EXPECT_EQ(CCustomerBLL().GetCustAccount(c.cust), c.account) << CString(c.cust);
}

} // namespace
} // namespace vel::testing
