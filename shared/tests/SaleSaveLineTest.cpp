// Sale lines and their stock: products, SKU items, services, units, a first
// price, products created by a line, sale-order deliveries, and giving it all
// back.
#include "SaleSaveFixture.h"

#include "DBAdapter.h"
#include "VelDataCommonBillHelpers.h"

#include <cstring>
#include <string>

namespace vel::testing {
namespace {

// Feeds single sale lines to the stock operations and compares the resulting stock, prices and
// ledger as one text. Insert turns a SaleLineSpec into an InsertSaleItem call and Stock reads the
// outcome back; other tests call the stock update or the restore directly. Insert writes no bill
// head, so its lines hang together by the sale id 7 and the bill number, and the number is what
// RestoreSaleBillStock goes by. Tests that loop over cases work on one database, so each case
// either resets what it needs or builds on the case before.
class SaleLineTest : public SaleSaveTest {
protected:
    // Writes one line and returns the ID of its T_SaleList row, above 0 on success. With stock 0
    // the row is written but no stock moves. Unlike MakeLine it passes deduct on even when there
    // is no rowID.
    int Insert(const SaleLineSpec& s, const wchar_t* bill = L"XSD1", int stock = 1)
    {
        const std::vector<CString> l = MakeLine(s);
        // Reads the figures back from the texts, so they carry the 8 decimals of Num as they would
        // in a saved bill.
        auto n = [&](int i) { return std::wcstod(l[i].GetString(), nullptr); };
        // The figures do not follow the order of the texts: the amount (11) comes before the
        // discounted price (10) and the rate (9). They all have the same type, so a swap would
        // compile and only show in the stored values.
        return m_bll.InsertSaleItem(7, bill, L"C1", L"顾客", l[15], l[0], l[14], l[1], l[2], l[3], L"2024-05-10", l[12],
                                    l[13], l[19], l[20], s.rowID ? s.rowID : L"", stock, n(4), n(5), n(6), n(7), n(8),
                                    n(11), n(10), n(9), n(16), n(17), n(18), s.deduct);
    }
    CString Stock()
    {
        return Scalar(L"SELECT (SELECT group_concat(ProdID||'='||printf('%g',CurStock)||'@'||printf('%g',SalePrice),' ') "
                      L"FROM (SELECT * FROM T_Prod ORDER BY ProdID))||' '||(SELECT group_concat(ProdItemID||'='||"
                      L"printf('%g',CurStock)||'@'||printf('%g',SalePrice),' ') FROM (SELECT * FROM T_ProdItem ORDER BY "
                      L"ProdItemID))||' ledger:'||(SELECT IFNULL(group_concat(IFNULL(NULLIF(ProdItemID,''),ProdID)||"
                      L"printf('%+g',Count)||'@'||printf('%.2f',Price),' '),'') FROM T_ProdStock)");
    }
};

TEST_F(SaleLineTest, StockLeavesProductsAndItemsInBaseUnits)
{
    struct Case {
        const char* name;
        const wchar_t* prod;
        const wchar_t* item;
        // The count is in base units. The two prices go different ways: price can become the first
        // SalePrice, while discPrice is what the ledger records. Selling 3 of I2 at 45 and 40
        // leaves it at 2@45 with a ledger row at 40.00, and P2 at 10 + 2 = 12.
        double count, price, discPrice;
        const wchar_t* result;
        const wchar_t* stock;
    } cases[] = {
        {"plain product", L"P1", L"", 24, 8, 7.2, L"P1",
         L"NP=5@0 P1=76@10 P2=15@50 SV=0@30 I1=10@50 I2=5@0 ledger:P1-24@7.20"},
        {"quantity 0 moves nothing but gives a first price", L"NP", L"", 0, 9.9, 9.9, L"NP",
         L"NP=5@9.9 P1=100@10 P2=15@50 SV=0@30 I1=10@50 I2=5@0 ledger:"},
        {"a line that takes stock gives a first price too", L"NP", L"", 2, 9.9, 9.9, L"NP",
         L"NP=3@9.9 P1=100@10 P2=15@50 SV=0@30 I1=10@50 I2=5@0 ledger:NP-2@9.90"},
        {"a product with a price keeps it", L"P1", L"", 1, 9.9, 9.9, L"P1",
         L"NP=5@0 P1=99@10 P2=15@50 SV=0@30 I1=10@50 I2=5@0 ledger:P1-1@9.90"},
        {"a service keeps no stock", L"SV", L"", 2, 30, 30, L"SV",
         L"NP=5@0 P1=100@10 P2=15@50 SV=0@30 I1=10@50 I2=5@0 ledger:"},
        {"an SKU item, its product the sum", L"P2", L"I2", 3, 45, 40, L"P2",
         L"NP=5@0 P1=100@10 P2=12@50 SV=0@30 I1=10@50 I2=2@45 ledger:I2-3@40.00"},
        {"an SKU item always gets its ledger row", L"P2", L"I1", 0, 50, 50, L"P2",
         L"NP=5@0 P1=100@10 P2=15@50 SV=0@30 I1=10@50 I2=5@0 ledger:I1+0@50.00"},
        {"ids of 0 are none", L"P1", L"0", 2, 10, 10, L"P1",
         L"NP=5@0 P1=98@10 P2=15@50 SV=0@30 I1=10@50 I2=5@0 ledger:P1-2@10.00"},
    };
    for (const Case& c : cases) {
        // Puts stock, ledger and the missing prices of NP and I2 back, so that the cases do not
        // depend on their order. Without the price reset the second sale of NP would find the
        // price the first one gave it.
        Exec(L"DELETE FROM T_ProdStock; UPDATE T_Prod SET CurStock=CASE ProdID WHEN 'P1' THEN 100 WHEN 'P2' THEN 15 "
             L"WHEN 'NP' THEN 5 ELSE 0 END, SalePrice=CASE ProdID WHEN 'NP' THEN 0 ELSE SalePrice END;"
             L"UPDATE T_ProdItem SET CurStock=CASE ProdItemID WHEN 'I1' THEN 10 ELSE 5 END,SalePrice=CASE ProdItemID "
             L"WHEN 'I1' THEN 50 ELSE 0 END");
        EXPECT_EQ(m_bll.UpdateProdStockForSale(c.prod, L"", c.item, L"111", L"XSD1", L"2024-05-10", c.price,
                                               c.discPrice, c.count),
                  c.result)
            << c.name;
        EXPECT_EQ(Stock(), c.stock) << c.name;
    }
}

// The stock a sale leaves is computed inside the update. It must be the very
// number the save stored when it read the stock as text, read that text as a
// bill's number, took the count off and bound the rest at 8 decimals, for
// stocks whose text shows fewer digits than the stored number has.
TEST_F(SaleLineTest, TheStockLeftIsTheNumberItsTextRoundTripGave)
{
    // SQL expressions, pasted into the update and computed by SQLite. 0.1+0.2 stores a number
    // slightly above the 0.3 its text shows, 1e20 is so large that taking 24 off changes nothing,
    // and 0.000000005 is half a unit of the last decimal kept.
    const wchar_t* stocks[] = {L"100",      L"0.1+0.2",   L"1.0/3",  L"-5.5",  L"1e20",  L"123456789.123456789",
                               L"2.675",    L"1e-9",      L"99999999.995", L"NULL", L"'12.5'", L"4503599627370497",
                               L"-0.0",     L"-1e-300",   L"0.000000005"};
    // The negative count puts stock back instead of taking it, and 2.675 meets an equal stock, so
    // a remainder of exactly 0 is covered too.
    const double counts[] = {1, 0.3, 2.675, 1.0 / 3, 1e-7, 24, -2.5};
    CDBAdapter& db = *CDBAdapter::GetInstance();
    for (const wchar_t* stock : stocks) {
        for (const double count : counts) {
            CString sql;
            sql.Format(L"UPDATE T_Prod SET CurStock=%s WHERE ProdID='P1'", stock);
            Exec(sql);
            {
                // The save as it was: the stock read, then the rest bound into
                // the same column of another row.
                CppSQLite3Query q = db.QueryBound(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'", {});
                // A NULL stock reads as the text "0" here, so NULL less 24 is expected to leave
                // -24.
                ASSERT_FALSE(q.eof());
                const double left = vel::billdata::TextToNumber(q.getStringField(0, L"0")) - count;
                // Ends the read before the same table is written.
                q.finalize();
                db.ExecBound(L"UPDATE T_Prod SET CurStock=? WHERE ProdID='NP'", {CppSQLite3Value::Fixed(left, 8)});
            }
            ASSERT_EQ(m_bll.UpdateProdStockForSale(L"P1", L"", L"", L"111", L"XSD1", L"2024-05-10", 0, 1, count),
                      L"P1");
            // Descending order puts P1, the row the code under test changed, before NP, which
            // holds the expected number.
            CppSQLite3Query q = db.QueryBound(L"SELECT typeof(CurStock),CurStock FROM T_Prod WHERE ProdID IN ('P1','NP') "
                                              L"ORDER BY ProdID DESC",
                                              {});
            ASSERT_FALSE(q.eof());
            const CString type = q.getStringField(0);
            const double stored = q.getFloatField(1, -1);
            q.nextRow();
            ASSERT_FALSE(q.eof());
            const double expected = q.getFloatField(1, -1);
            const std::string trace = CString(stock).ToUtf8() + " less " + std::to_string(count);
            // The storage type is compared as well, since reading both through getFloatField would
            // hide an integer or a text stored in place of a real.
            EXPECT_EQ(type, q.getStringField(0)) << trace;
            // Compares the bits, without tolerance: == would also accept -0.0 for 0.0.
            EXPECT_EQ(std::memcmp(&stored, &expected, sizeof stored), 0)
                << trace << ": " << stored << " instead of " << expected;
        }
    }
}

TEST_F(SaleLineTest, ALineInUnitsAndCopies)
{
    // Two boxes of 12 in each of two copies, 3 of them taken earlier.
    const int id = Insert({.showUnit = L"箱", .coef = 12, .showCount = 2, .showPrice = 96, .rate = 0.5, .copies = 2,
                           .cost = 50, .bonus = 1.5, .sno = L"SN1;SN2", .rowID = L"", .deduct = 3});
    ASSERT_GT(id, 0);
    CString sql;
    // Format turns each %% into a single %, which leaves the %g and %.2f for SQLite's own printf.
    sql.Format(L"SELECT SaleID||'|'||SaleCode||'|'||SaleSearchCode||'|'||SaleUnitCode||'|'||SaleShowUnitCode||'|'||"
               L"printf('%%g|%%g|%%g|%%.2f|%%.2f',SaleCount,SaleShowCount,SaleDiscountPrice,SaleAmount,SaleCost)||'|'||"
               L"Copies||'|'||ProdSNOFlag||'|'||ProdSNO||'|'||printf('%%g',DeductCount) FROM T_SaleList WHERE ID=%d",
               id);
    // The base count is 2 x 12 = 24, the discounted price per box 96 x 0.5 = 48 and the amount 48
    // x 2 = 96. The two copies multiply the stock taken but not the amount.
    EXPECT_EQ(Scalar(sql), L"7|P1|pg|111|116|24|2|48|96.00|50.00|2|1|SN1;SN2|3");
    // 2 copies of 24 less the 3 taken before; the ledger price per piece.
    EXPECT_EQ(Stock(), L"NP=5@0 P1=55@10 P2=15@50 SV=0@30 I1=10@50 I2=5@0 ledger:P1-45@4.00");
    // Without the stock flag only the row is written.
    ASSERT_GT(Insert({.showCount = 5}, L"XSD1", 0), id);
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), 55);
}

TEST_F(SaleLineTest, EachBillLooksItsUnitsUpAfresh)
{
    // A bill's lines share the units they looked up; the next bill sees a
    // unit added since.
    const auto units = [this](const CString& id) {
        CString sql;
        sql.Format(L"SELECT group_concat(SaleUnitCode||'/'||SaleShowUnitCode,' ') FROM (SELECT * FROM T_SaleList "
                   L"WHERE SaleID=%s ORDER BY ID)",
                   id.GetString());
        return Scalar(sql);
    };
    // The name 盒 has no T_Unit row at first and appears twice, so the bill also repeats a lookup
    // that finds nothing.
    const std::vector<SaleLineSpec> lines = {{.showUnit = L"盒", .showCount = 1},
                                             {.showUnit = L"箱", .coef = 12, .showCount = 1},
                                             {.showUnit = L"盒", .showCount = 2},
                                             {.showCount = 1}};
    const CString first = Save({}, lines);
    ASSERT_NE(first, L"0") << m_error.GetString();
    // The unknown unit leaves an empty code and the bill is saved all the same.
    EXPECT_EQ(units(first), L"111/ 111/116 111/ 111/111");
    // Added between two saves of the same m_bll: a failed lookup remembered beyond its bill would
    // leave the codes below empty.
    Exec(L"INSERT INTO T_Unit(UnitID,UnitName,SearchCode,SortID) VALUES ('190','盒','h',90)");
    const CString second = Save({}, lines);
    ASSERT_NE(second, L"0") << m_error.GetString();
    EXPECT_EQ(units(second), L"111/190 111/116 111/190 111/111");
}

TEST_F(SaleLineTest, ALineNamingAnUnknownProductCreatesIt)
{
    // No product id is given, which is what makes the line create one. The quote in the name must
    // arrive in T_Prod unchanged.
    const int id = Insert({.name = L"新品'甲", .prod = L"", .unit = L"包", .showUnit = L"包", .showCount = 4,
                           .showPrice = 6});
    ASSERT_GT(id, 0);
    CString sql;
    sql.Format(L"SELECT SaleCode FROM T_SaleList WHERE ID=%d", id);
    const CString prod = Scalar(sql);
    ASSERT_GE(prod.GetLength(), 19);
    sql.Format(L"SELECT ProdName||'|'||TypeID||'|'||UnitID||'|'||printf('%%g|%%g',CurStock,SalePrice)||'|'||(Img=ProdID)"
               L"||'|'||(SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID=T_Prod.ProdID AND UnitID='112' AND "
               L"MuUnitID='112' AND ExRate=1)||'|'||(SELECT group_concat(ChangeType||printf('%%+g',Count)||':'||BillCode"
               L"||':'||Remark,' ') FROM T_ProdStock WHERE ProdID=T_Prod.ProdID) FROM T_Prod WHERE ProdID='%s'",
               prod.GetString());
    // The product starts at 0 with an opening ledger row of +0 and then loses the 4 sold, which
    // leaves -4. The two ones say that Img equals the new id and that one T_MultiUnit row ties
    // unit 112 to itself at a rate of 1.
    EXPECT_EQ(Scalar(sql), L"新品'甲|121|112|-4|6|1|1|手动调整+0::由单据[XSD1]创建初始库存 销售出货-4:XSD1:");
}

TEST_F(SaleLineTest, OrderDeliveriesAndTheirReturn)
{
    // FK1-1 has none of its 5 delivered, while FK1-2 already has its 3 of 3 but still status 0.
    // The head's RecCount of 0 does not match them at first.
    Exec(L"INSERT INTO T_SaleOrderMain(BillCode,FileKey,RecCount,OrderStatus) VALUES ('XSDD1','FK1',0,0);"
         L"INSERT INTO T_SaleOrderItem(BillCode,CompanyCode,RowID,OrderCount,RecCount,OrderStatus) VALUES "
         L"('XSDD1','C1','FK1-1',5,0,0),('XSDD1','C1','FK1-2',3,3,0)");
    // Prints RecCount/OrderStatus for the head and then for the items. In the states expected
    // below, 1 is an order partly delivered and 5 one that is closed.
    auto order = [&]() {
        return Scalar(L"SELECT (SELECT printf('%g/%d',RecCount,OrderStatus) FROM T_SaleOrderMain)||' '||(SELECT "
                      L"group_concat(printf('%g/%d',RecCount,OrderStatus),' ') FROM T_SaleOrderItem)");
    };
    struct Step {
        const char* name;
        double count;
        const wchar_t* rowID;
        const wchar_t* state; // head, then items FK1-1 and FK1-2
    } steps[] = {
        {"a one-character row id is no order line", 2, L"-", L"0/0 0/0 3/0"},
        {"a partial delivery ships", 2, L"FK1-1", L"5/1 2/1 3/0"},
        // Every line of the closed order is closed, not only the last one.
        {"the last open quantity closes the order", 3, L"FK1-1", L"8/5 5/5 3/5"},
    };
    // The steps add up: FK1-1 goes from 0 to 2 and then to 2 + 3 = 5, its full OrderCount. The
    // head goes to 5 and 8, the sum over both items, so the 3 that FK1-2 had before are counted
    // in.
    for (const Step& s : steps) {
        ASSERT_GT(Insert({.showCount = s.count, .rowID = s.rowID}), 0) << s.name;
        EXPECT_EQ(order(), s.state) << s.name;
    }
    // Deleting the bill gives the delivered counts back and reopens the order.
    EXPECT_GE(m_bll.RestoreSaleBillStock(L"XSD1"), 0);
    // FK1-1 gives back 2 + 3 and ends at 0 with status 1, not its first 0. FK1-2 stays closed at
    // 3, as this bill delivered nothing on it, and the head keeps those 3.
    EXPECT_EQ(order(), L"3/1 0/1 3/5");
    // All three lines took stock, the one without an order line too: 2 + 2 + 3 = 7 pieces come
    // back to the 93 left.
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), 100);
    // The bill's ledger rows are removed, not balanced by opposite ones.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE BillCode='XSD1'"), 0);
}

