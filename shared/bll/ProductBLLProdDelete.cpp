// CProductBLL: deleting products and SKU items (soft: renamed and marked), and
// purging the rows of a product whose creation failed.
#include "ProductBLL.h"

#include "ProductBLLProdCommon.h"
#include "VelDataCommon.h"

using namespace vel::prod;

namespace {

// The attribute object with a mark appended to its last value, so that it
// stays well-formed: {"a":"x"} becomes {"a":"x<mark>"}. A text that does not
// end in a value is left as it is.
CString MarkLastValue(const CString& strVal, const CString& mark)
{
    // Text that is empty or ends otherwise, such as {} or {"a":1}, has no closing quote to put the
    // mark before.
    if (strVal.GetLength() < 2 || strVal.Right(2) != L"\"}") return strVal;
    return strVal.Left(strVal.GetLength() - 2) + mark + L"\"}";
}

} // namespace

// Soft delete: the product and its items keep their rows but get Status 0, no stock, and a time
// stamp in name and code. Sale and purchase lines take the new name too. No savepoint is opened
// here, so a caller who needs all or nothing must hold a transaction and roll it back on FALSE. An
// empty or unknown id also gives FALSE.
BOOL CProductBLL::DeleteProd(LPCTSTR szProdID, CString& strError)
{
    const CString strProd = Text(szProdID);
    if (strProd.IsEmpty()) return FALSE;
    strError.Empty();
    const CString prod = Q(strProd);
    const CString stamp = CUtil::GetCurDateTimeString(0);
    CString sql;
    sql.Format(L"SELECT * FROM T_Prod WHERE ProdID='%s'", prod);
    CString strStock, strName, strCode, strSKUID;
    {
        // The old stock, name and code must be read before the update below overwrites them.
        CppSQLite3Query q = DB().ExecQuery(sql);
        if (q.eof()) return FALSE;
        strStock = q.getStringField(L"CurStock");
        strName = q.getStringField(L"ProdName");
        strCode = q.getStringField(L"ProdCode");
        strSKUID = q.getStringField(L"SKUID");
        q.finalize();
    }
    strSKUID.Trim();
    CString newName, newCode;
    newName.Format(L"%s-%s删除", strName, stamp);
    // A product without a code keeps an empty one instead of getting a bare mark.
    if (!strCode.IsEmpty()) newCode.Format(L"%s-%s删除", strCode, stamp);
    // Both '' and "0" are too short to count as a template, so such a product is treated as having
    // no items.
    const bool advanced = strSKUID.GetLength() > 1;

    sql.Format(L"UPDATE T_Prod SET CurStock=0,ProdName='%s',ProdCode='%s',Status='0' WHERE ProdID='%s';", Q(newName),
               Q(newCode), prod);
    DB().ExecDML(sql);
    // SaleCode here, and ProdCode in T_PurchaseList below, are matched against the product id, not
    // against the code shown to users.
    sql.Format(L"UPDATE T_SaleList Set SaleContent='%s' WHERE SaleCode='%s' ;", Q(newName), prod);
    if (DB().ExecDML(sql) < 0) return FALSE;
    sql.Format(L"UPDATE T_PurchaseList Set ProdName='%s' WHERE ProdCode='%s' ;", Q(newName), prod);
    if (DB().ExecDML(sql) < 0) return FALSE;
    sql.Format(L"DELETE FROM T_SKU WHERE SKUID='%s-CARDRULE' ;", prod);
    if (DB().ExecDML(sql) < 0) return FALSE;

    if (!advanced) {
        // This has to be the stock read at the start, as T_Prod already holds 0. It is set before
        // the packets are made; the item loop below keeps the same order.
        CUtil::SetProdOldStock(strStock);
        CVelDataCommon::MakeProdFile(strProd, L"", 0, L"");
        CVelDataCommon::MakeMobProdFile(strProd, L"", 1);
        NoticeAtCommit();
        return TRUE;
    }
    struct Item {
        CString id, code, stock, values;
    };
    std::vector<Item> items;
    // There is no filter on Status, so items deleted earlier are listed and marked again.
    sql.Format(L"SELECT * FROM T_ProdItem WHERE ProdID='%s' ", prod);
    {
        CppSQLite3Query q = DB().ExecQuery(sql);
        for (; !q.eof(); q.nextRow())
            items.push_back({q.getStringField(L"ProdItemID"), q.getStringField(L"ProdItemCode"),
                             q.getStringField(L"CurStock"), q.getStringField(L"SKUVal")});
        q.finalize();
    }
    for (const Item& it : items) {
        // The mark reads -删除 and then the stamp here, while DeleteProdItem puts the stamp first;
        // code that looks for the mark has to accept both.
        const CString values = MarkLastValue(it.values, L"-删除" + stamp);
        CString code;
        if (!it.code.IsEmpty()) code.Format(L"%s-删除%s", it.code, stamp);
        sql.Format(L"UPDATE T_ProdItem SET CurStock=0,Status='0',ProdItemCode='%s',SKUVal='%s' WHERE ProdID='%s' AND "
                   L"ProdItemID='%s'",
                   Q(code), Q(values), prod, Q(it.id));
        if (DB().ExecDML(sql) < 0) return FALSE;
        CUtil::SetProdOldStock(it.stock);
        CVelDataCommon::MakeProdFile(strProd, it.id, 0, L"");
        CVelDataCommon::MakeMobProdFile(strProd, it.id, 1);
    }
    // One notice covers the packets of all items.
    NoticeAtCommit();
    return TRUE;
}

