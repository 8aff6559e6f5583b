// Every kind of money record, made and then deleted by the operation that
// deletes it, leaves the accounts, the partners' debts and prepaid balances,
// the paid bills and the deposits exactly as they were before it was made.
#include "CustMoneyFixture.h"

#include "AccountBLL.h"
#include "SupplierBll.h"
#include "VelDataCommon.h"

#include <functional>

namespace vel::testing {
namespace {

// Makes money records of many kinds, deletes them again and compares the books before and after.
// SetUp lays down one sale bill, one purchase bill, one purchase order and a deposit on either
// side, and State prints their amounts as a single text. The main test pairs a function that makes
// a record and returns a code with one that deletes by that code, and runs the pairs one after
// another on the same books. The other tests check which account takes the money, and how new
// items and repeated saves are booked.
class MoneyUndoTest : public CustMoneyFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the statements below update customer and
        // account rows that it provides.
        CustMoneyFixture::SetUp();
        // A sale bill of 100 that 顾客 owes, and a deposit of 50 that 顾客
        // paid earlier; a purchase bill of 100 owed to supplier S1, who holds
        // a deposit of 50 paid earlier from the cash account.
        Exec(L"UPDATE T_Customer SET CurAmount=100 WHERE CustCode='C1';"
             L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,DiscountAmount,Copies,GetAmount,"
             L"RecBillGetAmount,OweAmount,BalAmount) VALUES (1,'XSD1','C1','顾客',100,1,0,0,100,0);"
             L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,BalanceAmount,InitBalAmount) "
             L"VALUES (2,'S1','供应商','gys',100,50,0);"
             L"INSERT INTO T_Purchase(PurID,BillCode,CompanyCode,CompanyName,DiscountAmount,GetAmount,"
             L"PayBillGetAmount,OweAmount,BalAmount) VALUES (1,'JHD1','S1','供应商',100,0,0,100,0);"
             L"INSERT INTO T_PurOrderMain(PurID,BillCode,FileKey,CompanyCode,DiscountAmount,GetAmount,OweAmount) "
             L"VALUES (1,'CGDD1','OK1','S1',300,0,300);"
             L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount) VALUES "
             L"(100,'FKDJ1',0,'',18,'S1','供应商',-50);"
             L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
             L"AccountID,AccountName,RecAmount,BalanceAmount) VALUES (100,'FKDJ1',0,'',18,'S1','供应商',2,1,'现金',0,-50);"
             L"UPDATE T_Account SET CurAmount=50 WHERE AccID=1;");
        // Runs after the account was set to 50, so the customer's 50 brings account 1 to 100, the
        // amount the later tests start from.
        Deposit(50, 0);
    }
    // One text holds accounts, debts, prepaid balances, bills, order, deposits and row counts, so
    // a single comparison covers them and a failure shows which part moved. Two decimals keep
    // floating-point residue from counting as a difference. The row counts catch lines left behind
    // whose amounts cancel out.
    CString State()
    {
        // Deposits are stored as negative BalanceAmount and their uses as positive lines under the
        // same code, so the negated sum is what remains: -50 and +10 print as 40.00. Joining NULL
        // with || makes the whole text NULL, hence the IFNULL for the case of no deposits. The
        // ordered subqueries keep the parts in a fixed sequence.
        return Scalar(
            L"SELECT (SELECT group_concat(printf('%.2f',CurAmount),'/') FROM (SELECT CurAmount FROM T_Account ORDER BY "
            L"AccID))||' C:'||(SELECT printf('%.2f/%.2f/%.2f',CurAmount,BalanceAmount,InitBalAmount) FROM T_Customer "
            L"WHERE CustCode='C1')||' S:'||(SELECT printf('%.2f/%.2f/%.2f',CurAmount,BalanceAmount,InitBalAmount) FROM "
            L"T_Customer WHERE CustCode='S1')||' XSD:'||(SELECT printf('%.2f/%.2f/%.2f/%.2f',GetAmount,RecBillGetAmount,"
            L"BalAmount,OweAmount) FROM T_Sale)||' JHD:'||(SELECT printf('%.2f/%.2f/%.2f/%.2f',GetAmount,PayBillGetAmount,"
            L"BalAmount,OweAmount) FROM T_Purchase)||' CGDD:'||(SELECT printf('%.2f/%.2f',GetAmount,OweAmount) FROM "
            L"T_PurOrderMain)||' deposits:'||(SELECT IFNULL(group_concat(printf('%s=%.2f',RecCode,-b),' '),'') FROM "
            L"(SELECT RecCode,SUM(BalanceAmount) AS b FROM T_Receipts WHERE MainBillID IN (SELECT ID FROM T_ReceiptsMain "
            L"WHERE BillType IN (17,18)) GROUP BY RecCode ORDER BY RecCode))||' rows:'||(SELECT COUNT(*) FROM "
            L"T_ReceiptsMain)||'/'||(SELECT COUNT(*) FROM T_Receipts)");
    }
    // The code of the newest money record.
    CString Newest() { return Scalar(L"SELECT RecCode FROM T_ReceiptsMain ORDER BY ID DESC LIMIT 1"); }
    // The id of the first line of the record of that code.
    CString LineOf(const CString& code)
    {
        // A line that uses up a deposit carries the deposit's code in RecCode and the payment's in
        // BillCode, so it is not among the lines searched here.
        return Scalar(CString(L"SELECT MIN(ID) FROM T_Receipts WHERE RecCode='") + code + L"'");
    }
};

