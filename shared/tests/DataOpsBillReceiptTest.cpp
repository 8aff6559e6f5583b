// Stand-alone money records: directions, partners and projects found or
// made, replacement under the same code, numbering, and their removal.
#include "DBAdapterFixture.h"

#include "AccountBLL.h"
#include "VelDataCommon.h"

#include <string>

namespace vel::testing {
namespace {

// Saves and removes stand-alone receipts and payments, then reads the tables back with SQL to see
// what was booked. SetUp runs before each test on top of the base fixture and leaves accounts 1 to
// 3 to book on: cash at 100, a bank account at 100 in usd, and one at 0 with no currency. Tests
// that loop over receipt kinds clear the receipt tables and reset balances at the top of a pass,
// so passes do not build on each other. Balance is the shared probe for what an account holds
// after a call.
class BillReceiptTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: account 1 is only updated below, not inserted, so it
        // must exist by then.
        DBAdapterTest::SetUp();
        Exec(L"INSERT INTO T_Account(AccID,AccType,AccName,IsDefault,CurAmount,CurID) VALUES "
             L"(2,'银行','银行',0,100,'usd'),(3,'微信','微信',0,0,'')");
        Exec(L"INSERT INTO T_Currency(CurID,CurName,ExRate) VALUES ('usd','美元',7.25)");
        Exec(L"UPDATE T_Account SET CurAmount=100 WHERE AccID=1");
    }
    // IFNULL turns an empty amount into 0, but a missing account gives no row at all, so pass an
    // id that exists: stod throws on text without a number.
    double Balance(int acc)
    {
        CString sql;
        sql.Format(L"SELECT IFNULL(CurAmount,0) FROM T_Account WHERE AccID=%d", acc);
        return std::stod(Scalar(sql).ToUtf8());
    }
};

// An empty account name books on account 1, and an empty code draws a number. Kinds 5 and 13 bring
// money in, 6 and 14 pay it out, so 10 on a balance of 100 gives 110 or 90.
TEST_F(BillReceiptTest, KindsMoveTheAccountAndFindTheirPartner)
{
    struct Case {
        int kind;
        double balance;        // cash after 10 went through
        const wchar_t* prefix; // of the drawn number
        int partnerType;
    } cases[] = {
        {5, 110, L"SKD", 1},
        {13, 110, L"SKD", 1},
        {6, 90, L"FKD", 2},
        {14, 90, L"FKD", 2},
    };
    for (const Case& c : cases) {
        // The partner goes too, since one left from an earlier pass could be found again and hide
        // that none was made.
        Exec(L"DELETE FROM T_ReceiptsMain; DELETE FROM T_Receipts; DELETE FROM T_Customer WHERE CustName='王五'; "
             L"UPDATE T_Account SET CurAmount=100 WHERE AccID=1;");
        ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(c.kind, L"", L"B1", L"", L"", L"2024-03-05", L"r", L"王五", 10))
            << c.kind;
        EXPECT_DOUBLE_EQ(Balance(1), c.balance) << c.kind;
        const CString code = Scalar(L"SELECT RecCode FROM T_ReceiptsMain");
        EXPECT_EQ(code.Left(3), c.prefix) << c.kind;
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='王五' AND CustType=%d AND length(CustCode) BETWEEN 19 AND 32 AND "
                   L"CurName='人民币'",
                   c.partnerType);
        EXPECT_EQ(Count(sql), 1) << c.kind;
        // The line hangs under the header the insert made, and carries its
        // partner, default account id and the empty account name passed.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts r JOIN T_ReceiptsMain m ON r.MainBillID=m.ID AND "
                        L"r.RecCode=m.RecCode AND r.CompanyCode=m.CompanyCode WHERE r.AccountID=1 AND "
                        L"r.AccountName='' AND r.ProjectName='' AND m.ClientBillCode=m.RecCode"),
                  1)
            << c.kind;
        // The number was used up.
        EXPECT_NE(db().GetNewBillCode(std::wstring(c.prefix) == L"SKD" ? 4 : 6, L"2024-03-05", 0), code) << c.kind;
    }
}