// Deletes one item softly and takes its stock out of the product's total. An empty id counts as
// nothing to do and returns TRUE, unlike in DeleteProd. As there, no savepoint is opened, so after
// FALSE the earlier statements are undone only by a transaction of the caller's.
BOOL CProductBLL::DeleteProdItem(LPCTSTR szProdID, LPCTSTR szProdItemID, CString& strError)
{
    const CString strProd = Text(szProdID), strItem = Text(szProdItemID);
    if (strProd.IsEmpty() || strItem.IsEmpty()) return TRUE;
    const CString prod = Q(strProd), item = Q(strItem);
    CString sql;
    sql.Format(L"SELECT COUNT(*)  FROM T_ProdItem WHERE ProdID='%s' AND Status='1'", prod);
    // With a single active item left the whole product is deleted, so that no active product
    // remains without items.
    if (DB().ExecForScalarInt(sql) == 1) return DeleteProd(strProd, strError);

    strError.Empty();
    const CString stamp = CUtil::GetCurDateTimeString(0);
    sql.Format(L"SELECT CurStock FROM T_ProdItem WHERE ProdID='%s' AND ProdItemID='%s'", prod, item);
    // Read before the update sets CurStock to 0; the value is needed again for the stock entry
    // further down.
    const double dOld = ScalarDouble(sql);
    CString strOld;
    strOld.Format(L"%0.8lf", dOld);
    CUtil::SetProdOldStock(strOld);

    sql.Format(L"SELECT SKUVal FROM T_ProdItem WHERE ProdID='%s' AND ProdItemID='%s'", prod, item);
    // Reused below as the property text of sale and purchase lines, so these show the mark as
    // well.
    const CString values = MarkLastValue(DB().ExecForScalarStr(sql), L"-" + stamp + L"删除");
    sql.Format(L"SELECT ProdItemCode FROM T_ProdItem WHERE ProdID='%s' AND ProdItemID='%s'", prod, item);
    const CString oldCode = DB().ExecForScalarStr(sql);
    CString code;
    if (!oldCode.IsEmpty()) code.Format(L"%s-%s删除", oldCode, stamp);

    sql.Format(L"UPDATE T_ProdItem SET CurStock=0,SKUVal='%s',ProdItemCode='%s',Status='0' WHERE ProdID='%s' AND "
               L"ProdItemID='%s';",
               Q(values), Q(code), prod, item);
    if (DB().ExecDML(sql) < 0) {
        strError = L"删除货品资料失败！";
        return FALSE;
    }
    // An item without stock changes no totals, but other machines still
    // learn of its deletion.
    if (std::fabs(dOld) < 1e-6) {
        // The total, the stock entry and the old sale and purchase lines are left as they are on
        // this path.
        CVelDataCommon::MakeProdFile(strProd, strItem, 1, L"");
        CVelDataCommon::MakeMobProdFile(strProd, strItem, 1);
        return TRUE;
    }

    // The item already has Status 0 and drops out of the sum. With items of 3 and 5, deleting the
    // first gives a total of 5 and a stock entry of -3. If no active item is left, SUM is NULL and
    // ScalarDouble turns it into 0.
    sql.Format(L" SELECT SUM(CurStock) AS CurStock FROM T_ProdItem WHERE ProdID='%s' AND Status='1'", prod);
    const double dTotal = ScalarDouble(sql);
    sql.Format(L"UPDATE T_Prod SET CurStock=%lf  WHERE ProdID='%s'", dTotal, prod);
    if (DB().ExecDML(sql) < 0) {
        strError = L"更新主货品库存失败！";
        return FALSE;
    }
    DB().InsertProdStock(strProd, strItem, L"删除货品", L"", Now(), L"删除货品明细", -dOld, 0);
    const CString shown = CUtil::GetProdSKUValSpeed(values);
    sql.Format(L"UPDATE T_SaleList Set SaleProperty='%s' WHERE SaleCode='%s' AND SaleItemID='%s';", Q(shown), prod,
               item);
    DB().ExecDML(sql);
    sql.Format(L"UPDATE T_PurchaseList Set ProdProperty='%s' WHERE ProdCode='%s' AND ProdItemID='%s';", Q(shown), prod,
               item);
    DB().ExecDML(sql);
    CVelDataCommon::MakeProdFile(strProd, strItem, 1, L"");
    CVelDataCommon::MakeMobProdFile(strProd, strItem, 1);
    return TRUE;
}

