// A shop with accounts, a customer, products in several units and SKU
// items, and builders of the texts in which the windows hand a sale bill to
// the save, for the tests of saving sale bills.
#pragma once

#include "CustomerBLL.h"
#include "PacketTestFixture.h"

#include <json/json.h>

#include <cwchar>
#include <string>
#include <vector>

namespace vel::testing {

// One bill line as the editor gives it; the base count, base price,
// discounted price and amount follow from the shown unit's values.
struct SaleLineSpec {
    const wchar_t* name = L"苹果";
    const wchar_t* prod = L"P1";
    const wchar_t* item = L"";
    const wchar_t* unit = L"个";
    const wchar_t* showUnit = L"个";
    // Base units in one shown unit: with coef 12, showCount 2 and showPrice 96 the line carries a
    // base count of 24 and a base price of 8. The price is divided by it, so it must not be 0.
    double coef = 1;
    double showCount = 1;
    double showPrice = 10;
    // The part of the price that is charged: 0.9 turns 50 into 45, and 1 means no discount.
    double rate = 1;
    double copies = 1;
    double cost = 0;
    double bonus = 0;
    const wchar_t* flag = L"1";
    const wchar_t* sno = L"";
    // An empty text is not absent: L"" still makes MakeLine add the row id and the deduct, for 23
    // texts.
    const wchar_t* rowID = nullptr; // absent: a line of 21 texts
    // MakeLine passes this on only together with a rowID.
    double deduct = 0;
};

// The head of a bill; the amount due is the lines' total unless given.
struct SaleHeadSpec {
    // Empty together with the code for a new bill; saving a bill again takes both its id and its
    // number.
    const wchar_t* saleID = L"";
    const wchar_t* code = L"";
    const wchar_t* cust = L"顾客";
    const wchar_t* date = L"2024-05-10";
    double rate = 1;
    // Any negative value means not given, so that 0 can stand for a bill with nothing due.
    double due = -1;
    double get = 0;
    double copies = 1;
    double bal = 0;
    const wchar_t* user = L"老板";
};

// Eight fixed decimals, so 0.5 becomes 0.50000000 and a finer fraction is rounded.
inline CString Num(double d)
{
    CString s;
    s.Format(L"%.8lf", d);
    return s;
}

// The texts are known by position alone: LinesTotal reads the amount at 11, and the line tests
// pick the item at 14 and the product at 15. A text put in between would shift the rest without
// any compile error.
inline std::vector<CString> MakeLine(const SaleLineSpec& s)
{
    // Price per shown unit after the discount. The amount is this times showCount; copies stay out
    // of it and travel as a text of their own.
    const double discPrice = s.showPrice * s.rate;
    std::vector<CString> l = {s.name,
                              L"",
                              s.unit,
                              s.showUnit,
                              Num(s.coef),
                              Num(s.showCount * s.coef),
                              Num(s.showCount),
                              Num(s.showPrice / s.coef),
                              Num(s.showPrice),
                              Num(s.rate),
                              Num(discPrice),
                              Num(discPrice * s.showCount),
                              L"line remark",
                              L"",
                              s.item,
                              s.prod,
                              Num(s.copies),
                              Num(s.cost),
                              Num(s.bonus),
                              s.flag,
                              s.sno};
    if (s.rowID) {
        l.push_back(s.rowID);
        l.push_back(Num(s.deduct));
    }
    return l;
}

inline double LinesTotal(const std::vector<std::vector<CString>>& lines)
{
    double total = 0;
    // A line without a name adds nothing to the total, whatever its amount.
    for (const auto& l : lines)
        if (!l[0].IsEmpty()) total += std::wcstod(l[11].GetString(), nullptr);
    return total;
}

// Builds the 17 texts of the head, again by position. The total is passed in and not computed
// here, so it has to come from the same lines that are saved.
inline std::vector<CString> MakeHead(const SaleHeadSpec& h, double linesTotal)
{
    // The head's rate comes on top of the lines' own rates: lines worth 285 after their discounts,
    // at a head rate of 0.9, make 256.5 due.
    const double due = h.due >= 0 ? h.due : linesTotal * h.rate;
    return {h.saleID, h.code,         h.cust,        h.date,    L"bill remark", L"addr",   h.user,   Num(linesTotal),
            Num(h.rate), Num(due),   Num(h.get),     L"1",      Num(h.copies), L"店员",    L"现金", L"顺丰",
            Num(h.bal)};
}

class SaleSaveTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        // Leaves the shop with just the two accounts below, each starting at 100, so that the
        // amounts a save books can be predicted.
        Exec(L"DELETE FROM T_Account");
        Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',100,1,0),"
             L"(2,'银行',100,0,0)");
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,BalanceAmount,CurID,CurName) "
             L"VALUES (1,'C1','顾客','gk',0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币')");
        // P1 a plain product kept in pieces (boxes of 12), P2 with two SKU
        // items, SV a service that keeps no stock, NP a product without a price.
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,CurStock,TypeFlag,SalePrice,Status,TypeID) VALUES "
             L"('P1','苹果','111',100,1,10,'1','121'),('P2','衬衫','111',15,3,50,'1','121'),"
             L"('SV','洗车','111',0,17,30,'1','121'),('NP','新货','111',5,1,0,'1','121')");
        // The items' 10 and 5 add up to the 15 of P2, a sum the stock update has to keep. I2 has
        // no price so that a sale can give it its first one.
        Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,CurStock,SalePrice,Status) VALUES "
             L"('P2','I1',10,50,'1'),('P2','I2',5,0,'1')");
    }

    // Runs one save in a transaction of its own, as SaveSaleBill leaves beginning and ending it to
    // the caller. Returns the bill's id, or "0" when the save failed and was rolled back. With
    // commit false a successful save is rolled back too, and the id returned then belongs to no
    // stored bill.
    CString Save(const SaleHeadSpec& h, const std::vector<SaleLineSpec>& specs,
                 const std::vector<std::vector<CString>>& accounts = {}, const Json::Value& extend = Json::Value(),
                 const std::vector<Json::Value>& lineExtends = {}, bool commit = true)
    {
        std::vector<std::vector<CString>> lines;
        for (const SaleLineSpec& s : specs) lines.push_back(MakeLine(s));
        // Cleared so that the text found afterwards belongs to this save and not to an earlier
        // one.
        m_error.Empty();
        db().BeginTransaction();
        const CString id = m_bll.SaveSaleBill(m_error, MakeHead(h, LinesTotal(lines)), lines, accounts, extend,
                                              lineExtends);
        if (id == L"0" || !commit) {
            db().RollbackTransaction();
        } else {
            db().CommitTransaction();
        }
        return id;
    }

    // Text that holds no number reads as 0, so an expected 0 does not prove that an amount was
    // stored.
    double Number(const CString& sql) { return std::wcstod(Scalar(sql).GetString(), nullptr); }
    double Number(const wchar_t* sql) { return Number(CString(sql)); }
    // The column goes into the query as it stands, so an expression works as well as a name.
    CString Of(const CString& saleID, const wchar_t* column)
    {
        CString sql;
        sql.Format(L"SELECT %s FROM T_Sale WHERE SaleID=%s", column, saleID.GetString());
        return Scalar(sql);
    }
    // Books a deposit for the fixture's customer and returns the id of its receipt head, taken as
    // the highest one of BillType 17. A failed booking is reported but does not stop the test, and
    // the id returned is then not that of a new deposit.
    CString Deposit(double amount, double gift = 0)
    {
        CString acc = L"现金";
        EXPECT_EQ(m_bll.ReceiveDeposit(L"顾客", L"", L"0", L"", acc, L"", L"2024-05-01", L"老板", 0, amount, gift), 1);
        return Scalar(L"SELECT MAX(ID) FROM T_ReceiptsMain WHERE BillType=17");
    }
    // Packets of sale bills that have their final name.
    int SalePackets()
    {
        int n = 0;
        for (const std::string& f : Files())
            if (f.find("SALEBILL") != std::string::npos && f.size() > 5 && f.substr(f.size() - 5) == ".json") ++n;
        return n;
    }
    // Everything a sale bill's save moves, in one text.
    CString State()
    {
        // Meant to be compared before and after a save. Sums are printed with fixed decimals so
        // that equal amounts give equal text, and the sum of LastNO is guarded because a single
        // NULL would turn the whole concatenation into NULL.
        return Scalar(
            L"SELECT (SELECT COUNT(*) FROM T_Sale)||'|'||(SELECT COUNT(*) FROM T_SaleList)||'|'||(SELECT COUNT(*) FROM "
            L"T_ProdStock)||'|'||(SELECT COUNT(*) FROM T_ReceiptsMain)||'|'||(SELECT COUNT(*) FROM T_Receipts)||'|'||"
            L"(SELECT COUNT(*) FROM T_BillListExtend)||'|'||(SELECT COUNT(*) FROM T_BillExtend)||'|'||(SELECT COUNT(*) "
            L"FROM T_VipCard)||'|'||(SELECT COUNT(*) FROM T_VipCardOptList)||'|'||(SELECT COUNT(*) FROM T_Prod)||'|'||"
            L"(SELECT printf('%.4f',SUM(CurStock)) FROM T_Prod)||'|'||(SELECT printf('%.4f',SUM(CurStock)) FROM "
            L"T_ProdItem)||'|'||(SELECT printf('%.2f',SUM(CurAmount)) FROM T_Account)||'|'||(SELECT "
            L"printf('%.2f/%.2f',SUM(CurAmount),SUM(BalanceAmount)) FROM T_Customer)||'|'||(SELECT "
            L"IFNULL(SUM(LastNO),0) FROM T_BillCode)||'|'||(SELECT COUNT(*) FROM T_SaleOrderItem WHERE RecCount>0)");
    }

    CCustomerBLL m_bll;
    CString m_error;
};

} // namespace vel::testing
