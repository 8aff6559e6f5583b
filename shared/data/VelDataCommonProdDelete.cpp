// Removing a product, or one SKU item of it, with its stock, cost and price
// history, multiple units and assembly links.
#include "DBAdapter.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"

namespace {

// All of the statements or none: a savepoint inside the caller's
// transaction, a transaction of its own without one.
int RunAll(std::initializer_list<LPCTSTR> statements, const CString& key, const CString& itemKey)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // Declared outside the try so that the handlers can name the statement that was running when
    // it failed.
    LPCTSTR running = L"";
    try {
        db.ExecDML(L"SAVEPOINT vel_proddel;");
        try {
            for (LPCTSTR sql : statements) {
                running = sql;
                // The number of bound values has to fit the statement. One that names ?2 has two
                // parameters in SQLite even when ?1 does not appear, so it takes both keys; the
                // others take only the first.
                if (CString(sql).Find(L"?2") >= 0)
                    db.ExecBound(sql, {key, itemKey});
                else
                    db.ExecBound(sql, {key});
            }
        } catch (...) {
            // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow
            // before the error goes on to the outer handlers.
            db.ExecDML(L"ROLLBACK TO SAVEPOINT vel_proddel;");
            db.ExecDML(L"RELEASE SAVEPOINT vel_proddel;");
            throw;
        }
        db.ExecDML(L"RELEASE SAVEPOINT vel_proddel;");
        return 1;
    } catch (CppSQLite3Exception& e) {
        CString line;
        line.Format(L"删除货品资料错误! sql=%s;err=%s", running, CString(e.errorMessage()).GetString());
        CSuperLog::WriteLog(line, 1, true);
    } catch (...) {
        CString line;
        line.Format(L"删除货品资料错误! sql=%s;", running);
        CSuperLog::WriteLog(line, 1, true);
    }
    return 0;
}

bool IsHost() { return CUtil::GetMemoryValue(L"_ISCLIENT") != L"1"; }

} // namespace

// The delete packet is written only after all tables were cleared, so a failed removal is not
// announced. Assembly links go whether the product is the part or the main product.
int CVelDataCommon::DeleteProd(CString strProdID, CString strDataKey)
{
    if (!RunAll({L"DELETE FROM T_ProdItem WHERE ProdID=?1", L"DELETE FROM T_ProdStock WHERE ProdID=?1",
                 L"DELETE FROM T_ProdCost WHERE ProdID=?1", L"DELETE FROM T_ProdPrice WHERE ProdID=?1",
                 L"DELETE FROM T_Prod WHERE ProdID=?1", L"DELETE FROM T_MultiUnit WHERE ProdID=?1",
                 L"DELETE FROM T_ProdBOM WHERE RelProdID=?1 OR MainProdID=?1"},
                strProdID, CString()))
        return 0;
    if (IsHost()) MakeDelProdFile(strProdID, L"", 1, strDataKey);
    return 1;
}

// Removing the only item removes the whole product, so no product is left without items. Otherwise
// just the item goes and the product's stock is summed again.
int CVelDataCommon::DeleteProdItem(CString strProdID, CString strProdItemID, CString strDataKey)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    try {
        const CString n = db.ScalarBound(L"SELECT COUNT(*) AS ProdItemCount FROM T_ProdItem WHERE ProdID=?",
                                         {strProdID}, L"0");
        if (n == L"1") return DeleteProd(strProdID, strDataKey);
    } catch (...) {
        // If the items cannot be counted, nothing is removed.
        return 0;
    }
    // The stock update has to come last, when the item is gone: live items of 4 and 6 leave 4
    // after the second is removed. It names only ?1, so RunAll binds it the product id alone.
    if (!RunAll({L"DELETE FROM T_ProdItem WHERE ProdItemID=?2", L"DELETE FROM T_ProdStock WHERE ProdItemID=?2",
                 L"DELETE FROM T_ProdCost WHERE ProdItemID=?2", L"DELETE FROM T_ProdPrice WHERE ProdItemID=?2",
                 L"DELETE FROM T_ProdBOM WHERE RelProdItemID=?2 OR MainProdItemID=?2",
                 L"UPDATE T_Prod SET CurStock=(SELECT IFNULL(SUM(CurStock),0) FROM T_ProdItem WHERE ProdID=?1 AND "
                 L"Status='1') WHERE ProdID=?1"},
                strProdID, strProdItemID))
        return 0;
    if (IsHost()) MakeDelProdFile(strProdID, strProdItemID, 1, strDataKey);
    return 1;
}
