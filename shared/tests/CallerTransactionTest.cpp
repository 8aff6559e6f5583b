// Operations that are all-or-nothing on their own also work inside a
// caller's transaction: they join it, and only their own work is undone when
// they fail.
#include "CustomerBLL.h"
#include "StockFixture.h"
#include "Util.h"

#include <sqlite3.h>

#include <functional>

namespace vel::testing {
namespace {

class CallerTransactionTest : public StockTest {
protected:
    // Gives every operation something to change: a KIT made of two X, stock of both, and a
    // customer whose score starts at 0.
    void SetUp() override
    {
        StockTest::SetUp();
        AddProd(L"KIT", L"套装", 1);
        AddProd(L"X", L"配件X", 10);
        Exec(L"INSERT INTO T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount) VALUES "
             L"('KIT','','X','',2)");
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurScore,InitScore) VALUES "
             L"(1,'C1','张三','zs',0,0)");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
    }
};

struct Operation {
    const char* name;
    std::function<bool(CProductBLL&)> run;
    const wchar_t* effect; // a query whose answer the operation changes
};

TEST_F(CallerTransactionTest, OperationsJoinTheCallersTransaction)
{
    const Operation ops[] = {
        {"SaveProdBom",
         [](CProductBLL& b) {
             CStringArray lines;
             lines.Add(L"X||3");
             return b.SaveProdBom(L"KIT", L"", 1, lines) != FALSE;
         },
         L"SELECT group_concat(NumCount)||'/'||(SELECT TypeFlag FROM T_Prod WHERE ProdID='KIT') FROM T_ProdBOM"},
        {"AssembleProd", [](CProductBLL& b) { return b.AssembleProd(L"KIT", L"", 1, 2) != FALSE; },
         L"SELECT group_concat(CurStock) FROM T_Prod"},
        {"ChangeProdIMEIStyle", [](CProductBLL& b) { return b.ChangeProdIMEIStyle(L"X", 1) == 1; },
         L"SELECT TypeFlag FROM T_Prod WHERE ProdID='X'"},
        {"AddSaleScore", [](CProductBLL&) { return CCustomerBLL().AddSaleScore(L"张三", L"XSD1", 3, L"", 10, 0) == 1; },
         L"SELECT CurScore||'/'||(SELECT COUNT(*) FROM T_VipMemberScore) FROM T_Customer WHERE CustCode='C1'"},
    };
    for (const Operation& op : ops) {
        SCOPED_TRACE(op.name);
        // Read anew for each operation, since the committed pass of the one before leaves its
        // changes in the database.
        const CString before = Scalar(op.effect);
        db().BeginTransaction();
        db().ExecDML(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('CALLER','caller')");
        EXPECT_TRUE(op.run(bll));
        EXPECT_NE(Scalar(op.effect), before);
        // Still the caller's: its rollback takes the operation's work too.
        ASSERT_EQ(sqlite3_get_autocommit(db().m_db.getHandle()), 0) << "the caller's transaction was ended";
        db().RollbackTransaction();
        EXPECT_EQ(Scalar(op.effect), before);

        // The same run again, now committed: joining must also let the work last when the caller
        // keeps it.
        db().BeginTransaction();
        EXPECT_TRUE(op.run(bll));
        db().CommitTransaction();
        EXPECT_NE(Scalar(op.effect), before);
    }
}

TEST_F(CallerTransactionTest, AFailureUndoesOnlyTheOperationsOwnWork)
{
    db().BeginTransaction();
    db().ExecDML(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('CALLER','caller')");
    CStringArray bad;
    // The first line is well formed and the second lacks its fields. The list must fail as a
    // whole, so the stored NumCount stays 2 and does not become 3.
    bad.Add(L"X||3");
    bad.Add(L"X");
    EXPECT_FALSE(bll.SaveProdBom(L"KIT", L"", 0, bad));
    // An empty list: assembling finds nothing to take.
    EXPECT_FALSE(bll.AssembleProd(L"X", L"", 1, 1));
    // Makes the database itself refuse the score. ABORT undoes only the refused statement and
    // leaves the transaction open, so anything else AddSaleScore wrote is its own to take back.
    Exec(L"CREATE TRIGGER no_scores BEFORE UPDATE OF CurScore ON T_Customer BEGIN SELECT RAISE(ABORT,'refused'); END;");
    EXPECT_EQ(CCustomerBLL().AddSaleScore(L"张三", L"XSD1", 3, L"", 10, 0), 0);
    ASSERT_EQ(sqlite3_get_autocommit(db().m_db.getHandle()), 0) << "the caller's transaction was ended";
    // Committed, not rolled back: only then do the checks below tell the caller's row, which must
    // last, from leftovers of the three failed operations, which must not.
    db().CommitTransaction();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Unit WHERE UnitID='CALLER'"), 1);
    EXPECT_EQ(Scalar(L"SELECT group_concat(NumCount) FROM T_ProdBOM"), L"2");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipMemberScore"), 0);
}

} // namespace
} // namespace vel::testing
