// Paying suppliers: payments over one and several bills, with and without
// prepaid balance, deposits, their use and give-back, deleting each kind of
// payment record, the opening amounts and the payables queries.
#include "AccountMoneyCheck.h"
#include "PacketTestFixture.h"
#include "NewKeyCheck.h"
#include "SupplierBll.h"

namespace vel::testing {
namespace {

// Checks that money is kept consistent across accounts, the supplier's totals, purchase bills,
// deposits and the receipt tables. Each test acts on the fixed starting point of SetUp, and State
// folds the figures into one string, so a single comparison catches a change in the wrong place.
// Paying and then deleting the payment must lead back to the string it started from. Tests with a
// table of cases wrap each case in a transaction and roll it back, so that the next case starts
// afresh.
class SupplierPayTest : public PacketTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the statements below replace its accounts. Deposits
        // are stored with negative amounts, -20 and -10. FKDJ2 has the higher ID but the earlier
        // date, which lets the tests tell drawing by date from drawing by ID.
        PacketTest::SetUp();
        // Supplier S1 is owed 150 (JHD1 100, JHD2 50) and holds 30 in two
        // deposits: FKDJ2 (10, the older) and FKDJ1 (20).
        Exec(L"DELETE FROM T_Account;"
             L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',100,1,0),"
             L"(2,'银行',100,0,0);"
             L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,BalanceAmount,InitAmount,"
             L"InitBalAmount) VALUES (2,'S1','供应商','gys',150,30,0,0);"
             L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,CompanyCode,CompanyName,DiscountAmount,GetAmount,"
             L"PayBillGetAmount,BalAmount,OweAmount,IsSystem,FileKey) VALUES "
             L"(1,'JHD1','2024-02-01','S1','供应商',100,0,0,0,100,0,'FK1'),"
             L"(2,'JHD2','2024-02-20','S1','供应商',50,0,0,0,50,0,'FK2');"
             L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount,RecDate) "
             L"VALUES (1,'FKDJ1',0,'',18,'S1','供应商',-20,'2024-01-02'),(2,'FKDJ2',0,'',18,'S1','供应商',-10,"
             L"'2024-01-01');"
             L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
             L"AccountID,AccountName,RecAmount,BalanceAmount,RecDate) VALUES "
             L"(1,'FKDJ1',0,'',18,'S1','供应商',2,1,'现金',0,-20,'2024-01-02'),"
             L"(2,'FKDJ2',0,'',18,'S1','供应商',2,1,'现金',0,-10,'2024-01-01');");
    }
    // accounts | supplier owed/balance/opening balance | bills owed/paid
    // later | what each deposit holds | records
    CString State()
    {
        // What a deposit holds is the negated sum of its lines: -20 for the deposit and +5 for a
        // draw give 15. The records part counts T_ReceiptsMain and T_Receipts, so 3/6 means three
        // heads and six lines.
        return Scalar(
            L"SELECT (SELECT group_concat(printf('%g',CurAmount),'/') FROM (SELECT CurAmount FROM T_Account ORDER BY "
            L"AccID))||' S:'||(SELECT printf('%g/%g/%g',CurAmount,BalanceAmount,InitBalAmount) FROM T_Customer WHERE "
            L"CustCode='S1')||' bills:'||(SELECT group_concat(printf('%g+%g',OweAmount,PayBillGetAmount),'/') FROM "
            L"(SELECT * FROM T_Purchase ORDER BY PurID))||' deposits:'||(SELECT group_concat(RecCode||'='||printf('%g',"
            L"h),'/') FROM (SELECT m.RecCode,-SUM(r.BalanceAmount) AS h FROM T_ReceiptsMain m JOIN T_Receipts r ON "
            L"r.MainBillID=m.ID WHERE m.BillType=18 GROUP BY m.ID ORDER BY m.RecCode))||' records:'||(SELECT COUNT(*) "
            L"FROM T_ReceiptsMain)||'/'||(SELECT COUNT(*) FROM T_Receipts)");
    }
    static Json::Value Row(const char* id, const char* code, const char* get, const char* acc, const char* accName)
    {
        // One payment row, for one bill from one account. The amounts are strings, and a bill paid
        // from two accounts takes two rows with the same BillID.
        Json::Value r(Json::objectValue);
        r["BillID"] = id;
        r["BillCode"] = code;
        r["DisAmount"] = "0.00";
        r["OweAmount"] = "0.00";
        r["GetAmount"] = get;
        r["Remark"] = "";
        r["AccountID"] = acc;
        r["AccountName"] = accName;
        return r;
    }
    CSupplierBll bll;
};

