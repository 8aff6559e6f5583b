// A supplier's price policy and the purchase price it proposes for a line.
#include "SupplierBll.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

#include <cwchar>

namespace {

CDBAdapter& SupplierBllSupPriceDb() { return *CDBAdapter::GetInstance(); }

// The first row's columns as numbers; false without a row.
bool FirstRow(const CString& sql, double& a, double* b = nullptr)
{
    CppSQLite3Query q = SupplierBllSupPriceDb().ExecQuery(sql);
    // Without a row the outputs are left alone, so the values the caller set beforehand act as
    // defaults.
    if (q.eof()) return false;
    a = q.getFloatField(0, 0.0);
    // A caller that passes b must select at least two columns.
    if (b) *b = q.getFloatField(1, 0.0);
    return true;
}

// The product's (or SKU item's) purchase price in the unit of that id.
double PriceInUnit(const CString& prod, const CString& item, int unitID)
{
    // An SKU item has one price, multiplied by the unit's ExRate: 2.5 at a rate of 12 gives 30. A
    // product without an item has its own stored price for each unit, which is used as it is.
    CString sql;
    if (!item.IsEmpty())
        sql.Format(L"select A.ExRate*B.InPrice from T_ProdItem B left join T_MultiUnit A on B.ProdID=A.ProdID left join "
                   L"T_Unit C on A.MuUnitID=C.UnitID where B.ProdID='%s' And B.ProdItemID='%s' And A.MuUnitID=%d order "
                   L"by A.ExRate",
                   SqlEscape(prod).GetString(), SqlEscape(item).GetString(), unitID);
    else
        sql.Format(L"select InPrice from T_MultiUnit where ProdID='%s' And MuUnitID=%d", SqlEscape(prod).GetString(),
                   unitID);
    // Stays 0 when the product has no row for that unit.
    double price = 0;
    FirstRow(sql, price);
    return price;
}

// Turns a stored factor into the percentage shown: 0.955 becomes "95.50".
CString Percent(double factor)
{
    CString text;
    text.Format(L"%.02lf", factor * 100.0);
    return text;
}

} // namespace

// Creates or updates a supplier's price policy. The fields are read by position: name, price set,
// factor; a missing number counts as 0. Returns false just for an empty list, while database
// exceptions pass through.
bool CSupplierBll::SaveSupplierPriceSet(std::vector<CString> fields)
{
    if (fields.empty()) return false;
    const CString name = fields[0];
    const int priceSet = fields.size() > 1 ? vel::cust::ToInt(fields[1]) : 0;
    // Expected as a factor, not a percentage: GetSupplierProdPrice multiplies it by 100 for
    // display.
    const double factor = fields.size() > 2 ? std::wcstod(fields[2], nullptr) : 0.0;
    CDBAdapter& db = SupplierBllSupPriceDb();
    CString sql;
    sql.Format(L"select CustCode from T_Customer where CustName='%s' And CustType=2;", SqlEscape(name).GetString());
    const CString code = db.ExecForScalarStr(sql);
    sql.Format(L"select ID from T_CustomerPriceSet where CompanyCode= '%s' And CompanyType=2;",
               SqlEscape(code).GetString());
    // 0 is taken to mean that this supplier has no policy yet, which leads to the insert.
    const int id = db.ExecForScalarInt(sql);
    // Four decimals keep an entered percentage such as 95.5 whole.
    if (id != 0)
        sql.Format(L"Update T_CustomerPriceSet set PriceSet=%d,DiscountRate=%.04lf where ID=%d;", priceSet, factor, id);
    else
        sql.Format(L"Insert into T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName,PriceSet,DiscountRate) "
                   L"values(2,'%s','%s',%d,%.04lf);",
                   SqlEscape(code).GetString(), SqlEscape(name).GetString(), priceSet, factor);
    db.ExecDML(sql);
    return true;
}

// Newest policy first, the order GetSupplierProdPrice uses too, so the first row is the one in
// force.
CppSQLite3Query CSupplierBll::GetSupplierPriceSet(LPCTSTR szName)
{
    CString sql;
    sql.Format(L"Select * from T_CustomerPriceSet where CompanyName = '%s' And CompanyType = 2 order by ID desc;",
               SqlEscape(szName).GetString());
    return SupplierBllSupPriceDb().ExecQuery(sql);
}

