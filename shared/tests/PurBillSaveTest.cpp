// Saving a purchase bill inside the caller's transaction: lines, stock and
// cost, new products, orders received in part and in full, the payment over
// accounts and the prepaid balance, editing with later payments, foreign
// currency and fees, and failures that leave the transaction to the caller.
#include "NewKeyCheck.h"
#include "PacketTestFixture.h"

#include "SupplierBll.h"

#include <sqlite3.h>

#include <map>
#include <regex>
#include <set>
#include <string>

namespace vel::testing {
namespace {

using Texts = std::vector<CString>;

// A line in the pieces the editor hands over.
Texts Line(const wchar_t* name, const wchar_t* prod, const wchar_t* item, const wchar_t* showUnit, double coef,
           double showCount, double showPrice, double discPrice, const wchar_t* rowID = L"", const wchar_t* order = L"")
{
    // The count and price go in twice, once in the base unit and once in the unit shown. One box
    // of 12 at 120 gives count 12 at price 10, shown as 1 at 120, with the amount 120.00 taken
    // from the shown count and the discounted price. The discount rate falls back to 1 for a price
    // of 0, which would otherwise be a division by zero. PurBillSaveTest's last test overwrites
    // these fields by position (4 coefficient, 5 and 6 counts, 7 price, 11 amount), so the order
    // of the list must stay.
    CString c, n, sn, p, sp, rate, dp, amount;
    c.Format(L"%g", coef);
    n.Format(L"%g", showCount * coef);
    sn.Format(L"%g", showCount);
    p.Format(L"%g", showPrice / coef);
    sp.Format(L"%g", showPrice);
    rate.Format(L"%g", showPrice != 0 ? discPrice / showPrice : 1.0);
    dp.Format(L"%g", discPrice);
    amount.Format(L"%.2f", discPrice * showCount);
    return {name, L"", L"个", showUnit, c, n, sn, p, sp, rate, dp, amount, L"", L"", item, prod, order, L"", L"", L"",
            rowID};
}

// A purID of "0" asks for a new bill, and the ID of a stored one makes the save an edit. The
// amount after discount fills both field 7 and field 9. The rate is field 12 and exists only when
// the caller gives one; without it the list ends after the balance used.
Texts Head(const wchar_t* purID, const wchar_t* code, double after, double paid, double balance,
           const wchar_t* rate = nullptr)
{
    CString a, p, b;
    a.Format(L"%g", after);
    p.Format(L"%g", paid);
    b.Format(L"%g", balance);
    Texts h{purID, code, L"供应商", L"2024-03-05", L"说明", L"地址", L"老板", a, L"1", a, p, b};
    if (rate) h.push_back(rate);
    return h;
}

class PurBillSaveTest : public PacketTest {
protected:
    // The deposit is stored as a negative BalanceAmount of -50, while the supplier's own
    // BalanceAmount is +50. The two figures must agree, because Money() prints them side by side.
    // All stock starts at 0 and both accounts at 100, which the expected texts of the tests count
    // from.
    void SetUp() override
    {
        PacketTest::SetUp();
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
        // Supplier S1 holds a deposit of 50 (FKDJ1). Tea P1 comes by the
        // piece (the seeded unit 111) or the box of 12; the shirt P2 has the item I1. Order CGDD1
        // (key OK1) asks for 10 tea and 1 box.
        Exec(L"DELETE FROM T_Account;"
             L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status,CurID) VALUES "
             L"(1,'现金',100,1,0,'d6e0b5daab6546948ef7019caa4109ee'),(2,'银行',100,0,0,'d6e0b5daab6546948ef7019caa4109ee');"
             L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U12','箱');"
             L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,BalanceAmount) VALUES "
             L"(2,'S1','供应商','gys',0,0,50);"
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,InPrice,CurStock,Status) "
             L"VALUES ('P1','A01','茶','c','111','',1,0,0,'1'),('P2','B01','衫','s','111','DFT100',3,0,0,'1');"
             L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,InPrice,CurStock,Status) VALUES "
             L"('P2','I1','B01-1','DFT100','{\"颜色\":\"红\"}',0,0,'1');"
             L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,InPrice) VALUES ('P1','111','U12',12,120);"
             L"INSERT INTO T_PurOrderMain(PurID,BillCode,FileKey,CompanyCode,RecCount,OrderStatus) VALUES "
             L"(1,'CGDD1','OK1','S1',0,0);"
             L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,RowID,OrderCount,RecCount,"
             L"OrderStatus,IsSystem) VALUES (1,'CGDD1','S1','P1','','OK1-1',10,0,0,0),(1,'CGDD1','S1','P1','','OK1-2',1,0,0,0);"
             L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount) VALUES "
             L"(1,'FKDJ1',0,'',18,'S1','供应商',-50);"
             L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
             L"AccountID,AccountName,RecAmount,BalanceAmount) VALUES (1,'FKDJ1',0,'',18,'S1','供应商',2,1,'现金',0,-50);");
    }
    // Tea 5 against order line OK1-1, 2 shirts of item I1 and 3 of a product
    // not in the shop yet; 100 of which 60 paid: 20 cash, 30 bank, 10 from
    // the deposit.
    CString SaveFirstBill()
    {
        // The three lines come to 5, 2 and 3 pieces at 10 each, so 100 in all. The new product is
        // handed over with an empty product ID and "0" as its item. The two accounts give 20 and
        // 30, and the last 10 of the 60 paid appears only in the head, as balance used.
        const std::vector<Texts> lines{Line(L"茶", L"P1", L"", L"个", 1, 5, 10, 10, L"OK1-1", L"1"),
                                       Line(L"衫", L"P2", L"I1", L"个", 1, 2, 10, 10), Line(L"新品", L"", L"0", L"个", 1, 3, 10, 10)};
        CString error;
        db().BeginTransaction();
        const CString id = bll.SavePurBill(error, Head(L"0", L"JHD1", 100, 60, 10), lines,
                                           {{L"现金", L"20", L"1"}, {L"银行", L"30", L"2"}}, Json::Value());
        // EXPECT rather than ASSERT, since a gtest ASSERT may only stand in a function that
        // returns void. The tests that edit this bill pass the returned ID back in the head.
        EXPECT_NE(id, L"0") << error;
        db().CommitTransaction();
        return id;
    }
    // Prints tea / item I1 / shirt P2 / new product, such as 5/2/2/3 after the first bill. Only
    // the last part has an IFNULL, as that product has no row until a bill creates it; a NULL in
    // one of the other parts would turn the whole text into NULL.
    CString Stock()
    {
        return Scalar(L"SELECT (SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdID='P1')||'/'||(SELECT "
                      L"printf('%g',CurStock) FROM T_ProdItem WHERE ProdItemID='I1')||'/'||(SELECT printf('%g',CurStock) "
                      L"FROM T_Prod WHERE ProdID='P2')||'/'||IFNULL((SELECT printf('%g',CurStock) FROM T_Prod WHERE "
                      L"ProdName='新品'),'-')");
    }
    // Prints the accounts in AccID order, then the supplier's owed and prepaid amounts, then what
    // is left of the deposit with its sign turned. Before any bill this reads 100/100 S:0/50
    // deposit:50.
    CString Money()
    {
        return Scalar(L"SELECT (SELECT group_concat(printf('%g',CurAmount),'/') FROM (SELECT CurAmount FROM T_Account "
                      L"ORDER BY AccID))||' S:'||(SELECT printf('%g/%g',CurAmount,BalanceAmount) FROM T_Customer WHERE "
                      L"CustCode='S1')||' deposit:'||(SELECT printf('%g',-SUM(BalanceAmount)) FROM T_Receipts WHERE "
                      L"RecCode='FKDJ1')");
    }
    // Prints received count and status, first of the order and then of its lines by RowID. The
    // queries have no WHERE, so they hold only while the database has a single order. In the
    // expected texts status 0 stands with nothing received, 1 with a part and 5 with the full
    // count.
    CString Order()
    {
        return Scalar(L"SELECT (SELECT printf('%g/%d',RecCount,OrderStatus) FROM T_PurOrderMain)||' '||(SELECT "
                      L"group_concat(printf('%g/%d',RecCount,OrderStatus),' ') FROM (SELECT * FROM T_PurOrderItem ORDER BY "
                      L"RowID))");
    }
    CSupplierBll bll;
};

