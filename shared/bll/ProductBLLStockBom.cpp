// CProductBLL: assembly lists, assembling and dismantling.
#include "ProductBLL.h"

#include "MainBLLSupport.h"
#include "ProductBLLStockCommon.h"
#include "SqlEscape.h"
#include "Util.h"

#include <cmath>
#include <vector>

using namespace vel::stock;
using vel::mainbll::Savepoint;

// Keeps the component list of a product or item in T_ProdBOM and uses it to turn components into
// finished goods and back. SaveProdBom replaces a list and sets flag bits on its owner through
// SetProdBomFlag; ExistsProdBomItem looks up one component. AssembleProd reads the saved list,
// books a stock record per component and one for the main product, and moves the matching stock
// through MoveStock. SaveProdBom and AssembleProd work under a Savepoint and reach Release only at
// the end of the success path, so a failing path has to leave before it.
BOOL CProductBLL::SaveProdBom(CString strMainProdID, CString strMainProdItemID, int iExpand,
                              const CStringArray& arrLines)
{
    CDBAdapter& db = DB();
    try {
        // Inside the caller's transaction when there is one.
        Savepoint txn(L"SaveProdBom");
        CString sql;
        // The old list is removed first and rebuilt from arrLines, so a component missing from
        // arrLines is dropped.
        sql.Format(L"DELETE FROM T_ProdBOM WHERE MainProdID='%s' AND MainProdItemID='%s'", SqlEscape(strMainProdID),
                   SqlEscape(strMainProdItemID));
        db.ExecDML(sql);
        // The statements are collected first and run after the loop, so a malformed line ends the
        // call before any new row is written.
        std::vector<CString> inserts;
        const CString strNow = Now();
        for (const CString& line : arrLines) {
            CStringArray parts;
            // splitString trims the whole line; a line ending in "|" keeps its empty ratio.
            CUtil::splitString(line, '|', parts);
            // A line holds product id, item id and ratio, as in "P1|I1|0.5".
            if (parts.GetSize() < 3) return FALSE;
            CString strRatio = parts[2];
            strRatio.Trim();
            // The ratio goes into the statement unquoted: only a number may.
            double dRatio = 1.0;
            // An empty ratio keeps the default 1.0, while text that is no number rejects the whole
            // list. "0.5" is stored as 0.50000, and decimals beyond the fifth are rounded.
            if (!strRatio.IsEmpty() && !ParseNumber(strRatio, dRatio)) return FALSE;
            CString ins;
            ins.Format(L"INSERT INTO T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount,CreateDate) "
                       L"VALUES ('%s','%s','%s','%s',%0.5lf,'%s')",
                       SqlEscape(strMainProdID), SqlEscape(strMainProdItemID), SqlEscape(parts[0]),
                       SqlEscape(parts[1]), dRatio, strNow);
            inserts.push_back(ins);
        }
        for (const CString& ins : inserts) db.ExecDML(ins);
        SetProdBomFlag(strMainProdID, strMainProdItemID, iExpand);
        txn.Release();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        Log(CString(L"SaveProdBom ERROR:") + e.errorMessage());
        return FALSE;
    }
}

// A component counts as present only when all four ids match. An SQL error is not caught here and
// reaches the caller.
BOOL CProductBLL::ExistsProdBomItem(CString strMainProdID, CString strMainProdItemID, CString strRelProdID,
                                    CString strRelProdItemID)
{
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_ProdBOM WHERE MainProdID='%s' AND MainProdItemID='%s' AND RelProdID='%s' AND "
               L"RelProdItemID='%s'",
               SqlEscape(strMainProdID), SqlEscape(strMainProdItemID), SqlEscape(strRelProdID),
               SqlEscape(strRelProdItemID));
    CppSQLite3Query q = DB().ExecQuery(sql);
    const bool found = !q.eof() && q.getIntField(0, 0) > 0;
    q.finalize();
    return found ? TRUE : FALSE;
}

