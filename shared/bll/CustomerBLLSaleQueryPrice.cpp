// A customer's row, price strategy and the price a product gets for it.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "CustomerBLLSaleQueryCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

#include <cwchar>

using vel::salequery::DB;

namespace {

// Price rules of T_CustomerPriceSet.PriceSet.
enum PriceRule { kOwnPrice = 1, kLastSale = 2, kFixedDiscount = 3 };

// Lets null pass as empty text before escaping.
CString CustomerBLLSaleQueryPriceText(LPCTSTR sz) { return SqlEscape(sz ? sz : L""); }

} // namespace

// Restricted to CustType 1, so a row of another type with the same name is not returned. Without a
// name no statement is run.
CppSQLite3Query CCustomerBLL::GetCustomerQ(LPCTSTR szCustName)
{
    if (!szCustName || !*szCustName) return CppSQLite3Query();
    CString sql;
    sql.Format(L"Select * from T_Customer where CustName = '%s' And CustType = 1;", CustomerBLLSaleQueryPriceText(szCustName).GetString());
    return DB()->ExecQuery(sql);
}

// Expects name, sale type, price rule and discount rate in this order; fewer than four fields are
// refused and further ones ignored. The customer's existing strategy is updated, otherwise one is
// inserted.
BOOL CCustomerBLL::SaveCustPriceSet(const CStringArray& arrFields)
{
    if (arrFields.GetSize() < 4) return FALSE;
    const CString strName = arrFields[0];
    const CString strCode = GetCustCodeByName(strName);
    // A strategy hangs on the customer's code: without one it could never
    // be found again.
    if (strCode.IsEmpty()) return FALSE;
    const int nSaleType = vel::cust::ToInt(arrFields[1]);
    const int nRule = vel::cust::ToInt(arrFields[2]);
    // The rate is a fraction, 0.9 for 90 percent. Text that is no number gives 0, and the
    // statement keeps two decimals, so 0.856 is stored as 0.86.
    const double dRate = std::wcstod(arrFields[3].GetString(), nullptr);
    CString sql;
    sql.Format(L"select ID from T_CustomerPriceSet where CompanyCode= '%s' And CompanyType=1;", CustomerBLLSaleQueryPriceText(strCode).GetString());
    CppSQLite3Query q = DB()->ExecQuery(sql);
    // 0 stands for "no strategy yet" and selects the insert below.
    const int nID = q.eof() ? 0 : q.getIntField(0, 0);
    q.finalize();
    if (nID != 0)
        sql.Format(L"Update T_CustomerPriceSet set CompanySaleType=%d,PriceSet=%d,DiscountRate=%.02lf where ID=%d;",
                   nSaleType, nRule, dRate, nID);
    else
        sql.Format(L"Insert into T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName,CompanySaleType,PriceSet,"
                   L"DiscountRate) values(1,'%s','%s',%d,%d,%.02lf);",
                   CustomerBLLSaleQueryPriceText(strCode).GetString(), CustomerBLLSaleQueryPriceText(strName).GetString(), nSaleType, nRule, dRate);
    return DB()->ExecDML(sql) >= 0 ? TRUE : FALSE;
}

// Goes by the customer's code, the key SaveCustPriceSet looks for. Should there be several rows,
// the newest comes first.
CppSQLite3Query CCustomerBLL::GetCustPriceSetQ(LPCTSTR szCustName)
{
    CString sql;
    sql.Format(L"Select * from T_CustomerPriceSet where CompanyCode = '%s' And CompanyType = 1 order by ID desc;",
               CustomerBLLSaleQueryPriceText(GetCustCodeByName(szCustName)).GetString());
    return DB()->ExecQuery(sql);
}

