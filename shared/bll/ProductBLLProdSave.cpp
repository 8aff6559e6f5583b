// CProductBLL: saving and loading products and SKU items.
#include "ProductBLL.h"

#include "ProductBLLProdCommon.h"

using namespace vel::prod;

namespace {

// Stored with cost changes as their kind, so the text ends up in saved data and is more than a
// label.
const wchar_t kManual[] = L"手动调整";
// Written to T_Prod.CheckStock. The tests in this code only ask whether a mark is empty, so an
// item may carry another non-empty text and still count as counted.
const wchar_t kProductBLLProdSaveChecked[] = L"已盘点";

// It only fills strError and logs; the caller still has to return FALSE itself.
void ProductBLLProdSaveFail(CString& strError, const wchar_t* text)
{
    strError = text;
    Log(strError);
}

using V = CppSQLite3Value;

// A number of the product as the statements wrote it with "%0.8lf".
V N(double d) { return V::Fixed(d, 8); }

// Numbers that are no number (not finite) are never stored: the windows
// refuse them, and a caller that did not is refused here.
bool NumbersFinite(const ProdInfo& info)
{
    // NaN and both infinities fail here. Any ordered comparison with NaN is false, so the price
    // fallbacks and change tests further on would give no usable answer for it.
    for (double d : {info.InPrice, info.SalePrice, info.CostPrice, info.WholeSalePrice, info.LowSalePrice,
                     info.InitStock, info.CurStock, info.HightStock, info.LowStock})
        if (!std::isfinite(d)) return false;
    return true;
}

// A retail or wholesale price below 0.0001 counts as not given and takes the other one. Retail 0
// with wholesale 12.5 gives 12.5 for both; when both are 0, both stay 0. info is changed in place,
// so the caller sees the filled price.
void PriceFallback(ProdInfo& info)
{
    if (info.SalePrice < 0.0001 && info.WholeSalePrice > 0.00001) info.SalePrice = info.WholeSalePrice;
    if (info.WholeSalePrice < 0.0001 && info.SalePrice > 0.00001) info.WholeSalePrice = info.SalePrice;
}

int IsClientNumber()
{
    // An unset value becomes 0, so the IsClient column gets a number either way.
    CString s = CUtil::GetMemoryValue(L"_ISCLIENT");
    return s.IsEmpty() ? 0 : ToInt(s);
}

// Every product with a main unit has its base unit row; one saved without a
// unit gets an empty one, so that it still shows in the product list.
void EnsureBaseUnitRow(const ProdInfo& info, const CString& now)
{
    // The base row is the one whose two unit columns are equal. Any such row is enough, whatever
    // its unit, and it is left untouched: SaveProd refreshes its prices separately.
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='%s' AND UnitID=MuUnitID", Q(info.ProdID));
    if (DB().ExecForScalarInt(sql) > 0) return;
    sql.Format(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='%s' AND IsShowStock=1", Q(info.ProdID));
    // The new row shows the stock only when no other unit of the product does, which keeps the
    // rule of one showing unit. With a box unit already marked, show is 0 here.
    const int show = DB().ExecForScalarInt(sql) > 0 ? 0 : 1;
    DB().ExecBound(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,SalePrice,InPrice,WholeSalePrice,IsShowStock,"
                   L"CreateDate,UpdateDate)VALUES(?,?,?,1,?,?,?,?,?,?)",
                   {info.ProdID, info.UnitID, info.UnitID, V::Fixed(info.SalePrice, 6), V::Fixed(info.InPrice, 6),
                    V::Fixed(info.WholeSalePrice, 6), show, now, now});
}

// An empty item id files the change under the product itself; SaveProdItem passes the id of its
// item.
BOOL LogPrice(const CString& prod, const CString& item, const wchar_t* kind, double dOld, double dNew,
              const CString& remark)
{
    return DB().InsertProdPriceLog(prod, item, kind, PriceText(dOld), PriceText(dNew), remark);
}

// The product's mark follows its active items: counted when none is left
// uncounted.
BOOL MarkProdChecked(const CString& prod, const CString& itemMark, bool markChanged, CString& strError)
{
    // With the item's mark unchanged the product's mark cannot change through it, so the recount
    // is skipped.
    if (!markChanged) return TRUE;
    CString sql;
    // One uncounted item is enough to make the whole product uncounted, so nothing needs counting
    // here.
    if (itemMark.IsEmpty()) {
        sql.Format(L"UPDATE T_Prod SET  CheckStock='' WHERE ProdID='%s'", Q(prod));
    } else {
        // The item must already be written, because the count reads the table and not info. With
        // three active items and one mark still empty the count is 1 and the product's mark is
        // cleared; at 0 the product is marked as counted.
        sql.Format(L"SELECT COUNT(*) FROM  T_ProdItem WHERE ProdID='%s' AND CheckStock =''  AND Status='1' ;", Q(prod));
        const bool none = DB().ExecForScalarInt(sql) == 0;
        sql.Format(L"UPDATE T_Prod SET  CheckStock='%s' WHERE ProdID='%s'", none ? kProductBLLProdSaveChecked : L"", Q(prod));
    }
    if (DB().ExecDML(sql) < 0) {
        ProductBLLProdSaveFail(strError, L"更新主货品资料盘点数据失败！");
        return FALSE;
    }
    return TRUE;
}

// Runs after the item's row is written. The product takes over the prices of the item saved last,
// while its stock is the sum over the active items: 3 and 4.5 active plus 2 with another status
// give 7.5.
BOOL UpdateProdTotals(const ProdInfo& info, CString& strError)
{
    CString sql;
    sql.Format(L" SELECT SUM(CurStock) AS CurStock FROM T_ProdItem WHERE ProdID='%s' AND Status='1'", Q(info.ProdID));
    const double dStock = ScalarDouble(sql);
    if (DB().ExecBound(L"UPDATE T_Prod SET InPrice=?,SalePrice=?,WholeSalePrice=?,CostPrice=?,CurStock=?,LowSalePrice=?,"
                       L"Img=? WHERE ProdID=?",
                       {N(info.InPrice), N(info.SalePrice), N(info.WholeSalePrice), N(info.CostPrice), N(dStock),
                        N(info.LowSalePrice), info.Img, info.ProdID}) < 0) {
        ProductBLLProdSaveFail(strError, L"更新主货品资料失败！");
        return FALSE;
    }
    return TRUE;
}

// The stored row a save replaces: its prices, one text column and whether
// it still exists undeleted. Remembers its stock for the stock-change log.
struct StoredRow {
    // Without a matching row found stays false and the prices stay 0, which looks like a free
    // product; test found before using them.
    bool found = false, deleted = false;
    double sale = 0, whole = 0, in = 0, cost = 0;
    // Holds the column the caller asked for: the old name for a product, the old count mark for an
    // item.
    CString text;
};

// Call it before the UPDATE, since it takes the old values that the change logs are compared with.
StoredRow ReadStoredRow(const CString& sql, const wchar_t* textColumn)
{
    StoredRow row;
    CppSQLite3Query q = DB().ExecQuery(sql);
    if (!q.eof()) {
        row.found = true;
        // Any status other than "1" counts as deleted.
        row.deleted = q.getStringField(L"Status") != L"1";
        row.sale = q.getFloatField(L"SalePrice");
        row.whole = q.getFloatField(L"WholeSalePrice");
        row.in = q.getFloatField(L"InPrice");
        row.cost = q.getFloatField(L"CostPrice");
        row.text = q.getStringField(textColumn);
        CUtil::SetProdOldStock(q.getStringField(L"CurStock"));
    }
    // Ends the read statement before the caller writes to the same table.
    q.finalize();
    return row;
}

} // namespace

// An empty ProdID adds a product, a given one updates that row. info is changed along the way:
// prices, cleaned texts, Img and cost may differ on return. When adding, the new id is set before
// the INSERT, so it is there even after a failure, and SaveProdItem relies on that to clean up.
BOOL CProductBLL::SaveProd(ProdInfo& info, CString& strError)
{
    strError.Empty();
    if (!NumbersFinite(info)) {
        ProductBLLProdSaveFail(strError, L"货品资料的数值无效，无法保存！");
        return FALSE;
    }
    const CString now = Now();
    const CString user = Operator();
    PriceFallback(info);
    CUtil::GetSafeString(info.ProdName);
    CUtil::GetSafeString(info.ProdCode);
    CUtil::GetSafeString(info.ProdSup);
    // A product with an SKU template keeps its stock and price history per item. Its own remark is
    // stored empty, and both paths below return before the product-level logs.
    const bool advanced = HasTemplate(info.SKUID);
    const CString remark = advanced ? CString() : info.Remark;
    const CString search = CUtil::GetFirstLetter(info.ProdName);
    CString sql;

    if (!info.ProdID.IsEmpty()) {
        sql.Format(L"SELECT * FROM T_Prod WHERE ProdID='%s'", Q(info.ProdID));
        const StoredRow old = ReadStoredRow(sql, L"ProdName");
        const double oldSale = old.sale, oldWhole = old.whole, oldIn = old.in;
        double oldCost = old.cost;
        const CString& oldName = old.text;
        // A product deleted meanwhile stays deleted: saving it again would
        // bring back a row whose stock and ledgers were closed.
        if (!old.found || old.deleted) {
            ProductBLLProdSaveFail(strError, L"该货品资料已经被删除，无法保存！");
            return FALSE;
        }
        // For a template product the old cost is ignored, so the fallback on the next line depends
        // on the entered cost alone.
        if (advanced) oldCost = 0;
        // The purchase price stands in only when neither the old nor the new cost is set. Old 0,
        // new 0 and purchase price 8 give cost 8; old 5 and new 0 keep the entered 0, which is
        // then logged as a change.
        if (oldCost < 1e-7 && info.CostPrice < 1e-7) info.CostPrice = info.InPrice;
        // A non-empty Img only says that there is a picture; the stored value is the id of the
        // product.
        if (!info.Img.IsEmpty()) info.Img = info.ProdID;

        // CurStock is not among the columns, so an edit does not overwrite the running stock with
        // the value the caller loaded earlier.
        if (DB().ExecBound(L"UPDATE T_Prod SET ProdCode=?,ProdName=?,SearchCode=?,UnitID=?,TypeFlag=?,TypeID=?,SKUID=?,"
                           L"InPrice=?,SalePrice=?,CostPrice=?,WholeSalePrice=?,LowSalePrice=?,InitStock=?,HightStock=?,"
                           L"LowStock=?,CheckStock=?,Remark=?,Status=?,Img=?,UpdateDate=?,ProdSup=? WHERE ProdID=?",
                           {info.ProdCode, info.ProdName, search, info.UnitID, info.TypeFlag, info.TypeID, info.SKUID,
                            N(info.InPrice), N(info.SalePrice), N(info.CostPrice), N(info.WholeSalePrice),
                            N(info.LowSalePrice), N(info.InitStock), N(info.HightStock), N(info.LowStock),
                            info.CheckStock, remark, info.Status, info.Img, now, info.ProdSup, info.ProdID}) < 0) {
            ProductBLLProdSaveFail(strError, L"更新货品资料失败！");
            return FALSE;
        }
        // Sale and purchase lines hold their own copy of the name, matched by product id in their
        // code columns, so a rename has to be carried over. Template products do this on every
        // update, renamed or not.
        if (advanced || info.ProdName != oldName) {
            sql.Format(L"UPDATE T_SaleList SET SaleContent='%s' WHERE SaleCode='%s'", Q(info.ProdName), Q(info.ProdID));
            DB().ExecDML(sql);
            sql.Format(L"UPDATE T_PurchaseList SET ProdName='%s' WHERE ProdCode='%s'", Q(info.ProdName),
                       Q(info.ProdID));
            if (DB().ExecDML(sql) < 0) {
                ProductBLLProdSaveFail(strError, L"更新货品资料失败！");
                return FALSE;
            }
        }
        // Placed before the template return so that both kinds of product get their base unit row.
        EnsureBaseUnitRow(info, now);
        if (advanced) return TRUE;

        // An old cost of about 0 writes an entry even if nothing changed, so going from 0 to 0 is
        // still recorded.
        if (std::fabs(oldCost - info.CostPrice) > 1e-11 || std::fabs(oldCost) < 1e-9) {
            CString r;
            r.Format(L"从[%s]调整为[%s] 操作:%s", PriceText(oldCost), PriceText(info.CostPrice), user);
            if (!DB().UpdateProdCostPrice(info.ProdID, L"", 0, info.CostPrice, kManual, L"", now, r)) return FALSE;
        }
        const struct {
            const wchar_t* kind;
            double dOld, dNew;
        } prices[] = {{L"手动调整零售价", oldSale, info.SalePrice},
                      {L"手动调整批发价", oldWhole, info.WholeSalePrice},
                      {L"手动调整进货价", oldIn, info.InPrice}};
        for (const auto& p : prices) {
            // Each price has its own log entry. Retail 10 to 12 is logged, while wholesale 9 to 9
            // is skipped.
            if (std::fabs(p.dOld - p.dNew) <= 1e-11) continue;
            CString r;
            r.Format(L"从[%s]调整为[%s]  操作:%s", PriceText(p.dOld), PriceText(p.dNew), user);
            if (!LogPrice(info.ProdID, L"", p.kind, p.dOld, p.dNew, r)) return FALSE;
        }
        // The base unit row repeats the product's prices, and EnsureBaseUnitRow leaves an existing
        // row alone, so they are brought up to date here. Rows of other units keep their own
        // prices.
        DB().ExecBound(L"UPDATE T_MultiUnit SET SalePrice=?,InPrice=?,WholeSalePrice=? WHERE ProdID=? AND MuUnitID=?",
                       {N(info.SalePrice), N(info.InPrice), N(info.WholeSalePrice), info.ProdID, info.UnitID});
        return TRUE;
    }

    // The id has to exist before Img is set, as the picture goes by it.
    info.ProdID = NewId();
    if (!info.Img.IsEmpty()) info.Img = info.ProdID;
    const CString machine = CUtil::GetMemoryValue(L"MACHNO");
    if (DB().ExecBound(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,TypeFlag,SKUID,InPrice,"
                       L"SalePrice,CostPrice,WholeSalePrice,InitStock,CurStock,HightStock,LowStock,LowSalePrice,CheckStock,"
                       L"Remark,Status,Img,CreateDate,UpdateDate,IsClient,ClientNo,ProdSup)VALUES(?,?,?,?,?,?,?,?,?,?,?,?,"
                       L"?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       {info.ProdID, info.ProdCode, info.ProdName, search, info.TypeID, info.UnitID, info.TypeFlag,
                        info.SKUID, N(info.InPrice), N(info.SalePrice), N(info.CostPrice), N(info.WholeSalePrice),
                        N(info.InitStock), N(info.CurStock), N(info.HightStock), N(info.LowStock), N(info.LowSalePrice),
                        info.CheckStock, remark, info.Status, info.Img, now, now, IsClientNumber(), machine,
                        info.ProdSup}) < 0) {
        ProductBLLProdSaveFail(strError, L"新增货品资料失败！");
        return FALSE;
    }
    EnsureBaseUnitRow(info, now);
    // Opening stock and opening prices of a template product are recorded by SaveProdItem for each
    // item.
    if (advanced) return TRUE;

