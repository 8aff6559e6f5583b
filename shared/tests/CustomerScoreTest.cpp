// Customer points: booking, taking back, the movement list and the recompute
// from the receipts.
#include "DBAdapterFixture.h"

#include "CustomerBLL.h"
#include "DBSchema.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"

#include <sqlite3.h>

#include <string>

namespace vel::testing {
namespace {

// Checks how CCustomerBLL keeps a customer's points: totals in T_Customer (CurScore, InitScore)
// and one row per movement in T_VipMemberScore, which have to change together. The points rate is
// the AMOUNTTOSCORE setting, shared state that tests set before the call that depends on it. State
// and the derived fixture's All pack totals and movements into one string, so a half-done change
// shows up in a single comparison. The tests go from single bookings through failures inside a
// transaction, the movement list and its indexes to the full recompute from T_ReceiptsMain.
class CustomerScoreTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurScore,InitScore) VALUES "
             L"(1,'C1','张三','zs',0,0),(1,'C2','O''Brien','ob',0,0),(1,'C0','默认客户','mr',0,0)");
        // At rate 1 an amount of 12 earns 12 points; tests that set no rate of their own count on
        // this.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
    }
    // CurScore|InitScore of a customer and the number of its movements.
    CString State(const wchar_t* code)
    {
        CString sql;
        // Format turns %%g into %g, which SQLite's own printf then formats. The customer code
        // fills both placeholders, one for the movement count and one for the customer row.
        sql.Format(L"SELECT printf('%%g|%%g',CurScore,InitScore)||'|'||(SELECT COUNT(*) FROM T_VipMemberScore WHERE "
                   L"CompanyCode='%s') FROM T_Customer WHERE CustCode='%s'",
                   code, code);
        return Scalar(sql);
    }
    // SQLite's autocommit flag is 0 exactly while a transaction is open on the connection.
    bool InTransaction() { return sqlite3_get_autocommit(db().m_db.getHandle()) == 0; }
};

TEST_F(CustomerScoreTest, BookingFollowsTypeRateAndCustomer)
{
    // The cases run in order on one database, so each expected state builds on the one before: 9
    // points, then 9+2=11, then XSD1 rebooked at 12 instead of 9 gives 14. Inserting or moving a
    // case changes the states after it.
    struct Case {
        const char* name;
        const wchar_t* cust;
        const wchar_t* code;
        // Types 3 (bill) and 4 (receipt) earn points from the amount; types 1 (exchange) and 2
        // (opening adjustment) take the points as given. Type 2 moves InitScore, the others
        // CurScore.
        int type;
        // Earned points are the amount divided by the rate, rounded down: 95/10 gives 9, and
        // -9.5/1 gives -10, which takes CurScore from 18 to 8.
        double amount, points;
        // The rate limits only earned points: the exchange of -50 is booked although the rate is
        // 0.
        const wchar_t* rate;
        // FALSE means nothing was booked, but TRUE does not prove a booking: the default customer
        // returns TRUE and gets no row.
        BOOL result;
        const wchar_t* state; // CurScore|InitScore|rows of C1
        const wchar_t* remark; // of the newest movement, or nullptr
    } cases[] = {
        {"rate 10 and 95 earn 9", L"张三", L"XSD1", 3, 95, 0, L"10", TRUE, L"9|0|1", L"单据[XSD1]产生积分[9]"},
        {"the caller's points are ignored for a bill", L"张三", L"XSD2", 3, 20, 500, L"10", TRUE, L"11|0|2",
         L"单据[XSD2]产生积分[2]"},
        {"too little for a point", L"张三", L"XSD3", 3, 9.99, 0, L"10", FALSE, L"11|0|2", nullptr},
        {"the same bill again replaces its points", L"张三", L"XSD1", 3, 120, 0, L"10", TRUE, L"14|0|2",
         L"单据[XSD1]产生积分[12]"},
        {"a rate of 2.5 is taken as 2", L"张三", L"SKD1", 4, 5, 0, L"2.5", TRUE, L"16|0|3", L"单据[SKD1]产生积分[2]"},
        {"receipt points are not replaced", L"张三", L"SKD1", 4, 5, 0, L"2", TRUE, L"18|0|4", nullptr},
        {"a negative amount is rounded down", L"张三", L"XSD4", 3, -9.5, 0, L"1", TRUE, L"8|0|5",
         L"单据[XSD4]产生积分[-10]"},
        {"rate below one books nothing", L"张三", L"XSD5", 3, 100, 0, L"0.5", FALSE, L"8|0|5", nullptr},
        {"rate not a number books nothing", L"张三", L"XSD5", 3, 100, 0, L"abc", FALSE, L"8|0|5", nullptr},
        {"rate empty books nothing", L"张三", L"XSD5", 3, 100, 0, L"", FALSE, L"8|0|5", nullptr},
        {"exchange takes points", L"张三", L"", 1, 0, -50, L"0", TRUE, L"-42|0|6", L"兑换"},
        {"exchange of nothing", L"张三", L"", 1, 0, 0, L"1", FALSE, L"-42|0|6", nullptr},
        {"opening adjustment moves InitScore only", L"张三", L"ignored", 2, 0, 30, L"1", TRUE, L"-42|30|7",
         L"兑换"},
        {"default customer earns nothing and succeeds", L"默认客户", L"XSD9", 3, 100, 0, L"1", TRUE, L"-42|30|7",
         nullptr},
        {"unknown customer books nothing", L"李四", L"XSD9", 3, 100, 0, L"1", FALSE, L"-42|30|7", nullptr},
    };
    for (const Case& c : cases) {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", c.rate);
        EXPECT_EQ(CCustomerBLL().SaveBillScore(c.cust, c.code, c.type, L"兑换", c.amount, c.points), c.result)
            << c.name;
        EXPECT_EQ(State(L"C1"), c.state) << c.name;
        if (c.remark) {
            // After XSD1 is booked again its remark is on the highest ID, so the old movement is
            // replaced by a new row rather than updated in place.
            EXPECT_EQ(Scalar(L"SELECT Remark FROM T_VipMemberScore ORDER BY ID DESC LIMIT 1"), c.remark) << c.name;
        }
        // A transaction left open here would swallow the bookings of the following cases.
        EXPECT_FALSE(InTransaction()) << c.name;
    }
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipMemberScore WHERE CompanyName='默认客户' OR CompanyName='李四'"), 0);
    EXPECT_NE(LogText().find(L"积分规则[0.5]无效"), std::wstring::npos);
    EXPECT_NE(LogText().find(L"积分规则[abc]无效"), std::wstring::npos);
}

