// A customer's later payment: against one bill found by id, or the bills of
// a list; split over accounts, partly from the prepaid balance.
#include "DBAdapterFixture.h"

#include "CustomerBLL.h"

#include <json/json.h>

#include <string>

namespace vel::testing {
namespace {

// Books later payments through SaveSaleReceipt and checks what reaches the bills, receipt lines,
// accounts and the customer. The bill is named either by the id argument or by a JSON list whose
// entries Element builds, each with a bill, an account and a part of the money. All values in an
// entry are strings, amounts and ids included. The fixture starts with two unpaid bills and one
// deposit, and its helpers Sale and Money turn the results into short texts that tests compare.
Json::Value Element(const char* id, const char* code, const char* get, const char* account, const char* accountName,
                    const char* owe = "0", const char* dis = "0")
{
    Json::Value e(Json::objectValue);
    e["BillID"] = id;
    e["BillCode"] = code;
    e["GetAmount"] = get;
    e["AccountID"] = account;
    e["AccountName"] = accountName;
    e["OweAmount"] = owe;
    e["DisAmount"] = dis;
    return e;
}

class ReceiptSaleTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        SetValue(L"_CLIENT_UPDATE", L"1");
        // These rows have to agree with each other: the bills owe 50 * 2 = 100 and 200 * 1 = 200,
        // together the customer's 300, and deposit DJ1 backs the balance of 50. Accounts are set
        // to zero so that they later show just what a test booked.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,BalanceAmount,CurID) VALUES "
             L"(1,'C1','张三','zs',300,50,'');"
             L"INSERT INTO T_Account(AccID,AccType,AccName,IsDefault,CurAmount) VALUES (2,'银行','银行',0,0);"
             L"UPDATE T_Account SET CurAmount=0;"
             L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,DiscountAmount,Copies,OweAmount,"
             L"RecBillGetAmount,FileKey) VALUES (1,'XSD1','C1','张三',50,2,100,0,'fk1'),"
             L"(2,'XSD2','C1','张三',200,1,200,0,'fk2');"
             L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillType,CompanyCode,CompanyName,RecAmount,RecDate) VALUES "
             L"(50,'DJ1',0,17,'C1','张三',50,'2024-01-01');"
             L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillType,AccountID,AccountName,RecAmount) VALUES "
             L"(50,'DJ1',0,17,1,'现金',50);");
    }
    // Gives "owed|received" for one bill. The percent signs are doubled because CString::Format
    // consumes one level before SQLite's printf sees them.
    CString Sale(int id)
    {
        CString sql;
        sql.Format(L"SELECT printf('%%g|%%g',OweAmount,RecBillGetAmount) FROM T_Sale WHERE SaleID=%d", id);
        return Scalar(sql);
    }
    // Gives "account 1|account 2|customer's debt|customer's balance". No Format call is involved,
    // so the percent signs stay single.
    CString Money()
    {
        return Scalar(L"SELECT (SELECT printf('%g',CurAmount) FROM T_Account WHERE AccID=1)||'|'||(SELECT "
                      L"printf('%g',CurAmount) FROM T_Account WHERE AccID=2)||'|'||(SELECT printf('%g|%g',CurAmount,"
                      L"BalanceAmount) FROM T_Customer WHERE CustCode='C1')");
    }
};

TEST_F(ReceiptSaleTest, NothingToBook)
{
    CString error;
    // With no amount, no balance and no list the call succeeds without writing. The one header
    // counted below is the deposit DJ1 from SetUp.
    EXPECT_EQ(CCustomerBLL().SaveSaleReceipt(L"张三", L"1", L"", 1, L"", error, L"", L"", Json::Value(), 0, 0), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain"), 1);
}

TEST_F(ReceiptSaleTest, OneBillByIdWithPartFromTheBalance)
{
    CString error;
    // No receipt code is passed, so the call has to make one itself. Of the 100 paid, 30 is to
    // come from the balance.
    ASSERT_EQ(CCustomerBLL().SaveSaleReceipt(L"张三", L"1", L"", 1, L"", error, L"店员", L"2024-03-05", Json::Value(),
                                             100, 30),
              1)
        << error;
    const CString code = Scalar(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillType=3");
    EXPECT_EQ(code.Left(3), L"SKD");
    // Header: the bill's amount is its copies times its amount.
    EXPECT_EQ(Scalar(L"SELECT BillCode||'|'||printf('%g|%g|%g',BillAmount,RecAmount,OweAmount)||'|'||UserID FROM "
                     L"T_ReceiptsMain WHERE BillType=3"),
              L"XSD1|100|100|0|2");
    // 70 into the customer's account, 30 from the balance (taken from the deposit).
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillType||':'||AccountID||':'||printf('%g/%g',RecAmount,BalanceAmount)||':'||"
                     L"ProjectID,' ') FROM (SELECT * FROM T_Receipts WHERE RecCode=(SELECT RecCode FROM T_ReceiptsMain "
                     L"WHERE BillType=3) ORDER BY ID)"),
              L"3:1:70/30:1 19:0:30/30:3");
    // The balance is used up by lines under the deposit's own header 50. Leaving out type 17 skips
    // the line that paid the deposit in.
    EXPECT_EQ(Scalar(L"SELECT printf('%g',SUM(BalanceAmount)) FROM T_Receipts WHERE MainBillID=50 AND BillType<>17"),
              L"30");
    // Account 1 gets only 100 - 30 = 70, because the 30 was paid in with the deposit. The debt
    // falls by the full amount, 300 - 100 = 200, and the balance to 50 - 30 = 20.
    EXPECT_EQ(Money(), L"70|0|200|20");
    EXPECT_EQ(Sale(1), L"0|100");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Log WHERE OperateType='收款'"), 1);
    // The number was used up.
    EXPECT_NE(db().GetNewBillCode(4, L"2024-03-05", 0), code);
}

