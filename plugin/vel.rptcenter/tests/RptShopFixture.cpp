/*
 * Fills a test database with a small shop whose figures are known, so that report results can be
 * compared with fixed rows. The row functions hold the data as static tables, and the step methods
 * write them through the program's own save calls, or by plain SQL where a record is made
 * directly. Build runs the basic steps in order and stops at the first that fails. The stock
 * ledger, stock levels, expiry items, sales reports and funds extras are separate additions that
 * Build does not call, and several of them refer to accounts, partners, categories or services
 * from Basics. Steps report failure through Fail, which keeps the reason in m_error.
 */
#include "RptShopFixture.h"

#include "AccountBLL.h"
#include "DBTransaction.h"
#include "SaleSaveFixture.h"
#include "VelDataCommon.h"

#include <json/json.h>

namespace vel::testing {
namespace {

CDBAdapter& Db() { return *CDBAdapter::GetInstance(); }

// Amounts go into SQL and into the bill vectors as text with two decimals, so 36 becomes "36.00".
// Anything finer than a cent is rounded here.
CString N(double d)
{
    CString s;
    s.Format(L"%.2f", d);
    return s;
}

} // namespace

// Sales saves one bill per row, in this order. The rows mix full, part and no payment: 3 at 10 is
// paid in full with 30, 2 at 50 comes to 100 with 60 paid, and the last row pays nothing of its
// 55. The first row lies in April, so a report for May has something to leave out.
const std::vector<ShopSale>& CRptShop::SaleRows()
{
    static const std::vector<ShopSale> rows = {
        {L"2024-04-20", L"顾客甲", L"P1", L"", 3, 10, 30},
        {L"2024-05-03", L"顾客甲", L"P2", L"I1", 2, 50, 60},
        {L"2024-05-10", L"顾客乙", L"P1", L"", 4, 12, 48},
        {L"2024-05-28", L"顾客乙", L"P2", L"I2", 1, 55, 0},
    };
    return rows;
}

// The order matters: Purchases remembers the bill of the first row and later pays the supplier
// against it. That row still owes money, 20 at 6 being 120 with 50 paid, while the second, 10 at
// 30, is settled in full.
const std::vector<ShopPurchase>& CRptShop::PurchaseRows()
{
    static const std::vector<ShopPurchase> rows = {
        {L"2024-04-02", L"P1", L"", 20, 6, 50},
        {L"2024-05-02", L"P2", L"I1", 10, 30, 300},
    };
    return rows;
}

// Amounts are positive in every row, for rent received as for utilities paid, so the sign says
// nothing about direction; the bill type is handed to the save call unchanged. The four amounts
// differ, so a total that drops or swaps a row comes out wrong.
const std::vector<ShopMoney>& CRptShop::MoneyRows()
{
    static const std::vector<ShopMoney> rows = {
        {5, L"现金", L"房租收入", L"2024-05-05", 80},
        {6, L"银行", L"水电费", L"2024-05-06", 45},
        {13, L"银行", L"利息", L"2024-05-07", 12},
        {14, L"现金", L"杂费", L"2024-05-08", 9},
    };
    return rows;
}

// Counts are signed, with stock going out negative. KT01 shows the period logic: 100 before May
// and -3 within it leave 97 at the end of May, and the -50 of June must not touch that figure.
// KT15 and KT16 sit on the first and last day of May to check that both ends are included. The
// type 库存调拨 occurs with either sign, so its direction has to come from the count. A product or
// item used here needs its row in StockLedger.
const std::vector<ShopStockChange>& CRptShop::StockChanges()
{
    // KT01 to KT16: one change type each within May 2024; KT17 a sale whose
    // bill is missing; KT18 only after May, KT19 only before it; KT20 a row
    // of no quantity; KS1/KS2 the two SKU items of 库存规格; KP1 in the
    // parent category; KQ1 a name with a quote; KN1 keeps no stock, KN2 is
    // switched off.
    static const std::vector<ShopStockChange> rows = {
        {L"KT01", L"", L"初始库存", L"", L"2024-04-01", 100, 2},
        {L"KT01", L"", L"销售出货", L"KX1", L"2024-05-10", -3, 10},
        {L"KT01", L"", L"销售出货", L"KX1", L"2024-06-05", -50, 10},
        {L"KT02", L"", L"采购进货", L"KJ1", L"2024-05-11", 4, 5},
        {L"KT03", L"", L"调拨入库", L"DB1", L"2024-05-12", 2, 3},
        {L"KT04", L"", L"库存调拨", L"DB2", L"2024-05-12", 5, 2},
        {L"KT05", L"", L"库存调拨", L"DB3", L"2024-05-12", -6, 2},
        {L"KT06", L"", L"调拨出库", L"DB4", L"2024-05-13", -1, 4},
        {L"KT07", L"", L"库存盘亏", L"PD1", L"2024-05-14", -2, 1},
        {L"KT08", L"", L"消耗出库", L"XH1", L"2024-05-15", -3, 2},
        {L"KT09", L"", L"报废出库", L"BF1", L"2024-05-16", -1, 5},
        {L"KT10", L"", L"借货出库", L"JH1", L"2024-05-17", -4, 1},
        {L"KT11", L"", L"库存盘盈", L"PD2", L"2024-05-18", 3, 1},
        {L"KT12", L"", L"还货入库", L"HH1", L"2024-05-19", 2, 2},
        {L"KT13", L"", L"成品入库", L"CP1", L"2024-05-20", 6, 1},
        {L"KT14", L"", L"手动调整", L"", L"2024-05-21", 7, 1},
        {L"KT15", L"", L"初始库存", L"", L"2024-05-01", 8, 1},
        {L"KT16", L"", L"其他变动", L"", L"2024-05-31", 1, 1},
        {L"KT17", L"", L"销售出货", L"NOBILL", L"2024-05-22", -2, 10},
        {L"KT18", L"", L"销售出货", L"KX1", L"2024-06-01", -5, 10},
        {L"KT19", L"", L"采购进货", L"KJ1", L"2024-04-30", 9, 1},
        {L"KT20", L"", L"手动调整", L"", L"2024-05-23", 0, 1},
        {L"KS", L"KS1", L"销售出货", L"KX1", L"2024-05-24", -1, 20},
        {L"KS", L"KS2", L"采购进货", L"KJ1", L"2024-05-25", 2, 8},
        {L"KP1", L"", L"手动调整", L"", L"2024-05-02", 11, 1},
        {L"KQ1", L"", L"手动调整", L"", L"2024-05-02", 12, 1},
        {L"KN1", L"", L"手动调整", L"", L"2024-05-02", 13, 1},
        {L"KN2", L"", L"手动调整", L"", L"2024-05-02", 14, 1},
    };
    return rows;
}

// The last two fields are the expected warning and its arrow; StockLevels does not store them. A
// stock of 5 under a low limit of 10 gives ↓, 15 over a high limit of 12 gives ↑, and 11 between
// 10 and 12 gives none. A high limit of 0 means no upper limit, so 1000 raises no warning, while
// -3 is still below a low limit of 0.
const std::vector<ShopStockLevel>& CRptShop::StockLevelRows()
{
    static const std::vector<ShopStockLevel> rows = {
        {L"预警低", 5, 10, 0, true, L"↓"},
        {L"预警高", 15, 10, 12, true, L"↑"},
        {L"预警正常", 11, 10, 12, false, L""},
        {L"预警无上限", 1000, 10, 0, false, L""},
        {L"预警负数", -3, 0, 0, true, L"↓"},
    };
    return rows;
}

// The dates sit around 2024-03-17, with one row on that day and one on the next. The date written
// 2024-3-5 is earlier as a date but sorts after 2024-03-17 as text, so it catches a plain string
// comparison. The other edge cases are an item without stock and one without a date.
const std::vector<ShopExpiry>& CRptShop::ExpiryRows()
{
    static const std::vector<ShopExpiry> rows = {
        {L"到期当天", L"2024-03-17", 5, L"T11"},
        {L"次日到期", L"2024-03-18", 5, L"T11"},
        {L"已过期", L"2024-03-01", 2, L"T2"},
        {L"短写日期", L"2024-3-5", 5, L"T11"},
        {L"无库存", L"2024-03-02", 0, L"T11"},
        {L"空日期", L"", 5, L"T11"},
    };
    return rows;
}

// Writes categories, products, bills, costs and ledger rows in one transaction, in that order, so
// that each ledger row finds its product. The category T3 and its child T31 are created here and
// not taken from Basics.
bool CRptShop::StockLedger()
{
    const bool ok = vel::db::InTransaction([&] {
        CDBAdapter& db = Db();
        db.ExecDML(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID,SortID,Remark) VALUES "
                   L"(0,'T3','仓储','0',4,'仓储'),(0,'T31','散装','T3',5,'仓储->散装')");
        // Products in the sub-category unless named otherwise; the keys are
        // the fixture's own.
        CString values;
        // Makes KT01 to KT20 with matching code, name, search code and remark; 7 gives KT07, K07,
        // 库存07, kc07 and 备注07. Each piece ends in a comma because the fixed products follow in the
        // same VALUES list.
        for (int i = 1; i <= 20; ++i) {
            CString one;
            one.Format(L"('KT%02d','K%02d','库存%02d','kc%02d','T31','111','',1,'1','备注%02d'),", i, i, i, i, i);
            values += one;
        }
        // KN1 differs from the plain products by its TypeFlag of 17 and KN2 by its Status of '0'.
        // The doubled quote in O''Neil stores a single one, which tests whether report queries
        // cope with a quote in a name.
        db.ExecDML(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,Status,Remark) "
                   L"VALUES " + values +
                   L"('KS','KS0','库存规格','kcgg','T31','111','DFT100',3,'1',''),"
                   L"('KP1','KP1','父类货品','flhp','T3','111','',1,'1',''),"
                   L"('KQ1','KQ1','O''Neil茶','oneil','T31','111','',1,'1',''),"
                   L"('KN1','KN1','不计库存','bjkc','T31','111','',17,'1',''),"
                   L"('KN2','KN2','停用货品','tyhp','T31','111','',1,'0','')");
        // The item IDs must stay equal to the KS1 and KS2 named in StockChanges.
        db.ExecDML(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,Status) VALUES "
                   L"('KS','KS1','KS0-1','DFT100','{\"颜色\":\"红\"}','1'),"
                   L"('KS','KS2','KS0-2','DFT100','{\"颜色\":\"蓝\"}','1')");
        // Bill heads exist for KX1 and KJ1 alone, which leaves NOBILL without one on purpose. The
        // rates differ from 1 so that a missed discount shows: 3 at 10 is 30 before the rate of
        // 0.9 and 27 after it.
        db.ExecDML(L"INSERT INTO T_Sale(BillCode,BillType,BillDate,DiscountRate) VALUES ('KX1',1,'2024-05-10',0.9);"
                   L"INSERT INTO T_Purchase(BillCode,BillType,BillDate,DiscountRate) VALUES ('KJ1',1,'2024-05-11',0.5)");
        // Cost of 库存01: the latest row on or before the end of May wins.
        db.ExecDML(L"INSERT INTO T_ProdCost(ProdID,ProdItemID,ChangeDate,ChangeType,Price,Status) VALUES "
                   L"('KT01','','2024-04-01','初始库存',2,1),('KT01','','2024-05-20','采购进货',3,1),"
                   L"('KT01','','2024-06-10','采购进货',9,1),('KS','KS2','2024-05-25','采购进货',8,1)");
        // The first row that cannot be inserted ends the callback with false, and the step then
        // fails as a whole.
        for (const ShopStockChange& c : StockChanges())
            if (!db.InsertProdStock(c.prod, c.item, c.type, c.bill, c.date, L"", c.count, c.price)) return false;
        return true;
    });
    return ok || Fail(L"stock ledger");
}