    CString suffix;
    suffix.Format(L" 操作:%s", user);
    // The INSERT has put the opening stock into the row; this adds the matching entry to the stock
    // ledger.
    if (!DB().InsertProdStock(info.ProdID, L"", L"初始库存", L"", now, L"初始化库存" + suffix, info.CurStock,
                              info.CostPrice))
        return FALSE;
    // The INSERT has already stored the cost as entered, so in this method the replacement goes
    // out only through the next call. Cost 0 with purchase price 8 is passed on as 8.
    if (info.CostPrice < 0.0001 && info.InPrice > 0.0001) info.CostPrice = info.InPrice;
    if (!DB().UpdateProdCostPrice(info.ProdID, L"", 0, info.CostPrice, kManual, L"", now, L"初始化" + suffix))
        return FALSE;
    // Opening prices are logged as changes from 0, so the price history starts with the first
    // value. The chain stops at the first entry that fails.
    if (!LogPrice(info.ProdID, L"", L"手动调整零售价", 0, info.SalePrice, L"初始化" + suffix) ||
        !LogPrice(info.ProdID, L"", L"手动调整批发价", 0, info.WholeSalePrice, L"初始化" + suffix) ||
        !LogPrice(info.ProdID, L"", L"手动调整进货价", 0, info.InPrice, L"初始化进货价" + suffix))
        return FALSE;
    return TRUE;
}

