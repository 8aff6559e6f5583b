// CProductBLL: the stock ledger of a product (rebuild, counted stock) and the
// stock and cost history queries.
#include "ProductBLL.h"

#include "ProdCodeLookup.h"
#include "ProductBLLProdCommon.h"
#include "VelDataCommon.h"

using namespace vel::prod;

namespace {

// These texts both tag the rows that RebuildStock inserts and pick the rows it deletes beforehand.
// If one is changed, rows stored under the former text stay in T_ProdStock and are summed beside
// the new ones, so the stored rows would need converting too.
const wchar_t kProductBLLProdLedgerSaleOut[] = L"销售出货";
const wchar_t kProductBLLProdLedgerPurchaseIn[] = L"采购进货";
// With a purchase of 10, a sale of 2 and a count of 7 the ledger holds 10, -2 and -1; a rebuild
// renews the first two rows and the sum is 7 again.
const wchar_t kProductBLLProdLedgerManual[] = L"手动调整";
const wchar_t kChecked[] = L"已盘点";

// Writes the ledger anew from the bill lines and sums it into CurStock;
// raises the adapter's database error.
void RebuildStock(const CString& strProd, const CString& strItem, CString& strCurStock)
{
    const CString prod = Q(strProd);
    CString sql;
    // Counted and corrected stock ("手动调整") is no bill's business: it stays.
    sql.Format(L"DELETE FROM T_ProdStock WHERE ProdID='%s' AND ChangeType IN('%s','%s')", prod, kProductBLLProdLedgerSaleOut,
               kProductBLLProdLedgerPurchaseIn);
    // The delete has to come before the two inserts, which add the product's bill lines again;
    // without it a second rebuild would count them twice.
    DB().ExecDML(sql);
    // Sales go in negative, so a plain SUM over Count gives the stock: a sale of 3 becomes -3.
    // IFNULL lets a line without an item id meet a view row whose id is ''. Lines of products with
    // bit 16 in TypeFlag are left out.
    sql.Format(L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeDate,BillCode,ChangeType,Count,Price,CreateDate,"
               L"UpdateDate) SELECT A.SaleCode,A.SaleItemID,A.SaleDate,A.SaleBillCode,'%s',-1.0*A.SaleCount,"
               L"A.SaleDiscountPrice,A.CreateDate,A.CreateDate FROM T_SaleList A INNER JOIN (SELECT ProdID,ProdItemID,"
               L"TypeFlag FROM V_PRODLISTEX WHERE ProdID='%s') B ON A.SaleCode=B.ProdID AND "
               L"IFNULL(A.SaleItemID,'')=B.ProdItemID WHERE A.SaleCode='%s' AND (B.TypeFlag&16)=0 "
               L"ORDER BY A.SaleDate ASC,A.ID ASC",
               kProductBLLProdLedgerSaleOut, prod, prod);
    DB().ExecDML(sql);
    // Purchases keep their sign, so 10 bought and 3 sold add up to 7. The item match and the bit
    // 16 test must stay the same as for the sales, or one side of a product's movements would be
    // missing.
    sql.Format(L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeDate,BillCode,ChangeType,Count,Price,CreateDate,"
               L"UpdateDate) SELECT A.ProdCode,A.ProdItemID,A.BillDate,A.PurBillCode,'%s',A.ProdCount,"
               L"A.ProdDiscountPrice,A.CreateDate,A.CreateDate FROM T_PurchaseList A INNER JOIN (SELECT ProdID,"
               L"ProdItemID,TypeFlag FROM V_PRODLISTEX WHERE ProdID='%s') B ON A.ProdCode=B.ProdID AND "
               L"IFNULL(A.ProdItemID,'')=B.ProdItemID WHERE A.ProdCode='%s' AND (B.TypeFlag&16)=0 "
               L"ORDER BY A.BillDate ASC,A.ID ASC",
               kProductBLLProdLedgerPurchaseIn, prod, prod);
    DB().ExecDML(sql);

    sql.Format(L"SELECT ProdItemID FROM T_ProdItem WHERE ProdID='%s'", prod);
    // The ids are read into a vector first, so that no query on T_ProdItem is still open while the
    // loop updates that table.
    const std::vector<CString> items = Column(sql);
    for (const CString& item : items) {
        // SUM over no rows is NULL; IFNULL makes it 0, so an item without ledger rows gets a stock
        // of 0.
        sql.Format(L"SELECT IFNULL(SUM(Count),0) FROM T_ProdStock WHERE ProdID='%s' AND ProdItemID='%s'", prod,
                   Q(item));
        const CString stock = CountText(ScalarDouble(sql));
        sql.Format(L"UPDATE T_ProdItem SET CurStock=%s WHERE ProdID='%s' AND ProdItemID='%s'", stock, prod, Q(item));
        DB().ExecDML(sql);
        // Both ids are the raw ones here, not the copies quoted for SQL. When no item matches,
        // strCurStock keeps what the caller put in.
        if (item == strItem) strCurStock = stock;
    }
    double dTotal = 0;
    if (!items.empty()) {
        // This must follow the loop, because it adds up the item stocks just written: items with 4
        // and 3 give 7. Ledger rows that belong to none of the items have no part in this total.
        sql.Format(L"SELECT IFNULL(SUM(CurStock),0) FROM T_ProdItem WHERE ProdID='%s'", prod);
        dTotal = ScalarDouble(sql);
    } else {
        sql.Format(L"SELECT IFNULL(SUM(Count),0) FROM T_ProdStock WHERE ProdID='%s'", prod);
        dTotal = ScalarDouble(sql);
        // Without items the product's total is handed back, whatever item id was asked for.
        strCurStock = CountText(dTotal);
    }
    sql.Format(L"UPDATE T_Prod SET CurStock=%s WHERE ProdID='%s'", CountText(dTotal), prod);
    DB().ExecDML(sql);
}

} // namespace

