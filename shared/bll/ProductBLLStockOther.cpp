// CProductBLL: other stock in/out records and their print data.
#include "ProductBLL.h"

#include "ProductBLLStockCommon.h"
#include "SqlEscape.h"
#include "Util.h"

#include <cmath>
#include <vector>

using namespace vel::stock;

namespace {

// Moves the stock of a product, or of an item and then its product (the sum
// of all its items), by dDelta. The item is found by its id alone.
void MoveOtherStock(CDBAdapter& db, const CString& strProdID, const CString& strProdItemID, double dDelta)
{
    CString sql;
    if (!strProdItemID.IsEmpty()) {
        // The parentheses keep a negative delta readable as its own term: -3 gives
        // CurStock+(-3.000000).
        sql.Format(L"UPDATE T_ProdItem SET CurStock =CurStock+(%lf) WHERE ProdItemID='%s'", dDelta,
                   SqlEscape(strProdItemID));
        db.ExecDML(sql);
        // The product total is recomputed from its items rather than shifted by dDelta, so it
        // equals their sum afterwards.
        SumItemStock(strProdID, false);
    } else {
        sql.Format(L"UPDATE T_Prod SET CurStock =CurStock+(%lf) WHERE ProdID='%s'", dDelta, SqlEscape(strProdID));
        db.ExecDML(sql);
    }
}

// The text ends in a blank so that callers can append their WHERE directly. The left joins keep a
// stock row whose product, customer or user no longer exists. IFNULL turns a NULL item id into ''
// so that such a row can match a view row with an empty item id.
const LPCTSTR kSelectRows =
    L"SELECT A.BillCode,A.ID,A.ProdID,A.ProdItemID,A.ChangeDate,A.ChangeType,A.Count,A.Price,A.FileKey,A.RelFileKey,"
    L"A.Remark,B.ProdName,B.ProdCode,B.SKUVal,B.UnitName,C.CustCode,C.CustName,D.UserName,A.UserID "
    L"FROM T_ProdStock AS A LEFT JOIN V_PRODLISTEX AS B ON A.ProdID=B.ProdID AND IFNULL(A.ProdItemID,'')=B.ProdItemID "
    L"LEFT JOIN T_Customer AS C ON A.CustCode=C.CustCode LEFT JOIN T_User AS D ON A.UserID=D.ID ";

} // namespace

// Moves the stock by dCount, whose sign is the direction, and then records the change with the
// same sign, which DeleteOtherStockBill needs to undo it. An empty strFileKey receives a new key;
// passing that key again puts further rows on the same bill. The two steps are separate statements
// and no transaction is opened here, so keeping them together is up to the caller.
int CProductBLL::SaveOtherStockItem(CString strBillCode, CString strProdID, CString strProdItemID,
                                    CString strChangeDate, CString strChangeType, CString strRemark, CString strUserID,
                                    CString strCustCode, CString strRelFileKey, double dCount, double dPrice,
                                    CString& strFileKey)
{
    if (strFileKey.IsEmpty()) strFileKey = NewKey();
    CDBAdapter& db = DB();
    MoveOtherStock(db, strProdID, strProdItemID, dCount);
    CString sql;
    sql.Format(L"INSERT INTO T_ProdStock(BillCode,FileKey,ProdID,ProdItemID,CustCode,ChangeDate,ChangeType,Count,Price,"
               L"Remark,RelFileKey,UserID,CreateDate) VALUES ('%s','%s','%s','%s','%s','%s','%s',%lf,%lf,'%s','%s',%d,"
               L"'%s')",
               SqlEscape(strBillCode), SqlEscape(strFileKey), SqlEscape(strProdID), SqlEscape(strProdItemID),
               SqlEscape(strCustCode), SqlEscape(strChangeDate), SqlEscape(strChangeType), dCount, dPrice,
               SqlEscape(strRemark), SqlEscape(strRelFileKey), ToInt(strUserID), Now());
    return db.ExecDML(sql) >= 0 ? 1 : 0;
}

// The query is returned open, so the caller reads it and finalizes it. Rows come in id order.
CppSQLite3Query CProductBLL::GetOtherStockBill(CString strFileKey)
{
    CString sql;
    sql.Format(L"%sWHERE A.FileKey='%s' ORDER BY A.ID ASC", kSelectRows, SqlEscape(strFileKey));
    return DB().ExecQuery(sql);
}