// Saves one SKU item, adding its product first when there is none yet. The order matters: the
// item's row is written first, then its SKU values and logs, and the product's totals and count
// mark come last because they are computed from the stored items.
BOOL CProductBLL::SaveProdItem(ProdInfo& info, CString& strError)
{
    strError.Empty();
    if (!NumbersFinite(info)) {
        ProductBLLProdSaveFail(strError, L"货品资料的数值无效，无法保存！");
        return FALSE;
    }
    if (info.ProdID.IsEmpty() || info.ProdID == L"0") {
        // "0" also means no product yet. It is emptied because SaveProd would otherwise look for a
        // product with that id and refuse to save.
        if (info.ProdID == L"0") info.ProdID.Empty();
        if (!SaveProd(info, strError)) {
            // An id here means that SaveProd got as far as creating one, so parts of the product
            // may be stored and are purged. If the numbers were refused, the id is still empty and
            // there is nothing to remove.
            if (!info.ProdID.IsEmpty()) {
                // The purge gets its own error text, so the caller still sees why the save failed.
                CString purgeError;
                PurgeProd(info.ProdID, purgeError);
            }
            return FALSE;
        }
    }
    const CString now = Now();
    const CString user = Operator();
    // Repeated here because SaveProd does not run for an item of an existing product. After a
    // SaveProd in this call it finds the prices already filled.
    PriceFallback(info);
    CUtil::GetSafeString(info.ProdName);
    CUtil::GetSafeString(info.ProdItemCode);
    CUtil::GetSafeString(info.ProdCode);
    CUtil::GetSafeString(info.ProdSup);
    // The quoted form is for SQL put together as text. Bound statements take info.ProdID as it is,
    // since quoting it there would change the value.
    const CString prod = Q(info.ProdID);
    CString sql;

    if (!info.ProdItemID.IsEmpty() && info.ProdItemID != L"0") {
        sql.Format(L"SELECT * FROM T_ProdItem WHERE ProdID='%s' AND ProdItemID='%s'", prod, Q(info.ProdItemID));
        // The old count mark is read along, so that the end of this branch can tell whether the
        // mark changed.
        const StoredRow old = ReadStoredRow(sql, L"CheckStock");
        const double oldSale = old.sale, oldWhole = old.whole, oldIn = old.in, oldCost = old.cost;
        const CString& oldMark = old.text;
        if (!old.found || old.deleted) {
            ProductBLLProdSaveFail(strError, L"该货品明细项目已经被删除，无法保存！");
            return FALSE;
        }
        if (oldCost < 1e-7 && info.CostPrice < 1e-6) info.CostPrice = info.InPrice;
        if (!info.Img.IsEmpty()) info.Img = info.ProdItemID;
        // As with products, CurStock is left out, so editing an item does not overwrite its
        // running stock.
        if (DB().ExecBound(L"UPDATE T_ProdItem SET ProdItemCode=?,ProdItemName=?,SearchCode=?,SKUID=?,SKUVal=?,InPrice=?,"
                           L"SalePrice=?,CostPrice=?,WholeSalePrice=?,LowSalePrice=?,InitStock=?,HightStock=?,LowStock=?,"
                           L"CheckStock=?,Remark=?,Status=?,Img=?,UpdateDate=?,ProdSup=? WHERE ProdID=? AND ProdItemID=?",
                           {info.ProdItemCode, info.ProdName, info.SearchCode, info.SKUID, info.SKUVal, N(info.InPrice),
                            N(info.SalePrice), N(info.CostPrice), N(info.WholeSalePrice), N(info.LowSalePrice),
                            N(info.InitStock), N(info.HightStock), N(info.LowStock), info.CheckStock, info.Remark,
                            info.Status, info.Img, now, info.ProdSup, info.ProdID, info.ProdItemID}) < 0) {
            ProductBLLProdSaveFail(strError, L"更新货品资料失败！");
            return FALSE;
        }
        DB().SaveProdSKU(info.ProdItemID, info.SKUVal);
        // Coarser than the product's test: cost differences up to 1e-6 are ignored unless the old
        // cost was about 0, which writes an entry in any case.
        if (std::fabs(oldCost - info.CostPrice) > 1e-6 || oldCost < 1e-7) {
            CString r;
            r.Format(L"从[%0.2lf]调整为[%0.2lf] 操作:%s", oldCost, info.CostPrice, user);
            if (!DB().UpdateProdCostPrice(info.ProdID, info.ProdItemID, 0, info.CostPrice, kManual, L"", now, r))
                return FALSE;
        }
        // Each price brings its own tolerance. Moving 10 to 10.00005 is not logged for retail or
        // wholesale, but it is for the purchase price.
        const struct {
            const wchar_t* kind;
            double dOld, dNew, eps;
        } prices[] = {{L"手动调整零售价", oldSale, info.SalePrice, 0.0001},
                      {L"手动调整批发价", oldWhole, info.WholeSalePrice, 0.0001},
                      {L"手动调整进货价", oldIn, info.InPrice, 1e-11}};
        for (const auto& p : prices) {
            if (std::fabs(p.dOld - p.dNew) <= p.eps) continue;
            CString r;
            // The remark shows two decimals, so 1.234 to 1.238 reads as 1.23 to 1.24. The prices
            // themselves go to LogPrice separately.
            r.Format(L"从[%0.2lf]调整为[%0.2lf] 操作:%s", p.dOld, p.dNew, user);
            if (!LogPrice(info.ProdID, info.ProdItemID, p.kind, p.dOld, p.dNew, r)) return FALSE;
        }
        // Must follow the item's UPDATE, since a changed status alters which items count towards
        // the product's stock.
        if (!UpdateProdTotals(info, strError)) return FALSE;
        return MarkProdChecked(info.ProdID, info.CheckStock, oldMark != info.CheckStock, strError);
    }

    info.ProdItemID = NewId();
    if (!info.Img.IsEmpty()) info.Img = info.ProdItemID;
    const CString machine = CUtil::GetMemoryValue(L"MACHNO");
    // SearchCode starts out empty for a new item; the update branch stores info.SearchCode.
    if (DB().ExecBound(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SearchCode,SKUID,SKUVal,"
                       L"InPrice,SalePrice,WholeSalePrice,LowSalePrice,CostPrice,InitStock,CurStock,HightStock,LowStock,"
                       L"CheckStock,Remark,Status,Img,CreateDate,UpdateDate,IsClient,ClientNo,ProdSup)VALUES(?,?,?,?,'',?,"
                       L"?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       {info.ProdID, info.ProdItemID, info.ProdItemCode, info.ProdItemName, info.SKUID, info.SKUVal,
                        N(info.InPrice), N(info.SalePrice), N(info.WholeSalePrice), N(info.LowSalePrice),
                        N(info.CostPrice), N(info.InitStock), N(info.CurStock), N(info.HightStock), N(info.LowStock),
                        info.CheckStock, info.Remark, info.Status, info.Img, now, now, IsClientNumber(), machine,
                        info.ProdSup}) < 0) {
        ProductBLLProdSaveFail(strError, L"新增货品资料失败！");
        return FALSE;
    }
    DB().SaveProdSKU(info.ProdItemID, info.SKUVal);
    if (!DB().InsertProdStock(info.ProdID, info.ProdItemID, L"初始库存", L"", now, L"初始化库存", info.CurStock,
                              info.CostPrice))
        return FALSE;
    // Same rule as for a new product: a cost that was not entered takes the purchase price before
    // it is recorded.
    if (info.CostPrice < 0.0001 && info.InPrice > 0.0001) info.CostPrice = info.InPrice;
    CString r;
    r.Format(L"操作：%s", user);
    if (!DB().UpdateProdCostPrice(info.ProdID, info.ProdItemID, 0, info.CostPrice, kManual, L"", now, r)) return FALSE;
    CString suffix;
    suffix.Format(L" 操作:%s", user);
    if (!LogPrice(info.ProdID, info.ProdItemID, L"手动调整零售价", 0, info.SalePrice, L"初始化" + suffix) ||
        !LogPrice(info.ProdID, info.ProdItemID, L"手动调整批发价", 0, info.WholeSalePrice, L"初始化" + suffix) ||
        !LogPrice(info.ProdID, info.ProdItemID, L"手动调整进货价", 0, info.InPrice, L"初始化进货价" + suffix))
        return FALSE;
    if (!UpdateProdTotals(info, strError)) return FALSE;
    // A new item changes the set being counted, so the product's mark is worked out again without
    // comparing. Adding an uncounted item to a counted product clears the product's mark.
    return MarkProdChecked(info.ProdID, info.CheckStock, true, strError);
}

