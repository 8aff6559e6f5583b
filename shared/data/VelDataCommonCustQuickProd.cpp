// Creating a product on the spot from a bill editor's quick product dialog.
#include "VelDataCommon.h"

#include "DBAdapter.h"
#include "NumberField.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainBLL.h"

#include <stdexcept>

namespace {

// Turns the field list of one quick product into its database rows and export files, and returns a
// text record of the result. Numbers are checked first, then come the product with its base unit,
// an optional SKU item, and the opening stock, cost and price logs. A failed step throws Stop,
// which AddProduct turns into strError and an empty result. No transaction is opened or rolled
// back here, so that stays with the caller.
CDBAdapter* VelDataCommonCustQuickProdDB() { return CDBAdapter::GetInstance(); }

CString VelDataCommonCustQuickProdField(const std::vector<CString>& f, size_t i) { return i < f.size() ? f[i] : CString(); }

// Ends the creation with the message; rows written so far stay for the
// caller's rollback.
struct Stop : std::runtime_error {
    // The base class carries a fixed narrow word; the message meant for the user travels in text.
    explicit Stop(const CString& message) : std::runtime_error("stop"), text(message) {}
    CString text;
};

void Check(BOOL ok, LPCTSTR message)
{
    if (!ok) throw Stop(message);
}

// A number of the quick product's fields: plain, finite and in its range,
// or the creation stops with the field's tip before any statement.
double QuickProdNumber(const CString& text, const wchar_t* caption, vel::NumberRange range)
{
    // An empty field is no error, and zero is the starting value for that case.
    double value = 0;
    const vel::NumberRead read = vel::ReadNumberField(text, range, value);
    if (read != vel::NumberRead::Ok && read != vel::NumberRead::Empty)
        throw Stop(vel::NumberFieldTip(caption, range));
    return value;
}

// Bound as the statement's "%0.8lf" wrote them, so what is stored stays the same.
CppSQLite3Value Price(double d) { return CppSQLite3Value::Fixed(d, 8); }

} // namespace