TEST_F(PurBillSaveTest, EachLineCarriesItsProductsTypeFlags)
{
    // Tea's own flags, the shirt's joined with its item's, the new
    // product's none; a product on two lines reads alike on both.
    Exec(L"UPDATE T_ProdItem SET TypeFlag=4 WHERE ProdItemID='I1'");
    // The item I1 comes twice, with another product's line in between. The head's 110 is the sum
    // of all four lines: 5+2+3+1 pieces at 10.
    const std::vector<Texts> lines{Line(L"茶", L"P1", L"", L"个", 1, 5, 10, 10), Line(L"衫", L"P2", L"I1", L"个", 1, 2, 10, 10),
                                   Line(L"新品", L"", L"0", L"个", 1, 3, 10, 10), Line(L"衫", L"P2", L"I1", L"个", 1, 1, 10, 10)};
    CString error;
    db().BeginTransaction();
    EXPECT_NE(bll.SavePurBill(error, Head(L"0", L"JHD1", 110, 0, 0), lines, {}, Json::Value()), L"0") << error;
    db().CommitTransaction();
    // Tea keeps its 1, the shirt's 3 joined with the item's 4 gives 7 on both of its lines, and
    // the new product has 0. The inner query sorts by ID, so the flags read in the order the lines
    // were handed over.
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdSNOFlag,' ') FROM (SELECT ProdSNOFlag FROM T_PurchaseList ORDER BY ID)"),
              L"1 7 0 7");
}