// Returns the price as text and the discount through strDiscount as a percentage. The customer's
// strategy decides where the price comes from: the price lists, the last sale or the last
// quotation. The price is not reduced by the discount here; the two are handed back separately.
CString CCustomerBLL::GetCustProdPrice(LPCTSTR szCustName, LPCTSTR szProdID, LPCTSTR szProdItemID,
                                       LPCTSTR szUnitName, CString& strDiscount)
{
    // A discount the caller passes in survives when the customer has no strategy or the rule is
    // kOwnPrice; the other rules overwrite it.
    if (strDiscount.IsEmpty()) strDiscount = L"100.00";
    try {
        const CString strCust = CustomerBLLSaleQueryPriceText(szCustName);
        const CString strProd = CustomerBLLSaleQueryPriceText(szProdID);
        const CString strItem = CustomerBLLSaleQueryPriceText(szProdItemID);
        const bool bItem = !strItem.IsEmpty();
        CString sql;
        sql.Format(L"Select * from T_CustomerPriceSet where CompanyName = '%s' And CompanyType = 1;",
                   strCust.GetString());
        CppSQLite3Query qSet = DB()->ExecQuery(sql);
        // Without a strategy there is no customer price, reported as "0.00".
        if (qSet.eof()) return L"0.00";
        const int nSaleType = qSet.getIntField(L"CompanySaleType", 1);
        const int nRule = qSet.getIntField(L"PriceSet", 1);
        const double dSetRate = qSet.getFloatField(L"DiscountRate", 1.0);
        qSet.finalize();
        // Sale type 1 gets the retail column, any other value the wholesale one. The column is
        // read by name, so each price list statement below has to return both names.
        const wchar_t* const szListCol = nSaleType == 1 ? L"SalePrice" : L"WholeSalePrice";

        // Each rule matches the unit its own way: by Coefficient=1 for the
        // base unit, by the unit's id otherwise.
        CString strUnitID;
        const bool bUnit = szUnitName && *szUnitName;
        if (bUnit) {
            sql.Format(L"select UnitID from T_Unit where UnitName='%s'", CustomerBLLSaleQueryPriceText(szUnitName).GetString());
            CppSQLite3Query qu = DB()->ExecQuery(sql);
            // An unknown unit name becomes id "0" and still counts as a given unit, so the search
            // does not fall back to the base unit.
            strUnitID = qu.eof() ? CString(L"0") : qu.getStringField(0, L"0");
        }
        const CString strUnitID_ = SqlEscape(strUnitID);
        // The same condition for two tables with different column names. For a unit with id 7,
        // sales are searched with SaleShowUnitCode='7' and quotations with ProdShowUnitCode='7'.
        CString strSaleUnit = L"Coefficient=1", strOfferUnit = L"Coefficient=1";
        if (bUnit) {
            strSaleUnit.Format(L"SaleShowUnitCode='%s'", strUnitID_.GetString());
            strOfferUnit.Format(L"ProdShowUnitCode='%s'", strUnitID_.GetString());
        }

        double dPrice = 0;
        // Starts with the strategy's rate and changes only when a last sale is found. With a set
        // rate of 0.9 and a last sale at 0.85 the caller gets "85.00"; with no such sale it gets
        // "90.00" and a price of zero.
        double dRate = dSetRate;
        if (nRule == kOwnPrice || nRule == kFixedDiscount) {
            // Four sources, depending on whether an item and a unit are given. With both, the
            // item's base price is multiplied by the unit's exchange rate: 2.50 with an ExRate of
            // 12 makes 30. The products are aliased so that szListCol finds them.
            if (!bUnit && bItem)
                sql.Format(L"select SalePrice,WholeSalePrice from T_ProdItem where ProdID='%s' And ProdItemID='%s'",
                           strProd.GetString(), strItem.GetString());
            else if (!bUnit)
                sql.Format(L"select SalePrice,WholeSalePrice from T_Prod where ProdID='%s'", strProd.GetString());
            else if (!bItem)
                sql.Format(L"select SalePrice,WholeSalePrice from T_MultiUnit where ProdID='%s' And MuUnitID='%s'",
                           strProd.GetString(), strUnitID_.GetString());
            else
                sql.Format(L"select A.SalePrice*B.ExRate AS SalePrice,A.WholeSalePrice*B.ExRate AS WholeSalePrice "
                           L"from T_ProdItem A inner join T_MultiUnit B on A.ProdID=B.ProdID inner join T_Unit C on "
                           L"B.MuUnitID=C.UnitID where A.ProdID='%s' And A.ProdItemID='%s' And B.MuUnitID='%s' "
                           L"order by B.ExRate limit 1",
                           strProd.GetString(), strItem.GetString(), strUnitID_.GetString());
            CppSQLite3Query q = DB()->ExecQuery(sql);
            if (!q.eof()) dPrice = q.getFloatField(szListCol, 0.0);
        } else if (nRule == kLastSale) {
            CString strItemPart;
            // Without an item, the last sale of any item of the product counts.
            if (bItem) strItemPart.Format(L" And SaleItemID='%s'", strItem.GetString());
            sql.Format(L"select SaleShowPrice,SaleDiscountRate From T_SaleList where SaleCode='%s'%s And %s And "
                       L"CompanyName='%s' Order by SaleDate Desc,ID Desc Limit 1;",
                       strProd.GetString(), strItemPart.GetString(), strSaleUnit.GetString(), strCust.GetString());
            CppSQLite3Query q = DB()->ExecQuery(sql);
            // Price and rate are taken from the same sale line, since the rate belongs to that
            // price.
            if (!q.eof()) {
                dPrice = q.getFloatField(L"SaleShowPrice", 0.0);
                dRate = q.getFloatField(L"SaleDiscountRate", 1.0);
            }
        } else {
            // Every remaining rule number takes the price last quoted to this customer. Unlike the
            // last sale, the item id is always compared, even when it is empty.
            sql.Format(L"select ProdShowPrice from T_SaleOfferItem where ProdID='%s' and ProdItemID='%s' And %s and "
                       L"CompanyName='%s' order by BillDate desc,ID Desc Limit 1;",
                       strProd.GetString(), strItem.GetString(), strOfferUnit.GetString(), strCust.GetString());
            CppSQLite3Query q = DB()->ExecQuery(sql);
            if (!q.eof()) dPrice = q.getFloatField(0, 0.0);
        }
        // Rates are fractions in the tables and percentages for the caller: 0.85 becomes "85.00".
        if (nRule != kOwnPrice) strDiscount.Format(L"%.02lf", dRate * 100);
        return CUtil::GetFormatString(dPrice, CUtil::GetPriceDecimalDot(), 0);
    } catch (CppSQLite3Exception&) {
        // A discount may already be set when a statement fails, so both results go back to neutral
        // values together.
        strDiscount = L"100.00";
        return L"0.00";
    }
}
