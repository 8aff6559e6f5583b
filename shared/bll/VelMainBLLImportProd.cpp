// CVelMainBLL: the product import row of the advanced template.
#include "VelMainBLL.h"

#include "MainBLLImportSupport.h"
#include "MainBLLSupport.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cmath>

using namespace vel::mainbll;

namespace {

// Imports one spreadsheet row as a product: ImportProductEx fills a ProdRow from the cells, checks
// code and name, and then takes one of two paths. A row without SKU data is stored directly in
// T_Prod; a row with it goes through NewItem or ExistingItem into T_ProdItem, after which
// RefreshProduct brings the parent product into line. Checks run ahead of the first write of their
// path, and Announce comes last, once the database holds the final figures. The helpers take the
// row by value, so the cost and stock they adjust stay local to them.
struct ProdRow {
    CString code, name, typeID, unitID, remark, skuID, skuVal, sup;
    double sale = 0, whole = 0, in = 0, cost = 0, stock = 0, high = 0, low = 0;
};

// Logs the reason, hands it to the caller and yields FALSE, so a check can refuse the row in a
// single return statement.
BOOL VelMainBLLImportProdRefuse(CString& strError, const CString& text)
{
    Log(text);
    strError = text;
    return FALSE;
}

// A number as the statements wrote it into their text ("%0.8lf"): bound
// so, what is stored stays the same. Every statement of a row is bound, so
// that a run of thousands of rows prepares each text once.
CppSQLite3Value F8(double d) { return CppSQLite3Value::Fixed(d, 8); }

// Whether the bound count statement finds a row (read as ScalarDouble would).
bool Counts(LPCTSTR sql, std::initializer_list<CppSQLite3Value> values)
{
    return ToDouble(Db().ScalarBound(sql, values)) > 0;
}

// Formats may use fewer placeholders than there are arguments: the column-count message takes only
// nRow, while the code-taken message takes row, name and code in that order.
CString RowMessage(const wchar_t* fmt, int nRow, const CString& a, const CString& b = CString())
{
    CString s;
    s.Format(fmt, nRow, a, b);
    return s;
}

// The product's stock is the sum of its active items; its prices those of the
// row just stored.
void RefreshProduct(const CString& strProdID, const ProdRow& r, bool bNewItem)
{
    // Must run after the item itself is written, because the sum is read back from the table. With
    // active items of 5 and 7 and a new one of 3, the product gets 15. Both callers have just
    // written or matched an active item, so the sum has at least one row to work on.
    const double dSum = ToDouble(Db().ScalarBound(
        L"SELECT SUM(CurStock) AS CurStock FROM T_ProdItem WHERE ProdID=? AND Status='1'", {strProdID}));
    // A new item also sets the product's LowSalePrice, to the row's InPrice; updating an existing
    // item leaves that column alone.
    if (bNewItem)
        Db().ExecBound(L"UPDATE T_Prod SET ProdCode='',InPrice=?,SalePrice=?,WholeSalePrice=?,CostPrice=?,CurStock=?,"
                       L"LowSalePrice=? WHERE ProdID=?",
                       {F8(r.in), F8(r.sale), F8(r.whole), F8(r.cost), F8(dSum), F8(r.in), strProdID});
    else
        Db().ExecBound(L"UPDATE T_Prod SET ProdCode='', InPrice=?,SalePrice=?,WholeSalePrice=?,CostPrice=?,CurStock=? "
                       L"WHERE ProdID=?",
                       {F8(r.in), F8(r.sale), F8(r.whole), F8(r.cost), F8(dSum), strProdID});
    Db().ExecBound(L"UPDATE T_Prod SET  CheckStock='' WHERE ProdID=?", {strProdID});
}

// The stored row travels to the other machines and the mobile report; a
// corrected stock also as its stock change.
BOOL Announce(const CString& strProdID, const CString& strItemID, const CString& strStockKey)
{
    CVelDataCommon::MakeProdFile(strProdID, strItemID, 0, CString());
    CVelDataCommon::MakeMobProdFile(strProdID, strItemID, 0);
    // An empty key means that no stock change was recorded under a key, so there is nothing to
    // send for it. The function returns TRUE in every case, which lets callers end with it.
    if (!strStockKey.IsEmpty()) CVelDataCommon::MakeStockChangeFile(strStockKey, 1, CString());
    return TRUE;
}

// Adds an active item under an existing product row, records its opening stock and cost, then
// refreshes the parent. nAddOrUpdate is set to 1 before any write, so it says which path was
// taken; only the return value says whether it completed.
BOOL NewItem(const ImportContext& ctx, const CString& strProdID, ProdRow r, int& nAddOrUpdate)
{
    nAddOrUpdate = 1;
    const CString strItemID = CUtil::GetMiliSecondTime();
    // A missing cost falls back to the purchase price: cost 0 with InPrice 12.5 stores 12.5. It
    // has to happen before the insert, since the cost record and RefreshProduct use the same
    // value.
    if (r.cost < 0.0000001) r.cost = r.in;
    // Values bind by position, so a column added here needs its placeholder and its list entry at
    // the same place. The item name, LowSalePrice, CheckStock and Status are literals and take no
    // entry. InitStock and CurStock both start at the row's stock.
    Db().ExecBound(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SearchCode,SKUID,SKUVal,InPrice,"
                   L"SalePrice,CostPrice,WholeSalePrice,LowSalePrice,InitStock,CurStock,HightStock,LowStock,CheckStock,"
                   L"Remark,Status,CreateDate,UpdateDate,ProdSup,IsClient,ClientNo) VALUES(?,?,?,'',?,?,?,?,?,?,?,0,?,?,?,"
                   L"?,'',?,'1',?,?,?,?,?)",
                   {strProdID, strItemID, r.code, CUtil::GetFirstLetter(r.code), r.skuID, r.skuVal, F8(r.in),
                    F8(r.sale), F8(r.cost), F8(r.whole), F8(r.stock), F8(r.stock), F8(r.high), F8(r.low), r.remark,
                    ctx.now, ctx.now, r.sup, ctx.isClient, ctx.machNo});
    Db().SaveProdSKU(strItemID, r.skuVal);
    // The opening stock is recorded for a zero quantity too; there is no threshold here as there
    // is for an existing item.
    if (!Db().InsertProdStock(strProdID, strItemID, L"初始库存", L"", ctx.now, L"初始化库存,导入", r.stock, r.cost))
        return FALSE;
    if (!Db().UpdateProdCostPrice(strProdID, strItemID, 0, r.cost, L"手动调整", L"", ctx.now,
                                  L"初始化成本价 导入操作：" + ctx.userName))
        return FALSE;
    RefreshProduct(strProdID, r, true);
    // No stock key is passed: the opening quantity travels with the item and not as a separate
    // change.
    return Announce(strProdID, strItemID, CString());
}

// Overwrites a matched item and records stock and cost changes as differences from what was
// stored. The old figures must therefore be read before the UPDATE, and the parent refreshed after
// it.
BOOL ExistingItem(const ImportContext& ctx, const CString& strProdID, const CString& strItemID, ProdRow r,
                  BOOL bAddStock, int& nAddOrUpdate)
{
    nAddOrUpdate = 2;
    double dOldStock = 0, dOldCost = 0;
    {
        // The inner block ends the query before the same row is updated.
        CppSQLite3Query q =
            Db().QueryBound(L"SELECT CurStock,CostPrice FROM T_ProdItem WHERE ProdItemID=?", {strItemID});
        if (!q.eof()) {
            dOldStock = q.getFloatField(L"CurStock", 0);
            dOldCost = q.getFloatField(L"CostPrice", 0);
        }
    }
    // The purchase price steps in only when neither the stored item nor the row has a cost. If the
    // item already had one, the row's figure is taken as it is, zero included.
    if (dOldCost < 0.000001 && r.cost < 0.0000001) r.cost = r.in;
    // In add mode the cell is a quantity to add: 10 in stock and 4 in the cell give 14. Otherwise
    // the cell is the new total, 4. From here on r.stock is the final total in both modes.
    if (bAddStock) r.stock += dOldStock;
    // InitStock and LowSalePrice are not in the list, so the item keeps the values it had.
    Db().ExecBound(L"UPDATE T_ProdItem SET ProdItemCode=?,SearchCode=?,SKUID=?,SKUVal=?,InPrice=?,SalePrice=?,"
                   L"CostPrice=?,WholeSalePrice=?,CurStock=?,HightStock=?,LowStock=?,Remark=?,UpdateDate=?,ProdSup=?,"
                   L"IsClient=?,ClientNo=? WHERE ProdItemID=?",
                   {r.code, CUtil::GetFirstLetter(r.name), r.skuID, r.skuVal, F8(r.in), F8(r.sale), F8(r.cost),
                    F8(r.whole), F8(r.stock), F8(r.high), F8(r.low), r.remark, ctx.now, r.sup, ctx.isClient,
                    ctx.machNo, strItemID});
    Db().SaveProdSKU(strItemID, r.skuVal);
    UpdateBaseUnitPrices(strProdID, r.unitID, r.sale, r.in, r.whole);
    CString strStockKey;
    // The tolerance keeps rounding noise from being recorded as a change. The signed difference is
    // what gets stored: from 10 to 4 gives -6. The same key goes to the stock record and to
    // Announce, so the change file refers to that record; when nothing changed it stays empty.
    if (std::fabs(r.stock - dOldStock) > 0.0001) {
        strStockKey = CUtil::GetMiliSecondTime();
        CString strRemark;
        strRemark.Format(L"从[%0.2lf]调整为[%0.2lf] 导入操作:%s", dOldStock, r.stock, ctx.userName);
        if (!Db().InsertProdStockEx(strStockKey, strProdID, strItemID, r.stock - dOldStock, r.cost, L"手动调整", L"",
                                    ctx.now, strRemark))
            return FALSE;
    }
    // Compares the cost after the fallback above, so an item that gains its first cost from the
    // purchase price is recorded as well.
    if (std::fabs(r.cost - dOldCost) > 0.0001) {
        CString strRemark;
        strRemark.Format(L"从[%0.2lf]调整为[%0.2lf] 导入操作:%s", dOldCost, r.cost, ctx.userName);
        if (!Db().UpdateProdCostPrice(strProdID, strItemID, 0, r.cost, L"手动调整", L"", ctx.now, strRemark))
            return FALSE;
    }
    RefreshProduct(strProdID, r, false);
    return Announce(strProdID, strItemID, strStockKey);
}

} // namespace