// Returns 0 for an empty product id without touching the database, and 1 after a rebuild. Unlike
// the overload below it lets database errors through to the caller, and it drops the stock text.
int CProductBLL::RebuildProdStock(LPCTSTR szProdID, LPCTSTR szProdItemID)
{
    const CString prod = Text(szProdID);
    if (prod.IsEmpty()) return 0;
    CString strStock;
    RebuildStock(prod, Text(szProdItemID), strStock);
    return 1;
}

// Turns any exception into FALSE. strCurStock may already be set when a later statement fails, so
// it counts only after TRUE.
BOOL CProductBLL::RebuildProdStock(LPCTSTR szProdID, LPCTSTR szProdItemID, CString& strCurStock)
{
    const CString prod = Text(szProdID);
    if (prod.IsEmpty()) return FALSE;
    try {
        RebuildStock(prod, Text(szProdItemID), strCurStock);
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

// Sets a stock to a given value: notes the old stock, overwrites it, books the difference in the
// ledger, then renews the product's total and mark from its items and finally has the change files
// made. Booking the difference, not the new value, is what lets RebuildStock sum the correction
// together with the bills.
BOOL CProductBLL::SetProdCurStock(LPCTSTR szProdID, LPCTSTR szProdItemID, int bChecked, double dNewStock)
{
    const CString strProd = Text(szProdID), strItem = Text(szProdItemID);
    if (strProd.IsEmpty()) return FALSE;
    const CString prod = Q(strProd), item = Q(strItem);
    // The same key goes to the ledger row and to the stock change file, which ties the two
    // together.
    const CString strFileKey = NewId();
    const CString now = Now();
    // Without bChecked the mark is emptied, so such a correction also takes back an earlier mark.
    const wchar_t* mark = bChecked ? kChecked : L"";
    CString sql;

    if (!strItem.IsEmpty())
        sql.Format(L"SELECT CurStock FROM T_ProdItem WHERE ProdID='%s' AND ProdItemID='%s'", prod, item);
    else
        sql.Format(L"SELECT CurStock FROM T_Prod WHERE ProdID='%s'", prod);
    // The old stock has to be read before the update below overwrites it; the ledger difference
    // and the remark are both made from it.
    const double dOld = ScalarDouble(sql);
    CString strOld;
    strOld.Format(L"%0.8lf", dOld);
    CUtil::SetProdOldStock(strOld);

    if (!strItem.IsEmpty())
        sql.Format(L"UPDATE T_ProdItem SET CurStock=%0.8lf,CheckStock='%s',UpdateDate='%s' WHERE ProdID='%s' AND "
                   L"ProdItemID='%s'",
                   dNewStock, mark, now, prod, item);
    else
        sql.Format(L"UPDATE T_Prod SET CurStock=%0.8lf,CheckStock='%s',UpdateDate='%s' WHERE ProdID='%s'", dNewStock,
                   mark, now, prod);
    DB().ExecDML(sql);

    // Differences that are only rounding book nothing: 0.1+0.2 against 0.3 is off by about
    // 5.6e-17. A change from 10 to 7 books -3, with the same sign rule as for sales and purchases.
    if (std::fabs(dOld - dNewStock) > 1e-11) {
        CString remark;
        remark.Format(L"从[%s]调整为[%s]  操作:%s", CountText(dOld), CountText(dNewStock), Operator());
        if (!DB().InsertProdStockEx(strFileKey, strProd, strItem, dNewStock - dOld, 0, kProductBLLProdLedgerManual, L"", now, remark))
            return FALSE;
    }

    if (!strItem.IsEmpty()) {
        // The product's stock is the sum of its items with Status '1', so it can be taken only
        // after the item's own update.
        sql.Format(L"UPDATE T_Prod SET CurStock=(SELECT IFNULL(SUM(CurStock),0) FROM T_ProdItem WHERE ProdID='%s' AND "
                   L"Status='1') WHERE ProdID='%s'",
                   prod, prod);
        DB().ExecDML(sql);
        sql.Format(L"SELECT COUNT(*) FROM T_ProdItem WHERE ProdID='%s' AND Status='1' AND IFNULL(CheckStock,'')=''",
                   prod);
        // The product is marked only when no active item lacks a mark. With three active items and
        // two of them marked the count is 1, and the product's mark is emptied.
        const bool allChecked = DB().ExecForScalarInt(sql) == 0;
        sql.Format(L"UPDATE T_Prod SET CheckStock='%s' WHERE ProdID='%s'", allChecked ? kChecked : L"", prod);
        DB().ExecDML(sql);
    }
    // Without a ledger row there is no stock change to send; the writer
    // logs that and writes nothing.
    CVelDataCommon::MakeStockChangeFile(strFileKey, 1, L"");
    CVelDataCommon::MakeMobProdFile(strProd, strItem, 0);
    return TRUE;
}

// Looks for a ledger row with a bill code for exactly this product and item. An empty item id
// matches rows stored with NULL as well as with ''; rows without a bill code do not count.
BOOL CProductBLL::HasItemBillStock(LPCTSTR szProdID, LPCTSTR szProdItemID)
{
    const CString prod = Trimmed(szProdID), item = Trimmed(szProdItemID);
    if (prod.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_ProdStock WHERE ProdID='%s' AND IFNULL(ProdItemID,'')='%s' AND "
               L"IFNULL(BillCode,'')<>''",
               Q(prod), Q(item));
    return DB().ExecForScalarInt(sql) > 0;
}

BOOL CProductBLL::HasProdBillStock(LPCTSTR szProdID) { return HasItemBillStock(szProdID, L""); }

// An empty product id gives an empty string without a query. GetProdCostHistory chooses its query
// by the result.
CString CProductBLL::GetProdSKUID(LPCTSTR szProdID)
{
    const CString prod = Text(szProdID);
    if (prod.IsEmpty()) return CString();
    CString sql;
    sql.Format(L"SELECT SKUID FROM T_Prod WHERE ProdID='%s'", Q(prod));
    return DB().ExecForScalarStr(sql);
}

// Both date bounds are included and are put in as quoted text. Compared as text, '2024-05-31
// 09:00' sorts after '2024-05-31', so an upper bound without a time would cut off such a row.
CppSQLite3Query CProductBLL::GetProdStockHistory(LPCTSTR szProdID, LPCTSTR szFromDate, LPCTSTR szToDate,
                                                 LPCTSTR szSKUText)
{
    const CString prod = Text(szProdID);
    if (prod.IsEmpty()) return CppSQLite3Query();
    CString sql;
    // In Format, %%%s%% becomes %text%, a match anywhere in SKUVal. An empty search text leaves
    // '%%', which matches any value that is not NULL.
    sql.Format(L"SELECT A.ID,A.FileKey,A.ProdID,A.ProdItemID,A.ChangeDate,A.ChangeType,A.BillCode,A.Count,A.Price,"
               L"A.Remark,B.SKUID,B.SKUVal FROM T_ProdStock A LEFT JOIN (SELECT ProdID,ProdItemID,SKUID,SKUVal FROM "
               L"V_PRODLISTEX WHERE ProdID='%s') B ON A.ProdID=B.ProdID AND IFNULL(A.ProdItemID,'')=B.ProdItemID "
               L"WHERE A.ProdID='%s' AND A.ChangeDate>='%s' AND A.ChangeDate<='%s' AND B.SKUVal LIKE '%%%s%%' "
               L"ORDER BY A.ChangeDate DESC,A.ID DESC",
               Q(prod), Q(prod), Q(Text(szFromDate)), Q(Text(szToDate)), Q(Text(szSKUText)));
    return DB().ExecQuery(sql);
}

CppSQLite3Query CProductBLL::GetProdCostHistory(LPCTSTR szProdID, LPCTSTR szFromDate, LPCTSTR szToDate)
{
    const CString strProd = Text(szProdID);
    if (strProd.IsEmpty()) return CppSQLite3Query();
    const CString prod = Q(strProd), from = Q(Text(szFromDate)), to = Q(Text(szToDate));
    CString sql;
    // Both queries return the same columns in the same order, so a caller can read them alike; the
    // one without a template fills the item columns with ''. A column added to one has to be added
    // to the other at the same place.
    if (!HasTemplate(GetProdSKUID(strProd)))
        sql.Format(L"SELECT A.ProdID,A.ProdItemID,A.ChangeType,A.BillCode,B.ProdCode,'' AS ProdItemCode,B.ProdName,"
                   L"A.ChangeDate,A.InPrice,A.ProdCount,A.Price,A.Remark,B.SKUID,'' AS SKUVal,'' AS SKUItemName "
                   L"FROM T_ProdCost A LEFT JOIN T_Prod B ON A.ProdID=B.ProdID WHERE A.ProdID='%s' AND "
                   L"A.ChangeDate>='%s' AND A.ChangeDate<='%s' ORDER BY A.ChangeDate DESC,A.ID DESC",
                   prod, from, to);
    else
        sql.Format(L"SELECT A.ProdID,A.ProdItemID,A.ChangeType,A.BillCode,C.ProdCode,IFNULL(B.ProdItemCode,'') AS "
                   L"ProdItemCode,C.ProdName,A.ChangeDate,A.InPrice,A.ProdCount,A.Price,A.Remark,C.SKUID,"
                   L"IFNULL(B.SKUVal,'') AS SKUVal,IFNULL(D.SKUVal,'') AS SKUItemName FROM T_ProdCost A "
                   L"LEFT JOIN T_ProdItem B ON A.ProdID=B.ProdID AND A.ProdItemID=B.ProdItemID "
                   L"LEFT JOIN T_Prod C ON A.ProdID=C.ProdID LEFT JOIN T_SKU D ON B.SKUID=D.SKUID AND D.Type=1 "
                   L"WHERE A.ProdID='%s' AND A.ChangeDate>='%s' AND A.ChangeDate<='%s' "
                   L"ORDER BY A.ChangeDate DESC,A.ID DESC",
                   prod, from, to);
    return DB().ExecQuery(sql);
}

CppSQLite3Query CProductBLL::QueryOtherStockRecords(LPCTSTR szProdName, LPCTSTR szCustName, LPCTSTR szChangeTypes,
                                                    LPCTSTR szFromDate, LPCTSTR szToDate, LPCTSTR szRemark)
{
    // The list goes into IN(...) as it is, so its values must already be quoted here; the default
    // below is written in that form.
    CString types = QuotedList(Text(szChangeTypes));
    if (types.IsEmpty()) types = L"'库存盘盈','库存盘亏','借货出库','消耗出库','报废出库','还货入库','成品入库'";
    CString sql, part;
    // The type decides whether Count appears as OutCount or InCount, and the other column is 0. A
    // type the caller passes that is in neither CASE list shows 0 in both, so a new type has to be
    // added there too.
    sql.Format(L"SELECT A.ID,A.FileKey,A.ProdID,A.ProdItemID,A.ChangeDate,A.ChangeType,A.BillCode,"
               L"CASE WHEN A.ChangeType IN('库存盘亏','借货出库','消耗出库','报废出库') THEN A.Count ELSE 0 END AS OutCount,"
               L"CASE WHEN A.ChangeType IN('库存盘盈','还货入库','成品入库') THEN A.Count ELSE 0 END AS InCount,"
               L"A.Price,A.Remark,B.ProdName,B.ProdCode,B.UnitName,B.SKUID,B.SKUVal,IFNULL(C.CustName,'') AS CustName,"
               L"IFNULL(U.UserName,'') AS UserName FROM T_ProdStock A INNER JOIN V_PRODLISTEX B ON A.ProdID=B.ProdID "
               L"AND IFNULL(A.ProdItemID,'')=B.ProdItemID LEFT JOIN T_Customer C ON A.CustCode=C.CustCode "
               L"LEFT JOIN T_User U ON A.UserID=U.ID WHERE B.Status='1' AND A.ChangeDate>='%s' AND A.ChangeDate<='%s' "
               L"AND A.ChangeType IN(%s) ",
               Q(Text(szFromDate)), Q(Text(szToDate)), types);
    // Each filter is formatted on its own and then appended. Formatting sql again would take the
    // percent signs of a LIKE already in it for placeholders.
    if (!Text(szCustName).IsEmpty()) {
        // The customer table is left joined, so once this filter is set, rows without a customer
        // drop out: NULL equals no name.
        part.Format(L" AND C.CustName ='%s' ", Q(Text(szCustName)));
        sql += part;
    }
    if (!Text(szProdName).IsEmpty()) {
        part.Format(L" AND B.ProdName LIKE '%%%s%%' ", Q(Text(szProdName)));
        sql += part;
    }
    if (!Text(szRemark).IsEmpty()) {
        part.Format(L" AND A.Remark   LIKE '%%%s%%' ", Q(Text(szRemark)));
        sql += part;
    }
    sql += L" ORDER BY A.ChangeDate DESC,A.ID DESC";
    return DB().ExecQuery(sql);
}

CppSQLite3Query CProductBLL::GetProdByCode(LPCTSTR szCode)
{
    CString code = Text(szCode);
    // The call works on code itself, so the test for an empty code has to come after it.
    CUtil::GetSafeString(code);
    if (code.IsEmpty()) return CppSQLite3Query();
    return DB().ExecQuery(vel::db::ProdListByCodeSql(code));
}