// Each payment is compared with a full expected state, then deleted, which must restore the start.
// For 40 with 15 from the balance: cash falls by 25 to 75, the debt by 40 to 110, the balance by
// 15 to 15. FKDJ2 gives its 10 and FKDJ1 the other 5. The lines grow from 2 to 6: one for the
// payment, one for its balance part and two draws.
TEST_F(SupplierPayTest, PaymentsMoveBillsAccountsSupplierAndDepositsAndGoBackWhenDeleted)
{
    const CString before = State();
    ASSERT_EQ(before, L"100/100 S:150/30/0 bills:100+0/50+0 deposits:FKDJ1=20/FKDJ2=10 records:2/2");
    Json::Value two(Json::arrayValue);
    // 30 from 现金 and 20 from 银行 make the 50 passed as the amount; the accounts end at 70 and 80.
    two.append(Row("1", "JHD1", "30", "1", "现金"));
    two.append(Row("2", "JHD2", "20", "2", "银行"));
    Json::Value oneBillTwoAccounts(Json::arrayValue);
    oneBillTwoAccounts.append(Row("1", "JHD1", "10", "1", "现金"));
    oneBillTwoAccounts.append(Row("1", "JHD1", "15", "2", "银行"));
    Json::Value accountNotHere(Json::arrayValue), accountOfAnotherName(Json::arrayValue), secondNotHere(Json::arrayValue);
    accountNotHere.append(Row("1", "JHD1", "40", "9", "微信"));
    accountOfAnotherName.append(Row("1", "JHD1", "40", "1", "银行"));
    secondNotHere.append(Row("1", "JHD1", "10", "1", "现金"));
    secondNotHere.append(Row("1", "JHD1", "15", "9", "微信"));
    // A null rows value means that the single bill passed by id is paid, and the money part leaves
    // 现金, the default account. A state of nullptr in a case that succeeds means that nothing may
    // have changed.
    struct Case {
        const char* name;
        const Json::Value rows;
        double amount, balance;
        int result;
        const wchar_t* state; // after the payment
    } cases[] = {
        {"one bill from cash", Json::Value(), 40, 0, 1,
         L"60/100 S:110/30/0 bills:60+40/50+0 deposits:FKDJ1=20/FKDJ2=10 records:3/3"},
        // The older deposit is used up first.
        {"one bill, part from the balance", Json::Value(), 40, 15, 1,
         L"75/100 S:110/15/0 bills:60+40/50+0 deposits:FKDJ1=15/FKDJ2=0 records:3/6"},
        {"all from the balance", Json::Value(), 30, 30, 1,
         L"100/100 S:120/0/0 bills:70+30/50+0 deposits:FKDJ1=0/FKDJ2=0 records:3/6"},
        {"two bills from two accounts", two, 50, 0, 1,
         L"70/80 S:100/30/0 bills:70+30/30+20 deposits:FKDJ1=20/FKDJ2=10 records:3/4"},
        {"one bill from two accounts", oneBillTwoAccounts, 25, 0, 1,
         L"90/85 S:125/30/0 bills:75+25/50+0 deposits:FKDJ1=20/FKDJ2=10 records:3/4"},
        // More balance than the deposits hold.
        {"balance beyond the deposits", Json::Value(), 40, 35, 0, nullptr},
        // An account that did not move: not on this machine, or its id under
        // another name; a good first account does not save the second.
        {"an account that is not here", accountNotHere, 40, 0, 0, nullptr},
        {"an account id of another name", accountOfAnotherName, 40, 0, 0, nullptr},
        {"the second account not here", secondNotHere, 25, 0, 0, nullptr},
        {"nothing to pay", Json::Value(), 0, 0, 1, nullptr},
        {"balance without an amount", Json::Value(), 0, 10, 0, nullptr},
    };
    for (const Case& c : cases) {
        db().BeginTransaction();
        CString error;
        const int r = bll.SavePurPayment(L"供应商", L"1", L"", L"", error, L"老板", L"2024-03-01", c.rows, c.amount,
                                         c.balance);
        EXPECT_EQ(r, c.result) << c.name << " " << error;
        // For a refused payment the generic message is checked, and the rollback at the end of the
        // loop clears whatever the attempt had changed.
        if (c.result == 0) {
            EXPECT_EQ(error, L"付款失败") << c.name;
        } else if (c.state) {
            EXPECT_EQ(State(), c.state) << c.name;
            // Deleting the record by any of its lines undoes it all.
            const CString line = Scalar(L"SELECT MIN(ID) FROM T_Receipts WHERE RecCode=(SELECT RecCode FROM "
                                        L"T_ReceiptsMain WHERE BillType=4)");
            // The line with the lowest ID is enough: the deletion finds the head through it and
            // takes back the other lines, the draws on the deposits included.
            EXPECT_TRUE(bll.DeleteReceipt(line)) << c.name;
            EXPECT_EQ(State(), before) << c.name;
        } else {
            EXPECT_EQ(State(), before) << c.name;
        }
        db().RollbackTransaction();
    }
}