// Products get the IDs KW1 to KW5 from their place in the table, so reordering the rows moves the
// IDs. The stock is set straight on the product without a ledger row, and the category T2 comes
// from Basics.
bool CRptShop::StockLevels()
{
    const bool ok = vel::db::InTransaction([&] {
        int n = 0;
        for (const ShopStockLevel& l : StockLevelRows()) {
            CString id;
            id.Format(L"KW%d", ++n);
            // The ID is bound twice, as ProdID and as ProdCode; then come name, stock, low and
            // high limit. The three prices are the constants 4, 5 and 6 in the SQL.
            Db().ExecBound(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,Status,"
                           L"CurStock,LowStock,HightStock,InPrice,WholeSalePrice,SalePrice,Remark) "
                           L"VALUES (?,?,?,'yj','T2','111','',1,'1',?,?,?,4,5,6,'预警')",
                           {id, id, CString(l.name), N(l.stock), N(l.low), N(l.high)});
        }
        return true;
    });
    return ok || Fail(L"stock levels");
}

// Makes one product KEn with a single item KEn-1 for each expiry row. The stock is put on the item
// and not on the product.
bool CRptShop::ExpiryItems()
{
    const bool ok = vel::db::InTransaction([&] {
        // This must succeed before any product is written; otherwise the step ends here.
        if (!CVelDataCommon::InitProdDateLimit(1)) return false;
        int n = 0;
        for (const ShopExpiry& e : ExpiryRows()) {
            CString prod, item;
            prod.Format(L"KE%d", ++n);
            item.Format(L"KE%d-1", n);
            Db().ExecBound(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,Status) "
                           L"VALUES (?,?,?,'yxq',?,'111','DFT100',3,'1')",
                           {prod, prod, CString(e.name), CString(e.type)});
            // The production date and the 60 days are the same in every row, and together they
            // give 2024-03-01, which fits just the 已过期 row. The expiry must therefore be read from
            // its own field and not calculated. The text is joined without escaping, so a date in
            // the table must not contain quotes or backslashes.
            const CString sku = L"{\"生产日期\":\"2024-01-01\",\"保质天数\":\"60\",\"有效期至\":\"" +
                                CString(e.expiry) + L"\"}";
            Db().ExecBound(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,CurStock,Status) "
                           L"VALUES (?,?,?,'DFT100',?,?,'1')",
                           {prod, item, item, sku, N(e.stock)});
            // Repeats the three values of the JSON as separate columns. Both copies have to change
            // together, or the two tables would describe different expiry dates for one item.
            Db().ExecBound(L"INSERT INTO T_ProdSKU(ProdID,ProdItemID,SKUVal0,SKUVal1,SKUVal2) VALUES (?,?,'2024-01-01','60',?)",
                           {prod, item, CString(e.expiry)});
        }
        return true;
    });
    return ok || Fail(L"expiry items");
}