TEST_F(BillReceiptTest, NothingToWriteAndUnknownKinds)
{
    // An amount of 0 counts as done with no row written, while kind 1 is refused even with an
    // amount.
    EXPECT_TRUE(CVelDataCommon::SaveBillReceipt(6, L"", L"B1", L"", L"", L"2024-03-05", L"", L"", 0));
    EXPECT_FALSE(CVelDataCommon::SaveBillReceipt(1, L"", L"B1", L"", L"", L"2024-03-05", L"", L"", 10));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain") + Count(L"SELECT COUNT(*) FROM T_Receipts"), 0);
    EXPECT_DOUBLE_EQ(Balance(1), 100);
}

TEST_F(BillReceiptTest, MissingProjectIsMadeOnceWithTheNextId)
{
    // Read before the first save, because that save inserts the project and raises the maximum.
    const int next = Count(L"SELECT MAX(ID) FROM T_Project") + 1;
    // The first pass makes the project and the second must find it by name, so both lines end up
    // with the same ProjectID.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(6, L"", L"B1", L"", L"快递费", L"2024-03-05", L"", L"", 3));
    }
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_Project WHERE ID=%d AND ProjectName='快递费' AND ProjectType=3 AND "
               L"AccountType='支出' AND SearchCode='kdf' AND CreateDate='2024-03-05'",
               next);
    EXPECT_EQ(Count(sql), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Project WHERE ProjectName='快递费'"), 1);
    sql.Format(L"SELECT COUNT(*) FROM T_Receipts WHERE ProjectID=%d", next);
    EXPECT_EQ(Count(sql), 2);
}

// Saving under a used code takes the old booking back and books the new one. For kind 5, account 2
// goes from 100 to 130 and back to 100, and account 3 from 100 to 120; for kind 6, account 3 ends
// at 80.
TEST_F(BillReceiptTest, SameCodeReplacesTheRecord)
{
    struct Case {
        int kind;
        bool transferCounter; // counter 8 moves when a code is given
    } cases[] = {{5, false}, {6, false}, {13, true}, {14, true}};
    for (const Case& c : cases) {
        // The account update has no WHERE because account 3 starts at 0 and must stand at 100 as
        // well. Emptying T_BillCode restarts the counters, which the fixed number at the end of
        // the pass relies on.
        Exec(L"DELETE FROM T_ReceiptsMain; DELETE FROM T_Receipts; DELETE FROM T_BillCode; "
             L"UPDATE T_Account SET CurAmount=100;");
        const CString before = db().GetNewBillCode(8, L"2024-03-05", 0);
        ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(c.kind, L"REC1", L"", L"银行", L"", L"2024-03-05", L"", L"", 30));
        ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(c.kind, L"REC1", L"", L"微信", L"", L"2024-03-05", L"", L"", 20));
        const bool in = c.kind == 5 || c.kind == 13;
        EXPECT_DOUBLE_EQ(Balance(2), 100) << c.kind;
        EXPECT_DOUBLE_EQ(Balance(3), in ? 120 : 80) << c.kind;
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode='REC1'"), 1) << c.kind;
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE RecCode='REC1'"), 1) << c.kind;
        EXPECT_EQ(db().GetNewBillCode(8, L"2024-03-05", 0) != before, c.transferCounter) << c.kind;
        // A given code must not move counter 4, so the next number is still the first of the
        // month: SKD, 202403, 0001.
        EXPECT_EQ(db().GetNewBillCode(4, L"2024-03-05", 0), L"SKD2024030001") << c.kind;
    }
}

TEST_F(BillReceiptTest, ProcessValuesAreStamped)
{
    SetValue(L"_CURLOGIN", L"2");
    SetValue(L"_ISCLIENT", L"1");
    SetValue(L"MACHNO", L"M'7");
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"B'1", L"", L"", L"2024-03-05", L"it's", L"O'Brien", 1));
    // In SQLite one NULL operand makes the whole joined text NULL, so a column left unstamped
    // fails the comparison. The parentheses matter: || binds tighter than BETWEEN, which would
    // otherwise test the joined text.
    EXPECT_EQ(Scalar(L"SELECT UserID||'|'||IsClient||'|'||ClientNo||'|'||BillCode||'|'||Remark||'|'||CompanyName||'|'||"
                     L"(length(FileKey) BETWEEN 19 AND 32) FROM T_ReceiptsMain"),
              L"2|1|M'7|B'1|it's|O'Brien|1");
}

