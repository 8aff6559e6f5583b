// Start-up repairs of product, stock and picture data.
#include "VelMainBLL.h"

#include "FileSystem.h"
#include "MainBLLSupport.h"
#include "Util.h"
#include "VelImageOprate.h"

#include <cwchar>

using namespace vel::mainbll;

// Repairs stored data in place: stock log dates and opening stock, product type flags, SKU values,
// and product picture files. The methods share no state beyond the database and the picture
// folder. They follow one pattern: read the rows into a vector, let the query go out of scope,
// then write inside a named savepoint that is released only after the last statement succeeded.
// SQL errors are logged and become FALSE, so a caller sees only success or failure.
BOOL CVelMainBLL::RepairStockLogDates()
{
    // current always holds the statement about to run, because the catch block logs it together
    // with the error text.
    CString current = L"SELECT COUNT(*) FROM T_ProdStock WHERE length(ChangeDate)>11";
    try {
        if (static_cast<int>(ScalarDouble(current)) == 0) return TRUE;
        struct Item {
            CString prod, item;
            double stock;
        };
        std::vector<Item> items;
        // Must run before the delete below, which removes rows this query uses to find the
        // affected products. DISTINCT gives one entry per product and item however many long dates
        // they have.
        current = L"SELECT DISTINCT A.ProdID, A.ProdItemID, trim(B.CurStock) FROM T_ProdStock A JOIN V_PRODLISTEX B ON "
                  L"A.ProdID=B.ProdID AND A.ProdItemID=B.ProdItemID WHERE length(A.ChangeDate)>11";
        {
            CppSQLite3Query q = Db().ExecQuery(current);
            for (; !q.eof(); q.nextRow())
                items.push_back({q.getStringField(0, L""), q.getStringField(1, L""),
                                 std::wcstod(q.getStringField(2, L"0").GetString(), nullptr)});
        }
        if (items.empty()) return TRUE;
        Savepoint sp(L"RepairStockDates");
        // Has to come before the dates are cut: it picks its rows by length, and after the cut
        // none would match.
        current = L"DELETE FROM T_ProdStock WHERE length(ChangeDate)>11 AND ChangeType NOT IN('初始库存','销售出货','采购进货');";
        Db().ExecDML(current);
        // Keeps the day only, so "2024-03-05 14:20:00" becomes "2024-03-05".
        current = L"UPDATE T_ProdStock Set ChangeDate=SUBSTR(ChangeDate,1,10) WHERE length(ChangeDate)>10;";
        Db().ExecDML(current);
        for (const Item& it : items) {
            current.Format(L"SELECT IFNULL(SUM([Count]),0) AS Stock FROM T_ProdStock WHERE ProdID='%s' AND ProdItemID='%s' "
                           L"AND ChangeType IN('销售出货','采购进货');",
                           Q(it.prod), Q(it.item));
            // The opening count is whatever makes opening, sales and purchases add up to the
            // current stock. With a stock of 50 and logged movements summing to 40, it becomes 10;
            // it can also be negative.
            const double opening = it.stock - ScalarDouble(current);
            current.Format(L"SELECT COUNT(*) FROM T_ProdStock WHERE ProdID='%s' AND ProdItemID='%s' AND ChangeType ='初始库存';",
                           Q(it.prod), Q(it.item));
            if (static_cast<int>(ScalarDouble(current)) < 1) {
                if (!it.item.IsEmpty())
                    current.Format(L"SELECT CreateDate FROM T_ProdItem WHERE ProdID='%s' AND ProdItemID='%s' ", Q(it.prod),
                                   Q(it.item));
                else
                    current.Format(L"SELECT CreateDate FROM T_Prod WHERE ProdID='%s'", Q(it.prod));
                CString strDate = Scalar(current);
                // An opening row needs a date even when the product or item has no creation date.
                if (strDate.IsEmpty()) strDate = L"2013-01-01";
                // Not a statement, only a label for the log should the insert throw.
                current = L"InsertProdStock";
                if (!Db().InsertProdStock(it.prod, it.item, L"初始库存", L"", strDate, L"", opening, 0)) return FALSE;
            } else {
                current.Format(L"UPDATE T_ProdStock SET [Count]=%0.8lf WHERE ProdID='%s' AND ProdItemID='%s' AND ChangeType "
                               L"='初始库存';",
                               opening, Q(it.prod), Q(it.item));
                Db().ExecDML(current);
            }
        }
        sp.Release();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), current);
        return FALSE;
    }
}

