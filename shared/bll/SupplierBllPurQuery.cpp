// Look-ups of the purchase bill and order editors, and the lines an order
// hands to a new purchase bill.
#include "SupplierBll.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <cwchar>

using vel::purline::PurBillLine;

namespace {

CDBAdapter& SupplierBllPurQueryDb() { return *CDBAdapter::GetInstance(); }

// Turns a database error into a default-constructed query and does not log it. GetPurBillByID and
// GetPurOrderByID both read through here, so neither can tell its caller why a bill or an order
// did not load.
CppSQLite3Query QuietQuery(const CString& sql)
{
    try {
        return SupplierBllPurQueryDb().ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

// Count and Price ask CUtil for their decimals at each call, while SupplierBllPurQueryMoney is
// fixed at two. The results are rounded texts, so further arithmetic should start from the double
// and not from them.
CString Count(double d) { return CUtil::GetFormatString(d, CUtil::GetCountDecimalDot(), FALSE); }
CString Price(double d) { return CUtil::GetFormatString(d, CUtil::GetPriceDecimalDot(), FALSE); }
CString SupplierBllPurQueryMoney(double d) { return CUtil::GetFormatString(d, 2, FALSE); }

// Reads the leading number of a text and ignores the rest: "12abc" gives 12, and empty or
// non-numeric text gives 0 without an error.
double SupplierBllPurQueryNumber(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

} // namespace

// Gives one row per line of the bill, with the header, currency and supplier columns repeated on
// each. Because of the inner join a bill without lines gives no row at all, not even its header.
// The supplier's contact data and amounts are those T_Customer holds now, not those of the bill's
// date.
CppSQLite3Query CSupplierBll::GetPurBillByID(LPCTSTR szPurID)
{
    // The product's columns come line by line (a join would make the whole
    // product view first), empty for a line whose product was deleted: such
    // a line still loads, so that the editor can refuse it instead of
    // dropping it unseen on the next save.
    CString sql;
    // T_PurchaseList keeps the product's id in its ProdCode column, which is why the subqueries
    // compare e.ProdID with a.ProdCode. The discount rate is stored as a fraction and handed out
    // as a percentage: 0.85 reads as 85.
    sql.Format(L"select b.*,ex.CurID as CurID,ex.CurName as CurName,ex.ExRate as ExRate,a.ProdCode as ProdID,a.ProdName as "
               L"ProdName,a.ProdSearchCode as ProdSearchCode,a.ProdProperty as ProdProperty,a.ProdSNO as ProdSNO,(SELECT "
               L"TypeFlag FROM V_PRODLISTEX e WHERE e.ProdID=a.ProdCode AND e.ProdItemID=a.ProdItemID) as TypeFlag,(SELECT "
               L"ProdCode FROM V_PRODLISTEX e WHERE e.ProdID=a.ProdCode AND e.ProdItemID=a.ProdItemID) as ProdCode,(SELECT "
               L"UnitName FROM V_PRODLISTEX e WHERE e.ProdID=a.ProdCode AND e.ProdItemID=a.ProdItemID) as UnitName,"
               L"d.UnitName as ShowUnitName,a.Coefficient as "
               L"Coefficient,a.ProdCount as ProdCount,a.ProdShowCount as ProdShowCount,a.ProdPrice as ProdPrice,A.RowID AS "
               L"RowID,a.ProdShowPrice as ProdShowPrice,sup.Tel as CompanyTel,sup.QQ as CompanyQQ,sup.Addr as CompanyAddr,"
               L"(sup.InitAmount+sup.CurAmount) as CompanyOweAmount,sup.BalanceAmount as CompanyBalAmount,a.ProdAmount as "
               L"ProdAmount,a.ProdDiscountPrice as ProdDiscountPrice,a.ProdDiscountRate*100.0 as ProdDiscountRate,a.Remark "
               L"as ItemRemark,a.ProdItemID as ProdItemID,a.ProdCode as ProdCode,(SELECT Img FROM V_PRODLISTEX e WHERE "
               L"e.ProdID=a.ProdCode AND e.ProdItemID=a.ProdItemID) as ProdPicture,a.PurOrderID AS OrderID, "
               L"a.PurOrderItemID AS OrderItemID from T_PurchaseList a inner join T_Purchase b on a.PurID=b.PurID "
               L"Left join T_Unit d On "
               L"a.ProdShowUnitCode=d.UnitID left join T_Customer sup on a.CompanyCode = sup.CustCode  left join "
               L"T_BillExtend ex on a.PurBillCode = ex.BillID  where a.IsSystem=0 And a.PurID=%d ORDER BY a.ID;",
               vel::cust::ToInt(szPurID));
    return QuietQuery(sql);
}

// One row per order line, with the header repeated as in GetPurBillByID. LeaveCount is the plain
// difference and may be negative: 10 ordered and 12 received give -2, which MakeOrderLinesText
// raises to 0.
CppSQLite3Query CSupplierBll::GetPurOrderByID(LPCTSTR szPurID)
{
    // The product's few columns come from its own rows by key, as the
    // product view would give them: joining the view made the whole view
    // first. A line whose product was deleted still loads (its product
    // columns empty), so that a save refuses it instead of dropping it. The
    // deposit's account comes from one payment line of the order's number:
    // a join would repeat every order line once per payment line.
    CString sql;
    // The CASE takes the item's code when the product's SKUID is set and not '0', and the
    // product's own code otherwise. ProdPicture carries an id here, the item's or else the
    // product's, not a path. The test b.BillCode<>'' keeps an order without a number from matching
    // payment lines that have none either.
    sql.Format(L"select b.*,ex.CurID as CurID,ex.CurName as CurName,ex.ExRate as ExRate,a.ID AS ItemID,a.ProdCode as "
               L"ProdID,a.ProdName as ProdName,a.ProdSearchCode as ProdSearchCode,a.ProdProperty as ProdProperty,CASE WHEN "
               L"LENGTH(p.SKUID)>0 AND p.SKUID<>'0' THEN IFNULL(i.ProdItemCode,'') ELSE p.ProdCode END as ProdCode, "
               L"a.OrderCount AS ItemOrderCount,a.RecCount AS ItemRecCount,(a.OrderCount-a.RecCount) AS LeaveCount, "
               L"pu.UnitName as UnitName,d.UnitName as ShowUnitName,a.Coefficient as Coefficient,a.ProdCount as "
               L"ProdCount,a.ProdShowCount as ProdShowCount,a.ProdPrice as ProdPrice,a.ProdShowPrice as ProdShowPrice,"
               L"sup.Tel as CompanyTel,sup.QQ as CompanyQQ,sup.Addr as CompanyAddr,(sup.InitAmount+sup.CurAmount) as "
               L"CompanyOweAmount,sup.BalanceAmount as CompanyBalAmount,a.ProdAmount as ProdAmount,a.ProdDiscountPrice as "
               L"ProdDiscountPrice,a.ProdDiscountRate*100.0 as ProdDiscountRate,a.Remark as ItemRemark,a.ProdItemID as "
               L"ProdItemID,a.ProdCode as ProdCode,IFNULL(i.ProdItemID,p.ProdID) as ProdPicture,a.RowID AS RowID,"
               L"IFNULL(i.SKUVal,'') AS SKUVal,(SELECT rec.AccountID FROM T_Receipts rec WHERE rec.BillCode=b.BillCode AND "
               L"b.BillCode<>'' ORDER BY rec.ID LIMIT 1) as AccountID from T_PurOrderItem a inner join T_PurOrderMain b on "
               L"a.PurID=b.PurID left join T_Prod p on p.ProdID=a.ProdCode left join T_ProdItem i on i.ProdID=a.ProdCode "
               L"And i.ProdItemID=a.ProdItemID And a.ProdItemID<>'' left join T_Unit pu on pu.UnitID=p.UnitID Left join "
               L"T_Unit d On a.ProdShowUnitCode=d.UnitID left join T_Customer sup on a.CompanyCode = sup.CustCode  left "
               L"join T_BillExtend ex on b.BillCode = ex.BillID  where a.IsSystem=0 And a.PurID=%d ORDER BY a.ID;",
               vel::cust::ToInt(szPurID));
    return QuietQuery(sql);
}

// Accounts are matched to payment lines by name, the latest payment first, and an account used in
// two payments comes back twice. The conditions on b in the where clause drop accounts without a
// matching payment, so the left join works as an inner one.
Json::Value CSupplierBll::GetPurBillAccounts(LPCTSTR szPurID)
{
    CString sql;
    sql.Format(L"select a.*,b.RecAmount from T_Account a left join T_Receipts b on a.AccName=b.AccountName where "
               L"b.BillType=2 And b.BillID=%d And b.AmountType=1 order by b.ID desc",
               vel::cust::ToInt(szPurID));
    return CJsonHelper::Query2JsonVal(SupplierBllPurQueryDb().ExecQuery(sql));
}

CString CSupplierBll::GetProdNameByID(LPCTSTR szProdID)
{
    CString sql;
    sql.Format(L"select ProdName from T_Prod where ProdID='%s'", SqlEscape(szProdID));
    return SupplierBllPurQueryDb().ExecForScalarStr(sql);
}

// PurStock is the shortfall up to the lower limit: with CurStock 3 and LowStock 10 it is 7. The
// comparison is strict, so a product exactly at its limit is not listed and PurStock is above 0 in
// every row.
CppSQLite3Query CSupplierBll::GetLowStockProdList()
{
    return SupplierBllPurQueryDb().ExecQuery(L"SELECT *,(LowStock-CurStock) AS PurStock FROM V_PRODLISTEX WHERE CurStock<LowStock");
}

// Reads a sale order as the source of a purchase order, which is why prices come from InPrice and
// not from the sale line. Column names largely follow GetPurOrderByID, but the key is the bill
// number instead of the numeric id.
CppSQLite3Query CSupplierBll::GetSaleOrderByCode(LPCTSTR szBillCode)
{
    // The product's columns come line by line and are empty for a deleted
    // product, so its line still reaches the purchase order; the deposit's
    // account is one payment line's, so no line is repeated. A line in the
    // base unit has no unit row of its own: its unit price is the
    // product's, never 0.
#define SO_SHOWPRICE                                                                                                   \
    L"COALESCE(m.InPrice,(SELECT InPrice FROM V_PRODLISTEX e WHERE e.ProdID=a.ProdID AND "                            \
    L"e.ProdItemID=a.ProdItemID)*a.Coefficient)"
    // The shown unit's price falls back to the base price times the coefficient: InPrice 2 and
    // Coefficient 12 give 24. With ProdShowCount 3 and a stored rate of 0.9, ProdAmount is then 72
    // and ProdDiscountPrice 21.6. The macro must stay a pure string literal, since it is joined to
    // its neighbours at compile time.
    static const wchar_t kSql[] =
        L"select b.*,ex.CurID,ex.CurName,ex.ExRate,a.ID AS ItemID,a.ProdID,a.ProdName,a.ProdSearchCode,a.ProdProperty,"
        L"(SELECT ProdCode FROM V_PRODLISTEX e WHERE e.ProdID=a.ProdID AND e.ProdItemID=a.ProdItemID) as ProdCode,"
        L"a.OrderCount AS ItemOrderCount,a.RecCount AS ItemRecCount,"
        L"(SELECT UnitName FROM V_PRODLISTEX e WHERE e.ProdID=a.ProdID AND e.ProdItemID=a.ProdItemID) as UnitName,"
        L"d.UnitName as ShowUnitName,a.Coefficient,a.ProdCount,a.ProdShowCount,"
        L"(SELECT InPrice FROM V_PRODLISTEX e WHERE e.ProdID=a.ProdID AND e.ProdItemID=a.ProdItemID) as ProdPrice,"
        L"" SO_SHOWPRICE L" as ProdShowPrice,sup.Tel as CompanyTel,sup.QQ as CompanyQQ,sup.Addr as CompanyAddr,"
        L"(sup.InitAmount+sup.CurAmount) as CompanyOweAmount,sup.BalanceAmount as CompanyBalAmount,"
        L"" SO_SHOWPRICE L"*a.ProdShowCount as ProdAmount," SO_SHOWPRICE L"*a.ProdDiscountRate as ProdDiscountPrice,"
        L"a.ProdDiscountRate*100.0 as ProdDiscountRate,a.Remark as ItemRemark,a.ProdItemID,a.ProdPicture,"
        L"(SELECT SKUVal FROM V_PRODLISTEX e WHERE e.ProdID=a.ProdID AND e.ProdItemID=a.ProdItemID) AS SKUVal,"
        L"(SELECT Img FROM V_PRODLISTEX e WHERE e.ProdID=a.ProdID AND e.ProdItemID=a.ProdItemID) as Img,"
        L"(SELECT rec.AccountID FROM T_Receipts rec WHERE rec.BillCode=b.BillCode AND b.BillCode<>'' ORDER BY rec.ID "
        L"LIMIT 1) as AccountID from T_SaleOrderItem a inner join T_SaleOrderMain b on a.OrderID=b.OrderID Left join "
        L"T_Unit d On a.ProdShowUnitCode=d.UnitID left join T_Customer sup on a.CompanyCode = sup.CustCode  left join "
        L"T_BillExtend ex on b.BillCode = ex.BillID  left join T_MultiUnit m on a.ProdID = m.ProdID And "
        L"a.ProdShowUnitCode = m.MuUnitID  where a.IsSystem=0 And a.BillCode=? ORDER BY a.ID;";
#undef SO_SHOWPRICE
    try {
        return SupplierBllPurQueryDb().QueryBound(kSql, {szBillCode});
    } catch (CppSQLite3Exception&) {
        // The log gets the statement with its placeholder, so the bill number that was asked for
        // does not appear in it.
        CString log;
        log.Format(L"%s_Error SQL:%s", L"CSupplierBll::GetSaleOrderByCode", kSql);
        CSuperLog::WriteLog(log, 1, true);
        return CppSQLite3Query();
    }
}

// Turns what is still to come of an order into the text form of bill lines. A line already
// received in full is not skipped: it is handed over with a count of 0.
CString CSupplierBll::MakeOrderLinesText(LPCTSTR szPurID, LPCTSTR szSupplierName)
{
    std::vector<PurBillLine> lines;
    CppSQLite3Query q = GetPurOrderByID(szPurID);
    const CString orderID = szPurID ? szPurID : L"";
    for (; !q.eof(); q.nextRow()) {
        // Reads from the row q stands on at the time of the call, and a NULL column becomes an
        // empty text. This is how the product columns of a deleted product come through without a
        // special case.
        auto text = [&q](LPCTSTR column) { return CString(q.getStringField(column, L"")); };
        // A line received beyond what was ordered has nothing left to come:
        // it is handed over with 0, never as a return.
        double leave = q.getFloatField(L"LeaveCount", 0.0);
        if (leave < 0) leave = 0;
        PurBillLine l;
        l.content = text(L"ProdName");
        l.picture = text(L"ProdPicture");
        // GetPurOrderByID finds neither an item nor a product id for a deleted product, so such a
        // line gets the default picture.
        if (l.picture.IsEmpty()) l.picture = L"\\images\\ProdDeft.jpg";
        l.property = text(L"ProdProperty");
        l.unit = text(L"UnitName");
        l.showUnit = text(L"ShowUnitName");
        l.coefficient = text(L"Coefficient");
        l.count = Count(leave);
        l.showCount = Count(leave);
        l.price = text(L"ProdPrice");
        l.showPrice = text(L"ProdShowPrice");
        l.discountRate = text(L"ProdDiscountRate");
        l.discountPrice = text(L"ProdDiscountPrice");
        // Recomputed from the remaining count, since the order's stored ProdAmount covers the
        // whole line. With 10 ordered, 6 received and a discounted price of 2.5, the line carries
        // 4 * 2.5 = 10.
        l.amount = Price(leave * q.getFloatField(L"ProdDiscountPrice", 0.0));
        l.remark = text(L"ItemRemark");
        l.prodItemID = text(L"ProdItemID");
        l.prodID = text(L"ProdID");
        // InsertPurchaseItem finds the order line by this key when it books the receipt. With an
        // empty key it stores the bill line and leaves the order untouched.
        l.rowID = text(L"RowID");
        l.orderID = orderID;
        l.custName = szSupplierName ? szSupplierName : L"";
        // Marked as the line editor marks a picked product: the bill asks
        // for the serial numbers of what is received.
        l.snoFlag = CDBAdapter::GetInstance()->IsSNOProdByName(l.content) ? L"8" : L"0";
        lines.push_back(l);
    }
    q.finalize();
    return vel::purline::WriteLinesText(lines);
}

// Builds one line from typed or imported texts, with the product found by code, name and SKU text.
// False with strError untouched means a row without a name, which a caller can pass over; a
// product or unit that does not exist returns false with a message.
bool CSupplierBll::BuildOrderLine(CString strCode, CString strName, LPCTSTR szSKUVal, CString strUnit, CString strCount,
                                  CString strPrice, PurBillLine& line, CString& strError)
{
    CUtil::GetSafeString(strCode);
    CUtil::GetSafeString(strName);
    CUtil::GetSafeString(strUnit);
    CUtil::GetSafeString(strCount);
    CUtil::GetSafeString(strPrice);
    if (strName.IsEmpty()) return false;
    const CString skuVal = szSKUVal ? szSKUVal : L"";
    CDBAdapter& db = SupplierBllPurQueryDb();
    CppSQLite3Query prod = db.FindProdByCodeName(strCode, strName, skuVal);
    if (prod.eof()) {
        strError.Format(L"改名称[%s %s %s]不存在,请先添加到货品资料中！", strCode.GetString(), strName.GetString(),
                        skuVal.GetString());
        return false;
    }
    // What is needed later is copied out now, because prod is finalized before the unit lookup and
    // the price calculation below.
    const CString prodID = prod.getStringField(L"ProdID", L"");
    const CString prodCode = prod.getStringField(L"ProdCode", L"");
    const CString skuID = prod.getStringField(L"SKUID", L"");
    const CString prodSku = prod.getStringField(L"SKUVal", L"");
    const double inPrice = prod.getFloatField(L"InPrice", 0.0);
    PurBillLine l;
    l.content = strName;
    // Holds for a line in the product's own unit, where both counts are the same and the
    // coefficient is 1. The branch for another unit overwrites count and coefficient.
    l.count = l.showCount = strCount;
    l.showUnit = strUnit.IsEmpty() ? CString(prod.getStringField(L"UnitName", L"")) : strUnit;
    l.unit = prod.getStringField(L"UnitName", L"");
    l.price = l.showPrice = Price(inPrice);
    l.picture = prod.getStringField(L"Img", L"");
    const double discountPrice = SupplierBllPurQueryNumber(strPrice);
    l.discountPrice = Price(discountPrice);
    l.coefficient = L"1";
    l.prodItemID = prod.getStringField(L"ProdItemID", L"");
    l.prodID = prodID;
    prod.finalize();
    // A product with a SKUID shows its SKU text and code joined by a semicolon, and keeps an empty
    // property if no SKU text results. A product without one shows just its code.
    if (!skuID.IsEmpty()) {
        const CString skuText = CUtil::GetProdSKUValSpeed(prodSku);
        if (!skuText.IsEmpty()) l.property = skuText + L";" + prodCode;
    } else {
        l.property = prodCode;
    }
    double showPrice = inPrice;
    // showPrice is captured by reference, so a call made after the unit's price is read uses that
    // price. A list price of 0 gives 100 percent instead of a division by zero.
    auto rate = [&] { return showPrice > 0 ? discountPrice / showPrice * 100 : 100.0; };
    // Example for a unit of 12 pieces: a shown count of 2 becomes a count of 24. With a unit price
    // of 24, a typed price of 21.6 and a base InPrice of 2, the rate is 90 and the base price
    // becomes 90 * 2 / 100 = 1.8.
    if (l.showUnit != l.unit) {
        CppSQLite3Query mu = db.GetMultiUnitByName(prodID, l.showUnit);
        if (mu.eof()) {
            strError.Format(L"货品[%s]的单位[%s]不存在！", strName.GetString(), l.showUnit.GetString());
            return false;
        }
        const double exRate = mu.getFloatField(L"ExRate", 0.0);
        l.coefficient = CUtil::GetFormatString(exRate, 3, FALSE);
        l.count = Count(SupplierBllPurQueryNumber(l.showCount) * exRate);
        l.showPrice = mu.getStringField(L"InPrice", L"");
        showPrice = mu.getFloatField(L"InPrice", 0.0);
        mu.finalize();
        l.price = Price(rate() * inPrice / 100);
    }
    l.discountRate = showPrice > 0 ? SupplierBllPurQueryMoney(rate()) : CString(L"100");
    // Uses the typed price before rounding, times the count in the shown unit: 21.6 * 2 = 43.2.
    // The base count must not be used here, as the typed price is per shown unit.
    l.amount = SupplierBllPurQueryMoney(discountPrice * SupplierBllPurQueryNumber(l.showCount));
    // The caller's line is assigned at this point alone, so a failed call leaves it as it was.
    line = l;
    return true;
}