TEST_F(CustomerScoreTest, ExchangesAndAdjustmentsGetTheirOwnDocumentNumbers)
{
    CCustomerBLL bll;
    // Asking for the number does not use it up: the exchange booked below must still receive this
    // same code, even with a refused booking in between.
    const CString first = CDBAdapter::GetInstance()->GetNewBillCode(9, vel::billdata::Today(), 0);
    ASSERT_EQ(first.Left(4), L"JFTZ");
    // Nothing booked takes no number.
    EXPECT_FALSE(bll.SaveBillScore(L"张三", L"", 1, L"", 0, 0));
    ASSERT_TRUE(bll.SaveBillScore(L"张三", L"", 1, L"a", 0, -5));
    ASSERT_TRUE(bll.SaveBillScore(L"张三", L"", 2, L"b", 0, 5));
    EXPECT_EQ(Scalar(L"SELECT ScoreBillCode FROM T_VipMemberScore WHERE ScoreType=1"), first);
    const CString second = Scalar(L"SELECT ScoreBillCode FROM T_VipMemberScore WHERE ScoreType=2");
    EXPECT_EQ(second.Left(4), L"JFTZ");
    // The adjustment is booked after the exchange has stored its number, so it has to get another
    // one from the same series.
    EXPECT_NE(second, first);
    // Amount 0 and the caller's remark are kept for an exchange.
    EXPECT_EQ(Scalar(L"SELECT printf('%g|%g|',Amount,Score)||Remark FROM T_VipMemberScore WHERE ScoreType=1"),
              L"0|-5|a");
}