// Looks at the single rows behind a payment of 40, 15 of it from the balance, and at the moment
// when packets appear.
TEST_F(SupplierPayTest, PaymentRowsAndPacketAfterCommit)
{
    const size_t packets = Files().size();
    db().BeginTransaction();
    CString error;
    ASSERT_EQ(bll.SavePurPayment(L"供应商", L"1", L"", L"", error, L"老板", L"2024-03-01", Json::Value(), 40, 15), 1)
        << error;
    // Inside the open transaction nothing is written yet; a rollback could still undo the payment.
    EXPECT_EQ(Files().size(), packets);
    db().CommitTransaction();
    EXPECT_GT(Files().size(), packets);
    const CString code = Scalar(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillType=4");
    EXPECT_FALSE(code.IsEmpty());
    // The head holds the full 40 and the 60 then left of the bill's 100.
    EXPECT_EQ(Scalar(L"SELECT BillCode||'|'||printf('%g|%g',RecAmount,OweAmount)||'|'||ClientNo||'|'||ClientBillCode FROM "
                     L"T_ReceiptsMain WHERE BillType=4"),
              L"JHD1|40|60|M01|" + code);
    // The first line has the 25 in cash on account 1 and notes the 15 from the balance beside it.
    // The second line, type 19, holds that 15 with account 0, as no account moved. Both point to
    // the purchase bill through its FileKey FK1.
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillType||':'||ProjectName||':'||printf('%g:%g',RecAmount,BalanceAmount)||':'||"
                     L"AccountID||':'||SrcBillFileKey,',') FROM (SELECT * FROM T_Receipts WHERE RecCode=(SELECT RecCode "
                     L"FROM T_ReceiptsMain WHERE BillType=4) ORDER BY ID)"),
              L"4:进货支出:25:15:1:FK1,19:收订金/欠款:15:15:0:FK1");
    // Draws are written under the deposit's own code, with the payment's code as BillCode. That
    // pairing is how a deleted payment can find what to give back.
    EXPECT_EQ(Scalar(L"SELECT group_concat(RecCode||':'||BillCode||':'||printf('%g',BalanceAmount),',') FROM (SELECT * FROM "
                     L"T_Receipts WHERE BillType=4 AND RecCode LIKE 'FKDJ%' ORDER BY ID)"),
              L"FKDJ2:" + code + L":10,FKDJ1:" + code + L":5");
    // 25 in cash plus 15 from the balance; the 15 shows up in both lines but is counted once.
    EXPECT_DOUBLE_EQ(bll.GetBillRecAmount(L"1"), 40.0);
    // 5 of the 20 were drawn, and partial use already counts as used.
    EXPECT_TRUE(bll.IsDepositUsed(Scalar(L"SELECT ID FROM T_Receipts WHERE RecCode='FKDJ1' AND BillType=18")));

    // A new payment draws the next payment code.
    ASSERT_EQ(bll.SavePurPayment(L"供应商", L"2", L"", L"", error, L"老板", L"2024-03-01", Json::Value(), 10, 0), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(DISTINCT RecCode) FROM T_ReceiptsMain WHERE BillType=4"), 2);

    // Its deletion is announced only once committed.
    const CString line = Scalar(L"SELECT MIN(ID) FROM T_Receipts WHERE RecCode='" + code + L"'");
    // Taken anew because the second payment may have written files of its own.
    const size_t kept = Files().size();
    db().BeginTransaction();
    EXPECT_TRUE(bll.DeleteReceipt(line));
    db().RollbackTransaction();
    EXPECT_EQ(Files().size(), kept);
    db().BeginTransaction();
    EXPECT_TRUE(bll.DeleteReceipt(line));
    EXPECT_EQ(Files().size(), kept);
    db().CommitTransaction();
    EXPECT_EQ(Files().size(), kept + 1);
}

