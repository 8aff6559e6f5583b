// CVelMainBLL: unit and category look-up for imports, the service-item,
// category and coupon import rows, and the stock alarm.
#include "VelMainBLL.h"

#include "MainBLLSupport.h"
#include "MainBLLImportSupport.h"
#include "ProductBLL.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cmath>
#include <cwchar>

using namespace vel::mainbll;

namespace vel::mainbll {

// Taken once per imported row, so the product's dates and its cost price entry carry the same time
// even when the writes take a while.
ImportContext::ImportContext()
{
    now = CUtil::GetCurDateTimeString(1);
    // Only the exact text "1" counts as a client; an empty or different value gives 0.
    isClient = CUtil::GetMemoryValue(L"_ISCLIENT") == L"1" ? 1 : 0;
    machNo = CUtil::GetMemoryValue(L"MACHNO");
    userName = CUtil::GetMemoryValue(L"_CURUSERNAME");
    // Needs userName, so it is built last. The leading blank separates it from the remark it is
    // appended to, as in "初始化成本价 导入操作:" followed by the user name.
    note.Format(L" 导入操作:%s", userName);
}

// Reads the number at the start of the text and ignores the rest: "12元" gives 12, while an empty
// cell or plain words give 0. The caller cannot tell a bad cell from a real zero.
double ToDouble(const CString& text) { return std::wcstod(text.GetString(), nullptr); }

// Adds the unit row that stands for the product's own unit: the same ID goes in twice, which is
// what UpdateBaseUnitPrices later matches on. SaveMultiUnit gets the wholesale price before the
// purchase price, the reverse of this function's own parameters, so take care when changing the
// call.
void InsertBaseUnit(const CString& strProdID, const CString& strUnitID, double dSale, double dIn, double dWhole)
{
    if (strUnitID.IsEmpty()) return;
    CProductBLL().SaveMultiUnit(L"", strProdID, strUnitID, strUnitID, 0, dSale, dWhole, dIn, 1);
}

// Changes the prices of the row where UnitID and MuUnitID are both strUnitID, and leaves rows for
// other units alone. It never inserts: with no such row, nothing happens.
void UpdateBaseUnitPrices(const CString& strProdID, const CString& strUnitID, double dSale, double dIn, double dWhole)
{
    if (strUnitID.IsEmpty()) return;
    using V = CppSQLite3Value;
    // The 8 decimals match the %0.8lf used for the same prices in T_Prod, so that both tables hold
    // equal values.
    Db().ExecBound(L"UPDATE T_MultiUnit SET SalePrice=?,InPrice=?,WholeSalePrice=? WHERE ProdID=? AND UnitID=? AND "
                   L"MuUnitID=?",
                   {V::Fixed(dSale, 8), V::Fixed(dIn, 8), V::Fixed(dWhole, 8), strProdID, strUnitID, strUnitID});
}

} // namespace vel::mainbll

// Finds a unit by name and creates it when it is missing, so an import row may name a unit nobody
// has set up. A call can therefore write to T_Unit.
CString CVelMainBLL::GetUnitID(CString strUnitName)
{
    // A row without a unit gets the lowest existing UnitID; no nameless unit is created.
    if (strUnitName.IsEmpty()) return Db().ExecForScalarStr(L"SELECT UnitID FROM T_Unit ORDER BY UnitID ASC LIMIT 1;");
    CString sql;
    sql.Format(L"SELECT UnitID FROM T_Unit WHERE UnitName='%s' ", Q(strUnitName));
    CString strID = Db().ExecForScalarStr(sql);
    strID.Trim();
    if (!strID.IsEmpty()) return strID;
    strID = CUtil::GetMiliSecondTime();
    // Puts the new unit at the end of the list: a highest SortID of 7 gives 8.
    const int n = Db().ExecForScalarInt(L"SELECT MAX(SortID) FROM T_Unit ");
    sql.Format(L"INSERT INTO T_Unit(UnitID,UnitName,SearchCode,SortID)VALUES('%s','%s','%s',%d)", strID, Q(strUnitName),
               Q(CUtil::GetFirstLetter(strUnitName)), n + 1);
    Db().ExecDML(sql);
    // Only a unit that was just inserted gets here, since a known one has returned above.
    CVelDataCommon::MakeUnitFile(strID, 1, CString());
    return strID;
}