TEST_F(BillReceiptTest, RatesAndFieldLookUps)
{
    // The usd account gets its currency's rate; an account without a currency and a name without
    // an account both give 0.
    EXPECT_DOUBLE_EQ(CVelDataCommon::GetAccountRateByName(L"银行"), 7.25);
    EXPECT_DOUBLE_EQ(CVelDataCommon::GetAccountRateByName(L"微信"), 0);
    EXPECT_DOUBLE_EQ(CVelDataCommon::GetAccountRateByName(L"没有' OR '1'='1"), 0);
    EXPECT_EQ(CVelDataCommon::GetTableFieldStr(L"AccName", L"T_Account", L"AccID", L"2"), L"银行");
    EXPECT_EQ(CVelDataCommon::GetTableFieldStr(L"AccName", L"T_Account", L"AccName", L"x' OR '1'='1"), L"");
    EXPECT_EQ(CVelDataCommon::GetTableFieldStr(L"NoColumn", L"T_Account", L"AccID", L"2"), L"");

    // Sale 5 has an empty FileKey so that the empty key below has a row it could match; the answer
    // must still be 0, not 5.
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,FileKey) VALUES (4,'XSD4','fk4'),(5,'XSD5','')");
    struct Case {
        const wchar_t* key;
        const wchar_t* field;
        const wchar_t* value;
    } cases[] = {{L"fk4", L"SaleID", L"4"}, {L"fk4", L"BillCode", L"XSD4"}, {L"", L"SaleID", L"0"},
                 {L"nope", L"SaleID", L"0"}, {L"fk4' OR '1'='1", L"SaleID", L"0"}, {L"fk4", L"NoColumn", L"0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(CVelDataCommon::GetFieldByFileKey(c.key, L"T_Sale", c.field), c.value) << CString(c.key);
    }
}

TEST_F(BillReceiptTest, RemovingARecordReturnsEveryLineToItsAccount)
{
    struct Case {
        int kind;
        double sign; // how the removal moves the accounts
    } cases[] = {{5, -1}, {13, -1}, {1, -1}, {6, +1}, {14, +1}, {2, +1}};
    for (const Case& c : cases) {
        Exec(L"DELETE FROM T_ReceiptsMain; DELETE FROM T_Receipts; UPDATE T_Account SET CurAmount=100;");
        CString sql;
        // R1 has lines on two accounts, and the line of R2 must stay. Removing R1 of kind 5 leaves
        // 100 - 30 = 70 and 100 - 12.5 = 87.5; for kind 6 it is 130 and 112.5.
        sql.Format(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillType) VALUES ('R1',0,%d);"
                   L"INSERT INTO T_Receipts(RecCode,BillID,BillType,AccountID,RecAmount) VALUES ('R1',0,%d,2,30),"
                   L"('R1',0,%d,3,12.5),('R2',0,%d,3,99);",
                   c.kind, c.kind, c.kind, c.kind);
        Exec(sql);
        EXPECT_TRUE(CAccountBLL().DeleteRecPayRecord(L"R1")) << c.kind;
        EXPECT_DOUBLE_EQ(Balance(2), 100 + c.sign * 30) << c.kind;
        EXPECT_DOUBLE_EQ(Balance(3), 100 + c.sign * 12.5) << c.kind;
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), 1) << c.kind;
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain"), 0) << c.kind;
    }
    // The R2 line of the last pass is still in the table, so a refused call that deleted anyway
    // would show in the count.
    EXPECT_FALSE(CAccountBLL().DeleteRecPayRecord(L""));
    EXPECT_FALSE(CAccountBLL().DeleteRecPayRecord(L"R9"));
    EXPECT_FALSE(CAccountBLL().DeleteRecPayRecord(L"R2' OR '1'='1"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), 1);
}

} // namespace
} // namespace vel::testing
