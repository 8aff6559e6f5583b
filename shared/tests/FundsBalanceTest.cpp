// A shop's day of money, each step in a transaction as its window runs it:
// accounts opened and corrected by hand, other income and expense,
// transfers within and across currencies (one edited, one deleted), a record
// deleted, and the money the sale, receipt, deposit, card and purchase
// functions book. Afterwards every account's balance is the sum of its
// lines, and the summary and the record lists count the same lines.
#include "CustMoneyFixture.h"

#include "AccountBLL.h"
#include "SaleSaveFixture.h"
#include "SupplierBll.h"
#include "VelDataCommon.h"

#include <cmath>
#include <map>

namespace vel::testing {
namespace {

// Runs one long day against a single database and compares three views of the same money: the
// balances in T_Account, the signed sum of the lines in T_Receipts, and the totals that the lists
// and the summary report. Step commits each piece of work or rolls it back. Lines adds up the
// table directly, and ExpectBalanced holds it against the account list at several points, so a
// mismatch narrows down to the steps since the last one. The steps build on each other, since
// account ids, record codes and amounts from one feed the next.
CString Today() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime()); }

class FundsBalanceTest : public CustMoneyFixture {
protected:
    void SetUp() override
    {
        CustMoneyFixture::SetUp();
        SetValue(L"_CURUSERNAME", L"老板");
        SetValue(L"_CURLOGIN", L"1");
        SetValue(L"MACHNO", L"M01");
        SetValue(L"_ISCLIENT", L"0");
        // Only the accounts opened in the test are left, so the list and the balances cover no
        // others.
        Exec(L"DELETE FROM T_Account");
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,CurStock,TypeFlag,SalePrice,Status,TypeID) VALUES "
             L"('P1','苹果','111',100,1,10,'1','121')");
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,BalanceAmount,InitAmount,"
             L"InitBalAmount) VALUES (2,'S1','供应商','gys',100,0,0,0)");
        // Owes S1 its full 100, which gives the supplier payment near the end something to settle.
        Exec(L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,CompanyCode,CompanyName,DiscountAmount,GetAmount,"
             L"PayBillGetAmount,BalAmount,OweAmount,IsSystem,FileKey) VALUES "
             L"(1,'JHD1','2024-02-01','S1','供应商',100,0,0,0,100,0,'FK1')");
    }
    // One step as a window runs it: committed when it succeeds.
    void Step(const char* what, const std::function<bool()>& work)
    {
        SCOPED_TRACE(what);
        db().BeginTransaction();
        bool ok = false;
        // A database exception leaves ok false and so takes the rollback path, like a refused
        // save. Failures are recorded without ending the test, and later steps still run.
        try {
            ok = work();
        } catch (CppSQLite3Exception& e) {
            ADD_FAILURE() << what << ": " << CString(e.errorMessage()).ToUtf8();
        }
        if (ok) {
            db().CommitTransaction();
        } else {
            db().RollbackTransaction();
            ADD_FAILURE() << what << " failed";
        }
    }
    CString Open(const wchar_t* name, double amount, const wchar_t* currency = L"人民币", int isDefault = 0)
    {
        AccountInfo info;
        info.AccName = name;
        info.CurName = currency;
        info.InitAmount = info.CurAmount = amount;
        info.IsDefault = isDefault;
        CString id;
        Step("open an account", [&] { return acc.SaveAccount(info, id) != FALSE; });
        return id;
    }
    AccountInfo Card(const CString& id)
    {
        // Takes element 0 without a check, so id must be an existing account. A copy read here and
        // saved again stands for the card opened and confirmed.
        const Json::Value r = acc.GetAccountByID(id)[0];
        AccountInfo info;
        info.AccName = CString(r["AccName"].asString().c_str());
        info.CurName = CString(r["CurName"].asString().c_str());
        info.IsDefault = std::atoi(r["IsDefault"].asString().c_str());
        info.InitAmount = std::atof(r["InitAmount"].asString().c_str());
        info.CurAmount = std::atof(r["CurAmount"].asString().c_str());
        return info;
    }
    // Every account's lines summed by the sign of their kind, with the codes
    // of its records.
    struct Books {
        double sum = 0;
        CString codes;
    };
    std::map<int, Books> Lines()
    {
        std::map<int, Books> books;
        // One pass over the whole table, sorted into accounts by AccountID. The codes are there to
        // name the records when a balance does not match.
        CppSQLite3Query q = db().ExecQuery(L"SELECT AccountID,BillType,RecAmount,BalanceAmount,RecCode FROM T_Receipts");
        for (; !q.eof(); q.nextRow()) {
            const int t = q.getIntField(1, 0);
            Books& b = books[q.getIntField(0, 0)];
            b.sum += CAccountBLL::AccountSign(t) * CAccountBLL::LineAmount(t, q.getFloatField(2, 0), q.getFloatField(3, 0));
            b.codes += CString(q.getStringField(4, L"")) + L" ";
        }
        return books;
    }
    double ListTotal(int kind, const CString& accID, int all)
    {
        // Kind 5 is the income side of the list and 6 the expense side; the date range is wide
        // enough to take in what the day writes.
        RecPayFilter f;
        f.nType = kind;
        f.AccountID = accID;
        f.DateFrom = L"2000-01-01";
        f.DateTo = L"2099-12-31";
        double total = 0;
        for (CppSQLite3Query q = acc.GetRecPayList(f, all); !q.eof(); q.nextRow())
            total += q.getFloatField(L"RecAmount", 0.0);
        return total;
    }
    // Each account's balance is its lines' sum; the list's total their sum.
    void ExpectBalanced(const char* when)
    {
        SCOPED_TRACE(when);
        std::map<int, Books> books = Lines();
        double listTotal = 0, all = 0;
        for (const Json::Value& r : acc.GetAccountList()) {
            const int id = std::atoi(r["AccID"].asString().c_str());
            const double cur = std::atof(r["CurAmount"].asString().c_str());
            listTotal += cur;
            // An account without lines gets a sum of 0 here. The half cent of tolerance below
            // absorbs the rounding of doubles but not a lost cent.
            all += books[id].sum;
            EXPECT_NEAR(books[id].sum, cur, 0.005)
                << CString(r["AccName"].asString().c_str()).ToUtf8() << " records " << books[id].codes.ToUtf8();
        }
        EXPECT_NEAR(all, listTotal, 0.005);
    }
    CAccountBLL acc;
    CSupplierBll sup;
};