TEST_F(ReceiptSaleTest, ListsCoverOneOrSeveralBills)
{
    // sale1 and sale2 are in the form of Sale(), money in the form of Money().
    struct Case {
        const char* name;
        Json::Value list;
        const wchar_t* sale1;
        const wchar_t* sale2;
        const wchar_t* money;
    } cases[] = {
        {"same bill split over two accounts",
         [] {
             // Both entries name bill 1, so 60 + 40 settles it while each account gets its own
             // part.
             Json::Value l(Json::arrayValue);
             l.append(Element("1", "XSD1", "60", "1", "现金"));
             l.append(Element("1", "XSD1", "40", "2", "银行"));
             return l;
         }(),
         L"0|100", L"200|0", L"60|40|200|50"},
        {"two bills, each with its own part",
         [] {
             // Different bills are credited with their own parts only: 100 - 60 = 40 and 200 - 40
             // = 160 stay owed.
             Json::Value l(Json::arrayValue);
             l.append(Element("1", "XSD1", "60", "1", "现金"));
             l.append(Element("2", "XSD2", "40", "2", "银行"));
             return l;
         }(),
         L"40|60", L"160|40", L"60|40|200|50"},
        {"an element without account books nothing",
         [] {
             // The entry with account 0 adds no money, so the accounts show 60. Bill and customer
             // are still credited with the total of 100 passed to the call, since the whole list
             // is about one bill.
             Json::Value l(Json::arrayValue);
             l.append(Element("1", "", "60", "1", "现金"));
             l.append(Element("1", "XSD1", "40", "0", ""));
             return l;
         }(),
         L"0|100", L"200|0", L"60|0|200|50"},
    };
    for (const Case& c : cases) {
        // The cases share one database and one receipt code, so each starts by removing the
        // earlier receipts and restoring the amounts. DJ1 must survive, as it backs the balance of
        // 50.
        Exec(L"DELETE FROM T_Receipts WHERE RecCode<>'DJ1'; DELETE FROM T_ReceiptsMain WHERE RecCode<>'DJ1'; "
             L"UPDATE T_Sale SET OweAmount=DiscountAmount*Copies,RecBillGetAmount=0; UPDATE T_Account SET CurAmount=0; "
             L"UPDATE T_Customer SET CurAmount=300,BalanceAmount=50;");
        CString error;
        ASSERT_EQ(CCustomerBLL().SaveSaleReceipt(L"张三", L"", L"SKD77", 1, L"r", error, L"", L"2024-03-05", c.list,
                                                 100, 0),
                  1)
            << c.name;
        EXPECT_EQ(Sale(1), c.sale1) << c.name;
        EXPECT_EQ(Sale(2), c.sale2) << c.name;
        EXPECT_EQ(Money(), c.money) << c.name;
    }
}

TEST_F(ReceiptSaleTest, NoLineBookedFailsTheReceipt)
{
    Json::Value l(Json::arrayValue);
    // The only entry has account 0, so no line can be booked for the 100.
    l.append(Element("1", "XSD1", "100", "0", ""));
    CString error;
    // Unlike the list with one usable entry, this one has to fail, with 0 and a message for the
    // user.
    EXPECT_EQ(CCustomerBLL().SaveSaleReceipt(L"张三", L"", L"SKD78", 1, L"", error, L"", L"", l, 100, 0), 0);
    EXPECT_EQ(error, L"客户收款失败！");
}

TEST_F(ReceiptSaleTest, ElementsFoundByTheBillsFileKey)
{
    Json::Value l(Json::arrayValue);
    // Id and code are wrong on purpose; only the file key added below leads to a real bill.
    Json::Value e = Element("999", "WRONG", "50", "1", "现金");
    e["SrcBillFileKey"] = "fk2";
    l.append(e);
    CString error;
    ASSERT_EQ(CCustomerBLL().SaveSaleReceipt(L"张三", L"", L"SKD79", 1, L"", error, L"", L"", l, 50, 0), 1);
    // The key wins over the id and code: bill 2 goes from 200 to 150 owed.
    EXPECT_EQ(Sale(2), L"150|50");
    // The line stores the id and code of the bill that was found, not those the entry came with.
    EXPECT_EQ(Scalar(L"SELECT BillID||'|'||BillCode FROM T_Receipts WHERE RecCode='SKD79'"), L"2|XSD2");
}

} // namespace
} // namespace vel::testing