// Cash and bank add up to the discounted total unless the bill is unpaid: 2 at 20 with rate 0.9 is
// 36, and the card of 80 with tea for 20 is paid by 70 and 30. The second bill is the one marked
// as a system bill, and it has no payment.
const std::vector<ShopSalesBill>& CRptShop::SalesBills()
{
    static const std::vector<ShopSalesBill> rows = {
        {L"2024-06-03", L"顾客丙", 0.9, 36, 0, false, {{L"P3", L"红茶", L"1", L"", 2, 20, 2}}},
        {L"2024-06-05", L"顾客丙", 1, 0, 0, true, {{L"P3", L"红茶", L"1", L"", 1, 20, 1}}},
        {L"2024-06-10", L"顾客丙", 1, 60, 40, false, {{L"PK", L"储值卡", L"1024", L"VIP100", 1, 100, 1}}},
        {L"2024-06-12", L"顾客丙", 1, 70, 30, false,
         {{L"PK", L"储值卡", L"1024", L"VIP101", 1, 80, 1}, {L"P3", L"红茶", L"1", L"", 1, 20, 1}}},
        {L"2024-06-15", L"顾客丙", 1, 30, 0, false, {{L"P4", L"O'Neil衬衫", L"1", L"", 1, 30, 1}}},
    };
    return rows;
}