TEST_F(PurBillSaveTest, ANewBillBooksEverything)
{
    const CString id = SaveFirstBill();
    // The 60 received already includes the 10 from the balance, so the amount owed is 100-60=40
    // and not 30.
    EXPECT_EQ(Scalar(L"SELECT printf('%g|%g|%g|%g',DiscountAmount,GetAmount,BalAmount,OweAmount) FROM T_Purchase"),
              L"100|60|10|40");
    EXPECT_TRUE(IsNewKey(Scalar(L"SELECT FileKey FROM T_Purchase")));
    EXPECT_EQ(Stock(), L"5/2/2/3");
    // The new product exists once, with its unit row, and the line names it.
    EXPECT_EQ(Scalar(L"SELECT TypeID||'|'||UnitID||'|'||printf('%g',InPrice)||'|'||(SELECT COUNT(*) FROM T_MultiUnit m "
                     L"WHERE m.ProdID=p.ProdID)||'|'||(SELECT COUNT(*) FROM T_PurchaseList l WHERE l.ProdCode=p.ProdID) "
                     L"FROM T_Prod p WHERE ProdName='新品'"),
              L"121|111|10|1|1");
    EXPECT_EQ(Scalar(L"SELECT printf('%g',InPrice) FROM T_ProdItem WHERE ProdItemID='I1'"), L"10");
    EXPECT_EQ(Order(), L"5/1 5/1 0/0");
    // Cash is 100-20=80 and bank 100-30=70. The supplier is owed 40, and the 10 used lowers the
    // prepaid amount and the deposit alike from 50 to 40.
    EXPECT_EQ(Money(), L"80/70 S:40/40 deposit:40");
    // The payment leaves one row for each account, with bill type 2, and a separate row of type 19
    // for the 10 drawn from the prepaid balance.
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillType||':'||printf('%g',RecAmount),' ') FROM (SELECT * FROM T_Receipts WHERE "
                     L"BillCode='JHD1' ORDER BY ID)"),
              L"2:20 2:30 19:10");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdCost WHERE BillCode='JHD1'"), 3);
    CString where;
    where.Format(L"SELECT COUNT(*) FROM T_PurchaseList WHERE PurID=%s", id.GetString());
    EXPECT_EQ(Count(where), 3);
    // Announced once committed.
    EXPECT_EQ(Packet("M01_PURBILL_JHD1_")["AUD"], "U");
    EXPECT_EQ(Files("MobData").end() != std::find(Files("MobData").begin(), Files("MobData").end(), "PUR_JHD1.json"),
              true);
}