// Rebuilds TypeFlag in two passes. The first marks products and items that head a bill of
// materials; the second reads T_Prod again and derives the remaining bits, so it depends on the
// first batch having been executed already.
BOOL CVelMainBLL::RepairProdTypeFlags()
{
    CString current;
    try {
        Savepoint sp(L"RepairTypeFlags");
        // 192 is 128 + 64, so bit 64 is set under either setting and the second pass can test for
        // it alone.
        const int nBom = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"AUTOEXPANDPROD", L"0") == L"1" ? 192 : 64;
        std::vector<CString> statements;
        current = L"SELECT MainProdID,MainProdItemID FROM T_ProdBOM  GROUP BY MainProdID";
        {
            CppSQLite3Query q = Db().ExecQuery(current);
            for (; !q.eof(); q.nextRow()) {
                const CString strItem = q.getStringField(1, L"");
                if (strItem.IsEmpty())
                    current.Format(L"UPDATE T_Prod SET TypeFlag=%d WHERE ProdID='%s'", nBom, Q(q.getStringField(0, L"")));
                else
                    current.Format(L"UPDATE T_ProdItem SET TypeFlag=%d WHERE ProdItemID='%s'", nBom, Q(strItem));
                statements.push_back(current);
            }
        }
        for (const CString& sql : statements) {
            current = sql;
            Db().ExecDML(sql);
        }
        statements.clear();
        current = L"SELECT * FROM T_Prod";
        {
            CppSQLite3Query q = Db().ExecQuery(current);
            for (; !q.eof(); q.nextRow()) {
                int nFlag = q.getIntField(L"TypeFlag", 0);
                // A SKUID overrides everything, including bit 64. Otherwise a flag with bit 64
                // keeps its bits and gains 1, and any other flag restarts at 1. For example, 192
                // on a product with IsWeight "1" becomes 192 + 1 + 4 = 197.
                if (!q.getStringField(L"SKUID", L"").IsEmpty())
                    nFlag = 2;
                else if (nFlag & 64)
                    nFlag |= 1;
                else
                    nFlag = 1;
                if (q.getStringField(L"IsIMEI", L"") == L"1") nFlag |= 8;
                if (q.getStringField(L"IsWeight", L"") == L"1") nFlag |= 4;
                // IS NOT also matches a NULL TypeFlag, which <> would skip, and leaves rows that
                // already have the right value unwritten.
                current.Format(L"UPDATE T_Prod SET  TypeFlag=%d WHERE ProdID='%s' AND TypeFlag IS NOT %d", nFlag,
                               Q(q.getStringField(L"ProdID", L"")), nFlag);
                statements.push_back(current);
            }
        }
        statements.push_back(L"UPDATE T_PurchaseList SET  ProdSNOFlag=8 WHERE ProdSNOFlag>0 AND ProdSNOFlag<>8;");
        statements.push_back(L"UPDATE T_SaleList SET  ProdSNOFlag=8 WHERE ProdSNOFlag>0 AND ProdSNOFlag<>8;");
        for (const CString& sql : statements) {
            current = sql;
            Db().ExecDML(sql);
        }
        sp.Release();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), current);
        return FALSE;
    } catch (...) {
        Log(L"RepairV2507 ERROR");
        return FALSE;
    }
}

BOOL CVelMainBLL::RepairSKUVal()
{
    try {
        std::vector<std::pair<CString, CString>> items;
        {
            CppSQLite3Query q = Db().ExecQuery(L"SELECT ProdItemID,SKUVal FROM T_ProdItem ");
            for (; !q.eof(); q.nextRow()) items.emplace_back(q.getStringField(0, L""), q.getStringField(1, L""));
        }
        Savepoint sp(L"RepairSKUVal");
        // Passes each stored value back through SaveProdSKU; the first refusal returns before
        // Release.
        for (const auto& [item, val] : items)
            if (!Db().SaveProdSKU(item, val)) return FALSE;
        sp.Release();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), L"RepairSKUVal");
        return FALSE;
    }
}

namespace {

// A picture code names a file in the picture folder, never a path.
bool IsPlainCode(const CString& code)
{
    // An empty code would name a file called just ".jpg". Separators, a drive colon or ".." could
    // lead out of the folder.
    return !code.IsEmpty() && code.FindOneOf(L"\\/:") < 0 && code.Find(L"..") < 0;
}

// Moves the pictures kept under a code to the name of their product or SKU
// item; the picture rows of the codes moved are collected for deletion.
void MovePictures(const wchar_t* sql, std::vector<CString>& deletes)
{
    const CString folder = CUtil::GetCurrentPath();
    std::vector<std::pair<CString, CString>> rows;
    {
        CppSQLite3Query q = Db().ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) rows.emplace_back(q.getStringField(0, L""), q.getStringField(1, L""));
    }
    for (const auto& [id, code] : rows) {
        if (!IsPlainCode(code)) continue;
        CVelImageOprate::GetImage(&Db().m_db, code);
        // With equal names, source and target are the same file, and the DeleteFile below would
        // destroy the picture.
        if (code == id || !IsPlainCode(id)) continue;
        CString from, to;
        from.Format(L"%s\\userPicFolder\\%s.jpg", folder, code);
        // Without a file nothing is queued, so the picture row stays in the database.
        if (!CUtil::FileIsExist(from)) continue;
        to.Format(L"%s\\userPicFolder\\%s.jpg", folder, id);
        // MoveFile fails when the target exists, so an older picture under the id is removed
        // first.
        DeleteFile(to);
        MoveFile(from, to);
        CUtil::CopyPictureToUpload(id + L".jpg");
        CString del;
        del.Format(L"DELETE FROM T_UserPicture WHERE PictureCode='%s'", Q(code));
        // Deletion waits until both tables have been walked, so a code shared by several products
        // or items still has its picture row when the later ones are handled.
        deletes.push_back(del);
    }
}

} // namespace

BOOL CVelMainBLL::RepairProdPictures()
{
    const CString folder = CUtil::GetCurrentPath();
    CUtil::DirIsExist(folder + L"\\userPicFolder", 1);
    CUtil::DirIsExist(folder + L"\\userPicFolderUp", 1);
    std::vector<CString> deletes;
    try {
        MovePictures(L"SELECT ProdID,Img FROM T_Prod ", deletes);
        MovePictures(L"SELECT ProdItemID,Img FROM T_ProdItem ", deletes);
        {
            // Covers the row deletions only; files already moved stay moved if one of them fails.
            Savepoint sp(L"RepairPictures");
            for (const CString& sql : deletes) Db().ExecDML(sql);
            sp.Release();
        }
        // SQLite refuses VACUUM inside a transaction, so it runs after the savepoint has been
        // released and is skipped when the caller has a transaction open.
        if (!deletes.empty() && !InTransaction()) Db().ExecDML(L"VACUUM");
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), L"RepairProdPictures");
        return FALSE;
    }
}