// Positions in fields: 0 name, 1 code, 2 purchase, 3 wholesale and 4 sale price, 5 unit, 6 stock,
// 7 the switch that adds 8 to the type flag, 9 SKU flag, 10 SKU value, 11 type, 12 remark. A
// missing position reads as empty. An empty return value goes with a message in strError.
CString CVelDataCommon::AddProduct(CString& strError, CString strSKUID, std::vector<CString> fields)
{
    strError.Empty();
    CDBAdapter* db = VelDataCommonCustQuickProdDB();
    try {
        const double inPrice = QuickProdNumber(VelDataCommonCustQuickProdField(fields, 2), L"进货价格", vel::kPriceRange);
        const double wholePrice =
            QuickProdNumber(VelDataCommonCustQuickProdField(fields, 3), L"批发价格", vel::kPriceRange);
        const double salePrice = QuickProdNumber(VelDataCommonCustQuickProdField(fields, 4), L"销售价格", vel::kPriceRange);
        const double stock = QuickProdNumber(VelDataCommonCustQuickProdField(fields, 6), L"当前库存", vel::kStockRange);
        const CString name = VelDataCommonCustQuickProdField(fields, 0);
        const CString code = VelDataCommonCustQuickProdField(fields, 1);
        const CString skuFlag = VelDataCommonCustQuickProdField(fields, 9);
        // Anything but "0" counts as SKU mode, a missing flag included.
        const bool skuMode = skuFlag != L"0";
        const CString skuVal = skuMode ? VelDataCommonCustQuickProdField(fields, 10) : CString();
        // The flag starts at 1 for a plain product or 2 in SKU mode, and field 7 adds 8, so the
        // possible values are 1, 2, 9 and 10.
        int typeFlag = skuMode ? 2 : 1;
        CString prodID;
        if (skuMode) {
            // A SKU joins the product that already has this name. A plain product is not looked
            // up, so its prodID stays empty and a new one is made below.
            prodID = GetProdIDByName(name);
        } else {
            // Plain products are stored with an empty SKUID; CheckProdExists recognises them by
            // that.
            strSKUID.Empty();
        }
        if (VelDataCommonCustQuickProdField(fields, 7) == L"1") typeFlag += 8;

        const CString typeID = CVelMainBLL::GetProdTypeID(VelDataCommonCustQuickProdField(fields, 11), 0);
        const CString unitID = CVelMainBLL::GetUnitID(VelDataCommonCustQuickProdField(fields, 5));
        const CString now = CUtil::GetCurDateTimeString(1);
        const CString search = CUtil::GetFirstLetter(name);
        const bool isNew = prodID.IsEmpty();
        if (isNew) prodID = CUtil::GetMiliSecondTime();

        const CString remark = VelDataCommonCustQuickProdField(fields, 12);
        // When a SKU joins an existing product, that product's row and its units are kept and only
        // the item is added below.
        if (!skuMode || isNew) {
            Check(db->ExecBound(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,TypeFlag,SKUID,InPrice,"
                                L"SalePrice,CostPrice,WholeSalePrice,InitStock,CurStock,HightStock,LowStock,LowSalePrice,"
                                L"CheckStock,Remark,Status,Img,CreateDate,UpdateDate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                                L"'',?,'1','',?,?);",
                                {prodID, code, name, search, typeID, unitID, typeFlag, strSKUID, Price(inPrice),
                                 Price(salePrice), Price(inPrice), Price(wholePrice), Price(0.0), Price(stock), Price(0.0),
                                 Price(0.0), Price(inPrice), remark, now, now}) > 0,
                  L"新增货品资料失败！");
            // The base unit is its own multi-unit row: UnitID and MuUnitID are equal and the rate
            // is 1. GetMultiUnitInPrice reads its purchase price from this table. Without a unit
            // no row is written.
            if (!unitID.IsEmpty()) {
                Check(db->ExecBound(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,SalePrice,InPrice,WholeSalePrice,"
                                    L"CreateDate,UpdateDate) VALUES (?,?,?,1,?,?,?,?,?);",
                                    {prodID, unitID, unitID, Price(salePrice), Price(inPrice), Price(wholePrice), now, now}) > 0,
                      L"创建多单位失败！");
            }
        }

        CString itemID;
        const CString user = CUtil::GetMemoryValue(L"_CURUSERNAME");
        // An item needs the flag to be exactly "1" and a SKUID that is neither empty nor "0".
        // Every other case books stock, cost and price logs on the product itself, with an empty
        // item id.
        if (skuFlag == L"1" && !strSKUID.IsEmpty() && strSKUID != L"0") {
            itemID = CUtil::GetMiliSecondTime();
            const bool inserted =
                db->ExecBound(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SearchCode,SKUID,SKUVal,"
                              L"TypeFlag,InPrice,SalePrice,CostPrice,WholeSalePrice,LowSalePrice,InitStock,CurStock,"
                              L"HightStock,LowStock,CheckStock,Remark,Img,Status,CreateDate,UpdateDate) VALUES (?,?,?,'',?,?,"
                              L"?,?,?,?,?,?,?,0,?,0,0,'','','','1',?,?);",
                              {prodID, itemID, code, CUtil::GetFirstLetter(skuVal), strSKUID, skuVal, typeFlag,
                               Price(inPrice), Price(salePrice), Price(inPrice), Price(wholePrice), Price(inPrice),
                               Price(stock), now, now}) > 0;
            db->SaveProdSKU(itemID, skuVal);
            Check(inserted, L"新建高级货品明细失败！");
            Check(db->InsertProdStock(prodID, itemID, L"初始库存", L"", now, L"初始化库存", stock, inPrice),
                  L"高级货品明细初始库存失败！");
            const CString op = L"操作：" + user;
            Check(db->UpdateProdCostPrice(prodID, itemID, 0, inPrice, L"手动调整", L"", now, op), L"高级货品明细初始成本失败！");
            Check(db->InsertProdPriceLog(prodID, itemID, L"手动调整零售价", L"", L"", L""),
                  L"高级货品明细跟踪零售价格变化失败！");
            Check(db->InsertProdPriceLog(prodID, itemID, L"手动调整批发价", L"", L"", L""),
                  L"高级货品明细跟踪批发价格变化失败！");
            Check(db->InsertProdPriceLog(prodID, itemID, L"手动调整进货价", L"", L"", L""),
                  L"高级货品明细跟踪进货价格变化失败！");
            double total = 0.0;
            {
                // Adds up the active items, the new one included: items holding 5, 3 and 4 give
                // 12. The braces end the query before the product row is updated.
                CppSQLite3Query q =
                    db->QueryBound(L" SELECT SUM(CurStock) AS CurStock FROM T_ProdItem WHERE ProdID=? AND Status='1' ", {prodID});
                if (!q.eof()) total = q.getFloatField(0);
            }
            // The main product takes the prices of the SKU just added, even when it existed
            // before, while its stock becomes the total of its items.
            Check(db->ExecBound(L"UPDATE T_Prod SET InPrice=?,SalePrice=?,WholeSalePrice=?,CostPrice=?,CurStock=?,"
                                L"LowSalePrice=? WHERE ProdID=?",
                                {Price(inPrice), Price(salePrice), Price(wholePrice), Price(inPrice), Price(total),
                                 Price(inPrice), prodID}) > 0,
                  L"更新主货品库存失败！");
        } else {
            const CString op = L" 操作:" + user;
            Check(db->InsertProdStock(prodID, L"", L"初始库存", L"", now, L"初始化库存" + op, stock, inPrice), L"初始库存失败！");
            Check(db->UpdateProdCostPrice(prodID, L"", 0, inPrice, L"手动调整", L"", now, L"初始化" + op), L"初始成本失败！");
            Check(db->InsertProdPriceLog(prodID, L"", L"手动调整零售价", L"", L"", L""), L"跟踪零售价格变化失败！");
            Check(db->InsertProdPriceLog(prodID, L"", L"手动调整批发价", L"", L"", L""), L"跟踪批发价格变化失败！");
            Check(db->InsertProdPriceLog(prodID, L"", L"手动调整进货价", L"", L"", L""), L"跟踪进货价格变化失败！");
        }

        // The files are made after the rows and logs are written. For a product without an item,
        // itemID is still empty here.
        MakeMobProdFile(prodID, itemID, 0);
        MakeProdFile(prodID, itemID, 1, CString());

        CString skuText = CUtil::GetProdSKUValSpeed(skuVal);
        if (!code.IsEmpty()) skuText += L";" + code;
        CString record;
        // Twelve parts in a fixed order; the two blank ones hold their places so that the ids
        // after them do not shift. Prices go back as the text that was entered, not as the parsed
        // numbers.
        record.Format(L"%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%d", code, name, skuText, VelDataCommonCustQuickProdField(fields, 5), VelDataCommonCustQuickProdField(fields, 4), L"",
                      L"", itemID, prodID, VelDataCommonCustQuickProdField(fields, 11), VelDataCommonCustQuickProdField(fields, 2), typeFlag);
        return record;
    } catch (Stop& s) {
        strError = s.text;
    } catch (CppSQLite3Exception& e) {
        // The engine's text is for the log, not for the window.
        strError = L"添加货品时发生异常！";
        CSuperLog::WriteLog(strError + e.errorMessage(), 1, true);
    }
    // Both handlers end here, so an empty record is the sign of failure and strError holds the
    // reason.
    return CString();
}