// Adds a customer and three products, then saves each bill in a transaction of its own and stops
// at the first that fails. The categories T11 and T2 and the two accounts must already be there
// from Basics.
bool CRptShop::SalesReports()
{
    try {
        // Runs on the underlying SQLite object, whose errors arrive as exceptions; the catch turns
        // them into the bool result and message the other steps use.
        Db().m_db.execDML(
            L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,CurAmount,InitAmount,BalanceAmount,CurID,"
            L"CurName) VALUES (1,'C3','顾客丙','gkb','13800000003',0,0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币');"
            L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,SalePrice,InPrice,"
            L"CostPrice,CurStock,Status) VALUES ('P3','A03','红茶','hc','T11','111','',1,20,8,8,50,'1'),"
            L"('P4','B04','O''Neil衬衫','oc','T2','111','',1,30,15,15,10,'1'),"
            L"('PK','K01','储值卡','czk','','111','',17,100,0,0,0,'1');");
    } catch (CppSQLite3Exception& e) {
        return Fail(e.errorMessage());
    }
    for (const ShopSalesBill& b : SalesBills()) {
        std::vector<std::vector<CString>> lines;
        // Holds one entry per card line and not one per line, in line order. The bill of
        // 2024-06-12 has two lines but a single entry.
        std::vector<Json::Value> extends;
        for (const ShopSalesLine& l : b.lines) {
            SaleLineSpec spec;
            spec.name = l.name;
            spec.prod = l.prod;
            spec.showCount = l.count;
            spec.showPrice = l.price;
            spec.copies = l.copies;
            spec.flag = l.flag;
            spec.sno = l.sno;
            lines.push_back(MakeLine(spec));
            // The CString makes this a comparison of characters; == on two plain wide strings
            // would compare their addresses.
            if (CString(l.flag) == L"1024") {
                Json::Value card(Json::objectValue);
                card["AddAmount"] = std::to_string(l.price);
                card["FreeAmount"] = "0";
                card["StartDate"] = "2024-06-01";
                card["EndDate"] = "2030-12-31";
                extends.push_back(card);
            }
        }
        SaleHeadSpec head;
        head.cust = b.cust;
        head.date = b.date;
        head.rate = b.rate;
        // The amount received must equal the sum of the account lines below, as with 60 in cash
        // and 40 by bank for 100.
        head.get = b.cash + b.bank;
        std::vector<std::vector<CString>> accounts;
        // An account with nothing paid gets no line, so an unpaid bill passes an empty list. The
        // IDs 1 and 2 are those Basics gives to 现金 and 银行.
        if (b.cash > 0) accounts.push_back({L"现金", N(b.cash), L"1"});
        if (b.bank > 0) accounts.push_back({L"银行", N(b.bank), L"2"});
        CString error, id;
        const bool ok = vel::db::InTransaction([&] {
            id = m_cust.SaveSaleBill(error, MakeHead(head, LinesTotal(lines)), lines, accounts, Json::Value(), extends);
            // An ID of "0" is how the save reports failure; the reason is then in error.
            if (id == L"0") return false;
            // The system mark is set after saving, since it needs the new ID. The head and its
            // lines are both marked, in the same transaction as the save, so that reports reading
            // either table agree.
            if (b.system) {
                Db().ExecBound(L"UPDATE T_Sale SET IsSystem=1 WHERE SaleID=?", {id});
                Db().ExecBound(L"UPDATE T_SaleList SET IsSystem=1 WHERE SaleID=?", {id});
            }
            return true;
        });
        if (!ok) return Fail(CString(L"sales report bill ") + b.date + L": " + error);
    }
    return true;
}