// A deposit raises the supplier's balance and lowers the account, and its deletion reverses both.
// A deposit tied to an order is taken off that order as well when it is deleted.
TEST_F(SupplierPayTest, DepositsAndTheirDeletion)
{
    // The order already shows 25 paid and 75 owed. Deleting the 25 deposit tied to it must give
    // 0/100, while deleting one without a bill code leaves 25/75.
    Exec(L"INSERT INTO T_PurOrderMain(PurID,BillCode,FileKey,CompanyCode,CompanyName,GetAmount,OweAmount) VALUES "
         L"(1,'CGDD1','OK1','S1','供应商',25,75)");
    const CString before = State();
    // A blank account name takes the money from 现金, the default account. Zero amounts and unknown
    // accounts return -1 and must leave the state as it was.
    struct Case {
        const char* name;
        const wchar_t* code;
        const wchar_t* billCode;
        const wchar_t* account;
        double amount;
        int result;
        const wchar_t* state;
        const wchar_t* order; // after the deletion
    } cases[] = {
        {"into the balance", L"FKD9", L"", L"银行", 25, 1,
         L"100/75 S:150/55/0 bills:100+0/50+0 deposits:FKD9=25/FKDJ1=20/FKDJ2=10 records:3/3", L"25/75"},
        {"an order's deposit", L"FKD9", L"CGDD1", L"", 25, 1,
         L"75/100 S:150/55/0 bills:100+0/50+0 deposits:FKD9=25/FKDJ1=20/FKDJ2=10 records:3/3", L"0/100"},
        {"nothing", L"FKD9", L"", L"", 0, -1, nullptr, nullptr},
        // Paid from no account: the balance must not rise.
        {"an account that is not here", L"FKD9", L"", L"微信", 25, -1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        db().BeginTransaction();
        const size_t packets = Files().size();
        EXPECT_EQ(bll.PayDeposit(L"供应商", c.code, L"0", c.billCode, c.account, L"", L"2024-03-01", L"老板", 1,
                                 c.amount),
                  c.result)
            << c.name;
        // The case's transaction is still open, so no packet may exist whatever the result was.
        EXPECT_EQ(Files().size(), packets) << c.name;
        if (c.state) {
            EXPECT_EQ(State(), c.state) << c.name;
            EXPECT_TRUE(bll.DeleteReceipt(Scalar(L"SELECT ID FROM T_Receipts WHERE RecCode='FKD9'"))) << c.name;
            EXPECT_EQ(State(), before) << c.name;
            EXPECT_EQ(Scalar(L"SELECT printf('%g/%g',GetAmount,OweAmount) FROM T_PurOrderMain"), c.order) << c.name;
        } else {
            EXPECT_EQ(State(), before) << c.name;
        }
        db().RollbackTransaction();
    }
    // The record announces itself once committed.
    const size_t packets = Files().size();
    db().BeginTransaction();
    EXPECT_TRUE(bll.PaySupplierDeposit(L"供应商", L"", L"", L"", L"2024-03-01", L"老板", 5));
    db().CommitTransaction();
    EXPECT_GT(Files().size(), packets);

    // An opening deposit gives back the opening balance.
    Exec(L"UPDATE T_Customer SET InitBalAmount=8 WHERE CustCode='S1';"
         L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillType,CompanyCode,CompanyName,RecAmount,BillID) VALUES "
         L"(50,'QCFKD1',18,'S1','供应商',-8,0);"
         L"INSERT INTO T_Receipts(ID,MainBillID,RecCode,BillCode,BillType,CompanyCode,AmountType,AccountID,RecAmount,"
         L"BalanceAmount,BillID) VALUES (500,50,'QCFKD1','',18,'S1',2,0,0,-8,0);");
    // The line has account 0 and its code begins with QC. Its 8 are taken off InitBalAmount, which
    // goes from 8 to 0.
    EXPECT_TRUE(bll.DeleteReceipt(L"500"));
    EXPECT_EQ(Scalar(L"SELECT printf('%g',InitBalAmount) FROM T_Customer WHERE CustCode='S1'"), L"0");
}