// Undoes the stock change of each row under the key and then deletes the rows. An empty key or a
// key without rows returns 1, as there is nothing to undo.
int CProductBLL::DeleteOtherStockBill(CString strFileKey)
{
    if (strFileKey.IsEmpty()) return 1;
    CDBAdapter& db = DB();
    const CString key = SqlEscape(strFileKey);
    CString sql;
    sql.Format(L"SELECT ProdID,ProdItemID,Count FROM T_ProdStock WHERE FileKey='%s'", key);
    struct Row {
        CString prod, item;
        double count;
    };
    // Rows are copied out first, so the query is closed before the stock updates run.
    std::vector<Row> rows;
    {
        CppSQLite3Query q = db.ExecQuery(sql);
        for (; !q.eof(); q.nextRow())
            rows.push_back({q.getStringField(0, L""), q.getStringField(1, L""), q.getFloatField(2, 0.0)});
        q.finalize();
    }
    if (rows.empty()) return 1;
    for (const Row& r : rows) {
        // The stored count is signed, so its negative reverses it: a row of -3 puts 3 back. Counts
        // within 0.0000001 of zero have nothing to move.
        if (std::fabs(r.count) > 0.0000001) MoveOtherStock(db, r.prod, r.item, -r.count);
    }
    sql.Format(L"DELETE FROM T_ProdStock WHERE FileKey='%s'", key);
    // A row left behind (a trigger that skipped it) keeps a change whose stock was just undone.
    return db.ExecDML(sql) == static_cast<int>(rows.size()) ? 1 : 0;
}

// Builds the statements that fill B_STOCKCHANGE, one row per stock record, for the caller to run
// in order. When no usable id or no record is found it returns 0 and leaves arrSql as it was.
int CProductBLL::MakeStockChangePrintData(CStringArray& arrSql, CString strIDs)
{
    // The ids go into an IN list unquoted: only whole numbers are kept.
    CStringArray parts;
    CUtil::splitString(strIDs, ',', parts);
    CString ids;
    for (CString id : parts) {
        id.Trim();
        // Eighteen digits fit a signed 64-bit integer whatever their value. "12, x,7" becomes
        // "12,7": blanks are trimmed and the bad entry is skipped, not reported.
        bool digits = !id.IsEmpty() && id.GetLength() <= 18;
        for (int i = 0; digits && i < id.GetLength(); ++i) digits = id[i] >= L'0' && id[i] <= L'9';
        if (!digits) continue;
        if (!ids.IsEmpty()) ids += L",";
        ids += id;
    }
    if (ids.IsEmpty()) return 0;
    CString sql;
    sql.Format(L"%sWHERE A.ID IN (%s) ORDER BY A.ChangeDate DESC,A.ID DESC", kSelectRows, ids);
    CppSQLite3Query q = DB().ExecQuery(sql);
    if (q.eof()) {
        q.finalize();
        return 0;
    }
    arrSql.RemoveAll();
    // Must stay the first statement, since it clears the rows of the previous print.
    arrSql.Add(L"DELETE FROM B_STOCKCHANGE");
    const CString strTitles = CUtil::GetMemoryValue(L"SKUVAL");
    for (; !q.eof(); q.nextRow()) {
        const CString type = q.getStringField(L"ChangeType", L"");
        const CString count = q.getStringField(L"Count", L"");
        // The type decides whether the count is printed as out or in. A type in neither list
        // leaves both columns empty, so a new change type has to be added here.
        const bool out = type == L"库存盘亏" || type == L"借货出库" || type == L"消耗出库" || type == L"报废出库";
        // Finished goods made in the shop come in like the other in types.
        const bool in = type == L"库存盘盈" || type == L"还货入库" || type == L"成品入库";
        CString bill = q.getStringField(L"BillCode", L"");
        bill.Replace(L"REL-", L"");
        CString v[8];
        // The SKU text is spread over eight values by the titles held in memory, one for each
        // SKUVal column of the print table.
        CUtil::GetSKUPropValByTitle(q.getStringField(L"SKUVal", L""), strTitles, v[0], v[1], v[2], v[3], v[4], v[5],
                                    v[6], v[7]);
        CString ins;
        ins.Format(L"INSERT INTO B_STOCKCHANGE(ChangeDate,ChangeType,BillCode,CustName,ProdName,ProdCode,UnitName,"
                   L"OutCount,InCount,ProdPrice,Remark,UserName,SKUVal0,SKUVal1,SKUVal2,SKUVal3,SKUVal4,SKUVal5,SKUVal6,"
                   L"SKUVal7) VALUES ('%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s',"
                   L"'%s','%s','%s','%s')",
                   SqlEscape(q.getStringField(L"ChangeDate", L"")), SqlEscape(type), SqlEscape(bill),
                   SqlEscape(q.getStringField(L"CustName", L"")), SqlEscape(q.getStringField(L"ProdName", L"")),
                   SqlEscape(q.getStringField(L"ProdCode", L"")), SqlEscape(q.getStringField(L"UnitName", L"")),
                   out ? SqlEscape(count) : CString(), in ? SqlEscape(count) : CString(),
                   SqlEscape(q.getStringField(L"Price", L"")), SqlEscape(q.getStringField(L"Remark", L"")),
                   SqlEscape(q.getStringField(L"UserName", L"")), SqlEscape(v[0]), SqlEscape(v[1]), SqlEscape(v[2]),
                   SqlEscape(v[3]), SqlEscape(v[4]), SqlEscape(v[5]), SqlEscape(v[6]), SqlEscape(v[7]));
        arrSql.Add(ins);
    }
    q.finalize();
    return 1;
}