TEST_F(CustomerScoreTest, NamesAndCodesWithQuotesAreStoredAsTyped)
{
    CCustomerBLL bll;
    ASSERT_TRUE(bll.SaveBillScore(L"O'Brien", L"XSD'1", 3, L"", 12, 0));
    EXPECT_EQ(State(L"C2"), L"12|0|1");
    EXPECT_EQ(Scalar(L"SELECT ScoreBillCode||'|'||Remark FROM T_VipMemberScore"), L"XSD'1|单据[XSD'1]产生积分[12]");
    // Replacing works only if the lookup by quoted name and code finds the first movement;
    // otherwise the state would be 32 points in two rows instead of 20 in one.
    ASSERT_TRUE(bll.SaveBillScore(L"O'Brien", L"XSD'1", 3, L"", 20, 0));
    EXPECT_EQ(State(L"C2"), L"20|0|1");
    // Taking the bill back subtracts its 20 points and removes the movement row, so total and list
    // both return to zero.
    EXPECT_EQ(bll.DeleteBillScore(L"O'Brien", L"XSD'1", 3), 1);
    EXPECT_EQ(State(L"C2"), L"0|0|0");
}

TEST_F(CustomerScoreTest, AFailedBookingUndoesOnlyItsOwnWork)
{
    CCustomerBLL bll;
    ASSERT_TRUE(bll.SaveBillScore(L"张三", L"XSD1", 3, L"", 10, 0));
    // The trigger stops only the change of the customer's total. Writes to T_VipMemberScore still
    // succeed, so the row counts below stay right only if the booking undoes them itself.
    Exec(L"CREATE TRIGGER no_scores BEFORE UPDATE OF CurScore ON T_Customer BEGIN SELECT RAISE(ABORT,'refused'); END;");
    // On its own: nothing half-written, no transaction left open.
    EXPECT_FALSE(bll.SaveBillScore(L"张三", L"XSD2", 3, L"", 10, 0));
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipMemberScore"), 1);
    // Inside a caller's transaction: the caller's work stays, and so does the
    // bill's earlier movement that the failed booking had taken back.
    db().BeginTransaction();
    db().ExecDML(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('CALLER','caller')");
    // Rebooking XSD1 at 50 first takes back its 10 points. When the booking then fails, that
    // removal has to be undone without ending the caller's transaction.
    EXPECT_FALSE(bll.SaveBillScore(L"张三", L"XSD1", 3, L"", 50, 0));
    // Must hold before the commit, which is what makes the caller's T_Unit row permanent.
    ASSERT_TRUE(InTransaction());
    db().CommitTransaction();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Unit WHERE UnitID='CALLER'"), 1);
    EXPECT_EQ(Scalar(L"SELECT printf('%g',Score) FROM T_VipMemberScore"), L"10");
    EXPECT_EQ(State(L"C1"), L"10|0|1");
    EXPECT_NE(LogText().find(L"CCustomerBLL::SaveBillScore_Error SQL:"), std::wstring::npos);
    // The caller's rollback takes a booking made inside it away.
    Exec(L"DROP TRIGGER no_scores");
    db().BeginTransaction();
    EXPECT_TRUE(bll.SaveBillScore(L"张三", L"XSD3", 3, L"", 7, 0));
    db().RollbackTransaction();
    EXPECT_EQ(State(L"C1"), L"10|0|1");
}

TEST_F(CustomerScoreTest, TheListIsOneCustomersNewestFirst)
{
    // B and C share one CreateDate and C is inserted later; the expected "CBA" therefore also
    // fixes the order of ties, the later row first.
    Exec(L"INSERT INTO T_VipMemberScore(CompanyCode,CompanyName,ScoreBillCode,ScoreType,Score,CreateDate) VALUES "
         L"('C1','张三','A',3,1,'2024-01-02 10:00:00'),('C1','张三','B',1,-1,'2024-03-01 09:00:00'),"
         L"('C2','O''Brien','X',3,5,'2024-02-01 00:00:00'),('C1','张三','C',2,4,'2024-03-01 09:00:00')");
    // Joins the bill codes in the order the query returns them, so one string checks both which
    // rows are listed and their sequence.
    auto codes = [](const wchar_t* name) {
        CString all;
        CppSQLite3Query q = CCustomerBLL().GetVipScoreList(name);
        for (; !q.eof(); q.nextRow()) all += q.getStringField(L"ScoreBillCode", L"");
        return all;
    };
    EXPECT_EQ(codes(L"张三"), L"CBA");
    EXPECT_EQ(codes(L"O'Brien"), L"X");
    EXPECT_EQ(codes(L"李四"), L"");
}

TEST_F(CustomerScoreTest, AnOldDatabaseGetsThePointsIndexes)
{
    // Pairs an index with a statement that should use it. The order of the cases matters too,
    // because the names are compared as an ordered list with what the upgrade reports.
    struct Case {
        const wchar_t* index;
        const wchar_t* lookup;
    } cases[] = {
        {L"VIPSCORE_BILLINDEX", L"SELECT ID,Score FROM T_VipMemberScore WHERE CompanyName='a' And ScoreBillCode='b' And "
                                L"ScoreType=3"},
        {L"VIPSCORE_NAMEINDEX", L"SELECT * FROM T_VipMemberScore WHERE CompanyName='a' Order by CreateDate desc"},
        {L"CUST_NAMEINDEX", L"UPDATE T_Customer SET CurScore=CurScore+1 WHERE CustName='a' And CustType=1"},
        {L"VIPCARDOPT_CARDINDEX", L"SELECT * FROM T_VipCardOptList WHERE CardID='c' AND IsDelete=0 AND OptDate BETWEEN "
                                  L"'2024-01-01' AND '2024-12-31' ORDER BY OptDate DESC,CardNo,CreateDate DESC"},
    };
    std::vector<CString> names;
    for (const Case& c : cases) {
        names.emplace_back(c.index);
        // Dropping the indexes puts the database in the state of one created before they existed.
        Exec(CString(L"DROP INDEX ") + c.index);
    }
    EXPECT_EQ(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded, names);
    for (const Case& c : cases) {
        // Having the index is not enough: the plan for the statement must name it, so a change to
        // its columns that stops SQLite from choosing it fails here.
        const CString plan = QueryPlan(c.lookup);
        EXPECT_NE(plan.Find(c.index), -1) << CString(c.lookup).ToUtf8() << " " << plan.ToUtf8();
    }
    // A second run finds every index in place and reports nothing, so the upgrade can be repeated.
    EXPECT_TRUE(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded.empty());
}

// Adds receipts, kept movements and deliberately wrong totals to the base customers, so that a
// recompute has something to correct for each of them.
class ScoreRecomputeTest : public CustomerScoreTest {
protected:
    void SetUp() override
    {
        // Must come first: it inserts C0, C1 and C2, which the statements below refer to or
        // update.
        CustomerScoreTest::SetUp();
        // C3 has neither receipts nor movements, so its 77 and 88 must drop to 0 rather than stay
        // or become NULL.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurScore,InitScore) VALUES "
             L"(1,'C3','王五','ww',77,88)");
        // Receipts of every kind, and one without a bill code.
        Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount) VALUES "
             L"('R1',1,'XSD1',1,'C1','张三',95),('R2',2,'KK1',11,'C1','张三',10),('R3',3,'FW1',9,'C1','张三',4.99),"
             L"('R4',4,'SKD1',3,'C1','张三',20),('R5',5,'SKD2',12,'C2','O''Brien',30),('R6',6,'SKD3',10,'C2','O''Brien',5),"
             L"('R7',7,'SKD4',5,'C2','O''Brien',7.5),('R8',8,'SKD5',6,'C2','O''Brien',2.5),('R9',9,'CGD1',2,'C1','张三',1000),"
             L"('R10',10,'FKD1',4,'C1','张三',1000),('R11',11,'',1,'C1','张三',1000),('R12',12,'XSD9',1,'C0','默认客户',50)");
        // Kept movements: an exchange and an opening adjustment; a stale
        // earned row and stale totals that the recompute replaces.
        Exec(L"INSERT INTO T_VipMemberScore(CompanyCode,CompanyName,ScoreBillCode,ScoreType,Amount,Score) VALUES "
             L"('C1','张三','JFTZ1',1,0,-3),('C1','张三','JFTZ2',2,0,40),('C2','O''Brien','OLD',3,100,100)");
        // Wrong on purpose: a recompute that added to the old totals instead of replacing them
        // would end near 999.
        Exec(L"UPDATE T_Customer SET CurScore=999,InitScore=999 WHERE CustCode IN ('C1','C2')");
    }
    CString All()
    {
        // The inner ORDER BY feeds group_concat its rows in a fixed order, so the result can be
        // compared as text. Customer totals stand before the slash, movements after it.
        return Scalar(L"SELECT group_concat(CustCode||'='||printf('%g|%g',CurScore,InitScore),' ') FROM (SELECT * FROM "
                      L"T_Customer WHERE CustCode IN ('C0','C1','C2','C3') ORDER BY CustCode)") +
               L"/" +
               Scalar(L"SELECT group_concat(ScoreBillCode||':'||ScoreType||':'||printf('%g',Score),' ') FROM (SELECT * "
                      L"FROM T_VipMemberScore ORDER BY ScoreBillCode)");
    }
};

