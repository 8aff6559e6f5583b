// Storing a sale order as its editor does: numbers and their series, row
// keys, the deposit as a receipt of its own with the customer's and the
// account's money, an edit replacing the order, and what a received packet
// leaves alone.
#include "CustTestFixture.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "Util.h"

namespace vel::testing {
namespace {

using Lines = std::vector<std::vector<CString>>;

// Gives the 17 texts of one order line, matched by position, so a text added or dropped in the
// middle shifts all that follow. Both count places get the same count and all three price places
// the same price. The product is P1 whatever the name, so two lines of one order differ only in
// name, count and price.
std::vector<CString> Line(const wchar_t* name, const wchar_t* count, const wchar_t* price)
{
    // Worked out here so the row agrees with itself: count "2" at price "50" gives "100.00",
    // always with two decimals.
    const CString amount = [&] {
        CString s;
        s.Format(L"%.2f", std::wcstod(count, nullptr) * std::wcstod(price, nullptr));
        return s;
    }();
    return {name, L"", L"", L"", L"1", count, count, price, price, L"1", price, amount, L"", L"", L"", L"P1", L""};
}

class OrderSaveTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, as the settings and the customer below are written into what
        // it prepares. C1 is the customer whose money Balance() reads.
        CustWindowTest::SetUp();
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
        SetValue(L"_CLIENT_UPDATE", L"0");
        AddCustomer(L"C1", L"张三");
    }
    // Header of 14 texts; the deposit goes to the default account.
    static std::vector<CString> Head(const wchar_t* id, const wchar_t* code, const wchar_t* cust, const wchar_t* date,
                                     const wchar_t* amount, const wchar_t* discounted, const wchar_t* deposit,
                                     const wchar_t* fileKey)
    {
        // Fourteen texts by position. An id of "0" asks for a new order, an existing id edits that
        // one. The "1" after the amount is the account that takes the deposit. What the customer
        // owes comes from the discounted amount, not from the amount before it.
        return {id, code, cust, date, L"备注", L"东街1号", L"老板", amount, L"1", discounted, deposit, fileKey, L"", L"0"};
    }
    CString Save(const std::vector<CString>& head, const Lines& lines, CString& error, CString* code = nullptr,
                 const Json::Value& extend = Json::Value(Json::objectValue))
    {
        // Runs the save in a transaction of its own and returns the order's id, or "0" when it was
        // refused. The number the save settled on comes back through code, if the caller asks for
        // it.
        CCustomerBLL bll;
        db().BeginTransaction();
        CString number;
        const CString id = bll.SaveSaleOrderBill(head, lines, extend, {}, error, L"", &number);
        // A refused save is rolled back, so that whatever it wrote before failing can't show up in
        // the checks that follow.
        if (id == L"0") db().RollbackTransaction();
        else db().CommitTransaction();
        if (code) *code = number;
        return id;
    }
    // Asking for the next number does not use it up: a save afterwards gets this same number, and
    // asking twice without a new order between gives equal answers. The tests lean on this to see
    // whether a series moved.
    CString NextOrderCode(const wchar_t* date) { return db().GetNewBillCode(16, date, 0); }
    CString NextReceiptCode(const wchar_t* date) { return db().GetNewBillCode(4, date, 0); }
    double Balance() { return Num(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C1'"); }
    // The default account holds its opening 100 and what its money lines moved.
    void ExpectAccountMatchesItsLines()
    {
        // IFNULL is needed because SUM over no rows is NULL. With no receipts the account must
        // stand at 100; with one deposit of 50 it must stand at 150.
        EXPECT_DOUBLE_EQ(Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"),
                         100 + Num(L"SELECT IFNULL(SUM(RecAmount-BalanceAmount),0) FROM T_Receipts WHERE AccountID=1"));
    }
    CDBAdapter& db() { return *CDBAdapter::GetInstance(); }
};

TEST_F(OrderSaveTest, ANewOrderTakesItsNumberRowKeysAndBooksItsDepositOnce)
{
    // Both numbers are read before the save, since the save moves both series on.
    const CString number = NextOrderCode(L"2024-03-15"), receipt = NextReceiptCode(L"2024-03-15");
    CString error, code;
    const CString id = Save(Head(L"0", L"", L"张三", L"2024-03-15", L"250.00", L"240.00", L"50", L"K1"),
                            {Line(L"绿茶", L"2", L"50"), Line(L"红茶", L"3", L"50")}, error, &code);
    ASSERT_NE(CString(L"0"), id) << error.ToUtf8();
    EXPECT_EQ(number, code);
    EXPECT_EQ(L"XSDD", code.Left(4));
    const CString where = L" FROM T_SaleOrderMain WHERE OrderID=" + id;
    EXPECT_EQ(code, Scalar(L"SELECT BillCode" + where));
    EXPECT_EQ(L"3", Scalar(L"SELECT AuditStatus" + where));
    // 240 after discount less the deposit of 50; the 250 before discount plays no part.
    EXPECT_DOUBLE_EQ(190, Num(L"SELECT OweAmount" + where));
    EXPECT_DOUBLE_EQ(5, Num(L"SELECT OrderCount" + where));
    // Row keys are the file key, a dash and the line's place counted from 0. The inner ORDER BY
    // gives group_concat the rows in the order they were stored.
    EXPECT_EQ(L"K1-0,K1-1", Scalar(L"SELECT group_concat(RowID) FROM (SELECT RowID FROM T_SaleOrderItem WHERE OrderID=" +
                                   id + L" ORDER BY ID)"));
    // The deposit: one receipt under the next receipt number, the
    // customer's balance and the account raised by it.
    EXPECT_EQ(receipt, Scalar(L"SELECT group_concat(RecCode) FROM T_ReceiptsMain WHERE BillCode='" + code + L"'"));
    EXPECT_DOUBLE_EQ(50, Balance());
    EXPECT_DOUBLE_EQ(150, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    ExpectAccountMatchesItsLines();
    // Each series moved on once.
    EXPECT_NE(number, NextOrderCode(L"2024-03-15"));
    EXPECT_NE(receipt, NextReceiptCode(L"2024-03-15"));
}

// What one save leaves behind, by case.
TEST_F(OrderSaveTest, EdgeCasesOfOneSave)
{
    // One save and what must be true after it. The discounted amount is also passed as the amount
    // before discount, so no case here has a discount.
    struct Case {
        const char* what;
        Lines lines;
        const wchar_t* discounted;
        const wchar_t* deposit;
        const wchar_t* clientUpdate;
        const wchar_t* error;      // nullptr: stored
        const wchar_t* rowKeys;    // of the stored lines
        double balance;            // the customer's afterwards
        const wchar_t* receipts;   // receipt rows of the order
        bool seriesMoved;
    };
    // A line without a product is dropped but still counts for the row keys, so the line after it
    // gets K-1, not K-0. The deposits 10 and 10.01 stand on either side of the limit for an order
    // of 10.
    const Case cases[] = {
        {"first line without a product", {Line(L"", L"1", L"9"), Line(L"绿茶", L"1", L"10")}, L"10", L"0", L"0", nullptr,
         L"K-1", 0, L"0", true},
        {"no line with a product", {Line(L"", L"1", L"9")}, L"0", L"0", L"0", L"保存销售订单失败!", L"", 0, L"0", false},
        {"a deposit above the order amount", {Line(L"绿茶", L"1", L"10")}, L"10", L"10.01", L"0",
         L"预收定金不能大于订单金额！", L"", 0, L"0", false},
        {"a deposit of the whole amount", {Line(L"绿茶", L"1", L"10")}, L"10", L"10", L"0", nullptr, L"K-0", 10, L"1",
         true},
        {"a deposit while a packet is applied", {Line(L"绿茶", L"1", L"10")}, L"10", L"5", L"1", nullptr, L"K-0", 0, L"0",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so each starts from empty orders, receipts and number
        // series, and from the opening balances. The counts below can then go without a filter on
        // the order.
        Exec(L"DELETE FROM T_SaleOrderMain; DELETE FROM T_SaleOrderItem; DELETE FROM T_Receipts; "
             L"DELETE FROM T_ReceiptsMain; DELETE FROM T_BillCode; UPDATE T_Customer SET BalanceAmount=0; "
             L"UPDATE T_Account SET CurAmount=100");
        SetValue(L"_CLIENT_UPDATE", c.clientUpdate);
        const CString before = NextOrderCode(L"2024-05-06");
        CString error, code;
        // While a packet is applied the order arrives with its own number; in the other cases the
        // number is left empty for the save to fill.
        const CString id = Save(Head(L"0", c.clientUpdate == CString(L"1") ? L"XSDD2405060099" : L"", L"张三",
                                     L"2024-05-06", c.discounted, c.discounted, c.deposit, L"K"),
                                c.lines, error, &code);
        // Put back before the checks, because a failing ASSERT leaves the test at once.
        SetValue(L"_CLIENT_UPDATE", L"0");
        if (c.error) {
            EXPECT_EQ(CString(L"0"), id);
            EXPECT_EQ(CString(c.error), error);
            EXPECT_EQ(L"0", Scalar(L"SELECT COUNT(*) FROM T_SaleOrderMain"));
        } else {
            ASSERT_NE(CString(L"0"), id) << error.ToUtf8();
            EXPECT_EQ(c.rowKeys, Scalar(L"SELECT group_concat(RowID) FROM T_SaleOrderItem WHERE OrderID=" + id));
            // The deposit lowers what is owed even while a packet is applied: 10 less 5 leaves 5,
            // though no receipt is written and the balance stays 0.
            EXPECT_DOUBLE_EQ(0, Num(L"SELECT OweAmount FROM T_SaleOrderMain WHERE OrderID=" + id) -
                                    (std::wcstod(c.discounted, nullptr) - std::wcstod(c.deposit, nullptr)));
        }
        EXPECT_DOUBLE_EQ(c.balance, Balance());
        EXPECT_EQ(c.receipts, Scalar(L"SELECT COUNT(*) FROM T_Receipts WHERE BillType=17"));
        // A refused order must not use up a number, and neither must one that brought its own.
        EXPECT_EQ(c.seriesMoved, NextOrderCode(L"2024-05-06") != before);
        ExpectAccountMatchesItsLines();
    }
}

TEST_F(OrderSaveTest, AnEditKeepsNumberKeyAndIdAndReplacesTheDeposit)
{
    CString error, code;
    const CString id = Save(Head(L"0", L"", L"张三", L"2024-03-15", L"100.00", L"100.00", L"60", L"K7"),
                            {Line(L"绿茶", L"2", L"50")}, error, &code);
    ASSERT_NE(CString(L"0"), id) << error.ToUtf8();
    const CString next = NextOrderCode(L"2024-03-15");
    // The id and number of the first save go back in, which makes this an edit. The deposit falls
    // from 60 to 40 and the count rises from 2 to 3.
    const CString again = Save(Head(id, code, L"张三", L"2024-03-15", L"150.00", L"150.00", L"40", L"K7"),
                               {Line(L"绿茶", L"3", L"50")}, error);
    ASSERT_EQ(id, again) << error.ToUtf8();
    EXPECT_EQ(code, Scalar(L"SELECT BillCode FROM T_SaleOrderMain WHERE OrderID=" + id));
    EXPECT_EQ(L"K7", Scalar(L"SELECT FileKey FROM T_SaleOrderMain WHERE OrderID=" + id));
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_SaleOrderMain"));
    // The lines are replaced, not added to: 3, where adding would give 5.
    EXPECT_DOUBLE_EQ(3, Num(L"SELECT OrderCount FROM T_SaleOrderMain WHERE OrderID=" + id));
    EXPECT_EQ(next, NextOrderCode(L"2024-03-15")) << "an edit takes no new number";
    // The first deposit is gone from the customer and the account.
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillCode='" + code + L"'"));
    // 60 taken back and 40 booked leaves 40; booking without taking back would give 100, and 200
    // on the account.
    EXPECT_DOUBLE_EQ(40, Balance());
    EXPECT_DOUBLE_EQ(140, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    ExpectAccountMatchesItsLines();
}

TEST_F(OrderSaveTest, ACustomerMadeByTheSaveTakesTheOrdersCurrency)
{
    Exec(L"INSERT INTO T_Currency(CurID,CurName,ExRate,IsBase) VALUES ('USD1','美元',7,0)");
    // Builds {"Text":[{"FieldKey":"CurName","Value":"美元"}]}, the extra field that carries the
    // order's currency.
    Json::Value extend;
    Json::Value cur;
    cur["FieldKey"] = "CurName";
    cur["Value"] = "美元";
    extend["Text"].append(cur);
    CString error;
    // The set-up adds no customer of this name, so the save has to make one. The file key is left
    // empty on purpose.
    const CString id = Save(Head(L"0", L"", L"新客户", L"2024-03-15", L"10.00", L"10.00", L"0", L""),
                            {Line(L"绿茶", L"1", L"10")}, error, nullptr, extend);
    ASSERT_NE(CString(L"0"), id) << error.ToUtf8();
    EXPECT_EQ(L"美元", Scalar(L"SELECT CurName FROM T_Customer WHERE CustName='新客户'"));
    // A file key was made for the order and its lines.
    const CString key = Scalar(L"SELECT FileKey FROM T_SaleOrderMain WHERE OrderID=" + id);
    // Checked by itself, since with an empty key the row key "-0" would still pass the next check.
    EXPECT_FALSE(key.IsEmpty());
    EXPECT_EQ(key + L"-0", Scalar(L"SELECT RowID FROM T_SaleOrderItem WHERE OrderID=" + id));
}

TEST_F(OrderSaveTest, StatusAndLookUpsReadTheStoredOrder)
{
    CString error, code;
    const CString id = Save(Head(L"0", L"", L"张三", L"2024-03-15", L"100.00", L"100.00", L"30", L"K9"),
                            {Line(L"绿茶", L"2", L"50")}, error, &code);
    ASSERT_NE(CString(L"0"), id) << error.ToUtf8();
    CCustomerBLL bll;
    EXPECT_EQ(1, bll.SetSaleOrderStatus(id, 3));
    // One status call must reach the order and its line, so both are read into a single text.
    EXPECT_EQ(L"3,3", Scalar(L"SELECT (SELECT OrderStatus FROM T_SaleOrderMain WHERE OrderID=" + id +
                             L")||','||(SELECT group_concat(OrderStatus) FROM T_SaleOrderItem WHERE OrderID=" + id + L")"));
    // An id that no order has changes nothing and gives 0, where the stored order gave 1.
    EXPECT_EQ(0, bll.SetSaleOrderStatus(L"999", 3));
    {
        // Each query lives in its own block, so it is closed before the next look-up starts.
        CppSQLite3Query q = bll.GetSaleOrderBillDetailQ(id);
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(CString(L"绿茶"), CString(q.getStringField(L"ProdName", L"")));
        EXPECT_EQ(CString(L"1"), CString(q.getStringField(L"AccountID", L"")));
        EXPECT_DOUBLE_EQ(100, q.getFloatField(L"ProdDiscountRate", 0));
        EXPECT_DOUBLE_EQ(2, q.getFloatField(L"ItemOrderCount", 0));
    }
    {
        CppSQLite3Query q = bll.GetSaleOrder2BillItem(id);
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(CString(L"K9-0"), CString(q.getStringField(L"RowID", L"")));
        EXPECT_EQ(CString(L"东街1号"), CString(q.getStringField(L"SendAddr", L"")));
    }
    {
        // A key that would break a quoted statement finds nothing, and hurts nothing.
        CppSQLite3Query q = bll.GetOrderItemExtDataByRowID(L"K9-0' OR '1'='1");
        // Either a result without columns or one without rows counts as finding nothing.
        EXPECT_TRUE(q.numFields() == 0 || q.eof());
        CppSQLite3Query k = bll.GetOrderItemExtDataByRowID(L"K9-0");
        // The plain key still finds its row, so the empty answer above came from the key and not
        // from missing data.
        ASSERT_FALSE(k.eof());
        EXPECT_EQ(CString(L"P1"), CString(k.getStringField(L"ProdID", L"")));
    }
    {
        CppSQLite3Query q = bll.GetSaleOrderQ(id);
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(code, CString(q.getStringField(L"BillCode", L"")));
    }
}

} // namespace
} // namespace vel::testing
