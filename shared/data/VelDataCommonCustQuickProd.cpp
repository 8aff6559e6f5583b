// Creating a product on the spot from a bill editor's quick product dialog.
#include "VelDataCommon.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainBLL.h"

#include <stdexcept>

namespace {

CDBAdapter* VelDataCommonCustQuickProdDB() { return CDBAdapter::GetInstance(); }

CString VelDataCommonCustQuickProdField(const std::vector<CString>& f, size_t i) { return i < f.size() ? f[i] : CString(); }

// Ends the creation with the message; rows written so far stay for the
// caller's rollback.
struct Stop : std::runtime_error {
    explicit Stop(LPCTSTR message) : std::runtime_error("stop"), text(message) {}
    CString text;
};

void Check(BOOL ok, LPCTSTR message)
{
    if (!ok) throw Stop(message);
}

} // namespace

CString CVelDataCommon::AddProduct(CString& strError, CString strSKUID, std::vector<CString> fields)
{
    strError.Empty();
    CDBAdapter* db = VelDataCommonCustQuickProdDB();
    try {
        const CString name = VelDataCommonCustQuickProdField(fields, 0);
        const CString code = VelDataCommonCustQuickProdField(fields, 1);
        const CString skuFlag = VelDataCommonCustQuickProdField(fields, 9);
        const bool skuMode = skuFlag != L"0";
        const CString skuVal = skuMode ? VelDataCommonCustQuickProdField(fields, 10) : CString();
        int typeFlag = skuMode ? 2 : 1;
        CString prodID;
        if (skuMode) {
            prodID = GetProdIDByName(name);
        } else {
            strSKUID.Empty();
        }
        if (VelDataCommonCustQuickProdField(fields, 7) == L"1") typeFlag += 8;

        const CString typeID = CVelMainBLL::GetProdTypeID(VelDataCommonCustQuickProdField(fields, 11), 0);
        const CString unitID = CVelMainBLL::GetUnitID(VelDataCommonCustQuickProdField(fields, 5));
        const double inPrice = wcstod(VelDataCommonCustQuickProdField(fields, 2), nullptr);
        const double wholePrice = wcstod(VelDataCommonCustQuickProdField(fields, 3), nullptr);
        const double salePrice = wcstod(VelDataCommonCustQuickProdField(fields, 4), nullptr);
        const double stock = wcstod(VelDataCommonCustQuickProdField(fields, 6), nullptr);
        const CString now = CUtil::GetCurDateTimeString(1);
        const CString search = CUtil::GetFirstLetter(name);
        const bool isNew = prodID.IsEmpty();
        if (isNew) prodID = CUtil::GetMiliSecondTime();

        CString sql;
        if (!skuMode || isNew) {
            sql.Format(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,TypeFlag,SKUID,InPrice,SalePrice,"
                       L"CostPrice,WholeSalePrice,InitStock,CurStock,HightStock,LowStock,LowSalePrice,CheckStock,Remark,Status,"
                       L"Img,CreateDate,UpdateDate) VALUES ('%s','%s','%s','%s','%s','%s',%d,'%s',%0.8lf,%0.8lf,%0.8lf,%0.8lf,"
                       L"%0.8lf,%0.8lf,%0.8lf,%0.8lf,%0.8lf,'','%s','1','','%s','%s');",
                       prodID, SqlEscape(code), SqlEscape(name), SqlEscape(search), SqlEscape(typeID), SqlEscape(unitID),
                       typeFlag, SqlEscape(strSKUID), inPrice, salePrice, inPrice, wholePrice, 0.0, stock, 0.0, 0.0,
                       inPrice, SqlEscape(VelDataCommonCustQuickProdField(fields, 12)), now, now);
            Check(db->ExecDML(sql) > 0, L"新增货品资料失败！");
            if (!unitID.IsEmpty()) {
                sql.Format(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,SalePrice,InPrice,WholeSalePrice,CreateDate,"
                           L"UpdateDate) VALUES ('%s','%s','%s',1,%0.8lf,%0.8lf,%0.8lf,'%s','%s');",
                           prodID, SqlEscape(unitID), SqlEscape(unitID), salePrice, inPrice, wholePrice, now, now);
                Check(db->ExecDML(sql) > 0, L"创建多单位失败！");
            }
        }

        CString itemID;
        const CString user = CUtil::GetMemoryValue(L"_CURUSERNAME");
        if (skuFlag == L"1" && !strSKUID.IsEmpty() && strSKUID != L"0") {
            itemID = CUtil::GetMiliSecondTime();
            sql.Format(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SearchCode,SKUID,SKUVal,TypeFlag,"
                       L"InPrice,SalePrice,CostPrice,WholeSalePrice,LowSalePrice,InitStock,CurStock,HightStock,LowStock,"
                       L"CheckStock,Remark,Img,Status,CreateDate,UpdateDate) VALUES ('%s','%s','%s','','%s','%s','%s',%d,"
                       L"%0.8lf,%0.8lf,%0.8lf,%0.8lf,%0.8lf,0,%0.8lf,0,0,'','','','1','%s','%s');",
                       prodID, itemID, SqlEscape(code), SqlEscape(CUtil::GetFirstLetter(skuVal)), SqlEscape(strSKUID),
                       SqlEscape(skuVal), typeFlag, inPrice, salePrice, inPrice, wholePrice, inPrice, stock, now, now);
            const bool inserted = db->ExecDML(sql) > 0;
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
            sql.Format(L" SELECT SUM(CurStock) AS CurStock FROM T_ProdItem WHERE ProdID='%s' AND Status='1' ", prodID);
            double total = 0.0;
            {
                CppSQLite3Query q = db->ExecQuery(sql);
                if (!q.eof()) total = q.getFloatField(0);
            }
            sql.Format(L"UPDATE T_Prod SET InPrice=%0.8lf,SalePrice=%0.8lf,WholeSalePrice=%0.8lf,CostPrice=%0.8lf,"
                       L"CurStock=%0.8lf,LowSalePrice=%0.8lf WHERE ProdID='%s'",
                       inPrice, salePrice, wholePrice, inPrice, total, inPrice, prodID);
            Check(db->ExecDML(sql) > 0, L"更新主货品库存失败！");
        } else {
            const CString op = L" 操作:" + user;
            Check(db->InsertProdStock(prodID, L"", L"初始库存", L"", now, L"初始化库存" + op, stock, inPrice), L"初始库存失败！");
            Check(db->UpdateProdCostPrice(prodID, L"", 0, inPrice, L"手动调整", L"", now, L"初始化" + op), L"初始成本失败！");
            Check(db->InsertProdPriceLog(prodID, L"", L"手动调整零售价", L"", L"", L""), L"跟踪零售价格变化失败！");
            Check(db->InsertProdPriceLog(prodID, L"", L"手动调整批发价", L"", L"", L""), L"跟踪批发价格变化失败！");
            Check(db->InsertProdPriceLog(prodID, L"", L"手动调整进货价", L"", L"", L""), L"跟踪进货价格变化失败！");
        }

        MakeMobProdFile(prodID, itemID, 0);
        MakeProdFile(prodID, itemID, 1, CString());

        CString skuText = CUtil::GetProdSKUValSpeed(skuVal);
        if (!code.IsEmpty()) skuText += L";" + code;
        CString record;
        record.Format(L"%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%d", code, name, skuText, VelDataCommonCustQuickProdField(fields, 5), VelDataCommonCustQuickProdField(fields, 4), L"",
                      L"", itemID, prodID, VelDataCommonCustQuickProdField(fields, 11), VelDataCommonCustQuickProdField(fields, 2), typeFlag);
        return record;
    } catch (Stop& s) {
        strError = s.text;
    } catch (CppSQLite3Exception&) {
        strError = L"添加货品时发生异常！";
        CSuperLog::WriteLog(strError, 1, true);
    }
    return CString();
}
