// Held cashier bills, the counter's product look-ups and account lists.
#include "SaleQueryFixture.h"

#include <gtest/gtest.h>

namespace vel::testing {
namespace {

// Tests the cashier's side of cust on rows written straight into the tables: held bills, look-ups
// by code, kit parts, touch tiles, best sellers and account lists. A test seeds its rows with the
// fixture's Add helpers or Exec, calls cust, and compares the answer, often flattened by Joined
// into one text with a bar between the values. Steps inside a test build on each other, so a row
// changed or deleted early shapes the expectations further down and the order of the blocks
// matters.
class CounterTest : public SaleQueryTest {};

TEST_F(CounterTest, HeldBillsAreStoredListedAndRemoved)
{
    // The apostrophe would end a quoted SQL literal early if it went in as it stands, so the exact
    // comparison below also proves the escaping.
    const wchar_t* json = L"{\"Items\":[{\"Name\":\"O'Hara\"}]}";
    ASSERT_EQ(cust.SaveTempPosBill(L"TIME 2024-03-01 10:00:00", L"甲", L"12.50", json), 1);
    ASSERT_EQ(cust.SaveTempPosBill(L"TIME 2024-03-02 09:00:00", L"O'Neil", L"3", L"{}"), 1);
    ASSERT_EQ(cust.SaveTempPosBill(L"TIME 2024-02-28 18:00:00", L"", L"1", L"{}"), 1);
    // Newest first. The February bill has an empty name, so the text ends with a bar and nothing
    // after it.
    EXPECT_EQ(Joined(cust.GetTempPosBillListQ(), L"CustName"), L"O'Neil|甲|");
    CppSQLite3Query one = cust.GetTempPosBillQ(L"TIME 2024-03-01 10:00:00");
    ASSERT_FALSE(one.eof());
    EXPECT_EQ(one.getStringField(L"BillItem"), json);
    EXPECT_EQ(one.getStringField(L"Amount"), L"12.50");
    // The key is "TIME " plus a 19-character timestamp, 24 in all. Length 19 shows that the date
    // column does not hold the whole key.
    EXPECT_EQ(one.getStringField(L"BillDate").GetLength(), 19);
    one.finalize();

    EXPECT_EQ(cust.DeleteTempPosBill(L"TIME 2024-03-01 10:00:00"), 1);
    EXPECT_EQ(Rows(cust.GetTempPosBillListQ()), 2);
    // An empty key removes all bills still held. The result is 1 although two rows go, so it is a
    // success flag and not a row count.
    EXPECT_EQ(cust.DeleteTempPosBill(L""), 1);
    EXPECT_EQ(Rows(cust.GetTempPosBillListQ()), 0);
}

TEST_F(CounterTest, ProductLookUpsOfTheCounter)
{
    AddProd(L"P1", L"Shirt", L"", L"111", L"DFT100");
    AddItem(L"P1", L"P1A", L"6900", L"红");
    AddItem(L"P1", L"P1B", L"6900", L"蓝");
    // The flags come to 193 here and 65 for HALF. Both products own part rows below, yet only KIT
    // counts as a kit, so having parts is not enough.
    AddProd(L"KIT", L"Kit", L"KIT01", L"111", L"", 0, 1 | 64 | 128);
    AddProd(L"HALF", L"Half", L"HALF01", L"111", L"", 0, 1 | 64);
    AddProd(L"PART", L"Part", L"PART01");
    Exec(L"INSERT INTO T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount) "
         L"VALUES('KIT','','PART','',2),('KIT','','P1','P1A',1),('HALF','','PART','',1)");

    // Both outputs start with a marker, which shows that an unknown or empty code leaves the
    // caller's values alone instead of clearing them.
    CString prod = L"keep", item = L"keep";
    cust.GetProdIDByCode(L"NOPE", prod, item);
    EXPECT_EQ(prod + L"/" + item, L"keep/keep");
    cust.GetProdIDByCode(L"", prod, item);
    EXPECT_EQ(prod + L"/" + item, L"keep/keep");
    cust.GetProdIDByCode(L"6900", prod, item);
    EXPECT_EQ(prod, L"P1");
    // Both colours carry code 6900, so either item is a right answer; the test ties itself to no
    // order between them.
    EXPECT_TRUE(item == L"P1A" || item == L"P1B");

    EXPECT_EQ(cust.IsProdBomItem(L"KIT", L""), 1);
    EXPECT_EQ(cust.IsProdBomItem(L"HALF", L""), 0);
    EXPECT_EQ(cust.IsProdBomItem(L"", L""), 0);
    EXPECT_EQ(Joined(cust.GetProdBomListQ(L"KIT", L""), L"ProdName"), L"Part|Shirt");
    EXPECT_EQ(Rows(cust.GetProdBomListQ(L"", L"")), 0);

    EXPECT_EQ(cust.GetProdNameByID(L"KIT"), L"Kit");
    EXPECT_EQ(cust.GetProdNameByID(L"x'"), L"");
}

TEST_F(CounterTest, TouchCashierTilesInStockFirstWithoutCardsOrSecondUnitProducts)
{
    // The search codes run against the stock on purpose: a-out would lead by code alone, so its
    // third place shows that stock ranks before the code.
    struct P {
        const wchar_t* id;
        const wchar_t* search;
        double stock;
        int flag;
        const wchar_t* status;
    } prods[] = {
        {L"OUT", L"a-out", 0, 1, L"1"},      {L"SVC", L"b-svc", 0, 1 | 16, L"1"},  {L"INS", L"c-ins", 5, 1, L"1"},
        {L"NEG", L"d-neg", -2, 1, L"1"},     {L"CARD", L"e-card", 5, 1 | 256, L"1"},
        {L"SEC", L"f-sec", 5, 1 | 32, L"1"}, {L"OFF", L"g-off", 5, 1, L"0"},
    };
    for (const P& p : prods) {
        AddProd(p.id, p.id, L"", L"111", L"", p.stock, p.flag, p.status);
        Exec(CString(L"UPDATE T_Prod SET SearchCode='") + p.search + L"' WHERE ProdID='" + p.id + L"'");
    }
    // SVC has no stock, but bit 16 puts it with the tiles in stock. Zero and negative stock share
    // the rear group. CARD (bit 256), SEC (bit 32) and OFF (status 0) are left out.
    EXPECT_EQ(Joined(cust.GetTouchPosProdListQ(L""), L"ProdID"), L"SVC|INS|OUT|NEG");
    Exec(L"UPDATE T_Prod SET TypeID='122' WHERE ProdID='SVC'");
    EXPECT_EQ(Joined(cust.GetTouchPosProdListQ(L"121"), L"ProdID"), L"INS|OUT|NEG");
    EXPECT_EQ(Joined(cust.GetTouchPosProdListQ(L"122"), L"ProdID"), L"SVC");
}

TEST_F(CounterTest, TwoBestSellersCountLinesTogether)
{
    AddCustomer(L"C1", L"甲");
    const int s = AddSale(L"XSD1", L"C1", L"甲");
    // Two lines of 3 add up to 6 and beat B's single line of 5. Ranked line by line, B would come
    // first.
    AddLine(s, L"XSD1", L"C1", L"甲", {.prod = L"A", .name = L"Apple", .count = 3});
    AddLine(s, L"XSD1", L"C1", L"甲", {.prod = L"A", .name = L"Apple", .count = 3});
    AddLine(s, L"XSD1", L"C1", L"甲", {.prod = L"B", .item = L"B1", .name = L"Beer", .count = 5});
    // This line and the next have a count of 50 and would lead the list if the flag 256 and the 删除
    // in the name did not exclude them.
    AddLine(s, L"XSD1", L"C1", L"甲", {.prod = L"K", .name = L"Card", .count = 50, .flag = L"256"});
    AddLine(s, L"XSD1", L"C1", L"甲", {.prod = L"D", .name = L"Old删除", .count = 50});
    // An opening debt, as the customer import or the debt window records it,
    // is a line of a system bill: no seller.
    const int opening = AddSale(L"QC1", L"C1", L"甲", 0, 80, 80, L"2024-03-01 10:00:00", 1);
    AddLine(opening, L"QC1", L"C1", L"甲", {.prod = L"", .name = L"期初欠款修改", .count = 80});
    // AddSale marks only the bill head and AddLine does not write IsSystem, so the line has to be
    // marked here. Unmarked, its count of 80 would outrank A.
    Exec(L"UPDATE T_SaleList SET IsSystem=1 WHERE SaleBillCode='QC1'");
    CString id1, item1, name1, id2, item2, name2 = L"untouched";
    cust.GetTopSaleProdList(id1, item1, name1, id2, item2, name2);
    EXPECT_EQ(id1 + L"|" + item1 + L"|" + name1, L"A||Apple");
    EXPECT_EQ(id2 + L"|" + item2 + L"|" + name2, L"B|B1|Beer");

    // With one product left there is no second seller, and the second set of outputs stays
    // unwritten. A caller that reuses its variables still sees the old values.
    Exec(L"DELETE FROM T_SaleList WHERE SaleCode<>'A'");
    id2 = L"keep";
    cust.GetTopSaleProdList(id1, item1, name1, id2, item2, name2);
    EXPECT_EQ(id2, L"keep");
}

TEST_F(CounterTest, AccountLists)
{
    // Seeded: account 1 "现金", the default.
    Exec(L"INSERT INTO T_Account(AccID,AccName,IsPOS) VALUES(2,'银行卡',1),(3,'微信',0),(4,'停用',0),(5,'支付宝',0)");
    // Status 1 takes account 4 out of the lists below.
    Exec(L"UPDATE T_Account SET Status=1 WHERE AccID=4");
    AddCustomer(L"C1", L"甲", L"", L"", 0, 0, 0, 88.456);
    AddReceipt(L"R1", L"A", 1, 3, L"微信", 10, L"2024-03-01", 7);
    AddReceipt(L"R1", L"A", 1, 3, L"微信", 20, L"2024-03-01", 7);
    AddReceipt(L"R2", L"A", 1, 2, L"银行卡", 5, L"2024-03-01", 7);
    // Same bill ID as the receipts above but bill type 3, so it must not show up among the
    // payments of sale bill 7 at the end.
    AddReceipt(L"R3", L"A", 3, 1, L"现金", 1, L"2024-03-01", 7);

    auto names = [](const Json::Value& rows) {
        std::wstring out;
        // The bar follows each name here, while Joined puts it between values. An empty list
        // therefore gives an empty text.
        for (const Json::Value& r : rows) out += CString(r["AccName"].asString().c_str()).GetString() + std::wstring(L"|");
        return out;
    };
    // The default first, then by use; never used accounts last.
    EXPECT_EQ(names(cust.GetAccountList(L"")), L"现金|微信|银行卡|支付宝|");
    EXPECT_EQ(names(cust.GetAccountList(L"", TRUE)), L"银行卡|");
    Exec(L"UPDATE T_Account SET CurName=CASE AccID WHEN 3 THEN '美元' ELSE '人民币' END");
    EXPECT_EQ(names(cust.GetAccountList(L"美元")), L"微信|");
    EXPECT_EQ(names(cust.GetAccountList(L"人民币")), L"现金|银行卡|支付宝|");
    // An account of no currency counts as one of the base currency.
    Exec(L"UPDATE T_Account SET CurName=NULL WHERE AccID=1");
    EXPECT_EQ(names(cust.GetAccountList(L"人民币")), L"现金|银行卡|支付宝|");
    EXPECT_EQ(names(cust.GetAccountList(L"美元")), L"微信|");
    EXPECT_EQ(names(cust.GetAccountByID(3)), L"微信|");
    EXPECT_EQ(names(cust.GetAccountByID(99)), L"");
    EXPECT_EQ(names(cust.GetDefaultAccount()), L"现金|");
    EXPECT_EQ(cust.GetAccountIDByName(L"微信"), 3);
    EXPECT_EQ(cust.GetAccountIDByName(L"无"), 0);
    EXPECT_EQ(cust.GetPosAccountName(), L"银行卡");
    EXPECT_EQ(cust.GetDefaultAccountName(), L"现金");
    // With no account flagged as default the name still falls back to 现金, and to 银行卡, the lowest
    // ID left, once account 1 is deleted.
    Exec(L"UPDATE T_Account SET IsDefault=0");
    EXPECT_EQ(cust.GetDefaultAccountName(), L"现金");
    Exec(L"DELETE FROM T_Account WHERE AccID=1");
    EXPECT_EQ(cust.GetDefaultAccountName(), L"银行卡");

    // The stored 88.456 is rounded to two decimals. An unknown customer reads as 0.00, the same as
    // one with no balance.
    EXPECT_EQ(cust.GetCustBalanceAmount(L"甲"), L"88.46");
    EXPECT_EQ(cust.GetCustBalanceAmount(L"乙"), L"0.00");

    const Json::Value paid = cust.GetSaleBillAccountList(L"7");
    ASSERT_EQ(paid.size(), 3u);
    // One entry per receipt line, not per account: 微信 was used twice and appears twice.
    EXPECT_EQ(names(paid), L"银行卡|微信|微信|");
    EXPECT_DOUBLE_EQ(std::stod(paid[0]["RecAmount"].asString()), 5);
}

} // namespace
} // namespace vel::testing
