// Other stock in/out records and their print rows.
#include "StockFixture.h"
#include "NewKeyCheck.h"

namespace vel::testing {
namespace {

class StockOtherInOutTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        AddItem(L"Y", L"Y1", 5, L"1", L"{\"规格\":\"红\"}");
        AddItem(L"Y", L"Y2", 7);
        AddItem(L"Y", L"Y3", 0, L"0");
        // AddItem leaves the product's own stock unset, so the sum of its items, 5 + 7 + 0, is put
        // in by hand.
        Exec(L"UPDATE T_Prod SET CurStock=12 WHERE ProdID='Y'");
        AddProd(L"P1", L"甲", 10);
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C001','张三','zs')");
        Exec(L"INSERT INTO T_User(ID,UserName) VALUES (7,'小王')");
    }
    // Saves with a fixed customer, user and price of 3.5, and a remark with a quote that has to
    // survive the SQL. The key goes both ways: an empty one comes back filled with a new key, and
    // a filled one adds the record to the same bill.
    int Save(const wchar_t* bill, const wchar_t* prod, const wchar_t* item, const wchar_t* date, const wchar_t* type,
             double count, CString& key)
    {
        return bll.SaveOtherStockItem(bill, prod, item, date, type, L"备注'一", L"7", L"C001", L"", count, 3.5, key);
    }
};

TEST_F(StockOtherInOutTest, SavingMovesStockAndWritesOneLedgerRow)
{
    CString key;
    ASSERT_EQ(Save(L"REL-张三", L"Y", L"Y1", L"2026-12-01", L"借货出库", -2, key), 1);
    EXPECT_TRUE(IsNewKey(key));
    // Y1 goes from 5 to 3, and the product becomes 3 + 7 + 0 = 10.
    EXPECT_DOUBLE_EQ(ItemStock(L"Y1"), 3);
    EXPECT_DOUBLE_EQ(ProdStock(L"Y"), 10); // the sum of the items, not 12 - 2 of something else
    const CString firstKey = key;
    ASSERT_EQ(Save(L"", L"P1", L"", L"2026-12-02", L"库存盘盈", 4, key), 1);
    EXPECT_EQ(key, firstKey);
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 14);

    // Both records share the key, so one query returns them; each row is flattened to fields
    // joined by bars and closed by a semicolon.
    CppSQLite3Query q = bll.GetOtherStockBill(key);
    CString rows;
    for (; !q.eof(); q.nextRow()) {
        rows += q.getStringField(L"BillCode", L"");
        for (const wchar_t* f : {L"ProdID", L"ProdItemID", L"ChangeDate", L"ChangeType", L"Count", L"Price", L"Remark",
                                 L"ProdName", L"SKUVal", L"CustCode", L"CustName", L"UserName", L"UserID"})
            rows += CString(L"|") + q.getStringField(f, L"");
        rows += L";";
    }
    q.finalize();
    // P1 has no item, so its item id and attribute value show as nothing between two bars. The
    // count keeps its sign.
    EXPECT_EQ(rows, L"REL-张三|Y|Y1|2026-12-01|借货出库|-2|3.5|备注'一|货品Y|{\"规格\":\"红\"}|C001|张三|小王|7;"
                    L"|P1||2026-12-02|库存盘盈|4|3.5|备注'一|甲||C001|张三|小王|7;");
}

TEST_F(StockOtherInOutTest, DeletingARecordTakesItsStockBack)
{
    CString key;
    ASSERT_EQ(Save(L"", L"Y", L"Y1", L"2026-12-01", L"报废出库", -2, key), 1);
    ASSERT_EQ(Save(L"", L"P1", L"", L"2026-12-01", L"成品入库", 5, key), 1);
    // A count of 0 is accepted too and moves no stock.
    ASSERT_EQ(Save(L"", L"P1", L"", L"2026-12-01", L"库存盘盈", 0, key), 1);
    CString other;
    ASSERT_EQ(Save(L"", L"P1", L"", L"2026-12-01", L"库存盘亏", -1, other), 1);
    ASSERT_EQ(bll.DeleteOtherStockBill(key), 1);
    EXPECT_DOUBLE_EQ(ItemStock(L"Y1"), 5);
    EXPECT_DOUBLE_EQ(ProdStock(L"Y"), 12);
    // P1 stood at 10 + 5 + 0 - 1 = 14. Deleting the first bill takes back its 5 and leaves the -1
    // of the other key, which gives 9.
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 9); // the other record stays
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock"), 1);
    // An empty or unknown key still returns 1 but removes no row.
    for (const wchar_t* k : {L"", L"NOSUCHKEY"}) EXPECT_EQ(bll.DeleteOtherStockBill(k), 1) << k;
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock"), 1);
}

