// Bill extension field set-up and clearing all business data.
#include "DBAdapterFixture.h"

#include "VelMainBLL.h"

namespace vel::testing {
namespace {

// Checks CVelMainBLL's bill extension fields and its clearing of all business data by calling its
// static functions and then reading the tables back with SQL. The field tests depend on the list
// call, which fills T_BillExtendSet with the defaults of a bill kind before any row can be looked
// up or edited. The clearing tests share a fixture that adds business rows beside the seeded ones.
// They then check what is removed, what stays, and that a failed clear changes nothing.
class MainBLLBillExtendTest : public DBAdapterTest {};

TEST_F(MainBLLBillExtendTest, DefaultListsPerBillKind)
{
    // The quotation has one row fewer and no PaymentTime, and only the sales bill gives Num14 a
    // caption of its own.
    struct Case {
        const wchar_t* kind;
        int rows;
        bool paymentTime;
        const char* num14;
    } cases[] = {
        {L"销售单", 41, true, "收款"},
        {L"进货单", 41, true, "数字14"},
        {L"报价单", 40, false, "数字14"},
    };
    for (const Case& c : cases) {
        Json::Value list = CVelMainBLL::GetBillExtendSetList(c.kind);
        // Stops the test on a wrong size, because the checks below index the first and last
        // element.
        ASSERT_EQ(static_cast<int>(list.size()), c.rows) << CString(c.kind).ToUtf8();
        bool hasPayment = false;
        std::string num14;
        for (const auto& f : list) {
            if (f["FieldKey"].asString() == "PaymentTime") hasPayment = true;
            if (f["FieldKey"].asString() == "Num14") num14 = f["Caption"].asString();
        }
        EXPECT_EQ(hasPayment, c.paymentTime);
        EXPECT_EQ(num14, c.num14);
        // Shown fields first, then by page and index.
        EXPECT_EQ(list[0]["IsShow"].asString(), "1");
        // A hidden last row shows that the list holds hidden fields too and puts them after the
        // shown ones.
        EXPECT_EQ(list[static_cast<int>(list.size()) - 1]["IsShow"].asString(), "0");
        // Asking a second time must not insert the defaults again: the sales bill stays at 41 rows
        // instead of reaching 82.
        CVelMainBLL::GetBillExtendSetList(c.kind);
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_BillExtendSet WHERE BillType='%s' AND IsSystem=0", c.kind);
        EXPECT_EQ(Count(sql), c.rows);
    }
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillExtendSet WHERE BillType='销售单' AND FieldKey='Num1' AND IsFee=1 AND "
                    L"DataType='小数' AND DecimalDot=2 AND ListIndex=210"),
              1);
    // An empty kind gives a number, neither an array nor null, so a caller has to test the type
    // before walking the result.
    EXPECT_TRUE(CVelMainBLL::GetBillExtendSetList(L"").isIntegral());
}

TEST_F(MainBLLBillExtendTest, AKindWithAnyRowGetsNoDefaults)
{
    // One row of the user's own is enough to hold back the defaults, so the count stays 1.
    Exec(L"INSERT INTO T_BillExtendSet(ExtendID,BillType,Caption,FieldKey) VALUES ('x1','销售订单','mine','Text1')");
    CVelMainBLL::InitBillExtendSet(L"销售订单");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillExtendSet WHERE BillType='销售订单'"), 1);
}

TEST_F(MainBLLBillExtendTest, EditingAField)
{
    // This call creates the rows whose ids are looked up next.
    CVelMainBLL::GetBillExtendSetList(L"销售单");
    const CString id = Scalar(L"SELECT ExtendID FROM T_BillExtendSet WHERE BillType='销售单' AND FieldKey='Text2'");
    const CString num = Scalar(L"SELECT ExtendID FROM T_BillExtendSet WHERE BillType='销售单' AND FieldKey='Num2'");
    // The cases run in order on the same two rows, so a refused edit expects what the last
    // accepted one left. The page name becomes PageType (普通信息 1, 日期信息 2, 费用信息 3). IsFee is 1 for
    // the fee page and returns to 0 when Num2 moves to page 1. A text field stores 0 decimals
    // although 3 was passed.
    struct Case {
        CString id;
        const wchar_t* type;
        const wchar_t* caption;
        const wchar_t* page;
        const wchar_t* decimals;
        const wchar_t* state;
        int result;
        const wchar_t* expect; // Caption|PageType|DecimalDot|IsFee|IsShow
    } cases[] = {
        {id, L"文本", L"Ref'No", L"日期信息", L"3", L"启用", 1, L"Ref'No|2|0|0|1"},
        {num, L"小数", L"Fee", L"费用信息", L"4", L"停用", 1, L"Fee|3|4|1|0"},
        {num, L"小数", L"Fee2", L"普通信息", L"2", L"启用", 1, L"Fee2|1|2|0|1"},
        {num, L"小数", L"Bad", L"普通信息", L"2; DELETE FROM T_BillExtendSet", L"启用", 0, L"Fee2|1|2|0|1"},
        {num, L"小数", L"", L"普通信息", L"2", L"启用", 0, L"Fee2|1|2|0|1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVelMainBLL::UpdateBillExtendSet(c.id, c.type, c.caption, c.page, c.decimals, c.state), c.result);
        CString sql;
        sql.Format(L"SELECT Caption||'|'||PageType||'|'||DecimalDot||'|'||IsFee||'|'||IsShow FROM T_BillExtendSet "
                   L"WHERE ExtendID='%s'",
                   c.id);
        EXPECT_EQ(Scalar(sql), c.expect) << CString(c.caption).ToUtf8();
    }
    // All 41 rows are still there, so the edits changed rows in place and the decimals text was
    // not run as SQL.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillExtendSet WHERE BillType='销售单'"), 41);
    CppSQLite3Query q = CVelMainBLL::GetBillExtendSet(id);
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getStringField(L"Caption", L""), L"Ref'No");
}