TEST_F(PurBillSaveTest, AnOrderReceivedInPartsEndsReceived)
{
    SaveFirstBill();
    // The second tea line is sold by the box, with coefficient 12, and answers the order line that
    // asks for one box. The total is 5*10 + 1*120 = 170.
    const std::vector<Texts> lines{Line(L"茶", L"P1", L"", L"个", 1, 5, 10, 10, L"OK1-1", L"1"),
                                   Line(L"茶", L"P1", L"", L"箱", 12, 1, 120, 120, L"OK1-2", L"1")};
    CString error;
    ASSERT_NE(bll.SavePurBill(error, Head(L"0", L"JHD2", 170, 0, 0), lines, {}, Json::Value()), L"0") << error;
    // Receipts against an order count in the unit shown, not in pieces: the box line stands at 1
    // and not 12. Tea reaches 5+5=10 of the 10 ordered, so both lines are full, and the order's
    // own count is 10+1=11.
    EXPECT_EQ(Order(), L"11/5 10/1 1/5");
    // Stock, unlike the order, counts in pieces: 5 from the first bill, then 5 and a box of 12,
    // makes 22.
    EXPECT_EQ(Stock(), L"22/2/2/3");
    // Nothing paid: no payment, and all of it is owed.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillCode='JHD2'"), 0);
    EXPECT_EQ(Money(), L"80/70 S:210/40 deposit:40");
}

TEST_F(PurBillSaveTest, AnEditedBillKeepsItsKeyOriginAndLaterPayments)
{
    const CString first = SaveFirstBill();
    const CString key = Scalar(L"SELECT FileKey FROM T_Purchase");
    CString error;
    db().BeginTransaction();
    // A payment of 15 made after the bill, as a step of its own. It has to survive the edit below,
    // unlike the 60 paid together with the bill.
    ASSERT_EQ(bll.SavePurPayment(L"供应商", first, L"", L"", error, L"老板", L"2024-03-06", Json::Value(), 15, 0), 1)
        << error;
    db().CommitTransaction();
    // The two origin fields are written straight into the table, since the head has no place for
    // them. The edit can only keep them by carrying them over from the stored bill.
    Exec(L"UPDATE T_Purchase SET ClientBillCode='M9-7',ClientNo='M9'");
    // The bill now holds 8 tea only, nothing paid with it.
    db().BeginTransaction();
    const CString id = bll.SavePurBill(error, Head(first, L"JHD1", 80, 0, 0),
                                       {Line(L"茶", L"P1", L"", L"个", 1, 8, 10, 10, L"OK1-1", L"1")}, {}, Json::Value());
    ASSERT_NE(id, L"0") << error;
    db().CommitTransaction();
    // An edit does not keep the row's ID: the bill is stored under a new PurID while its FileKey
    // stays. Whoever holds the old ID must go on with the returned one, as the query on T_Receipts
    // below does.
    EXPECT_NE(id, first);
    EXPECT_EQ(Scalar(L"SELECT FileKey FROM T_Purchase"), key);
    // The 15 paid later still counts against the new total, so 80-15=65 is owed.
    EXPECT_EQ(Scalar(L"SELECT BillCode||'|'||ClientBillCode||'|'||ClientNo||'|'||printf('%g|%g',PayBillGetAmount,"
                     L"OweAmount) FROM T_Purchase"),
              L"JHD1|M9-7|M9|15|65");
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_Receipts WHERE BillType=4 AND BillID=%s AND BillCode='JHD1'", id.GetString());
    EXPECT_EQ(Count(sql), 1);
    // The old lines are taken back before the new ones count: tea goes 5-5+8=8, and the shirt and
    // the new product return to 0. The new product's row stays, or the last part would read "-".
    EXPECT_EQ(Stock(), L"8/0/0/0");
    EXPECT_EQ(Order(), L"8/1 8/1 0/0");
    // The payment made with the old bill went back to its accounts and the
    // deposit; the later payment of 15 (cash) stays.
    EXPECT_EQ(Money(), L"85/100 S:65/50 deposit:50");
}