// These two calls move the deposit lines alone. The supplier's own balance stays at 30 throughout,
// so a caller has to adjust it separately.
TEST_F(SupplierPayTest, BalanceUseAndGiveBack)
{
    // 31 is more than the 30 in the two deposits. The call has to refuse before writing a draw,
    // which the unchanged count of 2 lines proves.
    EXPECT_EQ(bll.UpdateAccountByCustBalance(L"S1", 9, L"FKX", 4, L"2024-03-01", 31), -1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), 2);
    // FKDJ2 is emptied with 10 and FKDJ1 gives the remaining 2, leaving 18, so two draw lines are
    // added.
    EXPECT_EQ(bll.UpdateAccountByCustBalance(L"S1", 9, L"FKX", 4, L"2024-03-01", 12), 0);
    EXPECT_EQ(State(), L"100/100 S:150/30/0 bills:100+0/50+0 deposits:FKDJ1=18/FKDJ2=0 records:2/4");
    // Returns 2, matching the two draws it removes; the deposits are back at 20 and 10.
    EXPECT_EQ(bll.DeleteAccountByCustBalance(L"FKX"), 2);
    EXPECT_EQ(State(), L"100/100 S:150/30/0 bills:100+0/50+0 deposits:FKDJ1=20/FKDJ2=10 records:2/2");
}

TEST_F(SupplierPayTest, DepositListByTypedFilter)
{
    // A third deposit of nothing, made with a purchase bill.
    Exec(L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount,RecDate) "
         L"VALUES (3,'FKDJ3',0,'CG9',18,'S1','供应商',0,'2024-01-03');"
         L"INSERT INTO T_Receipts(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,AccountID,"
         L"RecAmount,BalanceAmount,RecDate) VALUES (3,'FKDJ3',0,'CG9',18,'S1','供应商',2,1,0,0,'2024-01-03');");
    // Joins the codes in the order the query returns them, so the comparison covers sorting by
    // date as well as the selection.
    auto codes = [this](const vel::PartnerRecordFilter& f) {
        CppSQLite3Query q = bll.GetSupDepositList(f);
        CString out;
        for (; !q.eof(); q.nextRow()) out += (out.IsEmpty() ? L"" : L",") + CString(q.getStringField(L"RecCode", L""));
        return out;
    };
    // Fields not named keep their defaults and do not restrict the result. balanceMoves 1 leaves
    // out FKDJ3 because its BalanceAmount is 0, and -1 selects negative amounts, which is how
    // money put on is stored. A quote in a name is matched as text, so it finds nothing.
    struct Case {
        const char* name;
        vel::PartnerRecordFilter filter;
        const wchar_t* expected; // by date
    } cases[] = {
        {"the supplier's", {.companyCode = L"S1"}, L"FKDJ2,FKDJ1,FKDJ3"},
        {"by name", {.companyName = L"供应商"}, L"FKDJ2,FKDJ1,FKDJ3"},
        {"those that moved the balance", {.companyCode = L"S1", .balanceMoves = 1}, L"FKDJ2,FKDJ1"},
        {"money put on", {.balanceMoves = -1}, L"FKDJ2,FKDJ1"},
        {"one bill", {.billCode = L"CG9"}, L"FKDJ3"},
        {"another supplier", {.companyCode = L"S2"}, L""},
        {"a quote in the name", {.companyName = L"供应商' OR '1'='1"}, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(codes(c.filter), c.expected) << c.name;
}

// Opening debts are the purchase rows with IsSystem=1. The amount is passed by reference and comes
// back as the part that found no opening debt to pay.
TEST_F(SupplierPayTest, OpeningOweIsPaidOnTheSupplierOnly)
{
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount) VALUES (1,'C1','供应商','gys',5);"
         L"INSERT INTO T_Purchase(PurID,BillCode,CompanyCode,CompanyName,DiscountAmount,GetAmount,PayBillGetAmount,"
         L"OweAmount,IsSystem) VALUES (3,'QC1','S1','供应商',12,0,0,12,1),(4,'QC2','S1','供应商',8,0,0,8,1);");
    double amount = 30;
    EXPECT_EQ(bll.PayInitOwe(L"供应商", amount), 0);
    // 12 and 8 are paid out of 30. The remaining 10 is not spent on JHD1 or JHD2, although both
    // are still owed.
    EXPECT_DOUBLE_EQ(amount, 10);
    EXPECT_EQ(Scalar(L"SELECT group_concat(printf('%g+%g',OweAmount,PayBillGetAmount),'/') FROM (SELECT * FROM "
                     L"T_Purchase WHERE IsSystem=1 ORDER BY PurID)"),
              L"0+12/0+8");
    // Sorted by CustType, the customer of the same name comes first with its 5 untouched; the
    // supplier goes from 150 to 130.
    EXPECT_EQ(Scalar(L"SELECT group_concat(printf('%g',CurAmount),'/') FROM (SELECT * FROM T_Customer WHERE "
                     L"CustName='供应商' ORDER BY CustType)"),
              L"5/130");
    amount = 5;
    Exec(L"UPDATE T_Purchase SET OweAmount=12 WHERE PurID=3");
    bll.PayInitOwe(L"供应商", amount);
    EXPECT_DOUBLE_EQ(amount, 0);
    // With less money than debt the row is paid in part: 12 minus 5 leaves 7, and the amount is
    // used up to 0.
    EXPECT_EQ(Scalar(L"SELECT printf('%g',OweAmount) FROM T_Purchase WHERE PurID=3"), L"7");
}