// Returns false in every case, so a step can end with "ok || Fail(...)". The first message is
// kept, because a later failure may just follow from the first.
bool CRptShop::Fail(const CString& what)
{
    if (m_error.IsEmpty()) m_error = what;
    return false;
}

// The order is part of the data: Basics creates what the others name, and item I1 starts with no
// stock and is bought in Purchases before Sales sells it. The && chain skips all steps after a
// failed one.
bool CRptShop::Build()
{
    return Basics() && Purchases() && Sales() && MoneyRecords() && Deposits() && StockAndCost() && Cards() && Care() &&
           Reminders();
}

// Replaces all accounts by two with the fixed IDs 1 and 2, which later steps pass as plain
// numbers. Current and initial amount start equal. Partners are found later by their names or by
// the codes C1 and C2, so these must not change on their own.
bool CRptShop::Basics()
{
    CString sql;
    // The five %s take cash twice, bank twice and the opening stock, in that order. The temporary
    // strings live until the end of this statement, so their pointers are valid during the call. A
    // percent sign added to this text would have to be doubled.
    sql.Format(
        L"DELETE FROM T_Account;"
        L"INSERT INTO T_Account(AccID,AccName,CurAmount,InitAmount,IsDefault,Status,CurID) VALUES "
        L"(1,'现金',%s,%s,1,0,'d6e0b5daab6546948ef7019caa4109ee'),(2,'银行',%s,%s,0,0,'d6e0b5daab6546948ef7019caa4109ee');"
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,CurAmount,InitAmount,BalanceAmount,CurID,CurName) "
        L"VALUES (1,'C1','顾客甲','gkj','13800000001',0,0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币'),"
        L"(1,'C2','顾客乙','gky','13800000002',0,0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币'),"
        L"(2,'S1','供应商甲','gysj','',0,0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币');"
        L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID,SortID,Remark) VALUES "
        L"(0,'T1','食品','0',1,'食品'),(0,'T11','饮料','T1',2,'食品->饮料'),(0,'T2','服装','0',3,'服装');"
        L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,SalePrice,InPrice,CostPrice,"
        L"CurStock,Status) VALUES ('P1','A01','绿茶','lc','T11','111','',1,12,6,6,%s,'1'),"
        L"('P2','B01','衬衫','cs','T2','111','DFT100',3,55,30,30,0,'1');"
        L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,SalePrice,CurStock,Status) VALUES "
        L"('P2','I1','B01-1','DFT100','{\"颜色\":\"红\"}',55,0,'1'),('P2','I2','B01-2','DFT100','{\"颜色\":\"蓝\"}',55,5,'1');"
        L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName) VALUES (1,'SV1','','LC1','护理疗程');",
        N(kCash).GetString(), N(kCash).GetString(), N(kBank).GetString(), N(kBank).GetString(),
        N(kOpeningStock).GetString());
    try {
        Db().m_db.execDML(sql);
    } catch (CppSQLite3Exception& e) {
        return Fail(e.errorMessage());
    }
    return true;
}