TEST_F(PurBillSaveTest, ABillRewrittenUnderANewNumberIsAnnouncedGoneUnderTheOld)
{
    const CString first = SaveFirstBill();
    // Handed over without its number, the edited bill gets a fresh one.
    std::filesystem::remove_all(UpFolder());
    CString error;
    db().BeginTransaction();
    const CString id = bll.SavePurBill(error, Head(first, L"", 10, 0, 0),
                                       {Line(L"茶", L"P1", L"", L"个", 1, 1, 10, 10)}, {}, Json::Value());
    ASSERT_NE(id, L"0") << error;
    db().CommitTransaction();
    // The query needs no WHERE, because the rewritten bill is the only one in the table.
    const CString code = Scalar(L"SELECT BillCode FROM T_Purchase");
    EXPECT_NE(code, L"JHD1");
    // The two packets differ in name as well as in action: the old number goes out as PUR with D,
    // the new one as PURBILL with U.
    EXPECT_EQ(Packet("M01_PUR_JHD1_")["AUD"], "D");
    EXPECT_EQ(Packet("M01_PURBILL_" + code.ToUtf8() + "_")["AUD"], "U");
}

TEST_F(PurBillSaveTest, AFailureLeavesTheTransactionToTheCaller)
{
    SaveFirstBill();
    // The first bill's packets are cleared away, so that the empty folder checked at the end of
    // each case speaks for the failed save alone.
    std::filesystem::remove_all(UpFolder());
    const CString first = Scalar(L"SELECT PurID FROM T_Purchase");
    // The second case asks for 90 from the balance, while the first bill has left 40 of the
    // deposit's 50. In the third the bill's date, 2024-03-05, lies before the balance date
    // 2024-03-31, and since an edit removes the stored bill first, the error is the one for
    // deleting. The case about the database error drops a table the save writes to.
    struct Case {
        const char* name;
        const wchar_t* prepare; // statements run first
        Texts head;
        std::vector<Texts> accounts;
        const wchar_t* error;
    } cases[] = {
        {"an account that does not exist", L"", Head(L"0", L"JHD3", 10, 10, 0),
         {{L"无此账户", L"10", L"99"}}, L"保存进货支出失败!"},
        {"more balance than the deposits hold", L"", Head(L"0", L"JHD3", 100, 90, 90), {},
         L"保存进货单失败!"},
        {"an edited bill under the period lock",
         L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (2,'2024-03-31')",
         Head(first, L"JHD1", 10, 0, 0), {}, L"删除原单据失败！"},
        {"a database error", L"DROP TABLE T_ProdCost", Head(L"0", L"JHD3", 10, 0, 0),
         {}, L"保存进货单失败!"},
    };
    const CString stock = Stock(), money = Money(), order = Order();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().BeginTransaction();
        // This row is written inside the transaction just before the save. If the save rolled back
        // by itself, the row would be gone when it is counted below.
        Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('MARK','mark')");
        // The preparing statement runs within the same transaction. SQLite undoes even a DROP
        // TABLE on rollback, so each case starts again from the state after the first bill.
        if (*c.prepare) Exec(c.prepare);
        CString error;
        EXPECT_EQ(bll.SavePurBill(error, c.head, {Line(L"茶", L"P1", L"", L"个", 1, 1, 10, 10, L"OK1-1", L"1")},
                                  c.accounts, Json::Value()),
                  L"0");
        EXPECT_EQ(error, c.error);
        // The save did not end the caller's transaction.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Unit WHERE UnitID='MARK'"), 1);
        // The caller's rollback has to bring back stock, money and order exactly as they were read
        // before the loop.
        db().RollbackTransaction();
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Purchase"), 1);
        EXPECT_EQ(Stock(), stock);
        EXPECT_EQ(Money(), money);
        EXPECT_EQ(Order(), order);
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(PurBillSaveTest, ForeignCurrencyAndFeesReachTheCost)
{
    // Builds the extension data with a single fee field, its value given as text and its account
    // named as cash.
    auto fee = [](const char* value) {
        Json::Value f(Json::objectValue);
        f["FieldKey"] = "Num1";
        f["Caption"] = "运费";
        f["DataType"] = "小数";
        f["DecimalDot"] = "2";
        f["IsFee"] = "1";
        f["Value"] = value;
        f["AccoutName"] = "现金";
        Json::Value e(Json::objectValue);
        e["Fee"].append(f);
        return e;
    };
    // With rate 7 the prices 10 and 2 are stored as 70 and 14. Fees of 10 on a bill of 100 give an
    // AvgCost of 0.1, which raises only the cost price, 10 to 11 and 2 to 2.2; the purchase price
    // stays without the fee.
    struct Case {
        const char* name;
        const wchar_t* rate;
        Json::Value extend;
        const wchar_t* want; // AvgCost | P1 in/cost | I1 in/cost
    } cases[] = {
        {"a bill in a currency of rate 7", L"7", Json::Value(), L"0|70/70|14/14"},
        {"fees of 10 on 100", L"1", fee("10"), L"0.1|10/11|2/2.2"},
        {"a rate too small counts as 1", L"0", fee("10"), L"0.1|10/11|2/2.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().BeginTransaction();
        CString error;
        // Nine tea at 10 and five shirts at 2 make the 100 of the head, the base on which the fee
        // is spread.
        ASSERT_NE(bll.SavePurBill(error, Head(L"0", L"JHD5", 100, 0, 0, c.rate),
                                  {Line(L"茶", L"P1", L"", L"个", 1, 9, 10, 10), Line(L"衫", L"P2", L"I1", L"个", 1, 5, 2, 2)},
                                  {}, c.extend),
                  L"0")
            << error;
        EXPECT_EQ(Scalar(L"SELECT printf('%g',AvgCost)||'|'||(SELECT printf('%g/%g',InPrice,CostPrice) FROM T_Prod WHERE "
                         L"ProdID='P1')||'|'||(SELECT printf('%g/%g',InPrice,CostPrice) FROM T_ProdItem WHERE "
                         L"ProdItemID='I1') FROM T_Purchase WHERE BillCode='JHD5'"),
                  c.want);
        // Undoing each case frees the number JHD5 and clears the stock and cost, so that the next
        // one is not averaged with goods already received.
        db().RollbackTransaction();
    }
}

// The mobile report receives the edited bill under its number, its
// supplier's amounts and the payment made with the old bill gone; and what
// the edit leaves behind: the old number gone, the old supplier's amounts.
TEST_F(PurBillSaveTest, AnEditedBillReachesTheMobileReportWithWhatItLeftBehind)
{
    // Each file of MobData as "name:record,record", a record as its operation
    // with the bill's line count or the supplier's amount owed.
    auto mobFiles = [this] {
        // PUR_JHD1.json with one update record of a bill with one line becomes "PUR_JHD1:U/1,".
        // The count and the amount are added only where the record has such a member, so other
        // records show just their operation.
        std::vector<std::string> out;
        for (const std::string& f : Files("MobData")) {
            const Json::Value file = Parse(ReadFileBytes(Path("MobData/" + f)));
            std::string one = f.substr(0, f.rfind('.')) + ":";
            for (const Json::Value& rec : file["contents"]) {
                one += rec["OperateType"].asString();
                if (rec.isMember("items")) one += "/" + std::to_string(rec["items"].size());
                if (rec.isMember("CurAmount")) one += "/" + rec["CurAmount"].asString();
                one += ",";
            }
            out.push_back(one);
        }
        return out;
    };
    // With another number, the old number's product file holds three records, as many as the first
    // bill had products, and the new number's file one. With another supplier S1 falls to 0 and
    // the new supplier owes the 80, so both are reported.
    struct Case {
        const char* name;
        const wchar_t* code;     // the number the edit gives
        const wchar_t* supplier; // the supplier's name the edit gives
        std::vector<std::string> want;
    } cases[] = {
        {"the same number and supplier", L"JHD1", L"供应商",
         {"CUST_S1:U/80,", "PROD_PURBILL_JHD1:U,", "PUR_JHD1:U/1,", "REC_FKD*:D,"}},
        {"another number", L"JHD9", L"供应商",
         {"CUST_S1:U/80,", "PROD_PURBILL_JHD1:U,U,U,", "PROD_PURBILL_JHD9:U,", "PUR_JHD1:D,", "PUR_JHD9:U/1,",
          "REC_FKD*:D,"}},
        {"another supplier", L"JHD1", L"新供应商",
         {"CUST_*:U/80,", "CUST_S1:U/0,", "PROD_PURBILL_JHD1:U,", "PUR_JHD1:U/1,", "REC_FKD*:D,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CString first = SaveFirstBill();
        // Drops the files that the first bill has just written, leaving only what the edit
        // reports.
        std::filesystem::remove_all(Path("MobData"));
        CString error;
        Texts head = Head(first, c.code, 80, 0, 0);
        // Field 2 of the head is the supplier's name, which Head() fills with a fixed one.
        head[2] = c.supplier;
        db().BeginTransaction();
        const CString id =
            bll.SavePurBill(error, head, {Line(L"茶", L"P1", L"", L"个", 1, 8, 10, 10)}, {}, Json::Value());
        ASSERT_NE(id, L"0") << error;
        db().CommitTransaction();
        // Numbers of payments and new suppliers are the save's own: masked.
        std::vector<std::string> got = mobFiles();
        // A name such as REC_FKD123 becomes REC_FKD*, and a supplier other than S1 becomes CUST_*.
        // The comparison runs up to the colon, so only the exact name CUST_S1 is spared.
        for (std::string& f : got) {
            for (const char* prefix : {"REC_FKD", "CUST_"}) {
                const size_t colon = f.find(':');
                if (f.rfind(prefix, 0) == 0 && f.compare(0, colon, "CUST_S1") != 0)
                    f = prefix + std::string("*") + f.substr(colon);
            }
        }
        // Sorting has to follow the masking, since a masked name can take another place: CUST_*
        // comes before CUST_S1.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.want);
        db().BeginTransaction();
        // Each case saves JHD1 afresh and expects the supplier's amount to start from 0, so the
        // edited bill must go before the next one begins.
        ASSERT_TRUE(bll.DeletePurBill(id, 0, 1));
        db().CommitTransaction();
    }
}

// The tables that grow with every bill are read by index: a full scan of
// one costs a save more with each year of the shop's history.
std::set<std::string> g_purSaveStatements;

// SQLite calls this for each statement that starts to run. The set keeps each text once, however
// often it ran, and texts that begin with "--" are left out. SQLite takes a plain function here,
// hence the global set.
int PurSaveTrace(unsigned, void*, void* stmt, void*)
{
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql != nullptr && std::string(sql).rfind("--", 0) != 0) g_purSaveStatements.insert(sql);
    return 0;
}

TEST_F(PurBillSaveTest, SavingEditingAndDeletingReadTheGrowingTablesByIndex)
{
    g_purSaveStatements.clear();
    sqlite3_trace_v2(db().m_db.getHandle(), SQLITE_TRACE_STMT, PurSaveTrace, nullptr);
    const CString first = SaveFirstBill();
    CString error;
    db().BeginTransaction();
    // The checks while the trace is on are EXPECTs: a failing ASSERT would leave the test at once,
    // with the trace still installed.
    EXPECT_EQ(bll.SavePurPayment(L"供应商", first, L"", L"", error, L"老板", L"2024-03-06", Json::Value(), 15, 0), 1)
        << error;
    const CString id = bll.SavePurBill(error, Head(first, L"JHD1", 30, 20, 10),
                                       {Line(L"衫", L"P2", L"I1", L"个", 1, 3, 10, 10)}, {{L"现金", L"10", L"1"}},
                                       Json::Value());
    EXPECT_NE(id, L"0") << error;
    EXPECT_TRUE(bll.DeletePurBill(id, 0, 0));
    db().CommitTransaction();
    // The trace must be off before the plans are read, or the EXPLAIN statements would be added to
    // the very set the loop walks through.
    sqlite3_trace_v2(db().m_db.getHandle(), 0, nullptr, nullptr);
    // Guards against an empty pass: had the trace caught nothing, the loop below would check
    // nothing and succeed.
    ASSERT_GT(g_purSaveStatements.size(), 20u);

    const std::set<std::string> growing = {"T_Purchase", "T_PurchaseList", "T_ProdStock", "T_ProdCost", "T_ProdPrice",
                                           "T_Receipts", "T_ReceiptsMain", "T_PurOrderItem", "T_BillExtend"};
    // Catches a table with its alias, with or without AS: "T_Purchase p" files T_Purchase under p.
    // It also takes a keyword after a table, such as WHERE, for an alias, which does no harm as no
    // plan names it.
    const std::regex named(R"(\b(T_\w+)(?:\s+AS)?\s+(\w+))", std::regex::icase);
    // A plan line "SCAN p USING INDEX" matches too, because walking a whole index also grows with
    // the table. Lookups appear as SEARCH and pass.
    const std::regex scan(R"(SCAN (\w+))");
    for (const std::string& sql : g_purSaveStatements) {
        // A name in the plan is a table or an alias of any table given it.
        std::map<std::string, std::set<std::string>> tablesOf;
        for (std::sregex_iterator m(sql.begin(), sql.end(), named), end; m != end; ++m) tablesOf[(*m)[2]].insert((*m)[1]);
        std::string plan;
        // EXPLAIN QUERY PLAN only plans a statement and does not run it, so the recorded inserts
        // and deletes change nothing here. Column 3 of its result holds the readable text.
        CppSQLite3Query q = db().m_db.execQuery(CString(L"EXPLAIN QUERY PLAN ") + CString(sql.c_str()));
        for (; !q.eof(); q.nextRow()) plan += CString(q.getStringField(3, L"")).ToUtf8() + "\n";
        for (std::sregex_iterator m(plan.begin(), plan.end(), scan), end; m != end; ++m) {
            // One statement may give the same alias to different tables in its subqueries. All of
            // them are checked, so a doubtful case fails rather than slips through. The name
            // itself is added for tables used without an alias.
            std::set<std::string> tables = tablesOf[(*m)[1]];
            tables.insert((*m)[1]);
            for (const std::string& table : tables)
                EXPECT_EQ(growing.count(table), 0u) << "a full scan of " << table << " in: " << sql << "\n" << plan;
        }
    }
}

TEST_F(PurBillSaveTest, ABillWhoseNumbersAreNotNumbersIsRefusedWhole)
{
    const CString before = Scalar(L"SELECT (SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdID='P1')||'/'||"
                                  L"(SELECT printf('%g',SUM(CurAmount)) FROM T_Account)||'/'||"
                                  L"(SELECT IFNULL(CurAmount,'null') FROM T_Customer WHERE CustCode='S1')");
    // The field numbers are positions in the lists that Line() and Head() build. The text 1e999
    // looks like a number but is too large for a double and overflows to infinity, so a check of
    // its characters alone would let it pass.
    struct Case {
        const char* what;
        bool head;  // the field is of the head, else of the line
        size_t field;
        const wchar_t* text;
    } cases[] = {
        {"count inf", false, 5, L"inf"},        {"shown count nan", false, 6, L"nan"},
        {"price -inf", false, 7, L"-inf"},      {"amount 1e999", false, 11, L"1e999"},
        {"coefficient inf", false, 4, L"inf"},  {"bill amount inf", true, 7, L"inf"},
        {"paid nan", true, 10, L"nan"},         {"balance used inf", true, 11, L"inf"},
        {"rate inf", true, 12, L"inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Texts> lines{Line(L"茶", L"P1", L"", L"个", 1, 5, 10, 10)};
        // The rate is given here so that field 12 exists to be overwritten. Apart from that one
        // field the bill is in order: 5 tea at 10, with the 50 paid in cash.
        Texts head = Head(L"0", L"", 50, 50, 0, L"1");
        (c.head ? head : lines[0])[c.field] = c.text;
        CString error;
        db().BeginTransaction();
        const CString id = bll.SavePurBill(error, head, lines, {{L"现金", L"50", L"1"}}, Json::Value());
        db().RollbackTransaction();
        EXPECT_EQ(CString(L"0"), id);
        EXPECT_EQ(CString(L"单据中的数量、价格或金额不是有效的数字！"), error);
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Purchase"));
        EXPECT_EQ(before, Scalar(L"SELECT (SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdID='P1')||'/'||"
                                 L"(SELECT printf('%g',SUM(CurAmount)) FROM T_Account)||'/'||"
                                 L"(SELECT IFNULL(CurAmount,'null') FROM T_Customer WHERE CustCode='S1')"));
    }
    EXPECT_TRUE(Files().empty()) << "no packet of a refused bill";
}

} // namespace
} // namespace vel::testing