// Covers the list of what is owed at a date, the payments of one bill, the detail list and the
// check whether a supplier has bills.
TEST_F(SupplierPayTest, PayablesQueries)
{
    Exec(L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,CompanyCode,CompanyName,DiscountAmount,GetAmount,"
         L"PayBillGetAmount,OweAmount,IsSystem) VALUES (3,'QC1','','S1','供应商',12,0,0,12,1);"
         L"INSERT INTO T_BillExtend(BillID,CurName,PaymentTime) VALUES ('JHD1','人民币',30),('JHD2','人民币',30);");
    // With due 0 the date is compared with the bill date, with due 1 with the bill date plus
    // PaymentTime. JHD1 of 2024-02-01 falls due after 30 days on 2024-03-02, JHD2 of 2024-02-20 on
    // 2024-03-21. So on 2024-03-05 due 1 lists JHD1 alone and due 0 lists both. The opening debt
    // and the deposits appear in each case.
    struct Case {
        const wchar_t* date;
        int due;
        const wchar_t* rows;
    } cases[] = {
        {L"2024-02-10", 0, L"1:期初:12,2:JHD1:100,5:FKDJ2:-10,5:FKDJ1:-20"},
        {L"2024-03-05", 1, L"1:期初:12,2:JHD1:100,5:FKDJ2:-10,5:FKDJ1:-20"},
        {L"2024-03-25", 1, L"1:期初:12,2:JHD1:100,2:JHD2:50,5:FKDJ2:-10,5:FKDJ1:-20"},
        {L"2024-03-05", 0, L"1:期初:12,2:JHD1:100,2:JHD2:50,5:FKDJ2:-10,5:FKDJ1:-20"},
    };
    for (const Case& c : cases) {
        CppSQLite3Query q = bll.GetSupOweList(L"供应商", c.date, c.due);
        CString rows;
        for (; !q.eof(); q.nextRow()) {
            CString r;
            // One entry is type, code and amount left. Deposits come out negative because they
            // reduce what is owed.
            r.Format(L"%d:%s:%g", q.getIntField(L"type", 0), q.getStringField(L"BillCode", L""),
                     q.getFloatField(L"LeaveAmount", 0.0));
            rows += (rows.IsEmpty() ? L"" : L",") + r;
        }
        EXPECT_EQ(rows, c.rows) << c.date << c.due;
    }
    CString error;
    ASSERT_EQ(bll.SavePurPayment(L"供应商", L"1", L"", L"", error, L"老板", L"2024-03-01", Json::Value(), 40, 0), 1);
    CppSQLite3Query q = bll.GetPurRecepts(L"JHD1", 2);
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(CString(q.getStringField(L"AccName", L"")), L"现金");
    EXPECT_DOUBLE_EQ(q.getFloatField(L"RecAmount", 0), 40);
    q.finalize();
    CppSQLite3Query d = bll.GetSupOweDetailList({.companyCode = L"S1"});
    int owed = 0, repaid = 0;
    // Rows marked 欠 are debts, the others count as repayments. QC1, JHD1 and JHD2 make three, and
    // the payment of 40 makes one; the two deposits are not counted among the repayments.
    for (; !d.eof(); d.nextRow()) (CString(d.getStringField(L"BillType", L"")) == L"欠" ? owed : repaid)++;
    EXPECT_EQ(owed, 3);
    EXPECT_EQ(repaid, 1);
    EXPECT_EQ(bll.SupplierHasPurBill(L"供应商"), 1);
    EXPECT_EQ(bll.SupplierHasPurBill(L"别家"), 0);
}