namespace {

// The fields the editor shows, from a row of T_Prod or V_PRODLISTEX.
void FillFromRow(ProdInfo& info, CppSQLite3Query& q)
{
    // Names, ids, unit, category, status and opening stock are not filled; info keeps what the
    // caller had in them.
    info.InPrice = q.getFloatField(L"InPrice");
    info.SalePrice = q.getFloatField(L"SalePrice");
    info.WholeSalePrice = q.getFloatField(L"WholeSalePrice");
    info.LowSalePrice = q.getFloatField(L"LowSalePrice");
    info.CostPrice = q.getFloatField(L"CostPrice");
    info.HightStock = q.getFloatField(L"HightStock");
    info.LowStock = q.getFloatField(L"LowStock");
    info.Remark = q.getStringField(L"Remark");
    info.SKUID = q.getStringField(L"SKUID");
    info.ProdCode = q.getStringField(L"ProdCode");
    info.CurStock = q.getFloatField(L"CurStock");
    info.CheckStock = q.getStringField(L"CheckStock");
    info.ProdSup = q.getStringField(L"ProdSup");
    info.TypeFlag = q.getIntField(L"TypeFlag");
}

// Fills info from the one row a key names (an item's row of V_PRODLISTEX or a
// product's of T_Prod); the picture goes by the same id.
BOOL ProductBLLProdSaveLoadRow(ProdInfo& info, LPCTSTR szSource, LPCTSTR szKeyColumn, const CString keyValue,
                               bool bItemRow)
{
    if (keyValue.IsEmpty()) return FALSE;
    CString sql;
    // Source and column go into the SQL as they are, so pass only names fixed in the code. Just
    // the key value is quoted.
    sql.Format(L"SELECT * FROM %s WHERE %s='%s'", szSource, szKeyColumn, Q(keyValue));
    CppSQLite3Query q = DB().ExecQuery(sql);
    // Returns before info is touched, so a key that is not found leaves the caller's data
    // unchanged.
    if (q.eof()) return FALSE;
    FillFromRow(info, q);
    if (bItemRow) info.SKUVal = q.getStringField(L"SKUVal");
    // Set for every loaded row without looking at its Img column, so a non-empty Img after loading
    // does not prove that there is a picture.
    info.Img = bItemRow ? info.ProdItemID : info.ProdID;
    q.finalize();
    return TRUE;
}

} // namespace

// info.ProdItemID must be set beforehand; it is both the search key and the value Img receives.
BOOL CProductBLL::LoadProdItemInfo(ProdInfo& info)
{
    return ProductBLLProdSaveLoadRow(info, L"V_PRODLISTEX", L"ProdItemID", info.ProdItemID, true);
}

// Keyed by info.ProdID, and SKUVal is left as it was because only item rows supply it.
BOOL CProductBLL::LoadProdInfo(ProdInfo& info)
{
    return ProductBLLProdSaveLoadRow(info, L"T_Prod", L"ProdID", info.ProdID, false);
}