// Saves each purchase in its own transaction, paid from 现金, and afterwards makes one later payment
// on the first bill.
bool CRptShop::Purchases()
{
    for (const ShopPurchase& p : PurchaseRows()) {
        const CString count = N(p.count), price = N(p.price), amount = N(p.count * p.price);
        // The fields are read by position, so none may be added or left out. Name and product ID
        // must describe the same product of Basics: P1 is 绿茶, anything else is taken as 衬衫.
        const std::vector<CString> line{p.prod == CString(L"P1") ? L"绿茶" : L"衬衫",
                                        L"", L"个", L"个", L"1", count, count, price, price, L"1", price, amount,
                                        L"", L"", p.item, p.prod, L"", L"", L"", L"", L""};
        // The paid amount here must match the account line passed with it; for the first purchase
        // both are 50.00 of a total of 120.00.
        const std::vector<CString> head{L"0", L"", L"供应商甲", p.date, L"", L"", L"老板", amount, L"1", amount,
                                        N(p.paid), L"0"};
        CString error, id;
        const bool ok = vel::db::InTransaction([&] {
            id = m_sup.SavePurBill(error, head, {line}, {{L"现金", N(p.paid), L"1"}}, Json::Value());
            return id != L"0";
        });
        if (!ok) return Fail(L"purchase: " + error);
        if (m_firstPurchase.IsEmpty()) m_firstPurchase = id;
    }
    CString error;
    const bool paid = vel::db::InTransaction([&] {
        // A result of 1 means success here, unlike the bill saves, which return an ID. The date
        // lies after the bill of 2024-04-02 and before May, so the payment belongs to the time
        // before a May report.
        return m_sup.SavePurPayment(L"供应商甲", m_firstPurchase, L"", L"付款", error, L"老板", L"2024-04-15",
                                    Json::Value(), kSupplierPayment, 0) == 1;
    });
    return paid || Fail(L"payment: " + error);
}

// Saves one bill with a single line for each row of SaleRows. Name and flag are derived from the
// product, 1 for P1 and 3 for P2 as in their TypeFlag in Basics, so a third product in the table
// would need its own case here.
bool CRptShop::Sales()
{
    for (const ShopSale& s : SaleRows()) {
        SaleLineSpec line;
        line.name = CString(s.prod) == L"P1" ? L"绿茶" : L"衬衫";
        line.prod = s.prod;
        line.item = s.item;
        line.showCount = s.count;
        line.showPrice = s.price;
        line.flag = CString(s.prod) == L"P1" ? L"1" : L"3";
        SaleHeadSpec head;
        head.cust = s.cust;
        head.date = s.date;
        head.get = s.paid;
        const std::vector<std::vector<CString>> lines{MakeLine(line)};
        std::vector<std::vector<CString>> accounts;
        // The sale of 2024-05-28 pays nothing and so has no account line; its whole 55 stays owed.
        if (s.paid > 0) accounts.push_back({L"现金", N(s.paid), L"1"});
        CString error;
        const bool ok = vel::db::InTransaction([&] {
            return m_cust.SaveSaleBill(error, MakeHead(head, LinesTotal(lines)), lines, accounts, Json::Value(), {}) !=
                   L"0";
        });
        if (!ok) return Fail(L"sale: " + error);
    }
    return true;
}

bool CRptShop::MoneyRecords()
{
    for (const ShopMoney& m : MoneyRows()) {
        const bool ok = vel::db::InTransaction([&] {
            return CVelDataCommon::SaveBillReceipt(m.billType, L"", L"", m.account, m.project, m.date, L"", L"",
                                                   m.amount) != FALSE;
        });
        if (!ok) return Fail(L"money record");
    }
    return true;
}

bool CRptShop::Deposits()
{
    CString account = L"现金";
    const bool ok = vel::db::InTransaction([&] {
        return m_cust.ReceiveDeposit(L"顾客甲", L"", L"0", L"", account, L"预存", L"2024-05-12", L"老板", 0, kDeposit,
                                     kDepositGift) == 1;
    });
    return ok || Fail(L"deposit");
}

// One manual adjustment is entered in three places with the same count: the product's stock, the
// stock ledger and the cost price. If one were left out, the reports built on them would disagree.
bool CRptShop::StockAndCost()
{
    const bool ok = vel::db::InTransaction([&] {
        CDBAdapter& db = Db();
        CString sql;
        // Adds to the stored stock instead of setting it, because purchases and sales have run
        // before and their effect must remain.
        sql.Format(L"UPDATE T_Prod SET CurStock=CurStock+%s WHERE ProdID='P1'", N(kAdjustCount).GetString());
        db.ExecDML(sql);
        return db.InsertProdStock(L"P1", L"", L"手动调整", L"", L"2024-05-15", L"盘点", kAdjustCount, kAdjustCost) &&
               db.UpdateProdCostPrice(L"P1", L"", kAdjustCount, kAdjustCost, L"手动调整", L"", L"2024-05-15", L"");
    });
    return ok || Fail(L"stock");
}