TEST_F(StockOtherInOutTest, PrintRowsShowInAndOutCounts)
{
    SetValue(L"SKUVAL", L"规格");
    CString key;
    Save(L"REL-张三", L"Y", L"Y1", L"2026-12-01", L"借货出库", -2, key);
    Save(L"", L"P1", L"", L"2026-12-03", L"成品入库", 5, key);
    Save(L"REL-", L"P1", L"", L"2026-12-02", L"库存盘盈", 1, key);
    Save(L"", L"P1", L"", L"2026-12-02", L"消耗出库", -1, key);
    // The real ids are followed by entries that are not plain ids. The four rows expected below
    // show that they neither add a record nor print one twice.
    const CString ids = Scalar(L"SELECT GROUP_CONCAT(ID) FROM T_ProdStock") + L",1) OR (1=1, ,x";
    CStringArray sqls;
    ASSERT_EQ(bll.MakeStockChangePrintData(sqls, ids), 1);
    // One DELETE that empties the print table, then four statements that yield the four rows.
    ASSERT_EQ(sqls.GetSize(), 5);
    EXPECT_EQ(sqls[0], L"DELETE FROM B_STOCKCHANGE");
    // The print table is created only now, so building the statements has to work without it.
    Exec(L"CREATE TABLE B_STOCKCHANGE(ChangeDate,ChangeType,BillCode,CustName,ProdName,ProdCode,UnitName,OutCount,"
         L"InCount,ProdPrice,Remark,UserName,SKUVal0,SKUVal1,SKUVal2,SKUVal3,SKUVal4,SKUVal5,SKUVal6,SKUVal7)");
    // This row must be gone afterwards, which shows that the DELETE runs ahead of the inserts.
    Exec(L"INSERT INTO B_STOCKCHANGE(ChangeType) VALUES ('old row')");
    for (const CString& s : sqls) Exec(s);
    // Joining with || gives NULL as soon as one part is NULL, so the unused count column has to
    // hold an empty text. Rows run from the newest date back, and on 2026-12-02 the record saved
    // later comes first. A negative count lands in OutCount with its sign, a positive one in
    // InCount. The bill code loses its "REL-", so "REL-张三" prints as 张三 and a bare "REL-" as
    // nothing.
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(ChangeDate||'|'||ChangeType||'|'||BillCode||'|'||CustName||'|'||ProdName||'|'||"
                     L"UnitName||'|'||OutCount||'|'||InCount||'|'||ProdPrice||'|'||UserName||'|'||SKUVal0||'|'||SKUVal1,"
                     L"';') FROM B_STOCKCHANGE"),
              L"2026-12-03|成品入库||张三|甲|个||5|3.5|小王||;"
              L"2026-12-02|消耗出库||张三|甲|个|-1||3.5|小王||;"
              L"2026-12-02|库存盘盈||张三|甲|个||1|3.5|小王||;"
              L"2026-12-01|借货出库|张三|张三|货品Y|个|-2||3.5|小王|红|");
}

TEST_F(StockOtherInOutTest, PrintingNothingLeavesTheStatementsAlone)
{
    CStringArray sqls;
    sqls.Add(L"keep");
    // SetUp writes no ledger rows, so none of these selections finds a record. The call then
    // returns 0 and must not touch what the caller already has in the array.
    for (const wchar_t* ids : {L"99999", L"", L"x,y", L"1) OR (1=1"}) {
        EXPECT_EQ(bll.MakeStockChangePrintData(sqls, ids), 0) << ids;
        ASSERT_EQ(sqls.GetSize(), 1);
        EXPECT_EQ(sqls[0], L"keep");
    }
}

} // namespace
} // namespace vel::testing