// The customer of the same name must not be taken for the supplier, so the first call adds one
// with a generated key. The second call has to find that one instead of adding another.
TEST_F(SupplierPayTest, UnknownSupplierIsAddedForAPayment)
{
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','新户','xh')");
    const CString code = bll.GetOrAddSupplierCode(L"新户");
    EXPECT_TRUE(IsNewKey(code));
    EXPECT_EQ(bll.GetOrAddSupplierCode(L"新户"), code);
    EXPECT_EQ(bll.GetSupplierNameByCode(code), L"新户");
}

// Money paid together with a bill is kept in the bill's GetAmount and BalAmount, not in
// PayBillGetAmount, which is why the bill reads 70+0 here and not 70+30.
TEST_F(SupplierPayTest, DeletingThePaymentMadeWithABillGivesBackItsParts)
{
    // JHD1 was saved with 30 paid: 20 in cash and 10 from the balance, which
    // FKDJ1 gave.
    Exec(L"UPDATE T_Purchase SET GetAmount=30,BalAmount=10,OweAmount=70 WHERE PurID=1;"
         L"UPDATE T_Account SET CurAmount=80 WHERE AccID=1;"
         L"UPDATE T_Customer SET CurAmount=120,BalanceAmount=20 WHERE CustCode='S1';"
         L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount,RecDate) "
         L"VALUES (5,'FKD5',1,'JHD1',2,'S1','供应商',30,'2024-02-01');"
         L"INSERT INTO T_Receipts(ID,MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
         L"AccountID,AccountName,RecAmount,BalanceAmount,RecDate) VALUES "
         L"(51,5,'FKD5',1,'JHD1',2,'S1','供应商',1,1,'现金',20,10,'2024-02-01'),"
         L"(52,5,'FKD5',1,'JHD1',19,'S1','供应商',1,0,'',10,10,'2024-02-01'),"
         L"(53,1,'FKDJ1',5,'FKD5',2,'S1','供应商',2,1,'现金',0,10,'2024-02-01');");
    // Confirms that the hand-made rows agree with each other before the deletion is tried: 100-20
    // in cash, 150-30 owed, 30-10 on the balance and 20-10 left in FKDJ1.
    ASSERT_EQ(State(), L"80/100 S:120/20/0 bills:70+0/50+0 deposits:FKDJ1=10/FKDJ2=10 records:3/5");
    EXPECT_TRUE(bll.DeleteReceipt(L"52"));
    EXPECT_EQ(State(), L"100/100 S:150/30/0 bills:100+0/50+0 deposits:FKDJ1=20/FKDJ2=10 records:2/2");
    EXPECT_EQ(Scalar(L"SELECT printf('%g/%g',GetAmount,BalAmount) FROM T_Purchase WHERE PurID=1"), L"0/0");
}