// Works as GetUnitID does, but within one TypeType: the same name under another type is a separate
// category and gets its own row. A new category is placed at the top level with ParentID '0' and
// takes its name as its remark.
CString CVelMainBLL::GetProdTypeID(CString strTypeName, int nTypeType)
{
    // Done before the empty test and the look-up, so that both work on the same text that would be
    // inserted.
    CUtil::GetSafeString(strTypeName);
    CString sql;
    if (strTypeName.IsEmpty()) {
        sql.Format(L"SELECT ProdTypeID FROM T_ProdType WHERE TypeType=%d ORDER BY ProdTypeID ASC LIMIT 1;", nTypeType);
        return Db().ExecForScalarStr(sql);
    }
    sql.Format(L"SELECT ProdTypeID FROM T_ProdType WHERE TypeType=%d AND ProdTypeName='%s' ", nTypeType, Q(strTypeName));
    CString strID = Db().ExecForScalarStr(sql);
    if (!strID.IsEmpty()) return strID;
    strID = CUtil::GetMiliSecondTime();
    sql.Format(L"SELECT MAX(SortID) FROM T_ProdType WHERE TypeType=%d ", nTypeType);
    const int n = Db().ExecForScalarInt(sql);
    sql.Format(L"INSERT INTO T_ProdType(TypeType,ProdTypeID, ProdTypeName, SearchCode, ParentID, SortID,Remark )"
               L"VALUES(%d,'%s','%s','%s','0',%d,'%s')",
               nTypeType, strID, Q(strTypeName), Q(CUtil::GetFirstLetter(strTypeName)), n + 1, Q(strTypeName));
    Db().ExecDML(sql);
    CVelDataCommon::MakeProdTypeFile(strID, 1, CString());
    return strID;
}