class ClearAllDataTest : public DBAdapterTest {
protected:
    // Puts rows that must go next to seeded rows that must stay. Account 7 is to be deleted, while
    // account 1 is to be kept with its amounts reset.
    void FillBusinessData()
    {
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C7','Cust','c')");
        Exec(L"INSERT INTO T_Sale(BillCode,BillDate,CompanyCode,CompanyName) VALUES ('XS1','2024-01-01','C7','Cust')");
        Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID) VALUES (0,'t9','x','x','0',5)");
        Exec(L"INSERT INTO T_Account(AccID,AccName,InitAmount,CurAmount) VALUES (7,'bank',5,5)");
        // Non-zero amounts make the reset visible, and the 4 also shows in the failing case that
        // the reset was undone.
        Exec(L"UPDATE T_Account SET InitAmount=3, CurAmount=4 WHERE AccID=1");
        Exec(L"INSERT INTO T_BillCode(BillType,PreCode,YearMonth,LastNO) VALUES ('1','XS','202401',5)");
    }
};

TEST_F(ClearAllDataTest, ClearsBusinessDataKeepsSeedsAndSystemTables)
{
    FillBusinessData();
    const int users = Count(L"SELECT COUNT(*) FROM T_User");
    const int settings = Count(L"SELECT COUNT(*) FROM S_SysSetting");
    ASSERT_TRUE(CVelMainBLL::ClearAllData());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillCode"), 0);
    // SQLite keeps the last AUTOINCREMENT ids in this table. Once it is empty, an emptied table
    // numbers from 1 again.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM sqlite_sequence"), 0);
    EXPECT_EQ(Scalar(L"SELECT group_concat(ID) FROM T_Customer"), L"2");
    // The inner query fixes the order, since group_concat on its own promises none. The added type
    // t9 is gone.
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdTypeID) FROM (SELECT ProdTypeID FROM T_ProdType ORDER BY 1)"), L"121,900");
    EXPECT_EQ(Scalar(L"SELECT AccID||':'||InitAmount||':'||CurAmount FROM T_Account"), L"1:0:0");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipLevelSet"), 2);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_SKU WHERE SKUID='DFT100'"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_User"), users);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SysSetting"), settings);
}

TEST_F(ClearAllDataTest, AFailingStepClearsNothing)
{
    FillBusinessData();
    Exec(L"CREATE TRIGGER keep_calls BEFORE DELETE ON T_CallList BEGIN SELECT RAISE(ABORT,'kept'); END");
    // The trigger fires per deleted row, so without a row in T_CallList the clear would meet no
    // refusal.
    Exec(L"INSERT INTO T_CallList(Tel,CallType,CallTime) VALUES ('1','a','b')");
    EXPECT_FALSE(CVelMainBLL::ClearAllData());
    // The rows are all present after the failure, so steps that did succeed must be undone along
    // with the refused one.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustCode='C7'"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillCode"), 1);
    EXPECT_EQ(Scalar(L"SELECT CurAmount FROM T_Account WHERE AccID=1"), L"4");
}

TEST_F(ClearAllDataTest, TablesAnOldDatabaseLacksAreSkipped)
{
    FillBusinessData();
    // A missing table must neither fail the clear nor stop the other tables from being emptied.
    Exec(L"DROP TABLE T_ReqStoreItem");
    EXPECT_TRUE(CVelMainBLL::ClearAllData());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"), 0);
}

} // namespace
} // namespace vel::testing