// Opens card K1 for customer C1, then tops it up and uses it. The && keeps that order, as both
// operations refer to the card.
bool CRptShop::Cards()
{
    Json::Value card(Json::objectValue);
    card["SNO"] = "V0001";
    card["SNOFlag"] = "1024";
    card["AddAmount"] = std::to_string(kCardOpen);
    card["FreeAmount"] = "0";
    card["UsedAmount"] = "0";
    card["StartDate"] = "2024-01-01";
    card["EndDate"] = "2030-12-31";
    // The amounts in the JSON are text with six decimals, so 50 becomes "50.000000", unlike the
    // two decimals of N. The same amount is also passed as a number in each operation and has to
    // agree.
    auto amounts = [](double add) {
        Json::Value o(Json::objectValue);
        o["AddAmount"] = std::to_string(add);
        o["FreeAmount"] = "0";
        return o;
    };
    const bool ok = vel::db::InTransaction([&] {
        return CVelDataCommon::SaveVipCard(L"K1", L"储值卡", L"C1", L"老板", L"本店", L"", 0, card) &&
               CVelDataCommon::SaveVipCardOpt(L"O1", L"C1", L"K1", L"老板", L"本店", 2, L"2024-05-16", L"充值", 1, 0, 0,
                                              amounts(kCardTopUp), kCardTopUp, 0, kCardTopUp) &&
               CVelDataCommon::SaveVipCardOpt(L"O2", L"C1", L"K1", L"老板", L"本店", 1, L"2024-05-18", L"消费", 1, 0, 0,
                                              amounts(kCardUse), kCardUse, 0, kCardUse);
    });
    return ok || Fail(L"card");
}

// Sells 顾客乙 a course card and then records one use of it. The first save fills cardID, which the
// record needs, so the two cannot be swapped.
bool CRptShop::Care()
{
    CString cardID, recordID;
    const std::vector<CString> card{L"SV1", L"", L"护理疗程", L"十次", L"2024-05-01", L"2025-05-01",
                                    CString(std::to_wstring(kCourseUses).c_str()), N(kCoursePrice), N(kCoursePrice),
                                    N(kCoursePaid), L"店员", L"现金", L"0", L"M01"};
    bool ok = vel::db::InTransaction([&] { return m_cust.SaveCustCardItem(1, L"顾客乙", cardID, card) == 1; });
    if (!ok) return Fail(L"course card");
    // Basics does not set the ID column, so the key the database gave is looked up by code.
    const CString custID = Db().ExecForScalarStr(L"SELECT ID FROM T_Customer WHERE CustCode='C2'");
    // The amounts are 0 because this use refers to a card; the services in FundsExtras have no
    // card and carry a price.
    const std::vector<CString> record{custID, cardID, L"SV1", L"1", L"0", L"0", L"0", L"2024-05-20", L"2024-06-20",
                                      L"", L"1", L"1", L"0", L"现金", L"0", L"M01"};
    ok = vel::db::InTransaction([&] { return m_cust.SaveCustServiceRecord(recordID, record); });
    return ok || Fail(L"service record");
}

// The three reminders fall in May, June and July 2024, so a date range of one month finds a single
// one.
bool CRptShop::Reminders()
{
    const CString c1 = Db().ExecForScalarStr(L"SELECT ID FROM T_Customer WHERE CustCode='C1'");
    const CString c2 = Db().ExecForScalarStr(L"SELECT ID FROM T_Customer WHERE CustCode='C2'");
    const bool ok = vel::db::InTransaction([&] {
        return Db().AddWarning(c1, L"FYYTX", L"2024-06-01", L"顾客甲预约护理", 1) &&
               Db().AddWarning(c2, L"FHFTX", L"2024-05-21", L"顾客乙回访", 0) &&
               Db().AddWarning(c2, L"FSRTX", L"2024-07-02", L"顾客乙生日", 2);
    });
    return ok || Fail(L"reminders");
}