// Proposes a price and a discount percentage. Without a policy it takes the unit's price; price
// sets 1 and 3 take the listed purchase price; other values take the supplier's latest purchase
// line. The discount is reported beside the price and not worked into it: 10 at factor 0.95 stays
// 10 with "95.00".
CString CSupplierBll::GetSupplierProdPrice(CString& strPrice, LPCTSTR szName, LPCTSTR szProdID, LPCTSTR szItemID,
                                           LPCTSTR szUnitName, CString& strDiscount)
{
    strPrice = L"0.00";
    // The caller's discount is kept where no branch sets one, as with price set 1.
    if (strDiscount.IsEmpty()) strDiscount = L"100.00";
    const CString name = SqlEscape(szName), prod = szProdID ? szProdID : L"", item = szItemID ? szItemID : L"";
    const CString unit = szUnitName ? szUnitName : L"";
    try {
        CString sql;
        int priceSet = 1;
        double factor = 1.0, price = 0.0;
        bool policy = false;
        {
            sql.Format(L"Select PriceSet,DiscountRate from T_CustomerPriceSet where CompanyName = '%s' And CompanyType "
                       L"= 2 order by ID desc;",
                       name.GetString());
            CppSQLite3Query q = SupplierBllSupPriceDb().ExecQuery(sql);
            if (!q.eof()) {
                policy = true;
                priceSet = q.getIntField(0, 1);
                factor = q.getFloatField(1, 1.0);
            }
        }
        int unitID = 0;
        if (!unit.IsEmpty()) {
            sql.Format(L"Select UnitID from T_Unit where UnitName='%s';", SqlEscape(unit).GetString());
            unitID = SupplierBllSupPriceDb().ExecForScalarInt(sql);
        }
        // For the statements built here; PriceInUnit escapes its arguments itself and must get the
        // raw values, or quotes would be doubled twice.
        const CString eProd = SqlEscape(prod), eItem = SqlEscape(item);
        if (!policy) {
            // With neither policy nor unit there is nothing to look up, so the price stays "0.00".
            if (unit.IsEmpty()) return strPrice;
            price = PriceInUnit(prod, item, unitID);
            strDiscount = L"100.00";
        } else if (priceSet == 1 || priceSet == 3) {
            if (!unit.IsEmpty()) {
                price = PriceInUnit(prod, item, unitID);
            } else {
                if (!item.IsEmpty())
                    sql.Format(L"select InPrice from T_ProdItem where ProdID='%s' And ProdItemID='%s'", eProd.GetString(),
                               eItem.GetString());
                else
                    sql.Format(L"select InPrice from T_Prod where ProdID='%s'", eProd.GetString());
                FirstRow(sql, price);
            }
            // Sets 1 and 3 find the price the same way; 3 also reports the supplier's factor as
            // the discount.
            if (priceSet == 3) strDiscount = Percent(factor);
        } else {
            CString unitCond;
            // The earlier line must be in the same unit, as its price holds for that unit; without
            // a unit name, lines with Coefficient 1 are used.
            if (!unit.IsEmpty())
                unitCond.Format(L"ProdShowUnitCode=%d", unitID);
            else
                unitCond = L"Coefficient=1";
            CString itemCond;
            if (!item.IsEmpty()) itemCond.Format(L" And ProdItemID='%s'", eItem.GetString());
            sql.Format(L"select ProdShowPrice,ProdDiscountRate From T_PurchaseList where ProdCode='%s'%s And %s And "
                       L"CompanyName='%s' Order by BillDate Desc,ID Desc Limit 1;",
                       eProd.GetString(), itemCond.GetString(), unitCond.GetString(), name.GetString());
            // The line's own discount rate replaces the policy's factor. With no earlier purchase
            // the price stays 0 and the policy's factor is reported.
            FirstRow(sql, price, &factor);
            strDiscount = Percent(factor);
        }
        strPrice = CUtil::GetFormatString(price, CUtil::GetPriceDecimalDot());
    } catch (...) {
        // Both outputs are reset, so a failure halfway can't leave a price paired with the wrong
        // discount.
        strPrice = L"0.00";
        strDiscount = L"100.00";
    }
    return strPrice;
}