// Imports one row with the cells code, name, category, unit, sale price, wholesale price, purchase
// price, cost and remark, in that order. The product is matched by name: a new name is inserted, a
// known service item is updated. Returns the ProdID, or an empty string with the reason in
// pstrError.
CString CVelMainBLL::ImportServiceItem(const CStringArray& arr, CString* pstrError)
{
    // Gives each refusal the same form: the reason if the caller passed a place for it, and an
    // empty ID. pstrError may be null.
    auto refuse = [pstrError](const CString& why) {
        if (pstrError) *pstrError = why;
        return CString();
    };
    if (arr.GetSize() < 9) return refuse(L"导入资料格式不正确！");
    const ImportContext ctx;
    const CString strCode = arr[0], strName = arr[1], strRemark = arr[8];
    const double dSale = ToDouble(arr[4]), dWhole = ToDouble(arr[5]), dIn = ToDouble(arr[6]);
    double dCost = ToDouble(arr[7]);
    const CString strSearch = CUtil::GetFirstLetter(strCode + strName);
    // Both look-ups may insert a row, and they do so before the product itself is checked.
    const CString strTypeID = GetProdTypeID(arr[2], 0);
    const CString strUnitID = GetUnitID(arr[3]);

    CString sql;
    sql.Format(L"SELECT ProdID, TypeFlag FROM T_Prod WHERE ProdName='%s'", Q(strName));
    CString strProdID;
    int nFlag = 0;
    {
        // The block ends the query before the writes below start on the same table. If several
        // products share the name, the first one returned is used.
        CppSQLite3Query q = Db().ExecQuery(sql);
        if (!q.eof()) {
            strProdID = q.getStringField(0, L"");
            nFlag = q.getIntField(1, 0);
        }
    }
    // A product that keeps stock is never overwritten as a service item: its
    // stock would be lost without a trace in the stock ledger.
    if (!strProdID.IsEmpty() && (nFlag & 16) == 0) {
        Log(strName + L" 该货品名称已经存在，且为库存货品！");
        return refuse(L"该货品名称已经存在，且为库存货品！");
    }
    if (strProdID.IsEmpty()) {
        strProdID = CUtil::GetMiliSecondTime();
        // A new item without a cost takes its purchase price: cost 0 and purchase price 30 store
        // 30. The update branch has no such default, so there a cost of 0 is stored as 0.
        if (dCost < 0.000001) dCost = dIn;
        // The literal 16 is the TypeFlag bit tested above. It lets a second import of the same
        // name pass that test and reach the update branch.
        sql.Format(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,TypeFlag,SKUID,InPrice,SalePrice,"
                   L"CostPrice,WholeSalePrice,LowSalePrice,InitStock,CurStock,HightStock,LowStock,CheckStock,Remark,Status,"
                   L"Img,CreateDate,UpdateDate,ProdSup,IsClient,ClientNo) VALUES('%s','%s','%s','%s','%s','%s',16,'',"
                   L"%0.8lf,%0.8lf,%0.8lf,%0.8lf,0,0,0,0,0,'','%s','1','%s','%s','%s','',%d,'%s')",
                   strProdID, Q(strCode), Q(strName), Q(strSearch), Q(strTypeID), Q(strUnitID), dIn, dSale, dCost, dWhole,
                   Q(strRemark), strProdID, ctx.now, ctx.now, ctx.isClient, Q(ctx.machNo));
        Db().ExecDML(sql);
        InsertBaseUnit(strProdID, strUnitID, dSale, dIn, dWhole);
        if (!Db().UpdateProdCostPrice(strProdID, L"", 0, dCost, L"手动调整", L"", ctx.now, L"初始化成本价" + ctx.note))
            return refuse(L"新增货品资料失败！");
        Db().InsertProdPriceLog(strProdID, L"", L"手动调整零售价", L"", CUtil::GetFormatString(dSale, 8),
                                L"初始化零售价" + ctx.note);
        Db().InsertProdPriceLog(strProdID, L"", L"手动调整批发价", L"", CUtil::GetFormatString(dWhole, 8),
                                L"初始化批发价" + ctx.note);
        Db().InsertProdPriceLog(strProdID, L"", L"手动调整进货价", L"", CUtil::GetFormatString(dIn, 8),
                                L"初始化进货价" + ctx.note);
    } else {
        // Has to be read before the UPDATE below overwrites CostPrice; afterwards the old and new
        // cost would be equal and no change would be recorded.
        sql.Format(L"SELECT CostPrice FROM T_Prod WHERE ProdID='%s'", Q(strProdID));
        const double dOldCost = ScalarDouble(sql);
        // TypeFlag, UnitID, Img and CreateDate are not in the list and stay as stored. The stock
        // figures are set to zero, which is acceptable only because stock products were refused
        // above.
        sql.Format(L"UPDATE T_Prod SET ProdCode='%s',ProdName='%s',SearchCode='%s',TypeID='%s',SKUID='',InPrice=%0.8lf,"
                   L"SalePrice=%0.8lf,CostPrice=%0.8lf,WholeSalePrice=%0.8lf,InitStock=0,CurStock=0,HightStock=0,"
                   L"LowStock=0,CheckStock='',Remark='%s',Status='1',UpdateDate='%s',ProdSup='',IsClient=%d,ClientNo='%s' "
                   L"WHERE ProdID='%s'",
                   Q(strCode), Q(strName), Q(strSearch), Q(strTypeID), dIn, dSale, dCost, dWhole, Q(strRemark), ctx.now,
                   ctx.isClient, Q(ctx.machNo), Q(strProdID));
        Db().ExecDML(sql);
        UpdateBaseUnitPrices(strProdID, strUnitID, dSale, dIn, dWhole);
        // The limit is one unit of the eighth decimal, the precision CostPrice is written with, so
        // rounding alone does not record a change. With two price decimals, a move from 5 to 5.5
        // is noted as "从[5.00]调整为[5.50]".
        if (std::fabs(dCost - dOldCost) > 0.00000001) {
            const int nDot = CUtil::GetPriceDecimalDot();
            CString strRemarkCost;
            strRemarkCost.Format(L"从[%s]调整为[%s] 导入操作:%s", CUtil::GetFormatString(dOldCost, nDot),
                                 CUtil::GetFormatString(dCost, nDot), ctx.userName);
            if (!Db().UpdateProdCostPrice(strProdID, L"", 0, dCost, L"手动调整", L"", ctx.now, strRemarkCost))
                return refuse(L"更新货品资料失败！");
        }
    }
    // Both branches meet here once the database work is done; a refused row has returned before
    // and produces no file.
    CVelDataCommon::MakeProdFile(strProdID, CString(), 1, CString());
    return strProdID;
}

// Inserts or updates a product category by name. strTypeID is an output and receives the found or
// the new ID; with an empty name the function returns FALSE and leaves it as it was.
BOOL CVelMainBLL::ImportProdType(CString strName, CString strSNOCode, CString& strTypeID)
{
    CUtil::GetSafeString(strName);
    if (strName.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"SELECT ProdTypeID AS Count FROM T_ProdType WHERE ProdTypeName='%s' AND TypeType=0", Q(strName));
    strTypeID = Scalar(sql);
    const CString strSearch = CUtil::GetFirstLetter(strName);
    if (!strTypeID.IsEmpty()) {
        // A repeated import does more than set SNOCode: it also clears ParentID and replaces
        // Remark with the name.
        sql.Format(L"UPDATE T_ProdType SET ProdTypeName='%s',SearchCode='%s',ParentID='%s',Remark='%s',SNOCode='%s' "
                   L"WHERE ProdTypeID='%s'",
                   Q(strName), Q(strSearch), L"", Q(strName), Q(strSNOCode), Q(strTypeID));
    } else {
        // The new category goes after the present ones: five categories give SortID 6.
        const int n = static_cast<int>(ScalarDouble(L"SELECT COUNT(*) FROM T_ProdType WHERE TypeType=0"));
        strTypeID = CUtil::GetMiliSecondTime();
        sql.Format(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark,SNOCode)"
                   L"VALUES(0,'%s','%s','%s','%s',%d,'%s','%s');",
                   strTypeID, Q(strName), Q(strSearch), L"", n + 1, Q(strName), Q(strSNOCode));
    }
    return Db().ExecDML(sql) >= 0 ? TRUE : FALSE;
}