BOOL CProductBLL::SetProdBomFlag(CString strProdID, CString strProdItemID, int iExpand)
{
    CDBAdapter& db = DB();
    // An item id of two or more characters puts the flag on the item row; a shorter one puts it on
    // the product row.
    const bool onItem = strProdItemID.GetLength() >= 2;
    CString sql;
    if (onItem)
        sql.Format(L"SELECT TypeFlag FROM T_ProdItem WHERE ProdItemID='%s'", SqlEscape(strProdItemID));
    else
        sql.Format(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='%s'", SqlEscape(strProdID));
    int flag = 0;
    {
        CppSQLite3Query q = db.ExecQuery(sql);
        if (!q.eof()) flag = q.getIntField(0, 0);
        q.finalize();
    }
    // Bit 0x40 is set either way and 0x80 follows iExpand; the other bits are kept, which is why
    // the flag is read first. Flag 0x02 becomes 0xC2 with iExpand 1, and a later call with iExpand
    // 0 makes it 0x42.
    flag = iExpand != 0 ? (flag | 0xC0) : ((flag & ~0x80) | 0x40);
    if (onItem)
        sql.Format(L"UPDATE T_ProdItem SET TypeFlag=%d WHERE ProdItemID='%s'", flag, SqlEscape(strProdItemID));
    else
        sql.Format(L"UPDATE T_Prod SET TypeFlag=%d WHERE ProdID='%s'", flag, SqlEscape(strProdID));
    // Only a negative result is a failure, so an id that matches no row still returns TRUE.
    return db.ExecDML(sql) >= 0 ? TRUE : FALSE;
}

namespace {

struct BomLine {
    CString prod, item, ratio;
};

double ReadStock(CDBAdapter& db, const CString& sql)
{
    CppSQLite3Query q = db.ExecQuery(sql);
    // A missing row and a NULL stock both read as 0.
    const double d = q.eof() ? 0.0 : q.getFloatField(0, 0.0);
    q.finalize();
    return d;
}

// Moves the stock of one product or item by dDelta; an item also resets its
// product's stock to the sum of the active items. sqlRun receives each
// statement before it runs, for the error log.
void MoveStock(CDBAdapter& db, const CString& strProd, CString strItem, double dDelta, CString& sqlRun)
{
    strItem.Trim();
    const bool onItem = !strItem.IsEmpty();
    const LPCTSTR table = onItem ? L"T_ProdItem" : L"T_Prod";
    const LPCTSTR keyColumn = onItem ? L"ProdItemID" : L"ProdID";
    const CString key = SqlEscape(onItem ? strItem : strProd);
    CString sql;
    sql.Format(L"SELECT CurStock FROM %s WHERE %s='%s'", table, keyColumn, key);
    sqlRun = sql;
    const double dOld = ReadStock(db, sql);
    // The sum is made here and not in SQL, because NULL plus a number stays NULL there. With the
    // old stock read as 0, a delta of -1.5 on a NULL stock stores -1.5.
    sql.Format(L"UPDATE %s SET CurStock=%0.8lf WHERE %s='%s'", table, dOld + dDelta, keyColumn, key);
    sqlRun = sql;
    db.ExecDML(sql);
    if (onItem) {
        // SumItemStock builds its own SQL, so the log gets a tag naming the step instead of the
        // statement.
        sqlRun = L"SumItemStock " + strProd;
        SumItemStock(strProd, true);
    }
}

} // namespace

BOOL CProductBLL::AssembleProd(CString strProdID, CString strProdItemID, int iAssemble, double dCount)
{
    // Negative counts are refused too: the direction comes from iAssemble, not from the sign of
    // dCount.
    if (dCount < 0.0001) return FALSE;
    CDBAdapter& db = DB();
    const bool assemble = iAssemble != 0;
    const CString strToday = Now().Left(10);
    CString sql;
    try {
        Savepoint txn(L"AssembleProd");
        sql.Format(L"SELECT RelProdID,RelProdItemID,NumCount FROM T_ProdBOM WHERE MainProdID='%s' AND "
                   L"MainProdItemID='%s' ORDER BY ID ASC",
                   SqlEscape(strProdID), SqlEscape(strProdItemID));
        // The list is copied and the query finalized before stock changes, so no read is open on
        // the connection during the writes.
        std::vector<BomLine> lines;
        {
            CppSQLite3Query q = db.ExecQuery(sql);
            for (; !q.eof(); q.nextRow()) {
                BomLine l;
                l.prod = q.getStringField(0, L"");
                l.item = q.getStringField(1, L"");
                l.ratio = q.getStringField(2, L"");
                lines.push_back(l);
            }
            q.finalize();
        }
        if (lines.empty()) {
            Log(L"获取BOM清单失败=空！");
            return FALSE;
        }
        for (const BomLine& l : lines) {
            // A component without a ratio ends the whole operation, even if earlier components
            // were already booked; the savepoint is left unreleased.
            if (l.ratio.IsEmpty()) return FALSE;
            // The amount is made positive and gets its sign from the direction below. Ratio 0.5
            // with dCount 3 gives 1.5, booked as -1.5 when assembling and +1.5 when dismantling.
            const double dAmount = std::fabs(ToNumber(l.ratio) * dCount);
            sql = L"InsertProdStock " + l.prod;
            // A false result is turned into an exception so that it ends in the same handler as an
            // SQL error, with sql naming the failed step.
            if (!db.InsertProdStock(l.prod, l.item, assemble ? L"组装消耗" : L"拆卸增加", L"", strToday,
                                    L"该货品为组装配件", assemble ? -dAmount : dAmount, 0))
                throw CppSQLite3Exception(CPPSQLITE_ERROR, L"InsertProdStock");
            MoveStock(db, l.prod, l.item, assemble ? -dAmount : dAmount, sql);
        }
        const double dMain = std::fabs(dCount);
        // The main product moves opposite to its components: up when assembling, down when
        // dismantling.
        MoveStock(db, strProdID, strProdItemID, assemble ? dMain : -dMain, sql);
        sql = L"InsertProdStock " + strProdID;
        if (!db.InsertProdStock(strProdID, strProdItemID, assemble ? L"组装增加" : L"拆卸减少", L"", strToday,
                                L"该货品为组装货品", assemble ? dMain : -dMain, 0))
            throw CppSQLite3Exception(CPPSQLITE_ERROR, L"InsertProdStock");
        txn.Release();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        CString strLog;
        strLog.Format(L"配件组装失败 sql=%s,ERR:%s", sql, e.errorMessage());
        Log(strLog);
        return FALSE;
    }
}