TEST_F(MoneyUndoTest, EveryKindOfRecordMadeAndDeletedLeavesTheBooksAsBefore)
{
    CString error;
    CString account;
    // Rows written as the purchase side writes a payment: a header, its
    // account line and balance line, and the line that uses S1's deposit up;
    // then the moves of the bill, the account and the supplier.
    auto supplierPayment = [&](int kind, const wchar_t* code, double cash, double balance) {
        CString sql;
        // Kind 2 is the payment made with the bill and kind 4 the later one. Their lines differ in
        // amount type, and further down in the bill columns they move.
        const int amountType = kind == 2 ? 1 : 2;
        sql.Format(L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount) "
                   L"VALUES (200,'%s',1,'JHD1',%d,'S1','供应商',%.2f);"
                   L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,AmountType,AccountID,"
                   L"AccountName,RecAmount,BalanceAmount) VALUES (200,'%s',1,'JHD1',%d,'S1',%d,2,'银行',%.2f,%.2f),"
                   L"(200,'%s',1,'JHD1',19,'S1',%d,0,'',%.2f,%.2f),(100,'FKDJ1',1,'%s',%d,'S1',2,1,'现金',0,%.2f);"
                   L"UPDATE T_Account SET CurAmount=CurAmount-%.2f WHERE AccID=2;"
                   L"UPDATE T_Customer SET CurAmount=CurAmount-%.2f,BalanceAmount=BalanceAmount-%.2f WHERE CustCode='S1';",
                   code, kind, cash + balance, code, kind, amountType, cash, balance, code, amountType, balance, balance,
                   code, kind, balance, cash, cash + balance, balance);
        Exec(sql);
        // A payment with the bill is booked in GetAmount and BalAmount: 60 and 10 give 70, 10 and
        // 30 still owed. A later one goes into PayBillGetAmount and leaves BalAmount alone: 30 and
        // 20 give 50 paid and 50 owed. The deletion has to reverse the matching columns.
        if (kind == 2) {
            sql.Format(L"UPDATE T_Purchase SET GetAmount=GetAmount+%.2f,BalAmount=BalAmount+%.2f,OweAmount=OweAmount-%.2f",
                       cash + balance, balance, cash + balance);
        } else {
            sql.Format(L"UPDATE T_Purchase SET PayBillGetAmount=PayBillGetAmount+%.2f,OweAmount=OweAmount-%.2f",
                       cash + balance, cash + balance);
        }
        Exec(sql);
        return CString(code);
    };
    // A supplier deposit as the purchase side writes it, into the bank.
    auto supplierDeposit = [&](const wchar_t* code, const wchar_t* order, double amount) {
        CString sql;
        // The code's prefix decides which supplier column holds the deposit: QCFKD1 raises
        // InitBalAmount by 70, while FKD3 raises BalanceAmount by 100.
        const bool opening = CString(code).Left(5) == L"QCFKD";
        // last_insert_rowid() links the line to the header inserted just before it, so the two
        // inserts must stay next to each other. With an empty order code the last update matches
        // no row. With CGDD1 and 100 it moves the order to 100 paid and 200 owed.
        sql.Format(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount) "
                   L"VALUES ('%s',0,'%s',18,'S1','供应商',%.2f);"
                   L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,AmountType,AccountID,"
                   L"AccountName,RecAmount,BalanceAmount) VALUES (last_insert_rowid(),'%s',0,'%s',18,'S1',2,2,'银行',0,"
                   L"%.2f);"
                   L"UPDATE T_Account SET CurAmount=CurAmount-%.2f WHERE AccID=2;"
                   L"UPDATE T_Customer SET %s=%s+%.2f WHERE CustCode='S1';"
                   L"UPDATE T_PurOrderMain SET GetAmount=GetAmount+%.2f,OweAmount=OweAmount-%.2f WHERE BillCode='%s';",
                   code, order, -amount, code, order, -amount, amount, opening ? L"InitBalAmount" : L"BalanceAmount",
                   opening ? L"InitBalAmount" : L"BalanceAmount", amount, amount, amount, order);
        Exec(sql);
        return CString(code);
    };
    // A record of the funds module: header and one line on an account whose
    // balance moved by the signed amount.
    auto fundsRecord = [&](int kind, const wchar_t* code, int accID, double rec, double bal, double moved) {
        CString sql;
        // The account's move is passed separately because its sign does not follow from the
        // record: a balance of -40 raises the account by 40 for kind 17 and lowers it by 40 for
        // kind 18. MainBillID is 0, so header and line belong together by RecCode alone.
        sql.Format(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,RecAmount) VALUES ('%s',0,'',%d,%.2f);"
                   L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,AccountID,RecAmount,BalanceAmount) "
                   L"VALUES (0,'%s',0,'',%d,%d,%.2f,%.2f);"
                   L"UPDATE T_Account SET CurAmount=CurAmount+(%.2f) WHERE AccID=%d;",
                   code, kind, rec, code, kind, accID, rec, bal, moved, accID);
        Exec(sql);
        return CString(code);
    };
    auto income = [&](int kind, const wchar_t* accName, double amount) {
        // An empty account name means the default account. If the save failed, Newest would return
        // an older record's code, and the check in the loop that the books have changed would stop
        // the test.
        EXPECT_TRUE(CVelDataCommon::SaveBillReceipt(kind, L"", L"", accName, L"", L"2024-05-02", L"", L"", amount));
        return Newest();
    };
    // There are three ways to delete: customer receipts and supplier payments go by the ID of a
    // line, each through its own class, while funds records go by their code.
    auto byLine = [&](const CString& code) { return bll.DeleteReceipt(LineOf(code)) != FALSE; };
    auto supplierByLine = [&](const CString& code) { return CSupplierBll().DeleteReceipt(LineOf(code)) != FALSE; };
    auto byCode = [&](const CString& code) { return CAccountBLL().DeleteRecPayRecord(code) != FALSE; };

    struct Case {
        const char* name;
        std::function<CString()> make;
        std::function<bool(const CString&)> undo;
    } cases[] = {
        {"sale receipt with the bill",
         [&] {
             EXPECT_EQ(bll.SaveBillReceipt(L"1", L"XSD1", L"SKD100", 1, L"C1", L"顾客", L"老板", L"", L"2024-05-02", 100, 1,
                                           60, 40, 0, {{L"现金", L"60", L"1"}}),
                       1);
             // SaveBillReceipt records the money but leaves the bill and the debt to its caller,
             // so the test moves them here: 60 received, 40 owed, and the customer's debt from 100
             // to 40. Deleting the receipt has to reverse these as well.
             Exec(L"UPDATE T_Sale SET GetAmount=60,OweAmount=40;UPDATE T_Customer SET CurAmount=CurAmount-60 WHERE "
                  L"CustCode='C1'");
             return CString(L"SKD100");
         },
         byLine},
        {"later receipt for a sale bill",
         [&] {
             EXPECT_EQ(bll.ReceiveBillAmount(L"顾客", L"1", L"", 1, L"", error, L"老板", L"2024-05-02", Json::Value(), 40,
                                             0),
                       1);
             return Newest();
         },
         byLine},
        {"later receipt partly from the prepaid balance",
         [&] {
             // The 15 comes out of the deposit of 50 made in SetUp, so the deletion must also give
             // the deposit its amount back.
             EXPECT_EQ(bll.ReceiveBillAmount(L"顾客", L"1", L"", 1, L"", error, L"老板", L"2024-05-02", Json::Value(), 40,
                                             15),
                       1);
             return Newest();
         },
         byLine},
        {"customer deposit with a gift",
         [&] {
             account = L"银行";
             EXPECT_EQ(bll.ReceiveDeposit(L"顾客", L"", L"0", L"", account, L"", L"2024-05-02", L"老板", 0, 80, 20), 1);
             return Newest();
         },
         byLine},
        {"deposit of a sale order, removed with the order",
         [&] {
             account = L"银行";
             EXPECT_EQ(bll.ReceiveDeposit(L"顾客", L"", L"0", L"XSDD1", account, L"", L"2024-05-02", L"老板", 0, 60, 0), 1);
             // Returns the order's code instead of the receipt's, because this case is undone by
             // DeleteReceiptsByBillCode, which looks for the receipts of an order.
             return CString(L"XSDD1");
         },
         [&](const CString& order) { return bll.DeleteReceiptsByBillCode(L"C1", order, 0) == 1; }},
        {"other income", [&] { return income(5, L"银行", 30); }, byCode},
        {"other expense", [&] { return income(6, L"", 30); }, byCode},
        {"transfer in", [&] { return income(13, L"银行", 30); }, byCode},
        {"transfer out", [&] { return income(14, L"现金", 30); }, byCode},
        {"adjustment of the current amount up", [&] { return fundsRecord(7, L"SDTZ1", 2, 50, 0, 50); }, byCode},
        {"adjustment of the current amount down", [&] { return fundsRecord(7, L"SDTZ2", 2, -30, 0, -30); }, byCode},
        {"adjustment of the opening amount", [&] { return fundsRecord(8, L"SDTZ3", 1, -20, 0, -20); }, byCode},
        {"customer deposit taken off the account", [&] { return fundsRecord(17, L"SKD9", 2, 0, -40, 40); }, byCode},
        {"supplier deposit taken off the account", [&] { return fundsRecord(18, L"FKD9", 2, 0, -40, -40); }, byCode},
        {"supplier payment with the bill", [&] { return supplierPayment(2, L"FKD1", 60, 10); }, supplierByLine},
        {"later supplier payment", [&] { return supplierPayment(4, L"FKD2", 30, 20); }, supplierByLine},
        {"supplier deposit", [&] { return supplierDeposit(L"FKD3", L"", 100); }, supplierByLine},
        {"supplier deposit of an order", [&] { return supplierDeposit(L"FKD4", L"CGDD1", 100); }, supplierByLine},
        {"opening supplier deposit", [&] { return supplierDeposit(L"QCFKD1", L"", 70); }, supplierByLine},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so a record that was not fully undone fails its own case and
        // does not shift the yardstick for those after it.
        const CString before = State();
        const CString code = c.make();
        ASSERT_FALSE(code.IsEmpty()) << c.name;
        // Without this check a record that changed nothing would pass the comparison after its
        // deletion.
        ASSERT_NE(State(), before) << c.name;
        EXPECT_TRUE(c.undo(code)) << c.name;
        EXPECT_EQ(State(), before) << c.name;
    }
}