// Removes the rows for good, unlike DeleteProd, which only marks them. It stops at the first
// statement that fails; those before it stay done unless the caller's transaction is rolled back.
BOOL CProductBLL::PurgeProd(LPCTSTR szProdID, CString& strError)
{
    strError.Empty();
    const CString prod = Q(Text(szProdID));
    // Each text is formatted with the id passed twice. Only the T_ProdBOM statement uses the
    // second one, since a product can stand on either side there; the others ignore it. A new
    // statement may hold at most two %s, both for the product id.
    const wchar_t* const statements[] = {
        L"DELETE FROM T_ProdItem WHERE ProdID='%s'",  L"DELETE FROM T_ProdStock WHERE ProdID='%s'",
        L"DELETE FROM T_ProdCost WHERE ProdID='%s'",  L"DELETE FROM T_ProdPrice WHERE ProdID='%s'",
        L"DELETE FROM T_Prod WHERE ProdID='%s'",      L"DELETE FROM T_MultiUnit WHERE ProdID='%s'",
        L"DELETE FROM T_ProdBOM WHERE RelProdID='%s' OR MainProdID='%s'",
    };
    // Declared outside the try so that the handlers can log the statement that was running.
    CString sql;
    BOOL bOk = TRUE;
    try {
        for (const wchar_t* s : statements) {
            sql.Format(s, prod, prod);
            if (DB().ExecDML(sql) < 0) {
                bOk = FALSE;
                break;
            }
        }
    } catch (CppSQLite3Exception& e) {
        CString strLog;
        strLog.Format(L"删除货品资料错误! sql=%s;err=%s", sql, e.errorMessage());
        Log(strLog);
        strError = L"删除货品错误！";
        bOk = FALSE;
    } catch (...) {
        CString strLog;
        strLog.Format(L"删除货品资料错误! sql=%s;", sql);
        Log(strLog);
        strError = L"删除货品资料错误! ";
        bOk = FALSE;
    }
    // The other machines may have received the product already.
    const CString strProd = Text(szProdID);
    CVelDataCommon::MakeDelProdFile(strProd, L"", 1, L"");
    CVelDataCommon::MakeMobProdFile(strProd, L"", 1);
    return bOk;
}