TEST_F(SaleLineTest, RestoringGivesBackWhatEachLineTook)
{
    struct Case {
        const char* name;
        SaleLineSpec line;
        const wchar_t* stock;
    } cases[] = {
        {"copies times count less what was taken before",
         {.showCount = 3, .copies = 2, .rowID = L"", .deduct = 1}, L"P1=100 P2=15 SV=0 I1=10"},
        {"a service gets nothing, its item does", {.prod = L"SV", .item = L"I1", .showCount = 2},
         L"P1=100 P2=15 SV=0 I1=10"},
        {"an SKU item and its product", {.prod = L"P2", .item = L"I1", .showCount = 4}, L"P1=100 P2=15 SV=0 I1=10"},
    };
    // NP is left out because no case sells it.
    auto stock = [&]() {
        return Scalar(L"SELECT group_concat(ProdID||'='||printf('%g',CurStock),' ')||' I1='||(SELECT "
                      L"printf('%g',CurStock) FROM T_ProdItem WHERE ProdItemID='I1') FROM (SELECT * FROM T_Prod WHERE "
                      L"ProdID<>'NP' ORDER BY ProdID)");
    };
    for (const Case& c : cases) {
        // The cases share the number XSD1, so an earlier line left here would be given back a
        // second time. The stock itself is not reset: each case starts from what the previous
        // restore returned.
        Exec(L"DELETE FROM T_SaleList; DELETE FROM T_ProdStock");
        const CString before = stock();
        ASSERT_GT(Insert(c.line), 0) << c.name;
        // Proves that the line took something; otherwise a restore that does nothing would pass.
        // The first case takes 3 x 2 - 1 = 5 of P1.
        EXPECT_NE(stock(), before) << c.name;
        EXPECT_GE(m_bll.RestoreSaleBillStock(L"XSD1"), 0) << c.name;
        EXPECT_EQ(stock(), c.stock) << c.name;
    }
}