// Returns TRUE once the row is stored and announced. A refused row gives FALSE with a message in
// strError; a failed stock or cost record gives FALSE with strError left empty. nAddOrUpdate
// becomes 1 for an added and 2 for an updated product or item, but it can be set before a failure,
// so read it only after TRUE. nRow serves the messages alone.
BOOL CVelMainBLL::ImportProductEx(const CStringArray& arr, BOOL bAddStock, int& nAddOrUpdate, CString& strError,
                                  int nRow)
{
    strError.Empty();
    nAddOrUpdate = 0;
    // Cells 0 to 14 are read by index below, so the size has to be checked first. Further cells
    // are ignored.
    if (arr.GetSize() < 15) return VelMainBLLImportProdRefuse(strError, RowMessage(L"第%d行 数据列不全！", nRow, L""));
    // One context serves all statements of the row, so its records carry the same time, user and
    // machine values.
    const ImportContext ctx;
    ProdRow r;
    r.code = arr[0];
    r.name = arr[1];
    r.typeID = arr[2];
    r.unitID = arr[3];
    r.sale = ToDouble(arr[4]);
    r.whole = ToDouble(arr[5]);
    r.in = ToDouble(arr[6]);
    r.cost = ToDouble(arr[7]);
    r.stock = ToDouble(arr[8]);
    r.high = ToDouble(arr[9]);
    r.low = ToDouble(arr[10]);
    r.remark = arr[11];
    r.skuID = arr[12];
    r.skuVal = arr[13];
    r.sup = arr[14];
    // Built from the name, for the T_Prod rows of both paths.
    const CString strSearch = CUtil::GetFirstLetter(r.name);
    // Code uniqueness is enforced only when this setting is exactly "1"; even then an empty code
    // is not checked.
    const bool bCheckCode = CUtil::GetMemoryValue(L"ProdCodeRepeat") == L"1";
    // Both SKU cells must be filled. With just one of them the row is handled as a simple product
    // and that cell is not stored.
    const bool bSKU = !r.skuVal.IsEmpty() && !r.skuID.IsEmpty();
    const wchar_t* kCodeTaken = L"第%d行 货品[%s]的条码[%s]已经存在！";

    if (!bSKU) {
        if (bCheckCode && !r.code.IsEmpty()) {
            // Products of the same name are left out of the first count, so importing a simple
            // product again with its own code is accepted. The second count has no such exception:
            // an active item holding the code blocks the row.
            const bool taken =
                Counts(L"SELECT COUNT(ID)  FROM T_Prod WHERE Status='1' AND ProdCode=? AND ProdName <>?", {r.code, r.name}) ||
                Counts(L"SELECT COUNT(ID)  FROM T_ProdItem WHERE Status='1' AND ProdItemCode=?", {r.code});
            if (taken) return VelMainBLLImportProdRefuse(strError, RowMessage(kCodeTaken, nRow, r.name, r.code));
        }
        CString strProdID;
        {
            // The name identifies the product, among active ones only. A stored SKUID marks an
            // advanced product, which a row without SKU data must not overwrite.
            CppSQLite3Query q =
                Db().QueryBound(L"SELECT ProdID,ProdCode,ProdName,SKUID FROM T_Prod WHERE Status='1' AND ProdName=?", {r.name});
            if (!q.eof()) {
                if (!q.getStringField(L"SKUID", L"").IsEmpty())
                    return VelMainBLLImportProdRefuse(strError, RowMessage(L"第%d行 [%s]为高级货品，货品属性全部为空！", nRow, r.name));
                strProdID = q.getStringField(L"ProdID", L"");
            }
        }
        // Stays empty for a new product and for an unchanged stock, and Announce then writes no
        // stock change.
        CString strStockKey;
        if (strProdID.IsEmpty()) {
            nAddOrUpdate = 1;
            strProdID = CUtil::GetMiliSecondTime();
            // Same fallback as for items: without a cost, the purchase price is stored.
            if (r.cost < 0.00001) r.cost = r.in;
            // SKUID '' and TypeFlag 1 mark a simple product. Later imports rely on the empty SKUID
            // to tell it from an advanced one.
            Db().ExecBound(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,TypeFlag,SKUID,InPrice,"
                           L"SalePrice,CostPrice,WholeSalePrice,LowSalePrice,InitStock,CurStock,HightStock,LowStock,"
                           L"CheckStock,Remark,Status,Img,CreateDate,UpdateDate,ProdSup,IsClient,ClientNo) VALUES(?,?,?,?,"
                           L"?,?,1,'',?,?,?,?,0,?,?,?,?,'',?,'1','',?,?,?,?,?)",
                           {strProdID, r.code, r.name, strSearch, r.typeID, r.unitID, F8(r.in), F8(r.sale), F8(r.cost),
                            F8(r.whole), F8(r.stock), F8(r.stock), F8(r.high), F8(r.low), r.remark, ctx.now, ctx.now,
                            r.sup, ctx.isClient, ctx.machNo});
            InsertBaseUnit(strProdID, r.unitID, r.sale, r.in, r.whole);
            // An empty item ID attaches the stock and cost records to the product itself, since a
            // simple product has no T_ProdItem row.
            if (!Db().InsertProdStock(strProdID, L"", L"初始库存", L"", ctx.now, L"初始化库存" + ctx.note, r.stock, r.cost))
                return FALSE;
            if (!Db().UpdateProdCostPrice(strProdID, L"", 0, r.cost < 0.000001 ? r.in : r.cost, L"手动调整", L"",
                                          ctx.now, L"初始化成本价" + ctx.note))
                return FALSE;
        } else {
            nAddOrUpdate = 2;
            double dOldStock = 0, dOldCost = 0;
            int nFlag = 1;
            {
                CppSQLite3Query q =
                    Db().QueryBound(L"SELECT CurStock,CostPrice,TypeFlag FROM T_Prod WHERE ProdID=?", {strProdID});
                if (!q.eof()) {
                    dOldStock = q.getFloatField(L"CurStock", 0);
                    dOldCost = q.getFloatField(L"CostPrice", 0);
                    nFlag = q.getIntField(L"TypeFlag", 1);
                }
            }
            // The flag is tested as a bit, so 16 and 17 are both refused as a service. This has to
            // precede the UPDATE. nAddOrUpdate is already 2 at this point although nothing has
            // been written.
            if (nFlag & 16) return VelMainBLLImportProdRefuse(strError, RowMessage(L"第%d行 [%s]该货品名称已经存在，且为服务项目！", nRow, r.name));
            if (dOldCost < 0.0000001 && r.cost < 0.0000001) r.cost = r.in;
            // As for items: a stored 10 and a cell of 4 become 14 in add mode and 4 otherwise.
            if (bAddStock) r.stock += dOldStock;
            // Unlike the item update, this one also resets InitStock to the new total. UnitID is
            // not among the columns; the row's unit is used only by UpdateBaseUnitPrices below.
            Db().ExecBound(L"UPDATE T_Prod SET ProdCode=?,ProdName=?,SearchCode=?,TypeID=?,SKUID='',InPrice=?,"
                           L"SalePrice=?,CostPrice=?,WholeSalePrice=?,InitStock=?,CurStock=?,HightStock=?,LowStock=?,"
                           L"CheckStock='',Remark=?,Status='1',UpdateDate=?,ProdSup=?,IsClient=?,ClientNo=? WHERE ProdID=?",
                           {r.code, r.name, strSearch, r.typeID, F8(r.in), F8(r.sale), F8(r.cost), F8(r.whole),
                            F8(r.stock), F8(r.stock), F8(r.high), F8(r.low), r.remark, ctx.now, r.sup, ctx.isClient,
                            ctx.machNo, strProdID});
            UpdateBaseUnitPrices(strProdID, r.unitID, r.sale, r.in, r.whole);
            // A change is logged as a signed difference under a fresh key, which Announce uses
            // again. The old and new totals in the remark are formatted with the configured number
            // of decimals, while the difference itself is passed unrounded.
            if (std::fabs(r.stock - dOldStock) > 0.0000001) {
                strStockKey = CUtil::GetMiliSecondTime();
                const int nDot = CUtil::GetCountDecimalDot();
                CString strRemark;
                strRemark.Format(L"从[%s]调整为[%s]  导入操作:%s", CUtil::GetFormatString(dOldStock, nDot),
                                 CUtil::GetFormatString(r.stock, nDot), ctx.userName);
                if (!Db().InsertProdStockEx(strStockKey, strProdID, L"", r.stock - dOldStock, r.cost, L"手动调整", L"",
                                            ctx.now, strRemark))
                    return FALSE;
            }
            // Cost has its own tolerance and takes its decimals from the price setting, not from
            // the count setting used for stock.
            if (std::fabs(r.cost - dOldCost) > 0.00000001) {
                const int nDot = CUtil::GetPriceDecimalDot();
                CString strRemark;
                strRemark.Format(L"从[%s]调整为[%s] 导入操作:%s", CUtil::GetFormatString(dOldCost, nDot),
                                 CUtil::GetFormatString(r.cost, nDot), ctx.userName);
                if (!Db().UpdateProdCostPrice(strProdID, L"", 0, r.cost, L"手动调整", L"", ctx.now, strRemark))
                    return FALSE;
            }
        }
        return Announce(strProdID, CString(), strStockKey);
    }

    // SKU row: the product carries no code of its own; cell 0 is the item's.
    if (bCheckCode && !r.code.IsEmpty()) {
        // The code as the product list shows it: a simple product's own, an
        // advanced product's item's. Read through the two code indexes; the
        // list's view computes the code and would read every product.
        const bool taken =
            Counts(L"SELECT COUNT(ID)  FROM T_Prod WHERE  Status='1' AND  ProdCode=? AND ProdName <>?", {r.code, r.name}) ||
            Counts(L"SELECT (SELECT COUNT(*) FROM T_Prod WHERE ProdCode=?1 AND NOT (LENGTH(SKUID) > 0 AND SKUID <> '0')) + "
                   L"(SELECT COUNT(*) FROM T_ProdItem B JOIN T_Prod A ON A.ProdID=B.ProdID WHERE B.ProdItemCode=?1 AND "
                   L"LENGTH(A.SKUID) > 0 AND A.SKUID <> '0' AND (A.ProdName <> ?2 OR B.SKUVal <> ?3))",
                   {r.code, r.name, r.skuVal});
        // The item being imported again does not block itself: the same code under the same name
        // and SKUVal is not counted. The same code under that name with another SKUVal is, and so
        // is a simple product that has the code, whatever its name.
        if (taken) return VelMainBLLImportProdRefuse(strError, RowMessage(kCodeTaken, nRow, r.name, r.code));
    }
    CString strProdID;
    {
        // Mirror of the check on the simple path: a name held by a simple product cannot gain
        // items. The product needs both a SKUID and bit 2 of TypeFlag, and a missing flag reads as
        // 0 and is refused.
        CppSQLite3Query q = Db().QueryBound(
            L"SELECT ProdID,ProdCode,ProdName,SKUID,TypeFlag FROM T_Prod WHERE  Status='1' AND  ProdName=?", {r.name});
        if (!q.eof()) {
            if (q.getStringField(L"SKUID", L"").IsEmpty())
                return VelMainBLLImportProdRefuse(strError, RowMessage(L"第%d行 [%s]该名称已存在，且为简单货品！", nRow, r.name));
            if ((q.getIntField(L"TypeFlag", 0) & 2) == 0)
                return VelMainBLLImportProdRefuse(strError, RowMessage(L"第%d行 [%s]该名称已存在，且为简单货品或服务项目！", nRow, r.name));
            strProdID = q.getStringField(L"ProdID", L"");
        }
    }
    if (strProdID.IsEmpty()) {
        strProdID = CUtil::GetMiliSecondTime();
        // The product row goes in before its first item and is given TypeFlag 2, the bit tested
        // above on later rows. Its prices and stock are provisional, because NewItem ends in
        // RefreshProduct, which writes them again from the stored item.
        Db().ExecBound(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,InPrice,SalePrice,"
                       L"CostPrice,WholeSalePrice,InitStock,CurStock,HightStock,LowStock,CheckStock,Remark,Status,Img,"
                       L"CreateDate,UpdateDate,ProdSup,IsClient,ClientNo,TypeFlag) VALUES(?,'',?,?,?,?,?,?,?,?,?,?,?,?,?,"
                       L"'',?,'1','',?,?,?,?,?,2)",
                       {strProdID, r.name, strSearch, r.typeID, r.unitID, r.skuID, F8(r.in), F8(r.sale), F8(r.cost),
                        F8(r.whole), F8(r.stock), F8(r.stock), F8(r.high), F8(r.low), r.remark, ctx.now, ctx.now, r.sup,
                        ctx.isClient, ctx.machNo});
        InsertBaseUnit(strProdID, r.unitID, r.sale, r.in, r.whole);
        return NewItem(ctx, strProdID, r, nAddOrUpdate);
    }
    // Within the product, an item is identified by its exact SKUVal. Inactive items do not match,
    // so such a row adds a new item. bAddStock matters only when an item is found; a new one has
    // no earlier stock to add to.
    const CString strItemID = Db().ScalarBound(
        L"SELECT ProdItemID  FROM T_ProdItem WHERE  Status='1' AND  ProdID=?  AND SKUVal=?", {strProdID, r.skuVal});
    if (strItemID.IsEmpty()) return NewItem(ctx, strProdID, r, nAddOrUpdate);
    return ExistingItem(ctx, strProdID, strItemID, r, bAddStock, nAddOrUpdate);
}