TEST_F(FundsBalanceTest, EveryAccountIsTheSumOfItsLinesAfterADay)
{
    const CString date = Today();
    // The three accounts start at 500, 1000 and 200; after the two corrections below they stand at
    // 450, 1100 and 200.
    const CString cash = Open(L"现金", 500, L"人民币", 1), bank = Open(L"银行", 1000), usd = Open(L"美元户", 200, L"美元");
    // Amounts corrected by hand on the card.
    AccountInfo info = Card(bank);
    info.CurAmount = 1100;
    CString id = bank;
    Step("correct the bank", [&] { return acc.SaveAccount(info, id) != FALSE; });
    info = Card(cash);
    // Both amounts go down by the same 50, so the opening adjustment alone accounts for the
    // change.
    info.InitAmount = 450;
    info.CurAmount = 450;
    id = cash;
    Step("correct the opening of the cash", [&] { return acc.SaveAccount(info, id) != FALSE; });
    ExpectBalanced("opened");

    // Other income and expense, one of them negative, on several accounts.
    const int cashID = std::atoi(cash.ToUtf8().c_str()), bankID = std::atoi(bank.ToUtf8().c_str()),
              usdID = std::atoi(usd.ToUtf8().c_str());
    Step("rent received", [&] {
        return CVelDataCommon::SaveBillReceipt(5, L"", L"", L"", L"其它收入", date, L"房租", L"", 100, cashID) != FALSE;
    });
    Step("a refund booked as negative income", [&] {
        // The amount keeps its sign under kind 5, so with the rent the two lines come to 100 - 20
        // = 80 of income.
        return CVelDataCommon::SaveBillReceipt(5, L"", L"", L"", L"其它收入", date, L"退款", L"", -20, cashID) != FALSE;
    });
    Step("electricity", [&] {
        return CVelDataCommon::SaveBillReceipt(6, L"", L"", L"", L"水电煤气", date, L"电费", L"", 30, bankID) != FALSE;
    });
    Step("fees abroad", [&] {
        return CVelDataCommon::SaveBillReceipt(6, L"", L"", L"", L"其它支出", date, L"手续费", L"", 5, usdID) != FALSE;
    });
    const CString wages = [&] {
        Step("wages", [&] {
            return CVelDataCommon::SaveBillReceipt(6, L"", L"", L"", L"员工工资", date, L"工资", L"", 300, cashID) != FALSE;
        });
        // Returns the code of the record just written. That is the greatest one of kind 6 as long
        // as codes sort in the order they are given, so it has to be read before another expense
        // is booked.
        return Scalar(L"SELECT MAX(RecCode) FROM T_ReceiptsMain WHERE BillType=6");
    }();
    // Transfers: within one currency, across two, one edited, one deleted.
    AccExchangeInfo move;
    move.RecDate = date;
    move.OutAccID = bankID;
    move.InAccID = cashID;
    move.Amount = 50;
    Step("bank to till", [&] { return acc.SaveTransfer(move) != FALSE; });
    // The same object is saved again: it holds the record code from the first save, so this
    // changes that transfer to 80 instead of adding a second one.
    move.Amount = 80;
    Step("bank to till corrected", [&] { return acc.SaveTransfer(move) != FALSE; });
    AccExchangeInfo fx;
    fx.RecDate = date;
    fx.OutAccID = usdID;
    fx.InAccID = bankID;
    // Units of the receiving account's currency for one of the paying account's: 7.2 yuan for a
    // dollar here, 0.14 dollars for a yuan in the mistaken transfer below.
    fx.ExRate = 7.2;
    fx.Amount = 10;
    Step("dollars changed", [&] { return acc.SaveTransfer(fx) != FALSE; });
    AccExchangeInfo wrong;
    wrong.RecDate = date;
    wrong.OutAccID = cashID;
    wrong.InAccID = usdID;
    wrong.ExRate = 0.14;
    wrong.Amount = 70;
    Step("a transfer made by mistake", [&] { return acc.SaveTransfer(wrong) != FALSE; });
    Step("and taken back", [&] { return acc.DelAccExchangeBill(wrong.RecCode) != FALSE; });
    Step("a record deleted", [&] { return acc.DeleteRecPayRecord(wages) != FALSE; });
    ExpectBalanced("funds records");

    // A sale paid over two accounts, its rest received later.
    std::vector<std::vector<CString>> lines = {MakeLine(SaleLineSpec{.showCount = 10})};
    CString error, saleID;
    Step("a sale", [&] {
        SaleHeadSpec head{.date = L"2024-05-10", .get = 60};
        head.date = date;
        // The two parts, 40 and 20, add up to the 60 in get; each gives the account's name, the
        // amount and the account's id.
        saleID = bll.SaveSaleBill(error, MakeHead(head, LinesTotal(lines)), lines,
                                  {{L"现金", L"40", cash}, {L"银行", L"20", bank}}, Json::Value(), {});
        return saleID != L"0";
    });
    Step("the sale's rest received", [&] {
        return bll.ReceiveBillAmount(L"顾客", saleID, L"", 1, L"", error, L"", date, Json::Value(), 15, 0) == 1;
    });
    // A deposit, later used on a sale.
    CString depositAcc = L"银行";
    Step("a deposit", [&] {
        return bll.ReceiveDeposit(L"顾客", L"", L"0", L"", depositAcc, L"订金", date, L"老板", 1, 50, 0) == 1;
    });
    Step("a sale paid from the deposit", [&] {
        // No money comes in: get is 0 and the payment list is empty, with 20 taken from the 50
        // deposited just before. That money was booked on an account when the deposit was
        // received.
        SaleHeadSpec head{.get = 0, .bal = 20};
        head.date = date;
        std::vector<std::vector<CString>> two = {MakeLine(SaleLineSpec{.showCount = 2})};
        return bll.SaveSaleBill(error, MakeHead(head, LinesTotal(two)), two, {}, Json::Value(), {}) != L"0";
    });
    // A member card topped up with its receipt, and its return.
    Exec(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardName,CardType,ShopName,PassWord,AddAmount,"
         L"LeaveAmount,UsedAmount,Status) VALUES ('VK1','C1','顾客','8801','储值卡',1,'店','pw',0,0,0,1)");
    Step("a card topped up", [&] {
        Json::Value amounts(Json::objectValue);
        amounts["AddAmount"] = "100";
        amounts["FreeAmount"] = "0";
        // The card record and the money are two calls. The && skips the second when the first
        // fails, and Step then rolls back whatever was done.
        return CVelDataCommon::SaveVipCardOpt(L"OP1", L"C1", L"VK1", L"老板", L"店", 2, date, L"充值", 1, 0, 0, amounts,
                                              0, 1, 100) &&
               bll.SaveBillReceipt(L"0", L"8801", L"KKSK-1", 11, L"C1", L"顾客", L"老板", L"充值", date, 100, 1, 100, 0, 0,
                                   {{L"现金", L"100", cash}}) == 1;
    });
    Step("the card returned", [&] {
        // What the card holds is paid back out of the till.
        Json::Value amounts(Json::objectValue);
        amounts["AddAmount"] = "100";
        amounts["FreeAmount"] = "0";
        // The mirror of the top-up: operation 3 and -100 in place of 2 and 100, so the till ends
        // where it was before the card.
        const bool returned = CVelDataCommon::SaveVipCardOpt(L"OP2", L"C1", L"VK1", L"老板", L"店", 3, date, L"退卡",
                                                             1, 0, 0, amounts, 0, 1, -100);
        EXPECT_TRUE(returned);
        return returned &&
               bll.SaveBillReceipt(L"0", L"8801", L"KKSK-2", 11, L"C1", L"顾客", L"老板", L"退卡", date, -100, 1, -100, 0, 0,
                                   {{L"现金", L"-100", cash}}) == 1;
    });
    // A supplier paid.
    Step("a supplier paid", [&] {
        return sup.SavePurPayment(L"供应商", L"1", L"", L"付款", error, L"老板", date, Json::Value(), 40, 0) == 1;
    });
    ExpectBalanced("the day");

    // The summary and the record list count the same lines their way.
    for (const CString& a : {cash, bank, usd}) {
        SCOPED_TRACE(a.ToUtf8());
        AccountSummary s;
        ASSERT_TRUE(acc.GetAccountSummary(a, s));
        // Today's income and expense without transfers and adjustments.
        double income = 0, expense = 0;
        for (const auto& [kind, target] : {std::pair{5, &income}, std::pair{6, &expense}}) {
            RecPayFilter f;
            f.nType = kind;
            f.AccountID = a;
            f.DateFrom = f.DateTo = date;
            for (CppSQLite3Query q = acc.GetRecPayList(f, 1); !q.eof(); q.nextRow()) {
                const int t = q.getIntField(L"BillType", 0);
                // Kinds 13 and 14 are the two sides of a transfer. The list returns them but the
                // summary leaves them out, so they are skipped here to match.
                if (t != 13 && t != 14) *target += q.getFloatField(L"RecAmount", 0);
            }
        }
        // The income and expense booked above carry today's date, so the one-day figures and those
        // over 7 and 30 days must read the same. The texts are compared with their unit, which is
        // the same even for the dollar account.
        CString want;
        want.Format(L"%0.2lf 元", income);
        EXPECT_EQ(want, s.in1);
        EXPECT_EQ(want, s.in30);
        want.Format(L"%0.2lf 元", expense);
        EXPECT_EQ(want, s.out1);
        EXPECT_EQ(want, s.out7);
        // The list's income less its expense and the adjustments is the balance.
        double adjustments = 0;
        RecPayFilter f;
        // Kind 0 does not limit the list to income or expense; from it only the adjustments, 7 and
        // 8, are picked, with their signs.
        f.nType = 0;
        f.AccountID = a;
        f.DateFrom = L"2000-01-01";
        f.DateTo = L"2099-12-31";
        for (CppSQLite3Query q = acc.GetRecPayList(f, 1); !q.eof(); q.nextRow())
            if (q.getIntField(L"BillType", 0) == 7 || q.getIntField(L"BillType", 0) == 8)
                adjustments += q.getFloatField(L"RecAmount", 0);
        // Transfers stay in this time, since they did move the balance. The openings need no term
        // of their own, being type 8 adjustments already.
        EXPECT_NEAR(Card(a).CurAmount, ListTotal(5, a, 1) - ListTotal(6, a, 1) + adjustments, 0.005);
    }

    // Saving every account again unchanged moves nothing; a new current
    // amount is reached exactly.
    const int records = Count(L"SELECT COUNT(*) FROM T_ReceiptsMain");
    // Taken as text to two decimals, so one comparison covers the three balances; the record count
    // shows that no adjustment of 0 was written either.
    const CString balances = Scalar(L"SELECT group_concat(printf('%.2f',CurAmount),'/') FROM T_Account");
    for (const CString& a : {cash, bank, usd}) {
        info = Card(a);
        id = a;
        Step("saved unchanged", [&] { return acc.SaveAccount(info, id) != FALSE; });
    }
    EXPECT_EQ(records, Count(L"SELECT COUNT(*) FROM T_ReceiptsMain"));
    EXPECT_EQ(balances, Scalar(L"SELECT group_concat(printf('%.2f',CurAmount),'/') FROM T_Account"));
    info = Card(bank);
    // The save books the gap to the present balance, and the result must match the typed amount
    // itself, not just within half a cent.
    info.CurAmount = 1234.56;
    id = bank;
    Step("a counted till", [&] { return acc.SaveAccount(info, id) != FALSE; });
    EXPECT_DOUBLE_EQ(1234.56, Card(bank).CurAmount);
    ExpectBalanced("after the count");
}

} // namespace
} // namespace vel::testing