TEST_F(ScoreRecomputeTest, EarnedPointsAreRebuiltFromTheReceipts)
{
    // Receipt types 1, 9 and 11 become movements of type 3, and types 3, 5, 6, 10 and 12 become
    // type 4. The 1000 receipts of types 2 and 4 and the one without a bill code earn nothing, so
    // they are absent from the expected text.
    struct Case {
        const char* name;
        // Each receipt is divided and rounded down by itself before summing. At 2.5, C1 gets
        // 38+4+1+8 earned, less 3 exchanged, which is 48; 4.99/2.5 is 1.996 and counts as 1.
        const wchar_t* rate;
        const wchar_t* all;
    } cases[] = {
        // C1: 95→95, 10→10, 4.99→4, 20→20 earned, -3 exchanged, 40 opening.
        // C2: 30+5+7+2; C0 (default customer) earns too; C3 has no movement.
        {"rate 1", L"1",
         L"C0=50|0 C1=126|40 C2=44|0 C3=0|0/FW1:3:4 JFTZ1:1:-3 JFTZ2:2:40 KK1:3:10 SKD1:4:20 SKD2:4:30 SKD3:4:5 "
         L"SKD4:4:7 SKD5:4:2 XSD1:3:95 XSD9:3:50"},
        // The recompute takes the rate with its decimals.
        {"rate 2.5", L"2.5",
         L"C0=20|0 C1=48|40 C2=18|0 C3=0|0/FW1:3:1 JFTZ1:1:-3 JFTZ2:2:40 KK1:3:4 SKD1:4:8 SKD2:4:12 SKD3:4:2 "
         L"SKD4:4:3 SKD5:4:1 XSD1:3:38 XSD9:3:20"},
    };
    // The second case starts from the rows the first one wrote, so earned movements must be
    // replaced, not added, while JFTZ1 and JFTZ2 survive both runs.
    for (const Case& c : cases) {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", c.rate);
        EXPECT_TRUE(CCustomerBLL().RefreshAllCustScore()) << c.name;
        EXPECT_EQ(All(), c.all) << c.name;
        // Needed beside All because SQLite's printf shows a NULL number as 0, which would hide a
        // total left NULL.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CurScore IS NULL OR InitScore IS NULL"), 0) << c.name;
    }
    // The remark is rebuilt with the points: 38 comes from the last rate, 95/2.5.
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_VipMemberScore WHERE ScoreBillCode='XSD1'"), L"单据[XSD1]产生积分[38]");
    EXPECT_FALSE(InTransaction());
}