TEST_F(MoneyUndoTest, MoneyGoesOnlyIntoAnAccountThatExists)
{
    CString error;
    CString account = L"没有的账户";
    const CString before = State();
    EXPECT_FALSE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"没有的账户", L"", L"2024-05-02", L"", L"", 30));
    EXPECT_EQ(bll.ReceiveDeposit(L"顾客", L"", L"0", L"", account, L"", L"2024-05-02", L"老板", 0, 30, 0), -1);
    // The last argument is an account ID. 99 does not exist, and the call must fail instead of
    // falling back to the default account, which is still set at this point.
    EXPECT_FALSE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"", L"", L"2024-05-02", L"", L"", 30, 99));
    // Without a default account neither the default nor the customer's own
    // account can take the money.
    Exec(L"UPDATE T_Account SET IsDefault=0");
    // State prints neither default flags nor account names, so this text equals the earlier one as
    // long as the refused calls wrote nothing. The comparison with the first snapshot further down
    // confirms it.
    const CString noDefault = State();
    EXPECT_FALSE(CVelDataCommon::SaveBillReceipt(6, L"", L"", L"", L"", L"2024-05-02", L"", L"", 30));
    // Emptied because it still holds the unknown name, which would cause a refusal for the wrong
    // reason.
    account.Empty();
    EXPECT_EQ(bll.ReceiveDeposit(L"顾客", L"", L"0", L"", account, L"", L"2024-05-02", L"老板", 0, 30, 0), -1);
    // Renames the accounts and changes their currency, so that a lookup by a known name or by the
    // former currency finds none to fall back on.
    Exec(L"UPDATE T_Account SET AccName=AccName||'旧',CurID='USD'");
    EXPECT_EQ(bll.ReceiveBillAmount(L"顾客", L"1", L"", 1, L"", error, L"老板", L"2024-05-02", Json::Value(), 40, 0), 0);
    EXPECT_EQ(error, L"客户收款失败！");
    EXPECT_EQ(State(), noDefault);
    // SQLite's length counts characters, not bytes, so taking off one removes exactly the added 旧.
    Exec(L"UPDATE T_Account SET AccName=substr(AccName,1,length(AccName)-1),CurID=''");
    Exec(L"UPDATE T_Account SET IsDefault=1 WHERE AccID=1");
    EXPECT_EQ(State(), before);
    // A refused receipt must not leave a line that points to no account.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE AccountID=0"), 0);

    // Two accounts may share a name: the caller that knows the id is served
    // by it.
    Exec(L"INSERT INTO T_Account(AccID,AccName,AccBankNo,CurAmount,IsDefault,Status) VALUES (3,'银行','6222',0,0,0)");
    // Accounts 2 and 3 are both called 银行 now. The ID 3 given at the end decides, so the 30 here
    // and the deposit of 20 below make 50 on account 3, while account 2 stays at 100.
    EXPECT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"银行", L"", L"2024-05-02", L"", L"", 30, 3));
    account = L"银行";
    EXPECT_EQ(bll.ReceiveDeposit(L"顾客", L"", L"0", L"", account, L"", L"2024-05-02", L"老板", 0, 20, 0, 3), 1);
    EXPECT_EQ(Scalar(L"SELECT group_concat(printf('%g',CurAmount),'/') FROM (SELECT CurAmount FROM T_Account ORDER BY "
                     L"AccID)"),
              L"100/100/50");
}

TEST_F(MoneyUndoTest, NewItemsTakeTheDirectionOfTheirRecord)
{
    // None of the calls states a direction for its item. It follows from the kind: 5 and 13 create
    // an item of type 收入, 6 one of type 支出.
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"", L"房租收入", L"2024-05-02", L"", L"", 30));
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(13, L"", L"", L"", L"调入", L"2024-05-02", L"", L"", 30));
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(6, L"", L"", L"", L"水电", L"2024-05-02", L"", L"", 30));
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProjectName||'='||AccountType,' ') FROM (SELECT * FROM T_Project WHERE "
                     L"ProjectName IN ('房租收入','调入','水电') ORDER BY ID)"),
              L"房租收入=收入 调入=收入 水电=支出");
    // Saving a record again under its code moves the account by the
    // difference only, whatever its kind.
    const CString code = Newest();
    // The account stands at 100 + 30 + 30 - 30 = 130. Saving the expense again with 45 takes off
    // the further 15 and gives 115; booking it as a new record would give 85.
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(6, code, L"", L"", L"水电", L"2024-05-02", L"", L"", 45));
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CurAmount) FROM T_Account WHERE AccID=1"), L"115");
}

} // namespace
} // namespace vel::testing