TEST_F(SaleLineTest, LaterReceiptsAndBusinessStatus)
{
    // A purchase payment's balance line and a deposit's use line that name
    // the same number are not the sale's.
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode) VALUES (7,'XSD1','C1');"
         L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillType) VALUES (1,'S1',7,3),(2,'S2',7,3),(3,'S3',7,1),(4,'S4',7,3),"
         L"(5,'S5',8,3),(6,'P6',7,4),(7,'D7',0,17);"
         L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,AmountType,RecAmount) VALUES "
         L"(1,'S1',7,'XSD1',3,2,40),(2,'S2',7,'XSD1',19,2,5.5),(3,'S3',7,'XSD1',1,1,100),(4,'S4',7,'XSD1',3,1,9),"
         L"(5,'S5',8,'XSD2',3,2,70),(6,'P6',7,'JHD1',19,2,8),(7,'D7',7,'S1',3,2,3)");
    // Only 40 + 5.5 count: amount type 2 under a receipt head of type 3 for bill 7. The 100 came
    // with the sale itself, the 9 has amount type 1, the 70 belongs to bill 8, and the 8 and the 3
    // hang under heads of type 4 and 17.
    EXPECT_DOUBLE_EQ(m_bll.GetSaleBillLaterRecAmount(L"7"), 45.5);
    EXPECT_DOUBLE_EQ(m_bll.GetSaleBillLaterRecAmount(L"9"), 0);
    // A status that was not set reads as empty text, the same as for the unknown bill at the end,
    // so the result does not tell the two apart.
    EXPECT_EQ(m_bll.GetSaleBizStatus(L"XSD1"), L"");
    EXPECT_EQ(m_bll.SetSaleBizStatus(L"XSD1", L"已结账"), 1);
    // The whole text, quotes included, has to be compared as a bill number. Read as part of the
    // SQL it would match XSD1 too, and the next line would find x in place of the status just set.
    EXPECT_EQ(m_bll.SetSaleBizStatus(L"XSD9' OR '1'='1", L"x"), 0);
    EXPECT_EQ(m_bll.GetSaleBizStatus(L"XSD1"), L"已结账");
    EXPECT_EQ(m_bll.GetSaleBizStatus(L"XSD9"), L"");
}

} // namespace
} // namespace vel::testing