// Money goes back to the account by its id; an account that is not there
// fails the deletion instead of reporting the money given back.
TEST_F(SupplierPayTest, DeletedMoneyLeavesTheAccountByItsIdOrTheDeletionFails)
{
    Exec(L"INSERT INTO T_PurOrderMain(PurID,BillCode,FileKey,CompanyCode,CompanyName,GetAmount,OweAmount) VALUES "
         L"(1,'CGDD1','OK1','S1','供应商',25,75)");
    // Asks for the id when it is called, not when it is defined, because the payment it looks for
    // is made later by the preparing callback.
    auto receiptOf = [this](const wchar_t* where) {
        return Scalar(CString(L"SELECT MIN(ID) FROM T_Receipts WHERE ") + where);
    };
    // The pairs are the two account balances after each deletion, starting from 60/75. Taking back
    // the payment of 40, or the bill it paid, gives 100/75. FKDJ1 returns its 20 to 现金, giving
    // 80/75. The order returns the deposit of 25 to 银行, giving 60/100.
    ExpectMoneyLeavesAccountsByID(
        {
            {"a payment", [&] { return bll.DeleteReceipt(receiptOf(L"BillType=4")) != FALSE; }, L"100/75"},
            {"a deposit", [&] { return bll.DeleteReceipt(receiptOf(L"RecCode='FKDJ1'")) != FALSE; }, L"80/75"},
            {"the purchase bill", [&] { return bll.DeletePurBill(L"1", 0, 0) != FALSE; }, L"100/75"},
            {"the order with its deposit", [&] { return bll.DeletePurOrder(L"1") != FALSE; }, L"60/100"},
        },
        [&] {
            CString error;
            // Leaves 现金 at 60 by paying 40 on JHD1.
            EXPECT_EQ(bll.SavePurPayment(L"供应商", L"1", L"", L"", error, L"老板", L"2024-03-01", Json::Value(), 40, 0),
                      1);
            // Leaves 银行 at 75 and ties FKD9 to the order CGDD1, so deleting the order can find it.
            EXPECT_EQ(bll.PayDeposit(L"供应商", L"FKD9", L"1", L"CGDD1", L"银行", L"", L"2024-03-01", L"老板", 0, 25), 1);
        },
        L"60/75");
}

// A deposit part of which paid a bill: deleting it takes the whole of it off
// both the account and the prepaid balance; the part the payment used stays
// taken from the balance until that payment goes too.
TEST_F(SupplierPayTest, DeletingAUsedDepositTakesAllOfItOffAccountAndBalance)
{
    CString error;
    ASSERT_EQ(bll.SavePurPayment(L"供应商", L"1", L"", L"", error, L"老板", L"2024-03-01", Json::Value(), 40, 15), 1);
    ASSERT_EQ(State(), L"75/100 S:110/15/0 bills:60+40/50+0 deposits:FKDJ1=15/FKDJ2=0 records:3/6");
    const CString deposit = Scalar(L"SELECT ID FROM T_Receipts WHERE RecCode='FKDJ1' AND BillType=18");
    EXPECT_TRUE(bll.IsDepositUsed(deposit));

    EXPECT_TRUE(bll.DeleteReceipt(deposit));
    // The account gets the full 20 back, 75 to 95, and the balance loses the full 20, 15 to -5.
    // The negative balance is expected here: it stands for the 5 the payment had drawn from FKDJ1.
    // The deposit line and its draw line are both gone, so the lines drop from 6 to 4.
    EXPECT_EQ(State(), L"95/100 S:110/-5/0 bills:60+40/50+0 deposits:FKDJ2=0 records:2/4");
    // The payment that used it goes: the balance is what the deposits hold.
    EXPECT_TRUE(bll.DeleteReceipt(Scalar(L"SELECT MIN(ID) FROM T_Receipts WHERE RecCode=(SELECT RecCode FROM "
                                         L"T_ReceiptsMain WHERE BillType=4)")));
    // The payment returns 25 to the account and 15 to the balance, so -5 becomes 10, the same as
    // what FKDJ2 holds again. The account stands at 120 because the deleted deposit's 20 came back
    // too.
    EXPECT_EQ(State(), L"120/100 S:150/10/0 bills:100+0/50+0 deposits:FKDJ2=10 records:1/1");
}

} // namespace
} // namespace vel::testing