// Adds the account movements that Build leaves out: adjustments, an initial debt, a transfer, a
// supplier deposit and two services without a card. Run it after Build, whose accounts, partners
// and service it names.
bool CRptShop::FundsExtras()
{
    CDBAdapter& db = Db();
    // Adjustments and the initial debt come from the account card and the
    // customer card, whose records are written here as they store them.
    auto money = [&](int type, const wchar_t* code, const wchar_t* billCode, const wchar_t* partner, int acc,
                     const wchar_t* project, const wchar_t* date, double amount) {
        db.ExecBound(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyName,RecAmount,RecDate,Remark,"
                     L"ClientBillCode,CreateDate) VALUES(?,0,?,?,?,?,?,'',?,?)",
                     {CString(code), CString(billCode), type, CString(partner), amount, CString(date), CString(code),
                      CString(date)});
        // Takes the highest ID as that of the row just inserted, which holds because no other
        // insert into this table comes between the two statements. The detail row is tied to its
        // head by it.
        const CString mainID = db.ExecForScalarStr(L"SELECT MAX(ID) FROM T_ReceiptsMain");
        // The project is looked up by name, and a name without a row yields NULL instead of an
        // error.
        db.ExecBound(L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyName,AmountType,"
                     L"BillAmount,RecAmount,RecDate,Remark,AccountID,ProjectID,ClientBillCode,CreateDate) VALUES"
                     L"(?,?,0,?,?,?,1,?,?,?,'',?,(SELECT ID FROM T_Project WHERE ProjectName=?),?,?)",
                     {mainID, CString(code), CString(billCode), type, CString(partner), amount, amount, CString(date),
                      acc, CString(project), CString(code), CString(date)});
    };
    bool ok = vel::db::InTransaction([&] {
        // The project has to exist before the first call of money, or the adjustments would be
        // stored without it. IFNULL makes the ID 1 if the table is empty.
        db.ExecDML(L"INSERT INTO T_Project(ID,ProjectName,ProjectType,SearchCode,AccountType,IsSystem,IsDisable,IsDelete) "
                   L"VALUES((SELECT IFNULL(MAX(ID),0)+1 FROM T_Project),'账户调整',3,'zhtz','收入',0,0,0)");
        money(7, L"TZ001", L"", L"", 1, L"账户调整", L"2024-05-21", kAdjustCurrent);
        money(8, L"TZ002", L"", L"", 1, L"账户调整", L"2024-05-22", kAdjustOpening);
        // The bill keeps GetAmount at 0 and stores what is still owed after the receipt written
        // next; a debt of 100 with 30 paid would store 70. Bill code and paid amount must match
        // that receipt.
        db.ExecBound(L"INSERT INTO T_Sale(BillCode,BillType,CompanyCode,CompanyName,BillAmount,DiscountAmount,DiscountRate,"
                     L"GetAmount,OweAmount,Copies,BillDate,IsSystem,Remark,ClientBillCode,CreateDate) VALUES"
                     L"('QCXSD2024040001',1,'C2','顾客乙',?,?,1,0,?,1,'2024-04-01',1,'初始欠款','QCXSD2024040001',"
                     L"'2024-04-01')",
                     {kInitialDebt, kInitialDebt, kInitialDebt - kInitialDebtPaid});
        money(3, L"SK900", L"QCXSD2024040001", L"顾客乙", 1, L"", L"2024-05-09", kInitialDebtPaid);
        return true;
    });
    if (!ok) return Fail(L"adjustments");
    CAccountBLL acc;
    AccExchangeInfo transfer;
    transfer.RecDate = L"2024-05-23";
    transfer.Remark = L"存银行";
    // Moves money from account 1 to account 2, that is from 现金 to 银行 as Basics numbers them.
    transfer.OutAccID = 1;
    transfer.InAccID = 2;
    transfer.Amount = kTransfer;
    if (!vel::db::InTransaction([&] { return acc.SaveTransfer(transfer) != FALSE; })) return Fail(L"transfer");
    if (!vel::db::InTransaction([&] {
            return m_sup.PaySupplierDeposit(L"供应商甲", L"", L"现金", L"预付", L"2024-05-24", L"老板", kSupplierDeposit);
        }))
        return Fail(L"supplier deposit");
    // Saves a paid service and then a free one, dated a day apart. The free one keeps its full
    // price but has 0 as the amount paid, a remark and its flag set to 1, so reports can show what
    // was waived.
    for (const bool free : {false, true}) {
        CString id;
        const CString price = N(free ? kFreeServicePrice : kServicePrice);
        const std::vector<CString> record{L"C2", L"", L"SV1", L"1", price, price, free ? L"0" : price,
                                          free ? L"2024-05-26" : L"2024-05-25", L"", free ? L"免单" : L"", L"1", L"1",
                                          free ? L"1" : L"0", L"现金", L"0", L"M01"};
        if (!vel::db::InTransaction([&] { return m_cust.SaveCustServiceRecord(id, record); }))
            return Fail(L"service record");
    }
    return true;
}

} // namespace vel::testing