TEST_F(ScoreRecomputeTest, ARefusedOrFailedRecomputeChangesNothing)
{
    // Holds the stale totals and the old earned row, so even a partial cleanup by a refused
    // recompute would be noticed.
    const CString before = All();
    // 0.004 is refused although it is above zero, so a plain test for a positive rate would not be
    // enough.
    for (const wchar_t* rate : {L"0", L"0.004", L"-2", L"abc"}) {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", rate);
        EXPECT_FALSE(CCustomerBLL().RefreshAllCustScore()) << rate;
        EXPECT_EQ(All(), before) << rate;
    }
    // A valid rate lets the recompute get past the rate check, so the failure below comes from the
    // trigger.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
    // The fourth statement fails after three have run.
    Exec(L"CREATE TRIGGER no_receipt_points BEFORE INSERT ON T_VipMemberScore WHEN NEW.ScoreType=4 BEGIN "
         L"SELECT RAISE(ABORT,'refused'); END;");
    EXPECT_FALSE(CCustomerBLL().RefreshAllCustScore());
    // Type 3 rows are not blocked by the trigger, so the unchanged text shows that the steps
    // already done were rolled back.
    EXPECT_EQ(All(), before);
    EXPECT_FALSE(InTransaction());
    EXPECT_NE(LogText().find(L"刷新客户积分失败！"), std::wstring::npos);
}

} // namespace
} // namespace vel::testing