// Inserts or updates a coupon by its number. An update leaves FileKey and CreateDate as they were
// first written.
BOOL CVelMainBLL::ImportCoupon(CString strCouponNo, CString strType, CString strAmount, CString strStart,
                               CString strEnd, CString strRemark)
{
    // strAmount is left out because it is only parsed as a number and never put into the SQL as
    // text.
    for (CString* s : {&strCouponNo, &strType, &strStart, &strEnd, &strRemark}) CUtil::GetSafeString(*s);
    if (strCouponNo.IsEmpty()) return FALSE;
    const double dAmount = ToDouble(strAmount);
    const CString strNow = CUtil::GetCurDateTimeString(1);
    // The shop comes from this client's settings, not from the row, so an update also moves the
    // coupon to this client's shop.
    const CString strShop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    CString sql;
    sql.Format(L"SELECT ID FROM T_Coupons WHERE CouponNo='%s'", Q(strCouponNo));
    // An ID of 0 stands for "no such coupon" and selects the insert.
    const int nID = static_cast<int>(ScalarDouble(sql));
    if (nID != 0)
        sql.Format(L"Update T_Coupons set CouponNo='%s',CouponType='%s',Amount=%.08lf,ShopName='%s',StartDate='%s',"
                   L"EndDate='%s',Remark='%s' where ID='%d'",
                   Q(strCouponNo), Q(strType), dAmount, Q(strShop), Q(strStart), Q(strEnd), Q(strRemark), nID);
    else
        sql.Format(L"INSERT INTO T_Coupons(FileKey,CouponNo,CouponType,Amount,ShopName,StartDate,EndDate,Remark,CreateDate)"
                   L" VALUES('%s','%s','%s',%.08lf,'%s','%s','%s','%s','%s')",
                   CUtil::GetMiliSecondTime(), Q(strCouponNo), Q(strType), dAmount, Q(strShop), Q(strStart),
                   Q(strEnd), Q(strRemark), strNow);
    return Db().ExecDML(sql) > -1 ? TRUE : FALSE;
}

// Rebuilds the stock of the products with Status '1' as one unit of work. Release is reached only
// when the last of them has succeeded; one failure ends the run with 0.
int CVelMainBLL::RecalcAllProdStock()
{
    try {
        Savepoint sp(L"RecalcAllStock");
        std::vector<CString> prods;
        {
            // The IDs are collected first so that the query on T_Prod is closed before the
            // rebuilding starts to write.
            CppSQLite3Query q = Db().ExecQuery(L"SELECT ProdID FROM T_Prod WHERE Status='1';");
            for (; !q.eof(); q.nextRow()) prods.push_back(q.getStringField(0, L""));
        }
        CProductBLL bll;
        for (const CString& prod : prods) bll.RebuildProdStock(prod, L"");
        sp.Release();
        return 1;
    } catch (...) {
        // The throw has already destroyed sp unreleased, so this entry is written outside the
        // savepoint.
        Log(L"ReCalStockAll ERROR");
        return 0;
    }
}

// Tells whether at least one active product is out of its limits; service items (bit 16) are
// skipped. Stock equal to a limit is fine: with LowStock 5, 4 raises the alarm and 5 does not.
// HightStock 0 means no upper limit. A failed query gives FALSE, the same answer as no alarm.
BOOL CVelMainBLL::HasStockAlarm()
{
    try {
        return static_cast<int>(ScalarDouble(
                   L"SELECT count(1) FROM V_PRODLISTEX WHERE Status='1' AND (TypeFlag&16)<1 AND ( CurStock<LowStock OR "
                   L"(HightStock>0 AND CurStock>HightStock))")) > 0
                   ? TRUE
                   : FALSE;
    } catch (...) {
        return FALSE;
    }
}
